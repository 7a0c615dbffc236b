#pragma once
// A UI service for tests: records every message, dialog and beep, answers
// questions from queues, and fails the test loudly when a question comes that
// no answer was queued for.
//
// A handler queued for a modal dialog runs inside that dialog's own loop once it is the top
// modal window, so an error shown while the dialog loads is closed first; notices (the error
// window) are closed by themselves. The colour, font and printer-setup choosers answer from
// queues too (AnswerColor, AnswerFont, AnswerPrinterSetup).

#include <QImage>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/vcl/Dialogs.h"

class QDialog;

namespace testsupport {

struct TShownMessage {
    QString Kind;     // "error", "warning", "information", "question", "plain", "dialog", "errorwindow", "input", "file", "folder", "color", "font", "printersetup", "printpreview"
    QString Caption;
    QString Text;
    int Flags = 0;
};

class TScriptedUI : public vcl::TUIService {
public:
    // Installs itself; the destructor puts the previous service back.
    TScriptedUI();
    ~TScriptedUI() override;

    // Answer for the next message box that asks (buttons other than OK alone).
    void Answer(int id);
    // Answer for the next input box; std::nullopt-like cancel with CancelInput.
    void AnswerInput(const QString& value);
    void CancelInput();
    // Answer for the next file or folder chooser.
    void AnswerFile(const QString& fileName);
    void AnswerFiles(const QStringList& fileNames);
    void CancelFile();
    void AnswerFolder(const QString& folder);
    // Answers for the next colour, font and printer-setup choosers.
    void AnswerColor(vcl::TColor color);
    void CancelColor();
    void AnswerFont(const vcl::TFont& font);
    void CancelFont();
    void AnswerPrinterSetup(bool ok);
    // Answers for the next print dialogs: print into this PDF file, or cancel. A print
    // without an answer only records what it would print.
    void AnswerPrintToPdf(const QString& fileName);
    void CancelPrint();
    // Acts on the next modal dialog while it is shown. The handler clicks or types
    // and closes it; a dialog still open after the handler is closed with Cancel.
    void OnDialog(std::function<void(QDialog*)> handler);
    // Closes the next modal dialog with the given result.
    void AnswerDialog(int result);

    QList<TShownMessage> Messages;
    // The starting value of each input box shown, in order.
    QStringList InputValues;
    int Beeps = 0;
    QList<QUrl> OpenedUrls;
    QList<QImage> Printed;
    // The plain text of each document printed, in order.
    QStringList PrintedTexts;
    // The title and plain text of each print preview shown, in order; a preview prints nothing.
    QStringList PreviewTitles;
    QStringList PreviewTexts;

    // Texts of the messages of one kind, in order.
    QStringList Texts(const QString& kind = QString()) const;
    const TShownMessage& Last() const;

    // Answers left unused (a test usually expects none).
    int PendingAnswers() const;

    int MessageBox(const QString& text, const QString& caption, int flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                           const QString& title, const QString& initialDir, bool saveDialog) override;
    bool PromptForFileNames(QStringList& fileNames, const QString& filter, const QString& title,
                            const QString& initialDir) override;
    bool SelectDirectory(const QString& caption, QString& directory) override;
    bool SelectColor(vcl::TColor& color) override;
    bool SelectFont(vcl::TFont& font) override;
    bool PrinterSetup(QPrinter& printer) override;
    bool PrintDialog(QPrinter& printer) override;
    int ExecDialog(QDialog* dialog) override;
    void Beep() override;
    bool OpenUrl(const QUrl& url) override;
    void PrintImage(const QImage& image) override;
    void PrintDocument(const QTextDocument& document) override;
    void PrintPreview(const QTextDocument& document, const QString& title) override;

private:
    struct TTextAnswer { bool Ok; QStringList Values; };
    vcl::TUIService* FPrevious;
    QQueue<int> FAnswers;
    QQueue<TTextAnswer> FInputs;
    QQueue<TTextAnswer> FFiles;
    QQueue<std::function<void(QDialog*)>> FDialogs;
    QQueue<std::optional<vcl::TColor>> FColors;
    QQueue<std::optional<vcl::TFont>> FFonts;
    QQueue<bool> FPrinterSetups;
    QQueue<QString> FPrintFiles;   // an empty name cancels
};

} // namespace testsupport
