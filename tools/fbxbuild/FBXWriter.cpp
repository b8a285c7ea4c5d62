// Record layer (binary and ASCII encoders) and scene layer (7.4 document layout) of our FBX writer.
#include "tools/fbxbuild/FBXWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>
#include <zlib.h>

namespace fbxbuild
{

// ---- Values -------------------------------------------------------------------------------------

Value Value::Short(std::int16_t v)
{
    Value value;
    value.type = ValueType::Int16;
    value.integer = v;
    return value;
}

Value Value::Char(char v)
{
    Value value;
    value.type = ValueType::Char;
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
    std::string joined = name;
    joined.push_back('\0');
    joined.push_back('\x01');
    joined += className;
    return joined;
}

Record& Record::Add(Record child)
{
    children.push_back(std::move(child));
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
// Fixed, so that files do not change from run to run (the SDK derives it from the time).
constexpr unsigned char kFileId[16] = {0x53, 0x68, 0x65, 0x65, 0x70, 0x4d, 0x61, 0x7a,
                                       0x65, 0x20, 0x66, 0x62, 0x78, 0x62, 0x6c, 0x64};

// Little-endian writes, byte by byte, whatever the host's byte order.
class ByteSink
{
public:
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
        default: // bool and byte arrays
            for (std::int64_t v : value.integers)
                sink.U8(static_cast<unsigned>(v));
            break;
    }
    return sink.bytes;
}

std::size_t ArrayCount(const Value& value)
{
    return (value.type == ValueType::FloatArray || value.type == ValueType::DoubleArray)
               ? value.reals.size()
               : value.integers.size();
}

void WriteBinaryValue(ByteSink& sink, const Value& value, ArrayEncoding arrays)
{
    sink.U8(static_cast<unsigned char>(value.type));
    switch (value.type)
    {
        case ValueType::Int16:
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
            sink.U32(static_cast<std::uint32_t>(value.bytes.size()));
            sink.Append(value.bytes);
            break;
        default:
        {
            std::string payload = ArrayPayload(value);
            sink.U32(static_cast<std::uint32_t>(ArrayCount(value)));
            if (arrays == ArrayEncoding::Zlib)
            {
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
            sink.U32(0);
            sink.U32(static_cast<std::uint32_t>(payload.size()));
            sink.Append(payload);
            break;
        }
    }
}

void WriteNullRecord(ByteSink& sink, bool wide)
{
    sink.bytes.append(wide ? 25 : 13, '\0');
}

void WriteBinaryRecord(ByteSink& sink, const Record& record, bool wide, ArrayEncoding arrays)
{
    assert(!record.name.empty() && record.name.size() <= 255 && "record names are 1 to 255 bytes");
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
    if (!record.children.empty() || record.values.empty())
    {
        for (const Record& child : record.children)
            WriteBinaryRecord(sink, child, wide, arrays);
        WriteNullRecord(sink, wide);
    }
    const std::size_t end = sink.bytes.size();
    if (wide)
    {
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
    const bool wide = options.version >= 7500;
    ByteSink sink;
    sink.bytes.append(kBinaryMagic, 20);
    sink.U8(0x00);
    sink.U8(0x1a);
    sink.U8(0x00); // little-endian
    sink.U32(options.version);
    for (const Record& record : records)
        WriteBinaryRecord(sink, record, wide, options.arrays);
    WriteNullRecord(sink, wide);

    // Footer: readers ignore it, but every real file has one.
    sink.bytes.append(reinterpret_cast<const char*>(kFooterId), 16);
    std::size_t padding = 16 - sink.bytes.size() % 16; // 16, not 0, when already aligned
    sink.bytes.append(padding, '\0');
    sink.U32(options.version);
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
        assert(record.values.size() == 1 && record.children.empty() && "an ASCII array stands alone");
        std::vector<std::string> elements = FormatArrayElements(*array);
        out += " *" + std::to_string(elements.size()) + " {\n";
        std::string line = indent + "\ta: ";
        const std::size_t lineStart = line.size();
        for (std::size_t i = 0; i < elements.size(); ++i)
        {
            if (i > 0)
                line += ",";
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
    std::string out = "; FBX " + std::to_string(version / 1000) + "." + std::to_string(version / 100 % 10) +
                      "." + std::to_string(version % 100 / 10) + " project file\n";
    out += "; ----------------------------------------------------\n";
    for (const Record& record : records)
    {
        out += "\n";
        WriteTextRecord(out, record, 0);
    }
    return out;
}

// ---- Scene layer --------------------------------------------------------------------------------

namespace
{

constexpr std::uint32_t kVersion = 7400;
// Ids above 2^32, as real files have, so that a reader that keeps them in 32 bits fails visibly.
constexpr std::int64_t kFirstId = 5000000001;
constexpr char kCreationTime[] = "2024-01-01 00:00:00:000";

// One "P" record of a Properties70 block: name, type, label, flags, then the value(s).
Record P(const std::string& name, const std::string& type, const std::string& label, const std::string& flags,
         std::vector<Value> values = {})
{
    Record record("P",
                  {Value::String(name), Value::String(type), Value::String(label), Value::String(flags)});
    for (Value& value : values)
        record.values.push_back(std::move(value));
    return record;
}

Record PVector(const std::string& name, const std::string& type, const std::string& label,
               const std::string& flags, const Vec3& v)
{
    return P(name, type, label, flags, {Value::Double(v.x), Value::Double(v.y), Value::Double(v.z)});
}

Record PColor(const std::string& name, const Vec3& v)
{
    return PVector(name, "Color", "", "A", v);
}

Record PNumber(const std::string& name, double v)
{
    return P(name, "Number", "", "A", {Value::Double(v)});
}

Record PDouble(const std::string& name, double v)
{
    return P(name, "double", "Number", "", {Value::Double(v)});
}

Record PInt(const std::string& name, int v)
{
    return P(name, "int", "Integer", "", {Value::Int(v)});
}

Record PEnum(const std::string& name, int v)
{
    return P(name, "enum", "", "", {Value::Int(v)});
}

Record PBool(const std::string& name, bool v)
{
    return P(name, "bool", "", "", {Value::Int(v ? 1 : 0)});
}

Record PString(const std::string& name, const std::string& label, const std::string& v)
{
    return P(name, "KString", label, "", {Value::String(v)});
}

Record PTime(const std::string& name, std::int64_t v)
{
    return P(name, "KTime", "Time", "", {Value::Long(v)});
}

bool IsDefault(const Vec3& v, double d)
{
    return v.x == d && v.y == d && v.z == d;
}

Record HeaderExtension(const Scene& scene, Encoding encoding)
{
    Record header("FBXHeaderExtension");
    header.Add("FBXHeaderVersion", {Value::Int(1003)});
    header.Add("FBXVersion", {Value::Int(kVersion)});
    if (encoding == Encoding::Binary)
        header.Add("EncryptionType", {Value::Int(0)});
    Record& stamp = header.Add("CreationTimeStamp");
    stamp.Add("Version", {Value::Int(1000)});
    stamp.Add("Year", {Value::Int(2024)});
    stamp.Add("Month", {Value::Int(1)});
    stamp.Add("Day", {Value::Int(1)});
    stamp.Add("Hour", {Value::Int(0)});
    stamp.Add("Minute", {Value::Int(0)});
    stamp.Add("Second", {Value::Int(0)});
    stamp.Add("Millisecond", {Value::Int(0)});
    header.Add("Creator", {Value::String(scene.creator)});
    Record& info = header.Add(
        "SceneInfo", {Value::String(ObjectName("SceneInfo", "GlobalInfo")), Value::String("UserData")});
    info.Add("Type", {Value::String("UserData")});
    info.Add("Version", {Value::Int(100)});
    Record& meta = info.Add("MetaData");
    meta.Add("Version", {Value::Int(100)});
    for (const char* field : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"})
        meta.Add(field, {Value::String("")});
    Record& properties = info.Add("Properties70");
    properties.Add(PString("DocumentUrl", "Url", ""));
    properties.Add(PString("SrcDocumentUrl", "Url", ""));
    properties.Add(P("Original", "Compound", "", ""));
    properties.Add(PString("Original|ApplicationVendor", "", "SheepMaze"));
    properties.Add(PString("Original|ApplicationName", "", scene.creator));
    properties.Add(PString("Original|ApplicationVersion", "", "1.0"));
    properties.Add(
        P("Original|DateTime_GMT", "DateTime", "", "", {Value::String("01/01/2024 00:00:00.000")}));
    return header;
}

Record GlobalSettings()
{
    Record settings("GlobalSettings");
    settings.Add("Version", {Value::Int(1000)});
    Record& p = settings.Add("Properties70");
    // Y up, Z front, X across, one unit a centimetre: the axes and units the game works in.
    p.Add(PInt("UpAxis", 1));
    p.Add(PInt("UpAxisSign", 1));
    p.Add(PInt("FrontAxis", 2));
    p.Add(PInt("FrontAxisSign", 1));
    p.Add(PInt("CoordAxis", 0));
    p.Add(PInt("CoordAxisSign", 1));
    p.Add(PInt("OriginalUpAxis", 1));
    p.Add(PInt("OriginalUpAxisSign", 1));
    p.Add(PDouble("UnitScaleFactor", 1.0));
    p.Add(PDouble("OriginalUnitScaleFactor", 1.0));
    p.Add(PVector("AmbientColor", "ColorRGB", "Color", "", Vec3{0.0, 0.0, 0.0}));
    p.Add(PString("DefaultCamera", "", "Producer Perspective"));
    p.Add(PEnum("TimeMode", 11));
    p.Add(PTime("TimeSpanStart", 0));
    p.Add(PTime("TimeSpanStop", 46186158000));
    p.Add(PDouble("CustomFrameRate", -1.0));
    return settings;
}

Record NodeTemplate()
{
    Record p("Properties70");
    p.Add(PEnum("QuaternionInterpolate", 0));
    p.Add(PVector("RotationOffset", "Vector3D", "Vector", "", {}));
    p.Add(PVector("RotationPivot", "Vector3D", "Vector", "", {}));
    p.Add(PVector("ScalingOffset", "Vector3D", "Vector", "", {}));
    p.Add(PVector("ScalingPivot", "Vector3D", "Vector", "", {}));
    p.Add(PBool("TranslationActive", false));
    p.Add(PEnum("RotationOrder", 0));
    p.Add(PBool("RotationSpaceForLimitOnly", false));
    p.Add(PVector("PreRotation", "Vector3D", "Vector", "", {}));
    p.Add(PVector("PostRotation", "Vector3D", "Vector", "", {}));
    p.Add(PBool("RotationActive", false));
    p.Add(PEnum("InheritType", 0));
    p.Add(PBool("ScalingActive", false));
    p.Add(PVector("GeometricTranslation", "Vector3D", "Vector", "", {}));
    p.Add(PVector("GeometricRotation", "Vector3D", "Vector", "", {}));
    p.Add(PVector("GeometricScaling", "Vector3D", "Vector", "", Vec3{1.0, 1.0, 1.0}));
    p.Add(P("LookAtProperty", "object", "", ""));
    p.Add(P("UpVectorProperty", "object", "", ""));
    p.Add(PBool("Show", true));
    p.Add(PInt("DefaultAttributeIndex", -1));
    p.Add(PVector("Lcl Translation", "Lcl Translation", "", "A", {}));
    p.Add(PVector("Lcl Rotation", "Lcl Rotation", "", "A", {}));
    p.Add(PVector("Lcl Scaling", "Lcl Scaling", "", "A", Vec3{1.0, 1.0, 1.0}));
    p.Add(P("Visibility", "Visibility", "", "A", {Value::Double(1.0)}));
    p.Add(P("Visibility Inheritance", "Visibility Inheritance", "", "", {Value::Int(1)}));
    return p;
}

Record MeshTemplate()
{
    Record p("Properties70");
    p.Add(PVector("Color", "ColorRGB", "Color", "", Vec3{0.8, 0.8, 0.8}));
    p.Add(PVector("BBoxMin", "Vector3D", "Vector", "", {}));
    p.Add(PVector("BBoxMax", "Vector3D", "Vector", "", {}));
    p.Add(PBool("Primary Visibility", true));
    p.Add(PBool("Casts Shadows", true));
    p.Add(PBool("Receive Shadows", true));
    return p;
}

Record LightTemplate()
{
    Record p("Properties70");
    p.Add(PColor("Color", Vec3{1.0, 1.0, 1.0}));
    p.Add(PEnum("LightType", 0));
    p.Add(PBool("CastLight", true));
    p.Add(PBool("DrawVolumetricLight", true));
    p.Add(PBool("DrawGroundProjection", true));
    p.Add(PBool("DrawFrontFacingVolumetricLight", false));
    p.Add(PNumber("Intensity", 100.0));
    p.Add(PNumber("InnerAngle", 0.0));
    p.Add(PNumber("OuterAngle", 45.0));
    p.Add(PEnum("DecayType", 0));
    p.Add(PDouble("DecayStart", 0.0));
    p.Add(PBool("CastShadows", true));
    p.Add(PVector("ShadowColor", "Color", "", "A", Vec3{0.0, 0.0, 0.0}));
    return p;
}

Record MaterialTemplate(bool phong)
{
    Record p("Properties70");
    p.Add(PString("ShadingModel", "", phong ? "Phong" : "Lambert"));
    p.Add(PBool("MultiLayer", false));
    p.Add(PColor("EmissiveColor", Vec3{0.0, 0.0, 0.0}));
    p.Add(PNumber("EmissiveFactor", 1.0));
    p.Add(PColor("AmbientColor", Vec3{0.2, 0.2, 0.2}));
    p.Add(PNumber("AmbientFactor", 1.0));
    p.Add(PColor("DiffuseColor", Vec3{0.8, 0.8, 0.8}));
    p.Add(PNumber("DiffuseFactor", 1.0));
    p.Add(PVector("Bump", "Vector3D", "Vector", "", {}));
    p.Add(PVector("NormalMap", "Vector3D", "Vector", "", {}));
    p.Add(PDouble("BumpFactor", 1.0));
    p.Add(PColor("TransparentColor", Vec3{0.0, 0.0, 0.0}));
    p.Add(PNumber("TransparencyFactor", 0.0));
    p.Add(PVector("DisplacementColor", "ColorRGB", "Color", "", {}));
    p.Add(PDouble("DisplacementFactor", 1.0));
    if (phong)
    {
        p.Add(PColor("SpecularColor", Vec3{0.2, 0.2, 0.2}));
        p.Add(PNumber("SpecularFactor", 1.0));
        p.Add(PNumber("ShininessExponent", 20.0));
        p.Add(PColor("ReflectionColor", Vec3{0.0, 0.0, 0.0}));
        p.Add(PNumber("ReflectionFactor", 1.0));
    }
    return p;
}

Record TextureTemplate()
{
    Record p("Properties70");
    p.Add(PEnum("TextureTypeUse", 0));
    p.Add(PNumber("Texture alpha", 1.0));
    p.Add(PEnum("CurrentMappingType", 0));
    p.Add(PEnum("WrapModeU", 0));
    p.Add(PEnum("WrapModeV", 0));
    p.Add(PBool("UVSwap", false));
    p.Add(PBool("PremultiplyAlpha", true));
    p.Add(PVector("Translation", "Vector", "", "A", {}));
    p.Add(PVector("Rotation", "Vector", "", "A", {}));
    p.Add(PVector("Scaling", "Vector", "", "A", Vec3{1.0, 1.0, 1.0}));
    p.Add(PVector("TextureRotationPivot", "Vector3D", "Vector", "", {}));
    p.Add(PVector("TextureScalingPivot", "Vector3D", "Vector", "", {}));
    p.Add(PEnum("CurrentTextureBlendMode", 1));
    p.Add(PString("UVSet", "", "default"));
    p.Add(PBool("UseMaterial", false));
    p.Add(PBool("UseMipMap", false));
    return p;
}

Record VideoTemplate()
{
    Record p("Properties70");
    p.Add(PString("Path", "XRefUrl", ""));
    p.Add(PString("RelPath", "XRefUrl", ""));
    p.Add(PVector("Color", "ColorRGB", "Color", "", Vec3{0.8, 0.8, 0.8}));
    p.Add(PTime("ClipIn", 0));
    p.Add(PTime("ClipOut", 0));
    p.Add(PTime("Offset", 0));
    p.Add(PDouble("PlaySpeed", 0.0));
    p.Add(PBool("FreeRunning", false));
    p.Add(PBool("Loop", false));
    p.Add(PBool("Mute", false));
    p.Add(PEnum("AccessMode", 0));
    p.Add(PBool("ImageSequence", false));
    p.Add(PInt("ImageSequenceOffset", 0));
    p.Add(PDouble("FrameRate", 0.0));
    p.Add(PInt("LastFrame", 0));
    p.Add(PInt("Width", 0));
    p.Add(PInt("Height", 0));
    p.Add(PInt("StartFrame", 0));
    p.Add(PInt("StopFrame", 0));
    p.Add(PEnum("InterlaceMode", 0));
    return p;
}

// A node as the document lays it out: its ids and its parent, in depth-first order (a node before
// its children), which is also the order of the hierarchy connections.
struct PlacedNode
{
    const Node* node;
    std::int64_t modelId;
    std::int64_t attributeId; // 0 when the node has no attribute
    std::int64_t parentId;    // 0 is the root
};

void PlaceNodes(const std::vector<Node>& nodes, std::int64_t parentId, std::int64_t& nextId,
                std::vector<PlacedNode>& placed)
{
    for (const Node& node : nodes)
    {
        PlacedNode entry{&node, nextId++, 0, parentId};
        if (node.mesh || node.light)
            entry.attributeId = nextId++;
        placed.push_back(entry);
        PlaceNodes(node.children, entry.modelId, nextId, placed);
    }
}

// Each undirected edge once, as the corner position where it first starts.
std::vector<std::int64_t> Edges(const Mesh& mesh)
{
    std::vector<std::int64_t> edges;
    std::set<std::pair<int, int>> seen;
    std::int64_t corner = 0;
    for (const std::vector<int>& polygon : mesh.polygons)
    {
        for (std::size_t v = 0; v < polygon.size(); ++v, ++corner)
        {
            int a = polygon[v];
            int b = polygon[(v + 1) % polygon.size()];
            if (seen.insert({std::min(a, b), std::max(a, b)}).second)
                edges.push_back(corner);
        }
    }
    return edges;
}

Record LayerElementReference(const std::string& type)
{
    Record element("LayerElement");
    element.Add("Type", {Value::String(type)});
    element.Add("TypedIndex", {Value::Int(0)});
    return element;
}

Record LayerElement(const std::string& kind, const std::string& name, const std::string& mapping,
                    const std::string& reference, int version)
{
    Record element(kind, {Value::Int(0)});
    element.Add("Version", {Value::Int(version)});
    element.Add("Name", {Value::String(name)});
    element.Add("MappingInformationType", {Value::String(mapping)});
    element.Add("ReferenceInformationType", {Value::String(reference)});
    return element;
}

Record GeometryRecord(const PlacedNode& placed)
{
    const Node& node = *placed.node;
    const Mesh& mesh = *node.mesh;
    Record geometry("Geometry", {Value::Long(placed.attributeId),
                                 Value::String(ObjectName("Geometry", node.name)), Value::String("Mesh")});

    std::vector<double> points;
    points.reserve(mesh.controlPoints.size() * 3);
    for (const Vec3& p : mesh.controlPoints)
        points.insert(points.end(), {p.x, p.y, p.z});
    geometry.Add("Vertices", {Value::DoubleArray(std::move(points))});

    // The last corner of each polygon is stored as -(index + 1).
    std::vector<std::int64_t> corners;
    for (const std::vector<int>& polygon : mesh.polygons)
    {
        for (std::size_t v = 0; v < polygon.size(); ++v)
            corners.push_back(v + 1 == polygon.size() ? -polygon[v] - 1 : polygon[v]);
    }
    geometry.Add("PolygonVertexIndex", {Value::IntArray(std::move(corners))});
    geometry.Add("Edges", {Value::IntArray(Edges(mesh))});
    geometry.Add("GeometryVersion", {Value::Int(124)});

    std::vector<std::string> layer;
    if (!mesh.normals.empty())
    {
        Record element = LayerElement("LayerElementNormal", "", "ByVertice", "Direct", 101);
        std::vector<double> normals;
        for (const Vec3& n : mesh.normals)
            normals.insert(normals.end(), {n.x, n.y, n.z});
        element.Add("Normals", {Value::DoubleArray(std::move(normals))});
        geometry.Add(std::move(element));
        layer.push_back("LayerElementNormal");
    }
    if (!mesh.colors.empty())
    {
        Record element = LayerElement("LayerElementColor", "colors", "ByVertice", "Direct", 101);
        std::vector<double> colors;
        for (const Color4& c : mesh.colors)
            colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
        element.Add("Colors", {Value::DoubleArray(std::move(colors))});
        geometry.Add(std::move(element));
        layer.push_back("LayerElementColor");
    }
    if (!mesh.uvs.empty())
    {
        Record element = LayerElement("LayerElementUV", "UVMap", "ByPolygonVertex", "IndexToDirect", 101);
        std::vector<double> uvs;
        for (const UV& uv : mesh.uvs)
            uvs.insert(uvs.end(), {uv.u, uv.v});
        element.Add("UV", {Value::DoubleArray(std::move(uvs))});
        element.Add("UVIndex", {Value::IntArray(
                                   std::vector<std::int64_t>(mesh.uvIndices.begin(), mesh.uvIndices.end()))});
        geometry.Add(std::move(element));
        layer.push_back("LayerElementUV");
    }
    if (!node.materials.empty())
    {
        Record element = LayerElement("LayerElementMaterial", "", "AllSame", "IndexToDirect", 101);
        element.Add("Materials", {Value::IntArray({0})});
        geometry.Add(std::move(element));
        layer.push_back("LayerElementMaterial");
    }
    if (!layer.empty())
    {
        Record& layerRecord = geometry.Add("Layer", {Value::Int(0)});
        layerRecord.Add("Version", {Value::Int(100)});
        for (const std::string& type : layer)
            layerRecord.Add(LayerElementReference(type));
    }
    return geometry;
}

Record LightAttributeRecord(const PlacedNode& placed)
{
    const Light& light = *placed.node->light;
    Record attribute("NodeAttribute",
                     {Value::Long(placed.attributeId),
                      Value::String(ObjectName("NodeAttribute", placed.node->name)), Value::String("Light")});
    Record& p = attribute.Add("Properties70");
    p.Add(PEnum("LightType", static_cast<int>(light.type)));
    p.Add(PColor("Color", light.color));
    p.Add(PNumber("Intensity", light.intensity));
    attribute.Add("TypeFlags", {Value::String("Light")});
    attribute.Add("GeometryVersion", {Value::Int(124)});
    return attribute;
}

Record ModelRecord(const PlacedNode& placed)
{
    const Node& node = *placed.node;
    const char* kind = node.mesh ? "Mesh" : node.light ? "Light" : "Null";
    Record model("Model", {Value::Long(placed.modelId), Value::String(ObjectName("Model", node.name)),
                           Value::String(kind)});
    model.Add("Version", {Value::Int(232)});
    Record& p = model.Add("Properties70");
    p.Add(PEnum("InheritType", 1));
    if (placed.attributeId != 0)
        p.Add(PInt("DefaultAttributeIndex", 0));
    p.Add(PVector("Lcl Translation", "Lcl Translation", "", "A", node.translation));
    p.Add(PVector("Lcl Rotation", "Lcl Rotation", "", "A", node.rotation));
    p.Add(PVector("Lcl Scaling", "Lcl Scaling", "", "A", node.scaling));
    if (!IsDefault(node.geometricTranslation, 0.0))
        p.Add(PVector("GeometricTranslation", "Vector3D", "Vector", "", node.geometricTranslation));
    if (!IsDefault(node.geometricRotation, 0.0))
        p.Add(PVector("GeometricRotation", "Vector3D", "Vector", "", node.geometricRotation));
    if (!IsDefault(node.geometricScaling, 1.0))
        p.Add(PVector("GeometricScaling", "Vector3D", "Vector", "", node.geometricScaling));
    model.Add("Shading", {Value::Char('T')});
    model.Add("Culling", {Value::String("CullingOff")});
    return model;
}

Record MaterialRecord(const Material& material, std::int64_t id)
{
    const bool phong = material.shading == ShadingModel::Phong;
    const char* model = phong ? "phong" : "lambert";
    Record record("Material",
                  {Value::Long(id), Value::String(ObjectName("Material", material.name)), Value::String("")});
    record.Add("Version", {Value::Int(102)});
    record.Add("ShadingModel", {Value::String(model)});
    record.Add("MultiLayer", {Value::Int(0)});
    Record& p = record.Add("Properties70");
    p.Add(PString("ShadingModel", "", model));
    p.Add(PColor("EmissiveColor", material.emissive));
    p.Add(PColor("AmbientColor", material.ambient));
    p.Add(PColor("DiffuseColor", material.diffuse));
    p.Add(PNumber("TransparencyFactor", material.transparencyFactor));
    if (phong)
    {
        p.Add(PColor("SpecularColor", material.specular));
        p.Add(PNumber("ShininessExponent", material.shininess));
    }
    // The legacy duplicates that SDK files carry beside the colours.
    p.Add(PVector("Emissive", "Vector3D", "Vector", "", material.emissive));
    p.Add(PVector("Ambient", "Vector3D", "Vector", "", material.ambient));
    p.Add(PVector("Diffuse", "Vector3D", "Vector", "", material.diffuse));
    if (phong)
    {
        p.Add(PVector("Specular", "Vector3D", "Vector", "", material.specular));
        p.Add(PDouble("Shininess", material.shininess));
    }
    p.Add(PDouble("Opacity", 1.0 - material.transparencyFactor));
    return record;
}

Record VideoRecord(const Texture& texture, std::int64_t id)
{
    Record video("Video",
                 {Value::Long(id), Value::String(ObjectName("Video", texture.name)), Value::String("Clip")});
    video.Add("Type", {Value::String("Clip")});
    Record& p = video.Add("Properties70");
    p.Add(PString("Path", "XRefUrl", texture.fileName));
    p.Add(PString("RelPath", "XRefUrl", texture.relativeFileName));
    video.Add("UseMipMap", {Value::Int(0)});
    video.Add("Filename", {Value::String(texture.fileName)});
    video.Add("RelativeFilename", {Value::String(texture.relativeFileName)});
    return video;
}

Record TextureRecord(const Texture& texture, std::int64_t id)
{
    Record record("Texture",
                  {Value::Long(id), Value::String(ObjectName("Texture", texture.name)), Value::String("")});
    record.Add("Type", {Value::String("TextureVideoClip")});
    record.Add("Version", {Value::Int(202)});
    record.Add("TextureName", {Value::String(ObjectName("Texture", texture.name))});
    Record& p = record.Add("Properties70");
    p.Add(PEnum("CurrentTextureBlendMode", 0));
    p.Add(PString("UVSet", "", "UVMap"));
    p.Add(PBool("UseMaterial", true));
    record.Add("Media", {Value::String(ObjectName("Video", texture.name))});
    record.Add("FileName", {Value::String(texture.fileName)});
    record.Add("RelativeFilename", {Value::String(texture.relativeFileName)});
    record.Add("ModelUVTranslation", {Value::Double(0.0), Value::Double(0.0)});
    record.Add("ModelUVScaling", {Value::Double(1.0), Value::Double(1.0)});
    record.Add("Texture_Alpha_Source", {Value::String("None")});
    record.Add("Cropping", {Value::Int(0), Value::Int(0), Value::Int(0), Value::Int(0)});
    return record;
}

Record ObjectType(const std::string& type, int count, const std::string& templateClass, Record properties)
{
    Record record("ObjectType", {Value::String(type)});
    record.Add("Count", {Value::Int(count)});
    if (!templateClass.empty())
    {
        Record& templ = record.Add("PropertyTemplate", {Value::String(templateClass)});
        templ.Add(std::move(properties));
    }
    return record;
}

Record Connection(const char* kind, std::int64_t child, std::int64_t parent, const std::string& property = "")
{
    Record record("C", {Value::String(kind), Value::Long(child), Value::Long(parent)});
    if (!property.empty())
        record.values.push_back(Value::String(property));
    return record;
}

std::string DisplayName(const std::string& className, const std::string& name)
{
    return className + "::" + name;
}

} // namespace

std::vector<Record> BuildDocument(const Scene& scene, Encoding encoding)
{
    std::int64_t nextId = kFirstId;
    const std::int64_t documentId = nextId++;
    std::vector<PlacedNode> placed;
    PlaceNodes(scene.nodes, 0, nextId, placed);
    std::vector<std::int64_t> materialIds;
    for (std::size_t i = 0; i < scene.materials.size(); ++i)
        materialIds.push_back(nextId++);
    std::vector<std::int64_t> textureIds;
    std::vector<std::int64_t> videoIds;
    for (std::size_t i = 0; i < scene.textures.size(); ++i)
    {
        textureIds.push_back(nextId++);
        videoIds.push_back(nextId++);
    }

    std::vector<Record> records;
    records.push_back(HeaderExtension(scene, encoding));
    if (encoding == Encoding::Binary)
    {
        records.emplace_back("FileId", std::vector<Value>{Value::Raw(
                                           std::string(reinterpret_cast<const char*>(kFileId), 16))});
        records.emplace_back("CreationTime", std::vector<Value>{Value::String(kCreationTime)});
        records.emplace_back("Creator", std::vector<Value>{Value::String(scene.creator)});
    }
    records.push_back(GlobalSettings());

    Record documents("Documents");
    documents.comment =
        " Documents Description\n------------------------------------------------------------------";
    documents.Add("Count", {Value::Int(1)});
    Record& document =
        documents.Add("Document", {Value::Long(documentId), Value::String(""), Value::String("Scene")});
    Record& documentProperties = document.Add("Properties70");
    documentProperties.Add(P("SourceObject", "object", "", ""));
    documentProperties.Add(PString("ActiveAnimStackName", "", ""));
    document.Add("RootNode", {Value::Long(0)});
    records.push_back(std::move(documents));

    Record references("References");
    references.comment =
        " Document References\n------------------------------------------------------------------";
    records.push_back(std::move(references));

    // Definitions: how many objects of each type, and the property template each type falls back on.
    int meshCount = 0;
    int lightCount = 0;
    for (const PlacedNode& p : placed)
    {
        meshCount += p.node->mesh ? 1 : 0;
        lightCount += p.node->light ? 1 : 0;
    }
    bool anyPhong = std::any_of(scene.materials.begin(), scene.materials.end(),
                                [](const Material& m) { return m.shading == ShadingModel::Phong; });
    Record definitions("Definitions");
    definitions.comment =
        " Object definitions\n------------------------------------------------------------------";
    definitions.Add("Version", {Value::Int(100)});
    const int total = 1 + static_cast<int>(placed.size()) + meshCount + lightCount +
                      static_cast<int>(scene.materials.size()) + 2 * static_cast<int>(scene.textures.size());
    definitions.Add("Count", {Value::Int(total)});
    definitions.Add(ObjectType("GlobalSettings", 1, "", Record()));
    if (!placed.empty())
        definitions.Add(ObjectType("Model", static_cast<int>(placed.size()), "FbxNode", NodeTemplate()));
    if (meshCount > 0)
        definitions.Add(ObjectType("Geometry", meshCount, "FbxMesh", MeshTemplate()));
    if (lightCount > 0)
        definitions.Add(ObjectType("NodeAttribute", lightCount, "FbxLight", LightTemplate()));
    if (!scene.materials.empty())
        definitions.Add(ObjectType("Material", static_cast<int>(scene.materials.size()),
                                   anyPhong ? "FbxSurfacePhong" : "FbxSurfaceLambert",
                                   MaterialTemplate(anyPhong)));
    if (!scene.textures.empty())
    {
        definitions.Add(ObjectType("Texture", static_cast<int>(scene.textures.size()), "FbxFileTexture",
                                   TextureTemplate()));
        definitions.Add(
            ObjectType("Video", static_cast<int>(scene.textures.size()), "FbxVideo", VideoTemplate()));
    }
    records.push_back(std::move(definitions));

    Record objects("Objects");
    objects.comment =
        " Object properties\n------------------------------------------------------------------";
    for (const PlacedNode& p : placed)
    {
        if (p.node->mesh)
            objects.Add(GeometryRecord(p));
        else if (p.node->light)
            objects.Add(LightAttributeRecord(p));
        objects.Add(ModelRecord(p));
    }
    for (std::size_t i = 0; i < scene.materials.size(); ++i)
        objects.Add(MaterialRecord(scene.materials[i], materialIds[i]));
    for (std::size_t i = 0; i < scene.textures.size(); ++i)
    {
        objects.Add(VideoRecord(scene.textures[i], videoIds[i]));
        objects.Add(TextureRecord(scene.textures[i], textureIds[i]));
    }
    records.push_back(std::move(objects));

    // Connections, each with the ASCII comment the SDK writes: "child, parent" by name.
    Record connections("Connections");
    connections.comment =
        " Object connections\n------------------------------------------------------------------";
    auto connect = [&connections](Record c, const std::string& child, const std::string& parent)
    {
        c.comment = child + ", " + parent;
        connections.Add(std::move(c));
    };
    for (const PlacedNode& p : placed)
    {
        const Node& node = *p.node;
        std::string parentName = "Model::RootNode";
        for (const PlacedNode& q : placed)
        {
            if (q.modelId == p.parentId)
                parentName = DisplayName("Model", q.node->name);
        }
        const std::string modelName = DisplayName("Model", node.name);
        connect(Connection("OO", p.modelId, p.parentId), modelName, parentName);
        if (node.mesh)
            connect(Connection("OO", p.attributeId, p.modelId), DisplayName("Geometry", node.name),
                    modelName);
        else if (node.light)
            connect(Connection("OO", p.attributeId, p.modelId), DisplayName("NodeAttribute", node.name),
                    modelName);
        for (int m : node.materials)
        {
            assert(m >= 0 && static_cast<std::size_t>(m) < scene.materials.size());
            connect(Connection("OO", materialIds[m], p.modelId),
                    DisplayName("Material", scene.materials[m].name), modelName);
        }
    }
    for (std::size_t i = 0; i < scene.materials.size(); ++i)
    {
        int t = scene.materials[i].texture;
        if (t < 0)
            continue;
        assert(static_cast<std::size_t>(t) < scene.textures.size());
        connect(Connection("OP", textureIds[t], materialIds[i], "DiffuseColor"),
                DisplayName("Texture", scene.textures[t].name),
                DisplayName("Material", scene.materials[i].name));
    }
    for (std::size_t i = 0; i < scene.textures.size(); ++i)
        connect(Connection("OO", videoIds[i], textureIds[i]), DisplayName("Video", scene.textures[i].name),
                DisplayName("Texture", scene.textures[i].name));
    records.push_back(std::move(connections));
    return records;
}

std::string WriteScene(const Scene& scene, Encoding encoding)
{
    std::vector<Record> records = BuildDocument(scene, encoding);
    if (encoding == Encoding::Binary)
        return WriteBinary(records, BinaryOptions{kVersion, ArrayEncoding::Raw});
    return WriteText(records, kVersion);
}

} // namespace fbxbuild
