#include "engine/ModelNode.h"
#include "engine/ViewFrustum.h"
#include "engine/common.h"
#include "tests/engine/BillboardTestSupport.h"
#include "tests/engine_core/TreeBuilder.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

namespace
{
constexpr int kSize = 64;

// Records which nodes DrawTree hands to Draw, in order, and still draws them.
class RecordingNode : public ModelNode
{
public:
    explicit RecordingNode(std::vector<std::string>* log_)
        : log(log_)
    {
    }
    void Draw() const override
    {
        log->push_back(name);
        ModelNode::Draw();
    }

private:
    std::vector<std::string>* log;
};

// A horizontal square at height y over x0..x1, z0..z1 in the node's space, wound counter-clockwise
// seen from above, one colour per corner, with a box that encloses it.
void MakeFloorQuad(ModelNode& node, double x0, double x1, double z0, double z1, double y, ColorRGBA colour)
{
    node.vertexCount = 4;
    node.vertices = std::make_unique<Vector4[]>(4);
    node.vertices[0] = Vector4(x0, y, z1, 1);
    node.vertices[1] = Vector4(x1, y, z1, 1);
    node.vertices[2] = Vector4(x1, y, z0, 1);
    node.vertices[3] = Vector4(x0, y, z0, 1);
    node.polygonCount = 1;
    node.polygonSizes = std::make_unique<int[]>(1);
    node.polygonSizes[0] = 4;
    node.polygonVertexIndices = std::make_unique<std::unique_ptr<int[]>[]>(1);
    node.polygonVertexIndices[0] = std::make_unique<int[]>(4);
    for (int c = 0; c < 4; ++c)
        node.polygonVertexIndices[0][c] = c;
    node.colorCount = 4;
    node.colors = std::make_unique<ColorRGBA[]>(4);
    for (int c = 0; c < 4; ++c)
        node.colors[c] = colour;
    node.boundingBox = std::make_unique<BoundingBox>(x0, x1, y, y, z0, z1);
}

// The camera 10 above the origin looking straight down, +X to the right and -Z up the screen, as
// world objects are drawn: each placed by glTranslated(position) and glRotated(-heading, 0, 1, 0).
class ModelNodeDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(ctx);
        SetCamera(Vector4(0, 10, 0, 1), Vector4(0, 0, 0, 1), Vector4(0, 0, -1, 0));
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        g_frustumCulling = true;
        g_minFilter = GL_LINEAR;
        g_magFilter = GL_LINEAR;
    }

    void DrawObject(const ModelNode& root, const Vector4& position, double heading)
    {
        glPushMatrix();
        glTranslated(position.x, position.y, position.z);
        glRotated(-heading, 0, 1, 0);
        root.DrawTree(position, heading);
        glPopMatrix();
    }

    // Window pixel of a world point under the current camera.
    static void Project(const Vector4& p, double& wx, double& wy, double& wz)
    {
        GLint viewport[4];
        GLdouble modelview[16], projection[16];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        gluProject(p.x, p.y, p.z, modelview, projection, viewport, &wx, &wy, &wz);
    }

    static void ExpectPixel(const Vector4& world, bool lit, double expectedDepth = -1)
    {
        double wx, wy, wz;
        Project(world, wx, wy, wz);
        unsigned char rgba[4] = {};
        glReadPixels(int(wx), int(wy), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        if (lit)
        {
            EXPECT_EQ(255, rgba[0]) << "at " << wx << ", " << wy;
            EXPECT_EQ(0, rgba[1]);
            float depth = 0;
            glReadPixels(int(wx), int(wy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            EXPECT_NEAR(expectedDepth < 0 ? wz : expectedDepth, depth, 1e-5);
        }
        else
        {
            EXPECT_EQ(0, rgba[0]) << "at " << wx << ", " << wy;
        }
    }

    GLContext ctx{kSize, kSize};
};
} // namespace

// The model's floor square x 0..4, z -8..-4 at heading 90 and position (-2, 0, 0) lies at world x 2..6,
// z 0..4 (a point goes to (position.x - z, y, position.z + x)): there it is drawn, at its depth, and not
// where heading 0 would have put it (x -2..2, z -8..-4).
TEST_F(ModelNodeDrawTest, NodeLandsWherePositionAndHeadingPutIt)
{
    ModelNode node;
    MakeFloorQuad(node, 0, 4, -8, -4, 0, ColorRGBA{1, 0, 0, 1});
    DrawObject(node, Vector4(-2, 0, 0, 1), 90);

    ExpectPixel(Vector4(4, 0, 2, 1), true);
    ExpectPixel(Vector4(2.3, 0, 0.3, 1), true);
    ExpectPixel(Vector4(5.7, 0, 3.7, 1), true);
    ExpectPixel(Vector4(0, 0, -6, 1), false);
    ExpectPixel(Vector4(7, 0, 2, 1), false);
    ExpectPixel(Vector4(4, 0, -1, 1), false);
    // The depth of the plane y = 0 seen from 10 above with near 1, far 100.
    const double zNdc = 101.0 / 99.0 - 200.0 / (99.0 * 10.0);
    ExpectPixel(Vector4(4, 0, 2, 1), true, (zNdc + 1) / 2);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The node's own transform is applied under the object's placement, a parent's never reaches a child.
TEST_F(ModelNodeDrawTest, NodeTransformAppliesWithinThePlacementOnly)
{
    ModelNode root;
    root.transform.SetTranslation(Vector4(-50, 0, 0, 0)); // would push the child out of view if inherited
    ModelNode child;
    child.name = "child";
    MakeFloorQuad(child, 0, 2, 0, 2, 0, ColorRGBA{1, 0, 0, 1});
    child.transform.SetTranslation(Vector4(0, 0, -3, 0));
    root.AddChild(&child);
    g_frustumCulling = false;
    DrawObject(root, Vector4(1, 0, 0, 1), 0);
    ExpectPixel(Vector4(2, 0, -2, 1), true);   // x 1..3, z -3..-1
    ExpectPixel(Vector4(2, 0, 0.5, 1), false); // where it would be without its own transform
}

// Which nodes reach Draw: with culling on only those whose world box meets the view box (touching
// counts), a culled node's children still tried, a box-less root never; with culling off every node.
TEST_F(ModelNodeDrawTest, CullingDecidesPerNodeWithoutPruning)
{
    // The view box here: x -100..100, y -90..9, z -100..100.
    struct Row
    {
        const char* name;
        bool culling;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"culling on", true, {"in", "grandchild_in", "touch"}},
        {"culling off", false, {"", "in", "out", "grandchild_in", "touch", "z_nobox"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> drawn;
        TreeBuilder trees([&drawn] { return std::make_unique<RecordingNode>(&drawn); });
        const ModelNode* root =
            trees.Build({"",
                         {},
                         {{"in", std::array<double, 6>{-1, 1, -1, 1, -1, 1}, {}},
                          {"out",
                           std::array<double, 6>{-1, 1, 20, 21, -1, 1},
                           {{"grandchild_in", std::array<double, 6>{0, 1, 0, 1, 0, 1}, {}}}},
                          {"touch", std::array<double, 6>{-1, 1, 9, 12, -1, 1}, {}},
                          {"z_nobox", {}, {}}}});
        g_frustumCulling = row.culling;
        DrawObject(*root, Vector4(0, 0, 0, 1), 0);
        EXPECT_EQ(row.expected, drawn);
    }
}

TEST_F(ModelNodeDrawTest, ChildrenAreDrawnInNameOrder)
{
    std::vector<std::string> drawn;
    TreeBuilder trees([&drawn] { return std::make_unique<RecordingNode>(&drawn); });
    const ModelNode* root = trees.Build(
        {"", {}, {{"gras2", {}, {}}, {"Mauer1", {}, {}}, {"gras2a", {}, {}}, {"gras10", {}, {}}}});
    g_frustumCulling = false;
    DrawObject(*root, Vector4(0, 0, 0, 1), 0);
    const std::vector<std::string> expected = {"", "Mauer1", "gras10", "gras2", "gras2a"};
    EXPECT_EQ(expected, drawn);
}

// Culling is decided on the box alone: a mesh in view under a box outside it leaves no pixel.
TEST_F(ModelNodeDrawTest, CulledNodeLeavesNoPixel)
{
    ModelNode node;
    MakeFloorQuad(node, -2, 2, -2, 2, 0, ColorRGBA{1, 0, 0, 1});
    node.boundingBox = std::make_unique<BoundingBox>(-2, 2, 30, 31, -2, 2);
    DrawObject(node, Vector4(0, 0, 0, 1), 0);
    ExpectPixel(Vector4(0, 0, 0, 1), false);
    g_frustumCulling = false;
    DrawObject(node, Vector4(0, 0, 0, 1), 0);
    ExpectPixel(Vector4(0, 0, 0, 1), true);
}

// A Lambert node sends no specular colour and no shininess: the Phong node's stay in force after it,
// as do all values of the last material when a node has none.
TEST_F(ModelNodeDrawTest, LambertKeepsTheSpecularOfTheLastPhong)
{
    ModelNode phong;
    phong.material = std::make_unique<Material>(Material::kPhong);
    const float phongValues[4][4] = {{0.1f, 0.2f, 0.3f, 0.4f},
                                     {0.5f, 0.6f, 0.7f, 0.8f},
                                     {0.9f, 0.1f, 0.2f, 0.3f},
                                     {0.4f, 0.5f, 0.6f, 0.7f}};
    float* phongFields[4] = {phong.material->ambient, phong.material->diffuse, phong.material->emission,
                             phong.material->specular};
    for (int v = 0; v < 4; ++v)
        std::copy(phongValues[v], phongValues[v] + 4, phongFields[v]);
    phong.material->shininess = 20;

    ModelNode lambert;
    lambert.material = std::make_unique<Material>(Material::kLambert);
    lambert.material->ambient[0] = 0.25f;
    lambert.material->diffuse[1] = 0.75f;
    lambert.material->emission[2] = 0.5f;
    lambert.material->specular[0] = 1.0f; // never sent
    lambert.material->shininess = 99;     // never sent

    ModelNode bare;

    auto get = [](GLenum pname, GLenum face = GL_FRONT)
    {
        std::array<float, 4> v{};
        glGetMaterialfv(face, pname, v.data());
        return v;
    };
    auto arr = [](const float* f) { return std::array<float, 4>{f[0], f[1], f[2], f[3]}; };

    phong.Draw();
    EXPECT_EQ(arr(phongValues[3]), get(GL_SPECULAR));
    EXPECT_EQ(20.0f, get(GL_SHININESS)[0]);

    lambert.Draw();
    EXPECT_EQ(arr(lambert.material->ambient), get(GL_AMBIENT));
    EXPECT_EQ(arr(lambert.material->diffuse), get(GL_DIFFUSE));
    EXPECT_EQ(arr(lambert.material->emission), get(GL_EMISSION));
    EXPECT_EQ(arr(phongValues[3]), get(GL_SPECULAR));
    EXPECT_EQ(20.0f, get(GL_SHININESS)[0]);

    bare.Draw();
    EXPECT_EQ(arr(lambert.material->ambient), get(GL_AMBIENT));
    EXPECT_EQ(arr(phongValues[3]), get(GL_SPECULAR));
    // Only the front face is set.
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 1}), get(GL_SPECULAR, GL_BACK));
}

