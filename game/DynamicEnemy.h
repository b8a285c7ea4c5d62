// The wolf: walks straight on, steps back from walls and asks for a turn, dies on a mine in a burst.
#pragma once

#include "engine/ParticleSystem.h"
#include "game/GameObject.h"

// They describe the one current wolf; every wolf construction sets them to alive, not on a mine, no turn.
extern bool g_wolfAlive;    // false once the wolf touched a mine: not drawn, no collision reaction
extern bool g_wolfOnMine;   // raised on a mine; the Game's next update takes the newest mine out
extern bool g_wolfMustTurn; // raised on a wall; the Game's next update turns the wolf instead of moving it

class DynamicEnemy : public DynamicFBXObject
{
public:
    // Imports "Models\wolfprot.fbx", then builds the idle burst (which loads the particle texture).
    DynamicEnemy(Vector4 position, double angle, double speed);
    ~DynamicEnemy() override;

    // The model while the wolf lives; the burst always, outside the model's matrix (world coordinates).
    void Draw() override;

    // Walls and mines of exact class StaticLabyrinth and StaticMine; a dead wolf tests nothing.
    bool HandleCollision(GameObject* other) override;

    // A wall node sends the wolf 1.5 units back against its heading, whatever the overlap, and asks for
    // a turn; grass, carrots and other nodes are walked over.
    void HitWall(ModelNode* node);

    ParticleSystem particles; // idle until the wolf dies
};
