// FBXScene: the scene an FBX file describes, in the terms the model import asks for: the node tree
// with names, default attributes and default-pose transforms, and for meshes the control points,
// polygons and layer 0 (normals, colours, texture coordinates, textures, materials), materials with
// their class and six colour properties, texture file names and light types.
//
// What it is not: no animation is evaluated, the file's axis and unit settings are not applied
// (coordinates come as the file stores them), only layer 0 of a mesh is offered, and skinning, blend
// shapes, NURBS, cameras and embedded media are not read.
//
// Textures of FBX 7.x meshes: 7.x files have no layer texture element (textures hang on material
// channels), so layer 0's texture element of a 7.x mesh is presented as mapping "AllSame", reference
// "Direct", its direct array holding the texture connected to the "DiffuseColor" of each of the
// node's materials, in material order (materials without one are skipped; no such texture, no
// element). 6.x files carry a real element, whose direct array is the node's textures.
#pragma once

#include "engine/AffineMatrix.h"
#include "engine/Vector.h"
#include "engine/fbx/FBXDocument.h"
#include "engine/fbx/FBXResult.h"

#include <memory>
#include <string>
#include <vector>

// The attribute kinds the import tells apart, with the numbers the FBX SDK gives them. Every other
// kind (null, camera, skeleton, NURBS, ...) is Other.
enum class FBXAttributeType : int
{
    Other = 0,
    Mesh = 4,
    Light = 9,
};

// How a layer element's values map onto the mesh ("MappingInformationType").
enum class FBXMappingMode : int
{
    None = 0,            // missing or not recognised
    ByControlPoint = 1,  // "ByVertice"
    ByPolygonVertex = 2, // one value per polygon corner
    ByPolygon = 3,
    ByEdge = 4,
    AllSame = 5,
};

// How a layer element's values are found ("ReferenceInformationType").
enum class FBXReferenceMode : int
{
    Direct = 0,        // the direct array, by position
    Index = 1,         // legacy: the values are not in the direct array
    IndexToDirect = 2, // the index array points into the direct array
};

// A layer element exactly as the file gives it: nothing is resolved or checked here, so an index
// may lie outside the direct array and the arrays may be shorter than the mapping asks for.
template <class T> struct FBXLayerElement
{
    FBXMappingMode mappingMode = FBXMappingMode::None;
    FBXReferenceMode referenceMode = FBXReferenceMode::Direct;
    std::vector<T> directArray;
    std::vector<int> indexArray;
};

// A vertex colour.
struct FBXColor
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

// A material colour.
struct FBXColorRGB
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

struct FBXTexture
{
    std::string name;
    // "FileName" exactly as stored (not "RelativeFilename"); "" when the texture has none.
    std::string fileName;
};

enum class FBXMaterialClass
{
    Other, // any other shading model, e.g. "unknown" or "Blinn"
    Lambert,
    Phong,
};

struct FBXMaterial
{
    std::string name;
    // The shading model as stored; "" when the file gives none (which counts as Phong).
    std::string shadingModel;
    FBXMaterialClass materialClass = FBXMaterialClass::Phong;
    // Each from the material, else from the file's material template, else the SDK's default.
    FBXColorRGB ambientColor;
    FBXColorRGB diffuseColor;
    FBXColorRGB emissiveColor;
    FBXColorRGB specularColor;
    double transparencyFactor = 0.0;
    double shininessExponent = 0.0;
    // The texture on the "DiffuseColor" channel (the first texture of a layered one), or null.
    const FBXTexture* diffuseTexture = nullptr;

    // The class tests: a Phong material does not pass the Lambert test.
    bool IsLambert() const { return materialClass == FBXMaterialClass::Lambert; }
    bool IsPhong() const { return materialClass == FBXMaterialClass::Phong; }
};

