// The shared handle table: values, kinds, close-once and thread safety.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "ce/files.h"
#include "../../platform/kernel/handles.h"

using namespace ce::kernel;

namespace {
struct Counted : HandleObject {
  std::atomic<int>* closes;
  bool result;
  Counted(std::atomic<int>* c, bool r) : closes(c), result(r) {}
  bool Close() override { ++*closes; return result; }
};
}  // namespace

TEST(Handles, ValuesAreNeverReservedAndCloseRunsOnce) {
  std::atomic<int> closes{0};
  std::set<HANDLE> seen;
  for (int i = 0; i < 100; ++i) {
    HANDLE h = NewHandle(HandleKind::Other, std::make_shared<Counted>(&closes, true));
    ASSERT_NE(h, 0u);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(seen.insert(h).second);
  }
  for (HANDLE h : seen) EXPECT_TRUE(ReleaseHandle(h));
  for (HANDLE h : seen) EXPECT_FALSE(ReleaseHandle(h));
  EXPECT_EQ(closes.load(), 100);
  EXPECT_EQ(OpenHandleCount(), 0u);
}

TEST(Handles, KindIsChecked) {
  std::atomic<int> closes{0};
  HANDLE h = NewHandle(HandleKind::Thread, std::make_shared<Counted>(&closes, true));
  EXPECT_NE(LookupHandle(h, HandleKind::Thread), nullptr);
  EXPECT_EQ(LookupHandle(h, HandleKind::File), nullptr);
  EXPECT_FALSE(ReleaseHandle(h, HandleKind::File));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(closes.load(), 1);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(0));
}

TEST(Handles, FailedCloseIsReportedAndReleaseAllClosesEverything) {
  std::atomic<int> closes{0};
  HANDLE bad = NewHandle(HandleKind::Other, std::make_shared<Counted>(&closes, false));
  EXPECT_FALSE(CloseHandle(bad));
  NewHandle(HandleKind::Other, std::make_shared<Counted>(&closes, true));
  NewHandle(HandleKind::Event, std::make_shared<Counted>(&closes, true));
  ReleaseAllHandles();
  EXPECT_EQ(closes.load(), 3);
  EXPECT_EQ(OpenHandleCount(), 0u);
}

TEST(Handles, ConcurrentUseGivesDistinctHandles) {
  std::atomic<int> closes{0};
  std::vector<std::thread> threads;
  std::vector<std::vector<HANDLE>> got(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        got[t].push_back(NewHandle(HandleKind::Other, std::make_shared<Counted>(&closes, true)));
      for (HANDLE h : got[t]) ReleaseHandle(h);
    });
  for (auto& th : threads) th.join();
  std::set<HANDLE> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 800u);
  EXPECT_EQ(closes.load(), 800);
}
