// A dropped mine.
#include "game/StaticMine.h"

// Heading 0 means Draw applies no turn, so the mine's model keeps its imported orientation.
StaticMine::StaticMine(Vector4 position_)
    : StaticFBXObject("Models\\mine.fbx", position_, 0.0)
{
}

StaticMine::~StaticMine() = default;
