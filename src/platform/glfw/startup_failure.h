// How a failed start reaches the user: one line on standard error, and on Windows, where a
// program started from the desktop has no console, a message box too.
#pragma once

namespace kelpwise {

// Writes "kelpwise: WHAT: REASON" to standard error. On Windows it also shows the line in a
// message box, unless standard error leads somewhere (a console, a file or a pipe: whoever
// started the tool reads it there, and a test is never stopped by a box nobody closes).
void reportStartupFailure(const char* what, const char* reason);

}  // namespace kelpwise
