#include "engine/ParticleSystem.h"

#include "engine/Random.h"
#include "engine/common.h"
#include "tests/engine/BillboardTestSupport.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace
{
constexpr int kSize = 64;

// An independent copy of the generator's rule, to replay what a start must have drawn.
class ReferenceGenerator
{
public:
    explicit ReferenceGenerator(std::uint32_t state_)
        : state(state_)
    {
    }
    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
    std::uint32_t state;
};

// The camera 10 in front of the origin looking at it.
class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(ctx);
        ASSERT_TRUE(folder.Ok());
        burst = std::make_unique<ParticleSystem>();
        ASSERT_CACHED_TEXTURE_LIVES(burst->texture);
        SetCamera(Vector4(0, 0, 10, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        g_minFilter = GL_LINEAR;
        g_magFilter = GL_LINEAR;
    }

    int ActiveCount() const
    {
        int n = 0;
        for (const Particle& p : burst->particles)
            n += p.active ? 1 : 0;
        return n;
    }

    GLContext ctx{kSize, kSize, GLContext::Objects::SharedWithLaterContexts};
    TextureFolder folder;
    std::unique_ptr<ParticleSystem> burst;
};
} // namespace

TEST_F(ParticleSystemTest, NewSystemIsIdle)
{
    EXPECT_EQ(0, ActiveCount());
    for (const Particle& p : burst->particles)
    {
        EXPECT_EQ(0.0f, p.life);
        EXPECT_EQ(0.0f, p.fade);
        EXPECT_EQ(0.0, p.position.x + p.position.y + p.position.z + p.position.w);
        EXPECT_EQ(0.0, p.velocity.x + p.velocity.y + p.velocity.z + p.velocity.w);
        EXPECT_EQ(1.0f, p.color[3]);
    }
    ParticleSystem second;
    EXPECT_EQ(burst->texture, second.texture); // uploaded once, through the particles' cache
}

// A start sets all 100 particles going at the origin; each particle draws fade, then x, y and z of its
// velocity from the generator, 400 values in all and nothing else.
TEST_F(ParticleSystemTest, StartDrawsFromTheGeneratorInOrder)
{
    const std::uint32_t seed = 0x1234567u;
    SetRandState(seed);
    for (Particle& p : burst->particles)
        p.velocity.w = 5; // a start leaves w alone
    const Vector4 origin(1.5, -2, 3, 1);
    burst->Start(origin);

    ReferenceGenerator reference(seed);
    EXPECT_EQ(0.5f, burst->slowdown);
    for (int i = 0; i < ParticleSystem::kParticleCount; ++i)
    {
        SCOPED_TRACE(i);
        const Particle& p = burst->particles[i];
        EXPECT_TRUE(p.active);
        EXPECT_EQ(1.0f, p.life);
        EXPECT_EQ(static_cast<float>((reference.Next() % 100) / 1000.0 + 0.01f), p.fade);
        EXPECT_EQ(((reference.Next() % 50) - 26) * 10.0, p.velocity.x);
        EXPECT_EQ(((reference.Next() % 50) - 25) * 10.0, p.velocity.y);
        EXPECT_EQ(((reference.Next() % 50) - 25) * 10.0, p.velocity.z);
        EXPECT_EQ(5.0, p.velocity.w);
        EXPECT_EQ(origin.x, p.position.x);
        EXPECT_EQ(origin.y, p.position.y);
        EXPECT_EQ(origin.z, p.position.z);
        EXPECT_EQ(origin.w, p.position.w);
        EXPECT_EQ(1.0f, p.color[0]);
        EXPECT_EQ(0.5f, p.color[1]);
        EXPECT_EQ(0.5f, p.color[2]);
        EXPECT_EQ(1.0f, p.color[3]);
    }
    EXPECT_EQ(reference.state, GetRandState());
}

// Every drawn frame takes the particle's own fade from its life; it is drawn while its life is not
// below 0, so a life of exactly 0 is drawn once more with alpha 0.
TEST_F(ParticleSystemTest, EachParticleFadesAtItsOwnRate)
{
    struct Row
    {
        float fade;
        int frames;
    };
    const Row rows[] = {{0.01f, 101}, {0.109f, 10}, {0.5f, 3}, {1.0f, 2}, {2.0f, 1}};
    burst->Start(Vector4(0, 0, 0, 1));
    const int rowCount = static_cast<int>(sizeof(rows) / sizeof(rows[0]));
    for (int i = 0; i < ParticleSystem::kParticleCount; ++i)
        burst->particles[i].fade = rows[i % rowCount].fade;
    int drawn[ParticleSystem::kParticleCount] = {};
    for (int frame = 0; frame < 200 && ActiveCount() > 0; ++frame)
    {
        for (int i = 0; i < ParticleSystem::kParticleCount; ++i)
            drawn[i] += burst->particles[i].active ? 1 : 0;
        burst->Draw();
    }
    EXPECT_EQ(0, ActiveCount());
    for (int i = 0; i < ParticleSystem::kParticleCount; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "particle " << i << " fade " << rows[i % rowCount].fade);
        EXPECT_EQ(rows[i % rowCount].frames, drawn[i]);
    }
}

