// The real program started on damaged copies of its files, as a player who broke Models/ or Textures/
// would meet them: each damage ends in the fatal error box with its exact line, soon (nothing waits on a
// FIFO, and no gigabyte is read or held first), and the game ends with status 1 once the box is
// dismissed. Models that still read as FBX count as damaged too when a NaN or infinite number places or
// shapes them, or when they hold no polygon: those started a game that could not be played. The copies
// live in a temporary folder: links to the real files but for the damaged one. The large files are sparse
// (truncate): they take no room on disk and read as zeros.
#include "tests/player/XHarness.h"
#include "tests/support/DamagedModels.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const std::string kRepo = REPO_ROOT;
const std::string kModelSource = "ERROR in \"class FBXModelNode\": ";
const std::string kUnableToImport = "(LoadModel) Unable to import scene. Maybe file is password protected.";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kMB = 1000 * 1000;
// What the game may have read and held when the box is up. Up to the box a start reads about 2 MB and
// holds under 100 MB (Mesa's included); a file within the reader's limit is read whole, so the 200 MB
// file counts too. Reading up to the limit of 1 GiB, as a damaged file once made it, is far above.
constexpr std::uint64_t kMostBytesRead = 500 * kMB;
constexpr std::uint64_t kMostBytesHeld = 500 * kMB;

void WriteText(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A number after `key` in a /proc file of the process, times `unit`; 0 when absent.
std::uint64_t ProcValue(pid_t pid, const std::string& file, const std::string& key, std::uint64_t unit)
{
    std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/" + file));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(key.size())) * unit;
    return 0;
}

// A folder like the game's own: Models/ and Textures/ hold links to the real files; a row then puts
// its damaged file in place of one link.
class GameFolder
{
public:
    GameFolder()
    {
        if (!folder.Ok())
            return;
        for (const char* sub : {"Models", "Textures"})
        {
            mkdir((path + "/" + sub).c_str(), 0755);
            const std::string listing = ReadListing(kRepo + "/" + sub);
            std::istringstream names(listing);
            for (std::string name; std::getline(names, name);)
                symlink((kRepo + "/" + sub + "/" + name).c_str(), (path + "/" + sub + "/" + name).c_str());
        }
    }

    // The place of a file given as the game names it, e.g. "Models/schafprot.fbx", link removed.
    std::string Replace(const std::string& file) const
    {
        const std::string target = path + "/" + file;
        unlink(target.c_str());
        return target;
    }

private:
    // Removed with the links and the damaged copies when the row ends; the links' targets stay.
    TempFolder folder{"maze-damaged-"};

    static std::string ReadListing(const std::string& dir)
    {
        std::string out;
        RunCommand({"ls", "-1", dir}, "", &out);
        return out;
    }

public:
    // "" when no folder could be made.
    const std::string& path = folder.Path();
};

std::string Original(const std::string& file)
{
    return ReadText(kRepo + "/" + file);
}

// The original's first bytes, then zeros up to `size`.
void Cut(const std::string& target, const std::string& file, std::size_t keep, std::uint64_t size)
{
    WriteText(target, Original(file).substr(0, keep));
    ASSERT_EQ(0, truncate(target.c_str(), off_t(size)));
}

// The folder's copy of a model made by an edit of the original's bytes.
void Edit(const GameFolder& f, const std::string& file,
          const std::function<std::string(const std::string&)>& edit)
{
    WriteText(f.Replace(file), edit(Original(file)));
}

struct DamageRow
{
    const char* name;
    // Turns the folder's copy of one file into the damaged one.
    std::function<void(const GameFolder&)> damage;
    std::string line;
};

// A model whose bytes an edit damages so that it still reads but its import is refused.
DamageRow ImportRefused(const char* name, const char* model,
                        std::function<std::string(const std::string&)> edit)
{
    return {name, [model, edit](const GameFolder& f) { Edit(f, model, edit); },
            kModelSource + kUnableToImport};
}

void PrintTo(const DamageRow& row, std::ostream* out)
{
    *out << row.name;
}

const DamageRow kRows[] = {
    {"SheepCutToItsHeaderAndAFewZeros",
     [](const GameFolder& f) { Cut(f.Replace("Models/schafprot.fbx"), "Models/schafprot.fbx", 27, 27 + 16); },
     kModelSource + kUnableToImport},
    {"WolfCutToItsHeaderAnd200MBOfZeros",
     [](const GameFolder& f) { Cut(f.Replace("Models/wolfprot.fbx"), "Models/wolfprot.fbx", 27, 200 * kMB); },
     kModelSource + kUnableToImport},
    {"LevelOneCutAfterItsFirstLine",
     [](const GameFolder& f)
     {
         const std::string text = Original("Models/labyrinth_level_1.fbx");
         ASSERT_EQ(0u, text.find("; FBX 7.4.0 project file\n"));
         Cut(f.Replace("Models/labyrinth_level_1.fbx"), "Models/labyrinth_level_1.fbx", text.find('\n') + 1,
             text.find('\n') + 1);
     },
     kModelSource + kUnableToImport},
    {"SheepALinkToDevZero",
     [](const GameFolder& f)
     { ASSERT_EQ(0, symlink("/dev/zero", f.Replace("Models/schafprot.fbx").c_str())); },
     kModelSource + "(LoadModel) Unable to load Models\\schafprot.fbx"},
    {"WolfAValidFileGrownTo1500MB",
     [](const GameFolder& f)
     {
         const std::string whole = Original("Models/wolfprot.fbx");
         Cut(f.Replace("Models/wolfprot.fbx"), "Models/wolfprot.fbx", whole.size(), 1500 * kMB);
     },
     kModelSource + kUnableToImport},
    {"LevelOneAFifo",
     [](const GameFolder& f)
     { ASSERT_EQ(0, mkfifo(f.Replace("Models/labyrinth_level_1.fbx").c_str(), 0644)); },
     kModelSource + "(LoadModel) Unable to load Models\\labyrinth_level_1.fbx"},
    {"SheepTextureAFifo",
     [](const GameFolder& f) { ASSERT_EQ(0, mkfifo(f.Replace("Textures/wool.bmp").c_str(), 0644)); },
     "ERROR in \"common\": (LoadTexture) Unable to load Image Textures\\wool.bmp"},
    {"WolfMissing", [](const GameFolder& f) { f.Replace("Models/wolfprot.fbx"); },
     kModelSource + "(LoadModel) Unable to load Models\\wolfprot.fbx"},
    ImportRefused("SheepVertexNaN", "Models/schafprot.fbx",
                  [](const std::string& fbx) { return damage::SetFirstArrayValue(fbx, "Vertices", kNaN); }),
    ImportRefused("SheepVertexInfinite", "Models/schafprot.fbx",
                  [](const std::string& fbx)
                  { return damage::SetFirstArrayValue(fbx, "Vertices", kInfinity); }),
    ImportRefused("WolfVertexNaN", "Models/wolfprot.fbx",
                  [](const std::string& fbx) { return damage::SetFirstArrayValue(fbx, "Vertices", kNaN); }),
    ImportRefused("WolfVertexInfinite", "Models/wolfprot.fbx",
                  [](const std::string& fbx)
                  { return damage::SetFirstArrayValue(fbx, "Vertices", -kInfinity); }),
    ImportRefused("SheepBodyTranslationNaN", "Models/schafprot.fbx",
                  [](const std::string& fbx) { return damage::SetTranslationX(fbx, "rumpf", kNaN); }),
    ImportRefused("SheepWithoutGeometry", "Models/schafprot.fbx",
                  [](const std::string& fbx) { return damage::RemoveObjects(fbx, "Geometry"); }),
};

std::string RowName(const testing::TestParamInfo<DamageRow>& info)
{
    return info.param.name;
}

class DamagedFilesTest : public testing::TestWithParam<DamageRow>
{
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(0, stat((kRepo + "/Models/labyrinth_level_1.fbx").c_str(), &st))
            << "the game's models are not in " << kRepo << "/Models";
    }

    // Waits for the one box on the display; its window id, or "" when none came within the bound,
    // which is about a hang: the box comes within a second or two.
    static std::string WaitForBox(const std::string& display)
    {
        std::string window;
        RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^ERROR$"}, display, &window,
                   kDeadlineSeconds);
        while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
            window.pop_back();
        return window;
    }
};

