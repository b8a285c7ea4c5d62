// A player for tests: it plays the running Game in-process through the same key callbacks that GLUT
// calls, one fixed time step per frame, and plans its moves on a grid laid over the labyrinth's walls.
//
// The sheep only walks straight and turns by 90 degrees, so the planner works on a square grid whose
// cells are the places where the sheep's footprint (its model's boxes, turned through all four headings)
// stays clear of every wall box by a margin. A breadth-first search finds the nearest cell that meets
// a goal (touches a grass or carrot node, lies next to the wolf, ...), avoiding the wolf's
// surroundings and the stretch it walks towards, and the path is cut into straight runs. A run is walked
// with 'w' held until the sheep is within half a step of its end; turns are taps of 'a' or 'd'.
#pragma once

#include "game/Game.h"
#include "tests/game/GameTestSupport.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ModelNode;

class Autoplayer
{
public:
    explicit Autoplayer(Game* game, double step = 1.0 / 60.0);

    // One frame as the display callback runs it, with the fixed step: the keys let go since the last
    // frame, update, clear, draw, swap. Counts the frames after which GL reports an error.
    void Frame();

    // Frames until done() holds or maxFrames have run, steering by the goal (see Goal). True when done.
    enum class Goal
    {
        EatGrass,   // the nearest remaining grass, avoiding the wolf
        TakeCarrot, // the nearest remaining carrot, avoiding the wolf
        MeetWolf,   // straight to the wolf
        GoTo,       // the cell nearest the target point, avoiding the wolf
        StandStill,
    };
    bool Play(Goal goal, const std::function<bool()>& done, int maxFrames);
    // The point that Goal::GoTo walks to.
    void SetTarget(double x, double z)
    {
        targetX = x;
        targetZ = z;
    }
    // One frame with the mine key held.
    void DropMine();
    // Whether the sheep stands within half a step of the cell nearest (x, z).
    bool At(double x, double z) const;

    int Frames() const { return frames; }
    int FramesWithGLError() const { return framesWithGLError; }

private:
    struct Cell
    {
        int i = 0;
        int j = 0;
    };

    void BuildGrid();
    int Index(int i, int j) const { return j * columns + i; }
    double CellX(int i) const { return originX + i * cellSize; }
    double CellZ(int j) const { return originZ + j * cellSize; }
    Cell NearestCell(double x, double z) const;
    bool Free(int i, int j) const;
    // Cells whose footprint overlaps a node's box (in the xz plane).
    std::vector<int> CellsTouching(ModelNode* node) const;
    // Cells around the wolf and the stretch it walks towards before its next wall.
    std::vector<char> DangerMap() const;
    // Breadth-first search to the nearest goal cell; the path of cell indices from the start, or empty.
    std::vector<int> Search(const std::vector<char>& goal, const std::vector<char>* avoid) const;
    void Plan(Goal goal);
    static std::vector<int> Runs(const std::vector<int>& path);
    // Keys for this frame to follow the planned path: a turn tap, or 'w' held or let go.
    void Steer();
    void SetWalk(bool walk);
    void Tap(unsigned char key);

    Game* game;
    double step;
    int frames = 0;
    int framesWithGLError = 0;
    double targetX = 0.0;
    double targetZ = 0.0;

    const void* gridOf = nullptr; // the labyrinth the grid was built for
    double cellSize = 0.5;
    double originX = 0.0;
    double originZ = 0.0;
    int columns = 0;
    int rows = 0;
    double footprint = 0.0; // half-size of the sheep's square footprint
    std::vector<char> freeCells;

    std::vector<int> waypoints; // cell indices, the ends of straight runs
    int framesSincePlan = 0;
    double lastX = 0.0;
    double lastZ = 0.0;
    int lastScore = -1;
    int lastMines = -1;
    bool walking = false;
};

constexpr int kFramesPerMinute = 60 * 60;

// Grass nodes still in the current labyrinth.
size_t GrassLeft(Game& game);

// Whole games run to many thousands of frames: a smaller window keeps each drawn frame cheap. The
// overlay and the camera take the size from GLUT, as they do at any size.
class AutoplayTest : public GameTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};
