// The update pass: movement, mine removal and drop, the return after a catch, the collision sweep,
// the message time-out and the game-state check, once per frame.
//
// The collision handlers act at once during the sweep, on the objects and the labyrinth's model; what
// they need the Game for they leave in event flags (sheep caught, sheep at a wall, wolf must turn, wolf
// on a mine). The steps before the sweep consume the flags the previous frame's sweep raised, so a flag
// raised in frame N is acted on in frame N+1, movement first.
//
// A frame longer than kMaxUpdateStep runs the pass in equal shorter steps (see there); a flag raised in
// one of those steps is then acted on in the next step of the same frame.
#include "engine/Random.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/Game.h"
#include "game/StaticMine.h"

#include <GL/freeglut.h>

#include <cmath>

bool g_dropMine = false;
int g_wolfTurnDir = 1;

namespace
{
constexpr double kMessageLifetime = 2.0; // seconds after the latest message
constexpr double kSheepSpeed = 5.0;
const Vector4 kSheepStart(-5.0, 0.0, -10.0, 1.0);
// Deliberately the level-1 places on every level.
const Vector4 kWolfStart(-39.0, 0.0, -10.0, 1.0);
} // namespace

void Game::UpdateFrame(double dt)
{
    // ceil, not a running remainder: the steps of one frame are equal and add up to dt; 0 and any step
    // up to the bound give one pass with dt itself.
    const double steps = std::ceil(dt / kMaxUpdateStep);
    if (!(steps > 1.0))
    {
        Update(dt);
        return;
    }
    const long count = static_cast<long>(steps);
    for (long i = 0; i < count; ++i)
        Update(dt / static_cast<double>(count));
}

void Game::Update(double dt)
{
    UpdateMovement(dt);
    if (g_wolfOnMine)
    {
        // The newest mine goes, which need not be the one the wolf touched.
        if (!staticObjects.empty())
            staticObjects.pop_front();
        g_wolfOnMine = false;
    }
    DropMine();
    ResetAfterCatch();
    DetectCollisions();
    g_messageAge += dt;
    if (!g_message.empty() && g_messageAge > kMessageLifetime)
    {
        g_message.clear();
        g_messageAge = 0.0;
    }
    CheckGameState();
    glutPostRedisplay();
}

void Game::UpdateMovement(double dt)
{
    if (!mapViewKeyHeld)
    {
        if (g_sheepHitWall)
        {
            sheep->speed = kSheepSpeed;
            g_sheepHitWall = false;
        }
        if (walkKeyHeld)
            sheep->Move(dt);
        if (mineKeyHeld)
            g_dropMine = true;
    }
    // The wolf walks in every frame, in the map view and once dead too; it never turns towards the sheep.
    if (g_wolfMustTurn)
    {
        wolf->Turn(g_wolfTurnDir);
        g_wolfMustTurn = false;
        return;
    }
    g_wolfTurnDir = Rand() % 100 <= 50 ? 1 : 0; // 51 of the 100 remainders turn right
    wolf->Move(dt);
}

void Game::DropMine()
{
    if (!g_dropMine || g_mines <= 0 || !mineKeyHeld)
        return;
    staticObjects.push_front(Own(new StaticMine(sheep->GetPosition())));
    g_mines -= 1;
    g_dropMine = false;
}

void Game::ResetAfterCatch()
{
    if (!g_sheepCaught)
        return;
    sheep->SetPosition(kSheepStart);
    sheep->SetAngle(0.0);
    wolf->SetPosition(kWolfStart);
    wolf->SetAngle(0.0);
    g_sheepCaught = false;
}

void Game::DetectCollisions()
{
    // Indices, not iterators: the handlers never change the lists, and the order is part of the rules
    // (the sheep before the wolf, the newest mine before older ones, the labyrinth last).
    for (size_t i = 0; i < dynamicObjects.size(); ++i)
    {
        for (size_t j = 0; j < dynamicObjects.size(); ++j)
            dynamicObjects[i]->HandleCollision(dynamicObjects[j]);
        for (size_t j = 0; j < staticObjects.size(); ++j)
            dynamicObjects[i]->HandleCollision(staticObjects[j]);
    }
}
