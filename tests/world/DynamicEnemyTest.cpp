// The wolf's collision rules on the real wolf model, with hand-built trees where a case needs exact
// boxes: the step back from walls, mines and its burst, and a dead wolf's silence.
#include "game/DynamicEnemy.h"

#include "engine/common.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
const char* const kLevel1 = "Models\\labyrinth_level_1.fbx";

class DerivedMine : public StaticMine
{
public:
    using StaticMine::StaticMine;
};

class DerivedLabyrinth : public StaticLabyrinth
{
public:
    using StaticLabyrinth::StaticLabyrinth;
};

std::unique_ptr<ModelNode> Body()
{
    return BoxNode("body", -0.5, 0.5, 0, 1, -0.5, 0.5);
}

bool AllParticlesStartedAt(const ParticleSystem& system, const Vector4& origin)
{
    for (const Particle& particle : system.particles)
        if (!particle.active || particle.life != 1.0f || particle.position.x != origin.x ||
            particle.position.y != origin.y || particle.position.z != origin.z)
            return false;
    return true;
}

bool NoParticleActive(const ParticleSystem& system)
{
    for (const Particle& particle : system.particles)
        if (particle.active)
            return false;
    return true;
}
} // namespace

using DynamicEnemyTest = WorldTest;

TEST_F(DynamicEnemyTest, ConstructionSetsTheWolfAliveWithAnIdleBurst)
{
    g_wolfAlive = false;
    g_wolfOnMine = true;
    g_wolfMustTurn = true;
    DynamicEnemy wolf(Vector4(-39, 0, -10, 1), 0.0, 5.0);
    EXPECT_TRUE(g_wolfAlive);
    EXPECT_FALSE(g_wolfOnMine);
    EXPECT_FALSE(g_wolfMustTurn);
    EXPECT_TRUE(NoParticleActive(wolf.particles));
    EXPECT_NE(0u, wolf.particles.texture);
    EXPECT_FALSE(wolf.model->children.empty()) << "the wolf's model was imported";
}

// The wolf's body overlaps one labyrinth node per row. A wall sends it 1.5 back against its heading,
// however deep the overlap; everything else is walked over.
TEST_F(DynamicEnemyTest, StepsBackFromWallsOnlyAndAsksForATurn)
{
    struct Row
    {
        const char* name;
        const char* node;
        Vector4 from;
        double angle;
        bool wall;
        Vector4 to;
    };
    // clang-format off
    const Row rows[] = {
        {"wall, heading 0",   "mauer1",   Vector4(-39, 0, -10, 1), 0.0,   true,  Vector4(-39, 0, -8.5, 1)},
        {"wall, heading 90",  "mauer1",   Vector4(0, 0, 0, 1),     90.0,  true,  Vector4(-1.5, 0, 0, 1)},
        {"wall, heading 180", "mauer7",   Vector4(2, 0.5, 3, 1),   180.0, true,  Vector4(2, 0.5, 1.5, 1)},
        {"wall, heading -90", "mauerX",   Vector4(2, 0, 3, 1),     -90.0, true,  Vector4(3.5, 0, 3, 1)},
        {"grass",             "gras1",    Vector4(0, 0, 0, 1),     0.0,   false, Vector4(0, 0, 0, 1)},
        {"carrot",            "karotte1", Vector4(0, 0, 0, 1),     0.0,   false, Vector4(0, 0, 0, 1)},
        {"capital M",         "Mauer1",   Vector4(0, 0, 0, 1),     0.0,   false, Vector4(0, 0, 0, 1)},
        {"scenery",           "stein",    Vector4(0, 0, 0, 1),     0.0,   false, Vector4(0, 0, 0, 1)},
    };
    // clang-format on
    StaticLabyrinth labyrinth(kLevel1);
    DynamicEnemy wolf(Vector4(0, 0, 0, 1), 0.0, 5.0);
    auto body = Body();
    UseTree(wolf, {body.get()});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ResetWorldGlobals();
        g_wolfAlive = true;
        wolf.SetPosition(row.from);
        wolf.SetAngle(row.angle);
        // A node reaching 0.2 into the wolf's body from its front right, at the wolf's place.
        auto node =
            BoxNode(row.node, row.from.x - 0.3, row.from.x + 2, 0, 1, row.from.z - 0.3, row.from.z + 2);
        UseTree(labyrinth, {node.get()});

        EXPECT_TRUE(wolf.HandleCollision(&labyrinth));
        const Vector4 p = wolf.GetPosition();
        EXPECT_NEAR(row.to.x, p.x, 1e-12);
        EXPECT_EQ(row.to.y, p.y);
        EXPECT_NEAR(row.to.z, p.z, 1e-12);
        EXPECT_EQ(1.0, p.w);
        EXPECT_EQ(row.angle, wolf.GetAngle()) << "the turn is the Game's";
        EXPECT_EQ(row.wall, g_wolfMustTurn);
        EXPECT_EQ(1u, labyrinth.model->children.count(row.node)) << "the wolf removes nothing";
        EXPECT_TRUE(g_wolfAlive);
        EXPECT_FALSE(g_wolfOnMine);
        EXPECT_EQ(0, g_score);
        EXPECT_EQ(0, g_mines);
    }
}

