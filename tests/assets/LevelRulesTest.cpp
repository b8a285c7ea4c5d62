// The rules the labyrinths must keep for the game to work, checked on the committed model files as the
// game's own import makes them: node names and kinds, boxes and heights, clear start places, every
// grass and carrot reachable by the sheep, the lights, the map view's bounds, and what each mesh needs
// to be drawn as meant. (The wolf's walk through the corridors is played by the game itself, in
// tests/game.)
//
// Two boxes touch unless they are apart on an axis, as in the game: touching faces count.
#include "tests/assets/ImportedModel.h"
#include "tests/support/GLContext.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace
{

using Box = ImportedBox;

bool Touch(const Box& a, const Box& b)
{
    return !(a.x0 > b.x1 || a.x1 < b.x0 || a.y0 > b.y1 || a.y1 < b.y0 || a.z0 > b.z1 || a.z1 < b.z0);
}

bool StartsWith(const std::string& name, const char* prefix)
{
    return name.rfind(prefix, 0) == 0;
}

// The square a model sweeps while it turns in place at the origin, with its height: the sheep and the
// wolf only ever turn by 90 degrees on the spot, so any place where this is clear is one where they
// can face every way.
Box TurningBox(const ImportedModel& model)
{
    double reach = 0.0, y0 = 1e300, y1 = -1e300;
    for (const ImportedMesh& mesh : model.meshes)
    {
        const Box& b = mesh.box;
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
    ImportedModel model;
    std::vector<Box> walls, grass, carrots;
    Box bounds; // of the walls
    double sheepX, sheepZ, wolfX, wolfZ;
};

// The names the game opens them by.
const char* const kFiles[] = {"Models\\labyrinth_level_1.fbx", "Models\\labyrinth_level_2.fbx",
                              "Models\\schafprot.fbx", "Models\\wolfprot.fbx", "Models\\mine.fbx"};

class LevelRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Once for every run of the suite (--gtest_repeat runs it again).
        models.clear();
        levels.clear();
        if (!SharedContext()->Ok())
            return; // each test reports it
        for (const char* file : kFiles)
        {
            ImportedModel model;
            std::string error;
            ASSERT_TRUE(ImportModel(file, model, error)) << file << ": " << error;
            models.push_back(model);
        }
        const double wolfStarts[2][2] = {{-39.0, -10.0}, {5.0, -10.0}};
        for (int i = 0; i < 2; ++i)
        {
            Level level{i + 1,
                        models[i],
                        {},
                        {},
                        {},
                        {1e300, -1e300, 0, 0, 1e300, -1e300},
                        -5.0,
                        -10.0,
                        wolfStarts[i][0],
                        wolfStarts[i][1]};
            for (const ImportedMesh& mesh : level.model.meshes)
            {
                if (StartsWith(mesh.name, "mauer"))
                {
                    level.walls.push_back(mesh.box);
                    Box& b = level.bounds;
                    b = {std::min(b.x0, mesh.box.x0), std::max(b.x1, mesh.box.x1), 0, 0,
                         std::min(b.z0, mesh.box.z0), std::max(b.z1, mesh.box.z1)};
                }
                else if (StartsWith(mesh.name, "gras"))
                    level.grass.push_back(mesh.box);
                else if (StartsWith(mesh.name, "karotte"))
                    level.carrots.push_back(mesh.box);
            }
            levels.push_back(level);
        }
    }

    void SetUp() override { REQUIRE_GL(*SharedContext()); }

    static const ImportedModel& Sheep() { return models[2]; }
    static const ImportedModel& Wolf() { return models[3]; }
    static const ImportedModel& Mine() { return models[4]; }

    static bool TouchesWall(const Level& level, const Box& box)
    {
        return std::any_of(level.walls.begin(), level.walls.end(),
                           [&box](const Box& w) { return Touch(box, w); });
    }

    static std::vector<ImportedModel> models;
    static std::vector<Level> levels;
};

std::vector<ImportedModel> LevelRulesTest::models;
std::vector<Level> LevelRulesTest::levels;

} // namespace

// Node names: unique within each file (the import would drop a repeated one); in a labyrinth every
// mesh is a wall, grass, a carrot, or scenery kept strictly below y = 0 so that it can never be the
// first node a collision search finds.
TEST_F(LevelRulesTest, NamesAndScenery)
{
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        SCOPED_TRACE(kFiles[i]);
        EXPECT_EQ(0, models[i].droppedNames);
        EXPECT_FALSE(models[i].meshes.empty());
    }
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        int scenery = 0;
        for (const ImportedMesh& mesh : level.model.meshes)
        {
            if (StartsWith(mesh.name, "mauer") || StartsWith(mesh.name, "gras") ||
                StartsWith(mesh.name, "karotte"))
                continue;
            ++scenery;
            EXPECT_LT(mesh.box.y1, 0.0) << mesh.name << " could touch the sheep or the wolf";
        }
        EXPECT_GT(scenery, 0);
        EXPECT_GT(level.walls.size(), 20u);
        EXPECT_GT(level.grass.size(), 20u);
        EXPECT_GE(level.carrots.size(), 3u) << "a handful of carrots";
        EXPECT_LE(level.carrots.size(), 8u) << "a handful of carrots";
    }
}

