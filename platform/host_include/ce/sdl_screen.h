// The real device's screen as a window on this machine's desktop (SDL2).
// The window shows every frame the window system presents, zoomed by a whole
// number with nearest-neighbour pixels; the mouse is the stylus (button 1
// down, up and moves while held, at screen coordinates), arrows, Enter,
// Escape, Tab, Backspace, Delete, Home, End, Page Up/Down, Shift, F1, F2 and
// F4 are keys, typed text comes as characters, and closing the window posts
// WM_QUIT.
//
// Threads: everything SDL does runs on the UI thread. OpenScreen installs an
// input source in which the UI thread's idle message loops (the host's main
// loop and every modal loop) wait for window events, with a timeout that
// ends when the next timer falls due; a message posted from another thread
// wakes that wait. The loop never polls. The item never includes this.
#pragma once

#include <string>

namespace ce::sdl {

struct ScreenOptions {
  int width = 240;   // the phone's screen, in pixels
  int height = 320;
  int zoom = 1;      // 1 to 8: each screen pixel is zoom x zoom window pixels; 0: fit the display
  std::string title = "Norvane";
  // A replay file of timed window events (see window/sdl_frame.h), for
  // tests: its steps are fed to the window as if the user made them.
  std::string replayPath;
};

// True when a display is named (DISPLAY or WAYLAND_DISPLAY) and SDL's video
// starts on it with a driver that shows a window (never SDL's off-screen or
// dummy drivers); false with the reason otherwise. Leaves nothing open.
bool DisplayAvailable(std::string* why);

// Opens the window on the calling thread, which must be the thread that runs
// the message loops: sets the device's screen size, installs the presenter and
// the input source. Real device only. False with a reason (no display, a
// second window, a bad size or zoom, an unreadable or bad replay file).
bool OpenScreen(const ScreenOptions& options, std::string* error);
// Closes the window and takes presenter and input source back. Does nothing
// when no window is open.
void CloseScreen();
bool ScreenOpen();
// True once the user (or the replay) closed the window.
bool ScreenClosed();
// The replay's failures so far (a snapshot that could not be written), one
// line each; empty when all went well.
std::string ReplayFailures();

}  // namespace ce::sdl
