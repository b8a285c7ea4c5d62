// assetgen SOURCE_ROOT OUTPUT_ROOT: builds the game's Models/ and Textures/ from the level maps under
// SOURCE_ROOT/tools/assetgen/levels and from code, writes them under OUTPUT_ROOT and prints a line per
// level. Run through the build target "assets" to refresh the committed files.
#include "tools/assetgen/Assets.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s SOURCE_ROOT OUTPUT_ROOT\n", argv[0]);
        return 2;
    }
    std::vector<assetgen::AssetFile> files;
    std::vector<assetgen::LevelSummary> summaries;
    std::string error;
    if (!assetgen::GenerateAssets(argv[1], files, error, &summaries))
    {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    for (const assetgen::AssetFile& file : files)
    {
        const std::string path = std::string(argv[2]) + "/" + file.path;
        std::ofstream out(path, std::ios::binary);
        if (!out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size())))
        {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (std::size_t i = 0; i < summaries.size(); ++i)
    {
        const assetgen::LevelSummary& s = summaries[i];
        std::printf(
            "%s: %d x %d cells, x %.1f..%.1f, z %.1f..%.1f, %d wall boxes, %d grass, %d carrots, %d lights\n",
            assetgen::LevelSources()[i].modelPath.c_str(), s.cellRows, s.cellColumns, s.xMin, s.xMax, s.zMin,
            s.zMax, s.walls, s.grass, s.carrots, s.lights);
    }
    std::printf("%zu files written under %s\n", files.size(), argv[2]);
    return 0;
}
