// Item painting: the whole item drawn off-screen from the record and copied
// to the screen in one transfer. Painting only paints: the timer around it,
// the signal reading before it and what a reached limit asks for after it
// are the item window's and the tick driver's (today/item.h, tick.h).
#pragma once

#include <cstdint>

#include "ce/types.h"

struct MeterStateRecord;

// A new font from the stock system font's description with the given weight
// (bold or normal), italic and underline (low bytes) and height; the width is
// reset to 0. The caller deletes it.
HFONT MakeItemFont(int32_t bold, int32_t italic, int32_t underline, int32_t height);

// Length in pixels of a limit bar: `measure` is the period's money (cents,
// for a money limit) or kilobytes (for a traffic limit); `limit` is the
// limit's value; `scale` the pixel scale.
uint32_t MoneyBarLength(int64_t measure, uint32_t limit, int32_t scale);
uint32_t TrafficBarLength(int32_t kilobytes, uint32_t limit, int32_t scale);
// The bar of a traffic limit beyond 32 bits: the measure's whole kilobytes
// x scale x 225 / the limit's kilobytes, in 64 bits (a negative measure is
// 0, a length past 32 bits is cut to the largest).
uint32_t LargeTrafficBarLength(int64_t measure, uint64_t limit, int32_t scale);

// Paints the item window from `rec`, changing nothing else. `selected` fills
// it with the host's highlight colour instead of asking for the watermark;
// `alarm` (a limit is reached) draws the alarm icon.
void PaintItem(const MeterStateRecord& rec, HWND window, int32_t selected, bool alarm);
