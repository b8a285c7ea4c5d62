// libFuzzer entry for the FBX reader: bytes to document to scene, then every query the model import
// makes, so a bad reading that only shows when the scene is used is found too. Built with clang,
// ASan and UBSan (MAZE_FUZZ); test.sh runs it for a bounded time.
#include "engine/fbx/FBXScene.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Touches what the import reads, the way it reads it.
double Walk(const FBXNode& node, int depth)
{
    double sum = 0.0;
    for (int i = 0; i < node.ChildCount(); ++i)
    {
        const FBXNode& child = *node.Child(i);
        sum += child.Name().size() + child.GlobalTransform().Get(3, 0) + child.GeometricScaling().x;
        if (const FBXMesh* mesh = child.Mesh())
        {
            for (const Vector4& p : mesh->ControlPoints())
            {
                sum += p.x;
            }
            for (int p = 0; p < mesh->PolygonCount(); ++p)
            {
                for (int v = 0; v < mesh->PolygonSize(p); ++v)
                {
                    sum += mesh->ControlPoints()[mesh->PolygonVertex(p, v)].y + mesh->TextureUVIndex(p, v);
                }
            }
            if (const FBXLayer* layer = mesh->Layer(0))
            {
                if (layer->materials)
                {
                    for (const FBXMaterial* m : layer->materials->directArray)
                    {
                        sum += m->IsLambert() + m->IsPhong() + m->ambientColor.r + m->shininessExponent;
                    }
                }
                if (layer->textures)
                {
                    for (const FBXTexture* t : layer->textures->directArray)
                    {
                        sum += t->fileName.size();
                    }
                }
                if (layer->uvs)
                {
                    sum += layer->uvs->directArray.size() + layer->uvs->indexArray.size();
                }
            }
        }
        if (const FBXLight* light = child.Light())
        {
            sum += light->LightType();
        }
        sum += Walk(child, depth + 1);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Well below libFuzzer's memory limit, so an input that asks for too much is refused by the
    // reader rather than killing the run.
    FBXLimits limits;
    limits.maxMemory = std::size_t(256) << 20;
    FBXScene scene;
    if (scene.ReadMemory(data, size, limits).Ok())
    {
        volatile double sink = Walk(scene.Root(), 0);
        (void)sink;
    }
    return 0;
}
