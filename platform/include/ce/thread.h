// Threads and waiting. On the real device these are the machine's threads and
// sleeps; on the simulated device every thread lives on the one virtual
// timeline: Sleep blocks a thread until virtual time reaches its wake time,
// and a worker runs only while the UI side waits for it to block again.
#pragma once

#include "ce/types.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(void* lpParameter);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

// Starts `lpStartAddress(lpParameter)` on a new thread and answers its handle
// (closed with CloseHandle; closing does not stop the thread). The thread's
// identifier is written to *lpThreadId, when given, before the thread runs.
// Identifiers are never 0 nor 1000. dwCreationFlags must be 0 and the stack
// size is ignored.
HANDLE CreateThread(void* lpThreadAttributes, size_t dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    void* lpParameter, DWORD dwCreationFlags, DWORD* lpThreadId);
void Sleep(DWORD dwMilliseconds);
DWORD GetCurrentThreadId();
// Waits until the thread has ended (WAIT_OBJECT_0) or the time is up
// (WAIT_TIMEOUT); WAIT_FAILED for a handle that is not a thread, or on the
// simulated device when nothing could ever end the wait.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// The thread's exit code, or STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);
// Closes a handle of any kind (also declared with the file calls).
BOOL CloseHandle(HANDLE hObject);
