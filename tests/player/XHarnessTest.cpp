// The harness itself: each kind of server comes up on a free display with the screen size the player
// tests rely on, and goes away again.
#include "tests/player/XHarness.h"

#include <gtest/gtest.h>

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
            ASSERT_EQ(row.width, shot.width);
            ASSERT_EQ(row.height, shot.height);
            EXPECT_EQ(row.width * row.height, shot.CountNear(0, 0, row.width, row.height, {0, 0, 0}, 0));
            std::string extensions;
            ASSERT_EQ(0, RunCommand({"xdpyinfo", "-queryExtensions"}, display, &extensions));
            EXPECT_EQ(row.vidMode, extensions.find("XFree86-VidModeExtension") != std::string::npos);
        }
        EXPECT_NE(0, RunCommand({"xdpyinfo"}, display)) << "the server still answers after it was stopped";
    }
}
