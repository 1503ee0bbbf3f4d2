// The Tariff dialog's rules over the record, apart from its controls.
#include "core/meter_state.h"
#include "dialogs/amounts.h"
#include "dialogs/number.h"
#include "dialogs/tariff_dialog.h"

void ApplyTariffControls(MeterStateRecord& s, const TariffControls& c) {
  s.blocksize = BlockSizeFrom(LeadingNumber(c.blockSize, kTariffEditChars), c.blockUnit);
  s.minsize = ByteAmountFrom(LeadingNumber(c.minSize, kTariffEditChars), c.minUnit);
  s.hourround = ByteAmountFrom(LeadingNumber(c.hourRound, kTariffEditChars), c.hourUnit);
  s.pricein = LeadingNumber(c.priceIn, kTariffEditChars);
  s.priceout = LeadingNumber(c.priceOut, kTariffEditChars);
  s.nightstart = LeadingNumber(c.nightStart, kHourBoxChars);
  s.nightend = LeadingNumber(c.nightEnd, kHourBoxChars);
  s.nightpricein = LeadingNumber(c.nightPriceIn, kTariffEditChars);
  s.nightpriceout = LeadingNumber(c.nightPriceOut, kTariffEditChars);
}

void PrepareTariffSettings(MeterStateRecord& rec, int nightChecked) {
  rec.night = nightChecked != 0 ? 1 : 0;
}
