// Message boxes: a modal box with a caption, an icon, the text on as many
// lines as it needs and its buttons, run in a nested loop that keeps every
// window's messages and timers going. The device configuration presents
// and answers each box (runtime/device_config.h) with the ways of
// user/box_ways.h, and records the calls where it keeps records. On the
// simulated device every call is recorded and the
// answer comes from the script: with a script running the box opens and
// takes a queued answer when its loop is idle (or the tap that
// AnswerMessageBox makes); without one (unit tests) it answers at once from
// the queue, else with the default answer (IDNO for Yes/No, IDCANCEL for
// OK/Cancel, IDOK for OK). The real device shows the box when its host has
// said that someone can answer (SetInteractiveInput), else it prints the box
// to standard error and gives the default answer; it records nothing.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <utility>
#include <mutex>

#include "ce/device.h"
#include "ce/msgbox.h"
#include "ce/ui_host.h"
#include "kernel/utf.h"
#include "runtime/device_config.h"
#include "runtime/scheduler.h"
#include "user/box_ways.h"
#include "user/dialog_internal.h"
#include "user/wm.h"

namespace {

constexpr WCHAR kBoxClass[] = u"CeMessageBox";

std::mutex g_mutex;
std::vector<ce::sim::MessageBoxCall> g_calls;
uint64_t g_clears = 0;  // bumped by every clear, so an open box knows its record went
std::deque<int> g_answers;

int DefaultAnswer(UINT type) {
  switch (type & 0xF) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

std::function<void()> g_whileOpen;

std::function<void()> TakeWhileOpen() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::exchange(g_whileOpen, nullptr);
}

bool TakeQueued(int* answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_answers.empty()) return false;
  *answer = g_answers.front();
  g_answers.pop_front();
  return true;
}

struct BoxState {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  HFONT font = 0;
  HFONT bold = 0;
  int answer = 0;  // 0 while open
  RECT textRect{};
};

BoxState* StateOf(HWND hwnd) { return reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, 0)); }

HWND g_open = 0;  // the box on the screen (the innermost one)

int CaptionHeight() { return 20 * ce::user::look::Scale(); }
int IconSize() { return 24 * ce::user::look::Scale(); }
int ButtonHeight() { return 22 * ce::user::look::Scale(); }
int ButtonWidth() { return 56 * ce::user::look::Scale(); }

void DrawIcon(HDC dc, UINT type, const RECT& r, HFONT font) {
  using namespace ce::user;
  COLORREF color;
  const char16_t* mark;
  switch (type & 0xF0) {
    case MB_ICONHAND: color = RGB(200, 0, 0); mark = u"x"; break;
    case MB_ICONEXCLAMATION: color = RGB(230, 170, 0); mark = u"!"; break;
    case MB_ICONQUESTION: color = RGB(0, 90, 200); mark = u"?"; break;
    case MB_ICONASTERISK: color = RGB(0, 90, 200); mark = u"i"; break;
    default: return;
  }
  look::Fill(dc, r, color);
  look::Frame(dc, r, look::kBorder);
  look::Text(dc, font, mark, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER, look::kHighlightText);
}

void Paint(HWND hwnd, BoxState* st) {
  using namespace ce::user;
  look::ClientPaint paint(hwnd);
  if (!paint.dc) return;
  HDC dc = paint.dc;
  RECT rc = paint.rc;
  int s = look::Scale();
  look::Fill(dc, rc, look::kWindow);
  RECT cap{rc.left, rc.top, rc.right, rc.top + CaptionHeight()};
  look::DrawCaption(dc, cap, st->bold, st->caption, cap.right - 6 * s);
  if (st->type & 0xF0) {
    int y = cap.bottom + 8 * s;
    DrawIcon(dc, st->type, RECT{rc.left + 8 * s, y, rc.left + 8 * s + IconSize(), y + IconSize()}, st->bold);
  }
  look::Text(dc, st->font, st->text, st->textRect, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT, look::kText);
  look::Frame(dc, rc, look::kBorder);
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxState* st = StateOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (st) Paint(hwnd, st);
      return 0;
    case WM_COMMAND:
      if (st && HIWORD(wParam) == BN_CLICKED && !st->answer) {
        int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) st->answer = id;
        ce::user::NotifyLoopChanged();
      }
      return 0;
    case WM_CLOSE:
      if (st && !st->answer && ((st->type & 0xF) == MB_OK || (st->type & 0xF) == MB_OKCANCEL))
        st->answer = (st->type & 0xF) == MB_OK ? IDOK : IDCANCEL;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

