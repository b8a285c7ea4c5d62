// Shared by the light, lens-flare and particle tests: a temporary working folder holding the images the
// engine opens by relative name, the camera set the way the game sets it, and snapshots of the GL state
// that billboards must put back.
#pragma once

#include "engine/ViewFrustum.h"
#include "tests/common/BmpWriter.h"

#include <GL/gl.h>
#include <IL/il.h>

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
    {
        char pattern[] = "/tmp/engine_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            return;
        root = made;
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
        if (root.empty())
            return;
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    bool Ok() const { return !root.empty(); }

private:
    std::filesystem::path root;
    std::filesystem::path previous;
};

// The texture caches of the lights and the particles live for the whole process, while each test makes
// its own context: in a run of several tests in one process a cached name may belong to a context that is
// gone. ctest runs one test per process, where this never happens and a missing texture is a failure.
#define SKIP_IF_CACHE_FROM_EARLIER_CONTEXT(texture)                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (!glIsTexture(texture) && ::testing::UnitTest::GetInstance()->test_to_run_count() > 1)            \
            GTEST_SKIP() << "texture cache filled in an earlier context of this process; run one test per "  \
                            "process (ctest)";                                                               \
    } while (0)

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

inline std::vector<unsigned char> ReadColour(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
