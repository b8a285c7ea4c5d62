// Run by the X tests: fails to load a texture, so ReportError shows its box, optionally over full-screen
// game mode. After the box is dismissed the exit handler prints the message area to standard output.
#include "engine/common.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void Display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void PrintMessageArea()
{
    std::printf("message area: [%s]\n", g_message.c_str());
    std::fflush(stdout);
}
} // namespace

// Usage: error_box_probe plain|gamemode FILE
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::atexit(PrintMessageArea);
    if (std::strcmp(argv[1], "gamemode") == 0)
    {
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutGameModeString("1280x768:32@60");
        if (!glutEnterGameMode() || !glutGameModeGet(GLUT_GAME_MODE_ACTIVE))
            return 3;
        glutDisplayFunc(Display);
        // Game mode holds the grabs as soon as its window is up.
        glutMainLoopEvent();
        std::printf("game mode active\n");
        std::fflush(stdout);
    }
    ilInit();
    GLuint texture = 7;
    LoadTexture(argv[2], &texture);
    return 4; // unreachable: a failed load ends the process
}
