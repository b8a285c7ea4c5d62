// The sheep's collision rules on the real sheep model, with hand-built trees where a case needs exact
// boxes: grass, carrots, walls, the wolf, mines and itself.
#include "game/DynamicSheep.h"

#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/world/WorldTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// After UseTree the labyrinth holds just the nodes given, as the child counts in the tests rely
// on; the real level still supplies the object's class and placement.
const char* const kLevel1 = "Models\\labyrinth_level_1.fbx";

// Exact classes decide: these are a labyrinth and a wolf in every respect but their class.
class DerivedLabyrinth : public StaticLabyrinth
{
public:
    using StaticLabyrinth::StaticLabyrinth;
};

class DerivedEnemy : public DynamicEnemy
{
public:
    using DynamicEnemy::DynamicEnemy;
};

// Axis-aligned bounds in the order the rows write them: x, then y, then z, each minimum before its
// maximum.
struct Box
{
    double xmin, xmax, ymin, ymax, zmin, zmax;
};

std::unique_ptr<ModelNode> MakeNode(const std::string& name, const Box& b)
{
    return BoxNode(name, b.xmin, b.xmax, b.ymin, b.ymax, b.zmin, b.zmax);
}

// The sheep's hand-built body: one unit wide, deep and high, centred on its position.
std::unique_ptr<ModelNode> Body()
{
    return BoxNode("body", -0.5, 0.5, 0, 1, -0.5, 0.5);
}
} // namespace

using DynamicSheepTest = WorldTest;

// The constructor resets the score and the two sheep flags, carries mines and lives over, and
// takes the speed from its last argument.
TEST_F(DynamicSheepTest, ConstructionResetsScoreAndFlagsButNotMinesOrLives)
{
    g_score = 7;
    g_mines = 4;
    g_lives = 2;
    g_sheepHitWall = true;
    g_sheepCaught = true;
    DynamicSheep sheep(Vector4(-5, 0, -10, 1), 0.0, 5.0);
    EXPECT_EQ(0, g_score);
    EXPECT_EQ(4, g_mines);
    EXPECT_EQ(2, g_lives);
    EXPECT_FALSE(g_sheepHitWall);
    EXPECT_FALSE(g_sheepCaught);
    EXPECT_EQ(5.0, sheep.speed);
    EXPECT_FALSE(sheep.model->children.empty()) << "the sheep's model was imported";
}

// One touched labyrinth node per row; the sheep stands at `from` with its unit body.
TEST_F(DynamicSheepTest, ReactsToTheTouchedLabyrinthNodeByItsName)
{
    // removed, score, mines and wall are the expected effects; to is where the sheep stands
    // afterwards.
    struct Row
    {
        const char* name;
        const char* node;
        Box box;
        Vector4 from;
        bool removed;
        int score;
        int mines;
        bool wall;
        Vector4 to;
    };
    // With the unit body, the sheep here spans x 2.5 to 3.5, y 0 to 1 and z -7.5 to -6.5.
    const Vector4 at(3, 0, -7, 1);
    // clang-format off
    const Row rows[] = {
        {"grass",                 "gras1",        {2, 4, 0, 0.1, -8, -6},    at, true,  1, 0, false, at},
        {"grass then mauer",      "grasmauer",    {2, 4, 0, 0.1, -8, -6},    at, true,  1, 0, false, at},
        {"carrot",                "karotte1",     {2, 4, 0, 1, -8, -6},      at, true,  0, 1, false, at},
        {"wall along x, low side", "mauer1",      {3.25, 5, 0, 1, -8, -6},   at, false, 0, 0, true,  Vector4(2.75, 0, -7, 1)},
        {"wall then karotte",     "mauerkarotte", {3.25, 5, 0, 1, -8, -6},   at, false, 0, 0, true,  Vector4(2.75, 0, -7, 1)},
        {"wall along x, high side", "mauer2",     {1, 2.75, 0, 1, -8, -6},   at, false, 0, 0, true,  Vector4(3.25, 0, -7, 1)},
        {"wall along z",          "mauer3",       {2, 4, 0, 1, -6.75, -5},   at, false, 0, 0, true,  Vector4(3, 0, -7.25, 1)},
        {"wall along x and z",    "mauer4",       {3.25, 5, 0, 1, -6.75, -5}, at, false, 0, 0, true, Vector4(2.75, 0, -7.25, 1)},
        {"wall around the sheep", "mauer5",       {0, 10, 0, 2, -10, 0},     at, false, 0, 0, true,  at},
        {"wall, raised sheep",    "mauer6",       {3.25, 5, 0, 1, -8, -6},   Vector4(3, 0.5, -7, 1), false, 0, 0, true, Vector4(2.75, 0.5, -7, 1)},
        {"capital M",             "Mauer1",       {3.25, 5, 0, 1, -8, -6},   at, false, 0, 0, false, at},
        {"capital G",             "Gras1",        {2, 4, 0, 0.1, -8, -6},    at, false, 0, 0, false, at},
        {"capital K",             "Karotte1",     {2, 4, 0, 1, -8, -6},      at, false, 0, 0, false, at},
        {"scenery",               "baum1",        {2, 4, 0, 1, -8, -6},      at, false, 0, 0, false, at},
    };
    // clang-format on
    StaticLabyrinth labyrinth(kLevel1);
    DynamicSheep sheep(at, 0.0, 5.0);
    auto body = Body();
    UseTree(sheep, {body.get()});
    // Worked row: mauer1 starts at x 3.25 while the body reaches 3.5, so the sheep steps back by
    // that 0.25 to x 2.75, and z stays because the wall covers the body fully in z. mauer4
    // overlaps by 0.25 in both x and z and moves both. Names are judged by their start and their
    // case: "grasmauer" counts as grass and "Mauer1" as scenery.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ResetWorldGlobals();
        // Each row resets position, heading and speed, because a wall row moves the sheep and sets
        // its speed to zero.
        sheep.SetPosition(row.from);
        sheep.SetAngle(0.0);
        sheep.speed = 5.0;
        auto node = MakeNode(row.node, row.box);
        // Lies far from the body, so it shows that a touch removes only the touched node.
        auto witness = BoxNode("zz_far_away", 100, 101, 0, 1, 100, 101);
        UseTree(labyrinth, {node.get(), witness.get()});

        // True for any touched node, scenery included.
        EXPECT_TRUE(sheep.HandleCollision(&labyrinth));
        EXPECT_EQ(row.removed ? 0u : 1u, labyrinth.model->children.count(row.node));
        EXPECT_EQ(1u, labyrinth.model->children.count("zz_far_away"));
        EXPECT_EQ(row.score, g_score);
        EXPECT_EQ(row.mines, g_mines);
        EXPECT_EQ(row.wall, g_sheepHitWall);
        // A wall stops the sheep; any other node leaves the speed at 5.
        EXPECT_EQ(row.wall ? 0.0 : 5.0, sheep.speed);
        const Vector4 p = sheep.GetPosition();
        // The step back is computed, so x and z allow rounding while y must be exact.
        EXPECT_DOUBLE_EQ(row.to.x, p.x);
        EXPECT_EQ(row.to.y, p.y);
        EXPECT_DOUBLE_EQ(row.to.z, p.z);
        EXPECT_EQ(1.0, p.w);
        EXPECT_EQ(3, g_lives);
        EXPECT_FALSE(g_sheepCaught);
    }
}

