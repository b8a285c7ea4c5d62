// The real program as a player uses it: started from the folder that holds Models/ and Textures/ on an
// X server of its own, keys sent with xdotool, the screen read back. Each case runs under Xvfb (no mode
// switch there, so the game plays in a 1280x768 window at the top left) and under Xorg with the dummy
// driver (a real switch to the full-screen mode 1280x768); one also on a larger screen that offers
// that mode.
#include "tests/player/GameSession.h"
#include "tests/support/Prerequisites.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

constexpr int kWidth = kGameWidth;
constexpr int kHeight = kGameHeight;
const Rgb kClearColour = {26, 26, 51}; // glClearColor(0.1, 0.1, 0.2)
const Rgb kBlack = {0, 0, 0};
// Frames after which a picture that should stay as it is has had every chance to change.
constexpr int kFramesToSettle = 30;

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

// The same strip of the "Leben: " box: text from x 800, the box from 790 to beyond 870.
int CountInLivesBoxStrip(const Image& shot, Rgb colour, int tol)
{
    return shot.CountNear(792, Row(757), 870, Row(752) + 1, colour, tol);
}
constexpr int kLivesBoxStripPixels = (870 - 792) * 6;

// What the monitor shows of a game that covers the mode exactly, at fixed places: the points and the
// lives box translucent at the top (darker than the clear colour, not black), and the scene right up to
// the right edge. A window of another size moves the boxes or cuts them off, and leaves black where it
// does not reach.
AssertionResult ShowsTheWholeGame(const Image& monitor)
{
    if (monitor.width < kWidth || monitor.height < kHeight)
        return AssertionFailure() << "a picture of " << monitor.width << "x" << monitor.height;
    const int points = CountInPointsBoxStrip(monitor, {8, 8, 15}, 4);
    const int lives = CountInLivesBoxStrip(monitor, {8, 8, 15}, 4);
    const int blackAtTheRight = monitor.CountNear(kWidth - 40, 0, kWidth, kHeight, kBlack, 0);
    if (points > kPointsBoxStripPixels / 2 && lives > kLivesBoxStripPixels / 2 &&
        blackAtTheRight < 40 * kHeight / 10)
        return AssertionSuccess();
    return AssertionFailure() << points << " pixels of the points box, " << lives << " of the lives box, "
                              << blackAtTheRight << " black in the 40 columns at the right edge";
}

// The game's one window covers the mode's size from the top-left corner.
AssertionResult WindowCoversTheMode(const std::string& display)
{
    const std::vector<WindowBox> windows = TopLevelWindows(display);
    AssertionResult result = AssertionFailure() << "windows:";
    for (const WindowBox& w : windows)
    {
        if (w.x == 0 && w.y == 0 && w.width == kWidth && w.height == kHeight && windows.size() == 1)
            return AssertionSuccess();
        result << " " << w.width << "x" << w.height << "+" << w.x << "+" << w.y;
    }
    return result;
}

// A picture that differs from the reference in more than `pixels` pixels.
ShotCheck DiffersFrom(const Image& reference, int pixels)
{
    return [&reference, pixels](const Image& shot) -> AssertionResult
    {
        const int changed = shot.CountDifferent(reference, 24);
        if (changed > pixels)
            return AssertionSuccess();
        return AssertionFailure() << changed << " pixels changed, not above " << pixels;
    };
}

