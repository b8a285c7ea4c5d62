// Heading convention, angle normalisation, movement, turns and the collision test of the world objects,
// on objects with hand-built trees (no model files); and the refusal of a model file without a polygon.
#include "game/GameObject.h"

#include "engine/FBXModelNode.h"
#include "engine/fbx/FBXScene.h"
#include "tests/support/DamagedModels.h"
#include "tests/support/TempFolder.h"
#include "tests/world/WorldTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace
{
// The smallest concrete moving object: the reaction itself belongs to the sheep and the wolf.
class Mover : public DynamicObject
{
public:
    using DynamicObject::DynamicObject;
    bool HandleCollision(GameObject*) override { return false; }
};

class FBXMover : public DynamicFBXObject
{
public:
    using DynamicFBXObject::DynamicFBXObject;
    bool HandleCollision(GameObject*) override { return false; }
};

void ExpectVector(const Vector4& expected, const Vector4& actual, double tolerance = 0.0)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        if (tolerance == 0.0)
            EXPECT_EQ(expected[i], actual[i]);
        else
            EXPECT_NEAR(expected[i], actual[i], tolerance);
    }
}
} // namespace

TEST(GameObjectTest, AngleIsNormalisedOnConstructionAndSet)
{
    struct Row
    {
        double in;
        double stored;
    };
    // clang-format off
    const Row rows[] = {
        {450.5, 90.5}, {-450.5, -90.5}, {720.0, 0.0}, {359.75, 359.75}, {270.0, 270.0}, {-90.0, -90.0},
        {360.0, 0.0}, {-360.0, 0.0}, {-720.0, 0.0}, {1080.25, 0.25}, {-359.5, -359.5}, {0.125, 0.125},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.in);
        StaticObject object(Vector4(0, 0, 0, 1), row.in);
        EXPECT_EQ(row.stored, object.GetAngle());
        StaticObject other(Vector4(0, 0, 0, 1), 12.0);
        other.SetAngle(row.in);
        EXPECT_EQ(row.stored, other.GetAngle());
    }
}

TEST(GameObjectTest, AngleToDirectionFollowsTheHeadingConvention)
{
    struct Row
    {
        double angle;
        Vector4 direction;
    };
    const double h = std::sqrt(0.5);
    const Row rows[] = {
        {0.0, Vector4(0, 0, -1, 0)},    {90.0, Vector4(1, 0, 0, 0)},   {180.0, Vector4(0, 0, 1, 0)},
        {-90.0, Vector4(-1, 0, 0, 0)},  {270.0, Vector4(-1, 0, 0, 0)}, {45.0, Vector4(h, 0, -h, 0)},
        {-135.0, Vector4(-h, 0, h, 0)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.angle);
        const Vector4 d = AngleToDirection(row.angle);
        ExpectVector(row.direction, d, 1e-12);
        EXPECT_EQ(0.0, d.y);
        EXPECT_EQ(0.0, d.w);
        StaticObject object(Vector4(0, 0, 0, 1), row.angle);
        ExpectVector(d, object.GetDirection());
    }
}

TEST(GameObjectTest, TurnsByNinetyDegreesOnlyForZeroAndOne)
{
    struct Row
    {
        double from;
        int direction;
        double to;
    };
    // clang-format off
    const Row rows[] = {
        {0.0, 0, -90.0},    // left from 0 is -90, not 270
        {-270.0, 0, 0.0},
        {300.0, 1, 30.0},
        {0.0, 1, 90.0},
        {270.0, 1, 0.0},
        {-90.0, 0, -180.0},
        {45.5, 0, -44.5},
        {0.0, 2, 0.0},
        {0.0, -1, 0.0},
        {123.0, 7, 123.0},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.from << " turn " << row.direction);
        Mover mover(Vector4(1, 2, 3, 1), row.from, 5.0);
        mover.Turn(row.direction);
        EXPECT_EQ(row.to, mover.GetAngle());
        ExpectVector(Vector4(1, 2, 3, 1), mover.GetPosition());
    }
}

