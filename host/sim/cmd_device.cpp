// Scenario commands that set up the device: the screen, the clock, registry
// values and files.
#include <cstring>
#include <fstream>
#include <sstream>

#include "ce/device.h"
#include "ce/registry.h"
#include "ce/save_file.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "host/common/today_screen.h"
#include "host/sim/command_table.h"
#include "host/sim/reg_value.h"
#include "host/sim/script_values.h"

namespace scenario {
namespace {

// Compiling only reads the arguments; the device changes when the stored action runs. The action
// captures its values by copy because the locals here are gone by then. On bad arguments the
// method returns before *action is assigned.
bool CompileScreen(Args& args, Action* action) {
  std::string size;
  int w = 0, h = 0;
  if (!args.Word(&size, "screen size")) return false;
  if (!ParseSize(size, &w, &h)) return args.Fail("screen size must be WIDTHxHEIGHT, not \"" + size + "\"");
  *action = [w, h](Runner&, std::string*) {
    ce::sim::SetScreenSize(w, h);
    // The Today window is resized on the UI side to fill the new screen. With no Today window only
    // the screen size changes, and the step still succeeds.
    ce::sim::OnUi([w, h] {
      if (HWND today = today::TodayWindow()) MoveWindow(today, 0, 0, w, h, TRUE);
    });
    return true;
  };
  return true;
}

bool CompileTime(Args& args, Action* action) {
  std::string date, clock;
  SYSTEMTIME t{};
  if (!args.Word(&date, "date") || !args.Word(&clock, "time")) return false;
  // Both parsers fill the same SYSTEMTIME. It starts zeroed, so a part that neither of them writes
  // stays 0.
  if (!ParseDate(date, &t)) return args.Fail("date must be YYYY-MM-DD, not \"" + date + "\"");
  if (!ParseClock(clock, &t)) return args.Fail("time must be HH:MM or HH:MM:SS, not \"" + clock + "\"");
  *action = [t](Runner&, std::string*) {
    ce::sim::SetLocalTime(t);
    return true;
  };
  return true;
}

bool CompileRegSet(Args& args, Action* action) {
  RegTarget target;
  RegValue value;
  if (!ReadRegTarget(args, &target) || !ReadRegValue(args, &value, false)) return false;
  *action = [target, value](Runner&, std::string* failure) {
    HKEY key = 0;
    // RegCreateKeyExW opens the key if it exists and creates it otherwise, so a script can set a
    // value under a key that is not there yet.
    LONG rc = RegCreateKeyExW(target.root, target.subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc == ERROR_SUCCESS) {
      // The size is in bytes and comes straight from the parsed value. Nothing is appended here,
      // so the terminator of a string value has to be in value.bytes already.
      rc = RegSetValueExW(key, target.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                          DWORD(value.bytes.size()));
      LONG closed = RegCloseKey(key);  // the value is written here
      // The first error wins: a failed write keeps its own code, and the result of the close
      // counts only when the write succeeded.
      if (rc == ERROR_SUCCESS) rc = closed;
    }
    if (rc != ERROR_SUCCESS) *failure = "cannot write the registry value (error " + std::to_string(rc) + ")";
    return rc == ERROR_SUCCESS;
  };
  return true;
}

// The results of the open and the delete are not reported, so the step succeeds whether or not the
// value was there.
bool CompileRegDelete(Args& args, Action* action) {
  RegTarget target;
  if (!ReadRegTarget(args, &target)) return false;
  *action = [target](Runner&, std::string*) {
    HKEY key = 0;
    // The key is opened, not created, so deleting a value from an absent key leaves no empty key
    // behind.
    if (RegOpenKeyExW(target.root, target.subkey.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, target.name.c_str());
      RegCloseKey(key);
    }
    return true;
  };
  return true;
}

// A phone path's host file.
bool HostPath(const std::u16string& phone, std::string* host, std::string* failure) {
  // The file commands call this when their action runs, not when they compile, so a path outside
  // the device folder fails the step and not the parse. *host is used only after a true result.
  if (ce::device::MapPath(phone, host)) return true;
  *failure = "the path " + Utf8(phone) + " leaves the device folder";
  return false;
}

// Reads content for both writing and expecting a file, so the two commands accept the same
// notations. With `hex`, 4869 becomes the two bytes 0x48 and 0x69; otherwise the content is plain
// text. The string serves as a byte container and may hold zero bytes.
bool ReadFileBytes(Args& args, std::string* bytes) {
  if (args.Take("hex")) {
    std::string hex;
    if (!args.Word(&hex, "hex bytes")) return false;
    if (!ParseHexBytes(hex, bytes)) return args.Fail("hex bytes must be pairs of hex digits, not \"" + hex + "\"");
    return true;
  }
  return args.Text(bytes, "file content");
}

bool CompileFileWrite(Args& args, Action* action) {
  std::u16string path;
  std::string bytes;
  if (!args.Text16(&path, "path") || !ReadFileBytes(args, &bytes)) return false;
  *action = [path, bytes](Runner&, std::string* failure) {
    std::string host;
    if (!HostPath(path, &host, failure)) return false;
    // Replaced whole through the save recipe, never written through a link.
    if (int err = ce::save::ReplaceWholeAt(host.c_str(), bytes, false); err != 0) {
      *failure = "cannot write " + host + ": " + std::strerror(err);
      return false;
    }
    return true;
  };
  return true;
}

bool CompileFileDelete(Args& args, Action* action) {
  std::u16string path;
  if (!args.Text16(&path, "path")) return false;
  *action = [path](Runner&, std::string* failure) {
    std::string host;
    if (!HostPath(path, &host, failure)) return false;
    // The result is ignored, so deleting a file that does not exist counts as success.
    std::remove(host.c_str());
    return true;
  };
  return true;
}

bool CompileExpectFile(Args& args, Action* action) {
  std::u16string path;
  bool missing = false;
  std::string bytes;
  if (!args.Text16(&path, "path")) return false;
  // `missing` has to be tried before the content, because ReadFileBytes would otherwise take the
  // word as the expected text.
  if (args.Take("missing")) missing = true;
  else if (!ReadFileBytes(args, &bytes)) return false;
  *action = [path, missing, bytes](Runner&, std::string* failure) {
    std::string host;
    if (!HostPath(path, &host, failure)) return false;
    std::ifstream in(host, std::ios::binary);
    // A file that cannot be opened is treated as absent, which is what `missing` asks for.
    if (!in) {
      if (missing) return true;
      *failure = "expected " + Utf8(path) + " to hold " + Quote(bytes) + ", found no such file";
      return false;
    }
    std::ostringstream content;
    // For an empty file this inserts nothing and sets the fail bit on content, but str() is still
    // empty, so an empty file matches empty expected bytes.
    content << in.rdbuf();
    if (missing) {
      *failure = "expected no file " + Utf8(path) + ", found one holding " + Quote(content.str());
      return false;
    }
    if (content.str() == bytes) return true;
    *failure = "expected " + Utf8(path) + " to hold " + Quote(bytes) + ", found " + Quote(content.str());
    return false;
  };
  return true;
}

bool CompileExpectReg(Args& args, Action* action) {
  RegTarget target;
  RegValue value;
  // Passes true where `reg set` passes false; the action below then looks at value.missing.
  if (!ReadRegTarget(args, &target) || !ReadRegValue(args, &value, true)) return false;
  *action = [target, value](Runner&, std::string* failure) {
    RegValue found;
    bool exists = QueryRegValue(target, &found);
    std::string where = Utf8(target.subkey) + " \"" + Utf8(target.name) + "\"";
    if (value.missing) {
      if (!exists) return true;
      *failure = "expected no value " + where + ", found " + DescribeRegValue(found);
      return false;
    }
    // Type and bytes must both agree. A REG_BINARY value holding 01 00 00 00 does not match a
    // REG_DWORD of 1, although the four bytes are the same.
    if (exists && found.type == value.type && found.bytes == value.bytes) return true;
    *failure = "expected " + where + " = " + DescribeRegValue(value) + ", found " +
               (exists ? DescribeRegValue(found) : std::string("no such value"));
    return false;
  };
  return true;
}

// The text is printed when the action runs, not while the script is being compiled.
bool CompileEcho(Args& args, Action* action) {
  std::string text;
  if (!args.Text(&text, "text")) return false;
  *action = [text](Runner& runner, std::string*) {
    runner.Print(text);
    return true;
  };
  return true;
}

}  // namespace

// Pairs the words of each command with the method that compiles the rest of its line. A new device
// command needs a compile method above and a row here, or no script can reach it.
std::vector<CommandForm> DeviceCommands() {
  return {
      {"screen", CompileScreen},
      {"time", CompileTime},
      {"reg set", CompileRegSet},
      {"reg delete", CompileRegDelete},
      {"file write", CompileFileWrite},
      {"file delete", CompileFileDelete},
      {"expect file", CompileExpectFile},
      {"expect reg", CompileExpectReg},
      {"echo", CompileEcho},
  };
}

}  // namespace scenario
