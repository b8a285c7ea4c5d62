// Text map to labyrinth scene: walls merged into boxes, the path in strips below y = 0 and a meadow
// around the maze, grass tiles and carrots in their cells, a lamp above every 'L', and an optional sun.
// Every polygon is one draw in the game, lit at its corners: faces nobody sees are left out, and
// faces are split only as far as lighting needs.
#include "tools/assetgen/Labyrinth.h"

#include "tools/assetgen/AssetMath.h"
#include "tools/assetgen/Models.h"
#include "tools/assetgen/SceneBuilder.h"

#include <cstdio>
#include <sstream>
#include <utility>

namespace assetgen
{

namespace
{

bool IsWall(char c)
{
    return c == '#' || c == 'L';
}

bool IsCell(std::size_t row, std::size_t column)
{
    return row % 2 == 1 && column % 2 == 1;
}

// Start of block i along an axis whose even blocks are walls and odd blocks cells.
double BlockStart(std::size_t i)
{
    return (i / 2) * (kWallThickness + kCellSize) + (i % 2) * kWallThickness;
}

double BlockSize(std::size_t i)
{
    return i % 2 ? kCellSize : kWallThickness;
}

bool ReadNumbers(const std::string& text, std::vector<double>& numbers)
{
    std::istringstream in(text);
    double v;
    while (in >> v)
        numbers.push_back(v);
    return in.eof();
}

std::string Name(const char* prefix, int number, int digits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%0*d", prefix, digits, number);
    return buffer;
}

// Placement of the map in the world: the sheep's cell is centred on the sheep's start.
struct Grid
{
    double xTop = 0.0;  // x of the top edge of the map (row 0)
    double zLeft = 0.0; // z of the left edge (column 0)

