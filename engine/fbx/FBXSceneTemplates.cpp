// 7.x property templates: the defaults that "Definitions" gives per object type and class, behind
// every object's own properties.
#include "engine/fbx/FBXSceneBuilder.h"

using namespace fbxscene;

void FBXSceneBuilder::ReadTemplates(FBXRecord definitions)
{
    for (FBXRecord type : definitions.Children())
    {
        if (type.Name() != "ObjectType")
        {
            continue;
        }
        for (FBXRecord t : type.Children())
        {
            if (t.Name() == "PropertyTemplate")
            {
                templates.push_back({type.StringValue(0), t.StringValue(0), t.Find("Properties70")});
            }
        }
    }
    nodeTemplate.Collect(FindTemplate("Model", {"FbxNode"}), kNodeProperties);
    lightTemplate.Collect(FindTemplate("NodeAttribute", {"FbxLight"}), kLightProperties);
    materialTemplates[0].Collect(
        FindTemplate("Material", {"FbxSurfaceLambert", "FbxSurfacePhong", "FbxSurfaceMaterial"}),
        kMaterialProperties);
    materialTemplates[1].Collect(
        FindTemplate("Material", {"FbxSurfacePhong", "FbxSurfaceLambert", "FbxSurfaceMaterial"}),
        kMaterialProperties);
}

// The first template of the object type whose class is the first of `classes` that has one.
FBXRecord FBXSceneBuilder::FindTemplate(std::string_view objectType,
                                        std::initializer_list<std::string_view> classes) const
{
    for (std::string_view c : classes)
    {
        for (const Template& t : templates)
        {
            if (t.objectType == objectType && t.className == c)
            {
                return t.properties;
            }
        }
    }
    return {};
}
