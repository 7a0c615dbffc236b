#include "core/UFrmSQLTextEditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UCompletionList.h"
#include "core/UFunc_SqlText.h"
#include "core/UDM_SPR.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"

namespace {

QAction* ToolButton(QToolBar* bar, const char* name, const QString& hint, int image)
{
    auto* a = bar->addAction(hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    if (DM) a->setIcon(DM->ImageList16_Object.Icon(image));
    return a;
}

} // namespace

TFrmSQLTextEditor::TFrmSQLTextEditor(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSQLTextEditor"));
    setWindowTitle(QStringLiteral("SQL Text Editor"));
    resize(568, 374);
    SynMemo1 = new editor::TSyntaxMemo(this);
    SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
    if (DM) SynMemo1->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    SynMemo1->installEventFilter(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(36);
    bCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    TBTextEditor = new QToolBar(panel);
    TBTextEditor->setObjectName(QStringLiteral("TBTextEditor"));
    tbOpen = ToolButton(TBTextEditor, "tbOpen", QStringLiteral("Open"), 1);
    tbSave = ToolButton(TBTextEditor, "tbSave", QStringLiteral("Save"), 88);
    LabelText = new QLabel(panel);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    bOK = new QPushButton(QStringLiteral("OK"), panel);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(bCancel);
    row->addWidget(TBTextEditor);
    row->addWidget(LabelText, 1);
    row->addWidget(bOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SynMemo1, 1);
    layout->addWidget(panel);

    MT_PopupData = new db::TMemTableEh(this);
    MT_PopupData->setObjectName(QStringLiteral("MT_PopupData"));
    MT_PopupData->CreateField(QStringLiteral("Name"), db::ftString, 200);
    MT_PopupData->CreateField(QStringLiteral("Type"), db::ftString, 100);
    MT_PopupData->CreateField(QStringLiteral("Comment"), db::ftString, 4000);
    MT_PopupData->CreateField(QStringLiteral("ImgInd"), db::ftInteger);
    MT_PopupData->CreateField(QStringLiteral("Template"), db::ftString, 4000);
    MT_PopupData->CreateDataSet();
    DS_PopupData = new db::TDataSource(this);
    DS_PopupData->setObjectName(QStringLiteral("DS_PopupData"));
    DS_PopupData->SetDataSet(MT_PopupData);
    MT_PopupData->SetFiltered(true);
    PanelDropDownList = new TCompletionList(this, MT_PopupData, DS_PopupData);
    PanelDropDownList->SetEditor(SynMemo1);
    PanelDropDownList->hide();
    TimerDropDown = new QTimer(this);
    TimerDropDown->setObjectName(QStringLiteral("TimerDropDown"));
    TimerDropDown->setSingleShot(true);
    TimerDropDown->setInterval(500);
    connect(TimerDropDown, &QTimer::timeout, this, [this] { ShowDropDownList(); });

    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tbOpen, &QAction::triggered, this, [this] { tbOpenClick(); });
    connect(tbSave, &QAction::triggered, this, [this] { tbSaveClick(); });
}

TFrmSQLTextEditor::~TFrmSQLTextEditor() = default;

void TFrmSQLTextEditor::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    if (QWidget* main = UMainWindow::Form()) move(main->geometry().center() - rect().center());
    SynMemo1->setFocus();
}

void TFrmSQLTextEditor::bOKClick()
{
    if (SynMemo1->Text() != MemoryMemo) accept();
    else reject();
}

bool TFrmSQLTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SynMemo1 && event->type() == QEvent::KeyPress && EditorKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == SynMemo1 && event->type() == QEvent::KeyRelease)
        PanelDropDownList->EditorKeyUp(static_cast<QKeyEvent*>(event));
    return TBaseForm::eventFilter(watched, event);
}

