// OpenGL entry points beyond version 1.1, loaded once a context is current.
#pragma once

// Declares the table of OpenGL function pointers that the rest of the program calls through, and
// the loader that fills it. Call LoadGlApi with a context current, and check its result before
// using an entry, since one that was not found stays null.
#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

struct GlApi {
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    // Spelled out instead of using a PFNGL typedef; APIENTRYP supplies the calling convention.
    void(APIENTRYP ClientActiveTexture)(GLenum texture);
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLSTENCILFUNCSEPARATEPROC StencilFuncSeparate;
    PFNGLSTENCILOPSEPARATEPROC StencilOpSeparate;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate;
    PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate;
    PFNGLBLENDCOLORPROC BlendColor;
    PFNGLCLIPCONTROLPROC ClipControl;
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex;
    PFNGLGENSAMPLERSPROC GenSamplers;
    PFNGLDELETESAMPLERSPROC DeleteSamplers;
    PFNGLBINDSAMPLERPROC BindSampler;
    PFNGLSAMPLERPARAMETERIPROC SamplerParameteri;
    PFNGLSAMPLERPARAMETERFPROC SamplerParameterf;
    PFNGLSAMPLERPARAMETERFVPROC SamplerParameterfv;
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer;
};

// One table for the whole program: on platforms where addresses belong to a context, a new context
// needs LoadGlApi again.
extern GlApi g_Gl;

// Loads the entry points from the current context; returns 1 when every one was found.
int LoadGlApi();
