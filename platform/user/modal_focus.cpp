// The keyboard after a modal loop: a dialog, menu or message box that
// closes must not leave the keys with no window, so the focus goes back
// where it was.
#include "ce/user.h"
#include "user/dialog_internal.h"

namespace ce::user {
namespace {

bool CanTakeFocus(HWND hwnd) { return hwnd && IsWindow(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

HWND TopLevelOf(HWND hwnd) {
  while (hwnd && (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_CHILD)) hwnd = GetParent(hwnd);
  return hwnd;
}

}  // namespace

void RestoreFocusAfterModal(HWND before, HWND owner) {
  if (CanTakeFocus(GetFocus())) return;
  if (CanTakeFocus(before)) {
    SetFocus(before);
    return;
  }
  HWND top = TopLevelOf(owner);
  if (CanTakeFocus(top)) SetFocus(top);
}

}  // namespace ce::user
