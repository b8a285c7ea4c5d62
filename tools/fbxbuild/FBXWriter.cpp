// The record layer of our FBX writer: values, and the binary and ASCII encoders of a record tree.
#include "tools/fbxbuild/FBXWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <utility>
#include <zlib.h>

namespace fbxbuild
{

// ---- Values -------------------------------------------------------------------------------------

Value Value::Short(std::int16_t v)
{
    Value value;
    value.type = ValueType::Int16;
    // All integer kinds share the 64-bit integer field; the width is chosen only when the value is
    // encoded.
    value.integer = v;
    return value;
}

Value Value::Char(char v)
{
    Value value;
    value.type = ValueType::Char;
    // Going through unsigned char keeps bytes above 127 positive: '\xff' is stored as 255, not -1.
    value.integer = static_cast<unsigned char>(v);
    return value;
}

Value Value::Int(std::int32_t v)
{
    Value value;
    value.type = ValueType::Int32;
    value.integer = v;
    return value;
}

Value Value::Float(float v)
{
    Value value;
    value.type = ValueType::Float;
    value.real = v;
    return value;
}

Value Value::Double(double v)
{
    Value value;
    value.type = ValueType::Double;
    value.real = v;
    return value;
}

Value Value::Long(std::int64_t v)
{
    Value value;
    value.type = ValueType::Int64;
    value.integer = v;
    return value;
}

Value Value::String(std::string v)
{
    Value value;
    value.type = ValueType::String;
    value.bytes = std::move(v);
    return value;
}

Value Value::Raw(std::string v)
{
    Value value;
    value.type = ValueType::Raw;
    value.bytes = std::move(v);
    return value;
}

namespace
{
// Arrays keep doubles or 64-bit integers whatever their type; the element width is applied by
// ArrayPayload and FormatArrayElements.
Value RealArray(ValueType type, std::vector<double> v)
{
    Value value;
    value.type = type;
    value.reals = std::move(v);
    return value;
}

Value IntegerArray(ValueType type, std::vector<std::int64_t> v)
{
    Value value;
    value.type = type;
    value.integers = std::move(v);
    return value;
}
} // namespace

// The elements stay doubles here and are narrowed to float only when written.
Value Value::FloatArray(std::vector<double> v)
{
    return RealArray(ValueType::FloatArray, std::move(v));
}

Value Value::DoubleArray(std::vector<double> v)
{
    return RealArray(ValueType::DoubleArray, std::move(v));
}

Value Value::LongArray(std::vector<std::int64_t> v)
{
    return IntegerArray(ValueType::Int64Array, std::move(v));
}

Value Value::IntArray(std::vector<std::int64_t> v)
{
    return IntegerArray(ValueType::Int32Array, std::move(v));
}

Value Value::BoolArray(std::vector<std::int64_t> v)
{
    return IntegerArray(ValueType::BoolArray, std::move(v));
}

Value Value::ByteArray(std::vector<std::int64_t> v)
{
    return IntegerArray(ValueType::ByteArray, std::move(v));
}

// The ASCII encoder uses this to choose the "*count { a: ... }" layout over a scalar list.
bool Value::IsArray() const
{
    switch (type)
    {
        case ValueType::FloatArray:
        case ValueType::DoubleArray:
        case ValueType::Int64Array:
        case ValueType::Int32Array:
        case ValueType::BoolArray:
        case ValueType::ByteArray:
            return true;
        default:
            return false;
    }
}

std::string ObjectName(const std::string& className, const std::string& name)
{
    // E.g. "Cube" of class "Model" becomes "Cube\0\1Model"; QuoteText turns it back into
    // "Model::Cube" for ASCII output.
    std::string joined = name;
    joined.push_back('\0');
    joined.push_back('\x01');
    joined += className;
    return joined;
}

Record& Record::Add(Record child)
{
    children.push_back(std::move(child));
    // The returned reference points into children, so a later Add on the same record can move it;
    // use it before adding another child.
    return children.back();
}

Record& Record::Add(std::string childName, std::vector<Value> childValues)
{
    return Add(Record(std::move(childName), std::move(childValues)));
}

// ---- Binary encoder -----------------------------------------------------------------------------

namespace
{

constexpr char kBinaryMagic[] = "Kaydara FBX Binary  "; // 20 characters; the NUL follows
constexpr unsigned char kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                         0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                            0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Little-endian writes, byte by byte, whatever the host's byte order.
class ByteSink
{
public:
    // Holds the whole output, so a position in bytes is also an offset from the file's start.
    std::string bytes;

