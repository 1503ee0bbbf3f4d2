// Scenario commands that drive the Today screen and the item: loading and
// unloading, enabling, the host's messages, the timeline, the stylus and the
// keys, and snapshots.
#include <memory>
#include <string>

#include "ce/device.h"
#include "ce/registry.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/provision.h"
#include "host/common/today_screen.h"
#include "host/sim/command_table.h"
#include "host/sim/transcript.h"

namespace scenario {
namespace {

// What a load came to. It outlives the command: a message box the item
// shows while loading waits for the script's answer, and the load ends
// (well or not) only after it.
struct LoadOutcome {
  bool done = false;
  bool ok = false;
  std::string error;
};

bool LoadFailure(const LoadOutcome& outcome, std::string* failure) {
  if (!outcome.done || outcome.ok) return true;
  *failure = "cannot load the item: " + outcome.error;
  return false;
}

bool CompileLoad(Args&, Action* action) {
  *action = [](Runner& r, std::string* failure) {
    auto outcome = std::make_shared<LoadOutcome>();
    ce::sim::OnUi([&r, outcome] {
      std::string* error = &outcome->error;
      outcome->ok = [&] {
        today::ProvisionOptions provision;
        provision.libraryPath = r.libraryPath;
        if (!today::ProvisionDevice(provision, error)) return false;
        if (!today::TodayWindow()) {
          today::ScreenOptions screen;
          screen.onItemPaint = [&r](const today::ItemPaint& paint) { PrintPaint(r, paint); };
          screen.drawLog = true;  // the draw expectations read it
          if (!today::OpenTodayScreen(screen, error)) return false;
        }
        return today::LoadItem(error);
      }();
      outcome->done = true;
    });
    r.paintsMark = 0;
    if (!outcome->done) {  // waiting in a message box of the item
      r.unfinished = [outcome](std::string* failure) { return LoadFailure(*outcome, failure); };
      r.unfinishedLine = r.line;
    }
    return LoadFailure(*outcome, failure);
  };
  return true;
}

// There is no check for a loaded item, so an unload with nothing loaded still counts as a passed
// step.
bool CompileUnload(Args&, Action* action) {
  *action = [](Runner&, std::string*) {
    ce::sim::OnUi([] { today::UnloadItem(); });
    return true;
  };
  return true;
}

// Settles 1 or 0 while compiling and only writes the registry when run. It needs no loaded item,
// and it sends the item no message about the change.
bool CompileEnable(Args& args, Action* action) {
  DWORD on = 0;
  if (args.Take("enable")) on = 1;
  else if (!args.Take("disable")) return args.Fail("item enable or item disable");
  *action = [on](Runner&, std::string* failure) {
    HKEY key = 0;
    // Creates the key or opens the existing one, so the command also works before anything else
    // has made the key.
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, today::kItemKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc == ERROR_SUCCESS) {
      rc = RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
      LONG closed = RegCloseKey(key);  // the value is written here
      // The first error wins: a failed close is reported only when setting the value had
      // succeeded.
      if (rc == ERROR_SUCCESS) rc = closed;
    }
    if (rc != ERROR_SUCCESS) *failure = "cannot write \"Enabled\" (error " + std::to_string(rc) + ")";
    return rc == ERROR_SUCCESS;
  };
  return true;
}

// Turns the word into a function while compiling, so an unknown message is refused before any step
// of this command runs. The functions ask for the item window only when called, and so use the
// window of that moment.
bool CompileSend(Args& args, Action* action) {
  std::string what;
  if (!args.Word(&what, "message")) return false;
  std::function<LRESULT()> send;
  if (what == "clearcache") send = [] { return today::SendClearCache(); };
  else if (what == "queryrefresh") send = [] { return today::SendQueryRefreshCache(); };
  else if (what == "select") send = [] { return today::SendSelection(true); };
  else if (what == "unselect") send = [] { return today::SendSelection(false); };
  else if (what == "action") send = [] { return today::SendAction(); };
  else if (what == "navigation")
    send = [] { return SendMessageW(today::ItemWindow(), WM_TODAYCUSTOM_USERNAVIGATION, 0, 0); };
  // The message alone: the item's handling of it runs and the window stays.
  else if (what == "destroy") send = [] { return SendMessageW(today::ItemWindow(), WM_DESTROY, 0, 0); };
  else return args.Fail("message must be clearcache, queryrefresh, select, unselect, action, navigation or destroy");
  // `reset` is looked for only after `queryrefresh`; after any other message the word stays
  // unread.
  bool resetHeight = what == "queryrefresh" && args.Take("reset");
  *action = [send, resetHeight](Runner& r, std::string* failure) {
    if (!NeedItem(failure)) return false;
    ce::sim::OnUi([&] {
      // The cast writes to the item's own record, not to a copy. It is done in the same UI call as
      // the send, and before it, so the message is handled with a height of 0.
      if (resetHeight) const_cast<TODAYLISTITEM&>(today::ItemRecord()).cyp = 0;
      // Kept in the runner so that later steps can look at the message's answer.
      r.lastResult = send();
    });
    return true;
  };
  return true;
}

bool CompileAdvance(Args& args, Action* action) {
  uint64_t ms = 0;
  if (!args.Duration(&ms, "duration")) return false;
  *action = [ms](Runner&, std::string*) {
    ce::sim::Advance(ms);
    return true;
  };
  return true;
}

bool CompileTick(Args& args, Action* action) {
  int64_t n = 1;
  // The count is optional. Done() is asked first because a reader called with no token left would
  // record an error instead of leaving the default of 1.
  if (!args.Done() && !args.Int(&n, "count")) return false;
  if (n < 1 || n > 100000) return args.Fail("count must be 1..100000");
  *action = [n](Runner&, std::string* failure) {
    // Stops at the first round with no armed timer. With a single timer that does not arm again,
    // `tick 3` advances once and fails in the second round; the time already advanced is not taken
    // back.
    for (int64_t i = 0; i < n; ++i) {
      if (!ce::sim::AdvanceToNextTimer()) {
        *failure = "expected an armed timer, found none";
        return false;
      }
    }
    return true;
  };
  return true;
}

// A point of the stylus: item-relative unless `screen` comes first.
bool ReadPenPoint(Args& args, bool* screen, POINT* point) {
  *screen = args.Take("screen");
  return args.Point(point, "point");
}

// Works out the point when the step runs, not when it is compiled, so a tap follows the item if it
// has moved. For an item whose top left is at 0,50 the point 10,5 becomes 10,55. Screen points
// pass through unchanged and need no loaded item.
bool ScreenPoint(bool screen, POINT p, POINT* out, std::string* failure) {
  if (screen) {
    *out = p;
    return true;
  }
  if (!NeedItem(failure)) return false;
  RECT rc = today::ItemRect();
  *out = POINT{rc.left + p.x, rc.top + p.y};
  return true;
}

bool CompileTap(Args& args, Action* action) {
  bool screen = false;
  POINT p{};
  if (!ReadPenPoint(args, &screen, &p)) return false;
  *action = [screen, p](Runner&, std::string* failure) {
    POINT s{};
    if (!ScreenPoint(screen, p, &s, failure)) return false;
    ce::sim::Tap(s.x, s.y);
    return true;
  };
  return true;
}

bool CompileHold(Args& args, Action* action) {
  bool screen = false;
  POINT p{};
  // The hold lasts one second unless `for` gives another time.
  uint64_t ms = 1000;
  if (!ReadPenPoint(args, &screen, &p)) return false;
  if (args.Take("for") && !args.Duration(&ms, "hold time")) return false;
  *action = [screen, p, ms](Runner&, std::string* failure) {
    POINT s{};
    if (!ScreenPoint(screen, p, &s, failure)) return false;
    // Time has to pass between pen down and pen up, both at the same point; without the Advance
    // the press would have no length.
    ce::sim::PostInput({ce::sim::InputKind::PenDown, s.x, s.y, 0});
    ce::sim::Advance(ms);
    ce::sim::PostInput({ce::sim::InputKind::PenUp, s.x, s.y, 0});
    return true;
  };
  return true;
}

bool CompileKey(Args& args, Action* action) {
  struct Key { const char* name; UINT vk; };
  static const Key kKeys[] = {{"action", VK_RETURN}, {"enter", VK_RETURN}, {"up", VK_UP},       {"down", VK_DOWN},
                              {"left", VK_LEFT},     {"right", VK_RIGHT},  {"escape", VK_ESCAPE}, {"tab", VK_TAB},
                              {"space", VK_SPACE},   {"back", VK_BACK}};
  std::string name;
  if (!args.Word(&name, "key")) return false;
  // Zero means no name matched, which works because no key in the table has the code 0.
  UINT vk = 0;
  for (const Key& k : kKeys)
    if (name == k.name) vk = k.vk;
  if (!vk) return args.Fail("key must be action, enter, up, down, left, right, escape, tab, space or back");
  *action = [vk](Runner&, std::string*) {
    // Down goes before up, as for a real key press. The two zeros fill the places where pen input
    // carries its x and y.
    ce::sim::PostInput({ce::sim::InputKind::KeyDown, 0, 0, vk});
    ce::sim::PostInput({ce::sim::InputKind::KeyUp, 0, 0, vk});
    return true;
  };
  return true;
}

bool CompileSnapshot(Args& args, Action* action) {
  std::string path;
  if (!args.Text(&path, "file")) return false;
  *action = [path](Runner&, std::string* failure) {
    std::string error;
    // The snapshot is taken on the UI thread; `error` is filled there and read after the call has
    // returned.
    bool ok = OnUiBool([&] { return ce::sim::Snapshot(path, &error); });
    if (!ok) *failure = "cannot write the snapshot " + path + ": " + error;
    return ok;
  };
  return true;
}

}  // namespace

std::vector<CommandForm> ItemCommands() {
  // `item` is a single form whose function reads `enable` or `disable` itself, so a wrong word
  // there gets that function's own message.
  return {
      {"load", CompileLoad},       {"unload", CompileUnload}, {"item", CompileEnable},
      {"send", CompileSend},       {"advance", CompileAdvance}, {"tick", CompileTick},
      {"tap", CompileTap},         {"hold", CompileHold},     {"key", CompileKey},
      {"snapshot", CompileSnapshot},
  };
}

}  // namespace scenario
