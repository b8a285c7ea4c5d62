// The particle burst: start, draw and advance.
#include "engine/ParticleSystem.h"

#include "engine/GLState.h"
#include "engine/Light.h"
#include "engine/Random.h"
#include "engine/common.h"

ParticleSystem::ParticleSystem()
{
    LoadTexture("Textures\\Particle.bmp", &texture);
}

ParticleSystem::~ParticleSystem()
{
    texture = 0;
}

void ParticleSystem::Start(Vector4 origin)
{
    // With 0.5 the divisor in Draw is 500.
    slowdown = 0.5f;
    for (Particle& p : particles)
    {
        p.active = true;
        p.life = 1.0f;
        p.fade = static_cast<float>((Rand() % 100) / 1000.0 + 0.01f); // 0.010 ... 0.109
        p.color[0] = 1.0f;
        p.color[1] = 0.5f;
        p.color[2] = 0.5f;
        p.color[3] = 1.0f;
        p.position = origin;
        // x is offset by 26, y and z by 25: the burst leans towards -x. The differences go through float.
        p.velocity.x = static_cast<float>((Rand() % 50) - 26.0) * 10.0;
        // Rand() % 50 spans 0 to 49, so x speed runs from -260 to 230 and y and z from -250 to
        // 240.
        p.velocity.y = static_cast<float>((Rand() % 50) - 25.0) * 10.0;
        p.velocity.z = static_cast<float>((Rand() % 50) - 25.0) * 10.0;
    }
}

void ParticleSystem::Draw()
{
    GLState state;
    if (texture != 0)
    {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Reapplied at every draw, so a changed g_minFilter or g_magFilter reaches this texture
        // without reloading it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_magFilter);
    }
    for (Particle& p : particles)
    {
        // Every particle is inactive until the first Start.
        if (!p.active)
            continue;
        glPushMatrix();
        glTranslated(p.position.x, p.position.y, p.position.z);
        // Translating first and rotating second keeps each quad centred on its particle while it
        // turns to face the camera.
        glRotated(CameraYaw(), 0.0, 1.0, 0.0);
        glRotated(CameraPitch(), 1.0, 0.0, 0.0);
        // Alpha is life, so the particle fades in equal steps of fade per frame.
        glColor4f(p.color[0], p.color[1], p.color[2], p.life);
        // The corners (-,-), (-,+), (+,-), (+,+) give two triangles covering a unit square in the
        // quad's own x-y plane.
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2d(0.0, 0.0);
        glVertex3d(-0.5, -0.5, 0.0);
        glTexCoord2d(0.0, 1.0);
        glVertex3d(-0.5, 0.5, 0.0);
        glTexCoord2d(1.0, 0.0);
        glVertex3d(0.5, -0.5, 0.0);
        glTexCoord2d(1.0, 1.0);
        glVertex3d(0.5, 0.5, 0.0);
        glEnd();
        glPopMatrix();

        // Moved after drawing: the first frame of a burst shows every particle at the origin.
        const double divisor = static_cast<double>(slowdown) * 1000.0;
        // For example, an x speed of 230 with the divisor of 500 moves the particle 0.46 per
        // frame.
        p.position.x += p.velocity.x / divisor;
        p.position.y += p.velocity.y / divisor;
        p.position.z += p.velocity.z / divisor;
        // With fade 0.109, life goes 1, 0.891 and so on down to 0.019, so the particle is drawn
        // ten times before the tenth step takes it below zero.
        p.life = p.life - p.fade;
        // The test is strict: a life of exactly 0 is drawn once more, fully transparent.
        if (p.life < 0.0f)
            p.active = false;
    }
}
