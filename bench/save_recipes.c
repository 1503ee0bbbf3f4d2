/* CPU time of two durable ways to replace a small file, on the file system
   of FOLDER: "replace" is the atomic-replace recipe of the counter save (a
   new temporary created, written, fsynced, renamed over the file, the
   folder fsynced); "exchange" writes into a spare file kept beside the file
   (overwritten in place, fdatasynced) and trades names with it
   (renameat2 RENAME_EXCHANGE), then fsyncs the folder; "exchange,
   emptied" does the same but opens the spare emptied (O_TRUNC) and writes
   it anew, as a stream opened for writing does. Each runs COUNT
   times, GAP_MS apart (so the caches cool as between a meter's saves), and
   prints its CPU time per save (CLOCK_PROCESS_CPUTIME_ID).

   save_recipes FOLDER [COUNT] [GAP_MS] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double CpuMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void Pause(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static int Replace(int folder, const char* text, size_t len) {
  int fd = openat(folder, "file.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int ok = write(fd, text, len) == (ssize_t)len && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok && renameat(folder, "file.tmp", folder, "file") == 0 && fsync(folder) == 0 ? 0 : -1;
}

static int Exchange(int folder, int* spare, int* current, const char* text, size_t len) {
  if (pwrite(*spare, text, len, 0) != (ssize_t)len || ftruncate(*spare, (off_t)len) != 0 ||
      fdatasync(*spare) != 0 ||
      renameat2(folder, "spare", folder, "swapped", RENAME_EXCHANGE) != 0 || fsync(folder) != 0)
    return -1;
  int t = *spare;
  *spare = *current;
  *current = t;
  return 0;
}

static int ExchangeEmptied(int folder, int* spare, int* current, const char* text, size_t len) {
  int fd = openat(folder, "spare", O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  int ok = write(fd, text, len) == (ssize_t)len && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || renameat2(folder, "spare", folder, "swapped", RENAME_EXCHANGE) != 0 || fsync(folder) != 0) return -1;
  int t = *spare;
  *spare = *current;
  *current = t;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: save_recipes FOLDER [COUNT] [GAP_MS]\n");
    return 2;
  }
  int count = argc > 2 ? atoi(argv[2]) : 100;
  long gap = argc > 3 ? atol(argv[3]) : 200;
  int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int current = openat(folder, "swapped", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  int spare = openat(folder, "spare", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (folder < 0 || current < 0 || spare < 0 || count <= 0) {
    perror("save_recipes");
    return 1;
  }
  char text[48];
  double start = CpuMs();
  for (int i = 0; i < count; ++i) {
    size_t len = (size_t)snprintf(text, sizeof text, "%d 800 26 0 0 9 800 26 0 0 9 800 26 0 0 7", i);
    if (Replace(folder, text, len) != 0) return perror("replace"), 1;
    Pause(gap);
  }
  printf("replace:  %.3f ms of CPU a save\n", (CpuMs() - start) / count);
  start = CpuMs();
  for (int i = 0; i < count; ++i) {
    size_t len = (size_t)snprintf(text, sizeof text, "%d 800 26 0 0 9 800 26 0 0 9 800 26 0 0 7", i);
    if (Exchange(folder, &spare, &current, text, len) != 0) return perror("exchange"), 1;
    Pause(gap);
  }
  printf("exchange: %.3f ms of CPU a save\n", (CpuMs() - start) / count);
  start = CpuMs();
  for (int i = 0; i < count; ++i) {
    size_t len = (size_t)snprintf(text, sizeof text, "%d 800 26 0 0 9 800 26 0 0 9 800 26 0 0 7", i);
    if (ExchangeEmptied(folder, &spare, &current, text, len) != 0) return perror("exchange, emptied"), 1;
    Pause(gap);
  }
  printf("exchange, emptied: %.3f ms of CPU a save\n", (CpuMs() - start) / count);
  unlinkat(folder, "file", 0);
  unlinkat(folder, "swapped", 0);
  unlinkat(folder, "spare", 0);
  return 0;
}
