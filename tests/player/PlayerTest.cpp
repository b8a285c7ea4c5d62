// The real program as a player uses it: started from the folder that holds Models/ and Textures/ on an
// X server of its own, keys sent with xdotool, the screen read back. Each case runs under Xvfb (no mode
// switch there, so the game plays in a 1280x768 window at the top left) and under Xorg with the dummy
// driver (a real switch to the full-screen mode 1280x768); one also on a larger screen that offers
// that mode.
#include "tests/player/XHarness.h"
#include "tests/support/Prerequisites.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 768;
const Rgb kClearColour = {26, 26, 51}; // glClearColor(0.1, 0.1, 0.2)
const Rgb kBlack = {0, 0, 0};

// Screen rows counted from the top; the game places its boxes from the bottom (GL window coordinates).
int Row(int glY)
{
    return kHeight - 1 - glY;
}

// The strip of the "Punkte: " box above its text: the box reaches 20 pixels above the baseline at
// 738, the 9x15 glyphs about 12, so rows 752 to 757 hold the box alone. x from 492 to 587 stays
// inside the box (490 to 590).
int CountInPointsBoxStrip(const Image& shot, Rgb colour, int tol)
{
    return shot.CountNear(492, Row(757), 588, Row(752) + 1, colour, tol);
}
constexpr int kPointsBoxStripPixels = (588 - 492) * 6;

class GameSession
{
public:
    GameSession(XServerKind kind, const std::string& workDir = REPO_ROOT)
        : server(new XServer(kind))
        , logPath(ShotDir() + "/" + TestFileName() + ".log")
    {
        if (server->Ok())
            game.reset(new ChildProcess({SHEEPMAZE_PATH}, workDir, server->Display(), logPath));
    }

    bool Ok() const { return server->Ok() && game; }
    std::string Error() const { return server->Ok() ? "" : server->Error(); }
    const std::string& Display() const { return server->Display(); }

    // Waits until most of the 1280x768 at the screen's top left (what the monitor shows in game mode)
    // shows something other than black: the game draws.
    bool WaitUntilShown(double timeoutSeconds = 60.0)
    {
        for (int waited = 0; waited < timeoutSeconds * 1000; waited += 250)
        {
            Image shot = Screenshot(Display());
            if (!shot.Empty() && shot.CountNear(0, 0, kWidth, kHeight, kBlack, 0) < kWidth * kHeight / 2)
            {
                Pause(500);
                return true;
            }
            if (!game->Running())
                return false;
            Pause(250);
        }
        return false;
    }

    Image Shot(const std::string& step)
    {
        return Screenshot(Display(), ShotDir() + "/" + TestFileName() + "-" + step + ".ppm");
    }

    int Xdo(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand(argv, Display());
    }

    // Holds a key for the given time, then lets it go.
    void Hold(const std::string& key, int ms)
    {
        Xdo({"keydown", key});
        Pause(ms);
        Xdo({"keyup", key});
    }

    // ESC, then the exit status (-1 if the game did not end within the timeout).
    int Quit()
    {
        Xdo({"key", "Escape"});
        return game->Wait(30.0);
    }

    std::string Log() const { return ReadText(logPath); }

    std::unique_ptr<XServer> server;
    std::unique_ptr<ChildProcess> game;
    std::string logPath;
};

struct ServerRow
{
    const char* name;
    XServerKind kind;
};

void PrintTo(const ServerRow& row, std::ostream* out)
{
    *out << row.name;
}

class PlayerTest : public testing::TestWithParam<ServerRow>
{
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(0, stat(REPO_ROOT "/Models/labyrinth_level_1.fbx", &st))
            << "the game's models are not in " REPO_ROOT "/Models";
        session.reset(new GameSession(GetParam().kind));
        if (!session->server->Ok())
        {
            if (GetParam().kind != XServerKind::Xvfb && geteuid() != 0)
                GTEST_SKIP() << session->Error();
            FAIL_OR_SKIP_WITHOUT(session->Error());
        }
        ASSERT_TRUE(session->WaitUntilShown()) << session->Log();
    }

    void TearDown() override
    {
        if (session && session->game && session->game->Running())
        {
            int status = session->Quit();
            EXPECT_EQ(0, status) << "ESC did not end the game with status 0\n" << session->Log();
        }
    }

    std::unique_ptr<GameSession> session;
};

