// The camera: plane sizes, the camera frame, the view box and point containment, with GLU on a real context.
#include "engine/ViewFrustum.h"

#include "tests/support/FreshProcess.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Compares all four components, w included, each within tol; the trace names the component that
// failed.
void ExpectVec(const Vector4& expected, const Vector4& actual, double tol)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "component " << i);
        EXPECT_NEAR(expected[i], actual[i], tol);
    }
}

// Reads the six extents in the order the tests use them (x min, x max, y min, y max, z min, z max)
// and compares each within tol.
void ExpectExtents(const std::array<double, 6>& expected, const BoundingBox& box, double tol)
{
    const std::array<double, 6> e = box.GetExtents();
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "extent " << i);
        EXPECT_NEAR(expected[i], e[i], tol);
    }
}

// The camera step of a frame as the game runs it.
void CameraStep(ViewFrustum& f, double aspect, const Vector4& eye, const Vector4& center, const Vector4& up)
{
    // gluPerspective multiplies the current matrix, so both matrices are reset first; without
    // this, steps from earlier rows would pile up on one another.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 90 degree field with near 1 and far 100 makes the near plane 2 high and the far plane 200
    // high, whatever the aspect.
    f.SetPerspective(90, aspect, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    f.LookAt(eye, center, up);
    // Update comes last because the view box is built from both the plane sizes and the camera
    // frame set just above.
    f.Update();
}
} // namespace

TEST(ViewFrustumTest, StartsAsAPointAtTheOrigin)
{
    const ViewFrustum f;
    for (const Vector4* v : {&f.eye, &f.right, &f.up, &f.forward})
        ExpectVec(Vector4(0, 0, 0, 0), *v, 0);
    EXPECT_EQ(0.0, f.nearDistance + f.farDistance + f.nearHeight + f.nearWidth + f.farHeight + f.farWidth);
    EXPECT_TRUE(f.ContainsPoint(Vector4(0, 0, 0, 1)));
    EXPECT_TRUE(f.ContainsPoint(Vector4(0, 0, 0, 123))); // w ignored
    // Even the smallest offset falls outside, so containment has no tolerance: the view box here
    // is the single point at the origin.
    EXPECT_FALSE(f.ContainsPoint(Vector4(1e-300, 0, 0, 1)));
    EXPECT_FALSE(f.ContainsPoint(Vector4(0, 0, -1e-300, 1)));

    // A node box meets the view box only if its envelope holds the origin, boundary included.
    double dx = 0, dz = 0;
    // A box whose corner only touches the origin still counts as overlapping.
    EXPECT_TRUE(BoundingBox(0, 1, 0, 1, 0, 1).Overlaps(f.box, dx, dz));
    EXPECT_TRUE(BoundingBox(-1, 1, -1, 1, -1, 1).Overlaps(f.box, dx, dz));
    // Raising x min to 0.5 leaves the origin outside the envelope.
    EXPECT_FALSE(BoundingBox(0.5, 1, 0, 1, 0, 1).Overlaps(f.box, dx, dz));
    // The game's camera is the same point until the first frame sets it.
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_TRUE(g_frustum.ContainsPoint(Vector4(0, 0, 0, 1)));
        EXPECT_FALSE(g_frustum.ContainsPoint(Vector4(0, 0.5, 0, 1)));
    });
}