// Waits until the view has come to rest: two pictures with frames drawn between them alike but for
// the wolf's steps. The last of them in *rest.
AssertionResult WaitUntilAtRest(GameSession& session, const std::string& step, Image* rest)
{
    Image previous = session.Shot(step);
    return WaitUntil(
        [&]() -> AssertionResult
        {
            AssertionResult drawn = session.WaitFrames();
            if (!drawn)
                return drawn;
            *rest = session.Shot(step);
            const int changed = rest->CountDifferent(previous, 24);
            previous = *rest;
            if (changed < kWidth * kHeight / 50)
                return AssertionSuccess();
            return AssertionFailure() << changed << " pixels changed between the last two pictures";
        });
}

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
        if (!session->ServerUp())
        {
            if (GetParam().kind != XServerKind::Xvfb && geteuid() != 0)
                GTEST_SKIP() << session->Error();
            FAIL_OR_SKIP_WITHOUT(session->Error());
        }
        ASSERT_TRUE(session->Ok()) << session->Error();
        ASSERT_TRUE(session->WaitUntilShown());
    }

    void TearDown() override
    {
        if (session && session->Ok() && session->Game().Running())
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
    auto filled = [](const Image& shot) -> AssertionResult
    {
        if (shot.width != kWidth)
            return AssertionFailure() << "a screen " << shot.width << " wide";
        AssertionResult whole = ShowsTheWholeGame(shot);
        // Left of and above the box the scene shows (the clear colour at the top edge of the follow view).
        const int clear = shot.CountNear(300, 0, 480, 8, kClearColour, 2);
        if (whole && clear > 180 * 8 / 2)
            return AssertionSuccess();
        return AssertionFailure() << whole.message() << ", " << clear
                                  << " of the clear colour above the view";
    };
    EXPECT_TRUE(session->WaitForShot("start", filled));
    EXPECT_TRUE(WindowCoversTheMode(session->Display()));

    EXPECT_EQ(std::string::npos, session->Log().find("failed to change screen settings")) << session->Log();
    // Both windows carry the game's name; the one of game mode is GLUT's override-redirect window.
    std::string window;
    RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^Sheep Maze$"}, session->Display(), &window);
    ASSERT_FALSE(window.empty()) << "no window named Sheep Maze";
    std::string info;
    RunCommand({"xwininfo", "-all", "-id", window.substr(0, window.find('\n'))}, session->Display(), &info);
    EXPECT_EQ(GetParam().kind != XServerKind::Xvfb,
              info.find("Override Redirect State: yes") != std::string::npos)
        << "the window instead of game mode:\n"
        << info;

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
    // What the wolf alone changes while nothing is pressed for as long as 'w' is held below.
    Pause(1000);
    ASSERT_TRUE(session->WaitFrames());
    Image idle = session->Shot("idle");
    ASSERT_TRUE(session->Hold("w", 1000));
    // The view comes to rest only if the release stopped the sheep (or a wall did).
    Image walked;
    ASSERT_TRUE(WaitUntilAtRest(*session, "walked", &walked)) << "after the key-up";
    int idleChange = idle.CountDifferent(before, 24);
    int walkChange = walked.CountDifferent(idle, 24);
    EXPECT_GT(walkChange, kWidth * kHeight / 10);
    EXPECT_GT(walkChange, 3 * idleChange);
    // Released, the view stays where the sheep stopped.
    ASSERT_TRUE(session->WaitFrames(kFramesToSettle));
    Image after = session->Shot("after");
    EXPECT_LT(after.CountDifferent(walked, 24), walkChange / 3);
    // It stopped because the key was let go, not at a wall: walking on still changes the view.
    ASSERT_TRUE(session->Hold("w", 1000));
    EXPECT_TRUE(session->WaitForShot("onward", DiffersFrom(after, kWidth * kHeight / 10)));
}

// Holding 'm' looks straight down on the whole maze from a fixed place: turning the sheep meanwhile
// changes next to nothing of the picture (in the follow view a turn swings the whole view). Letting go
// returns to the follow view.
TEST_P(PlayerTest, HoldingMShowsTheMazeFromAbove)
{
    Image follow = session->Shot("follow");
    ASSERT_TRUE(session->Press("m"));
    Image map;
    ASSERT_TRUE(session->WaitForShot("map", DiffersFrom(follow, kWidth * kHeight / 4), &map));
    ASSERT_TRUE(session->Key("d"));
    Image mapTurned = session->Shot("map-turned");
    EXPECT_LT(mapTurned.CountDifferent(map, 24), kWidth * kHeight / 100);
    ASSERT_TRUE(session->Release("m"));
    // Back in the follow view, which now looks along the turned sheep's heading.
    auto back = [&](const Image& shot) -> AssertionResult
    {
        AssertionResult fromMap = DiffersFrom(map, kWidth * kHeight / 4)(shot);
        AssertionResult fromFollow = DiffersFrom(follow, kWidth * kHeight / 10)(shot);
        if (fromMap && fromFollow)
            return AssertionSuccess();
        return AssertionFailure() << "from the map: " << fromMap.message()
                                  << "; from the first view: " << fromFollow.message();
    };
    EXPECT_TRUE(session->WaitForShot("back", back));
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
        ASSERT_TRUE(session->Key("d"));
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            ASSERT_GT(views[a].CountDifferent(views[b], 24), kWidth * kHeight / 10)
                << "views " << a << " and " << b << " look alike";
    for (int hold = 1; hold <= 6; ++hold)
    {
        ASSERT_TRUE(session->Hold("d", 1200));
        Image shot = session->Shot("hold" + std::to_string(hold));
        int nearest = 0;
        for (int quarter = 1; quarter < 4; ++quarter)
            if (shot.CountDifferent(views[quarter], 24) < shot.CountDifferent(views[nearest], 24))
                nearest = quarter;
        EXPECT_EQ(hold % 4, nearest) << "after hold " << hold << " the view is " << nearest * 90
                                     << " degrees from the start, not " << (hold % 4) * 90;
        // Go on from where the sheep really is, so one extra turn fails one hold, not all that follow.
        for (int fix = 0; fix < (hold % 4 - nearest + 4) % 4; ++fix)
        {
            ASSERT_TRUE(session->Key("d"));
        }
    }
}

