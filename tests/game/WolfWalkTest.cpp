// The wolf in the real update pass of an in-process game, on both levels, at a high and at a low frame
// rate: over ten minutes of play it never stays inside a wall, never leaves the maze and gets around. The
// sheep stands far outside the maze so that no catch puts the wolf back; the walls are read from the
// labyrinth's model, the wolf's place from its own boxes after every update.
#include "engine/BoundingBox.h"
#include "engine/ModelNode.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "tests/game/GameTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Extents = std::array<double, 6>; // xmin, xmax, ymin, ymax, zmin, zmax

// Strictly inside one another on every axis: walls and the wolf may touch, not overlap.
bool Overlap(const Extents& a, const Extents& b)
{
    return a[0] < b[1] && b[0] < a[1] && a[2] < b[3] && b[2] < a[3] && a[4] < b[5] && b[4] < a[5];
}

std::vector<Extents> WorldBoxes(const std::vector<ModelNode*>& nodes, const Vector4& position, double heading)
{
    std::vector<Extents> boxes;
    for (const ModelNode* node : nodes)
    {
        BoundingBox box(0, 0, 0, 0, 0, 0);
        if (node->GetWorldBoundingBox(box, position, heading))
            boxes.push_back(box.GetExtents());
    }
    return boxes;
}

std::vector<ModelNode*> AllChildren(ModelNode* root)
{
    std::vector<ModelNode*> nodes{root};
    for (const auto& child : root->children)
        nodes.push_back(child.second);
    return nodes;
}
} // namespace

class WolfWalkTest : public GameTest
{
};

TEST_F(WolfWalkTest, WolfKeepsToTheCorridors)
{
    struct Row
    {
        const char* name;
        int level;
        double dt;
        int frames;
    };
    // clang-format off
    const Row rows[] = {
        {"level 1 at 60 frames a second", 1, 1.0 / 60.0, 60 * 600},
        {"level 2 at 60 frames a second", 2, 1.0 / 60.0, 60 * 600},
        {"level 1 at 5 frames a second", 1, 0.2, 5 * 600},
        {"level 2 at 5 frames a second", 2, 0.2, 5 * 600},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0])
        {
            ASSERT_TRUE(FreshGame());
        }
        if (row.level == 2)
        {
            for (ModelNode* grass : ChildrenWithPrefix(game->labyrinth->model.get(), "gras"))
                game->labyrinth->RemoveGrass(grass);
            game->CheckGameState();
            ASSERT_EQ(kLevelTwoPlayed, g_level);
        }
        game->sheep->SetPosition(Vector4(1000.0, 0.0, 1000.0, 1.0));

        const std::vector<Extents> walls = WorldBoxes(
            ChildrenWithPrefix(game->labyrinth->model.get(), "mauer"), Vector4(0.0, 0.0, 0.0, 1.0), 0.0);
        ASSERT_GT(walls.size(), 20u);
        Extents maze = walls.front();
        for (const Extents& w : walls)
            for (int axis = 0; axis < 6; axis += 2)
            {
                maze[axis] = std::min(maze[axis], w[axis]);
                maze[axis + 1] = std::max(maze[axis + 1], w[axis + 1]);
            }
        const std::vector<ModelNode*> wolfNodes = AllChildren(game->wolf->model.get());

        std::set<std::pair<int, int>> places;
        int framesInWall = 0;
        int turns = 0;
        for (int frame = 0; frame < row.frames; ++frame)
        {
            const double heading = game->wolf->GetAngle();
            game->Update(row.dt);
            turns += game->wolf->GetAngle() != heading ? 1 : 0;
            const Vector4 at = game->wolf->GetPosition();
            ASSERT_TRUE(g_wolfAlive);
            ASSERT_TRUE(at.x > maze[0] && at.x < maze[1] && at.z > maze[4] && at.z < maze[5])
                << "the wolf left the maze at frame " << frame << ": x " << at.x << ", z " << at.z;
            const std::vector<Extents> wolf = WorldBoxes(wolfNodes, at, game->wolf->GetAngle());
            const bool inWall =
                std::any_of(wolf.begin(), wolf.end(),
                            [&walls](const Extents& part) {
                                return std::any_of(walls.begin(), walls.end(),
                                                   [&part](const Extents& w) { return Overlap(part, w); });
                            });
            framesInWall = inWall ? framesInWall + 1 : 0;
            ASSERT_LT(framesInWall, 8)
                << "the wolf is stuck in a wall at frame " << frame << ": x " << at.x << ", z " << at.z;
            places.insert(
                {static_cast<int>(std::floor(at.x / 8.5)), static_cast<int>(std::floor(at.z / 8.5))});
        }
        const int total =
            static_cast<int>((maze[1] - maze[0]) / 8.5) * static_cast<int>((maze[5] - maze[4]) / 8.5);
        EXPECT_GT(static_cast<int>(places.size()), total / 5)
            << "the wolf reached " << places.size() << " of " << total;
        EXPECT_GT(turns, 10) << "the wolf never met a wall";
    }
}
