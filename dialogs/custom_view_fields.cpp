// The Custom view dialog's rules over the record, apart from its controls.
#include "core/meter_state.h"
#include "core/text.h"
#include "dialogs/custom_view_dialog.h"

// Holds the help texts and the template rules that need no window. TemplateForEntry is the one
// place where a box index becomes a buffer inside MeterState; callers write through that pointer,
// so its null result must be tested first. AppendPasteCode works on the caller's buffer and leaves
// MeterState alone.
const WCHAR* const kHelpText =
    u"Custom data must start at % and contains 2 big letter\r\n"
    u"First letter - period of data\r\n"
    u"Second letter - type of data\r\n"
    u"USE PASTE MENU\r\n"
    u"Traffic of current session shows in kB, but all other shows in mB";
const WCHAR* const kHelpCaption = u"Help Norvane";

namespace {
struct PasteItem {
  const WCHAR* code;
  size_t keep;  // characters kept before the code is appended
};
// Commands 40030 to 40042 in order: four period codes, nine type letters.
const PasteItem kPasteItems[] = {
    {u"%C", 97}, {u"%D", 97}, {u"%M", 97}, {u"%A", 97}, {u"I", 98}, {u"O", 98}, {u"A", 98},
    {u"C", 98},  {u"D", 98},  {u"T", 98},  {u"N", 98},  {u"S", 98}, {u"R", 98},
};
// Commands index the table directly, so a missing row would read past its end. The check covers
// the count, not the order.
static_assert(sizeof(kPasteItems) / sizeof(kPasteItems[0]) == IDM_PASTE_OVERROUND - IDM_PASTE_SESSION + 1);
}  // namespace

WCHAR* TemplateForEntry(MeterStateRecord& rec, int index) {
  switch (index) {
    case 0: return rec.Online1;
    case 1: return rec.Online2;
    case 2: return rec.Offline1;
    case 3: return rec.Offline2;
    default: return nullptr;
  }
}

bool AppendPasteCode(WCHAR* text, int command) {
  if (command < IDM_PASTE_SESSION || command > IDM_PASTE_OVERROUND) return false;
  const PasteItem& item = kPasteItems[command - IDM_PASTE_SESSION];
  // Both kinds of code end at 99 characters or fewer: 97 + 2 or 98 + 1. A 98-character text given
  // "%M" is cut to 97, takes the code at 97 and 98, and ends at index 99.
  size_t n = TextLength(text, item.keep);
  for (const WCHAR* code = item.code; *code; ++code) text[n++] = *code;
  text[n] = 0;
  return true;
}

void StoreEditedTemplate(MeterStateRecord& rec, int entry, const WCHAR* editText) {
  WCHAR* chosen = TemplateForEntry(rec, entry);
  if (rec.custom == 0 || chosen == nullptr) return;
  CopyText(chosen, kTemplateEditChars + 1, editText);
}
