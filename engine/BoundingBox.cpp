// Corner transforms, envelopes and the overlap test with its x and z depths.
#include "engine/BoundingBox.h"

namespace
{
// Envelope of eight points: start at point 0, then each point (0 again included) may lower a minimum
// or else raise a maximum.
std::array<double, 6> Envelope(const Vector4* p)
{
    std::array<double, 6> e = {p[0].x, p[0].x, p[0].y, p[0].y, p[0].z, p[0].z};
    for (int k = 0; k < 8; ++k)
        for (int axis = 0; axis < 3; ++axis)
        {
            const double v = p[k][axis];
            if (v < e[2 * axis])
                e[2 * axis] = v;
            else if (v > e[2 * axis + 1])
                e[2 * axis + 1] = v;
        }
    return e;
}

// Depth of a reaching into b along one axis, when a overlaps exactly one side of b (all strict).
void Depth(double aMin, double aMax, double bMin, double bMax, double& depth)
{
    if (aMin < bMin && bMin < aMax && aMax < bMax)
        depth = aMax - bMin;
    else if (bMin < aMin && aMin < bMax && bMax < aMax)
        depth = aMin - bMax;
}
} // namespace

BoundingBox::BoundingBox(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax)
{
    SetFromExtents(xmin, xmax, ymin, ymax, zmin, zmax);
}

void BoundingBox::SetFromExtents(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax)
{
    for (int k = 0; k < 8; ++k)
        corners[k].Set((k & 4) ? xmax : xmin, (k & 2) ? ymax : ymin, (k & 1) ? zmax : zmin, 1.0);
}

void BoundingBox::TransformInPlace(const AffineMatrix& m)
{
    for (Vector4& c : corners)
        c = TransformPoint(m, c);
}

BoundingBox BoundingBox::Transformed(const AffineMatrix& m, const BoundingBox& box)
{
    BoundingBox result = box;
    result.TransformInPlace(m);
    return result;
}

void BoundingBox::SetToEnvelopeOf(const Vector4* points)
{
    const std::array<double, 6> e = Envelope(points);
    SetFromExtents(e[0], e[1], e[2], e[3], e[4], e[5]);
}

std::array<double, 6> BoundingBox::GetExtents() const
{
    return Envelope(corners);
}

bool BoundingBox::Overlaps(const BoundingBox& other, double& dx, double& dz) const
{
    const std::array<double, 6> a = GetExtents();
    const std::array<double, 6> b = other.GetExtents();
    enum
    {
        XMin,
        XMax,
        YMin,
        YMax,
        ZMin,
        ZMax
    };
    if (a[XMin] > b[XMax] || a[XMax] < b[XMin] || a[YMin] > b[YMax] || a[YMax] < b[YMin] ||
        b[ZMax] < a[ZMin] || a[ZMax] < b[ZMin])
        return false;
    if (a[XMin] < b[XMin] && a[XMax] > b[XMax] && a[YMin] < b[YMin] && a[YMax] > b[YMax] &&
        a[ZMin] < b[ZMin] && a[ZMax] > b[ZMax])
        return true;
    Depth(a[XMin], a[XMax], b[XMin], b[XMax], dx);
    Depth(a[ZMin], a[ZMax], b[ZMin], b[ZMax], dz);
    return true;
}
