// Walk of an FBXScene the way the game's import flattens it.
#include "tests/assets/ImportedModel.h"

#include "engine/AffineMatrix.h"
#include "engine/BoundingBox.h"
#include "engine/fbx/FBXScene.h"

#include <algorithm>
#include <set>

namespace
{

void Walk(const FBXNode& node, ImportedModel& model, std::set<std::string>& names)
{
    if (node.Mesh() && names.count(node.Name()))
        ++model.droppedNames;
    const Vector4& t = node.GeometricTranslation();
    const Vector4& r = node.GeometricRotation();
    const Vector4& s = node.GeometricScaling();
    const AffineMatrix placement = node.GlobalTransform() * AffineMatrix(t, r, s);
    if (const FBXMesh* mesh = node.Mesh())
    {
        const std::vector<Vector4>& points = mesh->ControlPoints();
        if (!node.Name().empty() && mesh->PolygonCount() > 0 && !points.empty() &&
            names.insert(node.Name()).second)
        {
            double e[6] = {points[0].x, points[0].x, points[0].y, points[0].y, points[0].z, points[0].z};
            for (const Vector4& p : points)
            {
                e[0] = std::min(e[0], p.x);
                e[1] = std::max(e[1], p.x);
                e[2] = std::min(e[2], p.y);
                e[3] = std::max(e[3], p.y);
                e[4] = std::min(e[4], p.z);
                e[5] = std::max(e[5], p.z);
            }
            const auto x =
                BoundingBox::Transformed(placement, BoundingBox(e[0], e[1], e[2], e[3], e[4], e[5]))
                    .GetExtents();
            ImportedMesh imported{node.Name(),
                                  {x[0], x[1], x[2], x[3], x[4], x[5]},
                                  mesh->ControlPointCount(),
                                  mesh->PolygonCount(),
                                  0,
                                  0,
                                  false,
                                  0.0,
                                  ""};
            if (const FBXLayer* layer = mesh->Layer(0))
            {
                if (layer->normals)
                    imported.normals = static_cast<int>(layer->normals->directArray.size());
                if (layer->uvs)
                    imported.uvs = static_cast<int>(layer->uvs->directArray.size());
                if (layer->textures && layer->textures->referenceMode != FBXReferenceMode::Index &&
                    !layer->textures->directArray.empty() && layer->textures->directArray[0])
                    imported.texture = layer->textures->directArray[0]->fileName;
                if (layer->materials && !layer->materials->directArray.empty() &&
                    layer->materials->directArray[0])
                {
                    const FBXMaterial& material = *layer->materials->directArray[0];
                    imported.lambertOrPhong = material.IsLambert() || material.IsPhong();
                    imported.transparency = material.transparencyFactor;
                }
            }
            model.meshes.push_back(imported);
        }
    }
    if (const FBXLight* light = node.Light())
    {
        const Vector4 at = placement.GetTranslation();
        model.lights.push_back({light->LightType(), at.x, at.y, at.z});
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        Walk(*node.Child(i), model, names);
}

} // namespace

bool ImportModel(const std::string& path, ImportedModel& model, std::string& error)
{
    model = ImportedModel();
    FBXScene scene;
    const FBXResult result = scene.ReadFile(path);
    if (!result.Ok())
    {
        error = result.reason;
        return false;
    }
    std::set<std::string> names;
    const FBXNode& root = scene.Root();
    for (int i = 0; i < root.ChildCount(); ++i)
        Walk(*root.Child(i), model, names);
    return true;
}
