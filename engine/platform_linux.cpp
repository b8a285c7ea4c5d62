// Linux forms of the platform services: CLOCK_MONOTONIC ticks, slash-separated paths and an Xlib error box.
#include "engine/platform.h"

#include <GL/glx.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace
{
std::function<std::int64_t()> g_tickSource;
} // namespace

void SetTickSource(std::function<std::int64_t()> source)
{
    g_tickSource = std::move(source);
}

std::int64_t ReadTicks()
{
    if (g_tickSource)
        return g_tickSource();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t TicksPerSecond()
{
    return 1000000000; // nanoseconds
}

std::string NativePath(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void KeepGLDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* module, size_t, void*)
        {
            const char* name = module->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                         std::strstr(name, "libLLVM") || std::strstr(name, "libGLX_mesa")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

namespace
{
// Box layout in pixels, for X's "fixed" font.
constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// A focus request can race the window manager; an X error there must not end the process, which Xlib's
// default handler would do.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct Button
{
    int x, y, width, height;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

void DrawBox(Display* dpy, Window win, GC gc, XFontStruct* font, const std::string& line, const Button& ok)
{
    XClearWindow(dpy, win);
    XDrawString(dpy, win, gc, kMargin, kMargin + font->ascent, line.c_str(), int(line.size()));
    XDrawRectangle(dpy, win, gc, ok.x, ok.y, ok.width - 1, ok.height - 1);
    const int labelWidth = XTextWidth(font, "OK", 2);
    XDrawString(dpy, win, gc, ok.x + (ok.width - labelWidth) / 2,
                ok.y + (ok.height + font->ascent - font->descent) / 2, "OK", 2);
    XFlush(dpy);
}
} // namespace

bool AskForDetectableAutoRepeat()
{
    // The current context's display is GLUT's own connection, the one the key events come through.
    Display* dpy = glXGetCurrentDisplay();
    Bool supported = False;
    return dpy && XkbSetDetectableAutoRepeat(dpy, True, &supported) && supported;
}

namespace
{
volatile std::sig_atomic_t g_endSignal = 0;
// The self-pipe: the handler writes a byte, so that a wait on the X connection wakes for the signal too,
// also when it arrives between the look at g_endSignal and the start of the wait.
int g_wakePipe[2] = {-1, -1};

extern "C" void NoteEndSignal(int signal)
{
    const int savedErrno = errno;
    g_endSignal = signal;
    if (g_wakePipe[1] >= 0)
    {
        const char byte = 0;
        // Full (non-blocking) means it holds a byte already, and one is enough.
        [[maybe_unused]] const ssize_t written = write(g_wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

// Waits until the X connection has something to read or a signal asked the program to end.
void WaitForXOrEndSignal(Display* dpy)
{
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
    poll(fds, g_wakePipe[0] >= 0 ? 2 : 1, -1);
}
} // namespace

void CatchEndSignals()
{
    if (g_wakePipe[0] < 0 && pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // File reads in progress go on; a wait that must wake for the signal watches the pipe.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int EndSignal()
{
    return g_endSignal;
}

void ExitIfAskedToEnd()
{
    if (const int signal = g_endSignal)
        std::exit(128 + signal);
}

void ShowErrorBox(const std::string& line)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
    {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    XFontStruct* font = XLoadQueryFont(dpy, "fixed");
    if (!font)
    {
        // A server without the core "fixed" font cannot draw the line; say it where it can still be read.
        std::fprintf(stderr, "%s\n", line.c_str());
        XCloseDisplay(dpy);
        return;
    }

    const XErrorHandler previousHandler = XSetErrorHandler(IgnoreXError);
    const int screen = DefaultScreen(dpy);
    const int textWidth = XTextWidth(font, line.c_str(), int(line.size()));
    const int lineHeight = font->ascent + font->descent;
    const int width = std::max(textWidth, kButtonWidth) + 2 * kMargin;
    const int height = kMargin + lineHeight + kMargin + kButtonHeight + kMargin;
    const Button ok{(width - kButtonWidth) / 2, height - kMargin - kButtonHeight, kButtonWidth,
                    kButtonHeight};

    const int x = std::max(0, (DisplayWidth(dpy, screen) - width) / 2);
    const int y = std::max(0, (DisplayHeight(dpy, screen) - height) / 2);
    const Window win =
        XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(width), unsigned(height), 1,
                            BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, win, "ERROR");
    XSizeHints* hints = XAllocSizeHints();
    if (hints)
    {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(dpy, win, hints);
        XFree(hints);
    }
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &deleteWindow, 1);
    XSelectInput(dpy, win, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);

    GC gc = XCreateGC(dpy, win, 0, nullptr);
    XSetFont(dpy, gc, font->fid);
    XSetForeground(dpy, gc, BlackPixel(dpy, screen));
    XMapRaised(dpy, win);

    for (bool done = false; !done && !g_endSignal;)
    {
        if (!XPending(dpy))
        {
            WaitForXOrEndSignal(dpy);
            continue;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        switch (event.type)
        {
            case MapNotify:
                // Without a window manager nobody else gives the box the keyboard.
                XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
                break;
            case Expose:
                if (event.xexpose.count == 0)
                    DrawBox(dpy, win, gc, font, line, ok);
                break;
            case KeyPress:
            {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
                break;
            }
            case ButtonPress:
                done = event.xbutton.button == Button1 && ok.Contains(event.xbutton.x, event.xbutton.y);
                break;
            case ClientMessage:
                done = Atom(event.xclient.data.l[0]) == deleteWindow;
                break;
            case DestroyNotify:
                done = true;
                break;
            default:
                break;
        }
    }

    XFreeGC(dpy, gc);
    XFreeFont(dpy, font);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    XSetErrorHandler(previousHandler);
}
