// Drawing of one frame: the world objects, the camera (follow or map view), the view box, the lights
// with their lens flares, and the text overlay of messages and counters.
//
// The world objects are drawn before the camera is set, so they are drawn and culled with the camera,
// view box and lights of the previous frame (in the first frame with identity matrices and a view box
// of zero size at the origin); the lens flares and the overlay use the current camera.
#include "engine/Light.h"
#include "engine/ViewFrustum.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/Game.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <sstream>

namespace
{
constexpr int kLightsApplied = 7; // GL_LIGHT7 is never touched
constexpr int kLineSpacing = 20;  // pixels between baselines
void* const kFont = GLUT_BITMAP_9_BY_15;
} // namespace

void Game::Draw()
{
    for (GameObject* object : staticObjects)
        object->Draw();
    for (DynamicObject* object : dynamicObjects)
        object->Draw();
    SetupCamera();
    g_frustum.Update();
    ApplyLights();

    DrawTextBox(g_message, 20, glutGet(GLUT_WINDOW_HEIGHT) - 30);
    DrawTextBox("Punkte: " + ToString(0, g_score), 500, glutGet(GLUT_WINDOW_HEIGHT) - 30);
    DrawTextBox("Minen: " + ToString(0, g_mines), 700, glutGet(GLUT_WINDOW_HEIGHT) - 30);
    DrawTextBox("Leben: " + ToString(0, g_lives), 800, glutGet(GLUT_WINDOW_HEIGHT) - 30);
    if (showFps)
        DrawTextBox(ToString(2, g_fps), glutGet(GLUT_WINDOW_WIDTH) - 150, 50);
}

void Game::SetupCamera()
{
    Vector4 eye;
    Vector4 look;
    Vector4 up;
    if (!mapViewKeyHeld)
    {
        // 10 units behind the sheep and 15 above. The look direction is not normalised: its horizontal
        // part has length 1, so the view drops atan(sin 25 deg) = 22.9 degrees, not 25.
        Vector4 d = sheep->GetDirection();
        Vector4 p = sheep->GetPosition();
        eye = Vector4(p.x - 10.0 * d.x, p.y + 15.0, p.z - 10.0 * d.z, 1.0);
        look = Vector4(d.x, std::sin(PI / 180.0 * -25.0), d.z, 1.0);
        up = Vector4(0.0, 1.0, 0.0, 1.0);
    }
    else
    {
        // Straight down on the origin: +X points up the screen, +Z to the right.
        eye = Vector4(0.0, 70.0, 0.0, 1.0);
        look = Vector4(0.0, -1.0, 0.0, 1.0);
        up = Vector4(1.0, 0.0, 0.0, 1.0);
    }
    Vector4 centre(eye.x + look.x, eye.y + look.y, eye.z + look.z, 1.0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (height > 0)
        g_frustum.SetPerspective(90.0, static_cast<double>(width) / static_cast<double>(height), 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    g_frustum.LookAt(eye, centre, up);
}

void Game::ApplyLights()
{
    for (int i = 0; i < kLightsApplied; ++i)
    {
        if (static_cast<size_t>(i) < g_lights.size())
            g_lights[i]->Apply(GL_LIGHT0 + i);
        else
            glDisable(GL_LIGHT0 + i);
    }
}

void DrawTextBox(std::string text, int x, int y)
{
    if (text.empty())
        return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, glutGet(GLUT_WINDOW_WIDTH), 0.0, glutGet(GLUT_WINDOW_HEIGHT));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // The box is drawn at the depth its text is then rasterised at; with the depth test on, the text
    // fails against the box's own depth (GL_LESS) and never shows. The overlay lies on top of the world
    // anyway, so the test is off while it is drawn and back on afterwards if it was on.
    GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);

    // A line ends at each line feed and at the last character, so a trailing line feed adds no line.
    // The first line of the greatest length is the one measured.
    int lines = 0;
    std::string longest;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\n')
            line += text[i];
        if (text[i] == '\n' || i + 1 == text.size())
        {
            ++lines;
            if (line.size() > longest.size())
                longest = line;
            line.clear();
        }
    }
    std::string measured = longest + " ";
    int w = glutBitmapLength(kFont, reinterpret_cast<const unsigned char*>(measured.c_str()));

    glColor4d(0.0, 0.0, 0.0, 0.7);
    glBegin(GL_QUADS);
    glVertex2i(x - 10, y + 10 - kLineSpacing * lines);
    glVertex2i(x + w, y + 10 - kLineSpacing * lines);
    glVertex2i(x + w, y + 20);
    glVertex2i(x - 10, y + 20);
    glEnd();

    glColor4d(1.0, 1.0, 1.0, 1.0);
    glRasterPos2d(x, y);
    for (char c : text)
    {
        if (c == '\n')
        {
            y -= kLineSpacing;
            glRasterPos2d(x, y);
        }
        else
            glutBitmapCharacter(kFont, static_cast<unsigned char>(c));
    }

    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

std::string ToString(int precision, double value)
{
    std::ostringstream stream;
    stream.setf(std::ios::fixed, std::ios::floatfield);
    stream.precision(precision);
    stream << value;
    return stream.str();
}
