#include "engine/Light.h"
#include "engine/ViewFrustum.h"
#include "engine/common.h"
#include "tests/engine/BillboardTestSupport.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 256;

// The camera at the origin looking down -Z; a point light up and to the right of the view axis. Its
// flare runs from the light's pixel to the middle of the window, where the last halo sits.
class LensFlareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(ctx);
        ASSERT_TRUE(folder.Ok());
        light = std::make_unique<Light>(0, 0, 1);
        ASSERT_CACHED_TEXTURE_LIVES(light->haloTexture);
        light->type = Light::kPoint;
        SetLightPosition(6, 4, -10);
        SetCamera(Vector4(0, 0, 0, 1), Vector4(0, 0, -1, 1), Vector4(0, 1, 0, 0));
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND); // blending on, as the game starts
        g_minFilter = GL_LINEAR;
        g_magFilter = GL_LINEAR;
    }

    void SetLightPosition(float x, float y, float z)
    {
        light->position[0] = x;
        light->position[1] = y;
        light->position[2] = z;
        light->position[3] = light->type == Light::kDirectional ? 0.0f : 1.0f;
    }

    // Pixel of a world point under the current camera.
    static void Project(double x, double y, double z, int& px, int& py)
    {
        GLint viewport[4];
        GLdouble modelview[16], projection[16], wx, wy, wz;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
        px = int(wx);
        py = int(wy);
    }

    // A black square over the whole view at depth z, written into the depth buffer.
    static void DrawOccluder(double z)
    {
        glColor4f(0, 0, 0, 1);
        glBegin(GL_QUADS);
        glVertex3d(-50, -50, z);
        glVertex3d(50, -50, z);
        glVertex3d(50, 50, z);
        glVertex3d(-50, 50, z);
        glEnd();
    }

    // Red, green and blue only: the occluder writes alpha.
    bool FrameIsBlack() const
    {
        const std::vector<unsigned char> pixels = ReadColour(kSize, kSize);
        for (size_t i = 0; i < pixels.size(); ++i)
            if (i % 4 != 3 && pixels[i] != 0)
                return false;
        return true;
    }

    GLContext ctx{kSize, kSize, GLContext::Objects::SharedWithLaterContexts};
    TextureFolder folder;
    std::unique_ptr<Light> light;
};
} // namespace