    double XMin(std::size_t row) const { return xTop - BlockStart(row) - BlockSize(row); }
    double XMax(std::size_t row) const { return xTop - BlockStart(row); }
    double ZMin(std::size_t column) const { return zLeft + BlockStart(column); }
    double ZMax(std::size_t column) const { return zLeft + BlockStart(column) + BlockSize(column); }
};

bool FindMarker(const LevelMap& level, char marker, std::size_t& row, std::size_t& column, int& count)
{
    count = 0;
    for (std::size_t r = 0; r < level.rows.size(); ++r)
    {
        for (std::size_t c = 0; c < level.rows[r].size(); ++c)
        {
            if (level.rows[r][c] == marker)
            {
                row = r;
                column = c;
                ++count;
            }
        }
    }
    return count == 1;
}

Grid PlaceGrid(const LevelMap& level)
{
    std::size_t row = 1, column = 1;
    int count = 0;
    FindMarker(level, 'S', row, column, count);
    Grid grid;
    grid.xTop = level.sheepX + BlockStart(row) + kCellSize / 2.0;
    grid.zLeft = level.sheepZ - BlockStart(column) - kCellSize / 2.0;
    return grid;
}

// Whether (x, z) lies in the cell at (row, column) at least `margin` from its edges.
bool Inside(const Grid& grid, std::size_t row, std::size_t column, double x, double z, double margin)
{
    return x >= grid.XMin(row) + margin && x <= grid.XMax(row) - margin && z >= grid.ZMin(column) + margin &&
           z <= grid.ZMax(column) - margin;
}

// Lengths above which a face is split so that lighting computed at the corners still varies across it
// (the lamps hang 18 above the maze; the sun lights every face evenly).
constexpr double kWallEdge = 2.0 * (kCellSize + kWallThickness);
constexpr double kMeadowEdge = 32.0;

// The floor of map line r: each run of open blocks along the line is a strip, cut before every cell
// (odd column), so that one polygon covers a cell and the wall block after it and lighting still
// varies from cell to cell. A strip is one polygon wide, so its neighbours are the strips of the lines
// r - 1 and r + 1. Where one of those ends a run inside a polygon of this line, the polygon gets a
// corner there on that side: every corner on an edge two polygons share is then a corner of both, and
// no pixel falls between them onto the meadow below. Such a corner lies at most once per side (a
// polygon spans at most two blocks) and the polygon starts from it, so that GL, which fans a polygon
// from its first corner, draws no triangle edge across it.
void AddFloorLine(const LevelMap& level, const Grid& grid, std::size_t r, MeshBuilder& mesh)
{
    const std::string& line = level.rows[r];
    const std::size_t columns = line.size();
    // Block boundary k lies at the start of block k; a run of open blocks c0..c1 ends at c0 and c1 + 1.
    auto runEnds = [&level, columns](std::size_t row)
    {
        std::vector<bool> ends(columns + 1, false);
        for (std::size_t c = 0; c < columns; ++c)
        {
            const bool open = !IsWall(level.rows[row][c]);
            const bool before = c > 0 && !IsWall(level.rows[row][c - 1]);
            if (open != before)
                ends[c] = true;
        }
        ends[columns] = !IsWall(level.rows[row][columns - 1]);
        return ends;
    };
    const std::vector<bool> none(columns + 1, false);
    const std::vector<bool> above = r > 0 ? runEnds(r - 1) : none;
    const std::vector<bool> below = r + 1 < level.rows.size() ? runEnds(r + 1) : none;
    auto z = [&grid](std::size_t k) { return grid.ZMin(0) + BlockStart(k); };
    const double top = grid.XMax(r), bottom = grid.XMin(r);
    const double s = 1.0 / 4.0;
    auto corner = [s](double x, double zz) {
        return std::pair<Vec3, UV>{{x, kFloorTop, zz}, {zz * s, x * s}};
    };

    std::size_t c = 0;
    while (c < columns)
    {
        if (IsWall(line[c]))
        {
            ++c;
            continue;
        }
        std::size_t end = c;
        while (end < columns && !IsWall(line[end]))
            ++end;
        // The run covers boundaries c .. end; a polygon from each cut to the next.
        for (std::size_t from = c; from < end;)
        {
            std::size_t to = from + 1;
            while (to < end && to % 2 == 0)
                ++to;
            // Counter-clockwise seen from above: the top edge's start, along the bottom edge, then back
            // along the top edge.
            std::vector<std::pair<Vec3, UV>> corners{corner(top, z(from)), corner(bottom, z(from))};
            std::size_t start = 0;
            for (std::size_t k = from + 1; k < to; ++k)
            {
                if (below[k])
                {
                    start = corners.size();
                    corners.push_back(corner(bottom, z(k)));
                }
            }
            corners.push_back(corner(bottom, z(to)));
            corners.push_back(corner(top, z(to)));
            for (std::size_t k = to - 1; k > from; --k)
            {
                if (above[k])
                {
                    start = corners.size();
                    corners.push_back(corner(top, z(k)));
                }
            }
            std::vector<Vec3> points;
            std::vector<UV> uvs;
            for (std::size_t i = 0; i < corners.size(); ++i)
            {
                const auto& [point, uv] = corners[(start + i) % corners.size()];
                points.push_back(point);
                uvs.push_back(uv);
            }
            mesh.AddFlat(points, uvs);
            from = to;
        }
        c = end;
    }
}

} // namespace

bool ParseLevel(const std::string& text, LevelMap& level, std::string& error)
{
    level = LevelMap();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool inMap = false;
    bool mapDone = false;
    bool hasSheep = false, hasWolf = false, hasCatch = false;
    auto fail = [&error, &number](const std::string& message)
    {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == ';')
            continue;
        if (inMap)
        {
            if (line.empty())
            {
                mapDone = true;
                continue;
            }
            if (mapDone)
                return fail("text after the map");
            for (char c : line)
            {
                if (std::string("#.gcSWRL").find(c) == std::string::npos)
                    return fail(std::string("unknown map character '") + c + "'");
            }
            level.rows.push_back(line);
            continue;
        }
        if (line.empty())
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            return fail("expected \"key: values\" or \"map:\"");
        const std::string key = line.substr(0, colon);
        if (key == "map")
        {
            inMap = true;
            continue;
        }
        std::vector<double> values;
        if (!ReadNumbers(line.substr(colon + 1), values))
            return fail("numbers expected after \"" + key + ":\"");
        const std::size_t wanted = key == "sun" ? 3 : key == "lamp-height" ? 1 : 2;
        if (values.size() != wanted)
            return fail("\"" + key + ":\" takes " + std::to_string(wanted) + " numbers");
        if (key == "sheep")
        {
            level.sheepX = values[0];
            level.sheepZ = values[1];
            hasSheep = true;
        }
        else if (key == "wolf")
        {
            level.wolfX = values[0];
            level.wolfZ = values[1];
            hasWolf = true;
        }
        else if (key == "wolf-after-catch")
        {
            level.catchX = values[0];
            level.catchZ = values[1];
            hasCatch = true;
        }
        else if (key == "sun")
        {
            level.sun = {values[0], values[1], values[2]};
            level.hasSun = true;
        }
        else if (key == "lamp-height")
        {
            level.lampHeight = values[0];
        }
        else
        {
            return fail("unknown key \"" + key + "\"");
        }
    }
    number = 0;
    if (!hasSheep || !hasWolf || !hasCatch)
        return fail("\"sheep:\", \"wolf:\" and \"wolf-after-catch:\" are all needed");
    if (level.rows.size() < 3 || level.rows.size() % 2 == 0)
        return fail("the map needs an odd number of lines, at least 3");
    const std::size_t width = level.rows[0].size();
    if (width < 3 || width % 2 == 0)
        return fail("the map needs an odd number of columns, at least 3");
    for (std::size_t r = 0; r < level.rows.size(); ++r)
    {
        const std::string& row = level.rows[r];
        if (row.size() != width)
            return fail("map line " + std::to_string(r + 1) + " is not as long as the first");
        for (std::size_t c = 0; c < width; ++c)
        {
            const bool border = r == 0 || c == 0 || r + 1 == level.rows.size() || c + 1 == width;
            if (border && !IsWall(row[c]))
                return fail("map line " + std::to_string(r + 1) + ": the border must be wall");
            if (std::string("gcSWR").find(row[c]) != std::string::npos && !IsCell(r, c))
                return fail("map line " + std::to_string(r + 1) + ": '" + row[c] + "' must sit in a cell");
        }
    }
    std::size_t sr, sc, wr, wc, rr = 0, rc = 0;
    int count = 0;
    if (!FindMarker(level, 'S', sr, sc, count))
        return fail("the map needs exactly one 'S'");
    if (!FindMarker(level, 'W', wr, wc, count))
        return fail("the map needs exactly one 'W'");
    const bool hasReturn = FindMarker(level, 'R', rr, rc, count);
    if (count > 1)
        return fail("the map has more than one 'R'");

