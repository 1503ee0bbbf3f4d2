// norvane-today's side of the session file: the loaded item's running
// session, taken from its record (through its API) by the item's own rules and
// kept in the device folder while it runs (host/figures/session_file.h).
#pragma once

#include "core/meter_state.h"
#include "host/figures/session_file.h"
#include "today/item_api.h"

namespace figures {

// The session figures the item shows for the record `item`: bytes in and
// out with the rounding surplus so far, SessionDur, SessionCost. Worked out
// by the item's rules (`api`) on this program's own record.
SessionFile SessionOfRecord(const ItemApi& api, const MeterStateRecord& item);
// The same into *s, reusing its strings' memory.
void SessionOfRecordInto(const ItemApi& api, const MeterStateRecord& item, SessionFile* s);

// After a paint of the item: while the loaded item accounts a session,
// writes the file at the session's first paint and whenever its figures
// changed since the last write (so it is never more than a paint behind
// the item's line), in place at one system call; once the session has
// ended, removes it.
void UpdateSessionFile();
// Called as a new version of the counter file is put in place (the
// device's replacement watch): the next UpdateSessionFile writes the file.
void SessionCountersReplaced();
// At start (after the pid file is written): removes a file left by an
// earlier meter. At a clean stop: removes this process's file.
void StartSessionFile();
void EndSessionFile();

}  // namespace figures
