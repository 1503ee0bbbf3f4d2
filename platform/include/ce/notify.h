// Shell notifications: a bubble with a title and a text that tells the user
// something without asking anything, as the phone's shell shows one above
// the Today screen. The call never waits for the user or for the desktop:
// on the simulated device every bubble is recorded (the host API's
// ce/notify_host.h); the real device hands it to the desktop's notification
// service, and shows nothing when no desktop session runs.
#pragma once

#include "ce/types.h"

#define SHBF_ICONINFORMATION 0x0000u  // an information bubble
#define SHBF_ICONWARNING 0x0001u      // a warning bubble (the real device sends it as critical)
#define SHBF_VALIDFLAGS 0x0001u
// The longest title and text, in UTF-16 units without the terminator.
#define SHBUBBLE_MAXTITLE 63
#define SHBUBBLE_MAXTEXT 255

struct SHBUBBLEINFO {
  DWORD cbSize;      // sizeof(SHBUBBLEINFO)
  HWND hwndOwner;    // the window it is about; may be 0
  DWORD dwFlags;     // SHBF_*
  LPCWSTR pszTitle;  // terminated, 1 to SHBUBBLE_MAXTITLE units
  LPCWSTR pszText;   // terminated, 0 to SHBUBBLE_MAXTEXT units
};
static_assert(sizeof(SHBUBBLEINFO) == 16 + 2 * sizeof(void*));

// Shows the bubble. FALSE with ERROR_INVALID_PARAMETER (nothing shown, nothing
// recorded) for a null record, a wrong cbSize, unknown flags, a null or empty
// title, a null text, or a title or text longer than its limit. TRUE once the
// bubble is recorded and passed on; whether the desktop then shows it is not
// waited for.
BOOL SHShowBubble(const SHBUBBLEINFO* pbi);
