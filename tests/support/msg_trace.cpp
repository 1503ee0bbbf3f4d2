// The message-sequence recorder and checker of msg_trace.h.
#include "support/msg_trace.h"

#include <cstdio>
#include <sstream>

#include "ce/device.h"

// The window procedures are static and reach their trace through this pointer, so only one
// MsgTrace can be in use at a time.
MsgTrace* MsgTrace::current = nullptr;

namespace {
const char16_t kTraceClass[] = u"TraceWindow";
const char16_t kTestClass[] = u"TestWindow";
}  // namespace

std::string MessageName(UINT m) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"},
      {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"},
      {WM_SETTEXT, "WM_SETTEXT"}, {WM_GETTEXT, "WM_GETTEXT"}, {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
      {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_COMMAND, "WM_COMMAND"},
      {WM_TIMER, "WM_TIMER"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}};
  // Numbers outside the table still get a readable form: WM_USER + 5 gives "WM_USER+5", and an
  // unlisted 0x20 gives "0x0020".
  auto it = names.find(m);
  if (it != names.end()) return it->second;
  char buf[32];
  if (m >= WM_USER) std::snprintf(buf, sizeof buf, "WM_USER+%u", m - WM_USER);
  else std::snprintf(buf, sizeof buf, "0x%04x", m);
  return buf;
}

MsgTrace::MsgTrace() {
  ce::sim::ResetWindowSystem();
  // Set before any traced window can exist, so that Proc finds the trace from a window's first
  // message on.
  current = this;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &MsgTrace::Proc;
  wc.lpszClassName = kTraceClass;
  wc.cbWndExtra = 16;
  RegisterClassW(&wc);
}

MsgTrace::~MsgTrace() {
  // Resets while `current` is still set, so a procedure called during the reset would still find a
  // live trace.
  ce::sim::ResetWindowSystem();
  current = nullptr;
}

void MsgTrace::Note(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // An empty `only_` lets every message through. The record keeps the handle, not the name; Check
  // looks the name up later.
  if (recording_ && (only_.empty() || only_.count(msg)))
    records.push_back(MsgRecord{hwnd, msg, wParam, lParam, ce::sim::NowMs()});
}

void MsgTrace::Follow(const std::string& name, HWND hwnd) {
  names_[hwnd] = name;
  // SetWindowLongPtrW returns the procedure it replaces, which FollowProc calls afterwards. Follow
  // a window once only: a second call would store FollowProc as the window's own procedure, and it
  // would then call itself without end.
  followed_[hwnd] = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MsgTrace::FollowProc)));
}

LRESULT MsgTrace::FollowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MsgTrace* t = current;
  WNDPROC own = t && t->followed_.count(hwnd) ? t->followed_[hwnd] : nullptr;
  // Noted before the window's own procedure runs, so a message comes ahead of those sent while it
  // is being handled.
  if (t) t->Note(hwnd, msg, wParam, lParam);
  // Without a trace or a stored procedure the window still gets default handling.
  return own ? CallWindowProcW(own, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT MsgTrace::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MsgTrace* t = current;
  if (t) t->Note(hwnd, msg, wParam, lParam);
  if (t && t->handler) {
    // An empty result from the handler means "not handled" and falls through to the default
    // procedure; a result of 0 is an answer and is returned.
    if (auto r = t->handler(hwnd, msg, wParam, lParam)) return *r;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MsgTrace::Create(const std::string& name, DWORD style, RECT r, HWND parent, UINT_PTR id, bool recordCreation,
                      DWORD exStyle) {
  bool was = recording_;
  // CreateWindowExW sends messages before it returns, so recording is switched for the call and
  // then put back to its former state.
  recording_ = recordCreation;
  HWND h = CreateWindowExW(exStyle, kTraceClass, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, HMENU(id), 0, nullptr);
  recording_ = was;
  // The handle is known only now. Creation messages recorded above still show this name, because
  // Check resolves names when it compares.
  if (h) names_[h] = name;
  return h;
}

std::string MsgTrace::NameOf(HWND hwnd) const {
  auto it = names_.find(hwnd);
  if (it != names_.end()) return it->second;
  char buf[32];
  std::snprintf(buf, sizeof buf, "hwnd %#x", unsigned(hwnd));
  return buf;
}

void MsgTrace::Check(const std::vector<ExpectedMsg>& expected, const char* file, int line) const {
  auto show = [&](std::ostringstream& os, const std::string& who, UINT m, WPARAM w, LPARAM l) {
    os << who << " " << MessageName(m) << " w=" << w << " l=" << l;
  };
  size_t n = std::max(expected.size(), records.size());
  // The match is strict: an extra or missing record fails, so tests narrow the record with
  // Record() first.
  bool ok = expected.size() == records.size();
  for (size_t i = 0; ok && i < n; i++) {
    const auto& e = expected[i];
    const auto& r = records[i];
    // Window and message are compared each time, the parameters only when their flag is set. An
    // ExpectedMsg with kWParam ignores lParam.
    if (NameOf(r.hwnd) != e.window || r.message != e.message || ((e.flags & kWParam) && r.wParam != e.wParam) ||
        ((e.flags & kLParam) && r.lParam != e.lParam))
      ok = false;
  }
  if (ok) return;
  std::ostringstream os;
  os << "message sequence differs (expected | got):\n";
  // Lists both sequences side by side up to the longer one's end, with "-" where one side has run
  // out.
  for (size_t i = 0; i < n; i++) {
    os << "  " << i << ": ";
    if (i < expected.size()) {
      const auto& e = expected[i];
      os << e.window << " " << MessageName(e.message);
      if (e.flags & kWParam) os << " w=" << e.wParam;
      if (e.flags & kLParam) os << " l=" << e.lParam;
    } else {
      os << "-";
    }
    os << " | ";
    // The comma operator keeps the record and its time in one statement, which lets the `else`
    // below belong to this `if`.
    if (i < records.size()) show(os, NameOf(records[i].hwnd), records[i].message, records[i].wParam,
                                 records[i].lParam), os << " t=" << records[i].time;
    else os << "-";
    os << "\n";
  }
  // Reports at the place of the EXPECT_SEQUENCE call and lets the test go on.
  ADD_FAILURE_AT(file, line) << os.str();
}

HWND CreateTestWindow(WNDPROC proc, DWORD style, RECT r, HWND parent) {
  WNDCLASSW wc{};
  // The class is shared by all test windows, so it is registered only when the window system does
  // not know it yet.
  if (!GetClassInfoW(0, kTestClass, &wc)) {
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kTestClass;
    RegisterClassW(&wc);
  }
  HWND h = CreateWindowExW(0, kTestClass, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, 0,
                           0, nullptr);
  // The procedure is installed per window after creation, so it does not see WM_NCCREATE,
  // WM_CREATE or other messages sent during creation. A null `proc` leaves DefWindowProcW in
  // place.
  if (h && proc) SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return h;
}
