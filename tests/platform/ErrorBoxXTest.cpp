// The fatal error box on a real X server: it appears captioned "ERROR", blocks the process until it is
// dismissed, and the process then ends with status 0. Each test starts its own server on a free display.
#include "tests/support/Prerequisites.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

// Starts argv with "-displayfd N" appended and reads the display number the server announces.
class XServer
{
public:
    explicit XServer(std::vector<std::string> argv)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        argv.push_back("-displayfd");
        argv.push_back(std::to_string(fds[1]));
        pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
            dup2(devNull, 2);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(&a[0]);
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~XServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    pid_t pid = -1;
    std::string display; // empty when the server did not come up
};

// Runs a shell command on display and returns its standard output.
std::string Run(const std::string& display, const std::string& command, int* status = nullptr)
{
    const std::string full = "DISPLAY=" + display + " timeout 20 " + command + " 2>/dev/null";
    FILE* f = popen(full.c_str(), "r");
    std::string out;
    char buffer[256];
    while (f && fgets(buffer, sizeof buffer, f))
        out += buffer;
    const int rc = f ? pclose(f) : -1;
    if (status)
        *status = rc;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The probe program with its standard output and error in files.
class Probe
{
public:
    Probe(const std::string& display, const std::string& mode)
    {
        char dir[] = "/tmp/errorboxXXXXXX";
        folder = mkdtemp(dir) ? dir : "/tmp";
        pid = fork();
        if (pid == 0)
        {
            setenv("DISPLAY", display.c_str(), 1);
            const int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            execl(PROBE_PATH, PROBE_PATH, mode.c_str(), kMissing.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Probe()
    {
        if (pid > 0 && !exited)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::remove((folder + "/out").c_str());
        std::remove((folder + "/err").c_str());
        rmdir(folder.c_str());
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // True, with the wait status, once the process has ended within the time given.
    bool WaitExit(int milliseconds, int& status)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(folder + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    pid_t pid = -1;
    bool exited = false;
    std::string folder;
};

// Waits for the box and returns its window id.
std::string FindBox(const std::string& display)
{
    return Run(display, "xdotool search --sync --onlyvisible --name '^ERROR$'");
}

// Shows the box, checks it blocks and is sized for the line, dismisses it and checks the clean end.
void ShowAndDismiss(const std::string& display, const std::string& mode, const std::string& dismiss)
{
    Probe probe(display, mode);
    const std::string window = FindBox(display);
    ASSERT_FALSE(window.empty()) << "no window named ERROR appeared; stderr: " << probe.Read("err");
    EXPECT_EQ("ERROR", Run(display, "xdotool getwindowname " + window));

    int status = 0;
    ASSERT_FALSE(probe.WaitExit(300, status)) << "the box returned without being dismissed";

    // The line is drawn in black on white: the window is neither blank nor empty.
    const std::string mean =
        Run(display, "import -window " + window + " -colorspace gray -format '%[fx:mean]' info:");
    ASSERT_FALSE(mean.empty());
    EXPECT_LT(std::atof(mean.c_str()), 0.99) << "nothing drawn in the box";
    EXPECT_GT(std::atof(mean.c_str()), 0.5);

    if (dismiss == "click")
    {
        std::istringstream geometry(Run(display, "xdotool getwindowgeometry --shell " + window));
        int width = 0, height = 0;
        for (std::string item; geometry >> item;)
        {
            if (item.rfind("WIDTH=", 0) == 0)
                width = std::atoi(item.c_str() + 6);
            if (item.rfind("HEIGHT=", 0) == 0)
                height = std::atoi(item.c_str() + 7);
        }
        ASSERT_GT(width, 0);
        // A click on the line itself leaves the box up; the OK button sits centred at the bottom.
        Run(display, "xdotool mousemove --window " + window + " 20 20 click 1");
        ASSERT_FALSE(probe.WaitExit(300, status)) << "a click beside OK closed the box";
        Run(display, "xdotool mousemove --window " + window + " " + std::to_string(width / 2) + " " +
                         std::to_string(height - 29) + " click 1");
    }
    else
    {
        Run(display, "xdotool key " + dismiss);
    }

    ASSERT_TRUE(probe.WaitExit(10000, status)) << "the box did not close on " << dismiss;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_NE(std::string::npos, probe.Read("out").find("message area: [" + kLine + "\n]"))
        << probe.Read("out");
    EXPECT_EQ(std::string::npos, probe.Read("err").find(kLine))
        << "the line went to stderr, not into the box";
}
} // namespace

TEST(ErrorBoxXTest, BoxBlocksUntilDismissedThenExitsWithZero)
{
    if (!ProgramExists("Xvfb") || !ProgramExists("xdotool") || !ProgramExists("import"))
        FAIL_OR_SKIP_WITHOUT("Xvfb, xdotool or ImageMagick missing");
    XServer server({"Xvfb", "-screen", "0", "1280x768x24", "-nolisten", "tcp"});
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    for (const char* dismiss : {"Return", "Escape", "space", "KP_Enter", "click"})
    {
        SCOPED_TRACE(dismiss);
        ShowAndDismiss(server.display, "plain", dismiss);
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

    char dir[] = "/tmp/xorgdummyXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string folder = dir;
    const std::string config = folder + "/xorg.conf";
    {
        std::ofstream conf(config);
        conf
            << "Section \"Device\"\n  Identifier \"dev\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
               "Section \"Monitor\"\n  Identifier \"mon\"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\n"
               "  Modeline \"1280x768_60.00\" 79.50 1280 1344 1472 1664 768 771 781 798 -hsync +vsync\n"
               "EndSection\n"
               "Section \"Screen\"\n  Identifier \"scr\"\n  Device \"dev\"\n  Monitor \"mon\"\n"
               "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Modes \"1280x768_60.00\"\n"
               "    Virtual 1280 768\n  EndSubSection\nEndSection\n"
               "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\nEndSection\n";
    }
    {
        XServer server(
            {"Xorg", "-noreset", "-nolisten", "tcp", "-config", config, "-logfile", folder + "/xorg.log"});
        ASSERT_FALSE(server.display.empty()) << "Xorg with the dummy driver did not start";
        ShowAndDismiss(server.display, "gamemode", "Return");
    }
    std::remove(config.c_str());
    std::remove((folder + "/xorg.log").c_str());
    std::remove((folder + "/xorg.log.old").c_str());
    rmdir(folder.c_str());
}
