#include "support/ScriptedUI.h"

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

namespace {
QString KindOfFlags(int flags)
{
    switch (flags & 0xF0) {
    case vcl::MB_ICONERROR: return QStringLiteral("error");
    case vcl::MB_ICONWARNING: return QStringLiteral("warning");
    case vcl::MB_ICONINFORMATION: return QStringLiteral("information");
    case vcl::MB_ICONQUESTION: return QStringLiteral("question");
    default: return QStringLiteral("plain");
    }
}
// Runs the handler once the dialog is the top modal window (a few posts at most
// while a dialog it opened is still up), then closes it when the handler did not.
void ActWhenOnTop(QDialog* dialog, const std::function<void(QDialog*)>& handler, int tries)
{
    if (QApplication::activeModalWidget() != dialog && tries < 1000) {
        QTimer::singleShot(0, dialog, [dialog, handler, tries] { ActWhenOnTop(dialog, handler, tries + 1); });
        return;
    }
    handler(dialog);
    if (dialog->isVisible()) dialog->done(vcl::mrCancel);
}
} // namespace

TScriptedUI::TScriptedUI() : FPrevious(vcl::SetUIService(this)) {}

TScriptedUI::~TScriptedUI()
{
    vcl::SetUIService(FPrevious);
}

void TScriptedUI::Answer(int id) { FAnswers.enqueue(id); }
void TScriptedUI::AnswerInput(const QString& value) { FInputs.enqueue({true, {value}}); }
void TScriptedUI::CancelInput() { FInputs.enqueue({false, {}}); }
void TScriptedUI::AnswerFile(const QString& fileName) { FFiles.enqueue({true, {fileName}}); }
void TScriptedUI::AnswerFiles(const QStringList& fileNames) { FFiles.enqueue({true, fileNames}); }
void TScriptedUI::CancelFile() { FFiles.enqueue({false, {}}); }
void TScriptedUI::AnswerFolder(const QString& folder) { FFiles.enqueue({true, {folder}}); }
void TScriptedUI::AnswerColor(vcl::TColor color) { FColors.enqueue(color); }
void TScriptedUI::CancelColor() { FColors.enqueue(std::nullopt); }
void TScriptedUI::AnswerFont(const vcl::TFont& font) { FFonts.enqueue(font); }
void TScriptedUI::CancelFont() { FFonts.enqueue(std::nullopt); }
void TScriptedUI::AnswerPrinterSetup(bool ok) { FPrinterSetups.enqueue(ok); }
void TScriptedUI::AnswerPrintToPdf(const QString& fileName) { FPrintFiles.enqueue(fileName); }
void TScriptedUI::CancelPrint() { FPrintFiles.enqueue(QString()); }
void TScriptedUI::OnDialog(std::function<void(QDialog*)> handler) { FDialogs.enqueue(std::move(handler)); }
void TScriptedUI::AnswerDialog(int result)
{
    FDialogs.enqueue([result](QDialog* d) { d->done(result); });
}

QStringList TScriptedUI::Texts(const QString& kind) const
{
    QStringList out;
    for (const auto& m : Messages)
        if (kind.isEmpty() || m.Kind == kind) out << m.Text;
    return out;
}

const TShownMessage& TScriptedUI::Last() const
{
    static const TShownMessage none;
    return Messages.isEmpty() ? none : Messages.constLast();
}

int TScriptedUI::PendingAnswers() const
{
    return int(FAnswers.size() + FInputs.size() + FFiles.size() + FDialogs.size() + FColors.size()
               + FFonts.size() + FPrinterSetups.size() + FPrintFiles.size());
}

int TScriptedUI::MessageBox(const QString& text, const QString& caption, int flags)
{
    Messages.append({KindOfFlags(flags), caption, text, flags});
    if ((flags & 0xF) == vcl::MB_OK) return vcl::IDOK;
    if (FAnswers.isEmpty()) {
        ADD_FAILURE() << "Unexpected question: [" << caption.toStdString() << "] " << text.toStdString();
        return vcl::IDCANCEL;
    }
    return FAnswers.dequeue();
}

bool TScriptedUI::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    Messages.append({QStringLiteral("input"), caption, prompt, 0});
    InputValues.append(value);
    if (FInputs.isEmpty()) {
        ADD_FAILURE() << "Unexpected input box: [" << caption.toStdString() << "] " << prompt.toStdString();
        return false;
    }
    const TTextAnswer a = FInputs.dequeue();
    if (a.Ok) value = a.Values.value(0);
    return a.Ok;
}

