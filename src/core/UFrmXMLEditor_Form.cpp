// The XML editor's form and ShowXMLEditor.

#include <QBoxLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UFrmXMLEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UObjectsOperations.h"
#include "platform/data/DB.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"

TFrmXMLEditor::TFrmXMLEditor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmXMLEditor"));
    setWindowTitle(QStringLiteral("XML Editor"));
    resize(702, 511);
    auto* box = new QVBoxLayout(this);
    ToolBarXMLEditor = new QToolBar(this);
    ToolBarXMLEditor->setObjectName(QStringLiteral("ToolBarXMLEditor"));
    ToolBarXMLEditor->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto act = [this](const char* name, const QString& text, const QString& hint, int image) {
        QAction* a = ToolBarXMLEditor->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (DM) a->setIcon(DM->ImageList16_Object.Icon(image));
        return a;
    };
    tbOpen = act("tbOpen", QStringLiteral("Open"), QStringLiteral("Open from file"), 1);
    tbSave = act("tbSave", QStringLiteral("Save As"), QStringLiteral("Save to file"), 88);
    tbPrint = act("tbPrint", QStringLiteral("Print"), QStringLiteral("Print"), 100);
    tbClear = act("tbClear", QStringLiteral("Clear"), QStringLiteral("Clear"), 101);
    ToolBarXMLEditor->addSeparator();
    tbFormatterXML = act("tbFormatterXML", QStringLiteral("XML formatter"), QStringLiteral("Format XML"), 216);
    box->addWidget(ToolBarXMLEditor);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    SyntaxTreeView1 = new QTreeWidget(Splitter1);
    SyntaxTreeView1->setObjectName(QStringLiteral("SyntaxTreeView1"));
    SyntaxTreeView1->setHeaderHidden(true);
    SynMemoXML = new editor::TSyntaxMemo(Splitter1);
    SynMemoXML->setObjectName(QStringLiteral("SynMemoXML"));
    SynMemoXML->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (DM && DM->LibSyntAnalyzer1) SynMemoXML->SetSyntAnalyzer(DM->LibSyntAnalyzer1);
    // Saved as XML's own default coding: UTF-8 without a byte-order mark.
    SynMemoXML->SetTextCoding(editor::tcUTF8);
    SynMemoXML->SetUtf8Bom(false);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 520});
    box->addWidget(Splitter1, 1);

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
    connect(tbOpen, &QAction::triggered, this, &TFrmXMLEditor::tbOpenClick);
    connect(tbSave, &QAction::triggered, this, &TFrmXMLEditor::tbSaveClick);
    connect(tbPrint, &QAction::triggered, this, &TFrmXMLEditor::tbPrintClick);
    connect(tbClear, &QAction::triggered, this, [this] {
        if (!SynMemoXML->ReadOnly()) SynMemoXML->SetText(QString());
    });
    connect(tbFormatterXML, &QAction::triggered, this, [this] {
        QString result;
        if (SynMemoXML->ReadOnly() || !UFrmXMLEditor::FormatXMLText(SynMemoXML->Text(), result)) return;
        SynMemoXML->selectAll(true);
        SynMemoXML->SetSelText(result);
    });

    // The tree follows the text a moment after the last edit, not on every key.
    FTreeTimer = new QTimer(this);
    FTreeTimer->setSingleShot(true);
    FTreeTimer->setInterval(300);
    connect(FTreeTimer, &QTimer::timeout, this, &TFrmXMLEditor::RefreshTree);
    connect(SynMemoXML, &QsciScintilla::textChanged, FTreeTimer, qOverload<>(&QTimer::start));
    connect(SyntaxTreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item); });
    connect(SyntaxTreeView1, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item); });
    SynMemoXML->installEventFilter(this);
}

bool TFrmXMLEditor::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == SynMemoXML && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (UFrmSearchAndReplaceText::SearchKeyDown(this, SynMemoXML, key)) return true;
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            reject();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, e);
}

TFrmXMLEditor::~TFrmXMLEditor() = default;

void TFrmXMLEditor::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    if (FTreeTimer->isActive()) {
        FTreeTimer->stop();
        RefreshTree();
    }
    SynMemoXML->setFocus();
}

void TFrmXMLEditor::tbOpenClick()
{
    vcl::TOpenDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedOpenDialog(local);
    dlg.Filter = QStringLiteral("|*.xml");
    if (!dlg.Execute()) return;
    // Read by the program's text rule; a file that cannot be read leaves the text as it was.
    QString text;
    try {
        text = rtl::LoadTextFile(dlg.FileName);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    SynMemoXML->SetText(text);
}

void TFrmXMLEditor::tbSaveClick()
{
    vcl::TSaveDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedSaveDialog(local);
    if (!dlg.Execute()) return;
    try {
        SynMemoXML->SaveToFile(dlg.FileName);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmXMLEditor::tbPrintClick()
{
    UObjectsOperations::PrintSyntaxMemo(SynMemoXML);
}

namespace UFrmXMLEditor {

void ShowXMLEditor(db::TField* Source, db::TField* Target)
{
    TFrmXMLEditor frm;
    const bool readOnly = Source->DataSet() && Source->DataSet()->ReadOnly();
    frm.SynMemoXML->SetText(Source->Text());
    frm.SynMemoXML->SetReadOnly(readOnly);
    frm.RefreshTree();
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk || readOnly) return;
    db::TDataSet* ds = Target->DataSet();
    if (ds && ds->State() == db::dsBrowse) ds->Edit();
    Target->SetText(frm.SynMemoXML->Text());
}

} // namespace UFrmXMLEditor
