// Transcript lines of the runner.
#include "host/sim/transcript.h"

#include <cstdio>

#include "ce/time.h"
#include "host/common/text_line.h"

namespace scenario {

void PrintPaint(Runner& runner, const today::ItemPaint& paint) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04u-%02u-%02u %02u:%02u:%02u.%03u] ", unsigned(t.wYear), unsigned(t.wMonth),
                unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond),
                unsigned(t.wMilliseconds));
  runner.Print(std::string(stamp) + (paint.hasText ? "paint: " + today::TextLine(paint.text) : "paint (no text)"));
}

}  // namespace scenario
