// Transcript lines of the runner.
#include "host/sim/transcript.h"

#include <cstdio>
#include <string>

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
  // Written in pieces into buffers kept between paints: no heap per paint.
  static std::string line;
  line.assign(stamp);
  if (paint.hasText) {
    static std::string text;
    today::TextLineInto(paint.text, &text);
    line.append("paint: ").append(text);
  } else {
    line.append("paint (no text)");
  }
  runner.Print(line);
}

}  // namespace scenario
