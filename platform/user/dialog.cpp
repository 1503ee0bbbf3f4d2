// The dialog manager: dialogs made from templates, the dialog class with
// its default handling (what a FALSE answer of the dialog procedure leads
// to), the modal loop, keyboard navigation, and the calls on dialog items.
#include <algorithm>
#include <map>
#include <memory>

#include "ce/ui_host.h"
#include "user/dialog_internal.h"
#include "user/dialog_template.h"

namespace ce::user {
namespace {

// Builds a dialog and its controls from a parsed template, then routes messages, keys and focus
// until it ends. CreateFromTemplate hands the new state through g_pending to the class's window
// procedure, which files it in States() under the window handle. Messages go to the caller's
// dialog procedure first and to DefDlgProcW when it answers FALSE. EndDialog marks the state, and
// for a modal dialog DialogBoxIndirectParamW then collects the result and destroys the window.
// WM_NCDESTROY deletes the state, so look it up again after a call that can run dialog code.
constexpr WCHAR kDialogClass[] = u"#32770";
constexpr size_t kApiTemplateBound = 1u << 20;  // templates given without a size

struct DialogState {
  DLGPROC proc = nullptr;
  HFONT font = 0;          // made for the dialog, deleted with it
  bool ownsFont = true;
  // EndDialog hides a modeless dialog at once; a modal one stays up until DialogBoxIndirectParamW
  // destroys it.
  bool modal = false;
  bool ended = false;
  INT_PTR result = IDCANCEL;
  // Pixels for 4 horizontal and 8 vertical dialog units; BaseUnits sets them for the template's
  // point size.
  int baseX = 6, baseY = 12;
  // The direct child that had the focus when the dialog was deactivated. WM_SETFOCUS goes back to
  // it while it is still a window, else to the first tab stop.
  HWND lastFocus = 0;
  HWND titleBar = 0;
};

std::map<HWND, std::unique_ptr<DialogState>>& States() {
  static auto* states = new std::map<HWND, std::unique_ptr<DialogState>>;
  return *states;
}
DialogState* g_pending = nullptr;  // the state of the dialog being created
bool g_shift = false;              // SHIFT held (for shift-TAB)

DialogState* Find(HWND hwnd) {
  auto it = States().find(hwnd);
  return it == States().end() ? nullptr : it->second.get();
}

bool IsClass(HWND hwnd, std::u16string_view name) {
  WCHAR cls[32];
  return GetClassNameW(hwnd, cls, 32) && std::u16string_view(cls) == name;
}

// The child of `dlg` that holds `hwnd` (hwnd itself when it is one).
HWND DirectChild(HWND dlg, HWND hwnd) {
  // Climbs parent by parent until the next one up is dlg. A window without WS_CHILD ends the climb
  // with 0, and so does dlg itself, which is why callers compare with dlg separately.
  while (hwnd && GetParent(hwnd) != dlg) {
    if (!(DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_CHILD)) return 0;
    hwnd = GetParent(hwnd);
  }
  return hwnd;
}

bool IsTabStop(HWND c) {
  DWORD style = DWORD(GetWindowLongW(c, GWL_STYLE));
  // The control's own visibility: the dialog itself may not be shown yet.
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dlg) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c)) return c;
  return 0;
}

// Gives the focus to a control as the keyboard does: an edit's text is
// selected whole.
void FocusControl(HWND c) {
  if (!c) return;
  SetFocus(c);
  HWND target = c;
  // The text of a combo box sits in its inner edit field, so that is what gets selected. A
  // drop-down list has none, and the 0 skips the selection.
  if (IsClass(c, WC_COMBOBOXW)) target = ComboEditField(c);
  if (target && IsClass(target, WC_EDITW)) SendMessageW(target, EM_SETSEL, 0, -1);
}

// Rounds to the nearest, halves away from zero: 5 * 6 / 4 is (30 + 2) / 4 = 8, and -5 gives -8.
// The product is 64-bit, so it cannot overflow before the division.
int MulDiv(int v, int num, int den) { return int((int64_t(v) * num + (v >= 0 ? den / 2 : -den / 2)) / den); }

