// The rules the labyrinths must keep for the game to work, checked on the scenes the tool writes
// (which the file tests tie to the committed bytes): node names and kinds, boxes and heights, clear
// start places, every grass and carrot reachable by the sheep, a wolf that keeps to the corridors,
// the lights, the map view's bounds.
//
// Boxes follow the game: a node's box is the box of its control points placed by the node's
// transform (the tool writes translations only), and two boxes touch unless they are apart on an axis,
// so touching faces count.
#include "tools/assetgen/Assets.h"
#include "tools/assetgen/Labyrinth.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{

struct Box
{
    double x0, x1, y0, y1, z0, z1;
};

bool Touch(const Box& a, const Box& b)
{
    return !(a.x0 > b.x1 || a.x1 < b.x0 || a.y0 > b.y1 || a.y1 < b.y0 || a.z0 > b.z1 || a.z1 < b.z0);
}

Box NodeBox(const fbxbuild::Node& node)
{
    EXPECT_TRUE(node.rotation.x == 0 && node.rotation.y == 0 && node.rotation.z == 0) << node.name;
    EXPECT_TRUE(node.scaling.x == 1 && node.scaling.y == 1 && node.scaling.z == 1) << node.name;
    const fbxbuild::Vec3& t = node.translation;
    Box box{1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    for (const fbxbuild::Vec3& p : node.mesh->controlPoints)
    {
        box = {std::min(box.x0, p.x + t.x), std::max(box.x1, p.x + t.x), std::min(box.y0, p.y + t.y),
               std::max(box.y1, p.y + t.y), std::min(box.z0, p.z + t.z), std::max(box.z1, p.z + t.z)};
    }
    return box;
}

bool StartsWith(const std::string& name, const char* prefix)
{
    return name.rfind(prefix, 0) == 0;
}

// The square a model sweeps while it turns in place at the origin, with its height: the sheep and the
// wolf only ever turn by 90 degrees on the spot, so any place where this is clear is one where they
// can face every way.
Box TurningBox(const fbxbuild::Scene& model)
{
    double reach = 0.0, y0 = 1e300, y1 = -1e300;
    for (const fbxbuild::Node& node : model.nodes)
    {
        if (!node.mesh)
            continue;
        const Box b = NodeBox(node);
        reach = std::max({reach, std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.z0), std::fabs(b.z1)});
        y0 = std::min(y0, b.y0);
        y1 = std::max(y1, b.y1);
    }
    return {-reach, reach, y0, y1, -reach, reach};
}

Box At(const Box& b, double x, double z)
{
    return {b.x0 + x, b.x1 + x, b.y0, b.y1, b.z0 + z, b.z1 + z};
}

struct Level
{
    int number;
    assetgen::LevelSummary summary;
    fbxbuild::Scene scene;
    std::vector<Box> walls;
    std::vector<Box> grass;
    std::vector<Box> carrots;
    double sheepX, sheepZ, wolfX, wolfZ;
};

class LevelRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::vector<assetgen::LevelSummary> summaries;
        std::string error;
        ASSERT_TRUE(assetgen::BuildModelScenes(ASSET_SOURCE_DIR, scenes, error, &summaries)) << error;
        ASSERT_EQ(5u, scenes.size());
        const double wolfStarts[2][2] = {{-39.0, -10.0}, {5.0, -10.0}};
        for (int i = 0; i < 2; ++i)
        {
            Level level{i + 1, summaries[i],     scenes[i].scene, {}, {}, {}, -5.0,
                        -10.0, wolfStarts[i][0], wolfStarts[i][1]};
            for (const fbxbuild::Node& node : level.scene.nodes)
            {
                if (!node.mesh)
                    continue;
                if (StartsWith(node.name, "mauer"))
                    level.walls.push_back(NodeBox(node));
                else if (StartsWith(node.name, "gras"))
                    level.grass.push_back(NodeBox(node));
                else if (StartsWith(node.name, "karotte"))
                    level.carrots.push_back(NodeBox(node));
            }
            levels.push_back(level);
        }
    }

    static const fbxbuild::Scene& Sheep() { return scenes[2].scene; }
    static const fbxbuild::Scene& Wolf() { return scenes[3].scene; }
    static const fbxbuild::Scene& Mine() { return scenes[4].scene; }

    static bool TouchesWall(const Level& level, const Box& box)
    {
        return std::any_of(level.walls.begin(), level.walls.end(),
                           [&box](const Box& w) { return Touch(box, w); });
    }

    static std::vector<assetgen::ModelScene> scenes;
    static std::vector<Level> levels;
};

std::vector<assetgen::ModelScene> LevelRulesTest::scenes;
std::vector<Level> LevelRulesTest::levels;

} // namespace

