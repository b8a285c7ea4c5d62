// Speed of our FBX reader against Debian's assimp (no post-processing), both reading the same bytes
// from memory in one process with the C library's default heap: every file of the shared corpus
// that we read, and Debian's assimp-testmodels. A benchmark, not a test: nothing here asserts a time.
//
// Warm figures: per file, the two readers take turns for several rounds, each round a batch of reads
// of one reader and then of the other; a reader's time is the median of its rounds. Printed per file,
// then per size class and encoding: the median and the worst ratio (our speed over assimp's, above 1
// means faster) and the bytes-weighted MB/s of both.
// Cold figures: each file of 100 KB or more read once by each reader in a fresh process (this binary
// run again), so the first read pays for what a game start pays: untouched heap, page faults, lazy
// binding. Last, how the time grows from a 1,000-node to a 100,000-node generated file.
//
// Options: --seconds=S (time per reader per file per round, default 0.02), --rounds=N (default 5),
// --cold-runs=N (fresh processes per reader and large file; the median is printed; default 3, 0 skips),
// --cold-files=N (cold figures for the first N large files only; default all).
#include "engine/fbx/FBXScene.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef MAZE_SHARED_DIR
#error "MAZE_SHARED_DIR must name the folder that holds fbx-corpus"
#endif