TEST(GameObjectTest, MovesAlongTheHeadingAtItsSpeed)
{
    struct Row
    {
        const char* name;
        Vector4 from;
        double angle;
        double speed;
        double dt;
        Vector4 to;
    };
    // clang-format off
    const Row rows[] = {
        {"heading 0",        Vector4(-5, 0, -10, 1), 0.0,   5.0, 0.1, Vector4(-5, 0, -10.5, 1)},
        {"heading 90",       Vector4(-5, 0, -10, 1), 90.0,  5.0, 0.1, Vector4(-4.5, 0, -10, 1)},
        {"heading 180",      Vector4(0, 0, 0, 1),    180.0, 2.0, 0.5, Vector4(0, 0, 1, 1)},
        {"heading -90",      Vector4(0, 0, 0, 1),    -90.0, 4.0, 0.25, Vector4(-1, 0, 0, 1)},
        {"speed 0, w reset", Vector4(3, 1, 4, 7),    30.0,  0.0, 1.0, Vector4(3, 1, 4, 1)},
        {"height kept",      Vector4(0, 2, 0, 0),    45.0,  5.0, 0.2, Vector4(std::sqrt(0.5), 2, -std::sqrt(0.5), 1)},
        {"dt 0",             Vector4(1, 1, 1, 1),    10.0,  5.0, 0.0, Vector4(1, 1, 1, 1)},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Mover mover(row.from, row.angle, row.speed);
        mover.Move(row.dt);
        ExpectVector(row.to, mover.GetPosition(), 1e-12);
        EXPECT_EQ(row.from.y, mover.GetPosition().y);
        EXPECT_EQ(1.0, mover.GetPosition().w);
        EXPECT_EQ(row.angle, mover.GetAngle());
    }
}

TEST(GameObjectTest, ManyMovesNeverChangeTheHeight)
{
    Mover mover(Vector4(0, 2, 0, 1), 0.0, 5.0);
    for (int i = 0; i < 1000; ++i)
    {
        mover.Move(0.016);
        mover.Turn(i % 3 == 0 ? 1 : 0);
    }
    EXPECT_EQ(2.0, mover.GetPosition().y);
    EXPECT_EQ(1.0, mover.GetPosition().w);
}

TEST(GameObjectTest, SetPositionReplacesAllFourComponents)
{
    StaticObject object(Vector4(1, 2, 3, 1), 0.0);
    object.SetPosition(Vector4(-4, 5, -6, 0));
    ExpectVector(Vector4(-4, 5, -6, 0), object.GetPosition());
}

// The searching object is placed by its own position and heading, the other by its own: a node of the
// mover 2 to 3 units ahead (its own -Z) meets the other object's child only when both placements are
// applied, each to its own tree.
TEST(GameObjectTest, TestCollisionPlacesEachTreeByItsOwnObject)
{
    auto ahead = BoxNode("ahead", -0.5, 0.5, 0, 1, -3, -2);
    auto wall = BoxNode("wall", 0, 1, 0, 1, -2, -1); // at (10, 0, 0), heading 180: x 9..10, z 1..2
    auto grandchild = BoxNode("deep", -100, 100, -100, 100, -100, 100);
    wall->AddChild(grandchild.get()); // never searched on the other side

    struct Row
    {
        const char* name;
        Vector4 position;
        double angle;
        bool hit;
        double depthX;
        double depthZ;
    };
    // clang-format off
    const Row rows[] = {
        // heading 90: the node lies at x 8.5..9.5, z 1..2; it reaches into x 9..10 from the low side.
        {"ahead reaches the wall",   Vector4(6.5, 0, 1.5, 1),   90.0, true,  0.5,  9.0},
        // the same from the high side along x: x 9.5..10.5.
        {"from the high side",       Vector4(7.5, 0, 1.5, 1),   90.0, true,  -0.5, 9.0},
        // z reaches in from the low side: z 0.75..1.75 against 1..2; x 9..10 equal, so x is kept.
        {"along z",                  Vector4(7, 0, 1.25, 1),    90.0, true,  7.0,  0.75},
        // heading 0 puts the node at x 6..7, z -1.5..-0.5: apart.
        {"heading 0 misses",         Vector4(6.5, 0, 1.5, 1),   0.0,  false, 7.0,  9.0},
        // above the wall's height.
        {"apart in y",               Vector4(6.5, 1.5, 1.5, 1), 90.0, false, 7.0,  9.0},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Mover mover(row.position, row.angle, 5.0);
        mover.model->AddChild(ahead.get());
        StaticObject other(Vector4(10, 0, 0, 1), 180.0);
        other.model->AddChild(wall.get());
        double depthX = 7.0;
        double depthY = 8.0;
        double depthZ = 9.0;
        ModelNode* hit = mover.TestCollision(&other, &depthX, &depthY, &depthZ);
        EXPECT_EQ(row.hit ? wall.get() : nullptr, hit);
        EXPECT_DOUBLE_EQ(row.depthX, depthX);
        EXPECT_EQ(8.0, depthY);
        EXPECT_DOUBLE_EQ(row.depthZ, depthZ);
    }
}

