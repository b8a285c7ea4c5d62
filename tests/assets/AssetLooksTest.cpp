// The models as a player sees them, drawn on an offscreen context with the game's lighting: the sheep
// white with a dark head, the wolf grey, the mine dark, carrots orange with green leaves, grass green,
// walls of light stone. Each frame is also saved as a PPM beside the test binary for a look.
#include "tests/assets/SceneRenderer.h"
#include "tests/support/GLContext.h"
#include "tools/assetgen/Assets.h"
#include "tools/assetgen/Labyrinth.h"
#include "tools/assetgen/MeshBuilder.h"
#include "tools/assetgen/Models.h"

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

// The follow camera of the game at the sheep's start: 10 behind, 15 above, looking 23 degrees down.
TEST_F(AssetLooksTest, LevelsFromTheFollowCameraAndTheMap)
{
    REQUIRE_GL(*context);
    for (int number : {1, 2})
    {
        SCOPED_TRACE("level " + std::to_string(number));
        const assetgen::LevelMap map = ReadLevel(number);
        const fbxbuild::Scene level = assetgen::BuildLabyrinth(map);
        const std::vector<LightSpec> lights = SceneRenderer::LightsOf(level);
        SceneRenderer renderer(kWidth, kHeight);
        const Vec3 sheepAt{map.sheepX, 0.0, map.sheepZ};
        const Vec3 eye = sheepAt + Vec3{0.0, 15.0, 10.0};
        renderer.Begin(eye, eye + Vec3{0.0, -0.42262, -1.0}, {0, 1, 0}, lights);
        renderer.Draw(level);
        renderer.Draw(assetgen::BuildSheep(), sheepAt, 0.0);
        renderer.Draw(assetgen::BuildWolf(), {map.wolfX, 0.0, map.wolfZ}, 0.0);
        renderer.SavePPM("look_level" + std::to_string(number) + "_follow.ppm");

        renderer.Begin({0.0, 70.0, 0.0}, {0.0, 69.0, 0.0}, {1, 0, 0}, lights);
        renderer.Draw(level);
        renderer.Draw(assetgen::BuildSheep(), sheepAt, 0.0);
        renderer.Draw(assetgen::BuildWolf(), {map.wolfX, 0.0, map.wolfZ}, 0.0);
        renderer.SavePPM("look_level" + std::to_string(number) + "_map.ppm");
    }
}
