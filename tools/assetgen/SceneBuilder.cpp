// Scene assembly for the asset tool.
#include "tools/assetgen/SceneBuilder.h"

#include "tools/assetgen/AssetMath.h"
#include "tools/assetgen/Textures.h"

#include <algorithm>

namespace assetgen
{

int SceneBuilder::Texture(const std::string& fileName)
{
    const std::string path = SceneTexturePath(fileName);
    for (std::size_t i = 0; i < scene.textures.size(); ++i)
    {
        if (scene.textures[i].fileName == path)
            return static_cast<int>(i);
    }
    const std::string stem = fileName.substr(0, fileName.find('.'));
    // FileName is what the game opens (relative to its working directory); RelativeFilename is, as
    // the format has it, relative to the scene file in Models/.
    scene.textures.push_back({stem, path, "..\\" + path});
    return static_cast<int>(scene.textures.size()) - 1;
}

int SceneBuilder::Material(const std::string& name, const Surface& surface)
{
    for (std::size_t i = 0; i < scene.materials.size(); ++i)
    {
        if (scene.materials[i].name == name)
            return static_cast<int>(i);
    }
    fbxbuild::Material material;
    material.name = name;
    material.shading = surface.shading;
    material.ambient = surface.ambient;
    material.diffuse = surface.diffuse;
    material.emissive = surface.emissive;
    material.specular = surface.specular;
    material.shininess = surface.shininess;
    material.transparencyFactor = 0.0; // the game draws alpha = 1 - factor
    material.texture = surface.texture.empty() ? -1 : Texture(surface.texture);
    scene.materials.push_back(material);
    return static_cast<int>(scene.materials.size()) - 1;
}

fbxbuild::Node& SceneBuilder::AddMesh(const std::string& name, MeshBuilder& builder, int material)
{
    fbxbuild::Node node;
    node.name = name;
    node.mesh = builder.Take();
    if (scale != 1.0)
    {
        for (Vec3& p : node.mesh->controlPoints)
            p = {Snap(p.x * scale), Snap(p.y * scale), Snap(p.z * scale)};
    }
    Vec3 lo = node.mesh->controlPoints.front();
    Vec3 hi = lo;
    for (const Vec3& p : node.mesh->controlPoints)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The pivot stays on the ground plane, so a part's height reads from its mesh.
    const Vec3 pivot{Snap((lo.x + hi.x) / 2.0), 0.0, Snap((lo.z + hi.z) / 2.0)};
    for (Vec3& p : node.mesh->controlPoints)
        p = {Snap(p.x - pivot.x), p.y, Snap(p.z - pivot.z)};
    node.translation = pivot;
    node.materials = {material};
    scene.nodes.push_back(std::move(node));
    return scene.nodes.back();
}

void SceneBuilder::AddLight(const std::string& name, fbxbuild::LightType type, const Vec3& position)
{
    fbxbuild::Node node;
    node.name = name;
    node.translation = {Snap(position.x), Snap(position.y), Snap(position.z)};
    node.light = fbxbuild::Light{type};
    scene.nodes.push_back(std::move(node));
}

} // namespace assetgen