// F3 draws every polygon as an outline: the scene opens up to the clear colour, the text boxes become
// frames, and "Wireframe Mode" shows at the top left for two seconds. F3 again fills them again.
TEST_P(PlayerTest, F3DrawsOutlines)
{
    Image filled = session->Shot("filled");
    const int filledClear = filled.CountNear(0, 0, kWidth, kHeight, kClearColour, 2);
    // The message box at the top left (text from x 20, baseline 738): white text pixels there.
    auto messagePixels = [](const Image& shot) {
        return shot.CountNear(20, Row(752), 150, Row(734), {255, 255, 255}, 10);
    };
    auto outlines = [&](const Image& lines) -> AssertionResult
    {
        const int clear = lines.CountNear(0, 0, kWidth, kHeight, kClearColour, 2);
        // The box's inside is no longer darkened.
        const int box = CountInPointsBoxStrip(lines, {8, 8, 15}, 4);
        const int message = messagePixels(lines);
        if (clear > filledClear + kWidth * kHeight / 10 && box < kPointsBoxStripPixels / 4 && message > 20)
            return AssertionSuccess();
        return AssertionFailure() << clear << " pixels of the clear colour (" << filledClear << " filled), "
                                  << box << " of the darkened box, " << message << " of the message";
    };
    auto messageGone = [&](const Image& later) -> AssertionResult
    {
        if (messagePixels(later) == 0)
            return AssertionSuccess();
        return AssertionFailure() << messagePixels(later) << " pixels of the message";
    };
    auto refilled = [&](const Image& shot) -> AssertionResult
    {
        const int clear = shot.CountNear(0, 0, kWidth, kHeight, kClearColour, 2);
        if (clear < filledClear + kWidth * kHeight / 20)
            return AssertionSuccess();
        return AssertionFailure() << clear << " pixels of the clear colour (" << filledClear << " before F3)";
    };
    ASSERT_TRUE(session->Key("F3"));
    EXPECT_TRUE(session->WaitForShot("lines", outlines));
    EXPECT_TRUE(session->WaitForShot("message-gone", messageGone));
    ASSERT_TRUE(session->Key("F3"));
    EXPECT_TRUE(session->WaitForShot("refilled", refilled));
}

// F9 switches blending off: the text boxes turn opaque black.
TEST_P(PlayerTest, F9MakesTheTextBoxesOpaque)
{
    Image blended = session->Shot("blended");
    EXPECT_LT(CountInPointsBoxStrip(blended, kBlack, 0), kPointsBoxStripPixels / 2);
    auto opaque = [](const Image& shot) -> AssertionResult
    {
        const int black = CountInPointsBoxStrip(shot, kBlack, 0);
        if (black > kPointsBoxStripPixels * 95 / 100)
            return AssertionSuccess();
        return AssertionFailure() << black << " of " << kPointsBoxStripPixels << " box pixels opaque black";
    };
    ASSERT_TRUE(session->Key("F9"));
    EXPECT_TRUE(session->WaitForShot("opaque", opaque));
}

