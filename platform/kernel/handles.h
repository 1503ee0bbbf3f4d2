// The device's one handle table. Every kernel object a caller holds (files,
// registry keys, threads, ...) is a 32-bit value from this table; the value
// is never 0 nor INVALID_HANDLE_VALUE nor one of the predefined registry
// roots, and it is not reused while the object is open.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "ce/types.h"

namespace ce::kernel {

enum class HandleKind { File, RegistryKey, Thread, Event, Other };

// An object behind a handle. Close() runs exactly once, when the handle is
// closed (or at Shutdown); its result is what CloseHandle reports. Objects
// shared with other threads must make their own operations safe against a
// concurrent Close().
class HandleObject {
 public:
  virtual ~HandleObject() = default;
  virtual bool Close() { return true; }
};

// Memory for a handle's object from a small fixed pool of records, reused
// as handles close; the heap only when the pool is taken or the record is
// larger than a pool slot. FreeRecord takes back what AllocateRecord gave.
void* AllocateRecord(size_t bytes, size_t alignment);
void FreeRecord(void* record, size_t bytes, size_t alignment);

// An allocator over the record pool, for std::allocate_shared.
template <class T>
struct RecordAllocator {
  using value_type = T;
  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateRecord(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, size_t n) { FreeRecord(p, n * sizeof(T), alignof(T)); }
  template <class U>
  bool operator==(const RecordAllocator<U>&) const { return true; }
};

// Makes a handle's object (and its shared count) in one pooled record, so
// opening and closing a handle in turn costs no heap.
template <class T, class... Args>
std::shared_ptr<T> MakeHandleObject(Args&&... args) {
  return std::allocate_shared<T>(RecordAllocator<T>(), std::forward<Args>(args)...);
}

// Adds an object to the table and answers its new handle (0 when the table
// is full).
HANDLE NewHandle(HandleKind kind, std::shared_ptr<HandleObject> object);
// The object behind `handle` when it is open and of `kind`; null otherwise.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, HandleKind kind) {
  return std::static_pointer_cast<T>(LookupHandle(handle, kind));
}
// Whether `handle` is open, and its kind.
bool HandleKindOf(HANDLE handle, HandleKind* kind);
// Removes the handle and closes its object. False when the handle is not
// open (or not of `kind` when a kind is given) or when Close() failed.
bool ReleaseHandle(HANDLE handle);
bool ReleaseHandle(HANDLE handle, HandleKind kind);
// Closes every open handle (device shutdown).
void ReleaseAllHandles();
// Number of open handles (for tests of leaks).
size_t OpenHandleCount();

}  // namespace ce::kernel
