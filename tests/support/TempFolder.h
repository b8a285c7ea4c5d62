// A fresh folder of a test's own under the temporary directory ($TMPDIR, else /tmp), removed with all it
// holds when the object goes out of scope, however the test ends: parallel and repeated runs never meet
// each other's files, and a failed test leaves nothing behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class TempFolder
{
public:
    // The folder's name begins with stem ("maze-xvfb-" gives /tmp/maze-xvfb-Ab12Cd).
    explicit TempFolder(const std::string& stem)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            path = name.data();
    }
    ~TempFolder()
    {
        // Links inside are removed, never followed: a folder may link to the repository's own files.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when no folder could be made; Path() is "" then.
    bool Ok() const { return !path.empty(); }
    const std::string& Path() const { return path; }

private:
    std::string path;
};
