// What a save adds to the history, and the marks kept with it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

namespace history {

// What one save adds: the traffic, connected time and cost since the one
// before, at the moment of the save.
struct Delta {
  std::time_t time = 0;
  uint64_t inBytes = 0, outBytes = 0;
  int64_t seconds = 0, cents = 0;
};

// The numbers a writer's user keeps with each write, in the same
// transaction (the meter's marks: where its counting stood).
inline constexpr int kMarks = 8;
using Marks = std::array<int64_t, kMarks>;

}  // namespace history
