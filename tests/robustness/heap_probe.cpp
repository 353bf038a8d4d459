// Heap probe: preloaded into a process (LD_PRELOAD), it writes the process's heap memory in use to
// a file every few milliseconds, from a thread of its own, while the process runs. The soak reads
// it: memory in use is what a leak raises, whatever the process does with its heap settings,
// while the resident size also follows what the allocator keeps or returns.
//
// Two figures: the C library's count of everything in use, and the bytes in use through
// operator new alone, which this probe replaces with a counting one. The second is the C++ code's
// share: the tool's own, its standard library's and the compiler inside the GL driver's, but not
// the C code of the driver and the window system, which keeps buffers after heavy frames and
// lets them go later.
//
// HEAP_PROBE_FILE names the file (no probe without it); HEAP_PROBE_PERIOD_MS the period (default
// 50). Each line: the time in milliseconds on CLOCK_MONOTONIC (the clock of Python's
// time.monotonic), bytes in use (heap chunks plus mmapped blocks), bytes in use through operator
// new, bytes the heap arenas hold from the system.
//
// The thread never allocates: it formats into a buffer on its stack and writes with write(2), so
// the figures count the process's own allocations only.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace {

// Usable sizes, so that a delete subtracts exactly what its new added, sized or not.
std::atomic<long long> cxxInUse{0};

void* counted(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  cxxInUse.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}

void uncounted(void* p) noexcept {
  if (p != nullptr) {
    cxxInUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
  }
}

}  // namespace

// The standard library's other forms (nothrow, sized delete) call these; the aligned forms keep
// their own pairs and are not counted.
void* operator new(std::size_t size) {
  return counted(size);
}
void* operator new[](std::size_t size) {
  return counted(size);
}
void operator delete(void* p) noexcept {
  uncounted(p);
}
void operator delete[](void* p) noexcept {
  uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
  uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  uncounted(p);
}

namespace {

int output = -1;
long periodMs = 50;

long long monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void* sample(void*) {
  const timespec period{periodMs / 1000, (periodMs % 1000) * 1000000};
  for (;;) {
    const struct mallinfo2 info = mallinfo2();
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%lld %zu %lld %zu\n", monotonicMilliseconds(),
                                info.uordblks + info.hblkhd,
                                cxxInUse.load(std::memory_order_relaxed), info.arena);
    if (n > 0 && write(output, line, static_cast<std::size_t>(n)) != n) {
      return nullptr;  // the file is gone or the disk is full: stop quietly
    }
    nanosleep(&period, nullptr);
  }
}

__attribute__((constructor)) void startProbe() {
  const char* path = std::getenv("HEAP_PROBE_FILE");
  if (path == nullptr || *path == '\0') {
    return;
  }
  if (const char* text = std::getenv("HEAP_PROBE_PERIOD_MS")) {
    const long value = std::strtol(text, nullptr, 10);
    periodMs = value > 0 ? value : periodMs;
  }
  output = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) {
    std::perror("heap probe: cannot open HEAP_PROBE_FILE");
    return;
  }
  pthread_t thread;
  if (pthread_create(&thread, nullptr, sample, nullptr) != 0) {
    std::perror("heap probe: cannot start its thread");
    return;
  }
  pthread_detach(thread);
}

}  // namespace
