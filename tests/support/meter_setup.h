// Setting the item's record up for tests: text fields, the worked example's
// tariff that several tests account with, and a window for the meter to
// ask repaints of.
#pragma once

#include <string>

#include "ce/types.h"

// Writes a text field of `chars` characters: the text cut to chars - 1 and
// the rest of the field zero.
void PutText(WCHAR* field, int chars, const std::u16string& text);

// The worked example's tariff: 3.00 in and 2.00 out per MiB, at least
// 100 KiB a session, in "USD", logged to "\My Documents\gprs.log".
void SetWorkedExampleTariff();

// A visible 240x24 pop-up of a plain window class, standing in for the
// item's window; 0 when it cannot be made.
HWND MakeItemStandIn();
