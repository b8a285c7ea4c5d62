// The player's sheep and the counters and event flags its collisions write.
#pragma once

#include "game/GameObject.h"

class StaticLabyrinth;

// Program-wide so that they outlive a sheep: a new sheep (next level) starts the score again, while the
// mines in stock and the lives carry over.
extern int g_score;         // grass eaten this level; reset by every sheep construction
extern int g_mines;         // mines in stock: +1 per carrot, -1 per drop
extern int g_lives;         // 3 at start, -1 per catch by the wolf
extern bool g_sheepHitWall; // raised on a wall hit; the Game's next update restores the speed
extern bool g_sheepCaught;  // raised on a catch; the Game's next update puts sheep and wolf back

class DynamicSheep : public DynamicFBXObject
{
public:
    // Imports "Models\schafprot.fbx"; resets g_score, g_sheepHitWall and g_sheepCaught.
    DynamicSheep(Vector4 position, double angle, double speed);
    ~DynamicSheep() override;

    // Grass, carrots and walls of the labyrinth, and a catch by the wolf (alive or dead). Classes are
    // compared exactly, so a class derived from the labyrinth or the wolf gets no reaction.
    bool HandleCollision(GameObject* other) override;

    // The reaction to one touched node of the labyrinth. The depths are those the collision search
    // wrote, 0 where it wrote none; subtracting them moves the sheep's box out of the wall's.
    void HitLabyrinth(ModelNode* node, StaticLabyrinth* labyrinth, double* depthX, double* depthY,
                      double* depthZ);
};
