// FBXScene: objects and connections of a document turned into the node tree, meshes, materials,
// textures and lights. Works on the document only; it never knows which encoding the file used.
//
// 7.x files give every object an int64 id and connect ids ("C: "OO", child, parent"); 6.x files
// name objects "Class::Name" and connect those names, and keep a mesh's data and a light's
// properties in the Model record itself. Everything else is shared: property blocks (with 7.x
// templates behind them), layer elements, material and texture records. The builder's parts are in
// the files FBXSceneBuilder.h lists; here is the order they run in.
#include "engine/fbx/FBXScene.h"

#include "engine/fbx/FBXSceneBuilder.h"
#include "engine/platform.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// ---- The builder's order ----------------------------------------------------------------------------

FBXSceneBuilder::FBXSceneBuilder(FBXScene& s, const FBXDocument& d, const FBXLimits& l)
    : scene(s)
    , document(d)
    , limits(l)
    , version6(d.Header().version < 7000)
{
    budget = limits.maxMemory > document.MemoryUsed() ? limits.maxMemory - document.MemoryUsed() : 0;
}

FBXResult FBXSceneBuilder::Build()
{
    scene.header = document.Header();
    const FBXRecord root = document.Root();
    std::int64_t encryption = 0;
    if (root.Find("FBXHeaderExtension").Find("EncryptionType").IntegerValue(0, encryption) && encryption != 0)
    {
        return Failure("the file is encrypted");
    }
    // Every exporter of 6.x and 7.x writes this section, if only empty. A file without it has lost its
    // content, such as one cut after its header, and reads as nothing: that is no scene.
    const FBXRecord objects = root.Find("Objects");
    if (!objects)
    {
        return Failure("no Objects section");
    }
    ReadTemplates(root.Find("Definitions"));
    if (!ReadObjects(objects))
    {
        return Failure();
    }
    ReadConnections(root.Find("Connections"));
    if (!BuildTree())
    {
        return Failure();
    }
    return FBXResult::Success();
}

// ---- FBXMesh ----------------------------------------------------------------------------------------

int FBXMesh::PolygonSize(int p) const
{
    if (p < 0 || p >= PolygonCount())
    {
        return -1;
    }
    return geometry->polygonStarts[p + 1] - geometry->polygonStarts[p];
}

int FBXMesh::PolygonVertex(int p, int v) const
{
    const int size = PolygonSize(p);
    if (size < 0 || v < 0 || v >= size)
    {
        return -1;
    }
    return geometry->cornerPoints[geometry->polygonStarts[p] + v];
}

int FBXMesh::PolygonVertexPosition(int p, int v) const
{
    const int size = PolygonSize(p);
    if (size < 0 || v < 0 || v >= size)
    {
        return -1;
    }
    return geometry->polygonStarts[p] + v;
}

int FBXMesh::TextureUVIndex(int p, int v) const
{
    const FBXLayerElement<Vector2>* uvs = geometry->hasLayer0 ? layer0.uvs : nullptr;
    if (!uvs || uvs->mappingMode != FBXMappingMode::ByPolygonVertex ||
        uvs->referenceMode != FBXReferenceMode::IndexToDirect)
    {
        return -1;
    }
    const int position = PolygonVertexPosition(p, v);
    if (position < 0 || position >= static_cast<int>(uvs->indexArray.size()))
    {
        return -1;
    }
    return uvs->indexArray[position];
}

// ---- FBXScene ---------------------------------------------------------------------------------------

FBXScene::FBXScene()
    : root(std::make_unique<FBXNode>())
{
}

FBXScene::~FBXScene() = default;

void FBXScene::Clear()
{
    header = FBXHeader();
    root = std::make_unique<FBXNode>();
    nodes.Clear();
    geometries.Clear();
    meshes.Clear();
    lights.Clear();
    otherAttribute.reset();
    materials.Clear();
    textures.Clear();
}

FBXResult FBXScene::ReadMemory(const void* data, std::size_t size, const FBXLimits& limits)
{
    Clear();
    FBXDocument document;
    FBXResult result = document.Read(data, size, limits);
    if (!result.Ok())
    {
        return result;
    }
    result = FBXSceneBuilder(*this, document, limits).Build();
    if (!result.Ok())
    {
        Clear();
    }
    return result;
}

FBXResult FBXScene::ReadFile(const std::string& path, const FBXLimits& limits)
{
    Clear();
    // Only a regular file: a FIFO would block for good, a device such as /dev/zero stream without end.
    std::FILE* file = OpenRegularFile(path);
    if (!file)
    {
        return FBXResult::Failure(FBXStatus::CannotOpen, "cannot open " + path);
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    bool tooLarge = false;
    for (;;)
    {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (bytes.size() + n > limits.maxMemory)
        {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk)
        {
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        return FBXResult::Failure(FBXStatus::CannotOpen, "cannot read " + path);
    }
    if (tooLarge)
    {
        return FBXResult::Failure(FBXStatus::CannotImport, "file larger than the memory limit");
    }
    return ReadMemory(bytes.data(), bytes.size(), limits);
}
