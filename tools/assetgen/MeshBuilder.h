// Building meshes for the FBX writer from simple parts. Normals are one per control point, so a flat
// face gets control points of its own and a smooth surface shares them; texture coordinates are one
// per polygon corner.
#pragma once

#include "tools/fbxbuild/FBXWriter.h"

#include <cstddef>
#include <functional>

namespace assetgen
{

using fbxbuild::UV;
using fbxbuild::Vec3;

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, double s);
Vec3 Cross(const Vec3& a, const Vec3& b);
double Dot(const Vec3& a, const Vec3& b);
Vec3 Normalized(const Vec3& v);
// Rotation by Euler degrees about X, then Y, then Z (fixed axes), as FBX and the game compose them.
Vec3 Rotated(const Vec3& v, const Vec3& degrees);

// The faces of an axis-aligned box, to leave out those that nobody sees.
enum BoxFace : unsigned
{
    kFacePlusZ = 1,
    kFaceMinusZ = 2,
    kFacePlusX = 4,
    kFaceMinusX = 8,
    kFaceTop = 16,
    kFaceBottom = 32,
    kAllFaces = 63
};

// The flat ends of a tube; an end of radius 0 never gets one.
enum TubeCaps : unsigned
{
    kNoCaps = 0,
    kCapFrom = 1,
    kCapTo = 2,
    kBothCaps = 3
};

class MeshBuilder
{
public:
    // A flat polygon with control points of its own; the normal follows the corner order
    // (counter-clockwise seen from the front).
    void AddFlat(const std::vector<Vec3>& corners, const std::vector<UV>& uvs);
    // A shared control point with its own normal, for smooth surfaces.
    int AddPoint(const Vec3& position, const Vec3& normal);
    void AddPolygon(const std::vector<int>& points, const std::vector<UV>& uvs);

    // An axis-aligned box with the faces in `faces`; texture coordinates from world units divided by
    // `uvScale` (faces along the walls repeat the texture every uvScale units). Faces longer than
    // `maxEdge` are split into a grid of quads, so that lighting computed at the corners still varies
    // along a long wall.
    void AddBox(const Vec3& min, const Vec3& max, double uvScale, unsigned faces = kAllFaces,
                double maxEdge = 1e9);
    // A flat face split into a grid: corner a, then b and d its neighbours; c = b + d - a.
    void AddGrid(const Vec3& a, const Vec3& b, const Vec3& d, const UV& uvA, const UV& uvB, const UV& uvD,
                 double maxEdge);

    // A closed surface around `centre`: point (longitude, latitude) in degrees goes to
    // centre + Rotated(radii * unit direction * displacement(direction), rotation). Smooth normals from
    // the neighbouring faces. u runs around, v from bottom to top, both times `uvRepeat`. The triangles
    // around each pole are joined in pairs into quads that start at the pole, which GL fans into the
    // same two triangles: one draw instead of two.
    void AddBlob(const Vec3& centre, const Vec3& radii, const Vec3& rotation, int segments, int rings,
                 const std::function<double(const Vec3&)>& displacement, double uvRepeat);

    // A tapered tube from `from` to `to` with radii r0 and r1 (r1 = 0 makes a cone), smooth sides and a
    // flat cap at each end in `caps` with a radius above 0 (an end inside another part or on the ground
    // needs none).
    void AddTube(const Vec3& from, const Vec3& to, double r0, double r1, int segments, double uvRepeat,
                 double vFrom = 0.0, double vTo = 1.0, unsigned caps = kBothCaps);

    // Control points so far: parts added after this count start at it.
    std::size_t PointCount() const { return mesh.controlPoints.size(); }
    // The box of the control points from `first` on; false when there are none.
    bool Bounds(std::size_t first, Vec3& lo, Vec3& hi) const;
    // Maps the control points from `first` on, axis by axis and linearly, onto the box lo..hi: a part
    // drawn coarser than the surface it stands for keeps that surface's box, which the game's
    // collisions read. Normals are kept; the stretch is meant to be a few percent at most.
    void StretchTo(std::size_t first, const Vec3& lo, const Vec3& hi);

    fbxbuild::Mesh Take();
    bool Empty() const { return mesh.polygons.empty(); }

private:
    fbxbuild::Mesh mesh;
};

} // namespace assetgen
