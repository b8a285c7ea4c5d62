/*
 * Tests BoundingBox: the order of its eight corners, extents read as the envelope of the corners,
 * corners carried through an AffineMatrix, rebuilding from eight points, and the Overlaps query
 * with its x and z depths. Box takes six extents in constructor order: low x, high x, low y, high
 * y, low z, high z. ExpectExtents compares them exactly, or within a tolerance. The overlap tests
 * start both depth outputs at kUnwritten, so a depth the call leaves alone can be told apart from
 * one it writes.
 */
#include "engine/BoundingBox.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
using Extents = std::array<double, 6>;

BoundingBox Box(const Extents& e)
{
    return BoundingBox(e[0], e[1], e[2], e[3], e[4], e[5]);
}

// A tolerance of zero selects exact equality.
void ExpectExtents(const Extents& expected, const Extents& actual, double tol = 0.0)
{
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "extent " << i);
        if (tol == 0.0)
            EXPECT_EQ(expected[i], actual[i]);
        else
            EXPECT_NEAR(expected[i], actual[i], tol);
    }
}

constexpr double kUnwritten = 12345.0; // the caller's value, which a depth not computed leaves alone
// Used as the matrix scale, meaning no scaling.
const Vector4 kOne(1, 1, 1, 0);
} // namespace

TEST(BoundingBoxTest, CornerOrderAndW)
{
    const BoundingBox b(1, 4, 2, 5, 3, 6);
    // In corner k, bit 2 picks the high x, bit 1 the high y and bit 0 the high z. For example,
    // corner 5 (binary 101) is (4, 2, 6).
    const double expected[8][3] = {{1, 2, 3}, {1, 2, 6}, {1, 5, 3}, {1, 5, 6},
                                   {4, 2, 3}, {4, 2, 6}, {4, 5, 3}, {4, 5, 6}};
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(expected[k][0], b.corners[k].x);
        EXPECT_EQ(expected[k][1], b.corners[k].y);
        EXPECT_EQ(expected[k][2], b.corners[k].z);
        // Corners are points with w = 1, so a translation moves them.
        EXPECT_EQ(1.0, b.corners[k].w);
    }
    // A box of zero size still has eight corners, all at the origin.
    const BoundingBox zero(0, 0, 0, 0, 0, 0);
    for (const Vector4& c : zero.corners)
    {
        EXPECT_EQ(0.0, c.x);
        EXPECT_EQ(0.0, c.y);
        EXPECT_EQ(0.0, c.z);
        EXPECT_EQ(1.0, c.w);
    }
}

TEST(BoundingBoxTest, ExtentsAreTheEnvelopeOfTheCorners)
{
    struct Row
    {
        const char* name;
        Extents built, read;
    };
    const Row rows[] = {
        {"ordinary", {1, 4, 2, 5, 3, 6}, {1, 4, 2, 5, 3, 6}},
        {"min above max is not swapped, but reads as envelope", {4, 1, 2, 5, 3, 6}, {1, 4, 2, 5, 3, 6}},
        {"all reversed", {4, 1, 5, 2, 6, 3}, {1, 4, 2, 5, 3, 6}},
        {"flat", {-1, -1, 0, 2, 7, 7}, {-1, -1, 0, 2, 7, 7}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BoundingBox b = Box(row.built);
        // Corner 4 is the first corner that takes its x from the second argument. It holds
        // built[1] as given, even when that is below built[0].
        EXPECT_EQ(row.built[1], b.corners[4].x); // stored as given
        // The extents come back ordered because they are read as the minimum and maximum over the
        // corners.
        ExpectExtents(row.read, b.GetExtents());
    }
}

TEST(BoundingBoxTest, TransformsCarryEveryCorner)
{
    const BoundingBox unit(-1, 1, 0, 2, -1, 1);
    const AffineMatrix turn45(Vector4(), Vector4(0, 45, 0, 0), kOne);
    const AffineMatrix back(Vector4(), Vector4(0, -45, 0, 0), kOne);
    const AffineMatrix move(Vector4(10, 20, 30, 0), Vector4(), kOne);

    const BoundingBox turned = BoundingBox::Transformed(turn45, unit);
    ExpectExtents({-1, 1, 0, 2, -1, 1}, unit.GetExtents()); // the source is not changed
    // Turning 45 degrees about Y sends corner (1, y, 1) to (sqrt 2, y, 0), so the x and z envelope
    // grows from 1 to about 1.414.
    const double r = std::sqrt(2.0);
    ExpectExtents({-r, r, 0, 2, -r, r}, turned.GetExtents(), 1e-12); // the envelope grows
    for (const Vector4& c : turned.corners)
        EXPECT_EQ(1.0, c.w);

    // Turning back by -45 returns every corner to its own slot within rounding, which shows that
    // the corner order is kept.
    BoundingBox roundTrip = turned;
    roundTrip.TransformInPlace(back);
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(unit.corners[k][i], roundTrip.corners[k][i], 1e-12);
    }

    BoundingBox moved = unit;
    moved.TransformInPlace(move);
    // A pure translation only adds to each coordinate, so exact comparison is used here.
    ExpectExtents({9, 11, 20, 22, 29, 31}, moved.GetExtents());
    for (int k = 0; k < 8; ++k)
    {
        const Vector4 expected = TransformPoint(move, unit.corners[k]);
        EXPECT_EQ(expected.x, moved.corners[k].x);
        EXPECT_EQ(expected.z, moved.corners[k].z);
    }
}

