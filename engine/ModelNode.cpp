// Model tree bookkeeping without GL: children by name, prefix queries, world boxes and the collision
// search between two trees.
#include "engine/ModelNode.h"

void ModelNode::AddChild(ModelNode* child)
{
    children.emplace(child->name, child); // no-op when the name is taken: the first node stays
}

bool ModelNode::NameStartsWith(const std::string& prefix) const
{
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

bool ModelNode::HasChildWithPrefix(const std::string& prefix) const
{
    for (const auto& entry : children)
    {
        if (entry.second->NameStartsWith(prefix))
            return true;
    }
    return false;
}

bool ModelNode::GetWorldBoundingBox(BoundingBox& out, const Vector4& position, double heading) const
{
    if (!boundingBox)
        return false;
    AffineMatrix placement;
    placement.SetRotation(Vector4(0.0, -heading, 0.0, 0.0));
    placement.SetTranslation(position);
    // Row vectors: the node's transform applies first, then the object's placement.
    const AffineMatrix world = placement * transform;
    out = *boundingBox;
    out.TransformInPlace(world);
    return true;
}

// The collision search. The searching tree is walked in pre-order (a node, then each child's whole
// subtree in name order); every node of it that has a box is tested against the other tree's root and
// then against the root's direct children in name order. Only those two levels of the other tree take
// part, since an imported file puts all of its meshes directly under its root. The first overlapping
// pair ends the whole search, so only that one test can have written the caller's depths; a failed test
// writes nothing, and depthY is only passed along.
ModelNode* ModelNode::FindCollision(ModelNode* other, double* depthX, double* depthY, double* depthZ,
                                    const Vector4& position, double heading, const Vector4& otherPosition,
                                    double otherHeading) const
{
    BoundingBox mine(0, 0, 0, 0, 0, 0);
    if (GetWorldBoundingBox(mine, position, heading))
    {
        BoundingBox theirs(0, 0, 0, 0, 0, 0);
        if (other->GetWorldBoundingBox(theirs, otherPosition, otherHeading) &&
            mine.Overlaps(theirs, *depthX, *depthZ))
            return other;
        for (const auto& entry : other->children)
        {
            ModelNode* candidate = entry.second;
            if (candidate->GetWorldBoundingBox(theirs, otherPosition, otherHeading) &&
                mine.Overlaps(theirs, *depthX, *depthZ))
                return candidate;
        }
    }
    for (const auto& entry : children)
    {
        ModelNode* hit = entry.second->FindCollision(other, depthX, depthY, depthZ, position, heading,
                                                     otherPosition, otherHeading);
        if (hit)
            return hit;
    }
    return nullptr;
}
