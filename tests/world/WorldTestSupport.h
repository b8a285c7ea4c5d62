// Shared set-up of the world tests: one offscreen GL context and DevIL for the whole binary (the texture
// caches keep texture names, which must stay valid), the repository root as working directory (the
// game opens "Models\..." relatively), and small hand-built model trees with exact boxes.
#pragma once

#include "engine/BoundingBox.h"
#include "engine/ModelNode.h"
#include "game/GameObject.h"
#include "tests/support/GLContext.h"
#include "tests/world/WorldGlobals.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The context made current for every test of the binary; the first call also initialises DevIL and
// changes to the repository root.
GLContext& SharedGL();

// Fails the current test unless every model file the world classes open is present. A missing file would
// otherwise end the test process inside the import, in the middle of a test.
::testing::AssertionResult ModelsPresent();

// Skips without GL, fails without the models; for tests that construct the FBX-based classes.
#define REQUIRE_WORLD()                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        REQUIRE_GL(SharedGL());                                                                              \
        ASSERT_TRUE(ModelsPresent());                                                                        \
    } while (0)

// A node with a name and a box (extents in the node's own space); no mesh.
std::unique_ptr<ModelNode> BoxNode(const std::string& name, double xmin, double xmax, double ymin,
                                   double ymax, double zmin, double zmax);

// Replaces the direct children of an object's model root by the given nodes, which stay owned by the
// caller. The imported children are only unlinked: their file node still owns them.
void UseTree(GameObject& object, const std::vector<ModelNode*>& nodes);

// For tests that build the FBX-based classes: a current context, the models present, the globals reset.
class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_WORLD();
        ResetWorldGlobals();
    }
};
