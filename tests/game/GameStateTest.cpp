// The Game's construction, the game-state check (lost, won, level 2) and the level numbers that make
// level 1 lead to level 2 and level 2 to the win.
#include "engine/Light.h"
#include "engine/ModelNode.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "tests/game/GameTestSupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <functional>

namespace
{
void ExpectAt(const Vector4& expected, const Vector4& actual)
{
    EXPECT_DOUBLE_EQ(expected.x, actual.x);
    EXPECT_DOUBLE_EQ(expected.y, actual.y);
    EXPECT_DOUBLE_EQ(expected.z, actual.z);
    EXPECT_DOUBLE_EQ(expected.w, actual.w);
}

// A freshly loaded level: the sheep and then the wolf are the moving objects, the labyrinth the only
// fixed one, the sheep at its start and the wolf at wolfStart.
void ExpectLevelLoaded(const Game& game, const Vector4& wolfStart)
{
    ASSERT_EQ(2u, game.dynamicObjects.size());
    EXPECT_EQ(static_cast<DynamicObject*>(game.sheep), game.dynamicObjects[0]);
    EXPECT_EQ(static_cast<DynamicObject*>(game.wolf), game.dynamicObjects[1]);
    ASSERT_EQ(1u, game.staticObjects.size());
    EXPECT_EQ(static_cast<GameObject*>(game.labyrinth), game.staticObjects[0]);
    ExpectAt(Vector4(-5.0, 0.0, -10.0, 1.0), game.sheep->GetPosition());
    ExpectAt(wolfStart, game.wolf->GetPosition());
}

void EatAllGrass(Game& game)
{
    for (ModelNode* grass : ChildrenWithPrefix(game.labyrinth->model.get(), kGrassPrefix))
        game.labyrinth->RemoveGrass(grass);
    ASSERT_FALSE(game.labyrinth->model->HasChildWithPrefix(kGrassPrefix));
}

std::vector<const float*> LightPositions()
{
    std::vector<const float*> positions;
    for (Light* light : g_lights)
        positions.push_back(light->position);
    return positions;
}
} // namespace

TEST_F(GameTest, ConstructionLoadsLevel1)
{
    ASSERT_NO_FATAL_FAILURE(ExpectLevelLoaded(*game, Vector4(-39.0, 0.0, -10.0, 1.0)));
    EXPECT_EQ(0.0, game->sheep->GetAngle());
    EXPECT_EQ(0.0, game->wolf->GetAngle());
    EXPECT_EQ(5.0, game->sheep->speed);
    EXPECT_EQ(5.0, game->wolf->speed);
    EXPECT_TRUE(game->labyrinth->model->HasChildWithPrefix(kGrassPrefix));
    EXPECT_EQ(kLevelOnePlayed, g_level);
    EXPECT_FALSE(game->walkKeyHeld || game->mineKeyHeld || game->mapViewKeyHeld || game->showFps);

    // The Game's own light: directional from (0, 100, 10), never in the light list.
    ASSERT_NE(nullptr, game->defaultLight);
    EXPECT_EQ(Light::kDirectional, game->defaultLight->type);
    EXPECT_EQ(100.0f, game->defaultLight->position[1]);
    EXPECT_EQ(0.0f, game->defaultLight->position[3]);
    EXPECT_EQ(g_lights.end(), std::find(g_lights.begin(), g_lights.end(), game->defaultLight.get()));

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(0.1f, clear[0]);
    EXPECT_FLOAT_EQ(0.1f, clear[1]);
    EXPECT_FLOAT_EQ(0.2f, clear[2]);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(0.4f, ambient[0]);
    EXPECT_FLOAT_EQ(0.4f, ambient[2]);
}

// The light list holds the labyrinth's, then the sheep's, then the wolf's scene lights, in import
// order: importing the three files again, one by one, appends the same lights in the same order.
TEST_F(GameTest, LightListHoldsTheLevelsSceneLightsInImportOrder)
{
    std::vector<float> expected;
    for (const float* p : LightPositions())
        expected.insert(expected.end(), p, p + 4);
    g_lights.clear();
    StaticLabyrinth labyrinth("Models\\labyrinth_level_1.fbx");
    DynamicSheep sheep(Vector4(-5.0, 0.0, -10.0, 1.0), 0.0, 5.0);
    DynamicEnemy wolf(Vector4(-39.0, 0.0, -10.0, 1.0), 0.0, 5.0);
    std::vector<float> again;
    for (const float* p : LightPositions())
        again.insert(again.end(), p, p + 4);
    EXPECT_EQ(expected, again);
    EXPECT_GT(expected.size(), 0u) << "level 1 should light its maze";
}

