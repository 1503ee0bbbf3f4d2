// What the runner reads off the screen besides the item: the open popup menu
// (its place and the texts it drew) and the open dialog. Call on the UI
// thread.
#pragma once

#include <string>
#include <vector>

#include "ce/types.h"

namespace scenario {

// The first (outermost) level of the open popup menu; 0 when none is open.
HWND OpenPopupMenu();
// The texts a popup menu window drew, in the order first drawn, each once.
std::vector<std::u16string> PopupMenuTexts(HWND menu);
// The dialog open on top (0 for none) and its caption.
HWND OpenDialog();
std::u16string WindowText(HWND hwnd);
// "Tariff" (the caption in quotes), or "none" without a dialog.
std::string DescribeDialog(HWND dialog);

}  // namespace scenario
