/*
 * Plays the game like a user: each Play iteration checks the done predicate, rebuilds a cell grid
 * when the labyrinth object changes, replans when needed, steers through the keyboard callbacks,
 * then updates, draws one frame and counts GL errors. The grid marks as blocked every cell near a
 * wall, with walls grown by the sheep's footprint. Plan runs a breadth-first Search toward goal
 * cells, optionally avoiding a danger map around the wolf, and keeps only the corners of the path
 * as waypoints. Steer turns the sheep in place until it faces the front waypoint, then holds 'w'.
 * Waypoints, the walking flag and the last position, score and mine count persist between frames
 * and decide when to replan. NearestCell and Search need BuildGrid first; Play calls it, and At
 * returns false until it has.
 */
#include "tests/game/Autoplayer.h"

#include "engine/ModelNode.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "tests/game/GameTestSupport.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace
{
constexpr double kMargin = 0.2;             // clearance kept from walls, beyond the footprint
constexpr double kSpeed = 5.0;              // the sheep's and the wolf's units per second
constexpr int kReplanFrames = 10;           // replanning interval while the wolf is about
constexpr double kWolfWatchDistance = 20.0; // nearer than this (x and z summed) the wolf is avoided
// Offsets of the four grid neighbours: +x, −x, +z, −z.
const int kDi[4] = {1, -1, 0, 0};
const int kDj[4] = {0, 0, 1, -1};

struct Rect
{
    double xmin, xmax, zmin, zmax;
};

// Projects a node's world box at the given position and heading onto the ground, taking extents 0,
// 1 and 4, 5 as the x and z bounds. Returns false when the node gives no box.
bool WorldRect(const ModelNode* node, const Vector4& at, double heading, Rect& rect)
{
    BoundingBox box(0, 0, 0, 0, 0, 0);
    if (!node->GetWorldBoundingBox(box, at, heading))
        return false;
    std::array<double, 6> e = box.GetExtents();
    rect = {e[0], e[1], e[4], e[5]};
    return true;
}

// Every node of a tree, the root first; the collision search tests them all.
void Collect(const ModelNode* node, std::vector<const ModelNode*>& out)
{
    out.push_back(node);
    for (const auto& child : node->children)
        Collect(child.second, out);
}

// Half-sizes of a model's boxes around its position at heading 0: the largest reach in any direction
// (the footprint in every heading) and the smallest (what surely touches).
void Reach(const ModelNode* root, double& largest, double& smallest)
{
    std::vector<const ModelNode*> nodes;
    Collect(root, nodes);
    // Starts inverted, so the first box sets every side.
    Rect all = {1e9, -1e9, 1e9, -1e9};
    for (const ModelNode* node : nodes)
    {
        Rect r;
        if (!WorldRect(node, Vector4(0, 0, 0, 1), 0.0, r))
            continue;
        all = {std::min(all.xmin, r.xmin), std::max(all.xmax, r.xmax), std::min(all.zmin, r.zmin),
               std::max(all.zmax, r.zmax)};
    }
    // For example, a union box of x −0.4..0.6 and z −1..1 gives largest 1 and smallest 0.4.
    largest = std::max({-all.xmin, all.xmax, -all.zmin, all.zmax});
    smallest = std::min({-all.xmin, all.xmax, -all.zmin, all.zmax});
}

double NormalisedHeading(double angle)
{
    // fmod keeps the sign of its argument, so −90 stays −90 and is shifted to 270.
    double a = std::fmod(angle, 360.0);
    return a < 0 ? a + 360.0 : a;
}
} // namespace

Autoplayer::Autoplayer(Game* game_, double step_)
    : game(game_)
    , step(step_)
{
}

