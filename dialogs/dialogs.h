// The five dialogs, found by their template numbers.
#pragma once

#include "ce/dialog.h"
#include "ce/types.h"

constexpr int kDialogLimits = 102;
constexpr int kDialogTariff = 104;
constexpr int kDialogSettings = 109;
constexpr int kDialogCustomView = 118;
constexpr int kDialogAbout = 130;

// The dialog procedure of template `id` (102, 104, 109, 118, 130), or null
// for any other number.
DLGPROC DialogProcedureFor(int id);
