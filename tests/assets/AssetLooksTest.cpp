// The models as a player sees them, drawn on an offscreen context with the game's lighting: the sheep
// white with a dark head, the wolf grey, the mine dark, carrots orange with green leaves, grass green,
// walls of light stone. Each frame is also saved as a PPM beside the test binary for a look.
#include "tests/assets/SceneRenderer.h"
#include "tests/support/GLContext.h"
#include "tools/assetgen/Assets.h"
#include "tools/assetgen/Labyrinth.h"
#include "tools/assetgen/MeshBuilder.h"
#include "tools/assetgen/Models.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using assetgen::RGB;
using fbxbuild::Vec3;
using assetgen::operator+;
using assetgen::operator*;

namespace
{

assetgen::LevelMap ReadLevel(int number)
{
    std::ifstream in(std::string(ASSET_SOURCE_DIR) + "/" + assetgen::LevelSources()[number - 1].mapPath);
    std::ostringstream text;
    text << in.rdbuf();
    assetgen::LevelMap level;
    std::string error;
    EXPECT_TRUE(assetgen::ParseLevel(text.str(), level, error)) << error;
    return level;
}

double Brightness(const RGB& c)
{
    return (c.r + c.g + c.b) / 3.0;
}

double Saturation(const RGB& c)
{
    double hi = std::max({c.r, c.g, c.b});
    double lo = std::min({c.r, c.g, c.b});
    return hi - lo;
}

std::string Show(const RGB& c)
{
    std::ostringstream out;
    out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    return out.str();
}

constexpr int kWidth = 640;
constexpr int kHeight = 384;

// One context, kept until the process ends on purpose: tearing it down unloads the Mesa driver, and
// the few bytes llvmpipe keeps then show up in the sanitizer's leak report without a module to
// suppress them by.
class AssetLooksTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!context)
            context = new GLContext(kWidth, kHeight);
    }
    static GLContext* context;
};

GLContext* AssetLooksTest::context = nullptr;

} // namespace

TEST_F(AssetLooksTest, CreaturesCloseUp)
{
    REQUIRE_GL(*context);
    const fbxbuild::Scene level = assetgen::BuildLabyrinth(ReadLevel(1));
    const std::vector<LightSpec> lights = SceneRenderer::LightsOf(level);
    SceneRenderer renderer(kWidth, kHeight);

    // The sheep at its start, seen from the front left, a little above.
    const Vec3 sheepAt{-5.0, 0.0, -10.0};
    renderer.Begin(sheepAt + Vec3{-1.6, 1.7, -2.2} * 1.3, sheepAt + Vec3{0.0, 0.75, -0.1} * 1.3, {0, 1, 0},
                   lights);
    renderer.Draw(level);
    renderer.Draw(assetgen::BuildSheep(), sheepAt, 0.0);
    renderer.SavePPM("look_sheep.ppm");
    const RGB wool = renderer.MeanAround(sheepAt + Vec3{-0.3, 1.2, 0.2} * 1.3, 3);
    const RGB face = renderer.MeanAround(sheepAt + Vec3{-0.1, 1.02, -1.0} * 1.3, 1);
    const RGB leg = renderer.MeanAround(sheepAt + Vec3{-0.33, 0.3, -0.42} * 1.3, 1);
    EXPECT_GT(Brightness(wool), 0.7) << "wool " << Show(wool);
    EXPECT_LT(Saturation(wool), 0.15) << "wool " << Show(wool);
    EXPECT_LT(Brightness(face), 0.3) << "face " << Show(face);
    EXPECT_LT(Brightness(leg), 0.3) << "leg " << Show(leg);

    const Vec3 wolfAt{-39.0, 0.0, -10.0};
    renderer.Begin(wolfAt + Vec3{-2.2, 2.0, -2.6} * 1.2, wolfAt + Vec3{0.0, 0.9, -0.1} * 1.2, {0, 1, 0},
                   lights);
    renderer.Draw(level);
    renderer.Draw(assetgen::BuildWolf(), wolfAt, 0.0);
    renderer.SavePPM("look_wolf.ppm");
    const RGB fur = renderer.MeanAround(wolfAt + Vec3{-0.1, 1.3, 0.3} * 1.2, 3);
    EXPECT_GT(Brightness(fur), 0.25) << "fur " << Show(fur);
    EXPECT_LT(Brightness(fur), 0.7) << "fur " << Show(fur);
    EXPECT_LT(Saturation(fur), 0.12) << "fur " << Show(fur);

    const Vec3 mineAt{-5.0, 0.0, -10.0};
    renderer.Begin(mineAt + Vec3{-0.9, 1.0, -1.2} * 1.2, mineAt + Vec3{0.0, 0.3, 0.0} * 1.2, {0, 1, 0},
                   lights);
    renderer.Draw(level);
    renderer.Draw(assetgen::BuildMine(), mineAt, 0.0);
    renderer.SavePPM("look_mine.ppm");
    const RGB shell = renderer.MeanAround(mineAt + Vec3{-0.15, 0.45, -0.25} * 1.2, 2);
    EXPECT_LT(Brightness(shell), 0.35) << "shell " << Show(shell);
}

