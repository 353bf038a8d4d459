// OpenGL's own header as the drawing includes it, on every platform.
#pragma once

// Windows' <GL/gl.h> needs two linkage macros from <windows.h> and includes all of it when they
// are missing, with macros that clash with the drawing's names (winuser.h defines DrawState).
// Defined here as GLFW's header defines them, and removed again after.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define KELPWISE_APIENTRY_DEFINED
#endif
#if defined(_WIN32) && !defined(WINGDIAPI)
#define WINGDIAPI __declspec(dllimport)
#define KELPWISE_WINGDIAPI_DEFINED
#endif

#include <GL/gl.h>

#if defined(KELPWISE_APIENTRY_DEFINED)
#undef APIENTRY
#undef KELPWISE_APIENTRY_DEFINED
#endif
#if defined(KELPWISE_WINGDIAPI_DEFINED)
#undef WINGDIAPI
#undef KELPWISE_WINGDIAPI_DEFINED
#endif
