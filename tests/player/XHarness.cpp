/*
 * Runs and watches what player tests need under X: it forks X servers, test programs and short
 * commands, with their output in log files or a pipe, and reaps each with a polling deadline.
 * XServer learns its display number from a pipe that the server writes through -displayfd.
 * FrameWatcher keeps its own connection with a DAMAGE object on the root window. Count() adds up
 * the reports drained since the last Restart(), and WaitFor() sleeps on the connection's socket
 * between counts. Screenshots come from running import and parsing its binary PPM. WaitUntilDrawn
 * and ExposeAndWaitUntilDrawn poll those shots through WaitUntil.
 */
#include "tests/player/XHarness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) must not meet GoogleTest's names: after every other header.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Measured on the monotonic clock, so a change of the wall clock neither shortens nor stretches a
// deadline.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The pointers point into args' own strings, so they stay valid only while args lives unchanged;
// the trailing nullptr ends the list as execvp requires.
std::vector<char*> ArgvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// waitpid with a deadline; returns true once the child is reaped.
bool WaitFor(pid_t pid, int* status, double timeoutSeconds)
{
    Clock::time_point start = Clock::now();
    for (;;)
    {
        // WNOHANG gives 0 while the child runs; r < 0 (not our child, or already reaped) ends the
        // wait as a failure. Polling every 10 ms may overshoot the deadline by about that much.
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0)
            return false;
        if (SecondsSince(start) > timeoutSeconds)
            return false;
        Pause(10);
    }
}

// Follows the shell convention: a child ended by SIGKILL (9) gives 128 + 9 = 137; any other state
// gives -1.
int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// SIGTERM first, with up to 10 s to exit, then SIGKILL and up to 10 s more. The guard matters
// because kill() with pid 0 signals our own process group and with -1 signals every process we may
// signal.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    int status = 0;
    kill(pid, SIGTERM);
    if (!WaitFor(pid, &status, 10.0))
    {
        kill(pid, SIGKILL);
        WaitFor(pid, &status, 10.0);
    }
}

} // namespace

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// check always runs at least once, even with a zero timeout, and is retried every 20 ms. hopeless
// is consulted only after a failed check, and its early return carries no elapsed-time prefix.
testing::AssertionResult WaitUntil(const std::function<testing::AssertionResult()>& check,
                                   double timeoutSeconds, const std::function<bool()>& hopeless)
{
    Clock::time_point start = Clock::now();
    for (;;)
    {
        testing::AssertionResult result = check();
        if (result)
            return result;
        if (hopeless && hopeless())
            return result;
        if (SecondsSince(start) > timeoutSeconds)
            return testing::AssertionFailure()
                   << "not so after " << SecondsSince(start) << " s; last seen: " << result.message();
        Pause(20);
    }
}

// Keeps Xlib types out of the header. A null dpy marks a watcher that could not start.
// DamageNotify events arrive with type eventBase + XDamageNotify.
struct FrameWatcher::Connection
{
    Display* dpy = nullptr;
    Damage damage = 0;
    int eventBase = 0;

    // Takes the reports that have arrived; each is answered by emptying the damage, so that the next
    // change of the screen sends a new one.
    int Drain()
    {
        int reports = 0;
        // XPending flushes output and reads whatever is on the socket without blocking; events of
        // other types are dropped.
        while (XPending(dpy) > 0)
        {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == eventBase + XDamageNotify)
            {
                // Subtracting with no region empties the whole damage. With XDamageReportNonEmpty
                // a new event comes only when the damage goes from empty to non-empty again.
                XDamageSubtract(dpy, damage, 0, 0);
                ++reports;
            }
        }
        // Emptied before the caller goes on: a change that the caller makes next (or waits for) must
        // find the damage empty and send its own report.
        if (reports > 0)
            XSync(dpy, False);
        return reports;
    }
};

// On failure, error is set and dpy stays null; every other member checks dpy. The Connection is
// allocated in all cases, so the destructor can test x->dpy.
FrameWatcher::FrameWatcher(const std::string& display)
    : x(new Connection)
{
    x->dpy = XOpenDisplay(display.c_str());
    if (!x->dpy)
    {
        error = "cannot open display " + display;
        return;
    }
    int errorBase = 0;
    if (!XDamageQueryExtension(x->dpy, &x->eventBase, &errorBase))
    {
        error = "the X server at " + display + " has no DAMAGE extension";
        XCloseDisplay(x->dpy);
        x->dpy = nullptr;
        return;
    }
    x->damage = XDamageCreate(x->dpy, DefaultRootWindow(x->dpy), XDamageReportNonEmpty);
    // Drops any report that arrived between creation and this point, so counting starts from zero.
    Restart();
}