// The game's box against one that the platform layer shows for the expected line on the same server:
// one wrong character changes the picture.
TEST_P(DamagedFilesTest, EndsInTheErrorBoxWithItsLineAndStatusOne)
{
    const DamageRow& row = GetParam();
    GameFolder folder;
    ASSERT_FALSE(folder.path.empty()) << "no temporary folder";
    row.damage(folder);
    if (HasFatalFailure())
        return;

    XServer server(XServerKind::Xvfb);
    ASSERT_TRUE(server.Ok()) << server.Error();
    const std::string log = ShotDir() + "/" + TestFileName() + ".log";
    ChildProcess game({SHEEPMAZE_PATH}, folder.path, server.Display(), log);
    const std::string window = WaitForBox(server.Display());
    ASSERT_FALSE(window.empty()) << "no ERROR box\n" << ReadText(log);
    // Drawn, and drawn again on request: the box is up and holds the process.
    Image box;
    EXPECT_TRUE(ExposeAndWaitUntilDrawn(server.Display(), window,
                                        ShotDir() + "/" + TestFileName() + "-box.ppm", &box));
    ASSERT_TRUE(game.Running()) << "the process ended before the box was dismissed\n" << ReadText(log);

    const std::uint64_t read = ProcValue(game.Pid(), "io", "rchar: ", 1);
    const std::uint64_t held = ProcValue(game.Pid(), "status", "VmHWM:", 1024);
    std::printf("%s: %.1f MB read, %.1f MB peak memory when the box was up\n", row.name, double(read) / kMB,
                double(held) / kMB);
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, kMostBytesRead) << "bytes read before the box";
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, kMostBytesHeld) << "peak memory before the box";

    RunCommand({"xdotool", "key", "Return"}, server.Display());
    EXPECT_EQ(1, game.Wait(kDeadlineSeconds)) << ReadText(log);

    ChildProcess reference({REFERENCE_BOX_PATH, row.line}, "", server.Display(), log + ".reference");
    const std::string referenceWindow = WaitForBox(server.Display());
    ASSERT_FALSE(referenceWindow.empty()) << "the reference box did not appear";
    Image expected;
    EXPECT_TRUE(WaitUntilDrawn(server.Display(), referenceWindow,
                               ShotDir() + "/" + TestFileName() + "-expected.ppm", &expected));
    RunCommand({"xdotool", "key", "Return"}, server.Display());
    EXPECT_EQ(0, reference.Wait(kDeadlineSeconds));

    ASSERT_FALSE(box.Empty());
    ASSERT_FALSE(expected.Empty());
    EXPECT_EQ(expected.width, box.width) << "the box is sized for a line of another length";
    EXPECT_EQ(expected.height, box.height);
    EXPECT_EQ(0, box.CountDifferent(expected, 0)) << "the box does not show \"" << row.line << "\"";
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedFilesTest, testing::ValuesIn(kRows), RowName);
} // namespace
