// Repeated imports free everything they make: a file node takes its scene nodes, their arrays and
// materials with it, the reader's objects are gone when the constructor returns, and textures are
// uploaded once and then only handed out by the cache.
#include "engine/FBXModelNode.h"
#include "engine/Light.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/GLContext.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define IMPORT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMPORT_TEST_ASAN 1
#endif
#endif

#ifdef IMPORT_TEST_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace
{
// Bytes the program holds on the heap right now.
std::size_t HeapInUse()
{
#ifdef IMPORT_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class ImportLeakTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(SharedContext());
        EnterSandbox();
        g_lights.clear();
    }
    void TearDown() override { g_lights.clear(); }
};

// One import, made and destroyed.
void ImportOnce(const std::string& file)
{
    const FBXModelNode node(file);
    ASSERT_FALSE(node.children.empty());
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

const std::string kRealFiles = "/usr/share/assimp/models/FBX/";

// Imports the file in batches of 100 until one batch leaves the heap in use exactly as it found it;
// the growth of each batch that did not, when none did. A leak grows the heap in every batch, by at
// least 100 of what it loses per import; what the allocator and the GL driver take or give back on
// their own (a lazily made buffer, a block freed by a driver thread a little later on a busy machine)
// does not recur in every batch.
std::vector<long long> BatchesUntilOneHoldsNothing(const std::string& file)
{
    constexpr int kBatches = 8;
    std::vector<long long> growths;
    for (int batch = 0; batch < kBatches; ++batch)
    {
        const std::size_t before = HeapInUse();
        for (int i = 0; i < 100; ++i)
            ImportOnce(file);
        const long long growth = static_cast<long long>(HeapInUse()) - static_cast<long long>(before);
        if (growth == 0)
            return {};
        growths.push_back(growth);
    }
    return growths;
}

TEST_F(ImportLeakTest, HundredImportsOfOneFileHoldNoMoreThanTheFirst)
{
    const FixtureEncoding binary{"binary7400", true, 7400, fbxbuild::ArrayEncoding::Zlib};
    // Textured, with materials, colours, normals and nodes the keep rule refuses; no lights, which the
    // light module keeps on purpose until the program ends.
    std::vector<std::string> files;
    for (const std::string scene : {"uvs", "materials", "mesh"})
    {
        files.push_back(FixtureSource(scene));
        files.push_back(FixtureFile(scene, binary));
    }
    // A real file: geometric transforms, a Phong material, colours, normals.
    if (Exists(kRealFiles + "box.fbx"))
        files.push_back(kRealFiles + "box.fbx");
    else
        std::printf("[ SKIPPED  ] %sbox.fbx is absent (Debian package assimp-testmodels)\n",
                    kRealFiles.c_str());

    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        ImportOnce(file); // the first import fills the texture cache
        const std::vector<long long> growths = BatchesUntilOneHoldsNothing(file);
        std::string listed;
        for (long long growth : growths)
            listed += " " + std::to_string(growth);
        EXPECT_TRUE(growths.empty()) << "every batch of 100 imports held more bytes than before it:"
                                     << listed;
    }
}

#ifdef IMPORT_TEST_ASAN
TEST_F(ImportLeakTest, HundredImportsWithLightsLeaveNothingUnreachable)
{
    std::vector<std::string> files = {FixtureSource("names"), FixtureSource("lights")};
    // Two point lights, two cameras and two meshes.
    if (Exists(kRealFiles + "global_settings.fbx"))
        files.push_back(kRealFiles + "global_settings.fbx");
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        for (int i = 0; i < 100; ++i)
            ImportOnce(file);
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif
} // namespace