    void U8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xff)); }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8((v >> (8 * i)) & 0xff);
    }
    void U64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            U8(static_cast<unsigned>((v >> (8 * i)) & 0xff));
    }
    // The float's bit pattern is copied unchanged and written as a little-endian 32-bit word.
    void F32(float v)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }
    void Append(const std::string& s) { bytes += s; }
    // Overwrites bytes already written; at + 4 must not exceed the buffer's size.
    void PatchU32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
    void PatchU64(std::size_t at, std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
};

// Builds the element bytes before any compression. Int32 elements are narrowed first: -7 becomes
// f9 ff ff ff.
std::string ArrayPayload(const Value& value)
{
    ByteSink sink;
    switch (value.type)
    {
        case ValueType::FloatArray:
            for (double v : value.reals)
                sink.F32(static_cast<float>(v));
            break;
        case ValueType::DoubleArray:
            for (double v : value.reals)
                sink.F64(v);
            break;
        case ValueType::Int64Array:
            for (std::int64_t v : value.integers)
                sink.U64(static_cast<std::uint64_t>(v));
            break;
        case ValueType::Int32Array:
            for (std::int64_t v : value.integers)
                sink.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
            break;
        // Each bool or byte element keeps only its low 8 bits.
        default: // bool and byte arrays
            for (std::int64_t v : value.integers)
                sink.U8(static_cast<unsigned>(v));
            break;
    }
    return sink.bytes;
}

// Counts elements, not bytes; the byte length is written separately.
std::size_t ArrayCount(const Value& value)
{
    return (value.type == ValueType::FloatArray || value.type == ValueType::DoubleArray)
               ? value.reals.size()
               : value.integers.size();
}

void WriteBinaryValue(ByteSink& sink, const Value& value, ArrayEncoding arrays)
{
    // The ValueType enumerator's numeric value is written as the type-code byte, so the enum must
    // hold the format's codes.
    sink.U8(static_cast<unsigned char>(value.type));
    switch (value.type)
    {
        case ValueType::Int16:
            // Written low byte first, like every other little-endian field.
            sink.U8(static_cast<unsigned>(value.integer) & 0xff);
            sink.U8((static_cast<unsigned>(value.integer) >> 8) & 0xff);
            break;
        case ValueType::Char:
            sink.U8(static_cast<unsigned>(value.integer));
            break;
        case ValueType::Int32:
            sink.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value.integer)));
            break;
        case ValueType::Float:
            sink.F32(static_cast<float>(value.real));
            break;
        case ValueType::Double:
            sink.F64(value.real);
            break;
        case ValueType::Int64:
            sink.U64(static_cast<std::uint64_t>(value.integer));
            break;
        case ValueType::String:
        case ValueType::Raw:
            // A 32-bit length prefix with no terminator, so the \0 inside an ObjectName is written
            // as an ordinary byte.
            sink.U32(static_cast<std::uint32_t>(value.bytes.size()));
            sink.Append(value.bytes);
            break;
        default:
        {
            std::string payload = ArrayPayload(value);
            // An array is its element count, an encoding flag, the byte length of what follows,
            // then the bytes.
            sink.U32(static_cast<std::uint32_t>(ArrayCount(value)));
            if (arrays == ArrayEncoding::Zlib)
            {
                // compressBound gives the largest possible output; the buffer is cut to the real
                // size once compress2 succeeds.
                uLongf packedSize = compressBound(static_cast<uLong>(payload.size()));
                std::string packed(packedSize, '\0');
                int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                                       reinterpret_cast<const Bytef*>(payload.data()),
                                       static_cast<uLong>(payload.size()), Z_BEST_COMPRESSION);
                if (status == Z_OK)
                {
                    packed.resize(packedSize);
                    sink.U32(1);
                    sink.U32(static_cast<std::uint32_t>(packed.size()));
                    sink.Append(packed);
                    break;
                }
                // Only out of memory makes compress2 fail here; the raw form is just as valid.
            }
            // Flag 0 marks raw elements; the byte length is the payload size, e.g. 24 bytes for
            // three doubles.
            sink.U32(0);
            sink.U32(static_cast<std::uint32_t>(payload.size()));
            sink.Append(payload);
            break;
        }
    }
}

