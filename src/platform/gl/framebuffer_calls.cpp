// The OpenGL calls for framebuffer objects, multisample storage and blits.
#include "platform/gl/framebuffer_calls.h"

#include <cstdlib>
#include <cstring>

namespace kelpwise {

namespace {

// Decides by the major version first: atoi stops at the dot, so "4.6.0" gives 4 and passes at
// once, while "2.1" gives 2 and goes on to the extension list.
bool contextHasFramebufferObjects() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version != nullptr && std::atoi(version) >= 3) {
    return true;
  }
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions == nullptr) {
    return false;
  }
  const char* name = "GL_ARB_framebuffer_object";
  const std::size_t length = std::strlen(name);
  // strstr also finds the name inside a longer one, so a hit counts only as a whole
  // space-separated word; otherwise the search resumes past it.
  for (const char* at = std::strstr(extensions, name); at != nullptr;
       at = std::strstr(at + length, name)) {
    // The start of the string is tested first, so at[-1] is never read before it.
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) {
      return true;
    }
  }
  return false;
}

// F is deduced from the member passed in, so each entry point is cast to that member's own type.
template <typename F>
bool loadOne(F& f, GlProcLoader loader, const char* name) {
  f = reinterpret_cast<F>(loader(name));
  return f != nullptr;
}

}  // namespace

bool FramebufferCalls::load(GlProcLoader loader) {
  if (loader == nullptr || !contextHasFramebufferObjects()) {
    return false;
  }
  // The chain stops at the first null: earlier members stay set and later ones keep their old
  // values, so only a true result means the whole table is usable.
  return loadOne(genFramebuffers, loader, "glGenFramebuffers") &&
         loadOne(deleteFramebuffers, loader, "glDeleteFramebuffers") &&
         loadOne(bindFramebuffer, loader, "glBindFramebuffer") &&
         loadOne(genRenderbuffers, loader, "glGenRenderbuffers") &&
         loadOne(deleteRenderbuffers, loader, "glDeleteRenderbuffers") &&
         loadOne(bindRenderbuffer, loader, "glBindRenderbuffer") &&
         loadOne(renderbufferStorageMultisample, loader, "glRenderbufferStorageMultisample") &&
         loadOne(getRenderbufferParameteriv, loader, "glGetRenderbufferParameteriv") &&
         loadOne(framebufferRenderbuffer, loader, "glFramebufferRenderbuffer") &&
         loadOne(checkFramebufferStatus, loader, "glCheckFramebufferStatus") &&
         loadOne(blitFramebuffer, loader, "glBlitFramebuffer");
}

}  // namespace kelpwise
