// The host and test side of the window system: the screen, input, and the
// control of the simulated device's timeline. The item never includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ce/types.h"

namespace ce::gdi {
struct Surface;
}

namespace ce::sim {

/* Input: raw events at screen coordinates. A pen event goes to the window
   that holds the capture, else to the child-most visible, enabled window
   under the point, as a mouse message in that window's client coordinates;
   key and character events go to the focus window. The window is chosen when
   the event is taken from the queue, not when it is posted. */
enum class InputKind { PenDown, PenUp, PenMove, KeyDown, KeyUp, Char };
struct InputEvent {
  InputKind kind;
  int x = 0;    // screen coordinates of pen events
  int y = 0;
  UINT code = 0;  // virtual key of key events, UTF-16 unit of Char events
};
// Queues one event. On the script's driver thread it also waits until the UI
// thread is idle again, so the event has been handled when it returns.
void PostInput(const InputEvent& event);
// PenDown then PenUp at the same point.
void Tap(int x, int y);

/* The timeline. Every call below drives the simulated device only. */
// Runs everything that falls due within the next `ms` milliseconds in time
// order (timers through the UI thread's message loop, worker wake-ups, and
// the messages they cause) and leaves the clock at the end of the span.
// From the UI thread (no script running) it pumps the queue itself; from the
// script's driver thread it lets the UI thread's current (possibly nested)
// message loop do the work and returns when that loop is idle at the end.
void Advance(uint64_t ms);
// Advances to the due time of the earliest armed timer and runs what falls due
// up to then. False (and nothing done) when no timer is armed.
bool AdvanceToNextTimer();
// Dispatches everything that is due now, without moving the clock.
void RunPending();

// Runs `uiMain` on the calling thread, which becomes the UI thread, and
// `script` on a driver thread, one at a time: whenever a UI message loop has
// nothing to do, control passes to the script, which runs until it asks the UI
// for something (Advance, PostInput, OnUi) or ends. After uiMain returns the
// calling thread keeps pumping messages until the script has ended. When the
// script has ended, every idle message loop gets WM_QUIT. An exception thrown
// by the script is rethrown here.
void RunScript(std::function<void()> uiMain, std::function<void()> script);
// From the script: runs `fn` on the UI thread and returns when the UI thread
// is idle again (fn returned, or it waits in a nested message loop). From the
// UI thread itself it calls fn at once.
void OnUi(std::function<void()> fn);
// True while RunScript runs.
bool ScriptRunning();

/* The screen */
// Read by GetSystemMetrics; 240 x 320 at start. Sizes outside 1..4096 are ignored.
void SetScreenSize(int width, int height);
int ScreenWidth();
int ScreenHeight();
// Stacks the visible top-level windows, bottom first, into `screen` (resized
// to the screen size, black where no window is).
void ComposeScreen(ce::gdi::Surface* screen);
// Composes the screen and writes it as a PNG. False with a reason on failure.
bool Snapshot(const std::string& path, std::string* error = nullptr);
// The surface of a top-level window (or of the top-level that holds a child);
// null for no window. Valid until the window is destroyed or resized.
const ce::gdi::Surface* WindowSurface(HWND hwnd);

/* Presenting: called on the UI thread with the composed screen when a message
   loop becomes idle after something was painted (the SDL window hooks in
   here; headless hosts leave it unset). */
void SetPresenter(std::function<void(const ce::gdi::Surface& screen)> present);

// Destroys every window, class, timer and queued message and forgets the UI
// thread (device shutdown, and between tests).
void ResetWindowSystem();

/* Scripted input for dialogs, menus, message boxes and gestures. Call them
   from the script (RunScript); each acts like the user's stylus or keys
   through PostInput, so whichever loop runs (the main loop, a dialog, a
   menu, a message box, a gesture) takes it, and returns when the UI is idle
   again. Those that aim at something on the screen return false and do
   nothing when it is not there. */
// PenDown, 600 ms of virtual time, PenUp: a tap-and-hold.
void Hold(int x, int y);
// KeyDown then KeyUp of a virtual key, to the focus window.
void PressKey(UINT vk);
// One character event per UTF-16 unit, to the focus window.
void TypeText(std::u16string_view text);
// The dialog that is open on top (0 for none).
HWND ActiveDialog();
// Taps the control, selects its whole text and types `text` (an edit, or
// the edit field of a drop-down combo box), as the user would: limits hold.
bool SetControlText(int controlId, std::u16string_view text);
// Taps the middle of a control of the active dialog.
bool ClickControl(int controlId);
// Drops the combo box's list (a tap on it) and taps the entry, scrolling
// the list until the entry is visible. By text: the first exact match.
bool ChooseComboEntry(int controlId, int index);
bool ChooseComboEntry(int controlId, std::u16string_view text);
// Taps the item with this text (ignoring '&') in the innermost open popup
// menu level that has it, opening submenus on the way when the text is in
// one of the open levels' submenus.
bool ChooseMenuItem(std::u16string_view text);
// Taps a key of the soft-key bar on top, by position or by text.
bool PressSoftKey(int index);
bool PressSoftKey(std::u16string_view text);
// Taps the "ok" button in the title bar of the active dialog.
bool PressDoneButton();
// Taps the button of the open message box that answers `answer` (IDOK,
// IDYES, IDNO, IDCANCEL).
bool AnswerMessageBox(int answer);
// The real device's host says whether someone can answer on the screen (an
// SDL window: yes). Until it says so, message boxes on the real device print
// their caption and text to standard error and give the default answer at
// once, as a headless screen cannot take a tap.
void SetInteractiveInput(bool on);
// True while a message box / a popup menu is open.
bool MessageBoxOpen();
bool PopupMenuOpen();

}  // namespace ce::sim
