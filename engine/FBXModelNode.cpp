// The FBX import: opens a scene file with our reader, walks its node tree and copies out what drawing,
// culling and collision need; nothing of the reader outlives the import.
#include "engine/FBXModelNode.h"

#include "engine/Light.h"
#include "engine/common.h"
#include "engine/fbx/FBXScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <vector>

// The opened file of a running import. The two steps fail apart, as the two load messages do: opening
// reads the file and accepts its header and version; importing reads its content into a scene.
class FBXFileImporter
{
public:
    explicit FBXFileImporter(const FBXLimits& readerLimits)
        : limits(readerLimits)
    {
    }

    bool Initialize(const std::string& path)
    {
        // Only a regular file: a FIFO would block for good, a device such as /dev/zero stream without end.
        std::uint64_t size = 0;
        std::FILE* file = OpenRegularFile(path, &size);
        if (!file)
            return false;
        // The header is judged from the first bytes, so a file that is not FBX is never read whole.
        bytes.resize(std::size_t(std::min<std::uint64_t>(size, kHeaderBytes)));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        FBXHeader header;
        bool ok = std::ferror(file) == 0 && ProbeFBX(bytes.data(), bytes.size(), header).Ok();
        // A file larger than the reader may hold is opened but not imported, and not read either. The
        // bound on the reading holds for a file that grows meanwhile too.
        tooLarge = size > limits.maxMemory;
        if (ok && !tooLarge)
        {
            bytes.reserve(std::size_t(size));
            unsigned char chunk[1 << 16];
            for (;;)
            {
                const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
                if (n == 0)
                    break;
                if (bytes.size() + n > limits.maxMemory)
                {
                    tooLarge = true;
                    break;
                }
                bytes.insert(bytes.end(), chunk, chunk + n);
            }
            ok = std::ferror(file) == 0;
        }
        std::fclose(file);
        return ok;
    }

    bool Import(FBXScene& scene) const
    {
        return !tooLarge && scene.ReadMemory(bytes.data(), bytes.size(), limits).Ok();
    }

private:
    // Enough for the binary header and for an ASCII file's leading comments or its first record, which
    // names the version when the comments do not.
    static constexpr std::size_t kHeaderBytes = std::size_t(1) << 20;

    const FBXLimits& limits;
    std::vector<unsigned char> bytes;
    bool tooLarge = false;
};

namespace
{
const char* const kUnableToImport = "(LoadModel) Unable to import scene. Maybe file is password protected.";

// NaN and infinity are valid FBX numbers, but a box built from them overlaps everything, so the game
// would meet a model that is everywhere at once.
bool IsFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool AllFinite(const Vector4* values, int count)
{
    return std::all_of(values, values + count, [](const Vector4& v) { return IsFinite(v); });
}

bool IsFinite(const AffineMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.Get(r, c)))
                return false;
    return true;
}

void SetColor(float out[4], const FBXColorRGB& color, float alpha)
{
    out[0] = static_cast<float>(color.r);
    out[1] = static_cast<float>(color.g);
    out[2] = static_cast<float>(color.b);
    out[3] = alpha;
}
} // namespace

FBXModelNode::FBXModelNode(std::string file)
{
    LoadModel(file);
}

FBXModelNode::FBXModelNode() = default;

FBXModelNode::~FBXModelNode()
{
    // The reader's objects go in the order scene, importer, limits, before the scene nodes and the
    // ModelNode part.
    scene.reset();
    importer.reset();
    sdkManager.reset();
}

void FBXModelNode::LoadModel(std::string file)
{
    sdkManager = std::make_unique<FBXLimits>();
    importer = std::make_unique<FBXFileImporter>(*sdkManager);
    scene = std::make_unique<FBXScene>();

    // The name stays as given in the message; only the path that is opened takes the system's form.
    if (!importer->Initialize(NativePath(file)))
        ReportError("(LoadModel) Unable to load " + file, ReportSource());
    if (!importer->Import(*scene))
        ReportError(kUnableToImport, ReportSource());

    // The root itself carries nothing: only its children and what lies below them are imported.
    const FBXNode& root = scene->Root();
    const int rootChildren = root.ChildCount();
    for (int i = 0; i < rootChildren; ++i)
        ImportNode(root.Child(i));

    scene.reset();
    importer.reset();
    sdkManager.reset();
}

