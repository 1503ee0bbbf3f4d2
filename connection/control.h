// Connection control: bringing a data connection up through the connection
// manager on a worker thread, and hanging the watched entry up.
#pragma once

#include "ce/types.h"

struct MeterStateRecord;

// Connects when no session is accounted and no request is outstanding;
// otherwise hangs up. Repaints nothing.
void ToggleConnection(MeterStateRecord& rec);
// Gives back the item's own connection request, then hangs up every active
// connection of the watched entry (exact name), stopping at the first failure.
void HangUp(MeterStateRecord& rec);
// The worker thread: maps the destination address, requests a connection and
// waits for it; `parameter` is the record it reports into (ConnectPending,
// ConnHandle). 1 when it reports success, 0 on failure.
DWORD ConnectWorker(void* parameter);

// Registry value (settings key, REG_SZ) that holds the destination address,
// and the address used when it is missing or unusable.
extern const WCHAR kDestinationValueName[];
extern const WCHAR kDefaultDestination[];
// True while a connect worker thread is running (cleared by the worker as it
// ends); keeps a second worker from starting while the first holds a request.
bool ConnectWorkerRunning();
