/*
 * Unit tests for ModelNode and the small types around it. They cover the state of a new node, the
 * colour and material defaults, prefix checks on a node's name and on its direct children, and
 * AddChild's keying of the child map. They also cover the byte order of that map and
 * GetWorldBoundingBox, checked against hand-worked rows and against a corner-by-corner reference
 * over a sweep of headings. The last test gives a parent mesh arrays and a stack-held child, then
 * destroys the parent, to show the child is left intact. Trees with several levels come from
 * TreeBuilder, which owns its nodes for the whole test; single nodes live on the stack.
 */
#include "engine/ModelNode.h"

#include "tests/engine_core/TreeBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using Extents = std::array<double, 6>;

// Compares each of the six extents with its own message. A tolerance of 0.0 makes the check exact,
// which is used to show a box was not touched at all.
void ExpectExtents(const Extents& expected, const BoundingBox& box, double tolerance = 1e-12)
{
    const Extents actual = box.GetExtents();
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "extent " << i;
}

// Reads the keys in the map's own iteration order, so a test can check that order directly.
std::vector<std::string> ChildNames(const ModelNode& node)
{
    std::vector<std::string> names;
    for (const auto& entry : node.children)
        names.push_back(entry.first);
    return names;
}
} // namespace

TEST(ModelNodeTest, NewNodeIsEmpty)
{
    ModelNode node;
    EXPECT_TRUE(node.name.empty());
    EXPECT_FALSE(node.boundingBox);
    EXPECT_EQ(0, node.vertexCount);
    EXPECT_EQ(0, node.polygonCount);
    EXPECT_EQ(0, node.colorCount);
    EXPECT_EQ(0, node.normalCount);
    EXPECT_EQ(0, node.uvCount);
    EXPECT_EQ(0u, node.texture);
    EXPECT_FALSE(node.material);
    EXPECT_TRUE(node.children.empty());
    // The transform of a new node must be the 4x4 identity.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(r == c ? 1.0 : 0.0, node.transform.Get(r, c));
}

TEST(ModelNodeTest, MaterialAndColourDefaultsAreOpenGLs)
{
    const ColorRGBA colour;
    EXPECT_EQ(0.0f, colour.r);
    EXPECT_EQ(0.0f, colour.g);
    EXPECT_EQ(0.0f, colour.b);
    EXPECT_EQ(1.0f, colour.a);

    // Both material kinds get the same defaults; only the stored kind differs.
    for (int kind : {Material::kLambert, Material::kPhong})
    {
        const Material m(kind);
        EXPECT_EQ(kind, m.kind);
        // Rows are ambient, diffuse, emission, specular, in the same order as the pointers in
        // actual below.
        const float expected[4][4] = {
            {0.2f, 0.2f, 0.2f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0, 0, 0, 1}, {0, 0, 0, 1}};
        const float* actual[4] = {m.ambient, m.diffuse, m.emission, m.specular};
        for (int v = 0; v < 4; ++v)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(expected[v][i], actual[v][i]) << "value " << v << " component " << i;
        EXPECT_EQ(0.0f, m.shininess);
    }
}

TEST(ModelNodeTest, NameStartsWith)
{
    struct Row
    {
        const char* name;
        const char* prefix;
        bool expected;
    };
    // The rows check that the test is case-sensitive ("Gras1"), anchored at the start ("agras")
    // and fails for a prefix longer than the name ("gra"). An empty prefix matches any name, the
    // empty one included. A name with a byte above 0x7F matches itself byte for byte.
    const Row rows[] = {
        {"gras", "gras", true},   {"gras01", "gras", true}, {"gra", "gras", false},
        {"Gras1", "gras", false}, {"agras", "gras", false}, {"", "", true},
        {"mauer3", "", true},     {"", "gras", false},      {"karotte\xe4", "karotte\xe4", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " / " + row.prefix);
        ModelNode node;
        node.name = row.name;
        EXPECT_EQ(row.expected, node.NameStartsWith(row.prefix));
    }
}

