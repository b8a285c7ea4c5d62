// Key callbacks as freeglut delivers them and the frames between them, at 16 frames a second (two update
// passes a frame), with the server sending no key-up for an auto-repeat (then a repeat is a key-down of a
// key already down) and without (then each repeat is a key-up and a key-down of the same key, and only
// the frame between them tells a repeat from two taps). A held key is one press; two real taps are two
// presses, also within one frame; a tap that begins and ends between two frames acts for one pass; a key
// let go stops acting before the next update.
#include "engine/common.h"
#include "engine/platform.h"
#include "game/DynamicSheep.h"
#include "tests/game/GameTestSupport.h"

#include <GL/freeglut.h>

#include <cmath>
#include <sstream>

namespace
{
enum Servers
{
    kDetectable = 1,   // sends no key-up for an auto-repeat
    kKeyUpRepeats = 2, // sends a key-up and a key-down for each
    kBoth = kDetectable | kKeyUpRepeats,
};

constexpr double kFrame = 1.0 / 16.0;
constexpr int kPassesPerFrame = 2;
constexpr double kSheepSpeed = 5.0;
} // namespace

class KeyTapsTest : public GameTest
{
};

TEST_F(KeyTapsTest, HeldKeysTapsAndReleases)
{
    struct Row
    {
        const char* name;
        int servers;
        // "k" key-down of k, "^k" key-up of k, "F3"/"^F3" the function key, "|" a frame through the
        // display callback.
        const char* events;
        double angle;
        int walkedPasses; // update passes the sheep walked in
        int minesDropped; // of three in stock
        bool wireframe;
        bool walkHeldAtEnd;
    };
    // clang-format off
    const Row rows[] = {
        {"d held, repeats as key-downs",        kDetectable,   "d | d | d d | ^d |",         90.0,   0, 0, false, false},
        {"d held, repeats split over frames",   kKeyUpRepeats, "d | ^d d ^d d | ^d |",       90.0,   0, 0, false, false},
        {"two taps of d in one frame",          kDetectable,   "d ^d d ^d |",                180.0,  0, 0, false, false},
        {"three taps of a in one frame",        kDetectable,   "a ^a a ^a a ^a |",           -270.0, 0, 0, false, false},
        {"two taps of d a frame apart",         kBoth,         "d ^d | d ^d |",              180.0,  0, 0, false, false},
        {"d held, Shift changes its case",      kDetectable,   "d | D D | ^D | d ^d |",      180.0,  0, 0, false, false},
        {"w held",                              kBoth,         "w | |",                      0.0,    4, 0, false, true},
        {"w let go: stops before the update",   kBoth,         "w | ^w | |",                 0.0,    2, 0, false, false},
        {"w tap inside a frame: one pass",      kBoth,         "| w ^w | |",                 0.0,    1, 0, false, false},
        {"w tap, pressed again and held",       kDetectable,   "w ^w w | |",                 0.0,    4, 0, false, true},
        {"w held through repeats",              kDetectable,   "w | w | w ^w |",             0.0,    4, 0, false, false},
        {"e let go: drops before the update",   kBoth,         "e | ^e | |",                 0.0,    0, 2, false, false},
        {"e tap inside a frame: one mine",      kBoth,         "| e ^e | |",                 0.0,    0, 1, false, false},
        {"e held",                              kBoth,         "e | |",                      0.0,    0, 3, false, false},
        {"m tap inside a frame: one pass still", kBoth,        "w | m ^m | ^w |",            0.0,    3, 0, false, false},
        {"F3 held switches once",               kDetectable,   "F3 | F3 | ^F3 |",            0.0,    0, 0, true,  false},
        {"F3 pressed twice",                    kBoth,         "F3 ^F3 | F3 ^F3 |",          0.0,    0, 0, false, false},
    };
    // clang-format on
    struct ClockBack
    {
        ~ClockBack() { SetTickSource(nullptr); }
    } clockBack;
    const std::int64_t frameTicks = TicksPerSecond() / 16;
    std::int64_t now = 0;
    ASSERT_EQ(kPassesPerFrame, static_cast<int>(std::ceil(kFrame / kMaxUpdateStep)));
    const double pass = kSheepSpeed * kFrame / kPassesPerFrame;
    for (const Row& row : rows)
    {
        for (int servers : {kDetectable, kKeyUpRepeats})
        {
            if (!(row.servers & servers))
                continue;
            SCOPED_TRACE(std::string(row.name) +
                         (servers == kDetectable ? ", no repeat key-ups" : ", repeat key-ups"));
            ASSERT_TRUE(FreshGame());
            SetTickSource([&] { return now += frameTicks; });
            g_detectableAutoRepeat = servers == kDetectable;
            g_mines = 3;
            const Vector4 start = game->sheep->GetPosition();
            g_lastCounter = now;
            std::istringstream events(row.events);
            std::string event;
            while (events >> event)
            {
                const bool up = event[0] == '^';
                const std::string key = event.substr(up ? 1 : 0);
                if (key == "|")
                    Display();
                else if (key == "F3")
                    up ? SpecialUp(GLUT_KEY_F3, 0, 0) : SpecialDown(GLUT_KEY_F3, 0, 0);
                else
                    up ? KeyboardUp(static_cast<unsigned char>(key[0]), 0, 0)
                       : KeyboardDown(static_cast<unsigned char>(key[0]), 0, 0);
            }
            const Vector4 end = game->sheep->GetPosition();
            EXPECT_EQ(row.angle, game->sheep->GetAngle());
            EXPECT_NEAR(row.walkedPasses * pass, std::hypot(end.x - start.x, end.z - start.z), 1e-9);
            EXPECT_EQ(3 - row.minesDropped, g_mines);
            EXPECT_EQ(row.wireframe, g_wireframe);
            EXPECT_EQ(row.walkHeldAtEnd, game->walkKeyHeld);
        }
    }
}
