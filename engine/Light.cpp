// Lights: construction with the flare textures, Apply, the global list and the store of imported lights.
#include "engine/Light.h"

#include "engine/common.h"

#include <memory>
#include <vector>

std::deque<Light*> g_lights;

namespace
{
// Declared after g_lights, so destroyed before it: both go only at process exit.
std::vector<std::unique_ptr<Light>> g_importedLights;
} // namespace

// Position starts with w = 0 to match the default kDirectional type; changing type alone leaves w
// at 0, so GL still treats the light as directional until position[3] is set to 1.
Light::Light(float x, float y, float z)
    : position{x, y, z, 0.0f}
{
    LoadTexture("Textures\\Halo3.bmp", &haloTexture);
    LoadTexture("Textures\\BigGlow3.bmp", &bigGlowTexture);
    LoadTexture("Textures\\HardGlow2.bmp", &hardGlowTexture);
    LoadTexture("Textures\\Streaks4.bmp", &streaksTexture);
}

Light::~Light()
{
    // Only the names are forgotten: every light holds the same four cached names, so deleting them
    // here would take them from every other light too.
    haloTexture = 0;
    bigGlowTexture = 0;
    hardGlowTexture = 0;
    streaksTexture = 0;
}

void Light::Apply(GLenum lightName)
{
    // The range test works because GL_LIGHT0 to GL_LIGHT7 are consecutive enum values.
    if (lightName < GL_LIGHT0 || lightName > GL_LIGHT7)
        return;
    // GL transforms GL_POSITION by the modelview matrix current at this call, so the camera has to
    // be set before Apply.
    glLightfv(lightName, GL_POSITION, position);
    glLightfv(lightName, GL_AMBIENT, ambient);
    glLightfv(lightName, GL_DIFFUSE, diffuse);
    glLightfv(lightName, GL_SPECULAR, specular);
    // GL ignores attenuation for a directional light, so it is not sent.
    if (type != kDirectional)
    {
        glLightf(lightName, GL_CONSTANT_ATTENUATION, constantAttenuation);
        glLightf(lightName, GL_LINEAR_ATTENUATION, linearAttenuation);
        glLightf(lightName, GL_QUADRATIC_ATTENUATION, quadraticAttenuation);
    }
    if (type == kSpot)
    {
        glLightfv(lightName, GL_SPOT_DIRECTION, spotDirection);
        glLightf(lightName, GL_SPOT_EXPONENT, spotExponent);
        glLightf(lightName, GL_SPOT_CUTOFF, spotCutoff);
    }
    glEnable(lightName);
    DrawLensFlare();
}

Light* CreateImportedLight(float x, float y, float z)
{
    // A reallocation moves only the unique_ptrs, so pointers returned earlier stay valid.
    g_importedLights.push_back(std::make_unique<Light>(x, y, z));
    return g_importedLights.back().get();
}
