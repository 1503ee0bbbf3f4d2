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

void FlipView(MeterStateRecord& rec, HWND window) {
  rec.AltView = rec.AltView == 0 ? 1 : 0;
  Repaint(window);
}

// Runs the dialog of template `id` modally from its resource in memory; a
// template that cannot be found or loaded opens nothing.
void RunDialog(MeterStateRecord& rec, int id) {
  DLGPROC procedure = DialogProcedureFor(id);
  if (procedure == nullptr) return;
  HRSRC found = FindResourceW(rec.Instance, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (found == 0) return;
  HGLOBAL loaded = LoadResource(rec.Instance, found);
  if (loaded == 0) return;
  const void* dialogTemplate = LockResource(loaded);
  if (dialogTemplate == nullptr) return;
  DialogBoxIndirectParamW(rec.Instance, static_cast<const DLGTEMPLATE*>(dialogTemplate), 0, procedure, LPARAM(&rec));
}

}  // namespace

LRESULT OnTap(MeterStateRecord& rec, HWND window, WPARAM /*keys*/, LPARAM point) {
  int x = int(uint32_t(point) & 0xFFFF);
  int y = int((uint32_t(point) >> 16) & 0xFFFF);

  SHRGINFO gesture = {};
  gesture.cbSize = sizeof(gesture);
  gesture.hwndClient = window;
  gesture.ptDown.x = x;
  gesture.ptDown.y = y;
  gesture.dwFlags = SHRG_RETURNCMD;
  if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
    ShowMainMenu(rec, window, x, y);
    return 0;
  }

  int32_t s = rec.Scale;
  if (x < 25 * s) {
    ToggleConnection(rec);
  } else if (x > 221 * s) {
    ClearExceededLimit(rec);
    Repaint(window);
  } else {
    FlipView(rec, window);
  }
  return 0;
}

LRESULT OnAction(MeterStateRecord& rec, HWND window) {
  switch (rec.action) {
    case 1:
      ToggleConnection(rec);
      break;
    case 2:
      ShowMainMenu(rec, window, 120 * rec.Scale, ItemHeight(rec));
      break;
    case 3:
      FlipView(rec, window);
      break;
    default:
      break;
  }
  return 0;
}

void ShowMainMenu(MeterStateRecord& rec, HWND window, int x, int y) {
  HMENU menu = LoadMenuW(rec.Instance, MAKEINTRESOURCEW(IDR_MAINMENU));
  if (menu == 0) return;
  // The first item names what choosing it does: it hangs up while a session
  // is accounted, a request is pending, or a connect worker still waits.
  if (rec.Connected == 1 || rec.ConnectPending.load(std::memory_order_relaxed) != 0 ||
      ConnectWorkerRunning())
    ModifyMenuW(menu, IDM_CONNECT, MF_BYCOMMAND | MF_STRING, IDM_CONNECT, u"DISCONNECT");
  RECT place;
  GetWindowRect(window, &place);
  TrackPopupMenuEx(GetSubMenu(menu, 0), 0, place.left + x, place.top + y, window, nullptr);
  DestroyMenu(menu);
}

void OnCommand(MeterStateRecord& rec, HWND window, int command, LPARAM /*lParam*/) {
  switch (command) {
    case IDM_CONNECT:
      ToggleConnection(rec);
      return;
    case IDM_CHANGEVIEW:
      rec.AltView = rec.AltView == 0 ? 1 : 0;
      break;
    case IDM_TARIFF:
      RunDialog(rec, IDD_TARIFF);
      break;
    case IDM_SETTINGS:
      RunDialog(rec, IDD_SETTINGS);
      break;
    case IDM_CUSTOMVIEW:
      RunDialog(rec, IDD_CUSTOMVIEW);
      break;
    case IDM_LIMITS:
      RunDialog(rec, IDD_LIMITS);
      break;
    case IDM_ABOUT:
      RunDialog(rec, IDD_ABOUT);
      return;
    case IDM_CLEARSTAT:
      ClearStatistics(rec);
      break;
    default:
      break;
  }
  Repaint(window);
}

void ClearStatistics(MeterStateRecord& rec) {
  rec.SessionCost = 0;
  rec.SessionIn = 0;
  rec.SessionOut = 0;
  rec.RoundSurplus = 0;
  rec.InSurplus = 0;
  rec.DayIn = rec.DayOut = rec.DayDur = rec.DayCost = 0;
  rec.MonthIn = rec.MonthOut = rec.MonthDur = rec.MonthCost = 0;
  rec.TotalIn = rec.TotalOut = rec.TotalDur = rec.TotalCost = 0;
  ReleaseCounterFile();  // the user chose to replace whatever the file held
  SaveCounters(rec);
  if (MessageBoxW(0, u"Delete logfile ?", u"Norvane", MB_YESNO) == IDYES) DeleteFileW(rec.logpath);
}
