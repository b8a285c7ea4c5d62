// A node of a drawable model tree: name, placement within its model, optional box, an indexed polygon
// mesh, texture and material, and its children by name. Drawing lives in ModelNodeDraw.cpp (GL); the
// rest, including the collision search, needs no GL.
#pragma once

#include "engine/AffineMatrix.h"
#include "engine/BoundingBox.h"
#include "engine/Material.h"
#include "engine/Vector.h"

#include <map>
#include <memory>
#include <string>

// Draw is the class's key function (its first virtual function defined out of line): the virtual table
// is emitted with it in ModelNodeDraw.cpp, in the engine library. Construction and destruction are inline
// so that the core's part, ModelNode.cpp, refers to nothing of the engine and links without GL.
class ModelNode
{
public:
    ModelNode() = default;
    ModelNode(const ModelNode&) = delete;
    ModelNode& operator=(const ModelNode&) = delete;
    // Releases the node's own box, mesh and material; neither its children nor its texture.
    virtual ~ModelNode() = default;

    // Draws this node alone under the current modelview matrix, in immediate mode. Leaves the material,
    // normal and colour it set in force for the next node; switches GL_TEXTURE_2D off.
    virtual void Draw() const;

    // Links child under its present name. An equal name already present wins: child is then neither
    // linked nor destroyed, and stays its caller's.
    void AddChild(ModelNode* child);

    // Byte-for-byte prefix test, case counts; an empty prefix matches every name.
    bool NameStartsWith(const std::string& prefix) const;
    // Direct children only, in name order; the node's own name and grandchildren do not count.
    bool HasChildWithPrefix(const std::string& prefix) const;

    // The node's box carried by its transform and then by the object's placement (heading in degrees
    // about +Y, turned by -heading as glRotated(-heading, 0, 1, 0) does). False, out untouched, when the
    // node has no box.
    bool GetWorldBoundingBox(BoundingBox& out, const Vector4& position, double heading) const;

    // Draws this node and every node below it for an object at position and heading. With culling on a
    // node is drawn only when its world box meets the view box; a culled node's children are still tried.
    void DrawTree(const Vector4& position, double heading) const;

    // The first node of other's tree (other itself or one of its direct children) whose world box overlaps
    // the world box of a node of this tree; null when none does. depthX and depthZ receive the overlap
    // depths of that one hit as BoundingBox::Overlaps writes them; depthY is never written.
    ModelNode* FindCollision(ModelNode* other, double* depthX, double* depthY, double* depthZ,
                             const Vector4& position, double heading, const Vector4& otherPosition,
                             double otherHeading) const;

    std::string name;
    // Placement within the model; a parent's transform never reaches its children, whose transforms are
    // complete placements of their own.
    AffineMatrix transform;
    // Box of the mesh in the node's own space; null: no box, so the node is never drawn while culling is
    // on and takes no part in collisions.
    std::unique_ptr<BoundingBox> boundingBox;
    std::unique_ptr<Vector4[]> vertices;
    int vertexCount = 0;
    // polygonVertexIndices[p] holds polygonSizes[p] control-point indices.
    std::unique_ptr<std::unique_ptr<int[]>[]> polygonVertexIndices;
    int polygonCount = 0;
    std::unique_ptr<int[]> polygonSizes;
    // One colour and one normal per control point; colours may be fewer than control points.
    std::unique_ptr<ColorRGBA[]> colors;
    int colorCount = 0;
    std::unique_ptr<Vector4[]> normals;
    int normalCount = 0;
    std::unique_ptr<Vector2[]> uvs;
    int uvCount = 0;
    // Per polygon corner an index into uvs; present only with texture coordinates. An index outside
    // 0..uvCount-1 means the corner has none.
    std::unique_ptr<std::unique_ptr<int[]>[]> polygonUVIndices;
    // A GL texture name from the loader's cache, which keeps it for the whole run; 0: untextured.
    unsigned int texture = 0;
    std::unique_ptr<Material> material;
    // Not owning: whoever builds a tree keeps its nodes (an imported file's node keeps every node it
    // made). Erasing an entry frees nothing. Walked in std::string order: byte values, a prefix first.
    std::map<std::string, ModelNode*> children;
};
