// Item painting.
#include "display/paint.h"

#include <algorithm>
#include <cstdint>

#include "accounting/limits.h"
#include "ce/gdi.h"
#include "ce/today.h"
#include "ce/user.h"
#include "core/meter_state.h"
#include "display/palette.h"
#include "display/templates.h"
#include "display/views.h"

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

uint32_t LargeTrafficBarLength(int64_t measure, uint64_t limit, int32_t scale) {
  if (measure <= 0 || scale <= 0 || limit < 1024) return 0;
  unsigned __int128 product = (unsigned __int128)(uint64_t(measure) / 1024) * uint64_t(scale) * 225u;
  unsigned __int128 length = product / (limit / 1024);
  return length > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(length);
}

namespace {

// Fills one limit bar in `row` and moves to the next row; a limit of 0 draws
// nothing and takes no row.
// A limit beyond 32 bits (a large one) is measured in 64 bits.
void DrawBar(const MeterStateRecord& rec, HDC dc, HBRUSH brush, uint64_t limit, const int32_t period[3],
             int32_t kilobytes, int* row) {
  if (limit == 0) return;
  int32_t s = rec.Scale;
  uint32_t length = 0;
  if (limit < kTrafficLimitMin)
    length = MoneyBarLength(MoneyMeasure(rec, period[0]), uint32_t(limit), s);
  else if (limit <= 0xFFFFFFFFu)
    length = TrafficBarLength(kilobytes, uint32_t(limit), s);
  else
    length = LargeTrafficBarLength(PaintTrafficMeasure(rec, period[1], period[2]), limit, s);
  RECT bar;
  bar.left = 25 * s;
  bar.top = 2 * s * *row;
  bar.right = LONG(int64_t(25 * s) + int64_t(length) > 0x7FFFFFFF ? 0x7FFFFFFF : 25 * s + int64_t(length));
  bar.bottom = 2 * s * (*row + 1);
  FillRect(dc, &bar, brush);
  *row += 1;
}

}  // namespace

void PaintItem(const MeterStateRecord& rec, HWND window, int32_t selected, bool alarm) {
  const int32_t s = rec.Scale;
  const int32_t f = rec.fstop;

  // The period kilobytes, worked out once for the bars and the text.
  int32_t dayKb = DayKilobytes(rec);
  int32_t monthKb = MonthKilobytes(rec);
  int32_t totalKb = TotalKilobytes(rec);
  HFONT font = MakeItemFont(rec.Connected, rec.ital, rec.under, f);

  // Everything is drawn off-screen, into a bitmap of the client area's size.
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  HWND host = GetParent(window);
  HBRUSH highlight = CreateSolidBrush(COLORREF(SendMessageW(host, TODAYM_GETCOLOR, TODAYCOLOR_HIGHLIGHT, 0)));
  COLORREF textColor = ResolvePaletteColor(window, rec.color);
  HBRUSH textBrush = CreateSolidBrush(textColor);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right - client.left, client.bottom - client.top);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

  // Background: the highlight while selected, else the host's watermark.
  if (selected) {
    FillRect(dc, &client, highlight);
  } else {
    TODAYDRAWWATERMARKINFO watermark;
    watermark.hdc = dc;
    watermark.rc = client;
    watermark.hwnd = window;
    SendMessageW(host, TODAYM_DRAWWATERMARK, 0, LPARAM(&watermark));
  }

  // The online or offline icon, and the alarm while a limit is reached.
  int iconTop = int(uint32_t(f) / 2) - 3 * s;
  int iconSize = 16 * s;
  DrawIconEx(dc, 3 * s, iconTop, rec.Connected ? rec.IconOnline : rec.IconOffline, iconSize,
             iconSize, 0, 0, DI_NORMAL);
  if (alarm) DrawIconEx(dc, 221 * s, iconTop, rec.IconAlarm, iconSize, iconSize, 0, 0, DI_NORMAL);

  // Text attributes, and the signal line along the bottom edge.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColor);
  HGDIOBJ oldFont = SelectObject(dc, font);
  if (rec.sigline) {
    RECT line;
    line.left = 25 * s;
    line.top = LONG(std::clamp<int64_t>(int64_t(f) + 10 - 2 * s, INT32_MIN, INT32_MAX));
    line.right = s * (rec.SignalLevel * 225 / 100 + 25);
    line.bottom = client.bottom;
    FillRect(dc, &line, textBrush);
  }

  // The limit bars, which push the text down.
  RECT textRect;
  textRect.left = 25 * s;
  textRect.top = 0;
  textRect.right = client.right;
  textRect.bottom = client.bottom;
  if (rec.DrawLines) {
    HBRUSH dayBrush = CreateSolidBrush(ResolvePaletteColor(window, rec.DayColor));
    HBRUSH monthBrush = CreateSolidBrush(ResolvePaletteColor(window, rec.MonthColor));
    HBRUSH totalBrush = CreateSolidBrush(ResolvePaletteColor(window, rec.TotalColor));
    textRect.top += 5 * s;
    int row = 0;
    const int32_t day[3] = {rec.DayCost, rec.DayIn, rec.DayOut};
    const int32_t month[3] = {rec.MonthCost, rec.MonthIn, rec.MonthOut};
    const int32_t total[3] = {rec.TotalCost, rec.TotalIn, rec.TotalOut};
    DrawBar(rec, dc, dayBrush, DayHeldLimit(rec), day, dayKb, &row);
    DrawBar(rec, dc, monthBrush, MonthHeldLimit(rec), month, monthKb, &row);
    DrawBar(rec, dc, totalBrush, TotalHeldLimit(rec), total, totalKb, &row);
    DeleteObject(dayBrush);
    DeleteObject(monthBrush);
    DeleteObject(totalBrush);
  }

  // The line of text.
  WCHAR text[kItemTextChars];
  ComposeItemText(rec, text);
  DrawTextW(dc, text, -1, &textRect, DT_VCENTER);

  // One transfer to the screen, then every object goes.
  BitBlt(screen, 0, 0, client.right - client.left, client.bottom - client.top, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(highlight);
  DeleteObject(textBrush);
  DeleteObject(font);
  EndPaint(window, &ps);
}
