// Taps, the action key and the main menu.
#include "today/taps.h"

#include "accounting/limits.h"
#include "ce/files.h"
#include "ce/menu.h"
#include "ce/msgbox.h"
#include "ce/resource.h"
#include "ce/shell.h"
#include "ce/user.h"
#include "core/counter_file_guard.h"
#include "core/counters.h"
#include "core/meter_state.h"
#include "dialogs/dialogs.h"
#include "resources/resource.h"
#include "connection/control.h"
#include "today/item.h"

namespace {

// Carries out what the user asks of the item by stylus, action key or menu. A tap is first offered
// to the gesture recognizer and then judged by its horizontal position; the action key follows a
// setting; menu choices come back through the window procedure as commands. All three routes can
// toggle the connection or flip the view, and they work on the shared MeterState. Changes show
// only once the window is invalidated, which is why most paths end in a repaint.
void Repaint(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void FlipView(HWND window) {
  MeterState.AltView = MeterState.AltView == 0 ? 1 : 0;
  Repaint(window);
}

// Runs the dialog of template `id` modally from its resource in memory; a
// template that cannot be found or loaded opens nothing.
void RunDialog(int id) {
  DLGPROC procedure = DialogProcedureFor(id);
  if (procedure == nullptr) return;
  HRSRC found = FindResourceW(MeterState.Instance, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (found == 0) return;
  HGLOBAL loaded = LoadResource(MeterState.Instance, found);
  if (loaded == 0) return;
  const void* dialogTemplate = LockResource(loaded);
  if (dialogTemplate == nullptr) return;
  // Returns only after the dialog has closed, so the repaint in OnCommand already sees what the
  // dialog changed.
  DialogBoxIndirectParamW(MeterState.Instance, static_cast<const DLGTEMPLATE*>(dialogTemplate), 0, procedure, 0);
}

}  // namespace

LRESULT OnTap(HWND window, WPARAM /*keys*/, LPARAM point) {
  // The halves are taken unsigned: 0x00100020 gives x 32 and y 16, and an x of 0xFFFF is 65535,
  // which falls in the right-hand zone, not the left.
  int x = int(uint32_t(point) & 0xFFFF);
  int y = int((uint32_t(point) >> 16) & 0xFFFF);

  SHRGINFO gesture = {};
  gesture.cbSize = sizeof(gesture);
  gesture.hwndClient = window;
  gesture.ptDown.x = x;
  gesture.ptDown.y = y;
  // With this flag the recognizer returns GN_CONTEXTMENU for a tap and hold instead of notifying
  // the window, so the menu is opened here and the tap does nothing else.
  gesture.dwFlags = SHRG_RETURNCMD;
  if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
    ShowMainMenu(window, x, y);
    return 0;
  }

  int32_t s = MeterState.Scale;
  // At scale 1, x 0 to 24 toggles the connection, 25 to 221 flips the view and 222 upward clears
  // the limit. At scale 2 the bounds are 50 and 442.
  if (x < 25 * s) {
    ToggleConnection();
  } else if (x > 221 * s) {
    ClearExceededLimit();
    Repaint(window);
  } else {
    FlipView(window);
  }
  return 0;
}

LRESULT OnAction(HWND window) {
  switch (MeterState.action) {
    case 1:
      ToggleConnection();
      break;
    case 2:
      // A key press has no point, so the menu is placed at a fixed x and at the item's bottom
      // edge.
      ShowMainMenu(window, 120 * MeterState.Scale, ItemHeight());
      break;
    case 3:
      FlipView(window);
      break;
    default:
      break;
  }
  return 0;
}

void ShowMainMenu(HWND window, int x, int y) {
  HMENU menu = LoadMenuW(MeterState.Instance, MAKEINTRESOURCEW(IDR_MAINMENU));
  if (menu == 0) return;
  // The first item names what choosing it does: it hangs up while a session
  // is accounted, a request is pending, or a connect worker still waits.
  if (MeterState.Connected == 1 || MeterState.ConnectPending.load(std::memory_order_relaxed) != 0 ||
      ConnectWorkerRunning())
    ModifyMenuW(menu, IDM_CONNECT, MF_BYCOMMAND | MF_STRING, IDM_CONNECT, u"DISCONNECT");
  RECT place;
  GetWindowRect(window, &place);
  // The menu wants screen coordinates, hence the window's corner is added. Without a
  // return-command flag the choice reaches the window as WM_COMMAND and ends in OnCommand.
  TrackPopupMenuEx(GetSubMenu(menu, 0), 0, place.left + x, place.top + y, window, nullptr);
  // A menu loaded by hand belongs to no window, so it must be freed here; its submenus go with it.
  DestroyMenu(menu);
}

void OnCommand(HWND window, int command, LPARAM /*lParam*/) {
  switch (command) {
    case IDM_CONNECT:
      ToggleConnection();
      return;
    case IDM_CHANGEVIEW:
      // Flips without FlipView because the shared repaint at the end follows anyway.
      MeterState.AltView = MeterState.AltView == 0 ? 1 : 0;
      break;
    case IDM_TARIFF:
      RunDialog(IDD_TARIFF);
      break;
    case IDM_SETTINGS:
      RunDialog(IDD_SETTINGS);
      break;
    case IDM_CUSTOMVIEW:
      RunDialog(IDD_CUSTOMVIEW);
      break;
    case IDM_LIMITS:
      RunDialog(IDD_LIMITS);
      break;
    case IDM_ABOUT:
      RunDialog(IDD_ABOUT);
      return;
    case IDM_CLEARSTAT:
      ClearStatistics();
      break;
    default:
      break;
  }
  Repaint(window);
}

void ClearStatistics() {
  MeterState.SessionCost = 0;
  MeterState.SessionIn = 0;
  MeterState.SessionOut = 0;
  MeterState.RoundSurplus = 0;
  MeterState.InSurplus = 0;
  MeterState.DayIn = MeterState.DayOut = MeterState.DayDur = MeterState.DayCost = 0;
  MeterState.MonthIn = MeterState.MonthOut = MeterState.MonthDur = MeterState.MonthCost = 0;
  MeterState.TotalIn = MeterState.TotalOut = MeterState.TotalDur = MeterState.TotalCost = 0;
  ReleaseCounterFile();  // the user chose to replace whatever the file held
  // Saved before the question below, so the cleared counters are written whatever the answer. Only
  // Yes touches the log.
  SaveCounters();
  if (MessageBoxW(0, u"Delete logfile ?", u"Norvane", MB_YESNO) == IDYES) DeleteFileW(MeterState.logpath);
}