TEST(ModelNodeTest, HasChildWithPrefixLooksAtDirectChildrenOnly)
{
    TreeBuilder trees;
    // A node with no children has no child with any prefix, not even the empty one.
    ModelNode* empty = trees.Build({"gras0", {}, {}});
    EXPECT_FALSE(empty->HasChildWithPrefix("gras")); // its own name does not count
    EXPECT_FALSE(empty->HasChildWithPrefix(""));

    // Root with three direct children; gras9 sits one level down, under mauer1.
    ModelNode* root =
        trees.Build({"", {}, {{"mauer1", {}, {{"gras9", {}, {}}}}, {"gras2", {}, {}}, {"gras1", {}, {}}}});
    EXPECT_TRUE(root->HasChildWithPrefix(""));
    EXPECT_TRUE(root->HasChildWithPrefix("gras"));
    EXPECT_FALSE(root->HasChildWithPrefix("karotte"));

    root->children.erase("gras1");
    EXPECT_TRUE(root->HasChildWithPrefix("gras"));
    root->children.erase("gras2");
    EXPECT_FALSE(root->HasChildWithPrefix("gras")); // gras9 is a grandchild
    EXPECT_TRUE(root->HasChildWithPrefix("mauer"));
}

TEST(ModelNodeTest, AddChildKeepsTheFirstOfEqualNames)
{
    ModelNode root;
    ModelNode first;
    first.name = "mauer1";
    ModelNode second;
    second.name = "mauer1";
    ModelNode unnamed;

    // The child map stores the pointer it is given: the check below compares addresses, not
    // copies.
    root.AddChild(&first);
    root.AddChild(&second);
    ASSERT_EQ(1u, root.children.size());
    EXPECT_EQ(&first, root.children.at("mauer1"));
    // The duplicate is neither added nor renamed to make its key unique.
    EXPECT_EQ("mauer1", second.name); // left to its caller untouched

    root.AddChild(&unnamed); // an empty name is a key like any other
    EXPECT_EQ(2u, root.children.size());
    EXPECT_EQ(&unnamed, root.children.at(""));

    // The key is the name at the time of the call.
    first.name = "renamed";
    // Renaming a node after it was added does not re-key the map: the old key still finds it.
    EXPECT_EQ(1u, root.children.count("mauer1"));
}

TEST(ModelNodeTest, ChildrenAreOrderedByUnsignedBytes)
{
    TreeBuilder trees;
    // With unsigned byte order, 'M' sorts before 'g', and "gras10" sorts before "gras2" because
    // '1' < '2'. "gras2" sorts before "gras2a" because it is a prefix of it. The name starting
    // with a byte above 0x7F sorts last, as unsigned it is larger than every ASCII byte.
    ModelNode* root = trees.Build({"",
                                   {},
                                   {{"gras2", {}, {}},
                                    {"Mauer1", {}, {}},
                                    {"\xe4sche", {}, {}},
                                    {"gras2a", {}, {}},
                                    {"gras10", {}, {}}}});
    const std::vector<std::string> expected = {"Mauer1", "gras10", "gras2", "gras2a", "\xe4sche"};
    EXPECT_EQ(expected, ChildNames(*root));
}

