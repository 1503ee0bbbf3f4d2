// The calls of the window library (libnorvane_window.so) as the platform
// reaches them: one table, got by name once the library is loaded. The
// library holds everything that touches SDL2, so a program that never opens
// a window never maps it.
#pragma once

#include <string>

#include "ce/sdl_screen.h"
#include "user/screen.h"

namespace ce::sdl {

// What the window library needs of the platform's running state, handed to
// it by the platform when it loads the library: the library keeps no copy of
// the platform, so these reach the one device the program runs.
struct PlatformCalls {
  uint64_t (*nowMs)();                              // the device's clock
  void (*setInputSource)(ce::screen::InputSource);  // {} removes it
  void (*syncWithWindowSystem)();                   // returns once no wake-up is under way
};

struct WindowCalls {
  bool (*displayAvailable)(std::string* why);
  bool (*openScreen)(const ScreenOptions& options, std::string* error);
  void (*closeScreen)();
  bool (*screenOpen)();
  bool (*screenClosed)();
  std::string (*replayFailures)();
};

// Inside the window library: the platform's calls it was loaded with.
extern const PlatformCalls* g_platform;
inline const PlatformCalls& Platform() { return *g_platform; }

// The library's file name, looked for beside the platform library, and the
// name of its one exported symbol: a function that takes the platform's
// calls and answers the library's table.
constexpr const char* kWindowLibrary = "libnorvane_window.so";
constexpr const char* kWindowCallsSymbol = "ce_window_calls";

}  // namespace ce::sdl
