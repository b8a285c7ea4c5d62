// Helpers shared by the import tests: a working folder holding the images the imports open, the small
// scene fixtures in both encodings, and the one offscreen GL context of the test process.
#pragma once

#include "tools/fbxbuild/FBXWriter.h"

#include <cstdint>
#include <string>

class GLContext;

// A solid-colour 24-bit BMP with the 40-byte header that DevIL reads.
void WriteSolidBmp(const std::string& path, int width, int height, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b);

// A fresh temporary folder with Textures/: the four flare images every Light loads, and the fixtures'
// "Textures\import_red.bmp" (pure red) and "Textures\import_green.bmp" (pure green). Removed at exit.
const std::string& SandboxDirectory();

// Makes the sandbox the working folder, since the imports open the images by relative names.
void EnterSandbox();

// The one GL context of the test process, with DevIL initialised. It is never replaced: the texture
// caches hand out its texture names for the rest of the run.
GLContext& SharedContext();

// How a fixture is handed to the import: the hand-written ASCII file itself, or its binary twin from
// our writer (FBX 6.x fixtures get a 6100 binary, others the given 7.x version).
struct FixtureEncoding
{
    const char* name;
    bool binary;
    std::uint32_t version;
    fbxbuild::ArrayEncoding arrays;
};

// tests/data/import/<scene>_ascii.fbx.
std::string FixtureSource(const std::string& scene);
// The path of the scene in the encoding: the source for ASCII, else a twin written to the sandbox.
std::string FixtureFile(const std::string& scene, const FixtureEncoding& encoding);

// Writes bytes to a file; fails the calling test when it cannot.
void WriteBytes(const std::string& path, const std::string& bytes);
