// The real device's screen as an SDL2 window: the presenter that shows the
// composed screen zoomed, the input source that the UI thread's idle message
// loops wait in (window events become stylus, key and character input), and
// the replay that feeds timed window events for tests.
//
// Every SDL call but SDL_PushEvent runs on the thread that opened the window,
// which is the UI thread: the presenter and the input source are only ever
// called there by the window system. Other threads reach this file only
// through Wake, which pushes one wake-up event (SDL_PushEvent is safe from any
// thread) so that a wait in progress returns and the loop looks at its queue.
#include "ce/sdl_screen.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ce/device.h"
#include "ce/ui_host.h"
#include "ce/user.h"
#include "user/screen.h"
#include "window/sdl_frame.h"
#include "window/window_calls.h"
#include "gdi/surface.h"
#include "kernel/utf.h"

namespace ce::sdl {
namespace {

constexpr uint64_t kNever = UINT64_MAX;

/* UI thread only. */
struct Screen {
  SDL_Window* window = nullptr;
  ScreenOptions options;
  ce::gdi::Surface frame;  // the last composed screen presented
  bool penDown = false;
  POINT lastPen{};
  std::vector<ReplayStep> replay;
  size_t nextStep = 0;
  bool replayStarted = false;  // the first frame has been shown
  uint64_t replayStart = 0;    // ce::sched::NowMs of the first frame
  std::string failures;
};
Screen* g_screen = nullptr;

/* Read by Wake on any thread. */
std::atomic<uint32_t> g_wakeEvent{0};  // SDL event type of a wake-up; 0: no window
std::atomic<bool> g_wakePending{false};
std::atomic<std::thread::id> g_uiThread{};
std::atomic<bool> g_closed{false};

bool DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Starts SDL's video on a driver that shows a window (see RealVideoDrivers),
// the first that opens the display. False with each driver's reason.
bool StartVideo(std::string* why) {
  std::vector<std::string> available;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) available.push_back(SDL_GetVideoDriver(i));
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  std::string reasons;
  for (const std::string& driver : RealVideoDrivers(available, requested ? requested : "")) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reasons += (reasons.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
  }
  *why = "the display cannot be opened (" + (reasons.empty() ? std::string("no video driver shows a window") : reasons) + ")";
  return false;
}

// The zoom that fits the display the window opens on.
int ZoomForDisplay(const ScreenOptions& options) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return FitZoom(options.width, options.height, usable.w, usable.h);
}

/* Drawing */

// Shows `g_screen->frame` zoomed in the window.
void Draw() {
  Screen& s = *g_screen;
  SDL_Surface* target = SDL_GetWindowSurface(s.window);
  if (!target) return;
  uint32_t format = target->format->format;
  bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
  if (direct) {
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    ScaleNearest(s.frame, s.options.zoom, static_cast<uint32_t*>(target->pixels), target->w, target->h,
                 target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  } else {
    std::vector<uint32_t> pixels(size_t(target->w) * size_t(target->h));
    ScaleNearest(s.frame, s.options.zoom, pixels.data(), target->w, target->h, target->w * 4);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), target->w, target->h, 32,
                                                            target->w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!image) return;
    SDL_BlitSurface(image, nullptr, target, nullptr);
    SDL_FreeSurface(image);
  }
  SDL_UpdateWindowSurface(s.window);
}

void Present(const ce::gdi::Surface& screen) {
  if (!g_screen || std::this_thread::get_id() != g_uiThread.load()) return;
  g_screen->frame = screen;
  if (!g_screen->replayStarted) {
    g_screen->replayStarted = true;
    g_screen->replayStart = Platform().nowMs();
  }
  Draw();
}

// Writes the window's pixels (zoomed, as shown) as a PNG.
bool WriteWindowPng(const std::string& path, std::string* error) {
  SDL_Surface* shown = SDL_GetWindowSurface(g_screen->window);
  SDL_Surface* copy = shown ? SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (!copy) {
    *error = std::string("cannot read the window: ") + SDL_GetError();
    return false;
  }
  ce::gdi::Surface image;
  image.Resize(copy->w, copy->h);
  for (int y = 0; y < copy->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(copy->pixels) +
                                                        size_t(y) * size_t(copy->pitch));
    for (int x = 0; x < copy->w; ++x) image.pixels[size_t(y) * size_t(copy->w) + size_t(x)] = row[x] | 0xFF000000u;
  }
  SDL_FreeSurface(copy);
  return ce::gdi::WritePng(image, path, error);
}

/* Input */

