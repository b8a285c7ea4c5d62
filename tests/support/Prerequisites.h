// What a test needs from the machine: an OpenGL context, an X server, the X tools. Without it the test
// fails, so that the test command cannot pass on a machine where these tests never ran. A developer on
// such a machine opts out with MAZE_ALLOW_SKIP=1 in the environment: the tests are then skipped.
#pragma once

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

inline bool MissingPrerequisitesSkip()
{
    const char* value = std::getenv("MAZE_ALLOW_SKIP");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Ends the current test for a missing prerequisite: a failure, or a skip where the developer opted out.
#define FAIL_OR_SKIP_WITHOUT(why)                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        if (MissingPrerequisitesSkip())                                                                      \
            GTEST_SKIP() << (why);                                                                           \
        GTEST_FAIL() << (why) << " (MAZE_ALLOW_SKIP=1 skips such tests instead)";                            \
    } while (0)
