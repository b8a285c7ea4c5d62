// The scene layer over the hand-written fixtures in tests/data/fbx, each read as written (ASCII) and
// as its binary twins made by our writer: 7.4 with raw arrays and 7.5 (wide record headers) with
// zlib arrays, or 6.1 binary for the 6.1 fixture. One body of checks runs over every variant.
#include "engine/fbx/FBXScene.h"

#include "tests/fbx/FBXTestSupport.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using fbxbuild::ArrayEncoding;

namespace
{

// One encoding of a fixture: the label that SCOPED_TRACE shows and the complete bytes handed to
// ReadMemory.
struct Variant
{
    std::string name;
    std::string bytes;
};

std::vector<Variant> Variants(const std::string& fixture)
{
    const std::string text = ReadFileBytes(FixturePath(fixture));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void. An unreadable fixture is reported here, and the twins are still built from the empty
    // text.
    EXPECT_FALSE(text.empty()) << fixture;
    std::vector<Variant> variants = {{"ascii", text}};
    if (fixture.find("_6100_") != std::string::npos)
    {
        variants.push_back({"binary 6100", BinaryTwin(text, 6100, ArrayEncoding::Raw)});
    }
    else
    {
        variants.push_back({"binary 7400 raw", BinaryTwin(text, 7400, ArrayEncoding::Raw)});
        variants.push_back({"binary 7500 zlib", BinaryTwin(text, 7500, ArrayEncoding::Zlib)});
    }
    return variants;
}

// Runs `check` on the scene of every variant of the fixture.
void ForEachVariant(const std::string& fixture, const std::function<void(const FBXScene&)>& check)
{
    // Each variant is read into a fresh scene, so no state from an earlier variant can satisfy a
    // later check.
    for (const Variant& v : Variants(fixture))
    {
        SCOPED_TRACE(fixture + " as " + v.name);
        FBXScene scene;
        const FBXResult result = scene.ReadMemory(v.bytes.data(), v.bytes.size());
        // A failed ASSERT returns from ForEachVariant. The remaining variants of this fixture are
        // then skipped, and `check` never sees a scene that did not read.
        ASSERT_TRUE(result.Ok()) << result.reason;
        check(scene);
    }
}

// Depth-first, pre-order search that starts below `node`; the node itself is never compared. Each
// child is tested before the search descends into it, so a grandchild under child 0 is found
// before child 1. Returns nullptr when no node has the name.
const FBXNode* Find(const FBXNode& node, const std::string& name)
{
    for (int i = 0; i < node.ChildCount(); ++i)
    {
        if (node.Child(i)->Name() == name)
        {
            return node.Child(i);
        }
        if (const FBXNode* found = Find(*node.Child(i), name))
        {
            return found;
        }
    }
    return nullptr;
}

// On a miss it records a failure but still returns a reference, the root of a static empty scene.
// The test then goes on to its next expectation instead of holding a null reference.
const FBXNode& Node(const FBXScene& scene, const std::string& name)
{
    const FBXNode* node = Find(scene.Root(), name);
    if (!node)
    {
        ADD_FAILURE() << "no node " << name;
        // Static, so the returned reference stays valid after the call returns.
        static const FBXScene empty;
        return empty.Root();
    }
    return *node;
}

// Only direct children, in the order the scene holds them. Tests compare the whole vector to pin
// down both membership and order.
std::vector<std::string> ChildNames(const FBXNode& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.ChildCount(); ++i)
    {
        names.push_back(node.Child(i)->Name());
    }
    return names;
}

// Compares x, y and z only; w is ignored. The default tolerance is 1e-12.
void ExpectPoint(const Vector4& expected, const Vector4& got, double tolerance = 1e-12)
{
    EXPECT_NEAR(expected.x, got.x, tolerance);
    EXPECT_NEAR(expected.y, got.y, tolerance);
    EXPECT_NEAR(expected.z, got.z, tolerance);
}

// w is 1, so the translation part of a transform applies to it.
Vector4 Point(double x, double y, double z)
{
    return Vector4(x, y, z, 1.0);
}

// Where the node's global transform takes a point.
Vector4 Place(const FBXNode& node, const Vector4& p)
{
    // Applies the node's full global matrix. Geometric transforms are not part of it, as
    // GrassAndSunIn61 shows.
    return TransformPoint(node.GlobalTransform(), p);
}

// Checks all 16 elements and reports the row and column of each mismatch.
void ExpectMatrix(const AffineMatrix& expected, const AffineMatrix& got, double tolerance = 1e-12)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(expected.Get(r, c), got.Get(r, c), tolerance) << "element " << r << "," << c;
        }
    }
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, so colours read from text compare exactly
// enough.
void ExpectColor(double r, double g, double b, const FBXColorRGB& c)
{
    EXPECT_DOUBLE_EQ(r, c.r);
    EXPECT_DOUBLE_EQ(g, c.g);
    EXPECT_DOUBLE_EQ(b, c.b);
}

// With w 0, used as a zero translation or a zero rotation in the three-vector AffineMatrix
// constructor.
const Vector4 kZero(0, 0, 0, 0);
// Unit scaling for the same constructor.
const Vector4 kOne(1, 1, 1, 0);

// The three-vector constructor takes translation, rotation in degrees and scaling, in that order,
// as its uses in this file show.
AffineMatrix Translate(double x, double y, double z)
{
    return AffineMatrix(Vector4(x, y, z, 0), kZero, kOne);
}

// Pure scaling, with no translation or rotation.
AffineMatrix Scale(double x, double y, double z)
{
    return AffineMatrix(kZero, kZero, Vector4(x, y, z, 0));
}

// Turn about one axis: index 0, 1 or 2 selects x, y or z through Vector4's subscript.
AffineMatrix Turn(int axis, double degrees)
{
    Vector4 r = kZero;
    r[axis] = degrees;
    return AffineMatrix(kZero, r, kOne);
}

// Euler rotation in an FBX rotation order, built from single-axis turns with the game's product
// (A * B applies B first): order "ABC" turns about A first.
AffineMatrix Euler(const Vector4& degrees, int order)
{
    // The rows are orders 0 to 5: XYZ, XZY, YZX, YXZ, ZXY and ZYX, matching the nodes "xyz" to
    // "zyx" in TransformRules. For example, order 4 is {2, 0, 1}, that is ZXY.
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const int* a = kAxes[order];
    // The rightmost factor applies first, so the axis a[0] turns first. Order 0 gives Turn(z) *
    // Turn(y) * Turn(x), which turns about x first.
    return Turn(a[2], degrees[a[2]]) * Turn(a[1], degrees[a[1]]) * Turn(a[0], degrees[a[0]]);
}

// The inverse of Euler(d, 0) = Rz * Ry * Rx is Rx^-1 * Ry^-1 * Rz^-1. Each factor negates its
// angle, so this builds that inverse without inverting a matrix.
AffineMatrix InverseXYZ(const Vector4& degrees)
{
    return Turn(0, -degrees.x) * Turn(1, -degrees.y) * Turn(2, -degrees.z);
}

// ---- Fixtures ------------------------------------------------------------------------------------