// Two grass nodes overlap the sheep at once. Handing them over in reverse shows that removal
// follows name order rather than the order given, and that each call eats only one.
TEST_F(DynamicSheepTest, EatenGrassCountsOnceAndOneNodePerSweep)
{
    StaticLabyrinth labyrinth(kLevel1);
    DynamicSheep sheep(Vector4(0, 0, 0, 1), 0.0, 5.0);
    auto body = Body();
    UseTree(sheep, {body.get()});
    auto first = BoxNode("gras1", -1, 1, 0, 0.1, -1, 1);
    auto second = BoxNode("gras2", -1, 1, 0, 0.1, -1, 1);
    UseTree(labyrinth, {second.get(), first.get()});

    EXPECT_TRUE(sheep.HandleCollision(&labyrinth));
    EXPECT_EQ(1, g_score);
    EXPECT_EQ(0u, labyrinth.model->children.count("gras1")) << "the first in name order goes first";
    EXPECT_EQ(1u, labyrinth.model->children.count("gras2"));

    EXPECT_TRUE(sheep.HandleCollision(&labyrinth));
    EXPECT_EQ(2, g_score);
    EXPECT_TRUE(labyrinth.model->children.empty());

    // Once both are eaten nothing overlaps, so the call reports no touch and the score stays at 2.
    EXPECT_FALSE(sheep.HandleCollision(&labyrinth)) << "nothing left to touch";
    EXPECT_EQ(2, g_score);
    EXPECT_FALSE(labyrinth.model->HasChildWithPrefix(kGrassPrefix));
}

TEST_F(DynamicSheepTest, WithoutATouchNothingChanges)
{
    StaticLabyrinth labyrinth(kLevel1);
    DynamicSheep sheep(Vector4(3, 0, -7, 1), 0.0, 5.0);
    auto body = Body();
    UseTree(sheep, {body.get()});
    // The wall lies at 10 to 11 on x and z, well clear of the body at x 2.5 to 3.5 and z -7.5 to
    // -6.5.
    auto wall = BoxNode("mauer1", 10, 11, 0, 1, 10, 11);
    UseTree(labyrinth, {wall.get()});
    EXPECT_FALSE(sheep.HandleCollision(&labyrinth));
    EXPECT_EQ(1u, labyrinth.model->children.size());
    EXPECT_FALSE(g_sheepHitWall);
    EXPECT_EQ(5.0, sheep.speed);
    const Vector4 p = sheep.GetPosition();
    EXPECT_EQ(3.0, p.x);
    EXPECT_EQ(-7.0, p.z);
}

