// A mine the sheep dropped: a model of its own, placed where the sheep stood, always heading 0.
#pragma once

#include "game/GameObject.h"

class StaticMine : public StaticFBXObject
{
public:
    // Imports "Models\mine.fbx" anew, so every mine has a tree of its own.
    explicit StaticMine(Vector4 position);
    ~StaticMine() override;
};