HWND CreateFromTemplate(HINSTANCE hinst, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  DialogTemplate t;
  if (!ParseDialogTemplate(tmpl, kApiTemplateBound, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureControlClasses();
  WNDCLASSW wc;
  if (!GetClassInfoW(0, kDialogClass, &wc)) {
    WNDCLASSW dc{};
    dc.style = CS_GLOBALCLASS;
    dc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // The dialog class: the dialog procedure first, then the defaults.
      if (m == WM_NCCREATE) {
        // The map takes ownership here. Clearing g_pending tells CreateFromTemplate that the state
        // was taken, and keeps a dialog created later from picking it up.
        if (g_pending) States()[h].reset(g_pending);
        g_pending = nullptr;
        return DefWindowProcW(h, m, w, l);
      }
      DialogState* st = Find(h);
      // WM_NCDESTROY bypasses the dialog procedure, so the state is deleted whatever that
      // procedure would answer.
      if (!st || !st->proc || m == WM_NCDESTROY) return DefDlgProcW(h, m, w, l);
      BOOL r = st->proc(h, m, w, l);
      if (!r) return DefDlgProcW(h, m, w, l);
      // For these three the procedure's return value is the answer itself. For other messages TRUE
      // only means handled, and the result is read from DWL_MSGRESULT, unless the procedure has
      // destroyed the window.
      switch (m) {
        case WM_INITDIALOG:
        case WM_CTLCOLORSTATIC:
        case WM_GETDLGCODE:
          return r;
        default:
          return IsWindow(h) ? GetWindowLongW(h, DWL_MSGRESULT) : 0;
      }
    };
    dc.cbWndExtra = 16;  // DWL_MSGRESULT, DWL_DLGPROC (unused: procedures are 64-bit), DWL_USER
    dc.lpszClassName = kDialogClass;
    RegisterClassW(&dc);
  }
  auto st = std::make_unique<DialogState>();
  st->proc = proc;
  st->modal = modal;
  look::BaseUnits(t.pointSize, &st->baseX, &st->baseY);
  st->font = look::CreateDialogFont(t.pointSize);
  int w = MulDiv(t.cx, st->baseX, 4), h = MulDiv(t.cy, st->baseY, 8);
  int sw = ce::sim::ScreenWidth(), sh = ce::sim::ScreenHeight();
  int top = look::TitleBarHeight();
  int x = std::max(0, (sw - w) / 2);
  // Centres the dialog between title bar and soft-key bar. With a screen height of 320, both bars
  // 26 and h 100, y is 26 + (320 - 26 - 26 - 100) / 2 = 110. A dialog that is too tall starts
  // right below the title bar.
  int y = std::max(top, top + (sh - top - look::SoftKeyBarHeight() - h) / 2);
  // WS_VISIBLE is removed so that nothing shows until the controls exist and WM_INITDIALOG has
  // run.
  DWORD style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  DialogState* raw = st.release();
  // From here the state belongs to whoever clears g_pending: the window procedure at WM_NCCREATE,
  // or the failure branch below.
  g_pending = raw;
  HWND dlg = CreateWindowExW(t.exStyle, kDialogClass, t.title.c_str(), style, x, y, w, h, owner, 0, hinst, nullptr);
  if (g_pending == raw) {
    // The window never reached WM_NCCREATE.
    g_pending = nullptr;
    if (raw->font) DeleteObject(raw->font);
    delete raw;
    return 0;
  }
  if (!dlg) return 0;
  DialogState* ds = Find(dlg);
  SendMessageW(dlg, WM_SETFONT, WPARAM(ds->font), FALSE);
  for (const TemplateItem& item : t.items) {
    // Whatever the template says, an item is made as a child window, as the focus and tab code
    // walks the dialog's children.
    DWORD cs = (item.style | WS_CHILD) & ~WS_POPUP;
    HWND c = CreateWindowExW(item.exStyle, item.className.c_str(), item.title.c_str(), cs, MulDiv(item.x, ds->baseX, 4),
                             MulDiv(item.y, ds->baseY, 8), MulDiv(item.cx, ds->baseX, 4),
                             MulDiv(item.cy, ds->baseY, 8), dlg, HMENU(uint32_t(item.id)), hinst, nullptr);
    if (!c) {
      // A control that cannot be made fails the dialog, as on Win32.
      DestroyWindow(dlg);
      return 0;
    }
    SendMessageW(c, WM_SETFONT, WPARAM(ds->font), FALSE);
  }
  ds->titleBar = CreateTitleBar(dlg);
  // Listed before WM_INITDIALOG, so a dialog opened by that handler comes after this one and the
  // order stays innermost last.
  OpenDialogs().push_back(dlg);
  HWND first = FirstTabStop(dlg);
  // TRUE asks for the default focus. The first tab stop is searched again because the handler may
  // have hidden or disabled the earlier one, or destroyed the dialog.
  if (SendMessageW(dlg, WM_INITDIALOG, WPARAM(first), param) && IsWindow(dlg)) FocusControl(FirstTabStop(dlg));
  if (!IsWindow(dlg)) return 0;
  ds = Find(dlg);
  // A dialog that was already ended in WM_INITDIALOG is never shown here.
  if (ds && !ds->ended) {
    ShowWindow(dlg, SW_SHOW);
    if (ds->titleBar && IsWindow(ds->titleBar)) ShowWindow(ds->titleBar, SW_SHOW);
    SendMessageW(dlg, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    // An active dialog has the keyboard: when its procedure placed the
    // focus nowhere inside it, the dialog takes it (and hands it to its
    // first tab stop), so Tab, Enter and Escape reach it.
    if (IsWindow(dlg) && !DirectChild(dlg, GetFocus()) && GetFocus() != dlg) SetFocus(dlg);
  }
  return dlg;
}

}  // namespace

// Drops the handles of destroyed windows on each call, so closing a dialog needs no removal step.
// Don't keep iterators into the list across another call.
std::vector<HWND>& OpenDialogs() {
  static auto* open = new std::vector<HWND>;
  std::erase_if(*open, [](HWND h) { return !IsWindow(h); });
  return *open;
}

HWND DialogTitleBar(HWND dialog) {
  DialogState* st = Find(dialog);
  return st && IsWindow(st->titleBar) ? st->titleBar : 0;
}

void SetDialogTitleBar(HWND dialog, HWND titleBar) {
  if (DialogState* st = Find(dialog)) st->titleBar = titleBar;
}

}  // namespace ce::user