// The game fills the 1280x768 screen: in game mode on Xorg, in the window at (0, 0) on Xvfb. The
// overlay is placed from the window's own size, so its boxes sit where they do only if the window
// covers the screen exactly. Where the server cannot switch modes the game sees that beforehand and
// opens its window without a complaint from freeglut. ESC then ends the game with status 0, leaving
// game mode cleanly.
TEST_P(PlayerTest, FillsTheScreenAndEscapeEndsWithStatusZero)
{
    Image shot = session->Shot("start");
    ASSERT_EQ(kWidth, shot.width);
    // The "Punkte: " box, translucent over the background: darker than the clear colour, not black.
    EXPECT_GT(CountInPointsBoxStrip(shot, {8, 8, 15}, 4), kPointsBoxStripPixels / 2);
    // Left of and above the box the scene shows (the clear colour at the top edge of the follow view).
    EXPECT_GT(shot.CountNear(300, 0, 480, 8, kClearColour, 2), 180 * 8 / 2);

    EXPECT_EQ(std::string::npos, session->Log().find("failed to change screen settings")) << session->Log();
    std::string window;
    RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^Sheep Maze$"}, session->Display(), &window);
    EXPECT_EQ(GetParam().kind == XServerKind::Xvfb, !window.empty()) << "the window instead of game mode";

    int status = session->Quit();
    EXPECT_EQ(0, status) << session->Log();
    // A clean end: GLUT shut down without complaint, and no second exit from the handler.
    EXPECT_EQ(std::string::npos, session->Log().find("called without first calling")) << session->Log();
}

// Holding 'w' walks the sheep forward and the follow camera with it: far more of the picture changes
// than while nothing is pressed (only the wolf walks then).
TEST_P(PlayerTest, HoldingWMovesTheView)
{
    Image before = session->Shot("before");
    Pause(1000);
    Image idle = session->Shot("idle");
    session->Hold("w", 1000);
    // On a loaded machine the game can be a slow frame or two behind the key-up, and the shot taken at
    // once may still show the last steps: wait until the view comes to rest, which it does only if the
    // release stopped the sheep (or a wall did).
    Image walked = session->Shot("walked");
    bool atRest = false;
    for (int tries = 0; tries < 16 && !atRest; ++tries)
    {
        Pause(250);
        Image next = session->Shot("walked");
        atRest = next.CountDifferent(walked, 24) < kWidth * kHeight / 50;
        walked = next;
    }
    EXPECT_TRUE(atRest) << "the view was still changing 4 s after the key-up";
    int idleChange = idle.CountDifferent(before, 24);
    int walkChange = walked.CountDifferent(idle, 24);
    EXPECT_GT(walkChange, kWidth * kHeight / 10);
    EXPECT_GT(walkChange, 3 * idleChange);
    // Released, the view stays where the sheep stopped.
    Pause(500);
    Image after = session->Shot("after");
    EXPECT_LT(after.CountDifferent(walked, 24), walkChange / 3);
    // It stopped because the key was let go, not at a wall: walking on still changes the view.
    session->Hold("w", 1000);
    Pause(500);
    Image onward = session->Shot("onward");
    EXPECT_GT(onward.CountDifferent(after, 24), kWidth * kHeight / 10);
}

// Holding 'm' looks straight down on the whole maze from a fixed place: turning the sheep meanwhile
// changes next to nothing of the picture (in the follow view a turn swings the whole view). Letting go
// returns to the follow view.
TEST_P(PlayerTest, HoldingMShowsTheMazeFromAbove)
{
    Image follow = session->Shot("follow");
    session->Xdo({"keydown", "m"});
    Pause(700);
    Image map = session->Shot("map");
    session->Xdo({"key", "d"});
    Pause(500);
    Image mapTurned = session->Shot("map-turned");
    session->Xdo({"keyup", "m"});
    Pause(700);
    Image back = session->Shot("back");
    int mapChange = map.CountDifferent(follow, 24);
    EXPECT_GT(mapChange, kWidth * kHeight / 4);
    EXPECT_LT(mapTurned.CountDifferent(map, 24), kWidth * kHeight / 100);
    // Back in the follow view, which now looks along the turned sheep's heading.
    EXPECT_GT(back.CountDifferent(map, 24), kWidth * kHeight / 4);
    EXPECT_GT(back.CountDifferent(follow, 24), kWidth * kHeight / 10);
}