// Game mode on a 1920x1080 screen that also offers 1280x768: the monitor shows the screen's top-left
// 1280x768, and the game's picture must be exactly that, as on a screen of the mode's own size: the
// follow view centred and whole, the text boxes at the top and the frame-rate box (F2) at the bottom
// right, each at its fixed place.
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
        ASSERT_TRUE(small.WaitUntilShown());
        ASSERT_TRUE(small.WaitForShot("expected", ShowsTheWholeGame, &expected));
        EXPECT_EQ(0, small.Quit()) << small.Log();
    }

    GameSession large(XServerKind::XorgDummyLarge);
    ASSERT_TRUE(large.Ok()) << large.Error();
    ASSERT_TRUE(large.WaitUntilShown());
    Image monitor;
    // Drawn for the whole screen instead, the view moves right and down and most pixels change.
    auto asOnTheSmallScreen = [&](const Image& screen) -> AssertionResult
    {
        if (screen.width != 1920 || screen.height != 1080)
            return AssertionFailure() << "a screen of " << screen.width << "x" << screen.height;
        monitor = screen.Crop(0, 0, kWidth, kHeight);
        const int changed = monitor.CountDifferent(expected, 24);
        AssertionResult whole = ShowsTheWholeGame(monitor);
        if (changed < kWidth * kHeight / 20 && whole)
            return AssertionSuccess();
        return AssertionFailure() << changed << " pixels unlike the small screen's; " << whole.message();
    };
    EXPECT_TRUE(large.WaitForShot("start", asOnTheSmallScreen));
    EXPECT_TRUE(WindowCoversTheMode(large.Display()));
    ASSERT_FALSE(monitor.Empty());

    // The frame-rate box: its translucent black darkens the scene above the digits (baseline at 50,
    // box from x 1130, glyphs about 12 pixels high, the box 20 above the baseline).
    auto withFrameRate = [&](const Image& screen) -> AssertionResult
    {
        const Image withFps = screen.Crop(0, 0, kWidth, kHeight);
        int darkened = 0;
        for (int y = Row(69); y <= Row(64); ++y)
            for (int x = 1134; x < 1170; ++x)
            {
                // Only where the scene was: black cannot get darker.
                const Rgb before = monitor.At(x, y);
                const Rgb after = withFps.At(x, y);
                const int lit = before.r + before.g + before.b;
                if (lit > 3 * 24 && after.r + after.g + after.b < lit / 2 + 12)
                    ++darkened;
            }
        if (darkened > 36 * 6 * 3 / 4)
            return AssertionSuccess();
        return AssertionFailure() << darkened << " pixels of the box darkened";
    };
    ASSERT_TRUE(large.Key("F2"));
    EXPECT_TRUE(large.WaitForShot("fps", withFrameRate));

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
// it is dismissed; then the game ends with status 1. In game mode the box must get the keyboard too.
TEST_P(PlayerErrorTest, MissingModelShowsTheErrorBox)
{
    const TempFolder folder("maze-missing-");
    ASSERT_TRUE(folder.Ok());
    const std::string& dir = folder.Path();
    ASSERT_EQ(0, symlink(REPO_ROOT "/Textures", (dir + "/Textures").c_str()));
    ASSERT_EQ(0, mkdir((dir + "/Models").c_str(), 0755));
    for (const char* model : {"schafprot.fbx", "wolfprot.fbx", "mine.fbx", "labyrinth_level_2.fbx"})
        symlink((std::string(REPO_ROOT "/Models/") + model).c_str(), (dir + "/Models/" + model).c_str());

    GameSession broken(GetParam().kind, dir);
    if (!broken.ServerUp())
        FAIL_OR_SKIP_WITHOUT(broken.Error());
    ASSERT_TRUE(broken.Ok()) << broken.Error();
    const std::string window = broken.WaitForWindow("ERROR");
    EXPECT_FALSE(window.empty()) << "no ERROR box\n" << broken.Log();
    // Drawn, and drawn again on request: the box is up and waiting, and the process with it.
    EXPECT_TRUE(
        ExposeAndWaitUntilDrawn(broken.Display(), window, ShotDir() + "/" + TestFileName() + "-box.ppm"));
    EXPECT_TRUE(broken.Game().Running()) << "the process ended before the box was dismissed";
    broken.Xdo({"key", "Return"});
    EXPECT_EQ(1, broken.Game().Wait(kDeadlineSeconds)) << broken.Log();
}

const ServerRow kServers[] = {{"Xvfb", XServerKind::Xvfb}, {"XorgDummy", XServerKind::XorgDummy}};
std::string ServerName(const testing::TestParamInfo<ServerRow>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Servers, PlayerTest, testing::ValuesIn(kServers), ServerName);
INSTANTIATE_TEST_SUITE_P(Servers, PlayerErrorTest, testing::ValuesIn(kServers), ServerName);
} // namespace
