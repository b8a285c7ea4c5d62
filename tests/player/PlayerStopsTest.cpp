// The real program stopped, typed at while stopped, and ended by a signal, as on a loaded machine or
// from the terminal that started it (Ctrl-Z, Ctrl-C, the terminal closed, a kill): every real tap
// counts, and each way to end it gives the monitor its own mode back.
#include "tests/player/GameSession.h"
#include "tests/support/Prerequisites.h"
#include "tests/support/TempFolder.h"

#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

// The size of the mode the monitor shows, through the extension that game mode switches with.
AssertionResult MonitorShows(const std::string& display, int width, int height)
{
    ::Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return AssertionFailure() << "cannot open " << display;
    int dotClock = 0;
    XF86VidModeModeLine line = {};
    const bool read = XF86VidModeGetModeLine(dpy, DefaultScreen(dpy), &dotClock, &line);
    if (line.privsize > 0)
        XFree(line.c_private);
    XCloseDisplay(dpy);
    if (!read)
        return AssertionFailure() << "the server tells no mode";
    if (line.hdisplay == width && line.vdisplay == height)
        return AssertionSuccess();
    return AssertionFailure() << "the monitor shows " << line.hdisplay << "x" << line.vdisplay;
}

// The process has stopped on its SIGSTOP: what is typed now waits for it.
AssertionResult Stopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the command's name in parentheses, which may itself hold blanks.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return AssertionFailure() << "no state of process " << pid;
    if (text[close + 2] == 'T')
        return AssertionSuccess();
    return AssertionFailure() << "process " << pid << " in state " << text[close + 2];
}

// The process has used no processor time for a while: a game that draws uses it all along.
class IdleWatch
{
public:
    explicit IdleWatch(pid_t pid_)
        : pid(pid_)
    {
    }
    AssertionResult operator()()
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        // After the name: state is field 3; user and system time are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::stoll(field);
        const auto now = std::chrono::steady_clock::now();
        if (ticks != lastTicks)
        {
            lastTicks = ticks;
            since = now;
            return AssertionFailure() << "process " << pid << " still at work (" << ticks << " ticks)";
        }
        if (now - since < std::chrono::milliseconds(300))
            return AssertionFailure() << "process " << pid << " idle for less than 0.3 s";
        return AssertionSuccess();
    }

private:
    pid_t pid;
    long long lastTicks = -1;
    std::chrono::steady_clock::time_point since;
};

bool RootForXorg()
{
    return geteuid() == 0;
}

// Everything the game needs but the level-1 labyrinth: it shows the error box while it starts.
class FolderWithoutLevelOne
{
public:
    FolderWithoutLevelOne()
    {
        if (!folder.Ok())
            return;
        symlink(REPO_ROOT "/Textures", (path + "/Textures").c_str());
        mkdir((path + "/Models").c_str(), 0755);
        for (const char* model : {"schafprot.fbx", "wolfprot.fbx", "mine.fbx", "labyrinth_level_2.fbx"})
            symlink((std::string(REPO_ROOT "/Models/") + model).c_str(), (path + "/Models/" + model).c_str());
    }

private:
    TempFolder folder{"maze-stops-"};

public:
    // "" when no folder could be made.
    const std::string& path = folder.Path();
};
} // namespace

// Two taps of 'd' typed while the game is stopped reach it in one frame: two turns, 180 degrees. Two
// more taps, each read in a frame of its own, make it 360 and bring back the start view; had the stopped
// taps counted once, the view would face the other way.
TEST(PlayerStopsTest, TwoTapsTypedWhileStoppedTurnTwice)
{
    GameSession session(XServerKind::Xvfb);
    ASSERT_TRUE(session.Ok()) << session.Error();
    ASSERT_TRUE(session.WaitUntilShown());
    const Image start = session.Shot("start");
    const pid_t pid = session.Game().Pid();
    ASSERT_EQ(0, kill(pid, SIGSTOP));
    ASSERT_TRUE(WaitUntil([&] { return Stopped(pid); }));
    const int typed = session.Xdo({"key", "d", "d"});
    kill(pid, SIGCONT);
    ASSERT_EQ(0, typed);
    ASSERT_TRUE(session.WaitFrames());
    // Turned at all: most of the picture is another.
    EXPECT_TRUE(session.WaitForShot("turned",
                                    [&](const Image& shot) -> AssertionResult
                                    {
                                        const int changed = shot.CountDifferent(start, 24);
                                        if (changed > kGameWidth * kGameHeight / 4)
                                            return AssertionSuccess();
                                        return AssertionFailure() << changed << " pixels changed";
                                    }));
    ASSERT_TRUE(session.Key("d"));
    ASSERT_TRUE(session.Key("d"));
    EXPECT_TRUE(session.WaitForShot("round",
                                    [&](const Image& shot) -> AssertionResult
                                    {
                                        // The wolf walks meanwhile.
                                        const int changed = shot.CountDifferent(start, 24);
                                        if (changed < kGameWidth * kGameHeight / 20)
                                            return AssertionSuccess();
                                        return AssertionFailure()
                                               << changed << " pixels unlike the start view";
                                    }));
    EXPECT_EQ(0, session.Quit()) << session.Log();
}

