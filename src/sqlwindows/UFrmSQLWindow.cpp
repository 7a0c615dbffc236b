// A statement's run in the SQL window and what happens when it finishes: the worker
// (TSQLExecThread), the window's ExecuteCommand that starts and waits for it, and
// StatementFinished, the one place that handles the end of every statement.

#include "sqlwindows/UFrmSQLWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <memory>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectTypes.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "core/UPreferences.h"
#include "sqlwindows/UFrmBindVariables.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"

namespace {
const QString kCancelled = QStringLiteral("Execution was cancelled by user");
} // namespace

TSQLExecThread::TSQLExecThread(TFrmQuerySelectResult* page, QObject* owner_, std::atomic<bool>& ExecOK,
                               TSQLRunSettings settings)
    : FrmQSResult(page), owner(owner_), FSettings(settings), FExecOK(ExecOK)
{
    setObjectName(QStringLiteral("SQLExecThread"));
}

TSQLExecThread::~TSQLExecThread() { JoinEnd(); }

void TSQLExecThread::run()
{
    TFrmQuerySelectResult* page = FrmQSResult;
    dac::TOraQuery* query = page->pOraQuery;
    bool ok = false;
    QString error;
    QElapsedTimer clock;
    clock.start();
    // Nothing may leave the thread: any failure becomes the page's error text.
    try {
        // From here a break of the query is kept until its call takes it; one that came before
        // is the thread's interruption request.
        dac::TOraSession::TRun run(query->Session(), query);
        if (isInterruptionRequested())
            throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
        const QString text = query->SQL();
        const bool isSelect = UFunc::cmdIsSelect(text);
        if (isSelect) {
            // A query runs without its terminator; other statements go as written.
            const QString fixed = UFunc::FixSelectEnd(text);
            if (fixed != text) query->SetSQL(fixed);
        }
        page->QueryStartTime = clock.msecsSinceReference();
        const auto elapsed = qScopeGuard([&] { page->TimeOfExecution = double(clock.elapsed()) / 1000.0; });
        if (isSelect)
            page->SmartQuery->Open();
        else
            query->Execute();
        if (isSelect) {
            page->InitVisibleFields(FSettings.HideRowId);
            bOpened = true;
        }
        // A unit created with compilation errors is not a success; its message is the error.
        const dac::TOraWarning warning = query->LastWarning();
        if (warning.Code == 24344) {
            error = warning.Message;
            bCompiledWithErrors = true;
        } else {
            ok = true;
        }
    } catch (const rtl::Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    if (ok) {
        FExecOK = true;
    } else {
        SetErrorMsg(error);
        ErrorOffset = query->ErrorOffset() + page->ScriptOffsetPos;
    }
    bFinish = true;
}

void TSQLExecThread::BreakExecScript()
{
    requestInterruption();
    try {
        FrmQSResult->ACustomSmartQuery->BreakExec();
    } catch (const rtl::Exception& e) {
        SetErrorMsg(e.Message());
    } catch (const std::exception& e) {
        SetErrorMsg(QString::fromLocal8Bit(e.what()));
    }
}

void TSQLExecThread::WaitWhileProcessingMessages()
{
    WaitWhileProcessingEvents(bFinish);
    // What the call queued for the window (a lost connection's report) arrives before the
    // run's completion, not after it over its status.
    if (owner) QCoreApplication::sendPostedEvents(owner, QEvent::MetaCall);
}

// ---------------------------------------------------------------------------------------------
// The window's side of a run

void TFrmSQLWindow::ExecuteCommand(TFrmQuerySelectResult* page, const QString& text)
{
    dac::TOraQuery* query = page->ACustomSmartQuery;
    // The page belongs to the run from here to StatementFinished.
    page->BeginRun();
    query->SetSession(OraSession1);
    page->pOraQuery->SetSQL(text);
    page->ErrMsg.clear();
    page->StatusBarText.clear();
    page->RowsProcessed = 0;
    page->RunEnd = TRunEnd::None;

    TSQLRunSettings settings;
    query->SetAutoCommit(Prefs().Get(Pref::CBAutoCommitSQL));
    query->Options().FieldsAsString = Prefs().Get(Pref::CBFieldsAsString);
    query->Options().TrimFixedChar = Prefs().Get(Pref::CBSQLWindowTrimFixedChar);
    settings.HideRowId = Prefs().Get(Pref::CBHideROWIDColumn);

    SetStatusBarStatus(QStringLiteral("Executing..."));
    bExecOK = false;

    if (UFrmBindVariables::BindVariables(page) != 1) {
        page->EndRun(false);
        BreakSQL();
        page->StatusBarText = kCancelled;
        SetStatusBarStatus(page->StatusBarText);
        rtl::Abort();
    }
    FBreakRequested = false;
    SQLExecThread = new TSQLExecThread(page, this, bExecOK, settings);
    int historyID = 0;
    if (FrmSQLStatementsHistory)
        historyID = FrmSQLStatementsHistory->AddSQLToHistory(text, OraSession1->Username(), OraSession1->Server());
    InsideTimerTimeSec = 0;
    TimerSQLExecute->start();
    SetStatusBarTimer(-1);

    SQLExecThread->start();
    SQLExecThread->WaitWhileProcessingMessages();
    StatementFinished(page, historyID);
}

void TFrmSQLWindow::StatementFinished(TFrmQuerySelectResult* page, int historyID)
{
    TimerSQLExecute->stop();
    // The worker has ended (WaitWhileProcessingMessages waited for it): what it wrote is read here.
    const std::unique_ptr<TSQLExecThread> worker(std::exchange(SQLExecThread, nullptr));
    page->EndRun(worker->bOpened);
    const QString error = worker->ErrorMsg();
    // The ORA-24344 rule: a unit created with compilation errors is neither a success nor a
    // failure of the run; its message shows as the status, without an error dialog.
    if (bExecOK) page->RunEnd = TRunEnd::Succeeded;
    else if (worker->bCompiledWithErrors) page->RunEnd = TRunEnd::CompiledWithErrors;
    else if (FBreakRequested || error.contains(QLatin1String("ORA-01013"))) page->RunEnd = TRunEnd::Broken;
    else page->RunEnd = TRunEnd::Failed;

    if (page->RunEnd != TRunEnd::Succeeded) {
        // An unsuccessful statement always has an error text.
        page->ErrMsg = error.isEmpty() ? QStringLiteral(" ") : error;
        page->StatusBarText = page->ErrMsg;
        // A Break is no mistake in the text: nothing is marked.
        if (page->RunEnd != TRunEnd::Broken) PaintErrorPosition(worker->ErrorOffset);
    }
    if (FrmSQLStatementsHistory)
        FrmSQLStatementsHistory->UpdateSQLHistoryStatement(historyID, page->ACustomSmartQuery->GetSQLType());
    if (page->RunEnd == TRunEnd::Succeeded) CheckCommand(page);
    else if (page->RunEnd == TRunEnd::Broken) page->StatusBarText = kCancelled;
    SetStatusBarTimer(page->TimeOfExecution);
    SetStatusBarStatus(page->StatusBarText);
}

void TFrmSQLWindow::CheckCommand(TFrmQuerySelectResult* page)
{
    dac::TOraQuery* query = page->ACustomSmartQuery;
    const int kind = query->GetSQLType();
    QString text;
    switch (kind) {
    case 3: case 5: case 9: case 189:
        page->RowsProcessed = query->RowsProcessed();
        text = UFunc::GetMsgRowProcessed(page->RowsProcessed, kind);
        break;
    case 4:
        page->UpdateSelectAttrib();
        page->InitQueryColumnsInfo();
        text = UFunc::GetStrRowsSelected(query->RecordCount());
        break;
    default: {
        bool changed = false;
        TObjectTypeIg type = igUnknown;
        text = UFunc::GetSqlTypeExecTextSuccessful(kind, changed, type);
        if (changed && type != igUnknown) {
            const QString name = UObjectTypes::GetObjectTypeAsTextUpper(type);
            if (!FObjectForRefreshAfterScript.contains(name)) FObjectForRefreshAfterScript << name;
        }
    }
    }
    SetCanCommitRollback(UpdateCanCommitRollbackForCmd(kind, query->SQL()));
    page->SetTypeQSelResWnd(kind == 4 ? tqsrSelect : tqsrOther);
    page->StatusBarText = text;
}

void TFrmSQLWindow::BreakSQL()
{
    SetCanBreak(false);
    TFrmMDIChildWithScript::BreakSQL();
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restoreCursor = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    TimerSQLExecute->stop();
    // The code assistant's drop-down is hidden here once the window has one.
    if (SQLExecThread) {
        FBreakRequested = true;
        SQLExecThread->requestInterruption();
        SQLExecThread->BreakExecScript();
        // Until the worker's call has ended the window keeps handling events; the run that
        // waits for the worker handles its end once this returns.
        if (!SQLExecThread->isFinished()) {
            QEventLoop loop;
            connect(SQLExecThread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            if (!SQLExecThread->isFinished()) loop.exec();
        }
    }
    FetchAllRecordsStarted = false;
    SetCanExecute(true);
    QCoreApplication::processEvents();
    SetStatusBarStatus(kCancelled);
    RefreshObjectForRefreshAfterScript();
}
