// BoundingBox: eight corners carried through matrices one by one, queried on their axis-aligned envelope.
#pragma once

#include "engine/AffineMatrix.h"
#include "engine/Vector.h"

#include <array>

// Extents are six doubles in the order xmin, xmax, ymin, ymax, zmin, zmax, for building and reading alike.
class BoundingBox
{
public:
    // Corner k = 4*ix + 2*iy + iz, where 0 picks an axis' minimum and 1 its maximum; w = 1 throughout.
    // A transformed box keeps the exact parallelepiped; there is no other state (no cached extents).
    Vector4 corners[8];

    BoundingBox(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax);

    // The values are used as given: a minimum larger than its maximum is not swapped.
    void SetFromExtents(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax);
    // Every corner through TransformPoint(m, corner), 0 to 7.
    void TransformInPlace(const AffineMatrix& m);
    // A copy of box transformed by m; box is unchanged.
    static BoundingBox Transformed(const AffineMatrix& m, const BoundingBox& box);
    // The axis-aligned envelope of eight points (their w ignored).
    void SetToEnvelopeOf(const Vector4* points);
    // Per-axis minimum and maximum of the eight corners.
    std::array<double, 6> GetExtents() const;

    // This box is A, other is B. True when the envelopes meet; touching (equal values) counts. Where A
    // reaches into B from one side along x, dx receives the depth (positive from the low side, negative
    // from the high side), likewise dz along z; moving A by -dx, -dz makes the boxes just touch. When B
    // lies strictly inside A, or A spans, lies inside or is level with B on an axis, that axis' depth
    // is left as the caller had it. Never a depth along y.
    bool Overlaps(const BoundingBox& other, double& dx, double& dz) const;
};
