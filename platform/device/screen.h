// The screen: its size, the composition of the top-level windows and the
// hand-over of finished frames to a presenter.
#pragma once

namespace ce::screen {

// Called by an idle message loop: when something was painted since the last
// frame and a presenter is set, composes the screen and presents it.
void PresentIfPainted();

}  // namespace ce::screen
