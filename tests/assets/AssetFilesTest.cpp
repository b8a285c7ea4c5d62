// The committed Models/ and Textures/: exactly what the asset tool makes, readable by our FBX reader
// record for record, and every image a scene names present and loadable by DevIL as the game loads it.
#include "engine/fbx/FBXDocument.h"
#include "tests/fbxwriter/RecordCompare.h"
#include "tools/assetgen/Assets.h"
#include "tools/assetgen/Textures.h"

#include <IL/il.h>

#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace
{

const std::string kRoot = ASSET_SOURCE_DIR;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::set<std::string> ListFolder(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir((kRoot + "/" + folder).c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(folder + "/" + name);
        }
        closedir(dir);
    }
    return names;
}

} // namespace

// The tool is deterministic and its output is what is committed: a change to a map, to the model
// code or to a texture generator must come with the regenerated files ("--target assets").
TEST(AssetFilesTest, ToolReproducesTheCommittedFiles)
{
    std::vector<assetgen::AssetFile> files;
    std::string error;
    ASSERT_TRUE(assetgen::GenerateAssets(kRoot, files, error)) << error;
    std::set<std::string> generated;
    for (const assetgen::AssetFile& file : files)
    {
        SCOPED_TRACE(file.path);
        generated.insert(file.path);
        const std::string committed = ReadFile(kRoot + "/" + file.path);
        ASSERT_FALSE(committed.empty()) << "not committed";
        EXPECT_EQ(committed.size(), file.bytes.size());
        EXPECT_TRUE(committed == file.bytes)
            << "differs from the tool's output; run the build target \"assets\"";
    }
    std::set<std::string> committed = ListFolder("Models");
    for (const std::string& name : ListFolder("Textures"))
        committed.insert(name);
    EXPECT_EQ(generated, committed) << "Models/ and Textures/ hold exactly the tool's files";
}

// Our reader opens each committed model in the encoding it was written in (labyrinths ASCII, the
// rest binary) and finds every record of the scene the tool built.
TEST(AssetFilesTest, CommittedModelsReadBackThroughOurReader)
{
    std::vector<assetgen::ModelScene> scenes;
    std::string error;
    ASSERT_TRUE(assetgen::BuildModelScenes(kRoot, scenes, error)) << error;
    ASSERT_EQ(5u, scenes.size());
    for (const assetgen::ModelScene& model : scenes)
    {
        SCOPED_TRACE(model.path);
        const std::string bytes = ReadFile(kRoot + "/" + model.path);
        FBXDocument document;
        FBXResult result = document.Read(bytes.data(), bytes.size());
        ASSERT_TRUE(result.Ok()) << result.reason;
        EXPECT_EQ(7400, document.Header().version);
        const bool text = model.encoding == fbxbuild::Encoding::Text;
        EXPECT_EQ(text ? FBXEncoding::Text : FBXEncoding::Binary, document.Header().encoding);
        FBXRecord read = document.Root().FirstChild();
        for (const fbxbuild::Record& record : fbxbuild::BuildDocument(model.scene, model.encoding))
        {
            EXPECT_EQ("", CompareRecords(record, read, document.Header().encoding));
            read = read.NextSibling();
        }
        EXPECT_FALSE(read);
    }
}

// Every texture a scene names, and the flare and particle images, load through DevIL from the name the
// scene stores (backslashes turned into slashes, as the game does when it opens a file), as 24-bit
// images with power-of-two sides.
TEST(AssetFilesTest, EveryNamedTextureIsPresentAndLoadable)
{
    std::vector<assetgen::ModelScene> scenes;
    std::string error;
    ASSERT_TRUE(assetgen::BuildModelScenes(kRoot, scenes, error)) << error;
    std::set<std::string> names = {"Textures\\Halo3.bmp", "Textures\\BigGlow3.bmp", "Textures\\HardGlow2.bmp",
                                   "Textures\\Streaks4.bmp", "Textures\\Particle.bmp"};
    for (const assetgen::ModelScene& model : scenes)
    {
        for (const fbxbuild::Texture& texture : model.scene.textures)
        {
            EXPECT_EQ(0u, texture.fileName.rfind("Textures\\", 0)) << texture.fileName;
            names.insert(texture.fileName);
        }
    }
    EXPECT_GE(names.size(), 5u + 6u);
    ilInit();
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        std::string path = kRoot + "/" + name;
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        const std::string bytes = ReadFile(path);
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ("BM", bytes.substr(0, 2));
        EXPECT_EQ(40, static_cast<unsigned char>(bytes[14])) << "DevIL reads only the 40-byte header";
        EXPECT_EQ(24, static_cast<unsigned char>(bytes[28]));
        ILuint image = 0;
        ilGenImages(1, &image);
        ilBindImage(image);
        ASSERT_TRUE(ilLoadImage(path.c_str())) << "DevIL error " << ilGetError();
        const int width = ilGetInteger(IL_IMAGE_WIDTH);
        const int height = ilGetInteger(IL_IMAGE_HEIGHT);
        EXPECT_EQ(3, ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL));
        EXPECT_TRUE(width >= 8 && (width & (width - 1)) == 0) << width;
        EXPECT_TRUE(height >= 8 && (height & (height - 1)) == 0) << height;
        ilDeleteImages(1, &image);
    }
}