bool TScriptedUI::PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                                    const QString& title, const QString& initialDir, bool saveDialog)
{
    Messages.append({QStringLiteral("file"), title, filter, saveDialog ? 1 : 0});
    if (FFiles.isEmpty()) {
        ADD_FAILURE() << "Unexpected file dialog: " << title.toStdString();
        return false;
    }
    const TTextAnswer a = FFiles.dequeue();
    if (a.Ok) fileName = a.Values.value(0);
    return a.Ok;
}

bool TScriptedUI::PromptForFileNames(QStringList& fileNames, const QString& filter, const QString& title,
                                     const QString& initialDir)
{
    Messages.append({QStringLiteral("file"), title, filter, 0});
    if (FFiles.isEmpty()) {
        ADD_FAILURE() << "Unexpected file dialog: " << title.toStdString();
        return false;
    }
    const TTextAnswer a = FFiles.dequeue();
    if (a.Ok) fileNames = a.Values;
    return a.Ok;
}

bool TScriptedUI::SelectDirectory(const QString& caption, QString& directory)
{
    Messages.append({QStringLiteral("folder"), caption, directory, 0});
    if (FFiles.isEmpty()) {
        ADD_FAILURE() << "Unexpected folder dialog: " << caption.toStdString();
        return false;
    }
    const TTextAnswer a = FFiles.dequeue();
    if (a.Ok) directory = a.Values.value(0);
    return a.Ok;
}

bool TScriptedUI::SelectColor(vcl::TColor& color)
{
    Messages.append({QStringLiteral("color"), QString(), QString::number(color), 0});
    if (FColors.isEmpty()) {
        ADD_FAILURE() << "Unexpected colour dialog";
        return false;
    }
    const auto a = FColors.dequeue();
    if (a) color = *a;
    return a.has_value();
}

bool TScriptedUI::SelectFont(vcl::TFont& font)
{
    Messages.append({QStringLiteral("font"), QString(), font.Name, 0});
    if (FFonts.isEmpty()) {
        ADD_FAILURE() << "Unexpected font dialog";
        return false;
    }
    const auto a = FFonts.dequeue();
    if (a) font = *a;
    return a.has_value();
}

bool TScriptedUI::PrinterSetup(QPrinter&)
{
    Messages.append({QStringLiteral("printersetup"), QString(), QString(), 0});
    if (FPrinterSetups.isEmpty()) {
        ADD_FAILURE() << "Unexpected printer setup dialog";
        return false;
    }
    return FPrinterSetups.dequeue();
}

int TScriptedUI::ExecDialog(QDialog* dialog)
{
    const bool notice = dialog->property("kestrinNotice").toBool();
    Messages.append({notice ? QStringLiteral("errorwindow") : QStringLiteral("dialog"), dialog->windowTitle(),
                     dialog->property("messageText").toString(), 0});
    std::function<void(QDialog*)> handler;
    if (!FDialogs.isEmpty()) {
        handler = FDialogs.dequeue();
    } else if (notice) {
        handler = [](QDialog* d) { d->done(vcl::mrOk); };
    } else {
        ADD_FAILURE() << "Unexpected dialog: " << dialog->objectName().toStdString() << " ["
                      << dialog->windowTitle().toStdString() << "]";
        handler = [](QDialog* d) { d->done(vcl::mrCancel); };
    }
    // The dialog runs its own modal loop as for the user; the handler acts inside
    // it once the dialog is on top: a dialog that opens another one while it is
    // being shown (an error while loading) gets its handler after that one closed.
    QTimer::singleShot(0, dialog, [dialog, handler] { ActWhenOnTop(dialog, handler, 0); });
    return dialog->exec();
}

void TScriptedUI::Beep() { ++Beeps; }

bool TScriptedUI::OpenUrl(const QUrl& url)
{
    OpenedUrls.append(url);
    return true;
}

bool TScriptedUI::PrintDialog(QPrinter& printer)
{
    Messages.append({QStringLiteral("printdialog"), QString(), QString(), 0});
    if (FPrintFiles.isEmpty()) {
        ADD_FAILURE() << "Unexpected print dialog";
        return false;
    }
    const QString file = FPrintFiles.dequeue();
    if (file.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

void TScriptedUI::PrintImage(const QImage& image)
{
    Printed.append(image);
    if (!FPrintFiles.isEmpty()) vcl::TUIService::PrintImage(image);
}

void TScriptedUI::PrintDocument(const QTextDocument& document)
{
    PrintedTexts.append(document.toPlainText());
    if (!FPrintFiles.isEmpty()) vcl::TUIService::PrintDocument(document);
}

void TScriptedUI::PrintPreview(const QTextDocument& document, const QString& title)
{
    Messages.append({QStringLiteral("printpreview"), title, QString(), 0});
    PreviewTitles.append(title);
    PreviewTexts.append(document.toPlainText());
}

} // namespace testsupport
