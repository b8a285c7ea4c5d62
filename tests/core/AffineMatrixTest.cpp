/*
 * Checks AffineMatrix against a plain reference. Ref is a row-major 4x4 matrix; Identity, Mul and
 * Rot build one factor at a time, and Trs chains scale, rotations about x, y and z, then
 * translation, for row vectors. ExpectMatrix and ExpectVec compare element by element within a
 * tolerance, and ExpectColumn3Fixed requires the last column to be exactly 0, 0, 0, 1. The tests
 * cover the memory layout handed to OpenGL, sweeps of Euler angles and products, a table of
 * transformed points, the translation accessors, SetRotation with signed scales, and copying.
 */
#include "engine/AffineMatrix.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A plain reference: 4x4 row-major products and rotation matrices built one axis at a time, with no
// shortcuts shared with the code under test.
struct Ref
{
    // Indexed e[row][column]. With row vectors the translation lives in row 3.
    double e[4][4];
};

Ref Identity()
{
    // The braces value-initialise every entry to zero, so only the diagonal needs setting.
    Ref r{};
    for (int i = 0; i < 4; ++i)
        r.e[i][i] = 1.0;
    return r;
}

Ref Mul(const Ref& a, const Ref& b) // ordinary a·b
{
    Ref r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.e[i][j] += a.e[i][k] * b.e[k][j];
    return r;
}

// Row-vector rotation about one axis by deg: p' = p · R turns counter-clockwise seen from the axis' end.
Ref Rot(int axis, double deg)
{
    const double a = deg * std::acos(-1.0) / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // u and v are the two other axes in cyclic order: axis 0 gives 1, 2; axis 1 gives 2, 0; axis 2
    // gives 0, 1. For axis 1 at 90 degrees, row 0 becomes (c, 0, -s) = (0, 0, -1), so (1, 0, 0)
    // goes to -z.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    Ref r = Identity();
    r.e[u][u] = c;
    r.e[u][v] = s;
    r.e[v][u] = -s;
    r.e[v][v] = c;
    return r;
}

Ref Trs(const Vector4& t, const Vector4& rot, const Vector4& s)
{
    // Only x, y and z of each argument are read; w plays no part.
    Ref scale = Identity();
    scale.e[0][0] = s.x;
    scale.e[1][1] = s.y;
    scale.e[2][2] = s.z;
    Ref move = Identity();
    // Row 3 is added to a point in proportion to its w: w = 1 moves it, w = 0 leaves it.
    move.e[3][0] = t.x;
    move.e[3][1] = t.y;
    move.e[3][2] = t.z;
    // Row vectors: the leftmost factor applies first.
    return Mul(Mul(Mul(Mul(scale, Rot(0, rot.x)), Rot(1, rot.y)), Rot(2, rot.z)), move);
}

void ExpectMatrix(const Ref& expected, const AffineMatrix& m, double tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(::testing::Message() << "element " << r << "," << c);
            EXPECT_NEAR(expected.e[r][c], m.Get(r, c), tol);
        }
}

void ExpectVec(const Vector4& expected, const Vector4& actual, double tol)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "component " << i);
        EXPECT_NEAR(expected[i], actual[i], tol);
    }
}

void ExpectColumn3Fixed(const AffineMatrix& m)
{
    // These are exact comparisons: the affine column must be exactly 0, 0, 0, 1, not merely close
    // to it.
    EXPECT_EQ(0.0, m.Get(0, 3));
    EXPECT_EQ(0.0, m.Get(1, 3));
    EXPECT_EQ(0.0, m.Get(2, 3));
    EXPECT_EQ(1.0, m.Get(3, 3));
}

// Used as the scale argument, meaning no scaling.
const Vector4 kOne(1, 1, 1, 0);
} // namespace

TEST(AffineMatrixTest, IdentityAndPointerLayout)
{
    const AffineMatrix m;
    const double* p = m; // what glMultMatrixd receives
    // Indices where i % 5 == 0 (0, 5, 10, 15) form the diagonal in either storage order, so this
    // checks only that the 16 doubles are contiguous.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0 : 0.0, p[i]) << i;

    const AffineMatrix t(Vector4(5, 6, 7, 0), Vector4(), kOne);
    const double* q = t;
    // The translation sits at elements 12 to 14, where OpenGL's column-major layout keeps it. The
    // row-major row-vector storage can therefore be passed unchanged.
    EXPECT_EQ(5.0, q[12]);
    EXPECT_EQ(6.0, q[13]);
    EXPECT_EQ(7.0, q[14]);
    EXPECT_EQ(1.0, q[15]);
}

