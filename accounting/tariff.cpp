// Tariff and rounding: price selection, rounding steps and session costs.
#include "accounting/tariff.h"

#include <cassert>

#include "core/counters.h"
#include "core/meter_state.h"
#include "core/wrap.h"

namespace {

// The block size a cost is divided by. Loading and the Tariff dialog never
// leave 0 in place; should one slip through, the default block stands in so
// that a division by zero cannot happen.
int64_t BlockSize(const MeterStateRecord& rec) {
  return rec.blocksize != 0 ? int64_t(rec.blocksize) : int64_t(kDefaultBlockSize);
}

// Narrows a 128-bit result to 64 bits with wrap-around.
int64_t Wrap64(__int128 v) { return static_cast<int64_t>(static_cast<uint64_t>(static_cast<unsigned __int128>(v))); }

// price x bytes / blocksize, truncated toward zero, in 128 bits: a 32-bit
// price times a 64-bit byte count cannot overflow, and the quotient wraps to
// 64 bits only for (-2^31)^2 / -1.
int64_t PriceOf(const MeterStateRecord& rec, int32_t price, int64_t bytes) {
  return Wrap64(__int128(price) * bytes / BlockSize(rec));
}

// Adds `step` bytes to a surplus: to its 64-bit figure while the session is
// tracked (the 32-bit field keeps the low 32 bits), else to the field alone,
// wrapping as the phone does.
void GrowSurplus(int32_t& field, int64_t& wide, int64_t step, bool tracked) {
  if (tracked) {
    assert(Wrap32(wide) == field && "a kept-up figure agrees with its 32-bit field");
    wide = int64_t(uint64_t(wide) + uint64_t(step));  // modulo 2^64, never undefined
    field = Wrap32(wide);
  } else {
    field = Wrap32(int64_t(field) + step);
  }
}

bool SplitMode(int32_t priceout) { return priceout > 0; }

}  // namespace

TariffPrices SelectPrices(const MeterStateRecord& s, int32_t hour) {
  bool isNight = s.night == 1 && (hour >= s.nightstart || hour < s.nightend);
  if (isNight) return {s.nightpricein, s.nightpriceout};
  return {s.pricein, s.priceout};
}

void AddRoundingSurplus(MeterStateRecord& s, int32_t unit, int32_t priceout) {
  if (unit <= 0) return;
  const bool tracked = IsSessionTracked(s);
  if (SplitMode(priceout)) {
    const int64_t both = SessionSum(s, kTermIn | kTermOut);
    GrowSurplus(s.RoundSurplus, s.RoundSurplus64, unit - both % unit, tracked);
  } else {
    const int64_t in = SessionSum(s, kTermIn);
    GrowSurplus(s.InSurplus, s.InSurplus64, unit - in % unit, tracked);
  }
}

bool ApplyHourlyRounding(MeterStateRecord& s, int32_t priceout) {
  if (s.hourround <= 0) return false;
  if (int64_t(s.SessionDur) <= int64_t(s.HourMark) * kSecondsPerHour) return false;
  s.HourMark = WrapAdd32(s.HourMark, 1);
  AddRoundingSurplus(s, s.hourround, priceout);
  return true;
}

int64_t LiveCost(const MeterStateRecord& rec, const TariffPrices& prices) {
  if (SplitMode(prices.out)) {
    int64_t outCost = PriceOf(rec, prices.out, SessionSum(rec, kTermOut | kTermHalfRoundSurplus));
    int64_t inCost = PriceOf(rec, prices.in, SessionSum(rec, kTermIn | kTermHalfRoundSurplus));
    return Wrap64(__int128(outCost) + inCost);
  }
  return PriceOf(rec, prices.in, SessionSum(rec, kTermIn | kTermInSurplus));
}

void FoldRoundingSurplus(MeterStateRecord& s) {
  const bool tracked = IsSessionTracked(s);
  const int64_t in = SessionSum(s, kTermIn | kTermInSurplus | kTermHalfRoundSurplus);
  const int64_t out = SessionSum(s, kTermOut | kTermHalfRoundSurplus);
  s.SessionIn = Wrap32(in);
  s.SessionOut = Wrap32(out);
  if (tracked) {  // the 64-bit figures stay the true ones
    s.SessionIn64 = in;
    s.SessionOut64 = out;
  }
  assert(!tracked || Wrap32(s.SessionIn64) == s.SessionIn);
}

int64_t FinalCost(const MeterStateRecord& rec, const TariffPrices& prices, int64_t in, int64_t out) {
  if (SplitMode(prices.out)) {
    __int128 sum = __int128(prices.in) * in + __int128(prices.out) * out;
    return Wrap64(sum / BlockSize(rec));
  }
  return PriceOf(rec, prices.in, in);
}