using namespace ce::user;

INT_PTR DialogBoxIndirectParamW(HINSTANCE hinst, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  // Taken before creation, which moves the focus into the dialog.
  HWND focusBefore = GetFocus();
  HWND dlg = CreateFromTemplate(hinst, tmpl, owner, proc, param, true);
  if (!dlg) return -1;
  // An owner that was already disabled, for instance by an outer modal dialog, is left alone here
  // and stays disabled afterwards.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // Looks the state up by handle each time, since the dialog may be destroyed inside the loop; a
  // missing state ends it too.
  auto done = [dlg] {
    DialogState* st = Find(dlg);
    return !st || st->ended;
  };
  RunModalLoop(done, [dlg](MSG& m) { return IsDialogMessageW(dlg, &m) != 0; });
  // Stays IDCANCEL when the loop stopped without EndDialog, as on WM_QUIT or when the window was
  // destroyed.
  INT_PTR result = IDCANCEL;
  if (DialogState* st = Find(dlg)) {
    if (st->ended) result = st->result;
    SendMessageW(dlg, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  }
  // The owner is enabled before the dialog goes and the focus is restored, because a disabled
  // window cannot take the focus.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  RestoreFocusAfterModal(focusBefore, owner);
  return result;
}

HWND CreateDialogIndirectParamW(HINSTANCE hinst, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  HWND dlg = CreateFromTemplate(hinst, tmpl, owner, proc, param, false);
  if (dlg) {
    if (DialogState* st = Find(dlg); st && st->ended) ShowWindow(dlg, SW_HIDE);
  }
  return dlg;
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  DialogState* st = Find(dlg);
  if (!st) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  st->ended = true;
  st->result = result;
  if (!st->modal) ShowWindow(dlg, SW_HIDE);
  // The modal loop may be waiting for a message and would not notice the mark without being woken.
  NotifyLoopChanged();
  return TRUE;
}

LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* st = Find(dlg);
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(dlg, &rc);
      look::Fill(HDC(wParam), rc, look::kWindow);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dlg, &ps);
      if (dc) {
        look::Fill(dc, ps.rcPaint, look::kWindow);
        if (DWORD(GetWindowLongW(dlg, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE) {
          RECT rc;
          GetClientRect(dlg, &rc);
          look::Frame(dc, rc, look::kShadow);
        }
      }
      EndPaint(dlg, &ps);
      return 0;
    }
    case WM_CLOSE:
      // Closing becomes a Cancel command, so the dialog procedure needs one cancel path. It is
      // posted, so it runs after WM_CLOSE has returned.
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return 0;
    case WM_SETFONT:
      return 0;  // the manager keeps the font it made
    case WM_GETFONT:
      return st ? LRESULT(st->font) : 0;
    case WM_SETFOCUS:
      if (st) FocusControl(st->lastFocus && IsWindow(st->lastFocus) ? st->lastFocus : FirstTabStop(dlg));
      return 0;
    case WM_ACTIVATE:
      if (st && LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && DirectChild(dlg, f)) st->lastFocus = DirectChild(dlg, f);
      }
      return 0;
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the control's handle; otherwise it is a direction, nonzero for
      // the previous tab stop.
      HWND target = lParam ? HWND(wParam) : GetNextDlgTabItem(dlg, GetFocus(), wParam ? TRUE : FALSE);
      FocusControl(target);
      return 0;
    }
    case DM_GETDEFID:
      return MAKELONG(IDOK, 0x534B);  // DC_HASDEFID
    case WM_NCDESTROY:
      if (st) {
        if (st->font && st->ownsFont) DeleteObject(st->font);
        States().erase(dlg);
      }
      return 0;
    default:
      return DefWindowProcW(dlg, msg, wParam, lParam);
  }
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  if (children.empty()) return 0;
  HWND from = DirectChild(dlg, ctl);
  auto it = std::find(children.begin(), children.end(), from);
  size_t n = children.size();
  // When ctl is not inside the dialog, the start is chosen so that the first step lands on an end:
  // with 4 children, forward goes from 3 to 0 and backward from 0 to 3.
  size_t start = it == children.end() ? (previous ? 0 : n - 1) : size_t(it - children.begin());
  // Running k up to n tests the starting control last, so a lone tab stop finds itself. With no
  // tab stop at all the result is the child it started from, or 0.
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if (IsTabStop(children[i])) return children[i];
  }
  return from;
}

