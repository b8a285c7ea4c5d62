// The fatal error box on a real X server: it appears captioned "ERROR", blocks the process until it is
// dismissed, and the process then ends with status 1. Each test starts its own server on a free display.
#include "tests/player/XHarness.h"
#include "tests/support/Prerequisites.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::string kMissing = "Textures\\missing_for_box.bmp";
const std::string kLine = "ERROR in \"common\": (LoadTexture) Unable to load Image " + kMissing;

bool ProgramExists(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs xdotool on display and returns its standard output without the trailing newline.
std::string Xdo(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    RunCommand(argv, display, &out, kDeadlineSeconds);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The probe program with its standard output and error in files of a folder of its own.
class Probe
{
public:
    Probe(const std::string& display, const std::string& mode)
        : temp("errorbox")
        , folder(temp.Ok() ? temp.Path() : "/tmp")
    {
        process.reset(new ChildProcess(
            {"sh", "-c", "exec \"$0\" \"$1\" \"$2\" 2>\"$3\"", PROBE_PATH, mode, kMissing, folder + "/err"},
            "", display, folder + "/out"));
    }
    // The probe ends before its folder goes.
    ~Probe() { process.reset(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    std::string Read(const char* name) const { return ReadText(folder + "/" + name); }

private:
    TempFolder temp;

public:
    std::unique_ptr<ChildProcess> process;
    std::string folder;
};

// The share of light in a picture, 0 for black to 1 for white.
double MeanLight(const Image& image)
{
    double sum = 0;
    for (unsigned char c : image.rgb)
        sum += c;
    return image.rgb.empty() ? 0.0 : sum / (255.0 * double(image.rgb.size()));
}

// Shows the box, checks it blocks and is sized for the line, dismisses it and checks the clean end.
void ShowAndDismiss(const std::string& display, const std::string& mode, const std::string& dismiss)
{
    Probe probe(display, mode);
    const std::string window = Xdo(display, {"search", "--sync", "--onlyvisible", "--name", "^ERROR$"});
    ASSERT_FALSE(window.empty()) << "no window named ERROR appeared; stderr: " << probe.Read("err");
    EXPECT_EQ("ERROR", Xdo(display, {"getwindowname", window}));

    // The line is drawn in black on white: the window is neither blank nor empty. Drawn again on
    // request, the box is still up: it did not return without being dismissed.
    Image box;
    ASSERT_TRUE(ExposeAndWaitUntilDrawn(display, window, "", &box)) << "stderr: " << probe.Read("err");
    ASSERT_TRUE(probe.process->Running()) << "the box returned without being dismissed";
    EXPECT_LT(MeanLight(box), 0.99) << "nothing drawn in the box";
    EXPECT_GT(MeanLight(box), 0.5);

    if (dismiss == "click")
    {
        std::istringstream geometry(Xdo(display, {"getwindowgeometry", "--shell", window}));
        int width = 0, height = 0;
        for (std::string item; geometry >> item;)
        {
            if (item.rfind("WIDTH=", 0) == 0)
                width = std::atoi(item.c_str() + 6);
            if (item.rfind("HEIGHT=", 0) == 0)
                height = std::atoi(item.c_str() + 7);
        }
        ASSERT_GT(width, 0);
        // A click on the line itself leaves the box up: it draws itself again after handling the click.
        Xdo(display, {"mousemove", "--window", window, "20", "20", "click", "1"});
        ASSERT_TRUE(ExposeAndWaitUntilDrawn(display, window)) << "a click beside OK closed the box";
        ASSERT_TRUE(probe.process->Running()) << "a click beside OK ended the process";
        // The OK button sits centred at the bottom.
        Xdo(display, {"mousemove", "--window", window, std::to_string(width / 2), std::to_string(height - 29),
                      "click", "1"});
    }
    else
    {
        Xdo(display, {"key", dismiss});
    }

    const int status = probe.process->Wait(kDeadlineSeconds);
    ASSERT_NE(-1, status) << "the box did not close on " << dismiss;
    EXPECT_EQ(1, status);
    EXPECT_NE(std::string::npos, probe.Read("out").find("message area: [" + kLine + "\n]"))
        << probe.Read("out");
    EXPECT_EQ(std::string::npos, probe.Read("err").find(kLine))
        << "the line went to stderr, not into the box";
}
} // namespace

TEST(ErrorBoxXTest, BoxBlocksUntilDismissedThenExitsWithOne)
{
    if (!ProgramExists("Xvfb") || !ProgramExists("xdotool") || !ProgramExists("import"))
        FAIL_OR_SKIP_WITHOUT("Xvfb, xdotool or ImageMagick missing");
    XServer server(XServerKind::Xvfb);
    if (!server.Ok())
        FAIL_OR_SKIP_WITHOUT(server.Error());
    for (const char* dismiss : {"Return", "Escape", "space", "KP_Enter", "click"})
    {
        SCOPED_TRACE(dismiss);
        ShowAndDismiss(server.Display(), "plain", dismiss);
    }
}

// In real full-screen game mode GLUT holds the keyboard grab; the report leaves game mode first, so the
// key reaches the box. Needs an Xorg server with the dummy driver, which only root can start.
TEST(ErrorBoxXTest, BoxOverGameModeTakesTheKeyboard)
{
    const char* driver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
    if (getuid() != 0)
        GTEST_SKIP() << "Xorg with the dummy driver has to be started as root";
    if (!ProgramExists("Xorg") || access(driver, R_OK) != 0 || !ProgramExists("xdotool") ||
        !ProgramExists("import"))
        FAIL_OR_SKIP_WITHOUT("needs Xorg with the dummy driver, xdotool and ImageMagick");
    XServer server(XServerKind::XorgDummy);
    ASSERT_TRUE(server.Ok()) << server.Error();
    ShowAndDismiss(server.Display(), "gamemode", "Return");
}
