// The sheep held walking into a wall, frame after frame as the display callback updates the game, at
// steady low frame rates and with single long frames: it must stop at the wall's face, never reach past
// the far face, and be clear of every wall once it has turned away. Real models, real update pass; the
// wolf is kept out of the way, far outside the maze. Also how a frame is cut into passes.
#include "engine/BoundingBox.h"
#include "engine/ModelNode.h"
#include "engine/Random.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "tests/game/GameTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace
{
constexpr double kTolerance = 1e-6;

struct Extents
{
    double x0, x1, z0, z1;
};

Extents Envelope(const BoundingBox& box)
{
    const std::array<double, 6> e = box.GetExtents();
    return {e[0], e[1], e[4], e[5]};
}

// How far a lies inside b: the smaller of the two overlaps along x and z (0 or less when they are apart
// or only touch). Every part of the sheep is within a wall's height.
double Inside(const Extents& a, const Extents& b)
{
    return std::min(std::min(a.x1, b.x1) - std::max(a.x0, b.x0), std::min(a.z1, b.z1) - std::max(a.z0, b.z0));
}

std::vector<Extents> SheepBoxes(const Game& game)
{
    std::vector<Extents> boxes;
    for (const auto& child : game.sheep->model->children)
    {
        BoundingBox box(0, 0, 0, 0, 0, 0);
        if (child.second->GetWorldBoundingBox(box, game.sheep->GetPosition(), game.sheep->GetAngle()))
            boxes.push_back(Envelope(box));
    }
    return boxes;
}

std::vector<Extents> WallBoxes(const Game& game)
{
    std::vector<Extents> walls;
    for (ModelNode* wall : ChildrenWithPrefix(game.labyrinth->model.get(), kWallPrefix))
    {
        BoundingBox box(0, 0, 0, 0, 0, 0);
        if (wall->GetWorldBoundingBox(box, game.labyrinth->GetPosition(), game.labyrinth->GetAngle()))
            walls.push_back(Envelope(box));
    }
    return walls;
}

double DeepestInAnyWall(const std::vector<Extents>& sheep, const std::vector<Extents>& walls)
{
    double deepest = 0.0;
    for (const Extents& part : sheep)
        for (const Extents& wall : walls)
            deepest = std::max(deepest, Inside(part, wall));
    return deepest;
}

// Headings are multiples of 90 degrees: the axis the sheep walks along (0 x, 1 z) and its sign.
struct Heading
{
    int axis;
    double sign;
};

Heading HeadingOf(double degrees)
{
    const Vector4 d = AngleToDirection(degrees);
    if (std::fabs(d.x) > 0.5)
        return {0, d.x > 0 ? 1.0 : -1.0};
    return {1, d.z > 0 ? 1.0 : -1.0};
}

double Low(const Extents& e, int axis)
{
    return axis == 0 ? e.x0 : e.z0;
}
double High(const Extents& e, int axis)
{
    return axis == 0 ? e.x1 : e.z1;
}

// The sheep's front along its heading: the furthest any of its parts reaches, as a distance along it.
double Front(const std::vector<Extents>& sheep, Heading h)
{
    double front = -1e300;
    for (const Extents& part : sheep)
        front = std::max(front, h.sign > 0 ? High(part, h.axis) : -Low(part, h.axis));
    return front;
}

struct Pattern
{
    const char* name;
    double frame;   // the usual frame's step
    double hitch;   // one frame of this step, or 0
    bool atTheWall; // the long frame comes while pressed against the wall, else just before reaching it
};

struct Walk
{
    const char* name;
    int level;
    double x, z, heading;
    bool outer;
};

struct Outcome
{
    bool reached = false;
    double deepest = 0.0;       // the deepest any part ended a frame inside a wall, walking in
    double beyond = -1e300;     // the furthest any part ended a frame past the wall's far face
    double afterTurning = 0.0;  // the deepest inside a wall at a frame's end after turning away
    bool backOnItsSide = false; // the sheep's position on its side of the wall at the end
};

void LoadLevel2(Game& game)
{
    for (ModelNode* grass : ChildrenWithPrefix(game.labyrinth->model.get(), kGrassPrefix))
        game.labyrinth->RemoveGrass(grass);
    game.CheckGameState();
}

std::string Describe(const Outcome& o)
{
    std::ostringstream s;
    s << "reached " << o.reached << ", deepest " << o.deepest << ", past the far face by " << o.beyond
      << ", inside after turning " << o.afterTurning << ", back on its side " << o.backOnItsSide;
    return s.str();
}
} // namespace