void FBXModelNode::ImportNode(const FBXNode* node)
{
    // Complete transform: the geometric offset moves the node's own mesh first, then the global
    // transform places it. No global transform holds a geometric offset, so children never inherit it.
    AffineMatrix complete = node->GlobalTransform();
    const AffineMatrix geometric(node->GeometricTranslation(), node->GeometricRotation(),
                                 node->GeometricScaling());
    complete = complete * geometric;
    if (!IsFinite(complete))
        ReportError(kUnableToImport, ReportSource());

    sceneNodes.push_back(std::make_unique<FBXModelNode>());
    FBXModelNode* sceneNode = sceneNodes.back().get();
    sceneNode->name = node->Name();
    sceneNode->transform = complete;

    const FBXNodeAttribute* attribute = node->DefaultAttribute();
    if (attribute)
    {
        if (attribute->Type() == FBXAttributeType::Mesh)
        {
            sceneNode->ImportMesh(node->Mesh());
            sceneNode->ImportUVsAndTexture(node->Mesh());
            sceneNode->ImportMaterial(node->Mesh());
        }
        if (attribute->Type() == FBXAttributeType::Light)
            sceneNode->ImportLight(node->Light());
    }

    // First node visited wins: AddChild refuses a name already taken, and the walk visits a node
    // before its children and children in order.
    if (!sceneNode->name.empty() && sceneNode->polygonCount > 0)
        AddChild(sceneNode);

    for (int i = 0; i < node->ChildCount(); ++i)
        ImportNode(node->Child(i));
}

void FBXModelNode::ImportMesh(const FBXMesh* mesh)
{
    const int n = mesh->ControlPointCount();
    vertexCount = n;
    vertices = std::make_unique<Vector4[]>(n);
    std::copy(mesh->ControlPoints().begin(), mesh->ControlPoints().begin() + n, vertices.get());
    if (!AllFinite(vertices.get(), n))
        ReportError(kUnableToImport, ReportSource());

    // Without control points there is nothing to draw: no box and no polygons.
    if (n > 0)
    {
        double minimum[3];
        double maximum[3];
        for (int axis = 0; axis < 3; ++axis)
            minimum[axis] = maximum[axis] = vertices[0][axis];
        for (int i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const double c = vertices[i][axis];
                if (minimum[axis] > c)
                    minimum[axis] = c;
                else if (maximum[axis] < c)
                    maximum[axis] = c;
            }
        }
        boundingBox = std::make_unique<BoundingBox>(minimum[0], maximum[0], minimum[1], maximum[1],
                                                    minimum[2], maximum[2]);

        polygonCount = mesh->PolygonCount();
        polygonSizes = std::make_unique<int[]>(polygonCount);
        polygonVertexIndices = std::make_unique<std::unique_ptr<int[]>[]>(polygonCount);
        for (int p = 0; p < polygonCount; ++p)
        {
            const int size = mesh->PolygonSize(p);
            polygonSizes[p] = size;
            polygonVertexIndices[p] = std::make_unique<int[]>(size);
            for (int v = 0; v < size; ++v)
                polygonVertexIndices[p][v] = mesh->PolygonVertex(p, v);
        }
    }

    const FBXLayer* layer = mesh->Layer(0);

    // Colours are taken in stored order as one per control point, whatever their mapping; drawing gives
    // a control point its colour only while its index is below colorCount.
    if (layer && layer->colors)
    {
        const std::vector<FBXColor>& values = layer->colors->directArray;
        colorCount = static_cast<int>(values.size());
        colors = std::make_unique<ColorRGBA[]>(colorCount);
        for (int i = 0; i < colorCount; ++i)
        {
            colors[i].r = static_cast<float>(values[i].r);
            colors[i].g = static_cast<float>(values[i].g);
            colors[i].b = static_cast<float>(values[i].b);
            colors[i].a = static_cast<float>(values[i].a);
        }
    }

    // One normal per control point: the first n stored values, whatever their mapping, or none at all.
    if (layer && layer->normals && layer->normals->directArray.size() >= static_cast<std::size_t>(n))
    {
        normalCount = n;
        normals = std::make_unique<Vector4[]>(n);
        std::copy(layer->normals->directArray.begin(), layer->normals->directArray.begin() + n,
                  normals.get());
        if (!AllFinite(normals.get(), n))
            ReportError(kUnableToImport, ReportSource());
    }
}

