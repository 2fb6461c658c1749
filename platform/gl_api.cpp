// Loading OpenGL entry points through SDL.
#include "platform/gl_api.h"

#include <SDL2/SDL.h>
#include <cstdio>

// Looks up the OpenGL functions the program calls through pointers and keeps them in one shared
// table. LoadGlApi takes the table entry by entry, and Load asks SDL for each address, stores it
// and prints a line for a name that has none. A context must be current before LoadGlApi runs, and
// the pointers are null until it has.
GlApi g_Gl = {};

template <typename Function>
static bool Load(Function& function, const char* name)
{
    // The cast takes its type from the table field passed in, so a field and the name beside it
    // must agree.
    function = (Function)SDL_GL_GetProcAddress(name);
    if (function == nullptr) {
        fprintf(stderr, "OpenGL: %s is missing\n", name);
        return false;
    }
    return true;
}

int LoadGlApi()
{
    // Combining with &= still runs every Load after one has failed, so one run lists all the
    // missing names and fills the other pointers; && would stop at the first.
    bool ok = true;
    ok &= Load(g_Gl.ActiveTexture, "glActiveTexture");
    ok &= Load(g_Gl.ClientActiveTexture, "glClientActiveTexture");
    ok &= Load(g_Gl.GenFramebuffers, "glGenFramebuffers");
    ok &= Load(g_Gl.DeleteFramebuffers, "glDeleteFramebuffers");
    ok &= Load(g_Gl.BindFramebuffer, "glBindFramebuffer");
    ok &= Load(g_Gl.FramebufferTexture2D, "glFramebufferTexture2D");
    ok &= Load(g_Gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    ok &= Load(g_Gl.CheckFramebufferStatus, "glCheckFramebufferStatus");
    ok &= Load(g_Gl.BlitFramebuffer, "glBlitFramebuffer");
    ok &= Load(g_Gl.GenRenderbuffers, "glGenRenderbuffers");
    ok &= Load(g_Gl.DeleteRenderbuffers, "glDeleteRenderbuffers");
    ok &= Load(g_Gl.BindRenderbuffer, "glBindRenderbuffer");
    ok &= Load(g_Gl.RenderbufferStorage, "glRenderbufferStorage");
    ok &= Load(g_Gl.StencilFuncSeparate, "glStencilFuncSeparate");
    ok &= Load(g_Gl.StencilOpSeparate, "glStencilOpSeparate");
    ok &= Load(g_Gl.BlendFuncSeparate, "glBlendFuncSeparate");
    ok &= Load(g_Gl.BlendEquationSeparate, "glBlendEquationSeparate");
    ok &= Load(g_Gl.BlendColor, "glBlendColor");
    // Core only since OpenGL 4.5, the latest of these names; its absence alone makes the result 0.
    ok &= Load(g_Gl.ClipControl, "glClipControl");
    ok &= Load(g_Gl.ProvokingVertex, "glProvokingVertex");
    ok &= Load(g_Gl.GenSamplers, "glGenSamplers");
    ok &= Load(g_Gl.DeleteSamplers, "glDeleteSamplers");
    ok &= Load(g_Gl.BindSampler, "glBindSampler");
    ok &= Load(g_Gl.SamplerParameteri, "glSamplerParameteri");
    ok &= Load(g_Gl.SamplerParameterf, "glSamplerParameterf");
    ok &= Load(g_Gl.SamplerParameterfv, "glSamplerParameterfv");
    ok &= Load(g_Gl.SecondaryColorPointer, "glSecondaryColorPointer");
    return ok ? 1 : 0;
}