TEST(ViewFrustumTest, PlaneSizesAndTheProjectionGluMakes)
{
    GLContext ctx;
    REQUIRE_GL(ctx);
    ViewFrustum f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect 1280 / 768 is 5 / 3, so the near width is 2 * 5 / 3 = 10 / 3, and the far plane,
    // 100 times farther, is 200 by 1000 / 3.
    f.SetPerspective(90, 1280.0 / 768.0, 1, 100);
    EXPECT_EQ(1.0, f.nearDistance);
    EXPECT_EQ(100.0, f.farDistance);
    EXPECT_NEAR(2.0, f.nearHeight, 1e-12);
    EXPECT_NEAR(10.0 / 3.0, f.nearWidth, 1e-12);
    EXPECT_NEAR(200.0, f.farHeight, 1e-10);
    EXPECT_NEAR(1000.0 / 3.0, f.farWidth, 1e-10);

    // gluPerspective multiplied the current matrix: x scale = 1 / (aspect * tan 45), y scale = 1 / tan 45.
    double p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // Column-major, so p[11] is row 3 of column 2, the -1 that carries -z into w; p[0] is 1 / (5 /
    // 3) = 0.6.
    EXPECT_NEAR(768.0 / 1280.0, p[0], 1e-6);
    EXPECT_NEAR(1.0, p[5], 1e-6);
    EXPECT_NEAR(-1.0, p[11], 1e-6);

    struct Row
    {
        double fovy, aspect, nearD, farD;
    };
    const Row rows[] = {{60, 1, 0.5, 10}, {30, 2, 2, 50}, {120, 0.5, 1, 1000}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fovy);
        f.SetPerspective(row.fovy, row.aspect, row.nearD, row.farD);
        // Twice the tangent of half the field, with degrees turned to radians: fovy / 2 * pi /
        // 180.
        const double t = 2 * std::tan(row.fovy * M_PI / 360);
        EXPECT_NEAR(row.nearD * t, f.nearHeight, 1e-9);
        EXPECT_NEAR(row.nearD * t * row.aspect, f.nearWidth, 1e-9);
        EXPECT_NEAR(row.farD * t, f.farHeight, 1e-9);
        EXPECT_NEAR(row.farD * t * row.aspect, f.farWidth, 1e-9);
    }
}

