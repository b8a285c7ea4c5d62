// The node tree, depth first from the root, with each node's default-pose transform and geometric
// offset.
#include "engine/fbx/FBXSceneBuilder.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace fbxscene;

bool FBXSceneBuilder::BuildTree()
{
    // Models that no connection places go under the root, after the connected ones.
    for (std::uint32_t i = 0; i < rootIndex; ++i)
    {
        if (objects[i].kind == ObjectKind::Model && objects[i].parent == kNoObject)
        {
            objects[i].parent = rootIndex;
            children.Add(rootIndex, i);
        }
    }
    const std::size_t owners = objects.size() + 1;
    if (!Charge(owners * sizeof(std::uint32_t) * kLinkLists))
    {
        return false;
    }
    children.Build(owners);
    attributes.Build(owners);
    modelMaterials.Build(owners);
    modelTextures.Build(owners);
    layered.Build(owners);

    scene.root = std::make_unique<FBXNode>();
    // Room for what the objects announce (one node per model at most, mostly one mesh per
    // geometry), within what the budget could ever pay for.
    scene.nodes.Reserve(std::min(modelCount, budget / sizeof(FBXNode)));
    scene.geometries.Reserve(std::min(meshGeometryCount, budget / sizeof(FBXGeometry)));
    scene.meshes.Reserve(std::min(meshGeometryCount, budget / sizeof(FBXMesh)));
    // Depth-first from the root: a node before its children, children in order. Every model has
    // one parent at most, so a model is met once; models in a parent cycle are never reached.
    struct Pending
    {
        std::uint32_t model;
        std::uint32_t parentSlot; // index into `placed`, or kNoObject for the root
        std::size_t depth;
    };
    struct Placed
    {
        FBXNode* node;
        FBXMatrix global;
        double scaling[3];
    };
    std::vector<Placed> placed;
    std::vector<Pending> stack;
    placed.reserve(std::min(modelCount, budget / sizeof(Placed)));
    scene.root->children.reserve(children.Count(rootIndex));
    for (std::size_t i = children.Count(rootIndex); i-- > 0;)
    {
        stack.push_back({children.At(rootIndex, i), kNoObject, 1});
    }
    while (!stack.empty())
    {
        const Pending next = stack.back();
        stack.pop_back();
        if (next.depth > limits.maxNodeDepth)
        {
            return Fail("node hierarchy deeper than " + std::to_string(limits.maxNodeDepth) + " levels");
        }
        if (!Charge(sizeof(FBXNode) + sizeof(Placed) + kNodeExtraBytes))
        {
            return false;
        }
        const Object& model = objects[next.model];
        FBXNode& node = scene.nodes.Add();
        node.name.assign(model.name.data(), model.name.size());

        Properties<kNodePropertyCount> props;
        props.own.Collect(PropertyBlock(model.record), kNodeProperties);
        props.defaults = version6 ? nullptr : &nodeTemplate;
        FBXNodeTransform transform;
        ReadTransform(props, transform);
        const Placed* parent = next.parentSlot == kNoObject ? nullptr : &placed[next.parentSlot];
        Placed self;
        self.node = &node;
        self.global = GlobalTransform(transform, parent ? &parent->global : nullptr,
                                      parent ? parent->scaling : nullptr);
        std::memcpy(self.scaling, transform.scaling, sizeof self.scaling);
        node.globalTransform = self.global.ToAffine();
        double geometric[3] = {0, 0, 0};
        props.Vector(kGeometricTranslation, geometric);
        node.geometricTranslation = Vector4(geometric[0], geometric[1], geometric[2], 1.0);
        geometric[0] = geometric[1] = geometric[2] = 0.0;
        props.Vector(kGeometricRotation, geometric);
        node.geometricRotation = Vector4(geometric[0], geometric[1], geometric[2], 1.0);
        geometric[0] = geometric[1] = geometric[2] = 1.0;
        props.Vector(kGeometricScaling, geometric);
        node.geometricScaling = Vector4(geometric[0], geometric[1], geometric[2], 1.0);

        if (!ReadAttribute(next.model, props, node))
        {
            return false;
        }

        FBXNode* parentNode = parent ? parent->node : scene.root.get();
        parentNode->children.push_back(&node);
        // Only a node with children is looked up again: leaves, most of a large scene, keep no
        // placement.
        const std::size_t childCount = children.Count(next.model);
        if (childCount > 0)
        {
            const std::uint32_t slot = static_cast<std::uint32_t>(placed.size());
            placed.push_back(self);
            node.children.reserve(childCount);
            for (std::size_t i = childCount; i-- > 0;)
            {
                stack.push_back({children.At(next.model, i), slot, next.depth + 1});
            }
        }
    }
    return true;
}

void FBXSceneBuilder::ReadTransform(const Properties<kNodePropertyCount>& props, FBXNodeTransform& t) const
{
    props.Vector(kLclTranslation, t.translation);
    props.Vector(kLclRotation, t.rotation);
    props.Vector(kLclScaling, t.scaling);
    props.Vector(kRotationOffset, t.rotationOffset);
    props.Vector(kRotationPivot, t.rotationPivot);
    props.Vector(kScalingOffset, t.scalingOffset);
    props.Vector(kScalingPivot, t.scalingPivot);
    props.Vector(kPreRotation, t.preRotation);
    props.Vector(kPostRotation, t.postRotation);
    double v = 0.0;
    props.Number(kRotationOrder, v);
    t.rotationOrder = NumberToInt(v, 0);
    v = 0.0;
    props.Number(kRotationActive, v);
    t.rotationActive = v != 0.0;
    v = 0.0;
    props.Number(kRotationSpaceForLimitOnly, v);
    t.rotationSpaceForLimitOnly = v != 0.0;
    v = 0.0;
    props.Number(kInheritType, v);
    t.inheritType = NumberToInt(v, 0);
}