namespace
{
// What one part adds to a picture: the pixels that differ from the same picture drawn without it, and
// their mean colour in the picture with it.
struct Sight
{
    int pixels = 0;
    RGB mean;
    int orange = 0; // pixels of a carrot's orange: red well above green, little blue
};

bool Orange(const RGB& c)
{
    return c.r > 0.35 && c.r > 1.3 * c.g && c.b < 0.5 * c.g;
}

Sight Difference(const std::vector<unsigned char>& with, const std::vector<unsigned char>& without)
{
    Sight sight;
    RGB sum;
    for (std::size_t i = 0; i + 2 < with.size(); i += 3)
    {
        if (with[i] == without[i] && with[i + 1] == without[i + 1] && with[i + 2] == without[i + 2])
            continue;
        ++sight.pixels;
        const RGB c{with[i] / 255.0, with[i + 1] / 255.0, with[i + 2] / 255.0};
        sum = sum + c;
        sight.orange += Orange(c) ? 1 : 0;
    }
    if (sight.pixels > 0)
        sight.mean = sum * (1.0 / sight.pixels);
    return sight;
}

// The scene without the nodes whose names begin with prefix.
fbxbuild::Scene Without(fbxbuild::Scene scene, const std::string& prefix)
{
    auto& nodes = scene.nodes;
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [&prefix](const fbxbuild::Node& n) { return n.name.rfind(prefix, 0) == 0; }),
                nodes.end());
    return scene;
}

std::string Show(const Sight& s)
{
    return std::to_string(s.pixels) + " pixels of mean colour " + Show(s.mean) + ", " +
           std::to_string(s.orange) + " orange";
}
} // namespace

