// The frame tests need what the game has at run time: GLUT with a 1280x768 window (the overlay and the
// camera ask GLUT for the window size, the update asks it for the next frame). The program brings up
// its own Xvfb for that and stops it at the end; listing the tests needs no server.
#include "tests/game/GameTestSupport.h"
#include "tests/player/XHarness.h"

#include <GL/freeglut.h>
#include <IL/il.h>

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>

namespace
{
// Keeps the GL driver's shared objects loaded to the end of the process: closing the display unloads
// them, and LeakSanitizer, which reports at exit, could then no longer name them to apply tests/lsan.supp.
void PinGLDriver()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            if (info->dlpi_name &&
                (std::strstr(info->dlpi_name, "_dri.so") || std::strstr(info->dlpi_name, "libgallium") ||
                 std::strstr(info->dlpi_name, "libLLVM")))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    std::unique_ptr<XServer> server(new XServer(XServerKind::Xvfb));
    if (!server->Ok())
    {
        g_testGLProblem = "no X server: " + server->Error();
        return RUN_ALL_TESTS();
    }
    OpenGameWindow(server->Display(), argc, argv, "Sheep Maze tests");
    PinGLDriver();
    InitGL();
    ilInit();
    // The window gets its size from the server; until then GLUT reports the requested one.
    // GLUT wants a display callback before it handles events; the tests draw frames themselves.
    glutDisplayFunc([] {});
    glutMainLoopEvent();
    int result = RUN_ALL_TESTS();
    // GLUT goes first: its clean-up needs the server.
    glutExit();
    server.reset();
    return result;
}