// Holding 'd' turns the sheep once, however long the key auto-repeats: each of six holds of 1.2 s (the
// key repeats from about 0.6 s on) swings the follow view by one quarter. The four views are recorded
// first with short taps; each hold must end on the next of them. The game is slow under a loaded machine
// and a busy X server, which is where repeats used to come through as extra turns.
TEST_P(PlayerTest, HoldingDTurnsOnce)
{
    std::vector<Image> views;
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        views.push_back(session->Shot("view" + std::to_string(quarter)));
        session->Xdo({"key", "d"});
        Pause(500);
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            ASSERT_GT(views[a].CountDifferent(views[b], 24), kWidth * kHeight / 10)
                << "views " << a << " and " << b << " look alike";
    for (int hold = 1; hold <= 6; ++hold)
    {
        session->Hold("d", 1200);
        Pause(500);
        Image shot = session->Shot("hold" + std::to_string(hold));
        int nearest = 0;
        for (int quarter = 1; quarter < 4; ++quarter)
            if (shot.CountDifferent(views[quarter], 24) < shot.CountDifferent(views[nearest], 24))
                nearest = quarter;
        EXPECT_EQ(hold % 4, nearest) << "after hold " << hold << " the view is " << nearest * 90
                                     << " degrees from the start, not " << (hold % 4) * 90;
        // Go on from where the sheep really is, so one extra turn fails one hold, not all that follow.
        if (nearest != hold % 4)
            for (int fix = 0; fix < (hold % 4 - nearest + 4) % 4; ++fix)
            {
                session->Xdo({"key", "d"});
                Pause(300);
            }
    }
}

// F3 draws every polygon as an outline: the scene opens up to the clear colour, the text boxes become
// frames, and "Wireframe Mode" shows at the top left for two seconds. F3 again fills them again.
TEST_P(PlayerTest, F3DrawsOutlines)
{
    Image filled = session->Shot("filled");
    session->Xdo({"key", "F3"});
    Pause(600);
    Image lines = session->Shot("lines");
    int filledClear = filled.CountNear(0, 0, kWidth, kHeight, kClearColour, 2);
    int linesClear = lines.CountNear(0, 0, kWidth, kHeight, kClearColour, 2);
    EXPECT_GT(linesClear, filledClear + kWidth * kHeight / 10);
    // The box's inside is no longer darkened.
    EXPECT_LT(CountInPointsBoxStrip(lines, {8, 8, 15}, 4), kPointsBoxStripPixels / 4);
    // The message box at the top left (text from x 20, baseline 738): white text pixels there.
    EXPECT_GT(lines.CountNear(20, Row(752), 150, Row(734), {255, 255, 255}, 10), 20);
    Pause(2500);
    Image later = session->Shot("message-gone");
    EXPECT_EQ(0, later.CountNear(20, Row(752), 150, Row(734), {255, 255, 255}, 10));

    session->Xdo({"key", "F3"});
    Pause(600);
    Image refilled = session->Shot("refilled");
    EXPECT_LT(refilled.CountNear(0, 0, kWidth, kHeight, kClearColour, 2),
              filledClear + kWidth * kHeight / 20);
}

// F9 switches blending off: the text boxes turn opaque black.
TEST_P(PlayerTest, F9MakesTheTextBoxesOpaque)
{
    Image blended = session->Shot("blended");
    EXPECT_LT(CountInPointsBoxStrip(blended, kBlack, 0), kPointsBoxStripPixels / 2);
    session->Xdo({"key", "F9"});
    Pause(600);
    Image opaque = session->Shot("opaque");
    EXPECT_GT(CountInPointsBoxStrip(opaque, kBlack, 0), kPointsBoxStripPixels * 95 / 100);
}

