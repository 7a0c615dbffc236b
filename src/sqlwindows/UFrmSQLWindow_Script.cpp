// The SQL window's run of a text: the statement under the caret, the selection or
// the whole text, split into statements; one statement on the single result page,
// several one by one with a tab per query and a "Script" tab logging each run of
// other statements; DBMS_OUTPUT around it, the protection level before it.

#include "sqlwindows/UFrmSQLWindow.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSelectShape.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "core/UPreferences.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UCmdUtil.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

const QString kCancelled = QStringLiteral("Execution was cancelled by user");
// Pictures of the shared object image list.
constexpr int kImageQuery = 143, kImageScript = 79, kImageFailed = 28;
// The statement log's states: a statement broken off by the user, or whose bind
// dialog was cancelled, is told from one that failed.
constexpr int kLogRunning = 113, kLogDone = 94, kLogFailed = 95, kLogCancelled = 114;
// The editor's marker that paints the running statement's lines.
constexpr int kScriptLineMarker = 20;

// The first word of a statement for its tab: up to the first blank or line
// break of the text without its leading comments, at most 10 characters.
QString FirstWordOfStatement(const QString& stripped, const QString& raw)
{
    int end = 0;
    while (end < stripped.size() && stripped[end] != u' ' && stripped[end] != u'\t' && stripped[end] != u'\r'
           && stripped[end] != u'\n')
        ++end;
    QString word = stripped.left(qMin(end, 10));
    if (word.isEmpty()) word = raw.left(raw.indexOf(u';') < 0 ? raw.size() : raw.indexOf(u';')).left(10);
    if (word.isEmpty()) word = raw.left(10);
    return word;
}

// A SQL*Plus line, or another tool's client line (LOAD), is never sent to the server: a
// script the user keeps here (not moved to a command window) logs it as skipped, naming the
// tool, and goes on, and one run alone says so in the status.
// A REM[ARK] line is a comment and passes unlogged in a script, as "--" lines do.
bool IsRemarkLine(const dac::TScriptStatement& st)
{
    return st.IsSqlPlus && dac::TOraScriptParser::SqlPlusCommand(st.Text) == QLatin1String("REMARK");
}

// The first of the SQL*Plus lines that a command window runs as its commands, but neither a
// remark nor a PROMPT (which change nothing); empty when there is none. Other tools' lines
// (LOAD) never count.
QString FirstSqlPlusCommandLine(const dac::TScriptStatements& statements)
{
    for (const dac::TScriptStatement& st : statements) {
        if (!st.IsSqlPlus || dac::TOraScriptParser::ClientTool(st.Text) != QLatin1String("SQL*Plus")) continue;
        const QString line = UFunc::DeleteCommentsLeft(st.Text).trimmed();
        QString command;
        if (!UCmdUtil::IsSQLPLusCommand(line.section(u'\n', 0, 0), command)) continue;
        static const QStringList quiet = {QStringLiteral("rem"), QStringLiteral("remark"), QStringLiteral("pro"),
                                          QStringLiteral("prompt")};
        if (quiet.contains(command)) continue;
        return line;
    }
    return QString();
}

QString SkippedLineStatus(const dac::TScriptStatement& st)
{
    return dac::TOraScriptParser::ClientTool(st.Text) + QStringLiteral(" command skipped: ") + UFunc::DeleteCommentsLeft(st.Text).trimmed();
}

// Lines of the editor's text without its trailing blanks and line breaks, read from
// its end: the text of a long script is not fetched to count them.
int ActualLinesCount(const editor::TSyntaxMemo* memo)
{
    for (int line = memo->lines() - 1; line >= 0; --line) {
        const QString text = memo->LineText(line);
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); })) return line + 1;
    }
    return 0;
}

