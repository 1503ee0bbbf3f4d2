// Failing counter saves: one notice when they start failing, one when a
// save lands again, and the reason in the lock file meanwhile.
#include "host/common/save_report.h"

#include <cstdio>

#include "ce/device.h"
#include "ce/time.h"
#include "core/counters.h"
#include "host/common/host_notice.h"
#include "host/common/instance_lock.h"

namespace today {
namespace {

bool g_failing = false;  // the saving thread's (the item's UI thread)

}  // namespace

std::string SaveErrorText(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_ACCESS_DENIED: return "writing is not allowed";
    case ERROR_PATH_NOT_FOUND: case ERROR_FILE_NOT_FOUND: return "the folder is missing";
    case ERROR_WRITE_FAULT: return "the disk reported a write error";
    default: return "error " + std::to_string(error);
  }
}

void OnCounterSaveStep(DWORD error) {
  if (error == ERROR_SUCCESS) {
    if (!g_failing) return;
    g_failing = false;
    NoteInLockFile("");
    std::fprintf(stderr, "norvane-today: the counters are saved again\n");
    return;
  }
  if (g_failing) return;  // said once until a save lands
  g_failing = true;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char when[48];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::string reason = SaveErrorText(error);
  NoteInLockFile(std::string("counter save failing since ") + when + ": " + reason);
  std::string text = "cannot save the counters (" + reason +
                     "): what is counted is kept and saved as soon as a save succeeds";
  std::fprintf(stderr, "norvane-today: %s\n", text.c_str());
  PostNoticeBox(text);
}

void WatchCounterSaves(bool on) {
  g_failing = false;
  ce::device::WatchSaveOutcome(kCounterFile, kCounterTempFile, on ? OnCounterSaveStep : nullptr);
}

}  // namespace today
