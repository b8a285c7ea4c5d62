// Damaged copies of the game's binary FBX models, made from the committed files by editing their
// records: a value set to NaN or infinity, or whole records taken out. The result is still a valid
// document, so what refuses it is the import, not the reader.
#pragma once

#include <string>

namespace damage
{
// The first value of the first array record of that name (e.g. "Vertices", "Normals") set to value.
// The array must be stored raw, as our writer stores the game's models.
std::string SetFirstArrayValue(const std::string& fbx, const std::string& array, double value);

// The x of the "Lcl Translation" of the Model record of that name set to value.
std::string SetTranslationX(const std::string& fbx, const std::string& model, double value);

// Every record of that name directly below "Objects" taken out; the offsets of the records around them
// are made anew.
std::string RemoveObjects(const std::string& fbx, const std::string& name);
} // namespace damage
