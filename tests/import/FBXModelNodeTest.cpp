// The import on small hand-written scenes, each in ASCII and as binary twins from our writer: flattening
// and complete transforms, the keep rule, lights, mesh arrays, texture coordinates, textures, materials.
#include "engine/FBXModelNode.h"

#include "engine/Light.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
class ImportTest : public ::testing::TestWithParam<FixtureEncoding>
{
protected:
    void SetUp() override
    {
        REQUIRE_GL(SharedContext());
        EnterSandbox();
        g_lights.clear();
    }

    void TearDown() override { g_lights.clear(); }

    static std::unique_ptr<FBXModelNode> Import(const std::string& scene)
    {
        return std::make_unique<FBXModelNode>(FixtureFile(scene, GetParam()));
    }
};

std::vector<std::string> ChildNames(const ModelNode& node)
{
    std::vector<std::string> names;
    for (const auto& entry : node.children)
        names.push_back(entry.first);
    return names;
}

// The child of that name; fails the test and gives null when there is none.
const ModelNode* Child(const ModelNode& node, const std::string& name)
{
    const auto found = node.children.find(name);
    EXPECT_NE(found, node.children.end()) << "no child " << name;
    return found == node.children.end() ? nullptr : found->second;
}

void ExpectPoint(const Vector4& actual, double x, double y, double z, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

void ExpectMatrix(const AffineMatrix& actual, const AffineMatrix& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected.Get(r, c), 1e-12) << "element " << r << ", " << c;
}

void ExpectFloats(const float* actual, const std::array<float, 4>& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "component " << i;
}

Vector4 V(double x, double y, double z)
{
    return Vector4(x, y, z, 1.0);
}

AffineMatrix Placement(Vector4 t, Vector4 r = V(0, 0, 0), Vector4 s = V(1, 1, 1))
{
    return AffineMatrix(t, r, s);
}

// The first texel of a texture, read back from GL.
std::array<int, 3> FirstTexel(unsigned int texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return {-1, -1, -1};
    std::vector<unsigned char> pixels(std::size_t(width * height * 4));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return {pixels[0], pixels[1], pixels[2]};
}

const std::array<int, 3> kRed = {255, 0, 0};
const std::array<int, 3> kGreen = {0, 255, 0};

TEST(FBXModelNodeConstruction, SceneNodeStartsEmptyWithoutReaderObjects)
{
    const FBXModelNode node;
    EXPECT_EQ(node.sdkManager, nullptr);
    EXPECT_EQ(node.importer, nullptr);
    EXPECT_EQ(node.scene, nullptr);
    EXPECT_TRUE(node.name.empty());
    EXPECT_EQ(node.polygonCount, 0);
    EXPECT_TRUE(node.children.empty());
}

TEST_P(ImportTest, FileNodeIsAnEmptyRootAndHoldsNoReaderObjects)
{
    const auto file = Import("flatten");
    EXPECT_EQ(file->sdkManager, nullptr);
    EXPECT_EQ(file->importer, nullptr);
    EXPECT_EQ(file->scene, nullptr);
    EXPECT_TRUE(file->name.empty());
    ExpectMatrix(file->transform, AffineMatrix());
    EXPECT_EQ(file->boundingBox, nullptr);
    EXPECT_EQ(file->vertices, nullptr);
    EXPECT_EQ(file->vertexCount, 0);
    EXPECT_EQ(file->polygonCount, 0);
    EXPECT_EQ(file->texture, 0u);
    EXPECT_EQ(file->material, nullptr);
    EXPECT_FALSE(file->children.empty());
}

