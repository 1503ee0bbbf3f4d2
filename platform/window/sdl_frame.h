// The display-free half of the SDL screen: nearest-neighbour zoom of the
// composed screen, window-to-screen coordinates, the keys it knows, the
// replay file of timed window events that tests drive the window with, the
// choice of video driver and the zoom that fits the display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce::gdi {
struct Surface;
}

namespace ce::sdl {

constexpr int kMaxZoom = 8;

// Writes `src` zoomed by `zoom` (each pixel a zoom x zoom block) into `dst`,
// a 32-bit image of dstWidth x dstHeight pixels, `dstPitch` bytes a row.
// Pixels outside the zoomed image are black; nothing is written outside dst.
void ScaleNearest(const ce::gdi::Surface& src, int zoom, uint32_t* dst, int dstWidth, int dstHeight,
                  int dstPitch);

// Maps a window point to the screen point under it (divided by the zoom).
// False when it lies outside the screen; with `clamp` it is then moved to the
// nearest screen pixel and the answer is true.
bool WindowToScreen(int wx, int wy, int zoom, int screenWidth, int screenHeight, bool clamp, POINT* out);

// The replay: one step a line, "<ms> <action> [arguments]", ms counted from
// the first frame the window shows, never decreasing; '#' starts a comment.
//   down X Y | up X Y | move X Y    mouse button 1 at screen coordinates
//   key NAME                        press and release: up down left right
//                                   enter escape tab backspace delete shift
//                                   f1 f2 f4
//   text TEXT                       typed text (the rest of the line, UTF-8)
//   snapshot PATH                   the window's pixels as a PNG
//   close                           the window's close button
enum class StepKind { Down, Up, Move, Key, Text, Snapshot, Close };
struct ReplayStep {
  uint64_t atMs = 0;
  StepKind kind = StepKind::Close;
  int x = 0;
  int y = 0;
  int key = 0;       // SDL key code of a Key step
  std::string text;  // Text: UTF-8; Snapshot: the path
};
// Parses a replay; false with "line N: reason" for the first bad line.
bool ParseReplay(const std::string& text, std::vector<ReplayStep>* steps, std::string* error);

// The virtual key for an SDL key code that the window passes on as a key
// (arrows, Enter, Escape, Tab, Backspace, Delete, Home, End, Page Up/Down,
// Shift, F4, and F1 and F2 for the two soft keys); 0 for keys that come as
// typed text or are not passed on.
UINT VirtualKeyOf(int sdlKey);
// The SDL key code for a replay key name; 0 for an unknown name.
int SdlKeyNamed(const std::string& name);

// The video drivers to try, in order: of `available` (SDL's, in its order)
// only those that show a window to someone, never the off-screen or dummy
// ones; when `requested` (SDL_VIDEODRIVER, names separated by commas) names
// some of them, only those, in its order.
std::vector<std::string> RealVideoDrivers(const std::vector<std::string>& available, const std::string& requested);

// The zoom a window opens at when none is asked for: the largest whole zoom
// (1 to kMaxZoom) at which the screen fits in 80% of the display's height
// and in its width; 1 when even that does not fit or the display is unknown.
int FitZoom(int screenWidth, int screenHeight, int displayWidth, int displayHeight);

}  // namespace ce::sdl