TEST(BoundingBoxTest, SetToEnvelopeOfIgnoresW)
{
    // The w values of 9, 0 and 2 would shift the result if w were used. The extremes are x -1 to
    // 3, y -2 to 5 and z -4 to 7.
    const Vector4 points[8] = {{3, 0, 0, 9}, {-1, 0, 0, 0}, {0, 5, 0, 2}, {0, -2, 0, 1},
                               {0, 0, 7, 1}, {0, 0, -4, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}};
    BoundingBox b(0, 0, 0, 0, 0, 0);
    b.SetToEnvelopeOf(points);
    ExpectExtents({-1, 3, -2, 5, -4, 7}, b.GetExtents());
    for (const Vector4& c : b.corners)
        EXPECT_EQ(1.0, c.w);
    // The corners are rebuilt in the usual order: corner 0 holds every low value and corner 7
    // every high one.
    EXPECT_EQ(-1.0, b.corners[0].x);
    EXPECT_EQ(7.0, b.corners[7].z);
}

TEST(BoundingBoxTest, OverlapsTable)
{
    // The rows expect the following. Touching counts as an overlap. An x or z depth is written
    // only when A sticks out past exactly one face of B on that axis. Sticking out low gives A's
    // high minus B's low, e.g. 2 - 1 = 1. Sticking out high gives A's low minus B's high, e.g. 2 -
    // 3 = -1. Level faces, A inside B, and A spanning B write nothing, and y never gets a depth.
    struct Row
    {
        const char* name;
        Extents a, b;
        bool overlaps;
        double dx, dz; // kUnwritten: the depth is left as it was
    };
    // clang-format off
    const Row rows[] = {
        {"identical",                        {0, 2, 0, 2, 0, 2},  {0, 2, 0, 2, 0, 2},  true, kUnwritten, kUnwritten},
        {"share a face in x",                {0, 2, 0, 2, 0, 2},  {2, 4, 0, 2, 0, 2},  true, kUnwritten, kUnwritten},
        {"share an edge",                    {0, 2, 0, 2, 0, 2},  {2, 4, 2, 4, 0, 2},  true, kUnwritten, kUnwritten},
        {"share a corner",                   {0, 2, 0, 2, 0, 2},  {2, 4, 2, 4, 2, 4},  true, kUnwritten, kUnwritten},
        {"B strictly inside A",              {0, 4, 0, 4, 0, 4},  {1, 3, 1, 3, 1, 3},  true, kUnwritten, kUnwritten},
        {"B inside A on x, z; level on y",   {0, 4, 0, 4, 0, 4},  {1, 3, 0, 4, 1, 3},  true, kUnwritten, kUnwritten},
        {"A inside B",                       {1, 3, 1, 3, 1, 3},  {0, 4, 0, 4, 0, 4},  true, kUnwritten, kUnwritten},
        {"A reaches in from low x",          {0, 2, 0, 2, 0, 4},  {1, 3, 0, 2, 1, 3},  true, 1,          kUnwritten},
        {"A reaches in from high x",         {2, 4, 0, 2, 0, 4},  {1, 3, 0, 2, 1, 3},  true, -1,         kUnwritten},
        {"x and z in one call",              {0, 2, 0, 2, 0, 2},  {1, 3, 0, 2, -1, 1}, true, 1,          -1},
        {"low z only",                       {0, 4, 0, 2, 0, 2},  {1, 3, 0, 2, 1, 3},  true, kUnwritten, 1},
        {"level on low x side: no depth",    {0, 2, 0, 2, 0, 2},  {0, 3, 0, 2, 1, 3},  true, kUnwritten, 1},
        {"level on high x side: no depth",   {0, 3, 0, 2, 0, 2},  {1, 3, 0, 2, 1, 3},  true, kUnwritten, 1},
        {"level on high z side: no depth",   {0, 2, 0, 2, 2, 4},  {1, 3, 0, 2, 1, 4},  true, 1,          kUnwritten},
        {"A spans B on x: no x depth",       {0, 5, 0, 2, 0, 2},  {1, 3, 0, 3, 1, 3},  true, kUnwritten, 1},
        {"y is never a depth",               {0, 2, 0, 2, 0, 2},  {0, 2, 1, 3, 0, 2},  true, kUnwritten, kUnwritten},
        {"apart in x (A right of B)",        {3.5, 4, 0, 2, 0, 2}, {1, 3, 0, 2, 0, 2}, false, kUnwritten, kUnwritten},
        {"apart in x (A left of B)",         {0, 0.5, 0, 2, 0, 2}, {1, 3, 0, 2, 0, 2}, false, kUnwritten, kUnwritten},
        {"apart in y, overlapping x and z",  {0, 2, 3, 4, 0, 2},  {1, 3, 0, 2, 1, 3},  false, kUnwritten, kUnwritten},
        {"apart in y (A below)",             {0, 2, -3, -1, 0, 2}, {1, 3, 0, 2, 1, 3}, false, kUnwritten, kUnwritten},
        {"apart in z (A in front)",          {0, 2, 0, 2, 4, 5},  {1, 3, 0, 2, 1, 3},  false, kUnwritten, kUnwritten},
        {"apart in z (A behind)",            {0, 2, 0, 2, -5, 0.5}, {1, 3, 0, 2, 1, 3}, false, kUnwritten, kUnwritten},
        {"a point box on B's corner",        {3, 3, 2, 2, 3, 3},  {1, 3, 0, 2, 1, 3},  true, kUnwritten, kUnwritten},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both outputs are reset for each row, so an unwritten depth still reads kUnwritten.
        double dx = kUnwritten, dz = kUnwritten;
        EXPECT_EQ(row.overlaps, Box(row.a).Overlaps(Box(row.b), dx, dz));
        EXPECT_EQ(row.dx, dx);
        EXPECT_EQ(row.dz, dz);
    }
}

