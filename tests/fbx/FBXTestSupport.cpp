// Helpers shared by the FBX reader's tests.
#include "tests/fbx/FBXTestSupport.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>

#ifndef MAZE_SOURCE_DIR
#error "MAZE_SOURCE_DIR must name the repository root"
#endif

// Reads the whole file in binary mode; if the file cannot be opened, the stream starts in a failed
// state and the result is an empty string.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FixturePath(const std::string& name)
{
    return std::string(MAZE_SOURCE_DIR) + "/tests/data/fbx/" + name;
}

// Returns the corpus root only when its "files" entry exists and is a directory; otherwise returns
// an empty string, and fills why only when the caller passed a non-null pointer.
std::string CorpusDirectory(std::string* why)
{
    const std::string dir = std::string(MAZE_SHARED_DIR) + "/fbx-corpus";
    struct stat info;
    if (stat((dir + "/files").c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        if (why)
        {
            *why = "the FBX corpus is not at " + dir + " (../shared/fbx-corpus beside the checkout)";
        }
        return "";
    }
    return dir;
}

namespace
{

// Uses "%.17g" so each double prints with enough digits to round-trip, and prints NaN as a fixed
// "nan" whatever its sign bits are.
std::string FormatNumber(double v)
{
    if (std::isnan(v))
    {
        return "nan";
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string FormatString(std::string_view bytes)
{
    std::string text(bytes);
    // A binary name holds its two parts joined by the bytes 0x00 0x01, and the parts are printed
    // swapped: "Cube\0\x01Model" prints as "Model::Cube".
    const std::size_t separator = text.find(std::string("\0\x01", 2));
    if (separator != std::string::npos)
    {
        text = text.substr(separator + 2) + "::" + text.substr(0, separator);
    }
    std::string out = "\"";
    for (unsigned char c : text)
    {
        // Control bytes, quotes, backslashes and every byte from 0x7f upward print as \xNN, so the
        // dump stays ASCII and a string's end is unambiguous.
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7f)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void DumpRecord(FBXRecord record, int depth, std::string& out)
{
    // Each nesting level adds two spaces of indent.
    out.append(std::size_t(depth) * 2, ' ');
    out += std::string(record.Name()) + ":";
    for (std::size_t i = 0; i < record.ValueCount(); ++i)
    {
        const FBXValue& v = record.Value(i);
        out += i == 0 ? " " : ", ";
        switch (v.type)
        {
            case FBXValueType::Integer:
                out += std::to_string(v.integer);
                break;
            case FBXValueType::Real:
                out += FormatNumber(v.real);
                break;
            case FBXValueType::String:
                out += FormatString(std::string_view(v.bytes, v.size));
                break;
            case FBXValueType::Raw:
                // Raw values print only their byte count, not their contents.
                out += "raw" + std::to_string(v.size);
                break;
            case FBXValueType::Array:
            {
                std::vector<double> numbers;
                FBXRecord single = record;
                // An array is always the only value of its record.
                single.ReadReals(numbers);
                // The array prints its stored element count after "*", then every element read
                // back as a double.
                out += "*" + std::to_string(v.size) + "[";
                for (std::size_t k = 0; k < numbers.size(); ++k)
                {
                    out += (k ? ", " : "") + FormatNumber(numbers[k]);
                }
                out += "]";
                break;
            }
        }
    }
    // A record prints braces only when it has a child; the closing brace is indented to the
    // record's own depth.
    if (record.FirstChild())
    {
        out += " {\n";
        for (FBXRecord child : record.Children())
        {
            DumpRecord(child, depth + 1, out);
        }
        out.append(std::size_t(depth) * 2, ' ');
        out += "}";
    }
    out += "\n";
}

// Lists whose numbers are integers in binary files; everything else numeric is written as doubles
// where it is a coordinate list, and as ints or longs elsewhere.
const std::set<std::string_view> kIntegerLists = {
    "PolygonVertexIndex", "Edges", "UVIndex", "NormalsIndex", "ColorIndex", "Materials", "TextureId"};
const std::set<std::string_view> kRealLists = {"Vertices", "Normals", "NormalsW", "UV", "Colors"};

// Text without "::" passes through unchanged; "Model::Cube" is split into "Model" and "Cube" and
// handed to fbxbuild::ObjectName in that order.
std::string BinaryName(std::string_view text)
{
    const std::size_t separator = text.find("::");
    if (separator == std::string_view::npos)
    {
        return std::string(text);
    }
    return fbxbuild::ObjectName(std::string(text.substr(0, separator)),
                                std::string(text.substr(separator + 2)));
}

fbxbuild::Record ConvertRecord(FBXRecord record, bool underObjects, bool version6)
{
    using fbxbuild::Value;
    const std::string_view name = record.Name();
    fbxbuild::Record out{std::string(name)};
    // Only direct children of an "Objects" record arrive with underObjects set, because the
    // recursive call passes true only when the parent's name is "Objects".
    const bool isObject = underObjects;
    const bool isConnection = name == "C" || name == "Connect";
    for (std::size_t i = 0; i < record.ValueCount(); ++i)
    {
        const FBXValue& v = record.Value(i);
        switch (v.type)
        {
            case FBXValueType::Integer:
            {
                // IDs always stay 64-bit: these are the first integer of an object in version 7
                // and later, and every integer after the first in a connection. Other integers
                // become Int when they fit in 32 bits, so 5000000000 still becomes Long.
                const bool id = (isObject && i == 0 && !version6) || (isConnection && i > 0);
                const bool fitsInt = v.integer >= INT32_MIN && v.integer <= INT32_MAX;
                // Integers inside coordinate lists are widened to doubles, because binary files
                // store those lists as doubles.
                if (kRealLists.count(name))
                {
                    out.values.push_back(Value::Double(static_cast<double>(v.integer)));
                }
                else
                {
                    out.values.push_back(id || !fitsInt ? Value::Long(v.integer)
                                                        : Value::Int(static_cast<std::int32_t>(v.integer)));
                }
                break;
            }
            case FBXValueType::Real:
                out.values.push_back(Value::Double(v.real));
                break;
            case FBXValueType::String:
            {
                const std::string_view text(v.bytes, v.size);
                // The object name is the first string in version 6 and the second in later
                // versions, after the ID. In version 6, every string after the first in a
                // connection is also a name.
                const bool objectName =
                    (isObject && i == (version6 ? 0u : 1u)) || (isConnection && version6 && i > 0);
                out.values.push_back(Value::String(objectName ? BinaryName(text) : std::string(text)));
                break;
            }
            case FBXValueType::Raw:
                out.values.push_back(Value::Raw(std::string(v.bytes, v.size)));
                break;
            case FBXValueType::Array:
            {
                std::vector<double> numbers;
                record.ReadReals(numbers);
                // Arrays are always read as doubles; index and material lists are then converted
                // to 64-bit integers and every other list stays double.
                if (kIntegerLists.count(name))
                {
                    out.values.push_back(
                        Value::IntArray(std::vector<std::int64_t>(numbers.begin(), numbers.end())));
                }
                else
                {
                    out.values.push_back(Value::DoubleArray(numbers));
                }
                break;
            }
        }
    }
    for (FBXRecord child : record.Children())
    {
        out.children.push_back(ConvertRecord(child, name == "Objects", version6));
    }
    return out;
}

} // namespace

// The root record itself is not printed; each top-level record starts at depth 0.
std::string DumpDocument(const FBXDocument& document)
{
    std::string out;
    for (FBXRecord record : document.Root().Children())
    {
        DumpRecord(record, 0, out);
    }
    return out;
}

std::vector<fbxbuild::Record> ToWriterRecords(const FBXDocument& document)
{
    std::vector<fbxbuild::Record> records;
    // Any header version below 7000 selects the version 6 layout rules in ConvertRecord.
    const bool version6 = document.Header().version < 7000;
    for (FBXRecord record : document.Root().Children())
    {
        records.push_back(ConvertRecord(record, false, version6));
    }
    return records;
}

std::string BinaryTwin(const std::string& text, std::uint32_t version, fbxbuild::ArrayEncoding arrays)
{
    FBXDocument document;
    const FBXResult result = document.Read(text.data(), text.size());
    // A parse failure is reported through EXPECT_TRUE, which does not stop the test, so the writer
    // still receives whatever records were read.
    EXPECT_TRUE(result.Ok()) << result.reason;
    fbxbuild::BinaryOptions options;
    options.version = version;
    options.arrays = arrays;
    return fbxbuild::WriteBinary(ToWriterRecords(document), options);
}
