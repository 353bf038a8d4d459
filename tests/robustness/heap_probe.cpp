// Heap probe: preloaded into a process (LD_PRELOAD), it writes the C library's count of heap
// memory in use to a file every few milliseconds, from a thread of its own, while the process
// runs. The soak reads it: memory in use is what a leak raises, whatever the process does with
// its heap settings, while the resident size also follows what the allocator keeps or returns.
//
// HEAP_PROBE_FILE names the file (no probe without it); HEAP_PROBE_PERIOD_MS the period (default
// 50). Each line: the time in milliseconds on CLOCK_MONOTONIC (the clock of Python's
// time.monotonic), bytes in use (heap chunks plus mmapped blocks), bytes of mmapped blocks, bytes
// the heap arenas hold from the system.
//
// The thread never allocates: it formats into a buffer on its stack and writes with write(2), so
// the figures count the process's own allocations only.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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
    const int n = std::snprintf(line, sizeof line, "%lld %zu %zu %zu\n", monotonicMilliseconds(),
                                info.uordblks + info.hblkhd, info.hblkhd, info.arena);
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
