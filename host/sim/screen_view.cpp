// Reading the popup menu and the dialog on the screen, through the window
// list and the draw log, as a user would see them.
#include "host/sim/screen_view.h"

#include <algorithm>

#include "ce/gdi_debug.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/today_screen.h"
#include "host/sim/command_table.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

// The window class the platform draws popup menu levels in.
constexpr char16_t kPopupMenuClass[] = u"CePopupMenu";

bool IsPopupMenu(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return std::u16string(name) == kPopupMenuClass && IsWindowVisible(hwnd);
}

}  // namespace

HWND OpenPopupMenu() {
  if (!ce::sim::PopupMenuOpen() || !today::TodayWindow()) return 0;
  // Levels are made outermost first; the first visible one is the menu.
  for (HWND w = GetWindow(today::TodayWindow(), GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (IsPopupMenu(w)) return w;
  return 0;
}

std::vector<std::u16string> PopupMenuTexts(HWND menu) {
  std::vector<std::u16string> texts;
  for (const auto& r : ce::gdi::DrawLog(menu))
    if (r.call == "DrawTextW" && std::find(texts.begin(), texts.end(), r.text) == texts.end())
      texts.push_back(r.text);
  return texts;
}

HWND OpenDialog() { return ce::sim::ActiveDialog(); }

std::u16string WindowText(HWND hwnd) {
  WCHAR text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

std::string DescribeDialog(HWND dialog) { return dialog ? Quote(Utf8(WindowText(dialog))) : std::string("none"); }

}  // namespace scenario
