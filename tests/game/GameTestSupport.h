// Shared by the in-process game tests: the program entry's functions (main.cpp is linked in with its
// main renamed), a clean start of every global the game keeps, and a Game built from the real models.
#pragma once

#include "game/Callbacks.h"
#include "game/Game.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class ModelNode;

// Set by the test program's main when it has no GL context to offer; the tests fail then (or skip, with
// MAZE_ALLOW_SKIP).
extern std::string g_testGLProblem;

// Every program-wide value as a fresh process has it, and the generator back at its start state.
void ResetGameGlobals();
// No key down, let go or pressed as far as the key callbacks know; needs g_game.
void ForgetKeys();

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
