// The text one window's drawing shows, without the draw log: the host of the
// Today item watches the item window, and every DrawTextW on a DC that the
// window owns (its own DCs and the memory DCs made from them) keeps its text.
// Host-side; the item never includes this.
#pragma once

#include <string>

#include "ce/types.h"

namespace ce::gdi {

// Watches `window` from now on (0: none) and forgets any text kept.
void WatchWindowText(HWND window);
// The text of the last DrawTextW on the watched window since it was watched
// or last taken, into *text (its memory reused); false, and *text empty,
// when there was none. Either way the kept text is forgotten.
bool TakeWatchedText(std::u16string* text);

}  // namespace ce::gdi