// Euler composition over a grid of angles, scalings and translations against the reference product
// S · Rx · Ry · Rz · T.
TEST(AffineMatrixTest, EulerCompositionSweepMatchesReference)
{
    // The angles include negatives, values past 360 and non-multiples of 90. The negative scale
    // checks mirroring.
    const double angles[] = {-270, -135, -90, -30, 0, 17.5, 45, 90, 180, 333, 450};
    const Vector4 scales[] = {{1, 1, 1, 0}, {2, 3, 4, 0}, {-2, 0.5, 1, 0}};
    for (double ax : angles)
        for (double ay : angles)
            for (double az : angles)
                for (const Vector4& s : scales)
                {
                    SCOPED_TRACE(::testing::Message() << "angles " << ax << " " << ay << " " << az
                                                      << ", scale " << s.x << " " << s.y << " " << s.z);
                    // The translation is derived from the angles, so each grid point gets a
                    // different one. The w of 99 in t and r would show in the result if either
                    // were read.
                    const Vector4 t(ax * 0.1, -ay, az + 3, 99); // w of T is never read
                    const Vector4 r(ax, ay, az, 99);
                    const AffineMatrix m(t, r, s);
                    ExpectMatrix(Trs(t, r, s), m, 1e-12);
                }
}

TEST(AffineMatrixTest, ProductSweepAppliesRightOperandFirst)
{
    const double angles[] = {-200, -90, -10, 0, 30, 90, 125};
    for (double a1 : angles)
        for (double a2 : angles)
        {
            SCOPED_TRACE(::testing::Message() << a1 << " " << a2);
            const Vector4 t1(1, -2, 3, 0), r1(a1, a2, -a1, 0), s1(1, 2, 0.5, 0);
            const Vector4 t2(-4, 0.5, 2, 0), r2(a2, -a1 * 0.5, 10, 0), s2(-1, 1, 3, 0);
            const AffineMatrix a(t1, r1, s1), b(t2, r2, s2);
            const AffineMatrix ab = a * b;
            // a * b must equal Trs(b) times Trs(a): with row vectors the right operand acts first.
            ExpectMatrix(Mul(Trs(t2, r2, s2), Trs(t1, r1, s1)), ab, 1e-12);
            ExpectColumn3Fixed(ab);
            // p · (A * B) = (p · B) · A
            const Vector4 p(0.3, -1.7, 2.2, 1);
            // The same order is checked through a point, not only element by element.
            ExpectVec(TransformPoint(a, TransformPoint(b, p)), TransformPoint(ab, p), 1e-12);
        }
}

