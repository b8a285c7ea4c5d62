// One frame as the display callback runs it, on a real GLUT window: the update pass, the camera, the
// text boxes and the overlay, read back from the frame buffer.
#include "engine/Light.h"
#include "engine/ViewFrustum.h"
#include "engine/common.h"
#include "engine/platform.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/game/GameTestSupport.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
constexpr int kHeight = 768;

void ExpectMatrix(GLenum which, const GLdouble* expected)
{
    GLdouble actual[16];
    glGetDoublev(which, actual);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-9) << "element " << i;
}

void ClearTo(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
} // namespace

class GameFrameTest : public GameTest
{
};

TEST_F(GameFrameTest, WindowIs1280x768)
{
    EXPECT_EQ(1280, glutGet(GLUT_WINDOW_WIDTH));
    EXPECT_EQ(kHeight, glutGet(GLUT_WINDOW_HEIGHT));
}

// The camera of the follow view and of the map view: the frame recorded in g_frustum and the matrices
// GL holds, against gluPerspective and gluLookAt with the expected eye, centre and up.
TEST_F(GameFrameTest, CameraCases)
{
    const double s = std::sin(-25.0 * std::acos(-1.0) / 180.0);
    struct Row
    {
        const char* name;
        Vector4 sheep;
        double heading;
        bool map;
        double eye[3], centre[3], up[3];
    };
    // clang-format off
    const Row rows[] = {
        {"behind and above, facing -Z", Vector4(0, 0, 0, 1), 0.0, false, {0, 15, 10}, {0, 15 + s, 9}, {0, 1, 0}},
        {"facing +X", Vector4(3, 0, -7, 1), 90.0, false, {-7, 15, -7}, {-6, 15 + s, -7}, {0, 1, 0}},
        {"facing +Z", Vector4(3, 0, -7, 1), 180.0, false, {3, 15, -17}, {3, 15 + s, -16}, {0, 1, 0}},
        {"map view ignores the sheep", Vector4(3, 0, -7, 1), 90.0, true, {0, 70, 0}, {0, 69, 0}, {1, 0, 0}},
        {"map view at the start", Vector4(-5, 0, -10, 1), 0.0, true, {0, 70, 0}, {0, 69, 0}, {1, 0, 0}},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        game->sheep->SetPosition(row.sheep);
        game->sheep->SetAngle(row.heading);
        game->mapViewKeyHeld = row.map;
        glMatrixMode(GL_MODELVIEW);
        game->SetupCamera();

        EXPECT_NEAR(row.eye[0], g_frustum.eye.x, 1e-9);
        EXPECT_NEAR(row.eye[1], g_frustum.eye.y, 1e-9);
        EXPECT_NEAR(row.eye[2], g_frustum.eye.z, 1e-9);
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(GL_MODELVIEW, mode);

        GLdouble view[16];
        GLdouble projection[16];
        glPushMatrix();
        glLoadIdentity();
        gluLookAt(row.eye[0], row.eye[1], row.eye[2], row.centre[0], row.centre[1], row.centre[2], row.up[0],
                  row.up[1], row.up[2]);
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluPerspective(90.0, 1280.0 / 768.0, 1.0, 100.0);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);

        ExpectMatrix(GL_MODELVIEW_MATRIX, view);
        ExpectMatrix(GL_PROJECTION_MATRIX, projection);
        EXPECT_NEAR(2.0, g_frustum.nearHeight, 1e-9);
        EXPECT_NEAR(200.0, g_frustum.farHeight, 1e-9);
    }
}

