// The geometry of the tool's scenes where a fault shows as a hole or as a slow frame: the path's
// polygons tile the open ground and meet corner to corner, the meadow surrounds the maze without lying
// under it, a wall side that is left out lies against other walls along its whole length, and each
// file keeps to its share of the polygons a frame draws.
#include "tools/assetgen/Assets.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace
{

using fbxbuild::Vec3;

const std::string kRoot = ASSET_SOURCE_DIR;

bool StartsWith(const std::string& name, const char* prefix)
{
    return name.rfind(prefix, 0) == 0;
}

struct Polygon
{
    std::vector<Vec3> corners; // world positions, in drawing order
};

std::vector<Polygon> WorldPolygons(const fbxbuild::Node& node)
{
    std::vector<Polygon> polygons;
    for (const std::vector<int>& indices : node.mesh->polygons)
    {
        Polygon polygon;
        for (int i : indices)
        {
            const Vec3& p = node.mesh->controlPoints[i];
            polygon.corners.push_back(
                {p.x + node.translation.x, p.y + node.translation.y, p.z + node.translation.z});
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

struct Rect
{
    double x0, x1, z0, z1;
    double Area() const { return (x1 - x0) * (z1 - z0); }
};

Rect Footprint(const std::vector<Vec3>& points)
{
    Rect r{1e300, -1e300, 1e300, -1e300};
    for (const Vec3& p : points)
        r = {std::min(r.x0, p.x), std::max(r.x1, p.x), std::min(r.z0, p.z), std::max(r.z1, p.z)};
    return r;
}

bool Overlap(const Rect& a, const Rect& b, double eps)
{
    return a.x0 < b.x1 - eps && b.x0 < a.x1 - eps && a.z0 < b.z1 - eps && b.z0 < a.z1 - eps;
}

// Twice the area of triangle (a, b, c) in the x-z plane.
double Cross2(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// p lies on segment a-b, strictly between its ends (x-z plane).
bool InsideSegment(const Vec3& p, const Vec3& a, const Vec3& b)
{
    const double eps = 1e-7;
    if (std::fabs(Cross2(a, b, p)) > eps)
        return false;
    const double t = (p.x - a.x) * (b.x - a.x) + (p.z - a.z) * (b.z - a.z);
    const double length2 = (b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z);
    return t > eps && t < length2 - eps;
}

class AssetGeometryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(assetgen::BuildModelScenes(kRoot, scenes, error)) << error;
    }
    static const fbxbuild::Scene& Scene(const std::string& path)
    {
        for (const assetgen::ModelScene& model : scenes)
        {
            if (model.path == path)
                return model.scene;
        }
        ADD_FAILURE() << path << " not built";
        return scenes.front().scene;
    }
    static std::vector<assetgen::ModelScene> scenes;
};

std::vector<assetgen::ModelScene> AssetGeometryTest::scenes;

const char* const kLevels[] = {"Models/labyrinth_level_1.fbx", "Models/labyrinth_level_2.fbx"};

// Flat pieces that lie side by side: each a rectangle with its corners counter-clockwise seen from
// above (x up, z to the right); every corner that lies on another piece's edge is a corner there too
// (otherwise the rasteriser may leave pixels between them); and GL, which fans each polygon from its
// first corner, gets no flat triangle, which would run an edge across such a corner. Returns the
// pieces' footprints.
std::vector<Rect> ExpectCornerToCorner(const std::vector<Polygon>& pieces)
{
    std::vector<Rect> footprints;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        const std::vector<Vec3>& corners = pieces[i].corners;
        footprints.push_back(Footprint(corners));
        double area = 0.0;
        for (std::size_t k = 1; k + 1 < corners.size(); ++k)
        {
            const double triangle = Cross2(corners[0], corners[k], corners[k + 1]);
            area += triangle / 2.0;
            EXPECT_GT(std::fabs(triangle), 1e-6)
                << "piece " << i << " fans into a flat triangle at corner " << k;
        }
        EXPECT_NEAR(footprints.back().Area(), -area, 1e-6) << "piece " << i << " is no rectangle facing up";
        for (std::size_t e = 0; e < corners.size(); ++e)
        {
            const Vec3& a = corners[e];
            const Vec3& b = corners[(e + 1) % corners.size()];
            for (const Polygon& other : pieces)
            {
                for (const Vec3& c : other.corners)
                    EXPECT_FALSE(InsideSegment(c, a, b))
                        << "a corner at x " << c.x << ", z " << c.z << " lies inside an edge of piece " << i;
            }
        }
    }
    return footprints;
}

struct Ground
{
    std::vector<Polygon> path, meadow;
    std::vector<Rect> walls;
};

Ground GroundOf(const fbxbuild::Scene& scene)
{
    Ground ground;
    for (const fbxbuild::Node& node : scene.nodes)
    {
        if (!node.mesh)
            continue;
        std::vector<Polygon> polygons = WorldPolygons(node);
        if (StartsWith(node.name, "weg"))
            ground.path.insert(ground.path.end(), polygons.begin(), polygons.end());
        else if (node.name == "wiese")
            ground.meadow = polygons;
        else if (StartsWith(node.name, "mauer"))
        {
            std::vector<Vec3> all;
            for (const Polygon& p : polygons)
                all.insert(all.end(), p.corners.begin(), p.corners.end());
            ground.walls.push_back(Footprint(all));
        }
    }
    return ground;
}

} // namespace

// The path ("weg" nodes) lies below y = 0, and with the wall footprints it tiles the maze's rectangle
// without overlap, its polygons meeting corner to corner.
TEST_F(AssetGeometryTest, PathTilesTheOpenGroundCornerToCorner)
{
    for (const char* path : kLevels)
    {
        SCOPED_TRACE(path);
        const Ground ground = GroundOf(Scene(path));
        ASSERT_FALSE(ground.path.empty());
        ASSERT_FALSE(ground.walls.empty());
        for (const Polygon& p : ground.path)
        {
            for (const Vec3& c : p.corners)
                EXPECT_LT(c.y, 0.0);
        }
        std::vector<Rect> pieces = ExpectCornerToCorner(ground.path);
        Rect bounds = ground.walls.front();
        for (const Rect& w : ground.walls)
            bounds = {std::min(bounds.x0, w.x0), std::max(bounds.x1, w.x1), std::min(bounds.z0, w.z0),
                      std::max(bounds.z1, w.z1)};
        pieces.insert(pieces.end(), ground.walls.begin(), ground.walls.end());
        double area = 0.0;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            area += pieces[i].Area();
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(Overlap(pieces[i], pieces[j], 1e-6))
                    << "pieces " << i << " and " << j << " overlap";
        }
        // With no two pieces overlapping, equal areas mean the pieces cover the rectangle.
        EXPECT_NEAR(bounds.Area(), area, 1e-6 * bounds.Area());
    }
}

