// What tests need to play the game under X as a player would: an X server of their own on a free
// display (Xvfb, or Xorg with the dummy driver where a real mode switch must succeed), child processes
// with a deadline, keys through xdotool and screenshots read back through ImageMagick's import.
#pragma once

#include "tests/support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// The one bound for any wait on the game or the server: what is awaited comes within a second or two
// on a quiet machine, so only a hang reaches it, even with every core busy.
constexpr double kDeadlineSeconds = 60.0;

enum class XServerKind
{
    Xvfb,
    // Screen and mode 1280x768.
    XorgDummy,
    // A 1920x1080 screen that also offers the mode 1280x768.
    XorgDummyLarge,
};

// Starts the server on the first free display (the server picks it and reports it through
// -displayfd, so parallel tests never race for a number) and stops it when destroyed.
class XServer
{
public:
    explicit XServer(XServerKind kind);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ok() const { return ok; }
    const std::string& Error() const { return error; }
    // ":N", ready for DISPLAY.
    const std::string& Display() const { return display; }
    pid_t Pid() const { return pid; }

private:
    bool ok = false;
    std::string error;
    std::string display;
    std::unique_ptr<TempFolder> folder;
    pid_t pid = -1;
};

// A child process with DISPLAY set, its output sent to a log file.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                 const std::string& display, const std::string& logPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running();
    // The exit status once the process has ended within the timeout; -1 while it still runs,
    // 128 + signal number when a signal ended it.
    int Wait(double timeoutSeconds);
    void Kill();
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
    int status = -1;
    bool reaped = false;
};

// Runs a short command to its end with DISPLAY set; returns its exit status (-1 on a timeout) and,
// when out is given, its standard output.
int RunCommand(const std::vector<std::string>& argv, const std::string& display, std::string* out = nullptr,
               double timeoutSeconds = 30.0);

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
};

// A screenshot, rows from the top of the screen down.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Empty() const { return width == 0 || height == 0; }
    Rgb At(int x, int y) const;
    // Pixels inside [x0, x1) x [y0, y1) within tol of the colour on each channel.
    int CountNear(int x0, int y0, int x1, int y1, Rgb colour, int tol) const;
    // Pixels that differ from the other image by more than tol on some channel.
    int CountDifferent(const Image& other, int tol) const;
    // The part [x0, x0 + w) x [y0, y0 + h), which must lie inside the image.
    Image Crop(int x0, int y0, int w, int h) const;
};

// The whole root window through `import -window root`; also written to savePath when given.
Image Screenshot(const std::string& display, const std::string& savePath = "");
// The same of one window, by its id (as xdotool prints it).
Image WindowShot(const std::string& display, const std::string& window, const std::string& savePath = "");

// A window's place and size on the screen.
struct WindowBox
{
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The viewable windows right below the root (no window manager runs: those are the programs' own
// windows), bottom to top; empty when the display cannot be opened.
std::vector<WindowBox> TopLevelWindows(const std::string& display);

// For windows with a white background, as the fatal error box: waits until a picture of the window is
// no longer all white, i.e. its owner has drawn it; that picture in *shot when given, also kept at
// savePath when given.
testing::AssertionResult WaitUntilDrawn(const std::string& display, const std::string& window,
                                        const std::string& savePath = "", Image* shot = nullptr);
// Clears such a window to its background, which sends its owner an Expose, then waits as above. Once
// it is drawn again the owner has handled every event it had before, the Expose last: it is still up
// and at work, and whatever input it got before did not end it.
testing::AssertionResult ExposeAndWaitUntilDrawn(const std::string& display, const std::string& window,
                                                 const std::string& savePath = "", Image* shot = nullptr);

// Where screenshots of a test run are kept for a human to look at: $MAZE_SHOT_DIR when set,
// else a folder under the system's temporary directory.
std::string ShotDir();
// The running test's suite and name, '/' turned to '_' so that it can name a file in ShotDir().
std::string TestFileName();
// The whole text of a file; "" when it cannot be read.
std::string ReadText(const std::string& path);

// Milliseconds of sleep: the length of an input (a key held), never a wait for what a test checks.
void Pause(int ms);

// Runs check until it holds or timeoutSeconds have passed; returns its last result, on failure with the
// time waited in front of what it last said. The check itself says what it saw:
//   EXPECT_TRUE(WaitUntil([&] { return count > 3 ? AssertionSuccess() : AssertionFailure() << count; }));
// When hopeless is given and says so after a failed check (the process under test has ended, say),
// the wait ends there.
testing::AssertionResult WaitUntil(const std::function<testing::AssertionResult()>& check,
                                   double timeoutSeconds = kDeadlineSeconds,
                                   const std::function<bool()>& hopeless = nullptr);

// Counts the pictures the X server shows: the DAMAGE extension on the root window reports each change of
// the screen's contents, however many windows share the drawing. Reports coalesce and never split, so
// that N of them prove at least N separate swaps (the game: about 70 reports a second at 83 frames).
//
// After an input that has returned (an xdotool run), Restart() forgets everything drawn up to then;
// WaitFor(kFramesAfterInput) then returns once the frame in flight has been shown and at least one
// whole frame after it, whose update read the input, has been drawn.
class FrameWatcher
{
public:
    explicit FrameWatcher(const std::string& display);
    ~FrameWatcher();
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    bool Ok() const;
    const std::string& Error() const { return error; }
    // A round trip to the server, then every report that arrived is dropped: what the server drew
    // before this call (and after every request of every client that it had handled) counts no more.
    void Restart();
    // Reports since the last Restart() (or since construction), reading those that have arrived.
    int Count();
    // Waits until Count() >= frames; false with Count() still short at the deadline.
    bool WaitFor(int frames, double timeoutSeconds = kDeadlineSeconds);

private:
    struct Connection;
    std::unique_ptr<Connection> x;
    std::string error;
    int count = 0;
};

// See FrameWatcher: the frame in flight, then one whose update read the input, then one more as a margin
// (a swap that the server happened to report in two parts).
constexpr int kFramesAfterInput = 3;
