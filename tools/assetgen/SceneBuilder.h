// Collects the nodes, materials and textures of one scene file for the FBX writer.
#pragma once

#include "tools/assetgen/MeshBuilder.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <string>

namespace assetgen
{

struct Surface
{
    fbxbuild::ShadingModel shading = fbxbuild::ShadingModel::Lambert;
    Vec3 ambient{0.2, 0.2, 0.2};
    Vec3 diffuse{0.8, 0.8, 0.8};
    Vec3 emissive{0.0, 0.0, 0.0};
    Vec3 specular{0.0, 0.0, 0.0};
    double shininess = 20.0;
    std::string texture; // file name under Textures/, or empty
};

class SceneBuilder
{
public:
    // Materials are shared by name: the first definition of a name wins.
    int Material(const std::string& name, const Surface& surface);
    // A mesh node placed at the centre of its mesh's box: the mesh is built in model coordinates and
    // stored relative to that centre, so the node's translation says where the part sits.
    fbxbuild::Node& AddMesh(const std::string& name, MeshBuilder& mesh, int material);
    void AddLight(const std::string& name, fbxbuild::LightType type, const Vec3& position);
    // Scales every mesh added afterwards about the origin (the model's feet).
    void SetScale(double factor) { scale = factor; }

    const fbxbuild::Scene& Scene() const { return scene; }

private:
    int Texture(const std::string& fileName);
    fbxbuild::Scene scene;
    double scale = 1.0;
};

} // namespace assetgen
