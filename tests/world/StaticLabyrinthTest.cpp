// Taking grass and carrots out of the labyrinth, and dropped mines, on the real models.
#include "game/StaticLabyrinth.h"

#include "engine/common.h"
#include "game/DynamicSheep.h"
#include "game/StaticMine.h"
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kLevel1 = "Models\\labyrinth_level_1.fbx";
const char* const kLevel2 = "Models\\labyrinth_level_2.fbx";
} // namespace

using StaticLabyrinthTest = WorldTest;

// The labyrinth stands at the origin with w 1 and heading 0, and its model holds both grass and
// wall children; later tests that look for those prefixes rely on both being present.
TEST_F(StaticLabyrinthTest, StandsAtTheOriginWithHeadingZero)
{
    StaticLabyrinth labyrinth(kLevel1);
    const Vector4 p = labyrinth.GetPosition();
    EXPECT_EQ(0.0, p.x);
    EXPECT_EQ(0.0, p.y);
    EXPECT_EQ(0.0, p.z);
    EXPECT_EQ(1.0, p.w);
    EXPECT_EQ(0.0, labyrinth.GetAngle());
    EXPECT_TRUE(labyrinth.model->HasChildWithPrefix(kGrassPrefix));
    EXPECT_TRUE(labyrinth.model->HasChildWithPrefix(kWallPrefix));
}

TEST_F(StaticLabyrinthTest, RemovesOnlyMatchingNamesThatItHolds)
{
    auto grass = BoxNode("gras1", 0, 1, 0, 1, 0, 1);
    auto carrot = BoxNode("karotte1", 0, 1, 0, 1, 0, 1);
    auto wall = BoxNode("mauer1", 0, 1, 0, 1, 0, 1);
    // This has the same name as the labyrinth's grass but a different box, and its row expects the
    // labyrinth's gras1 to go, so removal matches by name, not by node pointer.
    auto otherGrass = BoxNode("gras1", 5, 6, 0, 1, 5, 6);   // another tree's node of the same name
    auto unknownGrass = BoxNode("gras9", 0, 1, 0, 1, 0, 1); // a name the labyrinth does not hold
    // This differs from gras1 only in case, and its row expects no change, so the grass prefix
    // match is case-sensitive.
    auto upperGrass = BoxNode("Gras1", 0, 1, 0, 1, 0, 1);
    struct Row
    {
        const char* name;
        bool carrotRemoval;
        ModelNode* node;
        // Only the removal that matches the node's kind and a held name takes a child: grass
        // passed to RemoveCarrot, or a wall passed to either, leaves all three children.
        const char* gone; // the child expected gone, or null for no change
    };
    // clang-format off
    const Row rows[] = {
        {"grass",                   false, grass.get(),        "gras1"},
        {"carrot",                  true,  carrot.get(),       "karotte1"},
        {"grass as carrot",         true,  grass.get(),        nullptr},
        {"carrot as grass",         false, carrot.get(),       nullptr},
        {"wall as grass",           false, wall.get(),         nullptr},
        {"wall as carrot",          true,  wall.get(),         nullptr},
        {"same name, other tree",   false, otherGrass.get(),   "gras1"},
        {"name not held",           false, unknownGrass.get(), nullptr},
        {"capital G",               false, upperGrass.get(),   nullptr},
    };
    // clang-format on
    StaticLabyrinth labyrinth(kLevel1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row resets the tree to the same three children, so a removal in one row never
        // carries into the next.
        UseTree(labyrinth, {grass.get(), carrot.get(), wall.get()});
        if (row.carrotRemoval)
            labyrinth.RemoveCarrot(row.node);
        else
            labyrinth.RemoveGrass(row.node);
        const auto& children = labyrinth.model->children;
        // Worked case: the "grass" row leaves karotte1 and mauer1 (2 children), while "capital G"
        // keeps all 3.
        EXPECT_EQ(row.gone ? 2u : 3u, children.size());
        for (const char* name : {"gras1", "karotte1", "mauer1"})
            EXPECT_EQ(row.gone && std::string(row.gone) == name ? 0u : 1u, children.count(name)) << name;
        // Removal only takes the entry out of the labyrinth's children; the node itself keeps its
        // name.
        EXPECT_EQ("gras1", grass->name) << "the node itself is untouched";
    }
}