TEST(FBXSceneTest, WallAndLamp)
{
    // Checks a root with a meshless null parent and a light, the wall's full global matrix, its
    // UVs, its single material and the 7.x texture taken from that material.
    ForEachVariant("wall_lamp_7400_ascii.fbx",
                   [](const FBXScene& scene)
                   {
                       // Root children come in this order in every variant.
                       EXPECT_EQ((std::vector<std::string>{"base", "lamp"}), ChildNames(scene.Root()));
                       const FBXNode& base = Node(scene, "base");
                       EXPECT_EQ((std::vector<std::string>{"mauer1"}), ChildNames(base));
                       // "base" carries no node attribute, so it is a plain grouping node.
                       EXPECT_EQ(nullptr, base.DefaultAttribute());

                       const FBXNode& wall = Node(scene, "mauer1");
                       AffineMatrix expected;
                       // Rows 0 to 2 are the images of the x, y and z axes, and row 3 is the
                       // translation (0, 0, -5). For example, control point (0, 1, 0) goes to row
                       // 1 plus row 3, giving (1, 0, -5). Only three columns are set; the fourth
                       // keeps what the default-constructed matrix holds.
                       const double rows[4][3] = {{0, 2, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, -5}};
                       for (int r = 0; r < 4; ++r)
                       {
                           for (int c = 0; c < 3; ++c)
                           {
                               expected.Set(r, c, rows[r][c]);
                           }
                       }
                       ExpectMatrix(expected, wall.GlobalTransform());
                       ASSERT_NE(nullptr, wall.Mesh());
                       // The mesh is the default attribute itself (the same pointer), not a
                       // separate copy.
                       ASSERT_EQ(wall.Mesh(), wall.DefaultAttribute());
                       EXPECT_EQ(FBXAttributeType::Mesh, wall.DefaultAttribute()->Type());
                       const FBXMesh& mesh = *wall.Mesh();
                       ASSERT_EQ(3, mesh.ControlPointCount());
                       ASSERT_EQ(1, mesh.PolygonCount());
                       ASSERT_EQ(3, mesh.PolygonSize(0));
                       const Vector4 placed[3] = {Point(0, 0, -5), Point(0, 2, -5), Point(1, 0, -5)};
                       for (int v = 0; v < 3; ++v)
                       {
                           ExpectPoint(placed[v],
                                       Place(wall, mesh.ControlPoints()[mesh.PolygonVertex(0, v)]));
                           // Under ByPolygonVertex with IndexToDirect, the UV index of corner v
                           // here is v.
                           EXPECT_EQ(v, mesh.TextureUVIndex(0, v));
                       }

                       const FBXLayer* layer = mesh.Layer(0);
                       ASSERT_NE(nullptr, layer);
                       // Exactly one layer: asking for layer 1 gives null rather than an empty
                       // layer.
                       EXPECT_EQ(nullptr, mesh.Layer(1));
                       EXPECT_EQ(nullptr, layer->normals);
                       EXPECT_EQ(nullptr, layer->colors);
                       ASSERT_NE(nullptr, layer->uvs);
                       EXPECT_EQ(FBXMappingMode::ByPolygonVertex, layer->uvs->mappingMode);
                       EXPECT_EQ(FBXReferenceMode::IndexToDirect, layer->uvs->referenceMode);
                       // Three UVs; entry 1 has x = 1 and entry 2 has y = 1.
                       ASSERT_EQ(3u, layer->uvs->directArray.size());
                       EXPECT_EQ(1.0, layer->uvs->directArray[1].x);
                       EXPECT_EQ(1.0, layer->uvs->directArray[2].y);

                       ASSERT_NE(nullptr, layer->materials);
                       EXPECT_EQ(FBXMappingMode::AllSame, layer->materials->mappingMode);
                       EXPECT_EQ(FBXReferenceMode::IndexToDirect, layer->materials->referenceMode);
                       // AllSame with the single index 0: every polygon uses the one material.
                       EXPECT_EQ(std::vector<int>{0}, layer->materials->indexArray);
                       ASSERT_EQ(1u, layer->materials->directArray.size());
                       const FBXMaterial& material = *layer->materials->directArray[0];
                       EXPECT_EQ("wall", material.name);
                       EXPECT_TRUE(material.IsLambert());
                       EXPECT_FALSE(material.IsPhong());
                       ExpectColor(0.5, 0.25, 1, material.diffuseColor);
                       EXPECT_DOUBLE_EQ(0.25, material.transparencyFactor);
                       ExpectColor(0.2, 0.2, 0.2, material.ambientColor);

                       // 7.x: the material's DiffuseColor texture presented as layer 0's texture element.
                       ASSERT_NE(nullptr, layer->textures);
                       // Built from the material, this texture element uses Direct reference
                       // rather than the index form of the 6.1 fixture.
                       EXPECT_EQ(FBXReferenceMode::Direct, layer->textures->referenceMode);
                       ASSERT_EQ(1u, layer->textures->directArray.size());
                       // The file name is kept exactly as stored, backslashes included.
                       EXPECT_EQ("Textures\\wall.bmp", layer->textures->directArray[0]->fileName);

                       const FBXNode& lamp = Node(scene, "lamp");
                       ASSERT_NE(nullptr, lamp.Light());
                       EXPECT_EQ(FBXAttributeType::Light, lamp.DefaultAttribute()->Type());
                       EXPECT_EQ(nullptr, lamp.Mesh());
                       // The light type is the integer stored for the light, compared as is.
                       EXPECT_EQ(2, lamp.Light()->LightType());
                       ExpectPoint(Point(3, 4, 5), lamp.GlobalTransform().GetTranslation());
                   });
}

