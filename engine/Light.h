// An OpenGL light with its lens flare, the global list of lights to apply, and the store that owns the
// lights made by model imports.
#pragma once

#include "engine/Vector.h"

#include <GL/gl.h>

#include <deque>

class Light
{
public:
    // Type codes as FBX files give them.
    static constexpr int kPoint = 0;
    static constexpr int kDirectional = 1;
    static constexpr int kSpot = 2;

    // A white, unattenuated directional light shining from (x, y, z). Loads the four flare images through
    // the lights' texture cache, so every light after the first shares the same four texture names.
    Light(float x, float y, float z);
    // The textures stay with the cache; nothing is released.
    ~Light();
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    // Sets GL light lightName (GL_LIGHT0..GL_LIGHT7; any other name changes nothing) from this light,
    // switches it on and draws the lens flare. Sets only what the type uses: a directional light keeps the
    // attenuation an earlier light left on the same GL light, a non-spot light its spot values.
    void Apply(GLenum lightName);

    // Sixteen additive billboards from the light towards the middle of the view, for a point or spot
    // light inside the view box that nothing nearer hides. Restores what it switched; GL_TEXTURE_2D ends off.
    void DrawLensFlare() const;

    // One flare element: a square of half-size size, tinted, facing the camera, centred at position.
    void DrawHalo(float size, float r, float g, float b, float a, Vector4 position) const;
    void DrawHardGlow(float size, float r, float g, float b, float a, Vector4 position) const;
    void DrawBigGlow(float size, float r, float g, float b, float a, Vector4 position) const;
    void DrawStreaks(float size, float r, float g, float b, float a, Vector4 position) const;

    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    float spotDirection[3] = {0.0f, 0.0f, -1.0f};
    float spotExponent = 0.0f;
    float spotCutoff = 180.0f; // a spot light with the defaults lights like a point light
    GLuint haloTexture = 0;
    GLuint bigGlowTexture = 0;
    GLuint hardGlowTexture = 0;
    GLuint streaksTexture = 0;
    int type = kDirectional;
    // x, y, z and the w that GL_POSITION reads: 0 shines from the direction (x, y, z), 1 from the point.
    float position[4];

private:
    void DrawElement(GLuint elementTexture, float size, float r, float g, float b, float a,
                     const Vector4& at) const;
};

// The lights to apply, in import order; entries 0..6 go to GL_LIGHT0..GL_LIGHT6 each frame. Not owning:
// emptying it releases nothing.
extern std::deque<Light*> g_lights;

// A new Light(x, y, z) that this module keeps until the program ends: g_lights only observes and is
// emptied without releasing anything, so imported lights need an owner that outlives every list entry.
Light* CreateImportedLight(float x, float y, float z);

// The billboard rotations: glRotated(CameraYaw(), 0, 1, 0) then glRotated(CameraPitch(), 1, 0, 0) turn the
// x-y plane to face the camera of g_frustum (y along the camera's up). Degrees; never NaN.
double CameraYaw();
double CameraPitch();

// True when the depth buffer holds something strictly nearer than point at the point's window position,
// and when that position lies outside the viewport (nothing is read there).
bool IsOccluded(Vector4 point);
