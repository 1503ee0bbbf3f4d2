// The drawing side of the watched window's text. Callers hold the drawing lock.
#pragma once

#include <cstddef>

#include "gdi/objects.h"

namespace ce::gdi::detail {

// Keeps the text when the DC belongs to the watched window.
void NoteDrawnText(const DcObject& dc, const char16_t* text, size_t n);

}  // namespace ce::gdi::detail
