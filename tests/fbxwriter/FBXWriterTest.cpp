// The FBX writer: binary bytes walked back by an independent decoder, the exact ASCII form, our own
// reader reading back every record, and both encodings of a scene read by Debian's assimp.
#include "tools/fbxbuild/FBXWriter.h"

#include "engine/fbx/FBXDocument.h"
#include "tests/fbxwriter/RecordCompare.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <zlib.h>

using namespace fbxbuild;

namespace
{

// ---- A small binary decoder of our own, independent of the writer's code --------------------------

struct Decoder
{
    // The whole output is held by reference, so the string must outlive the decoder. wide selects
    // 8-byte record header fields instead of 4-byte ones; the test sets it for version 7500 and
    // up.
    const std::string& data;
    bool wide;
    // Defaults to 27, which is the 23 magic bytes plus the 4-byte version, where the first record
    // begins. The tests' brace initialisers override it: 23 to read the version first, or the
    // footer's version offset.
    std::size_t pos = 27;
    // Stays empty while decoding goes well. A read that would overrun sets it and returns 0 or an
    // empty string without moving pos, so callers check error instead of trusting each returned
    // value.
    std::string error;

    // Assembles an unsigned little-endian number of up to 8 bytes. For example, the bytes E8 1C 00
    // 00 give 0x1CE8 = 7400.
    std::uint64_t Read(std::size_t bytes)
    {
        // Checks the range before reading anything, so a failed read leaves pos where it was.
        if (pos + bytes > data.size())
        {
            error = "read past the end";
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(data[pos + i])) << (8 * i);
        pos += bytes;
        return v;
    }

    // Returns the next n bytes unchanged, including any NULs. On overrun it returns an empty
    // string and pos stays put.
    std::string ReadBytes(std::size_t n)
    {
        if (pos + n > data.size())
        {
            error = "bytes past the end";
            return {};
        }
        std::string s = data.substr(pos, n);
        pos += n;
        return s;
    }

