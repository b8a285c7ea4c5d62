// Labyrinths from text maps. A map is a grid of blocks: lines and columns of even index (from 0) are
// wall lines 1.5 units thick, those of odd index are cells 7 units wide, so corridors lie on a grid
// and a wolf turned either way fits in any cell. The map reads like the game's map view from above:
// up is +X, right is +Z; heading 0 faces left (-Z).
//
//   #  wall                     .  open floor
//   g  grass (cells only)       c  carrot (cells only)
//   S  the sheep's start cell   W  the wolf's start cell
//   R  the cell the wolf returns to after a catch, where that is not W
//   L  a wall block with a lamp (a point light) high above it
//
// Before the "map:" line: "sheep: X Z", "wolf: X Z" and "wolf-after-catch: X Z" give the game's fixed
// places (the S cell is centred on the sheep's), "sun: X Y Z" a directional light shining from that
// direction, "lamp-height: H". Lines starting with ';' are comments.
#pragma once

#include "tools/fbxbuild/FBXWriter.h"

#include <string>
#include <vector>

namespace assetgen
{

constexpr double kCellSize = 7.0;
constexpr double kWallThickness = 1.5;
constexpr double kWallHeight = 3.0;
constexpr double kFloorTop = -0.02;  // strictly below the plane the sheep and the wolf stand on
constexpr double kGrassHeight = 0.1; // reaches into the sheep's box
constexpr double kGrassInset = 0.6;  // from the cell's edges

struct LevelMap
{
    std::vector<std::string> rows;
    double sheepX = 0.0, sheepZ = 0.0;
    double wolfX = 0.0, wolfZ = 0.0;
    double catchX = 0.0, catchZ = 0.0;
    bool hasSun = false;
    fbxbuild::Vec3 sun;
    double lampHeight = 18.0;
};

// What a level holds, for the tool's report.
struct LevelSummary
{
    int cellRows = 0;    // along x
    int cellColumns = 0; // along z
    double xMin = 0.0, xMax = 0.0, zMin = 0.0, zMax = 0.0;
    int walls = 0;
    int grass = 0;
    int carrots = 0;
    int lights = 0;
};

// Reads and checks a map; on failure returns false with a message naming the line.
bool ParseLevel(const std::string& text, LevelMap& level, std::string& error);

fbxbuild::Scene BuildLabyrinth(const LevelMap& level, LevelSummary* summary = nullptr);

} // namespace assetgen
