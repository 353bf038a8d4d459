// Keeping freed heap memory in the process, for a driver that frees and re-grows its scratch
// memory every frame.
#pragma once

namespace kelpwise {

// A software GL driver allocates its per-frame work lists afresh each frame; with the C
// library's defaults every frame hands that memory back to the system and faults it in again,
// page by page. A choice for the whole process: call once at its start, before the first
// context is made. Does nothing where the C library has no such knobs.
void retainFreedHeapMemory();

}  // namespace kelpwise
