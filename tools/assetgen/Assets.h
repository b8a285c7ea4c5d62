// Everything the asset tool writes, as (path under the repository, bytes), in a fixed order.
#pragma once

#include "tools/assetgen/Labyrinth.h"

#include <string>
#include <vector>

namespace assetgen
{

struct AssetFile
{
    std::string path; // "Models/labyrinth_level_1.fbx", "Textures/Halo3.bmp", ...
    std::string bytes;
};

struct LevelSource
{
    std::string mapPath;   // under the repository, e.g. "tools/assetgen/levels/level1.txt"
    std::string modelPath; // "Models/labyrinth_level_1.fbx"
};

const std::vector<LevelSource>& LevelSources();

struct ModelScene
{
    std::string path; // "Models/schafprot.fbx", ...
    fbxbuild::Scene scene;
    fbxbuild::Encoding encoding;
};

// The five model scenes, built from the level maps under `sourceRoot` and from code.
bool BuildModelScenes(const std::string& sourceRoot, std::vector<ModelScene>& scenes, std::string& error,
                      std::vector<LevelSummary>* summaries = nullptr);

// Reads the level maps under `sourceRoot` (the repository) and builds every file. On a bad map returns
// false with the map's path and the reason.
bool GenerateAssets(const std::string& sourceRoot, std::vector<AssetFile>& files, std::string& error,
                    std::vector<LevelSummary>* summaries = nullptr);

} // namespace assetgen