void WriteNullRecord(ByteSink& sink, bool wide)
{
    // Thirteen zero bytes are three 4-byte fields plus the name length; 25 is the same with 8-byte
    // fields.
    sink.bytes.append(wide ? 25 : 13, '\0');
}

void WriteBinaryRecord(ByteSink& sink, const Record& record, bool wide, ArrayEncoding arrays)
{
    assert(!record.name.empty() && record.name.size() <= 255 && "record names are 1 to 255 bytes");
    // The header is written as zeros and patched once the record's end and value length are known.
    const std::size_t header = sink.bytes.size();
    if (wide)
    {
        sink.U64(0);
        sink.U64(0);
        sink.U64(0);
    }
    else
    {
        sink.U32(0);
        sink.U32(0);
        sink.U32(0);
    }
    sink.U8(static_cast<unsigned>(record.name.size()));
    sink.Append(record.name);
    const std::size_t valuesStart = sink.bytes.size();
    for (const Value& value : record.values)
        WriteBinaryValue(sink, value, arrays);
    const std::size_t valuesLength = sink.bytes.size() - valuesStart;
    // Records with children, and records with no values, end with a null record; a record with
    // values but no children ends without one, e.g. an empty "References" gets the null record but
    // "Version: 100" does not.
    if (!record.children.empty() || record.values.empty())
    {
        for (const Record& child : record.children)
            WriteBinaryRecord(sink, child, wide, arrays);
        WriteNullRecord(sink, wide);
    }
    const std::size_t end = sink.bytes.size();
    if (wide)
    {
        // The end offset counts from the file's start, which is why the sink holds the whole file.
        sink.PatchU64(header, end);
        sink.PatchU64(header + 8, record.values.size());
        sink.PatchU64(header + 16, valuesLength);
    }
    else
    {
        sink.PatchU32(header, static_cast<std::uint32_t>(end));
        sink.PatchU32(header + 4, static_cast<std::uint32_t>(record.values.size()));
        sink.PatchU32(header + 8, static_cast<std::uint32_t>(valuesLength));
    }
}

} // namespace

std::string WriteBinary(const std::vector<Record>& records, const BinaryOptions& options)
{
    // 7500 and later use 8-byte header fields, since offsets may pass 4 GiB.
    const bool wide = options.version >= 7500;
    ByteSink sink;
    sink.bytes.append(kBinaryMagic, 20);
    sink.U8(0x00);
    sink.U8(0x1a);
    sink.U8(0x00); // little-endian
    sink.U32(options.version);
    for (const Record& record : records)
        WriteBinaryRecord(sink, record, wide, options.arrays);
    // The top-level record list ends with a null record, as each nested list does.
    WriteNullRecord(sink, wide);

    // Footer: readers ignore it, but every real file has one.
    sink.bytes.append(reinterpret_cast<const char*>(kFooterId), 16);
    // E.g. at 100 bytes the padding is 12, reaching 112; at 112 it is 16, reaching 128.
    std::size_t padding = 16 - sink.bytes.size() % 16; // 16, not 0, when already aligned
    sink.bytes.append(padding, '\0');
    sink.U32(options.version);
    // The version is followed by 120 zero bytes and then the closing magic.
    sink.bytes.append(120, '\0');
    sink.bytes.append(reinterpret_cast<const char*>(kFooterMagic), 16);
    return sink.bytes;
}

// ---- ASCII encoder ------------------------------------------------------------------------------

