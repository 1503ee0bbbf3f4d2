// The money rules of the meter: which prices a session pays, the hourly and
// session rounding of its traffic, and its live and final cost. Pure
// calculations over the record. The counts are the session's true 64-bit
// figures while it is tracked (core/counters.h) and the phone's wrapping
// 32-bit fields otherwise; the two agree wherever the phone's do not wrap.
// Every price x bytes product is formed in 128 bits.
#pragma once

#include <cstdint>

struct MeterStateRecord;

// The price pair a session pays, cents per block of `blocksize` bytes.
struct TariffPrices {
  int32_t in;   // incoming traffic
  int32_t out;  // outgoing traffic; <= 0 means incoming-only billing
};

constexpr int32_t kSecondsPerHour = 3600;

// The prices for a session that started in `hour` (0..23): night prices when
// `night` is 1 and hour >= `nightstart` or hour < `nightend`, else day prices.
TariffPrices SelectPrices(const MeterStateRecord& rec, int32_t hour);

// One rounding step with unit u: with an outgoing price (> 0) RoundSurplus
// grows by u - ((SessionIn + SessionOut) mod u), else InSurplus grows by
// u - (SessionIn mod u). Adds 1..u bytes for non-negative counts, also past
// 2 GiB while the session is tracked; a unit of 0 or less adds nothing (the
// rounding is off).
void AddRoundingSurplus(MeterStateRecord& rec, int32_t unit, int32_t priceout);

// The hourly step of a poll: when `hourround` > 0 and SessionDur exceeds
// HourMark hours, HourMark grows by one and one step of `hourround` is added.
// At most one step per call. True when a step was taken.
bool ApplyHourlyRounding(MeterStateRecord& rec, int32_t priceout);

// Cost of the running session in cents. Split mode: each direction, with half
// of RoundSurplus, priced and divided on its own; incoming-only mode: the
// incoming price times (SessionIn + InSurplus).
int64_t LiveCost(const MeterStateRecord& rec, const TariffPrices& prices);

// Folds the surpluses into the counts at the close: SessionIn gains InSurplus
// and half of RoundSurplus, SessionOut the other half. The surpluses stay.
void FoldRoundingSurplus(MeterStateRecord& rec);

// Final cost in cents of a session whose counts (bytes, 64-bit) are already
// folded. Split mode: one division of (in x price.in + out x price.out);
// incoming-only mode: in x price.in divided by the block size.
int64_t FinalCost(const MeterStateRecord& rec, const TariffPrices& prices, int64_t in, int64_t out);