// The check in its order: lost, then won (which ends it), then grass, then the level-1 test.
TEST_F(GameTest, CheckGameStateCases)
{
    struct Row
    {
        const char* name;
        int lives;
        int level;
        bool eatAllGrass;
        const char* message; // the message area after the check
        bool listsEmpty;
        bool levelTwoLoaded;
        int levelAfter;
    };
    // clang-format off
    const Row rows[] = {
        {"grass left on level 1", 3, kLevelOnePlayed, false, "F3\n", false, false, kLevelOnePlayed},
        {"lost", 0, kLevelOnePlayed, false, "YOU LOST! Press ESC to exit.\n", true, false, kLevelOnePlayed},
        {"won", 3, kGameWon, false, "YOU WIN! Press ESC to exit!\n", true, false, kGameWon},
        {"lost and won in one frame", 0, kGameWon, false, "YOU WIN! Press ESC to exit!\n", true, false, kGameWon},
        {"level 1 without grass", 2, kLevelOnePlayed, true, "F3\n", false, true, kLevelTwoPlayed},
        {"level 2 without grass", 3, kLevelTwoPlayed, true, "F3\n", false, false, kGameWon},
        {"lost on level 1 with its last grass", 0, kLevelOnePlayed, true, "YOU LOST! Press ESC to exit.\n", false, true, kLevelTwoPlayed},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        if (!game)
            return;
        if (row.eatAllGrass)
            EatAllGrass(*game);
        g_lives = row.lives;
        g_level = row.level;
        g_score = 7;
        g_mines = 2;
        ShowMessage("F3");
        g_messageAge = 1.5;
        DynamicSheep* sheep = game->sheep;
        StaticLabyrinth* labyrinth = game->labyrinth;
        DynamicEnemy* wolf = game->wolf;
        size_t lights = g_lights.size();

        game->CheckGameState();

        EXPECT_EQ(row.message, g_message);
        EXPECT_EQ(std::string(row.message) == "F3\n" ? 1.5 : 0.0, g_messageAge);
        EXPECT_EQ(row.levelAfter, g_level);
        EXPECT_EQ(row.lives, g_lives);
        EXPECT_EQ(2, g_mines);
        if (row.listsEmpty)
        {
            EXPECT_TRUE(game->dynamicObjects.empty());
            EXPECT_TRUE(game->staticObjects.empty());
            EXPECT_TRUE(g_lights.empty());
            // The pointers stay: the camera keeps following the sheep after the end.
            EXPECT_EQ(sheep, game->sheep);
            EXPECT_EQ(labyrinth, game->labyrinth);
            EXPECT_EQ(wolf, game->wolf);
        }
        else if (row.levelTwoLoaded)
        {
            EXPECT_NE(sheep, game->sheep);
            EXPECT_NE(labyrinth, game->labyrinth);
            EXPECT_NE(wolf, game->wolf);
            ASSERT_NO_FATAL_FAILURE(ExpectLevelLoaded(*game, Vector4(5.0, 0.0, -10.0, 1.0)));
            EXPECT_EQ(0, g_score);
            EXPECT_TRUE(game->labyrinth->model->HasChildWithPrefix(kGrassPrefix));
            EXPECT_FALSE(g_lights.empty());
        }
        else
        {
            EXPECT_EQ(sheep, game->sheep);
            EXPECT_EQ(labyrinth, game->labyrinth);
            EXPECT_EQ(2u, game->dynamicObjects.size());
            EXPECT_EQ(1u, game->staticObjects.size());
            EXPECT_EQ(lights, g_lights.size());
            EXPECT_EQ(7, g_score);
        }
    }
}

// Level 1 to level 2 to the win, through the check alone: the level numbers carry the game along.
TEST_F(GameTest, LevelOneLeadsToLevelTwoAndLevelTwoToTheWin)
{
    EatAllGrass(*game);
    game->CheckGameState();
    ASSERT_EQ(kLevelTwoPlayed, g_level);
    StaticLabyrinth* levelTwo = game->labyrinth;
    // While level 2 has grass the game goes on, whatever number of checks.
    for (int i = 0; i < 3; ++i)
        game->CheckGameState();
    EXPECT_EQ(levelTwo, game->labyrinth);
    EXPECT_EQ(kLevelTwoPlayed, g_level);
    EXPECT_TRUE(g_message.empty());

    EatAllGrass(*game);
    game->CheckGameState();
    EXPECT_EQ(kGameWon, g_level);
    EXPECT_EQ(levelTwo, game->labyrinth) << "level 2 must not be loaded again";
    game->CheckGameState();
    EXPECT_EQ("YOU WIN! Press ESC to exit!\n", g_message);
    EXPECT_TRUE(game->dynamicObjects.empty());
    EXPECT_TRUE(game->staticObjects.empty());
}

// After the loss every check shows the lost message afresh: a function key's message is replaced
// before it is drawn, and the age never reaches the time-out.
TEST_F(GameTest, LostMessageStaysForGood)
{
    g_lives = 0;
    game->CheckGameState();
    for (int i = 0; i < 3; ++i)
    {
        game->SpecialKeyDown(9); // F9: "Blending disabled" or "Blending enabled"
        g_messageAge = 5.0;
        game->CheckGameState();
        EXPECT_EQ("YOU LOST! Press ESC to exit.\n", g_message);
        EXPECT_EQ(0.0, g_messageAge);
        EXPECT_TRUE(game->dynamicObjects.empty());
    }
}