    // Reads one type code, then its payload. The code character itself is cast to ValueType, so
    // the result compares with the writer's Value by type code. Fields that a type does not use
    // keep their defaults, which SameValue also compares.
    Value ReadValue()
    {
        char code = static_cast<char>(Read(1));
        Value v;
        v.type = static_cast<ValueType>(code);
        switch (code)
        {
            case 'Y':
                // 'Y' is a signed 16-bit value. The cast sign-extends, so the stored 0xFFFE comes
                // back as -2, matching Short(-2) in SampleTree.
                v.integer = static_cast<std::int16_t>(Read(2));
                break;
            case 'C':
                // 'C' is one unsigned byte: Char('T') comes back as 84 and Char(1) as 1.
                v.integer = static_cast<unsigned char>(Read(1));
                break;
            case 'I':
                // The int32 cast sign-extends, so 0xFFFFFFFF reads as -1 rather than 4294967295.
                v.integer = static_cast<std::int32_t>(Read(4));
                break;
            case 'L':
                v.integer = static_cast<std::int64_t>(Read(8));
                break;
            case 'F':
            {
                // The float's bits are copied rather than converted, then widened to double.
                // Values such as 0.5f are exact in both widths, so they compare equal to what was
                // written.
                std::uint32_t bits = static_cast<std::uint32_t>(Read(4));
                float f;
                std::memcpy(&f, &bits, 4);
                v.real = f;
                break;
            }
            case 'D':
            {
                std::uint64_t bits = Read(8);
                std::memcpy(&v.real, &bits, 8);
                break;
            }
            case 'S':
            case 'R':
                // 'S' strings and 'R' raw bytes share one layout: a 4-byte length, then that many
                // bytes. The inner Read runs first and supplies n.
                v.bytes = ReadBytes(Read(4));
                break;
            case 'f':
            case 'd':
            case 'l':
            case 'i':
            case 'b':
            case 'c':
            {
                // Every array header has three 4-byte fields: element count, encoding (0 raw, 1
                // zlib), and the byte length of the payload that follows.
                std::size_t count = Read(4);
                std::uint32_t encoding = static_cast<std::uint32_t>(Read(4));
                std::size_t length = Read(4);
                std::string payload = ReadBytes(length);
                // Element width by code: 'd' and 'l' take 8 bytes, 'f' and 'i' take 4, 'b' and 'c'
                // take 1. For example, Indices holds 5 ints, so a raw payload is 5 × 4 = 20 bytes.
                std::size_t size = (code == 'd' || code == 'l') ? 8 : (code == 'f' || code == 'i') ? 4 : 1;
                if (encoding == 1)
                {
                    // Inflates into a buffer of exactly count × size bytes. Both a zlib failure
                    // and a stream that inflates to a different size set error. The payload still
                    // takes the buffer, and the caller stops on error.
                    std::string raw(count * size, '\0');
                    uLongf rawSize = raw.size();
                    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                                   reinterpret_cast<const Bytef*>(payload.data()), payload.size()) != Z_OK ||
                        rawSize != raw.size())
                        error = "bad zlib stream";
                    payload = raw;
                }
                else if (encoding != 0 || payload.size() != count * size)
                {
                    error = "bad raw array";
                    return v;
                }
                // The size guard also skips decoding when the payload is short, for example after
                // a ReadBytes overrun. Each element is rebuilt little-endian from its size bytes.
                for (std::size_t i = 0; i < count && payload.size() == count * size; ++i)
                {
                    std::uint64_t bits = 0;
                    for (std::size_t b = 0; b < size; ++b)
                        bits |= std::uint64_t(static_cast<unsigned char>(payload[i * size + b])) << (8 * b);
                    // 'd' and 'f' become reals by bit copy. 'i' sign-extends from 32 bits. 'l',
                    // 'b' and 'c' go through int64; for one-byte elements the bits stay unsigned,
                    // so ByteArray's 255 reads back as 255.
                    if (code == 'd')
                    {
                        double d;
                        std::memcpy(&d, &bits, 8);
                        v.reals.push_back(d);
                    }
                    else if (code == 'f')
                    {
                        std::uint32_t b32 = static_cast<std::uint32_t>(bits);
                        float f;
                        std::memcpy(&f, &b32, 4);
                        v.reals.push_back(f);
                    }
                    else if (code == 'i')
                        v.integers.push_back(static_cast<std::int32_t>(bits));
                    else
                        v.integers.push_back(static_cast<std::int64_t>(bits));
                }
                break;
            }
            default:
                // An unknown code leaves pos just after the code byte. The error stops the
                // caller's value loop.
                error = std::string("unknown type code ") + code;
                break;
        }
        return v;
    }

    // Reads one record; returns false at a null record. Checks every length the header states.
    bool ReadRecord(Record& out, std::size_t limit, bool& endedWithNull)
    {
        // The record's own offset, so the end offset can be checked to lie after it.
        std::size_t start = pos;
        // Header fields in this order: absolute end offset, value count, value-list byte length,
        // and a one-byte name length. That is 4+4+4+1 = 13 bytes when narrow and 8+8+8+1 = 25
        // bytes when wide.
        std::uint64_t end = Read(wide ? 8 : 4);
        std::uint64_t count = Read(wide ? 8 : 4);
        std::uint64_t length = Read(wide ? 8 : 4);
        std::size_t nameLength = Read(1);
        // An all-zero header is the null record that closes a child list or the top-level list. It
        // returns false with error still empty, so callers tell it apart from a failure.
        if (end == 0 && count == 0 && length == 0 && nameLength == 0)
            return false;
        // The end must lie past the header start and inside the parent's end. At top level that
        // limit is the file size minus the footer.
        if (end <= start || end > limit)
        {
            error = "end offset out of its parent";
            return false;
        }
        out.name = ReadBytes(nameLength);
        // Taken after the name, so the stated value-list length is checked against the bytes
        // actually consumed by decoding each value.
        std::size_t valuesEnd = pos + length;
        for (std::uint64_t i = 0; i < count && error.empty(); ++i)
            out.values.push_back(ReadValue());
        if (pos != valuesEnd)
            error = "value list length mismatch in " + out.name;
        // Set true only when a child read returns false, which is how the caller learns a null
        // record closed the list.
        endedWithNull = false;
        // Children are read until pos reaches this record's end. A false return from a child,
        // whether at a null record or on an error, ends the list, and error tells the two apart.
        // The null record's bytes count inside end.
        while (error.empty() && pos < end)
        {
            Record child;
            bool childNull = false;
            if (!ReadRecord(child, end, childNull))
            {
                endedWithNull = true;
                break;
            }
            out.children.push_back(std::move(child));
        }
        // After the values, children and any null record, pos must land exactly on the stated end
        // offset. One byte short or over fails.
        if (pos != end)
            error = "children do not end at the end offset of " + out.name;
        // Returns false on any error, so the caller's loop stops at the first bad record.
        return error.empty();
    }
};

// Compares every field exactly with ==. Unused fields must therefore hold their defaults on both
// sides, and 0.0 equals -0.0, so the sign of -0.0 in Vertices is not checked here.
bool SameValue(const Value& a, const Value& b)
{
    return a.type == b.type && a.integer == b.integer && a.real == b.real && a.bytes == b.bytes &&
           a.integers == b.integers && a.reals == b.reals;
}

// Walks both trees together. The ASSERTs end only this call, before any index could run past the
// shorter list. SCOPED_TRACE tags failures with the record path, such as "/Objects/Model".
void ExpectSameTree(const Record& expected, const Record& actual, const std::string& path)
{
    SCOPED_TRACE(path + "/" + expected.name);
    ASSERT_EQ(expected.name, actual.name);
    ASSERT_EQ(expected.values.size(), actual.values.size());
    for (std::size_t i = 0; i < expected.values.size(); ++i)
        EXPECT_TRUE(SameValue(expected.values[i], actual.values[i])) << "value " << i;
    ASSERT_EQ(expected.children.size(), actual.children.size());
    for (std::size_t i = 0; i < expected.children.size(); ++i)
        ExpectSameTree(expected.children[i], actual.children[i], path + "/" + expected.name);
}

