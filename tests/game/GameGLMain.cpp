// The rules tests run on an offscreen context: no window, no GLUT, no X server.
#include "tests/game/GameTestSupport.h"
#include "tests/support/GLContext.h"

#include <IL/il.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GLContext context(64, 64);
    if (context.Ok())
        ilInit();
    else
        g_testGLProblem = "no offscreen OpenGL context: " + context.Error();
    return RUN_ALL_TESTS();
}
