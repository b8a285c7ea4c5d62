// How long one frame of the real game takes beside an empty frame (clear and swap) on the same window,
// in the same run: level 1 in the follow view at 1280x768. Also the update pass alone and one mine drop,
// which imports "Models\mine.fbx" inside the frame. Prints the times and their ratios; asserts nothing.
#include "game/DynamicSheep.h"
#include "game/StaticMine.h"
#include "tests/game/GameTestSupport.h"
#include "tests/player/XHarness.h"
#include "tests/support/Prerequisites.h"

#include <GL/freeglut.h>
#include <IL/il.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
constexpr double kStep = 1.0 / 60.0;
Game* g_benchGame = nullptr;

void EmptyFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
    }
}

void GameFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        g_benchGame->Update(kStep);
        g_fps = 1.0 / kStep;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_benchGame->Draw();
        glutSwapBuffers();
    }
}

void UpdatePass(benchmark::State& state)
{
    for (auto _ : state)
        g_benchGame->Update(kStep);
}

// The import a drop makes; the mine is freed again outside the timing.
void MineDrop(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<StaticMine> mine(new StaticMine(g_benchGame->sheep->GetPosition()));
        benchmark::DoNotOptimize(mine.get());
        state.PauseTiming();
        mine.reset();
        state.ResumeTiming();
    }
}

// The console output plus the ratios, from the mean time per iteration of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Plain text: the figures end up in test logs.
    RatioReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double empty = seconds["EmptyFrame"];
        double frame = seconds["GameFrame"];
        std::printf("\nempty frame %.3f ms, game frame %.3f ms: game / empty = %.2f (target at most 3)\n",
                    empty * 1e3, frame * 1e3, empty > 0 ? frame / empty : 0.0);
        std::printf("update pass %.3f ms (%.1f%% of the game frame)\n", seconds["UpdatePass"] * 1e3,
                    frame > 0 ? 100.0 * seconds["UpdatePass"] / frame : 0.0);
        std::printf("mine drop (import of Models\\mine.fbx) %.3f ms (target under 1 ms)\n",
                    seconds["MineDrop"] * 1e3);
    }

private:
    std::map<std::string, double> seconds;
};
} // namespace

BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdatePass)->Unit(benchmark::kMillisecond);
BENCHMARK(MineDrop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!ModelsPresent())
    {
        std::printf("the game's models are not in Models/ of the working directory\n");
        return 1;
    }
    std::unique_ptr<XServer> server(new XServer(XServerKind::Xvfb));
    if (!server->Ok())
    {
        // As the tests: a machine without an X server fails the run unless the developer opted out.
        std::printf("%s: no X server: %s\n", MissingPrerequisitesSkip() ? "skipped" : "failed",
                    server->Error().c_str());
        return MissingPrerequisitesSkip() ? 0 : 1;
    }
    OpenGameWindow(server->Display(), argc, argv, "Sheep Maze benchmark");
    // GLUT wants a display callback before it handles events; the tests draw frames themselves.
    glutDisplayFunc([] {});
    glutMainLoopEvent();
    InitGL();
    ilInit();
    ResetGameGlobals();
    {
        Game game;
        g_game = g_benchGame = &game;
        // A few frames first, so the camera and view box are those of the running game.
        for (int i = 0; i < 10; ++i)
        {
            game.Update(kStep);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            game.Draw();
            glutSwapBuffers();
        }
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_game = g_benchGame = nullptr;
    }
    benchmark::Shutdown();
    glutExit();
    server.reset();
    return 0;
}
