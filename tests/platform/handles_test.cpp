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
// Puts objects that count their own closing or destruction into the shared handle table, then
// checks that the counts match the handles opened. NewHandle files an object under a kind, and
// ReleaseHandle, CloseHandle or ReleaseAllHandles takes it out again. The table outlives each
// test, so a test must close whatever it opens, or checks for zero open handles elsewhere would
// fail.
struct Counted : HandleObject {
  // Borrowed from the test, so the counter must outlive the object; atomic because several threads
  // may close at once.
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
  // A second release of the same value must fail without running Close again, which keeps the
  // count at 100.
  for (HANDLE h : seen) EXPECT_FALSE(ReleaseHandle(h));
  EXPECT_EQ(closes.load(), 100);
  EXPECT_EQ(OpenHandleCount(), 0u);
}

TEST(Handles, KindIsChecked) {
  std::atomic<int> closes{0};
  HANDLE h = NewHandle(HandleKind::Thread, std::make_shared<Counted>(&closes, true));
  EXPECT_NE(LookupHandle(h, HandleKind::Thread), nullptr);
  EXPECT_EQ(LookupHandle(h, HandleKind::File), nullptr);
  // A release under the wrong kind must leave the handle open, as the successful CloseHandle that
  // follows shows.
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
  // One failed close plus two from ReleaseAllHandles. A failed Close still gives up its handle;
  // otherwise it would be closed again here and the count would be 4.
  EXPECT_EQ(closes.load(), 3);
  EXPECT_EQ(OpenHandleCount(), 0u);
}

TEST(Handles, ConcurrentUseGivesDistinctHandles) {
  std::atomic<int> closes{0};
  std::vector<std::thread> threads;
  std::vector<std::vector<HANDLE>> got(4);
  // The outer vector is sized beforehand and each thread touches only its own element, chosen by
  // the copied t, so the lists need no lock.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        got[t].push_back(NewHandle(HandleKind::Other, std::make_shared<Counted>(&closes, true)));
      for (HANDLE h : got[t]) ReleaseHandle(h);
    });
  for (auto& th : threads) th.join();
  std::set<HANDLE> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // A thread may release its 200 handles while others are still opening theirs, so this also
  // requires that freed values do not come back during the run.
  EXPECT_EQ(all.size(), 800u);
  EXPECT_EQ(closes.load(), 800);
}

namespace {
// An object that counts its destruction, large or over-aligned on request,
// so records beyond a pool slot are exercised too.
template <size_t Bytes, size_t Align>
struct alignas(Align) Sized : HandleObject {
  std::atomic<int>* destroyed;
  unsigned char payload[Bytes] = {};
  explicit Sized(std::atomic<int>* d) : destroyed(d) { payload[Bytes - 1] = 0x5A; }
  // Counts destruction rather than Close, so a reference left behind anywhere shows up as a
  // missing count.
  ~Sized() override { ++*destroyed; }
};

template <class T>
void OpenAndCloseMany(int count) {
  std::atomic<int> destroyed{0};
  std::vector<HANDLE> handles;
  // More at once than the record pool holds, in two rounds so records and
  // table nodes of closed handles are taken again.
  for (int round = 0; round < 2; ++round) {
    std::set<HANDLE> live;
    for (int i = 0; i < count; ++i) {
      // This local reference ends with each pass of the loop, so the release further down is
      // expected to destroy the object.
      auto object = MakeHandleObject<T>(&destroyed);
      ASSERT_EQ(object->payload[sizeof object->payload - 1], 0x5A);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(object.get()) % alignof(T), 0u);
      HANDLE h = NewHandle(HandleKind::Other, object);
      ASSERT_TRUE(live.insert(h).second);
      ASSERT_EQ(LookupHandleAs<T>(h, HandleKind::Other), object);
    }
    // Closed in an order unlike the opening one.
    for (auto it = live.rbegin(); it != live.rend(); ++it) EXPECT_TRUE(ReleaseHandle(*it));
  }
  // Both rounds count: with 40 objects per round, 80 must have been destroyed.
  EXPECT_EQ(destroyed.load(), 2 * count);
  EXPECT_EQ(OpenHandleCount(), 0u);
}
}  // namespace

TEST(Handles, PooledObjectsBeyondThePoolAndOfEverySize) {
  OpenAndCloseMany<Sized<8, alignof(void*)>>(40);      // fits a pool slot
  OpenAndCloseMany<Sized<512, alignof(void*)>>(20);    // larger than a slot
  OpenAndCloseMany<Sized<8, 64>>(20);                  // over-aligned
}

TEST(Handles, ValuesStayDistinctWhileNodesAreReused) {
  std::atomic<int> closes{0};
  std::set<HANDLE> seen;
  HANDLE kept = NewHandle(HandleKind::Other, std::make_shared<Counted>(&closes, true));
  for (int i = 0; i < 200; ++i) {
    HANDLE h = NewHandle(HandleKind::Event, std::make_shared<Counted>(&closes, true));
    // At most two handles are open at a time, yet seen is never emptied, so all 200 values must
    // differ even from those already closed.
    ASSERT_TRUE(seen.insert(h).second) << "a closed handle came back at once";
    ASSERT_NE(h, kept);
    HandleKind kind;
    ASSERT_TRUE(HandleKindOf(h, &kind));
    EXPECT_EQ(kind, HandleKind::Event);
    EXPECT_TRUE(ReleaseHandle(h, HandleKind::Event));
    EXPECT_FALSE(HandleKindOf(h, &kind));
  }
  // A null kind pointer merely asks whether the handle is open.
  EXPECT_TRUE(HandleKindOf(kept, nullptr));
  EXPECT_TRUE(ReleaseHandle(kept));
  EXPECT_EQ(closes.load(), 201);
}
