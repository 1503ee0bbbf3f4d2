// The frame the five dialogs share: the OK / Cancel soft-key bar, the done
// button and full-screen layout, the shared activation record, the 300 ms
// polling timer and the closing steps.
#pragma once

#include <cstdint>

#include "ce/types.h"
#include "resources/resource.h"  // control, dialog and menu ids

struct MeterStateRecord;

constexpr unsigned kPollTimer = 4;
constexpr unsigned kPollMs = 300;
// Activation flags handed to the shell: the input-dialog flag, or none.
constexpr DWORD kInputDialog = 1;  // SHA_INPUTDIALOG
constexpr DWORD kPlainDialog = 0;

// The record a dialog works on: its init parameter (the owner's record),
// kept in the dialog's user data from WM_INITDIALOG on; null before that
// message and for a dialog opened without one.
MeterStateRecord* DialogRecord(HWND dialog, UINT message, LPARAM lParam);

// The soft-key bar of menu 103 for `dialog`; 0 when the shell makes none.
HWND CreateDialogMenuBar(const MeterStateRecord& rec, HWND dialog);
// The last steps of WM_INITDIALOG: the polling timer (when `polling`), the
// menu bar into `MenuBar`, `ActivateInfo` zeroed with its size 12, and the
// full-screen set-up with the done button.
void SetUpDialogFrame(MeterStateRecord& rec, HWND dialog, bool polling);
// Closing after OK or Cancel: the polling timer killed (when `polling`),
// the menu bar destroyed, the dialog ended with IDOK.
void CloseDialogFrame(MeterStateRecord& rec, HWND dialog, bool polling);
// WM_ACTIVATE and WM_SETTINGCHANGE handed to the shell with the shared
// activation record; true when `message` was one of them.
bool HandleFrameMessage(MeterStateRecord& rec, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, DWORD activationFlag);
// True for the done button's IDOK and the "OK" soft key.
inline bool IsOkCommand(int command) { return command == 1 || command == IDM_OK; }

/* Small control helpers shared by the dialogs */
// Shows a 32-bit number in decimal, with a minus sign when negative.
void ShowNumber(HWND dialog, int id, int32_t number);
// Shows a fixed-size text field, cut to its capacity even when the field
// lacks a terminator.
void ShowText(HWND dialog, int id, const WCHAR* field, int capacity);
// Selects entry `index` of a box, or none when the index lies outside its
// entries.
void SelectEntry(HWND dialog, int id, int64_t index);
// Adds the entries in order.
void AddEntries(HWND dialog, int id, const WCHAR* const* entries, int count);
// Adds the eight palette names in index order.
void AddPaletteNames(HWND dialog, int id);
// The selected index of a box, -1 when none.
int SelectedEntry(HWND dialog, int id);
// 1 when the check box is checked, else 0.
int CheckState(HWND dialog, int id);
// Checks the box when `on`, unchecks it otherwise.
void SetCheck(HWND dialog, int id, bool on);
// Limits an edit to `chars` characters.
void LimitEdit(HWND dialog, int id, int chars);
// Makes an edit read-only (or writable again).
void SetReadOnly(HWND dialog, int id, bool readOnly);
