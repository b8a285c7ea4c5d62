// Drawing of model trees: per-node view-frustum culling and the immediate-mode mesh.
#include "engine/ModelNode.h"
#include "engine/ViewFrustum.h"
#include "engine/common.h"

#include <GL/gl.h>

#include <cassert>

void ModelNode::DrawTree(const Vector4& position, double heading) const
{
    bool visible = true;
    if (g_frustumCulling)
    {
        BoundingBox world(0, 0, 0, 0, 0, 0);
        double scratchX = 0.0;
        double scratchZ = 0.0;
        visible = GetWorldBoundingBox(world, position, heading) &&
                  world.Overlaps(g_frustum.box, scratchX, scratchZ);
    }
    if (visible)
        Draw();
    // Culling does not prune: each child has a complete placement of its own and is tested by itself.
    for (const auto& entry : children)
        entry.second->DrawTree(position, heading);
}

void ModelNode::Draw() const
{
    assert((texture == 0 || polygonCount == 0 || polygonUVIndices) &&
           "a textured node needs its uv index table");
    glPushMatrix();
    glMultMatrixd(transform);

    if (texture != 0)
    {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Set at every bind, so a switch of the filter setting reaches each texture at its next use.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_magFilter);
    }

    if (material)
    {
        glMaterialfv(GL_FRONT, GL_AMBIENT, material->ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, material->diffuse);
        glMaterialfv(GL_FRONT, GL_EMISSION, material->emission);
        if (material->kind == Material::kPhong)
        {
            glMaterialfv(GL_FRONT, GL_SPECULAR, material->specular);
            glMaterialf(GL_FRONT, GL_SHININESS, material->shininess);
        }
    }

    for (int p = 0; p < polygonCount; ++p)
    {
        const int* corners = polygonVertexIndices[p].get();
        glBegin(GL_POLYGON);
        for (int c = 0; c < polygonSizes[p]; ++c)
        {
            const int i = corners[c];
            if (texture != 0)
            {
                const int t = polygonUVIndices[p][c];
                if (t >= 0 && t < uvCount)
                    glTexCoord2dv(uvs[t]);
            }
            if (normals)
                glNormal3dv(normals[i]);
            if (colors && i < colorCount)
                glColor4fv(&colors[i].r);
            glVertex3dv(vertices[i]);
        }
        glEnd();
    }

    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}
