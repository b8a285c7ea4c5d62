// A one-shot burst of 100 additive, camera-facing particles that fly out from one point and fade. It
// advances once per drawn frame, not by elapsed time.
#pragma once

#include "engine/Vector.h"

#include <GL/gl.h>

struct Particle
{
    bool active = false;
    float life = 0.0f; // 1 at the start, the alpha it is drawn with; below 0 ends the particle
    float fade = 0.0f; // taken from life in every drawn frame
    Vector4 position;
    Vector4 velocity; // one drawn frame moves the particle by velocity / (slowdown * 1000)
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class ParticleSystem
{
public:
    static constexpr int kParticleCount = 100;

    // All particles inactive; loads "Textures\Particle.bmp" through the particles' texture cache.
    ParticleSystem();
    // The texture stays with the cache.
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // (Re)starts every particle at origin, also those still in flight. Draws four values from Rand() per
    // particle, in the order fade, velocity x, y, z.
    void Start(Vector4 origin);

    // Draws the active particles around the current modelview matrix, then moves and fades each of them
    // by one frame. Restores what it switched; GL_TEXTURE_2D ends off.
    void Draw();

    float slowdown = 0.0f; // written by Start and read only for active particles
    Particle particles[kParticleCount];
    GLuint texture = 0;
};
