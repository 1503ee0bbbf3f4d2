// Scenario commands that act on what the item opens: choosing an item of the
// popup menu, filling and closing a dialog, answering a message box, and
// skipping the rest of a scenario that needs (or rules out) a dialog. Each
// acts through the scripted input, as the user's stylus and keys would, and
// returns when the device is idle again.
#include "ce/device.h"
#include "ce/msgbox.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/sim/command_table.h"
#include "host/sim/screen_view.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

std::string MenuTextsText(HWND menu) {
  std::string out;
  for (const auto& t : PopupMenuTexts(menu)) out += (out.empty() ? "" : ", ") + Quote(Utf8(t));
  return out.empty() ? "no items" : out;
}

bool CompileMenu(Args& args, Action* action) {
  std::u16string text;
  if (!args.Text16(&text, "menu item text")) return false;
  *action = [text](Runner&, std::string* failure) {
    HWND menu = 0;
    std::string items;
    ce::sim::OnUi([&] {
      menu = OpenPopupMenu();
      if (menu) items = MenuTextsText(menu);
    });
    if (!menu) {
      *failure = "expected an open popup menu to choose " + Quote(Utf8(text)) + " from, found none";
      return false;
    }
    if (ce::sim::ChooseMenuItem(text)) return true;
    *failure = "expected a menu item " + Quote(Utf8(text)) + ", found " + items;
    return false;
  };
  return true;
}

// The open dialog, or false with a failure naming what was to be done.
bool NeedDialog(const std::string& what, std::string* failure) {
  if (ce::sim::ActiveDialog()) return true;
  *failure = "expected an open dialog to " + what + ", found none";
  return false;
}

bool NoControl(int id, std::string* failure) {
  HWND dialog = ce::sim::ActiveDialog();
  std::string caption;
  ce::sim::OnUi([&] { caption = DescribeDialog(dialog); });
  *failure = "expected a visible control " + std::to_string(id) + " in the dialog " + caption + ", found none";
  return false;
}

bool ReadControlId(Args& args, int* id) {
  int64_t n = 0;
  if (!args.Int(&n, "control id")) return false;
  if (n < 0 || n > 0xFFFF) return args.Fail("control id must be 0..65535");
  *id = int(n);
  return true;
}

bool CompileDialogSet(Args& args, Action* action) {
  int id = 0;
  std::u16string text;
  if (!ReadControlId(args, &id) || !args.Text16(&text, "text")) return false;
  *action = [id, text](Runner&, std::string* failure) {
    if (!NeedDialog("set a control's text", failure)) return false;
    return ce::sim::SetControlText(id, text) || NoControl(id, failure);
  };
  return true;
}

bool CompileDialogType(Args& args, Action* action) {
  std::u16string text;
  if (!args.Text16(&text, "text")) return false;
  *action = [text](Runner&, std::string* failure) {
    if (!NeedDialog("type into", failure)) return false;
    ce::sim::TypeText(text);
    return true;
  };
  return true;
}

bool CompileDialogClick(Args& args, Action* action) {
  int id = 0;
  if (!ReadControlId(args, &id)) return false;
  *action = [id](Runner&, std::string* failure) {
    if (!NeedDialog("click a control", failure)) return false;
    return ce::sim::ClickControl(id) || NoControl(id, failure);
  };
  return true;
}

// `dialog choose ID "entry"` by text, `dialog choose ID N` by index.
bool CompileDialogChoose(Args& args, Action* action) {
  int id = 0;
  if (!ReadControlId(args, &id)) return false;
  bool byText = args.PeekQuoted();
  std::u16string text;
  int64_t index = 0;
  if (byText ? !args.Text16(&text, "entry") : !args.Int(&index, "entry index")) return false;
  if (!byText && (index < 0 || index > 0xFFFF)) return args.Fail("entry index must be 0..65535");
  *action = [id, byText, text, index](Runner&, std::string* failure) {
    if (!NeedDialog("choose a combo box entry", failure)) return false;
    HWND combo = 0;
    ce::sim::OnUi([&] { combo = GetDlgItem(ce::sim::ActiveDialog(), id); });
    if (!combo) return NoControl(id, failure);
    bool ok = byText ? ce::sim::ChooseComboEntry(id, text) : ce::sim::ChooseComboEntry(id, int(index));
    if (ok) return true;
    *failure = "expected the combo box " + std::to_string(id) + " to have the entry " +
               (byText ? Quote(Utf8(text)) : std::to_string(index)) + ", found none such";
    return false;
  };
  return true;
}

