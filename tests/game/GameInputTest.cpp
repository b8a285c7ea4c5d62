// Keys as the GLUT callbacks hand them over: held-key flags, turns, ESC and the function keys with
// their messages and the GL state they switch.
#include "engine/common.h"
#include "game/DynamicSheep.h"
#include "tests/game/GameTestSupport.h"

#include <GL/freeglut.h>

#include <functional>

TEST_F(GameTest, HeldKeyFlagsFollowTheLowerCaseKeys)
{
    struct Row
    {
        const char* name;
        const char* downs; // key-downs, then a frame begins, then
        const char* ups;   // key-ups, through the callbacks; then the next frame begins
        bool walk, mine, map;
    };
    // clang-format off
    const Row rows[] = {
        {"w held",                    "w",   "",    true,  false, false},
        {"w pressed and let go",      "w",   "w",   false, false, false},
        {"e and m held",              "em",  "",    false, true,  true},
        {"upper case does nothing",   "WEM", "",    false, false, false},
        {"up as W leaves w held",     "w",   "W",   true,  false, false},
        {"a and d are not held keys", "ad",  "ad",  false, false, false},
        {"each key lets go its own",  "wem", "e",   true,  false, true},
        {"other keys ignored",        "xq1 ", "",   false, false, false},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        game->walkKeyHeld = game->mineKeyHeld = game->mapViewKeyHeld = false;
        for (const char* k = row.downs; *k; ++k)
            KeyboardDown(static_cast<unsigned char>(*k), 0, 0);
        ReleaseKeys();
        for (const char* k = row.ups; *k; ++k)
            KeyboardUp(static_cast<unsigned char>(*k), 0, 0);
        ReleaseKeys();
        EXPECT_EQ(row.walk, game->walkKeyHeld);
        EXPECT_EQ(row.mine, game->mineKeyHeld);
        EXPECT_EQ(row.map, game->mapViewKeyHeld);
    }
}

