// Materials, with their shading model, class and colours (own value, else template, else the
// SDK's default), and textures with their file names.
#include "engine/fbx/FBXSceneBuilder.h"

using namespace fbxscene;

namespace
{

// Folds only ASCII 'A' to 'Z' to lower case before comparing, so "LAMBERT" matches "lambert";
// strings of different lengths never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
        {
            return false;
        }
    }
    return true;
}

} // namespace

// Builds each material once and keeps the pointer in objects[index].material, so later calls for
// the same object return it at once. Budget is charged before anything is added; when Charge
// refuses, it returns nullptr and the scene gets no material.
const FBXMaterial* FBXSceneBuilder::GetMaterial(std::uint32_t index)
{
    if (objects[index].material)
    {
        return objects[index].material;
    }
    if (!Charge(sizeof(FBXMaterial) + kMaterialExtraBytes))
    {
        return nullptr;
    }
    const Object& object = objects[index];
    FBXMaterial& m = scene.materials.Add();
    m.name.assign(object.name.data(), object.name.size());

    Properties<kMaterialPropertyCount> props;
    props.own.Collect(PropertyBlock(object.record), kMaterialProperties);
    // The shading model: the ShadingModel record, else the object's own property. None, or an
    // empty one, counts as Phong.
    FBXRecord shadingRecord = object.record.Find("ShadingModel");
    // A ShadingModel record wins over the property even when its value is empty. With neither,
    // shading stays empty and the material counts as Phong.
    std::string_view shading;
    if (shadingRecord)
    {
        shading = shadingRecord.StringValue(0);
    }
    else if (props.own.found[kShadingModelProperty])
    {
        FBXRecord p = props.own.found[kShadingModelProperty];
        shading = p.StringValue(FirstValue(p));
    }
    m.shadingModel.assign(shading.data(), shading.size());
    if (EqualsIgnoringCase(shading, "lambert"))
    {
        m.materialClass = FBXMaterialClass::Lambert;
    }
    else if (shading.empty() || EqualsIgnoringCase(shading, "phong"))
    {
        m.materialClass = FBXMaterialClass::Phong;
    }
    else
    {
        m.materialClass = FBXMaterialClass::Other;
    }
    // 6.x files have no templates, so only the material's own values and the fallbacks below
    // apply. In 7.x, Lambert materials read materialTemplates[0], which prefers the
    // FbxSurfaceLambert template, and all others read [1], which prefers FbxSurfacePhong.
    props.defaults = version6 ? nullptr : &materialTemplates[m.IsLambert() ? 0 : 1];

    // The SDK's own defaults, for what neither the material nor a template gives.
    double color[3];
    // All three components are seeded with the fallback, and Vector writes only when a property
    // yields three numbers. So with no DiffuseColor in either the material or its template, the
    // diffuse colour is (0.8, 0.8, 0.8).
    auto readColor = [&](std::size_t i, double fallback, FBXColorRGB& out)
    {
        color[0] = color[1] = color[2] = fallback;
        props.Vector(i, color);
        out = FBXColorRGB{color[0], color[1], color[2]};
    };
    readColor(kAmbientColor, 0.2, m.ambientColor);
    readColor(kDiffuseColor, 0.8, m.diffuseColor);
    readColor(kEmissiveColor, 0.0, m.emissiveColor);
    readColor(kSpecularColor, 0.2, m.specularColor);
    m.transparencyFactor = 0.0;
    props.Number(kTransparencyFactor, m.transparencyFactor);
    m.shininessExponent = 20.0;
    props.Number(kShininessExponent, m.shininessExponent);

    // A layered texture stands for its first layer; a layered texture with no layers gives the
    // material no diffuse texture.
    std::uint32_t diffuse = object.diffuse;
    if (diffuse != kNoObject && objects[diffuse].kind == ObjectKind::LayeredTexture)
    {
        diffuse = layered.Count(diffuse) > 0 ? layered.At(diffuse, 0) : kNoObject;
    }
    if (diffuse != kNoObject)
    {
        m.diffuseTexture = GetTexture(diffuse);
    }
    objects[index].material = &m;
    return &m;
}

// Cached in objects[index].texture like materials: a texture shared by several materials is added
// to the scene once.
const FBXTexture* FBXSceneBuilder::GetTexture(std::uint32_t index)
{
    if (objects[index].texture)
    {
        return objects[index].texture;
    }
    const Object& object = objects[index];
    FBXTexture& t = scene.textures.Add();
    t.name.assign(object.name.data(), object.name.size());
    const std::string_view fileName = object.record.Find("FileName").StringValue(0);
    t.fileName.assign(fileName.data(), fileName.size());
    objects[index].texture = &t;
    return &t;
}
