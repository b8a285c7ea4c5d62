// The opening of regular files, apart from the rest of the platform layer: the FBX reader, which runs
// without GL, GLUT or X, opens its files through it as the game's import does.
#include "engine/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenRegularFile(const std::string& path, std::uint64_t* size)
{
    // A look first, so that a device is not even opened.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    // Without O_NONBLOCK, opening a FIFO that has been put in its place meanwhile waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
    {
        close(fd);
        return nullptr;
    }
    if (size)
        *size = std::uint64_t(info.st_size);
    return file;
}
