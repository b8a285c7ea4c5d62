// The asset set: labyrinths as ASCII FBX (readable diffs), the other models as binary FBX, so that
// every run of the game reads both encodings; textures as 24-bit BMPs.
#include "tools/assetgen/Assets.h"

#include "tools/assetgen/Models.h"
#include "tools/assetgen/Textures.h"

#include <fstream>
#include <sstream>

namespace assetgen
{

const std::vector<LevelSource>& LevelSources()
{
    // The list is built once, on the first call. Its order fixes the order of the labyrinth scenes
    // and of the summaries.
    static const std::vector<LevelSource> sources = {
        {"tools/assetgen/levels/level1.txt", "Models/labyrinth_level_1.fbx"},
        {"tools/assetgen/levels/level2.txt", "Models/labyrinth_level_2.fbx"},
    };
    return sources;
}

bool BuildModelScenes(const std::string& sourceRoot, std::vector<ModelScene>& scenes, std::string& error,
                      std::vector<LevelSummary>* summaries)
{
    using fbxbuild::Encoding;
    // Summaries are appended to, not cleared, giving one entry per level. On failure, scenes keeps
    // the labyrinths already built.
    scenes.clear();
    for (const LevelSource& source : LevelSources())
    {
        // Binary mode keeps any '\r'; ParseLevel strips it from each line.
        std::ifstream in(sourceRoot + "/" + source.mapPath, std::ios::binary);
        if (!in)
        {
            error = source.mapPath + ": cannot be read";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        LevelMap level;
        std::string reason;
        if (!ParseLevel(text.str(), level, reason))
        {
            error = source.mapPath + ": " + reason;
            return false;
        }
        LevelSummary summary;
        scenes.push_back({source.modelPath, BuildLabyrinth(level, &summary), Encoding::Text});
        if (summaries)
            summaries->push_back(summary);
    }
    // The three code-built models follow the labyrinths, each in binary.
    scenes.push_back({"Models/schafprot.fbx", BuildSheep(), Encoding::Binary});
    scenes.push_back({"Models/wolfprot.fbx", BuildWolf(), Encoding::Binary});
    scenes.push_back({"Models/mine.fbx", BuildMine(), Encoding::Binary});
    return true;
}

bool GenerateAssets(const std::string& sourceRoot, std::vector<AssetFile>& files, std::string& error,
                    std::vector<LevelSummary>* summaries)
{
    // A bad map fails before anything is pushed, so on false, files is left empty.
    files.clear();
    std::vector<ModelScene> scenes;
    if (!BuildModelScenes(sourceRoot, scenes, error, summaries))
        return false;
    for (const ModelScene& model : scenes)
        files.push_back({model.path, fbxbuild::WriteScene(model.scene, model.encoding)});
    // Textures come after all models, in MakeTextures order.
    for (const TextureAsset& texture : MakeTextures())
        files.push_back({"Textures/" + texture.fileName, EncodeBmp(texture.image)});
    return true;
}

} // namespace assetgen
