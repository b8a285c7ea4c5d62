// The maze of a level: one FBX scene at the origin whose node names give each part its role.
#pragma once

#include "game/GameObject.h"

#include <string>

class StaticLabyrinth : public StaticFBXObject
{
public:
    // Placed at (0, 0, 0, 1) with heading 0, so the scene's coordinates are world coordinates.
    explicit StaticLabyrinth(const std::string& fileName);
    ~StaticLabyrinth() override;

    // Take an eaten grass node or a picked-up carrot node out of the maze: the child of the model root
    // with the node's name is erased, so it is neither drawn nor touched again. A node whose name lacks
    // the prefix, or whose name the root no longer holds, changes nothing. The node object stays alive
    // with the tree that made it, so a caller still holding it may read it.
    void RemoveGrass(ModelNode* node);
    void RemoveCarrot(ModelNode* node);
};
