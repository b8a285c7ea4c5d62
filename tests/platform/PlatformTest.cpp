#include "engine/platform.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

TEST(PlatformTest, TicksAreMonotonicAndCountSeconds)
{
    ASSERT_EQ(1000000000, TicksPerSecond());
    std::int64_t previous = ReadTicks();
    for (int i = 0; i < 1000; ++i)
    {
        const std::int64_t now = ReadTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const std::int64_t start = ReadTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double seconds = double(ReadTicks() - start) / double(TicksPerSecond());
    EXPECT_GE(seconds, 0.050); // a sleep never ends early; no upper bound on a shared machine
}

// A test clock takes the place of the system's counter until it is taken away again.
TEST(PlatformTest, TickSourceStandsInForTheCounter)
{
    std::int64_t fed = 7;
    SetTickSource([&fed] { return fed; });
    EXPECT_EQ(7, ReadTicks());
    fed = 3 * TicksPerSecond();
    EXPECT_EQ(3 * TicksPerSecond(), ReadTicks());
    SetTickSource(nullptr);
    const std::int64_t system = ReadTicks();
    EXPECT_NE(3 * TicksPerSecond(), system);
    EXPECT_GE(ReadTicks(), system);
}

TEST(PlatformTest, NativePathTurnsOnlyBackslashes)
{
    struct Row
    {
        const char* given;
        const char* native;
    };
    const Row rows[] = {
        {"Models\\mine.fbx", "Models/mine.fbx"},
        {"Textures\\Halo3.bmp", "Textures/Halo3.bmp"},
        {"a\\\\b\\", "a//b/"},
        {"Already/Unix.BMP", "Already/Unix.BMP"}, // case and slashes untouched
        {"C:\\Maps\\Gras.JPG", "C:/Maps/Gras.JPG"},
        {"", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(row.native, NativePath(row.given));
    }
}

TEST(PlatformTest, ErrorBoxWithoutDisplayPrintsTheLineAndReturns)
{
    unsetenv("DISPLAY");
    ::testing::internal::CaptureStderr();
    ShowErrorBox("ERROR in \"x\": one line");
    EXPECT_EQ("ERROR in \"x\": one line\n", ::testing::internal::GetCapturedStderr());
}

// SIGINT, SIGTERM and SIGHUP only note that the program is asked to end; it ends where it looks,
// through exit() (whose handlers give the display back) with 128 + the signal's number. Until then it
// goes on. A signal the program was started to ignore (nohup) stays ignored.
TEST(PlatformTest, EndSignalsAreNotedAndEndThroughExit)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
                CatchEndSignals();
                ExitIfAskedToEnd();
                std::fputs("going on\n", stderr);
                std::raise(signal);
                if (EndSignal() == signal)
                    ExitIfAskedToEnd();
                std::_Exit(1);
            },
            testing::ExitedWithCode(128 + signal), "going on\nexit handlers ran");
    }
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            CatchEndSignals();
            std::raise(SIGHUP);
            ExitIfAskedToEnd();
            std::_Exit(EndSignal() == 0 ? 3 : 1);
        },
        testing::ExitedWithCode(3), "");
}