// A tree covering each scalar type, raw bytes with a NUL and 0xff, a record with no values or
// children, both int32 extremes, -0.0, 1e10, and an empty array. The Model name goes through
// ObjectName, so it carries the binary "Name\0\1Class" form.
Record SampleTree()
{
    Record root("Objects");
    Record& model =
        root.Add("Model", {Value::Long(5000000001), Value::String(ObjectName("Model", "mauer \"1\"")),
                           Value::String("Mesh")});
    model.Add("Version", {Value::Int(232)});
    model.Add("Shading", {Value::Char('T')});
    model.Add("Flags", {Value::Short(-2), Value::Float(0.5f), Value::Double(-1.25e-7), Value::Char(1)});
    // The explicit length of 4 is needed because the literal starts with a NUL, which would
    // otherwise end the string at length 0.
    model.Add("Content", {Value::Raw(std::string("\x00\x01\xff\x10", 4))});
    // No values and no children, so in binary it must still be closed by a null record (wantNull
    // below), and in text it prints as an empty block.
    model.Add("Empty");
    root.Add("Vertices", {Value::DoubleArray({0.0, -1.5, 2.25, 1e10, -0.0})});
    root.Add("Indices", {Value::IntArray({0, 1, -3, 2147483647, -2147483647 - 1})});
    root.Add("Longs", {Value::LongArray({5000000001, -1})});
    root.Add("Floats", {Value::FloatArray({0.5, -2.0})});
    root.Add("Bools", {Value::BoolArray({1, 0, 1})});
    root.Add("Bytes", {Value::ByteArray({255, 0, 7})});
    // A zero-length array: count 0, with an empty payload in raw form.
    root.Add("NoArray", {Value::IntArray({})});
    return root;
}

} // namespace

// Every record header, value list, array and null record of the binary output decodes back to the
// tree that was written, in 7.4 (13-byte headers) and 7.5 (25-byte headers), raw and compressed.
TEST(FBXWriterTest, BinaryDecodesBackToTheSameRecords)
{
    struct Case
    {
        const char* name;
        std::uint32_t version;
        ArrayEncoding arrays;
    };
    // 7400 uses narrow headers; 7500 and 7700 make the decoder read wide headers, since it sets
    // wide for version >= 7500.
    const Case cases[] = {{"7400 raw", 7400, ArrayEncoding::Raw},
                          {"7400 zlib", 7400, ArrayEncoding::Zlib},
                          {"7500 raw", 7500, ArrayEncoding::Raw},
                          {"7700 zlib", 7700, ArrayEncoding::Zlib}};
    // Three top-level shapes: a deep tree, a record with nothing, and a record with values but no
    // children, which needs no null record.
    const std::vector<Record> tree = {SampleTree(), Record("References"), Record("Version", {Value::Int(1)})};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = WriteBinary(tree, BinaryOptions{c.version, c.arrays});
        // A sanity floor of the 27-byte header plus about the footer's size, checked before the
        // memcmp and substr calls below.
        ASSERT_GT(bytes.size(), 27u + 160u);
        // The magic is 23 bytes with embedded NULs, so it is compared by count, not as a C string.
        EXPECT_EQ(0, std::memcmp(bytes.data(), "Kaydara FBX Binary  \0\x1a\0", 23));
        // Starts at 23 so the first Read(4) takes the version and leaves pos at 27, where the
        // records begin.
        Decoder decoder{bytes, c.version >= 7500, 23, ""};
        EXPECT_EQ(c.version, decoder.Read(4));

        std::vector<Record> decoded;
        // 16 + 4 + 120 + 16 = 156 bytes. Top-level end offsets must stay below size minus this.
        // The loop ends at the top-level null record after the last record, or at the first error.
        const std::size_t footerSize = 16 + 4 + 120 + 16; // id, version, zeros, magic; plus padding
        while (true)
        {
            Record record;
            bool endedWithNull = false;
            if (!decoder.ReadRecord(record, bytes.size() - footerSize, endedWithNull))
                break;
            // A null record closes a child list when there are children or no values at all.
            bool wantNull = !record.children.empty() || record.values.empty();
            EXPECT_EQ(wantNull, endedWithNull) << record.name;
            decoded.push_back(std::move(record));
        }
        // An empty error shows that the loop stopped at the top-level null record and not on a
        // failure.
        ASSERT_EQ("", decoder.error);
        ASSERT_EQ(tree.size(), decoded.size());
        for (std::size_t i = 0; i < tree.size(); ++i)
            ExpectSameTree(tree[i], decoded[i], "");

        // Footer: the fixed id, zero padding to a 16-byte boundary, the version 140 bytes before the
        // end, then 120 zeros and the closing magic.
        std::size_t footer = decoder.pos;
        // The footer id starts right after the top-level null record, at the decoder's final
        // position.
        EXPECT_EQ(std::string("\xfa\xbc\xab\x09\xd0\xc8\xd4\x66\xb1\x76\xfb\x83\x1c\xf7\x26\x7e", 16),
                  bytes.substr(footer, 16));
        // The version sits 140 bytes before the end, and that offset must be a multiple of 16. 140
        // = 4 version bytes + 120 zeros + 16 magic bytes.
        EXPECT_EQ(0u, (bytes.size() - 140) % 16);
        // A narrow decoder used only for its Read, placed at the footer version.
        Decoder tail{bytes, false, bytes.size() - 140, ""};
        EXPECT_EQ(c.version, tail.Read(4));
        EXPECT_EQ(std::string(120, '\0'), bytes.substr(bytes.size() - 136, 120));
        EXPECT_EQ(std::string("\xf8\x5a\x8c\x6a\xde\xf5\xd9\x7e\xec\xe9\x0c\xe3\x75\x8f\x29\x0b", 16),
                  bytes.substr(bytes.size() - 16));
        // Everything between the end of the id and the version is zero padding. For example, with
        // the id at 1000 and size − 140 = 1024, bytes 1016 to 1023 must be zero.
        EXPECT_EQ(std::string(bytes.size() - 140 - footer - 16, '\0'),
                  bytes.substr(footer + 16, bytes.size() - 140 - footer - 16));
    }
}

