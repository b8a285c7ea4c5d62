// The order within one frame, seen from outside: which mine the update takes out when a drop and a
// wolf's hit meet in one frame, and what the drawing sends to GL. The drawing is recorded by GL's own
// feedback mode, which returns every primitive in the order it was sent, already projected to window
// coordinates by the matrices in force: the real objects drawn through the real frame, compared with the
// same objects drawn one by one under a known camera.
#include "engine/Light.h"
#include "engine/common.h"
#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"
#include "game/StaticLabyrinth.h"
#include "game/StaticMine.h"
#include "tests/game/GameTestSupport.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <functional>

namespace
{
// Everything draw sends to GL, as GL_3D feedback (tokens and window x, y, depth).
std::vector<GLfloat> Feedback(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "the feedback buffer overflowed";
    buffer.resize(used > 0 ? static_cast<size_t>(used) : 0);
    return buffer;
}

// Index of the first value where frame does not begin with expected, or -1 when it does.
long FirstDifference(const std::vector<GLfloat>& expected, const std::vector<GLfloat>& frame)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (i >= frame.size() || expected[i] != frame[i])
            return static_cast<long>(i);
    return -1;
}
} // namespace

class FrameOrderTest : public GameTest
{
};

// A mine dropped in the frame after the wolf's hit stays: the newest mine of before goes first, then
// the new one is laid.
TEST_F(FrameOrderTest, TheHitMineLeavesBeforeTheNewOneIsDropped)
{
    g_mines = 2;
    game->mineKeyHeld = true;
    game->Update(0.0);
    ASSERT_EQ(2u, game->staticObjects.size());
    GameObject* first = game->staticObjects.front();

    const Vector4 second(-5.0, 0.0, -12.0, 1.0);
    game->sheep->SetPosition(second);
    g_wolfOnMine = true;
    game->Update(0.0);

    EXPECT_FALSE(g_wolfOnMine);
    EXPECT_EQ(0, g_mines);
    ASSERT_EQ(2u, game->staticObjects.size());
    GameObject* kept = game->staticObjects.front();
    EXPECT_NE(first, kept) << "the mine taken out must be the one of before, not the one just laid";
    EXPECT_EQ(typeid(StaticMine), typeid(*kept));
    EXPECT_EQ(second.z, kept->GetPosition().z);
    EXPECT_EQ(static_cast<GameObject*>(game->labyrinth), game->staticObjects.back());
}

// The world objects of a frame go to GL first, fixed ones (the mine, then the labyrinth) before moving
// ones (the sheep, then the wolf), and under the camera the previous frame left: each frame begins with
// exactly what the four objects send when drawn one by one before it, and after a camera change that is
// not what they send under the new camera.
TEST_F(FrameOrderTest, ObjectsFirstFixedBeforeMovingWithLastFramesCamera)
{
    struct Row
    {
        const char* name;
        Vector4 sheep;
        double heading;
        bool map;
        bool cameraMoves;
    };
    // clang-format off
    const Row rows[] = {
        {"camera unchanged",  Vector4(-5, 0, -10, 1),   0.0, false, false},
        {"sheep turned",      Vector4(-5, 0, -10, 1),  90.0, false, true},
        {"sheep moved",       Vector4(-10, 0, -20, 1), 180.0, false, true},
        {"map view",          Vector4(-10, 0, -20, 1), 180.0, true,  true},
        {"back to follow",    Vector4(-5, 0, -10, 1),   0.0, false, true},
    };
    // clang-format on
    g_mines = 1;
    game->mineKeyHeld = true;
    game->UpdateMovement(0.0);
    game->DropMine();
    game->mineKeyHeld = false;
    ASSERT_EQ(2u, game->staticObjects.size());
    GameObject* mine = game->staticObjects.front();
    // In sight of every follow view below.
    game->wolf->SetPosition(Vector4(-8.0, 0.0, -16.0, 1.0));
    const std::vector<GameObject*> inOrder = {mine, game->labyrinth, game->sheep, game->wolf};
    const char* const names[] = {"mine", "labyrinth", "sheep", "wolf"};
    auto eachAlone = [&]
    {
        std::vector<GLfloat> all;
        for (size_t i = 0; i < inOrder.size(); ++i)
        {
            std::vector<GLfloat> one = Feedback([&] { inOrder[i]->Draw(); });
            EXPECT_FALSE(one.empty()) << names[i] << " out of sight: the order would not show";
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    };

    game->sheep->SetPosition(rows[0].sheep);
    game->sheep->SetAngle(rows[0].heading);
    game->Draw();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        game->sheep->SetPosition(row.sheep);
        game->sheep->SetAngle(row.heading);
        game->mapViewKeyHeld = row.map;
        std::vector<GLfloat> expected = eachAlone();

        std::vector<GLfloat> frame = Feedback([&] { game->Draw(); });
        EXPECT_GT(frame.size(), expected.size()) << "the lights and the overlay follow the objects";
        EXPECT_EQ(-1, FirstDifference(expected, frame)) << "of " << expected.size() << " values";

        if (row.cameraMoves)
        {
            EXPECT_NE(expected, eachAlone()) << "the camera change must show in what the objects send";
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The message area's box sits at the top left, its first baseline 30 pixels below the top edge and its
// text 20 pixels in: in a whole frame it darkens exactly the box of those coordinates and holds the
// same text pixels as the text drawn alone there.
TEST_F(FrameOrderTest, MessageBoxAtTheTopLeft)
{
    g_lights.clear(); // no lens flare in the corner
    ShowMessage("ab");
    ShowMessage("c");
    ASSERT_EQ("ab\nc\n", g_message);
    const int top = glutGet(GLUT_WINDOW_HEIGHT) - 30;
    ASSERT_EQ(738, top);
    // Two lines at (20, 738): from 10 pixels left of the text to one blank right of "ab", from 10 below
    // the second baseline to 20 above the first.
    const int left = 10, right = 46, bottom = 708, upper = 757;

    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    game->Draw();
    // Black at 0.7 over the white sky: 0.3 * 255 inside, untouched just outside.
    for (Pixel p :
         {ReadPixel(left, bottom), ReadPixel(right, bottom), ReadPixel(left, upper), ReadPixel(right, upper)})
        EXPECT_NEAR(77, p.r, 2);
    for (Pixel p : {ReadPixel(left - 1, bottom), ReadPixel(right + 1, bottom), ReadPixel(left, bottom - 1),
                    ReadPixel(left, upper + 1)})
        EXPECT_EQ(255, p.r);
    std::vector<int> inFrame = WhiteMask(left, bottom, right + 1, upper + 1);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawTextBox("ab\nc\n", 20, 738);
    std::vector<int> alone = WhiteMask(left, bottom, right + 1, upper + 1);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone, inFrame);
}
