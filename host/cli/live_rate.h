// What `norvane live` shows: the watched link's rates from two readings of
// its kernel counters, and the summary of the whole watch.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

struct LinkSample {
  uint64_t rx = 0, tx = 0;  // the kernel's byte counters
  uint64_t ms = 0;          // monotonic milliseconds of the reading
};

// Bytes per second from `a` to `b`; a counter that fell (the link was made
// anew) counts from 0, and no time gone gives 0.
double RatePerSecond(uint64_t from, uint64_t to, uint64_t ms);
// The growth of a counter from `from` to `to`, from 0 when it fell.
uint64_t Growth(uint64_t from, uint64_t to);

// "1.23 MiB/s".
std::string RateText(double bytesPerSecond);
// One refresh: "rx 1.23 MiB/s  tx 12.0 KiB/s  cost 0.42 EUR"; `cents` < 0
// leaves the cost out (no running session known).
std::string LiveLine(const LinkSample& before, const LinkSample& now, int64_t cents, const std::string& currency);
// The summary at the end: "wwan0: 12 s, in 1.50 MiB (128.00 KiB/s), out
// 200.00 KiB (16.67 KiB/s), cost 0.05 EUR" (the cost the session added
// meanwhile, left out when unknown).
std::string LiveSummary(const std::string& link, const LinkSample& first, const LinkSample& last, int64_t cents,
                        const std::string& currency);

}  // namespace cli
