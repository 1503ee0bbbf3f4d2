/* A heap allocation counter for any program: preloaded (LD_PRELOAD), it
   counts every malloc, calloc, realloc and aligned allocation (operator new
   ends in malloc) and forwards it to the C library. SIGUSR2 makes it write
   the count so far, "allocations N\n", to the file NORVANE_ALLOC_OUT names
   (opened for appending at start), or to standard error; at exit it writes
   the final count the same way. scripts/bench-host reads two such lines
   with the paints printed between them to get allocations per tick. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static atomic_ulong g_count;
static int g_out = 2;

static void Report(void) {
  char line[48] = "allocations ";
  char digits[24];
  unsigned long n = atomic_load(&g_count);
  size_t d = 0;
  do digits[d++] = (char)('0' + n % 10); while ((n /= 10) != 0);
  size_t at = strlen(line);
  while (d) line[at++] = digits[--d];
  line[at++] = '\n';
  ssize_t ignored = write(g_out, line, at);
  (void)ignored;
}

static void OnSignal(int sig) {
  (void)sig;
  int saved = errno;
  Report();
  errno = saved;
}

__attribute__((constructor)) static void Start(void) {
  const char* path = getenv("NORVANE_ALLOC_OUT");
  if (path && *path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) g_out = fd;
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &action, NULL);
}

__attribute__((destructor)) static void Stop(void) { Report(); }

void* malloc(size_t n) {
  atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