// Node names: unique within each file; in a labyrinth every mesh is a wall, grass, a carrot, or scenery
// kept strictly below y = 0 so that it can never be the first node a collision search finds.
TEST_F(LevelRulesTest, NamesAndScenery)
{
    for (const assetgen::ModelScene& model : scenes)
    {
        SCOPED_TRACE(model.path);
        std::set<std::string> names;
        for (const fbxbuild::Node& node : model.scene.nodes)
        {
            EXPECT_FALSE(node.name.empty());
            EXPECT_TRUE(names.insert(node.name).second) << "duplicate name " << node.name;
        }
    }
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        int scenery = 0;
        for (const fbxbuild::Node& node : level.scene.nodes)
        {
            if (!node.mesh || StartsWith(node.name, "mauer") || StartsWith(node.name, "gras") ||
                StartsWith(node.name, "karotte"))
                continue;
            ++scenery;
            EXPECT_LT(NodeBox(node).y1, 0.0) << node.name << " could touch the sheep or the wolf";
        }
        EXPECT_GT(scenery, 0);
        EXPECT_EQ(level.summary.walls, static_cast<int>(level.walls.size()));
        EXPECT_EQ(level.summary.grass, static_cast<int>(level.grass.size()));
        EXPECT_GE(level.carrots.size(), 3u) << "a handful of carrots";
        EXPECT_LE(level.carrots.size(), 8u) << "a handful of carrots";
    }
}

// Grass lies from 0 to 0.1 (inside the sheep's height); walls stand half as high again as the sheep,
// above the wolf's ears, and are thicker than a step of 5 units per second in a frame of 0.2 s; everything
// that plays fits the map view (x -60..60, z -100..100).
TEST_F(LevelRulesTest, BoxesAndHeights)
{
    const Box sheep = TurningBox(Sheep());
    const Box wolf = TurningBox(Wolf());
    EXPECT_EQ(0.0, sheep.y0);
    EXPECT_EQ(0.0, wolf.y0);
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        for (const Box& g : level.grass)
        {
            EXPECT_EQ(0.0, g.y0);
            EXPECT_EQ(0.1, g.y1);
        }
        for (const Box& w : level.walls)
        {
            EXPECT_LE(w.y0, 0.0);
            EXPECT_GE(w.y1, 1.5 * sheep.y1);
            EXPECT_GT(w.y1, wolf.y1);
            EXPECT_GE(std::min(w.x1 - w.x0, w.z1 - w.z0), 1.0);
        }
        for (const std::vector<Box>* boxes : {&level.walls, &level.grass, &level.carrots})
        {
            for (const Box& b : *boxes)
                EXPECT_TRUE(b.x0 >= -60 && b.x1 <= 60 && b.z0 >= -100 && b.z1 <= 100);
        }
    }
}

// The sheep at (-5, 0, -10), the wolf at its level's start and at its place after a catch
// (-39, 0, -10, on both levels) stand clear of every wall, whichever way they face.
TEST_F(LevelRulesTest, StartPlacesAreClear)
{
    const Box sheep = TurningBox(Sheep());
    const Box wolf = TurningBox(Wolf());
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        EXPECT_FALSE(TouchesWall(level, At(sheep, level.sheepX, level.sheepZ)));
        EXPECT_FALSE(TouchesWall(level, At(wolf, level.wolfX, level.wolfZ)));
        EXPECT_FALSE(TouchesWall(level, At(wolf, -39.0, -10.0)));
    }
}

// Flood fill of the places the sheep can reach from its start, moving along x and z on a lattice of
// 0.25 units with its turning square clear of the walls; every grass and carrot box must touch the
// sheep at one of them.
TEST_F(LevelRulesTest, EveryGrassAndCarrotIsReachable)
{
    const Box sheep = TurningBox(Sheep());
    const double step = 0.25;
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        const int nx = static_cast<int>((level.summary.xMax - level.summary.xMin) / step) + 1;
        const int nz = static_cast<int>((level.summary.zMax - level.summary.zMin) / step) + 1;
        // Lattice point (i, j) sits at the start plus whole steps, so the start is on it.
        const int i0 = static_cast<int>(std::floor((level.sheepX - level.summary.xMin) / step));
        const int j0 = static_cast<int>(std::floor((level.sheepZ - level.summary.zMin) / step));
        auto x = [&](int i) { return level.sheepX + (i - i0) * step; };
        auto z = [&](int j) { return level.sheepZ + (j - j0) * step; };
        std::vector<char> state(static_cast<std::size_t>(nx) * nz, 0); // 0 unknown, 1 reached, 2 blocked
        std::vector<std::pair<int, int>> queue{{i0, j0}};
        ASSERT_FALSE(TouchesWall(level, At(sheep, x(i0), z(j0))));
        state[static_cast<std::size_t>(i0) * nz + j0] = 1;
        std::vector<std::pair<int, int>> reached;
        while (!queue.empty())
        {
            auto [i, j] = queue.back();
            queue.pop_back();
            reached.push_back({i, j});
            const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& m : moves)
            {
                const int a = i + m[0], b = j + m[1];
                if (a < 0 || b < 0 || a >= nx || b >= nz)
                    continue;
                char& s = state[static_cast<std::size_t>(a) * nz + b];
                if (s != 0)
                    continue;
                s = TouchesWall(level, At(sheep, x(a), z(b))) ? 2 : 1;
                if (s == 1)
                    queue.push_back({a, b});
            }
        }
        for (const std::vector<Box>* boxes : {&level.grass, &level.carrots})
        {
            for (const Box& target : *boxes)
            {
                const bool found = std::any_of(reached.begin(), reached.end(),
                                               [&](const std::pair<int, int>& p)
                                               { return Touch(At(sheep, x(p.first), z(p.second)), target); });
                EXPECT_TRUE(found) << "unreachable box at x " << target.x0 << ", z " << target.z0;
            }
        }
    }
}

