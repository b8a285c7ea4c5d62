// The program entry: GLUT in full-screen game mode, the fixed OpenGL state, the callbacks that carry
// every frame and every key, and the exit handler that ends the one Game.
#include "engine/platform.h"
#include "game/Callbacks.h"
#include "game/Game.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <IL/il.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

Game* g_game = nullptr;
// -1 (all bits set) once main has run: no frame has been timed yet.
std::int64_t g_lastCounter = 0;
double g_fps = 0.0;
std::string g_gameModeString = "1280x768:32@60";
bool g_detectableAutoRepeat = false;

namespace
{
constexpr std::int64_t kNoFrameYet = -1;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 768;
const char* const kTitle = "Sheep Maze";
// How often the game looks for an end signal while GLUT draws no frames.
constexpr unsigned int kSignalWatchMs = 100;

// Character keys let go since the last frame began, oldest first (see KeyboardUp).
std::vector<unsigned char> g_keysLetGo;
// Character keys pressed since the last frame began, as reported.
std::bitset<256> g_pressedThisFrame;
// The keys down, where the server reports no key-up for an auto-repeat: letters in lower case, since
// Shift pressed or let go while a letter is held changes the case in which its repeats and its key-up
// are reported.
std::bitset<256> g_keysDown;
std::bitset<256> g_specialsDown;

unsigned char PhysicalKey(unsigned char key)
{
    return key >= 'A' && key <= 'Z' ? static_cast<unsigned char>(key - 'A' + 'a') : key;
}
} // namespace

void InitGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    // Face culling itself stays off for the whole run: every polygon is drawn from both sides.
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void OnExit()
{
    // GLUT registers its own clean-up in glutInit, after this handler, so on most paths it has already
    // shut down here; leaving game mode then would print an error and turn status 0 into 1.
    if (glutGet(GLUT_INIT_STATE))
        glutLeaveGameMode();
    if (g_game)
        delete g_game;
}

void Reshape(int width, int height)
{
    glViewport(0, 0, width, height);
}

namespace
{
// Display looks for an end signal in every frame, but GLUT draws none while the window is hidden
// (unmapped, or covered whole, in window mode) and then sleeps until an event or a timer comes.
void WatchForEndSignal(int)
{
    ExitIfAskedToEnd();
    glutTimerFunc(kSignalWatchMs, WatchForEndSignal, 0);
}
} // namespace

void Display()
{
    // Here, between two frames, and not in the handler: leaving game mode is no work for a signal handler.
    ExitIfAskedToEnd();
    std::int64_t frequency = TicksPerSecond();
    // The first frame reads the counter twice back to back, so its step is nearly 0.
    if (g_lastCounter == kNoFrameYet)
        g_lastCounter = ReadTicks();
    std::int64_t now = ReadTicks();
    std::int64_t elapsed = now - g_lastCounter;
    g_lastCounter = now;
    double dt = static_cast<double>(elapsed) / static_cast<double>(frequency);

    ReleaseKeys();
    // A long frame is updated in shorter steps, a very long one as a shorter frame; the rate shown is
    // still that of the whole frame.
    g_game->UpdateFrame(dt);
    g_fps = 1.0 / dt;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g_game->Draw();
    glutSwapBuffers();
}

void KeyboardDown(unsigned char key, int, int)
{
    if (g_detectableAutoRepeat)
    {
        const unsigned char physical = PhysicalKey(key);
        if (g_keysDown[physical])
            return;
        g_keysDown[physical] = true;
        // Let go and pressed again before the frame: the key ends the frame held.
        g_keysLetGo.erase(std::remove_if(g_keysLetGo.begin(), g_keysLetGo.end(),
                                         [physical](unsigned char up)
                                         { return PhysicalKey(up) == physical; }),
                          g_keysLetGo.end());
    }
    else
    {
        // The second half of an auto-repeat: the key-up before it was no release, and the key was down
        // all along.
        auto repeat = std::find(g_keysLetGo.begin(), g_keysLetGo.end(), key);
        if (repeat != g_keysLetGo.end())
        {
            g_keysLetGo.erase(repeat);
            return;
        }
    }
    g_pressedThisFrame[key] = true;
    g_game->KeyDown(key);
}

