// The update pass: movement, mine removal and drop, the return after a catch, the collision sweep,
// the message time-out and the game-state check, once per frame.
//
// The collision handlers act at once during the sweep, on the objects and the labyrinth's model; what
// they need the Game for they leave in event flags (sheep caught, sheep at a wall, wolf must turn, wolf
// on a mine). The steps before the sweep consume the flags the previous frame's sweep raised, so a flag
// raised in frame N is acted on in frame N+1, movement first.
//
// A frame longer than kMaxUpdateStep runs the pass in equal shorter steps (see UpdateFrame); a flag raised
// in one of those steps is then acted on in the next step of the same frame.
#include "engine/Random.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/Game.h"
#include "game/StaticMine.h"

#include <GL/freeglut.h>

#include <algorithm>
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

// The bound on one pass, kMaxUpdateStep: the sheep and the wolf cover 5 units a second, so a pass of
// 1/30 s moves them 1/6 unit. The collision search answers with the first part of a model, in name order,
// that touches a wall, and only the depth of a part that reaches into the wall from one side moves the
// sheep back out: a part carried wholly inside a wall, or across it, gets none, and the sheep then walks
// on through. The parts that meet a wall first are therefore deep and named to sort first (the sheep's
// head, 0.79 deep and its front-most part; the wolf's chest and head, 0.86 and 0.62), and a step must
// stay below every part that can meet a wall first: those, the walls' 1.5, and, where the end of a wall
// passes beside the head, the sheep's ears (0.195) and legs (0.23). 1/6 is shorter than all of them, and
// at a quarter of the heads' depths or less it leaves room for a touch that another node (a carrot met
// first) holds over to the next pass. It is also twice a frame at 60 fps, so that play at 60 fps,
// jittery frames included, keeps one pass per frame as before.
//
// The cap on one frame, kMaxFrameTime: a frame longer than that is no frame the player saw played but a
// stop (the process suspended, a debugger, a starved machine), and catching it up would freeze the
// picture for as long as the passes take (1800 of them after a minute) and let the wolf catch the sheep
// in time that was never on screen. Six passes, 0.2 s, is the frame of 5 fps: down to that rate the game
// keeps the clock's pace, below it it runs slower than the clock. The wolf walks at most one unit in
// a frame, and six passes cost little enough that a slow machine does not fall further behind by
// catching up. A whole number of full passes, so a capped frame runs no short one.
void Game::UpdateFrame(double dt)
{
    dt = std::min(dt, kMaxFrameTime);
    // ceil, not a running remainder: the steps of one frame are equal and add up to dt; 0 and any step
    // up to the bound give one pass with dt itself.
    const double steps = std::ceil(dt / kMaxUpdateStep);
    const long count = steps > 1.0 ? static_cast<long>(steps) : 1;
    for (long i = 0; i < count; ++i)
    {
        Update(dt / static_cast<double>(count));
        // A tap shorter than a frame was down for a moment of this frame: it acts for one pass.
        for (unsigned char key : tapsToLetGo)
            KeyUp(key);
        tapsToLetGo.clear();
    }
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
