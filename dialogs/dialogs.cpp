// Which dialog procedure runs which template.
#include "dialogs/dialogs.h"

DLGPROC DialogProcedureFor(int /*id*/) { return nullptr; }
