#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

// The offscreen context really draws: a cleared colour reads back.
TEST(GLContextTest, ClearColourReadsBack)
{
    GLContext ctx(8, 8);
    REQUIRE_GL(ctx);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}