class WallStopTest : public GameTest
{
protected:
    // The walk with the walk key held until 1.5 s after the sheep first reached the wall (and 0.5 s
    // after the long frame), or for 6 s where it never does; then two right turns and 0.5 s of walking
    // back.
    Outcome Run(const Walk& walk, const Pattern& pattern)
    {
        Outcome o;
        if (walk.level == 2)
            LoadLevel2(*game);
        EXPECT_EQ(walk.level == 2 ? kLevelTwoPlayed : kLevelOnePlayed, g_level);
        // Standing still far outside the maze, and dead, so that it searches for nothing either.
        game->wolf->speed = 0.0;
        game->wolf->SetPosition(Vector4(500.0, 0.0, 500.0, 1.0));
        g_wolfAlive = false;
        game->sheep->SetPosition(Vector4(walk.x, 0.0, walk.z, 1.0));
        game->sheep->SetAngle(walk.heading);
        const Heading h = HeadingOf(walk.heading);
        const std::vector<Extents> walls = WallBoxes(*game);

        // The wall ahead: the nearest one across the sheep's line whose near face lies ahead of it.
        const double along = h.axis == 0 ? walk.x : walk.z;
        const double across = h.axis == 0 ? walk.z : walk.x;
        const std::vector<Extents> start = SheepBoxes(*game);
        double nearFace = 1e300, farFace = 0.0;
        bool outer = true;
        for (const Extents& w : walls)
        {
            const double a0 = h.axis == 0 ? w.z0 : w.x0, a1 = h.axis == 0 ? w.z1 : w.x1;
            const double n = h.sign > 0 ? Low(w, h.axis) : -High(w, h.axis);
            const double f = h.sign > 0 ? High(w, h.axis) : -Low(w, h.axis);
            if (a0 < across && across < a1 && n > h.sign * along && n < nearFace)
            {
                nearFace = n;
                farFace = f;
            }
        }
        for (const Extents& w : walls)
            outer = outer && (h.sign > 0 ? High(w, h.axis) : -Low(w, h.axis)) <= farFace + kTolerance;
        EXPECT_LT(nearFace, 1e300) << "no wall ahead";
        EXPECT_EQ(walk.outer, outer) << "the wall ahead is " << (outer ? "" : "not ") << "the outer wall";
        EXPECT_LT(Front(start, h), nearFace) << "the sheep must start clear of the wall";
        if (nearFace == 1e300)
            return o;

        game->KeyDown('w');
        double time = 0.0, stoppedAt = -1.0, until = 6.0;
        bool hitchDone = pattern.hitch == 0.0;
        while (time < until)
        {
            double dt = pattern.frame;
            const double gap = nearFace - Front(SheepBoxes(*game), h);
            if (!hitchDone && (pattern.atTheWall ? stoppedAt >= 0.0 && time > stoppedAt + 0.5 : gap < 0.3))
            {
                dt = pattern.hitch;
                hitchDone = true;
                until = std::max(until, time + dt + 0.5);
            }
            game->UpdateFrame(dt);
            time += dt;
            const std::vector<Extents> sheep = SheepBoxes(*game);
            o.deepest = std::max(o.deepest, DeepestInAnyWall(sheep, walls));
            o.beyond = std::max(o.beyond, Front(sheep, h) - farFace);
            if (Front(sheep, h) >= nearFace - kTolerance)
            {
                o.reached = true;
                if (stoppedAt < 0.0)
                {
                    stoppedAt = time;
                    until = time + 1.5;
                }
            }
        }
        EXPECT_TRUE(hitchDone) << "the long frame never came";

        // Two taps a frame apart, then half a second of walking back.
        game->KeyDown('d');
        game->UpdateFrame(pattern.frame);
        o.afterTurning = DeepestInAnyWall(SheepBoxes(*game), walls);
        game->KeyDown('d');
        for (double back = 0.0; back < 0.5; back += pattern.frame)
        {
            game->UpdateFrame(pattern.frame);
            o.afterTurning = std::max(o.afterTurning, DeepestInAnyWall(SheepBoxes(*game), walls));
        }
        const Vector4 p = game->sheep->GetPosition();
        o.backOnItsSide = h.sign * (h.axis == 0 ? p.x : p.z) < nearFace;
        EXPECT_EQ(3, g_lives) << "nothing may catch the sheep here";
        return o;
    }
};

