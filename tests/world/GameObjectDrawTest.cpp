// Drawing world objects on a real offscreen context: where a tree lands for a position and heading, the
// matrix stack left as it was, and the wolf drawn alive (model) or dead (burst only).
#include "engine/ViewFrustum.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/GameObject.h"
#include "game/StaticMine.h"
#include "tests/world/WorldTestSupport.h"

#include <GL/gl.h>

#include <gtest/gtest.h>
#include <memory>

namespace
{
// A flat quad with corners (x0, y, z0) to (x1, y, z1) in its own space, or, with vertical set, a quad in
// the x-y plane from (x0, z0) to (x1, z1) at depth y.
std::unique_ptr<ModelNode> QuadNode(const std::string& name, double x0, double x1, double a0, double a1,
                                    double level, bool vertical)
{
    auto node = std::make_unique<ModelNode>();
    node->name = name;
    node->vertexCount = 4;
    node->vertices.reset(new Vector4[4]);
    const double as[4] = {a0, a0, a1, a1};
    const double xs[4] = {x0, x1, x1, x0};
    for (int i = 0; i < 4; ++i)
        node->vertices[i] = vertical ? Vector4(xs[i], as[i], level, 1) : Vector4(xs[i], level, as[i], 1);
    node->polygonCount = 1;
    node->polygonSizes.reset(new int[1]{4});
    node->polygonVertexIndices.reset(new std::unique_ptr<int[]>[1]);
    node->polygonVertexIndices[0].reset(new int[4]{0, 1, 2, 3});
    if (vertical)
        node->boundingBox = std::make_unique<BoundingBox>(x0, x1, a0, a1, level, level);
    else
        node->boundingBox = std::make_unique<BoundingBox>(x0, x1, level, level, a0, a1);
    return node;
}

bool Lit(int x, int y)
{
    unsigned char pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] > 32 || pixel[1] > 32 || pixel[2] > 32;
}

void ExpectModelviewUnchanged(const GLdouble (&before)[16], GLint depthBefore)
{
    GLdouble after[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depthBefore, depth);
}

// An orthographic view of x and z in -10..10 from straight above on the 64x64 target: window x follows
// world x, window y follows -z.
void TopView()
{
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(90.0, 1.0, 0.0, 0.0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The same extents seen from the front, looking along -Z: window x follows world x, window y world y.
void FrontView()
{
    TopView();
    glLoadIdentity();
}

class GameObjectDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(SharedGL());
        ResetWorldGlobals();
        // The view box is empty until a camera step, so the trees are drawn without culling here.
        savedCulling = g_frustumCulling;
        g_frustumCulling = false;
    }
    void TearDown() override { g_frustumCulling = savedCulling; }

    bool savedCulling = true;
};
} // namespace

// A quad 1 to 2 units ahead and 0 to 1 to the right of an object at (5, 0, 0): each heading turns it to
// its own spot, and only there.
TEST_F(GameObjectDrawTest, TreeLandsWhereThePositionAndHeadingPutIt)
{
    struct Row
    {
        double angle;
        int x;
        int y;
    };
    // Window pixels of the quad's centre: heading 0 -> world (5.5, -1.5), 90 -> (6.5, 0.5),
    // -90 -> (3.5, -0.5), 180 -> (4.5, 1.5).
    const Row rows[] = {{0.0, 49, 36}, {90.0, 52, 30}, {-90.0, 43, 33}, {180.0, 46, 27}};
    auto quad = QuadNode("quad", 0, 1, -2, -1, 0, false);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.angle);
        StaticObject object(Vector4(5, 0, 0, 1), row.angle);
        object.model->AddChild(quad.get());
        TopView();
        glColor3f(1, 1, 1);
        GLdouble before[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, before);
        GLint depthBefore = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        object.Draw();
        ExpectModelviewUnchanged(before, depthBefore);
        for (const Row& spot : rows)
            EXPECT_EQ(&spot == &row, Lit(spot.x, spot.y)) << "spot of heading " << spot.angle;
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
}

TEST_F(GameObjectDrawTest, NullRootDrawsNothingAndLeavesTheStack)
{
    auto quad = QuadNode("quad", -10, 10, -10, 10, 0, false);
    StaticObject object(Vector4(0, 0, 0, 1), 0.0);
    object.model->AddChild(quad.get());
    object.model.reset();
    TopView();
    glColor3f(1, 1, 1);
    GLdouble before[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    object.Draw();
    ExpectModelviewUnchanged(before, depthBefore);
    EXPECT_FALSE(Lit(32, 32));
    EXPECT_FALSE(Lit(5, 60));
}

// Alive, the wolf's model is drawn and its burst is idle; dead on a mine, the model is gone and the burst
// shows at the wolf's position.
TEST_F(GameObjectDrawTest, WolfShowsItsModelAliveAndOnlyItsBurstDead)
{
    ASSERT_TRUE(ModelsPresent());
    const Vector4 savedForward = g_frustum.forward;
    const Vector4 savedUp = g_frustum.up;
    // The burst's squares face the camera of g_frustum: this one looks along -Z like the view below.
    g_frustum.forward = Vector4(0, 0, -1, 1);
    g_frustum.up = Vector4(0, 1, 0, 1);

    DynamicEnemy wolf(Vector4(0, 0, 0, 1), 0.0, 5.0);
    auto body = QuadNode("body", 3, 4, 0, 1, 0, true); // window around (43, 33), clear of the origin
    UseTree(wolf, {body.get()});
    const int modelX = 43, modelY = 33, originX = 31, originY = 31;

    FrontView();
    glColor3f(1, 1, 1);
    wolf.Draw();
    EXPECT_TRUE(Lit(modelX, modelY));
    EXPECT_FALSE(Lit(originX, originY));

    StaticMine mine(Vector4(3.5, 0, 0, 1)); // on the body, away from the wolf's own position
    ASSERT_TRUE(wolf.HandleCollision(&mine));
    FrontView();
    glColor3f(1, 1, 1);
    wolf.Draw();
    EXPECT_FALSE(Lit(modelX, modelY));
    EXPECT_TRUE(Lit(originX, originY));
    for (const Particle& particle : wolf.particles.particles)
        EXPECT_LT(particle.life, 1.0f) << "each drawn frame fades the burst";
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    g_frustum.forward = savedForward;
    g_frustum.up = savedUp;
}
