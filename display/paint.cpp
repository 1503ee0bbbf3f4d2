// Item painting.
#include "display/paint.h"

#include "accounting/limits.h"
#include "accounting/tick.h"
#include "ce/gdi.h"
#include "ce/today.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "display/palette.h"
#include "display/signal.h"
#include "display/templates.h"
#include "display/views.h"
#include "today/connection.h"

// Draws the item in one pass: figures and signal level come first, then background, icons, signal
// line, bars and text go into a memory bitmap, which one BitBlt copies to the screen. Bar lengths
// come from two helpers, chosen by the size of the limit, and a period exactly at its limit gives
// 225 units times the scale. The item timer is stopped at the start and set again at the end.
// MeterState supplies the settings and figures, and painting writes the signal level back into it.
HFONT MakeItemFont(int32_t bold, int32_t italic, int32_t underline, int32_t height) {
  LOGFONTW font = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfWidth = 0;
  font.lfItalic = BYTE(italic & 0xFF);
  font.lfUnderline = BYTE(underline & 0xFF);
  font.lfHeight = height;
  return CreateFontIndirectW(&font);
}

// Multiplying before dividing keeps the precision: 500 cents against a limit of 1000 at scale 1
// give 500 * 225 / 1000 = 112. The limit must not be 0; DrawBar returns before calling in that
// case.
uint32_t MoneyBarLength(int64_t measure, uint32_t limit, int32_t scale) {
  uint64_t product = uint64_t(measure) * uint64_t(int64_t(scale)) * 225u;
  return uint32_t(product / limit);
}

// The limit is in bytes and is brought to kilobytes first: 512 kB against 1048576 bytes at scale 1
// give 512 * 225 / 1024 = 112. A limit below 1024 bytes would become a zero divisor, so it answers
// 0.
uint32_t TrafficBarLength(int32_t kilobytes, uint32_t limit, int32_t scale) {
  uint32_t product = uint32_t(scale) * uint32_t(kilobytes) * 225u;
  uint32_t kilobyteLimit = limit / 1024;
  return kilobyteLimit == 0 ? 0 : product / kilobyteLimit;
}

namespace {

// Fills one limit bar in `row` and moves to the next row; a limit of 0 draws
// nothing and takes no row.
void DrawBar(HDC dc, HBRUSH brush, uint32_t limit, int32_t periodCost, int32_t kilobytes, int* row) {
  if (limit == 0) return;
  int32_t s = MeterState.Scale;
  // The limit's own value tells its unit: below kTrafficLimitMin it is money, from there on it is
  // bytes.
  uint32_t length = limit < kTrafficLimitMin ? MoneyBarLength(MoneyMeasure(periodCost), limit, s)
                                             : TrafficBarLength(kilobytes, limit, s);
  RECT bar;
  bar.left = 25 * s;
  // Rows are 2 * s pixels high and touch each other: at scale 2, row 1 spans 4 to 8.
  bar.top = 2 * s * *row;
  // The length is not cut at the full bar, so the sum is made in 64 bits and held at the largest
  // 32-bit coordinate.
  bar.right = LONG(int64_t(25 * s) + int64_t(length) > 0x7FFFFFFF ? 0x7FFFFFFF : 25 * s + int64_t(length));
  bar.bottom = 2 * s * (*row + 1);
  FillRect(dc, &bar, brush);
  *row += 1;
}

}  // namespace

