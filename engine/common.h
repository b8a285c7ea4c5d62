// What both the engine and the game share: the on-screen message area, the fatal error report, the
// cached texture loader, the name-prefix constants and the render settings that the function keys switch.
#pragma once

#include "engine/platform.h"

#include <GL/gl.h>
#include <IL/il.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

// The message area: lines ended by "\n", shown at the top left; the game clears it once it is older
// than 2 seconds. g_messageAge is that age in seconds, reset by every ShowMessage.
extern std::string g_message;
extern double g_messageAge;

// Appends text and a line break to the message area and resets its age.
void ShowMessage(std::string text);

// The one error report, and every report is fatal: shows "ERROR in \"<source>\": <message>" in the
// message area and in a modal box captioned "ERROR", then ends the process with status 1.
[[noreturn]] void ReportError(std::string message, std::string source);

// Render settings, switched by the function keys and read by the drawing code.
extern bool g_frustumCulling; // F8: cull model nodes against the view box
extern GLint g_minFilter;     // F4: GL_LINEAR or GL_NEAREST, set on every bind for drawing
extern GLint g_magFilter;     // F4: always equal to g_minFilter
extern bool g_wireframe;      // F3
extern bool g_blendingOff;    // F9

// Deliberately internal linkage from here on: every source file that includes this header has its own
// copy of the constants, its own texture cache and its own LoadTexture that fills only that cache. A file
// loaded through two source files is therefore decoded and uploaded twice and gets two texture names.
static const double PI = std::acos(-1.0);
static const std::string kWallPrefix = "mauer";
static const std::string kGrassPrefix = "gras";
static const std::string kCarrotPrefix = "karotte";

// File name, byte for byte as the caller gave it (case, separators, relative or absolute), to the texture
// made from it. Only grows; never deletes a texture: textures live until the program ends.
[[maybe_unused]] static std::map<std::string, GLuint> g_textureCache;

// Writes into *texture the name of a GL_TEXTURE_2D texture holding the image of file. A cache hit makes no
// DevIL or GL call and leaves the binding alone; a fresh upload leaves the new texture bound. A file that
// cannot be loaded is fatal (ReportError). Needs a current GL context and ilInit.
[[maybe_unused]] static void LoadTexture(std::string file, GLuint* texture)
{
    const auto cached = g_textureCache.find(file);
    if (cached != g_textureCache.end())
    {
        *texture = cached->second;
        return;
    }

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // Only a regular file goes to DevIL, which would wait for good on a FIFO. It gets the very file that
    // was checked, in the format the name's extension gives, as DevIL picks it from a name itself.
    const std::string path = NativePath(file);
    std::FILE* handle = OpenRegularFile(path);
    // DevIL hands out BMPs as BGR, palettised ones as one index byte per pixel: only 8-bit RGB matches the
    // GL_RGB upload below, so any decoded image that cannot be turned into it is a failed load as well.
    const bool loaded =
        handle && ilLoadF(ilTypeFromExt(path.c_str()), handle) && ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
    if (handle)
        std::fclose(handle);
    if (!loaded)
        ReportError("(LoadTexture) Unable to load Image " + file, "common");

    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    g_textureCache.insert(std::make_pair(file, *texture));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    const ILubyte* data = ilGetData();
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    // Rows are width * 3 bytes, tightly packed; with the default alignment of 4 GL would read past the end
    // of the buffer and shear every width that is not a multiple of 4. The caller's alignment is put back.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    ilDeleteImages(1, &image);
}
