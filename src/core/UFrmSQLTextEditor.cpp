#include "core/UFrmSQLTextEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UMainWindow.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"

TFrmSQLTextEditor::TFrmSQLTextEditor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSQLTextEditor"));
    setWindowTitle(QStringLiteral("SQL Text Editor"));
    resize(568, 374);
    SynMemo1 = new editor::TSyntaxMemo(this);
    SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(36);
    bCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    LabelText = new QLabel(panel);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    bOK = new QPushButton(QStringLiteral("OK"), panel);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(bCancel);
    row->addWidget(LabelText, 1);
    row->addWidget(bOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SynMemo1, 1);
    layout->addWidget(panel);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmSQLTextEditor::~TFrmSQLTextEditor() = default;

void TFrmSQLTextEditor::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    if (QWidget* main = UMainWindow::Form()) move(main->geometry().center() - rect().center());
    SynMemo1->setFocus();
}

namespace UFrmSQLTextEditor {

bool ShowSQLTextEditor(QString& Text, bool ReadOnly, TSQLTextEditorType Type, db::TMemTableEh* Columns,
                       const QString& Label)
{
    TFrmSQLTextEditor form(UMainWindow::Form());
    form.FSQLTextEditorType = Type;
    form.MT1 = Columns;
    form.MemoryMemo = Text;
    form.SynMemo1->SetText(Text);
    form.SynMemo1->setCursorPosition(0, 0);
    form.SynMemo1->SetReadOnly(ReadOnly);
    form.LabelText->setText(Label);
    if (vcl::UI().ExecDialog(&form) != QDialog::Accepted) return false;
    Text = form.SynMemo1->Text();
    return true;
}

} // namespace UFrmSQLTextEditor