// The start of each level as the player sees it: from the follow camera (10 behind the sheep, 15 above,
// looking 25 degrees down) the sheep shows white and at least one carrot orange, and the wolf grey where
// its start lies in that view; from the map camera (70 above the middle) the maze shows its light stone
// walls with the sheep and the wolf in it. Each part is found as what drawing it changes in the picture.
// The frames are also saved as PPM files beside the test binary for a look.
TEST_F(AssetLooksTest, LevelsFromTheFollowCameraAndTheMap)
{
    REQUIRE_GL(*context);
    struct Row
    {
        int number;
        bool wolfInFollowView; // level 1's wolf starts 34 units to the sheep's left, out of sight
    };
    for (const Row& row : {Row{1, false}, Row{2, true}})
    {
        SCOPED_TRACE("level " + std::to_string(row.number));
        const assetgen::LevelMap map = ReadLevel(row.number);
        const fbxbuild::Scene level = assetgen::BuildLabyrinth(map);
        const fbxbuild::Scene sheep = assetgen::BuildSheep();
        const fbxbuild::Scene wolf = assetgen::BuildWolf();
        const std::vector<LightSpec> lights = SceneRenderer::LightsOf(level);
        SceneRenderer renderer(kWidth, kHeight);
        const Vec3 sheepAt{map.sheepX, 0.0, map.sheepZ};
        const Vec3 wolfAt{map.wolfX, 0.0, map.wolfZ};
        // The picture with a level scene, and with the sheep and the wolf where asked.
        auto picture = [&](const Vec3& eye, const Vec3& centre, const Vec3& up, const fbxbuild::Scene& maze,
                           bool withSheep, bool withWolf, const std::string& save = "")
        {
            renderer.Begin(eye, centre, up, lights);
            renderer.Draw(maze);
            if (withSheep)
                renderer.Draw(sheep, sheepAt, 0.0);
            if (withWolf)
                renderer.Draw(wolf, wolfAt, 0.0);
            if (!save.empty())
                renderer.SavePPM(save);
            return renderer.Frame();
        };

        const Vec3 eye = sheepAt + Vec3{0.0, 15.0, 10.0};
        const Vec3 centre = eye + Vec3{0.0, -0.42262, -1.0};
        const Vec3 up{0, 1, 0};
        const std::string name = "look_level" + std::to_string(row.number);
        const auto follow = picture(eye, centre, up, level, true, true, name + "_follow.ppm");
        const Sight followSheep = Difference(follow, picture(eye, centre, up, level, false, true));
        const Sight followWolf = Difference(follow, picture(eye, centre, up, level, true, false));
        const Sight followCarrots =
            Difference(follow, picture(eye, centre, up, Without(level, "karotte"), true, true));

        const Vec3 mapEye{0.0, 70.0, 0.0};
        const Vec3 mapCentre{0.0, 69.0, 0.0};
        const Vec3 mapUp{1, 0, 0};
        const auto top = picture(mapEye, mapCentre, mapUp, level, true, true, name + "_map.ppm");
        const Sight mapWalls =
            Difference(top, picture(mapEye, mapCentre, mapUp, Without(level, "mauer"), true, true));
        const Sight mapSheep = Difference(top, picture(mapEye, mapCentre, mapUp, level, false, true));
        const Sight mapWolf = Difference(top, picture(mapEye, mapCentre, mapUp, level, true, false));

        EXPECT_GE(followSheep.pixels, 200) << "sheep " << Show(followSheep);
        EXPECT_GT(Brightness(followSheep.mean), 0.6) << "sheep " << Show(followSheep);
        EXPECT_LT(Saturation(followSheep.mean), 0.15) << "sheep " << Show(followSheep);
        if (row.wolfInFollowView)
        {
            EXPECT_GE(followWolf.pixels, 200) << "wolf " << Show(followWolf);
            EXPECT_GT(Brightness(followWolf.mean), 0.35) << "wolf " << Show(followWolf);
            EXPECT_LT(Brightness(followWolf.mean), Brightness(followSheep.mean) - 0.1)
                << "wolf " << Show(followWolf);
            EXPECT_LT(Saturation(followWolf.mean), 0.12) << "wolf " << Show(followWolf);
        }
        EXPECT_GE(followCarrots.orange, 2) << "carrots " << Show(followCarrots);

        EXPECT_GE(mapWalls.pixels, 10000) << "walls " << Show(mapWalls);
        EXPECT_GT(Brightness(mapWalls.mean), 0.4) << "walls " << Show(mapWalls);
        EXPECT_LT(Saturation(mapWalls.mean), 0.15) << "walls " << Show(mapWalls);
        EXPECT_GE(mapSheep.pixels, 8) << "sheep " << Show(mapSheep);
        EXPECT_GT(Brightness(mapSheep.mean), 0.6) << "sheep " << Show(mapSheep);
        EXPECT_GE(mapWolf.pixels, 8) << "wolf " << Show(mapWolf);
        EXPECT_GT(Brightness(mapWolf.mean), 0.35) << "wolf " << Show(mapWolf);
        EXPECT_LT(Brightness(mapWolf.mean), Brightness(mapSheep.mean) - 0.1) << "wolf " << Show(mapWolf);
    }
}
