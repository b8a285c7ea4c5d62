/*
 * Builds the fixture for the game tests. ResetGameGlobals puts every global and the GL state the
 * game touches back to start values, then SetUp builds a Game from the model files and publishes
 * it through g_game. ForgetKeys runs only after g_game is set, because it clears flags through it.
 * TearDown clears g_game before freeing the game. The remaining helpers open a GLUT window and
 * read pixels back from the back buffer.
 */
#include "tests/game/GameTestSupport.h"

#include "engine/ModelNode.h"
#include "engine/Random.h"
#include "engine/common.h"
#include "engine/platform.h"
#include "tests/support/Prerequisites.h"
#include "tests/world/WorldGlobals.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstdlib>
#include <sys/stat.h>

// An empty value means main obtained a GL context.
std::string g_testGLProblem;

// The GL context outlives each test, so the polygon mode and blending that F3 and F9 change are
// restored here along with the globals. SetRandState(1) makes each test's random draws repeat.
void ResetGameGlobals()
{
    ResetWorldGlobals();
    g_dropMine = false;
    g_wolfTurnDir = 1;
    g_level = 0;
    g_message.clear();
    g_messageAge = 0.0;
    g_frustumCulling = true;
    g_minFilter = GL_LINEAR;
    g_magFilter = GL_LINEAR;
    g_wireframe = false;
    g_blendingOff = false;
    g_fps = 0.0;
    g_detectableAutoRepeat = false;
    SetRandState(1);
    SetTickSource(nullptr);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
}

bool ModelsPresent()
{
    struct stat st;
    // Both level files must exist relative to the working directory, because a level-1 game can
    // move on to level 2.
    return stat("Models/labyrinth_level_1.fbx", &st) == 0 && stat("Models/labyrinth_level_2.fbx", &st) == 0;
}

std::vector<ModelNode*> ChildrenWithPrefix(ModelNode* root, const std::string& prefix)
{
    std::vector<ModelNode*> nodes;
    for (const auto& child : root->children)
        if (child.second->NameStartsWith(prefix))
            nodes.push_back(child.second);
    return nodes;
}

void GameTest::SetUp()
{
    if (!g_testGLProblem.empty())
        FAIL_OR_SKIP_WITHOUT(g_testGLProblem);
    // An assertion failure here returns early and leaves game null, which FreshGame reports as
    // false.
    ASSERT_TRUE(ModelsPresent()) << "the game's models are not in Models/ of the working directory (the "
                                    "repository root)";
    ResetGameGlobals();
    game.reset(new Game());
    g_game = game.get();
    ForgetKeys();
}

void ForgetKeys()
{
    // A key-up left waiting, or a key left down, by an earlier test would take the next key-down for an
    // auto-repeat.
    ReleaseKeys();
    const bool detectable = g_detectableAutoRepeat;
    g_detectableAutoRepeat = true;
    for (int key = 0; key < 256; ++key)
    {
        KeyboardUp(static_cast<unsigned char>(key), 0, 0);
        SpecialUp(key, 0, 0);
    }
    ReleaseKeys();
    g_detectableAutoRepeat = detectable;
    g_game->walkKeyHeld = g_game->mineKeyHeld = g_game->mapViewKeyHeld = false;
    g_game->tapsToLetGo.clear();
}

void GameTest::TearDown()
{
    // g_game is cleared first so that nothing reaching the game through g_game sees it while it is
    // being freed.
    g_game = nullptr;
    game.reset();
}

void OpenGameWindow(const std::string& display, int& argc, char** argv, const char* title)
{
    // DISPLAY is set before glutInit so GLUT connects to the given display.
    setenv("DISPLAY", display.c_str(), 1);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(1280, 768);
    glutCreateWindow(title);
}

// Window coordinates start at the bottom-left corner in GL. Alpha is read but dropped.
Pixel ReadPixel(int x, int y)
{
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

std::vector<int> WhiteMask(int x0, int y0, int x1, int y1)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(x1 - x0) * (y1 - y0) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> white;
    // Indices run row by row from (x0, y0). In a 10-pixel-wide rectangle, the pixel at (x0+3,
    // y0+2) has index 23.
    for (size_t i = 0; i < rgba.size() / 4; ++i)
        if (rgba[i * 4] == 255 && rgba[i * 4 + 1] == 255 && rgba[i * 4 + 2] == 255)
            white.push_back(static_cast<int>(i));
    return white;
}
