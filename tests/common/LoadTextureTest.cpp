// The texture loader on a real offscreen GL context, with BMP files written by the test itself.
#include "engine/common.h"
#include "tests/common/BmpWriter.h"
#include "tests/common/OtherTextureCache.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempFolder.h"

#include <GL/gl.h>
#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const Rgb kRed{255, 0, 0};
const Rgb kBlue{0, 0, 255};

// Every pixel different, so a swapped channel, a sheared row or a flipped image shows.
std::vector<Rgb> Pattern(int width, int height)
{
    std::vector<Rgb> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.push_back(
                Rgb{std::uint8_t(40 * x + 1), std::uint8_t(50 * y + 2), std::uint8_t(200 - 7 * x - 11 * y)});
    return p;
}

// Texel rows in GL order (row 0 first), tightly packed.
std::vector<Rgb> ReadTexture(GLuint texture, int& width, int& height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<Rgb> texels(std::size_t(width * height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

GLint BoundTexture()
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
}

class LoadTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool ilReady = false;
        if (!ilReady)
        {
            ilInit();
            ilReady = true;
        }
        // An empty message area, as the program starts: the fatal report's output shows all of it.
        g_message.clear();
        g_messageAge = 0.0;
        ASSERT_TRUE(folder.Ok());
        dir = folder.Path() + "/";
    }

    TempFolder folder{"loadtexture"};
    std::string dir;
};

class LoadTextureGLTest : public LoadTextureTest
{
protected:
    void SetUp() override
    {
        LoadTextureTest::SetUp();
        REQUIRE_GL(ctx);
        // Both caches empty, as the program starts: the tests count what they hold.
        g_textureCache.clear();
        ClearOtherCache();
    }
    GLContext ctx{16, 16};
};
} // namespace

