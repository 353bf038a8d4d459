// The end of the tool when its X server goes away, said in the tool's own words.
#pragma once

namespace kelpwise {

// From here on, a broken connection to the X server (the server killed or shut down) ends the
// process at once with one line on standard error naming the display, and exit code 1, rather
// than with Xlib's own message. Where GLFW does not run on X11, Xlib is never used and this
// never acts.
void endOnLostDisplay();

}  // namespace kelpwise