TEST_P(ImportTest, FlattensTheHierarchyEachNodeByItsCompleteTransform)
{
    const auto file = Import("flatten");
    EXPECT_EQ(ChildNames(*file),
              (std::vector<std::string>{"A", "B", "C", "moved", "scaledTurned", "turned", "turnedChild"}));

    // Global transform times geometric offset, the offset applied first and never passed to children.
    const AffineMatrix a = Placement(V(10, 0, 0));
    const AffineMatrix b = a * Placement(V(0, 5, 0), V(0, 90, 0));
    const AffineMatrix c = b * Placement(V(0, 0, 2), V(0, 0, 0), V(2, 2, 2));
    const AffineMatrix turned = Placement(V(0, 0, 0), V(0, 90, 0));
    struct Row
    {
        const char* name;
        AffineMatrix expected;
    };
    const Row rows[] = {
        {"A", a},
        {"B", b},
        {"C", c},
        {"turned", turned * Placement(V(1, 0, 0))},
        {"turnedChild", turned},
        {"moved", Placement(V(0, 0, 5)) * Placement(V(1, 0, 0))},
        {"scaledTurned", Placement(V(0, 0, -3)) * Placement(V(0, 0, 0), V(0, 0, 90), V(2, 1, 1))},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ModelNode* node = Child(*file, row.name);
        ASSERT_NE(node, nullptr);
        ExpectMatrix(node->transform, row.expected);
        EXPECT_EQ(node->name, row.name);
        EXPECT_EQ(node->polygonCount, 1);
        ASSERT_NE(node->boundingBox, nullptr);
    }

    // The same placements worked out by hand, point by point.
    struct PointRow
    {
        const char* name;
        Vector4 point;
        Vector4 placed;
    };
    const PointRow points[] = {
        {"B", V(1, 0, 0), V(10, 5, -1)},     {"C", V(1, 0, 0), V(12, 5, -2)},
        {"turned", V(0, 0, 0), V(0, 0, -1)}, {"turnedChild", V(1, 0, 0), V(0, 0, -1)},
        {"moved", V(0, 0, 0), V(1, 0, 5)},   {"scaledTurned", V(1, 0, 0), V(0, 2, -3)},
    };
    for (const PointRow& row : points)
    {
        SCOPED_TRACE(row.name);
        const ModelNode* node = Child(*file, row.name);
        ASSERT_NE(node, nullptr);
        ExpectPoint(TransformPoint(node->transform, row.point), row.placed.x, row.placed.y, row.placed.z);
    }
}

TEST_P(ImportTest, FirstNameInDepthFirstOrderStaysAndLeftOutNodesPassOnTheirChildren)
{
    const auto file = Import("names");
    // Left out: the null X, the nameless mesh, the mesh without polygons, the mesh without points, the
    // camera, the node without attribute and the light; every one of their children came in.
    EXPECT_EQ(ChildNames(*file),
              (std::vector<std::string>{"fromBare", "fromCamera", "fromEmpty", "fromHollow", "fromLight",
                                        "fromPointless", "twin", "y", "z1"}));
    // "twin" below y (visited before y's later sibling "twin") and the first "y" stay.
    struct Row
    {
        const char* name;
        Vector4 translation;
    };
    const Row rows[] = {{"twin", V(2, 0, 0)}, {"y", V(1, 0, 0)}, {"z1", V(3, 0, 0)}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ModelNode* node = Child(*file, row.name);
        ASSERT_NE(node, nullptr);
        ExpectPoint(node->transform.GetTranslation(), row.translation.x, row.translation.y,
                    row.translation.z);
    }
    EXPECT_EQ(g_lights.size(), 1u);
}

TEST_P(ImportTest, EveryLightNodeAppendsALightInWalkOrder)
{
    struct Row
    {
        const char* name;
        int type;
        std::array<float, 4> position;
    };
    // The point light sits below the mesh "holder" and comes first; the sun's rotation does not count;
    // the spot's geometric offset does; type 3 stays directional; a light without a type is a point.
    const Row expected[] = {
        {"point", Light::kPoint, {3, 4, 5, 1}},      {"sun", Light::kDirectional, {3, 4, 5, 0}},
        {"spot", Light::kSpot, {3, 4, 5, 1}},        {"area", Light::kDirectional, {3, 4, 5, 0}},
        {"untyped", Light::kPoint, {-1, -2, -3, 1}},
    };
    const std::size_t count = sizeof expected / sizeof expected[0];

    const auto first = Import("lights");
    EXPECT_EQ(ChildNames(*first), std::vector<std::string>{"holder"});
    const auto second = Import("lights");
    ASSERT_EQ(g_lights.size(), 2 * count) << "each import appends the file's lights anew";
    for (std::size_t i = 0; i < g_lights.size(); ++i)
    {
        const Row& row = expected[i % count];
        SCOPED_TRACE(std::string(row.name) + (i < count ? " (first import)" : " (second import)"));
        const Light& light = *g_lights[i];
        EXPECT_EQ(light.type, row.type);
        ExpectFloats(light.position, row.position);
        // Nothing else of the file's light is read: the constructor's white, unattenuated light.
        ExpectFloats(light.diffuse, {1, 1, 1, 1});
        ExpectFloats(light.ambient, {0, 0, 0, 1});
        EXPECT_EQ(light.spotCutoff, 180.0f);
        EXPECT_NE(light.haloTexture, 0u);
        EXPECT_EQ(light.haloTexture, g_lights[0]->haloTexture);
        if (i >= count)
        {
            EXPECT_NE(&light, g_lights[i - count]);
        }
    }
}

