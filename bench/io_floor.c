/* The least a meter at the item's pace must do, and nothing else: a floor
   for the side-by-side measurement (scripts/bench-versus). At every tick
   (every TICK_MS milliseconds, 3200 by default: a session's checking
   frequency) it wakes, reads the interface's two byte counters and writes a
   30-byte line to standard output; at every fifth tick it replaces a 40-byte
   counter file durably (a temporary created, written, fsynced, renamed over
   the file, the folder fsynced), as the counter save must. No drawing, no
   accounting, no other file.

   io_floor INTERFACE FOLDER [TICK_MS]; runs until killed. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int OpenCounter(const char* link, const char* which) {
  char path[256];
  snprintf(path, sizeof path, "/sys/class/net/%s/statistics/%s", link, which);
  return open(path, O_RDONLY | O_CLOEXEC);
}

static int Save(int folder, int n) {
  char text[48];
  int len = snprintf(text, sizeof text, "%d 800 26 0 0 9 800 26 0 0 9 800 26 0 0 7", n);
  int fd = openat(folder, "nv.need.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int ok = write(fd, text, (size_t)len) == len && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && renameat(folder, "nv.need.tmp", folder, "nv.need") == 0 && fsync(folder) == 0;
  if (!ok) unlinkat(folder, "nv.need.tmp", 0);
  return ok ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: io_floor INTERFACE FOLDER [TICK_MS]\n");
    return 2;
  }
  long tick = argc > 3 ? atol(argv[3]) : 3200;
  int rx = OpenCounter(argv[1], "rx_bytes"), tx = OpenCounter(argv[1], "tx_bytes");
  int folder = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rx < 0 || tx < 0 || folder < 0 || tick <= 0) {
    fprintf(stderr, "io_floor: %s\n", strerror(errno ? errno : EINVAL));
    return 1;
  }
  struct timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  for (int n = 1;; ++n) {
    due.tv_nsec += (tick % 1000) * 1000000L;
    due.tv_sec += tick / 1000 + due.tv_nsec / 1000000000L;
    due.tv_nsec %= 1000000000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL) == EINTR) {
    }
    char a[32], b[32];
    if (pread(rx, a, sizeof a, 0) < 0 || pread(tx, b, sizeof b, 0) < 0) return 1;
    if (write(1, "0.00  DAY 0.00   MONTH 0.00  \n", 30) != 30) return 1;
    if (n % 5 == 0 && Save(folder, n) != 0) {
      fprintf(stderr, "io_floor: save: %s\n", strerror(errno));
      return 1;
    }
  }
}