namespace
{

constexpr std::size_t kWrapColumn = 100;

std::string FormatDouble(double v)
{
    char buffer[64];
    // std::to_chars without a precision writes the shortest text that reads back as the same
    // value, e.g. 0.1 as "0.1".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string FormatFloat(float v)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Binary object names "name\0\1Class" read "Class::name" in ASCII; a double quote is written as
// &quot;, the SDK's own escape, since ASCII strings have no backslash escapes.
std::string QuoteText(const std::string& bytes)
{
    std::string text = bytes;
    // The class follows the separator and the name precedes it, so they are swapped around "::".
    std::size_t separator = text.find(std::string("\0\x01", 2));
    if (separator != std::string::npos)
        text = text.substr(separator + 2) + "::" + text.substr(0, separator);
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"')
            quoted += "&quot;";
        else
            quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each full group of three bytes becomes four digits; one or two leftover bytes are padded
    // with "=" below.
    for (; i + 2 < bytes.size(); i += 3)
    {
        unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    // One leftover byte gives two digits and "==", two give three digits and "=".
    if (i + 1 == bytes.size())
    {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        unsigned n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string FormatScalar(const Value& value)
{
    switch (value.type)
    {
        case ValueType::Char:
        {
            // "Shading: T" is a bare letter in ASCII files; other bytes are numbers.
            char c = static_cast<char>(value.integer);
            // Letters print bare, so 'T' reads as T; any other byte, e.g. 1, prints as its number.
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                return std::string(1, c);
            return std::to_string(value.integer);
        }
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::Int64:
            return std::to_string(value.integer);
        case ValueType::Float:
            return FormatFloat(static_cast<float>(value.real));
        case ValueType::Double:
            return FormatDouble(value.real);
        case ValueType::String:
            return QuoteText(value.bytes);
        case ValueType::Raw:
            // Raw bytes, such as FileId, are written base64-encoded inside quotes, since ASCII
            // strings cannot hold arbitrary bytes.
            return "\"" + Base64(value.bytes) + "\"";
        default:
            return std::string();
    }
}

std::vector<std::string> FormatArrayElements(const Value& value)
{
    std::vector<std::string> elements;
    if (value.type == ValueType::FloatArray)
    {
        for (double v : value.reals)
            elements.push_back(FormatFloat(static_cast<float>(v)));
    }
    else if (value.type == ValueType::DoubleArray)
    {
        for (double v : value.reals)
            elements.push_back(FormatDouble(v));
    }
    else
    {
        for (std::int64_t v : value.integers)
            elements.push_back(std::to_string(v));
    }
    return elements;
}

void WriteTextRecord(std::string& out, const Record& record, int depth)
{
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    if (!record.comment.empty())
    {
        // Each line of the comment is printed with a leading ";"; a comment ending in '\n' also
        // prints a final bare ";" line.
        std::size_t start = 0;
        while (start <= record.comment.size())
        {
            std::size_t end = record.comment.find('\n', start);
            if (end == std::string::npos)
                end = record.comment.size();
            out += indent + ";" + record.comment.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    out += indent + record.name + ":";

    auto array =
        std::find_if(record.values.begin(), record.values.end(), [](const Value& v) { return v.IsArray(); });
    if (array != record.values.end())
    {
        // The array layout needs the array to be the record's only value and the record to have no
        // children.
        assert(record.values.size() == 1 && record.children.empty() && "an ASCII array stands alone");
        std::vector<std::string> elements = FormatArrayElements(*array);
        // The count is the number of elements, e.g. " *9 {" for three control points.
        out += " *" + std::to_string(elements.size()) + " {\n";
        std::string line = indent + "\ta: ";
        const std::size_t lineStart = line.size();
        for (std::size_t i = 0; i < elements.size(); ++i)
        {
            if (i > 0)
                line += ",";
            // The comma goes on before the check, so it stays at the end of the wrapped line; the
            // continuation is indented to line up under the first element, and a line never breaks
            // before its first element.
            if (line.size() + elements[i].size() > kWrapColumn && line.size() > lineStart)
            {
                out += line + "\n";
                line = indent + "\t   ";
            }
            line += elements[i];
        }
        out += line + "\n" + indent + "}\n";
        return;
    }

    for (std::size_t i = 0; i < record.values.size(); ++i)
    {
        const Value& value = record.values[i];
        if (i == 0)
            out += " ";
        else
            out += (value.type == ValueType::String || value.type == ValueType::Raw) ? ", " : ",";
        out += FormatScalar(value);
    }
    if (!record.children.empty() || record.values.empty())
    {
        // A record without values opens its block after two spaces, e.g. "Objects:  {".
        out += record.values.empty() ? "  {\n" : " {\n";
        for (const Record& child : record.children)
            WriteTextRecord(out, child, depth + 1);
        out += indent + "}\n";
    }
    else
    {
        out += "\n";
    }
}

} // namespace

std::string WriteText(const std::vector<Record>& records, std::uint32_t version)
{
    // The version splits into digits: 7400 gives "7.4.0".
    std::string out = "; FBX " + std::to_string(version / 1000) + "." + std::to_string(version / 100 % 10) +
                      "." + std::to_string(version % 100 / 10) + " project file\n";
    out += "; ----------------------------------------------------\n";
    for (const Record& record : records)
    {
        // A blank line goes before each top-level record, after the two header lines.
        out += "\n";
        WriteTextRecord(out, record, 0);
    }
    return out;
}

} // namespace fbxbuild