// The text box: a translucent black quad from 10 pixels left of the text to one blank right of the
// longest line, 20 pixels above the first baseline to 10 below the last, then white 9x15 text.
TEST_F(GameFrameTest, TextBoxGeometry)
{
    struct Row
    {
        const char* name;
        const char* text;
        int x, y;
        int left, right, bottom, top; // the box, pixels inclusive
    };
    // clang-format off
    const Row rows[] = {
        {"Punkte: 0",              "Punkte: 0",  500, 738, 490, 589, 728, 757},
        {"two messages",           "ab\nc\n",     20, 738,  10,  46, 708, 757},
        {"one message",            "Wireframe Mode\n", 20, 738, 10, 154, 728, 757},
        {"two line feeds, 2 lines", "a\n\n",      20, 400,  10,  37, 370, 419},
        {"longest line measured",  "ab\nabcd\nabc", 100, 300, 90, 144, 250, 319},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ClearTo(1.0f, 1.0f, 1.0f);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        DrawTextBox(row.text, row.x, row.y);
        // Black at 0.7 over white: 0.3 * 255.
        for (Pixel p : {ReadPixel(row.left, row.bottom), ReadPixel(row.right, row.bottom),
                        ReadPixel(row.left, row.top), ReadPixel(row.right, row.top)})
        {
            EXPECT_NEAR(77, p.r, 2);
            EXPECT_NEAR(77, p.b, 2);
        }
        for (Pixel p : {ReadPixel(row.left - 1, row.bottom), ReadPixel(row.right + 1, row.bottom),
                        ReadPixel(row.left, row.bottom - 1), ReadPixel(row.left, row.top + 1)})
            EXPECT_EQ(255, p.r);
        EXPECT_GT(WhiteMask(row.left, row.bottom, row.right + 1, row.top + 1).size(), 10u) << "no text drawn";
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the depth test must be as the frame left it";
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(GL_MODELVIEW, mode);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
}

// An empty text draws nothing and changes no state; without blending the box is opaque; in the
// outline mode only its edges are drawn.
TEST_F(GameFrameTest, TextBoxEmptyOpaqueAndOutlined)
{
    ClearTo(1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    DrawTextBox("", 500, 738);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "an empty text must make no GL call";
    EXPECT_EQ(255, ReadPixel(495, 745).r);

    game->SpecialKeyDown(GLUT_KEY_F9);
    DrawTextBox("Punkte: 0", 500, 738);
    EXPECT_EQ(0, ReadPixel(492, 755).r);
    EXPECT_EQ(0, ReadPixel(588, 730).b);
    game->SpecialKeyDown(GLUT_KEY_F9);

    ClearTo(1.0f, 1.0f, 1.0f);
    game->SpecialKeyDown(GLUT_KEY_F3);
    DrawTextBox("Punkte: 0", 500, 738);
    game->SpecialKeyDown(GLUT_KEY_F3);
    EXPECT_EQ(255, ReadPixel(495, 755).r) << "the inside of an outlined box";
    // A line along a pixel boundary lands on one of the two pixels beside it.
    EXPECT_NEAR(77, std::min(ReadPixel(489, 745).r, ReadPixel(490, 745).r), 2) << "its left edge";
}

// The overlay's boxes carry exactly the texts of the counters: the white text pixels of each box are
// those of the same text drawn alone. The frame-rate box shows only while switched on.
TEST_F(GameFrameTest, OverlayShowsTheCounters)
{
    g_lights.clear(); // no lens flare near the boxes
    g_score = 12;
    g_mines = 3;
    g_lives = 2;
    g_fps = 1.0 / 0.02;
    struct Box
    {
        std::string text;
        int x, y;
    };
    const Box boxes[] = {
        {"Punkte: 12", 500, 738}, {"Minen: 3", 700, 738}, {"Leben: 2", 800, 738}, {"50.00", 1130, 50}};
    // Inside the box only: the world under it is darkened, so its only white pixels are text.
    auto inBox = [](const Box& box) {
        return WhiteMask(box.x - 10, box.y - 10, box.x + 9 * static_cast<int>(box.text.size() + 1),
                         box.y + 20);
    };
    for (bool showFps : {false, true})
    {
        SCOPED_TRACE(showFps ? "frame rate on" : "frame rate off");
        game->showFps = showFps;
        ClearTo(0.1f, 0.1f, 0.2f);
        game->Draw();
        std::vector<std::vector<int>> drawn;
        for (const Box& box : boxes)
            drawn.push_back(inBox(box));
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(boxes[i].text);
            ClearTo(0.1f, 0.1f, 0.2f);
            DrawTextBox(boxes[i].text, boxes[i].x, boxes[i].y);
            std::vector<int> alone = inBox(boxes[i]);
            ASSERT_FALSE(alone.empty());
            if (i < 3 || showFps)
                EXPECT_EQ(alone, drawn[i]);
            else
                EXPECT_NE(alone, drawn[i]);
        }
    }
}

// The update pass: the newest mine leaves after the wolf stepped on a mine, messages time out two
// seconds after the latest, and a catch puts both back after their movement step.
TEST_F(GameFrameTest, UpdateRemovesTheNewestMineAfterTheWolfsHit)
{
    g_mines = 2;
    game->mineKeyHeld = true;
    game->Update(0.0);
    game->sheep->SetPosition(Vector4(-5.0, 0.0, -12.0, 1.0));
    game->Update(0.0);
    game->mineKeyHeld = false;
    ASSERT_EQ(3u, game->staticObjects.size());
    GameObject* older = game->staticObjects[1];
    g_wolfOnMine = true;
    game->Update(0.0);
    EXPECT_FALSE(g_wolfOnMine);
    ASSERT_EQ(2u, game->staticObjects.size());
    EXPECT_EQ(older, game->staticObjects[0]);
    EXPECT_EQ(static_cast<GameObject*>(game->labyrinth), game->staticObjects[1]);

    // With the lists emptied by a loss there is nothing to take out.
    g_lives = 0;
    game->Update(0.0);
    g_wolfOnMine = true;
    game->Update(0.0);
    EXPECT_TRUE(game->staticObjects.empty());
    EXPECT_FALSE(g_wolfOnMine);
}

TEST_F(GameFrameTest, MessagesTimeOutTwoSecondsAfterTheLatest)
{
    struct Step
    {
        double dt;
        const char* show; // a message shown before this update, or null
        const char* after;
    };
    // clang-format off
    const Step steps[] = {
        {0.5, "one", "one\n"},
        {1.0, nullptr, "one\n"},
        {0.5, nullptr, "one\n"},          // exactly 2.0: not yet
        {0.25, nullptr, ""},              // 2.25: gone
        {1.5, "two", "two\n"},
        {0.25, "three", "two\nthree\n"},  // a newer message keeps the older line up
        {1.75, nullptr, "two\nthree\n"},
        {0.5, nullptr, ""},
    };
    // clang-format on
    int i = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(i++);
        if (step.show)
            ShowMessage(step.show);
        game->Update(step.dt);
        EXPECT_EQ(step.after, g_message);
        if (g_message.empty())
        {
            EXPECT_EQ(0.0, g_messageAge);
        }
    }
}

