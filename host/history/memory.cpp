// SQLite's own memory: size classes over one reserved region.
#include "host/history/memory.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define NORVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define NORVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define NORVANE_POISON(p, n) ((void)(p), (void)(n))
#define NORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace history {
namespace {

// Sizes: 16, 32, 48, 64, then four a doubling (80, 96, 112, 128, 160, ...)
// up to 1 MiB; every size a multiple of 16, so every block is aligned.
constexpr int kClasses = 60;
constexpr size_t kLargest = size_t(1) << 20;
constexpr uint32_t kFromHeap = 0xffffffffu;
constexpr size_t kRegionBytes = size_t(32) << 20;  // reserved; touched as used

// Before each block: its class, and the next free block of the class while
// it is free (or its size when it came from the C heap).
struct alignas(16) Header {
  uint32_t cls;
  uint32_t unused;
  union {
    Header* next;
    size_t heapBytes;
  };
};
static_assert(sizeof(Header) == 16);

int ClassOf(size_t n) {
  if (n <= 64) return n == 0 ? 0 : int((n + 15) / 16) - 1;
  const size_t v = n - 1;
  const int e = 63 - __builtin_clzll(v);
  const int m = int(v >> (e - 2));  // 4..7
  return 4 + (e - 6) * 4 + (m - 4);
}

size_t SizeOf(int cls) {
  if (cls < 4) return size_t(cls + 1) * 16;
  const int e = (cls - 4) / 4 + 6, m = (cls - 4) % 4 + 4;
  return size_t(m + 1) << (e - 2);
}

struct Pool {
  std::atomic_flag lock = ATOMIC_FLAG_INIT;
  char* next = nullptr;  // the region's unused part
  char* end = nullptr;
  Header* free[kClasses] = {};
  std::atomic<size_t> heapBlocks{0};
};
Pool g_pool;

struct Locked {
  Locked() {
    while (g_pool.lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { g_pool.lock.clear(std::memory_order_release); }
};

void* FromHeap(size_t n) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + n));
  if (!h) return nullptr;
  g_pool.heapBlocks.fetch_add(1, std::memory_order_relaxed);
  h->cls = kFromHeap;
  h->heapBytes = n;
  return h + 1;
}

void* Allocate(int bytes) {
  if (bytes <= 0) bytes = 1;
  const size_t n = size_t(bytes);
  if (n > kLargest) return FromHeap(n);
  const int cls = ClassOf(n);
  const size_t size = SizeOf(cls);
  Header* h = nullptr;
  {
    Locked locked;
    if ((h = g_pool.free[cls]) != nullptr) {
      g_pool.free[cls] = h->next;
    } else if (size_t(g_pool.end - g_pool.next) >= sizeof(Header) + size) {
      h = reinterpret_cast<Header*>(g_pool.next);
      g_pool.next += sizeof(Header) + size;
    }
  }
  if (!h) return FromHeap(n);
  NORVANE_UNPOISON(h, sizeof(Header) + size);
  h->cls = uint32_t(cls);
  return h + 1;
}

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

size_t UsableSize(void* p) {
  if (!p) return 0;
  const Header* h = HeaderOf(p);
  return h->cls == kFromHeap ? h->heapBytes : SizeOf(int(h->cls));
}

void Release(void* p) {
  if (!p) return;
  Header* h = HeaderOf(p);
  if (h->cls == kFromHeap) {
    std::free(h);
    return;
  }
  NORVANE_POISON(p, SizeOf(int(h->cls)));
  Locked locked;
  h->next = g_pool.free[h->cls];
  g_pool.free[h->cls] = h;
}

void* Resize(void* p, int bytes) {
  if (!p) return Allocate(bytes);
  const size_t have = UsableSize(p);
  if (bytes > 0 && size_t(bytes) <= have && HeaderOf(p)->cls != kFromHeap) return p;
  void* moved = Allocate(bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, p, have < size_t(bytes) ? have : size_t(bytes));
  Release(p);
  return moved;
}

int Size(void* p) { return int(UsableSize(p)); }
int Roundup(int n) { return n > 0 && size_t(n) <= kLargest ? int(SizeOf(ClassOf(size_t(n)))) : n; }
int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool UseOwnMemory() {
  static bool used = false;
  if (used) return true;
  void* region = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
  if (region == MAP_FAILED) return false;
  static const sqlite3_mem_methods kMethods = {
      [](int n) { return Allocate(n); }, Release, Resize, Size, Roundup, Init, Shutdown, nullptr,
  };
  NORVANE_POISON(region, kRegionBytes);
  g_pool.next = static_cast<char*>(region);
  g_pool.end = g_pool.next + kRegionBytes;
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods) != SQLITE_OK) {
    g_pool.next = g_pool.end = nullptr;
    NORVANE_UNPOISON(region, kRegionBytes);
    munmap(region, kRegionBytes);
    return false;
  }
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  // No block set aside per connection for small allocations (these size
  // classes reuse freed blocks as fast), and no page cache's first pages
  // taken in one block: a small history's connections hold only the pages
  // and blocks they use.
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  used = true;
  return true;
}

size_t HeapBlocks() { return g_pool.heapBlocks.load(std::memory_order_relaxed); }

}  // namespace history