// The ASCII form, character for character: object names turned to "Class::name", &quot;, bare
// letters, ", " before strings and "," before numbers, arrays as "*N { a: }", wrapped after commas,
// empty records as blocks, comments.
TEST(FBXWriterTest, TextLayout)
{
    // The comment field prints as a "; objects" line before its record. Raw Content prints quoted
    // as the base64 of its four bytes.
    Record root = SampleTree();
    root.comment = " objects";
    std::vector<double> many;
    // Thirty multiples of 0.125 print short and exact, and make a line long enough to wrap. The
    // expected text breaks after 2.25 and continues with "\t\t   ".
    for (int i = 0; i < 30; ++i)
        many.push_back(i * 0.125);
    root.Add("Long", {Value::DoubleArray(many)});
    const std::string text = WriteText({root, Record("References")}, 7400);
    const std::string expected =
        "; FBX 7.4.0 project file\n"
        "; ----------------------------------------------------\n"
        "\n"
        "; objects\n"
        "Objects:  {\n"
        "\tModel: 5000000001, \"Model::mauer &quot;1&quot;\", \"Mesh\" {\n"
        "\t\tVersion: 232\n"
        "\t\tShading: T\n"
        "\t\tFlags: -2,0.5,-1.25e-07,1\n"
        "\t\tContent: \"AAH/EA==\"\n"
        "\t\tEmpty:  {\n"
        "\t\t}\n"
        "\t}\n"
        "\tVertices: *5 {\n"
        "\t\ta: 0,-1.5,2.25,1e+10,-0\n"
        "\t}\n"
        "\tIndices: *5 {\n"
        "\t\ta: 0,1,-3,2147483647,-2147483648\n"
        "\t}\n"
        "\tLongs: *2 {\n"
        "\t\ta: 5000000001,-1\n"
        "\t}\n"
        "\tFloats: *2 {\n"
        "\t\ta: 0.5,-2\n"
        "\t}\n"
        "\tBools: *3 {\n"
        "\t\ta: 1,0,1\n"
        "\t}\n"
        "\tBytes: *3 {\n"
        "\t\ta: 255,0,7\n"
        "\t}\n"
        "\tNoArray: *0 {\n"
        "\t\ta: \n"
        "\t}\n"
        "\tLong: *30 {\n"
        "\t\ta: "
        "0,0.125,0.25,0.375,0.5,0.625,0.75,0.875,1,1.125,1.25,1.375,1.5,1.625,1.75,1.875,2,2.125,2.25,\n"
        "\t\t   2.375,2.5,2.625,2.75,2.875,3,3.125,3.25,3.375,3.5,3.625\n"
        "\t}\n"
        "}\n"
        "\n"
        "References:  {\n"
        "}\n";
    // Compared as one string, so any change in spacing, separators or escaping fails.
    EXPECT_EQ(expected, text);
}

