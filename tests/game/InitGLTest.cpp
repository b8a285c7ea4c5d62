// The fixed OpenGL state the program sets once at start, read back from a real context: every value
// is first set to something else, so each one shows that InitGL set it.
#include "tests/game/GameTestSupport.h"

#include <GL/gl.h>

TEST_F(GameTest, InitGLSetsTheFixedState)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glShadeModel(GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glDisable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glDisable(GL_NORMALIZE);
    glDisable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);

    InitGL();

    struct Value
    {
        const char* name;
        GLenum what;
        GLint expected;
    };
    const Value values[] = {
        {"shade model", GL_SHADE_MODEL, GL_SMOOTH},
        {"perspective correction hint", GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST},
        {"point smooth hint", GL_POINT_SMOOTH_HINT, GL_NICEST},
        {"local viewer", GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE},
        {"cull face", GL_CULL_FACE_MODE, GL_BACK},
        {"blend source", GL_BLEND_SRC, GL_SRC_ALPHA},
        {"blend destination", GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Value& value : values)
    {
        GLint actual = -1;
        glGetIntegerv(value.what, &actual);
        EXPECT_EQ(value.expected, actual) << value.name;
    }
    struct Switch
    {
        const char* name;
        GLenum what;
        bool on;
    };
    // Face culling stays off: every polygon is drawn from both sides.
    const Switch switches[] = {{"lighting", GL_LIGHTING, true},
                               {"normalize", GL_NORMALIZE, true},
                               {"depth test", GL_DEPTH_TEST, true},
                               {"blend", GL_BLEND, true},
                               {"cull face", GL_CULL_FACE, false}};
    for (const Switch& s : switches)
        EXPECT_EQ(s.on, glIsEnabled(s.what) == GL_TRUE) << s.name;

    // Cleared to opaque black and to the far depth.
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(0.0f, clear[0]);
    EXPECT_EQ(0.0f, clear[1]);
    EXPECT_EQ(0.0f, clear[2]);
    EXPECT_EQ(1.0f, clear[3]);
    unsigned char rgba[4] = {1, 1, 1, 1};
    GLfloat depth = 0.0f;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(0, rgba[0]);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(0, rgba[2]);
    EXPECT_EQ(255, rgba[3]);
    EXPECT_EQ(1.0f, depth);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    glPopAttrib();
}
