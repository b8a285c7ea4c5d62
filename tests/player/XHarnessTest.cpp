// The harness itself: each kind of server comes up on a free display with the screen size the player
// tests rely on, and goes away again; the frame watcher counts what is drawn.
#include "tests/player/XHarness.h"

#include "tests/support/Prerequisites.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) must not meet GoogleTest's names: after every other header.
#include <X11/Xlib.h>

TEST(XHarnessTest, ServersComeUpWithTheirScreenSizeAndStop)
{
    struct Row
    {
        const char* name;
        XServerKind kind;
        int width, height;
        bool vidMode; // whether a mode switch can succeed there
    };
    const Row rows[] = {{"Xvfb", XServerKind::Xvfb, 1280, 768, false},
                        {"Xorg dummy", XServerKind::XorgDummy, 1280, 768, true},
                        {"Xorg dummy, large screen", XServerKind::XorgDummyLarge, 1920, 1080, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        pid_t pid = -1;
        {
            XServer server(row.kind);
            if (!server.Ok() && row.kind != XServerKind::Xvfb && geteuid() != 0)
                continue; // only root may start Xorg
            if (!server.Ok())
                FAIL_OR_SKIP_WITHOUT(server.Error());
            pid = server.Pid();
            std::string display = server.Display();
            Image shot = Screenshot(display);
            ASSERT_EQ(row.width, shot.width);
            ASSERT_EQ(row.height, shot.height);
            EXPECT_EQ(row.width * row.height, shot.CountNear(0, 0, row.width, row.height, {0, 0, 0}, 0));
            std::string extensions;
            ASSERT_EQ(0, RunCommand({"xdpyinfo", "-queryExtensions"}, display, &extensions));
            EXPECT_EQ(row.vidMode, extensions.find("XFree86-VidModeExtension") != std::string::npos);
        }
        // The process itself, not its display: a server of a test running in parallel may take the
        // freed display number at once.
        errno = 0;
        EXPECT_NE(0, kill(pid, 0));
        EXPECT_EQ(ESRCH, errno) << "the server process is still there after it was stopped";
    }
}

// The frame watcher on both kinds of server, with a window of another client drawn into as the game
// draws into its own: each change that the watcher has seen before the next one is made counts once
// (a report never splits, so counted reports prove as many pictures), and Restart() forgets what was
// drawn before it.
TEST(XHarnessTest, FrameWatcherCountsEachChangeOfAnotherClientsWindowOnce)
{
    for (XServerKind kind : {XServerKind::Xvfb, XServerKind::XorgDummy})
    {
        SCOPED_TRACE(kind == XServerKind::Xvfb ? "Xvfb" : "Xorg dummy");
        XServer server(kind);
        if (!server.Ok() && kind != XServerKind::Xvfb && geteuid() != 0)
            continue; // only root may start Xorg
        if (!server.Ok())
            FAIL_OR_SKIP_WITHOUT(server.Error());
        Display* dpy = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(nullptr, dpy);
        const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 200, 100, 0,
                                                  BlackPixel(dpy, 0), BlackPixel(dpy, 0));
        XMapWindow(dpy, window);
        const GC gc = XCreateGC(dpy, window, 0, nullptr);
        XSync(dpy, False);

        FrameWatcher frames(server.Display());
        ASSERT_TRUE(frames.Ok()) << frames.Error();
        // Changes before Restart(): one seen, one not yet read.
        XFillRectangle(dpy, window, gc, 0, 0, 10, 10);
        XSync(dpy, False);
        ASSERT_TRUE(frames.WaitFor(1));
        XFillRectangle(dpy, window, gc, 0, 0, 10, 10);
        XSync(dpy, False);
        frames.Restart();
        EXPECT_EQ(0, frames.Count()) << "a change from before Restart() counted";

        for (int change = 1; change <= 5; ++change)
        {
            XSetForeground(dpy, gc, change % 2 ? WhitePixel(dpy, 0) : BlackPixel(dpy, 0));
            XFillRectangle(dpy, window, gc, 0, 0, 200, 100);
            XSync(dpy, False);
            ASSERT_TRUE(frames.WaitFor(change)) << "change " << change << ", counted " << frames.Count();
            EXPECT_EQ(change, frames.Count()) << "one change reported more than once";
        }
        XFreeGC(dpy, gc);
        XCloseDisplay(dpy);
    }
}
