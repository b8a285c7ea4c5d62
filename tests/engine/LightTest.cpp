/*
 * Tests how Light objects configure fixed-function GL lights, reading each parameter back through
 * glGetLightfv. Each test gets a fresh 16x16 context from the fixture, with the camera looking
 * down -Z and the modelview then reset to identity. A test first poisons a GL light with values a
 * Light never holds, then calls Apply, so both the parameters written and the ones left alone show
 * in the read-back. Other tests cover the defaults of a new Light, the flare textures shared
 * between lights, light-name bounds, and lights kept by the imported-light store.
 */
#include "engine/Light.h"

#include "tests/engine/BillboardTestSupport.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <array>
#include <gtest/gtest.h>

namespace
{
using Values = std::array<float, 4>;

// Reads one light parameter into four floats prefilled with -1, so components GL does not write
// stay -1; GL_SPOT_DIRECTION writes three, leaving the fourth at -1.
Values GetLight(GLenum light, GLenum pname)
{
    Values v{-1, -1, -1, -1};
    glGetLightfv(light, pname, v.data());
    return v;
}

class LightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(ctx);
        ASSERT_TRUE(folder.Ok());
        // A camera that looks away from every light below, so no flare draws into these tests.
        SetCamera(Vector4(0, 0, 0, 1), Vector4(0, 0, -1, 1), Vector4(0, 1, 0, 0));
        // GL transforms GL_POSITION by the modelview current at Apply, so identity here makes the
        // read-back equal the Light's own position.
        glLoadIdentity(); // positions below are read back in eye space = world space
    }

    GLContext ctx{16, 16, GLContext::Objects::SharedWithLaterContexts};
    TextureFolder folder;
};

// Marks a GL light with values no Light holds, so what Apply leaves alone shows.
void Poison(GLenum light)
{
    const float spotDirection[3] = {0.5f, 0.25f, 0.125f};
    // Constant 3, linear 4 and quadratic 5 differ from a new Light's 1, 0 and 0, so a parameter
    // Apply skips reads back as poisoned.
    glLightf(light, GL_CONSTANT_ATTENUATION, 3);
    glLightf(light, GL_LINEAR_ATTENUATION, 4);
    glLightf(light, GL_QUADRATIC_ATTENUATION, 5);
    glLightfv(light, GL_SPOT_DIRECTION, spotDirection);
    glLightf(light, GL_SPOT_EXPONENT, 6);
    glLightf(light, GL_SPOT_CUTOFF, 45);
    glDisable(light);
}
} // namespace

TEST_F(LightTest, NewLightIsWhiteDirectionalWithSharedFlareTextures)
{
    Light a(0, 100, 10);
    ASSERT_CACHED_TEXTURE_LIVES(a.haloTexture);
    Light b(1, 2, 3);
    EXPECT_EQ(Light::kDirectional, a.type);
    // A w of 0 marks the constructor's position as a direction, matching the directional default
    // type.
    EXPECT_EQ((Values{0, 100, 10, 0}), (Values{a.position[0], a.position[1], a.position[2], a.position[3]}));
    EXPECT_EQ((Values{0, 0, 0, 1}), (Values{a.ambient[0], a.ambient[1], a.ambient[2], a.ambient[3]}));
    EXPECT_EQ((Values{1, 1, 1, 1}), (Values{a.diffuse[0], a.diffuse[1], a.diffuse[2], a.diffuse[3]}));
    EXPECT_EQ((Values{1, 1, 1, 1}), (Values{a.specular[0], a.specular[1], a.specular[2], a.specular[3]}));
    EXPECT_EQ(1.0f, a.constantAttenuation);
    EXPECT_EQ(0.0f, a.linearAttenuation);
    EXPECT_EQ(0.0f, a.quadraticAttenuation);
    // spotDirection holds only three components, so the fourth is compared as a literal 0.
    EXPECT_EQ((Values{0, 0, -1, 0}), (Values{a.spotDirection[0], a.spotDirection[1], a.spotDirection[2], 0}));
    EXPECT_EQ(0.0f, a.spotExponent);
    EXPECT_EQ(180.0f, a.spotCutoff);

    const GLuint texturesA[4] = {a.haloTexture, a.bigGlowTexture, a.hardGlowTexture, a.streaksTexture};
    const GLuint texturesB[4] = {b.haloTexture, b.bigGlowTexture, b.hardGlowTexture, b.streaksTexture};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(glIsTexture(texturesA[i]));
        // Equal names across two Lights, yet distinct among the four of one light, mean each image
        // is loaded once and shared.
        EXPECT_EQ(texturesA[i], texturesB[i]); // loaded once, through the lights' cache
        for (int j = 0; j < i; ++j)
            EXPECT_NE(texturesA[i], texturesA[j]);
    }
}

