// The device's one handle table. Every kernel object a caller holds (files,
// registry keys, threads, ...) is a 32-bit value from this table; the value
// is never 0 nor INVALID_HANDLE_VALUE nor one of the predefined registry
// roots, and it is not reused while the object is open.
#pragma once

#include <memory>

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
