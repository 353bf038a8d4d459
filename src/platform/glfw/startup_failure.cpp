// The report of a failed start: standard error, and a message box where nobody reads it.
#include "platform/glfw/startup_failure.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#if !defined(WIN32_LEAN_AND_MEAN)
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace kelpwise {

namespace {

#if defined(_WIN32)
// A GUI program started from Explorer, a shortcut or a console without redirection has no
// standard error handle at all; one given a console, a file or a pipe has a handle of a known
// type (the same check the C runtime makes to decide whether stderr exists).
bool standardErrorIsRead() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
#endif

}  // namespace

void reportStartupFailure(const char* what, const char* reason) {
  const std::string line = std::string("kelpwise: ") + what + ": " + reason;
  std::fprintf(stderr, "%s\n", line.c_str());
#if defined(_WIN32)
  if (!standardErrorIsRead()) {
    MessageBoxA(nullptr, line.c_str(), "Kelpwise", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
#endif
}

}  // namespace kelpwise