TEST_F(GameFrameTest, CatchPutsBothBackAfterTheirMovementStep)
{
    game->walkKeyHeld = true;
    game->sheep->SetPosition(Vector4(0.0, 0.0, 5.0, 1.0));
    game->sheep->SetAngle(90.0);
    game->wolf->SetAngle(180.0);
    g_sheepCaught = true;
    game->Update(0.1);
    EXPECT_EQ(-5.0, game->sheep->GetPosition().x);
    EXPECT_EQ(-10.0, game->sheep->GetPosition().z);
    EXPECT_EQ(0.0, game->sheep->GetAngle());
    EXPECT_EQ(-39.0, game->wolf->GetPosition().x);
    EXPECT_EQ(0.0, game->wolf->GetAngle());
    EXPECT_FALSE(g_sheepCaught);
}

// The display callback times each frame by the tick counter: the first frame reads it twice back to
// back, later steps are the ticks since the previous frame's read. A test clock gives the reads; the
// step each frame hands to the update pass shows in the age of the message area, which it adds up. A
// frame longer than the cap is played as the cap; the rate shown is still the whole frame's.
TEST_F(GameFrameTest, DisplayTimesTheFrames)
{
    struct ClockBack
    {
        ~ClockBack() { SetTickSource(nullptr); }
    } clockBack;
    const std::int64_t second = TicksPerSecond();
    std::deque<std::int64_t> reads;
    int readCount = 0;
    SetTickSource(
        [&]
        {
            ++readCount;
            if (reads.empty())
                return std::int64_t(0); // a read too many: the steps below then go wrong
            const std::int64_t value = reads.front();
            reads.pop_front();
            return value;
        });
    struct Frame
    {
        const char* name;
        std::vector<std::int64_t> reads;
        std::int64_t step; // ticks
    };
    const std::int64_t start = 40 * second + 123;
    // clang-format off
    const Frame frames[] = {
        {"first frame", {start, start + 2000}, 2000},
        {"10 frames a second", {start + 2000 + second / 10}, second / 10},
        {"60 frames a second", {start + 2000 + second / 10 + 16666667}, 16666667},
        {"one slow frame", {start + 2000 + second / 10 + 16666667 + 3 * second / 4}, 3 * second / 4},
        {"a stop of an hour", {start + 2000 + second / 10 + 16666667 + 3 * second / 4 + 3600 * second}, 3600 * second},
        {"60 frames a second again", {start + 2000 + second / 10 + 2 * 16666667 + 3 * second / 4 + 3600 * second}, 16666667},
    };
    // clang-format on
    g_lastCounter = -1; // as main leaves it: no frame timed yet
    ShowMessage("timing");
    double age = 0.0;
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.name);
        reads.assign(frame.reads.begin(), frame.reads.end());
        readCount = 0;
        Display();
        EXPECT_EQ(static_cast<int>(frame.reads.size()), readCount);
        EXPECT_EQ(frame.reads.back(), g_lastCounter);
        const double dt = static_cast<double>(frame.step) / static_cast<double>(second);
        EXPECT_DOUBLE_EQ(1.0 / dt, g_fps);
        age += std::min(dt, kMaxFrameTime);
        EXPECT_NEAR(age, g_messageAge, 1e-12);
        EXPECT_EQ("timing\n", g_message);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// A stop (the process suspended, a debugger, a starved machine) reaches the game as one long frame.
