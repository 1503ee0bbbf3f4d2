// Tariff and rounding: price selection, rounding steps and session costs.
#include "accounting/tariff.h"

#include "core/meter_state.h"
#include "core/wrap.h"

namespace {

// The block size a cost is divided by. Loading and the Tariff dialog never
// leave 0 in place; should one slip through, the default block stands in so
// that a division by zero cannot happen.
int64_t BlockSize() {
  return MeterState.blocksize != 0 ? int64_t(MeterState.blocksize) : int64_t(kDefaultBlockSize);
}

// Narrows a 128-bit result to 64 bits with wrap-around.
int64_t Wrap64(__int128 v) { return static_cast<int64_t>(static_cast<uint64_t>(static_cast<unsigned __int128>(v))); }

// price x bytes / blocksize, truncated toward zero. The product of two 32-bit
// numbers always fits in 64 bits, and so does its quotient by a non-zero
// 32-bit block size, except (-2^31)^2 / -1, which wraps.
int64_t PriceOf(int32_t price, int32_t bytes) {
  return Wrap64(__int128(price) * bytes / BlockSize());
}

bool SplitMode(int32_t priceout) { return priceout > 0; }

}  // namespace

TariffPrices SelectPrices(int32_t hour) {
  const MeterStateRecord& s = MeterState;
  bool isNight = s.night == 1 && (hour >= s.nightstart || hour < s.nightend);
  if (isNight) return {s.nightpricein, s.nightpriceout};
  return {s.pricein, s.priceout};
}

void AddRoundingSurplus(int32_t unit, int32_t priceout) {
  if (unit <= 0) return;
  MeterStateRecord& s = MeterState;
  if (SplitMode(priceout)) {
    int32_t both = WrapAdd32(s.SessionIn, s.SessionOut);
    s.RoundSurplus = Wrap32(int64_t(s.RoundSurplus) + unit - both % unit);
  } else {
    s.InSurplus = Wrap32(int64_t(s.InSurplus) + unit - s.SessionIn % unit);
  }
}

bool ApplyHourlyRounding(int32_t priceout) {
  MeterStateRecord& s = MeterState;
  if (s.hourround <= 0) return false;
  if (int64_t(s.SessionDur) <= int64_t(s.HourMark) * kSecondsPerHour) return false;
  s.HourMark = WrapAdd32(s.HourMark, 1);
  AddRoundingSurplus(s.hourround, priceout);
  return true;
}

int64_t LiveCost(const TariffPrices& prices) {
  const MeterStateRecord& s = MeterState;
  if (SplitMode(prices.out)) {
    int32_t half = HalfOf(s.RoundSurplus);
    int64_t outCost = PriceOf(prices.out, WrapAdd32(s.SessionOut, half));
    int64_t inCost = PriceOf(prices.in, WrapAdd32(s.SessionIn, half));
    return Wrap64(__int128(outCost) + inCost);
  }
  return PriceOf(prices.in, WrapAdd32(s.SessionIn, s.InSurplus));
}

void FoldRoundingSurplus() {
  MeterStateRecord& s = MeterState;
  int32_t half = HalfOf(s.RoundSurplus);
  s.SessionIn = Wrap32(int64_t(s.SessionIn) + s.InSurplus + half);
  s.SessionOut = WrapAdd32(s.SessionOut, half);
}

int64_t FinalCost(const TariffPrices& prices, int32_t in, int32_t out) {
  if (SplitMode(prices.out)) {
    __int128 sum = __int128(prices.in) * in + __int128(prices.out) * out;
    return Wrap64(sum / BlockSize());
  }
  return PriceOf(prices.in, in);
}
