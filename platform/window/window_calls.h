// The calls of the window library (libnorvane_window.so) as the platform
// reaches them: one table, got by name once the library is loaded. The
// library holds everything that touches SDL2, so a program that never opens
// a window never maps it.
#pragma once

#include <string>

#include "ce/sdl_screen.h"

namespace ce::sdl {

struct WindowCalls {
  bool (*displayAvailable)(std::string* why);
  bool (*openScreen)(const ScreenOptions& options, std::string* error);
  void (*closeScreen)();
  bool (*screenOpen)();
  bool (*screenClosed)();
  std::string (*replayFailures)();
};

// The library's file name, looked for beside the platform library, and the
// name of its one exported symbol: a function answering the table.
constexpr const char* kWindowLibrary = "libnorvane_window.so";
constexpr const char* kWindowCallsSymbol = "ce_window_calls";

}  // namespace ce::sdl