FrameWatcher::~FrameWatcher()
{
    if (x->dpy)
    {
        XDamageDestroy(x->dpy, x->damage);
        XCloseDisplay(x->dpy);
    }
}

bool FrameWatcher::Ok() const
{
    return x->dpy != nullptr;
}

void FrameWatcher::Restart()
{
    if (!x->dpy)
        return;
    // The round trip brings every report the server sent until then; answering them leaves the damage
    // empty, so a report after this one is about a new change.
    XSync(x->dpy, False);
    x->Drain();
    count = 0;
}

// Never blocks: it adds only the reports already on the socket or in Xlib's queue.
int FrameWatcher::Count()
{
    if (x->dpy)
        count += x->Drain();
    return count;
}

bool FrameWatcher::WaitFor(int frames, double timeoutSeconds)
{
    if (!x->dpy)
        return false;
    Clock::time_point start = Clock::now();
    while (Count() < frames)
    {
        double left = timeoutSeconds - SecondsSince(start);
        if (left <= 0)
            return false;
        // Sleeps until bytes arrive on the X socket or the slice ends. A slice is 100 ms; with
        // 0.05 s left it is 1 + 50 = 51 ms. The + 1 keeps the timeout above 0, which would make
        // poll return at once and spin.
        pollfd p = {ConnectionNumber(x->dpy), POLLIN, 0};
        poll(&p, 1, left < 0.1 ? 1 + int(left * 1000) : 100);
    }
    return true;
}

// Only an Xvfb server may be started without root. ok becomes true only at the very end, so every
// early return leaves Ok() false with error saying why.
XServer::XServer(XServerKind kind)
{
    if (kind != XServerKind::Xvfb && geteuid() != 0)
    {
        error = "Xorg with the dummy driver has to be started as root";
        return;
    }
    // The server's logs; removed with the server, so a failed start copies its log into the error.
    folder.reset(new TempFolder(kind == XServerKind::Xvfb ? "maze-xvfb-" : "maze-xorg-"));
    const std::string workDir = folder->Path();
    int fds[2];
    if (!folder->Ok() || pipe(fds) != 0)
    {
        error = "no temporary folder or pipe";
        return;
    }
    std::vector<std::string> args;
    // The write end's number goes to the server as text; pipe() leaves it open across exec, so the
    // server can write to it.
    std::string fd = std::to_string(fds[1]);
    if (kind == XServerKind::Xvfb)
        args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x768x24", "-nolisten", "tcp", "-noreset"};
    else
        args = {"Xorg",
                "-displayfd",
                fd,
                "-noreset",
                "-nolisten",
                "tcp",
                "-config",
                kind == XServerKind::XorgDummy ? XORG_DUMMY_CONF : XORG_DUMMY_LARGE_CONF,
                "-logfile",
                workDir + "/xorg.log",
                "-novtswitch",
                "-sharevts"};
    std::string log = workDir + "/server.log";
    pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        // If the log cannot be opened, the server keeps the test's stdout and stderr.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            dup2(out, 2);
        }
        // A process group of its own keeps the terminal's signals away from the server, and the server
        // goes when the test goes, however the test ends.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char*> argv = ArgvOf(args);
        execvp(argv[0], argv.data());
        // _exit skips atexit handlers and stdio buffers copied from the test process. 127 is the
        // shell's code for a command that could not run.
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        error = "fork failed";
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    Clock::time_point start = Clock::now();
    // Reads one byte at a time up to the newline; for example "1\n" gives display ":1". Each pass
    // also checks whether the server has died, so a crashing server does not hold the test for the
    // whole 30 s.
    while (SecondsSince(start) < 30.0)
    {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0)
        {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n')
                break;
            number += c;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            // Already reaped: -1 keeps Stop() from signalling a pid the system may have reused.
            pid = -1;
            break;
        }
    }
    close(fds[0]);
    // An empty number covers the timeout, the end of the pipe and the server's death alike.
    if (number.empty())
    {
        error = "the X server did not start:\n" + ReadText(log);
        if (kind != XServerKind::Xvfb)
            error += ReadText(workDir + "/xorg.log");
        Stop(pid);
        pid = -1;
        return;
    }
    display = ":" + number;
    ok = true;
}

XServer::~XServer()
{
    Stop(pid);
}

