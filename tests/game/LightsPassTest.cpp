// The lights pass applies the first seven entries of the light list and switches the rest of
// GL_LIGHT0..GL_LIGHT6 off; GL_LIGHT7 is never touched. And the number formatting of the overlay.
#include "engine/Light.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/TempFolder.h"

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// A game whose labyrinths, sheep and wolf are each one light, told apart by x: 1 the labyrinth of level 1,
// 2 that of level 2, 3 the sheep, 4 the wolf. The game opens its files by relative name, so a working
// folder holds them under its names, beside the game's own Textures for the flare and particle images.
class LampModelsTest : public GameTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Ok());
        root = folder.Path();
        const std::filesystem::path source(MAZE_SOURCE_DIR);
        const std::filesystem::path data = source / "tests" / "data" / "game";
        std::filesystem::create_directory(root / "Models");
        const char* files[][2] = {{"lamp_labyrinth_1_ascii.fbx", "labyrinth_level_1.fbx"},
                                  {"lamp_labyrinth_2_ascii.fbx", "labyrinth_level_2.fbx"},
                                  {"lamp_sheep_ascii.fbx", "schafprot.fbx"},
                                  {"lamp_wolf_ascii.fbx", "wolfprot.fbx"}};
        for (const auto& file : files)
            std::filesystem::copy_file(data / file[0], root / "Models" / file[1]);
        std::filesystem::create_directory_symlink(source / "Textures", root / "Textures");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        GameTest::SetUp();
    }

    void TearDown() override
    {
        GameTest::TearDown();
        if (!previous.empty())
            std::filesystem::current_path(previous);
    }

    static std::vector<float> ListedLights()
    {
        std::vector<float> xs;
        for (const Light* light : g_lights)
            xs.push_back(light->position[0]);
        return xs;
    }

    TempFolder folder{"lamp_models_"};
    std::filesystem::path root;
    std::filesystem::path previous;
};
} // namespace

// A level lists the labyrinth's lights, then the sheep's, then the wolf's, and the lights pass hands them
// to GL_LIGHT0 onwards in that order; the next level replaces the labyrinth's and lists the others again.
TEST_F(LampModelsTest, LightsListedInTheOrderTheLevelLoadsItsModels)
{
    EXPECT_EQ((std::vector<float>{1, 3, 4}), ListedLights());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity(); // light positions read back as given
    game->ApplyLights();
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(i < 3, glIsEnabled(GL_LIGHT0 + i) == GL_TRUE);
        GLfloat position[4] = {};
        glGetLightfv(GL_LIGHT0 + i, GL_POSITION, position);
        if (i < 3)
        {
            EXPECT_EQ(ListedLights()[i], position[0]);
        }
    }

    game->CheckGameState(); // this labyrinth has no grass: level 2 follows
    EXPECT_EQ(kLevelTwoPlayed, g_level);
    EXPECT_EQ((std::vector<float>{2, 3, 4}), ListedLights());
}

TEST_F(GameTest, ApplyLightsUsesTheFirstSevenOnly)
{
    struct Row
    {
        const char* name;
        int lights;
        bool light7Before;
    };
    const Row rows[] = {{"no light", 0, true},
                        {"three", 3, false},
                        {"seven", 7, true},
                        {"ten", 10, false},
                        {"ten, 7 on", 10, true}};
    std::vector<std::unique_ptr<Light>> made;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        g_lights.clear();
        for (int i = 0; i < row.lights; ++i)
        {
            // Directional: no lens flare, so only the light state is under test.
            made.emplace_back(new Light(float(i), 10.0f, 0.0f));
            g_lights.push_back(made.back().get());
        }
        for (int i = 0; i < 7; ++i)
            glEnable(GL_LIGHT0 + i);
        if (row.light7Before)
            glEnable(GL_LIGHT7);
        else
            glDisable(GL_LIGHT7);

        game->ApplyLights();

        for (int i = 0; i < 7; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(i < row.lights, glIsEnabled(GL_LIGHT0 + i) == GL_TRUE);
            if (i < row.lights)
            {
                // Entry i went to GL_LIGHT0 + i: its position, taken through the identity modelview.
                GLfloat position[4];
                glGetLightfv(GL_LIGHT0 + i, GL_POSITION, position);
                EXPECT_FLOAT_EQ(float(i), position[0]);
            }
        }
        EXPECT_EQ(row.light7Before, glIsEnabled(GL_LIGHT7) == GL_TRUE);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
    g_lights.clear();
}

TEST(ToStringTest, FixedPointWithTheGivenDecimals)
{
    struct Row
    {
        int precision;
        double value;
        const char* text;
    };
    const Row rows[] = {{0, 12, "12"},         {2, 59.941, "59.94"}, {2, 50.0, "50.00"}, {0, -3, "-3"},
                        {2, 1.0 / 0.0, "inf"}, {0, 0, "0"},          {1, 0.05, "0.1"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.text, ToString(row.precision, row.value));
    }
}
