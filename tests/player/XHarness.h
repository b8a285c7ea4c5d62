// What tests need to play the game under X as a player would: an X server of their own on a free
// display (Xvfb, or Xorg with the dummy driver where a real mode switch must succeed), child processes
// with a deadline, keys through xdotool and screenshots read back through ImageMagick's import.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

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
    std::string workDir;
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

// Where screenshots of a test run are kept for a human to look at: $MAZE_SHOT_DIR when set,
// else a folder under the system's temporary directory.
std::string ShotDir();
// The running test's suite and name, '/' turned to '_' so that it can name a file in ShotDir().
std::string TestFileName();
// The whole text of a file; "" when it cannot be read.
std::string ReadText(const std::string& path);

// Milliseconds of sleep.
void Pause(int ms);
