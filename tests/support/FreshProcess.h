// Checks of the values a program starts with: the statement runs in a new run of this test program that
// runs only the current test, so it sees the globals as a fresh process has them, whatever the tests run
// before it in this process changed. Its failures are printed by that run and fail this test through its
// exit status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>

// The "threadsafe" death-test style starts the program anew for the statement; "fast" would only fork
// this process, changed globals included. The style in force is put back afterwards.
#define EXPECT_IN_FRESH_PROCESS(...)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        const auto check_ = [&] { __VA_ARGS__; };                                                            \
        const std::string previousStyle_ = GTEST_FLAG_GET(death_test_style);                                 \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                ::testing::TestPartResultArray failures_;                                                    \
                {                                                                                            \
                    ::testing::ScopedFakeTestPartResultReporter reporter_(                                   \
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,          \
                        &failures_);                                                                         \
                    check_();                                                                                \
                }                                                                                            \
                for (int i_ = 0; i_ < failures_.size(); ++i_)                                                \
                    std::fprintf(stderr, "%s:%d: %s\n", failures_.GetTestPartResult(i_).file_name(),         \
                                 failures_.GetTestPartResult(i_).line_number(),                              \
                                 failures_.GetTestPartResult(i_).message());                                 \
                std::exit(failures_.size() == 0 ? 0 : 1);                                                    \
            },                                                                                               \
            ::testing::ExitedWithCode(0), "");                                                               \
        GTEST_FLAG_SET(death_test_style, previousStyle_);                                                    \
    } while (0)