TEST(FBXSceneTest, GrassAndSunIn61)
{
    ForEachVariant(
        "grass_sun_6100_ascii.fbx",
        [](const FBXScene& scene)
        {
            // The header version stays 6100 in the binary twin as well, so the twin keeps the 6.1
            // layout.
            EXPECT_EQ(6100, scene.Header().version);
            // The second "stone" has no connection of its own (the repeated one names the first): it
            // follows under the root.
            EXPECT_EQ((std::vector<std::string>{"gras1", "sun", "stone", "stone"}), ChildNames(scene.Root()));
            // Global translation and geometric transform are read separately: the global matrix
            // holds (1, 2, 3), and the geometric offset (0, 0, 1) stays out of it.
            const FBXNode& grass = Node(scene, "gras1");
            ExpectPoint(Point(1, 2, 3), grass.GlobalTransform().GetTranslation());
            ExpectPoint(Point(0, 0, 1), grass.GeometricTranslation());
            ExpectPoint(Point(1, 1, 1), grass.GeometricScaling());
            // Appending the geometric matrix on the right gives the full placement of the mesh.
            // The origin lands at (1, 2, 3) + (0, 0, 1) = (1, 2, 4).
            const AffineMatrix complete =
                grass.GlobalTransform() * AffineMatrix(grass.GeometricTranslation(),
                                                       grass.GeometricRotation(), grass.GeometricScaling());
            ExpectPoint(Point(1, 2, 4), TransformPoint(complete, Point(0, 0, 0)));

            ASSERT_NE(nullptr, grass.Mesh());
            const FBXMesh& mesh = *grass.Mesh();
            ASSERT_EQ(4, mesh.ControlPointCount());
            ASSERT_EQ(1, mesh.PolygonCount());
            ASSERT_EQ(4, mesh.PolygonSize(0));
            for (int v = 0; v < 4; ++v)
            {
                // The quad's corners name control points 0 to 3 in order, and its UV indices
                // follow them.
                EXPECT_EQ(v, mesh.PolygonVertex(0, v));
                EXPECT_EQ(v, mesh.TextureUVIndex(0, v));
            }
            const FBXLayer& layer = *mesh.Layer(0);
            ASSERT_NE(nullptr, layer.uvs);
            ASSERT_EQ(4u, layer.uvs->directArray.size());
            EXPECT_EQ(1.0, layer.uvs->directArray[3].y);
            ASSERT_NE(nullptr, layer.textures);
            // In 6.1 the texture element sits on the layer itself: AllSame with IndexToDirect and
            // index 0, so every polygon uses texture 0.
            EXPECT_EQ(FBXMappingMode::AllSame, layer.textures->mappingMode);
            EXPECT_EQ(FBXReferenceMode::IndexToDirect, layer.textures->referenceMode);
            EXPECT_EQ(std::vector<int>{0}, layer.textures->indexArray);
            ASSERT_EQ(1u, layer.textures->directArray.size());
            EXPECT_EQ("C:\\art\\grass.bmp", layer.textures->directArray[0]->fileName);
            ASSERT_NE(nullptr, layer.materials);
            // .at() throws instead of reading past the end if the material list is empty.
            const FBXMaterial& material = *layer.materials->directArray.at(0);
            EXPECT_TRUE(material.IsPhong());
            EXPECT_DOUBLE_EQ(20.0, material.shininessExponent);
            ExpectColor(1, 1, 1, material.specularColor);
            ExpectColor(0.2, 0.2, 0.2, material.ambientColor);
            ExpectColor(0.8, 0.8, 0.8, material.diffuseColor);

            const FBXNode& sun = Node(scene, "sun");
            ASSERT_NE(nullptr, sun.Light());
            EXPECT_EQ(1, sun.Light()->LightType()); // written twice; the last counts
            ExpectPoint(Point(0, 10, 0), sun.GlobalTransform().GetTranslation());
            const FBXNode& camera = Node(scene, "cam");
            ASSERT_NE(nullptr, camera.DefaultAttribute());
            // A camera attribute is reported as Other, and neither the mesh accessor nor the light
            // accessor returns it.
            EXPECT_EQ(FBXAttributeType::Other, camera.DefaultAttribute()->Type());
            EXPECT_EQ(nullptr, camera.Mesh());
            EXPECT_EQ(nullptr, camera.Light());

            // The two stones share a name, so they are taken by position; Find would return only
            // the first.
            const FBXNode& firstStone = *scene.Root().Child(2);
            ExpectPoint(Point(7, 0, 0), firstStone.GlobalTransform().GetTranslation());
            const FBXLayer& stoneLayer = *firstStone.Mesh()->Layer(0);
            ASSERT_NE(nullptr, stoneLayer.textures);
            // Reference mode Index still fills directArray with the texture. This stone has no UV
            // element.
            EXPECT_EQ(FBXReferenceMode::Index, stoneLayer.textures->referenceMode);
            EXPECT_EQ("rock.bmp", stoneLayer.textures->directArray.at(0)->fileName);
            EXPECT_EQ(nullptr, stoneLayer.uvs);
            const FBXNode& secondStone = *scene.Root().Child(3);
            ExpectPoint(Point(8, 0, 0), secondStone.GlobalTransform().GetTranslation());
            // The second stone has two polygons but no layer 0 at all.
            EXPECT_EQ(2, secondStone.Mesh()->PolygonCount());
            EXPECT_EQ(nullptr, secondStone.Mesh()->Layer(0));
        });
}

TEST(FBXSceneTest, TransformRules)
{
    // A node name, a point in that node's local space, and where its global transform must place
    // the point.
    struct Row
    {
        const char* node;
        Vector4 point;
        Vector4 expected;
    };
    // clang-format off
    const Row rows[] = {
        {"xyz", Point(1, 0, 0), Point(0, 1, 0)},
        {"xzy", Point(1, 0, 0), Point(0, 1, 0)},
        {"yzx", Point(1, 0, 0), Point(0, 0, 1)},
        {"yxz", Point(1, 0, 0), Point(0, 1, 0)},
        {"zxy", Point(1, 0, 0), Point(0, 0, 1)},
        {"zyx", Point(1, 0, 0), Point(0, 0, 1)},
        {"spheric", Point(1, 0, 0), Point(0, 1, 0)},          // spheric XYZ read as XYZ
        {"inactive", Point(1, 0, 0), Point(0, 1, 0)},         // RotationActive 0: order and pre/post ignored
        {"limitOnly", Point(1, 0, 0), Point(0, 1, 0)},        // RotationSpaceForLimitOnly: the same
        {"rotationPivot", Point(2, 0, 0), Point(1, 1, 0)},
        {"postRotation", Point(1, 0, 0), Point(0, -1, 0)},    // post-rotation enters inverted
        {"preRotation", Point(1, 0, 0), Point(0, 1, 0)},
        {"scalingPivot", Point(0, 0, 0), Point(-1, 0, 0)},
        {"scalingPivot", Point(1, 0, 0), Point(1, 0, 0)},     // the pivot stays put
        {"rotationOffset", Point(1, 0, 0), Point(0, 6, 0)},
        {"scalingOffset", Point(1, 0, 0), Point(2, 0, 3)},
    };
    // clang-format on
    ForEachVariant("transforms_7400_ascii.fbx",
                   [&](const FBXScene& scene)
                   {
                       // Each row is one expectation on Place, so a row's failure does not stop
                       // the rows after it.
                       for (const Row& row : rows)
                       {
                           SCOPED_TRACE(row.node);
                           ExpectPoint(row.expected, Place(Node(scene, row.node), row.point));
                       }
                       // Nodes generic0 to generic5 hold the same angles (30, 45, 60) in rotation
                       // orders 0 to 5. Each global matrix must equal Euler's product for that
                       // order.
                       for (int order = 0; order < 6; ++order)
                       {
                           SCOPED_TRACE(order);
                           ExpectMatrix(Euler(Vector4(30, 45, 60, 0), order),
                                        Node(scene, "generic" + std::to_string(order)).GlobalTransform());
                       }
                       // Every factor at once, against the chain built with the game's own matrices:
                       // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1.
                       const Vector4 post(-15, 25, 5, 0);
                       // Factor by factor: T (1, 2, 3), Roff (0.5, -1, 2), Rp (1, 1, -1), Rpre as
                       // XYZ (10, 20, 30), R as order 4 (ZXY) (30, 45, 60), Rpost inverted, Rp^-1
                       // (-1, -1, 1), Soff (-2, 0.25, 1), Sp (3, -1, 2), S (2, 3, 4), and Sp^-1
                       // (-3, 1, -2).
                       const AffineMatrix chain = Translate(1, 2, 3) * Translate(0.5, -1, 2) *
                                                  Translate(1, 1, -1) * Euler(Vector4(10, 20, 30, 0), 0) *
                                                  Euler(Vector4(30, 45, 60, 0), 4) * InverseXYZ(post) *
                                                  Translate(-1, -1, 1) * Translate(-2, 0.25, 1) *
                                                  Translate(3, -1, 2) * Scale(2, 3, 4) * Translate(-3, 1, -2);
                       // With eleven factors the tolerance is still 1e-12, so any missing or
                       // misordered factor shows.
                       ExpectMatrix(chain, Node(scene, "everything").GlobalTransform(), 1e-12);
                   });
}

