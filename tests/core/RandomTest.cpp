/*
 * Checks Rand's first draws from the start state in a fresh process, so earlier draws made in this
 * process cannot shift them. It also checks that SetRandState rewinds the sequence, so the same
 * draws come again.
 */
#include "engine/Random.h"

#include "tests/support/FreshProcess.h"

#include <gtest/gtest.h>

// The generator as a fresh process has it, before any draw.
TEST(RandomTest, FirstValuesFromTheFixedStartState)
{
    EXPECT_IN_FRESH_PROCESS({
        const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
        for (int value : expected)
        {
            EXPECT_EQ(value, Rand());
        }
    });
}

TEST(RandomTest, RestoringTheStateReplaysTheSameDraws)
{
    SetRandState(12345);
    int first[50];
    for (int& v : first)
    {
        v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
    SetRandState(12345);
    for (int v : first)
    {
        EXPECT_EQ(v, Rand());
    }
}