void KeyboardUp(unsigned char key, int, int)
{
    // Without detectable auto-repeat X reports every auto-repeat of a held key as a key-up and a key-down
    // with the same time stamp. freeglut drops such a pair only when it reads both halves at once; when a
    // frame is slow it reads them apart and passes both on, and a held 'd' would turn twice. So a key-up
    // counts only once the next frame begins without a key-down of the same key.
    if (g_detectableAutoRepeat)
        g_keysDown[PhysicalKey(key)] = false;
    g_keysLetGo.push_back(key);
}

void ReleaseKeys()
{
    for (unsigned char key : g_keysLetGo)
    {
        if (g_pressedThisFrame[key])
            g_game->tapsToLetGo.push_back(key);
        else
            g_game->KeyUp(key);
    }
    g_keysLetGo.clear();
    g_pressedThisFrame.reset();
}

void SpecialDown(int key, int, int)
{
    // A function key held down switches its setting once, like a held 'd' turns once.
    if (g_detectableAutoRepeat && key >= 0 && key < static_cast<int>(g_specialsDown.size()))
    {
        if (g_specialsDown[static_cast<size_t>(key)])
            return;
        g_specialsDown[static_cast<size_t>(key)] = true;
    }
    g_game->SpecialKeyDown(key);
}

void SpecialUp(int key, int, int)
{
    if (key >= 0 && key < static_cast<int>(g_specialsDown.size()))
        g_specialsDown[static_cast<size_t>(key)] = false;
}

int main(int argc, char** argv)
{
    // First, so it runs after every exit path and before the global objects are destroyed.
    std::atexit(OnExit);
    CatchEndSignals();
    // freeglut on Linux ends the program through exit() itself, so OnExit runs on GLUT's termination too.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutGameModeString(g_gameModeString.c_str());
    // Asked first, which switches nothing: entering a mode the server cannot switch to (Xvfb has no
    // XF86VidMode, for one) would complain on standard error before it fails.
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) && glutEnterGameMode() != 0)
    {
        // The monitor now shows the mode's size from the screen's top-left corner, but on a screen
        // larger than the mode freeglut's window keeps the whole screen's size (while GLUT still reports
        // the mode's), and whatever is drawn for that size would be cut off. The window takes exactly
        // the part the monitor shows.
        glutReshapeWindow(glutGameModeGet(GLUT_GAME_MODE_WIDTH), glutGameModeGet(GLUT_GAME_MODE_HEIGHT));
        // freeglut names the game-mode window after itself.
        glutSetWindowTitle(kTitle);
    }
    else
    {
        // No mode switch here: play in a window of the mode's size at the top left instead, which
        // covers a screen of that size.
        glutInitWindowPosition(0, 0);
        glutInitWindowSize(kWindowWidth, kWindowHeight);
        glutCreateWindow(kTitle);
    }
    // The sanitizer build checks for leaks after GLUT has closed the display, which unloads the driver;
    // loaded, its allocations stay known by name and the checker's list of the system's own leaks holds.
    KeepGLDriverLoaded();
    InitGL();
    ilInit();
    g_lastCounter = kNoFrameYet;
    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    // A held key gives one key-down and one key-up, which the held-key flags of the Game rely on.
    glutIgnoreKeyRepeat(1);
    // freeglut tells an auto-repeat from two real presses only when it reads both halves of the repeat at
    // once; X itself can leave the repeats' key-ups out.
    g_detectableAutoRepeat = AskForDetectableAutoRepeat();
    glutKeyboardFunc(KeyboardDown);
    glutKeyboardUpFunc(KeyboardUp);
    glutSpecialFunc(SpecialDown);
    glutSpecialUpFunc(SpecialUp);
    glutTimerFunc(kSignalWatchMs, WatchForEndSignal, 0);
    g_game = new Game();
    glutMainLoop();
    return 0;
}