TEST(FBXSceneTest, InheritTypes)
{
    ForEachVariant(
        "inherit_7400_ascii.fbx",
        [](const FBXScene& scene)
        {
            // The parent: translation (0, 0, 4), 30 degrees about y, scaling (1, 2, 1).
            const AffineMatrix parent =
                AffineMatrix(Vector4(0, 0, 4, 0), Vector4(0, 30, 0, 0), Vector4(1, 2, 1, 0));
            // The child's local transform: translation (1, 0, 0), 90 degrees about z, unit
            // scaling.
            const AffineMatrix local = AffineMatrix(Vector4(1, 0, 0, 0), Vector4(0, 0, 90, 0), kOne);
            // The parent hangs from the root, so its global matrix is its local matrix.
            ExpectMatrix(parent, Node(scene, "parent").GlobalTransform());
            // 1: the plain product.
            ExpectMatrix(parent * local, Node(scene, "c1").GlobalTransform());
            // 0: the parent's scaling acts in the child's rotated frame; the position is the parent's
            // image of the child's translation.
            const Vector4 origin = TransformPoint(parent, Point(1, 0, 0));
            // Mode 0 product: translation to the parent's image of (1, 0, 0), then parent
            // rotation, child rotation, and the parent's scaling applied first. The scaling
            // therefore stretches along the child's turned axes, not the parent's.
            const AffineMatrix rrss =
                Translate(origin.x, origin.y, origin.z) * Turn(1, 30) * Turn(2, 90) * Scale(1, 2, 1);
            // "c0" states mode 0 explicitly; "cdefault" must come out the same.
            ExpectMatrix(rrss, Node(scene, "c0").GlobalTransform());
            ExpectMatrix(rrss, Node(scene, "cdefault").GlobalTransform()); // no InheritType, no template: 0
            // 2: as 0 without the parent's own scaling.
            ExpectMatrix(Translate(origin.x, origin.y, origin.z) * Turn(1, 30) * Turn(2, 90),
                         Node(scene, "c2").GlobalTransform());
            // The modes really differ here: a point seen by the three children.
            EXPECT_GT(std::fabs(Place(Node(scene, "c0"), Point(0, 1, 0)).x -
                                Place(Node(scene, "c1"), Point(0, 1, 0)).x),
                      0.5);
            // A grandchild builds on its parent's global transform.
            ExpectMatrix(rrss * AffineMatrix(Vector4(0, 1, 0, 0), kZero, Vector4(3, 1, 1, 0)),
                         Node(scene, "grand").GlobalTransform());
        });
}

TEST(FBXSceneTest, NodeTree)
{
    ForEachVariant("hierarchy_7400_ascii.fbx",
                   [](const FBXScene& scene)
                   {
                       // Connection order; the model connected only to a material and the one without any
                       // connection follow, in file order; the parent cycle is never reached.
                       EXPECT_EQ((std::vector<std::string>{"b", "a", "secondAttribute", "firstAttribute",
                                                           "indexOutOfRange", "orphan", "toMaterial"}),
                                 ChildNames(scene.Root()));
                       // Two children share the name "twin".
                       EXPECT_EQ((std::vector<std::string>{"twin", "twin"}), ChildNames(Node(scene, "b")));
                       // Different pointers: they are two nodes, not one node listed twice.
                       EXPECT_NE(Node(scene, "b").Child(0), Node(scene, "b").Child(1));
                       // Names are compared byte for byte, including an empty name and one holding
                       // quote characters.
                       EXPECT_EQ(
                           (std::vector<std::string>{"", "\xd0\x9a\xd0\xb8\xd1\x80\xd0\xbf\xd0\xb8\xd1\x87",
                                                     "say \"hi\"", "twoParents"}),
                           ChildNames(Node(scene, "a")));
                       // Models that only parent each other are never attached under the root.
                       EXPECT_EQ(nullptr, Find(scene.Root(), "cycle1"));
                       EXPECT_EQ(nullptr, Find(scene.Root(), "cycle2"));
                       EXPECT_EQ(nullptr, Node(scene, "a").DefaultAttribute());
                       // DefaultAttributeIndex 1 picks the light; the template's -1 and an index out of range
                       // pick the first attribute.
                       ASSERT_NE(nullptr, Node(scene, "secondAttribute").Light());
                       // The light's own type, read through the attribute that index 1 selected.
                       EXPECT_EQ(2, Node(scene, "secondAttribute").Light()->LightType());
                       // Both fall back to the first attribute, which here is of type Other.
                       for (const char* name : {"firstAttribute", "indexOutOfRange"})
                       {
                           SCOPED_TRACE(name);
                           ASSERT_NE(nullptr, Node(scene, name).DefaultAttribute());
                           EXPECT_EQ(FBXAttributeType::Other, Node(scene, name).DefaultAttribute()->Type());
                       }
                       // Counts every node below the root. The 7 root children, plus 2 under "b"
                       // and 4 under "a", already make 13, so no other node exists anywhere.
                       int count = 0;
                       std::function<void(const FBXNode&)> countNodes = [&](const FBXNode& n)
                       {
                           for (int i = 0; i < n.ChildCount(); ++i)
                           {
                               ++count;
                               countNodes(*n.Child(i));
                           }
                       };
                       countNodes(scene.Root());
                       EXPECT_EQ(13, count);
                       // Child() range-checks: 7 is one past the last root child and -1 is below
                       // the first, and both give nullptr.
                       EXPECT_EQ(nullptr, scene.Root().Child(7));
                       EXPECT_EQ(nullptr, scene.Root().Child(-1));
                   });
}