    // A wolf about 3 long turns in place: keep it 2.5 from the cell's edges.
    const Grid grid = PlaceGrid(level);
    if (!Inside(grid, wr, wc, level.wolfX, level.wolfZ, 1.0))
        return fail("the wolf's start does not lie well inside the 'W' cell");
    if (!Inside(grid, wr, wc, level.catchX, level.catchZ, 1.0) &&
        !(hasReturn && Inside(grid, rr, rc, level.catchX, level.catchZ, 1.0)))
        return fail("the wolf's place after a catch lies in neither the 'W' nor the 'R' cell");
    // The map view from (0, 70, 0) with a 90 degree field of view shows this much of the ground.
    if (grid.XMin(level.rows.size() - 1) < -60.0 || grid.XMax(0) > 60.0 || grid.ZMin(0) < -100.0 ||
        grid.ZMax(width - 1) > 100.0)
        return fail("the maze does not fit x -60..60, z -100..100");
    return true;
}

fbxbuild::Scene BuildLabyrinth(const LevelMap& level, LevelSummary* summary)
{
    const Grid grid = PlaceGrid(level);
    const std::size_t rows = level.rows.size();
    const std::size_t columns = level.rows[0].size();
    SceneBuilder scene;

    Surface stone;
    stone.diffuse = {0.42, 0.42, 0.42};
    stone.ambient = {0.8, 0.8, 0.8};
    stone.texture = "stone.bmp";
    const int wallMaterial = scene.Material("stein", stone);
    Surface path;
    path.diffuse = {0.36, 0.36, 0.36};
    path.ambient = {0.55, 0.55, 0.55};
    path.texture = "ground.bmp";
    const int floorMaterial = scene.Material("weg", path);
    Surface meadow;
    meadow.diffuse = {0.22, 0.24, 0.2};
    meadow.ambient = {0.35, 0.38, 0.32};
    meadow.texture = "grass.bmp";
    const int meadowMaterial = scene.Material("wiese", meadow);
    Surface lawn;
    lawn.diffuse = {0.42, 0.46, 0.36};
    lawn.ambient = {0.6, 0.65, 0.5};
    lawn.texture = "lawn.bmp";
    const int grassMaterial = scene.Material("rasen", lawn);
    Surface carrot;
    carrot.diffuse = {0.5, 0.5, 0.5};
    carrot.ambient = {0.65, 0.65, 0.65};
    carrot.texture = "carrot.bmp";
    const int carrotMaterial = scene.Material("karotte", carrot);

    // The path: one node per map line, below y = 0, drawn after the walls (its name sorts after
    // theirs) so that the walls hide what they cover of it before it is shaded.
    int floorNumber = 0;
    for (std::size_t r = 0; r < rows; ++r)
    {
        MeshBuilder strips;
        AddFloorLine(level, grid, r, strips);
        if (!strips.Empty())
            scene.AddMesh(Name("weg", ++floorNumber, 2), strips, floorMaterial);
    }

    // A meadow around the maze, lower than the path, out to the edges of the map view. It reaches under
    // the outer walls by half their thickness and leaves out the rest of the maze, where the path and
    // the walls cover it: hidden fragments still cost the rasteriser. Its eight pieces are split
    // alike along the lines they share, so that they meet corner to corner.
    MeshBuilder field;
    const double xs[] = {-76.0, grid.XMin(rows - 1) + kWallThickness / 2.0,
                         grid.XMax(0) - kWallThickness / 2.0, 76.0};
    const double zs[] = {-128.0, grid.ZMin(0) + kWallThickness / 2.0,
                         grid.ZMax(columns - 1) - kWallThickness / 2.0, 128.0};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (i == 1 && j == 1)
                continue;
            const Vec3 a{xs[i + 1], -0.06, zs[j]};
            const Vec3 b{xs[i], -0.06, zs[j]};
            const Vec3 d{xs[i + 1], -0.06, zs[j + 1]};
            auto uv = [](const Vec3& p) { return UV{p.z / 6.0, p.x / 6.0}; };
            field.AddGrid(a, b, d, uv(a), uv(b), uv(d), kMeadowEdge);
        }
    }
    scene.AddMesh("wiese", field, meadowMaterial);

    // Walls: each unclaimed wall block starts a run along its map line; a block that cannot run
    // along the line runs down the map instead. Runs become boxes.
    std::vector<std::vector<bool>> claimed(rows, std::vector<bool>(columns, false));
    auto free = [&](std::size_t r, std::size_t c) { return IsWall(level.rows[r][c]) && !claimed[r][c]; };
    int wallNumber = 0;
    for (std::size_t r = 0; r < rows; ++r)
    {
        for (std::size_t c = 0; c < columns; ++c)
        {
            if (!free(r, c))
                continue;
            std::size_t lastColumn = c;
            while (lastColumn + 1 < columns && free(r, lastColumn + 1))
                ++lastColumn;
            std::size_t lastRow = r;
            if (lastColumn == c)
            {
                while (lastRow + 1 < rows && free(lastRow + 1, c))
                    ++lastRow;
            }
            for (std::size_t rr = r; rr <= lastRow; ++rr)
            {
                for (std::size_t cc = c; cc <= lastColumn; ++cc)
                    claimed[rr][cc] = true;
            }
            // A side with wall blocks right behind it along its whole length lies inside the walls.
            auto walled = [&](std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1)
            {
                if (r0 >= rows || r1 >= rows || c0 >= columns || c1 >= columns)
                    return false;
                for (std::size_t rr = r0; rr <= r1; ++rr)
                {
                    for (std::size_t cc = c0; cc <= c1; ++cc)
                    {
                        if (!IsWall(level.rows[rr][cc]))
                            return false;
                    }
                }
                return true;
            };
            unsigned faces = kFaceTop;
            if (!walled(r - 1, r - 1, c, lastColumn))
                faces |= kFacePlusX;
            if (!walled(lastRow + 1, lastRow + 1, c, lastColumn))
                faces |= kFaceMinusX;
            if (!walled(r, lastRow, c - 1, c - 1))
                faces |= kFaceMinusZ;
            if (!walled(r, lastRow, lastColumn + 1, lastColumn + 1))
                faces |= kFacePlusZ;
            MeshBuilder box;
            box.AddBox({grid.XMin(lastRow), kFloorTop, grid.ZMin(c)},
                       {grid.XMax(r), kWallHeight, grid.ZMax(lastColumn)}, 3.0, faces, kWallEdge);
            scene.AddMesh(Name("mauer", ++wallNumber, 3), box, wallMaterial);
        }
    }

    int grassNumber = 0;
    int carrotNumber = 0;
    for (std::size_t r = 0; r < rows; ++r)
    {
        for (std::size_t c = 0; c < columns; ++c)
        {
            const char cell = level.rows[r][c];
            if (cell == 'g')
            {
                MeshBuilder tile;
                tile.AddBox({grid.XMin(r) + kGrassInset, 0.0, grid.ZMin(c) + kGrassInset},
                            {grid.XMax(r) - kGrassInset, kGrassHeight, grid.ZMax(c) - kGrassInset}, 3.5,
                            kAllFaces & ~kFaceBottom);
                scene.AddMesh(Name("gras", ++grassNumber, 3), tile, grassMaterial);
            }
            else if (cell == 'c')
            {
                MeshBuilder mesh;
                AddCarrot(mesh,
                          {(grid.XMin(r) + grid.XMax(r)) / 2.0, 0.0, (grid.ZMin(c) + grid.ZMax(c)) / 2.0});
                scene.AddMesh(Name("karotte", ++carrotNumber, 2), mesh, carrotMaterial);
            }
        }
    }

    int lampNumber = 0;
    for (std::size_t r = 0; r < rows; ++r)
    {
        for (std::size_t c = 0; c < columns; ++c)
        {
            if (level.rows[r][c] == 'L')
                scene.AddLight(Name("lampe", ++lampNumber, 1), fbxbuild::LightType::Point,
                               {(grid.XMin(r) + grid.XMax(r)) / 2.0, level.lampHeight,
                                (grid.ZMin(c) + grid.ZMax(c)) / 2.0});
        }
    }
    if (level.hasSun)
        scene.AddLight("sonne", fbxbuild::LightType::Directional, level.sun * 100.0);

    if (summary)
    {
        summary->cellRows = static_cast<int>(rows / 2);
        summary->cellColumns = static_cast<int>(columns / 2);
        summary->xMin = grid.XMin(rows - 1);
        summary->xMax = grid.XMax(0);
        summary->zMin = grid.ZMin(0);
        summary->zMax = grid.ZMax(columns - 1);
        summary->walls = wallNumber;
        summary->grass = grassNumber;
        summary->carrots = carrotNumber;
        summary->lights = lampNumber + (level.hasSun ? 1 : 0);
    }
    return scene.Scene();
}

} // namespace assetgen
