#include "framework/UFrmMDIChildWithScript.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "core/UFileNotificationSimple.h"
#include <QRegularExpression>
#include <QToolButton>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UMainWindow.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UMDIChildClassesCustom.h"
#include "platform/dac/OraSQL.h"
#include "platform/editor/SyntaxMemo.h"

// The lines of the server's buffer, five per get_lines, go whole into one CLOB, each
// followed by a line feed, until the buffer is empty (a call gave fewer than five) or
// the CLOB holds DBMSOutputCallBytes bytes; then the client calls again. Bytes are
// counted, not characters, and no line is ever cut or joined with a marker, so a line
// of 32767 bytes or of many multi-byte characters arrives as it was written.
const QString TFrmMDIChildWithScript::DBMSOutputBlock = QStringLiteral(
    "declare\n"
    "  l sys.dbms_output.chararr;\n"
    "  c clob;\n"
    "  b pls_integer := 0;\n"
    "begin\n"
    "  sys.dbms_lob.createtemporary(c, true);\n"
    "  while :n = 5 and b < %1 loop\n"
    "    sys.dbms_output.get_lines(lines => l, numlines => :n);\n"
    "    for i in 1 .. :n loop\n"
    "      if l(i) is not null then\n"
    "        sys.dbms_lob.writeappend(c, length(l(i)), l(i));\n"
    "        b := b + lengthb(l(i));\n"
    "      end if;\n"
    "      sys.dbms_lob.writeappend(c, 1, chr(10));\n"
    "      b := b + 1;\n"
    "    end loop;\n"
    "  end loop;\n"
    "  :c := c;\n"
    "end;").arg(DBMSOutputCallBytes);

namespace {

struct TScriptWindowKind {
    QString ClassName;
    QString Caption;
    UFrmMDIChildWithScript::TScriptWindowFactory Factory;
};

QList<TScriptWindowKind>& ScriptWindowKinds()
{
    static QList<TScriptWindowKind> kinds = {
        {QStringLiteral("TFrmSQLWindow"), QStringLiteral("SQL Window"), {}},
        {QStringLiteral("TFrmCommandWindow"), QStringLiteral("Command Window"), {}},
        {QStringLiteral("TFrmExplainPlanWindow"), QStringLiteral("Explain Plan Window"), {}},
        {QStringLiteral("TFrmTestWindow"), QStringLiteral("Test Window"), {}},
        {QStringLiteral("TFrmProcWindow"), QStringLiteral("Program Window"), {}},
    };
    return kinds;
}

TScriptWindowKind* FindKind(const QString& ClassName)
{
    for (TScriptWindowKind& k : ScriptWindowKinds())
        if (k.ClassName == ClassName) return &k;
    return nullptr;
}

} // namespace

namespace UFrmMDIChildWithScript {

void RegisterScriptWindowClass(const QString& ClassName, const QString& Caption, TScriptWindowFactory Factory)
{
    if (TScriptWindowKind* k = FindKind(ClassName)) {
        k->Factory = std::move(Factory);
        if (!Caption.isEmpty()) k->Caption = Caption;
        return;
    }
    ScriptWindowKinds().append({ClassName, Caption, std::move(Factory)});
}

void UnregisterScriptWindowClass(const QString& ClassName)
{
    if (TScriptWindowKind* k = FindKind(ClassName)) k->Factory = nullptr;
}

TScriptWindowFactory ScriptWindowFactory(const QString& ClassName)
{
    const TScriptWindowKind* k = FindKind(ClassName);
    return k ? k->Factory : TScriptWindowFactory();
}

TFrmMDIChildWithScript* NewScriptWindow(const QString& ClassName, QWidget* Owner)
{
    const TScriptWindowFactory factory = ScriptWindowFactory(ClassName);
    return factory ? factory(Owner) : nullptr;
}

} // namespace UFrmMDIChildWithScript

