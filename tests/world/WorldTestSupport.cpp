// Shared set-up of the world tests.
#include "tests/world/WorldTestSupport.h"

#include <IL/il.h>

#include <cstdio>
#include <unistd.h>

GLContext& SharedGL()
{
    static GLContext* context = []
    {
        // Leaked on purpose: destroying the context at exit would run after the texture caches still hold
        // its names, and the process ends anyway.
        auto* created = new GLContext(64, 64);
        ilInit();
        if (chdir(MAZE_SOURCE_DIR) != 0)
            std::perror("chdir to the repository root");
        return created;
    }();
    return *context;
}

::testing::AssertionResult ModelsPresent()
{
    static const char* const kFiles[] = {
        "Models/schafprot.fbx",         "Models/wolfprot.fbx",          "Models/mine.fbx",
        "Models/labyrinth_level_1.fbx", "Models/labyrinth_level_2.fbx", "Textures/Particle.bmp"};
    SharedGL();
    for (const char* file : kFiles)
        if (access(file, R_OK) != 0)
            return ::testing::AssertionFailure() << "missing " << MAZE_SOURCE_DIR << "/" << file;
    return ::testing::AssertionSuccess();
}

std::unique_ptr<ModelNode> BoxNode(const std::string& name, double xmin, double xmax, double ymin,
                                   double ymax, double zmin, double zmax)
{
    auto node = std::make_unique<ModelNode>();
    node->name = name;
    node->boundingBox = std::make_unique<BoundingBox>(xmin, xmax, ymin, ymax, zmin, zmax);
    return node;
}

void UseTree(GameObject& object, const std::vector<ModelNode*>& nodes)
{
    object.model->children.clear();
    for (ModelNode* node : nodes)
        object.model->AddChild(node);
}
