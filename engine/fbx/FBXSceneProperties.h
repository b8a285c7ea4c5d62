// Internal to the scene builder: property blocks (Properties70 in 7.x, Properties60 in 6.x), the
// names of the properties the scene reads, and how an object's own value, its template's and the
// default stand behind one another.
#pragma once

#include "engine/fbx/FBXDocument.h"

#include <cstddef>
#include <limits>
#include <string_view>

namespace fbxscene
{

// The last entry of each wanted name in a Properties70 ("P") or Properties60 ("Property") block:
// some exporters repeat a property, and the last one counts.
template <std::size_t N> struct PropertySet
{
    FBXRecord found[N];

    void Collect(FBXRecord block, const std::string_view (&names)[N])
    {
        for (FBXRecord p : block.Children())
        {
            const std::string_view name = p.StringValue(0);
            for (std::size_t i = 0; i < N; ++i)
            {
                // Wanted names of one length mostly differ in their last letter ("...Offset",
                // "...Pivot", "Lcl Translation" and "Lcl Rotation"): cheap tests before the full one.
                if (name.size() == names[i].size() && !name.empty() && name.back() == names[i].back() &&
                    name == names[i])
                {
                    found[i] = p;
                    break;
                }
            }
        }
    }
};

// Values follow name, type, label and flags in 7.x; name, type and flags in 6.x.
inline std::size_t FirstValue(FBXRecord property)
{
    return property.Name() == "P" ? 4 : 3;
}

inline bool PropertyVector(FBXRecord property, double out[3])
{
    if (!property)
    {
        return false;
    }
    const std::size_t first = FirstValue(property);
    double v[3];
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (!property.NumberValue(first + i, v[i]))
        {
            return false;
        }
    }
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return true;
}

inline bool PropertyNumber(FBXRecord property, double& out)
{
    return property && property.NumberValue(FirstValue(property), out);
}

inline int NumberToInt(double v, int fallback)
{
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
    {
        return fallback;
    }
    return static_cast<int>(v);
}

inline FBXRecord PropertyBlock(FBXRecord object)
{
    for (FBXRecord child : object.Children())
    {
        if (child.Name() == "Properties70" || child.Name() == "Properties60")
        {
            return child;
        }
    }
    return {};
}

// Own value, else template value, else the default.
template <std::size_t N> struct Properties
{
    PropertySet<N> own;
    const PropertySet<N>* defaults = nullptr;

    FBXRecord Get(std::size_t i) const
    {
        return own.found[i] ? own.found[i] : (defaults ? defaults->found[i] : FBXRecord());
    }
    void Vector(std::size_t i, double out[3]) const
    {
        if (!PropertyVector(own.found[i], out) && defaults)
        {
            PropertyVector(defaults->found[i], out);
        }
    }
    void Number(std::size_t i, double& out) const
    {
        if (!PropertyNumber(own.found[i], out) && defaults)
        {
            PropertyNumber(defaults->found[i], out);
        }
    }
};

// clang-format off
enum NodeProperty
{
    kLclTranslation, kLclRotation, kLclScaling, kRotationOffset, kRotationPivot, kScalingOffset,
    kScalingPivot, kPreRotation, kPostRotation, kRotationOrder, kRotationActive,
    kRotationSpaceForLimitOnly, kInheritType, kGeometricTranslation, kGeometricRotation,
    kGeometricScaling, kDefaultAttributeIndex, kLightType, kNodePropertyCount
};
inline const std::string_view kNodeProperties[kNodePropertyCount] = {
    "Lcl Translation", "Lcl Rotation", "Lcl Scaling", "RotationOffset", "RotationPivot", "ScalingOffset",
    "ScalingPivot", "PreRotation", "PostRotation", "RotationOrder", "RotationActive",
    "RotationSpaceForLimitOnly", "InheritType", "GeometricTranslation", "GeometricRotation",
    "GeometricScaling", "DefaultAttributeIndex", "LightType"};

enum MaterialProperty
{
    kAmbientColor, kDiffuseColor, kEmissiveColor, kSpecularColor, kTransparencyFactor,
    kShininessExponent, kShadingModelProperty, kMaterialPropertyCount
};
inline const std::string_view kMaterialProperties[kMaterialPropertyCount] = {
    "AmbientColor", "DiffuseColor", "EmissiveColor", "SpecularColor", "TransparencyFactor",
    "ShininessExponent", "ShadingModel"};

inline const std::string_view kLightProperties[1] = {"LightType"};
// clang-format on

} // namespace fbxscene
