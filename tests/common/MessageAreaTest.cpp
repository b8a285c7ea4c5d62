// The message area and the fatal report.
#include "engine/common.h"
#include "tests/support/FreshProcess.h"

#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST(MessageAreaTest, ShowMessageAppendsALineAndResetsTheAge)
{
    // The area is cleared first because g_message keeps its text between tests in this process.
    // Each row's expected area therefore holds the lines of every earlier row as well.
    g_message.clear();
    struct Row
    {
        const char* text;
        const char* area; // the whole area afterwards
    };
    const Row rows[] = {
        {"first", "first\n"},
        {"", "first\n\n"}, // an empty text is a lone line break
        {"two\nlines", "first\n\ntwo\nlines\n"},
        {"  blanks kept ", "first\n\ntwo\nlines\n  blanks kept \n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        // A nonzero age is set before each call, so the check below shows that ShowMessage itself
        // put the age back to zero.
        g_messageAge = 1.5;
        ShowMessage(row.text);
        EXPECT_EQ(row.area, g_message);
        EXPECT_EQ(0.0, g_messageAge);
    }
}

TEST(MessageAreaTest, StartValues)
{
    // The start values are read in a fresh process because other tests in this process change
    // these globals.
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ("", g_message);
        EXPECT_EQ(0.0, g_messageAge);
        EXPECT_TRUE(g_frustumCulling);
        EXPECT_EQ(GL_LINEAR, g_minFilter);
        EXPECT_EQ(GL_LINEAR, g_magFilter);
        EXPECT_FALSE(g_wireframe);
        EXPECT_FALSE(g_blendingOff);
    });
    EXPECT_EQ("mauer", kWallPrefix);
    EXPECT_EQ("gras", kGrassPrefix);
    EXPECT_EQ("karotte", kCarrotPrefix);
    EXPECT_EQ(std::acos(-1.0), PI);
}

namespace
{
// This is registered with atexit inside the death test, so it runs when ReportError exits and
// prints the area to stderr, where EXPECT_EXIT matches it.
void PrintMessageArea()
{
    std::fprintf(stderr, "message area: [%s]\n", g_message.c_str());
}
} // namespace

TEST(MessageAreaTest, ReportErrorAppendsItsLineAndExitsWithOne)
{
    unsetenv("DISPLAY");
    // The expected stderr is the report line, then the area printed at exit. That shows
    // ReportError appended the same line after "earlier" before exiting with code 1.
    EXPECT_EXIT(
        {
            std::atexit(PrintMessageArea);
            g_message.clear();
            ShowMessage("earlier");
            g_messageAge = 1.0;
            ReportError("(LoadModel) Unable to load Models\\x.fbx", "class FBXModelNode");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq("ERROR in \"class FBXModelNode\": (LoadModel) Unable to load Models\\x.fbx\n"
                      "message area: [earlier\nERROR in \"class FBXModelNode\": (LoadModel) Unable to load "
                      "Models\\x.fbx\n]\n"));
}