LRESULT PaintItem(HWND window, int32_t selected) {
  const int32_t s = MeterState.Scale;
  const int32_t f = MeterState.fstop;

  // 1. The period kilobytes that the bars share with the limits and the text.
  int32_t dayKb = DayKilobytes();
  int32_t monthKb = MonthKilobytes();
  int32_t totalKb = TotalKilobytes();

  // 2-4. Timer stopped while painting; font; signal level.
  KillTimer(window, kItemTimer);
  HFONT font = MakeItemFont(MeterState.Connected, MeterState.ital, MeterState.under, f);
  // Offline the level is read on every paint that shows the line; while connected it is read only
  // if `noslon` is 0.
  if (MeterState.sigline && (MeterState.Connected == 0 || MeterState.noslon == 0)) {
    // Starting from the stored level matters: a failed reading leaves the variable unchanged, so
    // the last level stays on show.
    int32_t level = MeterState.SignalLevel;
    ReadSignalLevel(&level);
    MeterState.SignalLevel = level;
  }

  // 5-8. Off-screen target of the client area's size.
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  HWND host = GetParent(window);
  HBRUSH highlight = CreateSolidBrush(COLORREF(SendMessageW(host, TODAYM_GETCOLOR, TODAYCOLOR_HIGHLIGHT, 0)));
  COLORREF textColor = ResolvePaletteColor(window, MeterState.color);
  HBRUSH textBrush = CreateSolidBrush(textColor);
  HDC dc = CreateCompatibleDC(screen);
  // Made from `screen`, not `dc`: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right - client.left, client.bottom - client.top);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

  // 9. Background.
  if (selected) {
    FillRect(dc, &client, highlight);
  } else {
    TODAYDRAWWATERMARKINFO watermark;
    watermark.hdc = dc;
    watermark.rc = client;
    watermark.hwnd = window;
    SendMessageW(host, TODAYM_DRAWWATERMARK, 0, LPARAM(&watermark));
  }

  // 10-11. Limits and icons.
  bool exceeded = IsLimitExceeded();
  int iconTop = int(uint32_t(f) / 2) - 3 * s;
  int iconSize = 16 * s;
  DrawIconEx(dc, 3 * s, iconTop, MeterState.Connected ? MeterState.IconOnline : MeterState.IconOffline, iconSize,
             iconSize, 0, 0, DI_NORMAL);
  if (exceeded) DrawIconEx(dc, 221 * s, iconTop, MeterState.IconAlarm, iconSize, iconSize, 0, 0, DI_NORMAL);

  // 12-13. Text attributes and the signal line.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColor);
  HGDIOBJ oldFont = SelectObject(dc, font);
  if (MeterState.sigline) {
    RECT line;
    line.left = 25 * s;
    line.top = f + 10 - 2 * s;
    // The level's 0 to 100 is spread over 225 units right of the margin: at scale 1, level 40 ends
    // at 40 * 225 / 100 + 25 = 115.
    line.right = s * (MeterState.SignalLevel * 225 / 100 + 25);
    line.bottom = client.bottom;
    FillRect(dc, &line, textBrush);
  }

  // 14. Limit bars.
  RECT textRect;
  textRect.left = 25 * s;
  textRect.top = 0;
  textRect.right = client.right;
  textRect.bottom = client.bottom;
  if (MeterState.DrawLines) {
    HBRUSH dayBrush = CreateSolidBrush(ResolvePaletteColor(window, MeterState.DayColor));
    HBRUSH monthBrush = CreateSolidBrush(ResolvePaletteColor(window, MeterState.MonthColor));
    HBRUSH totalBrush = CreateSolidBrush(ResolvePaletteColor(window, MeterState.TotalColor));
    // The text moves down whenever bars are switched on, even if all three limits are 0 and no bar
    // appears.
    textRect.top += 5 * s;
    int row = 0;
    DrawBar(dc, dayBrush, MeterState.DayLimit, MeterState.DayCost, dayKb, &row);
    DrawBar(dc, monthBrush, MeterState.MonthLimit, MeterState.MonthCost, monthKb, &row);
    DrawBar(dc, totalBrush, MeterState.TotalLimit, MeterState.TotalCost, totalKb, &row);
    DeleteObject(dayBrush);
    DeleteObject(monthBrush);
    DeleteObject(totalBrush);
  }

  // 15-16. The line of text.
  WCHAR text[kItemTextChars];
  ComposeItemText(text);
  DrawTextW(dc, text, -1, &textRect, DT_VCENTER);

  // 17-18. One transfer to the screen, then every object goes.
  BitBlt(screen, 0, 0, client.right - client.left, client.bottom - client.top, dc, 0, 0, SRCCOPY);
  // GDI objects must not be deleted while selected into a DC, so the old font and bitmap go back
  // first. The brushes were only passed to FillRect and need no such step.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(highlight);
  DeleteObject(textBrush);
  DeleteObject(font);
  EndPaint(window, &ps);

  // 19-20. Hang-up on a reached limit; the next tick one full interval later.
  if (exceeded && MeterState.Disconnect) HangUp();
  // Without this the item would get no further ticks, since the timer was killed at the start.
  SetTimer(window, kItemTimer, CurrentItemTimerInterval(), nullptr);
  return 0;
}