TEST_P(ImportTest, MeshArraysAreCopiedWithTheirBoxes)
{
    const auto file = Import("mesh");

    struct BoxRow
    {
        const char* name;
        std::array<double, 6> extents;
    };
    const BoxRow boxes[] = {
        {"spread", {-1, 1, 0, 5, 0, 4}},
        {"dot", {2, 2, 3, 3, 4, 4}},
        {"triQuad", {0, 2, 0, 2, 0, 0}},
    };
    for (const BoxRow& row : boxes)
    {
        SCOPED_TRACE(row.name);
        const ModelNode* node = Child(*file, row.name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->boundingBox, nullptr);
        const auto extents = node->boundingBox->GetExtents();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(extents[i], row.extents[i]) << "extent " << i;
    }

    const ModelNode* spread = Child(*file, "spread");
    ASSERT_NE(spread, nullptr);
    ASSERT_EQ(spread->vertexCount, 3);
    ExpectPoint(spread->vertices[0], 1, 2, 3, 0);
    ExpectPoint(spread->vertices[1], -1, 5, 0, 0);
    ExpectPoint(spread->vertices[2], 0, 0, 4, 0);

    const ModelNode* dot = Child(*file, "dot");
    ASSERT_NE(dot, nullptr);
    ASSERT_EQ(dot->polygonCount, 1);
    EXPECT_EQ(dot->polygonSizes[0], 1);
    EXPECT_EQ(dot->polygonVertexIndices[0][0], 0);

    // A triangle and a quad in corner order; two colours for six points; seven normals, the first six kept.
    const ModelNode* triQuad = Child(*file, "triQuad");
    ASSERT_NE(triQuad, nullptr);
    ASSERT_EQ(triQuad->polygonCount, 2);
    EXPECT_EQ(triQuad->polygonSizes[0], 3);
    EXPECT_EQ(triQuad->polygonSizes[1], 4);
    EXPECT_EQ(
        std::vector<int>(triQuad->polygonVertexIndices[0].get(), triQuad->polygonVertexIndices[0].get() + 3),
        (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(
        std::vector<int>(triQuad->polygonVertexIndices[1].get(), triQuad->polygonVertexIndices[1].get() + 4),
        (std::vector<int>{2, 3, 4, 5}));
    ASSERT_EQ(triQuad->colorCount, 2);
    EXPECT_EQ(triQuad->colors[0].r, 0.5f);
    EXPECT_EQ(triQuad->colors[0].g, 0.25f);
    EXPECT_EQ(triQuad->colors[0].b, 1.0f);
    EXPECT_EQ(triQuad->colors[0].a, 1.0f);
    EXPECT_EQ(triQuad->colors[1].r, 0.1f);
    EXPECT_EQ(triQuad->colors[1].g, 0.2f);
    EXPECT_EQ(triQuad->colors[1].b, 0.3f);
    EXPECT_EQ(triQuad->colors[1].a, 0.4f);
    ASSERT_EQ(triQuad->normalCount, 6);
    ASSERT_NE(triQuad->normals, nullptr);
    ExpectPoint(triQuad->normals[0], 0, 0, 1, 0);
    ExpectPoint(triQuad->normals[1], 0, 0.6, 0.8, 0);
    ExpectPoint(triQuad->normals[5], 0, -1, 0, 0);
    EXPECT_EQ(triQuad->uvCount, 0);
    EXPECT_EQ(triQuad->uvs, nullptr);
    EXPECT_EQ(triQuad->polygonUVIndices, nullptr);

    // Fewer normals than points: none. Elements that only layer 1 lists: none either.
    for (const char* name : {"fewNormals", "otherLayer"})
    {
        SCOPED_TRACE(name);
        const ModelNode* node = Child(*file, name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->normals, nullptr);
        EXPECT_EQ(node->normalCount, 0);
    }
    const ModelNode* otherLayer = Child(*file, "otherLayer");
    ASSERT_NE(otherLayer, nullptr);
    EXPECT_EQ(otherLayer->colors, nullptr);
    EXPECT_EQ(otherLayer->colorCount, 0);
}

struct UVRow
{
    const char* name;
    std::vector<Vector2> uvs;
    std::vector<std::vector<int>> indices;
    std::array<int, 3> texel; // {-1, -1, -1}: untextured
};

void ExpectUVs(const ModelNode& file, const UVRow& row)
{
    SCOPED_TRACE(row.name);
    const ModelNode* node = Child(file, row.name);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->uvCount, int(row.uvs.size()));
    for (std::size_t i = 0; i < row.uvs.size(); ++i)
    {
        EXPECT_EQ(node->uvs[i].x, row.uvs[i].x) << "uv " << i;
        EXPECT_EQ(node->uvs[i].y, row.uvs[i].y) << "uv " << i;
    }
    if (row.uvs.empty())
    {
        EXPECT_EQ(node->uvs, nullptr);
        EXPECT_EQ(node->polygonUVIndices, nullptr);
    }
    else
    {
        ASSERT_EQ(node->polygonCount, int(row.indices.size()));
        ASSERT_NE(node->polygonUVIndices, nullptr);
        for (int p = 0; p < node->polygonCount; ++p)
        {
            ASSERT_EQ(node->polygonSizes[p], int(row.indices[p].size()));
            EXPECT_EQ(std::vector<int>(node->polygonUVIndices[p].get(),
                                       node->polygonUVIndices[p].get() + node->polygonSizes[p]),
                      row.indices[p])
                << "polygon " << p;
        }
    }
    if (row.texel[0] < 0)
    {
        EXPECT_EQ(node->texture, 0u);
    }
    else
    {
        ASSERT_NE(node->texture, 0u);
        EXPECT_EQ(FirstTexel(node->texture), row.texel);
    }
}

TEST_P(ImportTest, TextureCoordinatesAndTheFirstTextureOfLayerZero)
{
    const auto file = Import("uvs");
    const std::array<int, 3> none = {-1, -1, -1};
    const UVRow rows[] = {
        // By corner, indexed: the index array as stored, an index past the coordinates included.
        {"pvIndexed", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}}, {{0, 1, 2}, {4, 2, 3, 7}}, kRed},
        // By corner, direct: no corner has an index, the texture is still bound.
        {"pvDirect", {{0, 0}, {1, 0}, {0, 1}}, {{-1, -1, -1}}, kGreen},
        // By control point: the corner's control point, the index array unused; no material, no texture.
        {"byVertex", {{0, 0}, {1, 1}}, {{3, 2, 1, 0}}, none},
        // A texture without coordinates is no texture.
        {"textureNoUVs", {}, {}, none},
        // Of the textures of two materials, the first material's.
        {"twoTextures", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}}, {{0, 1, 2}, {4, 2, 3, 7}}, kGreen},
        // Layer 0 lists the second set of coordinates.
        {"secondSet", {{0, 0}, {1, 0}, {0, 1}}, {{2, 1, 0}}, kRed},
        // An index array shorter than the corners: the corner past its end has none.
        {"shortIndex", {{0, 0}, {1, 1}}, {{1, 0, -1}}, none},
    };
    for (const UVRow& row : rows)
        ExpectUVs(*file, row);

    // One upload per file: every node that names it shares the cache's texture.
    EXPECT_EQ(Child(*file, "pvIndexed")->texture, Child(*file, "secondSet")->texture);
    EXPECT_NE(Child(*file, "pvIndexed")->texture, Child(*file, "pvDirect")->texture);
}