// 'a' and 'd' turn the sheep at once by 90 degrees, keeping the sign; 'A' and 'D' do nothing. Also
// in the map view and while the sheep stands still.
TEST_F(GameTest, TurnKeys)
{
    // Each row sets a start angle, feeds lower- or upper-case keys one at a time and checks the
    // angle after each one.
    struct Row
    {
        const char* name;
        double start;
        const char* keys;
        std::vector<double> angles; // after each key
    };
    // The wrap keeps the sign of the turn. Right from 300 gives 390, which is read as 30. Left
    // from -270 gives -360, which is read as 0. Four right turns from 0 reach 360, which is read
    // as 0.
    const Row rows[] = {
        {"four right turns", 0.0, "dddd", {90.0, 180.0, 270.0, 0.0}},
        {"left from 0 stays negative", 0.0, "aa", {-90.0, -180.0}},
        {"right from 300", 300.0, "d", {30.0}},
        {"left from -270", -270.0, "a", {0.0}},
        {"upper case ignored", 0.0, "AD", {0.0, 0.0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        game->sheep->SetAngle(row.start);
        // The map-view flag stays set for every row. The turns must still happen in map view, and
        // the game is not rebuilt between rows.
        game->mapViewKeyHeld = true;
        for (size_t i = 0; row.keys[i]; ++i)
        {
            KeyboardDown(static_cast<unsigned char>(row.keys[i]), 0, 0);
            EXPECT_EQ(row.angles[i], game->sheep->GetAngle()) << "after key " << i;
        }
        // A key-up for 'd' followed by a frame boundary must leave the angle where the last
        // key-down put it.
        KeyboardUp('d', 0, 0);
        ReleaseKeys();
        EXPECT_EQ(row.angles.back(), game->sheep->GetAngle()) << "a key-up turns nothing";
    }
}

TEST_F(GameTest, EscapeEndsTheProgramWithStatusZero)
{
    // This is a death test: the ESC key-down runs in a child process, which must exit with status
    // 0. The empty pattern accepts any output.
    EXPECT_EXIT(KeyboardDown(27, 0, 0), testing::ExitedWithCode(0), "");
}

TEST_F(GameTest, FunctionKeys)
{
    // This reads the front-face polygon mode back from the current GL context, so the test checks
    // the real GL state as well as the game's flag.
    auto polygonMode = []
    {
        GLint mode[2];
        glGetIntegerv(GL_POLYGON_MODE, mode);
        return mode[0];
    };
    struct Row
    {
        const char* name;
        std::vector<int> keys;
        const char* messages;
        // This runs after the row's keys have been pressed and checks the flags and GL state those
        // keys should leave.
        std::function<void()> check;
    };
    const Row rows[] = {
        {"F2 toggles the frame rate silently", {GLUT_KEY_F2}, "", [&] { EXPECT_TRUE(game->showFps); }},
        {"F2 twice", {GLUT_KEY_F2, GLUT_KEY_F2}, "", [&] { EXPECT_FALSE(game->showFps); }},
        {"F3 outlines",
         {GLUT_KEY_F3},
         "Wireframe Mode\n",
         [&]
         {
             EXPECT_TRUE(g_wireframe);
             EXPECT_EQ(GL_LINE, polygonMode());
         }},
        {"F3 twice fills again",
         {GLUT_KEY_F3, GLUT_KEY_F3},
         "Wireframe Mode\nPolygon Mode\n",
         [&]
         {
             EXPECT_FALSE(g_wireframe);
             EXPECT_EQ(GL_FILL, polygonMode());
         }},
        {"F4 nearest",
         {GLUT_KEY_F4},
         "TEXTURE_MIN_FILTER changed to NEAREST NEIGHBOUR\nTEXTURE_MAG_FILTER changed to NEAREST NEIGHBOUR\n",
         [&]
         {
             EXPECT_EQ(GL_NEAREST, g_minFilter);
             EXPECT_EQ(GL_NEAREST, g_magFilter);
         }},
        {"F4 twice back to linear",
         {GLUT_KEY_F4, GLUT_KEY_F4},
         "TEXTURE_MIN_FILTER changed to NEAREST NEIGHBOUR\nTEXTURE_MAG_FILTER changed to NEAREST NEIGHBOUR\n"
         "TEXTURE_MIN_FILTER changed to BILINEAR\nTEXTURE_MAG_FILTER changed to BILINEAR\n",
         [&]
         {
             EXPECT_EQ(GL_LINEAR, g_minFilter);
             EXPECT_EQ(GL_LINEAR, g_magFilter);
         }},
        {"F8 culling off",
         {GLUT_KEY_F8},
         "View Frustum Culling disabled\n",
         [&] { EXPECT_FALSE(g_frustumCulling); }},
        {"F8 twice",
         {GLUT_KEY_F8, GLUT_KEY_F8},
         "View Frustum Culling disabled\nView Frustum Culling enabled\n",
         [&] { EXPECT_TRUE(g_frustumCulling); }},
        {"F9 blending off",
         {GLUT_KEY_F9},
         "Blending disabled\n",
         [&]
         {
             EXPECT_TRUE(g_blendingOff);
             EXPECT_FALSE(glIsEnabled(GL_BLEND));
         }},
        {"F9 twice",
         {GLUT_KEY_F9, GLUT_KEY_F9},
         "Blending disabled\nBlending enabled\n",
         [&]
         {
             EXPECT_FALSE(g_blendingOff);
             EXPECT_TRUE(glIsEnabled(GL_BLEND));
         }},
        {"keys that do nothing",
         {GLUT_KEY_F1, GLUT_KEY_F5, GLUT_KEY_F6, GLUT_KEY_F7, GLUT_KEY_F10, GLUT_KEY_F11, GLUT_KEY_F12,
          GLUT_KEY_LEFT, GLUT_KEY_UP, GLUT_KEY_HOME, 112},
         "",
         [&]
         {
             EXPECT_FALSE(game->showFps || g_wireframe || g_blendingOff);
             EXPECT_TRUE(g_frustumCulling);
             EXPECT_EQ(GL_LINEAR, g_minFilter);
             EXPECT_EQ(GL_FILL, polygonMode());
             EXPECT_TRUE(glIsEnabled(GL_BLEND));
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets a new game, so every toggle starts from the reset values: culling on,
        // linear filters, fill mode and blending enabled. If no game can be built, the whole test
        // ends here.
        if (!FreshGame())
            return;
        g_messageAge = 1.0;
        for (int key : row.keys)
            SpecialDown(key, 0, 0);
        // Messages from several keys pressed before a frame are appended in order. For example, F3
        // twice yields "Wireframe Mode\n" followed by "Polygon Mode\n".
        EXPECT_EQ(row.messages, g_message);
        EXPECT_EQ(*row.messages ? 0.0 : 1.0, g_messageAge);
        row.check();
        // A special-key release must not add a message or clear the existing one.
        SpecialUp(GLUT_KEY_F3, 0, 0); // registered, does nothing
        EXPECT_EQ(row.messages, g_message);
    }
}