namespace
{

// A unit cube with flat faces: 24 control points, one normal each, UVs by corner.
Mesh Cube(double half)
{
    // Each face gets its own four control points, 24 in all. Normals follow control points one to
    // one, and uvIndices give each corner 0–3 into four shared UVs.
    Mesh mesh;
    // a[2] is the face's normal axis and a[0], a[1] its in-plane axes. Consecutive faces share
    // axes with opposite sign: even faces +, odd faces −.
    const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    for (int face = 0; face < 6; ++face)
    {
        double sign = face % 2 ? -1.0 : 1.0;
        const int* a = axes[face];
        std::vector<int> polygon;
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c)
        {
            double p[3];
            p[a[2]] = sign * half;
            // Scaling the first in-plane axis by sign reverses the corner order on the negative
            // face. Each face's corners therefore run counterclockwise when seen from outside; for
            // example, −Z gets (h,−h), (−h,−h), (−h,h), (h,h).
            p[a[0]] = corners[c][0] * half * sign;
            p[a[1]] = corners[c][1] * half;
            double n[3] = {0, 0, 0};
            // A unit normal along the face axis. The corner lies at sign × half on that axis, so
            // p·n = half, which is 1 for Cube(1.0).
            n[a[2]] = sign;
            polygon.push_back(static_cast<int>(mesh.controlPoints.size()));
            mesh.controlPoints.push_back({p[0], p[1], p[2]});
            mesh.normals.push_back({n[0], n[1], n[2]});
            mesh.uvIndices.push_back(c);
        }
        mesh.polygons.push_back(polygon);
    }
    // The four corner UVs are shared by every face through uvIndices.
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return mesh;
}

// Six models result: base with children mauer1 and gras1, plus three lights. Only stone has a
// texture (index 0). mauer1 uses stone and gras1 uses grass; the tests count ids and connections
// from this layout.
Scene SampleScene()
{
    Scene scene;
    Material stone;
    stone.name = "stone";
    stone.shading = ShadingModel::Lambert;
    stone.diffuse = {0.5, 0.25, 1.0};
    // An index into scene.textures, set below to the single stone texture.
    stone.texture = 0;
    Material grass;
    grass.name = "grass";
    grass.shading = ShadingModel::Phong;
    grass.diffuse = {0.1, 0.9, 0.2};
    grass.specular = {1, 1, 1};
    grass.shininess = 12;
    scene.materials = {stone, grass};
    scene.textures = {Texture{"stone", "Textures\\stone.bmp", "stone.bmp"}};

    Node base;
    base.name = "base";
    base.translation = {0, 0, 5};
    Node wall;
    wall.name = "mauer1";
    wall.translation = {10, 0, 0};
    wall.mesh = Cube(1.0);
    wall.materials = {0};
    base.children.push_back(wall);
    Node tuft;
    tuft.name = "gras1";
    tuft.mesh = Mesh();
    // One triangle with a colour per control point: red, green, then blue.
    tuft.mesh->controlPoints = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    tuft.mesh->polygons = {{0, 1, 2}};
    tuft.mesh->colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    tuft.materials = {1};
    base.children.push_back(tuft);
    scene.nodes.push_back(base);
    const LightType types[] = {LightType::Point, LightType::Directional, LightType::Spot};
    const char* names[] = {"lamp", "sun", "spot"};
    for (int i = 0; i < 3; ++i)
    {
        Node light;
        light.name = names[i];
        // The lights sit at x = 3, 4 and 5, in the same order as types and names.
        light.translation = {3.0 + i, 4, 5};
        light.light = Light{types[i]};
        scene.nodes.push_back(light);
    }
    return scene;
}

// Depth-first, preorder; returns the first node whose name matches, or null.
const aiNode* FindNode(const aiNode* node, const std::string& name)
{
    if (name == node->mName.C_Str())
        return node;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
    {
        if (const aiNode* found = FindNode(node->mChildren[i], name))
            return found;
    }
    return nullptr;
}

// What assimp makes of a scene, as text, so that both encodings can be compared as a whole.
std::string Summary(const aiScene* scene)
{
    // Covers three fixed node names. An absent one prints a "missing" line, so the two encodings
    // still compare line for line.
    std::ostringstream out;
    for (const char* name : {"base", "mauer1", "gras1"})
    {
        const aiNode* node = FindNode(scene->mRootNode, name);
        if (!node)
        {
            out << name << " missing\n";
            continue;
        }
        // Parent name, or "-" at the root, so a change in where the importer hangs a node shows in
        // the comparison.
        out << name << " parent=" << (node->mParent ? node->mParent->mName.C_Str() : "-");
        for (unsigned m = 0; m < node->mNumMeshes; ++m)
        {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
            aiString materialName;
            // Looks up each mesh's material by index and reports its name.
            scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, materialName);
            out << " mesh vertices=" << mesh->mNumVertices << " faces=" << mesh->mNumFaces
                << " normals=" << mesh->HasNormals() << " uvs=" << mesh->HasTextureCoords(0)
                << " colours=" << mesh->HasVertexColors(0) << " material=" << materialName.C_Str();
        }
        out << "\n";
    }
    // Lights in the importer's order, with the numeric aiLightSourceType.
    for (unsigned i = 0; i < scene->mNumLights; ++i)
        out << "light " << scene->mLights[i]->mName.C_Str() << " type=" << scene->mLights[i]->mType << "\n";
    return out.str();
}

} // namespace

