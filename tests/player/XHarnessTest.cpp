// The harness itself: each kind of server comes up on a free display with the screen size the player
// tests rely on, and goes away again.
#include "tests/player/XHarness.h"

#include "tests/support/Prerequisites.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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