TEST_P(ImportTest, FBX6TextureElementsGiveTheFirstTextureUnlessIndexed)
{
    const auto file = Import("textures61");
    const UVRow rows[] = {
        // Mapped by polygon: the corner's control point. The first of the node's two textures.
        {"firstOfTwo", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}}, kGreen},
        // A texture element with the reference mode "Index" gives no texture.
        {"indexMode", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}, {-1, -1, -1}},
    };
    for (const UVRow& row : rows)
        ExpectUVs(*file, row);
}

TEST_P(ImportTest, TheFirstMaterialIsLambertOrPhongWithAlphaFromTransparency)
{
    const auto file = Import("materials");
    struct Row
    {
        const char* name;
        int kind;
        std::array<float, 4> ambient, diffuse, emission, specular;
        float shininess;
    };
    const float a = float(1.0 - 0.25);
    const Row rows[] = {
        // Lambert: no specular colour and no shininess, whatever the file holds.
        {"lambert",
         Material::kLambert,
         {0.1f, 0.2f, 0.3f, a},
         {0.5f, 0.25f, 1, a},
         {0.01f, 0.02f, 0.03f, a},
         {0, 0, 0, 1},
         0},
        {"phong",
         Material::kPhong,
         {0.3f, 0.2f, 0.1f, 1},
         {0.4f, 0.5f, 0.6f, 1},
         {0, 0, 0.5f, 1},
         {1, 0.75f, 0.5f, 1},
         20},
        // "LAMBERT" in capitals; a factor above 1 gives a negative alpha; the SDK's default colours.
        {"negativeAlpha",
         Material::kLambert,
         {0.2f, 0.2f, 0.2f, -0.5f},
         {0.8f, 0.8f, 0.8f, -0.5f},
         {0, 0, 0, -0.5f},
         {0, 0, 0, 1},
         0},
        // No shading model is Phong; a factor below 0 gives an alpha above 1.
        {"defaultPhong",
         Material::kPhong,
         {0.2f, 0.2f, 0.2f, 1.5f},
         {0.8f, 0.8f, 0.8f, 1.5f},
         {0, 0, 0, 1.5f},
         {0.2f, 0.2f, 0.2f, 1.5f},
         20},
        // The second material is a Blinn one: never looked at.
        {"firstOfTwo",
         Material::kLambert,
         {0.1f, 0.2f, 0.3f, a},
         {0.5f, 0.25f, 1, a},
         {0.01f, 0.02f, 0.03f, a},
         {0, 0, 0, 1},
         0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ModelNode* node = Child(*file, row.name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->material, nullptr);
        EXPECT_EQ(node->material->kind, row.kind);
        ExpectFloats(node->material->ambient, row.ambient);
        ExpectFloats(node->material->diffuse, row.diffuse);
        ExpectFloats(node->material->emission, row.emission);
        ExpectFloats(node->material->specular, row.specular);
        EXPECT_EQ(node->material->shininess, row.shininess);
    }
    // Reference mode "Index", no material connected, no material element: no material, no report.
    for (const char* name : {"indexMode", "noMaterials", "noElement"})
    {
        SCOPED_TRACE(name);
        const ModelNode* node = Child(*file, name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->material, nullptr);
    }
}

TEST_P(ImportTest, SceneWithoutNodesGivesAFileNodeWithoutChildrenOrLights)
{
    const auto file = Import("empty");
    EXPECT_TRUE(file->children.empty());
    EXPECT_TRUE(g_lights.empty());
}

std::string EncodingName(const ::testing::TestParamInfo<FixtureEncoding>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ImportTest,
    ::testing::Values(FixtureEncoding{"ascii", false, 0, fbxbuild::ArrayEncoding::Raw},
                      FixtureEncoding{"binary7400", true, 7400, fbxbuild::ArrayEncoding::Raw},
                      FixtureEncoding{"binary7500zlib", true, 7500, fbxbuild::ArrayEncoding::Zlib}),
    EncodingName);
} // namespace
