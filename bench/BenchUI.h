#pragma once
// A UI service for a figure's scope whose modal dialogs go to a handler of the figure (which
// fills, times and closes them and gives the dialog's result); everything else goes to the
// service before it.

#include <QDialog>
#include <functional>

#include "platform/vcl/Dialogs.h"

namespace bench {

class TDialogUI : public vcl::TUIService {
public:
    explicit TDialogUI(std::function<int(QDialog*)> onDialog) : FOnDialog(std::move(onDialog)), FPrevious(vcl::SetUIService(this)) {}
    ~TDialogUI() override { vcl::SetUIService(FPrevious); }
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        return FPrevious->MessageBox(text, caption, flags);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return FPrevious->InputQuery(caption, prompt, value);
    }
    bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt, const QString& title,
                           const QString& initialDir, bool saveDialog) override
    {
        return FPrevious->PromptForFileName(fileName, filter, defaultExt, title, initialDir, saveDialog);
    }
    bool PromptForFileNames(QStringList& fileNames, const QString& filter, const QString& title, const QString& initialDir) override
    {
        return FPrevious->PromptForFileNames(fileNames, filter, title, initialDir);
    }
    bool SelectDirectory(const QString& caption, QString& directory) override { return FPrevious->SelectDirectory(caption, directory); }
    bool SelectColor(vcl::TColor& color) override { return FPrevious->SelectColor(color); }
    bool SelectFont(vcl::TFont& font) override { return FPrevious->SelectFont(font); }
    bool PrinterSetup(QPrinter& printer) override { return FPrevious->PrinterSetup(printer); }
    bool PrintDialog(QPrinter& printer) override { return FPrevious->PrintDialog(printer); }
    void Beep() override {}
    bool OpenUrl(const QUrl& url) override { return FPrevious->OpenUrl(url); }
    int ExecDialog(QDialog* dialog) override { return FOnDialog(dialog); }
    // The service before this one, for the dialogs a handler leaves alone.
    vcl::TUIService* Previous() const { return FPrevious; }

private:
    std::function<int(QDialog*)> FOnDialog;
    vcl::TUIService* FPrevious;
};

} // namespace bench
