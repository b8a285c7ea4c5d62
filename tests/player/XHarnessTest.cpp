// The harness itself: each kind of server comes up on a free display with the one screen size the
// player tests rely on, and goes away again.
#include "tests/player/XHarness.h"

#include <gtest/gtest.h>

TEST(XHarnessTest, ServersComeUpAt1280x768AndStop)
{
    struct Row
    {
        const char* name;
        XServerKind kind;
        bool vidMode; // whether a mode switch can succeed there
    };
    const Row rows[] = {{"Xvfb", XServerKind::Xvfb, false}, {"Xorg dummy", XServerKind::XorgDummy, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string display;
        {
            XServer server(row.kind);
            if (!server.Ok())
            {
                ADD_FAILURE() << server.Error();
                continue;
            }
            display = server.Display();
            Image shot = Screenshot(display);
            ASSERT_EQ(1280, shot.width);
            ASSERT_EQ(768, shot.height);
            EXPECT_EQ(1280 * 768, shot.CountNear(0, 0, 1280, 768, {0, 0, 0}, 0));
            std::string extensions;
            ASSERT_EQ(0, RunCommand({"xdpyinfo", "-queryExtensions"}, display, &extensions));
            EXPECT_EQ(row.vidMode, extensions.find("XFree86-VidModeExtension") != std::string::npos);
        }
        EXPECT_NE(0, RunCommand({"xdpyinfo"}, display)) << "the server still answers after it was stopped";
    }
}
