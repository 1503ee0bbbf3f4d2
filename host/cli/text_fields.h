// The fields of the command line's texts (the session log's records, the
// dates it is given): exact numbers, literal text and real days, read at a
// position that moves past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// Reads a decimal number of exactly `digits` digits (0: one to 13) at *p.
bool Number(const std::string& s, size_t* p, int digits, int64_t* out);
// Takes `text` at *p.
bool Literal(const std::string& s, size_t* p, const char* text);
// A day of the calendar (31.02 and 29.02 of a common year are none).
bool RealDay(int64_t year, int64_t month, int64_t day);

}  // namespace cli
