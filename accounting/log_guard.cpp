// The session log's refused paths and its all-or-nothing append.
#include "accounting/log_guard.h"

#include "ce/files.h"

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The path folded to lower case with "\" between its components and no
// empty or "." component: "/Windows//./NV.need" is "windows\nv.need".
// False when it does not fit `room` characters.
bool CanonicalPath(LPCWSTR path, char16_t* out, size_t room) {
  size_t n = 0;
  const char16_t* p = path;
  while (*p) {
    while (*p == u'\\' || *p == u'/') ++p;
    const char16_t* start = p;
    while (*p && *p != u'\\' && *p != u'/') ++p;
    size_t length = size_t(p - start);
    if (length == 0 || (length == 1 && start[0] == u'.')) continue;
    if (n + length + 2 > room) return false;
    if (n > 0) out[n++] = u'\\';
    for (size_t i = 0; i < length; ++i) out[n++] = Lower(start[i]);
  }
  out[n] = 0;
  return true;
}

bool StartsWith(const char16_t* s, const char16_t* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

}  // namespace

bool IsLogPathAllowed(LPCWSTR path) {
  char16_t canonical[512];
  if (!CanonicalPath(path, canonical, sizeof canonical / sizeof canonical[0])) return true;
  // The registry folder holds only the hives and their temporaries; the
  // counter file's temporaries and damaged copy share its name.
  if (StartsWith(canonical, u"registry\\")) return false;
  if (!StartsWith(canonical, u"windows\\nv.need")) return true;
  const char16_t next = canonical[sizeof "windows\\nv.need" - 1];
  return next != 0 && next != u'.';
}

bool AppendWhole(HANDLE file, const char* bytes, DWORD size) {
  LONG high = 0;
  DWORD low = SetFilePointer(file, 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
  DWORD written = 0;
  if (WriteFile(file, bytes, size, &written, nullptr)) return true;
  // Back to the previous end, and cut what part of the record landed.
  SetFilePointer(file, LONG(low), &high, FILE_BEGIN);
  SetEndOfFile(file);
  return false;
}