TEST(FBXSceneTest, PolygonsAndLayerZero)
{
    ForEachVariant(
        "meshes_7400_ascii.fbx",
        [](const FBXScene& scene)
        {
            // Polygon 0 is a triangle and polygon 1 is a quad whose corners name control points 2
            // to 5.
            const FBXMesh& mixed = *Node(scene, "triangleAndQuad").Mesh();
            ASSERT_EQ(2, mixed.PolygonCount());
            EXPECT_EQ(3, mixed.PolygonSize(0));
            EXPECT_EQ(4, mixed.PolygonSize(1));
            const int quad[4] = {2, 3, 4, 5};
            for (int v = 0; v < 4; ++v)
            {
                EXPECT_EQ(quad[v], mixed.PolygonVertex(1, v));
            }
            // The position of a polygon's first corner in the flat index array: the triangle takes
            // positions 0 to 2, so the quad starts at 3.
            EXPECT_EQ(3, mixed.PolygonVertexPosition(1, 0));
            // A corner past the polygon's size, a polygon past the count and a negative polygon
            // all give -1 instead of reading out of range.
            EXPECT_EQ(-1, mixed.PolygonVertex(1, 4));
            EXPECT_EQ(-1, mixed.PolygonVertex(2, 0));
            EXPECT_EQ(-1, mixed.PolygonSize(-1));
            const FBXLayer& layer = *mixed.Layer(0);
            ASSERT_NE(nullptr, layer.normals);
            EXPECT_EQ(FBXMappingMode::ByPolygonVertex, layer.normals->mappingMode);
            EXPECT_EQ(FBXReferenceMode::Direct, layer.normals->referenceMode);
            // Seven normals, one per corner: 3 for the triangle plus 4 for the quad, stored
            // Direct.
            EXPECT_EQ(7u, layer.normals->directArray.size());
            EXPECT_EQ(1.0, layer.normals->directArray[6].z);
            ASSERT_NE(nullptr, layer.colors);
            EXPECT_EQ(FBXMappingMode::ByControlPoint, layer.colors->mappingMode);
            EXPECT_EQ(FBXReferenceMode::IndexToDirect, layer.colors->referenceMode);
            ASSERT_EQ(2u, layer.colors->directArray.size());
            EXPECT_EQ(0.25, layer.colors->directArray[0].g);
            EXPECT_EQ(0.5, layer.colors->directArray[1].a);
            // Six indices, one per control point under ByControlPoint, alternating between the two
            // colours.
            EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1}), layer.colors->indexArray);
            EXPECT_EQ(nullptr, layer.uvs);
            EXPECT_EQ(nullptr, layer.materials);
            EXPECT_EQ(nullptr, layer.textures);

            // 0,-2,-3,0,1: a line, a point, and an open last polygon that is closed.
            const FBXMesh& open = *Node(scene, "openLastPolygon").Mesh();
            // The negative entries end polygons as the bitwise complement of the last index: -2
            // closes (0, 1), and -3 closes (2) alone. The trailing 0, 1 has no end marker and
            // still counts as a two-corner polygon.
            ASSERT_EQ(3, open.PolygonCount());
            EXPECT_EQ(2, open.PolygonSize(0));
            EXPECT_EQ(1, open.PolygonSize(1));
            EXPECT_EQ(2, open.PolygonVertex(1, 0));
            EXPECT_EQ(2, open.PolygonSize(2));

            // Vertices without any index array give zero polygons and no layer 0.
            const FBXMesh& noIndices = *Node(scene, "noIndices").Mesh();
            EXPECT_EQ(3, noIndices.ControlPointCount());
            EXPECT_EQ(0, noIndices.PolygonCount());
            EXPECT_EQ(nullptr, noIndices.Layer(0));
            // A geometry with no vertices still yields a mesh, with zero counts.
            const FBXMesh& empty = *Node(scene, "empty").Mesh();
            EXPECT_EQ(0, empty.ControlPointCount());
            EXPECT_EQ(0, empty.PolygonCount());

            // The texture-coordinate index of a corner: the index array, unchanged, only for
            // ByPolygonVertex with IndexToDirect.
            struct UVRow
            {
                const char* node;
                FBXMappingMode mapping;
                FBXReferenceMode reference;
                int indices[4];
            };
            // Only the first row yields indices, taken from its index array; the other three rows
            // give -1 at every corner.
            const UVRow uvRows[] = {
                {"uvIndexToDirect",
                 FBXMappingMode::ByPolygonVertex,
                 FBXReferenceMode::IndexToDirect,
                 {1, 0, 7, -1}},
                {"uvDirect", FBXMappingMode::ByPolygonVertex, FBXReferenceMode::Direct, {-1, -1, -1, -1}},
                {"uvByVertice",
                 FBXMappingMode::ByControlPoint,
                 FBXReferenceMode::IndexToDirect,
                 {-1, -1, -1, -1}},
                {"uvNoIndexArray",
                 FBXMappingMode::ByPolygonVertex,
                 FBXReferenceMode::IndexToDirect,
                 {-1, -1, -1, -1}},
            };
            // For every row, a corner past the polygon, a polygon past the count and a negative
            // corner give -1.
            for (const UVRow& row : uvRows)
            {
                SCOPED_TRACE(row.node);
                const FBXMesh& mesh = *Node(scene, row.node).Mesh();
                const FBXLayerElement<Vector2>* uvs = mesh.Layer(0)->uvs;
                ASSERT_NE(nullptr, uvs);
                EXPECT_EQ(row.mapping, uvs->mappingMode);
                EXPECT_EQ(row.reference, uvs->referenceMode);
                for (int v = 0; v < 4; ++v)
                {
                    EXPECT_EQ(row.indices[v], mesh.TextureUVIndex(0, v)) << v;
                }
                EXPECT_EQ(-1, mesh.TextureUVIndex(0, 4));
                EXPECT_EQ(-1, mesh.TextureUVIndex(1, 0));
                EXPECT_EQ(-1, mesh.TextureUVIndex(0, -1));
            }
            // The index array is still kept for ByControlPoint, even though TextureUVIndex does
            // not use it.
            EXPECT_EQ((std::vector<int>{3, 2, 1, 0}),
                      Node(scene, "uvByVertice").Mesh()->Layer(0)->uvs->indexArray);

            // Which element is layer 0's.
            EXPECT_EQ(1.0, Node(scene, "twoUVSets").Mesh()->Layer(0)->uvs->directArray.at(0).x);
            // Compared with twoUVSets, these first values tell which UV element became layer 0's.
            EXPECT_EQ(0.0, Node(scene, "noLayerRecord").Mesh()->Layer(0)->uvs->directArray.at(0).x);
            // Only a layer-1 record, so there is no layer 0.
            EXPECT_EQ(nullptr, Node(scene, "layerOneOnly").Mesh()->Layer(0));
            // Layer 0 exists and keeps its UV element, while its normals are null.
            const FBXLayer* missing = Node(scene, "missingElement").Mesh()->Layer(0);
            ASSERT_NE(nullptr, missing);
            EXPECT_NE(nullptr, missing->uvs);
            EXPECT_EQ(nullptr, missing->normals);
        });
}

