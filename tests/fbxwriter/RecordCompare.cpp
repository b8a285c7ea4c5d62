// Record-tree comparison for writer-to-reader round trips.
#include "tests/fbxwriter/RecordCompare.h"

#include <vector>

namespace
{

// Turns the binary form "name\0\1Class" into the text form "Class::name" by splitting at the first
// two-byte separator. For example, "Cube\0\1Model" becomes "Model::Cube". Bytes without a
// separator come back unchanged.
std::string AsciiName(const std::string& bytes)
{
    const std::size_t separator = bytes.find(std::string("\0\x01", 2));
    if (separator == std::string::npos)
        return bytes;
    return bytes.substr(separator + 2) + "::" + bytes.substr(0, separator);
}

// Returns an empty string when the i-th value read matches the written one, otherwise a short
// description of the difference. Text encoding compares by value only; binary also requires the
// read type code to equal the character value of written.type.
std::string CompareValue(const fbxbuild::Value& written, const FBXRecord& read, std::size_t i,
                         FBXEncoding encoding)
{
    using fbxbuild::ValueType;
    const FBXValue& value = read.Value(i);
    switch (written.type)
    {
        case ValueType::String:
        {
            // Text output stores class-qualified names as "Class::name", so the written bytes are
            // rearranged before the comparison.
            const std::string expected =
                encoding == FBXEncoding::Text ? AsciiName(written.bytes) : written.bytes;
            if (value.type != FBXValueType::String || std::string(read.StringValue(i)) != expected)
                return "string \"" + expected + "\" read as \"" + std::string(read.StringValue(i)) + "\"";
            return "";
        }
        case ValueType::Raw:
            // In text, raw data only has to come back as some string; its bytes are not compared.
            if (encoding == FBXEncoding::Text)
                return value.type == FBXValueType::String ? "" : "raw value not read as a string";
            if (value.type != FBXValueType::Raw || std::string(value.bytes, value.size) != written.bytes)
                return "raw bytes differ";
            return "";
        case ValueType::Char:
            // A Char written to text may read back as a one-letter string, and then it is compared
            // as that letter. Any other reading falls through to the integer comparison below.
            if (encoding == FBXEncoding::Text && value.type == FBXValueType::String)
                return read.StringValue(i) == std::string(1, static_cast<char>(written.integer))
                           ? ""
                           : "bare letter differs";
            [[fallthrough]];
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
        {
            std::int64_t v = 0;
            if (!read.IntegerValue(i, v) || v != written.integer)
                return "integer " + std::to_string(written.integer) + " differs";
            // Only binary keeps type codes; text reads every integer with the same code, so there
            // only the value is checked.
            if (encoding == FBXEncoding::Binary && value.code != static_cast<char>(written.type))
                return std::string("type code ") + static_cast<char>(written.type) + " read as " + value.code;
            return "";
        }
        case ValueType::Float:
        case ValueType::Double:
        {
            double v = 0.0;
            // A Float value was stored at single precision, so the expectation is rounded through
            // float first. Otherwise 0.1 written as Float would read back as 0.100000001… and
            // differ.
            const double expected =
                written.type == ValueType::Float ? static_cast<float>(written.real) : written.real;
            if (!read.NumberValue(i, v) || v != expected)
                return "number " + std::to_string(expected) + " differs";
            if (encoding == FBXEncoding::Binary && value.code != static_cast<char>(written.type))
                return std::string("type code ") + static_cast<char>(written.type) + " read as " + value.code;
            return "";
        }
        // Every array type is read as doubles through ReadReals and compared element by element
        // against the written data converted the same way.
        default:
        {
            std::vector<double> elements;
            if (value.type != FBXValueType::Array || !read.ReadReals(elements))
                return "array not read as one";
            std::vector<double> expected;
            // Float arrays are rounded through float, as in the scalar case; integer arrays are
            // widened to double.
            if (written.type == ValueType::FloatArray)
                for (double d : written.reals)
                    expected.push_back(static_cast<float>(d));
            else if (written.type == ValueType::DoubleArray)
                expected = written.reals;
            else
                for (std::int64_t n : written.integers)
                    expected.push_back(static_cast<double>(n));
            if (elements != expected)
                return "array of " + std::to_string(expected.size()) + " differs";
            if (encoding == FBXEncoding::Binary && value.code != static_cast<char>(written.type))
                return std::string("array code ") + static_cast<char>(written.type) + " read as " +
                       value.code;
            return "";
        }
    }
}

} // namespace

// Walks both trees depth first, checking the name, the value count, each value, then the children
// paired in order along the sibling chain. It stops at the first difference and reports it under a
// slash path such as "/Objects/Model".
std::string CompareRecords(const fbxbuild::Record& written, const FBXRecord& read, FBXEncoding encoding,
                           const std::string& path)
{
    const std::string here = path + "/" + written.name;
    // An empty read record means the reader produced nothing where a record was written, for
    // example because the reader's siblings ran out early.
    if (!read)
        return here + ": missing";
    if (read.Name() != written.name)
        return here + ": read as " + std::string(read.Name());
    if (read.ValueCount() != written.values.size())
        return here + ": " + std::to_string(written.values.size()) + " values read as " +
               std::to_string(read.ValueCount());
    for (std::size_t i = 0; i < written.values.size(); ++i)
    {
        std::string difference = CompareValue(written.values[i], read, i, encoding);
        if (!difference.empty())
            return here + " value " + std::to_string(i) + ": " + difference;
    }
    // Children are walked in step. When read has fewer children, child becomes empty and the
    // recursive call reports it as missing.
    FBXRecord child = read.FirstChild();
    for (const fbxbuild::Record& writtenChild : written.children)
    {
        std::string difference = CompareRecords(writtenChild, child, encoding, here);
        if (!difference.empty())
            return difference;
        child = child.NextSibling();
    }
    // Any read child left over after all written children are matched is reported as extra.
    if (child)
        return here + ": an extra child " + std::string(child.Name());
    return "";
}
