// The real files: every FBX file of Debian's assimp-testmodels and of the shared corpus is imported by
// import_probe in a process of its own, as the game would import it. No import may crash or hang; files
// with a sound header import or end with a material or texture report (those holding NaN or infinity end
// with the import report); where an .obj file holds the same scene, the kept nodes span the same envelope
// as its positions.
//
// Most scenes name textures that are not here. Those reports are counted on a first pass; then a stand-in
// image is made under each missing name (relative names only) and the file is imported again, so that
// its geometry can be compared too.
#include "tests/fbx/FBXTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempFolder.h"

#include <IL/il.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef IMPORT_PROBE
#error "IMPORT_PROBE must name the probe program"
#endif

extern char** environ;

namespace
{
constexpr int kParallel = 4;
constexpr auto kTimeout = std::chrono::seconds(300);

struct ProbeResult
{
    enum class Kind
    {
        Imported,
        Fatal,
        Failed, // crash, hang, another status or output the probe never gives
    };
    Kind kind = Kind::Failed;
    std::string report; // the report line of a fatal import
    std::string detail; // what went wrong for Failed
    long points = 0;
    std::array<double, 6> envelope{};
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every *.fbx (any letter case) below dir, sorted.
void FindScenes(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(d))
        names.push_back(entry->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (IsDirectory(path))
            FindScenes(path, out);
        else if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".fbx") == 0)
            out.push_back(path);
    }
}

ProbeResult Classify(int status, const std::string& out, const std::string& err)
{
    ProbeResult result;
    if (!WIFEXITED(status))
    {
        result.detail =
            WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "stopped";
        result.detail += "; stderr: " + err;
        return result;
    }
    // 0 after an import, 1 after a fatal report; anything else is the probe's own failure.
    if (WEXITSTATUS(status) > 1)
    {
        result.detail = "exit status " + std::to_string(WEXITSTATUS(status)) + "; stderr: " + err;
        return result;
    }
    std::istringstream lines(out);
    std::string word;
    if (WEXITSTATUS(status) == 0 && lines >> word && word == "imported")
    {
        std::string field;
        while (lines >> field && field.rfind("envelope", 0) != 0)
        {
            if (field.rfind("points=", 0) == 0)
                result.points = std::atol(field.c_str() + 7);
        }
        if (field == "envelope")
            for (double& v : result.envelope)
                lines >> v;
        result.kind = ProbeResult::Kind::Imported;
        return result;
    }
    std::vector<std::string> reports;
    std::istringstream errLines(err);
    std::string line;
    while (std::getline(errLines, line))
        if (line.rfind("ERROR in \"", 0) == 0)
            reports.push_back(line);
    if (WEXITSTATUS(status) == 1 && out.empty() && reports.size() == 1)
    {
        result.kind = ProbeResult::Kind::Fatal;
        result.report = reports[0];
        return result;
    }
    result.detail = "unexpected output; stdout: " + out + "; stderr: " + err;
    return result;
}

