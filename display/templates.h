// Custom view templates: the user's line of text, in which "%" followed by a
// period letter (C session, D day, M month, A total) and a kind letter
// (I O A C D, and for the session also T N S R) stands for a figure of
// the record. A "%" that begins no valid field becomes "_".
#pragma once

#include "ce/types.h"

struct MeterStateRecord;

// Capacity of a template and of every text built from one, terminator included.
constexpr int kItemTextChars = 100;

// `pair` points at the two letters after a "%" (and the rest of the text).
// For a valid field, writes the field's text followed by the rest of the
// text after the two letters into `out` (kItemTextChars characters, cut at
// kItemTextChars - 1) and returns true; otherwise writes nothing and
// returns false. A pair cut short by the terminator is invalid.
bool FormatField(const MeterStateRecord& rec, LPCWSTR pair, WCHAR* out);

// Expands every field of `text` (a buffer of kItemTextChars characters) in
// place, left to right. The result never passes the buffer: it is cut at
// kItemTextChars - 1 characters. Inserted field text is not searched again,
// so a "%" that a name brings in stays literal and no text grows without end.
void ExpandTemplate(const MeterStateRecord& rec, WCHAR* text);
