// Recording of drawing calls into the draw log of the DC's owner window.
// Internal to platform/gdi; callers hold the drawing lock.
#pragma once

#include "ce/gdi_debug.h"
#include "gdi/objects.h"

namespace ce::gdi::detail {

// True when a call on this DC would be recorded (logging on, DC has an owner).
bool ShouldRecord(const DcObject& dc);
// Completes the record (window, DC, clip) and appends a copy to the owner's
// log, in a slot reused once the log has been filled and cleared.
void Record(const DcObject& dc, HDC h, const DrawRecord& record);
// A blank record kept between calls, for calls that record a text: its
// memory is reused, so recording costs no heap in steady state.
DrawRecord& ScratchRecord();
// Copies the selected font's height, weight, italic and underline.
void SetFontFields(const DcObject& dc, DrawRecord* record);

}  // namespace ce::gdi::detail
