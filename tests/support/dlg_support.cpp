// Helpers for the dialog, control, menu and shell tests.
#include "support/dlg_support.h"

#include "ce/gdi_debug.h"
#include "ce/module.h"
#include "ce/resource.h"
#include "ce/shell.h"
#include "resources/resource.h"

namespace dlg_test {

// Puts the window system, screen size and draw log into a known state around each test, and
// supplies menu bars, in-memory dialog templates, a host window and a check on message order.
// HostWindow's counters are static, so they are cleared here rather than per window.
UiTest::UiTest() {
  ce::sim::ResetWindowSystem();
  ce::sim::SetScreenSize(240, 320);
  ce::gdi::EnableDrawLog(true);
  ce::gdi::ClearDrawLog();
  HostWindow::ticks = 0;
  HostWindow::commands.clear();
}

UiTest::~UiTest() {
  ce::sim::ResetWindowSystem();
  ce::gdi::EnableDrawLog(false);
  ce::gdi::ClearDrawLog();
  ce::sim::SetScreenSize(240, 320);
}

HINSTANCE ItemModule() { return GetModuleHandleW(nullptr); }

HWND MakeMenuBar(HWND parent, UINT barId) {
  SHMENUBARINFO mb{};
  mb.cbSize = sizeof(mb);
  mb.hwndParent = parent;
  mb.dwFlags = SHCMBF_HMENU;
  mb.nToolBarId = barId;
  mb.hInstRes = ItemModule();
  return SHCreateMenuBar(&mb) ? mb.hwndMB : 0;
}

HWND MakeItemDialogFrame(HWND dlg) {
  HWND bar = MakeMenuBar(dlg, IDR_DIALOGBAR);
  SHINITDLGINFO init{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
  SHInitDialog(&init);
  return bar;
}

const DLGTEMPLATE* ItemTemplate(int id) {
  HRSRC r = FindResourceW(ItemModule(), MAKEINTRESOURCEW(id), RT_DIALOG);
  if (!r) return nullptr;
  return static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(ItemModule(), r)));
}

// Lays out a classic DLGTEMPLATE as 16-bit words: header, caption, font, then the items.
std::vector<uint16_t> BuildTemplate(DWORD style, int cx, int cy, const std::u16string& caption,
                                    const std::vector<ItemDef>& items, int pointSize) {
  std::vector<uint16_t> out;
  // Low word first: 0x50010000 goes out as 0x0000, 0x5001.
  auto dword = [&](DWORD v) {
    out.push_back(uint16_t(v & 0xFFFF));
    out.push_back(uint16_t(v >> 16));
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) out.push_back(c);
    out.push_back(0);
  };
  // DS_SETFONT announces the point size and face name after the caption; without it a reader would
  // take them for the first item.
  dword(style | DS_SETFONT);
  dword(0);
  out.push_back(uint16_t(items.size()));
  for (int v : {0, 0, cx, cy}) out.push_back(uint16_t(int16_t(v)));
  out.push_back(0);  // no menu
  out.push_back(0);  // the dialog class
  text(caption);
  out.push_back(uint16_t(pointSize));
  text(u"MS Shell Dlg");
  for (const ItemDef& it : items) {
    // Sizes count 16-bit words, so an odd count is two bytes off: 27 words (54 bytes) are padded
    // to 28 (56).
    if (out.size() % 2) out.push_back(0);  // 4-byte boundary
    dword(it.style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (int v : {it.x, it.y, it.cx, it.cy}) out.push_back(uint16_t(int16_t(v)));
    out.push_back(uint16_t(int16_t(it.id)));
    // 0xFFFF marks the next word as a class atom instead of the start of a class name.
    out.push_back(0xFFFF);
    out.push_back(it.atom);
    text(it.text);
    out.push_back(0);  // no creation data
  }
  return out;
}

int HostWindow::ticks = 0;
std::vector<WPARAM> HostWindow::commands;

static LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      // Only timer 1, the one the constructor starts, is counted; other timer messages are
      // swallowed.
      if (wParam == 1) HostWindow::ticks++;
      return 0;
    case WM_COMMAND:
      HostWindow::commands.push_back(wParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

HostWindow::HostWindow(UINT intervalMs) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = u"DlgTestHost";
  WNDCLASSW existing;
  // The class is registered only if absent, so a second host can reuse it.
  if (!GetClassInfoW(0, wc.lpszClassName, &existing)) RegisterClassW(&wc);
  hwnd = CreateWindowExW(0, u"DlgTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, ce::sim::ScreenWidth(),
                         ce::sim::ScreenHeight(), 0, 0, 0, nullptr);
  SetTimer(hwnd, 1, intervalMs, nullptr);
}

HostWindow::~HostWindow() {
  // The test may have destroyed the window already.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

// Matches a subsequence: expecting A, B passes on A, X, B but fails on B, A at index 1.
void ExpectSequence(const std::vector<Seen>& seen, const std::vector<Expect>& expected, const char* what) {
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expect& e = expected[i];
    while (at < seen.size() && !(seen[at].msg == e.msg && (e.anyWParam || seen[at].wParam == e.wParam))) ++at;
    if (at == seen.size()) {
      ADD_FAILURE() << what << ": expected message " << i << " (0x" << std::hex << e.msg << ", wParam 0x"
                    << e.wParam << ") did not come in order";
      return;
    }
    // Steps past the match, so two equal expectations need two messages.
    ++at;
  }
}

RECT ScreenRect(HWND hwnd) {
  RECT r{};
  // r is read straight afterwards, so this relies on OnUi returning only once the lambda has run.
  ce::sim::OnUi([&] { GetWindowRect(hwnd, &r); });
  return r;
}

}  // namespace dlg_test
