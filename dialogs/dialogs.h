// The five dialogs, found by their template numbers.
#pragma once

#include "ce/dialog.h"
#include "ce/types.h"
#include "resources/resource.h"  // control, dialog and menu ids

// The dialog procedure of template `id` (102, 104, 109, 118, 130), or null
// for any other number.
DLGPROC DialogProcedureFor(int id);
