// Message boxes: a modal box (caption, icon, text on several lines, buttons)
// in a nested loop that keeps every window's messages and timers going. On
// the simulated device every call is recorded and answered by the script: a
// tap on a button or a queued answer taken when the box is idle; without a
// running script the answer comes at once from the queue, else the default
// (IDOK; IDNO for Yes/No; IDCANCEL for OK/Cancel). The real device shows the
// box once its host allows input (ce::sim::SetInteractiveInput), else prints
// it to standard error and answers by default.
#pragma once

#include "ce/types.h"

#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_YESNO 0x4
#define MB_ICONHAND 0x10
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x20
#define MB_ICONEXCLAMATION 0x30
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x40
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x0
#define MB_SETFOREGROUND 0x10000
#define MB_TOPMOST 0x40000

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