// Debian's assimp reads both encodings of one scene to the same nodes, meshes, materials, texture and
// lights.
TEST(FBXWriterTest, AssimpReadsBothEncodings)
{
    const Scene scene = SampleScene();
    // Index 0 holds the ASCII summary and index 1 the binary one, compared after the loop.
    std::string summaries[2];
    for (Encoding encoding : {Encoding::Text, Encoding::Binary})
    {
        SCOPED_TRACE(encoding == Encoding::Text ? "ASCII" : "binary");
        const std::string bytes = WriteScene(scene, encoding);
        Assimp::Importer importer;
        // Flags 0 means no post-processing, so vertices are not merged. The "fbx" hint picks the
        // format for the memory buffer.
        const aiScene* read = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
        ASSERT_NE(nullptr, read) << importer.GetErrorString();

        const aiNode* wall = FindNode(read->mRootNode, "mauer1");
        ASSERT_NE(nullptr, wall);
        ASSERT_EQ(1u, wall->mNumMeshes);
        const aiMesh* cube = read->mMeshes[wall->mMeshes[0]];
        // 24 vertices, not 8, because each face corner was written as its own control point.
        EXPECT_EQ(24u, cube->mNumVertices);
        EXPECT_EQ(6u, cube->mNumFaces);
        // Normals and UVs arrive per corner as written: the top face (+Y) faces up.
        for (unsigned v = 0; v < cube->mNumVertices; ++v)
        {
            const aiVector3D& p = cube->mVertices[v];
            const aiVector3D& n = cube->mNormals[v];
            // Done in mesh-local space with no transform: Cube(1.0) puts each corner at 1 along
            // its face normal, so p·n is 1.
            EXPECT_NEAR(1.0, p.x * n.x + p.y * n.y + p.z * n.z, 1e-6) << "normal " << v << " not on its face";
        }
        const aiMaterial* stone = read->mMaterials[cube->mMaterialIndex];
        aiColor3D diffuse;
        // Stone was written with diffuse (0.5, 0.25, 1.0); the floats below compare those
        // components.
        stone->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        EXPECT_FLOAT_EQ(0.5f, diffuse.r);
        EXPECT_FLOAT_EQ(0.25f, diffuse.g);
        EXPECT_FLOAT_EQ(1.0f, diffuse.b);
        aiString file;
        // assimp reports the RelativeFilename; the game reads FileName, which our own reader checks.
        ASSERT_EQ(aiReturn_SUCCESS, stone->GetTexture(aiTextureType_DIFFUSE, 0, &file));
        EXPECT_STREQ("stone.bmp", file.C_Str());

        // The wall's world placement: base (0,0,5) then its own (10,0,0).
        aiMatrix4x4 world = wall->mTransformation;
        // Composes parent × child up to the root: base (0,0,5), then wall (10,0,0), gives
        // translation (10,0,5) in a4 and c4.
        for (const aiNode* p = wall->mParent; p; p = p->mParent)
            world = p->mTransformation * world;
        EXPECT_NEAR(10.0, world.a4, 1e-9);
        EXPECT_NEAR(5.0, world.c4, 1e-9);

        const aiNode* tuft = FindNode(read->mRootNode, "gras1");
        ASSERT_NE(nullptr, tuft);
        // gras1's first mesh is the triangle that carries the grass material.
        const aiMesh* triangle = read->mMeshes[tuft->mMeshes[0]];
        ASSERT_TRUE(triangle->HasVertexColors(0));
        // The first vertex colour was written as red (1,0,0,1).
        EXPECT_FLOAT_EQ(1.0f, triangle->mColors[0][0].r);
        float shininess = 0;
        // Grass is the Phong material with shininess 12.
        read->mMaterials[triangle->mMaterialIndex]->Get(AI_MATKEY_SHININESS, shininess);
        EXPECT_FLOAT_EQ(12.0f, shininess);

        ASSERT_EQ(3u, read->mNumLights);
        // Keyed by name, so the order in which the lights arrive does not matter.
        std::map<std::string, aiLightSourceType> lights;
        for (unsigned i = 0; i < read->mNumLights; ++i)
            lights[read->mLights[i]->mName.C_Str()] = read->mLights[i]->mType;
        EXPECT_EQ(aiLightSource_POINT, lights["lamp"]);
        EXPECT_EQ(aiLightSource_DIRECTIONAL, lights["sun"]);
        EXPECT_EQ(aiLightSource_SPOT, lights["spot"]);
        summaries[encoding == Encoding::Text ? 0 : 1] = Summary(read);
    }
    // Whole summaries must match: same nodes, parents, meshes, flags, material names and lights.
    EXPECT_EQ(summaries[0], summaries[1]);
}

