// A second source file that includes engine/common.h, and so has a texture cache of its own.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <string>

void LoadThroughOtherCache(const std::string& file, GLuint* texture);
std::size_t OtherCacheSize();
// Empties the cache, as a fresh process has it; the textures stay.
void ClearOtherCache();