TEST_F(DynamicEnemyTest, DiesOnAMineWithItsBurstAtItsPosition)
{
    const Vector4 at(4, 0, -6, 1);
    DynamicEnemy wolf(at, 90.0, 5.0);
    StaticMine mine(at);
    EXPECT_TRUE(wolf.HandleCollision(&mine));
    EXPECT_TRUE(g_wolfOnMine);
    EXPECT_FALSE(g_wolfAlive);
    EXPECT_FALSE(g_wolfMustTurn);
    EXPECT_TRUE(AllParticlesStartedAt(wolf.particles, at));
    const Vector4 p = wolf.GetPosition();
    EXPECT_EQ(4.0, p.x);
    EXPECT_EQ(-6.0, p.z);
    EXPECT_EQ(90.0, wolf.GetAngle());
}

// Every row overlaps the wolf; only a living wolf reacts, and only to the exact classes.
TEST_F(DynamicEnemyTest, ReactsByExactClassAndNotAtAllOnceDead)
{
    struct Row
    {
        const char* name;
        int which; // 0 mine, 1 second mine, 2 labyrinth wall, 3 sheep, 4 itself, 5 derived mine, 6 derived
                   // labyrinth
        bool alive;
        bool touched;
        bool onMine;
        bool mustTurn;
    };
    // clang-format off
    const Row rows[] = {
        {"sheep",                   3, true,  true,  false, false},
        {"itself",                  4, true,  false, false, false},
        {"derived mine",            5, true,  true,  false, false},
        {"derived labyrinth wall",  6, true,  true,  false, false},
        {"dead: mine",              0, false, false, false, false},
        {"dead: second mine",       1, false, false, false, false},
        {"dead: wall",              2, false, false, false, false},
        {"dead: sheep",             3, false, false, false, false},
        {"dead: itself",            4, false, false, false, false},
    };
    // clang-format on
    const Vector4 at(0, 0, 0, 1);
    DynamicEnemy wolf(at, 0.0, 5.0);
    StaticMine mine(at);
    StaticMine secondMine(at);
    StaticLabyrinth labyrinth(kLevel1);
    DynamicSheep sheep(at, 0.0, 5.0);
    DerivedMine derivedMine(at);
    DerivedLabyrinth derivedLabyrinth(kLevel1);
    auto wall = BoxNode("mauer1", -1, 1, 0, 2, -1, 1);
    UseTree(labyrinth, {wall.get()});
    UseTree(derivedLabyrinth, {wall.get()});
    GameObject* others[] = {&mine, &secondMine, &labyrinth, &sheep, &wolf, &derivedMine, &derivedLabyrinth};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ResetWorldGlobals();
        g_wolfAlive = row.alive;
        wolf.SetPosition(at);
        EXPECT_EQ(row.touched, wolf.HandleCollision(others[row.which]));
        EXPECT_EQ(row.onMine, g_wolfOnMine);
        EXPECT_EQ(row.alive, g_wolfAlive);
        EXPECT_EQ(row.mustTurn, g_wolfMustTurn);
        EXPECT_TRUE(NoParticleActive(wolf.particles));
        EXPECT_EQ(0.0, wolf.GetPosition().z);
        EXPECT_EQ(3, g_lives);
        EXPECT_FALSE(g_sheepCaught);
    }
}

// Two mines at once: the first one offered kills the wolf, the second gets no reaction.
TEST_F(DynamicEnemyTest, OnlyTheFirstOfTwoMinesCounts)
{
    const Vector4 at(1, 0, 1, 1);
    DynamicEnemy wolf(at, 0.0, 5.0);
    StaticMine newest(at);
    StaticMine older(at);
    EXPECT_TRUE(wolf.HandleCollision(&newest));
    g_wolfOnMine = false; // as if the Game had consumed it: the second mine must not raise it again
    EXPECT_FALSE(wolf.HandleCollision(&older));
    EXPECT_FALSE(g_wolfOnMine);
    EXPECT_FALSE(g_wolfAlive);
}
