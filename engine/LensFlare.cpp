// Lens flares: sixteen additive billboards along the line from a light through the middle of the view,
// the camera-facing angles that flares and particles share, and the depth test that hides a flare.
//
// A flare must vanish when geometry hides its light, but it is drawn after the world with the depth test
// off (its squares must neither hide each other nor the world). So the light's own point is projected to
// the window and the depth buffer, which at this point holds the world of the frame, is read back at that
// one pixel: a nearer depth there means the light is hidden and nothing is drawn.
#include "engine/GLState.h"
#include "engine/Light.h"
#include "engine/ViewFrustum.h"
#include "engine/common.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <limits>

namespace
{
using ElementDrawer = void (Light::*)(float, float, float, float, float, Vector4) const;

constexpr float kAtLight = 0.0f;    // P = L
constexpr float kFullLength = 1.0f; // P = L + A * len

struct FlareElement
{
    ElementDrawer draw;
    float factor; // position along the axis, as a share of its length
    float size;   // half the edge of the square, scene units
    float r, g, b, a;
};

// Drawn in this order, which is deliberately not the order of the factors.
// clang-format off
const FlareElement kElements[] = {
    {&Light::DrawBigGlow,  kAtLight,    16.0f, 0.6f,  0.6f,  0.8f,  1.0f},
    {&Light::DrawStreaks,  kAtLight,    16.0f, 0.6f,  0.6f,  0.8f,  1.0f},
    {&Light::DrawHardGlow, kAtLight,    3.5f,  0.8f,  0.8f,  1.0f,  0.5f},
    {&Light::DrawHardGlow, 0.1f,        0.6f,  0.9f,  0.6f,  0.4f,  0.5f},
    {&Light::DrawHalo,     0.15f,       1.7f,  0.8f,  0.5f,  0.6f,  0.5f},
    {&Light::DrawHalo,     0.175f,      0.83f, 0.9f,  0.2f,  0.1f,  0.5f},
    {&Light::DrawHalo,     0.285f,      1.6f,  0.7f,  0.7f,  0.4f,  0.5f},
    {&Light::DrawHardGlow, 0.2755f,     0.8f,  0.9f,  0.9f,  0.2f,  0.5f},
    {&Light::DrawHardGlow, 0.4775f,     1.0f,  0.93f, 0.82f, 0.73f, 0.5f},
    {&Light::DrawHalo,     0.49f,       1.4f,  0.7f,  0.6f,  0.5f,  0.5f},
    {&Light::DrawHardGlow, 0.65f,       1.8f,  0.7f,  0.8f,  0.3f,  0.5f},
    {&Light::DrawHardGlow, 0.63f,       1.4f,  0.4f,  0.3f,  0.2f,  0.5f},
    {&Light::DrawHalo,     0.8f,        1.4f,  0.7f,  0.5f,  0.5f,  0.5f},
    {&Light::DrawHardGlow, 0.7825f,     0.6f,  0.8f,  0.5f,  0.1f,  0.5f},
    {&Light::DrawHalo,     kFullLength, 1.7f,  0.5f,  0.5f,  0.7f,  0.5f},
    {&Light::DrawHardGlow, 0.975f,      2.0f,  0.4f,  0.1f,  0.9f,  0.5f},
};
// clang-format on

// Angle in degrees between two vectors of the given dot product and lengths; 0 when either has no length.
double AngleDegrees(double dot, double lengths)
{
    return lengths > 0.0 ? std::acos(dot / lengths) * 180.0 / PI : 0.0;
}
} // namespace

