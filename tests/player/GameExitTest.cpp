// Every normal end of the real program ends it with status 0 and nothing else to say: ESC while
// playing, the window manager's close, and the dismissed fatal error box. In the sanitizer build this is
// where LeakSanitizer reports at exit, after GLUT has closed the display; the leaks that Mesa's driver
// keeps must still be named by then, so that tests/lsan.supp applies, and none of our own may remain.
#include "tests/player/XHarness.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Xlib defines None, Bool and Status as macros, which GoogleTest's own names must not meet.
#include <X11/Xlib.h>

namespace
{
const std::string kRepo = REPO_ROOT;

// The id of the first visible window of that exact name; "" when none came within the bound, which is
// about a hang (the sanitizer build starts slowly).
std::string WaitForWindow(const std::string& display, const std::string& name)
{
    std::string window;
    RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}, display, &window,
               120.0);
    const std::size_t end = window.find('\n');
    return end == std::string::npos ? window : window.substr(0, end);
}

// What a window manager sends when the user closes a window: WM_DELETE_WINDOW as a client message.
bool SendClose(const std::string& display, const std::string& window)
{
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::stoul(window));
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(dpy, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(dpy);
    return sent;
}

class GameExitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(0, stat((kRepo + "/Models/labyrinth_level_1.fbx").c_str(), &st))
            << "the game's models are not in " << kRepo << "/Models";
        // The sanitizer run sets this; the same list when the test is run by hand.
        setenv("LSAN_OPTIONS", ("suppressions=" + kRepo + "/tests/lsan.supp:print_suppressions=0").c_str(),
               0);
        server.reset(new XServer(XServerKind::Xvfb));
        ASSERT_TRUE(server->Ok()) << server->Error();
        log = ShotDir() + "/" + TestFileName() + ".log";
    }

    void Start(const std::string& folder)
    {
        game.reset(new ChildProcess({SHEEPMAZE_PATH}, folder, server->Display(), log));
    }

    // Waits until the game draws (most of the screen not black), then walks and turns a little.
    void Play()
    {
        bool drawn = false;
        for (int waited = 0; waited < 120000 && !drawn && game->Running(); waited += 500)
        {
            const Image shot = Screenshot(server->Display());
            drawn = !shot.Empty() && shot.CountNear(0, 0, shot.width, shot.height, {0, 0, 0}, 0) <
                                         shot.width * shot.height / 2;
            if (!drawn)
                Pause(500);
        }
        ASSERT_TRUE(drawn) << "the game never drew\n" << ReadText(log);
        Xdo({"keydown", "w"});
        Pause(1500);
        Xdo({"keyup", "w"});
        Xdo({"key", "d"});
        Pause(500);
    }

    void Xdo(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        RunCommand(argv, server->Display());
    }

    // The end: status 0 and no word from a sanitizer.
    void ExpectCleanEnd()
    {
        const int status = game->Wait(120.0);
        const std::string output = ReadText(log);
        EXPECT_EQ(0, status) << output;
        for (const char* report : {"LeakSanitizer", "AddressSanitizer", "runtime error"})
            EXPECT_EQ(std::string::npos, output.find(report)) << output;
    }

    std::unique_ptr<XServer> server;
    std::unique_ptr<ChildProcess> game;
    std::string log;
};

TEST_F(GameExitTest, EscapeWhilePlaying)
{
    Start(kRepo);
    Play();
    Xdo({"key", "Escape"});
    ExpectCleanEnd();
}

TEST_F(GameExitTest, TheWindowManagersClose)
{
    Start(kRepo);
    const std::string window = WaitForWindow(server->Display(), "Sheep Maze");
    ASSERT_FALSE(window.empty()) << ReadText(log);
    Play();
    ASSERT_TRUE(SendClose(server->Display(), window));
    ExpectCleanEnd();
}

// Level 1's labyrinth is missing: the box comes while the first level loads.
TEST_F(GameExitTest, TheDismissedErrorBox)
{
    char pattern[] = "/tmp/maze-exit-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    ASSERT_EQ(0, symlink((kRepo + "/Textures").c_str(), (folder + "/Textures").c_str()));
    ASSERT_EQ(0, mkdir((folder + "/Models").c_str(), 0755));
    Start(folder);
    const std::string box = WaitForWindow(server->Display(), "ERROR");
    EXPECT_FALSE(box.empty()) << ReadText(log);
    Pause(300);
    Xdo({"key", "Return"});
    ExpectCleanEnd();
    RunCommand({"rm", "-rf", folder}, "");
}
} // namespace
