// Local time and the millisecond counter, as the device configuration keeps
// them (a virtual clock on the simulated device, the system's on the real one).
#include "ce/time.h"
#include "runtime/device_config.h"

void GetLocalTime(SYSTEMTIME* lpSystemTime) {
  if (lpSystemTime) ce::config::Config().LocalTime(lpSystemTime);
}

DWORD GetTickCount() { return DWORD(ce::config::Config().NowMs()); }
