// The OpenGL calls for framebuffer objects, multisample storage and blits. They are OpenGL 3.0,
// beyond what every libGL exports, so they come by name from the window system's loader.
#pragma once

#include "platform/gl/opengl.h"

// After OpenGL's own header, which it extends.
#include <GL/glext.h>

namespace kelpwise {

// A GL entry point by name, as the window system's loader gives it (glfwGetProcAddress).
using GlProc = void (*)();
using GlProcLoader = GlProc (*)(const char* name);

struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

  // Needs the context current. Loads every call through load; false when the context has no
  // framebuffer objects (OpenGL 3.0 or GL_ARB_framebuffer_object) or load lacks a call. A
  // loader may hand out entry points the context does not support, so the context's own word
  // decides first.
  bool load(GlProcLoader loader);
};

}  // namespace kelpwise
