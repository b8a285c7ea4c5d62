// Speed of our FBX reader against Debian's assimp, both reading from memory in the same run: every
// file of the shared corpus that we read (and Debian's assimp-testmodels), assimp with no
// post-processing. Prints MB/s for both and their ratio per file, the median ratio over the 7.x
// files both read, the slowest ratio, and how the time grows from a 1,000-node to a 100,000-node
// file. A benchmark, not a test: nothing here asserts a time.
#include "engine/fbx/FBXScene.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

#ifndef MAZE_SHARED_DIR
#error "MAZE_SHARED_DIR must name the folder that holds fbx-corpus"
#endif

namespace
{

struct Input
{
    std::string name;
    std::string bytes;
    int version = 0;
    bool oursReads = false;
    bool assimpReads = false;
};

std::vector<std::string> ListFbx(const std::string& dir)
{
    std::vector<std::string> paths;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".fbx") == 0 ||
                                    name.compare(name.size() - 4, 4, ".FBX") == 0))
            {
                paths.push_back(dir + "/" + name);
            }
        }
        closedir(d);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool AssimpReads(const std::string& bytes)
{
    Assimp::Importer importer;
    return importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx") != nullptr;
}

// A scene of `count` nodes under the root, each with a small mesh, as binary FBX 7.4.
std::string GeneratedScene(int count)
{
    fbxbuild::Scene scene;
    scene.nodes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        fbxbuild::Node node;
        node.name = "node" + std::to_string(i);
        node.translation = {double(i), 0.0, 0.0};
        fbxbuild::Mesh mesh;
        mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.polygons = {{0, 1, 2}};
        node.mesh = mesh;
        scene.nodes.push_back(std::move(node));
    }
    return fbxbuild::WriteScene(scene, fbxbuild::Encoding::Binary);
}

void ReadOurs(benchmark::State& state, const std::string* bytes)
{
    for (auto _ : state)
    {
        FBXScene scene;
        const FBXResult result = scene.ReadMemory(bytes->data(), bytes->size());
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes->size()));
}

void ReadAssimp(benchmark::State& state, const std::string* bytes)
{
    for (auto _ : state)
    {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(bytes->data(), bytes->size(), 0, "fbx");
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes->size()));
}

// Keeps the seconds per iteration of every run by name, and prints as the console does.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.iterations > 0)
            {
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

double Median(std::vector<double> v)
{
    if (v.empty())
    {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    // glibc hands blocks above 32 MB back to the kernel when they are freed, so every iteration on a
    // large file would also measure the kernel mapping fresh zeroed pages (slow on virtual machines)
    // while small files reuse warm memory. Keeping freed memory makes the sizes comparable; it
    // applies to both readers alike.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> paths = ListFbx(std::string(MAZE_SHARED_DIR) + "/fbx-corpus/files");
    if (paths.empty())
    {
        std::printf("The shared FBX corpus is not at %s/fbx-corpus: only assimp-testmodels are measured.\n",
                    MAZE_SHARED_DIR);
    }
    for (const std::string& p : ListFbx("/usr/share/assimp/models/FBX"))
    {
        paths.push_back(p);
    }

    // Inputs live until the end: the benchmarks keep pointers to them.
    std::vector<Input> inputs;
    inputs.reserve(paths.size() + 2);
    for (const std::string& path : paths)
    {
        std::ifstream in(path, std::ios::binary);
        Input input;
        input.name = path.substr(path.rfind('/') + 1);
        input.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FBXScene scene;
        input.oursReads = scene.ReadMemory(input.bytes.data(), input.bytes.size()).Ok();
        input.version = scene.Header().version;
        if (!input.oursReads)
        {
            continue; // a refusal takes no time worth comparing
        }
        input.assimpReads = AssimpReads(input.bytes);
        inputs.push_back(std::move(input));
    }
    for (const Input& input : inputs)
    {
        benchmark::RegisterBenchmark(("ours/" + input.name).c_str(), ReadOurs, &input.bytes)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("assimp/" + input.name).c_str(), ReadAssimp, &input.bytes)
            ->Unit(benchmark::kMicrosecond);
    }
    // Linear time: the same node repeated, 1,000, 10,000 and 100,000 times.
    const int counts[3] = {1000, 10000, 100000};
    std::string generated[3];
    for (int i = 0; i < 3; ++i)
    {
        generated[i] = GeneratedScene(counts[i]);
        benchmark::RegisterBenchmark(("ours/generated_" + std::to_string(counts[i]) + "_nodes").c_str(),
                                     ReadOurs, &generated[i])
            ->Unit(benchmark::kMillisecond);
    }

    // One untimed read of the largest scene leaves the heap grown (the allocator keeps freed memory),
    // so no timed run pays for first-touching its pages.
    {
        FBXScene warm;
        benchmark::DoNotOptimize(warm.ReadMemory(generated[2].data(), generated[2].size()).status);
    }

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-58s %7s %9s %11s %11s %7s\n", "file", "version", "KB", "ours MB/s", "assimp MB/s",
                "ratio");
    std::vector<double> ratios7;
    double slowest = 1e300;
    std::string slowestName;
    for (const Input& input : inputs)
    {
        const auto ours = reporter.seconds.find("ours/" + input.name);
        const auto theirs = reporter.seconds.find("assimp/" + input.name);
        if (ours == reporter.seconds.end() || theirs == reporter.seconds.end())
        {
            continue;
        }
        const double mb = input.bytes.size() / 1e6;
        const double oursRate = mb / ours->second;
        const double theirRate = mb / theirs->second;
        if (!input.assimpReads)
        {
            std::printf("%-58s %7d %9.1f %11.1f %11s %7s\n", input.name.c_str(), input.version,
                        input.bytes.size() / 1e3, oursRate, "refuses", "-");
            continue;
        }
        const double ratio = oursRate / theirRate;
        std::printf("%-58s %7d %9.1f %11.1f %11.1f %7.2f\n", input.name.c_str(), input.version,
                    input.bytes.size() / 1e3, oursRate, theirRate, ratio);
        if (input.version >= 7000)
        {
            ratios7.push_back(ratio);
        }
        if (ratio < slowest)
        {
            slowest = ratio;
            slowestName = input.name;
        }
    }
    if (!ratios7.empty())
    {
        std::printf("\nmedian speed ratio ours/assimp over the %zu 7.x files both read: %.2f\n",
                    ratios7.size(), Median(ratios7));
        std::printf("lowest ratio: %.2f (%s)\n", slowest, slowestName.c_str());
    }
    double seconds[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        const auto found = reporter.seconds.find("ours/generated_" + std::to_string(counts[i]) + "_nodes");
        seconds[i] = found == reporter.seconds.end() ? 0.0 : found->second;
        std::printf("generated scene of %d nodes (%zu bytes): %.3f ms\n", counts[i], generated[i].size(),
                    seconds[i] * 1e3);
    }
    if (seconds[0] > 0 && seconds[1] > 0)
    {
        std::printf(
            "time x%.1f from 1,000 to 100,000 nodes, x%.1f from 10,000 to 100,000 (size x%.1f and x%.1f)\n",
            seconds[2] / seconds[0], seconds[2] / seconds[1],
            double(generated[2].size()) / double(generated[0].size()),
            double(generated[2].size()) / double(generated[1].size()));
    }
    benchmark::Shutdown();
    return 0;
}