// Apply sets exactly the parameters of the light's type and switches the GL light on.
TEST_F(LightTest, ApplySetsExactlyTheParametersOfItsType)
{
    struct Row
    {
        const char* name;
        int type;
        float w;
        bool attenuation;
        bool spot;
    };
    const Row rows[] = {
        {"directional", Light::kDirectional, 0, false, false},
        {"point", Light::kPoint, 1, true, false},
        {"spot", Light::kSpot, 1, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Light light(0, 0, 1);
        light.type = row.type;
        // Positions behind the camera: no flare for any type.
        light.position[0] = 3;
        light.position[1] = 4;
        light.position[2] = 5;
        light.position[3] = row.w;
        light.ambient[0] = 0.25f;
        light.diffuse[1] = 0.5f;
        light.specular[2] = 0.75f;
        light.linearAttenuation = 0.125f;
        light.spotExponent = 2;
        light.spotCutoff = 30;
        Poison(GL_LIGHT3);

        light.Apply(GL_LIGHT3);

        EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
        EXPECT_EQ((Values{3, 4, 5, row.w}), GetLight(GL_LIGHT3, GL_POSITION));
        EXPECT_EQ((Values{0.25f, 0, 0, 1}), GetLight(GL_LIGHT3, GL_AMBIENT));
        EXPECT_EQ((Values{1, 0.5f, 1, 1}), GetLight(GL_LIGHT3, GL_DIFFUSE));
        EXPECT_EQ((Values{1, 1, 0.75f, 1}), GetLight(GL_LIGHT3, GL_SPECULAR));
        const float constant = GetLight(GL_LIGHT3, GL_CONSTANT_ATTENUATION)[0];
        const float linear = GetLight(GL_LIGHT3, GL_LINEAR_ATTENUATION)[0];
        const float quadratic = GetLight(GL_LIGHT3, GL_QUADRATIC_ATTENUATION)[0];
        // Point and spot lights send the Light's attenuation (constant 1 by default, linear 0.125
        // set above, quadratic 0); a directional light leaves the poisoned 3, 4 and 5 in place.
        EXPECT_EQ(row.attenuation ? 1.0f : 3.0f, constant);
        EXPECT_EQ(row.attenuation ? 0.125f : 4.0f, linear);
        EXPECT_EQ(row.attenuation ? 0.0f : 5.0f, quadratic);
        const Values direction = GetLight(GL_LIGHT3, GL_SPOT_DIRECTION);
        // The fourth component is GetLight's -1, since GL returns a three-component spot
        // direction.
        const Values expectedDirection = row.spot ? Values{0, 0, -1, -1} : Values{0.5f, 0.25f, 0.125f, -1};
        EXPECT_EQ(expectedDirection, direction);
        EXPECT_EQ(row.spot ? 2.0f : 6.0f, GetLight(GL_LIGHT3, GL_SPOT_EXPONENT)[0]);
        EXPECT_EQ(row.spot ? 30.0f : 45.0f, GetLight(GL_LIGHT3, GL_SPOT_CUTOFF)[0]);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
}

// The position is taken through the modelview matrix current at Apply, as GL does for GL_POSITION.
TEST_F(LightTest, PositionIsTakenThroughTheCurrentModelview)
{
    Light light(1, 2, 3);
    glTranslatef(10, 0, 0);
    light.Apply(GL_LIGHT0);
    // With w = 0 the translation of 10 along x does not apply, so (1, 2, 3, 0) reads back
    // unchanged.
    EXPECT_EQ((Values{1, 2, 3, 0}), GetLight(GL_LIGHT0, GL_POSITION)); // a direction: not moved
    light.position[3] = 1;
    light.type = Light::kPoint;
    light.Apply(GL_LIGHT0);
    // With w = 1 the same translation moves (1, 2, 3) to (11, 2, 3).
    EXPECT_EQ((Values{11, 2, 3, 1}), GetLight(GL_LIGHT0, GL_POSITION));
}

// GL_LIGHT7 works like any other; a name outside GL_LIGHT0..GL_LIGHT7 changes nothing at all.
TEST_F(LightTest, OnlyTheEightLightNamesAreAccepted)
{
    Light light(0, 0, 1);
    light.type = Light::kPoint;
    light.position[2] = 7;
    light.position[3] = 1;
    light.Apply(GL_LIGHT7);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
    EXPECT_EQ((Values{0, 0, 7, 1}), GetLight(GL_LIGHT7, GL_POSITION));

    // The names just below GL_LIGHT0 and just above GL_LIGHT7, an unrelated enable cap, and 0.
    for (GLenum name : {GLenum(GL_LIGHT0 - 1), GLenum(GL_LIGHT7 + 1), GLenum(GL_LIGHTING), GLenum(0)})
    {
        SCOPED_TRACE(name);
        // Only GL_LIGHT0..GL_LIGHT6 are poisoned, because GL_LIGHT7 was switched on by the valid
        // call above.
        for (GLenum l = GL_LIGHT0; l <= GL_LIGHT6; ++l)
            Poison(l);
        const BillboardState before = BillboardState::Read();
        light.Apply(name);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()); // no GL call was made with the bad name
        for (GLenum l = GL_LIGHT0; l <= GL_LIGHT6; ++l)
        {
            EXPECT_FALSE(glIsEnabled(l));
            EXPECT_EQ(3.0f, GetLight(l, GL_CONSTANT_ATTENUATION)[0]);
        }
        const BillboardState after = BillboardState::Read();
        // Only texturing and lighting are compared, as a rejected name must not reach the flare or
        // switch any state.
        EXPECT_EQ(before.texture2D, after.texture2D);
        EXPECT_EQ(before.lighting, after.lighting);
    }
}

TEST_F(LightTest, ImportedLightsAreKeptByTheStore)
{
    Light* first = CreateImportedLight(0, 0, 1);
    Light* second = CreateImportedLight(4, 5, 6);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(first, second);
    // An imported light starts with the constructor's defaults, so it is directional, and its
    // position is the given (4, 5, 6).
    EXPECT_EQ(Light::kDirectional, second->type);
    EXPECT_EQ(6.0f, second->position[2]);
    EXPECT_EQ(first->haloTexture, second->haloTexture);
    // g_lights only observes: emptying it leaves the lights usable.
    g_lights.push_back(first);
    g_lights.push_back(second);
    g_lights.clear();
    second->Apply(GL_LIGHT1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
}
