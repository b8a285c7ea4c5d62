// The once-only parts of the shared header: the message area, the render settings and the error report.
#include "engine/common.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <utility>

std::string g_message;
double g_messageAge = 0.0;

bool g_frustumCulling = true;
GLint g_minFilter = GL_LINEAR;
GLint g_magFilter = GL_LINEAR;
bool g_wireframe = false;
bool g_blendingOff = false;

void ShowMessage(std::string text)
{
    g_message += text;
    g_message += '\n';
    g_messageAge = 0.0;
}

void ReportError(std::string message, std::string source)
{
    const std::string line = "ERROR in \"" + source + "\": " + message;
    ShowMessage(line);
    // Full-screen game mode holds the keyboard and pointer grabs, so a box shown over it could never be
    // dismissed. glutGet(GLUT_INIT_STATE) is the one query that is safe before glutInit and after GLUT's
    // own exit handler has shut it down.
    if (glutGet(GLUT_INIT_STATE) && glutGameModeGet(GLUT_GAME_MODE_ACTIVE))
        glutLeaveGameMode();
    ShowErrorBox(line);
    // The box also gives way to a signal that asks the program to end; the end is then the signal's.
    ExitIfAskedToEnd();
    // Not 0, which ESC and the end of a game give: whoever started the game can tell a failed start.
    std::exit(1);
}
