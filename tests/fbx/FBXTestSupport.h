// Helpers shared by the FBX reader's tests: files, a canonical dump of a document, and the binary
// twins of ASCII fixtures (the document handed to our writer's record layer).
#pragma once

#include "engine/fbx/FBXDocument.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <string>
#include <vector>

// The whole file, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// tests/data/fbx/<name>.
std::string FixturePath(const std::string& name);

// The shared FBX corpus beside the checkout, or "" (with the reason in `why`) when absent.
std::string CorpusDirectory(std::string* why = nullptr);

// One line per record, children indented: "Name: 1, 2.5, "text", *3[1, 2, 3] {". Numbers print the
// same whether stored as integer or real, and binary names "Name\0\1Class" print as "Class::Name",
// so both encodings of one scene give the same dump.
std::string DumpDocument(const FBXDocument& document);

// The records of an ASCII document as our writer's records, typed as the SDK types them in binary
// files: object ids and connection ids 64-bit, index lists and arrays 32-bit ints, coordinates
// doubles, object names "Name\0\1Class".
std::vector<fbxbuild::Record> ToWriterRecords(const FBXDocument& document);

// The ASCII fixture text re-encoded as binary FBX of that version, with raw or zlib arrays.
// Fails the calling test when the text does not read.
std::string BinaryTwin(const std::string& text, std::uint32_t version, fbxbuild::ArrayEncoding arrays);
