// Imports through FBXModelNode, and counts through our scene reader what the import left out.
#include "tests/assets/ImportedModel.h"

#include "engine/FBXModelNode.h"
#include "engine/Light.h"
#include "engine/fbx/FBXScene.h"
#include "engine/platform.h"
#include "tests/support/GLContext.h"

#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

const char* g_importing = nullptr;

// ReportError ends the process in the middle of a test; this names the import that did it.
void FailIfImporting()
{
    if (g_importing)
    {
        std::fprintf(stderr, "the import of %s ended the process with a fatal report\n", g_importing);
        std::_Exit(1);
    }
}

void CountNamedMeshes(const FBXNode& node, int& count)
{
    if (node.Mesh() && !node.Name().empty() && node.Mesh()->PolygonCount() > 0)
        ++count;
    for (int i = 0; i < node.ChildCount(); ++i)
        CountNamedMeshes(*node.Child(i), count);
}

} // namespace

// One context for the whole run, on purpose never released: tearing it down unloads the Mesa driver,
// whose few kept bytes would then show in the sanitizer's leak report without a module to suppress.
GLContext* SharedContext()
{
    static GLContext* context = nullptr;
    if (!context)
    {
        context = new GLContext(16, 16);
        ilInit();
        std::atexit(FailIfImporting);
    }
    return context;
}

bool ImportModel(const std::string& file, ImportedModel& model, std::string& error)
{
    model = ImportedModel();
    GLContext* context = SharedContext();
    if (!context->Ok())
    {
        error = "no offscreen OpenGL context: " + context->Error();
        return false;
    }
    if (chdir(ASSET_SOURCE_DIR) != 0)
    {
        error = "cannot enter " + std::string(ASSET_SOURCE_DIR);
        return false;
    }

    g_lights.clear();
    g_importing = file.c_str();
    {
        const FBXModelNode root(file);
        g_importing = nullptr;
        for (const auto& [name, node] : root.children)
        {
            BoundingBox box(0, 0, 0, 0, 0, 0);
            ImportedMesh mesh{name,
                              {0, 0, 0, 0, 0, 0},
                              node->vertexCount,
                              node->polygonCount,
                              node->normalCount,
                              node->uvCount,
                              node->material != nullptr,
                              node->material ? node->material->diffuse[3] : 0.0f,
                              node->texture != 0};
            if (node->GetWorldBoundingBox(box, Vector4(0.0, 0.0, 0.0, 1.0), 0.0))
            {
                const auto e = box.GetExtents();
                mesh.box = {e[0], e[1], e[2], e[3], e[4], e[5]};
            }
            model.meshes.push_back(mesh);
        }
    }
    for (const Light* light : g_lights)
        model.lights.push_back({light->type, light->position[0], light->position[1], light->position[2]});
    g_lights.clear();

    FBXScene scene;
    const FBXResult result = scene.ReadFile(NativePath(file));
    if (!result.Ok())
    {
        error = result.reason;
        return false;
    }
    int named = 0;
    CountNamedMeshes(scene.Root(), named);
    model.droppedNames = named - static_cast<int>(model.meshes.size());
    return true;
}
