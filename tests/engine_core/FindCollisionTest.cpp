/*
 * Tests ModelNode::FindCollision on small trees from TreeBuilder. A table of cases gives a
 * searching tree, an other tree, optional placements, and the three depth outputs before and after
 * the call. The loop runs each case with a fresh builder and checks the node hit and the depths.
 * Together the expectations fix the search order: the searching tree is walked depth-first in
 * child-name order, each of its nodes against the other root and then that root's direct children.
 * A second test searches a tree against itself and checks that neither the child map nor a child's
 * box changed.
 */
#include "engine/ModelNode.h"
#include "tests/engine_core/TreeBuilder.h"

#include <gtest/gtest.h>

namespace
{
// A unit-high box spanning [x0, x1] and [z0, z1].
std::array<double, 6> Box(double x0, double x1, double z0, double z1)
{
    // Every box shares the y range 0..1, so on y each box lies within the other. That is why every
    // case expects after.y to equal before.y.
    return {x0, x1, 0, 1, z0, z1};
}

// Default position of both trees in Placement; w is 1, as for a point.
const Vector4 kOrigin(0, 0, 0, 1);

// The three depth outputs that FindCollision writes through pointers, one per axis.
struct Depths
{
    double x, y, z;
};

struct Placement
{
    Vector4 position = kOrigin;
    // Headings are in degrees: the cases use 90 for a quarter turn.
    double heading = 0;
    Vector4 otherPosition = kOrigin;
    double otherHeading = 0;
};

struct Case
{
    const char* name;
    NodeSpec searching;
    NodeSpec other;
    const char* expected; // name of the node hit, nullptr for none
    Depths before;        // the caller's depth outputs before the call
    // The depth outputs expected after the call; an axis the search leaves alone keeps its value
    // from before.
    Depths after;
    Placement placement;
};

// Two imported-style models: roots without a box, meshes as direct children.
NodeSpec Model(std::vector<NodeSpec> children)
{
    // An unnamed root with no box (an empty optional), so only its children can take part in a
    // test.
    return {"", {}, std::move(children)};
}

const Depths kSet = {7, 8, 9};  // depths the search must leave alone
const Depths kZero = {0, 0, 0}; // as the sheep's wall handler sets them
} // namespace

