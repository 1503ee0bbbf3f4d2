// The counter file's hold and its damaged copy (see counter_file_guard.h).
// Both run on the user-interface thread only, as the counter file does.
#include "core/counter_file_guard.h"

#include "ce/files.h"
#include "ce/msgbox.h"
#include "core/counters.h"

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

// Copies the file at `from` to the temporary, makes it durable and renames
// it over `to`; false (and no temporary left) on any failure.
bool CopyDurably(LPCWSTR from, LPCWSTR to, LPCWSTR temp) {
  HANDLE in = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (in == INVALID_HANDLE_VALUE) return false;
  HANDLE out = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    char chunk[4096];
    DWORD got = 0, written = 0;
    if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    if (!WriteFile(out, chunk, got, &written, nullptr)) ok = false;
  }
  CloseHandle(in);
  ok = FlushFileBuffers(out) && ok;
  ok = CloseHandle(out) && ok;
  if (ok && MoveFileExW(temp, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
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

void SetAsideDamagedCounterFile() {
  if (!CopyDurably(kCounterFile, kCounterDamagedFile, kCounterDamagedTempFile)) {
    HoldCounterFile();
    return;
  }
  g_held = false;
  Report(&g_damagedShown, kCounterDamagedText);
}
