// Fuzzes the custom view template expander: a template of up to 99
// characters over a record whose figures and session name come from the
// input. Checks that the result stays inside its buffer and terminated, that
// a template without "%" comes back unchanged, and that no "%" survives
// unless the session name brought it in.
#include <cstdlib>
#include <memory>

#include "core/meter_state.h"
#include "display/templates.h"
#include "support/fuzz_device.h"
#include "support/fuzz_input.h"

namespace {

bool Contains(const WCHAR* text, int cap, WCHAR c) {
  for (int i = 0; i < cap && text[i]; ++i)
    if (text[i] == c) return true;
  return false;
}

void FillState(FuzzInput* in) {
  MeterStateRecord& m = rec;
  int32_t* counters[] = {&m.TotalCost, &m.MonthCost, &m.DayCost, &m.DayIn,    &m.DayOut,    &m.DayDur,
                         &m.TotalIn,   &m.TotalOut,  &m.TotalDur, &m.MonthIn, &m.MonthOut,  &m.MonthDur,
                         &m.SessionDur, &m.RoundSurplus, &m.SessionIn, &m.SessionOut, &m.InSurplus};
  for (int32_t* c : counters) *c = in->Take<int32_t>();
  m.SessionCost = in->Take<int64_t>();
  m.SessionSpeed = in->Take<uint32_t>();
  m.Connected = in->Take<uint8_t>() & 1;
  m.SessionStart.wHour = in->Take<uint16_t>();
  m.SessionStart.wMinute = in->Take<uint16_t>();
  // The name may fill its whole field, without a terminator.
  uint8_t nameLength = in->Take<uint8_t>() % (kSessionNameChars + 1);
  for (int i = 0; i < nameLength; ++i) m.SessionName[i] = in->Take<WCHAR>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetFuzzMeterState();
  FuzzInput in(data, size);
  FillState(&in);
  std::u16string tmpl = in.RestAsUtf16();
  if (tmpl.size() > size_t(kItemTextChars - 1)) tmpl.resize(kItemTextChars - 1);

  // Exactly the buffer's size on the heap, so any overrun is caught.
  auto text = std::make_unique<WCHAR[]>(kItemTextChars);
  for (size_t i = 0; i < tmpl.size(); ++i) text[i] = tmpl[i];
  ExpandTemplate(rec, text.get());

  int length = 0;
  while (length < kItemTextChars && text[length]) ++length;
  if (length == kItemTextChars) std::abort();  // not terminated

  bool templateHasPercent = Contains(tmpl.c_str(), kItemTextChars, u'%');
  bool templateHasNul = tmpl.find(u'\0') != std::u16string::npos;
  if (!templateHasPercent && !templateHasNul && std::u16string(text.get()) != tmpl) std::abort();
  if (!Contains(rec.SessionName, kSessionNameChars, u'%') && Contains(text.get(), kItemTextChars, u'%'))
    std::abort();

  // Every pair on its own, into an exact-size buffer.
  auto out = std::make_unique<WCHAR[]>(kItemTextChars);
  auto pair = std::make_unique<WCHAR[]>(tmpl.size() + 1);
  for (size_t i = 0; i < tmpl.size(); ++i) pair[i] = tmpl[i];
  FormatField(rec, pair.get(), out.get());
  return 0;
}
