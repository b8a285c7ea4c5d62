// The scene layer of our FBX writer: nodes, meshes, lights, materials and textures laid out as the
// objects and connections of a 7.4 document, around the fixed parts of FBXSceneDefinitions.cpp.
#include "tools/fbxbuild/FBXSceneLayout.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <utility>

namespace fbxbuild
{

using namespace layout;

namespace
{

// Ids above 2^32, as real files have, so that a reader that keeps them in 32 bits fails visibly.
constexpr std::int64_t kFirstId = 5000000001;
// Fixed, so that files do not change from run to run (the SDK derives it from the time).
constexpr unsigned char kFileId[16] = {0x53, 0x68, 0x65, 0x65, 0x70, 0x4d, 0x61, 0x7a,
                                       0x65, 0x20, 0x66, 0x62, 0x78, 0x62, 0x6c, 0x64};

// Compares every component for exact equality with d; ModelRecord uses it to leave out a geometric
// offset that is 0, 0, 0 for translation and rotation or 1, 1, 1 for scaling.
bool IsDefault(const Vec3& v, double d)
{
    return v.x == d && v.y == d && v.z == d;
}

// A node as the document lays it out: its ids and its parent, in depth-first order (a node before
// its children), which is also the order of the hierarchy connections.
struct PlacedNode
{
    // Points into the Scene's node tree, so a PlacedNode is usable only while the Scene given to
    // BuildDocument is alive and its node vectors are not resized.
    const Node* node;
    std::int64_t modelId;
    std::int64_t attributeId; // 0 when the node has no attribute
    std::int64_t parentId;    // 0 is the root
};

// Hands out ids from nextId in visit order and leaves nextId past the last one, so the caller can
// keep counting for materials and textures. A node with a mesh or a light takes two consecutive
// ids, model then attribute. E.g. with nextId at 5000000002, a root A with a mesh and its plain
// child B get A 5000000002 and 5000000003, then B 5000000004 with parent 5000000002.
void PlaceNodes(const std::vector<Node>& nodes, std::int64_t parentId, std::int64_t& nextId,
                std::vector<PlacedNode>& placed)
{
    for (const Node& node : nodes)
    {
        PlacedNode entry{&node, nextId++, 0, parentId};
        if (node.mesh || node.light)
            entry.attributeId = nextId++;
        // Pushing the entry before recursing into the children is what gives the depth-first,
        // parent-before-child order.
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
    // Worked case: a quad [0,1,2,3] at corners 0 to 3 adds all four of its edges, giving 0, 1, 2,
    // 3. A following triangle [0,2,3] at corners 4 to 6 adds only (0,2), at 4, because (2,3) and
    // (3,0) were already seen. The result is 0, 1, 2, 3, 4.
    for (const std::vector<int>& polygon : mesh.polygons)
    {
        // corner counts across all polygons, so each value is a position in the PolygonVertexIndex
        // array that GeometryRecord writes, not an index within one polygon.
        for (std::size_t v = 0; v < polygon.size(); ++v, ++corner)
        {
            int a = polygon[v];
            // The modulo wraps the last vertex back to the first, so the closing edge of each
            // polygon is counted too.
            int b = polygon[(v + 1) % polygon.size()];
            // Ordering the pair ignores direction, so an edge shared by two polygons, walked in
            // opposite directions, is listed once, at the corner where it first appears.
            if (seen.insert({std::min(a, b), std::max(a, b)}).second)
                edges.push_back(corner);
        }
    }
    return edges;
}

// The Layer entry that points at an element by type; TypedIndex 0 matches the index 0 that
// LayerElement gives every element it writes.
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
    // The record's value is the element's index within its type, always 0 here, since at most one
    // element of each type is written.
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
    // The geometry takes the node's attributeId. ObjectName joins the node name and class as
    // "name\0\1Geometry", which the ASCII encoder shows as "Geometry::name".
    Record geometry("Geometry", {Value::Long(placed.attributeId),
                                 Value::String(ObjectName("Geometry", node.name)), Value::String("Mesh")});

    std::vector<double> points;
    // Control points are flattened to x, y, z triples, so the array holds three doubles per point.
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
    // Edges refers to positions in the corner array just written, so both come from the same walk
    // over mesh.polygons.
    geometry.Add("Edges", {Value::IntArray(Edges(mesh))});
    geometry.Add("GeometryVersion", {Value::Int(124)});

    // Collects the type of each element actually written, so the Layer record lists exactly those
    // and no more.
    std::vector<std::string> layer;
    if (!mesh.normals.empty())
    {
        // Normals are written as given, three doubles each, with no index array; their count and
        // order are not checked against the control points here.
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
        // The UV index list is copied, widened to 64-bit integers, from mesh.uvIndices; each index
        // picks an entry of the UV array above.
        element.Add("UVIndex", {Value::IntArray(
                                   std::vector<std::int64_t>(mesh.uvIndices.begin(), mesh.uvIndices.end()))});
        geometry.Add(std::move(element));
        layer.push_back("LayerElementUV");
    }
    if (!node.materials.empty())
    {
        // AllSame with the single index 0 gives the whole mesh the first material connected to its
        // model, however many entries node.materials has.
        Record element = LayerElement("LayerElementMaterial", "", "AllSame", "IndexToDirect", 101);
        element.Add("Materials", {Value::IntArray({0})});
        geometry.Add(std::move(element));
        layer.push_back("LayerElementMaterial");
    }
    // A Layer record is written only when at least one element exists; a bare mesh has none.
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
    // LightType is the integer value of light.type, so the enum's order must match the file
    // format's light types.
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
    // The kind follows the same precedence as the attribute record: a mesh first, then a light,
    // else Null.
    const char* kind = node.mesh ? "Mesh" : node.light ? "Light" : "Null";
    Record model("Model", {Value::Long(placed.modelId), Value::String(ObjectName("Model", node.name)),
                           Value::String(kind)});
    model.Add("Version", {Value::Int(232)});
    Record& p = model.Add("Properties70");
    p.Add(PEnum("InheritType", 1));
    // DefaultAttributeIndex is written only when PlaceNodes gave the node an attribute id.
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
    // Stored as a Char so that the ASCII encoder prints the bare letter T.
    model.Add("Shading", {Value::Char('T')});
    model.Add("Culling", {Value::String("CullingOff")});
    return model;
}

Record MaterialRecord(const Material& material, std::int64_t id)
{
    // Every shading model other than Phong is written as lambert.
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
    // Specular and shininess are written only for phong, matching the lambert template, which
    // MaterialTemplate(false) builds without them.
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
    // Opacity is derived from the transparency: a transparencyFactor of 0.25 gives 0.75.
    p.Add(PDouble("Opacity", 1.0 - material.transparencyFactor));
    return record;
}

Record VideoRecord(const Texture& texture, std::int64_t id)
{
    // The Video record holds the file path; its Texture record refers to it through Media and
    // through the OO connection.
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
    // TextureName and Media are ObjectName values, so ASCII output shows "Texture::name" and
    // "Video::name"; Media names the Video written for the same texture.
    record.Add("TextureName", {Value::String(ObjectName("Texture", texture.name))});
    Record& p = record.Add("Properties70");
    p.Add(PEnum("CurrentTextureBlendMode", 0));
    // "UVMap" is the name GeometryRecord gives its UV layer element.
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

Record Connection(const char* kind, std::int64_t child, std::int64_t parent, const std::string& property = "")
{
    // Values are kind, child id, parent id; the property name is appended only when non-empty, so
    // OO records carry three values and OP records four.
    Record record("C", {Value::String(kind), Value::Long(child), Value::Long(parent)});
    if (!property.empty())
        record.values.push_back(Value::String(property));
    return record;
}

std::string DisplayName(const std::string& className, const std::string& name)
{
    // Gives the same text the ASCII encoder makes of an ObjectName value, so the connection
    // comments match the object names shown above them.
    return className + "::" + name;
}

} // namespace

std::vector<Record> BuildDocument(const Scene& scene, Encoding encoding)
{
    // All ids are assigned before any record is built: the document first, then the nodes, then
    // the materials, then a texture and video pair per texture. E.g. one mesh node, one material
    // and one texture get document 5000000001, model 5000000002, geometry 5000000003, material
    // 5000000004, texture 5000000005 and video 5000000006.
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
    // These three records are written only in binary files; the fixed FileId and creation time
    // keep the output the same from run to run.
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
    // RootNode 0 is the id that top-level nodes name as their parent in the Connections.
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
    // The total is 1 for GlobalSettings, one per model, geometry, light attribute and material,
    // and two per texture for its Texture and Video; the Document is not counted. E.g. two nodes,
    // one of them a mesh, one material and one texture give 1 + 2 + 1 + 0 + 1 + 2 = 7.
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
        // A node with both a mesh and a light gets only the Geometry; the else matches the kind
        // chosen in ModelRecord.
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
        // The Video comes before the Texture that names it as its Media.
        objects.Add(VideoRecord(scene.textures[i], videoIds[i]));
        objects.Add(TextureRecord(scene.textures[i], textureIds[i]));
    }
    records.push_back(std::move(objects));