TEST(FBXSceneTest, MaterialsTexturesAndLights)
{
    ForEachVariant(
        "materials_7400_ascii.fbx",
        [](const FBXScene& scene)
        {
            // The mesh whose three materials, two textures and ByPolygon indices are checked
            // below.
            const FBXMesh& main = *Node(scene, "main").Mesh();
            const FBXLayer& layer = *main.Layer(0);
            ASSERT_NE(nullptr, layer.materials);
            EXPECT_EQ(FBXMappingMode::ByPolygon, layer.materials->mappingMode);
            // ByPolygon: polygon 0 uses material 1 ("A") and polygon 1 uses material 0 ("B").
            EXPECT_EQ((std::vector<int>{1, 0}), layer.materials->indexArray);
            // The materials are held in the order B, A, C, and the names below pin that order.
            ASSERT_EQ(3u, layer.materials->directArray.size());
            const FBXMaterial& b = *layer.materials->directArray[0];
            const FBXMaterial& a = *layer.materials->directArray[1];
            const FBXMaterial& c = *layer.materials->directArray[2];
            EXPECT_EQ("B", b.name);
            EXPECT_EQ("A", a.name);
            EXPECT_EQ("C", c.name);
            // Textures on DiffuseColor in material order: B's own, A's layered texture's first layer
            // (first by connection, not by file order); C has none.
            ASSERT_NE(nullptr, layer.textures);
            EXPECT_EQ(FBXMappingMode::AllSame, layer.textures->mappingMode);
            EXPECT_EQ(FBXReferenceMode::Direct, layer.textures->referenceMode);
            EXPECT_TRUE(layer.textures->indexArray.empty());
            // Two textures for three materials: C contributes none, so the texture list is shorter
            // than the material list. It is Direct with no index array.
            ASSERT_EQ(2u, layer.textures->directArray.size());
            EXPECT_EQ("Textures\\b.bmp", layer.textures->directArray[0]->fileName);
            EXPECT_EQ("D:\\layers\\first.png", layer.textures->directArray[1]->fileName);
            // The texture element points at the material's own diffuseTexture object.
            EXPECT_EQ(b.diffuseTexture, layer.textures->directArray[0]);

            EXPECT_TRUE(b.IsLambert());
            ExpectColor(0.3, 0.3, 0.3, b.ambientColor); // the Phong template serves a Lambert too
            EXPECT_TRUE(a.IsPhong());
            ExpectColor(0.7, 0.6, 0.5, a.ambientColor);
            ExpectColor(0.1, 0.2, 0.3, a.diffuseColor);
            ExpectColor(0.01, 0.02, 0.03, a.emissiveColor);
            ExpectColor(0.9, 0.8, 0.7, a.specularColor);
            EXPECT_DOUBLE_EQ(1.25, a.transparencyFactor);
            EXPECT_DOUBLE_EQ(7.0, a.shininessExponent);
            ExpectColor(0.3, 0.3, 0.3, c.ambientColor);  // template
            ExpectColor(0.8, 0.8, 0.8, c.diffuseColor);  // built-in default
            ExpectColor(0.2, 0.2, 0.2, c.specularColor); // built-in default
            EXPECT_DOUBLE_EQ(50.0, c.shininessExponent); // template
            // Transparency comes out as 0 for C, as with the built-in defaults in
            // DefaultsWithoutTemplates.
            EXPECT_DOUBLE_EQ(0.0, c.transparencyFactor);

            // One geometry, two nodes, different materials.
            const FBXMesh& instance = *Node(scene, "instance").Mesh();
            // Both nodes read the same control point storage, so the geometry is shared, not
            // duplicated.
            EXPECT_EQ(&main.ControlPoints(), &instance.ControlPoints());
            ASSERT_EQ(1u, instance.Layer(0)->materials->directArray.size());
            // The instance's single material is the very same object as main's "A".
            EXPECT_EQ(&a, instance.Layer(0)->materials->directArray[0]);
            // The index array is the geometry's, identical to main's.
            EXPECT_EQ((std::vector<int>{1, 0}), instance.Layer(0)->materials->indexArray);
            ASSERT_NE(nullptr, instance.Layer(0)->textures);
            EXPECT_EQ("D:\\layers\\first.png", instance.Layer(0)->textures->directArray.at(0)->fileName);
            // A mesh whose materials carry no DiffuseColor texture has no texture element at all.
            EXPECT_EQ(nullptr, Node(scene, "plain").Mesh()->Layer(0)->textures);
            EXPECT_EQ(nullptr, Node(scene, "emissiveOnly").Mesh()->Layer(0)->textures);

            struct ShadingRow
            {
                const char* stored;
                FBXMaterialClass expected;
            };
            // Matching ignores case. An empty model counts as Phong, and an unknown one such as
            // "Blinn" is Other. The stored string is kept as written.
            const ShadingRow shading[] = {
                {"Phong", FBXMaterialClass::Phong},     {"phong", FBXMaterialClass::Phong},
                {"LAMBERT", FBXMaterialClass::Lambert}, {"unknown", FBXMaterialClass::Other},
                {"Blinn", FBXMaterialClass::Other},     {"", FBXMaterialClass::Phong},
                {"", FBXMaterialClass::Phong},          {"Lambert", FBXMaterialClass::Lambert}};
            const std::vector<const FBXMaterial*>& all =
                Node(scene, "shading").Mesh()->Layer(0)->materials->directArray;
            // Eight materials, in the same order as the rows above.
            ASSERT_EQ(8u, all.size());
            for (std::size_t i = 0; i < all.size(); ++i)
            {
                SCOPED_TRACE(all[i]->name);
                EXPECT_EQ(shading[i].stored, all[i]->shadingModel);
                EXPECT_EQ(shading[i].expected, all[i]->materialClass);
                EXPECT_EQ(shading[i].expected == FBXMaterialClass::Lambert, all[i]->IsLambert());
                EXPECT_EQ(shading[i].expected == FBXMaterialClass::Phong, all[i]->IsPhong());
            }

            EXPECT_EQ(1, Node(scene, "lightFromTemplate").Light()->LightType()); // FbxLight, not FbxCamera
            EXPECT_EQ(2, Node(scene, "spot").Light()->LightType());
            EXPECT_EQ(3, Node(scene, "area").Light()->LightType());
        });
}

TEST(FBXSceneTest, DefaultsWithoutTemplates)
{
    // A file without property templates, so every value below comes from the built-in defaults.
    ForEachVariant("defaults_7400_ascii.fbx",
                   [](const FBXScene& scene)
                   {
                       // The built-in material defaults: ambient 0.2, diffuse 0.8, emissive 0,
                       // specular 0.2, transparency 0, shininess 20, class Phong.
                       const FBXMaterial& m =
                           *Node(scene, "mesh").Mesh()->Layer(0)->materials->directArray.at(0);
                       EXPECT_TRUE(m.IsPhong());
                       ExpectColor(0.2, 0.2, 0.2, m.ambientColor);
                       ExpectColor(0.8, 0.8, 0.8, m.diffuseColor);
                       ExpectColor(0, 0, 0, m.emissiveColor);
                       ExpectColor(0.2, 0.2, 0.2, m.specularColor);
                       EXPECT_EQ(0.0, m.transparencyFactor);
                       EXPECT_EQ(20.0, m.shininessExponent);
                       // The lamp's light type comes out 0 here, and a material with no texture
                       // leaves layer 0 without a texture element.
                       EXPECT_EQ(0, Node(scene, "lamp").Light()->LightType());
                       EXPECT_EQ(nullptr, Node(scene, "mesh").Mesh()->Layer(0)->textures);
                   });
}

TEST(FBXSceneTest, SyntaxOfRealExporters)
{
    ForEachVariant("syntax_7400_ascii.fbx",
                   [](const FBXScene& scene)
                   {
                       // The "crlf" node's vertices are read correctly whatever the line breaks in
                       // the text.
                       const FBXMesh& mesh = *Node(scene, "crlf").Mesh();
                       ASSERT_EQ(3, mesh.ControlPointCount());
                       ExpectPoint(Point(0, 1, 0), mesh.ControlPoints()[2]);
                       EXPECT_EQ(1, mesh.PolygonCount());
                       // Control points carry w = 1, so transforms move them as points.
                       EXPECT_EQ(1.0, mesh.ControlPoints()[2].w);
                   });
}