// The meadow covers the field (x -76..76, z -128..128) outside the maze and reaches under its outer
// walls, but not under the path, where it would only be hidden fill; its pieces meet corner to corner.
TEST_F(AssetGeometryTest, MeadowSurroundsTheMazeAndStaysOutOfIt)
{
    for (const char* path : kLevels)
    {
        SCOPED_TRACE(path);
        const Ground ground = GroundOf(Scene(path));
        ASSERT_FALSE(ground.meadow.empty());
        const std::vector<Rect> meadow = ExpectCornerToCorner(ground.meadow);
        Rect bounds = ground.walls.front();
        for (const Rect& w : ground.walls)
            bounds = {std::min(bounds.x0, w.x0), std::max(bounds.x1, w.x1), std::min(bounds.z0, w.z0),
                      std::max(bounds.z1, w.z1)};
        auto under = [](const std::vector<Rect>& rects, double x, double z)
        {
            return std::any_of(rects.begin(), rects.end(),
                               [x, z](const Rect& r)
                               { return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1; });
        };
        int gaps = 0, hidden = 0;
        for (double x = -75.9; x < 76.0; x += 0.25)
        {
            for (double z = -127.9; z < 128.0; z += 0.25)
            {
                const bool inMaze = x > bounds.x0 && x < bounds.x1 && z > bounds.z0 && z < bounds.z1;
                if (!inMaze && !under(meadow, x, z))
                    ++gaps;
            }
        }
        for (const Rect& tile : ExpectCornerToCorner(ground.path))
        {
            const double x = (tile.x0 + tile.x1) / 2.0, z = (tile.z0 + tile.z1) / 2.0;
            hidden += under(meadow, x, z) ? 1 : 0;
            for (const Rect& m : meadow)
                hidden += Overlap(tile, m, 1e-6) ? 1 : 0;
        }
        EXPECT_EQ(0, gaps) << "places outside the maze without meadow";
        EXPECT_EQ(0, hidden) << "meadow under the path";
        // Just inside the maze's outer edge, under the outer walls, the meadow is still there, so that
        // no sky shows below the walls' lower edge.
        const double xMid = (bounds.x0 + bounds.x1) / 2.0, zMid = (bounds.z0 + bounds.z1) / 2.0;
        EXPECT_TRUE(under(meadow, bounds.x0 + 0.3, zMid));
        EXPECT_TRUE(under(meadow, bounds.x1 - 0.3, zMid));
        EXPECT_TRUE(under(meadow, xMid, bounds.z0 + 0.3));
        EXPECT_TRUE(under(meadow, xMid, bounds.z1 - 0.3));
    }
}

