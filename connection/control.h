// Connection control: bringing a data connection up through the connection
// manager on a worker thread, and hanging the watched entry up.
#pragma once

#include "ce/types.h"

// Connects when no session is accounted and no request is outstanding;
// otherwise hangs up. Repaints nothing.
void ToggleConnection();
// Gives back the item's own connection request, then hangs up every active
// connection of the watched entry (exact name), stopping at the first failure.
void HangUp();
// The worker thread: maps the destination address, requests a connection and
// waits for it. 1 when it reports success, 0 on failure.
DWORD ConnectWorker(void* parameter);

// Registry value (settings key, REG_SZ) that holds the destination address,
// and the address used when it is missing or unusable.
extern const WCHAR kDestinationValueName[];
extern const WCHAR kDefaultDestination[];
// True while a connect worker thread is running (cleared by the worker as it
// ends); keeps a second worker from starting while the first holds a request.
bool ConnectWorkerRunning();
