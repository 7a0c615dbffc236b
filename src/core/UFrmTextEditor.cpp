#include "core/UFrmTextEditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"

TFrmTextEditor::TFrmTextEditor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmTextEditor"));
    setWindowTitle(QStringLiteral("Text Editor"));
    resize(584, 281);
    setMinimumSize(200, 120);
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPixelSize(13);
    setFont(f);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->installEventFilter(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(36);
    TBTextEditor = new QToolBar(panel);
    TBTextEditor->setObjectName(QStringLiteral("TBTextEditor"));
    auto button = [this](const char* name, const QString& hint, int image) {
        QAction* a = TBTextEditor->addAction(hint);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (DM) a->setIcon(DM->ImageList16_Object.Icon(image));
        return a;
    };
    tbOpen = button("tbOpen", QStringLiteral("Open"), 1);
    tbSave = button("tbSave", QStringLiteral("Save"), 88);
    bOK = new QPushButton(QStringLiteral("OK"), panel);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bOK->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(TBTextEditor);
    row->addStretch(1);
    row->addWidget(bOK);
    row->addWidget(bCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(panel);
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tbOpen, &QAction::triggered, this, [this] { tbOpenClick(); });
    connect(tbSave, &QAction::triggered, this, [this] { tbSaveClick(); });
}

TFrmTextEditor::~TFrmTextEditor() = default;

void TFrmTextEditor::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    if (QWidget* main = UMainWindow::Form()) move(main->geometry().center() - rect().center());
    Memo1->setFocus();
}

void TFrmTextEditor::bOKClick()
{
    if (Memo1->toPlainText() != MemoryMemo) accept();
    else reject();
}

bool TFrmTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Ctrl+A arrives as its control character.
        if (!key->text().isEmpty() && UFunc::CtrlA(key->text()[0])) {
            Memo1->selectAll();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TFrmTextEditor::tbOpenClick()
{
    vcl::TOpenDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedOpenDialog(local);
    if (!dlg.Execute()) return;
    try {
        Memo1->setPlainText(rtl::LoadTextFile(dlg.FileName));
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmTextEditor::tbSaveClick()
{
    vcl::TSaveDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedSaveDialog(local);
    if (!dlg.Execute()) return;
    try {
        rtl::SaveTextFile(dlg.FileName, Memo1->toPlainText(), rtl::TTextEncoding::Utf8);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

namespace UFrmTextEditor {

bool ShowTextEditor(QString& Text, int Width, bool ReadOnly)
{
    TFrmTextEditor form(UMainWindow::Form());
    if (Width > 0) form.resize(Width, form.height());
    form.MemoryMemo = Text;
    form.Memo1->setPlainText(Text);
    form.Memo1->setReadOnly(ReadOnly);
    if (vcl::UI().ExecDialog(&form) != QDialog::Accepted) return false;
    if (!ReadOnly) Text = form.Memo1->toPlainText();
    return true;
}

} // namespace UFrmTextEditor
