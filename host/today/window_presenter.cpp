// The choice between the desktop window and the headless screen, made once
// at start on the real device: a window needs no --headless, a display named
// in the environment, and SDL's video starting on it. A display that cannot
// be opened falls back to headless with a note, so a broken desktop session
// still meters; options that only make sense in a window are refused.
#include "host/today/window_presenter.h"

#include <cstdio>
#include <cstdlib>

#include "ce/sdl_screen.h"
#include "ce/ui_host.h"
#include "host/common/connections.h"

namespace today {
namespace {

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

bool CheckWindowOptions(const TodayOptions& options, const char* noWindow, std::string* error) {
  bool windowOnly = !options.replay.empty() || options.zoom != 0;
  if (!windowOnly || !(options.headless || noWindow)) return true;
  *error = std::string(options.replay.empty() ? "--zoom" : "--replay") + " needs the window, which " +
           (options.headless ? "--headless turns off" : noWindow);
  return false;
}

bool OpenWindowIfWanted(const TodayOptions& options, bool* windowed, std::string* error) {
  *windowed = false;
  if (options.headless) return CheckWindowOptions(options, nullptr, error);
  std::string why;
  if (!ce::sdl::DisplayAvailable(&why)) {
    if (!options.replay.empty()) {
      *error = "--replay needs the window: " + why;
      return false;
    }
    // Headless, as on a machine without a desktop; a desktop that is named
    // but cannot be shown on is worth a note.
    if (DisplayNamed()) std::fprintf(stderr, "norvane-today: %s; running headless\n", why.c_str());
    return true;
  }
  ce::sdl::ScreenOptions screen;
  screen.width = options.width;
  screen.height = options.height;
  screen.zoom = options.zoom;
  // The window of a connection other than the default names it.
  bool named = !options.connection.empty() && options.connection != today::kDefaultConnection;
  screen.title = named ? "Norvane: " + options.connection : std::string("Norvane");
  screen.replayPath = options.replay;
  if (!ce::sdl::OpenScreen(screen, &why)) {
    if (!options.replay.empty()) {
      *error = why;
      return false;
    }
    std::fprintf(stderr, "norvane-today: %s; running headless\n", why.c_str());
    return true;
  }
  // Someone can tap now: message boxes are drawn and wait for an answer.
  ce::sim::SetInteractiveInput(true);
  *windowed = true;
  return true;
}

bool CloseWindowIfOpen() {
  if (!ce::sdl::ScreenOpen()) return true;
  std::string failures = ce::sdl::ReplayFailures();
  if (!failures.empty()) std::fprintf(stderr, "norvane-today: replay: %s", failures.c_str());
  ce::sdl::CloseScreen();
  return failures.empty();
}

}  // namespace today
