#pragma once
// The one seam through which the program talks to the user outside its own
// windows: message boxes, input boxes, file and folder choosers, modal dialogs,
// the beep, opening addresses and printing pictures. The default service shows
// Qt dialogs; tests install a scripted one. No other code calls QMessageBox or
// QFileDialog.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/vcl/Graphics.h"

class QDialog;
class QImage;
class QPrinter;
class QTextDocument;
class QUrl;

namespace vcl {

// Message-box flags and results keep the Windows values: callers pass them around.
enum : int {
    MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3,
    MB_YESNO = 4, MB_RETRYCANCEL = 5,
    MB_ICONERROR = 16, MB_ICONHAND = 16, MB_ICONSTOP = 16,
    MB_ICONQUESTION = 32, MB_ICONWARNING = 48, MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64, MB_ICONASTERISK = 64,
    MB_DEFBUTTON1 = 0, MB_DEFBUTTON2 = 256, MB_DEFBUTTON3 = 512,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Modal results of forms: the same numbers.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class TUIService;
TUIService& UI();

class TUIService {
public:
    virtual ~TUIService();

    // A standard message box; returns the identifier of the button pressed.
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;

    // A one-line input box; false when cancelled (value unchanged then).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;

    // File chooser. On input fileName is the proposed file; false when cancelled.
    // filter is "Description|*.ext;*.ex2|Other|*.*" as the program writes filters.
    virtual bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                                   const QString& title, const QString& initialDir, bool saveDialog) = 0;

    // Several files at once; false when cancelled.
    virtual bool PromptForFileNames(QStringList& fileNames, const QString& filter,
                                    const QString& title, const QString& initialDir) = 0;

    // Folder chooser; false when cancelled.
    virtual bool SelectDirectory(const QString& caption, QString& directory) = 0;

    // Colour chooser starting at color; false when cancelled (color unchanged then).
    virtual bool SelectColor(TColor& color) = 0;
    // Font chooser starting at font (colour included); false when cancelled.
    virtual bool SelectFont(TFont& font) = 0;
    // Page and printer setup for printer; false when cancelled.
    virtual bool PrinterSetup(QPrinter& printer) = 0;

    // Shows one of the program's own dialogs modally and returns its modal result.
    virtual int ExecDialog(QDialog* dialog) = 0;

    virtual void Beep() = 0;
    virtual bool OpenUrl(const QUrl& url) = 0;
    // The print dialog (printer, pages, copies) for printer; false when cancelled.
    virtual bool PrintDialog(QPrinter& printer) = 0;
    // Prints an image (scaled down to the page) or a text document (an editor's text, rich
    // text, a page of HTML, a preview of rows) on the printer the print dialog gives;
    // nothing when it is cancelled.
    virtual void PrintImage(const QImage& image);
    virtual void PrintDocument(const QTextDocument& document);
    // A print preview of a text document (QPrintPreviewDialog), from which the user prints.
    virtual void PrintPreview(const QTextDocument& document, const QString& title);
};

// Components standing for the shared dialogs of a form: each keeps its
// settings between uses and asks the UI service when executed.
class TOpenDialog {
public:
    explicit TOpenDialog(bool saveDialog = false) : FSave(saveDialog) {}
    virtual ~TOpenDialog();

    QString FileName;
    QString Filter;          // "Text|*.a|..."
    QString DefaultExt;
    QString InitialDir;
    QString Title;
    bool IsSaveDialog() const { return FSave; }

    // Called before the chooser shows and after it closes, however it closes.
    std::function<void()> OnShow;
    std::function<void()> OnClose;

    // True when the user chose a file (then in FileName).
    bool Execute();

private:
    bool FSave;
};

class TSaveDialog : public TOpenDialog {
public:
    TSaveDialog() : TOpenDialog(true) {}
};

class TColorDialog {
public:
    TColor Color = clBlack;
    bool Execute() { return UI().SelectColor(Color); }
};

class TFontDialog {
public:
    TFont Font;
    bool Execute() { return UI().SelectFont(Font); }
};

// The service in force; the Qt one unless a test installed another.
TUIService& UI();
// Installs a service (nullptr restores the default); returns the previous one.
TUIService* SetUIService(TUIService* service);

// Converts a "Text|*.a;*.b|..." filter to Qt's "Text (*.a *.b);;..." form.
QString FilterToQt(const QString& filter);

} // namespace vcl
