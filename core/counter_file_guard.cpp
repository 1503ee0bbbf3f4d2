// The counter file's hold and its damaged copy (see counter_file_guard.h).
// Both run on the user-interface thread only, as the counter file does.
#include "core/counter_file_guard.h"

#include "ce/files.h"
#include "ce/msgbox.h"

namespace {

bool g_held = false;
// Each kind of failure is shown once, until a clean read of the file.
bool g_unreadableShown = false;
bool g_damagedShown = false;

void Report(bool* shown, LPCWSTR text) {
  if (*shown) return;
  *shown = true;
  MessageBoxW(0, text, nullptr, MB_ICONWARNING | MB_TOPMOST);
}

// Writes `bytes` to the temporary, makes them durable and renames it over
// `path`; false (and no temporary left) on any failure.
bool WriteCopy(LPCWSTR path, LPCWSTR temp, const char* bytes, size_t size) {
  HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = (size == 0 || WriteFile(file, bytes, DWORD(size), &written, nullptr)) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (ok && MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(temp);
  return false;
}

}  // namespace

void HoldCounterFile() {
  g_held = true;
  Report(&g_unreadableShown, kCounterUnreadableText);
}

void ReleaseCounterFile() {
  g_held = false;
  g_unreadableShown = g_damagedShown = false;
}

bool CounterFileHeld() { return g_held; }

void SetAsideDamagedCounterFile(const char* bytes, size_t size) {
  if (!WriteCopy(kCounterDamagedFile, kCounterDamagedTempFile, bytes, size)) {
    HoldCounterFile();
    return;
  }
  g_held = false;
  Report(&g_damagedShown, kCounterDamagedText);
}