// While a script runs, the window is painted at most every 100 ms (less often when
// a painting takes longer than 25 ms): painting it after every short statement
// would cost far more than the statement.
class TPaintThrottle {
public:
    explicit TPaintThrottle(QWidget* window) : FWindow(window)
    {
        UFunc::LockWindow(FWindow);
        FClock.start();
    }
    ~TPaintThrottle() { Release(); }
    // Paints now when the last painting is old enough.
    void Tick()
    {
        if (FLocked && FClock.elapsed() >= FInterval) Paint();
    }
    // Lets the window paint while a dialog is shown.
    template <typename F> auto Unlocked(F&& f)
    {
        Release();
        const auto relock = qScopeGuard([this] {
            UFunc::LockWindow(FWindow);
            FLocked = true;
            FClock.restart();
        });
        return f();
    }

private:
    void Release()
    {
        if (!FLocked) return;
        FLocked = false;
        UFunc::UnLockWindow(FWindow);
    }
    void Paint()
    {
        Release();
        QElapsedTimer took;
        took.start();
        FWindow->repaint();
        // A window that paints slowly is painted less often: painting stays a fifth of the time.
        FInterval = qMax<qint64>(100, 4 * took.elapsed());
        UFunc::LockWindow(FWindow);
        FLocked = true;
        FClock.restart();
    }
    QWidget* FWindow;
    QElapsedTimer FClock;
    qint64 FInterval = 100;
    bool FLocked = true;
};

} // namespace

void TTabSheetIg::SetImageIndex(int index)
{
    ImageIndex = index;
    if (PageControl() && DM) {
        const int i = PageControl()->indexOf(this);
        if (i >= 0) PageControl()->setTabIcon(i, DM->ImageList16_Object.Icon(index));
    }
}

void TFrmSQLWindow::ExecuteNonStop()
{
    FExecuteNonStop = true;
    ExecuteSQL();
}

void TFrmSQLWindow::ExecuteCurrentSQL()
{
    FExecuteCurrentSQL = true;
    ExecuteSQL();
}

