// The steps of the update pass one by one: movement with its flags, the mine drop, the return after a
// catch and the order of the collision sweep.
#include "engine/Random.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/game/GameTestSupport.h"

#include <cmath>

namespace
{
void ExpectNear(const Vector4& expected, const Vector4& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-12);
    EXPECT_NEAR(expected.y, actual.y, 1e-12);
    EXPECT_NEAR(expected.z, actual.z, 1e-12);
    EXPECT_NEAR(expected.w, actual.w, 1e-12);
}

// The turn direction the wolf draws from the generator's current state, without using the draw up.
int NextTurnDirection()
{
    std::uint32_t state = GetRandState();
    int value = Rand();
    SetRandState(state);
    return value % 100 <= 50 ? 1 : 0;
}
} // namespace

TEST_F(GameTest, UpdateMovementCases)
{
    struct Row
    {
        const char* name;
        bool walk, mine, map, sheepHitWall, wolfMustTurn;
        int turnDirection;
        double sheepZ; // after a step of 0.1 s from z = -10 at heading 0
        double sheepSpeed;
        bool dropRequested;
        bool hitWallFlagAfter;
        double wolfAngle;
        double wolfZ;
    };
    // clang-format off
    const Row rows[] = {
        {"nothing held",             false, false, false, false, false, 1, -10.0, 5.0, false, false,   0.0, -10.5},
        {"walk",                     true,  false, false, false, false, 1, -10.5, 5.0, false, false,   0.0, -10.5},
        {"walk after a wall hit",    true,  false, false, true,  false, 1, -10.5, 5.0, false, false,   0.0, -10.5},
        {"wall hit, standing",       false, false, false, true,  false, 1, -10.0, 5.0, false, false,   0.0, -10.5},
        {"mine key",                 false, true,  false, false, false, 1, -10.0, 5.0, true,  false,   0.0, -10.5},
        {"map view skips the sheep", true,  true,  true,  true,  false, 1, -10.0, 0.0, false, true,    0.0, -10.5},
        {"wolf turns right",         false, false, false, false, true,  1, -10.0, 5.0, false, false,  90.0, -10.0},
        {"wolf turns left",          false, false, false, false, true,  0, -10.0, 5.0, false, false, -90.0, -10.0},
        {"wolf turns in map view",   false, false, true,  false, true,  1, -10.0, 5.0, false, false,  90.0, -10.0},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (!FreshGame())
            return;
        game->walkKeyHeld = row.walk;
        game->mineKeyHeld = row.mine;
        game->mapViewKeyHeld = row.map;
        g_sheepHitWall = row.sheepHitWall;
        if (row.sheepHitWall)
            game->sheep->speed = 0.0;
        g_wolfMustTurn = row.wolfMustTurn;
        g_wolfTurnDir = row.turnDirection;
        int drawn = NextTurnDirection();
        std::uint32_t state = GetRandState();

        game->UpdateMovement(0.1);

        ExpectNear(Vector4(-5.0, 0.0, row.sheepZ, 1.0), game->sheep->GetPosition());
        EXPECT_EQ(row.sheepSpeed, game->sheep->speed);
        EXPECT_EQ(row.dropRequested, g_dropMine);
        EXPECT_EQ(row.hitWallFlagAfter, g_sheepHitWall);
        EXPECT_FALSE(g_wolfMustTurn);
        EXPECT_EQ(row.wolfAngle, game->wolf->GetAngle());
        ExpectNear(Vector4(-39.0, 0.0, row.wolfZ, 1.0), game->wolf->GetPosition());
        if (row.wolfMustTurn)
        {
            // A turning wolf draws nothing and keeps the direction it had.
            EXPECT_EQ(state, GetRandState());
            EXPECT_EQ(row.turnDirection, g_wolfTurnDir);
        }
        else
        {
            EXPECT_NE(state, GetRandState());
            EXPECT_EQ(drawn, g_wolfTurnDir);
        }
    }
}

// The wolf's turn direction: 51 of every 100 remainders turn right. Over the generator's first
// thousand walking frames the share of right turns matches the remainders it drew.
TEST_F(GameTest, WolfDrawsItsTurnDirectionEveryWalkingFrame)
{
    int right = 0;
    int expectedRight = 0;
    for (int frame = 0; frame < 1000; ++frame)
    {
        expectedRight += NextTurnDirection();
        game->UpdateMovement(0.0);
        right += g_wolfTurnDir;
    }
    EXPECT_EQ(expectedRight, right);
    EXPECT_GT(right, 400);
    EXPECT_LT(right, 600);
}