// Reports no error of its own. A failed fork leaves pid negative, so Wait returns -1 and Kill does
// nothing. A failed chdir shows up as exit 126 and a failed exec as 127, with the output in
// logPath.
ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& workingDir,
                           const std::string& display, const std::string& logPath)
{
    pid = fork();
    if (pid == 0)
    {
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0)
            _exit(126);
        int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            dup2(out, 2);
        }
        setenv("DISPLAY", display.c_str(), 1);
        // Unlike the X server's SIGTERM, the program is killed outright when the test dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<char*> argv = ArgvOf(args);
        execvp(argv[0], argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    Kill();
}

// Wait(0.0) makes one non-blocking waitpid and returns -1 while the child runs. It also returns -1
// for a child that never started, hence pid > 0. It can return -1 for a reaped child whose status
// decoded to -1, hence !reaped.
bool ChildProcess::Running()
{
    return Wait(0.0) == -1 && pid > 0 && !reaped;
}

// The status is cached after the first reap because waitpid cannot be repeated on a reaped pid.
int ChildProcess::Wait(double timeoutSeconds)
{
    if (pid <= 0)
        return -1;
    if (!reaped)
    {
        int raw = 0;
        if (!WaitFor(pid, &raw, timeoutSeconds))
            return -1;
        reaped = true;
        status = DecodeStatus(raw);
    }
    return status;
}

// No grace period here. If the child is not reaped within 10 s, reaped stays false and a later
// Wait may still collect it.
void ChildProcess::Kill()
{
    if (pid > 0 && !reaped)
    {
        kill(pid, SIGKILL);
        int raw = 0;
        if (WaitFor(pid, &raw, 10.0))
        {
            reaped = true;
            status = DecodeStatus(raw);
        }
    }
}

