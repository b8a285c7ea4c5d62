// The Game's lifetime, its two levels and the game-state check that ends every update.
#include "game/Game.h"

#include "engine/Light.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"

#include <GL/gl.h>

int g_level = 0;

namespace
{
const Vector4 kSheepStart(-5.0, 0.0, -10.0, 1.0);
const Vector4 kWolfStartLevel1(-39.0, 0.0, -10.0, 1.0);
const Vector4 kWolfStartLevel2(5.0, 0.0, -10.0, 1.0);
constexpr double kStartSpeed = 5.0;
} // namespace

void Game::Adopt(GameObject* object)
{
    ownedObjects.emplace_back(object);
}

void Game::FreeOwned(GameObject* object)
{
    for (std::unique_ptr<GameObject>& owned : ownedObjects)
        if (owned.get() == object)
            owned.reset();
}

Game::Game()
{
    g_blendingOff = false;
    g_wireframe = false;
    g_level = 0;
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Made before any model, so the flare images are the first textures loaded.
    defaultLight.reset(new Light(0.0f, 100.0f, 10.0f));
    LoadLevel1();
    g_level = kLevelOnePlayed;
}

Game::~Game()
{
    if (sheep)
    {
        FreeOwned(sheep);
        sheep = nullptr;
    }
    if (labyrinth)
    {
        FreeOwned(labyrinth);
        labyrinth = nullptr;
    }
    defaultLight.reset();
    g_lights.clear();
    dynamicObjects.clear();
    staticObjects.clear();
    wolf = nullptr;
    ownedObjects.clear();
}

void Game::LoadLevel1()
{
    LoadLevel("Models\\labyrinth_level_1.fbx", kWolfStartLevel1);
}

// The labyrinth's import brings the level's lights, so the light list is emptied first.
void Game::LoadLevel(const char* labyrinthFile, const Vector4& wolfStart)
{
    g_lights.clear();
    staticObjects.clear();
    labyrinth = Own(new StaticLabyrinth(labyrinthFile));
    staticObjects.push_back(labyrinth);
    dynamicObjects.clear();
    sheep = Own(new DynamicSheep(kSheepStart, 0.0, kStartSpeed));
    dynamicObjects.push_back(sheep);
    wolf = Own(new DynamicEnemy(wolfStart, 0.0, kStartSpeed));
    dynamicObjects.push_back(wolf);
}

// A lost or won game: the world is emptied and only the message stays.
void Game::EndGame(const char* message)
{
    g_lights.clear();
    staticObjects.clear();
    dynamicObjects.clear();
    g_message.clear();
    ShowMessage(message);
}

void Game::CheckGameState()
{
    if (g_lives == 0)
        EndGame("YOU LOST! Press ESC to exit.");
    if (g_level == kGameWon)
    {
        EndGame("YOU WIN! Press ESC to exit!");
        return;
    }
    if (labyrinth->model->HasChildWithPrefix(kGrassPrefix))
        return;
    if (g_level != kLevelOnePlayed)
    {
        // Level 2 without grass is the win; the won step above shows it from the next check on.
        if (g_level == kLevelTwoPlayed)
            g_level = kGameWon;
        return;
    }
    LoadLevel("Models\\labyrinth_level_2.fbx", kWolfStartLevel2);
    g_level = kLevelTwoPlayed;
}
