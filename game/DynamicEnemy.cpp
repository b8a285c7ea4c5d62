// The wolf's drawing and collision rules.
#include "game/DynamicEnemy.h"

#include "engine/common.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"

#include <typeinfo>

bool g_wolfAlive = false;
bool g_wolfOnMine = false;
bool g_wolfMustTurn = false;

DynamicEnemy::DynamicEnemy(Vector4 position_, double angle_, double speed_)
    : DynamicFBXObject("Models\\wolfprot.fbx", position_, angle_, speed_)
{
    g_wolfAlive = true;
    g_wolfOnMine = false;
    g_wolfMustTurn = false;
}

DynamicEnemy::~DynamicEnemy() = default;

void DynamicEnemy::Draw()
{
    // A dead wolf's model is no longer drawn, but its particle burst still is, so the mine
    // explosion can play out.
    if (g_wolfAlive)
        GameObject::Draw();
    particles.Draw();
}

bool DynamicEnemy::HandleCollision(GameObject* other)
{
    if (!g_wolfAlive)
        return false;
    // The collision pass also offers each moving object to itself, so that pairing is skipped
    // here.
    if (other == this)
        return false;
    double depthX = 0.0;
    double depthY = 0.0;
    double depthZ = 0.0;
    // The depths are not used here, because the wolf's step back from a wall is a fixed distance.
    ModelNode* node = TestCollision(other, &depthX, &depthY, &depthZ);
    if (!node)
        return false;
    // The object's exact runtime class decides the reaction, so a class derived from these gets
    // none.
    const std::type_info& kind = typeid(*other);
    if (kind == typeid(StaticLabyrinth))
        HitWall(node);
    else if (kind == typeid(StaticMine))
    {
        // Dead before the burst starts, so the rest of this sweep gets no reaction from the wolf.
        g_wolfOnMine = true;
        g_wolfAlive = false;
        particles.Start(GetPosition());
    }
    // True for any touched node, including ones that cause no reaction, such as the sheep's.
    return true;
}

void DynamicEnemy::HitWall(ModelNode* node)
{
    if (node->NameStartsWith(kWallPrefix))
    {
        SetPosition(GetPosition() - GetDirection() * 1.5);
        g_wolfMustTurn = true;
    }
}