// Geometric offsets are written only where they differ from the identity, and assimp applies them.
TEST(FBXWriterTest, GeometricOffsetReachesTheMeshOnly)
{
    Scene scene;
    Node node;
    node.name = "offset";
    // A 90-degree turn about Y, together with a geometric translation that should move only the
    // mesh.
    node.rotation = {0, 90, 0};
    node.geometricTranslation = {1, 0, 0};
    node.mesh = Mesh();
    node.mesh->controlPoints = {{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}};
    node.mesh->polygons = {{0, 1, 2}};
    Node child;
    child.name = "child";
    child.translation = {0, 2, 0};
    node.children.push_back(child);
    scene.nodes.push_back(node);
    for (Encoding encoding : {Encoding::Text, Encoding::Binary})
    {
        const std::string bytes = WriteScene(scene, encoding);
        // The ASCII text must set GeometricTranslation in the model's properties, while a
        // GeometricScaling of 1,1,1 closing a block must not appear.
        if (encoding == Encoding::Text)
        {
            EXPECT_NE(std::string::npos,
                      bytes.find("\"GeometricTranslation\", \"Vector3D\", \"Vector\", \"\",1,0,0"));
            EXPECT_EQ(std::string::npos,
                      bytes.find("\"GeometricScaling\", \"Vector3D\", \"Vector\", \"\",1,1,1\n\t\t}"))
                << "an identity offset is left to the template";
        }
        Assimp::Importer importer;
        const aiScene* read = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
        ASSERT_NE(nullptr, read) << importer.GetErrorString();
        ASSERT_EQ(1u, read->mNumMeshes);
        // Point (0,0,0) of the mesh: offset (1,0,0) turned by +90 about Y lands on (0,0,-1).
        const aiNode* owner = nullptr;
        // A stack-based depth-first walk. owner is the last node found holding a mesh; with a
        // single mesh that is the node carrying it, wherever the importer placed it.
        std::vector<const aiNode*> stack{read->mRootNode};
        while (!stack.empty())
        {
            const aiNode* n = stack.back();
            stack.pop_back();
            if (n->mNumMeshes > 0)
                owner = n;
            for (unsigned i = 0; i < n->mNumChildren; ++i)
                stack.push_back(n->mChildren[i]);
        }
        ASSERT_NE(nullptr, owner);
        aiMatrix4x4 world = owner->mTransformation;
        for (const aiNode* p = owner->mParent; p; p = p->mParent)
            world = p->mTransformation * world;
        // Vertex (0,0,0) plus offset (1,0,0), turned +90 about Y: x' = cos90·1 + sin90·0 = 0 and
        // z' = −sin90·1 + cos90·0 = −1.
        aiVector3D origin = world * read->mMeshes[0]->mVertices[0];
        EXPECT_NEAR(0.0, origin.x, 1e-6);
        EXPECT_NEAR(-1.0, origin.z, 1e-6);
        // The child is not moved by its parent's offset.
        const aiNode* childNode = FindNode(read->mRootNode, "child");
        ASSERT_NE(nullptr, childNode);
        aiMatrix4x4 childWorld = childNode->mTransformation;
        for (const aiNode* p = childNode->mParent; p; p = p->mParent)
            childWorld = p->mTransformation * childWorld;
        // The child's (0,2,0) is unchanged by a turn about Y. Had it inherited the offset, its z
        // would be −1 instead of 0.
        EXPECT_NEAR(0.0, childWorld.a4, 1e-6);
        EXPECT_NEAR(2.0, childWorld.b4, 1e-6);
        EXPECT_NEAR(0.0, childWorld.c4, 1e-6);
    }
}