// The depths are what the sheep subtracts to step out of a wall: afterwards the boxes just touch.
TEST(BoundingBoxTest, SubtractingTheDepthsLeavesTheBoxesTouching)
{
    const Extents wall = {1, 3, 0, 2, -1, 1};
    const Extents a = {0, 2, 0, 2, 0, 2};
    double dx = 0, dz = 0;
    ASSERT_TRUE(Box(a).Overlaps(Box(wall), dx, dz));
    // Worked through: A's x is 0 to 2 against the wall's 1 to 3, so dx = 2 - 1 = 1 and A moves to
    // -1 to 1. A's z is 0 to 2 against -1 to 1, so dz = 0 - 1 = -1 and A moves to 1 to 3.
    const Extents movedX = {a[0] - dx, a[1] - dx, a[2], a[3], a[4], a[5]};
    const Extents movedZ = {a[0], a[1], a[2], a[3], a[4] - dz, a[5] - dz};
    EXPECT_EQ(wall[0], movedX[1]); // A's right face on B's left face
    EXPECT_EQ(wall[5], movedZ[4]); // A's near face on B's far face
    double ddx = kUnwritten, ddz = kUnwritten;
    EXPECT_TRUE(Box(movedX).Overlaps(Box(wall), ddx, ddz)); // touching still counts
    // After the x move the faces are level, so no x depth is written.
    EXPECT_EQ(kUnwritten, ddx);
}

// A rotated box is queried on its envelope, so it can overlap where the true parallelepiped would not.
TEST(BoundingBoxTest, RotatedBoxUsesItsEnvelope)
{
    const BoundingBox diamond = BoundingBox::Transformed(AffineMatrix(Vector4(), Vector4(0, 45, 0, 0), kOne),
                                                         BoundingBox(-1, 1, 0, 1, -1, 1));
    // The diamond's envelope reaches sqrt 2, about 1.414, on x and z. The probe lies within that
    // range, but its |x| + |z| is at least 2.4, beyond the diamond's sqrt 2.
    const BoundingBox probe(1.2, 1.3, 0, 1, 1.2, 1.3); // outside the diamond, inside its envelope
    double dx = kUnwritten, dz = kUnwritten;
    EXPECT_TRUE(probe.Overlaps(diamond, dx, dz));
    EXPECT_EQ(kUnwritten, dx); // the probe lies within the envelope on x and z
    EXPECT_EQ(kUnwritten, dz);
}
