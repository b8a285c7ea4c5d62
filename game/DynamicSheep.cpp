// The sheep's collision rules: eat grass, pick up carrots, stop at walls, lose a life to the wolf.
#include "game/DynamicSheep.h"

#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/StaticLabyrinth.h"

#include <typeinfo>

int g_score = 0;
int g_mines = 0;
int g_lives = 3;
bool g_sheepHitWall = false;
bool g_sheepCaught = false;

DynamicSheep::DynamicSheep(Vector4 position_, double angle_, double speed_)
    : DynamicFBXObject("Models\\schafprot.fbx", position_, angle_, speed_)
{
    g_score = 0;
    g_sheepHitWall = false;
    g_sheepCaught = false;
}

DynamicSheep::~DynamicSheep() = default;

bool DynamicSheep::HandleCollision(GameObject* other)
{
    if (other == this)
        return false;
    // The search writes only the depths of the axes along which the sheep reaches into the node from
    // one side; an axis left at 0 is not moved by the wall push-out.
    double depthX = 0.0;
    double depthY = 0.0;
    double depthZ = 0.0;
    ModelNode* node = TestCollision(other, &depthX, &depthY, &depthZ);
    if (!node)
        return false;
    const std::type_info& kind = typeid(*other);
    if (kind == typeid(StaticLabyrinth))
        HitLabyrinth(node, static_cast<StaticLabyrinth*>(other), &depthX, &depthY, &depthZ);
    else if (kind == typeid(DynamicEnemy))
    {
        // A dead wolf still walks and still catches.
        g_lives -= 1;
        g_sheepCaught = true;
    }
    return true;
}

void DynamicSheep::HitLabyrinth(ModelNode* node, StaticLabyrinth* labyrinth, double* depthX, double* depthY,
                                double* depthZ)
{
    if (node->NameStartsWith(kGrassPrefix))
    {
        labyrinth->RemoveGrass(node);
        g_score += 1;
    }
    else if (node->NameStartsWith(kWallPrefix))
    {
        SetPosition(GetPosition() - Vector4(*depthX, *depthY, *depthZ, 0.0));
        speed = 0.0;
        g_sheepHitWall = true;
    }
    else if (node->NameStartsWith(kCarrotPrefix))
    {
        labyrinth->RemoveCarrot(node);
        g_mines += 1;
    }
}
