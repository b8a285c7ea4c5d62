// Shared by the light, lens-flare and particle tests: a temporary working folder holding the images the
// engine opens by relative name, the camera set the way the game sets it, and snapshots of the GL state
// that billboards must put back.
#pragma once

#include "engine/ViewFrustum.h"
#include "tests/common/BmpWriter.h"
#include "tests/support/TempFolder.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <IL/il.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A square BMP of one colour, in the layout DevIL reads.
inline void WriteBmp(const std::filesystem::path& path, Rgb colour)
{
    WriteFile(path.string(), Bmp24(4, 4, std::vector<Rgb>(16, colour)));
}

// A fresh folder with Textures/ in it, made the working directory for the object's life. The big glow
// and streak images are black, so in flare pictures only the small elements along the axis show.
class TextureFolder
{
public:
    TextureFolder()
        : folder("engine_test_")
    {
        if (!folder.Ok())
            return;
        root = folder.Path();
        std::filesystem::create_directory(root / "Textures");
        WriteBmp(root / "Textures" / "Halo3.bmp", Rgb{255, 255, 255});
        WriteBmp(root / "Textures" / "HardGlow2.bmp", Rgb{255, 255, 255});
        WriteBmp(root / "Textures" / "BigGlow3.bmp", Rgb{0, 0, 0});
        WriteBmp(root / "Textures" / "Streaks4.bmp", Rgb{0, 0, 0});
        WriteBmp(root / "Textures" / "Particle.bmp", Rgb{255, 255, 255});
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        ilInit();
    }
    ~TextureFolder()
    {
        if (!root.empty())
            std::filesystem::current_path(previous);
    }
    bool Ok() const { return !root.empty(); }

private:
    TempFolder folder;
    std::filesystem::path root;
    std::filesystem::path previous;
};

// The texture caches of the lights and the particles live for the whole process and every test makes its
// own context; the contexts share their textures (GLContext::Objects), so a cached name from an earlier
// test must still name a texture. The images in TextureFolder are the same for every test: a cache keeps the
// first upload of a file for the rest of the process.
#define ASSERT_CACHED_TEXTURE_LIVES(texture)                                                                 \
    ASSERT_TRUE(glIsTexture(texture)) << "a cached texture name outlived its texture"

// The game's camera step: projection (90 degrees, square window, near 1, far 100), view, then the box.
inline void SetCamera(const Vector4& eye, const Vector4& center, const Vector4& up)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    g_frustum.SetPerspective(90.0, 1.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    g_frustum.LookAt(eye, center, up);
    g_frustum.Update();
}

// The state that billboards switch and must put back.
struct BillboardState
{
    GLint blendSource;
    GLint blendDestination;
    GLboolean depthTest;
    GLboolean cullFace;
    GLboolean lighting;
    GLboolean blend;
    GLboolean texture2D;

    static BillboardState Read()
    {
        BillboardState s{};
        glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.cullFace = glIsEnabled(GL_CULL_FACE);
        s.lighting = glIsEnabled(GL_LIGHTING);
        s.blend = glIsEnabled(GL_BLEND);
        s.texture2D = glIsEnabled(GL_TEXTURE_2D);
        return s;
    }

    void Apply() const
    {
        glBlendFunc(blendSource, blendDestination);
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_DEPTH_TEST, depthTest);
        set(GL_CULL_FACE, cullFace);
        set(GL_LIGHTING, lighting);
        set(GL_BLEND, blend);
        set(GL_TEXTURE_2D, texture2D);
    }
};

// Two opposite starting states: what was on must be on again, what was off stays off, GL_TEXTURE_2D ends
// off in both.
inline std::vector<BillboardState> StartingStates()
{
    return {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE},
        {GL_ONE, GL_ZERO, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE},
        {GL_DST_COLOR, GL_SRC_COLOR, GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE},
    };
}

inline void ExpectRestored(const BillboardState& before, const BillboardState& after)
{
    EXPECT_EQ(before.blendSource, after.blendSource);
    EXPECT_EQ(before.blendDestination, after.blendDestination);
    EXPECT_EQ(before.depthTest, after.depthTest);
    EXPECT_EQ(before.cullFace, after.cullFace);
    EXPECT_EQ(before.lighting, after.lighting);
    EXPECT_EQ(before.blend, after.blend);
    EXPECT_EQ(GLboolean(GL_FALSE), after.texture2D);
}

// Sum of red, green and blue at one pixel.
inline int Brightness(int x, int y)
{
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] + p[1] + p[2];
}

// A texture of width by height texels made in the current context, rows from texture coordinate v = 0
// up, each row from u = 0 on. Left bound.
inline GLuint MakeTexture(int width, int height, const std::vector<Rgb>& texels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texture;
}

// Four texels of four different colours: any mirroring, turning or transposing of the texture coordinates
// moves a colour into another corner of the billboard.
struct QuadrantTexture
{
    static constexpr Rgb kU0V0{255, 0, 0};
    static constexpr Rgb kU1V0{0, 255, 0};
    static constexpr Rgb kU0V1{0, 0, 255};
    static constexpr Rgb kU1V1{255, 255, 255};
    static GLuint Make() { return MakeTexture(2, 2, {kU0V0, kU1V0, kU0V1, kU1V1}); }
};

// Cameras at distance from target for the billboard tests: level, pitched down like the follow view, and
// the map view.
struct BillboardView
{
    const char* name;
    Vector4 eye;
    Vector4 center;
    Vector4 up;
};

inline std::vector<BillboardView> BillboardViews(const Vector4& target, double distance)
{
    const Vector4 lookUp(0, 1, 0, 0);
    return {
        {"looking along -Z", target + Vector4(0, 0, distance, 0), target, lookUp},
        {"looking along +X, pitched down", target + Vector4(-0.8 * distance, 0.6 * distance, 0, 0), target,
         lookUp},
        {"map view, +X up the screen", target + Vector4(0, distance, 0, 0), target, Vector4(1, 0, 0, 0)},
    };
}

// Whether each channel of the pixel at a world point is lit: a colour told apart by the channels it has.
inline std::array<bool, 3> ChannelsAt(const Vector4& world)
{
    GLint viewport[4];
    GLdouble modelview[16], projection[16], wx, wy, wz;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gluProject(world.x, world.y, world.z, modelview, projection, viewport, &wx, &wy, &wz);
    unsigned char p[4] = {};
    glReadPixels(int(wx), int(wy), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0] > 60, p[1] > 60, p[2] > 60};
}

inline std::array<bool, 3> Channels(Rgb c)
{
    return {c.r != 0, c.g != 0, c.b != 0};
}

// A billboard with the quadrant texture centred at centre, seen with the camera of g_frustum, shows u
// growing towards the camera's left and v towards its up (the square's x axis points left, its y axis
// up): offset is a distance from the centre that stays inside the square.
inline void ExpectQuadrants(const Vector4& centre, double offset)
{
    const Vector4 right = g_frustum.right * offset;
    const Vector4 up = g_frustum.up * offset;
    EXPECT_EQ(Channels(QuadrantTexture::kU0V0), ChannelsAt(centre + right - up)) << "lower right";
    EXPECT_EQ(Channels(QuadrantTexture::kU1V0), ChannelsAt(centre - right - up)) << "lower left";
    EXPECT_EQ(Channels(QuadrantTexture::kU0V1), ChannelsAt(centre + right + up)) << "upper right";
    EXPECT_EQ(Channels(QuadrantTexture::kU1V1), ChannelsAt(centre - right + up)) << "upper left";
}

inline std::vector<unsigned char> ReadColour(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