bool TFrmSQLTextEditor::EditorKeyDown(QKeyEvent* key)
{
    // The open list's keys come first (Escape closes it and no more).
    if (PanelDropDownList->EditorKeyDown(key)) return true;
    if (UFrmSearchAndReplaceText::SearchKeyDown(this, SynMemo1, key)) return true;
    const Qt::KeyboardModifiers mods = key->modifiers();
    const Qt::KeyboardModifiers base = mods & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && base == Qt::NoModifier) {
        reject();
        return true;
    }
    if (key->key() == Qt::Key_Minus && mods == (Qt::ControlModifier | Qt::KeypadModifier)) {
        const QString text = SynMemo1->hasSelectedText() ? SynMemo1->SelText() : SynMemo1->LineText(SynMemo1->CaretPos().Y);
        if (UFrmSQLTextEditor::LineComments())
            UFrmSQLTextEditor::LineComments()(SynMemo1, !text.trimmed().startsWith(QLatin1String("--")));
        return true;
    }
    if ((key->key() == Qt::Key_Space && base == Qt::ControlModifier) || (key->key() == Qt::Key_F6 && base == Qt::NoModifier)) {
        TimerDropDown->stop();
        ShowDropDownList();
        return true;
    }
    if (TCompletionList::IsTriggerKey(key, false) && !UFunc::CaretInCommentOrString(SynMemo1)
        && Prefs().Get(Pref::CBCodeAssistantAutomaticallyActivated))
        TimerDropDown->start();
    return false;
}

bool TFrmSQLTextEditor::ShowDropDownList()
{
    return PanelDropDownList->Popup([this] { LoadAutoCompletePopupData(); });
}

void TFrmSQLTextEditor::LoadAutoCompletePopupData()
{
    MT_PopupData->EmptyTable();
    if (FSQLTextEditorType != steChecks) return;
    auto add = [this](const QString& name, const QString& type, const QString& comment) {
        MT_PopupData->Append();
        MT_PopupData->FieldByName(QStringLiteral("Name"))->SetAsString(name);
        MT_PopupData->FieldByName(QStringLiteral("Type"))->SetAsString(type);
        MT_PopupData->FieldByName(QStringLiteral("Comment"))->SetAsString(comment);
        MT_PopupData->Post();
    };
    if (MT1 && MT1->Active()) {
        db::TField* name = MT1->FindField(QStringLiteral("COLUMN_NAME"));
        if (!name) name = MT1->FindField(QStringLiteral("NAME"));
        db::TField* type = MT1->FindField(QStringLiteral("TYPE"));
        db::TField* comment = MT1->FindField(QStringLiteral("COMMENTS"));
        if (!comment) comment = MT1->FindField(QStringLiteral("COMMENT"));
        if (name) {
            // The caller's table is shown elsewhere: its filter and row come back as they were.
            const QString filter = MT1->Filter();
            const bool filtered = MT1->Filtered();
            const db::TBookmark bm = MT1->GetBookmark();
            MT1->DisableControls();
            MT1->SetFiltered(false);
            for (MT1->First(); !MT1->Eof(); MT1->Next())
                add(name->AsString().toLower(), type ? type->AsString().toLower() : QString(),
                    comment ? comment->AsString() : QString());
            MT1->SetFilter(filter);
            MT1->SetFiltered(filtered);
            if (MT1->BookmarkValid(bm)) MT1->GotoBookmark(bm);
            MT1->EnableControls();
        }
    }
    if (DM_SPR) {
        DM_SPR->EnsureRows();
        db::TMemTableEh* f = DM_SPR->MT_SQLFunctions;
        for (f->First(); !f->Eof(); f->Next())
            add(f->FieldByName(QStringLiteral("Name"))->AsString(), f->FieldByName(QStringLiteral("Type"))->AsString(),
                f->FieldByName(QStringLiteral("Comment"))->AsString());
    }
    MT_PopupData->First();
}

void TFrmSQLTextEditor::tbOpenClick()
{
    vcl::TOpenDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedOpenDialog(local);
    if (!dlg.Execute()) return;
    try {
        SynMemo1->SetText(rtl::LoadTextFile(dlg.FileName));
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmSQLTextEditor::tbSaveClick()
{
    vcl::TSaveDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedSaveDialog(local);
    if (!dlg.Execute()) return;
    try {
        SynMemo1->SaveToFile(dlg.FileName);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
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

std::function<void(editor::TSyntaxMemo*, bool)>& LineComments()
{
    static std::function<void(editor::TSyntaxMemo*, bool)> route;
    return route;
}

} // namespace UFrmSQLTextEditor
