// How the dialogs show stored amounts in a number and a unit, and turn what
// the user entered back into the stored form: byte amounts of the tariff,
// limits in money or megabytes and the font size.
#pragma once

#include <cstdint>

#include "ce/types.h"
#include "core/setting_rows.h"  // the dialogs' ranges

// A number as shown in an edit, with the index of the unit box entry that
// goes with it.
struct ShownAmount {
  int unit;
  int32_t number;
};

/* Byte amounts (block size, session and hourly rounding): unit boxes hold
   "B", "kB", "mB" in this order. */
constexpr int kUnitB = 0;
constexpr int kUnitKB = 1;
constexpr int kUnitMB = 2;

// Up to 9998 bytes (and every negative amount) in "B"; up to 9999998 in
// "kB" (bytes / 1024); from 9999999 on in "mB" (bytes / 1024 / 1024).
// Divisions truncate, so what is shown is rounded down to the unit.
ShownAmount ShowByteAmount(int32_t bytes);
// The multiplier of a unit box: 1024 raised to the selected index. With no
// entry selected (the user typed into the box's edit field) the typed text
// decides when it names a unit ("b", " KB ", ...: blanks and letter case do
// not matter); any other text counts as bytes.
uint32_t UnitMultiplier(int selected, const WCHAR* boxText);
// number x multiplier, wrapped to 32 bits (two's complement).
int32_t ByteAmountFrom(int32_t number, uint32_t multiplier);
// As ByteAmountFrom, but a product of 0 gives the default 1048576: a block
// size is never 0.
int32_t BlockSizeFrom(int32_t number, uint32_t multiplier);

/* Limits: unit boxes hold "mB" (index 0), the currency (index 1) and "gB"
   (index 2, GiB, for the limits beyond the phone's 4 GiB). */
constexpr int kLimitUnitMB = 0;
constexpr int kLimitUnitMoney = 1;
constexpr int kLimitUnitGB = 2;

// A limit below 1048576 (0 included) is money: shown in whole currency units
// (cents / 100); from 1048576 on it is traffic, shown in whole megabytes.
ShownAmount ShowLimit(uint32_t limit);
// The stored limit for a number in a unit: "mB" shifts it left by 20 bits,
// any other selection (money, or none) multiplies it by 100; both wrap
// modulo 2^32.
uint32_t LimitFrom(int32_t number, int unit);
// As ShowLimit, but a large limit (the marker with `largeMB` set) is shown
// in whole "gB" (MiB / 1024, rounded down).
ShownAmount ShowHeldLimit(uint32_t limit, uint32_t largeMB);
// Takes a number in a unit into a limit and its large limit. "gB": 0 or
// less is off; up to 3 it is the phone's value (number x 2^30); from 4 on
// the marker with number x 1024 MiB, except that the number shown for the
// large limit held leaves it exact. Any other unit is LimitFrom with no
// large limit.
void TakeLimit(int32_t number, int unit, uint32_t* limit, uint32_t* largeMB);

/* Settings */
// The font size kept within 10..30.
int32_t ClampFontSize(int32_t size);