void Autoplayer::Frame()
{
    ReleaseKeys();
    game->UpdateFrame(step);
    g_fps = 1.0 / step;
    // The drain loop empties every queued GL error, so a bad frame counts once and does not carry
    // into the next frame's check.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    game->Draw();
    glutSwapBuffers();
    if (glGetError() != GL_NO_ERROR)
    {
        ++framesWithGLError;
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
    ++frames;
    // MAZE_AUTOPLAY_TRACE=N prints the state every N frames, to follow a long run.
    static const int trace =
        std::getenv("MAZE_AUTOPLAY_TRACE") ? std::atoi(std::getenv("MAZE_AUTOPLAY_TRACE")) : 0;
    if (trace > 0 && frames % trace == 0)
    {
        Vector4 p = game->sheep->GetPosition();
        std::printf(
            "frame %d: sheep (%.2f, %.2f) heading %.0f, score %d, mines %d, lives %d, grass left %zu, "
            "waypoints %zu\n",
            frames, p.x, p.z, game->sheep->GetAngle(), g_score, g_mines, g_lives,
            ChildrenWithPrefix(game->labyrinth->model.get(), kGrassPrefix).size(), waypoints.size());
        std::fflush(stdout);
    }
}

void Autoplayer::BuildGrid()
{
    // Records which labyrinth this grid belongs to; Play and At compare against it to notice a
    // level change.
    gridOf = game->labyrinth;
    ModelNode* maze = game->labyrinth->model.get();
    double smallest = 0.0;
    Reach(game->sheep->model.get(), footprint, smallest);
    Rect bounds = {1e9, -1e9, 1e9, -1e9};
    std::vector<Rect> walls;
    for (const auto& child : maze->children)
    {
        Rect r;
        if (!WorldRect(child.second, Vector4(0, 0, 0, 1), 0.0, r))
            continue;
        bounds = {std::min(bounds.xmin, r.xmin), std::max(bounds.xmax, r.xmax), std::min(bounds.zmin, r.zmin),
                  std::max(bounds.zmax, r.zmax)};
        if (child.second->NameStartsWith(kWallPrefix))
            walls.push_back(r);
    }
    // The sheep's start (-5, -10) is a cell centre, so the walk out of it needs no correction.
    originX = -5.0 - std::ceil((-5.0 - bounds.xmin) / cellSize + 2.0) * cellSize;
    originZ = -10.0 - std::ceil((-10.0 - bounds.zmin) / cellSize + 2.0) * cellSize;
    // The +3 leaves spare cells past the maximum edge as well, so the border ring below covers no
    // maze cell.
    columns = static_cast<int>(std::ceil((bounds.xmax - originX) / cellSize)) + 3;
    rows = static_cast<int>(std::ceil((bounds.zmax - originZ) / cellSize)) + 3;
    freeCells.assign(static_cast<size_t>(columns) * rows, 1);
    double grow = footprint + kMargin;
    for (const Rect& w : walls)
    {
        // The clamped index range only bounds the loop; the centre test inside keeps just the
        // cells strictly within the grown wall.
        int i0 = std::max(0, static_cast<int>(std::floor((w.xmin - grow - originX) / cellSize)));
        int i1 = std::min(columns - 1, static_cast<int>(std::ceil((w.xmax + grow - originX) / cellSize)));
        int j0 = std::max(0, static_cast<int>(std::floor((w.zmin - grow - originZ) / cellSize)));
        int j1 = std::min(rows - 1, static_cast<int>(std::ceil((w.zmax + grow - originZ) / cellSize)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (CellX(i) > w.xmin - grow && CellX(i) < w.xmax + grow && CellZ(j) > w.zmin - grow &&
                    CellZ(j) < w.zmax + grow)
                    freeCells[Index(i, j)] = 0;
    }
    // The outermost ring is never walked: the search needs no bounds checks beyond it.
    for (int i = 0; i < columns; ++i)
        freeCells[Index(i, 0)] = freeCells[Index(i, rows - 1)] = 0;
    for (int j = 0; j < rows; ++j)
        freeCells[Index(0, j)] = freeCells[Index(columns - 1, j)] = 0;
    waypoints.clear();
}

Autoplayer::Cell Autoplayer::NearestCell(double x, double z) const
{
    Cell c;
    // Rounds to the nearest cell centre and clamps, so a position off the grid maps to a border
    // cell, which is blocked.
    c.i = std::min(columns - 1, std::max(0, static_cast<int>(std::lround((x - originX) / cellSize))));
    c.j = std::min(rows - 1, std::max(0, static_cast<int>(std::lround((z - originZ) / cellSize))));
    return c;
}

bool Autoplayer::Free(int i, int j) const
{
    return i >= 0 && j >= 0 && i < columns && j < rows && freeCells[Index(i, j)];
}

std::vector<int> Autoplayer::CellsTouching(ModelNode* node) const
{
    std::vector<int> cells;
    Rect r;
    if (!WorldRect(node, Vector4(0, 0, 0, 1), 0.0, r))
        return cells;
    double largest = 0.0;
    double smallest = 0.0;
    Reach(game->sheep->model.get(), largest, smallest);
    // What the sheep surely touches from the cell, even half a step off it.
    double grow = std::max(0.0, smallest - 0.1);
    Cell a = NearestCell(r.xmin - grow, r.zmin - grow);
    Cell b = NearestCell(r.xmax + grow, r.zmax + grow);
    for (int j = a.j; j <= b.j; ++j)
        for (int i = a.i; i <= b.i; ++i)
            if (Free(i, j) && CellX(i) >= r.xmin - grow && CellX(i) <= r.xmax + grow &&
                CellZ(j) >= r.zmin - grow && CellZ(j) <= r.zmax + grow)
                cells.push_back(Index(i, j));
    return cells;
}

std::vector<char> Autoplayer::DangerMap() const
{
    std::vector<char> danger(freeCells.size(), 0);
    Vector4 w = game->wolf->GetPosition();
    Vector4 d = game->wolf->GetDirection();
    // A wolf far away is no danger yet: detours around it would only lengthen the way.
    Vector4 p = game->sheep->GetPosition();
    // Distance here is |dx| + |dz|; beyond 20 the map stays all zero and nothing is avoided.
    if (std::fabs(w.x - p.x) + std::fabs(w.z - p.z) > kWolfWatchDistance)
        return danger;
    double wolfReach = 0.0;
    double unused = 0.0;
    Reach(game->wolf->model.get(), wolfReach, unused);
    // The danger radius is the sheep's footprint plus the wolf's largest reach plus 1.5 units of
    // slack, rounded up to whole cells.
    double radius = footprint + wolfReach + 1.5;
    int r = static_cast<int>(std::ceil(radius / cellSize));
    // The wolf and the stretch ahead of it, up to its next wall (a dead wolf walks through walls).
    for (double s = 0.0; s <= 15.0; s += cellSize)
    {
        double x = w.x + d.x * s;
        double z = w.z + d.z * s;
        Cell c = NearestCell(x, z);
        // The wolf's own cell (s = 0) is always marked. Further samples stop at the first blocked
        // cell, but only while the wolf is alive.
        if (s > 0.0 && g_wolfAlive && !Free(c.i, c.j))
            break;
        for (int j = c.j - r; j <= c.j + r; ++j)
            for (int i = c.i - r; i <= c.i + r; ++i)
                if (i >= 0 && j >= 0 && i < columns && j < rows)
                    danger[Index(i, j)] = 1;
    }
    return danger;
}

std::vector<int> Autoplayer::Search(const std::vector<char>& goal, const std::vector<char>* avoid) const
{
    Vector4 p = game->sheep->GetPosition();
    Cell start = NearestCell(p.x, p.z);
    // Each entry holds −2 for unvisited, −1 for the start, or otherwise the cell it was reached
    // from; the breadth-first order makes the path a shortest one in grid steps.
    std::vector<int> from(freeCells.size(), -2);
    std::deque<int> queue;
    int s = Index(start.i, start.j);
    from[s] = -1;
    queue.push_back(s);
    int found = -1;
    while (!queue.empty())
    {
        int c = queue.front();
        queue.pop_front();
        // The goal is tested on pop, so a sheep already on a goal cell gets a one-cell path, which
        // Runs turns into no waypoints.
        if (goal[c])
        {
            found = c;
            break;
        }
        int i = c % columns;
        int j = c / columns;
        for (int k = 0; k < 4; ++k)
        {
            int n = Index(i + kDi[k], j + kDj[k]);
            // Entering a danger cell is refused only from a safe cell, so a sheep already inside
            // the danger zone can still walk out.
            if (!Free(i + kDi[k], j + kDj[k]) || from[n] != -2 || (avoid && (*avoid)[n] && !(*avoid)[c]))
                continue;
            from[n] = c;
            queue.push_back(n);
        }
    }
    std::vector<int> path;
    // With no goal reached, found stays −1 and the path is empty.
    for (int c = found; c >= 0; c = from[c])
        path.push_back(c);
    std::reverse(path.begin(), path.end());
    return path;
}

void Autoplayer::Plan(Goal goal)
{
    framesSincePlan = 0;
    waypoints.clear();
    std::vector<char> goals(freeCells.size(), 0);
    bool avoidWolf = true;
    ModelNode* maze = game->labyrinth->model.get();
    switch (goal)
    {
        case Goal::EatGrass:
        case Goal::TakeCarrot:
            for (ModelNode* node :
                 ChildrenWithPrefix(maze, goal == Goal::EatGrass ? kGrassPrefix : kCarrotPrefix))
                for (int c : CellsTouching(node))
                    goals[c] = 1;
            break;
        case Goal::MeetWolf:
        {
            avoidWolf = false;
            Vector4 w = game->wolf->GetPosition();
            Cell c = NearestCell(w.x, w.z);
            // Any free cell in the 5×5 block around the wolf's cell counts as meeting it.
            for (int j = c.j - 2; j <= c.j + 2; ++j)
                for (int i = c.i - 2; i <= c.i + 2; ++i)
                    if (Free(i, j))
                        goals[Index(i, j)] = 1;
            break;
        }
        case Goal::GoTo:
        {
            Cell c = NearestCell(targetX, targetZ);
            if (Free(c.i, c.j))
                goals[Index(c.i, c.j)] = 1;
            break;
        }
        case Goal::StandStill:
            return;
    }
    std::vector<int> path;
    if (avoidWolf)
    {
        std::vector<char> danger = DangerMap();
        path = Search(goals, &danger);
    }
    // When no path avoids the wolf, the search is repeated without the danger map.
    if (path.empty())
        path = Search(goals, nullptr);
    waypoints = Runs(path);
}

std::vector<int> Autoplayer::Runs(const std::vector<int>& path)
{
    // The ends of the straight runs, the first cell (where the sheep stands) left out.
    std::vector<int> ends;
    // With 10 columns, path 11, 12, 13, 23, 33 has steps 1, 1, 10, 10, so its ends are 13, where
    // it turns, and 33, where it ends.
    for (size_t k = 1; k < path.size(); ++k)
        if (k + 1 == path.size() || path[k] - path[k - 1] != path[k + 1] - path[k])
            ends.push_back(path[k]);
    return ends;
}

void Autoplayer::DropMine()
{
    // One frame with 'e' held drops one mine where the sheep stands.
    SetWalk(false);
    KeyboardDown('e', 0, 0);
    Frame();
    KeyboardUp('e', 0, 0);
}

void Autoplayer::SetWalk(bool walk)
{
    // Sends a key event only on a change, so every 'w' press stays paired with one release.
    if (walk != walking)
    {
        if (walk)
            KeyboardDown('w', 0, 0);
        else
            KeyboardUp('w', 0, 0);
        walking = walk;
    }
}

void Autoplayer::Tap(unsigned char key)
{
    KeyboardDown(key, 0, 0);
    KeyboardUp(key, 0, 0);
}

void Autoplayer::Steer()
{
    if (waypoints.empty())
    {
        SetWalk(false);
        return;
    }
    int target = waypoints.front();
    double tx = CellX(target % columns);
    double tz = CellZ(target / columns);
    Vector4 p = game->sheep->GetPosition();
    double dx = tx - p.x;
    double dz = tz - p.z;
    // The arrival tolerance is half a frame's walk: 5 × (1/60) × 0.5 ≈ 0.042 units.
    double half = kSpeed * step * 0.5;
    if (std::fabs(dx) <= half && std::fabs(dz) <= half)
    {
        waypoints.erase(waypoints.begin());
        SetWalk(false);
        return;
    }
    // Aligns x first, then z. Heading 90 faces +x, 270 faces −x, 0 faces −z and 180 faces +z.
    double desired = std::fabs(dx) > half ? (dx > 0 ? 90.0 : 270.0) : (dz < 0 ? 0.0 : 180.0);
    // Adding 720 keeps fmod's argument positive, so turn lies in [0, 360).
    double turn = std::fmod(desired - NormalisedHeading(game->sheep->GetAngle()) + 720.0, 360.0);
    if (std::fabs(turn) > 1.0 && std::fabs(turn - 360.0) > 1.0)
    {
        SetWalk(false);
        // A turn of 270 goes with 'a', any other misalignment with 'd'. Each frame taps once until
        // the heading is within 1°.
        Tap(std::fabs(turn - 270.0) < 1.0 ? 'a' : 'd');
        return;
    }
    SetWalk(true);
}

bool Autoplayer::Play(Goal goal, const std::function<bool()>& done, int maxFrames)
{
    for (int n = 0; n < maxFrames; ++n)
    {
        if (done())
        {
            SetWalk(false);
            return true;
        }
        if (gridOf != game->labyrinth)
            BuildGrid();
        Vector4 p = game->sheep->GetPosition();
        // A catch puts the sheep back at its start: whatever was planned no longer fits.
        bool jumped = std::fabs(p.x - lastX) + std::fabs(p.z - lastZ) > 1.0;
        // A new score or mine count means a grass or carrot was taken, so the old goal cells are
        // stale.
        bool changed = g_score != lastScore || g_mines != lastMines;
        lastX = p.x;
        lastZ = p.z;
        lastScore = g_score;
        lastMines = g_mines;
        if (goal == Goal::StandStill)
            waypoints.clear();
        else if (waypoints.empty() || jumped || changed || ++framesSincePlan >= kReplanFrames)
            Plan(goal);
        Steer();
        Frame();
    }
    SetWalk(false);
    // A final check counts a goal reached during the last frame.
    return done();
}

bool Autoplayer::At(double x, double z) const
{
    if (gridOf != game->labyrinth)
        return false;
    Cell c = NearestCell(x, z);
    Vector4 p = game->sheep->GetPosition();
    double half = kSpeed * step * 0.5;
    // Uses the same half-step tolerance as Steer, so it agrees with the point where Steer drops a
    // waypoint.
    return std::fabs(CellX(c.i) - p.x) <= half && std::fabs(CellZ(c.j) - p.z) <= half;
}

size_t GrassLeft(Game& game)
{
    return ChildrenWithPrefix(game.labyrinth->model.get(), kGrassPrefix).size();
}

void AutoplayTest::SetUp()
{
    GameTest::SetUp();
    if (!game)
        return; // no GL or no models: GameTest::SetUp has said so
    glutReshapeWindow(320, 192);
    // Pumps up to 20 GLUT events so the resize takes effect before the first frame.
    for (int i = 0; i < 20 && glutGet(GLUT_WINDOW_WIDTH) != 320; ++i)
        glutMainLoopEvent();
    glViewport(0, 0, 320, 192);
}

void AutoplayTest::TearDown()
{
    if (game)
    {
        // Restores the window size that GameTest uses.
        glutReshapeWindow(1280, 768);
        for (int i = 0; i < 20 && glutGet(GLUT_WINDOW_WIDTH) != 1280; ++i)
            glutMainLoopEvent();
        glViewport(0, 0, 1280, 768);
    }
    GameTest::TearDown();
}
