/*
 * Builds a headless OpenGL context step by step: a surfaceless EGL display, an RGBA8 depth-24
 * config, the desktop GL API, a compatibility-profile context, and a pbuffer that the context is
 * made current on. Each failed step records why in error and returns with ok still false, leaving
 * any handles already stored for the destructor to release. With Objects::SharedWithLaterContexts,
 * the context shares its objects with one context that is made once per process and never
 * destroyed.
 */
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

GLContext::GLContext(int width_, int height_, Objects objects)
    : width(width_)
    , height(height_)
{
    // An extension entry point, so it is looked up at run time rather than linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
    {
        error = "eglGetPlatformDisplayEXT missing";
        return;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr))
    {
        error = "no surfaceless EGL display";
        return;
    }
    // Stored at once so that the destructor can still release the display when a later step fails.
    display = dpy;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1)
    {
        error = "no EGL config";
        return;
    }
    // EGL's default API is OpenGL ES, but the context below must be desktop GL.
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        error = "eglBindAPI(EGL_OPENGL_API) failed";
        return;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext shareWith = EGL_NO_CONTEXT;
    if (objects == Objects::SharedWithLaterContexts)
    {
        // A function-local static, so it is created on the first sharing request only and never
        // destroyed. If that creation fails, it stays EGL_NO_CONTEXT and every later sharing
        // request fails too.
        static const EGLContext objectOwner = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
        if (objectOwner == EGL_NO_CONTEXT)
        {
            error = "eglCreateContext failed";
            return;
        }
        shareWith = objectOwner;
    }
    EGLContext ctx = eglCreateContext(dpy, config, shareWith, contextAttribs);
    if (ctx == EGL_NO_CONTEXT)
    {
        error = "eglCreateContext failed";
        return;
    }
    context = ctx;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surf = eglCreatePbufferSurface(dpy, config, surfaceAttribs);
    if (surf == EGL_NO_SURFACE)
    {
        error = "eglCreatePbufferSurface failed";
        return;
    }
    surface = surf;
    if (!eglMakeCurrent(dpy, surf, surf, ctx))
    {
        error = "eglMakeCurrent failed";
        return;
    }
    glViewport(0, 0, width, height);
    ok = true;
}

GLContext::~GLContext()
{
    // A null display means setup failed before any EGL handle was made.
    if (!display)
        return;
    // Unbound first, because EGL defers destroying a surface or context while it is current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface)
        eglDestroySurface(display, surface);
    if (context)
        eglDestroyContext(display, context);
    // No eglTerminate: it unloads Mesa's driver, and what the driver leaves behind after drawing then shows
    // up in LeakSanitizer as leaks in an unknown module that no suppression can name. The display is one
    // per process anyway; the next context initialises it again at no cost, and Mesa tears it down at exit.
}