TFrmMDIChildWithScript::TFrmMDIChildWithScript(QWidget* owner, TMenus Menus) : TFrmMDIChild(owner)
{
    FileInfo = new TFileInfo(this);
    WatchApplicationActivation();
    Q_DBMS_Output = new dac::TOraSQL(this);
    Q_DBMS_Output->setObjectName(QStringLiteral("Q_DBMS_Output"));
    Q_DBMS_Output->SetAutoCommit(false);
    Q_DBMS_Output->SetSQL(DBMSOutputBlock);
    dac::TOraParam* c = Q_DBMS_Output->ParamByName(QStringLiteral("c"));
    c->SetDataType(db::ftOraClob);
    c->SetParamType(db::ptOutput);
    dac::TOraParam* n = Q_DBMS_Output->ParamByName(QStringLiteral("n"));
    n->SetDataType(db::ftInteger);
    n->SetParamType(db::ptInputOutput);
    if (Menus == TMenus::Made) CreateEditorMenus();
}

TFrmMDIChildWithScript::~TFrmMDIChildWithScript()
{
    delete std::exchange(FileInfo, nullptr);
}

QString TFrmMDIChildWithScript::ScriptFileName() const
{
    return FileInfo ? FileInfo->FFileName : QString();
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

editor::TSyntaxMemo* TFrmMDIChildWithScript::GetActiveSynMemo()
{
    const QList<editor::TSyntaxMemo*> editors = findChildren<editor::TSyntaxMemo*>();
    for (editor::TSyntaxMemo* e : editors)
        if (e->hasFocus()) return e;
    return editors.isEmpty() ? nullptr : editors.first();
}

void TFrmMDIChildWithScript::AddComment()
{
    editor::TSyntaxMemo* e = GetActiveSynMemo();
    if (!e) return;
    if (Prefs().Get(Pref::RBMultipleLinesComm)) UMDIChildClassesCustom::AddMultiLinesCommentCustom(e);
    else UMDIChildClassesCustom::AddSingleLinesCommentCustom(e);
}

void TFrmMDIChildWithScript::DelComment()
{
    editor::TSyntaxMemo* e = GetActiveSynMemo();
    if (!e) return;
    if (!UMDIChildClassesCustom::DelMultiLinesCommentCustom(e)) UMDIChildClassesCustom::DelSingleLinesCommentCustom(e);
}

int TFrmMDIChildWithScript::GetSaveTextToFileFormatID()
{
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Activation, closing, comment buttons

void TFrmMDIChildWithScript::FormActivate()
{
    TFrmMDIChild::FormActivate();
    if (TMainWindow* main = UMainWindow::Get()) {
        if (main->tbSelectionComment) main->tbSelectionComment->setEnabled(FCanAddDelComments);
        if (main->tbSelectionUnComment) main->tbSelectionUnComment->setEnabled(FCanAddDelComments);
    }
    if (FileInfo) FileInfo->CheckForChange();
}

bool TFrmMDIChildWithScript::FormCloseQuery()
{
    if (!TFrmMDIChild::FormCloseQuery()) return false;
    if (Prefs().Get(Pref::CBSaveWindowScript)) UFrmRestoreWindows::SaveScriptOnCloseWindow(this);
    return true;
}

void TFrmMDIChildWithScript::SetCanAddDelComments(bool Value)
{
    if (FCanAddDelComments == Value) return;
    FCanAddDelComments = Value;
    TMainWindow* main = UMainWindow::Get();
    if (!main) return;
    QMdiSubWindow* active = main->MdiArea()->activeSubWindow();
    if (!active || active->widget() != this) return;
    if (main->tbSelectionComment) main->tbSelectionComment->setEnabled(Value);
    if (main->tbSelectionUnComment) main->tbSelectionUnComment->setEnabled(Value);
}

// ---------------------------------------------------------------------------------------------
// Change Window to

TFrmMDIChildWithScript* TFrmMDIChildWithScript::ChangeWindowTo(const QString& WindowClass)
{
    if (FCanBreak) {
        UFunc::ShowInfoMsg(QStringLiteral("Script is still executing.\r\nPlease break executing before change window."));
        return nullptr;
    }
    const TScriptWindowKind* kind = FindKind(WindowClass);
    if (!kind || !kind->Factory || WindowClass == WindowClassName()) return nullptr;
    editor::TSyntaxMemo* from = GetActiveSynMemo();
    TFrmMDIChildWithScript* w = kind->Factory(UMainWindow::Form());
    if (!w) return nullptr;
    w->SetPanelCaption(QStringLiteral("New"), false);
    auto* oldSub = qobject_cast<QMdiSubWindow*>(parentWidget());
    auto* newSub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (oldSub && newSub && !oldSub->isMaximized()) {
        newSub->setWindowState(oldSub->windowState());
        newSub->setGeometry(oldSub->geometry());
    }
    if (editor::TSyntaxMemo* to = w->GetActiveSynMemo()) {
        // The old window closes below: its document moves over whole.
        DefineNavigationMarkers(to);   // the document may bring bookmarks
        if (from) to->TakeTextFrom(*from);
        else to->SetText(QString());
        to->ResetLineStates();
    }
    // The moved edits are not saved anywhere yet: the new window asks when it closes.
    w->SetNeedSave(FNeedSave);
    w->show();
    SetNeedSave(false);
    if (oldSub) oldSub->close();
    else close();
    return w;
}

void TFrmMDIChildWithScript::ChangeWindowToMDIChild1Popup()
{
    ChangeWindowToMDIChild1->clear();
    for (const TScriptWindowKind& k : ScriptWindowKinds()) {
        QAction* a = ChangeWindowToMDIChild1->addAction(k.Caption);
        a->setObjectName(k.ClassName);
        // Its own kind and kinds this build lacks are not offered.
        a->setVisible(k.Factory && k.ClassName != WindowClassName());
        const QString name = k.ClassName;
        connect(a, &QAction::triggered, this, [this, name] { ChangeWindowTo(name); });
    }
}

// ---------------------------------------------------------------------------------------------
// DBMS_OUTPUT

void TFrmMDIChildWithScript::LoadDBMS_Output_ToSynMemo(editor::TSyntaxMemo* Editor)
{
    Q_DBMS_Output->SetSession(OraSession1);
    const QString error = ReadDBMS_Output(Q_DBMS_Output, [Editor](QString lines) {
        // One update of the editor per call: a new line after what it holds.
        if (Editor->length() > 0) lines.prepend(QLatin1Char('\n'));
        Editor->append(lines);
    });
    // The lines read so far stay.
    if (!error.isEmpty()) UFunc::ShowErrorMsg(error);
    Editor->ResetLineStates();
}

QString TFrmMDIChildWithScript::ReadDBMS_Output(dac::TOraSQL* Block, const std::function<void(const QString&)>& Take)
{
    dac::TOraParam* n = Block->ParamByName(QStringLiteral("n"));
    dac::TOraParam* c = Block->ParamByName(QStringLiteral("c"));
    n->SetAsInteger(5);
    while (n->AsInteger() == 5) {
        try {
            Block->Execute();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        QString lines = c->AsString();
        // A full call gives at least one line; nothing more will come otherwise.
        if (lines.isEmpty()) break;
        if (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
        Take(lines);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool TFrmMDIChildWithScript::CheckSQLTestWndExecPermission()
{
    return UMainWindow::ExecPermitted(UMainWindow::Get() ? UMainWindow::Get()->ActiveConnectionSettings.ProtExecSQLTestWnd : 0);
}

bool TFrmMDIChildWithScript::GetLocalTransactionNeedCommit()
{
    if (!OraSession1 || !OraSession1->Connected()) return false;
    // A block with an output bind asks in one round trip (a query would fetch too); it
    // never commits, which would end the transaction it asks about.
    dac::TOraSQL block;
    block.SetSession(OraSession1);
    block.SetAutoCommit(false);
    block.SetSQL(QStringLiteral("begin:v:=sys.dbms_transaction.local_transaction_id;end;"));
    dac::TOraParam* v = block.ParamByName(QStringLiteral("v"));
    v->SetDataType(db::ftString);
    v->SetParamType(db::ptOutput);
    block.Execute();
    return !v->AsString().isEmpty();
}

bool TFrmMDIChildWithScript::UpdateCanCommitRollbackForCmd(int Kind, const QString& Text)
{
    switch (Kind) {
    case 3: case 5: case 9: case 189: case 33:
        return true;
    case 4: {
        if (FCanCommitRollback) return true;
        static const QRegularExpression forUpdate(QStringLiteral("\\bfor\\s+update\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        return forUpdate.match(Text).hasMatch() && GetLocalTransactionNeedCommit();
    }
    case 0:
        return DM && DM->OraSessionMain->Direct() && UFunc::IsFirstWord(Text, QStringLiteral("merge"));
    default:
        // A block, ALTER SESSION, SAVEPOINT, LOCK TABLE...: the server knows whether a
        // transaction is open, whatever the text begins with (DDL and COMMIT end it).
        return GetLocalTransactionNeedCommit();
    }
}
