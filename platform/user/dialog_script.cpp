// Scripted input for the simulated device: taps, holds, keys and text aimed
// at dialogs, controls, popup menus, soft keys and message boxes. Each helper
// finds its target on the UI thread (OnUi) and then acts only through input
// events, so the loop that runs takes them as it would take the user's.
#include "ce/ui_host.h"
#include "user/dialog_internal.h"

namespace ce::sim {
namespace {

template <class F>
auto OnUiResult(F f) {
  decltype(f()) result{};
  OnUi([&] { result = f(); });
  return result;
}

void TapAt(POINT p) { Tap(p.x, p.y); }

HWND TopDialog() {
  auto& open = ce::user::OpenDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (IsWindowVisible(*it)) return *it;
  return 0;
}

// The screen rectangle of a visible control of the active dialog.
bool ControlRect(int controlId, HWND* control, RECT* rect) {
  return OnUiResult([&] {
    HWND c = GetDlgItem(TopDialog(), controlId);
    if (!c || !IsWindowVisible(c)) return false;
    *control = c;
    GetWindowRect(c, rect);
    return true;
  });
}

}  // namespace

void Hold(int x, int y) {
  PostInput(InputEvent{InputKind::PenDown, x, y, 0});
  Advance(600);
  PostInput(InputEvent{InputKind::PenUp, x, y, 0});
}

void PressKey(UINT vk) {
  PostInput(InputEvent{InputKind::KeyDown, 0, 0, vk});
  PostInput(InputEvent{InputKind::KeyUp, 0, 0, vk});
}

void TypeText(std::u16string_view text) {
  for (char16_t c : text) PostInput(InputEvent{InputKind::Char, 0, 0, UINT(c)});
}

HWND ActiveDialog() {
  return OnUiResult([] { return TopDialog(); });
}

bool ClickControl(int controlId) {
  HWND c;
  RECT r;
  if (!ControlRect(controlId, &c, &r)) return false;
  TapAt(ce::user::Middle(r));
  return true;
}

bool SetControlText(int controlId, std::u16string_view text) {
  HWND c;
  RECT r;
  if (!ControlRect(controlId, &c, &r)) return false;
  HWND field = OnUiResult([&] {
    HWND edit = ce::user::ComboEditField(c);
    return edit ? edit : c;
  });
  OnUi([&] { GetWindowRect(field, &r); });
  TapAt(ce::user::Middle(r));
  OnUi([&] { SendMessageW(field, EM_SETSEL, 0, -1); });
  PressKey(VK_DELETE);
  TypeText(text);
  return true;
}

bool ChooseComboEntry(int controlId, int index) {
  HWND c;
  RECT r;
  if (!ControlRect(controlId, &c, &r)) return false;
  bool dropped = OnUiResult([&] { return SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0) != 0; });
  if (!dropped) {
    // The drop button at the right end (the whole box of a drop-down list).
    int s = OnUiResult([] { return ce::user::look::Scale(); });
    Tap(r.right - 6 * s, (r.top + r.bottom) / 2);
  }
  RECT entry;
  if (!OnUiResult([&] { return ce::user::ComboEntryScreenRect(c, index, &entry); })) return false;
  TapAt(ce::user::Middle(entry));
  return true;
}

bool ChooseComboEntry(int controlId, std::u16string_view text) {
  HWND c;
  RECT r;
  if (!ControlRect(controlId, &c, &r)) return false;
  int index = OnUiResult([&] {
    int n = int(SendMessageW(c, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::u16string buf(size_t(std::max<LRESULT>(0, SendMessageW(c, CB_GETLBTEXTLEN, WPARAM(i), 0))) + 1, u'\0');
      buf.resize(size_t(std::max<LRESULT>(0, SendMessageW(c, CB_GETLBTEXT, WPARAM(i), LPARAM(buf.data())))));
      if (buf == text) return i;
    }
    return -1;
  });
  return index >= 0 && ChooseComboEntry(controlId, index);
}

bool ChooseMenuItem(std::u16string_view text) {
  for (int step = 0; step < 4; ++step) {
    RECT r;
    std::u16string via;
    if (!OnUiResult([&] { return ce::user::PopupItemScreenRect(text, &r, &via); })) return false;
    TapAt(ce::user::Middle(r));
    if (via.empty()) return true;  // the item itself was tapped
  }
  return false;
}

bool PressSoftKey(int index) {
  RECT r;
  if (!OnUiResult([&] { return ce::user::SoftKeyScreenRect(ce::user::TopSoftKeyBar(), index, &r); })) return false;
  TapAt(ce::user::Middle(r));
  return true;
}

bool PressSoftKey(std::u16string_view text) {
  int index = OnUiResult([&] { return ce::user::SoftKeyIndex(ce::user::TopSoftKeyBar(), text); });
  return index >= 0 && PressSoftKey(index);
}

bool PressDoneButton() {
  RECT r;
  if (!OnUiResult([&] { return ce::user::DoneButtonScreenRect(ce::user::DialogTitleBar(TopDialog()), &r); }))
    return false;
  TapAt(ce::user::Middle(r));
  return true;
}

bool AnswerMessageBox(int answer) {
  RECT r;
  bool found = OnUiResult([&] {
    HWND box = ce::user::OpenMessageBoxWindow();
    HWND button = box ? GetDlgItem(box, answer) : 0;
    return button && GetWindowRect(button, &r);
  });
  if (!found) return false;
  TapAt(ce::user::Middle(r));
  return true;
}

}  // namespace ce::sim