void PostPen(ce::sim::InputKind kind, POINT p) {
  g_screen->lastPen = p;
  ce::sim::PostInput(ce::sim::InputEvent{kind, int(p.x), int(p.y), 0});
}

void OnPointer(ce::sim::InputKind kind, int wx, int wy) {
  Screen& s = *g_screen;
  POINT p{};
  int w = ce::sim::ScreenWidth(), h = ce::sim::ScreenHeight();
  if (kind == ce::sim::InputKind::PenDown) {
    // A press beside the phone's screen (a window made larger by the window
    // manager) is no tap.
    if (s.penDown || !WindowToScreen(wx, wy, s.options.zoom, w, h, false, &p)) return;
    s.penDown = true;
  } else {
    if (!s.penDown) return;  // no hovering stylus: moves count only while pressed
    WindowToScreen(wx, wy, s.options.zoom, w, h, true, &p);
    if (kind == ce::sim::InputKind::PenUp) s.penDown = false;
  }
  PostPen(kind, p);
}

void OnText(const char* utf8) {
  std::u16string units;
  if (!ce::kernel::Utf8ToUtf16(utf8, &units)) return;
  for (char16_t u : units) ce::sim::PostInput(ce::sim::InputEvent{ce::sim::InputKind::Char, 0, 0, UINT(u)});
}

void Close() {
  if (!g_closed.exchange(true)) PostQuitMessage(0);
}

void Handle(const SDL_Event& e) {
  Screen& s = *g_screen;
  if (e.type == g_wakeEvent.load()) {
    g_wakePending = false;
    return;
  }
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return;
      OnPointer(e.type == SDL_MOUSEBUTTONDOWN ? ce::sim::InputKind::PenDown : ce::sim::InputKind::PenUp, e.button.x,
                e.button.y);
      return;
    case SDL_MOUSEMOTION:
      OnPointer(ce::sim::InputKind::PenMove, e.motion.x, e.motion.y);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (UINT vk = VirtualKeyOf(e.key.keysym.sym)) {
        auto kind = e.type == SDL_KEYDOWN ? ce::sim::InputKind::KeyDown : ce::sim::InputKind::KeyUp;
        ce::sim::PostInput(ce::sim::InputEvent{kind, 0, 0, vk});
      }
      return;
    case SDL_TEXTINPUT:
      OnText(e.text.text);
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Draw();
      // A stylus cannot stay pressed on a window that lost the pointer grab.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && s.penDown) {
        s.penDown = false;
        PostPen(ce::sim::InputKind::PenUp, s.lastPen);
      }
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Close();
      return;
    case SDL_QUIT:
      Close();
      return;
    default:
      return;
  }
}

/* Replay */

void PushMouse(uint32_t type, const ReplayStep& step) {
  SDL_Event e{};
  int zoom = g_screen->options.zoom;
  int x = step.x * zoom + zoom / 2, y = step.y * zoom + zoom / 2;
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(g_screen->window);
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = SDL_GetWindowID(g_screen->window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

void PushText(const std::string& text) {
  // A text event holds a few bytes; longer text goes in pieces that end on
  // whole UTF-8 sequences.
  size_t at = 0;
  while (at < text.size()) {
    size_t n = std::min(text.size() - at, size_t(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1));
    while (n > 0 && at + n < text.size() && (uint8_t(text[at + n]) & 0xC0) == 0x80) --n;
    if (n == 0) break;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(g_screen->window);
    text.copy(e.text.text, n, at);
    SDL_PushEvent(&e);
    at += n;
  }
}

// Feeds the steps that are due as window events. A snapshot waits until the
// events fed before it in the same round have been handled. The answer is
// how long until the next step is due (kNever: none, or not started).
uint64_t FeedReplay() {
  Screen& s = *g_screen;
  if (!s.replayStarted) return kNever;
  bool fed = false;
  uint64_t now = Platform().nowMs();
  while (s.nextStep < s.replay.size()) {
    const ReplayStep& step = s.replay[s.nextStep];
    uint64_t due = s.replayStart + step.atMs;
    if (due > now) return due - now;
    if (step.kind == StepKind::Snapshot && fed) return 0;
    ++s.nextStep;
    fed = true;
    switch (step.kind) {
      case StepKind::Down: PushMouse(SDL_MOUSEBUTTONDOWN, step); break;
      case StepKind::Up: PushMouse(SDL_MOUSEBUTTONUP, step); break;
      case StepKind::Move: PushMouse(SDL_MOUSEMOTION, step); break;
      case StepKind::Key:
        for (uint32_t type : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)}) {
          SDL_Event e{};
          e.type = type;
          e.key.windowID = SDL_GetWindowID(s.window);
          e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
          e.key.keysym.sym = step.key;
          SDL_PushEvent(&e);
        }
        break;
      case StepKind::Text: PushText(step.text); break;
      case StepKind::Snapshot: {
        std::string why;
        if (!WriteWindowPng(step.text, &why)) {
          s.failures += "snapshot " + step.text + ": " + why + "\n";
          std::fprintf(stderr, "norvane: replay snapshot %s: %s\n", step.text.c_str(), why.c_str());
        }
        break;
      }
      case StepKind::Close: {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        break;
      }
    }
  }
  return kNever;
}

