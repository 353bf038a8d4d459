// Heap settings for a process that draws frames.
#include "platform/heap_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelpwise {

void retainFreedHeapMemory() {
#if defined(__GLIBC__)
  // Up to this much freed memory stays at the top of the heap instead of being trimmed away.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Blocks below this come from the heap, so freeing them does not unmap them. 16 MiB is
  // within the C library's ceiling on every word size.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}

}  // namespace kelpwise