// The world box is the node's box carried by its transform, then turned by -heading about +Y and moved to
// position: the same placement as glTranslated(position) · glRotated(-heading, 0, 1, 0) · transform.
TEST(ModelNodeTest, WorldBoundingBox)
{
    struct Row
    {
        const char* name;
        Vector4 translation; // the node's transform, a translation
        Vector4 position;
        double heading;
        Extents expected;
    };
    // x 0..1, y 0..1, z -2..-1: off-centre on x and z, so each turn moves the box to a different
    // place.
    const Extents box = {0, 1, 0, 1, -2, -1};
    // At heading 90, h = -90, so x becomes -z and z becomes x. Then z -2..-1 turns into x 1..2,
    // which the position moves to 11..12, and x 0..1 turns into z 0..1. In the last row, the
    // translation first moves z to -5..-4, and the turn then gives x 4..5.
    const Row rows[] = {
        {"unplaced", {0, 0, 0, 0}, {0, 0, 0, 1}, 0, box},
        {"heading 90 faces +X", {0, 0, 0, 0}, {10, 0, 0, 1}, 90, {11, 12, 0, 1, 0, 1}},
        {"heading 180", {0, 0, 0, 0}, {0, 5, 0, 1}, 180, {-1, 0, 5, 6, 1, 2}},
        {"heading -90", {0, 0, 0, 0}, {0, 0, 0, 1}, -90, {-2, -1, 0, 1, -1, 0}},
        {"heading 450 acts as 90", {0, 0, 0, 0}, {10, 0, 0, 1}, 450, {11, 12, 0, 1, 0, 1}},
        {"transform first, then the heading", {0, 0, -3, 0}, {0, 0, 0, 1}, 90, {4, 5, 0, 1, 0, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ModelNode node;
        // Each row gets a new node, so no row sees a box changed by an earlier one.
        node.boundingBox = std::make_unique<BoundingBox>(box[0], box[1], box[2], box[3], box[4], box[5]);
        node.transform.SetTranslation(row.translation);
        // The output box starts as a point at the origin, and the call must overwrite all six
        // extents.
        BoundingBox out(0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(node.GetWorldBoundingBox(out, row.position, row.heading));
        ExpectExtents(row.expected, out, 1e-12);
        ExpectExtents(box, *node.boundingBox, 0.0); // the node's own box is not changed
    }
}

// Against a plain reference: each corner turned by h = -heading (x cos h + z sin h, y, -x sin h + z cos h)
// and moved, over a sweep of headings including ones that are not multiples of 90.
TEST(ModelNodeTest, WorldBoundingBoxMatchesGlRotatedReference)
{
    const double pi = std::acos(-1.0);
    ModelNode node;
    node.boundingBox = std::make_unique<BoundingBox>(-1, 2, 0.5, 3, -4, 0.25);
    const Vector4 position(3, -2, 7, 1);
    // Steps of 17.5 degrees hit headings at which the turned box is not aligned with the axes, so
    // the world box must be the hull of all turned corners. The sweep also covers two full turns
    // on each side of zero.
    for (double heading = -720; heading <= 720; heading += 17.5)
    {
        SCOPED_TRACE(heading);
        const double h = -heading * pi / 180.0;
        // Start each minimum very high and each maximum very low, so the first corner sets both.
        Extents expected = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
        for (const Vector4& c : node.boundingBox->corners)
        {
            const double p[3] = {c.x * std::cos(h) + c.z * std::sin(h) + position.x, c.y + position.y,
                                 -c.x * std::sin(h) + c.z * std::cos(h) + position.z};
            for (int axis = 0; axis < 3; ++axis)
            {
                expected[2 * axis] = std::min(expected[2 * axis], p[axis]);
                expected[2 * axis + 1] = std::max(expected[2 * axis + 1], p[axis]);
            }
        }
        BoundingBox out(0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(node.GetWorldBoundingBox(out, position, heading));
        // Looser than the hand-worked rows, because both sides take many trigonometric steps at
        // angles that are not quarter turns.
        ExpectExtents(expected, out, 1e-9);
    }
}

TEST(ModelNodeTest, NodeWithoutBoxHasNoWorldBox)
{
    ModelNode node;
    BoundingBox out(1, 2, 3, 4, 5, 6);
    // Without a box there is nothing to place: the call returns false.
    EXPECT_FALSE(node.GetWorldBoundingBox(out, Vector4(1, 1, 1, 1), 30));
    // An exact compare shows the failed call left out as it was.
    ExpectExtents({1, 2, 3, 4, 5, 6}, out, 0.0);
}

// Destroying a node releases its own mesh and nothing of another node; the sanitizer run checks both.
TEST(ModelNodeTest, DestroyingANodeLeavesItsChildren)
{
    ModelNode child;
    child.name = "gras1";
    {
        // The parent and every array it holds are owned by unique_ptr, so leaving the block
        // destroys them all. The child is only a pointer in the parent's map.
        auto parent = std::make_unique<ModelNode>();
        parent->vertexCount = 3;
        parent->vertices = std::make_unique<Vector4[]>(3);
        parent->polygonCount = 1;
        parent->polygonSizes = std::make_unique<int[]>(1);
        parent->polygonSizes[0] = 3;
        parent->polygonVertexIndices = std::make_unique<std::unique_ptr<int[]>[]>(1);
        parent->polygonVertexIndices[0] = std::make_unique<int[]>(3);
        parent->material = std::make_unique<Material>(Material::kPhong);
        parent->boundingBox = std::make_unique<BoundingBox>(0, 1, 0, 1, 0, 1);
        parent->AddChild(&child);
    }
    // The child is still readable after its parent is gone, with its name and empty child map as
    // before.
    EXPECT_EQ("gras1", child.name);
    EXPECT_TRUE(child.children.empty());
}
