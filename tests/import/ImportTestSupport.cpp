// Helpers shared by the import tests.
#include "tests/import/ImportTestSupport.h"

#include "tests/fbx/FBXTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempFolder.h"

#include <IL/il.h>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef MAZE_SOURCE_DIR
#error "MAZE_SOURCE_DIR must name the repository root"
#endif

namespace
{
// Appends the low 16 bits of v, low byte first, since BMP fields are little-endian.
void Put16(std::string& out, std::uint32_t v)
{
    out.push_back(char(v & 0xff));
    out.push_back(char((v >> 8) & 0xff));
}

// Writes v as four little-endian bytes: the low half through Put16, then the high half.
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// Removes the sandbox when the process ends, files first: it holds two levels at most.
struct Sandbox
{
    TempFolder folder{"import_test_"};
    // Members are built in declaration order, so folder exists before path is bound to its Path();
    // swapping the two lines would read an unbuilt folder.
    const std::string& path = folder.Path();

    Sandbox()
    {
        // When the temporary folder could not be made, no images are written.
        if (!folder.Ok())
            return;
        mkdir((path + "/Textures").c_str(), 0755);
        for (const char* flare : {"Halo3", "BigGlow3", "HardGlow2", "Streaks4"})
            WriteSolidBmp(path + "/Textures/" + flare + ".bmp", 4, 4, 255, 255, 255);
        WriteSolidBmp(path + "/Textures/import_red.bmp", 2, 2, 255, 0, 0);
        WriteSolidBmp(path + "/Textures/import_green.bmp", 2, 2, 0, 255, 0);
    }
};
} // namespace

void WriteSolidBmp(const std::string& path, int width, int height, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b)
{
    // Each BMP row is padded to a multiple of 4 bytes: width 2 gives 6 bytes, rounded up to a
    // stride of 8, so a 2x2 image has 16 pixel bytes.
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = std::uint32_t(stride * height);
    std::string out = "BM";
    // The 14-byte file header and the 40-byte info header make the 54 bytes before the pixels,
    // also written as the pixel offset below.
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    // A positive height stores rows bottom-up, which a solid colour makes irrelevant.
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // uncompressed
    Put32(out, pixelBytes);
    // 2835 pixels per metre, about 72 dpi, on both axes.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int row = 0; row < height; ++row)
    {
        for (int x = 0; x < width; ++x)
            out += {char(b), char(g), char(r)};
        out.append(std::size_t(stride - width * 3), '\0');
    }
    WriteBytes(path, out);
}

const std::string& SandboxDirectory()
{
    // Made on the first call and kept for the process, so every test shares one folder.
    static const Sandbox sandbox;
    return sandbox.path;
}

void EnterSandbox()
{
    ASSERT_FALSE(SandboxDirectory().empty()) << "no temporary folder";
    ASSERT_EQ(chdir(SandboxDirectory().c_str()), 0);
}

GLContext& SharedContext()
{
    // The only context of the process: the leak test's heap counts must not see another context's work.
    static GLContext context(64, 64, GLContext::Objects::Own);
    static const bool imageLibraryReady = []
    {
        ilInit();
        return true;
    }();
    (void)imageLibraryReady;
    return context;
}

std::string FixtureSource(const std::string& scene)
{
    return std::string(MAZE_SOURCE_DIR) + "/tests/data/import/" + scene + "_ascii.fbx";
}

std::string FixtureFile(const std::string& scene, const FixtureEncoding& encoding)
{
    const std::string source = FixtureSource(scene);
    if (!encoding.binary)
        return source;
    const std::string text = ReadFileBytes(source);
    EXPECT_FALSE(text.empty()) << "missing fixture " << source;
    // A source holding FBX 6.1 gets a 6100 twin, whatever version the encoding names.
    const bool fbx6 = text.find("FBXVersion: 6100") != std::string::npos;
    const std::string twin = BinaryTwin(text, fbx6 ? 6100 : encoding.version, encoding.arrays);
    // The encoding name keeps twins of one scene apart; a second call rewrites the same file.
    const std::string path = SandboxDirectory() + "/" + scene + "_" + encoding.name + ".fbx";
    WriteBytes(path, twin);
    return path;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}
