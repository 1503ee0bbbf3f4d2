// The screen window's calls (ce/sdl_screen.h) as the platform answers them:
// the window library (libnorvane_window.so, beside the platform library) is
// loaded the first time a window is asked for, and never unloaded, since SDL
// keeps threads and handlers of its own. Without a display named in the
// environment DisplayAvailable answers at once without loading it, so a
// headless program never maps SDL2.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "device/window_loader.h"
#include "device/plugin_path.h"

#include "ce/sdl_screen.h"
#include "runtime/device_config.h"
#include "runtime/scheduler.h"
#include "user/wm.h"
#include "window/window_calls.h"

namespace ce::sdl {
namespace {

std::mutex g_loadMutex;
const WindowCalls* g_calls = nullptr;
std::string g_loadError;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

const PlatformCalls kPlatformCalls = {
    [] { return ce::sched::NowMs(); },
    [](ce::screen::InputSource source) { ce::screen::SetInputSource(source); },
    // Every wake-up runs under the window system's lock: once it is taken,
    // none is under way and none will start.
    [] { std::lock_guard barrier(ce::user::S().mu); },
};

// The table, loading the library on first use; null with *error set when it
// cannot be loaded.
const WindowCalls* Calls(std::string* error) {
  std::lock_guard lock(g_loadMutex);
  if (!g_calls && g_loadError.empty()) {
    void* library = dlopen(ce::device::internal::PluginPath(kWindowLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<const WindowCalls* (*)(const PlatformCalls*)>(dlsym(library, kWindowCallsSymbol)) : nullptr;
    if (entry) {
      g_calls = entry(&kPlatformCalls);
    } else {
      const char* why = dlerror();
      g_loadError = std::string("the window library cannot be loaded: ") + (why ? why : kWindowLibrary);
    }
  }
  if (!g_calls && error) *error = g_loadError;
  return g_calls;
}

const WindowCalls* Loaded() {
  std::lock_guard lock(g_loadMutex);
  return g_calls;
}

}  // namespace

bool DisplayAvailable(std::string* why) {
  std::string scratch;
  if (!why) why = &scratch;
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY") && !Named("SDL_VIDEODRIVER")) {
    *why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  const WindowCalls* calls = Calls(why);
  return calls && calls->displayAvailable(why);
}

bool OpenScreen(const ScreenOptions& options, std::string* error) {
  std::string scratch;
  return ce::config::Config().OpenScreenWindow(options, error ? error : &scratch);
}

}  // namespace ce::sdl

namespace ce::device::internal {
bool OpenWindowLibraryScreen(const ce::sdl::ScreenOptions& options, std::string* error) {
  const ce::sdl::WindowCalls* calls = ce::sdl::Calls(error);
  return calls && calls->openScreen(options, error);
}
}  // namespace ce::device::internal

namespace ce::sdl {

void CloseScreen() {
  if (const WindowCalls* calls = Loaded()) calls->closeScreen();
}

bool ScreenOpen() {
  const WindowCalls* calls = Loaded();
  return calls && calls->screenOpen();
}

bool ScreenClosed() {
  const WindowCalls* calls = Loaded();
  return calls && calls->screenClosed();
}

std::string ReplayFailures() {
  const WindowCalls* calls = Loaded();
  return calls ? calls->replayFailures() : std::string();
}

}  // namespace ce::sdl