TEST_F(StaticLabyrinthTest, SecondRemovalOfTheSameNodeChangesNothing)
{
    StaticLabyrinth labyrinth(kLevel1);
    ModelNode* grass = nullptr;
    // This keeps the last grass child met in iteration order; any grass child would do.
    for (const auto& entry : labyrinth.model->children)
        if (entry.second->NameStartsWith(kGrassPrefix))
            grass = entry.second;
    ASSERT_NE(nullptr, grass);
    const size_t before = labyrinth.model->children.size();
    labyrinth.RemoveGrass(grass);
    EXPECT_EQ(before - 1, labyrinth.model->children.size());
    // By now no child of that name is held, so the second call finds nothing to take.
    labyrinth.RemoveGrass(grass);
    EXPECT_EQ(before - 1, labyrinth.model->children.size());
}

// Both levels: once the last grass child is gone the game-state check sees none, while walls and
// carrots stay.
TEST_F(StaticLabyrinthTest, RemovingAllGrassLeavesNoGrassPrefix)
{
    for (const char* file : {kLevel1, kLevel2})
    {
        SCOPED_TRACE(file);
        StaticLabyrinth labyrinth(file);
        std::vector<ModelNode*> grass;
        size_t carrots = 0;
        for (const auto& entry : labyrinth.model->children)
        {
            if (entry.second->NameStartsWith(kGrassPrefix))
                grass.push_back(entry.second);
            if (entry.second->NameStartsWith(kCarrotPrefix))
                ++carrots;
        }
        ASSERT_FALSE(grass.empty());
        const size_t before = labyrinth.model->children.size();
        // Grass is checked before each removal, so the prefix is seen as present until the last
        // grass child goes.
        for (size_t i = 0; i < grass.size(); ++i)
        {
            EXPECT_TRUE(labyrinth.model->HasChildWithPrefix(kGrassPrefix));
            labyrinth.RemoveCarrot(grass[i]); // the wrong removal changes nothing
            labyrinth.RemoveGrass(grass[i]);
        }
        EXPECT_FALSE(labyrinth.model->HasChildWithPrefix(kGrassPrefix));
        // The count drops by exactly the grass children found, which shows the RemoveCarrot calls
        // on grass nodes took nothing.
        EXPECT_EQ(before - grass.size(), labyrinth.model->children.size());
        EXPECT_TRUE(labyrinth.model->HasChildWithPrefix(kWallPrefix));
        size_t carrotsLeft = 0;
        for (const auto& entry : labyrinth.model->children)
            carrotsLeft += entry.second->NameStartsWith(kCarrotPrefix) ? 1 : 0;
        EXPECT_EQ(carrots, carrotsLeft);
    }
}

TEST_F(StaticLabyrinthTest, TwoMinesOnOneSpotAreTwoImportedTrees)
{
    const Vector4 spot(-5, 0, -10, 1);
    StaticMine first(spot);
    StaticMine second(spot);
    ASSERT_FALSE(first.model->children.empty());
    // Each mine imports its own tree from its own model root.
    EXPECT_NE(first.model.get(), second.model.get());
    ASSERT_EQ(first.model->children.size(), second.model->children.size());
    // The sizes are asserted equal first, so b never runs past its end while a walks the first
    // tree.
    for (auto a = first.model->children.begin(), b = second.model->children.begin();
         a != first.model->children.end(); ++a, ++b)
    {
        EXPECT_EQ(a->first, b->first);
        // The children hold the same names in the same order, but no node pointer is shared
        // between the two mines.
        EXPECT_NE(a->second, b->second) << "node " << a->first << " is shared";
    }
}

// The mine stands where the sheep stands, its height and w included, and always faces 0.
TEST_F(StaticLabyrinthTest, MineTakesTheSheepsPositionAndHeadingZero)
{
    DynamicSheep sheep(Vector4(-5, 0, -10, 1), 90.0, 5.0);
    // Worked case: heading 90 points along +x, so 0.3 s at speed 5 moves the sheep 1.5 units, from
    // x -5 to -3.5.
    sheep.Move(0.3);
    // The height is raised to 0.75 so the mine must copy y too, not only x and z.
    sheep.SetPosition(Vector4(sheep.GetPosition().x, 0.75, sheep.GetPosition().z, 1));
    StaticMine mine(sheep.GetPosition());
    const Vector4 s = sheep.GetPosition();
    const Vector4 m = mine.GetPosition();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i], m[i]) << i;
    // The mine's heading is 0 whatever the sheep's, while the sheep keeps its own 90.
    EXPECT_EQ(0.0, mine.GetAngle());
    EXPECT_EQ(90.0, sheep.GetAngle());
}
