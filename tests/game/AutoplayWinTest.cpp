// A whole game played in-process with the real models and fixed steps of 1/60 s, keys fed through the
// callbacks as GLUT would: every grass of level 1, level 2, every grass of level 2, the win. No frame may
// raise a GL error. Some 20,000 drawn frames: too long for the sanitizer build, where the game to the
// loss and the level rules cover the same ownership.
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

TEST_F(AutoplayTest, AutoplayerEatsBothLevelsAndWins)
{
    Autoplayer player(game.get());
    StaticLabyrinth* levelOne = game->labyrinth;
    DynamicSheep* firstSheep = game->sheep;
    const size_t grassOne = GrassLeft(*game);
    ASSERT_GT(grassOne, 0u);

    // Level 1: every grass node eaten, one point each, until the level changes under the player.
    int bestScore = 0;
    bool levelTwo = player.Play(
        Autoplayer::Goal::EatGrass,
        [&]
        {
            bestScore = std::max(bestScore, g_score);
            return game->labyrinth != levelOne;
        },
        15 * kFramesPerMinute);
    ASSERT_TRUE(levelTwo) << "level 1 not finished: " << GrassLeft(*game) << " of " << grassOne
                          << " grass left, lives " << g_lives << ", after " << player.Frames() << " frames";
    EXPECT_FALSE(levelOne->model->HasChildWithPrefix(kGrassPrefix));
    // One point per grass node; the last one is scored in the frame that loads level 2, whose new sheep
    // starts the score again, so the player sees one point less than there was grass.
    EXPECT_EQ(static_cast<int>(grassOne) - 1, bestScore);
    EXPECT_EQ(kLevelTwoPlayed, g_level);
    EXPECT_NE(firstSheep, game->sheep);
    EXPECT_EQ(0, g_score);
    EXPECT_EQ(-5.0, game->sheep->GetPosition().x);
    EXPECT_EQ(-10.0, game->sheep->GetPosition().z);
    EXPECT_EQ(5.0, game->wolf->GetPosition().x);
    EXPECT_EQ(-10.0, game->wolf->GetPosition().z);
    ASSERT_EQ(2u, game->dynamicObjects.size());
    EXPECT_EQ(static_cast<GameObject*>(game->labyrinth), game->staticObjects.back());
    const size_t grassTwo = GrassLeft(*game);
    ASSERT_GT(grassTwo, 0u);

    // Level 2 to the win.
    bool won = player.Play(
        Autoplayer::Goal::EatGrass, [&] { return g_message.find("YOU WIN!") != std::string::npos; },
        20 * kFramesPerMinute);
    ASSERT_TRUE(won) << "level 2 not won: " << GrassLeft(*game) << " of " << grassTwo << " grass left, lives "
                     << g_lives << ", after " << player.Frames() << " frames";
    EXPECT_EQ("YOU WIN! Press ESC to exit!\n", g_message);
    EXPECT_EQ(kGameWon, g_level);
    EXPECT_EQ(static_cast<int>(grassTwo), g_score);
    EXPECT_GT(g_lives, 0);
    EXPECT_TRUE(game->dynamicObjects.empty());
    EXPECT_TRUE(game->staticObjects.empty());
    // The win message stays: it is shown afresh in every frame.
    player.Play(
        Autoplayer::Goal::StandStill, [] { return false; }, 3 * 60);
    EXPECT_EQ("YOU WIN! Press ESC to exit!\n", g_message);
    EXPECT_EQ(0, player.FramesWithGLError()) << "of " << player.Frames() << " frames";
}