// Runs the probe on every file, kParallel at a time, each in workDir with no X display.
std::vector<ProbeResult> RunProbes(const std::vector<std::string>& files, const std::string& workDir)
{
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            environment.push_back(*e);
    environment.push_back(nullptr);

    struct Running
    {
        std::size_t index;
        pid_t pid;
        std::chrono::steady_clock::time_point start;
        bool killed;
    };
    std::vector<ProbeResult> results(files.size());
    std::vector<Running> running;
    std::size_t next = 0;
    const std::string probe = IMPORT_PROBE;
    while (next < files.size() || !running.empty())
    {
        while (next < files.size() && running.size() < std::size_t(kParallel))
        {
            const std::string out = workDir + "/probe" + std::to_string(next) + ".out";
            const std::string err = workDir + "/probe" + std::to_string(next) + ".err";
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(files[next].c_str()),
                            nullptr};
            const pid_t pid = fork();
            if (pid == 0)
            {
                if (chdir(workDir.c_str()) != 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
                    _exit(127);
                execve(argv[0], argv, environment.data());
                _exit(127);
            }
            close(outFd);
            close(errFd);
            running.push_back({next, pid, std::chrono::steady_clock::now(), false});
            ++next;
        }
        bool reaped = false;
        for (auto it = running.begin(); it != running.end();)
        {
            int status = 0;
            if (waitpid(it->pid, &status, WNOHANG) == it->pid)
            {
                const std::string base = workDir + "/probe" + std::to_string(it->index);
                results[it->index] = Classify(status, ReadText(base + ".out"), ReadText(base + ".err"));
                if (it->killed)
                    results[it->index] = ProbeResult{ProbeResult::Kind::Failed, "", "timed out", 0, {}};
                it = running.erase(it);
                reaped = true;
                continue;
            }
            if (!it->killed && std::chrono::steady_clock::now() - it->start > kTimeout)
            {
                kill(it->pid, SIGKILL);
                it->killed = true;
            }
            ++it;
        }
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return results;
}

const std::string kMissingImage = "(LoadTexture) Unable to load Image ";

// The message of a report line: what follows "ERROR in \"<source>\": ".
std::string Message(const std::string& report)
{
    const std::size_t colon = report.find("\": ");
    return colon == std::string::npos ? report : report.substr(colon + 3);
}

std::string Reason(const ProbeResult& r)
{
    if (r.kind == ProbeResult::Kind::Imported)
        return "imported";
    if (r.kind == ProbeResult::Kind::Failed)
        return "failed";
    const std::string message = Message(r.report);
    for (const char* reason :
         {"(LoadModel) Unable to load ", "(LoadModel) Unable to import scene",
          "(ImportMaterial) Unknown type of material", "(LoadTexture) Unable to load Image "})
        if (message.rfind(reason, 0) == 0)
            return reason;
    return "unknown report";
}

// Makes an image under the name a scene gave, inside workDir, as the game would find it there: a
// backslash name is looked for with slashes. False where no such file can be made there.
bool MakeStandIn(const std::string& name, const std::string& workDir)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] == '/' || path.back() == '/' ||
        ("/" + path + "/").find("/../") != std::string::npos)
        return false;
    std::string partial = workDir;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
    {
        partial += "/" + path.substr(start, slash - start);
        mkdir(partial.c_str(), 0755);
    }
    const std::string full = workDir + "/" + path;
    if (IsFile(full))
        return false;
    ilEnable(IL_FILE_OVERWRITE);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    unsigned char pixels[12] = {200, 60, 40, 40, 200, 60, 60, 40, 200, 220, 220, 220};
    ilTexImage(2, 2, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels);
    const bool saved = ilSaveImage(full.c_str()) == IL_TRUE;
    ilDeleteImages(1, &image);
    return saved && IsFile(full);
}

enum class Expectation
{
    Refused,   // the header is refused: "(LoadModel) Unable to load "
    NonFinite, // read, but its control points, normals or transforms hold NaN or infinity: "(LoadModel)
               // Unable to import scene", which no other readable file may give
    Either,    // broken on purpose: any report, or a partial import, but no crash
    Readable,  // no load report: imported, or ended by a material or an image
};

// Scenes whose meshes are placed or shaped by NaN or infinite numbers, by file name.
const std::set<std::string> kNonFinite = {
    "synthetic_inf_nan_6100_ascii.fbx", // control points written as every spelling of infinity
};

// Versions outside 6000..7700, big-endian binaries and damaged binary headers are refused at the
// header; files named "_fail_" are broken on purpose further in; every other file must be read, but for
// those with non-finite numbers, which the import refuses.
Expectation Expect(const std::string& path)
{
    const std::string bytes = ReadText(path);
    const std::string magic = "Kaydara FBX Binary";
    int version = 0;
    if (bytes.compare(0, magic.size(), magic) == 0)
    {
        if (bytes.size() < 27 || bytes.compare(18, 3, std::string("  \0", 3)) != 0 || bytes[21] != '\x1a' ||
            bytes[22] != '\0')
            return Expectation::Refused;
        version = int((unsigned char)bytes[23] | (unsigned char)bytes[24] << 8);
    }
    else
    {
        int major = 0, minor = 0, patch = 0;
        const std::size_t comment = bytes.find("; FBX ");
        const std::size_t tag = bytes.find("FBXVersion:");
        if (comment != std::string::npos && comment < 200 &&
            std::sscanf(bytes.c_str() + comment, "; FBX %d.%d.%d project file", &major, &minor, &patch) == 3)
            version = major * 1000 + minor * 100 + patch * 10;
        else if (tag != std::string::npos)
            version = std::atoi(bytes.c_str() + tag + 11);
    }
    if (version < 6000 || version > 7700)
        return Expectation::Refused;
    if (kNonFinite.count(path.substr(path.rfind('/') + 1)))
        return Expectation::NonFinite;
    return path.find("_fail_") != std::string::npos ? Expectation::Either : Expectation::Readable;
}

