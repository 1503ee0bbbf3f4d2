// Message-sequence tests for the window system: windows of one traced class
// record every message they receive, and one checker compares the record with
// a table of expected messages and reports the test's file and line.
//
//   MsgTrace trace;                              // fresh window system
//   HWND a = trace.Create("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 50});
//   trace.Record({WM_PAINT, WM_TIMER});          // only these from now on
//   ... ce::sim::Advance(100) ...
//   EXPECT_SEQUENCE(trace, {{"a", WM_PAINT}, {"a", WM_TIMER, kWParam, 1}});
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ce/ui_host.h"
#include "ce/user.h"

struct MsgRecord {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  uint64_t time;  // device time when it arrived
};

// Which parameters an expected message compares.
enum : unsigned { kAnyParams = 0, kWParam = 1, kLParam = 2 };

struct ExpectedMsg {
  std::string window;  // name given to MsgTrace::Create
  UINT message;
  unsigned flags = kAnyParams;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class MsgTrace {
 public:
  // What a window does with a message before the default procedure: a value
  // to return, or nullopt for DefWindowProcW.
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  MsgTrace();   // resets the window system and registers the traced class
  ~MsgTrace();  // resets the window system again
  MsgTrace(const MsgTrace&) = delete;
  MsgTrace& operator=(const MsgTrace&) = delete;

  // A traced window; `r` is its rectangle (parent's client coordinates for a
  // child). Records nothing of its own creation unless `recordCreation`.
  HWND Create(const std::string& name, DWORD style, RECT r, HWND parent = 0, UINT_PTR id = 0,
              bool recordCreation = false, DWORD exStyle = 0);
  void Name(HWND hwnd, const std::string& name) { names_[hwnd] = name; }
  // Records the messages of a window of any class (the item window, a
  // dialog) too: its procedure is wrapped (GWLP_WNDPROC) and still answers.
  void Follow(const std::string& name, HWND hwnd);
  std::string NameOf(HWND hwnd) const;

  // Forgets what was recorded; only these messages are recorded from now on
  // (empty: every message).
  void Record(std::initializer_list<UINT> messages) {
    only_ = messages;
    records.clear();
  }
  void Clear() { records.clear(); }

  void Check(const std::vector<ExpectedMsg>& expected, const char* file, int line) const;

  std::vector<MsgRecord> records;
  Handler handler;  // for every traced window

  static MsgTrace* current;
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT FollowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void Note(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  std::map<HWND, std::string> names_;
  std::map<HWND, WNDPROC> followed_;  // the wrapped windows' own procedures
  std::set<UINT> only_;
  bool recording_ = true;
};

#define EXPECT_SEQUENCE(trace, ...) (trace).Check(__VA_ARGS__, __FILE__, __LINE__)

// The name of a message number ("WM_PAINT"), or its number in hex.
std::string MessageName(UINT message);

// A test window class with a procedure of the test's own.
HWND CreateTestWindow(WNDPROC proc, DWORD style, RECT r, HWND parent = 0);
