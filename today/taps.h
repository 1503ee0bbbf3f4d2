// Taps, the action key and the main menu: connecting and disconnecting,
// flipping the view, clearing a reached limit, opening the dialogs and
// clearing the statistics.
#pragma once

#include "ce/types.h"

struct MeterStateRecord;

// A stylus-down at `point` (x low 16 bits, y high 16 bits, unsigned). Returns 0.
LRESULT OnTap(MeterStateRecord& rec, HWND window, WPARAM keys, LPARAM point);
// The action key, by the `action` setting. Returns 0.
LRESULT OnAction(MeterStateRecord& rec, HWND window);
// Pops up the main menu at (x, y) relative to the item window's top-left.
void ShowMainMenu(MeterStateRecord& rec, HWND window, int x, int y);
// A main-menu command.
void OnCommand(MeterStateRecord& rec, HWND window, int command, LPARAM lParam);
// "Clear stat.": zeroes the session's bytes, surpluses and cost and every
// period counter, saves the counters and offers to delete the log.
void ClearStatistics(MeterStateRecord& rec);