// In game mode too the window carries the game's name.
TEST(PlayerStopsTest, GameModeWindowIsNamedAfterTheGame)
{
    if (!RootForXorg())
        GTEST_SKIP() << "Xorg with the dummy driver has to be started as root";
    GameSession session(XServerKind::XorgDummy);
    ASSERT_TRUE(session.Ok()) << session.Error();
    ASSERT_TRUE(session.WaitUntilShown());
    ASSERT_TRUE(MonitorShows(session.Display(), kGameWidth, kGameHeight)) << "not in game mode";
    EXPECT_NE("", session.WaitForWindow("Sheep Maze"));
    EXPECT_EQ(0, session.Quit()) << session.Log();
}

// In a window GLUT draws no frames while the window is hidden, and sleeps: Ctrl-C from a terminal over
// the game ends it all the same.
TEST(PlayerStopsTest, SignalEndsTheGameWhileItsWindowIsHidden)
{
    GameSession session(XServerKind::Xvfb);
    ASSERT_TRUE(session.Ok()) << session.Error();
    ASSERT_TRUE(session.WaitUntilShown());
    const std::string window = session.WaitForWindow("Sheep Maze");
    ASSERT_NE("", window);
    ASSERT_EQ(0, session.Xdo({"windowunmap", "--sync", window}));
    ASSERT_TRUE(WaitUntil(IdleWatch(session.Game().Pid()))) << "the game goes on drawing";
    ASSERT_EQ(0, kill(session.Game().Pid(), SIGINT));
    EXPECT_EQ(128 + SIGINT, session.Game().Wait(kDeadlineSeconds)) << session.Log();
}

// SIGINT (Ctrl-C), SIGTERM (kill) and SIGHUP (the terminal closed) end the game on a 1920x1080 screen
// switched to 1280x768 with the monitor at 1920x1080 again, and with the status a shell shows for that
// signal; also while the fatal error box holds the process.
class PlayerSignalTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!RootForXorg())
            GTEST_SKIP() << "Xorg with the dummy driver has to be started as root";
    }
};

TEST_P(PlayerSignalTest, WhilePlaying)
{
    GameSession session(XServerKind::XorgDummyLarge);
    ASSERT_TRUE(session.Ok()) << session.Error();
    ASSERT_TRUE(session.WaitUntilShown());
    ASSERT_TRUE(MonitorShows(session.Display(), kGameWidth, kGameHeight)) << "not in game mode";
    ASSERT_EQ(0, kill(session.Game().Pid(), GetParam()));
    EXPECT_EQ(128 + GetParam(), session.Game().Wait(kDeadlineSeconds)) << session.Log();
    EXPECT_TRUE(MonitorShows(session.Display(), 1920, 1080));
}

TEST_P(PlayerSignalTest, WhileTheErrorBoxIsUp)
{
    FolderWithoutLevelOne folder;
    ASSERT_FALSE(folder.path.empty());
    GameSession broken(XServerKind::XorgDummyLarge, folder.path);
    if (!broken.ServerUp())
        FAIL_OR_SKIP_WITHOUT(broken.Error());
    const std::string window = broken.WaitForWindow("ERROR");
    ASSERT_FALSE(window.empty()) << "no ERROR box\n" << broken.Log();
    // Drawn again on request: the box is up and waiting for the player.
    ASSERT_TRUE(ExposeAndWaitUntilDrawn(broken.Display(), window));
    ASSERT_EQ(0, kill(broken.Game().Pid(), GetParam()));
    EXPECT_EQ(128 + GetParam(), broken.Game().Wait(kDeadlineSeconds)) << broken.Log();
    EXPECT_TRUE(MonitorShows(broken.Display(), 1920, 1080));
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) -> std::string {
                             return info.param == SIGINT    ? "SIGINT"
                                    : info.param == SIGTERM ? "SIGTERM"
                                                            : "SIGHUP";
                         });
