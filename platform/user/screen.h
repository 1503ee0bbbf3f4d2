// The screen: its size, the composition of the top-level windows and the
// hand-over of finished frames to a presenter.
#pragma once

#include <cstdint>

namespace ce::screen {

// Called by an idle message loop: when something was painted since the last
// frame and a presenter is set, composes the screen and presents it.
void PresentIfPainted();

/* Real device: an input source that the UI thread's idle message loop waits
   in instead of its own condition variable, so that a window system which
   must be polled on one thread (the SDL window) is polled on the UI thread.
   `wait(ms)` returns when input may have come, `wake` was called, or `ms`
   passed (UINT64_MAX: no limit). `wake` is called from any thread, with the
   window system's lock held, whenever the queue changes: it must not call
   back into the window system. Only the thread that installed the source
   waits in it; other threads keep the plain wait. */
struct InputSource {
  void (*wait)(uint64_t ms) = nullptr;
  void (*wake)() = nullptr;
};
void SetInputSource(InputSource source);  // {} removes it
// Waits in the installed source and answers true, when there is one for the
// calling thread; false (nothing done) otherwise.
bool WaitForInput(uint64_t ms);
// Called by every queue change (under the window system's lock).
void WakeInput();

}  // namespace ce::screen