// The document follows the 7.4 layout: the top-level sections in order, a template for each object
// type, and every object id used by a connection defined once.
TEST(FBXWriterTest, DocumentLayout)
{
    const Scene scene = SampleScene();
    for (Encoding encoding : {Encoding::Text, Encoding::Binary})
    {
        SCOPED_TRACE(encoding == Encoding::Text ? "ASCII" : "binary");
        // Binary documents carry three extra top-level records after FBXHeaderExtension, which the
        // expected list inserts at index 1.
        std::vector<Record> document = BuildDocument(scene, encoding);
        std::vector<std::string> names;
        for (const Record& r : document)
            names.push_back(r.name);
        std::vector<std::string> expected = {"FBXHeaderExtension", "GlobalSettings", "Documents",
                                             "References",         "Definitions",    "Objects",
                                             "Connections"};
        if (encoding == Encoding::Binary)
            expected.insert(expected.begin() + 1, {"FileId", "CreationTime", "Creator"});
        EXPECT_EQ(expected, names);

        // Definitions is third from last in the order just checked.
        const Record& definitions = document[names.size() - 3];
        std::map<std::string, std::string> templates;
        // For each ObjectType, record the class of its PropertyTemplate. A type with no template,
        // such as GlobalSettings, maps to "".
        for (const Record& type : definitions.children)
        {
            if (type.name != "ObjectType")
                continue;
            std::string cls;
            for (const Record& c : type.children)
            {
                if (c.name == "PropertyTemplate")
                    cls = c.values[0].bytes;
            }
            templates[type.values[0].bytes] = cls;
        }
        EXPECT_EQ((std::map<std::string, std::string>{{"GlobalSettings", ""},
                                                      {"Model", "FbxNode"},
                                                      {"Geometry", "FbxMesh"},
                                                      {"NodeAttribute", "FbxLight"},
                                                      {"Material", "FbxSurfacePhong"},
                                                      {"Texture", "FbxFileTexture"},
                                                      {"Video", "FbxVideo"}}),
                  templates);

        // Maps each object's int64 id to its record name. The type is asserted before integer is
        // read, and emplace returning false marks a repeated id.
        std::map<std::int64_t, std::string> ids;
        for (const Record& object : document[names.size() - 2].children)
        {
            ASSERT_EQ(ValueType::Int64, object.values[0].type);
            EXPECT_TRUE(ids.emplace(object.values[0].integer, object.name).second) << "duplicate id";
        }
        // 6 models, 5 attributes (2 geometries and 3 lights), 2 materials, 1 texture and 1 video
        // make 15 objects.
        EXPECT_EQ(6u + 5u + 2u + 1u + 1u, ids.size()); // models, attributes, materials, texture, video
        std::vector<std::string> links;
        for (const Record& c : document.back().children)
        {
            // Connection values are the kind ("OO" or "OP"), the child id, the parent id and, for
            // "OP", the property name. Parent 0 stands for the root.
            std::int64_t child = c.values[1].integer;
            std::int64_t parent = c.values[2].integer;
            ASSERT_TRUE(ids.count(child)) << child;
            ASSERT_TRUE(parent == 0 || ids.count(parent)) << parent;
            // Turns each connection into "kind Child>Parent [property]" using record names, so the
            // list below reads independently of the ids.
            links.push_back(c.values[0].bytes + " " + ids[child] + ">" +
                            (parent == 0 ? "root" : ids[parent]) +
                            (c.values.size() > 3 ? " " + c.values[3].bytes : ""));
        }
        // The order follows the nodes depth-first: base to root, each child model with its
        // geometry and material, then each light model followed by its attribute, and finally
        // texture to material and video to texture.
        EXPECT_EQ((std::vector<std::string>{
                      "OO Model>root", "OO Model>Model", "OO Geometry>Model", "OO Material>Model",
                      "OO Model>Model", "OO Geometry>Model", "OO Material>Model", "OO Model>root",
                      "OO NodeAttribute>Model", "OO Model>root", "OO NodeAttribute>Model", "OO Model>root",
                      "OO NodeAttribute>Model", "OP Texture>Material DiffuseColor", "OO Video>Texture"}),
                  links);
    }
}

// Writer to our own reader: every record, value and array of a scene comes back, in ASCII and in
// binary 7.4 and 7.5, raw and compressed.
TEST(FBXWriterTest, OurReaderReadsWhatTheWriterWrote)
{
    const Scene scene = SampleScene();
    struct Case
    {
        const char* name;
        Encoding encoding;
        std::uint32_t version;
        ArrayEncoding arrays;
    };
    // ASCII ignores the array encoding; the binary cases cover narrow and wide headers, raw and
    // zlib.
    const Case cases[] = {{"ASCII 7400", Encoding::Text, 7400, ArrayEncoding::Raw},
                          {"binary 7400 raw", Encoding::Binary, 7400, ArrayEncoding::Raw},
                          {"binary 7400 zlib", Encoding::Binary, 7400, ArrayEncoding::Zlib},
                          {"binary 7500 zlib", Encoding::Binary, 7500, ArrayEncoding::Zlib}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Record> records = BuildDocument(scene, c.encoding);
        // Appended as the last top-level record, after the document built from the scene.
        records.push_back(SampleTree()); // every value type, arrays of each kind
        if (c.encoding == Encoding::Text)
            records.back().children.erase(records.back().children.begin()); // raw bytes stay binary-only
        const std::string bytes = c.encoding == Encoding::Text
                                      ? WriteText(records, c.version)
                                      : WriteBinary(records, BinaryOptions{c.version, c.arrays});
        FBXDocument document;
        // The reader gets the whole buffer and must report the written version and encoding in its
        // header.
        FBXResult result = document.Read(bytes.data(), bytes.size());
        ASSERT_TRUE(result.Ok()) << result.reason;
        EXPECT_EQ(static_cast<int>(c.version), document.Header().version);
        EXPECT_EQ(c.encoding == Encoding::Text ? FBXEncoding::Text : FBXEncoding::Binary,
                  document.Header().encoding);
        // Walks the reader's top-level siblings in step with the written records, comparing each
        // pair by the encoding read.
        FBXRecord read = document.Root().FirstChild();
        for (const Record& record : records)
        {
            EXPECT_EQ("", CompareRecords(record, read, document.Header().encoding));
            read = read.NextSibling();
        }
        // After the last sibling the handle tests false; any further record fails here.
        EXPECT_FALSE(read) << "an extra top-level record";
    }
}
