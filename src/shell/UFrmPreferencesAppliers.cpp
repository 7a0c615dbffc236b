// What Apply does: the store's listener that pushes the values into the running
// program, and the dialog's date-format and grid-style handlers.

#include <QLineEdit>

#include "browser/UFrmObjects.h"
#include "core/UDM.h"
#include "core/UFrmConnections.h"
#include "core/UPreferenceAppliers.h"
#include "framework/UFrmMDIChild.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"

namespace UFrmPreferences {

void LoadAppStyle() {}
void ApplyAppStyle() {}

void ApplyPreferences()
{
    // The format values are refreshed before the sessions are given their NLS options further
    // down, both the main one and each child window's own.
    UPreferences::UpdateNLSParams();
    if (FrmObjects) FrmObjects->LoadPreferences();
    if (FrmConnections) FrmConnections->LoadPreferences();
    UPreferences::LoadSynAnalyzerPreferences();
    if (DM) UDM::UpdateSessionNLSOptions(DM->OraSessionMain);
    if (FrmMain) {
        for (TFrmMDIChild* child : FrmMain->MDIChildren()) {
            child->LoadPreferences();
            // A child without a session of its own has a null pointer here and is skipped.
            if (child->OraSession1) UDM::UpdateSessionNLSOptions(child->OraSession1);
        }
    }
    // The button list is written before FrmMain reloads its preferences below, and the flag is
    // cleared so that the next Apply does not write an unchanged list again.
    if (FrmPreferences && FrmPreferences->bToolbarButtonsListChanged) {
        UMainToolbar::SaveToolbarSelectedButtons();
        FrmPreferences->bToolbarButtonsListChanged = false;
    }
    if (FrmMain) FrmMain->LoadPreferences();
}

} // namespace UFrmPreferences

void TFrmPreferences::RBNLSDateUserDefClick()
{
    ENLSDate->setEnabled(true);
    // In a format a slash stands for the date separator, so with "." as separator "dd/MM/yyyy" is
    // shown as "dd.MM.yyyy". The replacement works on a copy and leaves the global settings alone.
    ENLSDate->setText(QString(rtl::FormatSettings().ShortDateFormat).replace(u'/', rtl::FormatSettings().DateSeparator));
}

void TFrmPreferences::RBNLSDateWindowsFormatClick()
{
    ENLSDate->setText(QString(Prefs().OriginalShortDateFormat).replace(u'/', rtl::FormatSettings().DateSeparator));
    ENLSDate->setEnabled(false);
}

void TFrmPreferences::RBNLSTimeUserDefClick()
{
    // Unlike the date handler, this keeps the text already in the field as the starting point.
    ENLSTime->setEnabled(true);
}

void TFrmPreferences::RBNLSTimeWindowsFormatClick()
{
    ENLSTime->setText(Prefs().OriginalLongTimeFormat);
    ENLSTime->setEnabled(false);
}

void TFrmPreferences::GridStyleClick()
{
    if (!DBGridDemo) return;   // made with the pages, then styled here
    // Only two of the three radio buttons are asked: when neither is checked, the solid style is
    // the one left.
    UPreferences::ApplyGridStyle(DBGridDemo, UPreferences::GridStyle(Checked(QStringLiteral("RBGridFlatStyle")),
                                                                     Checked(QStringLiteral("RBGrid3DStyle"))));
}