TEST(FBXSceneTest, CornerNamingAMissingControlPointIsAnImportFailure)
{
    // Every variant must fail in the same way, ASCII and binary alike.
    for (const Variant& v : Variants("polygon_index_out_of_range_7400_ascii.fbx"))
    {
        SCOPED_TRACE(v.name);
        FBXScene scene;
        const FBXResult result = scene.ReadMemory(v.bytes.data(), v.bytes.size());
        EXPECT_EQ(FBXStatus::CannotImport, result.status);
        // The reason names the bad index and the count: index 3 with 3 control points, where only
        // 0 to 2 exist.
        EXPECT_NE(std::string::npos, result.reason.find("control point 3 of 3")) << result.reason;
        // A failed import leaves the root without children rather than a partial tree.
        EXPECT_EQ(0, scene.Root().ChildCount());
    }
}

// Only the arrays the scene uses are inflated: a damaged one of those fails the import with the
// place of the array, a damaged one it never asks for (edges here) goes unnoticed.
TEST(FBXSceneTest, DamagedZlibArrayFailsOnlyWhenTheSceneUsesIt)
{
    // The text is changed before the twin is made, so the binary gains the extra array.
    std::string text = ReadFileBytes(FixturePath("wall_lamp_7400_ascii.fbx"));
    const std::size_t uvs = text.find("\t\tLayerElementUV: 0 {");
    ASSERT_NE(std::string::npos, uvs);
    // An Edges array inserted ahead of the UV element gives the twin a zlib array the scene never
    // reads.
    text.insert(uvs, "\t\tEdges: *3 {\n\t\t\ta: 0,1,2\n\t\t}\n");
    // Below 7500, so record headers are 13 bytes wide, with zlib arrays all the same.
    const std::string zlib = BinaryTwin(text, 7400, ArrayEncoding::Zlib);
    // The type byte of a record's single array: after the 13-byte header and the name.
    const auto arrayAt = [&](const std::string& name)
    {
        // A binary record name is preceded by its length byte. This finds the first record with
        // that exact name and returns the byte after the name, the array's type byte.
        const std::size_t at = zlib.find(std::string(1, static_cast<char>(name.size())) + name);
        EXPECT_NE(std::string::npos, at) << name;
        return at + 1 + name.size();
    };
    const auto damaged = [&](std::size_t array)
    {
        std::string bytes = zlib;
        // The type byte and three 4-byte fields bring the compressed data to +13. Another 4 bytes
        // puts the change inside the deflate stream rather than in its two-byte header.
        bytes[array + 13 + 4] ^= 0x55; // inside the deflate data
        return bytes;
    };
    FBXScene scene;
    const std::string edges = damaged(arrayAt("Edges"));
    // The damaged Edges array is never inflated, so the read succeeds and the wall's control point
    // 2 is still (0, 1, 0).
    FBXResult result = scene.ReadMemory(edges.data(), edges.size());
    ASSERT_TRUE(result.Ok()) << result.reason;
    ASSERT_NE(nullptr, Node(scene, "mauer1").Mesh());
    ExpectPoint(Point(0, 1, 0), Node(scene, "mauer1").Mesh()->ControlPoints()[2]);

    // Each of these arrays is one the scene inflates, so damaging any one of them fails the
    // import.
    for (const char* name : {"Vertices", "PolygonVertexIndex", "UV", "UVIndex", "Materials"})
    {
        SCOPED_TRACE(name);
        const std::size_t array = arrayAt(name);
        const std::string bytes = damaged(array);
        result = scene.ReadMemory(bytes.data(), bytes.size());
        EXPECT_EQ(FBXStatus::CannotImport, result.status);
        // The reason holds the offset of the array's type byte, the same position arrayAt
        // returned.
        EXPECT_EQ("compressed array does not inflate to its element count at byte " + std::to_string(array),
                  result.reason);
        // The scene was read successfully before the loop, so this also shows that a failure
        // clears the earlier result.
        EXPECT_EQ(0, scene.Root().ChildCount());
    }
}

// ---- Files, limits and failures ---------------------------------------------------------------

TEST(FBXSceneTest, ReadFileOutcomes)
{
    // One scene object is reused, so each outcome below follows a previous read.
    FBXScene scene;
    FBXResult result = scene.ReadFile(FixturePath("wall_lamp_7400_ascii.fbx"));
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(2, scene.Root().ChildCount());

    // A failed read leaves the scene empty, also after a good one.
    result = scene.ReadFile(FixturePath("no_such_file.fbx"));
    // A missing file is CannotOpen, which counts as a load failure.
    EXPECT_EQ(FBXStatus::CannotOpen, result.status);
    EXPECT_TRUE(result.IsLoadFailure());
    EXPECT_EQ(0, scene.Root().ChildCount());

    // FixturePath("") names the fixture folder, which is a directory and not a file.
    result = scene.ReadFile(FixturePath(""));
    EXPECT_EQ(FBXStatus::CannotOpen, result.status) << "a directory";

    // A zero-byte file opens but is Refused, which is also a load failure.
    const std::string empty = testing::TempDir() + "/empty.fbx";
    FILE* f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    result = scene.ReadFile(empty);
    EXPECT_EQ(FBXStatus::Refused, result.status);
    EXPECT_TRUE(result.IsLoadFailure());

    // CannotImport is the one outcome here that is not a load failure: the file opened and was
    // recognised.
    result = scene.ReadFile(FixturePath("polygon_index_out_of_range_7400_ascii.fbx"));
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    EXPECT_FALSE(result.IsLoadFailure());
}

