// Creating, using and destroying the world objects many times. Run under the sanitizers, where
// LeakSanitizer fails the process for anything left unfreed and AddressSanitizer for anything freed
// while it can still be read.
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/world/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using WorldLifetimeTest = WorldTest;

// An eaten grass node leaves the labyrinth's children but stays readable for as long as the labyrinth
// lives; it is freed with the labyrinth.
TEST_F(WorldLifetimeTest, EatenGrassStaysReadableWhileItsLabyrinthLives)
{
    StaticLabyrinth labyrinth("Models\\labyrinth_level_1.fbx");
    std::vector<ModelNode*> eaten;
    for (const auto& entry : labyrinth.model->children)
        if (entry.second->NameStartsWith(kGrassPrefix) || entry.second->NameStartsWith(kCarrotPrefix))
            eaten.push_back(entry.second);
    ASSERT_FALSE(eaten.empty());
    for (ModelNode* node : eaten)
    {
        labyrinth.RemoveGrass(node);
        labyrinth.RemoveCarrot(node);
    }
    EXPECT_FALSE(labyrinth.model->HasChildWithPrefix(kGrassPrefix));
    EXPECT_FALSE(labyrinth.model->HasChildWithPrefix(kCarrotPrefix));
    for (ModelNode* node : eaten)
    {
        EXPECT_TRUE(node->NameStartsWith(kGrassPrefix) || node->NameStartsWith(kCarrotPrefix));
        BoundingBox box(0, 0, 0, 0, 0, 0);
        EXPECT_TRUE(node->GetWorldBoundingBox(box, labyrinth.GetPosition(), labyrinth.GetAngle()));
    }
    labyrinth.Draw();
}

// A whole game's worth of objects, many times over: two levels, sheep and wolves replaced, mines dropped
// and taken out, grass eaten, a wolf dying in its burst, everything drawn, and all of it destroyed in
// the orders the game may use.
TEST_F(WorldLifetimeTest, CreatingAndDestroyingManyTimesLeaksNothing)
{
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        const bool level2 = round % 2 == 1;
        auto labyrinth = std::make_unique<StaticLabyrinth>(level2 ? "Models\\labyrinth_level_2.fbx"
                                                                  : "Models\\labyrinth_level_1.fbx");
        auto sheep = std::make_unique<DynamicSheep>(Vector4(-5, 0, -10, 1), 0.0, 5.0);
        auto wolf = std::make_unique<DynamicEnemy>(Vector4(level2 ? 5 : -39, 0, -10, 1), 0.0, 5.0);
        std::vector<std::unique_ptr<StaticMine>> mines;
        for (int i = 0; i < 3; ++i)
            mines.push_back(std::make_unique<StaticMine>(sheep->GetPosition()));

        for (const auto& entry : labyrinth->model->children)
            if (entry.second->NameStartsWith(kGrassPrefix))
            {
                labyrinth->RemoveGrass(entry.second);
                break;
            }
        wolf->SetPosition(mines.back()->GetPosition());
        EXPECT_TRUE(wolf->HandleCollision(mines.back().get()));
        EXPECT_FALSE(g_wolfAlive);
        sheep->HandleCollision(labyrinth.get());
        sheep->HandleCollision(wolf.get());

        labyrinth->Draw();
        for (const auto& mine : mines)
            mine->Draw();
        sheep->Draw();
        wolf->Draw();

        // The newest mine leaves first, then the rest in varying order relative to the others.
        mines.pop_back();
        if (round % 3 == 0)
        {
            sheep.reset();
            labyrinth.reset();
            wolf.reset();
            mines.clear();
        }
        else
        {
            mines.clear();
            wolf.reset();
            labyrinth.reset();
            sheep.reset();
        }
        ResetWorldGlobals();
    }
}
