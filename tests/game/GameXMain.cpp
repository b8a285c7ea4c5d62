// The frame tests need what the game has at run time: GLUT with a 1280x768 window (the overlay and the
// camera ask GLUT for the window size, the update asks it for the next frame). The program brings up
// its own Xvfb for that and stops it at the end; listing the tests needs no server.
#include "engine/platform.h"
#include "tests/game/GameTestSupport.h"
#include "tests/player/XHarness.h"

#include <GL/freeglut.h>
#include <IL/il.h>

#include <memory>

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
    // Closing the display unloads the driver, and LeakSanitizer, which reports at exit, could then no
    // longer name its modules to apply tests/lsan.supp.
    KeepGLDriverLoaded();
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