TEST_F(GameTest, DropMineCases)
{
    // Three mines in stock and the key held: one mine per frame at the sheep's place of that frame,
    // the newest in front of the static list, the labyrinth still at the back.
    g_mines = 3;
    game->mineKeyHeld = true;
    for (int frame = 0; frame < 4; ++frame)
    {
        game->sheep->SetPosition(Vector4(frame, 0.0, -10.0, 1.0));
        game->sheep->SetAngle(90.0);
        game->UpdateMovement(0.0);
        game->DropMine();
    }
    EXPECT_EQ(0, g_mines);
    ASSERT_EQ(4u, game->staticObjects.size());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        GameObject* mine = game->staticObjects[i];
        EXPECT_EQ(typeid(StaticMine), typeid(*mine));
        ExpectNear(Vector4(2 - i, 0.0, -10.0, 1.0), mine->GetPosition());
        EXPECT_EQ(0.0, mine->GetAngle());
    }
    EXPECT_EQ(static_cast<GameObject*>(game->labyrinth), game->staticObjects.back());
    // The fourth frame found the stock empty: its request stays pending...
    EXPECT_TRUE(g_dropMine);
    // ...and is served as soon as a carrot raises the stock, even with the map key pressed meanwhile.
    game->mapViewKeyHeld = true;
    g_mines = 1;
    game->DropMine();
    EXPECT_EQ(5u, game->staticObjects.size());
    EXPECT_EQ(0, g_mines);
    EXPECT_FALSE(g_dropMine);

    // A request with the key let go stays pending and drops nothing.
    g_mines = 1;
    g_dropMine = true;
    game->mineKeyHeld = false;
    game->DropMine();
    EXPECT_EQ(5u, game->staticObjects.size());
    EXPECT_TRUE(g_dropMine);
    EXPECT_EQ(1, g_mines);
}

// After a catch both go back to the level-1 places facing -Z; speeds and other flags stay. Also on
// level 2, where the wolf started elsewhere.
TEST_F(GameTest, ResetAfterCatchUsesTheLevelOnePlaces)
{
    for (int level = 1; level <= 2; ++level)
    {
        SCOPED_TRACE(level);
        if (level == 2)
        {
            for (ModelNode* grass : ChildrenWithPrefix(game->labyrinth->model.get(), "gras"))
                game->labyrinth->RemoveGrass(grass);
            game->CheckGameState();
            ASSERT_EQ(kLevelTwoPlayed, g_level);
        }
        game->sheep->SetPosition(Vector4(3.0, 0.0, 4.0, 1.0));
        game->sheep->SetAngle(90.0);
        game->sheep->speed = 0.0;
        game->wolf->SetPosition(Vector4(7.0, 0.0, 8.0, 1.0));
        game->wolf->SetAngle(-90.0);
        g_sheepHitWall = true;
        game->ResetAfterCatch();
        EXPECT_EQ(3.0, game->sheep->GetPosition().x) << "nothing happens without a catch";

        g_sheepCaught = true;
        game->ResetAfterCatch();
        ExpectNear(Vector4(-5.0, 0.0, -10.0, 1.0), game->sheep->GetPosition());
        ExpectNear(Vector4(-39.0, 0.0, -10.0, 1.0), game->wolf->GetPosition());
        EXPECT_EQ(0.0, game->sheep->GetAngle());
        EXPECT_EQ(0.0, game->wolf->GetAngle());
        EXPECT_EQ(0.0, game->sheep->speed);
        EXPECT_TRUE(g_sheepHitWall);
        EXPECT_FALSE(g_sheepCaught);
        g_sheepHitWall = false;
    }
}

namespace
{
// A moving object that records which objects the sweep offers it, in order.
class Recorder : public DynamicObject
{
public:
    Recorder(std::vector<std::pair<GameObject*, GameObject*>>* calls_)
        : DynamicObject(Vector4(0.0, 0.0, 0.0, 1.0), 0.0, 0.0)
        , calls(calls_)
    {
    }
    bool HandleCollision(GameObject* other) override
    {
        calls->push_back({this, other});
        return false;
    }
    std::vector<std::pair<GameObject*, GameObject*>>* calls;
};
} // namespace

// Every moving object, in list order, is offered every moving object (itself included) and then
// every fixed one from the front (the newest mine) to the back (the labyrinth).
TEST_F(GameTest, CollisionSweepOrder)
{
    std::vector<std::pair<GameObject*, GameObject*>> calls;
    Recorder a(&calls);
    Recorder b(&calls);
    StaticObject mineNew(Vector4(0.0, 0.0, 0.0, 1.0), 0.0);
    StaticObject mineOld(Vector4(0.0, 0.0, 0.0, 1.0), 0.0);
    StaticObject maze(Vector4(0.0, 0.0, 0.0, 1.0), 0.0);
    auto dynamicSaved = game->dynamicObjects;
    auto staticSaved = game->staticObjects;
    game->dynamicObjects = {&a, &b};
    game->staticObjects = {&mineNew, &mineOld, &maze};
    game->DetectCollisions();
    game->dynamicObjects = dynamicSaved;
    game->staticObjects = staticSaved;

    std::vector<std::pair<GameObject*, GameObject*>> expected = {
        {&a, &a}, {&a, &b}, {&a, &mineNew}, {&a, &mineOld}, {&a, &maze},
        {&b, &a}, {&b, &b}, {&b, &mineNew}, {&b, &mineOld}, {&b, &maze},
    };
    EXPECT_EQ(expected, calls);
}