void FBXModelNode::ImportUVsAndTexture(const FBXMesh* mesh)
{
    const FBXLayer* layer = mesh->Layer(0);
    const FBXLayerElement<Vector2>* element = layer ? layer->uvs : nullptr;
    uvCount = element ? static_cast<int>(element->directArray.size()) : 0;
    // No texture coordinates, no texture: a texture is only ever drawn with coordinates.
    if (uvCount == 0)
        return;

    uvs = std::make_unique<Vector2[]>(uvCount);
    std::copy(element->directArray.begin(), element->directArray.end(), uvs.get());

    // Per corner: the stored index when mapped by corner (-1 unless indexed to direct), else the corner's
    // control point. Kept as it comes; drawing skips an index outside 0..uvCount-1.
    const bool byCorner = element->mappingMode == FBXMappingMode::ByPolygonVertex;
    polygonUVIndices = std::make_unique<std::unique_ptr<int[]>[]>(polygonCount);
    for (int p = 0; p < polygonCount; ++p)
    {
        polygonUVIndices[p] = std::make_unique<int[]>(polygonSizes[p]);
        for (int v = 0; v < polygonSizes[p]; ++v)
            polygonUVIndices[p][v] = byCorner ? mesh->TextureUVIndex(p, v) : polygonVertexIndices[p][v];
    }

    // The first texture serves the whole mesh; the loader's cache shares it with every node that names
    // the same file.
    const FBXLayerElement<const FBXTexture*>* textures = layer->textures;
    if (textures && textures->referenceMode != FBXReferenceMode::Index && !textures->directArray.empty())
        LoadTexture(textures->directArray[0]->fileName, &texture);
}

void FBXModelNode::ImportMaterial(const FBXMesh* mesh)
{
    const FBXLayer* layer = mesh->Layer(0);
    const FBXLayerElement<const FBXMaterial*>* element = layer ? layer->materials : nullptr;
    if (!element || element->referenceMode == FBXReferenceMode::Index || element->directArray.empty())
        return;

    // One material serves the whole mesh: the first, whatever the mapping.
    const FBXMaterial* first = element->directArray[0];
    // Deliberately not clamped: a factor above 1 gives a negative alpha, one below 0 an alpha above 1.
    const float alpha = static_cast<float>(1.0 - first->transparencyFactor);
    if (first->IsLambert())
    {
        material = std::make_unique<Material>(Material::kLambert);
        SetColor(material->ambient, first->ambientColor, alpha);
        SetColor(material->diffuse, first->diffuseColor, alpha);
        SetColor(material->emission, first->emissiveColor, alpha);
    }
    else if (first->IsPhong())
    {
        material = std::make_unique<Material>(Material::kPhong);
        SetColor(material->ambient, first->ambientColor, alpha);
        SetColor(material->diffuse, first->diffuseColor, alpha);
        SetColor(material->specular, first->specularColor, alpha);
        SetColor(material->emission, first->emissiveColor, alpha);
        material->shininess = static_cast<float>(first->shininessExponent);
    }
    else
    {
        ReportError("(ImportMaterial) Unknown type of material", ReportSource());
    }
}

void FBXModelNode::ImportLight(const FBXLight* light)
{
    // Owned by the light module until the program ends; g_lights only observes it.
    Light* imported = CreateImportedLight(0.0f, 0.0f, 1.0f);
    const Vector4 t = transform.GetTranslation();
    imported->position[0] = static_cast<float>(t.x);
    imported->position[1] = static_cast<float>(t.y);
    imported->position[2] = static_cast<float>(t.z);
    // Any other type stays as constructed: directional, w = 0, shining from the node's position.
    switch (light->LightType())
    {
        case Light::kPoint:
            imported->type = Light::kPoint;
            imported->position[3] = 1.0f;
            break;
        case Light::kDirectional:
            imported->type = Light::kDirectional;
            imported->position[3] = 0.0f;
            break;
        case Light::kSpot:
            imported->type = Light::kSpot;
            imported->position[3] = 1.0f;
            break;
        default:
            break;
    }
    g_lights.push_back(imported);
}

void FBXModelNode::RequirePolygons() const
{
    if (children.empty())
        ReportError(kUnableToImport, ReportSource());
}

std::string FBXModelNode::ReportSource() const
{
    // Reports name the run-time class as "class FBXModelNode"; the compiler's type names are mangled.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const std::string className = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return "class " + className;
}
