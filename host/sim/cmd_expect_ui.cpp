// Scenario expectations about what the item opens: the popup menu (open or
// not, where, which items), the dialog on top (by caption or by template),
// and the text, check state and selection of its controls.
#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/today_screen.h"
#include "host/sim/command_table.h"
#include "host/sim/dialog_identity.h"
#include "host/sim/screen_view.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

std::string PointText(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// `expect menu [at [screen] X,Y]`: a popup menu is open, with its top-left
// corner at the point (item coordinates unless `screen`).
bool CompileMenuOpen(Args& args, Action* action) {
  // Stays empty without `at`, and then any open menu satisfies the expectation.
  std::optional<POINT> at;
  bool screen = false;
  if (args.Take("at")) {
    POINT p{};
    // `screen` is accepted only between `at` and the point.
    screen = args.Take("screen");
    if (!args.Point(&p, "menu position")) return false;
    at = p;
  }
  *action = [at, screen](Runner&, std::string* failure) {
    // Only item coordinates need an item to measure from; with `screen`, or without a position,
    // the check also works when there is none.
    if (at && !screen && !NeedItem(failure)) return false;
    HWND menu = 0;
    RECT found{}, item{};
    // The menu, its rectangle and the item's rectangle are read in one UI call, so they describe
    // the same moment.
    ce::sim::OnUi([&] {
      menu = OpenPopupMenu();
      if (menu) GetWindowRect(menu, &found);
      item = today::ItemRect();
    });
    if (!menu) {
      *failure = "expected an open popup menu, found none";
      return false;
    }
    if (!at) return true;
    // With the item's top-left corner at 0,50, the position 10,20 becomes 10,70 on the screen.
    POINT want = screen ? *at : POINT{item.left + at->x, item.top + at->y};
    if (found.left == want.x && found.top == want.y) return true;
    *failure = "expected the menu at " + PointText(*at) + (screen ? "" : " of the item") + " (screen " +
               PointText(want) + "), found it at screen " + PointText(POINT{found.left, found.top});
    return false;
  };
  return true;
}

bool CompileNoMenu(Args&, Action* action) {
  *action = [](Runner&, std::string* failure) {
    if (!OnUiBool([] { return OpenPopupMenu() != 0; })) return true;
    *failure = "expected no open popup menu, found one";
    return false;
  };
  return true;
}

// Both forms need an open menu: `expect no menu item` fails when no menu is open, instead of
// passing because the text is absent.
bool CompileMenuItem(Args& args, Action* action, bool wanted) {
  std::u16string text;
  if (!args.Text16(&text, "menu item text")) return false;
  *action = [text, wanted](Runner&, std::string* failure) {
    HWND menu = 0;
    std::vector<std::u16string> items;
    ce::sim::OnUi([&] {
      menu = OpenPopupMenu();
      if (menu) items = PopupMenuTexts(menu);
    });
    if (!menu) {
      *failure = "expected an open popup menu, found none";
      return false;
    }
    // The whole item text must be equal; a part of it does not match.
    bool has = std::find(items.begin(), items.end(), text) != items.end();
    if (has == wanted) return true;
    std::string list;
    for (const auto& t : items) list += (list.empty() ? "" : ", ") + Quote(Utf8(t));
    *failure = std::string(wanted ? "expected" : "expected no") + " menu item " + Quote(Utf8(text)) +
               ", found " + (list.empty() ? "no items" : list);
    return false;
  };
  return true;
}

bool CompileMenuItemYes(Args& args, Action* action) { return CompileMenuItem(args, action, true); }
bool CompileMenuItemNo(Args& args, Action* action) { return CompileMenuItem(args, action, false); }

// `expect dialog "Caption"` or `expect dialog 104` (the template's caption
// and controls, read from the loaded item library).
bool CompileDialog(Args& args, Action* action) {
  // Looks at the next argument without consuming it, to choose between the caption form and the
  // template form.
  bool byCaption = args.PeekQuoted();
  std::u16string caption;
  int64_t id = 0;
  if (byCaption ? !args.Text16(&caption, "caption") : !args.Int(&id, "dialog template id")) return false;
  // Resource ids are 16-bit numbers and 0 is not a usable one. The check also keeps the later cast
  // to int from changing the value.
  if (!byCaption && (id < 1 || id > 0xFFFF)) return args.Fail("dialog template id must be 1..65535");
  *action = [byCaption, caption, id](Runner&, std::string* failure) {
    HWND dialog = 0;
    std::string found, error;
    // known starts as true so that the caption form and the case without a dialog never report a
    // template error; only a failed template read clears it.
    bool matches = false, known = true;
    ce::sim::OnUi([&] {
      dialog = OpenDialog();
      found = DescribeDialog(dialog);
      // The description is already in found, so the failure message can still say what was there
      // while matches stays false.
      if (!dialog) return;
      if (byCaption) {
        matches = WindowText(dialog) == caption;
        return;
      }
      DialogIdentity identity;
      // The template is read from the library loaded at the time of the run. If that fails, its
      // error is reported instead of a plain mismatch.
      known = ReadDialogIdentity(today::LoadedLibrary().module, int(id), &identity, &error);
      matches = known && DialogMatches(dialog, identity);
    });
    if (!known) {
      *failure = error;
      return false;
    }
    if (matches) return true;
    *failure = "expected the dialog " + (byCaption ? Quote(Utf8(caption)) : "of template " + std::to_string(id)) +
               ", found " + found;
    return false;
  };
  return true;
}

bool CompileNoDialog(Args&, Action* action) {
  *action = [](Runner&, std::string* failure) {
    std::string found;
    ce::sim::OnUi([&] { found = DescribeDialog(OpenDialog()); });
    // Relies on DescribeDialog returning exactly "none" when no dialog is open; changing that
    // wording would break this test.
    if (found == "none") return true;
    *failure = "expected no open dialog, found " + found;
    return false;
  };
  return true;
}

// `expect control ID text "s" | checked N | selection N | selection "s"`.
bool CompileControl(Args& args, Action* action) {
  int64_t id = 0;
  if (!args.Int(&id, "control id")) return false;
  // Unlike a template id, a control id may be 0.
  if (id < 0 || id > 0xFFFF) return args.Fail("control id must be 0..65535");
  enum class What { Text, Checked, Selection } what;
  if (args.Take("text")) what = What::Text;
  else if (args.Take("checked")) what = What::Checked;
  else if (args.Take("selection")) what = What::Selection;
  else return args.Fail("expect control ID text \"s\", checked N or selection N|\"s\"");
  // Read after the keyword has been taken. For a selection it decides between comparing the
  // entry's text and comparing its index.
  bool quoted = args.PeekQuoted();
  std::string want;
  int64_t n = 0;
  // want gets the same form that found will have, so one string comparison serves every case:
  // `selection 2` is kept as 2, while `selection "Daily"` is kept with its quotes.
  if (what == What::Text || (what == What::Selection && quoted)) {
    std::u16string text;
    if (!args.Text16(&text, "text")) return false;
    want = Quote(Utf8(text));
  } else {
    if (!args.Int(&n, "number")) return false;
    want = std::to_string(n);
  }
  *action = [id, what, quoted, want](Runner&, std::string* failure) {
    std::string found, caption;
    bool present = false;
    ce::sim::OnUi([&] {
      HWND dialog = OpenDialog();
      caption = DescribeDialog(dialog);
      HWND control = dialog ? GetDlgItem(dialog, int(id)) : 0;
      // Covers both a missing dialog and a dialog without this control; the caption in the failure
      // message tells them apart.
      if (!control) return;
      present = true;
      if (what == What::Text) {
        found = Quote(Utf8(WindowText(control)));
      } else if (what == What::Checked) {
        // BM_GETCHECK gives 0 for unchecked, 1 for checked and 2 for the indeterminate state.
        found = std::to_string(SendMessageW(control, BM_GETCHECK, 0, 0));
      } else {
        LRESULT sel = SendMessageW(control, CB_GETCURSEL, 0, 0);
        // With nothing selected CB_GETCURSEL returns -1. That number is then reported even if a
        // text was expected, and it cannot equal a quoted text.
        if (!quoted || sel < 0) {
          found = std::to_string(sel);
          return;
        }
        // CB_GETLBTEXTLEN does not count the terminator, so one more unit is reserved: an entry of
        // five characters gets a buffer of six. The max turns an error result of -1 into length 0.
        std::u16string text(size_t(std::max<LRESULT>(0, SendMessageW(control, CB_GETLBTEXTLEN, WPARAM(sel), 0))) + 1,
                            u'\0');
        // The message fills the buffer and returns the length without the terminator. Cutting the
        // string to it matters, because a trailing zero would make the comparison fail.
        text.resize(size_t(std::max<LRESULT>(0, SendMessageW(control, CB_GETLBTEXT, WPARAM(sel), LPARAM(text.data())))));
        found = Quote(Utf8(text));
      }
    });
    if (!present) {
      *failure = "expected a control " + std::to_string(id) + " in the dialog " + caption + ", found none";
      return false;
    }
    if (found == want) return true;
    const char* name = what == What::Text ? "text" : what == What::Checked ? "check state" : "selection";
    *failure = "expected the control " + std::to_string(id) + "'s " + name + " " + want + ", found " + found;
    return false;
  };
  return true;
}

}  // namespace

// `expect menu` is also the beginning of `expect menu item`, so the lookup has to prefer the
// longer form; otherwise `item` would reach CompileMenuOpen as an argument.
std::vector<CommandForm> UiExpectCommands() {
  return {
      {"expect menu", CompileMenuOpen},         {"expect no menu", CompileNoMenu},
      {"expect menu item", CompileMenuItemYes}, {"expect no menu item", CompileMenuItemNo},
      {"expect dialog", CompileDialog},         {"expect no dialog", CompileNoDialog},
      {"expect control", CompileControl},
  };
}

}  // namespace scenario
