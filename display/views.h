// Status views: the item's one line of text for the current state, either
// the status line, one of the four built-in formats, or one of the four user
// templates expanded.
#pragma once

#include "ce/types.h"

struct MeterStateRecord;

// Fills `text` (kItemTextChars characters, display/templates.h) with the line
// for the current state; the stored templates are never changed.
void ComposeItemText(const MeterStateRecord& rec, WCHAR* text);