/* The input source */

// Waits for window events up to `ms` (and no longer than the next replay
// step), then hands every event that is there to the window system.
void Wait(uint64_t ms) {
  if (!g_screen) return;
  ms = std::min(ms, FeedReplay());
  SDL_Event e;
  int got = ms == kNever ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, int(std::min<uint64_t>(ms, INT_MAX)));
  while (got) {
    Handle(e);
    got = SDL_PollEvent(&e);
  }
}

// Any thread, under the window system's lock. The UI thread itself needs no
// wake-up: it looks at its queue before it waits again.
void Wake() {
  uint32_t type = g_wakeEvent.load();
  if (!type || std::this_thread::get_id() == g_uiThread.load()) return;
  if (g_wakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

bool ReadReplay(const std::string& path, std::vector<ReplayStep>* steps, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the replay file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!ParseReplay(text.str(), steps, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace

bool DisplayAvailable(std::string* why) {
  std::string scratch;
  if (!why) why = &scratch;
  if (!DisplayNamed()) {
    *why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (g_screen) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!StartVideo(why)) {
    SDL_Quit();
    return false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  return true;
}

bool OpenScreen(const ScreenOptions& options, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (g_screen) {
    *error = "the screen window is already open";
    return false;
  }
  if (options.width < 1 || options.height < 1 || options.width > 2048 || options.height > 2048) {
    *error = "the screen size must be 1 to 2048 pixels each way";
    return false;
  }
  if (options.zoom < 0 || options.zoom > kMaxZoom) {
    *error = "the zoom must be 1 to " + std::to_string(kMaxZoom) + " (or 0: to fit the display)";
    return false;
  }
  auto screen = std::make_unique<Screen>();
  screen->options = options;
  if (!options.replayPath.empty() && !ReadReplay(options.replayPath, &screen->replay, error)) return false;
  if (!DisplayNamed()) {
    *error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // The host owns the signals (SIGINT and SIGTERM end its loop in order).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!StartVideo(error)) {
    SDL_Quit();
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    *error = std::string("SDL's events cannot start: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return false;
  }
  if (screen->options.zoom == 0) screen->options.zoom = ZoomForDisplay(options);
  int zoom = screen->options.zoom;
  uint32_t wake = SDL_RegisterEvents(1);
  screen->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    options.width * zoom, options.height * zoom, SDL_WINDOW_SHOWN);
  if (!screen->window || wake == uint32_t(-1)) {
    *error = std::string("cannot open the window: ") + SDL_GetError();
    if (screen->window) SDL_DestroyWindow(screen->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
    return false;
  }
  SDL_StartTextInput();
  screen->frame.Resize(options.width, options.height, 0xFF000000u);
  g_screen = screen.release();
  g_closed = false;
  g_wakePending = false;
  g_uiThread = std::this_thread::get_id();
  g_wakeEvent = wake;
  Draw();
  ce::sim::SetScreenSize(options.width, options.height);
  ce::sim::SetPresenter(Present);
  Platform().setInputSource({Wait, Wake});
  return true;
}

void CloseScreen() {
  if (!g_screen || std::this_thread::get_id() != g_uiThread.load()) return;
  Platform().setInputSource({});
  ce::sim::SetPresenter(nullptr);
  g_wakeEvent = 0;
  // Once this returns no wake-up is under way and none will start.
  Platform().syncWithWindowSystem();
  SDL_StopTextInput();
  SDL_DestroyWindow(g_screen->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  SDL_Quit();
  delete g_screen;
  g_screen = nullptr;
  g_uiThread = std::thread::id();
}

bool ScreenOpen() { return g_screen != nullptr; }

bool ScreenClosed() { return g_closed.load(); }

std::string ReplayFailures() { return g_screen ? g_screen->failures : std::string(); }

}  // namespace ce::sdl
