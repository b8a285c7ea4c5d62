// Fatal imports: each ends the process with status 1 after exactly one report line, which the message
// area holds too. Without an X display the error box prints the line to standard error, which is what
// these tests read.
#include "engine/FBXModelNode.h"
#include "engine/common.h"
#include "engine/fbx/FBXScene.h"
#include "tests/fbx/FBXTestSupport.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/DamagedModels.h"
#include "tests/support/GLContext.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Registered in the dying process: runs at its exit, after the report, and shows what the message area
// then holds.
void DumpMessageArea()
{
    std::fprintf(stderr, "message area [%s]\n", g_message.c_str());
}

// Standard error holds exactly one report, the expected line, followed by the message area holding that
// line and a line break, and nothing else.
MATCHER_P(ReportsOnly, line, "reports only \"" + std::string(line) + "\"")
{
    *result_listener << "standard error was \"" << arg << "\"";
    return arg == std::string(line) + "\n" + "message area [" + line + "\n]\n";
}

const std::string kModelSource = "ERROR in \"class FBXModelNode\": ";
const std::string kUnableToImport = "(LoadModel) Unable to import scene. Maybe file is password protected.";
const std::string kUnknownMaterial = "(ImportMaterial) Unknown type of material";

struct FatalCase
{
    std::string name;
    std::string file;     // handed to the constructor as it stands
    std::string expected; // the report line
};

class ImportFatalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void SetUp() override
    {
        REQUIRE_GL(SharedContext());
        EnterSandbox();
    }

    static void ExpectFatal(const FatalCase& c)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                std::atexit(DumpMessageArea);
                // An import that hangs (on a FIFO, say) ends by the signal instead and fails the case.
                alarm(120);
                FBXModelNode node(c.file);
            },
            ::testing::ExitedWithCode(1), ReportsOnly(c.expected));
    }

    // Written to the working folder and named relatively: a threadsafe death test runs the test again in
    // a new process, with a sandbox of its own, and the message must name the file the same way there.
    static std::string Sandboxed(const std::string& name, const std::string& bytes)
    {
        WriteBytes(SandboxDirectory() + "/" + name, bytes);
        return name;
    }
};

std::string BinaryOf(const std::string& scene)
{
    return BinaryTwin(ReadFileBytes(FixtureSource(scene)), 7400, fbxbuild::ArrayEncoding::Zlib);
}

TEST_F(ImportFatalTest, FilesThatCannotBeOpenedOrWhoseHeaderIsRefused)
{
    std::string version8000 = BinaryOf("flatten");
    ASSERT_GT(version8000.size(), 27u);
    version8000[23] = char(8000 & 0xff);
    version8000[24] = char(8000 >> 8);
    const std::string folder = "a_folder.fbx";
    mkdir((SandboxDirectory() + "/" + folder).c_str(), 0755);

    const std::vector<FatalCase> cases = {
        // The name stays as given, backslash and all, though the file is looked for as Models/...
        {"missing", "Models\\no_such_model.fbx", "Models\\no_such_model.fbx"},
        {"not FBX", Sandboxed("not_fbx.fbx", "This is a text file, not a scene.\n"), ""},
        {"empty", Sandboxed("empty.fbx", ""), ""},
        {"folder", folder, ""},
        {"version 8000", Sandboxed("version8000.fbx", version8000), ""},
    };
    for (FatalCase c : cases)
    {
        c.expected =
            kModelSource + "(LoadModel) Unable to load " + (c.expected.empty() ? c.file : c.expected);
        ExpectFatal(c);
    }
}

TEST_F(ImportFatalTest, FilesThatOpenButCannotBeRead)
{
    const std::string binary = BinaryOf("flatten");
    const std::string text = ReadFileBytes(FixtureSource("flatten"));
    const std::vector<FatalCase> cases = {
        {"binary cut in half", Sandboxed("half_binary.fbx", binary.substr(0, binary.size() / 2)), ""},
        {"binary cut 200 bytes before its end",
         Sandboxed("short_binary.fbx", binary.substr(0, binary.size() - 200)), ""},
        {"ASCII cut in half", Sandboxed("half_ascii.fbx", text.substr(0, text.size() / 2)), ""},
    };
    for (FatalCase c : cases)
    {
        c.expected = kModelSource + kUnableToImport;
        ExpectFatal(c);
    }
}

// Damaged copies of a model. What is not a regular file fails at the opening step at once, without
// waiting on a FIFO or streaming a device; a file that keeps its header but has lost its content, or
// is larger than the reader may hold, fails at the import; a large file whose first bytes are no FBX
// header fails at the opening step. The large files are sparse: they take no room and read as zeros.
TEST_F(ImportFatalTest, DamagedFilesEndInTheirReport)
{
    const std::string binary = BinaryOf("flatten");
    const std::string text = ReadFileBytes(FixtureSource("flatten"));
    const std::string firstLine = text.substr(0, text.find('\n') + 1);
    ASSERT_EQ("; FBX 7.4.0 project file\n", firstLine);
    const std::string dir = SandboxDirectory() + "/";
    ASSERT_EQ(0, mkfifo((dir + "fifo.fbx").c_str(), 0644));
    ASSERT_EQ(0, symlink("/dev/zero", (dir + "zero.fbx").c_str()));
    const std::uint64_t MB = 1000 * 1000;
    const auto sparse = [&](const std::string& name, const std::string& start, std::uint64_t size)
    {
        WriteBytes(dir + name, start);
        EXPECT_EQ(0, truncate((dir + name).c_str(), off_t(size))) << name;
        return name;
    };

    const struct
    {
        const char* name;
        std::string file;
        bool opens;
    } rows[] = {
        {"FIFO", "fifo.fbx", false},
        {"a link to /dev/zero", "zero.fbx", false},
        {"1.5 GB of zeros", sparse("zeros.fbx", "", 1500 * MB), false},
        {"binary header only", Sandboxed("header.fbx", binary.substr(0, 27)), true},
        {"binary header and a few zeros", sparse("header_zeros.fbx", binary.substr(0, 27), 40), true},
        {"binary header and 200 MB of zeros", sparse("header_200mb.fbx", binary.substr(0, 27), 200 * MB),
         true},
        {"ASCII first line only", Sandboxed("first_line.fbx", firstLine), true},
        {"a valid scene grown to 1.5 GB", sparse("valid_1500mb.fbx", binary, 1500 * MB), true},
    };
    for (const auto& row : rows)
    {
        ExpectFatal(
            {row.name, row.file,
             kModelSource + (row.opens ? kUnableToImport : "(LoadModel) Unable to load " + row.file)});
    }
}

