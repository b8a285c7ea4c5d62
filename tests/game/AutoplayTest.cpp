// Games played in-process with the real models and fixed steps of 1/60 s, keys fed through the
// callbacks as GLUT would: a loss to the wolf, and a mine that kills the wolf. No frame of them may
// raise a GL error; under the sanitizers the whole game to the loss must not leak.
#include "engine/Light.h"
#include "engine/ModelNode.h"
#include "engine/ParticleSystem.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/game/Autoplayer.h"
#include "tests/game/GameTestSupport.h"

#include <GL/freeglut.h>

#include <algorithm>

TEST_F(AutoplayTest, AutoplayerMeetsTheWolfUntilTheGameIsLost)
{
    Autoplayer player(game.get());
    int catches = 0;
    bool lost = player.Play(
        Autoplayer::Goal::MeetWolf,
        [&]
        {
            if (g_sheepCaught)
                ++catches;
            return g_lives == 0;
        },
        10 * kFramesPerMinute);
    ASSERT_TRUE(lost) << "lives left " << g_lives << " after " << player.Frames() << " frames";
    EXPECT_EQ(3, catches);
    // The frame of the third catch already shows the end: lists, lights and message.
    player.Frame();
    EXPECT_EQ("YOU LOST! Press ESC to exit.\n", g_message);
    EXPECT_TRUE(game->dynamicObjects.empty());
    EXPECT_TRUE(game->staticObjects.empty());
    EXPECT_TRUE(g_lights.empty());
    // It stays for good, the sheep can still be walked, and nothing changes the counters any more.
    int score = g_score;
    Vector4 before = game->sheep->GetPosition();
    KeyboardDown('w', 0, 0);
    player.Play(
        Autoplayer::Goal::StandStill, [] { return false; }, 5 * 60);
    KeyboardUp('w', 0, 0);
    EXPECT_NE(before.z, game->sheep->GetPosition().z);
    EXPECT_EQ("YOU LOST! Press ESC to exit.\n", g_message);
    EXPECT_EQ(0, g_lives);
    EXPECT_EQ(score, g_score);
    EXPECT_EQ(0, player.FramesWithGLError()) << "of " << player.Frames() << " frames";
}

// A carrot becomes a mine and the mine goes down in the wolf's path: a few units ahead of the place
// where the wolf starts again after a catch, facing -Z. Then the sheep lets itself be caught; the wolf,
// put back at its start, walks onto the mine (if it has not walked onto it before) and dies in its
// burst, and the next update takes the newest mine out of the world.
TEST_F(AutoplayTest, AutoplayerKillsTheWolfWithAMine)
{
    Autoplayer player(game.get());
    ASSERT_TRUE(player.Play(
        Autoplayer::Goal::TakeCarrot, [] { return g_mines > 0; }, 5 * kFramesPerMinute))
        << "no carrot picked up";
    const double mineX = -39.0;
    const double mineZ = -14.0;
    player.SetTarget(mineX, mineZ);
    ASSERT_TRUE(player.Play(
        Autoplayer::Goal::GoTo, [&] { return player.At(mineX, mineZ) || !g_wolfAlive; },
        5 * kFramesPerMinute))
        << "the sheep did not get to the wolf's start";
    ASSERT_TRUE(g_wolfAlive) << "the wolf met no mine yet";
    int mines = g_mines;
    player.DropMine();
    EXPECT_EQ(mines - 1, g_mines);
    ASSERT_EQ(typeid(StaticMine), typeid(*game->staticObjects.front()));
    GameObject* newestMine = game->staticObjects.front();
    size_t staticBefore = game->staticObjects.size();
    EXPECT_NEAR(mineZ, newestMine->GetPosition().z, 0.1);

    int livesBefore = g_lives;
    bool killed = player.Play(
        Autoplayer::Goal::MeetWolf, [] { return !g_wolfAlive; }, 5 * kFramesPerMinute);
    ASSERT_TRUE(killed) << "the wolf survived; lives " << g_lives;
    EXPECT_GE(g_lives, livesBefore - 1);
    // The frame of the hit: the flag for the Game is up and the burst runs at the wolf.
    EXPECT_TRUE(g_wolfOnMine);
    bool burning = false;
    for (const Particle& p : game->wolf->particles.particles)
        burning = burning || p.active;
    EXPECT_TRUE(burning);
    ASSERT_EQ(newestMine, game->staticObjects.front());
    player.Frame();
    EXPECT_FALSE(g_wolfOnMine);
    EXPECT_EQ(staticBefore - 1, game->staticObjects.size());
    EXPECT_EQ(game->staticObjects.end(),
              std::find(game->staticObjects.begin(), game->staticObjects.end(), newestMine));
    // The dead wolf is no longer drawn but walks on; the burst fades within two seconds of frames.
    Vector4 wolfBefore = game->wolf->GetPosition();
    player.Play(
        Autoplayer::Goal::StandStill, [] { return false; }, 2 * 60);
    Vector4 wolfAfter = game->wolf->GetPosition();
    EXPECT_NE(wolfBefore.x + wolfBefore.z, wolfAfter.x + wolfAfter.z);
    bool stillBurning = false;
    for (const Particle& p : game->wolf->particles.particles)
        stillBurning = stillBurning || p.active;
    EXPECT_FALSE(stillBurning);
    EXPECT_EQ(0, player.FramesWithGLError()) << "of " << player.Frames() << " frames";
}
