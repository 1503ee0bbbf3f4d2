// The display-free half of the SDL screen: zoom, coordinates, keys and the
// replay parser. Nothing here opens a window, so it is tested without one.
#include "window/sdl_frame.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "ce/user.h"
#include "gdi/surface.h"

namespace ce::sdl {

namespace {
constexpr UINT kVkF1 = 0x70;  // the left soft key
constexpr UINT kVkF2 = 0x71;  // the right soft key

struct KeyName {
  const char* name;
  int sdlKey;
};
// Each key here also needs a case in VirtualKeyOf, or the window drops the replayed event. The
// reverse does not hold: Home, End and the Page keys have no replay name.
constexpr KeyName kKeyNames[] = {
    {"up", SDLK_UP},         {"down", SDLK_DOWN},     {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT},   {"enter", SDLK_RETURN},  {"escape", SDLK_ESCAPE},
    {"tab", SDLK_TAB},       {"backspace", SDLK_BACKSPACE}, {"delete", SDLK_DELETE},
    {"shift", SDLK_LSHIFT},  {"f1", SDLK_F1},         {"f2", SDLK_F2},
    {"f4", SDLK_F4},
};
}  // namespace

void ScaleNearest(const ce::gdi::Surface& src, int zoom, uint32_t* dst, int dstWidth, int dstHeight,
                  int dstPitch) {
  if (!dst || dstWidth <= 0 || dstHeight <= 0) return;
  // Also keeps a zoom of 0 out of the divisions below.
  zoom = std::clamp(zoom, 1, kMaxZoom);
  auto* base = reinterpret_cast<uint8_t*>(dst);
  for (int y = 0; y < dstHeight; ++y) {
    // The pitch is in bytes and may exceed dstWidth * 4, so rows are stepped through a byte
    // pointer.
    auto* row = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(dstPitch));
    int sy = y / zoom;
    if (sy >= src.height) {
      std::fill_n(row, dstWidth, 0xFF000000u);
      continue;
    }
    const uint32_t* srow = src.pixels.data() + size_t(sy) * size_t(src.width);
    int x = 0;
    // Both loops test `x`, so a block may be cut at the right edge: at zoom 3 and dstWidth 10, the
    // fourth source pixel gets one column.
    for (int sx = 0; sx < src.width && x < dstWidth; ++sx)
      for (int i = 0; i < zoom && x < dstWidth; ++i) row[x++] = srow[sx];
    std::fill(row + x, row + dstWidth, 0xFF000000u);
  }
}

bool WindowToScreen(int wx, int wy, int zoom, int screenWidth, int screenHeight, bool clamp, POINT* out) {
  zoom = std::clamp(zoom, 1, kMaxZoom);
  // Floor division, so that -1 is outside rather than on pixel 0.
  auto floorDiv = [zoom](int v) { return v >= 0 ? v / zoom : -((-(int64_t(v)) + zoom - 1) / zoom); };
  // At zoom 2, -1 and -2 give -1 and -3 gives -2, where plain division would put -1 on pixel 0.
  // Negating in 64 bits keeps INT_MIN from overflowing.
  int64_t x = floorDiv(wx);
  int64_t y = floorDiv(wy);
  bool inside = x >= 0 && y >= 0 && x < screenWidth && y < screenHeight;
  // `out` is left untouched on this path.
  if (!inside && !clamp) return false;
  // std::clamp needs an upper bound no lower than the lower one, hence the max for a screen of
  // size 0.
  out->x = LONG(std::clamp<int64_t>(x, 0, std::max(screenWidth - 1, 0)));
  out->y = LONG(std::clamp<int64_t>(y, 0, std::max(screenHeight - 1, 0)));
  return true;
}

UINT VirtualKeyOf(int sdlKey) {
  switch (sdlKey) {
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;  // Shift+Tab steps back through a dialog
    case SDLK_F4: return VK_F4;         // drops a combo box's list
    case SDLK_F1: return kVkF1;
    case SDLK_F2: return kVkF2;
    // On 0 the window's event handler posts no key; characters reach it as separate text events.
    default: return 0;
  }
}

int SdlKeyNamed(const std::string& name) {
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return k.sdlKey;
  return 0;
}

