// Which dialog procedure runs which template.
#include "dialogs/dialogs.h"

#include "dialogs/about_dialog.h"
#include "dialogs/custom_view_dialog.h"
#include "dialogs/limits_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/tariff_dialog.h"

// Pairs each dialog template number with the procedure that handles its messages. Any other number
// gives null, which callers must test before using the result as a procedure.
DLGPROC DialogProcedureFor(int id) {
  switch (id) {
    case IDD_LIMITS: return LimitsDlgProc;
    case IDD_TARIFF: return TariffDlgProc;
    case IDD_SETTINGS: return SettingsDlgProc;
    case IDD_CUSTOMVIEW: return CustomViewDlgProc;
    case IDD_ABOUT: return AboutDlgProc;
    default: return nullptr;
  }
}