// What is not a regular file is not opened: a FIFO without a writer would hold the reader for good, and
// /dev/zero would stream zeros until the memory limit. Each read runs beside the test, which waits for
// it with one generous deadline; a FIFO read still waiting then is released by opening its other end.
TEST(FBXSceneTest, ReadFileOpensOnlyRegularFiles)
{
    // A scratch folder for the FIFO and the symlink; Ok() reports whether it was created.
    const TempFolder dir("maze-read-file-");
    ASSERT_TRUE(dir.Ok());
    const std::string fifo = dir.Path() + "/fifo.fbx";
    const std::string zero = dir.Path() + "/zero.fbx";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    // A symlink to /dev/zero, plus /dev/zero itself, so a link to a device must be refused the
    // same way as the device.
    ASSERT_EQ(0, symlink("/dev/zero", zero.c_str()));

    for (const std::string& path : {fifo, zero, std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        // launch::async runs the read on its own thread, so the test thread can time it.
        std::future<FBXResult> read = std::async(std::launch::async,
                                                 [path]
                                                 {
                                                     FBXScene scene;
                                                     return scene.ReadFile(path);
                                                 });
        // A single deadline per path; a read that is already done passes straight through.
        if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        {
            ADD_FAILURE() << "ReadFile still waiting after 60 s";
            // A non-blocking open for writing succeeds only while a reader is waiting on the FIFO,
            // and releases that reader. Closing at once gives it end of file.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        // get() waits for the read to finish, also after a timeout, so the thread never outlives
        // the loop.
        const FBXResult result = read.get();
        EXPECT_EQ(FBXStatus::CannotOpen, result.status) << result.reason;
    }
}

// A file that keeps its header but has lost what follows (cut right after it, or zeros in its place)
// holds no scene: without an "Objects" section, which every 6.x and 7.x exporter writes, it is an
// import failure, not an empty scene. An empty "Objects" section still reads, as the empty scene it is.
TEST(FBXSceneTest, AFileWithoutObjectsIsAnImportFailure)
{
    // Header-only documents in ASCII and in both binary widths. Each row must pass ProbeFBX and
    // still fail ReadMemory.
    const std::string firstLine = "; FBX 7.4.0 project file\n";
    const std::string headerRecord =
        firstLine + "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n";
    // Binary twins of the header record alone: 7.4 and 7.5, with different record widths.
    const std::string binary7400 = BinaryTwin(headerRecord, 7400, ArrayEncoding::Raw);
    const std::string binary7500 = BinaryTwin(headerRecord, 7500, ArrayEncoding::Zlib);
    // At least 27 bytes, so the substr calls below really cut at the end of the binary header.
    ASSERT_GT(binary7400.size(), 27u);
    const std::string zeros(4096, '\0');
    const struct
    {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"ASCII, the first line only", firstLine},
        {"ASCII 6.1, the first line only", "; FBX 6.1.0 project file\n"},
        {"ASCII, the first line and zeros", firstLine + zeros},
        {"ASCII, the header record only", headerRecord},
        {"binary, the 27-byte header only", binary7400.substr(0, 27)},
        {"binary, the header and a few zeros", binary7400.substr(0, 27) + zeros.substr(0, 16)},
        {"binary, the header and zeros", binary7400.substr(0, 27) + zeros},
        {"binary 7500, the header and zeros", binary7500.substr(0, 27) + zeros},
        {"binary, the header record only", binary7400},
        {"binary 7500, the header record only", binary7500},
    };
    FBXScene scene;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        FBXHeader header;
        // The header itself is whole, so any failure comes from reading the rest of the file, not
        // from the probe.
        ASSERT_TRUE(ProbeFBX(row.bytes.data(), row.bytes.size(), header).Ok()) << "the header is whole";
        const FBXResult result = scene.ReadMemory(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(FBXStatus::CannotImport, result.status) << result.reason;
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(0, scene.Root().ChildCount());
    }

    // An Objects section with nothing in it reads successfully as a scene with no nodes, both as
    // ASCII and as the 7.4 twin.
    const std::string emptyObjects = headerRecord + "Objects:  {\n}\n";
    for (const std::string& bytes : {emptyObjects, BinaryTwin(emptyObjects, 7400, ArrayEncoding::Raw)})
    {
        const FBXResult result = scene.ReadMemory(bytes.data(), bytes.size());
        EXPECT_TRUE(result.Ok()) << result.reason;
        EXPECT_EQ(0, scene.Root().ChildCount());
    }
}

// A chain of `depth` models, each the child of the one before.
std::string Chain(int depth)
{
    // The models are numbered 1 to depth, and the connection "OO", i, i-1 hangs each model under
    // the one before. Model 1 hangs under 0, the root.
    std::string text = "; FBX 7.4.0 project file\nObjects:  {\n";
    for (int i = 1; i <= depth; ++i)
    {
        text +=
            "\tModel: " + std::to_string(i) + ", \"Model::n" + std::to_string(i) + "\", \"Null\" {\n\t}\n";
    }
    text += "}\nConnections:  {\n";
    for (int i = 1; i <= depth; ++i)
    {
        text += "\tC: \"OO\"," + std::to_string(i) + "," + std::to_string(i - 1) + "\n";
    }
    return text + "}\n";
}

TEST(FBXSceneTest, HierarchyDepthIsBounded)
{
    FBXLimits limits;
    FBXScene scene;
    // Exactly maxNodeDepth models: the deepest chain the limit allows.
    const std::string fits = Chain(static_cast<int>(limits.maxNodeDepth));
    FBXResult result = scene.ReadMemory(fits.data(), fits.size(), limits);
    ASSERT_TRUE(result.Ok()) << result.reason;
    const FBXNode* node = &scene.Root();
    int depth = 0;
    // Follows the single-child path down from the root and counts the levels it descends.
    while (node->ChildCount() == 1)
    {
        node = node->Child(0);
        ++depth;
    }
    EXPECT_EQ(static_cast<int>(limits.maxNodeDepth), depth);
    // One more than the limit, and a much larger chain of 10001, must both fail with "deeper than"
    // in the reason.
    for (int tooDeep : {static_cast<int>(limits.maxNodeDepth) + 1, 10001})
    {
        SCOPED_TRACE(tooDeep);
        const std::string text = Chain(tooDeep);
        result = scene.ReadMemory(text.data(), text.size(), limits);
        EXPECT_EQ(FBXStatus::CannotImport, result.status);
        EXPECT_NE(std::string::npos, result.reason.find("deeper than")) << result.reason;
    }
}

TEST(FBXSceneTest, SceneMemoryIsBounded)
{
    // A small file whose one geometry is instanced by many nodes: the nodes, not the file, cost.
    std::string text = "; FBX 7.4.0 project file\nObjects:  {\n\tGeometry: 1, \"Geometry::\", \"Mesh\" {\n"
                       "\t\tVertices: *3 { a: 0,0,0 }\n\t}\n";
    std::string connections;
    // 2000 models, ids 10 to 2009. Each gets two connections: the model to the root (0), and
    // geometry 1 to the model.
    for (int i = 0; i < 2000; ++i)
    {
        text += "\tModel: " + std::to_string(10 + i) + ", \"Model::m\", \"Mesh\" {\n\t}\n";
        connections +=
            "\tC: \"OO\"," + std::to_string(10 + i) + ",0\n\tC: \"OO\",1," + std::to_string(10 + i) + "\n";
    }
    text += "}\nConnections:  {\n" + connections + "}\n";
    FBXScene scene;
    ASSERT_TRUE(scene.ReadMemory(text.data(), text.size()).Ok());
    // Without limits every model becomes a root child.
    EXPECT_EQ(2000, scene.Root().ChildCount());
    // Reading the same text as a bare document measures the memory the parsed file alone takes.
    FBXDocument document;
    ASSERT_TRUE(document.Read(text.data(), text.size()).Ok());
    FBXLimits limits;
    // 100000 bytes above the document's own usage is too little for 2000 nodes, so the limit is
    // reached while building the scene.
    limits.maxMemory = document.MemoryUsed() + 100000; // room for the document, not for the scene
    const FBXResult result = scene.ReadMemory(text.data(), text.size(), limits);
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    EXPECT_NE(std::string::npos, result.reason.find("memory limit")) << result.reason;
}

TEST(FBXSceneTest, EncryptedFileIsAnImportFailure)
{
    // The header extension declares EncryptionType 1, and the text holds no Objects section.
    const std::string text =
        "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n\tEncryptionType: 1\n}\n";
    FBXScene scene;
    const FBXResult result = scene.ReadMemory(text.data(), text.size());
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    // The reason names encryption.
    EXPECT_NE(std::string::npos, result.reason.find("encrypted"));
}

} // namespace
