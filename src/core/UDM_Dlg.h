#pragma once
// The shared dialogs: one open and one save chooser, the colour, font and
// printer-setup dialogs, the grid printer and the editor printer, held by a
// form that is never shown.

#include <QWidget>

#include "platform/vcl/Dialogs.h"

namespace editor { class TSyntPrinter; }
namespace grid { class TPrintDBGridEh; }

// The printer-setup dialog of the shared editor printer.
class TPrinterSetupDialog {
public:
    explicit TPrinterSetupDialog(editor::TSyntPrinter& printer) : FPrinter(printer) {}
    bool Execute();

private:
    editor::TSyntPrinter& FPrinter;
};

class TDM_Dlg : public QWidget {
    Q_OBJECT
public:
    explicit TDM_Dlg(QWidget* parent = nullptr);
    ~TDM_Dlg() override;

    vcl::TColorDialog* ColorDialog1;
    vcl::TFontDialog* FontDialog1;
    TPrinterSetupDialog* PrinterSetupDialog1;
    grid::TPrintDBGridEh* PrintDBGridEh1;
    editor::TSyntPrinter* ecSyntPrinter1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TOpenDialog* OpenDialog1;

    // Copies the print preferences to the editor printer; with "Show print
    // dialog" ticked shows the printer setup, and cancelling it ends the
    // current action silently.
    void InitSyntPrinterPreference();

    void OpenDialog1Show();
    void OpenDialog1Close();
    void SaveDialog1Show();
    void SaveDialog1Close();
};

extern TDM_Dlg* DM_Dlg;

namespace UDM_Dlg {

// True while the shared open or save chooser is on screen.
extern bool vFilesDialogShowing;

// Appends the filters "sql", "txt" and "any" an open or save chooser lacks
// (the whole filter text is lower-cased first); other dialogs are left alone.
void AddStandardFilters(vcl::TOpenDialog* Dialog);

// The shared save chooser with nothing left of its last use (no extension, name or filter);
// Local stands in while the data module does not exist.
vcl::TOpenDialog& ClearedSaveDialog(vcl::TSaveDialog& Local);
// The shared open chooser, cleared the same way.
vcl::TOpenDialog& ClearedOpenDialog(vcl::TOpenDialog& Local);

} // namespace UDM_Dlg