BOOL IsDialogMessageW(HWND dlg, MSG* m) {
  if (!m || !IsWindow(dlg)) return FALSE;
  // SHIFT is tracked before the test for the dialog's own windows, so a press or release that went
  // to another window still counts.
  if (m->message == WM_KEYDOWN && m->wParam == VK_SHIFT) g_shift = true;
  if (m->message == WM_KEYUP && m->wParam == VK_SHIFT) g_shift = false;
  if (m->hwnd != dlg && !DirectChild(dlg, m->hwnd)) return FALSE;
  // The Tab key was already handled at WM_KEYDOWN; its character is swallowed so that it does not
  // end up in an edit.
  if (m->message == WM_CHAR && m->wParam == VK_TAB) return TRUE;
  if (m->message != WM_KEYDOWN) return FALSE;
  HWND focus = GetFocus();
  HWND ctl = focus ? DirectChild(dlg, focus) : 0;
  bool comboDropped = ctl && IsClass(ctl, WC_COMBOBOXW) && SendMessageW(ctl, CB_GETDROPPEDSTATE, 0, 0);
  switch (m->wParam) {
    case VK_TAB:
      FocusControl(GetNextDlgTabItem(dlg, focus, g_shift ? TRUE : FALSE));
      return TRUE;
    case VK_RETURN: {
      // An open list gets Enter and Escape itself, instead of the dialog being accepted or
      // cancelled.
      if (comboDropped) return FALSE;
      if (ctl && IsClass(ctl, WC_EDITW)) {
        DWORD es = DWORD(GetWindowLongW(ctl, GWL_STYLE));
        if ((es & ES_MULTILINE) && (es & ES_WANTRETURN)) return FALSE;
      }
      if (ctl && IsClass(ctl, WC_BUTTONW)) {
        UINT kind = DWORD(GetWindowLongW(ctl, GWL_STYLE)) & BS_TYPEMASK;
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
          SendMessageW(ctl, BM_CLICK, 0, 0);
          return TRUE;
        }
      }
      // Asked by message, so a dialog procedure can name another default button; the fallback is
      // IDOK.
      WORD id = LOWORD(SendMessageW(dlg, DM_GETDEFID, 0, 0));
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id)));
      return TRUE;
    }
    case VK_ESCAPE:
      if (comboDropped) return FALSE;
      // A dialog with a soft-key bar is cancelled by its right key.
      if (UINT back = RightSoftKeyCommand(dlg)) {
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(back, 0), 0);
        return TRUE;
      }
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dlg, IDCANCEL)));
      return TRUE;
    default:
      return FALSE;
  }
}

