/*
 * Tests Vector4 and Vector2. Construction, indexing and the raw pointer all reach the same
 * components; four-component arithmetic carries w; the three-component operations ignore w.
 * Normalize3 and Cross3 are checked over tables of edge cases. ExpectVec compares all four
 * components, exactly or within tol when one is given.
 */
#include "engine/Vector.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
void ExpectVec(const Vector4& expected, const Vector4& actual, double tol = 0.0)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        if (tol == 0.0)
            EXPECT_EQ(expected[i], actual[i]);
        else
            EXPECT_NEAR(expected[i], actual[i], tol);
    }
}
} // namespace

TEST(VectorTest, ConstructionIndexAndPointerShareTheFourComponents)
{
    const Vector4 zero;
    ExpectVec(Vector4(0, 0, 0, 0), zero); // w = 0, not a point

    Vector4 v(1, 2, 3, 4);
    EXPECT_EQ(1, v[0]);
    EXPECT_EQ(4, v[3]);
    v[2] = 9;
    EXPECT_EQ(9, v.z);
    v.Set(5, 6, 7, 8);
    const double* p = v; // what glVertex3dv receives
    EXPECT_EQ(5, p[0]);
    EXPECT_EQ(6, p[1]);
    EXPECT_EQ(7, p[2]);
    EXPECT_EQ(8, p[3]);

    Vector2 t(0.25, 0.75);
    const double* q = t;
    EXPECT_EQ(0.25, q[0]);
    EXPECT_EQ(0.75, q[1]);
    EXPECT_EQ(0.0, Vector2()[0]);
    EXPECT_EQ(0.0, Vector2()[1]);
}

TEST(VectorTest, FourComponentArithmeticCarriesW)
{
    const Vector4 a(1, 2, 3, 1), b(10, 20, 30, 1);
    ExpectVec(Vector4(11, 22, 33, 2), a + b); // the sum of two points has w = 2
    ExpectVec(Vector4(-9, -18, -27, 0), a - b);
    // Scaling multiplies w as well.
    ExpectVec(Vector4(2.5, 5, 7.5, 2.5), a * 2.5);
    Vector4 c = a;
    c += b;
    ExpectVec(Vector4(11, 22, 33, 2), c);
}

TEST(VectorTest, DotLengthIgnoreW)
{
    // The w of 100 would add 10000 if it were read; 1·4 + 2·5 + 3·6 = 32.
    EXPECT_EQ(32.0, Vector4(1, 2, 3, 100).Dot3(Vector4(4, 5, 6, 100)));
    EXPECT_EQ(5.0, Vector4(3, 0, 4, 100).Length3());
    EXPECT_EQ(11.0, Vector2(1, 2).Dot(Vector2(3, 4)));
    EXPECT_EQ(5.0, Vector2(3, 4).Length());
}

TEST(VectorTest, Normalize3)
{
    struct Row
    {
        const char* name;
        Vector4 in;
        Vector4 out;
    };
    // In the underflow row, squaring 1e-200 falls below the double range, and the row expects a
    // zero vector. In the large row the length is 5e150.
    const Row rows[] = {
        {"scales x y z only", {3, 0, 4, 7}, {0.6, 0, 0.8, 7}},
        {"zero stays zero, w kept", {0, 0, 0, 5}, {0, 0, 0, 5}},
        {"negative", {0, -2, 0, 1}, {0, -1, 0, 1}},
        {"squares underflow: treated as zero", {1e-200, 0, 0, 1}, {0, 0, 0, 1}},
        {"large values", {3e150, 0, 4e150, 0}, {0.6, 0, 0.8, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Vector4 v = row.in;
        v.Normalize3();
        ExpectVec(row.out, v, 1e-15);
        // w is compared exactly as well, since the tolerance above would let a tiny change pass.
        EXPECT_EQ(row.out.w, v.w);
    }
}

TEST(VectorTest, Cross3AlwaysGivesWOne)
{
    struct Row
    {
        const char* name;
        Vector4 a, b, out;
    };
    // The first row gives (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3). w comes out as 1 in
    // every row, even for parallel operands.
    const Row rows[] = {
        {"example", {1, 2, 3, 0}, {4, 5, 6, 0}, {-3, 6, -3, 1}},
        {"w of the operands ignored", {1, 2, 3, 7}, {4, 5, 6, -2}, {-3, 6, -3, 1}},
        {"x cross y is z", {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}},
        {"y cross x is -z", {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}},
        {"parallel", {1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 0, 1}},
        {"forward -z cross up y is right x", {0, 0, -1, 1}, {0, 1, 0, 0}, {1, 0, 0, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ExpectVec(row.out, row.a.Cross3(row.b));
    }
}
