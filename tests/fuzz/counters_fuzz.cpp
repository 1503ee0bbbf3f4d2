// Fuzzes the counter backup file. The first input byte chooses the check:
//  - read: the rest of the input is the file "\windows\nv.need"; ReadCounters
//    must not fail, and a file of plain decimals (sixteen or fewer, a short
//    file keeping the later fields) must load field by field and never be
//    set aside as nv.need.damaged;
//  - round trip: the rest sets the counters and a running session;
//    SaveCounters writes sixteen "%d" numbers separated by single spaces and
//    ReadCounters reads back exactly what was written.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/counters.h"
#include "core/meter_state.h"
#include "support/fuzz_device.h"
#include "support/fuzz_input.h"

namespace {

// The sixteen fields in file order; null for the high words, which the reader discards.
std::vector<int32_t*> FileFields() {
  MeterStateRecord& s = rec;
  return {&s.TotalDur, &s.TotalIn, &s.TotalOut, &s.TotalCost, nullptr,  &s.MonthDur, &s.MonthIn, &s.MonthOut,
          &s.MonthCost, nullptr,   &s.DayDur,   &s.DayIn,     &s.DayOut, &s.DayCost,  nullptr,   &s.PeriodDate};
}

// Plain decimals ("-?[0-9]{1,9}") separated by blanks, tabs and line breaks;
// false for any other text.
bool PlainNumbers(const std::string& text, std::vector<int32_t>* numbers) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    size_t start = i;
    bool negative = c == '-';
    if (negative) ++i;
    size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits || i - digits > 9) return false;
    if (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) return false;
    int32_t v = std::stoi(text.substr(start, i - start));
    numbers->push_back(v);
  }
  return true;
}

const int32_t kUntouched = 0x5A5A5A5A;

// Reads `file` over untouched fields; true when it was set aside.
bool ReadCounterText(const std::string& file) {
  WriteFuzzFile(FuzzHostPath("windows/nv.need"), file);
  ResetFuzzMeterState();
  for (int32_t* f : FileFields())
    if (f) *f = kUntouched;
  std::remove(FuzzHostPath("windows/nv.need.damaged").c_str());
  ReadCounters(rec);
  return std::ifstream(FuzzHostPath("windows/nv.need.damaged")).good();
}

// The fields hold the first `count` numbers, the rest are untouched.
bool Loaded(const std::vector<int32_t>& numbers, size_t count) {
  std::vector<int32_t*> fields = FileFields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] && *fields[i] != (i < count && i < numbers.size() ? numbers[i] : kUntouched)) return false;
  return true;
}

void CheckRead(const std::string& file) {
  bool setAside = ReadCounterText(file);
  std::vector<int32_t> numbers;
  if (!PlainNumbers(file, &numbers)) return;
  if (setAside || !Loaded(numbers, numbers.size())) std::abort();
  // A word where a number is due is damage: the file is set aside whole.
  if (numbers.size() >= 16) return;
  const std::string damaged = file + " x";
  if (!ReadCounterText(damaged) || !Loaded(numbers, numbers.size())) std::abort();
  if (ReadFuzzFile(FuzzHostPath("windows/nv.need.damaged")) != damaged) std::abort();
}

void CheckRoundTrip(FuzzInput* in) {
  ResetFuzzMeterState();
  MeterStateRecord& s = rec;
  for (int32_t* f : FileFields())
    if (f) *f = in->Take<int32_t>();
  s.Connected = in->Take<uint8_t>() & 1;
  s.SessionDur = in->Take<int32_t>();
  s.SessionIn = in->Take<int32_t>();
  s.SessionOut = in->Take<int32_t>();
  s.InSurplus = in->Take<int32_t>();
  s.RoundSurplus = in->Take<int32_t>();
  s.SessionCost = in->Take<int64_t>();
  const bool session = s.Connected == 1;
  std::vector<int32_t> before;
  for (int32_t* f : FileFields()) before.push_back(f ? *f : 0);

  SaveCounters(rec);
  std::string file = ReadFuzzFile(FuzzHostPath("windows/nv.need"));
  // Sixteen "%d" numbers, single spaces, nothing else.
  size_t count = 1;
  for (size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    if (c == ' ') {
      if (i == 0 || i + 1 == file.size() || file[i + 1] == ' ') std::abort();
      ++count;
    } else if (c == '-') {
      if (i > 0 && file[i - 1] != ' ') std::abort();
      if (i + 1 == file.size() || file[i + 1] < '1' || file[i + 1] > '9') std::abort();
    } else if (c >= '0' && c <= '9') {
      bool leads = i == 0 || file[i - 1] == ' ' || file[i - 1] == '-';
      if (c == '0' && leads && i + 1 < file.size() && file[i + 1] != ' ') std::abort();  // leading zero
    } else {
      std::abort();
    }
  }
  if (file.empty() || count != 16) std::abort();

  ResetFuzzMeterState();
  ReadCounters(rec);
  std::vector<int32_t*> fields = FileFields();
  // Parse what was written, as 32-bit words.
  std::vector<int32_t> words;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find(' ', pos);
    if (end == std::string::npos) end = file.size();
    words.push_back(int32_t(std::stoll(file.substr(pos, end - pos))));
    pos = end + 1;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i]) continue;
    if (*fields[i] != words[i]) std::abort();
    // Without a session the file holds the counters unchanged.
    if (!session && words[i] != before[i]) std::abort();
  }
  if (!session && (words[4] != 0 || words[9] != 0 || words[14] != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootFuzzDevice();
  FuzzInput in(data, size);
  if (in.Take<uint8_t>() & 1) CheckRoundTrip(&in);
  else CheckRead(in.Rest());
  return 0;
}
