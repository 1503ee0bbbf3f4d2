// The platform's invariants are asserted where assertions are on (the debug,
// asan and tsan presets): breaking one stops the program at once instead of
// corrupting state. Without assertions (NDEBUG) there is nothing to show.
#include <gtest/gtest.h>

#include <cstddef>

#include "kernel/handles.h"

namespace {

#ifdef NDEBUG
constexpr bool kAsserts = false;
#else
constexpr bool kAsserts = true;
#endif

TEST(InvariantsDeathTest, APooledRecordFreedTwiceStops) {
  if (!kAsserts) GTEST_SKIP() << "assertions are off in this build (NDEBUG)";
  void* record = ce::kernel::AllocateRecord(32, alignof(std::max_align_t));
  ce::kernel::FreeRecord(record, 32, alignof(std::max_align_t));
  EXPECT_DEATH(ce::kernel::FreeRecord(record, 32, alignof(std::max_align_t)), "freed once");
}

TEST(InvariantsDeathTest, APooledRecordFreedInsideStops) {
  if (!kAsserts) GTEST_SKIP() << "assertions are off in this build (NDEBUG)";
  auto* record = static_cast<unsigned char*>(ce::kernel::AllocateRecord(32, alignof(std::max_align_t)));
  EXPECT_DEATH(ce::kernel::FreeRecord(record + 8, 32, alignof(std::max_align_t)), "by its start");
  ce::kernel::FreeRecord(record, 32, alignof(std::max_align_t));
}

}  // namespace
