// What norvane-today writes beside the screen at each paint of the item:
// the headless line (the item's text, or a status-bar JSON object) and the
// metrics file, rewritten whenever the item has saved its counters.
#pragma once

#include <string>
#include <string_view>

#include "core/meter_state.h"
#include "host/figures/figures.h"

namespace figures {

struct TodayOutput {
  bool printLine = false;   // headless: one line per paint on standard output
  bool json = false;        // the line as a status-bar JSON object
  std::string metricsDir;   // empty: no metrics file
  std::string connection;   // the connection's name, for the metrics' label and file name
  // Called on the paint after each counter save, each settings reload and
  // the first paint with the figures and the record they were read into;
  // null: none (the MQTT feed).
  void (*onSavedFigures)(const Figures& f, const MeterStateRecord& rec) = nullptr;
};

void ConfigureTodayOutput(const TodayOutput& output);

// At a settings reload (SIGHUP, a change the host is told of): the line's
// and the metrics' figures read the folder's settings and counters again at
// the next paint. They also do whenever the loaded item holds other settings
// than at the last paint (its settings dialog's OK); otherwise they read no
// settings.
void ReloadTodayOutput();

// To be called as each new version of the counter file is put in place
// (the device's replacement watch, before the rename): the metrics and the
// session file are brought up to date at the next paint.
void OnCountersReplaced();

// After a paint whose text is `text`. Prints the line as configured,
// flushed; writes the metrics file when a new counter file has been put in
// place since the last write (OnCountersReplaced), after a settings change
// and at the first paint. Once its buffers have held texts as long, a paint
// makes no heap allocation.
// A failed metrics write is said once on standard error until one succeeds
// again. It keeps the session file up to date (session_writer.h); without
// a line to print or a metrics folder it does nothing more. False when
// standard output is gone (its reader closed the pipe): nobody reads the
// lines any more.
bool OnTodayPaint(std::u16string_view text);

}  // namespace figures
