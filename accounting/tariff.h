// The money rules of the meter: which prices a session pays, the hourly and
// session rounding of its traffic, and its live and final cost. Pure
// calculations over MeterState; every count is a signed 32-bit number that
// wraps like the phone's, every price x bytes product is formed in 64 bits.
#pragma once

#include <cstdint>

// The price pair a session pays, cents per block of `blocksize` bytes.
struct TariffPrices {
  int32_t in;   // incoming traffic
  int32_t out;  // outgoing traffic; <= 0 means incoming-only billing
};

constexpr int32_t kSecondsPerHour = 3600;

// The prices for a session that started in `hour` (0..23): night prices when
// `night` is 1 and hour >= `nightstart` or hour < `nightend`, else day prices.
TariffPrices SelectPrices(int32_t hour);

// One rounding step with unit u: with an outgoing price (> 0) RoundSurplus
// grows by u - ((SessionIn + SessionOut) mod u), else InSurplus grows by
// u - (SessionIn mod u). Adds 1..u bytes for non-negative counts; a unit of 0
// or less adds nothing (the rounding is off).
void AddRoundingSurplus(int32_t unit, int32_t priceout);

// The hourly step of a poll: when `hourround` > 0 and SessionDur exceeds
// HourMark hours, HourMark grows by one and one step of `hourround` is added.
// At most one step per call. True when a step was taken.
bool ApplyHourlyRounding(int32_t priceout);

// Cost of the running session in cents. Split mode: each direction, with half
// of RoundSurplus, priced and divided on its own; incoming-only mode: the
// incoming price times (SessionIn + InSurplus).
int64_t LiveCost(const TariffPrices& prices);

// Folds the surpluses into the counts at the close: SessionIn gains InSurplus
// and half of RoundSurplus, SessionOut the other half. The surpluses stay.
void FoldRoundingSurplus();

// Final cost in cents of a session whose counts are already folded. Split
// mode: one division of (in x price.in + out x price.out); incoming-only
// mode: in x price.in divided by the block size.
int64_t FinalCost(const TariffPrices& prices, int32_t in, int32_t out);
