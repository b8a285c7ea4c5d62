// Our FBX 7.x writer, in two layers. The record layer turns a tree of records (name, typed values,
// children) into ASCII or binary bytes; the scene layer lays out nodes, meshes, materials, textures and
// lights as the records of a 7.4 document (header, settings, templates, objects, connections).
// Output depends only on the input: ids are numbered in a fixed order and every time stamp is fixed,
// so the same scene always gives the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fbxbuild
{

// ---- Record layer -------------------------------------------------------------------------------

// Type codes as the binary format spells them.
enum class ValueType : char
{
    Int16 = 'Y',
    Char = 'C', // one byte; 'T' of "Shading: T" or a 0/1 flag
    Int32 = 'I',
    Float = 'F',
    Double = 'D',
    Int64 = 'L',
    String = 'S',
    Raw = 'R',
    FloatArray = 'f',
    DoubleArray = 'd',
    Int64Array = 'l',
    Int32Array = 'i',
    BoolArray = 'b',
    ByteArray = 'c',
};

// One value of a record. Scalars and integer arrays keep their numbers in `integer`/`integers`,
// floating ones in `real`/`reals`; strings and raw bytes in `bytes`.
struct Value
{
    ValueType type = ValueType::Int32;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string bytes;
    std::vector<std::int64_t> integers;
    std::vector<double> reals;

    static Value Short(std::int16_t v);
    static Value Char(char v);
    static Value Int(std::int32_t v);
    static Value Float(float v);
    static Value Double(double v);
    static Value Long(std::int64_t v);
    // A string as the binary format stores it: an object name is "name\x00\x01Class" (see ObjectName);
    // the ASCII writer turns that into "Class::name".
    static Value String(std::string v);
    static Value Raw(std::string v);
    static Value FloatArray(std::vector<double> v);
    static Value DoubleArray(std::vector<double> v);
    static Value LongArray(std::vector<std::int64_t> v);
    static Value IntArray(std::vector<std::int64_t> v);
    static Value BoolArray(std::vector<std::int64_t> v);
    static Value ByteArray(std::vector<std::int64_t> v);

    bool IsArray() const;
};

// "name\x00\x01Class": the binary form of an object's name with its class.
std::string ObjectName(const std::string& className, const std::string& name);

struct Record
{
    std::string name;
    std::vector<Value> values;
    std::vector<Record> children;
    // ASCII only: written as "; comment" lines just before the record; binary files have no comments.
    std::string comment;

    Record() = default;
    explicit Record(std::string recordName, std::vector<Value> recordValues = {})
        : name(std::move(recordName))
        , values(std::move(recordValues))
    {
    }
    // Appends a child and returns it, so nested blocks read top-down.
    Record& Add(Record child);
    Record& Add(std::string childName, std::vector<Value> childValues = {});
};

enum class ArrayEncoding
{
    Raw = 0,  // elements as they are
    Zlib = 1, // one zlib stream per array
};

struct BinaryOptions
{
    // 7100 to 7700; from 7500 on record headers carry 64-bit offsets and counts (25 bytes, not 13).
    std::uint32_t version = 7400;
    ArrayEncoding arrays = ArrayEncoding::Raw;
};

// Binary FBX: header, the records, the top-level null record and the footer. A record that has
// children, or no values at all, closes its child list with a null record, as the SDK does.
std::string WriteBinary(const std::vector<Record>& records, const BinaryOptions& options = {});

// ASCII FBX: "; FBX 7.4.0 project file", then the records with tab indentation. An array must be the
// only value of its record and the record must have no children ("Name: *N { a: ... }"); long arrays
// wrap after a comma. A record with children, or without values, is written as a block.
std::string WriteText(const std::vector<Record>& records, std::uint32_t version = 7400);

// ---- Scene layer --------------------------------------------------------------------------------

struct Vec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Color4
{
    double r = 1.0;
    double g = 1.0;
    double b = 1.0;
    double a = 1.0;
};

struct UV
{
    double u = 0.0;
    double v = 0.0;
};

// A polygon mesh. Normals, when given, are one per control point ("ByVertice"/"Direct"), so flat faces
// need control points of their own; colours likewise. UVs are "ByPolygonVertex"/"IndexToDirect":
// uvIndices holds one entry per polygon corner, in polygon order.
struct Mesh
{
    std::vector<Vec3> controlPoints;
    std::vector<std::vector<int>> polygons;
    std::vector<Vec3> normals;
    std::vector<Color4> colors;
    std::vector<UV> uvs;
    std::vector<int> uvIndices;
};

enum class ShadingModel
{
    Lambert,
    Phong,
};

// Defaults are the SDK's template values.
struct Material
{
    std::string name;
    ShadingModel shading = ShadingModel::Phong;
    Vec3 ambient{0.2, 0.2, 0.2};
    Vec3 diffuse{0.8, 0.8, 0.8};
    Vec3 emissive{0.0, 0.0, 0.0};
    Vec3 specular{0.2, 0.2, 0.2}; // Phong only
    double shininess = 20.0;      // Phong only
    double transparencyFactor = 0.0;
    int texture = -1; // index into Scene::textures, connected to "DiffuseColor"; -1 for none
};

struct Texture
{
    std::string name;
    std::string fileName;         // stored as given in "FileName"
    std::string relativeFileName; // "RelativeFilename"
};

enum class LightType
{
    Point = 0,
    Directional = 1,
    Spot = 2,
};

struct Light
{
    LightType type = LightType::Point;
    Vec3 color{1.0, 1.0, 1.0};
    double intensity = 100.0;
};

struct Node
{
    std::string name;
    Vec3 translation;
    Vec3 rotation; // Euler degrees, X then Y then Z
    Vec3 scaling{1.0, 1.0, 1.0};
    Vec3 geometricTranslation;
    Vec3 geometricRotation;
    Vec3 geometricScaling{1.0, 1.0, 1.0};
    // At most one attribute: a mesh node or a light node (neither makes a plain transform node).
    std::optional<Mesh> mesh;
    std::optional<Light> light;
    std::vector<int> materials; // indices into Scene::materials, in slot order
    std::vector<Node> children;
};

struct Scene
{
    std::vector<Node> nodes; // children of the root
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::string creator = "SheepMaze fbxbuild";
};

enum class Encoding
{
    Text,
    Binary,
};

// The document's top-level records for the encoding (the binary one also carries FileId,
// CreationTime, Creator and EncryptionType, as binary files do). Materials and textures that no node
// uses are still written.
std::vector<Record> BuildDocument(const Scene& scene, Encoding encoding);

// Scene to FBX 7.4 bytes.
std::string WriteScene(const Scene& scene, Encoding encoding);

} // namespace fbxbuild
