// Setting the item's record up for tests (see meter_setup.h).
#include "support/meter_setup.h"

#include "ce/user.h"
#include "core/meter_state.h"
#include "support/meter_state_reset.h"

namespace {

LRESULT PlainWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

}  // namespace

void PutText(WCHAR* field, int chars, const std::u16string& text) {
  // Clearing the whole field first supplies the terminator, because the copy stops at chars - 1.
  // With 4 characters, "EURO" is stored as "EUR". `chars` must be at least 1.
  for (int i = 0; i < chars; ++i) field[i] = 0;
  text.copy(field, size_t(chars - 1));
}

void SetWorkedExampleTariff() {
  MeterStateRecord& m = rec;
  m.pricein = 300;
  m.priceout = 200;
  m.blocksize = 1048576;
  m.minsize = 102400;
  PutText(m.currency, kCurrencyChars, u"USD");
  PutText(m.logpath, kLogPathChars, u"\\My Documents\\gprs.log");
}

HWND MakeItemStandIn() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainWindowProc;
  wc.lpszClassName = u"ItemStandInWindow";
  RegisterClassW(&wc);  // already there from an earlier test: fine
  return CreateWindowW(u"ItemStandInWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 24, 0, 0, 0, nullptr);
}
