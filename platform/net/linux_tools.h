// Parsers for the answers of NetworkManager's nmcli, ModemManager's mmcli and
// the kernel's route table, and the text conversion the records need. The
// answers are untrusted: anything unexpected is rejected, never guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::linuxnet {

// Lines of `nmcli -t -f NAME connection show`: one name per line, with the
// terse mode's escapes ("\:" and "\\") undone. Empty lines are skipped; a
// line with a dangling or unknown escape is skipped too.
std::vector<std::string> ParseNmcliNames(std::string_view out);

// `nmcli -t -f RUNNING general` answers "running" while NetworkManager runs.
bool ParseNmcliRunning(std::string_view out);

// The signal quality in percent (0..100) from `mmcli ... --output-keyvalue`,
// the value of "modem.generic.signal-quality.value". Empty when absent or
// not a number from 0 to 100.
std::optional<uint32_t> ParseMmcliSignalQuality(std::string_view out);

// The modem's index from `mmcli -L --output-keyvalue`: the first
// "modem-list.value[...]" whose path ends in "/Modem/N".
std::optional<uint32_t> ParseMmcliFirstModem(std::string_view out);

// Percent (0..100, larger values clamp) to the telephony service's raw
// level 0..65535.
uint32_t PercentToRawSignal(uint32_t percent);

// The interface of the default route in a /proc/net/route table: the line
// with destination 00000000 and mask 00000000, the lowest metric winning
// (the first such line on a tie). Empty when there is none.
std::string ParseDefaultRouteInterface(std::string_view table);

// Strict UTF-8 to UTF-16 (the kernel's decoder); false, with *out left as
// it was, on malformed input (overlong forms, surrogates, values above
// U+10FFFF, truncated sequences).
bool Utf8ToUtf16(std::string_view in, std::u16string* out);

// Copies at most maxUnits UTF-16 units of `text` into `dest` followed by a
// terminator (dest must hold maxUnits + 1 units); a surrogate pair is never
// cut in half.
void CopyTruncated(const std::u16string& text, char16_t* dest, size_t maxUnits);

// A name as the phonebook shows it: UTF-16, cut to 20 units (never through a
// surrogate pair); empty when the name is not UTF-8.
std::u16string AsEntryName(const std::string& utf8);

}  // namespace ce::linuxnet