// Layer 0 of a mesh: each element is null when the layer has none.
struct FBXLayer
{
    const FBXLayerElement<Vector4>* normals = nullptr; // x, y, z; w = 1
    const FBXLayerElement<FBXColor>* colors = nullptr;
    const FBXLayerElement<Vector2>* uvs = nullptr; // "LayerElementUV"
    const FBXLayerElement<const FBXTexture*>* textures = nullptr;
    const FBXLayerElement<const FBXMaterial*>* materials = nullptr;
};

// A node's default attribute. The mesh and the light are attributes of this kind.
class FBXNodeAttribute
{
public:
    explicit FBXNodeAttribute(FBXAttributeType t)
        : type(t)
    {
    }
    FBXAttributeType Type() const { return type; }

private:
    FBXAttributeType type;
};

// Geometry as the file stores it, shared by every node that instances it.
struct FBXGeometry
{
    std::vector<Vector4> controlPoints; // w = 1
    // Polygon p has corners polygonStarts[p] .. polygonStarts[p + 1] - 1 of cornerPoints.
    std::vector<int> polygonStarts;
    std::vector<int> cornerPoints; // control-point index of each corner, all in range
    bool hasLayer0 = false;
    std::unique_ptr<FBXLayerElement<Vector4>> normals;
    std::unique_ptr<FBXLayerElement<FBXColor>> colors;
    std::unique_ptr<FBXLayerElement<Vector2>> uvs;
    // Modes and index arrays only: the direct arrays belong to the node.
    std::unique_ptr<FBXLayerElement<const FBXMaterial*>> materials;
    std::unique_ptr<FBXLayerElement<const FBXTexture*>> textures;
};

// The mesh of one node: its geometry seen with that node's materials and textures (one geometry may
// serve several nodes with different materials).
class FBXMesh : public FBXNodeAttribute
{
public:
    FBXMesh()
        : FBXNodeAttribute(FBXAttributeType::Mesh)
    {
    }

    int ControlPointCount() const { return static_cast<int>(geometry->controlPoints.size()); }
    const std::vector<Vector4>& ControlPoints() const { return geometry->controlPoints; }

    int PolygonCount() const { return static_cast<int>(geometry->polygonStarts.size()) - 1; }
    // Corners of polygon p; -1 when p is out of range.
    int PolygonSize(int p) const;
    // Control-point index of corner v of polygon p (always below ControlPointCount()); -1 when p or v
    // is out of range.
    int PolygonVertex(int p, int v) const;
    // Corners of all polygons before p, plus v: where corner v of polygon p sits in per-corner arrays.
    int PolygonVertexPosition(int p, int v) const;

    // Layer 0, or null when the mesh has no layer.
    const FBXLayer* Layer(int index) const { return index == 0 && geometry->hasLayer0 ? &layer0 : nullptr; }

    // The texture-coordinate index of a corner: when layer 0's UV element maps by polygon vertex
    // with an index array to direct ("ByPolygonVertex", "IndexToDirect"), the index-array entry at
    // the corner's position, as stored (it may lie outside the UVs); -1 for any other modes, and -1
    // when p, v or the position lie outside their ranges.
    int TextureUVIndex(int p, int v) const;

private:
    friend class FBXSceneBuilder;

    const FBXGeometry* geometry = nullptr;
    FBXLayer layer0;
    FBXLayerElement<const FBXMaterial*> materials;
    FBXLayerElement<const FBXTexture*> textures;
};

class FBXLight : public FBXNodeAttribute
{
public:
    FBXLight()
        : FBXNodeAttribute(FBXAttributeType::Light)
    {
    }
    // "LightType" as stored: 0 point, 1 directional, 2 spot, others as they come; 0 when absent.
    int LightType() const { return lightType; }

private:
    friend class FBXSceneBuilder;
    int lightType = 0;
};

class FBXNode
{
public:
    // The name as stored, without the class part ("Model::" or "\x00\x01Model"); may be empty, may
    // repeat among nodes, may hold any bytes.
    const std::string& Name() const { return name; }

    // Direct children in the order of their connections (nodes without a parent connection follow
    // under the root, in file order).
    int ChildCount() const { return static_cast<int>(children.size()); }
    const FBXNode* Child(int i) const { return i >= 0 && i < ChildCount() ? children[i] : nullptr; }