// The opening step reads far enough to find a version line that long leading comments push down the
// file, as the reader itself does: such a model imports as the same scene without them. The import runs
// in a new process that ends with a code of its own, so that a fatal report there (which ends the
// process) cannot pass for a success.
TEST_F(ImportFatalTest, AVersionLineAfterLongLeadingCommentsIsNoFailure)
{
    const std::string text = ReadFileBytes(FixtureSource("flatten"));
    ASSERT_EQ(0u, text.find("; FBX 7.4.0 project file\n"));
    std::string comments;
    for (int line = 0; comments.size() < 200 * 1000; ++line)
        comments +=
            "; exported from a tool that says a lot about itself, line " + std::to_string(line) + "\n";
    const std::string commented = Sandboxed("commented.fbx", comments + text);
    const std::string plain = Sandboxed("plain.fbx", text);
    constexpr int kImported = 3;
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            alarm(120);
            const FBXModelNode expected(plain);
            const FBXModelNode node(commented);
            bool same = !node.children.empty() && node.children.size() == expected.children.size();
            for (const auto& child : expected.children)
                same = same && node.children.count(child.first) == 1;
            std::exit(same ? kImported : kImported + 1);
        },
        ::testing::ExitedWithCode(kImported), "");
}

TEST_F(ImportFatalTest, MaterialsOfAnotherKindAndMissingTexturesEvenOnLeftOutNodes)
{
    const std::string missingTexture =
        "ERROR in \"common\": (LoadTexture) Unable to load Image Textures\\no_such_grass.bmp";
    struct Row
    {
        const char* scene;
        std::string expected;
    };
    const Row rows[] = {
        {"fatal_blinn", kModelSource + kUnknownMaterial},
        // The "unknown" material sits on a node without a name, which the keep rule leaves out.
        {"fatal_unknown_hidden", kModelSource + kUnknownMaterial},
        // The texture belongs to a second node of an already taken name.
        {"fatal_missing_texture", missingTexture},
    };
    for (const Row& row : rows)
    {
        ExpectFatal({std::string(row.scene) + " ascii", FixtureSource(row.scene), row.expected});
        ExpectFatal({std::string(row.scene) + " binary",
                     Sandboxed(std::string(row.scene) + "_binary.fbx", BinaryOf(row.scene)), row.expected});
    }
}
// The game's own models, each with one number made NaN or infinite: valid documents that the reader
// still reads, but a model placed or shaped by such a number is refused at the import. The same edit with
// an ordinary number imports, so what the import refuses is the number and not the edit.
TEST_F(ImportFatalTest, GameModelsWithANonFiniteNumberFailTheirImport)
{
    // The models name their textures relatively to the game's folder.
    ASSERT_EQ(0, chdir(MAZE_SOURCE_DIR));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using Edit = std::function<std::string(const std::string&, double)>;
    const Edit vertex = [](const std::string& fbx, double v)
    { return damage::SetFirstArrayValue(fbx, "Vertices", v); };
    const Edit normal = [](const std::string& fbx, double v)
    { return damage::SetFirstArrayValue(fbx, "Normals", v); };
    const Edit translation = [](const std::string& fbx, double v)
    { return damage::SetTranslationX(fbx, "rumpf", v); };
    const struct
    {
        const char* name;
        const char* model;
        Edit edit;
        double value;
    } rows[] = {
        {"sheep vertex NaN", "Models/schafprot.fbx", vertex, nan},
        {"sheep vertex infinite", "Models/schafprot.fbx", vertex, inf},
        {"sheep vertex minus infinite", "Models/schafprot.fbx", vertex, -inf},
        {"sheep normal NaN", "Models/schafprot.fbx", normal, nan},
        {"sheep body translation NaN", "Models/schafprot.fbx", translation, nan},
        {"sheep body translation infinite", "Models/schafprot.fbx", translation, inf},
        {"wolf vertex NaN", "Models/wolfprot.fbx", vertex, nan},
        {"wolf normal infinite", "Models/wolfprot.fbx", normal, inf},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string original = ReadFileBytes(row.model);
        ASSERT_FALSE(original.empty()) << "missing " << MAZE_SOURCE_DIR << "/" << row.model;
        const std::string file = SandboxDirectory() + "/" + row.name + ".fbx";

        WriteBytes(file, row.edit(original, 0.25));
        const std::size_t expectedChildren = FBXModelNode(row.model).children.size();
        EXPECT_EQ(expectedChildren, FBXModelNode(file).children.size());

        const std::string damaged = row.edit(original, row.value);
        FBXScene scene;
        EXPECT_TRUE(scene.ReadMemory(damaged.data(), damaged.size()).Ok());
        WriteBytes(file, damaged);
        ExpectFatal({row.name, file, kModelSource + kUnableToImport});
    }
}
} // namespace