TEST(GameObjectTest, TestCollisionNeverWritesDepthY)
{
    auto big = BoxNode("big", -5, 5, -5, 5, -5, 5);
    auto small = BoxNode("small", 0, 1, 2, 3, 0, 1);
    struct Row
    {
        const char* name;
        Vector4 otherPosition;
    };
    const Row rows[] = {{"inside", Vector4(0, 0, 0, 1)},
                        {"reaching in", Vector4(4.5, 0, 4.5, 1)},
                        {"apart", Vector4(50, 0, 0, 1)}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Mover mover(Vector4(0, 0, 0, 1), 0.0, 5.0);
        mover.model->AddChild(big.get());
        StaticObject other(row.otherPosition, 0.0);
        other.model->AddChild(small.get());
        double depthX = 0.0;
        double depthY = 0.0;
        double depthZ = 0.0;
        mover.TestCollision(&other, &depthX, &depthY, &depthZ);
        EXPECT_EQ(0.0, depthY);
    }
}

namespace
{
// The sheep with its Geometry records taken out, written once per process; the folder goes at the exit,
// also that of a death test's process. "" when it cannot be written.
const std::string& SheepWithoutGeometry()
{
    static const TempFolder folder("maze-no-geometry-");
    static const std::string file = [&]
    {
        std::ifstream in("Models/schafprot.fbx", std::ios::binary);
        std::stringstream original;
        original << in.rdbuf();
        const std::string path = folder.Path() + "/schafprot.fbx";
        std::ofstream out(path, std::ios::binary);
        out << damage::RemoveObjects(original.str(), "Geometry");
        return folder.Ok() && out ? path : "";
    }();
    return file;
}
} // namespace

// The sheep without its Geometry records reads as a valid scene, and the import alone takes it (a scene of
// lights or curves has no polygon either), but a world object made from it could be neither seen nor met:
// both kinds of world object end the program with the import's report.
TEST(FBXObjectTest, AModelWithoutAPolygonEndsTheProgramInTheImportReport)
{
    REQUIRE_WORLD();
    const std::string file = SheepWithoutGeometry();
    ASSERT_FALSE(file.empty()) << "cannot write the damaged sheep";

    FBXScene scene;
    EXPECT_TRUE(scene.ReadFile(file).Ok());
    EXPECT_TRUE(FBXModelNode(file).children.empty());

    const std::string line = "ERROR in \"class FBXModelNode\": (LoadModel) Unable to import scene. Maybe "
                             "file is password protected.\n";
    const struct
    {
        const char* kind;
        std::function<void()> make;
    } rows[] = {
        {"moving", [&] { FBXMover(file, Vector4(0, 0, 0, 1), 0.0, 1.0); }},
        {"fixed", [&] { StaticFBXObject(file, Vector4(0, 0, 0, 1), 0.0); }},
    };
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        EXPECT_EXIT(
            {
                // Without a display the box prints its line to standard error.
                unsetenv("DISPLAY");
                row.make();
                std::exit(3);
            },
            ::testing::ExitedWithCode(1), ::testing::Eq(line));
    }
    GTEST_FLAG_SET(death_test_style, previousStyle);
}