TEST(AffineMatrixTest, TransformPointTable)
{
    const AffineMatrix turnY(Vector4(), Vector4(0, 90, 0, 0), kOne);
    const AffineMatrix moveX(Vector4(1, 0, 0, 0), Vector4(), kOne);
    const AffineMatrix trs(Vector4(4, 5, 6, 0), Vector4(10, 20, 30, 0), Vector4(2, 3, 4, 0));
    struct Row
    {
        const char* name;
        AffineMatrix m;
        Vector4 in, out;
    };
    // A worked row, "B*A: moved, then turned": (1, 0, 0) moves to (2, 0, 0), then +90 about Y
    // sends x to -z, giving (0, 0, -2). In "scale then rotate then move", x is doubled to (2, 0,
    // 0), +90 about Z gives (0, 2, 0), then +10 on z gives (0, 2, 10).
    const Row rows[] = {
        {"origin point goes to T", trs, {0, 0, 0, 1}, {4, 5, 6, 1}},
        {"zero direction stays", trs, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"+90 about Y: x to -z", turnY, {1, 0, 0, 1}, {0, 0, -1, 1}},
        {"+90 about Y: -z to -x", turnY, {0, 0, -1, 1}, {-1, 0, 0, 1}},
        {"450 acts as 90", AffineMatrix(Vector4(), Vector4(0, 450, 0, 0), kOne), {1, 0, 0, 1}, {0, 0, -1, 1}},
        {"-270 acts as 90",
         AffineMatrix(Vector4(), Vector4(0, -270, 0, 0), kOne),
         {1, 0, 0, 1},
         {0, 0, -1, 1}},
        {"+90 about X: y to z",
         AffineMatrix(Vector4(), Vector4(90, 0, 0, 0), kOne),
         {0, 1, 0, 1},
         {0, 0, 1, 1}},
        {"+90 about Z: x to y",
         AffineMatrix(Vector4(), Vector4(0, 0, 90, 0), kOne),
         {1, 0, 0, 1},
         {0, 1, 0, 1}},
        {"X before Y", AffineMatrix(Vector4(), Vector4(90, 90, 0, 0), kOne), {0, 1, 0, 1}, {1, 0, 0, 1}},
        {"direction not moved", moveX, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {"w = 2 moved twice", moveX, {0, 0, 0, 2}, {2, 0, 0, 2}},
        {"A*B: turned, then moved", moveX * turnY, {1, 0, 0, 1}, {1, 0, -1, 1}},
        {"B*A: moved, then turned", turnY * moveX, {1, 0, 0, 1}, {0, 0, -2, 1}},
        {"scale then rotate then move",
         AffineMatrix(Vector4(0, 0, 10, 0), Vector4(0, 0, 90, 0), Vector4(2, 1, 1, 0)),
         {1, 0, 0, 1},
         {0, 2, 10, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ExpectVec(row.out, TransformPoint(row.m, row.in), 1e-12);
    }
}

TEST(AffineMatrixTest, TranslationAccessors)
{
    // The translation is given with w = 1, yet GetTranslation reports w = 0.
    AffineMatrix m(Vector4(1, 2, 3, 1), Vector4(10, 20, 30, 0), Vector4(2, 2, 2, 0));
    const Vector4 t = m.GetTranslation();
    EXPECT_EQ(1.0, t.x);
    EXPECT_EQ(2.0, t.y);
    EXPECT_EQ(3.0, t.z);
    EXPECT_EQ(0.0, t.w); // w = 0 for every matrix
    EXPECT_EQ(0.0, AffineMatrix().GetTranslation().w);

    // Samples of the upper 3x3 block are taken first, to show that SetTranslation leaves rotation
    // and scale alone.
    const double before[] = {m.Get(0, 0), m.Get(1, 1), m.Get(2, 2), m.Get(0, 1)};
    // The w of 5 is not stored; element (3, 3) stays 1.
    m.SetTranslation(Vector4(-7, 8, -9, 5));
    EXPECT_EQ(-7.0, m.Get(3, 0));
    EXPECT_EQ(8.0, m.Get(3, 1));
    EXPECT_EQ(-9.0, m.Get(3, 2));
    EXPECT_EQ(1.0, m.Get(3, 3));
    EXPECT_EQ(before[0], m.Get(0, 0));
    EXPECT_EQ(before[1], m.Get(1, 1));
    EXPECT_EQ(before[2], m.Get(2, 2));
    EXPECT_EQ(before[3], m.Get(0, 1));
}

TEST(AffineMatrixTest, SetRotationKeepsScaleFactorsAndTranslation)
{
    struct Row
    {
        const char* name;
        Vector4 scale;
        double factor[3]; // the rows become the new rotation's rows times these
    };
    // As the rows expect, SetRotation keeps each row's scale magnitude. An odd count of negative
    // scales makes all three factors negative; an even count leaves them all positive.
    const Row rows[] = {
        {"positive scales", {2, 3, 4, 0}, {2, 3, 4}},
        {"one negative: all three taken negative", {-2, 3, 4, 0}, {-2, -3, -4}},
        {"two negative: no mirroring", {-2, -3, 4, 0}, {2, 3, 4}},
        {"identity", {1, 1, 1, 0}, {1, 1, 1}},
    };
    const Vector4 newAngles(0, 45, 0, 0);
    // This is the pure rotation for the new angles, with unit scale and no translation. Each row
    // expectation scales its rows by factor.
    const Ref rotation = Trs(Vector4(), newAngles, kOne);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AffineMatrix m(Vector4(5, 6, 7, 0), Vector4(10, 20, 30, 0), row.scale);
        m.SetRotation(newAngles);
        Ref expected = rotation;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                expected.e[r][c] *= row.factor[r];
        // The translation 5, 6, 7 given to the constructor must survive SetRotation.
        expected.e[3][0] = 5;
        expected.e[3][1] = 6;
        expected.e[3][2] = 7;
        ExpectMatrix(expected, m, 1e-12);
    }

    // As the model tree uses it: on an identity, rotation first, then translation.
    AffineMatrix placement;
    // On an identity, SetRotation followed by SetTranslation must equal the reference with unit
    // scale.
    placement.SetRotation(Vector4(0, -90, 0, 0));
    placement.SetTranslation(Vector4(3, 0, 4, 1));
    ExpectMatrix(Trs(Vector4(3, 0, 4, 0), Vector4(0, -90, 0, 0), kOne), placement, 1e-15);
}

TEST(AffineMatrixTest, CopyAndAssignmentNeverTouchColumn3)
{
    const AffineMatrix source(Vector4(1, 2, 3, 0), Vector4(30, 60, 90, 0), Vector4(2, 3, 4, 0));
    const AffineMatrix copy(source);
    AffineMatrix assigned;
    assigned = source;
    // The cast gives both pointers one type, so the braced list can deduce a single element type
    // from a const and a non-const object.
    for (const AffineMatrix* m : {&copy, static_cast<const AffineMatrix*>(&assigned)})
    {
        ExpectColumn3Fixed(*m);
        // Only columns 0 to 2 are compared with the source; column 3 was checked just above.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(source.Get(r, c), m->Get(r, c));
    }
}