// .obj files that do not hold their scene in the default pose the import reads, by the .obj's stem.
const std::map<std::string, std::string> kObjNotDefaultPose = {
    {"blender_331_static_blend_shape", "the mesh with its blend shape applied"},
    {"maya_advanced_skinned_pivot", "the skinned mesh as its bones deform it"},
    {"motionbuilder_sausage_rrss", "the skinned mesh as its bones deform it"},
    {"maya_subsurf_3x_cube_crease", "the subdivided surface"},
    {"maya_nurbs_surface_plane", "a NURBS surface tessellated; the scene holds no polygon mesh"},
    {"revit_wall_square", "its positions in centimetres with Y up, the scene's are in feet with Z up"},
};

// The .obj beside a corpus scene: X.obj for X_<version>_<encoding>.fbx.
std::string ObjFor(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash);
    std::string stem = path.substr(slash + 1);
    for (int cut = 0; cut < 2; ++cut)
    {
        const std::size_t underscore = stem.rfind('_');
        if (underscore == std::string::npos)
            return "";
        stem = stem.substr(0, underscore);
    }
    const std::string obj = dir + "/" + stem + ".obj";
    return IsFile(obj) ? obj : "";
}

// The envelope of an .obj file's positions; false when it has none.
bool ObjEnvelope(const std::string& path, std::array<double, 6>& envelope)
{
    std::ifstream in(path);
    std::string line;
    bool any = false;
    while (std::getline(in, line))
    {
        if (line.size() < 2 || line[0] != 'v' || (line[1] != ' ' && line[1] != '\t'))
            continue;
        std::istringstream values(line.substr(2));
        double p[3];
        if (!(values >> p[0] >> p[1] >> p[2]))
            continue;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!any || p[axis] < envelope[2 * axis])
                envelope[2 * axis] = p[axis];
            if (!any || p[axis] > envelope[2 * axis + 1])
                envelope[2 * axis + 1] = p[axis];
        }
        any = true;
    }
    return any;
}

void WriteFlareImages(const std::string& dir)
{
    mkdir((dir + "/Textures").c_str(), 0755);
    for (const char* flare : {"Halo3", "BigGlow3", "HardGlow2", "Streaks4"})
        ASSERT_TRUE(MakeStandIn(std::string("Textures\\") + flare + ".bmp", dir));
}

