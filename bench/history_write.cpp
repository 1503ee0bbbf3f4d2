// The history's write as the meter makes it, measured: N saves of a running
// session (a delta every 16 s of virtual time, so the rows of every kind
// grow as they would) into a fresh database on disk, with the CPU time per
// save and the C heap's blocks per save once the statements are warm
// (SQLite on the memory of its own the meter gives it).
// Usage: history_write DIR [SAVES]; prints "cpu_us_per_save N" and
// "allocs_per_save N".
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/history/memory.h"
#include "host/history/writer.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: history_write DIR [SAVES]\n");
    return 2;
  }
  const int saves = argc > 2 ? std::atoi(argv[2]) : 20000;
  if (!history::UseOwnMemory()) {
    std::fprintf(stderr, "history_write: SQLite was started before its memory was given\n");
    return 1;
  }
  history::Writer w;
  std::string error;
  if (!w.Open(std::string(argv[1]) + "/history.sqlite", {}, nullptr, &error)) {
    std::fprintf(stderr, "history_write: %s\n", error.c_str());
    return 1;
  }
  const std::time_t start = 1798761600;  // 2027-01-01
  history::Marks marks{};
  const int warm = saves / 10;
  double cpu0 = 0;
  long allocs0 = 0;
  for (int i = 0; i < saves; ++i) {
    if (i == warm) cpu0 = CpuSeconds(), allocs0 = long(history::HeapBlocks());
    marks[1] += 40000;
    if (!w.Add(history::Delta{start + std::time_t(i) * 16, 40000, 4000, 16, 1}, marks)) {
      std::fprintf(stderr, "history_write: a write failed\n");
      return 1;
    }
  }
  const int measured = saves - warm;
  std::printf("cpu_us_per_save %.1f\nallocs_per_save %.2f\n", (CpuSeconds() - cpu0) * 1e6 / measured,
              double(long(history::HeapBlocks()) - allocs0) / measured);
  return 0;
}