// The result is all or nothing: `steps` is emptied at the start and again by `fail`, and `error`
// is written only on failure.
bool ParseReplay(const std::string& text, std::vector<ReplayStep>* steps, std::string* error) {
  steps->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  uint64_t last = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    steps->clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // getline strips only the '\n', so a file with CRLF line ends would otherwise carry '\r' into
    // names, texts and paths.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Skipped lines still count in `number`. A '#' further along a line is no comment but part of
    // the arguments.
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line.substr(start));
    std::string at, action;
    words >> at >> action;
    // Digits only, and at most nine, so signs are refused and std::stoull cannot go out of range.
    if (at.empty() || at.size() > 9 || at.find_first_not_of("0123456789") != std::string::npos)
      return fail("expected a time in milliseconds, found \"" + at + "\"");
    ReplayStep step;
    step.atMs = std::stoull(at);
    // Equal times are allowed and keep their file order. FeedReplay stops at the first step that
    // is not yet due, so it relies on this ordering.
    if (step.atMs < last) return fail("time goes backwards");
    last = step.atMs;
    if (action == "down" || action == "up" || action == "move") {
      step.kind = action == "down" ? StepKind::Down : action == "up" ? StepKind::Up : StepKind::Move;
      long long x = -1, y = -1;
      // The stream is tested before the values. "1.5 2" fails because x takes 1 and y cannot start
      // at ".5". The range check comes before the narrowing to int.
      if (!(words >> x >> y) || x < 0 || y < 0 || x > 8191 || y > 8191)
        return fail(action + " needs two screen coordinates from 0 to 8191");
      step.x = int(x);
      step.y = int(y);
    } else if (action == "key") {
      std::string name;
      words >> name;
      step.kind = StepKind::Key;
      step.key = SdlKeyNamed(name);
      // 0 covers a missing name as well as an unknown one.
      if (!step.key) return fail("unknown key \"" + name + "\"");
    } else if (action == "text" || action == "snapshot") {
      std::string rest;
      // Reads on from just after the action, so spaces inside and at the end of the text survive;
      // only leading blanks are trimmed below.
      std::getline(words, rest);
      size_t from = rest.find_first_not_of(" \t");
      rest = from == std::string::npos ? "" : rest.substr(from);
      if (rest.empty()) return fail(action + " needs " + (action == "text" ? "a text" : "a path"));
      step.kind = action == "text" ? StepKind::Text : StepKind::Snapshot;
      step.text = rest;
    } else if (action == "close") {
      step.kind = StepKind::Close;
    } else {
      return fail("unknown action \"" + action + "\"");
    }
    std::string extra;
    // Text and snapshot steps have already taken the rest of the line. For the others a leftover
    // word is an error, as in "100 close now".
    if (step.kind != StepKind::Text && step.kind != StepKind::Snapshot && (words >> extra))
      return fail("unexpected \"" + extra + "\"");
    steps->push_back(step);
  }
  return true;
}

std::vector<std::string> RealVideoDrivers(const std::vector<std::string>& available, const std::string& requested) {
  // SDL spells its driver names in either case and matches them without.
  auto lower = [](std::string name) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  // Drivers that draw into memory only: a window there is seen by nobody.
  auto real = [&](const std::string& name) {
    std::string n = lower(name);
    return n != "offscreen" && n != "dummy" && n != "evdev";
  };
  std::vector<std::string> out;
  auto add = [&](const std::string& name) {
    // Matching ignores case, but the spelling from `available` is what gets returned, and once
    // only: "X11,x11" yields a single "x11". Names are not trimmed, so a blank after a comma
    // prevents a match.
    for (const std::string& a : available)
      if (lower(a) == lower(name) && real(a) && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  };
  std::istringstream names(requested);
  for (std::string name; std::getline(names, name, ',');) add(name);
  // A request that names nothing usable, such as "dummy" or an empty string, falls through to all
  // the real drivers.
  if (!out.empty()) return out;
  for (const std::string& name : available) add(name);
  return out;
}

int FitZoom(int screenWidth, int screenHeight, int displayWidth, int displayHeight) {
  if (screenWidth < 1 || screenHeight < 1 || displayWidth < 1 || displayHeight < 1) return 1;
  int zoom = kMaxZoom;
  // The 80% limit is kept in whole numbers as height * zoom * 10 <= display * 8. A 240x320 screen
  // on a 1920x1080 display has a limit of 8640: zoom 3 gives 9600 and fails, zoom 2 gives 6400 and
  // is taken. The 64-bit products cannot overflow.
  while (zoom > 1 && (int64_t(screenHeight) * zoom * 10 > int64_t(displayHeight) * 8 ||
                      int64_t(screenWidth) * zoom > int64_t(displayWidth)))
    --zoom;
  return zoom;
}

}  // namespace ce::sdl
