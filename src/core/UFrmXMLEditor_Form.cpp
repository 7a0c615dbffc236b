// The XML editor's form and ShowXMLEditor.

#include <QBoxLayout>
#include <QFontDatabase>
#include <QPushButton>
#include <QToolBar>

#include "core/UDM.h"
#include "core/UFrmXMLEditor.h"
#include "platform/data/DB.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"

TFrmXMLEditor::TFrmXMLEditor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmXMLEditor"));
    setWindowTitle(QStringLiteral("XML Editor"));
    resize(702, 511);
    auto* box = new QVBoxLayout(this);
    ToolBarXMLEditor = new QToolBar(this);
    ToolBarXMLEditor->setObjectName(QStringLiteral("ToolBarXMLEditor"));
    ToolBarXMLEditor->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbClear = ToolBarXMLEditor->addAction(QStringLiteral("Clear"));
    tbClear->setObjectName(QStringLiteral("tbClear"));
    tbFormatterXML = ToolBarXMLEditor->addAction(QStringLiteral("XML formatter"));
    tbFormatterXML->setObjectName(QStringLiteral("tbFormatterXML"));
    box->addWidget(ToolBarXMLEditor);
    SynMemoXML = new editor::TSyntaxMemo(this);
    SynMemoXML->setObjectName(QStringLiteral("SynMemoXML"));
    SynMemoXML->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (DM && DM->LibSyntAnalyzer1) SynMemoXML->SetSyntAnalyzer(DM->LibSyntAnalyzer1);
    box->addWidget(SynMemoXML, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    box->addLayout(buttons);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tbClear, &QAction::triggered, this, [this] {
        if (!SynMemoXML->ReadOnly()) SynMemoXML->SetText(QString());
    });
    connect(tbFormatterXML, &QAction::triggered, this, [this] {
        QString result;
        if (SynMemoXML->ReadOnly() || !UFrmXMLEditor::FormatXMLText(SynMemoXML->Text(), result)) return;
        SynMemoXML->selectAll(true);
        SynMemoXML->SetSelText(result);
    });
}

TFrmXMLEditor::~TFrmXMLEditor() = default;

void TFrmXMLEditor::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    SynMemoXML->setFocus();
}

namespace UFrmXMLEditor {

void ShowXMLEditor(db::TField* Source, db::TField* Target)
{
    TFrmXMLEditor frm;
    const bool readOnly = Source->DataSet() && Source->DataSet()->ReadOnly();
    frm.SynMemoXML->SetText(Source->Text());
    frm.SynMemoXML->SetReadOnly(readOnly);
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk || readOnly) return;
    db::TDataSet* ds = Target->DataSet();
    if (ds && ds->State() == db::dsBrowse) ds->Edit();
    Target->SetText(frm.SynMemoXML->Text());
}

} // namespace UFrmXMLEditor
