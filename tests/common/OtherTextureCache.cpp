/*
 * Wraps LoadTexture and g_textureCache as this source file sees them, so tests can compare its
 * cache with another file's.
 */
#include "tests/common/OtherTextureCache.h"

#include "engine/common.h"

void LoadThroughOtherCache(const std::string& file, GLuint* texture)
{
    LoadTexture(file, texture);
}

std::size_t OtherCacheSize()
{
    return g_textureCache.size();
}

void ClearOtherCache()
{
    g_textureCache.clear();
}
