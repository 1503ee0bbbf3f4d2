// The Today screen host: one full-screen window with a title bar line (the
// time) and a date line, the item library loaded beneath them, the item's
// window laid out under the date line, and the host's side of the item
// contract (colours, watermark, selection, action, refresh and clear-cache).
// Shared by norvane-today and norvane-sim; there is one Today screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ce/gdi.h"
#include "ce/gdi_debug.h"
#include "ce/today.h"
#include "host/common/item_library.h"

namespace today {

// The host's colours: dark text on a light watermark, a light blue
// highlight. The item draws its text in the host's text colour on the
// highlight too (it asks for no highlighted text colour), so the highlight
// is light enough for the dark text to read on it.
constexpr COLORREF kTextColor = RGB(0x10, 0x10, 0x20);
constexpr COLORREF kHighlightColor = RGB(0xC4, 0xD8, 0xF6);
constexpr COLORREF kHighlightTextColor = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kWatermarkColor = RGB(0xF2, 0xF5, 0xFA);
constexpr COLORREF kTitleBarColor = RGB(0x1C, 0x3A, 0x70);

// Geometry at scale 1 (doubled on screens wider than 320 pixels).
constexpr int kTitleHeight = 26;
constexpr int kDateHeight = 20;

// What one paint of the item window drew.
struct ItemPaint {
  bool hasText = false;    // a DrawTextW call was made
  std::u16string text;     // the last DrawTextW text of the paint
  std::vector<ce::gdi::DrawRecord> log;  // every drawing call of the paint (with drawLog only)
};

struct ScreenOptions {
  // Re-draw the title bar's time every minute (real device). The simulated
  // device leaves it off, so that only the item's timer ticks.
  bool clockTimer = false;
  // Called after every paint of the item window.
  std::function<void(const ItemPaint&)> onItemPaint;
  // Keep the draw log (every drawing call) while the item is loaded, for
  // those who read it (the scenario runner's expectations); the paint's
  // text comes without it.
  bool drawLog = false;
};

// Creates the Today window (full screen, focused). False with a reason.
bool OpenTodayScreen(const ScreenOptions& options, std::string* error);
// Unloads the item, then destroys the Today window.
void CloseTodayScreen();
HWND TodayWindow();

// Loads the library named by "DLL" under the item key, calls its item entry
// with a fresh record (fEnabled from "Enabled", cyp 0) and the Today window,
// asks the height and lays the item out under the date line. A disabled item
// gives no window, which is not an error. False with a reason when the key,
// the library or its entry is missing.
bool LoadItem(std::string* error);
// Destroys the item window, then unloads the library. Nothing when unloaded.
void UnloadItem();
bool ItemLoaded();
HWND ItemWindow();                    // 0 when the item made no window
const TODAYLISTITEM& ItemRecord();
const ItemLibrary& LoadedLibrary();
const ItemPaint& LastItemPaint();
uint64_t ItemPaintCount();            // paints since the item was loaded
RECT ItemRect();                      // the item window in screen coordinates

// The host's messages. Each answers the item window's result (0 without one).
LRESULT SendClearCache();             // then asks the height again
LRESULT SendQueryRefreshCache();      // with the host's record; relayout on TRUE
LRESULT SendSelection(bool selected); // RECEIVEDSELECTION / LOSTSELECTION
LRESULT SendAction();
// "Selectability" under the item key, read at load and at every clear-cache:
// the item takes the selection only when it is 2.
bool ItemSelectable();

}  // namespace today
