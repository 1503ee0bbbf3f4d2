// The item window and its procedure: every window and host message turned
// into the call of the part of the item that handles it.
#include "today/item.h"

#include "accounting/tick.h"
#include "ce/gdi.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "core/settings.h"
#include "display/paint.h"
#include "resources/resource.h"
#include "today/taps.h"

// Runs the item's window from library load to unload and routes its messages. Attaching stores the
// instance, scale and icons in MeterState; creating the item then registers the class, loads the
// settings and opens the window. From there the window procedure hands painting, ticks, taps,
// commands and the action key to their handlers, and TimerRunning records whether the item timer
// is set. Detaching drops the class and the icons.
const WCHAR kItemClassName[] = u"TodayWindowClassToToNorvane";

int32_t ItemHeight() { return MeterState.fstop + 10 * MeterState.Scale; }

namespace {
HICON LoadItemIcon(HINSTANCE instance, int id) {
  int size = 16 * MeterState.Scale;
  return HICON(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

void AttachLibrary(HINSTANCE instance) {
  MeterState.Instance = instance;
  // A 320 pixel wide screen keeps scale 1, a 480 pixel one gets 2. This must be set before the
  // icons load, since their size is 16 * Scale.
  MeterState.Scale = GetSystemMetrics(SM_CXSCREEN) > 320 ? 2 : 1;
  MeterState.IconOffline = LoadItemIcon(instance, IDI_OFFLINE);
  MeterState.IconOnline = LoadItemIcon(instance, IDI_ONLINE);
  MeterState.IconAlarm = LoadItemIcon(instance, IDI_ALARM);
}

void DetachLibrary(HINSTANCE instance) {
  // The class points at ItemWndProc in this library, so it must not stay registered once the code
  // is unloaded.
  UnregisterClassW(kItemClassName, instance);
  DestroyIcon(MeterState.IconOffline);
  DestroyIcon(MeterState.IconOnline);
  DestroyIcon(MeterState.IconAlarm);
  MeterState.IconOffline = MeterState.IconOnline = MeterState.IconAlarm = 0;
}

ATOM RegisterItemClass(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ItemWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kItemClassName;
  // RegisterClassW fails for a name that is already registered, so a leftover class is removed
  // first. With none registered this call just fails, and the result is ignored.
  UnregisterClassW(kItemClassName, instance);
  return RegisterClassW(&wc);
}

HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  if (item == nullptr || item->fEnabled == 0) return 0;
  RegisterItemClass(MeterState.Instance);
  // Must precede the window: CreateWindowExW sends WM_CREATE before it returns, and both the timer
  // interval set there and the height passed below come from MeterState.
  LoadSettings();
  HWND window = CreateWindowExW(0, kItemClassName, kItemClassName, WS_CHILD | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), ItemHeight(), parent, 0, MeterState.Instance,
                                nullptr);
  if (window) ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

LRESULT ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (!MeterState.TimerRunning) {
        SetTimer(window, kItemTimer, ItemTimerInterval(false), nullptr);
        MeterState.TimerRunning = 1;
      }
      // Any result but -1 lets the creation go on.
      return 1;
    case WM_DESTROY:
      if (MeterState.TimerRunning) {
        KillTimer(window, kItemTimer);
        MeterState.TimerRunning = 0;
      }
      break;
    case WM_PAINT:
      return PaintItem(window, MeterState.Selected);
    case WM_COMMAND:
      // The low word is the command id; the high word carries a notification code and is cut off.
      OnCommand(window, int(wParam & 0xFFFF), lParam);
      break;
    case WM_TIMER:
      return OnTick(window, wParam, lParam);
    case WM_LBUTTONDOWN:
      return OnTap(window, wParam, lParam);
    case WM_TODAYCUSTOM_CLEARCACHE:
      LoadSettings();
      // A running timer keeps its present interval here; only a stopped one is started, at the
      // active pace if a session is connected.
      if (!MeterState.TimerRunning) {
        SetTimer(window, kItemTimer, ItemTimerInterval(MeterState.Connected == 1), nullptr);
        MeterState.TimerRunning = 1;
      }
      break;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE: {
      TODAYLISTITEM* item = reinterpret_cast<TODAYLISTITEM*>(wParam);
      // The height is filled in only while the host's entry has none. TRUE reports a change, so
      // later queries with cyp set answer FALSE.
      if (item == nullptr || item->cyp != 0) return FALSE;
      item->cyp = DWORD(ItemHeight());
      return TRUE;
    }
    case WM_TODAYCUSTOM_RECEIVEDSELECTION:
      MeterState.Selected = 1;
      return 1;
    case WM_TODAYCUSTOM_LOSTSELECTION:
      MeterState.Selected = 0;
      break;
    case WM_TODAYCUSTOM_ACTION:
      return OnAction(window);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