    // The default attribute, or null for a node without one.
    const FBXNodeAttribute* DefaultAttribute() const { return attribute; }
    // The default attribute as a mesh or a light; null when it is of another kind.
    const FBXMesh* Mesh() const { return mesh; }
    const FBXLight* Light() const { return light; }

    // Placement in the scene in the default pose: this node's and its ancestors' translation,
    // rotation and scaling with pivots, offsets, pre- and post-rotation, rotation order and
    // inheritance; no geometric offset.
    const AffineMatrix& GlobalTransform() const { return globalTransform; }
    // "GeometricTranslation", "GeometricRotation" (Euler degrees, X then Y then Z) and
    // "GeometricScaling" in x, y, z (w = 1): the offset of the node's own geometry only.
    const Vector4& GeometricTranslation() const { return geometricTranslation; }
    const Vector4& GeometricRotation() const { return geometricRotation; }
    const Vector4& GeometricScaling() const { return geometricScaling; }

private:
    friend class FBXSceneBuilder;

    std::string name;
    std::vector<const FBXNode*> children;
    const FBXNodeAttribute* attribute = nullptr;
    const FBXMesh* mesh = nullptr;
    const FBXLight* light = nullptr;
    AffineMatrix globalTransform;
    Vector4 geometricTranslation{0.0, 0.0, 0.0, 1.0};
    Vector4 geometricRotation{0.0, 0.0, 0.0, 1.0};
    Vector4 geometricScaling{1.0, 1.0, 1.0, 1.0};
};

// Objects of one kind, built in place in blocks that never move, so pointers to them stay valid
// while more are added. One block per reserved count: a scene's nodes cost one allocation, not one
// each, and are freed the same way.
template <class T> class FBXStore
{
public:
    // Room for `count` more objects before another block is needed.
    void Reserve(std::size_t count)
    {
        if (count > 0 && (blocks.empty() || blocks.back().capacity() - blocks.back().size() < count))
        {
            blocks.emplace_back();
            blocks.back().reserve(count);
        }
    }
    T& Add()
    {
        if (blocks.empty() || blocks.back().size() == blocks.back().capacity())
        {
            // Doubling blocks: a few allocations however many objects come unannounced.
            Reserve(blocks.empty() ? 16 : 2 * blocks.back().capacity());
        }
        return blocks.back().emplace_back();
    }
    void Clear() { blocks.clear(); }

private:
    std::vector<std::vector<T>> blocks;
};

class FBXScene
{
public:
    FBXScene();
    ~FBXScene();
    FBXScene(const FBXScene&) = delete;
    FBXScene& operator=(const FBXScene&) = delete;

    // Reads a file by its path as the operating system takes it. CannotOpen when the path is no regular
    // file (nothing else is opened, so a FIFO or a device never holds the reader) or cannot be read; Refused
    // when it is not FBX or of a version this reader does not read; CannotImport when its content is broken
    // or it has no "Objects" section. On failure the scene is empty.
    FBXResult ReadFile(const std::string& path, const FBXLimits& limits = FBXLimits());
    // The same from bytes in memory; the scene keeps no reference to them.
    FBXResult ReadMemory(const void* data, std::size_t size, const FBXLimits& limits = FBXLimits());

    // The root of the node tree; its own name, attribute and transform carry nothing.
    const FBXNode& Root() const { return *root; }
    const FBXHeader& Header() const { return header; }

private:
    friend class FBXSceneBuilder;

    void Clear();

    FBXHeader header;
    std::unique_ptr<FBXNode> root;
    FBXStore<FBXNode> nodes;
    FBXStore<FBXGeometry> geometries;
    FBXStore<FBXMesh> meshes;
    FBXStore<FBXLight> lights;
    std::unique_ptr<FBXNodeAttribute> otherAttribute;
    FBXStore<FBXMaterial> materials;
    FBXStore<FBXTexture> textures;
};
