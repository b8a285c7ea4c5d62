// Mesh parts for the asset tool. Every coordinate is snapped to 1e-5 so that the files stay short and
// identical from build to build.
#include "tools/assetgen/MeshBuilder.h"

#include "tools/assetgen/AssetMath.h"

#include <algorithm>
#include <cmath>

namespace assetgen
{

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator*(const Vec3& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero-length vector, such as the normal of a degenerate face, comes back as +Y rather than
// dividing by zero.
Vec3 Normalized(const Vec3& v)
{
    double length = std::sqrt(Dot(v, v));
    return length > 0.0 ? v * (1.0 / length) : Vec3{0.0, 1.0, 0.0};
}

// Each step is a right-handed rotation about one fixed axis, applied X first, then Y, then Z; for
// example Y by 90 degrees with c = 0 and s = 1 takes (0, 0, 1) to (1, 0, 0), since x = 0*0 + 1*1
// and z = -0*1 + 1*0.
Vec3 Rotated(const Vec3& v, const Vec3& degrees)
{
    Vec3 r = v;
    double c = CosDeg(degrees.x), s = SinDeg(degrees.x);
    r = {r.x, r.y * c - r.z * s, r.y * s + r.z * c};
    c = CosDeg(degrees.y), s = SinDeg(degrees.y);
    r = {r.x * c + r.z * s, r.y, -r.x * s + r.z * c};
    c = CosDeg(degrees.z), s = SinDeg(degrees.z);
    r = {r.x * c - r.y * s, r.x * s + r.y * c, r.z};
    return r;
}

namespace
{
Vec3 SnapVec(const Vec3& v)
{
    return {Snap(v.x), Snap(v.y), Snap(v.z)};
}

UV SnapUV(const UV& uv)
{
    return {Snap(uv.u), Snap(uv.v)};
}
} // namespace

// Every call appends a fresh control point, even at a position already present; sharing happens
// only when callers reuse the returned index. The normal is normalised before snapping, so callers
// may pass sums or cross products of any length.
int MeshBuilder::AddPoint(const Vec3& position, const Vec3& normal)
{
    mesh.controlPoints.push_back(SnapVec(position));
    mesh.normals.push_back(SnapVec(Normalized(normal)));
    return static_cast<int>(mesh.controlPoints.size()) - 1;
}

// Each corner's UV is stored once with its own index, so uvIndices stays in step with the
// flattened corner list; the uvs are expected to match the points one to one and in the same
// order.
void MeshBuilder::AddPolygon(const std::vector<int>& points, const std::vector<UV>& uvs)
{
    mesh.polygons.push_back(points);
    for (const UV& uv : uvs)
    {
        mesh.uvIndices.push_back(static_cast<int>(mesh.uvs.size()));
        mesh.uvs.push_back(SnapUV(uv));
    }
}

void MeshBuilder::AddFlat(const std::vector<Vec3>& corners, const std::vector<UV>& uvs)
{
    // Newell's normal: robust for any planar polygon.
    Vec3 normal;
    // The sum has a length of twice the polygon's area and points to the side from which the
    // corners run counter-clockwise; AddPoint normalises it, and every corner gets fresh points
    // sharing that one normal.
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const Vec3& a = corners[i];
        const Vec3& b = corners[(i + 1) % corners.size()];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
    }
    std::vector<int> points;
    for (const Vec3& corner : corners)
        points.push_back(AddPoint(corner, normal));
    AddPolygon(points, uvs);
}

void MeshBuilder::AddGrid(const Vec3& a, const Vec3& b, const Vec3& d, const UV& uvA, const UV& uvB,
                          const UV& uvD, double maxEdge)
{
    const Vec3 ab = b - a;
    const Vec3 ad = d - a;
    // The 1e-9 keeps an exact multiple from gaining a split through rounding: an edge of 7 with
    // maxEdge 3.5 gives ceil(2 - 1e-9) = 2 quads, one of 7.5 gives ceil(2.14) = 3, and the default
    // maxEdge of 1e9 gives 1.
    const int nu = std::max(1, static_cast<int>(std::ceil(std::sqrt(Dot(ab, ab)) / maxEdge - 1e-9)));
    const int nv = std::max(1, static_cast<int>(std::ceil(std::sqrt(Dot(ad, ad)) / maxEdge - 1e-9)));
    // ab x ad faces the side from which a, b, d run counter-clockwise; all grid points share it,
    // so the split face still shades flat.
    const Vec3 normal = Cross(ab, ad);
    std::vector<int> points;
    std::vector<UV> uvs;
    // Points are laid out row by row, nu + 1 per row, with s along ab and t along ad; UVs are
    // interpolated bilinearly from the three given corners.
    for (int j = 0; j <= nv; ++j)
    {
        for (int i = 0; i <= nu; ++i)
        {
            const double s = double(i) / nu;
            const double t = double(j) / nv;
            points.push_back(AddPoint(a + ab * s + ad * t, normal));
            uvs.push_back({uvA.u + (uvB.u - uvA.u) * s + (uvD.u - uvA.u) * t,
                           uvA.v + (uvB.v - uvA.v) * s + (uvD.v - uvA.v) * t});
        }
    }
    for (int j = 0; j < nv; ++j)
    {
        for (int i = 0; i < nu; ++i)
        {
            // k is corner (i, j) and l the same column one row further along ad, so k, k+1, l+1, l
            // runs a, b, c, d like the whole face.
            const int k = j * (nu + 1) + i;
            const int l = k + nu + 1;
            AddPolygon({points[k], points[k + 1], points[l + 1], points[l]},
                       {uvs[k], uvs[k + 1], uvs[l + 1], uvs[l]});
        }
    }
}

void MeshBuilder::AddBox(const Vec3& lo, const Vec3& hi, double uvScale, unsigned faces, double maxEdge)
{
    // UVs come from world coordinates rather than from the face, so boxes side by side continue
    // the texture across their seams: with uvScale 7 a face from x = 0 to x = 7 gets u from 0 to
    // 1. On the -Z and +X faces u is negated so that it still grows from a towards b.
    const double s = 1.0 / uvScale;
    // Each face counter-clockwise seen from outside (a, then b along u, d along v); u runs along the
    // face and v upwards, on the caps along -z.
    if (faces & kFacePlusZ)
        AddGrid({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x * s, lo.y * s},
                {hi.x * s, lo.y * s}, {lo.x * s, hi.y * s}, maxEdge);
    if (faces & kFaceMinusZ)
        AddGrid({hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {-hi.x * s, lo.y * s},
                {-lo.x * s, lo.y * s}, {-hi.x * s, hi.y * s}, maxEdge);
    if (faces & kFacePlusX)
        AddGrid({hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, {-hi.z * s, lo.y * s},
                {-lo.z * s, lo.y * s}, {-hi.z * s, hi.y * s}, maxEdge);
    if (faces & kFaceMinusX)
        AddGrid({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.z * s, lo.y * s},
                {hi.z * s, lo.y * s}, {lo.z * s, hi.y * s}, maxEdge);
    if (faces & kFaceTop)
        AddGrid({lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x * s, -hi.z * s},
                {hi.x * s, -hi.z * s}, {lo.x * s, -lo.z * s}, maxEdge);
    if (faces & kFaceBottom)
        AddGrid({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x * s, lo.z * s},
                {hi.x * s, lo.z * s}, {lo.x * s, hi.z * s}, maxEdge);
}

void MeshBuilder::AddBlob(const Vec3& centre, const Vec3& radii, const Vec3& rotation, int segments,
                          int rings, const std::function<double(const Vec3&)>& displacement, double uvRepeat)
{
    // Positions on a latitude-longitude grid; the poles are single points.
    std::vector<std::vector<Vec3>> grid(rings + 1, std::vector<Vec3>(segments));
    for (int r = 0; r <= rings; ++r)
    {
        // r = 0 is latitude -90, the bottom pole, as unit.y is the sine of latitude; longitude 0
        // points along +Z and 90 along +X.
        const double latitude = -90.0 + 180.0 * r / rings;
        for (int s = 0; s < segments; ++s)
        {
            const double longitude = 360.0 * s / segments;
            const Vec3 unit{CosDeg(latitude) * SinDeg(longitude), SinDeg(latitude),
                            CosDeg(latitude) * CosDeg(longitude)};
            // Without a displacement function the surface is the plain ellipsoid.
            const double d = displacement ? displacement(unit) : 1.0;
            const Vec3 local{unit.x * radii.x * d, unit.y * radii.y * d, unit.z * radii.z * d};
            grid[r][s] = centre + Rotated(local, rotation);
        }
    }
    // Smooth normals: the sum of the neighbouring face normals (area weighted through the cross
    // products) at every grid point.
    std::vector<std::vector<Vec3>> normals(rings + 1, std::vector<Vec3>(segments));
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const int t = (s + 1) % segments;
            // The cross product of the two diagonals is twice the quad's area along its normal,
            // and stays valid next to a pole where one edge has shrunk to a point.
            const Vec3 n = Cross(grid[r][t] - grid[r + 1][s], grid[r + 1][t] - grid[r][s]);
            for (const auto& [rr, ss] : {std::pair{r, s}, {r, t}, {r + 1, s}, {r + 1, t}})
                normals[rr][ss] = normals[rr][ss] + n;
        }
    }
    // Poles: all points of a pole ring coincide; give them the pole's summed normal.
    for (int r : {0, rings})
    {
        // Every quad at a pole adds its normal to one entry of that pole ring, so the sum over the
        // ring is the pole's whole normal.
        Vec3 sum;
        for (int s = 0; s < segments; ++s)
            sum = sum + normals[r][s];
        for (int s = 0; s < segments; ++s)
            normals[r][s] = sum;
    }
    // On the two pole rings only s = 0 gets a control point and the rest reuse its index, so each
    // pole is a single point.
    std::vector<std::vector<int>> index(rings + 1, std::vector<int>(segments));
    for (int r = 0; r <= rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
            index[r][s] = (r == 0 || r == rings) && s > 0 ? index[r][0] : AddPoint(grid[r][s], normals[r][s]);
    }
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const int t = (s + 1) % segments;
            const double u0 = uvRepeat * s / segments, u1 = uvRepeat * (s + 1) / segments;
            // v spans half of what u does, as latitude covers 180 degrees against longitude's 360,
            // so the texture keeps its proportions near the equator.
            const double v0 = uvRepeat * 0.5 * r / rings, v1 = uvRepeat * 0.5 * (r + 1) / rings;
            // Counter-clockwise from outside: longitude grows towards +X from +Z. At the poles, the
            // segments s and s + 1 make one quad, the pole first, with the pole's u in the middle; an
            // odd segment count leaves one triangle.
            const bool pair = s + 1 < segments;
            const int w = (s + 2) % segments;
            // With segments = 5, s = 0 and s = 2 each make a quad of two triangles, and s = 4 has
            // no partner and makes a triangle; odd s at the pole bands add nothing, as the pair
            // before covered them. With a single ring the bottom-pole branch takes every even s.
            const double um = pair ? u1 : u0, u2 = uvRepeat * (s + 2) / segments;
            if (r == 0 && s % 2 == 0)
            {
                if (pair)
                    AddPolygon({index[r][s], index[r + 1][w], index[r + 1][t], index[r + 1][s]},
                               {{um, v0}, {u2, v1}, {u1, v1}, {u0, v1}});
                else
                    AddPolygon({index[r][s], index[r + 1][t], index[r + 1][s]},
                               {{um, v0}, {u1, v1}, {u0, v1}});
            }
            else if (r == rings - 1 && s % 2 == 0)
            {
                if (pair)
                    AddPolygon({index[r + 1][s], index[r][s], index[r][t], index[r][w]},
                               {{um, v1}, {u0, v0}, {u1, v0}, {u2, v0}});
                else
                    AddPolygon({index[r + 1][s], index[r][s], index[r][t]}, {{um, v1}, {u0, v0}, {u1, v0}});
            }
            else if (r > 0 && r < rings - 1)
                AddPolygon({index[r][s], index[r][t], index[r + 1][t], index[r + 1][s]},
                           {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
        }
    }
}

void MeshBuilder::AddTube(const Vec3& from, const Vec3& to, double r0, double r1, int segments,
                          double uvRepeat, double vFrom, double vTo, unsigned caps)
{
    const Vec3 axis = Normalized(to - from);
    // The helper is any axis far enough from the tube's axis that the cross product cannot vanish;
    // side and up then form a unit basis around the axis.
    const Vec3 helper = std::fabs(axis.y) < 0.9 ? Vec3{0.0, 1.0, 0.0} : Vec3{1.0, 0.0, 0.0};
    const Vec3 side = Normalized(Cross(axis, helper));
    const Vec3 up = Cross(side, axis);
    const double length = std::sqrt(Dot(to - from, to - from));
    // The side normal leans towards the narrow end by the taper.
    const double lean = (r0 - r1) / length;
    std::vector<int> bottom, top;
    std::vector<Vec3> bottomRing, topRing;
    // The ring runs to s = segments inclusive: that point repeats s = 0 in position but lets the
    // last quad take u = uvRepeat instead of wrapping back to 0.
    for (int s = 0; s <= segments; ++s)
    {
        const double a = 360.0 * s / segments;
        const Vec3 radial = side * CosDeg(a) + up * SinDeg(a);
        const Vec3 normal = radial + axis * lean;
        bottom.push_back(AddPoint(from + radial * r0, normal));
        top.push_back(AddPoint(to + radial * r1, normal));
        bottomRing.push_back(from + radial * r0);
        topRing.push_back(to + radial * r1);
    }
    for (int s = 0; s < segments; ++s)
    {
        const double u0 = uvRepeat * s / segments, u1 = uvRepeat * (s + 1) / segments;
        AddPolygon({bottom[s], top[s], top[s + 1], bottom[s + 1]},
                   {{u0, vFrom}, {u0, vTo}, {u1, vTo}, {u1, vFrom}});
    }
    auto cap = [this, segments](const std::vector<Vec3>& ring, bool reverse, double v)
    {
        std::vector<Vec3> corners;
        std::vector<UV> uvs;
        for (int s = 0; s < segments; ++s)
        {
            // Reversed, the indices run segments, segments - 1, ..., 1, where segments stands in
            // the place of 0, so the cap at `to` turns to face +axis; both caps get their own
            // flat-shaded points through AddFlat.
            const int i = reverse ? segments - s : s;
            corners.push_back(ring[i]);
            // Cap UVs stay in a narrow band of u from 0.4 to 0.6 at the end's v.
            uvs.push_back({0.5 + 0.5 * CosDeg(360.0 * i / segments) * 0.2, v});
        }
        AddFlat(corners, uvs);
    };
    // A ring in order of growing angle faces -axis, which suits the cap at `from`.
    if (r0 > 0.0 && (caps & kCapFrom))
        cap(bottomRing, false, vFrom);
    if (r1 > 0.0 && (caps & kCapTo))
        cap(topRing, true, vTo);
}

bool MeshBuilder::Bounds(std::size_t first, Vec3& lo, Vec3& hi) const
{
    const std::vector<Vec3>& points = mesh.controlPoints;
    if (first >= points.size())
        return false;
    // When there is no point from `first` on, lo and hi are left untouched.
    lo = hi = points[first];
    for (std::size_t i = first; i < points.size(); ++i)
    {
        const Vec3& p = points[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return true;
}

void MeshBuilder::StretchTo(std::size_t first, const Vec3& lo, const Vec3& hi)
{
    Vec3 from, to;
    if (!Bounds(first, from, to))
        return;
    // The extremes land on the target exactly, whatever the rounding of the division.
    auto map = [](double v, double a0, double a1, double b0, double b1)
    {
        if (v == a0)
            return b0;
        if (v == a1)
            return b1;
        return a1 > a0 ? Snap(b0 + (v - a0) * (b1 - b0) / (a1 - a0)) : v;
    };
    // Normals are left as they were, which suits only small stretches.
    for (std::size_t i = first; i < mesh.controlPoints.size(); ++i)
    {
        Vec3& p = mesh.controlPoints[i];
        p = {map(p.x, from.x, to.x, lo.x, hi.x), map(p.y, from.y, to.y, lo.y, hi.y),
             map(p.z, from.z, to.z, lo.z, hi.z)};
    }
}

fbxbuild::Mesh MeshBuilder::Take()
{
    // A moved-from mesh is only valid in an unspecified state, so it is reset to an empty one and
    // the builder can be reused from no points.
    fbxbuild::Mesh taken = std::move(mesh);
    mesh = fbxbuild::Mesh();
    return taken;
}

} // namespace assetgen