// The first frame after a start shows every particle at the origin at full alpha, and only then moves
// each by velocity / 500.
TEST_F(ParticleSystemTest, DrawnAtTheOriginThenMoved)
{
    // Seen from 2 away a particle covers the middle 16 by 16 pixels; one frame's move of up to half a
    // unit would carry a particle drawn after moving well outside them.
    SetCamera(Vector4(0, 0, 2, 1), Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0));
    const Vector4 origin(0, 0, 0, 1);
    burst->Start(origin);
    burst->Draw();
    const std::vector<unsigned char> pixels = ReadColour(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const unsigned char* p = &pixels[(y * kSize + x) * 4];
            const bool inside = std::abs(x + 0.5 - kSize / 2) < 7 && std::abs(y + 0.5 - kSize / 2) < 7;
            const bool outside = std::abs(x + 0.5 - kSize / 2) > 9 || std::abs(y + 0.5 - kSize / 2) > 9;
            // Colour (1, 0.5, 0.5) at alpha 1 added a hundred times over.
            if (inside)
            {
                ASSERT_EQ(765, p[0] + p[1] + p[2]) << x << ", " << y;
            }
            if (outside)
            {
                ASSERT_EQ(0, p[0] + p[1] + p[2]) << x << ", " << y;
            }
        }
    for (const Particle& p : burst->particles)
    {
        EXPECT_DOUBLE_EQ(origin.x + p.velocity.x / 500.0, p.position.x);
        EXPECT_DOUBLE_EQ(origin.y + p.velocity.y / 500.0, p.position.y);
        EXPECT_DOUBLE_EQ(origin.z + p.velocity.z / 500.0, p.position.z);
        EXPECT_EQ(origin.w, p.position.w);
        EXPECT_EQ(1.0f - p.fade, p.life);
    }
}

// One particle with a known fade, drawn alone: its alpha is its life, so one additive square of red 1 at
// alpha 1 - fade shows red at that level.
TEST_F(ParticleSystemTest, AlphaIsTheLife)
{
    burst->Start(Vector4(0, 0, 0, 1));
    for (int i = 1; i < ParticleSystem::kParticleCount; ++i)
        burst->particles[i].active = false;
    burst->particles[0].life = 0.5f;
    burst->Draw();
    unsigned char rgba[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_NEAR(128, rgba[0], 1);
    EXPECT_NEAR(64, rgba[1], 1);
    EXPECT_NEAR(64, rgba[2], 1);
}

// Before any start nothing is drawn or moved; the state is put back, GL_TEXTURE_2D ends off and the
// particle texture stays bound, with the filters of the settings.
TEST_F(ParticleSystemTest, DrawingIdleRestoresState)
{
    for (const BillboardState& start : StartingStates())
    {
        SCOPED_TRACE(start.blendSource);
        for (GLint filter : {GL_NEAREST, GL_LINEAR})
        {
            start.Apply();
            g_minFilter = filter;
            g_magFilter = filter;
            burst->Draw();
            ExpectRestored(start, BillboardState::Read());
            GLint bound = 0, minFilter = 0, magFilter = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(GLint(burst->texture), bound);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
            EXPECT_EQ(filter, minFilter);
            EXPECT_EQ(filter, magFilter);
        }
    }
    for (unsigned char v : ReadColour(kSize, kSize))
        EXPECT_EQ(0, v);
    for (const Particle& p : burst->particles)
        EXPECT_EQ(0.0, p.position.x);
}

// A running burst restores the same state, and a new start restarts every particle at the new origin.
TEST_F(ParticleSystemTest, RestartDuringABurst)
{
    burst->Start(Vector4(0, 0, 0, 1));
    for (const BillboardState& start : StartingStates())
    {
        start.Apply();
        burst->Draw();
        ExpectRestored(start, BillboardState::Read());
    }
    burst->particles[7].active = false;
    const Vector4 origin(4, 5, 6, 1);
    burst->Start(origin);
    EXPECT_EQ(ParticleSystem::kParticleCount, ActiveCount());
    for (const Particle& p : burst->particles)
    {
        EXPECT_EQ(1.0f, p.life);
        EXPECT_EQ(4.0, p.position.x);
    }
}

// A particle shows its image upright and unmirrored: u runs towards the camera's left, v up.
TEST(ParticleBillboardTest, ImageRunsLeftAndUpOnTheScreen)
{
    GLContext ctx(128, 128, GLContext::Objects::SharedWithLaterContexts);
    REQUIRE_GL(ctx);
    TextureFolder folder;
    ASSERT_TRUE(folder.Ok());
    ParticleSystem burst;
    const GLuint texture = QuadrantTexture::Make();
    burst.texture = texture;
    g_minFilter = GL_NEAREST;
    g_magFilter = GL_NEAREST;
    const Vector4 origin(-2, 0.5, 4, 1);
    for (const BillboardView& view : BillboardViews(origin, 1.5))
    {
        SCOPED_TRACE(view.name);
        SetCamera(view.eye, view.center, view.up);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        burst.Start(origin);
        for (int i = 1; i < ParticleSystem::kParticleCount; ++i)
            burst.particles[i].active = false;
        burst.Draw();
        // Colour (1, 0.5, 0.5) at alpha 1 keeps every channel the texel has.
        ExpectQuadrants(origin, 0.25);
    }
    glDeleteTextures(1, &texture);
    g_minFilter = GL_LINEAR;
    g_magFilter = GL_LINEAR;
}
