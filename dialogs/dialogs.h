// The five dialogs, found by their template numbers.
#pragma once

#include "ce/types.h"
#include "ce/dialog.h"

// The dialog procedure of template `id` (102, 104, 109, 118, 130), or null
// when that dialog is not part of this build.
DLGPROC DialogProcedureFor(int id);
