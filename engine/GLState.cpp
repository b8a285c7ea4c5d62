// Save, additive blend and restore for billboards.
#include "engine/GLState.h"

GLState::GLState()
{
    // Read before the glBlendFunc call below overwrites them; the destructor passes these values
    // back to glBlendFunc.
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    cullFace = glIsEnabled(GL_CULL_FACE);
    lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

GLState::~GLState()
{
    // The constructor does not save this flag: the billboard code switches texturing on only after
    // constructing this object, so switching it off here undoes that.
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(blendSource, blendDestination);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (cullFace)
        glEnable(GL_CULL_FACE);
    if (lighting)
        glEnable(GL_LIGHTING);
}
