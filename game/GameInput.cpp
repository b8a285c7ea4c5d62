// Keys: 'w', 'e' and 'm' are held-key flags the update pass and the camera read every frame; 'a' and
// 'd' turn the sheep at once; ESC ends the program; the function keys switch render settings at once
// and report each change in the message area.
#include "engine/common.h"
#include "game/DynamicSheep.h"
#include "game/Game.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace
{
constexpr unsigned char kEscape = 27;

std::string FilterName(GLint filter)
{
    return filter == GL_NEAREST ? "NEAREST NEIGHBOUR" : "BILINEAR";
}

GLint OtherFilter(GLint filter)
{
    return filter == GL_NEAREST ? GL_LINEAR : GL_NEAREST;
}
} // namespace

void Game::KeyDown(unsigned char key)
{
    switch (key)
    {
        case kEscape:
            std::exit(0);
        case 'a':
            sheep->Turn(0);
            break;
        case 'd':
            sheep->SetAngle(sheep->GetAngle() + 90.0);
            break;
        case 'e':
            mineKeyHeld = true;
            break;
        case 'm':
            mapViewKeyHeld = true;
            break;
        case 'w':
            walkKeyHeld = true;
            break;
        default:
            break;
    }
}

void Game::KeyUp(unsigned char key)
{
    // A key-up reported as 'W' (Shift pressed meanwhile) leaves the walk key held.
    switch (key)
    {
        case 'w':
            walkKeyHeld = false;
            break;
        case 'e':
            mineKeyHeld = false;
            break;
        case 'm':
            mapViewKeyHeld = false;
            break;
        default:
            break;
    }
}

void Game::SpecialKeyDown(int key)
{
    switch (key)
    {
        case GLUT_KEY_F2:
            showFps = !showFps;
            break;
        case GLUT_KEY_F3:
            g_wireframe = !g_wireframe;
            glPolygonMode(GL_FRONT_AND_BACK, g_wireframe ? GL_LINE : GL_FILL);
            ShowMessage(g_wireframe ? "Wireframe Mode" : "Polygon Mode");
            break;
        case GLUT_KEY_F4:
            g_minFilter = OtherFilter(g_minFilter);
            g_magFilter = OtherFilter(g_magFilter);
            ShowMessage("TEXTURE_MIN_FILTER changed to " + FilterName(g_minFilter));
            ShowMessage("TEXTURE_MAG_FILTER changed to " + FilterName(g_magFilter));
            break;
        case GLUT_KEY_F8:
            g_frustumCulling = !g_frustumCulling;
            ShowMessage(g_frustumCulling ? "View Frustum Culling enabled" : "View Frustum Culling disabled");
            break;
        case GLUT_KEY_F9:
            g_blendingOff = !g_blendingOff;
            if (g_blendingOff)
                glDisable(GL_BLEND);
            else
                glEnable(GL_BLEND);
            ShowMessage(g_blendingOff ? "Blending disabled" : "Blending enabled");
            break;
        default:
            break;
    }
}