    // Connections, each with the ASCII comment the SDK writes: "child, parent" by name.
    Record connections("Connections");
    connections.comment =
        " Object connections\n------------------------------------------------------------------";
    // The comment is printed only by the ASCII encoder; the binary encoder never reads
    // Record::comment.
    auto connect = [&connections](Record c, const std::string& child, const std::string& parent)
    {
        c.comment = child + ", " + parent;
        connections.Add(std::move(c));
    };
    for (const PlacedNode& p : placed)
    {
        const Node& node = *p.node;
        std::string parentName = "Model::RootNode";
        // A parentId of 0 matches no model, since every id is at least kFirstId, so top-level
        // nodes keep "Model::RootNode".
        for (const PlacedNode& q : placed)
        {
            if (q.modelId == p.parentId)
                parentName = DisplayName("Model", q.node->name);
        }
        const std::string modelName = DisplayName("Model", node.name);
        // Connects the model to its parent's model id, or to 0 for a top-level node.
        connect(Connection("OO", p.modelId, p.parentId), modelName, parentName);
        if (node.mesh)
            connect(Connection("OO", p.attributeId, p.modelId), DisplayName("Geometry", node.name),
                    modelName);
        else if (node.light)
            connect(Connection("OO", p.attributeId, p.modelId), DisplayName("NodeAttribute", node.name),
                    modelName);
        for (int m : node.materials)
        {
            // The check runs only in builds where assert is active; an index out of range
            // otherwise reads past materialIds.
            assert(m >= 0 && static_cast<std::size_t>(m) < scene.materials.size());
            connect(Connection("OO", materialIds[m], p.modelId),
                    DisplayName("Material", scene.materials[m].name), modelName);
        }
    }
    for (std::size_t i = 0; i < scene.materials.size(); ++i)
    {
        // A negative texture index means the material has no texture and gets no connection.
        int t = scene.materials[i].texture;
        if (t < 0)
            continue;
        assert(static_cast<std::size_t>(t) < scene.textures.size());
        // An OP connection binds the texture to the material's DiffuseColor property rather than
        // to the material as a whole.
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
    // Text and binary share one record tree; the encoding only adds the binary-only header records
    // and picks the encoder.
    std::vector<Record> records = BuildDocument(scene, encoding);
    if (encoding == Encoding::Binary)
        return WriteBinary(records, BinaryOptions{kVersion, ArrayEncoding::Raw});
    return WriteText(records, kVersion);
}

} // namespace fbxbuild
