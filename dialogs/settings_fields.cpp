// The Settings dialog's rules over the record, apart from its controls.
#include "core/text.h"
#include "dialogs/amounts.h"
#include "dialogs/number.h"
#include "dialogs/settings_dialog.h"

void ApplySettingsControls(MeterStateRecord& s, SettingsControls* c) {
  s.fstop = ClampFontSize(LeadingNumber(c->fontSize));  // the whole text: a shown "123" is 123
  s.toch = LeadingNumber(c->checking, 5);
  s.color = int8_t(c->color);
  if (c->signalLevel == 0) c->noSignalOnline = 1;
  s.sigline = c->signalLevel;
  s.noslon = c->noSignalOnline;
  s.action = c->action;
  s.ital = c->italic;
  s.under = c->underline;
  s.prior = int8_t(c->priority);
  CopyText(s.logpath, kLogPathChars, c->logpath);
  CopyText(s.currency, kCurrencyChars, c->currency);
}

// An entry shorter than `watched` fails at its own terminator, so the loop never reads beyond it.
bool EntryMatchesWatched(const WCHAR* entry, const WCHAR* watched) {
  for (size_t i = 0; i < size_t(kConnectChars) && watched[i] != 0; ++i)
    if (entry[i] != watched[i]) return false;
  return true;
}

void PrepareGeneralSettings(MeterStateRecord& rec) {
  if (rec.currency[0] == 0) CopyText(rec.currency, kCurrencyChars, u"USD");
}