// `dialog ok` and `dialog cancel` press the soft keys of those names,
// `dialog done` the "ok" button in the title bar.
bool CompileDialogKey(Args& args, Action* action, const char16_t* softKey) {
  std::u16string key = softKey ? softKey : u"";
  *action = [key](Runner&, std::string* failure) {
    if (!NeedDialog(key.empty() ? "press its done button" : "press its soft key " + Quote(Utf8(key)), failure))
      return false;
    bool ok = key.empty() ? ce::sim::PressDoneButton() : ce::sim::PressSoftKey(key);
    if (ok) return true;
    *failure = key.empty() ? "expected a done button in the dialog's title bar, found none"
                           : "expected a soft key " + Quote(Utf8(key)) + ", found none";
    return false;
  };
  return args.End();
}

bool CompileDialogOk(Args& args, Action* action) { return CompileDialogKey(args, action, u"OK"); }
bool CompileDialogCancel(Args& args, Action* action) { return CompileDialogKey(args, action, u"Cancel"); }
bool CompileDialogDone(Args& args, Action* action) { return CompileDialogKey(args, action, nullptr); }

// Answers the open message box by tapping its button; with none open, the
// answer waits in the queue for the next box.
bool CompileAnswer(Args& args, Action* action) {
  struct Answer { const char* name; int id; const char* button; };
  static const Answer kAnswers[] = {
      {"yes", IDYES, "Yes"}, {"no", IDNO, "No"}, {"ok", IDOK, "OK"}, {"cancel", IDCANCEL, "Cancel"}};
  std::string name;
  if (!args.Word(&name, "answer")) return false;
  const Answer* answer = nullptr;
  for (const Answer& a : kAnswers)
    if (name == a.name) answer = &a;
  if (!answer) return args.Fail("answer must be yes, no, ok or cancel");
  *action = [answer](Runner&, std::string* failure) {
    if (!ce::sim::MessageBoxOpen()) {
      ce::sim::QueueMessageBoxAnswer(answer->id);
      return true;
    }
    if (ce::sim::AnswerMessageBox(answer->id)) return true;
    std::u16string text;
    ce::sim::OnUi([&] {
      const auto& boxes = ce::sim::MessageBoxes();
      if (!boxes.empty()) text = boxes.back().text;
    });
    *failure = "expected a " + std::string(answer->button) + " button on the message box " + Quote(Utf8(text)) +
               ", found none";
    return false;
  };
  return true;
}

// `skip unless dialog`: the rest needs the dialog the last step opened;
// `skip if dialog`: the rest is about a build whose dialog is missing.
bool CompileSkip(Args& args, Action* action) {
  bool unless = args.Take("unless");
  if (!unless && !args.Take("if")) return args.Fail("skip unless dialog or skip if dialog");
  if (!args.Take("dialog")) return args.Fail("skip unless dialog or skip if dialog");
  *action = [unless](Runner& r, std::string* failure) {
    bool open = ce::sim::ActiveDialog() != 0;
    if (open == unless) return true;
    r.skipped = true;
    *failure = unless ? "skipped: no dialog opened (the item library has none for this command)"
                      : "skipped: a dialog opened (this scenario is about a dialog that is missing)";
    return false;
  };
  return true;
}

}  // namespace

std::vector<CommandForm> UiCommands() {
  return {
      {"menu", CompileMenu},
      {"dialog set", CompileDialogSet},
      {"dialog type", CompileDialogType},
      {"dialog click", CompileDialogClick},
      {"dialog choose", CompileDialogChoose},
      {"dialog ok", CompileDialogOk},
      {"dialog cancel", CompileDialogCancel},
      {"dialog done", CompileDialogDone},
      {"answer", CompileAnswer},
      {"skip", CompileSkip},
  };
}

}  // namespace scenario
