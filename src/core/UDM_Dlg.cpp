#include "core/UDM_Dlg.h"

#include "platform/editor/SyntPrinter.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "core/UPreferences.h"

TDM_Dlg* DM_Dlg = nullptr;

bool TPrinterSetupDialog::Execute() { return vcl::UI().PrinterSetup(FPrinter.Printer()); }

namespace UDM_Dlg {

bool vFilesDialogShowing = false;

vcl::TOpenDialog& ClearedSaveDialog(vcl::TSaveDialog& Local)
{
    vcl::TOpenDialog& dlg = DM_Dlg ? *DM_Dlg->SaveDialog1 : Local;
    dlg.DefaultExt.clear();
    dlg.FileName.clear();
    dlg.Filter.clear();
    return dlg;
}

vcl::TOpenDialog& ClearedOpenDialog(vcl::TOpenDialog& Local)
{
    vcl::TOpenDialog& dlg = DM_Dlg ? *DM_Dlg->OpenDialog1 : Local;
    dlg.DefaultExt.clear();
    dlg.FileName.clear();
    dlg.Filter.clear();
    return dlg;
}

void AddStandardFilters(vcl::TOpenDialog* Dialog)
{
    if (!Dialog) return;
    QString filter = Dialog->Filter.toLower();
    if (!filter.contains(QLatin1String("sql|*.sql"))) filter += QStringLiteral("|sql|*.sql");
    if (!filter.contains(QLatin1String("txt|*.txt"))) filter += QStringLiteral("|txt|*.txt");
    if (!filter.contains(QLatin1String("any|*.*"))) filter += QStringLiteral("|any|*.*");
    Dialog->Filter = filter;
}

} // namespace UDM_Dlg

TDM_Dlg::TDM_Dlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DM_Dlg"));
    ColorDialog1 = new vcl::TColorDialog();
    FontDialog1 = new vcl::TFontDialog();
    FontDialog1->Font.Name = QStringLiteral("Tahoma");
    FontDialog1->Font.Size = 8;
    ecSyntPrinter1 = new editor::TSyntPrinter();
    PrinterSetupDialog1 = new TPrinterSetupDialog(*ecSyntPrinter1);
    PrintDBGridEh1 = new grid::TPrintDBGridEh();
    SaveDialog1 = new vcl::TSaveDialog();
    SaveDialog1->OnShow = [this] { SaveDialog1Show(); };
    SaveDialog1->OnClose = [this] { SaveDialog1Close(); };
    OpenDialog1 = new vcl::TOpenDialog();
    OpenDialog1->OnShow = [this] { OpenDialog1Show(); };
    OpenDialog1->OnClose = [this] { OpenDialog1Close(); };
}

TDM_Dlg::~TDM_Dlg()
{
    delete OpenDialog1;
    delete SaveDialog1;
    delete PrintDBGridEh1;
    delete PrinterSetupDialog1;
    delete ecSyntPrinter1;
    delete FontDialog1;
    delete ColorDialog1;
    if (DM_Dlg == this) DM_Dlg = nullptr;
}

void TDM_Dlg::InitSyntPrinterPreference()
{
    switch (Prefs().Get(Pref::CBColorMode)) {
    case 1: ecSyntPrinter1->ColorMode = editor::pcmBlackWhite; break;
    case 2: ecSyntPrinter1->ColorMode = editor::pcmGrayscale; break;
    default: ecSyntPrinter1->ColorMode = editor::pcmColor; break;
    }
    ecSyntPrinter1->LineNumbers = Prefs().Get(Pref::CBPrintLineNumbers);
    ecSyntPrinter1->WordWrap = Prefs().Get(Pref::CBWrapLinesWhilePrinting);
    if (Prefs().Get(Pref::CBShowPrintDialog) && !PrinterSetupDialog1->Execute())
        throw rtl::EAbort();
}

void TDM_Dlg::OpenDialog1Show() { UDM_Dlg::vFilesDialogShowing = true; }
void TDM_Dlg::OpenDialog1Close() { UDM_Dlg::vFilesDialogShowing = false; }
void TDM_Dlg::SaveDialog1Show() { UDM_Dlg::vFilesDialogShowing = true; }
void TDM_Dlg::SaveDialog1Close() { UDM_Dlg::vFilesDialogShowing = false; }