// A textured node binds its texture, sets both filters from the settings at every bind, draws with
// its texture coordinates, and leaves GL_TEXTURE_2D off; the matrix stack is as it was.
TEST_F(ModelNodeDrawTest, TextureFiltersFollowTheSettingsAtEachBind)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Left half green, right half blue: which one shows tells which texture coordinate was sent.
    const unsigned char texels[2 * 3] = {0, 255, 0, 0, 0, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);

    ModelNode node;
    MakeFloorQuad(node, -3, 3, -3, 3, 0, ColorRGBA{1, 1, 1, 1});
    node.texture = texture;
    node.uvCount = 2;
    node.uvs = std::make_unique<Vector2[]>(2);
    node.uvs[0] = Vector2(0.25, 0.5); // the green texel
    node.uvs[1] = Vector2(0.75, 0.5); // the blue texel
    node.polygonUVIndices = std::make_unique<std::unique_ptr<int[]>[]>(1);
    node.polygonUVIndices[0] = std::make_unique<int[]>(4);
    for (int c = 0; c < 4; ++c)
        node.polygonUVIndices[0][c] = 1;

    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    for (GLint filter : {GL_NEAREST, GL_LINEAR, GL_NEAREST})
    {
        SCOPED_TRACE(filter);
        g_minFilter = filter;
        g_magFilter = filter;
        node.Draw();
        GLint bound = 0, minFilter = 0, magFilter = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(GLint(texture), bound);
        EXPECT_EQ(filter, minFilter);
        EXPECT_EQ(filter, magFilter);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        GLint depthAfter = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(depthBefore, depthAfter);
    }
    unsigned char rgba[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(0, rgba[0]);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(255, rgba[2]);
    glDeleteTextures(1, &texture);
}