TEST_F(WallStopTest, StopsAtTheFaceAtAnyFrameRate)
{
    // clang-format off
    const Pattern patterns[] = {
        {"60 fps", 1.0 / 60, 0.0, false}, {"40 fps", 1.0 / 40, 0.0, false}, {"30 fps", 1.0 / 30, 0.0, false},
        {"21 fps", 1.0 / 21, 0.0, false}, {"15 fps", 1.0 / 15, 0.0, false}, {"10 fps", 1.0 / 10, 0.0, false},
        {"5 fps", 1.0 / 5, 0.0, false},
        {"0.1 s at the wall", 1.0 / 60, 0.1, true}, {"0.25 s at the wall", 1.0 / 60, 0.25, true},
        {"0.5 s at the wall", 1.0 / 60, 0.5, true}, {"2 s at the wall", 1.0 / 60, 2.0, true},
        {"0.1 s before the wall", 1.0 / 60, 0.1, false}, {"0.25 s before the wall", 1.0 / 60, 0.25, false},
        {"0.5 s before the wall", 1.0 / 60, 0.5, false}, {"2 s before the wall", 1.0 / 60, 2.0, false},
    };
    // Starts in the middle of a cell; headings 0 -Z, 90 +X, 180 +Z, 270 -X.
    const Walk walks[] = {
        {"level 1, start, +Z, next wall", 1, -5.0, -10.0, 180.0, false},
        {"level 1, start, +X, next wall", 1, -5.0, -10.0, 90.0, false},
        {"level 1, start, -Z, over grass to the wall two cells on", 1, -5.0, -10.0, 0.0, false},
        {"level 1, top row, +X", 1, 12.0, -18.5, 90.0, true},
        {"level 1, bottom row, -X", 1, -39.0, -1.5, 270.0, true},
        {"level 2, start, +X, next wall", 2, -5.0, -10.0, 90.0, false},
        {"level 2, start, +Z, the wall a cell on", 2, -5.0, -10.0, 180.0, false},
        {"level 2, right column, +Z", 2, -5.0, 49.5, 180.0, true},
        {"level 2, bottom row, -X", 2, -39.0, -52.5, 270.0, true},
    };
    // clang-format on
    for (const Walk& walk : walks)
    {
        for (const Pattern& pattern : patterns)
        {
            SCOPED_TRACE(std::string(walk.name) + ", " + pattern.name);
            ASSERT_TRUE(FreshGame());
            const Outcome o = Run(walk, pattern);
            EXPECT_TRUE(o.reached) << Describe(o);
            EXPECT_LE(o.beyond, 0.0) << "a part of the sheep went past the wall's far face: " << Describe(o);
            EXPECT_LE(o.deepest, kTolerance) << "the sheep ended a frame inside a wall: " << Describe(o);
            EXPECT_LE(o.afterTurning, kTolerance) << "inside a wall after turning away: " << Describe(o);
            EXPECT_TRUE(o.backOnItsSide) << Describe(o);
        }
    }
}

// A frame is updated in the fewest equal passes that are no longer than the bound: one pass of the
// whole step at 60 and at 30 fps, as before, and a long frame exactly as that many short frames would
// update the game (the wolf walks, turns at walls and draws its turns from the generator meanwhile). A
// frame longer than the cap plays as one of the cap's length: a stop of an hour costs six passes.
TEST_F(WallStopTest, LongFramesRunAsEqualPassesNoLongerThanTheBound)
{
    struct Row
    {
        double frame;
        int passes;
        double played;
    };
    const Row rows[] = {{1.0 / 60, 1, 1.0 / 60}, {1.0 / 30, 1, 1.0 / 30},
                        {0.034, 2, 0.034},       {0.1, 3, 0.1},
                        {0.2, 6, 0.2},           {0.25, 6, kMaxFrameTime},
                        {2.0, 6, kMaxFrameTime}, {3600.0, 6, kMaxFrameTime}};
    struct State
    {
        Vector4 sheep, wolf;
        double wolfHeading, messageAge;
        int turn, nextRandom;
    };
    auto play = [this](const std::function<void()>& frame)
    {
        game->KeyDown('w');
        ShowMessage("hello");
        for (int i = 0; i < 3; ++i)
            frame();
        return State{game->sheep->GetPosition(),
                     game->wolf->GetPosition(),
                     game->wolf->GetAngle(),
                     g_messageAge,
                     g_wolfTurnDir,
                     Rand()};
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.frame);
        EXPECT_LE(row.played / row.passes, kMaxUpdateStep);
        if (row.passes > 1)
        {
            EXPECT_GT(row.played / (row.passes - 1), kMaxUpdateStep);
        }
        ASSERT_TRUE(FreshGame());
        const State framed = play([&] { game->UpdateFrame(row.frame); });
        ASSERT_TRUE(FreshGame());
        const State passes = play(
            [&]
            {
                for (int i = 0; i < row.passes; ++i)
                    game->Update(row.played / row.passes);
            });
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(passes.sheep[k], framed.sheep[k]) << k;
            EXPECT_EQ(passes.wolf[k], framed.wolf[k]) << k;
        }
        EXPECT_EQ(passes.wolfHeading, framed.wolfHeading);
        EXPECT_EQ(passes.messageAge, framed.messageAge);
        EXPECT_EQ(passes.turn, framed.turn);
        EXPECT_EQ(passes.nextRandom, framed.nextRandom);
    }
}