// The wolf costs a life whether it is alive or dead; a class derived from the wolf, a mine and the sheep
// itself cost nothing. All of them overlap the sheep.
TEST_F(DynamicSheepTest, OtherObjectsByExactClass)
{
    // which indexes others below; touched is what HandleCollision returns, and lives and caught
    // are the globals afterwards.
    struct Row
    {
        const char* name;
        int which; // 0 wolf, 1 dead wolf, 2 derived wolf, 3 mine, 4 itself, 5 derived labyrinth
        bool touched;
        int lives;
        bool caught;
    };
    // clang-format off
    const Row rows[] = {
        {"wolf",              0, true,  2, true},
        {"dead wolf",         1, true,  2, true},
        {"derived wolf",      2, true,  3, false},
        {"mine",              3, true,  3, false},
        {"itself",            4, false, 3, false},
        {"derived labyrinth", 5, true,  3, false},
    };
    // clang-format on
    const Vector4 at(-5, 0, -10, 1);
    DynamicSheep sheep(at, 0.0, 5.0);
    DynamicEnemy wolf(at, 0.0, 5.0);
    DerivedEnemy derivedWolf(at, 0.0, 5.0);
    StaticMine mine(at);
    DerivedLabyrinth derivedLabyrinth(kLevel1);
    auto grass = BoxNode("gras1", -6, -4, 0, 1, -11, -9);
    UseTree(derivedLabyrinth, {grass.get()});
    // The wolf is listed twice: entries 0 and 1 are the same object, and their rows differ only in
    // g_wolfAlive, which is set below.
    GameObject* others[] = {&wolf, &wolf, &derivedWolf, &mine, &sheep, &derivedLabyrinth};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ResetWorldGlobals();
        // Only the dead-wolf row starts with the wolf dead, and it still costs a life.
        g_wolfAlive = row.which != 1;
        EXPECT_EQ(row.touched, sheep.HandleCollision(others[row.which]));
        EXPECT_EQ(row.lives, g_lives);
        EXPECT_EQ(row.caught, g_sheepCaught);
        EXPECT_EQ(0, g_score);
        EXPECT_EQ(0, g_mines);
        EXPECT_FALSE(g_sheepHitWall);
        EXPECT_EQ(5.0, sheep.speed);
        EXPECT_EQ(-5.0, sheep.GetPosition().x);
        EXPECT_EQ(-10.0, sheep.GetPosition().z);
        // The derived labyrinth is touched, yet its grass stays, because only the exact class is
        // eaten from.
        EXPECT_EQ(1u, derivedLabyrinth.model->children.count("gras1"));
    }
}

// The real models: a sheep set down on a grass tile of level 1 eats exactly that tile.
TEST_F(DynamicSheepTest, EatsRealGrassOfLevelOne)
{
    StaticLabyrinth labyrinth(kLevel1);
    DynamicSheep sheep(Vector4(-5, 0, -10, 1), 0.0, 5.0);
    // Counted before the meal, to check that exactly one node goes.
    const size_t before = labyrinth.model->children.size();
    ModelNode* grass = nullptr;
    // Takes the first grass node in iteration order; any tile of the real level will do.
    for (const auto& entry : labyrinth.model->children)
        if (entry.second->NameStartsWith(kGrassPrefix))
        {
            grass = entry.second;
            break;
        }
    ASSERT_NE(nullptr, grass) << "level 1 has grass";
    const std::string name = grass->name;
    // The world box depends on the labyrinth's position and angle, so the centre comes from the
    // minimum and maximum over all corners rather than from any two of them.
    BoundingBox box(0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(grass->GetWorldBoundingBox(box, labyrinth.GetPosition(), labyrinth.GetAngle()));
    double xmin = box.corners[0].x, xmax = xmin, zmin = box.corners[0].z, zmax = zmin;
    for (const Vector4& corner : box.corners)
    {
        xmin = std::min(xmin, corner.x);
        xmax = std::max(xmax, corner.x);
        zmin = std::min(zmin, corner.z);
        zmax = std::max(zmax, corner.z);
    }
    // Set on the floor at the tile's centre in x and z.
    sheep.SetPosition(Vector4((xmin + xmax) / 2, 0, (zmin + zmax) / 2, 1));

    double dx = 0, dy = 0, dz = 0;
    // TestCollision names the node the sheep touches; it is checked first so that a wrong tile
    // fails here rather than as a miscount.
    ASSERT_EQ(grass, sheep.TestCollision(&labyrinth, &dx, &dy, &dz)) << "the tile is what the sheep touches";
    EXPECT_TRUE(sheep.HandleCollision(&labyrinth));
    EXPECT_EQ(1, g_score);
    EXPECT_EQ(before - 1, labyrinth.model->children.size());
    EXPECT_EQ(0u, labyrinth.model->children.count(name));
    // The node is only taken out of the labyrinth's children, so the pointer still reads its name.
    EXPECT_EQ(name, grass->name) << "the eaten node itself lives on";
    // Cleared so that the second TestCollision starts from zero like the first.
    dx = dy = dz = 0;
    EXPECT_NE(grass, sheep.TestCollision(&labyrinth, &dx, &dy, &dz)) << "an eaten tile is not touched again";
}
