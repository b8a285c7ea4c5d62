// The labyrinth and the removal of eaten grass and picked-up carrots.
#include "game/StaticLabyrinth.h"

#include "engine/common.h"

namespace
{
// By name, not identity: the collision search hands out the root's own children, and a node of another
// tree that bears the same name stands for that child.
void RemoveChildWithPrefix(ModelNode& root, ModelNode* node, const std::string& prefix)
{
    if (!node->NameStartsWith(prefix))
        return;
    root.children.erase(node->name);
}
} // namespace

StaticLabyrinth::StaticLabyrinth(const std::string& fileName)
    : StaticFBXObject(fileName, Vector4(0.0, 0.0, 0.0, 1.0), 0.0)
{
}

StaticLabyrinth::~StaticLabyrinth() = default;

void StaticLabyrinth::RemoveGrass(ModelNode* node)
{
    RemoveChildWithPrefix(*model, node, kGrassPrefix);
}

void StaticLabyrinth::RemoveCarrot(ModelNode* node)
{
    RemoveChildWithPrefix(*model, node, kCarrotPrefix);
}