TEST(ViewFrustumTest, CameraFrameAndViewBoxTable)
{
    GLContext ctx;
    REQUIRE_GL(ctx);
    const double aspect = 1280.0 / 768.0;
    struct Row
    {
        const char* name;
        Vector4 eye, center, up;
        Vector4 forward, right, trueUp;
        std::array<double, 6> box;
    };
    // a = 1 / sqrt 5 and b = 2 / sqrt 5: from eye (3, 10, 20) to centre (3, 0, 0) the direction is
    // (0, -10, -20) / sqrt 500.
    const double a = 0.4472135955, b = 0.894427191;
    // In the first row the x extent is half the far width, 1000 / 3 / 2 = 500 / 3, y is half the
    // far height, 100, and z runs from the far plane at -100 to the near plane at -1.
    const Row rows[] = {
        {"looking down -z",
         {0, 0, 0, 1},
         {0, 0, -1, 1},
         {0, 1, 0, 0},
         {0, 0, -1, 1},
         {1, 0, 0, 1},
         {0, 1, 0, 1},
         {-500.0 / 3.0, 500.0 / 3.0, -100, 100, -100, -1}},
        {"from above and behind",
         {3, 10, 20, 1},
         {3, 0, 0, 1},
         {0, 1, 0, 0},
         {0, -a, -b, 1},
         {1, 0, 0, 1},
         {0, b, -a, 1},
         {-163.6667, 169.6667, -124.1641, 54.7214, -114.1641, 19.5528}},
        {"centre on the eye: all collapses onto it",
         {2, 3, 4, 1},
         {2, 3, 4, 1},
         {0, 1, 0, 0},
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {2, 2, 3, 3, 4, 4}},
        {"up along the view: a segment from nc to fc",
         {0, 0, 0, 1},
         {0, 5, 0, 1},
         {0, 1, 0, 0},
         {0, 1, 0, 1},
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {0, 0, 1, 100, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A fresh frustum for each row, so no row inherits another's frame.
        ViewFrustum f;
        CameraStep(f, aspect, row.eye, row.center, row.up);
        ExpectVec(row.eye, f.eye, 0);
        ExpectVec(row.forward, f.forward, 1e-9);
        ExpectVec(row.right, f.right, 1e-9);
        ExpectVec(row.trueUp, f.up, 1e-9);
        // The table's box values are rounded to four places, hence 1e-3.
        ExpectExtents(row.box, f.box, 1e-3);
        for (const Vector4& c : f.box.corners)
            EXPECT_EQ(1.0, c.w);
    }
}

// The frame is the one gluLookAt builds: its modelview rows hold right, true up and -forward.
TEST(ViewFrustumTest, FrameMatchesGluLookAtSweep)
{
    GLContext ctx;
    REQUIRE_GL(ctx);
    // The centre circles the eye 10 units out horizontally, so the view never runs along up; three
    // heights tilt it down, nearly level and up.
    for (double yaw = -180; yaw < 180; yaw += 37)
        for (double height : {-7.0, 0.5, 12.0})
        {
            SCOPED_TRACE(::testing::Message() << yaw << " " << height);
            const Vector4 eye(1, 2, 3, 1);
            const Vector4 center(1 + 10 * std::sin(yaw * M_PI / 180), 2 + height,
                                 3 - 10 * std::cos(yaw * M_PI / 180), 1);
            ViewFrustum f;
            CameraStep(f, 1.5, eye, center, Vector4(0, 1, 0, 0));
            double m[16]; // column-major: element (row r, column c) at 4c + r
            glGetDoublev(GL_MODELVIEW_MATRIX, m);
            for (int c = 0; c < 3; ++c)
            {
                // Rows 0, 1 and 2 of the upper 3 by 3 block are compared one column at a time.
                EXPECT_NEAR(f.right[c], m[4 * c + 0], 1e-6);
                EXPECT_NEAR(f.up[c], m[4 * c + 1], 1e-6);
                EXPECT_NEAR(-f.forward[c], m[4 * c + 2], 1e-6);
            }
            EXPECT_NEAR(1.0, f.right.Length3(), 1e-12);
            EXPECT_NEAR(1.0, f.up.Length3(), 1e-12);
            // Right must be a unit vector at right angles to forward, as in the rows gluLookAt
            // wrote.
            EXPECT_NEAR(0.0, f.right.Dot3(f.forward), 1e-12);
            // Both plane centres lie in the view box.
            EXPECT_TRUE(f.ContainsPoint(f.eye + f.forward * 1.0));
            // The far plane centre lies at the far distance, 100, along forward.
            EXPECT_TRUE(f.ContainsPoint(f.eye + f.forward * 100.0));
        }
}

TEST(ViewFrustumTest, ContainsPointIncludesTheBoundary)
{
    GLContext ctx;
    REQUIRE_GL(ctx);
    ViewFrustum f;
    // Looking down -z with up along y lines the view box up with the axes, so each face lies at a
    // single extent.
    CameraStep(f, 1280.0 / 768.0, Vector4(0, 0, 0, 1), Vector4(0, 0, -1, 1), Vector4(0, 1, 0, 0));
    const std::array<double, 6> e = f.box.GetExtents();
    const double xMax = e[1], yMin = e[2], zMin = e[4], zMax = e[5];
    struct Row
    {
        const char* name;
        Vector4 p;
        bool inside;
    };
    // The corner row has w 0, which ContainsPoint ignores; each "step past" row moves one
    // representable double beyond a face with nextafter.
    const Row rows[] = {
        {"inside", {0, 0, -50, 1}, true},
        {"on a face", {0, 0, zMax, 1}, true},
        {"on an edge", {xMax, 0, zMin, 1}, true},
        {"on a corner", {xMax, yMin, zMin, 0}, true},
        {"a step past the near face", {0, 0, std::nextafter(zMax, 1.0), 1}, false},
        {"a step past the far face", {0, 0, std::nextafter(zMin, -1e9), 1}, false},
        {"a step past x", {std::nextafter(xMax, 1e9), 0, -50, 1}, false},
        {"a step below y", {0, std::nextafter(yMin, -1e9), -50, 1}, false},
        {"behind the camera", {0, 0, 1, 1}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each point must land exactly on the expected side, with the boundary counted inside.
        EXPECT_EQ(row.inside, f.ContainsPoint(row.p));
    }
}