TEST(ImportCorpusTest, RealFilesImportOrEndWithAReportAndMatchTheirObjEnvelopes)
{
    std::vector<std::string> files;
    std::string why;
    const std::string corpus = CorpusDirectory(&why);
    if (corpus.empty())
        std::printf("[ SKIPPED  ] shared corpus: %s\n", why.c_str());
    else
        FindScenes(corpus + "/files", files);
    const std::string assimp = "/usr/share/assimp/models/FBX";
    if (!IsDirectory(assimp))
        FAIL_OR_SKIP_WITHOUT(assimp + " is absent (Debian package assimp-testmodels)");
    FindScenes(assimp, files);
    if (files.empty())
        GTEST_SKIP() << "no real FBX files here";
    {
        // The probes import on an offscreen context of their own, as this one would.
        GLContext context(8, 8);
        REQUIRE_GL(context);
    }

    ilInit();
    const TempFolder sandbox("import_corpus_");
    ASSERT_FALSE(sandbox.Path().empty());
    WriteFlareImages(sandbox.Path());

    std::vector<ProbeResult> results = RunProbes(files, sandbox.Path());
    std::map<std::string, int> firstPass;
    for (const ProbeResult& r : results)
        ++firstPass[Reason(r)];

    // Stand-in images for the missing ones, then those files again, until no new name turns up.
    std::set<std::string> standIns;
    std::map<std::string, std::string> noStandIn; // file -> image that cannot be made here
    for (int round = 0; round < 16; ++round)
    {
        std::vector<std::size_t> again;
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            if (Reason(results[i]) != kMissingImage || noStandIn.count(files[i]))
                continue;
            const std::string image = Message(results[i].report).substr(kMissingImage.size());
            if (standIns.count(image) || MakeStandIn(image, sandbox.Path()))
            {
                standIns.insert(image);
                again.push_back(i);
            }
            else
                noStandIn[files[i]] = image;
        }
        if (again.empty())
            break;
        std::vector<std::string> retry;
        for (std::size_t i : again)
            retry.push_back(files[i]);
        const std::vector<ProbeResult> retried = RunProbes(retry, sandbox.Path());
        for (std::size_t k = 0; k < again.size(); ++k)
        {
            // The same image again means the stand-in did not load: keep the report.
            if (retried[k].report == results[again[k]].report)
                noStandIn[files[again[k]]] = Message(retried[k].report);
            results[again[k]] = retried[k];
        }
    }

    std::map<std::string, int> finalPass;
    std::vector<std::string> compared;
    std::vector<std::string> notCompared;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const ProbeResult& r = results[i];
        SCOPED_TRACE(files[i]);
        const std::string reason = Reason(r);
        ++finalPass[reason];
        EXPECT_NE(r.kind, ProbeResult::Kind::Failed) << r.detail;
        EXPECT_NE(reason, "unknown report") << r.report;
        switch (Expect(files[i]))
        {
            case Expectation::Refused:
                EXPECT_EQ(reason, "(LoadModel) Unable to load ") << r.report;
                break;
            case Expectation::NonFinite:
                EXPECT_EQ(reason, "(LoadModel) Unable to import scene") << r.report;
                break;
            case Expectation::Readable:
                EXPECT_NE(reason.rfind("(LoadModel)", 0), 0u) << r.report;
                break;
            case Expectation::Either:
                break;
        }

        const std::string obj = ObjFor(files[i]);
        if (obj.empty() || r.kind != ProbeResult::Kind::Imported)
            continue;
        const std::string stem = obj.substr(obj.rfind('/') + 1, obj.size() - obj.rfind('/') - 5);
        const std::string name = files[i].substr(files[i].rfind('/') + 1);
        const auto excluded = kObjNotDefaultPose.find(stem);
        if (excluded != kObjNotDefaultPose.end())
        {
            notCompared.push_back(name + ": the .obj holds " + excluded->second);
            continue;
        }
        std::array<double, 6> expected{};
        if (!ObjEnvelope(obj, expected))
        {
            ADD_FAILURE() << obj << " has no positions";
            continue;
        }
        if (r.points == 0)
        {
            ADD_FAILURE() << "no kept node has control points, but " << obj << " has positions";
            continue;
        }
        double size = 0.0;
        for (int axis = 0; axis < 3; ++axis)
            size = std::max(size, expected[2 * axis + 1] - expected[2 * axis]);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(r.envelope[k], expected[k], 1e-5 * size)
                << "envelope entry " << k << " against " << obj;
        compared.push_back(name);
    }

    std::printf("Imported %zu real files (first pass, then with stand-in images):\n", files.size());
    for (const auto& entry : firstPass)
        std::printf("  first pass  %-45s %d\n", entry.first.c_str(), entry.second);
    for (const auto& entry : finalPass)
        std::printf("  final pass  %-45s %d\n", entry.first.c_str(), entry.second);
    std::printf("  stand-in images made: %zu; files left on an image that cannot be made here: %zu\n",
                standIns.size(), noStandIn.size());
    for (const auto& entry : noStandIn)
        std::printf("    %s: \"%s\"\n", entry.first.c_str(), entry.second.c_str());
    std::printf("  envelopes equal to their .obj files' (within 1e-5 of the scene's size): %zu\n",
                compared.size());
    for (const std::string& name : compared)
        std::printf("    %s\n", name.c_str());
    std::printf("  imported, but the .obj does not hold the default pose: %zu\n", notCompared.size());
    for (const std::string& line : notCompared)
        std::printf("    %s\n", line.c_str());
}
} // namespace
