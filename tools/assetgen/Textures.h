// The game's images, made procedurally: the lens-flare elements and the particle spot, and the
// surface textures that the scenes name.
#pragma once

#include "tools/assetgen/Bitmap.h"

#include <string>
#include <vector>

namespace assetgen
{

struct TextureAsset
{
    std::string fileName; // on disk under Textures/, e.g. "Halo3.bmp"
    Image image;
};

// How a scene names a texture of Textures/: "Textures\stone.bmp", relative to the working directory.
std::string SceneTexturePath(const std::string& fileName);

std::vector<TextureAsset> MakeTextures();

} // namespace assetgen
