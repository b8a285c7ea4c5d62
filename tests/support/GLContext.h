// A real offscreen OpenGL compatibility context for tests: Mesa through EGL on the surfaceless
// platform with a pbuffer, so drawing tests need no X server.
#pragma once

#include "tests/support/Prerequisites.h"

#include <string>

class GLContext
{
public:
    // Whether textures made in the context outlive it. The engine's texture caches live as long as the
    // process, the names in them as long as their context: in the game that is the same span. Tests that
    // make a context each and reach those caches share their objects with one context kept to the end of
    // the process, so a name cached in an earlier test still names its texture in a later one, while each
    // test still starts from GL's initial state. A process with one context for all its tests needs none.
    enum class Objects
    {
        Own,
        SharedWithLaterContexts,
    };

    // Creates and makes current a context with an RGBA8, depth-24 pbuffer of the given size.
    GLContext(int width = 64, int height = 64, Objects objects = Objects::Own);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool Ok() const { return ok; }
    const std::string& Error() const { return error; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    int width;
    int height;
    bool ok = false;
    std::string error;
    void* display = nullptr;
    void* surface = nullptr;
    void* context = nullptr;
};

// Ends the current test when no offscreen context can be had: a failure, or a skip with MAZE_ALLOW_SKIP.
#define REQUIRE_GL(ctx)                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (!(ctx).Ok())                                                                                     \
            FAIL_OR_SKIP_WITHOUT("no offscreen OpenGL context: " + (ctx).Error());                           \
    } while (0)
