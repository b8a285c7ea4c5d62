// Damaged input: every prefix of every fixture (ASCII and binary twins) and every single-byte change
// of it must end in a clean result, never a crash or an out-of-bounds read (this runs under ASan and
// UBSan too). Prefixes that cut a record short must fail.
#include "engine/fbx/FBXScene.h"
#include "tests/fbx/FBXTestSupport.h"

#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>

using fbxbuild::ArrayEncoding;

namespace
{

// One fixture in one encoding; each is its own test, so ctest spreads the sweeps over its jobs.
struct SampleSpec
{
    const char* fixture;
    int binaryVersion; // 0 for the ASCII file itself
    ArrayEncoding arrays;
};

// clang-format off
const SampleSpec kSamples[] = {
    {"wall_lamp_7400_ascii.fbx", 0, ArrayEncoding::Raw},  {"wall_lamp_7400_ascii.fbx", 7400, ArrayEncoding::Raw},
    {"wall_lamp_7400_ascii.fbx", 7500, ArrayEncoding::Zlib},
    {"grass_sun_6100_ascii.fbx", 0, ArrayEncoding::Raw},  {"grass_sun_6100_ascii.fbx", 6100, ArrayEncoding::Raw},
    {"transforms_7400_ascii.fbx", 0, ArrayEncoding::Raw}, {"transforms_7400_ascii.fbx", 7400, ArrayEncoding::Raw},
    {"inherit_7400_ascii.fbx", 0, ArrayEncoding::Raw},    {"inherit_7400_ascii.fbx", 7500, ArrayEncoding::Zlib},
    {"hierarchy_7400_ascii.fbx", 0, ArrayEncoding::Raw},  {"hierarchy_7400_ascii.fbx", 7400, ArrayEncoding::Raw},
    {"meshes_7400_ascii.fbx", 0, ArrayEncoding::Raw},     {"meshes_7400_ascii.fbx", 7400, ArrayEncoding::Raw},
    {"meshes_7400_ascii.fbx", 7500, ArrayEncoding::Zlib},
    {"materials_7400_ascii.fbx", 0, ArrayEncoding::Raw},  {"materials_7400_ascii.fbx", 7500, ArrayEncoding::Zlib},
    {"defaults_7400_ascii.fbx", 0, ArrayEncoding::Raw},   {"defaults_7400_ascii.fbx", 7400, ArrayEncoding::Raw},
    {"syntax_7400_ascii.fbx", 0, ArrayEncoding::Raw},     {"syntax_7400_ascii.fbx", 7500, ArrayEncoding::Zlib},
};
// clang-format on

struct Sample
{
    std::string bytes;
    bool binary;
};

Sample Load(const SampleSpec& spec)
{
    const std::string text = ReadFileBytes(FixturePath(spec.fixture));
    if (spec.binaryVersion == 0)
    {
        return {text, false};
    }
    return {BinaryTwin(text, static_cast<std::uint32_t>(spec.binaryVersion), spec.arrays), true};
}

std::string SampleName(const testing::TestParamInfo<SampleSpec>& info)
{
    std::string name = info.param.fixture;
    name = name.substr(0, name.find("_ascii"));
    if (info.param.binaryVersion == 0)
    {
        return name + "_ascii";
    }
    return name + "_binary" + std::to_string(info.param.binaryVersion) +
           (info.param.arrays == ArrayEncoding::Zlib ? "_zlib" : "_raw");
}

class FBXSweepTest : public testing::TestWithParam<SampleSpec>
{
};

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

// Where the top-level record of an ASCII file that begins with `name` starts, or npos.
std::size_t TopLevelRecordStart(const std::string& text, const std::string& name)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        if (at == 0 || text[at - 1] == '\n')
        {
            return at;
        }
    }
    return std::string::npos;
}

void ExpectClean(const FBXResult& result, const FBXScene& scene)
{
    if (!result.Ok())
    {
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(0, scene.Root().ChildCount());
    }
}

TEST_P(FBXSweepTest, EveryPrefixEndsCleanly)
{
    const Sample sample = Load(GetParam());
    FBXScene scene;
    ASSERT_TRUE(scene.ReadMemory(sample.bytes.data(), sample.bytes.size()).Ok());
    // Binary: no prefix ends the document early. ASCII: no prefix before the Objects section holds a
    // scene, though one ending between top-level records is a whole document.
    const std::size_t mustFailBelow =
        sample.binary ? BinaryDocumentEnd(sample.bytes) : TopLevelRecordStart(sample.bytes, "Objects:");
    ASSERT_NE(std::string::npos, mustFailBelow);
    const std::vector<bool> open = sample.binary ? std::vector<bool>() : TextCutsOpen(sample.bytes);
    int read = 0;
    for (std::size_t n = 0; n < sample.bytes.size(); ++n)
    {
        // A copy of exactly n bytes, so ASan sees any read past the cut.
        const std::vector<char> prefix(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(n));
        const FBXResult result = scene.ReadMemory(prefix.data(), prefix.size());
        ExpectClean(result, scene);
        const bool mustFail = n < mustFailBelow || (!sample.binary && open[n]);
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

TEST_P(FBXSweepTest, EveryByteChangeEndsCleanly)
{
    const Sample sample = Load(GetParam());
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

INSTANTIATE_TEST_SUITE_P(Fixtures, FBXSweepTest, testing::ValuesIn(kSamples), SampleName);

// Reads everything the import would read, so a scene that only breaks when used is caught too.
int Touch(const FBXNode& node)
{
    int corners = 0;
    for (int i = 0; i < node.ChildCount(); ++i)
    {
        const FBXNode& child = *node.Child(i);
        if (const FBXMesh* mesh = child.Mesh())
        {
            for (int p = 0; p < mesh->PolygonCount(); ++p)
            {
                for (int v = 0; v < mesh->PolygonSize(p); ++v)
                {
                    EXPECT_LT(mesh->PolygonVertex(p, v), mesh->ControlPointCount());
                    corners += mesh->TextureUVIndex(p, v) >= 0 ? 1 : 0;
                }
            }
        }
        corners += Touch(child);
    }
    return corners;
}

// Inputs the fuzzer found crashing the reader, kept in tests/data/fbx/crashes once fixed.
TEST(FBXRobustnessTest, InputsThatOnceCrashedTheReaderEndCleanly)
{
    const std::string dir = FixturePath("crashes");
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            if (e->d_name[0] != '.')
            {
                files.push_back(e->d_name);
            }
        }
        closedir(d);
    }
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFileBytes(dir + "/" + file);
        const std::vector<char> exact(bytes.begin(), bytes.end());
        FBXScene scene;
        const FBXResult result = scene.ReadMemory(exact.data(), exact.size());
        ExpectClean(result, scene);
        Touch(scene.Root());
    }
}

} // namespace