// Converts dialog units to pixels in place. With base units 6 x 12, left 4 becomes 6 and bottom 16
// becomes 24.
BOOL MapDialogRect(HWND dlg, RECT* r) {
  DialogState* st = Find(dlg);
  if (!st || !r) return FALSE;
  r->left = MulDiv(r->left, st->baseX, 4);
  r->right = MulDiv(r->right, st->baseX, 4);
  r->top = MulDiv(r->top, st->baseY, 8);
  r->bottom = MulDiv(r->bottom, st->baseY, 8);
  return TRUE;
}

BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  return SetWindowTextW(c, text);
}

UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR buffer, int max) {
  // Leaves the caller an empty string even when the control does not exist.
  if (buffer && max > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  if (!c) return 0;
  return UINT(std::max(0, GetWindowTextW(c, buffer, max)));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  char16_t buf[16];
  int n = 0;
  uint64_t v = value;
  bool neg = isSigned && int32_t(value) < 0;
  // Widened to 64 bits before negating, so that -2147483648 has a positive counterpart. The digits
  // come out lowest first and are reversed below.
  if (neg) v = uint64_t(-int64_t(int32_t(value)));
  do {
    buf[n++] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v);
  std::u16string text = neg ? u"-" : u"";
  while (n) text.push_back(buf[--n]);
  return SetDlgItemTextW(dlg, id, text.c_str());
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextW(dlg, id, buf, 64);
  std::u16string_view s(buf);
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool neg = false;
  if (isSigned && i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  size_t digits = 0;
  uint64_t v = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
    v = v * 10 + uint64_t(s[i++] - u'0');
    // Checked after each digit, so v cannot overflow its 64 bits however long the number is.
    if (v > 0xFFFFFFFFull) return 0;
    ++digits;
  }
  while (i < s.size() && s[i] == u' ') ++i;
  // Spaces may surround the number, but anything else, or no digit at all, fails: 0 with
  // *translated left FALSE, which tells it from a real 0.
  if (!digits || i != s.size()) return 0;
  // The negative range reaches one further: -2147483648 passes, 2147483648 does not.
  if (isSigned && (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return neg ? UINT(0u - uint32_t(v)) : UINT(v);
}

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}
