// Every end of the real program ends it with its status and nothing else to say: ESC while playing and
// the window manager's close with 0, the dismissed fatal error box with 1. In the sanitizer build this is
// where LeakSanitizer reports at exit, after GLUT has closed the display; the leaks that Mesa's driver
// keeps must still be named by then, so that tests/lsan.supp applies, and none of our own may remain.
#include "tests/player/GameSession.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Xlib defines None, Bool and Status as macros, which GoogleTest's own names must not meet.
#include <X11/Xlib.h>

namespace
{
const std::string kRepo = REPO_ROOT;
// The sanitizer build starts, draws and ends the game several times slower.
constexpr double kSlowDeadline = 2 * kDeadlineSeconds;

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
    }

    void Start(const std::string& folder)
    {
        session.reset(new GameSession(XServerKind::Xvfb, folder));
        ASSERT_TRUE(session->Ok()) << session->Error();
    }

    // Waits until the game draws, then walks and turns a little.
    void Play()
    {
        ASSERT_TRUE(session->WaitUntilShown(kSlowDeadline));
        ASSERT_TRUE(session->Hold("w", 1500));
        ASSERT_TRUE(session->Key("d"));
    }

    // The end: the status and no word from a sanitizer.
    void ExpectCleanEnd(int expectedStatus = 0)
    {
        const int status = session->Game().Wait(kSlowDeadline);
        const std::string output = session->Log();
        EXPECT_EQ(expectedStatus, status) << output;
        for (const char* report : {"LeakSanitizer", "AddressSanitizer", "runtime error"})
            EXPECT_EQ(std::string::npos, output.find(report)) << output;
    }

    std::unique_ptr<GameSession> session;
};

TEST_F(GameExitTest, EscapeWhilePlaying)
{
    ASSERT_NO_FATAL_FAILURE(Start(kRepo));
    ASSERT_NO_FATAL_FAILURE(Play());
    session->Xdo({"key", "Escape"});
    ExpectCleanEnd();
}

TEST_F(GameExitTest, TheWindowManagersClose)
{
    ASSERT_NO_FATAL_FAILURE(Start(kRepo));
    const std::string window = session->WaitForWindow("Sheep Maze", kSlowDeadline);
    ASSERT_FALSE(window.empty()) << session->Log();
    ASSERT_NO_FATAL_FAILURE(Play());
    ASSERT_TRUE(SendClose(session->Display(), window));
    ExpectCleanEnd();
}

// Level 1's labyrinth is missing: the box comes while the first level loads.
TEST_F(GameExitTest, TheDismissedErrorBox)
{
    const TempFolder temp("maze-exit-");
    ASSERT_TRUE(temp.Ok());
    const std::string& folder = temp.Path();
    ASSERT_EQ(0, symlink((kRepo + "/Textures").c_str(), (folder + "/Textures").c_str()));
    ASSERT_EQ(0, mkdir((folder + "/Models").c_str(), 0755));
    ASSERT_NO_FATAL_FAILURE(Start(folder));
    const std::string box = session->WaitForWindow("ERROR", kSlowDeadline);
    EXPECT_FALSE(box.empty()) << session->Log();
    // The box takes the key only once it is up and drawn.
    EXPECT_TRUE(WaitUntilDrawn(session->Display(), box, "", nullptr));
    session->Xdo({"key", "Return"});
    ExpectCleanEnd(1);
}
} // namespace