namespace
{

using Clock = std::chrono::steady_clock;

constexpr std::size_t kLargeFile = 100 * 1000;

struct Input
{
    std::string path;
    std::string name;
    std::string bytes;
    int version = 0;
    bool text = false;
    bool assimpReads = false;
    double ours = 0.0;   // seconds per read, warm
    double assimp = 0.0; // seconds per read, warm
};

struct Options
{
    double seconds = 0.02;
    int rounds = 5;
    int coldRuns = 3;
    int coldFiles = 1 << 30;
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

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Results go through a volatile so that no read is optimised away.
volatile int sink = 0;

void ReadOurs(const std::string& bytes)
{
    FBXScene scene;
    sink = sink + static_cast<int>(scene.ReadMemory(bytes.data(), bytes.size()).status);
}

void ReadAssimp(const std::string& bytes)
{
    Assimp::Importer importer;
    sink = sink + (importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx") != nullptr);
}

template <class Read> double TimeBatch(Read read, const std::string& bytes, int count)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
    {
        read(bytes);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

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

// Both readers in turns; a batch of reads per reader and round, sized from one first read of each.
void TimeWarm(Input& input, const Options& options)
{
    const double firstOurs = TimeBatch(ReadOurs, input.bytes, 1);
    const double firstAssimp = input.assimpReads ? TimeBatch(ReadAssimp, input.bytes, 1) : 0.0;
    const auto batch = [&](double once)
    { return std::max(1, static_cast<int>(options.seconds / std::max(once, 1e-7))); };
    std::vector<double> ours, assimp;
    for (int round = 0; round < options.rounds; ++round)
    {
        ours.push_back(TimeBatch(ReadOurs, input.bytes, batch(firstOurs)));
        if (input.assimpReads)
        {
            assimp.push_back(TimeBatch(ReadAssimp, input.bytes, batch(firstAssimp)));
        }
    }
    input.ours = Median(ours);
    input.assimp = Median(assimp);
}

// The child's side of a cold figure: the file is loaded, then read once and timed.
int ColdChild(const std::string& reader, const std::string& path)
{
    const std::string bytes = ReadWholeFile(path);
    const double seconds = TimeBatch(reader == "ours" ? ReadOurs : ReadAssimp, bytes, 1);
    std::printf("%.9f\n", seconds);
    return 0;
}

// Seconds of one first read in a fresh process; negative when the child fails.
double ColdRun(const std::string& self, const std::string& reader, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return -1.0;
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return -1.0;
    }
    if (pid == 0)
    {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const std::string arg = "--cold=" + reader;
        execl(self.c_str(), self.c_str(), arg.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
    {
        return -1.0;
    }
    return std::atof(out.c_str());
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

const char* EncodingName(const Input& input)
{
    if (input.text)
    {
        return "ASCII";
    }
    return input.version >= 7000 ? "7.x binary" : "6.x binary";
}

int SizeClass(std::size_t bytes)
{
    return bytes < 10 * 1000 ? 0 : bytes < kLargeFile ? 1 : 2;
}

// Our MB/s over every file of the group; ratios and assimp's MB/s over the files assimp reads too
// (it refuses 6.x files).
void PrintGroup(const std::string& label, const std::vector<const Input*>& group)
{
    std::vector<double> ratios;
    double worst = 1e300;
    std::string worstName;
    double bytes = 0.0, seconds = 0.0, bothBytes = 0.0, bothOurs = 0.0, bothAssimp = 0.0;
    for (const Input* input : group)
    {
        bytes += static_cast<double>(input->bytes.size());
        seconds += input->ours;
        if (!input->assimpReads)
        {
            continue;
        }
        const double ratio = input->assimp / input->ours;
        ratios.push_back(ratio);
        if (ratio < worst)
        {
            worst = ratio;
            worstName = input->name;
        }
        bothBytes += static_cast<double>(input->bytes.size());
        bothOurs += input->ours;
        bothAssimp += input->assimp;
    }
    if (group.empty())
    {
        std::printf("%-28s %5d\n", label.c_str(), 0);
        return;
    }
    std::printf("%-28s %5zu %8.0f %10.1f", label.c_str(), group.size(), bytes / 1e3, bytes / 1e6 / seconds);
    if (ratios.empty())
    {
        std::printf(" %6d   (assimp refuses them)\n", 0);
        return;
    }
    std::printf(" %6zu %10.1f %10.1f %7.2f %7.2f %7.2f  %s\n", ratios.size(), bothBytes / 1e6 / bothOurs,
                bothBytes / 1e6 / bothAssimp, Median(ratios), worst, bothAssimp / bothOurs,
                worstName.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--cold=", 0) == 0 && i + 1 < argc)
        {
            return ColdChild(arg.substr(7), argv[i + 1]);
        }
        if (arg.rfind("--seconds=", 0) == 0)
        {
            options.seconds = std::atof(arg.c_str() + 10);
        }
        else if (arg.rfind("--rounds=", 0) == 0)
        {
            options.rounds = std::max(1, std::atoi(arg.c_str() + 9));
        }
        else if (arg.rfind("--cold-runs=", 0) == 0)
        {
            options.coldRuns = std::max(0, std::atoi(arg.c_str() + 12));
        }
        else if (arg.rfind("--cold-files=", 0) == 0)
        {
            options.coldFiles = std::max(0, std::atoi(arg.c_str() + 13));
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--seconds=S] [--rounds=N] [--cold-runs=N] [--cold-files=N]\n",
                         argv[0]);
            return 2;
        }
    }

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

    std::vector<Input> inputs;
    for (const std::string& path : paths)
    {
        Input input;
        input.path = path;
        input.name = path.substr(path.rfind('/') + 1);
        input.bytes = ReadWholeFile(path);
        FBXScene scene;
        if (!scene.ReadMemory(input.bytes.data(), input.bytes.size()).Ok())
        {
            continue; // a refusal takes no time worth comparing
        }
        input.version = scene.Header().version;
        input.text = scene.Header().encoding == FBXEncoding::Text;
        Assimp::Importer importer;
        input.assimpReads = importer.ReadFileFromMemory(input.bytes.data(), input.bytes.size(), 0, "fbx");
        inputs.push_back(std::move(input));
    }

    std::printf("%-58s %7s %9s %11s %11s %7s\n", "file", "version", "KB", "ours MB/s", "assimp MB/s",
                "ratio");
    for (Input& input : inputs)
    {
        TimeWarm(input, options);
        const double mb = input.bytes.size() / 1e6;
        if (input.assimpReads)
        {
            std::printf("%-58s %7d %9.1f %11.1f %11.1f %7.2f\n", input.name.c_str(), input.version,
                        input.bytes.size() / 1e3, mb / input.ours, mb / input.assimp,
                        input.assimp / input.ours);
        }
        else
        {
            std::printf("%-58s %7d %9.1f %11.1f %11s %7s\n", input.name.c_str(), input.version,
                        input.bytes.size() / 1e3, mb / input.ours, "refuses", "-");
        }
    }

    // Groups: size classes, encodings, and both.
    const char* sizeNames[3] = {"under 10 KB", "10-100 KB", "100 KB and more"};
    const char* encodings[3] = {"7.x binary", "6.x binary", "ASCII"};
    std::printf(
        "\nwarm, default heap; ratio = our speed / assimp's (above 1: ours is faster); 'bytes' is the\n"
        "bytes-weighted ratio (assimp's total time over ours) of the files both read\n");
    std::printf("%-28s %5s %8s %10s %6s %10s %10s %7s %7s %7s  %s\n", "group", "files", "KB", "ours MB/s",
                "both", "ours MB/s", "asmp MB/s", "median", "worst", "bytes", "worst file");
    const auto printWhere = [&](const std::string& label, int sizeClass, const char* encoding)
    {
        std::vector<const Input*> group;
        for (const Input& input : inputs)
        {
            if ((sizeClass < 0 || SizeClass(input.bytes.size()) == sizeClass) &&
                (!encoding || std::strcmp(EncodingName(input), encoding) == 0))
            {
                group.push_back(&input);
            }
        }
        PrintGroup(label, group);
    };
    for (int s = 0; s < 3; ++s)
    {
        for (const char* encoding : encodings)
        {
            printWhere(std::string(sizeNames[s]) + ", " + encoding, s, encoding);
        }
    }
    for (int s = 0; s < 3; ++s)
    {
        printWhere(std::string(sizeNames[s]) + ", all", s, nullptr);
    }
    for (const char* encoding : encodings)
    {
        printWhere(std::string("all sizes, ") + encoding, -1, encoding);
    }
    printWhere("all files", -1, nullptr);
    double largeOurs = 0.0, bothOurs = 0.0, bothAssimp = 0.0;
    int largeCount = 0, bothCount = 0;
    for (const Input& input : inputs)
    {
        if (input.bytes.size() >= kLargeFile)
        {
            largeOurs += input.ours;
            ++largeCount;
            if (input.assimpReads)
            {
                bothOurs += input.ours;
                bothAssimp += input.assimp;
                ++bothCount;
            }
        }
    }
    std::printf(
        "files of 100 KB and more, total warm time: ours %.3f ms over all %d; over the %d assimp reads "
        "too: ours %.3f ms, assimp %.3f ms\n",
        largeOurs * 1e3, largeCount, bothCount, bothOurs * 1e3, bothAssimp * 1e3);

    if (options.coldRuns > 0)
    {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0)
        {
            self[n] = '\0';
            std::printf("\ncold: first read in a fresh process, median of %d processes per reader\n",
                        options.coldRuns);
            std::printf("%-58s %9s %10s %10s %7s\n", "file", "KB", "ours ms", "assimp ms", "ratio");
            double coldOurs = 0.0, bothOurs = 0.0, bothAssimp = 0.0;
            int coldFiles = 0;
            for (const Input& input : inputs)
            {
                if (input.bytes.size() < kLargeFile || coldFiles == options.coldFiles)
                {
                    continue;
                }
                ++coldFiles;
                std::vector<double> ours, assimp;
                for (int run = 0; run < options.coldRuns; ++run)
                {
                    ours.push_back(ColdRun(self, "ours", input.path));
                    if (input.assimpReads)
                    {
                        assimp.push_back(ColdRun(self, "assimp", input.path));
                    }
                }
                const double o = Median(ours);
                coldOurs += o;
                if (!input.assimpReads)
                {
                    std::printf("%-58s %9.1f %10.3f %10s %7s\n", input.name.c_str(), input.bytes.size() / 1e3,
                                o * 1e3, "refuses", "-");
                    continue;
                }
                const double a = Median(assimp);
                bothOurs += o;
                bothAssimp += a;
                std::printf("%-58s %9.1f %10.3f %10.3f %7.2f\n", input.name.c_str(), input.bytes.size() / 1e3,
                            o * 1e3, a * 1e3, a / o);
            }
            std::printf(
                "files of 100 KB and more, total cold time over the %d measured: ours %.3f ms; over those "
                "assimp reads: ours %.3f ms, assimp %.3f ms\n",
                coldFiles, coldOurs * 1e3, bothOurs * 1e3, bothAssimp * 1e3);
        }
    }

    // Linear time: the same node repeated, 1,000, 10,000 and 100,000 times.
    const int counts[3] = {1000, 10000, 100000};
    double seconds[3];
    std::size_t sizes[3];
    for (int i = 0; i < 3; ++i)
    {
        const std::string generated = GeneratedScene(counts[i]);
        sizes[i] = generated.size();
        TimeBatch(ReadOurs, generated, 1);
        std::vector<double> runs;
        for (int round = 0; round < options.rounds; ++round)
        {
            runs.push_back(TimeBatch(ReadOurs, generated, 1));
        }
        seconds[i] = Median(runs);
        std::printf("\ngenerated scene of %d nodes (%zu bytes): %.3f ms", counts[i], sizes[i],
                    seconds[i] * 1e3);
    }
    std::printf(
        "\ntime x%.1f from 1,000 to 100,000 nodes, x%.1f from 10,000 to 100,000 (size x%.1f and x%.1f)\n",
        seconds[2] / seconds[0], seconds[2] / seconds[1], double(sizes[2]) / double(sizes[0]),
        double(sizes[2]) / double(sizes[1]));
    return 0;
}