// Walls are hollow boxes; a side that is left out must have other walls right behind it over its
// whole face, or the maze shows a hole.
TEST_F(AssetGeometryTest, LeftOutWallSidesLieAgainstWalls)
{
    for (const char* path : kLevels)
    {
        SCOPED_TRACE(path);
        struct Wall
        {
            std::string name;
            Rect box;
            std::vector<Polygon> polygons;
        };
        std::vector<Wall> walls;
        for (const fbxbuild::Node& node : Scene(path).nodes)
        {
            if (node.mesh && StartsWith(node.name, "mauer"))
            {
                std::vector<Polygon> polygons = WorldPolygons(node);
                std::vector<Vec3> all;
                for (const Polygon& p : polygons)
                    all.insert(all.end(), p.corners.begin(), p.corners.end());
                walls.push_back({node.name, Footprint(all), polygons});
            }
        }
        int leftOut = 0;
        for (const Wall& wall : walls)
        {
            const Rect& b = wall.box;
            // Each side: its plane (axis 0 is x, 2 is z), where it lies, and the point just outside.
            const struct
            {
                int axis;
                double at;
                double outside;
            } sides[] = {{0, b.x0, b.x0 - 0.01},
                         {0, b.x1, b.x1 + 0.01},
                         {2, b.z0, b.z0 - 0.01},
                         {2, b.z1, b.z1 + 0.01}};
            for (const auto& side : sides)
            {
                const bool present =
                    std::any_of(wall.polygons.begin(), wall.polygons.end(),
                                [&side](const Polygon& p)
                                {
                                    return std::all_of(p.corners.begin(), p.corners.end(),
                                                       [&side](const Vec3& c)
                                                       {
                                                           const double v = side.axis == 0 ? c.x : c.z;
                                                           return std::fabs(v - side.at) < 1e-9;
                                                       });
                                });
                if (present)
                    continue;
                ++leftOut;
                const double from = side.axis == 0 ? b.z0 : b.x0;
                const double to = side.axis == 0 ? b.z1 : b.x1;
                int uncovered = 0;
                double firstX = 0.0, firstZ = 0.0;
                for (double t = from + 0.01; t < to; t += 0.1)
                {
                    const double x = side.axis == 0 ? side.outside : t;
                    const double z = side.axis == 0 ? t : side.outside;
                    const bool covered = std::any_of(walls.begin(), walls.end(),
                                                     [&](const Wall& other) {
                                                         return &other != &wall && x > other.box.x0 &&
                                                                x < other.box.x1 && z > other.box.z0 &&
                                                                z < other.box.z1;
                                                     });
                    if (!covered && uncovered++ == 0)
                    {
                        firstX = x;
                        firstZ = z;
                    }
                }
                EXPECT_EQ(0, uncovered) << wall.name << " has a side left out open to the maze at x "
                                        << firstX << ", z " << firstZ;
            }
        }
        EXPECT_GT(leftOut, 0) << "the ends of walls that run into other walls are left out";
    }
}

// Each polygon is one draw with its own lit corners, about a microsecond of the main thread apiece on
// Mesa's software renderer, and a frame draws a level, the sheep, the wolf and the mines dropped. These
// budgets keep a frame of the larger level under 2,000 polygons; a change past them should be a
// deliberate one.
TEST_F(AssetGeometryTest, PolygonBudgets)
{
    const std::map<std::string, int> budgets = {{"Models/labyrinth_level_1.fbx", 700},
                                                {"Models/labyrinth_level_2.fbx", 1100},
                                                {"Models/schafprot.fbx", 400},
                                                {"Models/wolfprot.fbx", 400},
                                                {"Models/mine.fbx", 180}};
    ASSERT_EQ(budgets.size(), scenes.size());
    for (const assetgen::ModelScene& model : scenes)
    {
        int polygons = 0;
        for (const fbxbuild::Node& node : model.scene.nodes)
            polygons += node.mesh ? static_cast<int>(node.mesh->polygons.size()) : 0;
        ASSERT_TRUE(budgets.count(model.path)) << model.path;
        EXPECT_LE(polygons, budgets.at(model.path)) << model.path;
        EXPECT_GT(polygons, 0) << model.path;
    }
}
