// The Today screen's own state, shared by its window and its item half.
#pragma once

#include <atomic>

#include "host/common/today_screen.h"

namespace today::detail {

struct TodayState {
  ScreenOptions options;
  // Read by the signal watcher's thread as well (a reload is posted to it).
  std::atomic<HWND> window{0};
  ItemLibrary library;
  bool loaded = false;
  TODAYLISTITEM record{};
  HWND item = 0;
  WNDPROC itemProc = nullptr;  // the item's own procedure, behind the paint hook
  ItemPaint lastPaint;
  uint64_t paints = 0;
  bool selectable = false;
  bool selected = false;
};

TodayState& State();
// Pixel scale of the host's own drawing: 2 on screens wider than 320 pixels.
int HostScale();
// Top of the item window in the Today window's client coordinates.
int ItemTop();
// Reads "Selectability" under the item key.
void ReadSelectability();
// Moves the item window under the date line with the record's height.
void LayOutItem();

}  // namespace today::detail
