// The scene layer's fixed parts: the header extension, the global settings and the property
// templates of Definitions, and the Properties70 entries everything is made of.
#include "tools/fbxbuild/FBXSceneLayout.h"

#include <utility>

namespace fbxbuild::layout
{

// One "P" record of a Properties70 block: name, type, label, flags, then the value(s).
Record P(const std::string& name, const std::string& type, const std::string& label, const std::string& flags,
         std::vector<Value> values)
{
    // The four leading strings appear in every P record; the value list is moved in after them, so
    // callers pass as many values as the type needs, none for Compound or object.
    Record record("P",
                  {Value::String(name), Value::String(type), Value::String(label), Value::String(flags)});
    for (Value& value : values)
        record.values.push_back(std::move(value));
    return record;
}

Record PVector(const std::string& name, const std::string& type, const std::string& label,
               const std::string& flags, const Vec3& v)
{
    // The templates pass {} for zero vectors; a default-constructed Vec3 still writes all three
    // components.
    return P(name, type, label, flags, {Value::Double(v.x), Value::Double(v.y), Value::Double(v.z)});
}

Record PColor(const std::string& name, const Vec3& v)
{
    // Animatable colour: type Color, flag A, empty label.
    return PVector(name, "Color", "", "A", v);
}

Record PNumber(const std::string& name, double v)
{
    return P(name, "Number", "", "A", {Value::Double(v)});
}

// PNumber writes an animatable Number, PDouble a plain double labelled Number; each template entry
// picks one of the two per property.
Record PDouble(const std::string& name, double v)
{
    return P(name, "double", "Number", "", {Value::Double(v)});
}

Record PInt(const std::string& name, int v)
{
    return P(name, "int", "Integer", "", {Value::Int(v)});
}

Record PEnum(const std::string& name, int v)
{
    return P(name, "enum", "", "", {Value::Int(v)});
}

Record PBool(const std::string& name, bool v)
{
    // Booleans are stored as the ints 0 or 1.
    return P(name, "bool", "", "", {Value::Int(v ? 1 : 0)});
}

Record PString(const std::string& name, const std::string& label, const std::string& v)
{
    return P(name, "KString", label, "", {Value::String(v)});
}

Record PTime(const std::string& name, std::int64_t v)
{
    // KTime values are 64-bit, hence Value::Long.
    return P(name, "KTime", "Time", "", {Value::Long(v)});
}

Record HeaderExtension(const Scene& scene, Encoding encoding)
{
    Record header("FBXHeaderExtension");
    header.Add("FBXHeaderVersion", {Value::Int(1003)});
    header.Add("FBXVersion", {Value::Int(kVersion)});
    // EncryptionType is written only for the binary encoding.
    if (encoding == Encoding::Binary)
        header.Add("EncryptionType", {Value::Int(0)});
    // The creation stamp and the DateTime_GMT string below are constants, so the output does not
    // change with the time the tool runs.
    Record& stamp = header.Add("CreationTimeStamp");
    stamp.Add("Version", {Value::Int(1000)});
    stamp.Add("Year", {Value::Int(2024)});
    stamp.Add("Month", {Value::Int(1)});
    stamp.Add("Day", {Value::Int(1)});
    stamp.Add("Hour", {Value::Int(0)});
    stamp.Add("Minute", {Value::Int(0)});
    stamp.Add("Second", {Value::Int(0)});
    stamp.Add("Millisecond", {Value::Int(0)});
    // scene.creator appears twice: here as Creator and again as Original|ApplicationName.
    header.Add("Creator", {Value::String(scene.creator)});
    Record& info = header.Add(
        "SceneInfo", {Value::String(ObjectName("SceneInfo", "GlobalInfo")), Value::String("UserData")});
    info.Add("Type", {Value::String("UserData")});
    info.Add("Version", {Value::Int(100)});
    Record& meta = info.Add("MetaData");
    meta.Add("Version", {Value::Int(100)});
    // The MetaData fields are present but all empty.
    for (const char* field : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"})
        meta.Add(field, {Value::String("")});
    Record& properties = info.Add("Properties70");
    properties.Add(PString("DocumentUrl", "Url", ""));
    properties.Add(PString("SrcDocumentUrl", "Url", ""));
    // A Compound with no values; the Original|... entries after it belong to it by their name
    // prefix.
    properties.Add(P("Original", "Compound", "", ""));
    properties.Add(PString("Original|ApplicationVendor", "", "SheepMaze"));
    properties.Add(PString("Original|ApplicationName", "", scene.creator));
    properties.Add(PString("Original|ApplicationVersion", "", "1.0"));
    properties.Add(
        P("Original|DateTime_GMT", "DateTime", "", "", {Value::String("01/01/2024 00:00:00.000")}));
    return header;
}

Record GlobalSettings()
{
    Record settings("GlobalSettings");
    settings.Add("Version", {Value::Int(1000)});
    Record& p = settings.Add("Properties70");
    // Y up, Z front, X across, one unit a centimetre: the axes and units the game works in.
    p.Add(PInt("UpAxis", 1));
    p.Add(PInt("UpAxisSign", 1));
    // Axes are numbered 0 X, 1 Y, 2 Z; the Original entries repeat the same up axis and unit
    // scale.
    p.Add(PInt("FrontAxis", 2));
    p.Add(PInt("FrontAxisSign", 1));
    p.Add(PInt("CoordAxis", 0));
    p.Add(PInt("CoordAxisSign", 1));
    p.Add(PInt("OriginalUpAxis", 1));
    p.Add(PInt("OriginalUpAxisSign", 1));
    p.Add(PDouble("UnitScaleFactor", 1.0));
    p.Add(PDouble("OriginalUnitScaleFactor", 1.0));
    p.Add(PVector("AmbientColor", "ColorRGB", "Color", "", Vec3{0.0, 0.0, 0.0}));
    p.Add(PString("DefaultCamera", "", "Producer Perspective"));
    p.Add(PEnum("TimeMode", 11));
    p.Add(PTime("TimeSpanStart", 0));
    p.Add(PTime("TimeSpanStop", 46186158000));
    p.Add(PDouble("CustomFrameRate", -1.0));
    return settings;
}

Record NodeTemplate()
{
    // Defaults for every node: zero offsets, pivots and rotations, unit scaling, shown and
    // visible; the Lcl entries carry flag A and are the ones a node's own transform replaces.
    Record p("Properties70");
    p.Add(PEnum("QuaternionInterpolate", 0));
    p.Add(PVector("RotationOffset", "Vector3D", "Vector", "", {}));
    p.Add(PVector("RotationPivot", "Vector3D", "Vector", "", {}));
    p.Add(PVector("ScalingOffset", "Vector3D", "Vector", "", {}));
    p.Add(PVector("ScalingPivot", "Vector3D", "Vector", "", {}));
    p.Add(PBool("TranslationActive", false));
    p.Add(PEnum("RotationOrder", 0));
    p.Add(PBool("RotationSpaceForLimitOnly", false));
    p.Add(PVector("PreRotation", "Vector3D", "Vector", "", {}));
    p.Add(PVector("PostRotation", "Vector3D", "Vector", "", {}));
    p.Add(PBool("RotationActive", false));
    p.Add(PEnum("InheritType", 0));
    p.Add(PBool("ScalingActive", false));
    p.Add(PVector("GeometricTranslation", "Vector3D", "Vector", "", {}));
    p.Add(PVector("GeometricRotation", "Vector3D", "Vector", "", {}));
    p.Add(PVector("GeometricScaling", "Vector3D", "Vector", "", Vec3{1.0, 1.0, 1.0}));
    p.Add(P("LookAtProperty", "object", "", ""));
    p.Add(P("UpVectorProperty", "object", "", ""));
    p.Add(PBool("Show", true));
    p.Add(PInt("DefaultAttributeIndex", -1));
    p.Add(PVector("Lcl Translation", "Lcl Translation", "", "A", {}));
    p.Add(PVector("Lcl Rotation", "Lcl Rotation", "", "A", {}));
    p.Add(PVector("Lcl Scaling", "Lcl Scaling", "", "A", Vec3{1.0, 1.0, 1.0}));
    p.Add(P("Visibility", "Visibility", "", "A", {Value::Double(1.0)}));
    p.Add(P("Visibility Inheritance", "Visibility Inheritance", "", "", {Value::Int(1)}));
    return p;
}

Record MeshTemplate()
{
    // Mesh defaults: grey colour, an empty bounding box, visible, casting and receiving shadows.
    Record p("Properties70");
    p.Add(PVector("Color", "ColorRGB", "Color", "", Vec3{0.8, 0.8, 0.8}));
    p.Add(PVector("BBoxMin", "Vector3D", "Vector", "", {}));
    p.Add(PVector("BBoxMax", "Vector3D", "Vector", "", {}));
    p.Add(PBool("Primary Visibility", true));
    p.Add(PBool("Casts Shadows", true));
    p.Add(PBool("Receive Shadows", true));
    return p;
}

Record LightTemplate()
{
    Record p("Properties70");
    p.Add(PColor("Color", Vec3{1.0, 1.0, 1.0}));
    p.Add(PEnum("LightType", 0));
    p.Add(PBool("CastLight", true));
    p.Add(PBool("DrawVolumetricLight", true));
    p.Add(PBool("DrawGroundProjection", true));
    p.Add(PBool("DrawFrontFacingVolumetricLight", false));
    // Intensity defaults to 100, with an outer angle of 45 and an inner angle of 0.
    p.Add(PNumber("Intensity", 100.0));
    p.Add(PNumber("InnerAngle", 0.0));
    p.Add(PNumber("OuterAngle", 45.0));
    p.Add(PEnum("DecayType", 0));
    p.Add(PDouble("DecayStart", 0.0));
    p.Add(PBool("CastShadows", true));
    p.Add(PVector("ShadowColor", "Color", "", "A", Vec3{0.0, 0.0, 0.0}));
    return p;
}

// The Phong template is the Lambert one plus the specular and reflection entries, added only when
// phong is true; its ambient 0.2, diffuse 0.8 and shininess 20 match Surface's defaults, while
// Surface's specular defaults to black against 0.2 here.
Record MaterialTemplate(bool phong)
{
    Record p("Properties70");
    p.Add(PString("ShadingModel", "", phong ? "Phong" : "Lambert"));
    p.Add(PBool("MultiLayer", false));
    p.Add(PColor("EmissiveColor", Vec3{0.0, 0.0, 0.0}));
    p.Add(PNumber("EmissiveFactor", 1.0));
    p.Add(PColor("AmbientColor", Vec3{0.2, 0.2, 0.2}));
    p.Add(PNumber("AmbientFactor", 1.0));
    p.Add(PColor("DiffuseColor", Vec3{0.8, 0.8, 0.8}));
    p.Add(PNumber("DiffuseFactor", 1.0));
    p.Add(PVector("Bump", "Vector3D", "Vector", "", {}));
    p.Add(PVector("NormalMap", "Vector3D", "Vector", "", {}));
    p.Add(PDouble("BumpFactor", 1.0));
    p.Add(PColor("TransparentColor", Vec3{0.0, 0.0, 0.0}));
    // TransparencyFactor 0 matches SceneBuilder::Material, which writes 0 for every material.
    p.Add(PNumber("TransparencyFactor", 0.0));
    p.Add(PVector("DisplacementColor", "ColorRGB", "Color", "", {}));
    p.Add(PDouble("DisplacementFactor", 1.0));
    if (phong)
    {
        p.Add(PColor("SpecularColor", Vec3{0.2, 0.2, 0.2}));
        p.Add(PNumber("SpecularFactor", 1.0));
        p.Add(PNumber("ShininessExponent", 20.0));
        p.Add(PColor("ReflectionColor", Vec3{0.0, 0.0, 0.0}));
        p.Add(PNumber("ReflectionFactor", 1.0));
    }
    return p;
}

Record TextureTemplate()
{
    // Texture defaults: no translation or rotation, unit scaling, UV set named default, mipmaps
    // off.
    Record p("Properties70");
    p.Add(PEnum("TextureTypeUse", 0));
    p.Add(PNumber("Texture alpha", 1.0));
    p.Add(PEnum("CurrentMappingType", 0));
    p.Add(PEnum("WrapModeU", 0));
    p.Add(PEnum("WrapModeV", 0));
    p.Add(PBool("UVSwap", false));
    p.Add(PBool("PremultiplyAlpha", true));
    p.Add(PVector("Translation", "Vector", "", "A", {}));
    p.Add(PVector("Rotation", "Vector", "", "A", {}));
    p.Add(PVector("Scaling", "Vector", "", "A", Vec3{1.0, 1.0, 1.0}));
    p.Add(PVector("TextureRotationPivot", "Vector3D", "Vector", "", {}));
    p.Add(PVector("TextureScalingPivot", "Vector3D", "Vector", "", {}));
    p.Add(PEnum("CurrentTextureBlendMode", 1));
    p.Add(PString("UVSet", "", "default"));
    p.Add(PBool("UseMaterial", false));
    p.Add(PBool("UseMipMap", false));
    return p;
}

Record VideoTemplate()
{
    // Video defaults: empty paths, and every clip, frame and size field zero or off.
    Record p("Properties70");
    p.Add(PString("Path", "XRefUrl", ""));
    p.Add(PString("RelPath", "XRefUrl", ""));
    p.Add(PVector("Color", "ColorRGB", "Color", "", Vec3{0.8, 0.8, 0.8}));
    p.Add(PTime("ClipIn", 0));
    p.Add(PTime("ClipOut", 0));
    p.Add(PTime("Offset", 0));
    p.Add(PDouble("PlaySpeed", 0.0));
    p.Add(PBool("FreeRunning", false));
    p.Add(PBool("Loop", false));
    p.Add(PBool("Mute", false));
    p.Add(PEnum("AccessMode", 0));
    p.Add(PBool("ImageSequence", false));
    p.Add(PInt("ImageSequenceOffset", 0));
    p.Add(PDouble("FrameRate", 0.0));
    p.Add(PInt("LastFrame", 0));
    p.Add(PInt("Width", 0));
    p.Add(PInt("Height", 0));
    p.Add(PInt("StartFrame", 0));
    p.Add(PInt("StopFrame", 0));
    p.Add(PEnum("InterlaceMode", 0));
    return p;
}

// One Definitions entry: the class name and its object count, plus a PropertyTemplate only when
// templateClass is non-empty; otherwise properties is dropped unused.
Record ObjectType(const std::string& type, int count, const std::string& templateClass, Record properties)
{
    Record record("ObjectType", {Value::String(type)});
    record.Add("Count", {Value::Int(count)});
    if (!templateClass.empty())
    {
        Record& templ = record.Add("PropertyTemplate", {Value::String(templateClass)});
        // properties becomes the template's single child, so its own name, Properties70 in every
        // template above, names the nested block.
        templ.Add(std::move(properties));
    }
    return record;
}

} // namespace fbxbuild::layout
