// The temporary state of additive billboards (lens flares, particle bursts): one save, switch and
// restore sequence, so both put back exactly what they changed.
#pragma once

#include <GL/gl.h>

// While alive: depth test, face culling and lighting off, blend factors (source alpha, one). GL_BLEND
// itself is never touched: whether the billboards blend follows the blending setting.
class GLState
{
public:
    // Reads GL_BLEND_SRC, GL_BLEND_DST, then whether GL_DEPTH_TEST, GL_CULL_FACE and GL_LIGHTING are on;
    // switches the three off and sets the additive blend.
    GLState();
    // Switches GL_TEXTURE_2D off whatever it was, puts the blend factors back and switches on again each of
    // GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING that was on, in that order.
    ~GLState();
    GLState(const GLState&) = delete;
    GLState& operator=(const GLState&) = delete;

private:
    GLint blendSource = GL_ONE;
    GLint blendDestination = GL_ZERO;
    GLboolean depthTest = GL_FALSE;
    GLboolean cullFace = GL_FALSE;
    GLboolean lighting = GL_FALSE;
};
