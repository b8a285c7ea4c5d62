// Shared by the in-process game tests: the program entry's functions (main.cpp is linked in with its
// main renamed), a clean start of every global the game keeps, and a Game built from the real models.
#pragma once

#include "game/Game.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class ModelNode;

// From main.cpp.
void InitGL();
void Display();
void Reshape(int width, int height);
void KeyboardDown(unsigned char key, int x, int y);
void KeyboardUp(unsigned char key, int x, int y);
void SpecialDown(int key, int x, int y);
void SpecialUp(int key, int x, int y);
// The start of a frame for the keys: the key-ups since the last one that were no auto-repeat take effect.
void ReleaseKeys();
extern std::int64_t g_lastCounter;

// Set by the test program's main when it has no GL context to offer; the tests fail then (or skip, with
// MAZE_ALLOW_SKIP).
extern std::string g_testGLProblem;

// Every program-wide value as a fresh process has it, and the generator back at its start state.
void ResetGameGlobals();

// Points DISPLAY at display, starts GLUT and opens the game's 1280x768 double-buffered window at (0, 0)
// with the given title, current for drawing.
void OpenGameWindow(const std::string& display, int& argc, char** argv, const char* title);

// True when the working directory holds the game's models (the tests run from the repository root).
bool ModelsPresent();

// A colour read back from the frame's back buffer, 0..255 a channel.
struct Pixel
{
    int r, g, b;
};
Pixel ReadPixel(int x, int y);
// Positions of the pure white pixels (text) in a window rectangle of the back buffer.
std::vector<int> WhiteMask(int x0, int y0, int x1, int y1);

// The direct children of root whose names begin with prefix, in name order.
std::vector<ModelNode*> ChildrenWithPrefix(ModelNode* root, const std::string& prefix);

// A Game of the real models, reachable through g_game as the callbacks expect; freed after each test.
class GameTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A new game for the next row of a table, as a new test would get it; false when there is none
    // (SetUp then has recorded why).
    bool FreshGame()
    {
        TearDown();
        SetUp();
        return game != nullptr;
    }

    std::unique_ptr<Game> game;
};
