// Compares a record tree as our writer was given it with the tree our reader makes of the written
// bytes. ASCII loses the binary's type codes (every integer reads as 'L', a double without fraction
// reads as an integer, "Shading: T" as a string), so numbers compare by value and strings by their
// bytes, with binary "name\0\1Class" matched against ASCII "Class::name".
#pragma once

#include "engine/fbx/FBXDocument.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <string>

// Empty when the trees agree; otherwise the path of the first difference and what differs.
std::string CompareRecords(const fbxbuild::Record& written, const FBXRecord& read, FBXEncoding encoding,
                           const std::string& path = "");