// The wolf as the game moves it, on its own box: straight on at 5 units per second in frames of 1/60 s;
// at a wall a step of 1.5 back and, in the next frame instead of a move, a turn by +-90 degrees drawn
// from the game's generator. Over ten minutes it must never end a frame inside a wall after its step
// back, never leave the maze, and get around (reach most of the cells).
TEST_F(LevelRulesTest, WolfKeepsToTheCorridors)
{
    const Box wolfBox = TurningBox(Wolf());
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        std::uint32_t state = 1;
        auto rand = [&state]()
        {
            state = state * 214013u + 2531011u;
            return static_cast<int>((state >> 16) & 0x7fff);
        };
        double x = level.wolfX, z = level.wolfZ, heading = 0.0;
        bool mustTurn = false;
        int turnDirection = 1;
        std::set<std::pair<int, int>> cells;
        int stuckFrames = 0;
        const double dt = 1.0 / 60.0;
        for (int frame = 0; frame < 60 * 600; ++frame)
        {
            if (mustTurn)
            {
                heading += turnDirection ? 90.0 : -90.0;
                mustTurn = false;
            }
            else
            {
                turnDirection = rand() % 100 <= 50 ? 1 : 0;
                const double r = heading * 3.14159265358979323846 / 180.0;
                x += dt * 5.0 * std::sin(r);
                z += dt * 5.0 * -std::cos(r);
            }
            if (TouchesWall(level, At(wolfBox, x, z)))
            {
                const double r = heading * 3.14159265358979323846 / 180.0;
                x -= 1.5 * std::sin(r);
                z -= 1.5 * -std::cos(r);
                mustTurn = true;
                stuckFrames = TouchesWall(level, At(wolfBox, x, z)) ? stuckFrames + 1 : 0;
                ASSERT_LT(stuckFrames, 8) << "the wolf is stuck in a wall at x " << x << ", z " << z;
            }
            ASSERT_TRUE(x > level.summary.xMin && x < level.summary.xMax && z > level.summary.zMin &&
                        z < level.summary.zMax)
                << "the wolf left the maze at frame " << frame;
            cells.insert({static_cast<int>(std::floor(x / 8.5)), static_cast<int>(std::floor(z / 8.5))});
        }
        const int total = level.summary.cellRows * level.summary.cellColumns;
        EXPECT_GT(static_cast<int>(cells.size()), total / 4)
            << "the wolf reached " << cells.size() << " of " << total;
    }
}

// At most seven lights across a level, the sheep and the wolf (only the first seven are applied); none
// in the mine, which every drop imports again; point lights above the walls and over the maze so
// that their flares show from the follow camera.
TEST_F(LevelRulesTest, Lights)
{
    auto lightsOf = [](const fbxbuild::Scene& scene)
    {
        std::vector<const fbxbuild::Node*> lights;
        for (const fbxbuild::Node& node : scene.nodes)
        {
            if (node.light)
                lights.push_back(&node);
        }
        return lights;
    };
    EXPECT_TRUE(lightsOf(Mine()).empty());
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        const auto lights = lightsOf(level.scene);
        EXPECT_LE(lights.size() + lightsOf(Sheep()).size() + lightsOf(Wolf()).size(), 7u);
        EXPECT_EQ(level.summary.lights, static_cast<int>(lights.size()));
        int points = 0;
        for (const fbxbuild::Node* light : lights)
        {
            if (light->light->type != fbxbuild::LightType::Point)
                continue;
            ++points;
            const fbxbuild::Vec3& p = light->translation;
            EXPECT_GT(p.y, assetgen::kWallHeight + 5.0);
            EXPECT_TRUE(p.x > level.summary.xMin && p.x < level.summary.xMax && p.z > level.summary.zMin &&
                        p.z < level.summary.zMax);
        }
        EXPECT_GE(points, 3);
    }
}

// Level 2 is the larger level: more cells and more grass.
TEST_F(LevelRulesTest, SecondLevelIsLarger)
{
    ASSERT_EQ(2u, levels.size());
    EXPECT_GT(levels[1].summary.cellRows * levels[1].summary.cellColumns,
              levels[0].summary.cellRows * levels[0].summary.cellColumns);
    EXPECT_GT(levels[1].grass.size(), levels[0].grass.size());
}