// Game mode on a 1920x1080 screen that also offers 1280x768: the monitor shows the screen's top-left
// 1280x768, and the game's picture must be exactly that, as on a screen of the mode's own size: the
// follow view centred and whole, the "Punkte: " box at the top and the frame-rate box (F2) at the
// bottom right.
TEST(PlayerLargeScreenTest, GameModeFillsWhatTheMonitorShows)
{
    struct stat st;
    ASSERT_EQ(0, stat(REPO_ROOT "/Models/labyrinth_level_1.fbx", &st))
        << "the game's models are not in " REPO_ROOT "/Models";
    if (geteuid() != 0)
        GTEST_SKIP() << "Xorg with the dummy driver has to be started as root";

    // The picture on a screen of the mode's size, from the start where nothing has moved but the wolf.
    Image expected;
    {
        GameSession small(XServerKind::XorgDummy);
        ASSERT_TRUE(small.Ok()) << small.Error();
        ASSERT_TRUE(small.WaitUntilShown()) << small.Log();
        expected = small.Shot("expected");
        EXPECT_EQ(0, small.Quit()) << small.Log();
    }
    ASSERT_EQ(kWidth, expected.width);

    GameSession large(XServerKind::XorgDummyLarge);
    ASSERT_TRUE(large.Ok()) << large.Error();
    ASSERT_TRUE(large.WaitUntilShown()) << large.Log();
    Image screen = large.Shot("start");
    ASSERT_EQ(1920, screen.width);
    ASSERT_EQ(1080, screen.height);
    Image monitor = screen.Crop(0, 0, kWidth, kHeight);
    // Drawn for the whole screen instead, the view moves right and down and most pixels change.
    EXPECT_LT(monitor.CountDifferent(expected, 24), kWidth * kHeight / 20);
    EXPECT_GT(CountInPointsBoxStrip(monitor, {8, 8, 15}, 4), kPointsBoxStripPixels / 2);

    // The frame-rate box: its translucent black darkens the scene above the digits (baseline at 50,
    // box from x 1130, glyphs about 12 pixels high, the box 20 above the baseline).
    large.Xdo({"key", "F2"});
    Pause(600);
    Image withFps = large.Shot("fps").Crop(0, 0, kWidth, kHeight);
    int darkened = 0;
    for (int y = Row(69); y <= Row(64); ++y)
        for (int x = 1134; x < 1170; ++x)
        {
            Rgb before = monitor.At(x, y);
            Rgb after = withFps.At(x, y);
            if (after.r + after.g + after.b < (before.r + before.g + before.b) / 2 + 12)
                ++darkened;
        }
    EXPECT_GT(darkened, 36 * 6 * 3 / 4);

    EXPECT_EQ(0, large.Quit()) << large.Log();
}

class PlayerErrorTest : public testing::TestWithParam<ServerRow>
{
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(0, stat(REPO_ROOT "/Models/labyrinth_level_2.fbx", &st))
            << "the game's models are not in " REPO_ROOT "/Models";
        if (GetParam().kind != XServerKind::Xvfb && geteuid() != 0)
            GTEST_SKIP() << "Xorg with the dummy driver has to be started as root";
    }
};

// A model that is missing when the game starts: the "ERROR" box appears and holds the process until
// it is dismissed; then the game ends with status 0. In game mode the box must get the keyboard too.
TEST_P(PlayerErrorTest, MissingModelShowsTheErrorBox)
{
    char pattern[] = "/tmp/maze-missing-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string dir = pattern;
    ASSERT_EQ(0, symlink(REPO_ROOT "/Textures", (dir + "/Textures").c_str()));
    ASSERT_EQ(0, mkdir((dir + "/Models").c_str(), 0755));
    for (const char* model : {"schafprot.fbx", "wolfprot.fbx", "mine.fbx", "labyrinth_level_2.fbx"})
        symlink((std::string(REPO_ROOT "/Models/") + model).c_str(), (dir + "/Models/" + model).c_str());

    GameSession broken(GetParam().kind, dir);
    if (!broken.server->Ok())
        FAIL_OR_SKIP_WITHOUT(broken.Error());
    std::string window;
    RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^ERROR$"}, broken.Display(),
               &window, 30.0);
    EXPECT_FALSE(window.empty()) << "no ERROR box\n" << broken.Log();
    Pause(300);
    broken.Shot("box");
    EXPECT_TRUE(broken.game->Running()) << "the process ended before the box was dismissed";
    broken.Xdo({"key", "Return"});
    EXPECT_EQ(0, broken.game->Wait(20.0)) << broken.Log();

    for (const char* model : {"schafprot.fbx", "wolfprot.fbx", "mine.fbx", "labyrinth_level_2.fbx"})
        unlink((dir + "/Models/" + model).c_str());
    rmdir((dir + "/Models").c_str());
    unlink((dir + "/Textures").c_str());
    rmdir(dir.c_str());
}

const ServerRow kServers[] = {{"Xvfb", XServerKind::Xvfb}, {"XorgDummy", XServerKind::XorgDummy}};
std::string ServerName(const testing::TestParamInfo<ServerRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Servers, PlayerTest, testing::ValuesIn(kServers), ServerName);
INSTANTIATE_TEST_SUITE_P(Servers, PlayerErrorTest, testing::ValuesIn(kServers), ServerName);
} // namespace
