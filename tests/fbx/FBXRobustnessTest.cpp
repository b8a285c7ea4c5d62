// Damaged input: every prefix of every fixture (ASCII and binary twins) and every single-byte change
// of it must end in a clean result, never a crash or an out-of-bounds read (this runs under ASan and
// UBSan too). Prefixes that cut a record short must fail.
#include "engine/fbx/FBXScene.h"
#include "tests/fbx/FBXTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

using fbxbuild::ArrayEncoding;

namespace
{

const char* const kFixtures[] = {
    "wall_lamp_7400_ascii.fbx", "grass_sun_6100_ascii.fbx", "transforms_7400_ascii.fbx",
    "inherit_7400_ascii.fbx",   "hierarchy_7400_ascii.fbx", "meshes_7400_ascii.fbx",
    "materials_7400_ascii.fbx", "defaults_7400_ascii.fbx",  "syntax_7400_ascii.fbx",
};

struct Sample
{
    std::string name;
    std::string bytes;
    bool binary;
};

std::vector<Sample> Samples()
{
    std::vector<Sample> samples;
    for (const char* fixture : kFixtures)
    {
        const std::string text = ReadFileBytes(FixturePath(fixture));
        samples.push_back({std::string(fixture) + " ascii", text, false});
        if (std::strstr(fixture, "_6100_"))
        {
            samples.push_back(
                {std::string(fixture) + " binary 6100", BinaryTwin(text, 6100, ArrayEncoding::Raw), true});
        }
        else
        {
            samples.push_back(
                {std::string(fixture) + " binary 7400", BinaryTwin(text, 7400, ArrayEncoding::Raw), true});
            samples.push_back({std::string(fixture) + " binary 7500 zlib",
                               BinaryTwin(text, 7500, ArrayEncoding::Zlib), true});
        }
    }
    return samples;
}

// Where the top-level null record of a binary file ends: no shorter prefix holds a whole document.
std::size_t BinaryDocumentEnd(const std::string& bytes)
{
    std::uint32_t version;
    std::memcpy(&version, &bytes[23], 4);
    const bool wide = version >= 7500;
    std::size_t pos = 27;
    for (;;)
    {
        std::uint64_t end = 0;
        std::memcpy(&end, &bytes[pos], wide ? 8 : 4);
        if (end == 0)
        {
            return pos + (wide ? 25 : 13);
        }
        pos = static_cast<std::size_t>(end);
    }
}

// For each prefix length of an ASCII file: whether it ends inside a block or a string, where no
// complete document can end.
std::vector<bool> TextCutsOpen(const std::string& text)
{
    std::vector<bool> open(text.size() + 1, false);
    int depth = 0;
    bool inString = false;
    bool inComment = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        open[i] = depth > 0 || inString;
        const char c = text[i];
        if (inComment)
        {
            inComment = c != '\n';
        }
        else if (inString)
        {
            inString = c != '"';
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == ';')
        {
            inComment = true;
        }
        else if (c == '{')
        {
            ++depth;
        }
        else if (c == '}')
        {
            --depth;
        }
    }
    open[text.size()] = depth > 0 || inString;
    return open;
}

void ExpectClean(const FBXResult& result, const FBXScene& scene)
{
    if (!result.Ok())
    {
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(0, scene.Root().ChildCount());
    }
}

TEST(FBXRobustnessTest, EveryPrefixEndsCleanly)
{
    for (const Sample& sample : Samples())
    {
        SCOPED_TRACE(sample.name);
        FBXScene scene;
        ASSERT_TRUE(scene.ReadMemory(sample.bytes.data(), sample.bytes.size()).Ok());
        const std::size_t mustFailBelow = sample.binary ? BinaryDocumentEnd(sample.bytes) : 0;
        const std::vector<bool> open = sample.binary ? std::vector<bool>() : TextCutsOpen(sample.bytes);
        int read = 0;
        for (std::size_t n = 0; n < sample.bytes.size(); ++n)
        {
            // A copy of exactly n bytes, so ASan sees any read past the cut.
            const std::vector<char> prefix(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(n));
            const FBXResult result = scene.ReadMemory(prefix.data(), prefix.size());
            ExpectClean(result, scene);
            const bool mustFail = sample.binary ? n < mustFailBelow : open[n];
            if (mustFail && result.Ok())
            {
                ADD_FAILURE() << "the prefix of " << n << " bytes was read";
                break;
            }
            read += result.Ok() ? 1 : 0;
        }
        // Binary files: only cuts inside the footer read. ASCII: only cuts between top-level records.
        EXPECT_LT(read, static_cast<int>(sample.bytes.size()));
    }
}

TEST(FBXRobustnessTest, EveryByteChangeEndsCleanly)
{
    for (const Sample& sample : Samples())
    {
        SCOPED_TRACE(sample.name);
        int failed = 0;
        for (std::size_t i = 0; i < sample.bytes.size(); ++i)
        {
            for (unsigned char change : {0xffu, 0x80u})
            {
                std::vector<char> bytes(sample.bytes.begin(), sample.bytes.end());
                bytes[i] = static_cast<char>(bytes[i] ^ change);
                FBXScene scene;
                const FBXResult result = scene.ReadMemory(bytes.data(), bytes.size());
                ExpectClean(result, scene);
                failed += result.Ok() ? 0 : 1;
            }
        }
        // Changes to names and numbers may well read; changes to the structure must not.
        EXPECT_GT(failed, 0);
    }
}

} // namespace