// stdout comes through a pipe and stderr goes to /dev/null. The pipe is read while the child runs,
// so a command with more output than the pipe holds does not block forever.
int RunCommand(const std::vector<std::string>& args, const std::string& display, std::string* out,
               double timeoutSeconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv = ArgvOf(args);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 once the child and anything it passed the
    // fd to have closed theirs.
    close(fds[1]);
    std::string text;
    Clock::time_point start = Clock::now();
    for (;;)
    {
        pollfd p = {fds[0], POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r > 0)
        {
            char buffer[65536];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (SecondsSince(start) > timeoutSeconds)
        {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    // The reap always gets at least 1 s: with a timeout of 30 and 29.5 spent, it gets 1.0, not
    // 0.5.
    double left = timeoutSeconds - SecondsSince(start);
    if (!WaitFor(pid, &status, left > 1.0 ? left : 1.0))
    {
        kill(pid, SIGKILL);
        WaitFor(pid, &status, 5.0);
        // -1 comes only from a child that cannot be reaped; *out is then left untouched.
        return -1;
    }
    if (out)
        *out = text;
    return DecodeStatus(status);
}

// Rows are packed three bytes per pixel, without bounds checks: with width 1280, (2, 1) starts at
// (1280 + 2) * 3 = 3846.
Rgb Image::At(int x, int y) const
{
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// The rectangle is clipped to the image, with x1 and y1 excluded; tol 0 asks for an exact match.
int Image::CountNear(int x0, int y0, int x1, int y1, Rgb c, int tol) const
{
    int count = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x)
        {
            Rgb p = At(x, y);
            if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol)
                ++count;
        }
    return count;
}

// Images of different sizes count as differing everywhere, at this image's pixel count.
int Image::CountDifferent(const Image& other, int tol) const
{
    if (width != other.width || height != other.height)
        return width * height;
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (std::abs(rgb[i] - other.rgb[i]) > tol || std::abs(rgb[i + 1] - other.rgb[i + 1]) > tol ||
            std::abs(rgb[i + 2] - other.rgb[i + 2]) > tol)
            ++count;
    return count;
}

// Copies row by row with no bounds checks; the caller keeps the part inside the image.
Image Image::Crop(int x0, int y0, int w, int h) const
{
    Image part;
    part.width = w;
    part.height = h;
    for (int y = y0; y < y0 + h; ++y)
    {
        auto row = rgb.begin() + (static_cast<size_t>(y) * width + x0) * 3;
        part.rgb.insert(part.rgb.end(), row, row + static_cast<size_t>(w) * 3);
    }
    return part;
}

Image Screenshot(const std::string& display, const std::string& savePath)
{
    return WindowShot(display, "root", savePath);
}

// Any failure gives an empty Image: a non-zero exit from import, a header other than P6, a maxval
// other than 255, or too few pixel bytes. The PPM is written to savePath only after it has parsed.
Image WindowShot(const std::string& display, const std::string& window, const std::string& savePath)
{
    Image image;
    std::string ppm;
    // -depth 8 keeps one byte per channel whatever the server's visual.
    if (RunCommand({"import", "-window", window, "-depth", "8", "ppm:-"}, display, &ppm) != 0)
        return image;
    // Binary PPM: "P6", width, height, maxval, one whitespace byte, then the pixels.
    size_t pos = 0;
    // Skips whitespace and '#' comment lines, then returns the next token; at the end of the data
    // it returns an empty token.
    auto token = [&]()
    {
        while (pos < ppm.size() && (isspace(static_cast<unsigned char>(ppm[pos])) || ppm[pos] == '#'))
        {
            if (ppm[pos] == '#')
                while (pos < ppm.size() && ppm[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        size_t begin = pos;
        while (pos < ppm.size() && !isspace(static_cast<unsigned char>(ppm[pos])))
            ++pos;
        return ppm.substr(begin, pos - begin);
    };
    if (token() != "P6")
        return image;
    int w = std::atoi(token().c_str());
    int h = std::atoi(token().c_str());
    int maxval = std::atoi(token().c_str());
    // Exactly one whitespace byte follows maxval; skipping more would swallow pixel bytes whose
    // values happen to be whitespace codes.
    ++pos;
    // For example 1280 x 768 x 3 = 2,949,120 bytes.
    size_t bytes = static_cast<size_t>(w) * h * 3;
    if (w <= 0 || h <= 0 || maxval != 255 || ppm.size() < pos + bytes)
        return image;
    image.width = w;
    image.height = h;
    image.rgb.assign(ppm.begin() + pos, ppm.begin() + pos + bytes);
    if (!savePath.empty())
    {
        if (FILE* f = std::fopen(savePath.c_str(), "wb"))
        {
            std::fwrite(ppm.data(), 1, ppm.size(), f);
            std::fclose(f);
        }
    }
    return image;
}

std::vector<WindowBox> TopLevelWindows(const std::string& display)
{
    std::vector<WindowBox> boxes;
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return boxes;
    // A window may go between the listing and the question about it.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
                boxes.push_back({children[i], a.x, a.y, a.width, a.height});
        }
        XFree(children);
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return boxes;
}

// last lives outside the check, so *shot gets the final picture even when the wait fails. Each try
// overwrites savePath. Only a picture made entirely of pure white (tol 0) counts as undrawn.
testing::AssertionResult WaitUntilDrawn(const std::string& display, const std::string& window,
                                        const std::string& savePath, Image* shot)
{
    Image last;
    testing::AssertionResult drawn = WaitUntil(
        [&]
        {
            last = WindowShot(display, window, savePath);
            if (last.Empty())
                return testing::AssertionFailure() << "no picture of window " << window;
            const int white = last.CountNear(0, 0, last.width, last.height, {255, 255, 255}, 0);
            if (white < last.width * last.height)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "window " << window << " all white";
        });
    if (shot)
        *shot = last;
    return drawn;
}

testing::AssertionResult ExposeAndWaitUntilDrawn(const std::string& display, const std::string& window,
                                                 const std::string& savePath, Image* shot)
{
    // Only decimal digits pass, so std::stoul below does not throw on a non-number.
    if (window.empty() || window.find_first_not_of("0123456789") != std::string::npos)
        return testing::AssertionFailure() << "no window id: \"" << window << "\"";
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return testing::AssertionFailure() << "cannot open display " << display;
    // A window that is gone is an error to report, not a reason for Xlib to end the test program.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A width and height of 0 reach the window's edges, and True asks the server to send Expose
    // for the cleared area.
    XClearArea(dpy, Window(std::stoul(window)), 0, 0, 0, 0, True);
    // The clearing is done before the first picture is taken: a drawn one is the owner's answer.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return WaitUntilDrawn(display, window, savePath, shot);
}

// An empty MAZE_SHOT_DIR counts as unset; mkdir failing on an existing folder is harmless.
std::string ShotDir()
{
    const char* dir = std::getenv("MAZE_SHOT_DIR");
    std::string path = dir && *dir ? dir : "/tmp/maze-shots";
    mkdir(path.c_str(), 0755);
    return path;
}

// Must be called while a test runs, since the test info is dereferenced. A parameterized
// "P/Suite.Case/0" becomes "P_Suite.Case_0".
std::string TestFileName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