// Every mesh is drawn as meant: a material with alpha 1 ("TransparencyFactor" 0), one normal per
// control point, and a texture with texture coordinates, so that nothing shows the material of the node
// drawn before it or an untextured colour.
TEST_F(LevelRulesTest, MeshesCarryWhatDrawingNeeds)
{
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        for (const ImportedMesh& mesh : models[i].meshes)
        {
            SCOPED_TRACE(std::string(kFiles[i]) + " " + mesh.name);
            EXPECT_TRUE(mesh.hasMaterial);
            EXPECT_EQ(1.0f, mesh.alpha);
            EXPECT_EQ(mesh.controlPoints, mesh.normals);
            EXPECT_GT(mesh.polygons, 0);
            if (mesh.textured)
            {
                EXPECT_GT(mesh.uvs, 0);
            }
        }
    }
}

// Grass lies from 0 to 0.1 (inside the sheep's height); walls stand half as high again as the sheep,
// above the wolf's ears, and are thicker than a step of 5 units per second in a frame of 0.2 s;
// everything that plays fits the map view (x -60..60, z -100..100).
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

// The boxes the game collides with, as recorded in tests/assets/collision_boxes.txt: every mesh of the
// sheep, the wolf and the mine (the search stops at the first pair that touches, so each part counts)
// and the walls, grass and carrots. A change to how the models look (detail, hidden faces, the floor)
// must leave them be; one that moves a box changes how the game plays and updates the file on purpose.
TEST_F(LevelRulesTest, CollisionBoxesAsRecorded)
{
    std::ifstream in(std::string(ASSET_SOURCE_DIR) + "/tests/assets/collision_boxes.txt");
    ASSERT_TRUE(in.good()) << "tests/assets/collision_boxes.txt is missing";
    std::map<std::pair<std::string, std::string>, Box> recorded;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string file, name;
        Box b{};
        ASSERT_TRUE(fields >> file >> name >> b.x0 >> b.x1 >> b.y0 >> b.y1 >> b.z0 >> b.z1) << line;
        recorded[{file, name}] = b;
    }
    ASSERT_GT(recorded.size(), 200u);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        for (const ImportedMesh& mesh : models[i].meshes)
        {
            if (i < 2 && !StartsWith(mesh.name, "mauer") && !StartsWith(mesh.name, "gras") &&
                !StartsWith(mesh.name, "karotte"))
                continue;
            const auto found = recorded.find({kFiles[i], mesh.name});
            if (found == recorded.end())
            {
                ADD_FAILURE() << kFiles[i] << " " << mesh.name << " is not recorded";
                continue;
            }
            ++checked;
            SCOPED_TRACE(std::string(kFiles[i]) + " " + mesh.name);
            const Box& want = found->second;
            const Box& got = mesh.box;
            EXPECT_NEAR(want.x0, got.x0, 1e-6);
            EXPECT_NEAR(want.x1, got.x1, 1e-6);
            EXPECT_NEAR(want.y0, got.y0, 1e-6);
            EXPECT_NEAR(want.y1, got.y1, 1e-6);
            EXPECT_NEAR(want.z0, got.z0, 1e-6);
            EXPECT_NEAR(want.z1, got.z1, 1e-6);
        }
    }
    EXPECT_EQ(recorded.size(), checked) << "recorded boxes whose node is gone";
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
        const Box& bounds = level.bounds;
        const int nx = static_cast<int>((bounds.x1 - bounds.x0) / step) + 1;
        const int nz = static_cast<int>((bounds.z1 - bounds.z0) / step) + 1;
        // Lattice point (i, j) sits at the start plus whole steps, so the start is on it.
        const int i0 = static_cast<int>(std::floor((level.sheepX - bounds.x0) / step));
        const int j0 = static_cast<int>(std::floor((level.sheepZ - bounds.z0) / step));
        auto x = [&](int i) { return level.sheepX + (i - i0) * step; };
        auto z = [&](int j) { return level.sheepZ + (j - j0) * step; };
        std::vector<char> state(static_cast<std::size_t>(nx) * nz, 0); // 0 unknown, 1 reached, 2 blocked
        ASSERT_FALSE(TouchesWall(level, At(sheep, x(i0), z(j0))));
        state[static_cast<std::size_t>(i0) * nz + j0] = 1;
        std::vector<std::pair<int, int>> queue{{i0, j0}};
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

// At most seven lights across a level, the sheep and the wolf (only the first seven are applied); none
// in the mine, which every drop imports again; point lights (type 0) above the walls and over the maze
// so that their flares show from the follow camera.
TEST_F(LevelRulesTest, Lights)
{
    EXPECT_TRUE(Mine().lights.empty());
    for (const Level& level : levels)
    {
        SCOPED_TRACE("level " + std::to_string(level.number));
        EXPECT_LE(level.model.lights.size() + Sheep().lights.size() + Wolf().lights.size(), 7u);
        int points = 0;
        for (const ImportedLight& light : level.model.lights)
        {
            EXPECT_TRUE(light.type == 0 || light.type == 1) << light.type; // point or directional
            if (light.type != 0)
                continue;
            ++points;
            EXPECT_GT(light.y, level.walls.front().y1 + 5.0);
            EXPECT_TRUE(light.x > level.bounds.x0 && light.x < level.bounds.x1 && light.z > level.bounds.z0 &&
                        light.z < level.bounds.z1);
        }
        EXPECT_GE(points, 3);
    }
}

// Level 2 is the larger level: more ground inside its walls and more grass.
TEST_F(LevelRulesTest, SecondLevelIsLarger)
{
    ASSERT_EQ(2u, levels.size());
    auto area = [](const Box& b) { return (b.x1 - b.x0) * (b.z1 - b.z0); };
    EXPECT_GT(area(levels[1].bounds), area(levels[0].bounds));
    EXPECT_GT(levels[1].grass.size(), levels[0].grass.size());
}
