// Recording of drawing calls into the draw log of the DC's owner window.
// Internal to platform/gdi; callers hold the drawing lock.
#pragma once

#include "ce/gdi_debug.h"
#include "gdi/objects.h"

namespace ce::gdi::detail {

// True when a call on this DC would be recorded (logging on, DC has an owner).
bool ShouldRecord(const DcObject& dc);
// Completes the record (window, DC, clip) and appends it to the owner's log.
void Record(const DcObject& dc, HDC h, DrawRecord record);
// Copies the selected font's height, weight, italic and underline.
void SetFontFields(const DcObject& dc, DrawRecord* record);

}  // namespace ce::gdi::detail