// A visible point light brightens its own pixel, the middle of the window and the line between them,
// and nothing far off that line.
TEST_F(LensFlareTest, VisiblePointLightDrawsAlongTheAxis)
{
    int lx, ly;
    Project(6, 4, -10, lx, ly);
    light->DrawLensFlare();
    EXPECT_GT(Brightness(lx, ly), 200);
    EXPECT_GT(Brightness(kSize / 2, kSize / 2), 100);
    EXPECT_GT(Brightness((lx + kSize / 2) / 2, (ly + kSize / 2) / 2), 50);
    EXPECT_EQ(0, Brightness(10, kSize - 10));
    EXPECT_EQ(0, Brightness(10, 10));
    EXPECT_EQ(0, Brightness(kSize - 10, 10));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// A spot light has its flare like a point light; the cases without one leave the frame untouched.
TEST_F(LensFlareTest, WhenAFlareIsDrawn)
{
    struct Row
    {
        const char* name;
        int type;
        float x, y, z;
        double occluderZ; // 0: no occluder
        bool drawn;
    };
    const Row rows[] = {
        {"point light in view", Light::kPoint, 6, 4, -10, 0, true},
        {"spot light in view", Light::kSpot, 6, 4, -10, 0, true},
        {"directional light in view", Light::kDirectional, 6, 4, -10, 0, false},
        {"behind the camera, outside the view box", Light::kPoint, 0, 0, 10, 0, false},
        {"on the near face of the view box: inside", Light::kPoint, 0, 0, -1, 0, true},
        {"a step in front of the near face", Light::kPoint, 0, 0, -0.999f, 0, false},
        {"behind a nearer square", Light::kPoint, 6, 4, -10, -5, false},
        {"in front of a farther square", Light::kPoint, 6, 4, -10, -20, true},
        {"in the view box but projected outside the window", Light::kPoint, 30, 0, -10, 0, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (row.occluderZ != 0)
            DrawOccluder(row.occluderZ);
        light->type = row.type;
        SetLightPosition(row.x, row.y, row.z);
        ASSERT_TRUE(FrameIsBlack());
        light->DrawLensFlare();
        EXPECT_EQ(row.drawn, !FrameIsBlack());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
}

// The flare draws with the depth test off and writes no depth: two lights never hide each other.
TEST_F(LensFlareTest, FlaresLeaveTheDepthBufferAlone)
{
    DrawOccluder(-20);
    std::vector<float> before(kSize * kSize), after(kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, before.data());
    light->DrawLensFlare();
    glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, after.data());
    EXPECT_EQ(before, after);
}

// Whatever was on is on again, what was off stays off, the blend factors are back and GL_TEXTURE_2D is
// off; GL_BLEND is never touched.
TEST_F(LensFlareTest, RestoresTheStateItSwitched)
{
    for (const BillboardState& start : StartingStates())
    {
        SCOPED_TRACE(start.blendSource);
        start.Apply();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        light->DrawLensFlare();
        EXPECT_FALSE(FrameIsBlack());
        ExpectRestored(start, BillboardState::Read());
    }
}

// Each element sets the filters from the settings when it binds its texture.
TEST_F(LensFlareTest, FiltersFollowTheSettings)
{
    for (GLint filter : {GL_NEAREST, GL_LINEAR})
    {
        SCOPED_TRACE(filter);
        g_minFilter = filter;
        g_magFilter = filter;
        light->DrawLensFlare();
        for (GLuint texture :
             {light->haloTexture, light->bigGlowTexture, light->hardGlowTexture, light->streaksTexture})
        {
            GLint minFilter = 0, magFilter = 0;
            glBindTexture(GL_TEXTURE_2D, texture);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
            EXPECT_EQ(filter, minFilter);
            EXPECT_EQ(filter, magFilter);
        }
    }
}

// Apply draws the flare as its last step, for a point light and not for a directional one.
TEST_F(LensFlareTest, ApplyDrawsTheFlare)
{
    light->Apply(GL_LIGHT0);
    EXPECT_FALSE(FrameIsBlack());
    glClear(GL_COLOR_BUFFER_BIT);
    light->type = Light::kDirectional;
    SetLightPosition(6, 4, -10);
    light->Apply(GL_LIGHT0);
    EXPECT_TRUE(FrameIsBlack());
}

// The map view looks straight down with +X up the screen: the angles stay numbers and the flare shows.
TEST_F(LensFlareTest, MapViewDrawsWithoutNaN)
{
    SetCamera(Vector4(0, 70, 0, 1), Vector4(0, 69, 0, 1), Vector4(1, 0, 0, 1));
    EXPECT_NEAR(90.0, CameraYaw(), 1e-9);
    EXPECT_NEAR(90.0, CameraPitch(), 1e-9);
    SetLightPosition(10, 0, 5);
    light->DrawLensFlare();
    int lx, ly;
    Project(10, 0, 5, lx, ly);
    EXPECT_GT(Brightness(lx, ly), 200);
    EXPECT_GT(Brightness(kSize / 2, kSize / 2), 100);
    EXPECT_EQ(0, Brightness(10, 10));
}

// Yaw and pitch of level, pitched and vertical cameras, and of the all-zero frame before any camera step.
TEST(CameraAngleTest, YawAndPitchOfKnownViews)
{
    struct Row
    {
        const char* name;
        Vector4 forward;
        Vector4 up;
        double yaw;
        double pitch;
    };
    const double c = std::cos(30 * std::acos(-1.0) / 180), s = std::sin(30 * std::acos(-1.0) / 180);
    const Row rows[] = {
        {"along +X", {1, 0, 0, 1}, {0, 1, 0, 1}, 90, 0},
        {"along -Z", {0, 0, -1, 1}, {0, 1, 0, 1}, 180, 0},
        {"along +Z", {0, 0, 1, 1}, {0, 1, 0, 1}, 0, 0},
        {"along -X", {-1, 0, 0, 1}, {0, 1, 0, 1}, 270, 0},
        {"pitched down by 30", {0, -s, -c, 1}, {0, c, -s, 1}, 180, 30},
        {"pitched up by 30", {0, s, -c, 1}, {0, c, s, 1}, 180, -30},
        {"straight down, +X up the screen (map view)", {0, -1, 0, 1}, {1, 0, 0, 1}, 90, 90},
        {"straight down, -Z up the screen", {0, -1, 0, 1}, {0, 0, -1, 1}, 180, 90},
        {"straight up, +X up the screen", {0, 1, 0, 1}, {1, 0, 0, 1}, 270, -90},
        {"no frame yet (all zero)", {0, 0, 0, 0}, {0, 0, 0, 0}, 90, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        g_frustum.forward = row.forward;
        g_frustum.up = row.up;
        EXPECT_NEAR(row.yaw, CameraYaw(), 1e-9);
        EXPECT_NEAR(row.pitch, CameraPitch(), 1e-9);
    }
}

// For every view with world up +Y, and for the straight-down and straight-up views, the billboard's
// normal (its +Z) points along forward and its +Y along the camera's up: glRotated about Y then about X.
TEST(CameraAngleTest, BillboardFacesTheCamera)
{
    const double toRadians = std::acos(-1.0) / 180;
    auto check = [](const Vector4& forward, const Vector4& up)
    {
        g_frustum.forward = forward;
        g_frustum.up = up;
        const double y = CameraYaw() * std::acos(-1.0) / 180, p = CameraPitch() * std::acos(-1.0) / 180;
        // Ry(y) * Rx(p) applied to the billboard's axes (column vectors, as GL composes them).
        const Vector4 normal(std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y), 0);
        const Vector4 billboardUp(std::sin(p) * std::sin(y), std::cos(p), std::sin(p) * std::cos(y), 0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(forward[i], normal[i], 1e-9) << "normal " << i;
            EXPECT_NEAR(up[i], billboardUp[i], 1e-9) << "up " << i;
        }
    };
    for (double heading = 0; heading < 360; heading += 15)
        for (double pitch = -85; pitch <= 85; pitch += 17)
        {
            SCOPED_TRACE(::testing::Message() << "heading " << heading << " pitch " << pitch);
            const double h = heading * toRadians, a = pitch * toRadians;
            const Vector4 forward(std::cos(a) * std::sin(h), -std::sin(a), std::cos(a) * std::cos(h), 1);
            const Vector4 up(std::sin(a) * std::sin(h), std::cos(a), std::sin(a) * std::cos(h), 1);
            check(forward, up);
        }
    for (double heading = 0; heading < 360; heading += 30)
    {
        SCOPED_TRACE(::testing::Message() << "vertical, up heading " << heading);
        const Vector4 horizontal(std::sin(heading * toRadians), 0, std::cos(heading * toRadians), 1);
        check(Vector4(0, -1, 0, 1), horizontal);
        check(Vector4(0, 1, 0, 1), horizontal);
    }
}

// The depth read back is compared with the point's own window depth: only a strictly nearer value hides
// it. Identity matrices put window depth at (z + 1) / 2, and the cleared values 0 and 1 read back
// exactly, so equal depths are really equal here.
TEST(IsOccludedTest, OnlyAStrictlyNearerDepthHides)
{
    GLContext ctx(64, 64, GLContext::Objects::SharedWithLaterContexts);
    REQUIRE_GL(ctx);
    struct Row
    {
        const char* name;
        double clearDepth;
        double z; // window depth (z + 1) / 2
        bool occluded;
    };
    const Row rows[] = {
        {"on the cleared depth 0", 0.0, -1.0, false}, {"behind the cleared depth 0", 0.0, -0.5, true},
        {"on the cleared depth 1", 1.0, 1.0, false},  {"in front of the cleared depth 1", 1.0, 0.5, false},
        {"behind a depth of 0.5", 0.5, 0.5, true},
    };
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        glClearDepth(row.clearDepth);
        glClear(GL_DEPTH_BUFFER_BIT);
        EXPECT_EQ(row.occluded, IsOccluded(Vector4(0.1, -0.2, row.z, 1)));
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

namespace
{
// The flare's element table, seen face-on. The light lies far to the side of a long view axis, so that
// along the 400 units from the light to the middle of the view no two elements overlap except the three
// at the light; an orthographic view of the same camera then shows each square at its true size, 4
// pixels to the unit. Each flare image is one colour, different in every channel from the others, so a
// pixel's colour says which image, in which colour, lies there.
class FlareElementsTest : public ::testing::Test
{
protected:
    static constexpr double kPixelsPerUnit = 4;
    static constexpr double kLeft = -8, kRight = 420, kBottom = -20, kTop = 20;
    static constexpr int kWidth = int((kRight - kLeft) * kPixelsPerUnit);
    static constexpr int kHeight = int((kTop - kBottom) * kPixelsPerUnit);
    static constexpr float kLightX = 400;

    enum Image
    {
        kHalo,
        kHardGlow,
        kBigGlow,
        kStreaks
    };

    void SetUp() override
    {
        REQUIRE_GL(ctx);
        ASSERT_TRUE(folder.Ok());
        light = std::make_unique<Light>(0, 0, 1);
        light->type = Light::kPoint;
        // 500 from the eye, so the flare ends at (0, 0, -500) in the middle of the view.
        const float position[4] = {kLightX, 0, -300, 1};
        std::copy(position, position + 4, light->position);
        for (int image = 0; image < 4; ++image)
            textures[image] = MakeTexture(2, 2, std::vector<Rgb>(4, kImageColours[image]));
        light->haloTexture = textures[kHalo];
        light->hardGlowTexture = textures[kHardGlow];
        light->bigGlowTexture = textures[kBigGlow];
        light->streaksTexture = textures[kStreaks];

        // The camera frame and view box of a wide perspective, as the flare reads them from g_frustum;
        // the pixels come from an orthographic projection along the same axis.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        g_frustum.SetPerspective(90.0, 4.0, 1.0, 1000.0);
        glLoadIdentity();
        glOrtho(kLeft, kRight, kBottom, kTop, 1.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        g_frustum.LookAt(Vector4(0, 0, 0, 1), Vector4(0, 0, -1, 1), Vector4(0, 1, 0, 0));
        g_frustum.Update();
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        g_minFilter = GL_LINEAR;
        g_magFilter = GL_LINEAR;
    }

    void TearDown() override
    {
        if (ctx.Ok())
            glDeleteTextures(4, textures);
    }

    // Sums stay below 255 where the three elements at the light overlap.
    static constexpr Rgb kImageColours[4] = {
        {255, 170, 120}, // halo
        {150, 255, 160}, // hard glow
        {90, 80, 140},   // big glow
        {150, 100, 60},  // streaks
    };

    GLContext ctx{kWidth, kHeight, GLContext::Objects::SharedWithLaterContexts};
    TextureFolder folder;
    std::unique_ptr<Light> light;
    GLuint textures[4] = {};
};
} // namespace

// Every element of the table where its share of the axis puts it, at its size, in its image and colour;
// nothing else anywhere. Pixels within a pixel of an element's edge are left out.
TEST_F(FlareElementsTest, EachElementAtItsPlaceSizeImageAndColour)
{
    struct Element
    {
        Image image;
        double factor; // 0 at the light, 1 at the middle of the view
        double halfSize;
        double r, g, b, a;
    };
    // clang-format off
    const Element table[] = {
        {kBigGlow,  0,      16.0, 0.6,  0.6,  0.8,  1.0},
        {kStreaks,  0,      16.0, 0.6,  0.6,  0.8,  1.0},
        {kHardGlow, 0,      3.5,  0.8,  0.8,  1.0,  0.5},
        {kHardGlow, 0.1,    0.6,  0.9,  0.6,  0.4,  0.5},
        {kHalo,     0.15,   1.7,  0.8,  0.5,  0.6,  0.5},
        {kHalo,     0.175,  0.83, 0.9,  0.2,  0.1,  0.5},
        {kHalo,     0.285,  1.6,  0.7,  0.7,  0.4,  0.5},
        {kHardGlow, 0.2755, 0.8,  0.9,  0.9,  0.2,  0.5},
        {kHardGlow, 0.4775, 1.0,  0.93, 0.82, 0.73, 0.5},
        {kHalo,     0.49,   1.4,  0.7,  0.6,  0.5,  0.5},
        {kHardGlow, 0.65,   1.8,  0.7,  0.8,  0.3,  0.5},
        {kHardGlow, 0.63,   1.4,  0.4,  0.3,  0.2,  0.5},
        {kHalo,     0.8,    1.4,  0.7,  0.5,  0.5,  0.5},
        {kHardGlow, 0.7825, 0.6,  0.8,  0.5,  0.1,  0.5},
        {kHalo,     1.0,    1.7,  0.5,  0.5,  0.7,  0.5},
        {kHardGlow, 0.975,  2.0,  0.4,  0.1,  0.9,  0.5},
    };
    // clang-format on
    const int rows = int(sizeof(table) / sizeof(table[0]));
    light->DrawLensFlare();
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
    const std::vector<unsigned char> pixels = ReadColour(kWidth, kHeight);

    std::vector<int> compared(rows, 0), wrong(rows, 0);
    std::vector<std::string> firstWrong(rows);
    int wrongOutside = 0;
    std::string firstWrongOutside;
    const double edge = 1.0 / kPixelsPerUnit;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            // The element centres lie on y = 0, at x = kLightX (1 - factor).
            const double x = kLeft + (px + 0.5) / kPixelsPerUnit, y = kBottom + (py + 0.5) / kPixelsPerUnit;
            double expected[3] = {0, 0, 0};
            std::vector<int> covering;
            bool nearEdge = false;
            for (int i = 0; i < rows; ++i)
            {
                const Element& e = table[i];
                const double dx = std::abs(x - kLightX * (1 - e.factor)), dy = std::abs(y);
                const double s = e.halfSize;
                if ((std::abs(dx - s) < edge && dy < s + edge) || (std::abs(dy - s) < edge && dx < s + edge))
                    nearEdge = true;
                if (dx < s && dy < s)
                {
                    covering.push_back(i);
                    const Rgb t = kImageColours[e.image];
                    expected[0] += t.r * e.r * e.a;
                    expected[1] += t.g * e.g * e.a;
                    expected[2] += t.b * e.b * e.a;
                }
            }
            if (nearEdge)
                continue;
            const unsigned char* p = &pixels[(size_t(py) * kWidth + px) * 4];
            const bool same = std::abs(p[0] - expected[0]) <= 3 && std::abs(p[1] - expected[1]) <= 3 &&
                              std::abs(p[2] - expected[2]) <= 3;
            std::string what;
            if (!same)
            {
                std::ostringstream text;
                text << "pixel (" << px << ", " << py << ") is (" << int(p[0]) << ", " << int(p[1]) << ", "
                     << int(p[2]) << "), expected (" << expected[0] << ", " << expected[1] << ", "
                     << expected[2] << ")";
                what = text.str();
            }
            if (covering.empty() && !same && wrongOutside++ == 0)
                firstWrongOutside = what;
            for (int i : covering)
            {
                ++compared[i];
                if (!same && wrong[i]++ == 0)
                    firstWrong[i] = what;
            }
        }
    for (int i = 0; i < rows; ++i)
    {
        EXPECT_GT(compared[i], 0) << "element " << i + 1;
        EXPECT_EQ(0, wrong[i]) << "element " << i + 1 << ": " << wrong[i] << " of " << compared[i]
                               << " pixels differ; first " << firstWrong[i];
    }
    EXPECT_EQ(0, wrongOutside) << "outside every element; first " << firstWrongOutside;
}

// A flare element shows its image upright and unmirrored: u runs towards the camera's left, v up.
TEST(FlareBillboardTest, ImageRunsLeftAndUpOnTheScreen)
{
    GLContext ctx(64, 64, GLContext::Objects::SharedWithLaterContexts);
    REQUIRE_GL(ctx);
    TextureFolder folder;
    ASSERT_TRUE(folder.Ok());
    Light light(0, 0, 1);
    const GLuint texture = QuadrantTexture::Make();
    light.haloTexture = texture;
    g_minFilter = GL_NEAREST;
    g_magFilter = GL_NEAREST;
    const Vector4 centre(3, 1, -2, 1);
    for (const BillboardView& view : BillboardViews(centre, 5))
    {
        SCOPED_TRACE(view.name);
        SetCamera(view.eye, view.center, view.up);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_TEXTURE_2D); // as the whole flare does around its elements
        light.DrawHalo(2.0f, 1, 1, 1, 1, centre);
        ExpectQuadrants(centre, 1.0);
    }
    glDeleteTextures(1, &texture);
    g_minFilter = GL_LINEAR;
    g_magFilter = GL_LINEAR;
}
