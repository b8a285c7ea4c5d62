// Internal to the FBX writer's scene layer: the document's fixed parts (its header, its settings,
// the property template of each object type) and the Properties70 entries that they and the objects
// are made of.
#pragma once

#include "tools/fbxbuild/FBXWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fbxbuild::layout
{

inline constexpr std::uint32_t kVersion = 7400;
inline constexpr char kCreationTime[] = "2024-01-01 00:00:00:000";

// One "P" record of a Properties70 block: name, type, label, flags, then the value(s).
Record P(const std::string& name, const std::string& type, const std::string& label, const std::string& flags,
         std::vector<Value> values = {});

// The same with the value(s) of the common types.
Record PVector(const std::string& name, const std::string& type, const std::string& label,
               const std::string& flags, const Vec3& v);
Record PColor(const std::string& name, const Vec3& v);
Record PNumber(const std::string& name, double v);
Record PDouble(const std::string& name, double v);
Record PInt(const std::string& name, int v);
Record PEnum(const std::string& name, int v);
Record PBool(const std::string& name, bool v);
Record PString(const std::string& name, const std::string& label, const std::string& v);
Record PTime(const std::string& name, std::int64_t v);

// The records before the objects: FBXHeaderExtension and GlobalSettings.
Record HeaderExtension(const Scene& scene, Encoding encoding);
Record GlobalSettings();

// The Properties70 block each object type falls back on for what an object leaves out.
Record NodeTemplate();
Record MeshTemplate();
Record LightTemplate();
Record MaterialTemplate(bool phong);
Record TextureTemplate();
Record VideoTemplate();

// An entry of Definitions: how many objects there are of a type, and the template they fall back on.
Record ObjectType(const std::string& type, int count, const std::string& templateClass, Record properties);

} // namespace fbxbuild::layout
