// Everything that touches the operating system: the frame clock, file names, the modal error box.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// A monotonic tick counter (never goes back, unaffected by changes of the wall clock) and its rate.
std::int64_t ReadTicks();
std::int64_t TicksPerSecond();

// Replaces the counter that ReadTicks reads by source, so that a test decides how long each frame takes; the
// rate stays TicksPerSecond. An empty source puts the system's counter back.
void SetTickSource(std::function<std::int64_t()> source);

// The game names files with backslashes ("Models\mine.fbx"), and scenes store names the same way. Names
// stay as given everywhere (cache keys, messages); this turns them into the form the OS opens, only at the
// moment a file is opened.
std::string NativePath(const std::string& name);

// Opens path for reading only if it is a regular file, without ever blocking: a FIFO, a device or a
// folder gives null at once. The check is made on the file that was actually opened, so a name swapped
// between the look and the open cannot slip through. When size is given it receives the file's size.
std::FILE* OpenRegularFile(const std::string& path, std::uint64_t* size = nullptr);

// Keeps the OpenGL driver's modules loaded until the process has ended. Closing the display unloads
// them, and a leak checker that reports at exit can then no longer tell whose allocations it sees.
// Call once a GL context exists.
void KeepGLDriverLoaded();

// A modal box captioned "ERROR" showing line with one OK button; returns once dismissed (OK, Return,
// Escape, space, or the window manager's close) or once a signal has asked the program to end. Without
// an X display it prints line to standard error and returns at once.
void ShowErrorBox(const std::string& line);

// Asks the X server of the current OpenGL context to send no key-up for the auto-repeats of a held key,
// only for the key's real release; true where it does. Call once the window exists.
bool AskForDetectableAutoRepeat();

// From now on SIGINT, SIGTERM and SIGHUP (each unless it is ignored, as under nohup) only note that the
// program is asked to end: killed from inside the handler, the program could not leave full-screen game
// mode, and the monitor would stay in the game's mode. The frame loop and the error box watch for it.
void CatchEndSignals();
// The signal that asked the program to end, 0 while none has.
int EndSignal();
// Ends the process through exit(), whose handlers give the display back, with 128 + the signal's number
// as the shells report a process a signal has killed, once a signal has asked for it; otherwise returns.
void ExitIfAskedToEnd();
