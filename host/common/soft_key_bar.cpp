// The Today screen's soft-key bar, from the shell's menu bar.
#include "host/common/soft_key_bar.h"

#include "ce/shell.h"

namespace today {

bool CreateSoftKeyBar(HWND todayWindow) {
  SHMENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  bar.hwndParent = todayWindow;
  bar.dwFlags = SHCMBF_EMPTYBAR;
  return SHCreateMenuBar(&bar) != FALSE;
}

}  // namespace today