TEST_F(LoadTextureGLTest, RedBmpReadsBackRedAndDrawsRed)
{
    const std::string file = dir + "red.bmp";
    WriteFile(file, Bmp24(4, 4, std::vector<Rgb>(16, kRed)));
    GLuint texture = 0;
    LoadTexture(file, &texture);
    ASSERT_NE(0u, texture);
    EXPECT_EQ(GLint(texture), BoundTexture()); // a fresh upload leaves its texture bound

    GLint wrapS = 0, wrapT = 0, envMode = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(GL_REPEAT, wrapS);
    EXPECT_EQ(GL_REPEAT, wrapT);
    EXPECT_EQ(GL_MODULATE, envMode);

    int width = 0, height = 0;
    const std::vector<Rgb> texels = ReadTexture(texture, width, height);
    ASSERT_EQ(4, width);
    ASSERT_EQ(4, height);
    for (const Rgb& t : texels)
        EXPECT_TRUE(t == kRed) << int(t.r) << " " << int(t.g) << " " << int(t.b);

    // Drawn as the game draws: filters from the render settings, modulated by a white vertex colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_magFilter);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2d(0, 0);
    glVertex2d(-1, -1);
    glTexCoord2d(0, 1);
    glVertex2d(-1, 1);
    glTexCoord2d(1, 0);
    glVertex2d(1, -1);
    glTexCoord2d(1, 1);
    glVertex2d(1, 1);
    glEnd();
    unsigned char pixel[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Any width, 24-bit or palettised, arrives texel for texel: RGB order, no shear, bottom image row first
// (a BMP's own order, so t = 0 is the bottom of the picture).
TEST_F(LoadTextureGLTest, ImagesArriveTexelForTexel)
{
    struct Row
    {
        const char* name;
        int width, height;
        bool palettised;
    };
    const Row rows[] = {
        {"24-bit 1x1", 1, 1, false},    {"24-bit 3x2 (rows of 9 bytes)", 3, 2, false},
        {"24-bit 5x3", 5, 3, false},    {"24-bit 4x3 (aligned rows)", 4, 3, false},
        {"24-bit 13x5", 13, 5, false},  {"palettised 5x3", 5, 3, true},
        {"palettised 2x2", 2, 2, true}, {"palettised 7x4", 7, 4, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<Rgb> image = Pattern(row.width, row.height);
        const std::string file = dir + row.name + std::string(".bmp");
        if (row.palettised)
        {
            std::vector<std::uint8_t> indices; // each pixel its own palette entry, in reverse order
            for (std::size_t i = 0; i < image.size(); ++i)
                indices.push_back(std::uint8_t(image.size() - 1 - i));
            std::vector<Rgb> palette(image.rbegin(), image.rend());
            WriteFile(file, Bmp8(row.width, row.height, indices, palette));
        }
        else
        {
            WriteFile(file, Bmp24(row.width, row.height, image));
        }

        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        GLuint texture = 0;
        LoadTexture(file, &texture);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(8, alignment); // the caller's unpack setting survives the upload

        int width = 0, height = 0;
        const std::vector<Rgb> texels = ReadTexture(texture, width, height);
        ASSERT_EQ(row.width, width);
        ASSERT_EQ(row.height, height);
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
            {
                const Rgb& want = image[std::size_t((height - 1 - r) * width + x)];
                const Rgb& got = texels[std::size_t(r * width + x)];
                ASSERT_TRUE(want == got)
                    << "texel " << x << "," << r << ": want " << int(want.r) << " " << int(want.g) << " "
                    << int(want.b) << ", got " << int(got.r) << " " << int(got.g) << " " << int(got.b);
            }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(LoadTextureGLTest, SecondLoadThroughTheSameCacheUploadsNothing)
{
    const std::string file = dir + "red.bmp";
    WriteFile(file, Bmp24(3, 3, std::vector<Rgb>(9, kRed)));
    GLuint first = 0;
    LoadTexture(file, &first);
    ASSERT_EQ(1u, g_textureCache.count(file));

    // The file changes on disk and another texture is bound: a cache hit sees neither.
    WriteFile(file, Bmp24(3, 3, std::vector<Rgb>(9, kBlue)));
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);

    GLuint second = 12345;
    LoadTexture(file, &second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GLint(other), BoundTexture());
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(2, alignment);

    std::filesystem::remove(file); // not even opened again
    GLuint third = 0;
    LoadTexture(file, &third);
    EXPECT_EQ(first, third);
    EXPECT_EQ(1u, g_textureCache.size());

    int width = 0, height = 0;
    for (const Rgb& t : ReadTexture(first, width, height))
        EXPECT_TRUE(t == kRed);
}

TEST_F(LoadTextureGLTest, TwoCachesGiveTwoNames)
{
    const std::string file = dir + "shared.bmp";
    WriteFile(file, Bmp24(2, 2, std::vector<Rgb>(4, kRed)));
    GLuint here = 0, there = 0;
    LoadTexture(file, &here);
    LoadThroughOtherCache(file, &there);
    EXPECT_NE(here, there);
    EXPECT_EQ(1u, g_textureCache.size());
    EXPECT_EQ(1u, OtherCacheSize());
    for (GLuint texture : {here, there})
    {
        int width = 0, height = 0;
        for (const Rgb& t : ReadTexture(texture, width, height))
            EXPECT_TRUE(t == kRed);
    }
    GLuint again = 0;
    LoadThroughOtherCache(file, &again);
    EXPECT_EQ(there, again);
}

// Keys are the names as given: another case or another separator is another file to load. A name with
// backslashes opens as the same path with slashes, but stays keyed with its backslashes.
TEST_F(LoadTextureGLTest, KeysAreTheNamesExactlyAsGiven)
{
    WriteFile(dir + "a.bmp", Bmp24(1, 1, {kRed}));
    WriteFile(dir + "A.bmp", Bmp24(1, 1, {kBlue}));
    std::string backslashed = dir + "a.bmp";
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';

    GLuint lower = 0, upper = 0, windows = 0;
    LoadTexture(dir + "a.bmp", &lower);
    LoadTexture(dir + "A.bmp", &upper);
    LoadTexture(backslashed, &windows);
    EXPECT_NE(lower, upper);
    EXPECT_NE(lower, windows);
    EXPECT_NE(upper, windows);
    EXPECT_EQ(3u, g_textureCache.size());
    EXPECT_EQ(1u, g_textureCache.count(backslashed));
    EXPECT_EQ(windows, g_textureCache[backslashed]);

    int width = 0, height = 0;
    EXPECT_TRUE(ReadTexture(windows, width, height)[0] == kRed);
    EXPECT_TRUE(ReadTexture(upper, width, height)[0] == kBlue);
}

namespace
{
// Runs in the dying process after the report: shows what the message area held at the end.
void PrintMessageArea()
{
    std::fprintf(stderr, "message area: [%s]\n", g_message.c_str());
}

std::string ExpectedOutput(const std::string& file)
{
    const std::string line = "ERROR in \"common\": (LoadTexture) Unable to load Image " + file;
    return line + "\n" + "message area: [" + line + "\n]\n";
}
} // namespace

// Every file DevIL cannot load ends the process with status 1 after the exact line, in the message area
// and in the box (which, without a display, prints it to stderr). The process does not crash on any.
TEST_F(LoadTextureTest, UnloadableFilesEndTheProcessWithTheLine)
{
    unsetenv("DISPLAY");
    const std::vector<std::uint8_t> good = Bmp24(8, 8, Pattern(8, 8));
    WriteFile(dir + "empty.bmp", {});
    WriteFile(dir + "cut_header.bmp", std::vector<std::uint8_t>(good.begin(), good.begin() + 30));
    WriteFile(dir + "cut_pixels.bmp", std::vector<std::uint8_t>(good.begin(), good.begin() + 54 + 40));
    WriteFile(dir + "v5.bmp", Bmp24(4, 4, Pattern(4, 4), true));
    std::filesystem::create_directory(dir + "folder.bmp");
    std::filesystem::create_directory(dir + "folder");
    // Nothing writes to the FIFO: a loader that opened it plainly would wait for good.
    ASSERT_EQ(0, mkfifo((dir + "fifo.bmp").c_str(), 0644));
    std::filesystem::create_symlink("/dev/zero", dir + "zero.bmp");

    const std::string rows[] = {
        dir + "missing.bmp", dir + "empty.bmp",          dir + "cut_header.bmp", dir + "cut_pixels.bmp",
        dir + "v5.bmp",      dir + "folder.bmp",         dir + "folder",         dir + "fifo.bmp",
        dir + "zero.bmp",    "Textures\\NoSuchFile.bmp",
    };
    for (const std::string& file : rows)
    {
        SCOPED_TRACE(file);
        EXPECT_EXIT(
            {
                std::atexit(PrintMessageArea);
                // A load that hangs (on a FIFO, say) ends by the signal instead and fails the row.
                alarm(120);
                GLuint texture = 0;
                LoadTexture(file, &texture);
            },
            ::testing::ExitedWithCode(1), ::testing::Eq(ExpectedOutput(file)));
    }
}
