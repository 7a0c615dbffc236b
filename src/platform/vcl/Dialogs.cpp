#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QTextDocument>
#include <QUrl>

namespace vcl {

TUIService::~TUIService() = default;

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute()
{
    struct TClose {
        const std::function<void()>& Event;
        ~TClose()
        {
            if (Event) Event();
        }
    };
    if (OnShow) OnShow();
    const TClose close{OnClose};
    return UI().PromptForFileName(FileName, Filter, DefaultExt, Title, InitialDir, FSave);
}

QString FilterToQt(const QString& filter)
{
    if (filter.isEmpty()) return {};
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], masks);
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

class TQtUIService final : public TUIService {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        // The parent may close (and delete its children) while the box runs: the box lives on
        // the heap and is deleted only when it is still there.
        QPointer<QMessageBox> guard = new QMessageBox(QApplication::activeWindow());
        auto cleanup = qScopeGuard([&] { delete guard.data(); });
        QMessageBox& box = *guard;
        box.setWindowTitle(caption);
        // Message texts are plain text: an error text with "<tags>" is shown as written.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct B { QMessageBox::StandardButton qt; int id; };
        QList<B> buttons;
        switch (flags & 0xF) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
        case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const B& b : buttons) all |= b.qt;
        box.setStandardButtons(all);
        const int def = (flags >> 8) & 0x3;
        if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
        box.exec();
        if (guard) {
            const auto clicked = box.standardButton(box.clickedButton());
            for (const B& b : buttons)
                if (b.qt == clicked) return b.id;
        }
        // Closed by Escape, the close box or its parent: Cancel (or No) where there is one,
        // else the only button.
        for (const B& b : buttons)
            if (b.id == IDCANCEL || b.id == IDNO) return b.id;
        return buttons.first().id;
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                QLineEdit::Normal, value, &ok);
        if (ok) value = v;
        return ok;
    }

    bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                           const QString& title, const QString& initialDir, bool saveDialog) override
    {
        QPointer<QFileDialog> guard = new QFileDialog(QApplication::activeWindow(), title, initialDir, FilterToQt(filter));
        auto cleanup = qScopeGuard([&] { delete guard.data(); });
        QFileDialog& dlg = *guard;
        dlg.setAcceptMode(saveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(saveDialog ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!defaultExt.isEmpty()) dlg.setDefaultSuffix(defaultExt);
        if (!fileName.isEmpty()) dlg.selectFile(fileName);
        if (dlg.exec() != QDialog::Accepted || !guard || dlg.selectedFiles().isEmpty()) return false;
        fileName = dlg.selectedFiles().constFirst();
        return true;
    }

    bool PromptForFileNames(QStringList& fileNames, const QString& filter, const QString& title,
                            const QString& initialDir) override
    {
        const QStringList files = QFileDialog::getOpenFileNames(QApplication::activeWindow(), title,
                                                                initialDir, FilterToQt(filter));
        if (files.isEmpty()) return false;
        fileNames = files;
        return true;
    }

    bool SelectDirectory(const QString& caption, QString& directory) override
    {
        const QString d = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, directory);
        if (d.isEmpty()) return false;
        directory = d;
        return true;
    }

    bool SelectColor(TColor& color) override
    {
        const QColor c = QColorDialog::getColor(ColorToQColor(color), QApplication::activeWindow());
        if (!c.isValid()) return false;
        color = QColorToColor(c);
        return true;
    }

    bool SelectFont(TFont& font) override
    {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FontToQFont(font), QApplication::activeWindow());
        if (!ok) return false;
        font = QFontToFont(f, font.Color);
        return true;
    }

    bool PrinterSetup(QPrinter& printer) override
    {
        QPageSetupDialog dlg(&printer, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    }


    int ExecDialog(QDialog* dialog) override
    {
        QPointer<QDialog> guard = dialog;
        const int result = dialog->exec();
        return guard ? result : mrCancel;
    }

    void Beep() override { QApplication::beep(); }

    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

    bool PrintDialog(QPrinter& printer) override
    {
        QPrintDialog dlg(&printer, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    }
};

TQtUIService& DefaultService()
{
    static TQtUIService service;
    return service;
}

TUIService* g_service = nullptr;

} // namespace

void TUIService::PrintImage(const QImage& image)
{
    QPrinter printer;
    if (!PrintDialog(printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const QRect page = painter.viewport();
    QSize size = image.size();
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
}

void TUIService::PrintDocument(const QTextDocument& document)
{
    QPrinter printer;
    if (PrintDialog(printer)) document.print(&printer);
}

void TUIService::PrintPreview(const QTextDocument& document, const QString& title)
{
    QPrinter printer;
    QPrintPreviewDialog dlg(&printer, QApplication::activeWindow());
    dlg.setWindowTitle(title);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&document](QPrinter* p) { document.print(p); });
    dlg.exec();
}

TUIService& UI()
{
    return g_service ? *g_service : DefaultService();
}

TUIService* SetUIService(TUIService* service)
{
    TUIService* previous = g_service;
    g_service = service;
    return previous;
}

} // namespace vcl