struct Button {
  int id;
  const char16_t* text;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

// Makes the box, sized to its text, centred on the screen. 0 on failure.
HWND MakeBox(HWND owner, BoxState* st) {
  using namespace ce::user;
  EnsureControlClasses();
  EnsureWindowClass(kBoxClass, BoxProc);
  int s = look::Scale();
  int sw = ce::sim::ScreenWidth(), sh = ce::sim::ScreenHeight();
  int w = std::min(sw, 224 * s);
  int left = 8 * s + ((st->type & 0xF0) ? IconSize() + 8 * s : 0);
  RECT calc{left, 0, w - 8 * s, 0};
  HDC dc = CreateCompatibleDC(0);
  int textH = look::FontHeight(st->font);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, st->font);
    textH = DrawTextW(dc, st->text.c_str(), int(st->text.size()), &calc, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  int maxText = sh - CaptionHeight() - ButtonHeight() - 40 * s;
  textH = std::clamp(textH, look::FontHeight(st->font), std::max(look::FontHeight(st->font), maxText));
  int bodyH = std::max(textH, (st->type & 0xF0) ? IconSize() : 0);
  int h = CaptionHeight() + 8 * s + bodyH + 10 * s + ButtonHeight() + 8 * s;
  st->textRect = RECT{left, CaptionHeight() + 8 * s, w - 8 * s, CaptionHeight() + 8 * s + textH};
  DWORD ex = (st->type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  HWND box = CreateWindowExW(ex, kBoxClass, st->caption.c_str(), WS_POPUP, (sw - w) / 2, std::max(0, (sh - h) / 2), w, h,
                             owner, 0, 0, nullptr);
  if (!box) return 0;
  SetWindowLongPtrW(box, 0, reinterpret_cast<LONG_PTR>(st));
  auto buttons = ButtonsOf(st->type);
  int gap = 8 * s;
  int total = int(buttons.size()) * ButtonWidth() + int(buttons.size() - 1) * gap;
  int x = (w - total) / 2, y = h - 8 * s - ButtonHeight();
  for (const Button& b : buttons) {
    HWND c = CreateWindowExW(0, WC_BUTTONW, b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, y,
                             ButtonWidth(), ButtonHeight(), box, HMENU(uint32_t(b.id)), 0, nullptr);
    if (c) SendMessageW(c, WM_SETFONT, WPARAM(st->font), FALSE);
    x += ButtonWidth() + gap;
  }
  ShowWindow(box, SW_SHOW);
  if (HWND first = GetWindow(box, GW_CHILD)) SetFocus(first);
  return box;
}

// Keys in the box: RETURN presses the focused button, ESCAPE cancels when
// there is a Cancel button, TAB moves between the buttons.
bool BoxKey(HWND box, BoxState* st, MSG& m) {
  if (m.message != WM_KEYDOWN) return false;
  HWND focus = GetFocus();
  bool inBox = focus == box || (focus && GetParent(focus) == box);
  if (!inBox) return false;
  switch (m.wParam) {
    case VK_RETURN:
      if (focus && focus != box) SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    case VK_ESCAPE:
      if ((st->type & 0xF) == MB_OKCANCEL) st->answer = IDCANCEL;
      if ((st->type & 0xF) == MB_OK) st->answer = IDOK;
      return true;
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT: {
      HWND next = focus && focus != box ? GetWindow(focus, GW_HWNDNEXT) : 0;
      if (!next) next = GetWindow(box, GW_CHILD);
      if (next) SetFocus(next);
      return true;
    }
    default:
      return false;
  }
}

// The focus is taken before the box takes it for its buttons, so that it
// goes back to the window that had it, as after a dialog.
int RunBox(HWND owner, BoxState* st, bool answerFromQueue) {
  HWND focusBefore = GetFocus();
  HWND box = MakeBox(owner, st);
  if (!box) return 0;
  HWND previous = g_open;
  g_open = box;
  bool ownerWasEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  bool finished = ce::user::RunModalLoop(
      [&] { return st->answer != 0 || !IsWindow(box); }, [&](MSG& m) { return BoxKey(box, st, m); },
      [&] {
        int queued;
        if (answerFromQueue && TakeQueued(&queued)) {
          st->answer = queued;
          return true;
        }
        return false;
      });
  if (!finished && !st->answer) st->answer = DefaultAnswer(st->type);
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(box)) DestroyWindow(box);
  g_open = previous && IsWindow(previous) ? previous : 0;
  ce::user::RestoreFocusAfterModal(focusBefore, owner);
  return st->answer ? st->answer : DefaultAnswer(st->type);
}

bool OnUiThread() {
  std::lock_guard lk(ce::user::S().mu);
  return ce::user::S().uiThread == 0 || ce::user::S().uiThread == ce::sched::CurrentThreadId();
}

// Shows the box window and waits for its answer.
int ShowBox(HWND hWnd, const std::u16string& text, const std::u16string& caption, bool noCaption, UINT uType,
            bool answerFromQueue) {
  BoxState st;
  st.text = text;
  st.caption = caption.empty() && noCaption ? u"Error" : caption;
  st.type = uType;
  st.font = ce::user::look::CreateDialogFont(8);
  st.bold = ce::user::look::CreateDialogFont(8, true);
  int answer = RunBox(hWnd && IsWindow(hWnd) ? hWnd : 0, &st, answerFromQueue);
  if (st.font) DeleteObject(st.font);
  if (st.bold) DeleteObject(st.bold);
  if (!answer) answer = TakeQueued(&answer) ? answer : DefaultAnswer(uType);
  return answer;
}

}  // namespace

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  ce::config::BoxCall box{hWnd, lpText ? lpText : u"", lpCaption ? lpCaption : u"", !lpCaption, uType, OnUiThread()};
  return ce::config::Config().PresentMessageBox(box);
}