void TFrmSQLWindow::ExecuteSQL()
{
    // Whatever ends the call, the one-shot flags hold for this call only.
    const auto oneShot = qScopeGuard([this] {
        FExecuteNonStop = false;
        FExecuteCurrentSQL = false;
    });
    // The run replaces the result pages: a record left unposted in one is not dropped unasked.
    if (!ResolveUnpostedRecords()) return;
    // 1. The run's state.
    AScriptStartLine = -1;
    AScriptEndLine = -1;
    bool errorSeen = false;
    bModifiedForPaintScript = false;
    FObjectForRefreshAfterScript.clear();
    PaintScriptLines();

    // 2.
    if (OraSession1) OraSession1->SetAutoCommit(Prefs().Get(Pref::CBAutoCommitSQL));
    ClearUserRangesErrorSQL();

    // 3. The executed text and its offset in the editor.
    const QString editorText = SMSQLWin->Text();
    QString scriptText;
    int offsetPos = 0, offsetLine = 0;
    dac::TScriptStatements statements;
    bool noCommand = false;
    if (FExecuteCurrentSQL) {
        const int caret = SMSQLWin->CaretCharPos();
        bool found = false;
        OraScript1->SetSQL(editorText);
        for (const dac::TScriptStatement& st : OraScript1->Statements()) {
            if (st.StartPos <= caret && st.EndPos + 1 >= caret) {
                scriptText = st.Text;
                offsetPos = st.StartPos;
                offsetLine = st.StartLine;
                found = true;
                break;
            }
        }
        noCommand = !found;
    } else if (SMSQLWin->hasSelectedText()) {
        int line = 0, index = 0, lineTo = 0, indexTo = 0;
        SMSQLWin->getSelection(&line, &index, &lineTo, &indexTo);
        scriptText = SMSQLWin->SelText();
        offsetPos = SMSQLWin->ByteToCharPos(SMSQLWin->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        offsetLine = line;
    } else {
        scriptText = editorText;
    }
    if (!noCommand) {
        OraScript1->SetSQL(scriptText);
        statements = OraScript1->Statements();
        // A selection without a statement sends nothing, as a caret outside every statement;
        // so does an empty text (the server would only answer that nothing was given).
        noCommand = statements.isEmpty()
            && ((SMSQLWin->hasSelectedText() && !FExecuteCurrentSQL) || scriptText.trimmed().isEmpty());
    }
    // SQL*Plus commands are the command window's: it runs the text when the user says so
    // (nothing of it is sent here); otherwise they are skipped below.
    if (const QString line = FirstSqlPlusCommandLine(statements); !noCommand && !line.isEmpty()) {
        const QString question = QStringLiteral("The script holds SQL*Plus commands (") + line
            + QStringLiteral("). Run it in a Command Window?");
        if (UFunc::UserQ(question)) {
            OraScript1->SetSQL(QString());
            UFrmCommandWindow::NewCmdWindowWithText(scriptText)->RunCommand(&TFrmMDIChild::ExecuteSQL);
            return;
        }
    }
    // Nothing is sent for a SQL*Plus line alone or for REM lines only.
    const bool sqlPlusAlone = statements.size() == 1 && statements.first().IsSqlPlus;
    noCommand = noCommand
        || (statements.size() > 1 && std::all_of(statements.cbegin(), statements.cend(), IsRemarkLine));
    if (noCommand || sqlPlusAlone) {
        OraScript1->SetSQL(QString());
        SetStatusBarStatus(sqlPlusAlone ? SkippedLineStatus(statements.first()) : QStringLiteral("No command for execute"));
        DestroyPCQueryResults();
        HidePCQueryResults();
        return;
    }

    // 4. A window of a file keeps the file's name as its caption.
    if (FileInfo->FFileName.isEmpty()) SetPanelCaption(scriptText, false);

    // 5. Asked once, before anything is sent, when any statement of the run is not a query.
    const bool script = statements.size() > 1;
    bool changes = false;
    if (statements.isEmpty()) {
        changes = !UFunc::cmdIsSelect(editorText);
    } else {
        for (const dac::TScriptStatement& st : statements) {
            if (st.IsSqlPlus || (script && UFunc::DeleteCommentsLeft(st.Text).trimmed().isEmpty())) continue;
            if (!UFunc::cmdIsSelect(st.Text)) {
                changes = true;
                break;
            }
        }
    }
    if (changes && !CheckSQLTestWndExecPermission()) return;

    // 6. From here on every end returns the window to idle.
    SetStatusBarStatus(QStringLiteral("Executing..."));
    TFrmMDIChild::ExecuteSQL();
    SetSessionBusy(true);
    const auto toIdle = [this] {
        FExecuteNonStop = false;
        FExecuteCurrentSQL = false;
        SetSessionBusy(false);
        SetCanBreak(false);
        SetCanExecute(true);
        RefreshObjectForRefreshAfterScript();
    };
    auto idle = qScopeGuard(toIdle);
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();

    // 7. DBMS_OUTPUT on or off.
    const bool outputOn = CBOutputEnabled->isChecked();
    if (outputOn) {
        if (Prefs().Get(Pref::CBOracleOutputClearBeforeExecute))
            SMOutput->SetText(QString());
        const int size = Prefs().Get(Pref::SEOracleOutputBufferSize);
        OraQuery1->Close();
        OraQuery1->SetSession(OraSession1);
        OraQuery1->SetSQL(QStringLiteral("begin sys.dbms_output.enable(:s); end;"));
        dac::TOraParam* s = OraQuery1->ParamByName(QStringLiteral("s"));
        s->SetDataType(db::ftInteger);
        if (size != 0) s->SetAsInteger(size);
        else if (UDM::GetOracleVersion() < 10) s->SetAsInteger(1000000);
        else s->Clear();
        TOraDataSetHelper::ExecuteSafe(OraQuery1);
    } else if (Last_DBMS_Output_Checked) {
        OraQuery1->Close();
        OraQuery1->SetSession(OraSession1);
        OraQuery1->SetSQL(QStringLiteral("begin sys.dbms_output.disable; end;"));
        TOraDataSetHelper::ExecuteSafe(OraQuery1);
    }
    Last_DBMS_Output_Checked = outputOn;

    // 8.
    if (frmStatistics) frmStatistics->InitStatistics();

    // 9.
    DestroyPCQueryResults();

    if (!script) {
        // 10. The single path: one reused page.
        PCQueryResults->hide();
        if (!FrmQuerySelectResult) {
            FrmQuerySelectResult = NewResultPage(tqsrSelect, PanelSingleQuery);
            PanelSingleQuery->layout()->addWidget(FrmQuerySelectResult);
        }
        TFrmQuerySelectResult* page = FrmQuerySelectResult;
        page->setVisible(true);
        page->ScriptOffsetCaretY = -2147483647;
        if (statements.isEmpty()) {
            PanelSingleQuery->hide();
            page->ScriptOffsetPos = 0;
            ExecuteCommand(page, editorText);
            DoPanelSingleQueryVisible(false);
        } else {
            page->ScriptOffsetPos = offsetPos + statements.first().StartPos;
            ExecuteCommand(page, statements.first().Text);
            DoPanelSingleQueryVisible(bExecOK && page->ACustomSmartQuery->GetSQLType() == 4);
        }
        errorSeen = !bExecOK;
    } else {
        // 11. The script path.
        delete FrmQuerySelectResult;
        FrmQuerySelectResult = nullptr;
        TTabSheetIg* scriptTab = nullptr;   // the "Script" tab of the current run of non-queries
        TPaintThrottle paint(this);
        for (int i = 0; i < statements.size(); ++i) {
            paint.Tick();
            const dac::TScriptStatement& st = statements[i];
            const QString stripped = UFunc::DeleteCommentsLeft(st.Text);
            if (stripped.trimmed().isEmpty() || IsRemarkLine(st)) continue;
            const QString firstWord = FirstWordOfStatement(stripped, st.Text);
            // Classed by the statement: a first word alone never reads as a query.
            const bool isQuery = !st.IsSqlPlus && UFunc::cmdIsSelect(st.Text);

            TTabSheetIg* tab = scriptTab;
            if (isQuery || !scriptTab) {
                tab = new TTabSheetIg;
                tab->setObjectName(QStringLiteral("TabSheet%1").arg(i));
                tab->SetCaption(isQuery ? firstWord : QStringLiteral("Script"));
                tab->bErr = false;
                tab->StartScriptLine = st.StartLine;
                tab->EndScriptLine = st.EndLine;
                TPageControlHelper::AddTabSheet(PCQueryResults, tab);
                tab->SetImageIndex(isQuery ? kImageQuery : kImageScript);
                auto* box = new QVBoxLayout(tab);
                box->setContentsMargins(0, 0, 0, 0);
                tab->Tag = NewResultPage(isQuery ? tqsrSelect : tqsrOther, tab);
                box->addWidget(tab->Tag);
                tab->Tag->setVisible(true);
                scriptTab = isQuery ? nullptr : tab;
                PCQueryResults->show();
                DoPanelSingleQueryVisible(true);
                PCQueryResults->SetActivePage(tab);
            }
            TFrmQuerySelectResult* page = tab->Tag;
            page->ScriptOffsetPos = offsetPos + st.StartPos;
            page->ScriptOffsetCaretY = offsetLine;
            AScriptStartLine = offsetLine + st.StartLine;
            AScriptEndLine = offsetLine + st.EndLine;

            // Break between statements.
            if (!FCanBreak) {
                page->StatusBarText = kCancelled;
                SetStatusBarStatus(kCancelled);
                return;
            }
            if (st.IsSqlPlus) {
                const QString status = SkippedLineStatus(st);
                AppendLogRow(page, i, st.Text, kLogDone, status);
                SetStatusBarStatus(status);
                continue;
            }
            if (!isQuery) AppendLogRow(page, i, st.Text, kLogRunning, QStringLiteral("Executing..."));
            MoveCaretToScriptLines();
            try {
                ExecuteCommand(page, st.Text);
            } catch (const rtl::EAbort&) {
                // The bind dialog was cancelled: nothing was sent.
                if (!isQuery) UpdateLogRow(page, i, kLogCancelled, kCancelled, false);
                throw;
            }
            if (isQuery) {
                const QString table = dac::FirstTableOfSelect(page->ACustomSmartQuery->SQL()).trimmed().toLower();
                if (!table.isEmpty()) {
                    QString caption = tab->Caption();
                    while (!caption.isEmpty() && caption.back().isSpace()) caption.chop(1);
                    tab->SetCaption(caption + u' ' + table);
                }
            } else if (bExecOK) {
                UpdateLogRow(page, i, kLogDone, QStringLiteral("Done"), false);
            } else {
                UpdateLogRow(page, i, page->RunEnd == TRunEnd::Broken ? kLogCancelled : kLogFailed,
                             page->ErrMsg.trimmed(), true);
            }
            if (page->RunEnd == TRunEnd::Failed || page->RunEnd == TRunEnd::Broken) {
                tab->SetImageIndex(kImageFailed);
                tab->bErr = true;
                errorSeen = true;
                // After a Break the run ends at the next statement without asking.
                if (page->RunEnd == TRunEnd::Failed && !FExecuteNonStop
                    && paint.Unlocked([page] { return UFunc::ShowErrorDlg(page->ErrMsg); }) == 2)
                    break;
            }
        }
    }

    // 12. The window's text history.
    AddToQuerysHistory(editorText);

    // 13.
    if (frmStatistics) frmStatistics->GetStatistics();

    // 14. The output lines, and the Output tab by the preference.
    if (CBOutputEnabled->isChecked()) {
        LoadDBMS_Output_ToSynMemo(SMOutput);
        if (PageControlSqlWin->currentWidget() == TSOutput) {
            SMOutput->viewport()->update();
        } else if (!errorSeen) {
            const int rule = Prefs().Get(Pref::RGAutoSelectOutputPage);
            if (rule == 1 || (rule == 2 && !SMOutput->Text().isEmpty())) PageControlSqlWin->setCurrentWidget(TSOutput);
        }
    }

    // 15. The column information the statement check left out.
    if (frmStatistics && frmStatistics->CBStatisticsEnabled->isChecked()) {
        QList<TFrmQuerySelectResult*> pages;
        if (script) {
            for (TTabSheetIg* tab : ResultTabs()) pages << tab->Tag;
        } else {
            pages << FrmQuerySelectResult;
        }
        for (TFrmQuerySelectResult* page : pages)
            if (page && page->ACustomSmartQuery->Active() && page->ACustomSmartQuery->GetSQLType() == 4
                && page->ErrMsg.isEmpty())
                page->InitQueryColumnsInfo();
    }

    // 16. The guard returns the window to idle; then the main window hears of it.
    PaintScriptLines();
    idle.dismiss();
    toIdle();
    if (TMainWindow* main = UMainWindow::Get()) main->NotificationQueryExecutionFinish();
}

void TFrmSQLWindow::InitScriptRun()
{
    // The first run sends no disable call.
    Last_DBMS_Output_Checked = CBOutputEnabled->isChecked();
    SMSQLWin->markerDefine(QsciScintilla::Background, kScriptLineMarker);
    SMSQLWin->setMarkerBackgroundColor(QColor(0xB9, 0xD1, 0xEA), kScriptLineMarker);
    // An edit makes the lines of the last run stale.
    connect(SMSQLWin, &QsciScintilla::textChanged, this, [this] {
        bModifiedForPaintScript = true;
        ClearScriptLines();
    });
    PCQueryResults->OnChange = [this](QObject*) { LocateSQLRec(); };
}

TFrmQuerySelectResult* TFrmSQLWindow::NewResultPage(TTypeQSelResWnd kind, QWidget* parent)
{
    auto* page = new TFrmQuerySelectResult(nullptr, kind);
    page->setParent(parent);
    page->FrmSQLWindow = this;
    page->ACustomSmartQuery->SetSession(OraSession1);
    page->pProcLocateDMLRec = [this](QObject* sender) { LocateSQLRec(sender); };
    page->pProcClosePage = [this](QObject* sender) { CloseCurrentResultTab(sender); };
    page->SetSessionBusy(FSessionBusy);
    // The first run already fetches as the preferences say.
    page->LoadPreferences();
    return page;
}

void TFrmSQLWindow::AppendLogRow(TFrmQuerySelectResult* page, int id, const QString& sql, int picture,
                                 const QString& status)
{
    db::TMemTableEh* log = page->MTDMLSQL;
    log->Append();
    log->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    log->FieldByName(QStringLiteral("Picture"))->SetAsInteger(picture);
    log->FieldByName(QStringLiteral("Status"))->SetAsString(status);
    log->FieldByName(QStringLiteral("SQL"))->SetAsString(sql);
    log->FieldByName(QStringLiteral("ScriptStartLine"))->SetAsInteger(AScriptStartLine);
    log->FieldByName(QStringLiteral("ScriptEndLine"))->SetAsInteger(AScriptEndLine);
    log->FieldByName(QStringLiteral("HaveError"))->SetAsBoolean(false);
    log->Post();
}

void TFrmSQLWindow::UpdateLogRow(TFrmQuerySelectResult* page, int id, int picture, const QString& status, bool failed)
{
    // One row changes: the grid repaints it alone (and not before the window's
    // next painting while the script runs); silencing the table would reset its view.
    db::TMemTableEh* log = page->MTDMLSQL;
    // The row just appended is the current one unless the user moved in the log.
    if (log->FieldByName(QStringLiteral("ID"))->AsInteger() != id) {
        log->Last();
        // The run appended the row itself: a missing one is the program's fault, not the user's.
        if (log->FieldByName(QStringLiteral("ID"))->AsInteger() != id && !log->Locate(QStringLiteral("ID"), id, {}))
            throw rtl::Exception(QStringLiteral("Internal error: the statement log has no row %1").arg(id));
    }
    log->Edit();
    log->FieldByName(QStringLiteral("Time"))->SetAsString(UFunc::SecondsToStr2(page->TimeOfExecution));
    log->FieldByName(QStringLiteral("Picture"))->SetAsInteger(picture);
    log->FieldByName(QStringLiteral("Status"))->SetAsString(status);
    log->FieldByName(QStringLiteral("HaveError"))->SetAsBoolean(failed);
    if (!failed && picture == kLogDone)
        log->FieldByName(QStringLiteral("RowsProcessed"))
            ->SetAsString(UFunc::GetMsgRowProcessed(page->RowsProcessed, page->ACustomSmartQuery->GetSQLType()));
    log->Post();
}

void TFrmSQLWindow::MoveCaretToScriptLines()
{
    // Column 0 of the end line when the caret stands on or above the statement, else of its start.
    const int line = SMSQLWin->CaretPos().Y <= AScriptStartLine ? AScriptEndLine : AScriptStartLine;
    SMSQLWin->SetCaretPos({0, line});
    PaintScriptLines();
}

void TFrmSQLWindow::ClearScriptLines()
{
    // Only the lines painted last: a script's text may have very many lines.
    for (int line = FPaintedFrom; line >= 0 && line <= FPaintedTo; ++line) SMSQLWin->markerDelete(line, kScriptLineMarker);
    FPaintedFrom = FPaintedTo = -1;
}

void TFrmSQLWindow::PaintScriptLines()
{
    ClearScriptLines();
    if (bModifiedForPaintScript || AScriptStartLine < 0 || PCQueryResults->isHidden()) return;
    const QList<TTabSheetIg*> tabs = ResultTabs();
    const bool many = tabs.size() >= 2
        || (tabs.size() == 1 && tabs.first()->Tag && tabs.first()->Tag->TypeQSelResWnd() == tqsrOther
            && tabs.first()->Tag->MTDMLSQL->RecordCount() > 1);
    if (!many) return;
    for (int line = AScriptStartLine; line <= AScriptEndLine; ++line) SMSQLWin->markerAdd(line, kScriptLineMarker);
    FPaintedFrom = AScriptStartLine;
    FPaintedTo = AScriptEndLine;
}

bool TFrmSQLWindow::ScriptLineMarked(int line) const
{
    return (SMSQLWin->markersAtLine(line) & (1u << kScriptLineMarker)) != 0;
}

void TFrmSQLWindow::AddToQuerysHistory(const QString& text)
{
    if (FQuerysHistory.isEmpty()) {
        FQuerysHistory << text;
        FQuerysHistoryInd = 0;
        return;
    }
    if (FQuerysHistory.last() == text) return;
    FQuerysHistory << text;
    tbPrevieousSQL->setEnabled(true);
    tbNextSQL->setEnabled(false);
    while (FQuerysHistory.size() > 50) FQuerysHistory.removeFirst();
    FQuerysHistoryInd = int(FQuerysHistory.size()) - 1;
}

QList<TFrmQuerySelectResult*> TFrmSQLWindow::ResultPages() const
{
    QList<TFrmQuerySelectResult*> pages;
    if (FrmQuerySelectResult) pages << FrmQuerySelectResult;
    for (TTabSheetIg* tab : ResultTabs())
        if (tab->Tag) pages << tab->Tag;
    return pages;
}

void TFrmSQLWindow::SetSessionBusy(bool busy)
{
    if (busy == FSessionBusy) return;
    FSessionBusy = busy;
    for (TFrmQuerySelectResult* page : ResultPages()) page->SetSessionBusy(busy);
}

bool TFrmSQLWindow::ResolveUnpostedRecords()
{
    for (TFrmQuerySelectResult* page : ResultPages()) {
        db::TMemTableEh* rows = page->SmartQuery;
        if (rows->State() != db::dsEdit && rows->State() != db::dsInsert) continue;
        // The page asked about is the one shown.
        for (TTabSheetIg* tab : ResultTabs())
            if (tab->Tag == page) PCQueryResults->SetActivePage(tab);
        switch (UFunc::UserQ_Confirm(QStringLiteral("A record of the result is not posted.\n"
                                                    "Post it before the statement runs? No drops it."))) {
        case vcl::mrYes:
            page->tbPostClick();
            // A refused post was shown; the record stays and nothing runs.
            if (rows->State() == db::dsEdit || rows->State() == db::dsInsert) return false;
            break;
        case vcl::mrNo:
            rows->Cancel();
            break;
        default:
            return false;
        }
    }
    return true;
}

QList<TTabSheetIg*> TFrmSQLWindow::ResultTabs() const
{
    QList<TTabSheetIg*> tabs;
    for (int i = 0; i < PCQueryResults->count(); ++i)
        if (auto* tab = qobject_cast<TTabSheetIg*>(PCQueryResults->widget(i))) tabs << tab;
    return tabs;
}

void TFrmSQLWindow::DoPanelSingleQueryVisible(bool show)
{
    if (show) {
        // The editor keeps its height once the result area shows.
        if (!PanelSingleQuery->isHidden()) return;
        const int lineHeight = SMSQLWin->textHeight(SMSQLWin->CaretPos().Y);
        int height = lineHeight * (ActualLinesCount(SMSQLWin) + 4) + 40;
        if (this->height() - 200 < height) height = this->height() / 2 - 40;
        PanelSingleQuery->show();
        const int total = qMax(SplitterSQLWin->height(), height + 1);
        SplitterSQLWin->setSizes({height, qMax(0, total - height)});
        return;
    }
    HidePCQueryResults();
    if (!FrmQuerySelectResult || FrmQuerySelectResult->ErrMsg.isEmpty()) return;
    const QString& error = FrmQuerySelectResult->ErrMsg;
    switch (FrmQuerySelectResult->RunEnd) {
    case TRunEnd::Broken:
        SetStatusBarStatus(kCancelled);
        break;
    case TRunEnd::Failed:
        // ORA-06543 (a PL/SQL internal error) is shown in the status only.
        if (!error.contains(QLatin1String("ORA-06543"))) {
            UFunc::ShowErrorMsg(error);
            break;
        }
        [[fallthrough]];
    default:
        SetStatusBarStatus(error);
    }
}

void TFrmSQLWindow::HidePCQueryResults()
{
    PanelSingleQuery->hide();
    ClearScriptLines();
}

void TFrmSQLWindow::DestroyPCQueryResults()
{
    UFunc::LockWindow(this);
    const auto unlock = qScopeGuard([this] { UFunc::UnLockWindow(this); });
    for (int i = PCQueryResults->count() - 1; i >= 0; --i) delete PCQueryResults->widget(i);
}

void TFrmSQLWindow::LocateSQLRec(QObject*)
{
    if (bModifiedForPaintScript) return;
    auto* tab = qobject_cast<TTabSheetIg*>(PCQueryResults->currentWidget());
    TFrmQuerySelectResult* page = tab ? tab->Tag : nullptr;
    if (!page) return;
    db::TMemTableEh* log = page->MTDMLSQL;
    const bool logRow = page->TypeQSelResWnd() == tqsrOther && log->Active() && !log->IsEmpty();
    if (logRow) {
        AScriptStartLine = log->FieldByName(QStringLiteral("ScriptStartLine"))->AsInteger();
        AScriptEndLine = log->FieldByName(QStringLiteral("ScriptEndLine"))->AsInteger();
    } else {
        AScriptStartLine = tab->StartScriptLine + page->ScriptOffsetCaretY;
        AScriptEndLine = tab->EndScriptLine + page->ScriptOffsetCaretY;
    }
    MoveCaretToScriptLines();
    if (logRow) {
        SetStatusBarTimer(-1);
        SetStatusBarStatus(log->FieldByName(QStringLiteral("Status"))->AsString());
    } else {
        SetStatusBarTimer(page->TimeOfExecution);
        SetStatusBarStatus(page->StatusBarText);
    }
}

void TFrmSQLWindow::CloseCurrentResultTab(QObject*)
{
    if (!FCanExecute) {
        UFunc::ShowErrorMsg(QStringLiteral("You can't close page in execution statement time"));
        return;
    }
    if (PCQueryResults->isHidden()) {
        HidePCQueryResults();
        return;
    }
    delete PCQueryResults->currentWidget();
    if (PCQueryResults->count() == 0) HidePCQueryResults();
}