// The search order and its depth outputs, case by case. A hit far from any other overlap writes depths
// that differ from every other candidate's, so a search that went on after its first hit would show.
TEST(FindCollisionTest, OrderAndDepths)
{
    // clang-format off
    const Case cases[] = {
        {"first of the other's children in name order wins",
         Model({{"body", Box(100, 101, 100, 101), {}}, {"head", Box(0, 2, 0, 2), {}}}),
         Model({{"mauer1", Box(1, 3, 1, 3), {}}, {"gras1", Box(1.5, 3, -1, 1), {}}}),
         "gras1", kSet, {0.5, 8, -1}, {}},
        {"searching children in name order: body before head",
         Model({{"head", Box(0, 2, 0, 2), {}}, {"body", Box(10, 12, 0, 2), {}}}),
         Model({{"gras1", Box(1, 3, 1, 3), {}}, {"mauer1", Box(11, 13, -1, 1), {}}}),
         "mauer1", kSet, {1, 8, -1}, {}},
        {"an other root with a box is tried before its children",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         {"root", Box(1, 5, -1, 5), {{"gras1", Box(0, 2, 0, 2), {}}}},
         "root", kSet, {1, 8, 9}, {}},
        {"grandchildren of the other root are never returned",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         Model({{"far", Box(50, 51, 50, 51), {{"gras1", Box(0, 2, 0, 2), {}}}}}),
         nullptr, kSet, kSet, {}},
        {"grandchildren of the searching root are searched",
         Model({{"body", Box(50, 51, 50, 51), {{"leg", Box(0, 2, 0, 2), {}}}}}),
         Model({{"gras1", Box(1, 3, -1, 1), {}}}),
         "gras1", kSet, {1, 8, -1}, {}},
        {"a searching node with a box comes before its children",
         {"root", Box(0, 2, 0, 2), {{"a", Box(20, 22, 0, 2), {}}}},
         Model({{"a_gras", Box(21, 23, 1, 3), {}}, {"z_mauer", Box(-1, 1, 1, 3), {}}}),
         "z_mauer", kSet, {-1, 8, 1}, {}},
        {"a child's whole subtree comes before the next child",
         Model({{"a", Box(50, 51, 50, 51), {{"a1", Box(0, 2, 0, 2), {}}}}, {"b", Box(10, 12, 0, 2), {}}}),
         Model({{"x", Box(11, 13, 1, 3), {}}, {"y", Box(1, 3, 1, 3), {}}}),
         "y", kSet, {1, 8, 1}, {}},
        {"touching faces overlap and write no depth",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         Model({{"mauer1", Box(2, 4, 0, 2), {}}}),
         "mauer1", kSet, kSet, {}},
        {"nothing overlaps: null and all three depths kept",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         Model({{"mauer1", Box(2.5, 4, 0, 2), {}}, {"gras1", Box(0, 2, 2.5, 3), {}}}),
         nullptr, kSet, kSet, {}},
        {"reaching in from the high side gives negative depths",
         Model({{"body", Box(2, 4, 2, 4), {}}}),
         Model({{"mauer1", Box(1, 3, 1, 3), {}}}),
         "mauer1", kZero, {-1, 0, -1}, {}},
        {"an axis on which one box lies within the other keeps the caller's zero",
         Model({{"body", Box(1, 2, 0, 2), {}}}),
         Model({{"mauer1", Box(0, 3, 1, 3), {}}}),
         "mauer1", kZero, {0, 0, 1}, {}},
        {"a box-less other root is skipped, its children are not",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         Model({{"gras1", Box(1, 3, 1, 3), {}}}),
         "gras1", kZero, {1, 0, 1}, {}},
        {"box-less searching nodes test nothing themselves",
         Model({{"body", {}, {}}}),
         {"root", Box(-100, 100, -100, 100), {}},
         nullptr, kSet, kSet, {}},
        {"each tree is placed by its own position",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         Model({{"gras1", Box(1, 3, 1, 3), {}}}),
         nullptr, kSet, kSet, {kOrigin, 0, {10, 0, 0, 1}, 0}},
        {"the other's position brings it back into reach",
         Model({{"body", Box(0, 2, 0, 2), {}}}),
         Model({{"gras1", Box(-9, -7, 1, 3), {}}}),
         "gras1", kSet, {1, 8, 1}, {kOrigin, 0, {10, 0, 0, 1}, 0}},
        // At heading 90, (x, z) goes to (-z, x): body's x 10..12, z 0..2 become x -2..0, z 10..12.
        {"the searching heading turns its boxes",
         Model({{"body", Box(10, 12, 0, 2), {}}}),
         Model({{"gras1", Box(-1, 1, 11, 13), {}}}),
         "gras1", kSet, {1, 8, 1}, {kOrigin, 90, kOrigin, 0}},
        {"the other heading turns the other's boxes",
         Model({{"body", Box(-3, -1, 9, 11), {}}}),
         Model({{"gras1", Box(10, 12, 0, 2), {}}}),
         "gras1", kSet, {1, 8, 1}, {kOrigin, 0, kOrigin, 90}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh builder per case owns both trees, so hit stays valid only until the end of this
        // iteration.
        TreeBuilder trees;
        ModelNode* searching = trees.Build(c.searching);
        ModelNode* other = trees.Build(c.other);
        Depths d = c.before;
        const Placement& p = c.placement;
        // d starts from c.before, so any depth the search does not write keeps that value. In the
        // first case, head (x 0..2, z 0..2) meets gras1 (x 1.5..3, z -1..1). The expected x depth
        // is 2 - 1.5 = 0.5, reaching in from the low side, and the z depth is 0 - 1 = -1, reaching
        // in from the high side.
        ModelNode* hit = searching->FindCollision(other, &d.x, &d.y, &d.z, p.position, p.heading,
                                                  p.otherPosition, p.otherHeading);
        if (c.expected)
        {
            // ASSERT stops the case here, so hit->name is never read through a null pointer.
            ASSERT_NE(nullptr, hit);
            EXPECT_EQ(c.expected, hit->name);
        }
        else
        {
            EXPECT_EQ(nullptr, hit);
        }
        // x and z are compared with a tolerance because the heading cases reach them through cos
        // and sin. A turn about +Y leaves y as it is, so y is compared exactly.
        EXPECT_NEAR(c.after.x, d.x, 1e-12);
        EXPECT_EQ(c.after.y, d.y);
        EXPECT_NEAR(c.after.z, d.z, 1e-12);
    }
}

// The search changes no node of either tree, even when a tree is searched against itself.
TEST(FindCollisionTest, ChangesNoNodeAndFindsItselfWhenAsked)
{
    TreeBuilder trees;
    ModelNode* tree = trees.Build(Model({{"body", Box(0, 2, 0, 2), {}}, {"head", Box(2, 3, 0, 1), {}}}));
    double dx = 0, dy = 0, dz = 0;
    // Both placements are equal, so each box overlaps its own copy. body is the first child in
    // name order, and it is expected as the hit.
    ModelNode* hit = tree->FindCollision(tree, &dx, &dy, &dz, kOrigin, 30, kOrigin, 30);
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ("body", hit->name);
    EXPECT_EQ(2u, tree->children.size());
    // head's extents, in the xmin, xmax, ymin, ymax, zmin, zmax order used to build it, must be
    // exactly the unit-high box it was built with, with no trace of the heading of 30.
    const auto extents = tree->children.at("head")->boundingBox->GetExtents();
    EXPECT_EQ((std::array<double, 6>{2, 3, 0, 1, 0, 1}), extents);
}