namespace ce::user {

int ShowBoxWindow(const ce::config::BoxCall& box, bool answerFromQueue) {
  return ShowBox(box.owner, box.text, box.caption, box.noCaption, box.type, answerFromQueue);
}

int AnswerFromQueue(const ce::config::BoxCall& box) {
  if (auto whileOpen = TakeWhileOpen()) whileOpen();
  int answer;
  return TakeQueued(&answer) ? answer : DefaultAnswer(box.type);
}

int PrintBox(const ce::config::BoxCall& box) {
  std::fprintf(stderr, "[%s] %s\n", ce::kernel::Utf16ToUtf8Lossy(box.caption).c_str(),
               ce::kernel::Utf16ToUtf8Lossy(box.text).c_str());
  return DefaultAnswer(box.type);
}

int AnswerRecorded(const ce::config::BoxCall& box, const std::function<int()>& answerBox) {
  size_t index;
  uint64_t clears;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    index = g_calls.size();
    clears = g_clears;
    g_calls.push_back({box.owner, box.text, box.caption, box.type, 0});
  }
  int answer = answerBox();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (clears == g_clears && index < g_calls.size()) g_calls[index].answer = answer;
  return answer;
}

}  // namespace ce::user

namespace ce::user {
HWND OpenMessageBoxWindow() { return g_open && IsWindow(g_open) ? g_open : 0; }
}  // namespace ce::user

namespace ce::kernel {
void ResetMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
  g_answers.clear();
  g_whileOpen = nullptr;
  g_clears++;
}
}  // namespace ce::kernel

namespace ce::sim {
const std::vector<MessageBoxCall>& MessageBoxes() { return g_calls; }
void WhileNextMessageBoxOpen(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_whileOpen = std::move(fn);
}
void ClearMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.clear();
  g_clears++;
}
void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(answer);
}
bool MessageBoxOpen() {
  bool open = false;
  OnUi([&] { open = ce::user::OpenMessageBoxWindow() != 0; });
  return open;
}
}  // namespace ce::sim
