// The lights pass applies the first seven entries of the light list and switches the rest of
// GL_LIGHT0..GL_LIGHT6 off; GL_LIGHT7 is never touched. And the number formatting of the overlay.
#include "engine/Light.h"
#include "tests/game/GameTestSupport.h"

#include <GL/gl.h>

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