// Colours and texture coordinates are sized by their own counts: a corner beyond them sends none (the
// sanitizer run would catch a read past either array), and the polygon is still drawn.
TEST_F(ModelNodeDrawTest, ShortColourAndUVArraysAreNotOverrun)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char white[3] = {255, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, white);

    ModelNode node;
    MakeFloorQuad(node, -3, 3, -3, 3, 0, ColorRGBA{1, 0, 0, 1});
    node.colorCount = 1;
    node.colors = std::make_unique<ColorRGBA[]>(1);
    node.colors[0] = ColorRGBA{1, 0, 0, 1};
    node.texture = texture;
    node.uvCount = 1;
    node.uvs = std::make_unique<Vector2[]>(1);
    node.polygonUVIndices = std::make_unique<std::unique_ptr<int[]>[]>(1);
    node.polygonUVIndices[0] = std::make_unique<int[]>(4);
    const int uvIndices[4] = {0, -1, 1, 1000};
    std::copy(uvIndices, uvIndices + 4, node.polygonUVIndices[0].get());
    node.Draw();
    // Corner 0 set red; the others carry it on, as GL keeps the current colour.
    unsigned char rgba[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(255, rgba[0]);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    glDeleteTextures(1, &texture);
}

// Lighting reads the normal of each corner from the node: a floor square lit from straight above is as
// bright as the cosine between its normal and the light. GL keeps the last normal it was given, so each
// row starts from a normal that would give the wrong brightness if the node sent none.
TEST_F(ModelNodeDrawTest, LightingFollowsTheNodesNormals)
{
    struct Row
    {
        const char* name;
        Vector4 normal;
        int brightness; // 255 * cosine, the diffuse term of a white light and a white material
        Vector4 leftOver;
    };
    const Row rows[] = {
        {"facing the light", Vector4(0, 1, 0, 0), 255, Vector4(0, -1, 0, 0)},
        {"facing away", Vector4(0, -1, 0, 0), 0, Vector4(0, 1, 0, 0)},
        {"tilted towards x", Vector4(0.6, 0.8, 0, 0), 204, Vector4(0, 1, 0, 0)},
        {"tilted towards z", Vector4(0, 0.6, 0.8, 0), 153, Vector4(0, 0.8, 0.6, 0)},
        {"edge-on to the light", Vector4(0.8, 0, -0.6, 0), 0, Vector4(0, 1, 0, 0)},
    };
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    const float fromAbove[4] = {0, 1, 0, 0}; // directional, taken through the camera's view matrix
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_POSITION, fromAbove);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ModelNode node;
        MakeFloorQuad(node, -3, 3, -3, 3, 0, ColorRGBA{1, 0, 0, 1});
        node.normalCount = 4;
        node.normals = std::make_unique<Vector4[]>(4);
        for (int c = 0; c < 4; ++c)
            node.normals[c] = row.normal;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glNormal3d(row.leftOver.x, row.leftOver.y, row.leftOver.z);
        DrawObject(node, Vector4(0, 0, 0, 1), 0);
        unsigned char rgba[4] = {};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Lit, the vertex colours are not used: grey of the cosine in all three channels.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(row.brightness, rgba[channel], 2) << "channel " << channel;
    }
    glDisable(GL_LIGHTING);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Every node leaves GL_TEXTURE_2D off, also one without a texture and one without a mesh (the root of a
// file): whatever switched texturing on before, the next untextured node is drawn in its own colours.
TEST_F(ModelNodeDrawTest, EveryNodeLeavesTexturingOff)
{
    GLuint black = 0;
    glGenTextures(1, &black);
    glBindTexture(GL_TEXTURE_2D, black);
    const unsigned char texel[3] = {0, 0, 0};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    ModelNode square;
    MakeFloorQuad(square, -3, 3, -3, 3, 0, ColorRGBA{1, 0, 0, 1});
    ModelNode root; // no mesh, no box
    ModelNode red;  // drawn after each of the others: untextured, so red whatever is bound
    MakeFloorQuad(red, -1, 1, -1, 1, 1, ColorRGBA{1, 0, 0, 1});
    struct Row
    {
        const char* name;
        const ModelNode* node;
    };
    const Row rows[] = {{"square without texture", &square}, {"root without mesh", &root}};
    g_frustumCulling = false;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D); // left on by some earlier drawing
        DrawObject(*row.node, Vector4(0, 0, 0, 1), 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glEnable(GL_TEXTURE_2D);
        DrawObject(*row.node, Vector4(0, 0, 0, 1), 0);
        DrawObject(red, Vector4(0, 0, 0, 1), 0);
        ExpectPixel(Vector4(0, 1, 0, 1), true);
    }
    glDeleteTextures(1, &black);
}