void Light::DrawLensFlare() const
{
    if (type == kDirectional)
        return;
    const Vector4 light(position[0], position[1], position[2], 1.0);
    if (!g_frustum.ContainsPoint(light))
        return;
    const float distance = static_cast<float>((g_frustum.eye - light).Length3());
    // The point of the view axis at the light's distance: the flare runs from the light towards it.
    const Vector4 onAxis = g_frustum.eye + g_frustum.forward * distance;
    Vector4 axis = onAxis - light;
    const float length = static_cast<float>(axis.Length3());
    axis.Normalize3();
    if (IsOccluded(light))
        return;

    GLState state;
    glEnable(GL_TEXTURE_2D);
    for (const FlareElement& e : kElements)
    {
        Vector4 at = light;
        if (e.factor == kFullLength)
            at = light + axis * length;
        else if (e.factor != kAtLight)
            at = light + axis * (static_cast<double>(length) * static_cast<double>(e.factor));
        (this->*e.draw)(e.size, e.r, e.g, e.b, e.a, at);
    }
}

void Light::DrawHalo(float size, float r, float g, float b, float a, Vector4 position) const
{
    DrawElement(haloTexture, size, r, g, b, a, position);
}

void Light::DrawHardGlow(float size, float r, float g, float b, float a, Vector4 position) const
{
    DrawElement(hardGlowTexture, size, r, g, b, a, position);
}

void Light::DrawBigGlow(float size, float r, float g, float b, float a, Vector4 position) const
{
    DrawElement(bigGlowTexture, size, r, g, b, a, position);
}

void Light::DrawStreaks(float size, float r, float g, float b, float a, Vector4 position) const
{
    DrawElement(streaksTexture, size, r, g, b, a, position);
}

void Light::DrawElement(GLuint elementTexture, float size, float r, float g, float b, float a,
                        const Vector4& at) const
{
    glPushMatrix();
    glTranslatef(static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    glRotated(CameraYaw(), 0.0, 1.0, 0.0);
    glRotated(CameraPitch(), 1.0, 0.0, 0.0);
    glBindTexture(GL_TEXTURE_2D, elementTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_magFilter);
    const GLfloat colour[4] = {r, g, b, a};
    glColor4fv(colour);
    const double s = size;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3d(-s, -s, 0.0);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3d(-s, s, 0.0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3d(s, -s, 0.0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3d(s, s, 0.0);
    glEnd();
    glPopMatrix();
}

double CameraYaw()
{
    const Vector4& forward = g_frustum.forward;
    Vector2 heading(forward.x, forward.z);
    if (heading.Length() == 0.0)
    {
        // Looking straight down (the map view) or up, forward has no heading of its own. The camera's up
        // vector then lies where forward would lean, or opposite it when looking up, and turning by its
        // heading keeps the billboard's y axis along the camera's up, as in every other view.
        const Vector4& up = g_frustum.up;
        heading = forward.y > 0.0 ? Vector2(-up.x, -up.z) : Vector2(up.x, up.z);
    }
    const Vector2 xAxis(1.0, 0.0);
    double theta = AngleDegrees(heading.Dot(xAxis), heading.Length() * xAxis.Length());
    if (heading.y > 0.0)
        theta = -theta;
    return theta + 90.0;
}

double CameraPitch()
{
    const Vector4& up = g_frustum.up;
    const Vector4 yAxis(0.0, 1.0, 0.0, 0.0);
    double phi = AngleDegrees(up.Dot3(yAxis), up.Length3() * yAxis.Length3());
    if (g_frustum.forward.y > 0.0)
        phi = -phi; // looking upward
    return phi;
}

bool IsOccluded(Vector4 point)
{
    GLint viewport[4];
    GLdouble modelview[16];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble wx = std::numeric_limits<double>::quiet_NaN();
    GLdouble wy = wx;
    GLdouble wz = wx;
    const GLint projected =
        gluProject(point.x, point.y, point.z, modelview, projection, viewport, &wx, &wy, &wz);
    // Depth outside the window is undefined, and a point in the eye's plane has no window position: such
    // a light counts as hidden and no pixel is read. Written so that NaN lands here too.
    const bool inWindow = wx >= viewport[0] && wx < viewport[0] + viewport[2] && wy >= viewport[1] &&
                          wy < viewport[1] + viewport[3];
    if (projected != GL_TRUE || !inWindow)
        return true;
    GLfloat depth = 1.0f;
    glReadPixels(static_cast<GLint>(wx), static_cast<GLint>(wy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth < wz; // equal depths count as visible
}
