// Which dialog procedure runs which template.
#include "dialogs/dialogs.h"

#include "dialogs/about_dialog.h"
#include "dialogs/custom_view_dialog.h"
#include "dialogs/limits_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/tariff_dialog.h"

DLGPROC DialogProcedureFor(int id) {
  switch (id) {
    case kDialogLimits: return LimitsDlgProc;
    case kDialogTariff: return TariffDlgProc;
    case kDialogSettings: return SettingsDlgProc;
    case kDialogCustomView: return CustomViewDlgProc;
    case kDialogAbout: return AboutDlgProc;
    default: return nullptr;
  }
}
