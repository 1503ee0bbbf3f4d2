// The Custom view dialog (template 118): the switch for the user's templates,
// the four templates, and the paste menu of field codes.
#pragma once

#include "ce/types.h"
#include "core/setting_rows.h"  // kTemplateEditChars
#include "resources/resource.h"  // control, dialog and menu ids

struct MeterStateRecord;

extern const WCHAR* const kHelpText;
extern const WCHAR* const kHelpCaption;

// The record's template chosen by entry `index` of box 1063 (0 Online1,
// 1 Online2, 2 Offline1, 3 Offline2); null for any other index.
WCHAR* TemplateForEntry(MeterStateRecord& rec, int index);
// A paste command: cuts `text` (a 100-character template buffer) to 97
// characters for a period code or to 98 for a type letter, then appends the
// command's code, so the text never exceeds 99 characters. False, with the
// text unchanged, for a command outside 40030..40042.
bool AppendPasteCode(WCHAR* text, int command);
// OK's copy of the edit into the chosen template: with `custom` on and an
// entry chosen, the edit's text (at most 99 characters) becomes that
// template. Nothing when `custom` is off or no entry is chosen.
void StoreEditedTemplate(MeterStateRecord& rec, int entry, const WCHAR* editText);

// Pops up the paste menu at (left + xOffset, top + yOffset) of `owner`'s
// window rectangle; the chosen item reaches `owner` as a command.
void ShowPasteMenu(const MeterStateRecord& rec, HWND owner, int xOffset, int yOffset);
BOOL CustomViewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