// With the sheep standing in the wolf's way, five units ahead of it, the frame after the stop plays no
// more than the cap: the wolf walks at most its 5 units a second of that, catches nobody, and the game
// goes on at the clock's pace afterwards.
TEST_F(GameFrameTest, ALongStopPlaysAsOneShortFrame)
{
    struct ClockBack
    {
        ~ClockBack() { SetTickSource(nullptr); }
    } clockBack;
    const std::int64_t second = TicksPerSecond();
    std::int64_t now = 0;
    for (std::int64_t stop : {2 * second, 120 * second, 3600 * second})
    {
        SCOPED_TRACE(stop / second);
        ASSERT_TRUE(FreshGame());
        SetTickSource([&] { return now; });
        const Vector4 wolfStart = game->wolf->GetPosition();
        game->sheep->SetPosition(Vector4(wolfStart.x, 0.0, wolfStart.z - 5.0, 1.0));
        g_lastCounter = now;
        now += stop;
        Display();
        EXPECT_EQ(3, g_lives);
        EXPECT_DOUBLE_EQ(static_cast<double>(second) / static_cast<double>(stop), g_fps);
        const Vector4 wolfAfter = game->wolf->GetPosition();
        EXPECT_LE(std::hypot(wolfAfter.x - wolfStart.x, wolfAfter.z - wolfStart.z),
                  5.0 * kMaxFrameTime + 1e-9);
        // The wolf's way was free: one more second at 60 frames a second, and it has caught the sheep.
        for (int frame = 0; frame < 60; ++frame)
        {
            now += second / 60;
            Display();
        }
        EXPECT_EQ(2, g_lives);
    }
}

// Key callbacks as freeglut delivers them while keys are held, and the frames between them. X reports
// each auto-repeat as a key-up and a key-down of the same key; freeglut drops the pair only when it
// reads both at once, so after a slow frame the pair, or several, come through within one frame (as
// recorded from a lagging game: "^d d ^d", "^d d ^d d ^d"). A held key is one press and one release;
// key-ups and key-downs with a frame between them are real taps.
TEST_F(GameFrameTest, AutoRepeatsBetweenFramesAreNoPresses)
{
    struct Row
    {
        const char* name;
        // "k" key-down of k, "^k" key-up of k, "|" a frame through the display callback.
        const char* events;
        double angle;
        bool walk, mine, map;
    };
    // clang-format off
    const Row rows[] = {
        {"d held, each repeat read whole",     "d | ^d |",                        90.0,  false, false, false},
        {"d held, last repeat split",          "d | | ^d d ^d |",                 90.0,  false, false, false},
        {"d held, two repeats split",          "d | ^d d ^d d ^d |",              90.0,  false, false, false},
        {"d held, repeats over frames",        "d | ^d d | ^d d | ^d |",          90.0,  false, false, false},
        {"a held, last repeat split",          "a | ^a a ^a |",                   -90.0, false, false, false},
        {"two taps of d",                      "d | ^d | d | ^d |",               180.0, false, false, false},
        {"tap, then pressed again and held",   "d ^d | d | ^d d ^d |",            180.0, false, false, false},
        {"w held through repeats",             "w | ^w w | ^w w |",               0.0,   true,  false, false},
        {"w let go after repeats",             "w | ^w w | ^w |",                 0.0,   false, false, false},
        {"e and m held through repeats",       "e m | ^e e ^m m |",               0.0,   false, true,  true},
        {"w let go while d repeats",           "w d | ^w ^d d |",                 90.0,  false, false, false},
        {"upper case up leaves w held",        "w | ^W |",                        0.0,   true,  false, false},
        {"d up, then a: no repeat of d",       "d | ^d a ^a |",                   0.0,   false, false, false},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(FreshGame());
        // Short steps, so the wolf stays far away and no catch turns the sheep back.
        g_lastCounter = -1;
        std::istringstream events(row.events);
        std::string event;
        while (events >> event)
        {
            if (event == "|")
                Display();
            else if (event[0] == '^')
                KeyboardUp(static_cast<unsigned char>(event[1]), 0, 0);
            else
                KeyboardDown(static_cast<unsigned char>(event[0]), 0, 0);
        }
        EXPECT_EQ(row.angle, game->sheep->GetAngle());
        EXPECT_EQ(row.walk, game->walkKeyHeld);
        EXPECT_EQ(row.mine, game->mineKeyHeld);
        EXPECT_EQ(row.map, game->mapViewKeyHeld);
    }
}

// After the loss the frame holds no world object and no light: GL_LIGHT0..6 are off.
TEST_F(GameFrameTest, FrameAfterTheLossDrawsNoWorld)
{
    g_lives = 0;
    game->Update(0.0);
    for (int i = 0; i < 7; ++i)
        glEnable(GL_LIGHT0 + i);
    ClearTo(0.1f, 0.1f, 0.2f);
    game->Draw();
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    // The middle of the screen shows the clear colour only.
    Pixel p = ReadPixel(640, 300);
    EXPECT_NEAR(26, p.r, 1);
    EXPECT_NEAR(51, p.b, 1);
}
