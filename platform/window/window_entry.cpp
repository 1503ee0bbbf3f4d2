// The window library's one export: the table of its calls. Everything else
// in the library is hidden and binds inside it, so its ce::sdl functions
// never meet the platform's loader functions of the same names.
#include "window/window_calls.h"

namespace ce::sdl {
const PlatformCalls* g_platform = nullptr;
}

extern "C" __attribute__((visibility("default"))) const ce::sdl::WindowCalls* ce_window_calls(
    const ce::sdl::PlatformCalls* platform) {
  ce::sdl::g_platform = platform;
  static const ce::sdl::WindowCalls calls = {
      ce::sdl::DisplayAvailable, ce::sdl::OpenScreen,   ce::sdl::CloseScreen,
      ce::sdl::ScreenOpen,       ce::sdl::ScreenClosed, ce::sdl::ReplayFailures,
  };
  return &calls;
}
