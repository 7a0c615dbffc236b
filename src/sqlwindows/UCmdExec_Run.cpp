// Starting, breaking and ending a run, the statements' execution on the worker, and the worker's
// console writes applied on the window's thread. The worker's own loop is UCmdThread.cpp.

#include "sqlwindows/UCmdExec.h"

#include "core/UFunc_Messages.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdUtil.h"
#include "sqlwindows/UFrmCommandWindow.h"

#include <QEventLoop>
#include <QMdiSubWindow>

using namespace UCmdUtil;

void TCmdEngine::RumCmdMain(const QString& AScript, bool AManualEnterRun)
{
    if (bScriptExecuting) return;
    const bool connected = OraSession1 && OraSession1->Connected();
    if (!connected && !AScript.trimmed().left(3).toLower().startsWith(QLatin1String("con"))) {
        ToSpool(QStringLiteral("Not logged on"));
        AddSQLLineConst();
        return;
    }
    FCmdExecFromFile = false;
    pOwner->SetCanExecute(false);
    pOwner->SetCanBreak(true);
    // The worker holds the session: a commit from the window's thread would wait on it.
    pOwner->SetCanCommitRollback(false);
    bScriptExecuting = true;
    bBreakMarkered = false;
    // A Break that found no run is no break of this one.
    CancelBreakExecution();
    bScriptPasteFromClipboard = !AManualEnterRun;
    if (AutotraceCmd.Enabled && connected) AutotraceRunStart();
    FCmdExecThread = new TCmdExecThread(AScript, AManualEnterRun, OraSession1, this);
    // The end is handled once, on the window's thread, after the worker's last write.
    QObject::connect(FCmdExecThread, &QThread::finished, FContext.get(), [this] { OnTerminateCmdExecThread(); },
                     Qt::QueuedConnection);
    FCmdExecThread->start();
}

QString TCmdEngine::ExecuteSql(const QString& AText)
{
    const dac::TScriptStatements statements = dac::TOraScriptParser::Parse(AText);
    for (const dac::TScriptStatement& st : statements) {
        FStatementTimer.start();
        try {
            OraQueryCmdWnd->Close();
            OraQueryCmdWnd->SetSQL(st.Text);
            OraQueryCmdWnd->Execute();
            OraScript1AfterExecute(OraScript1, st.Text);
        } catch (const rtl::Exception& e) {
            const QString message = e.Message();
            if (message.startsWith(QLatin1String("ORA-"))) ShowLastErr = message.mid(4, 5).toInt();
            OraQueryCmdWnd->Close();
            TimeOfExecution = int(FStatementTimer.elapsed());
            return message;
        }
    }
    return QString();
}

void TCmdEngine::Echo(const QString& AText)
{
    if (OnRunThread()) {
        FCmdExecThread->Post(TCmdConsoleOp::Echo, AText);
        return;
    }
    const int last = SMCmd->lines() - 1;
    const QString line = SMCmd->text(last);
    if (line.isEmpty() || line == SQLLineConst || line == u'\n' || line == SQLLineConst + u'\n')
        ToSpool2(AText);
    else
        ToSpool(AText);
}

bool TCmdEngine::OnRunThread() const
{
    return FCmdExecThread && QThread::currentThread() == FCmdExecThread;
}

void TCmdEngine::ApplyConsoleOps(const std::vector<TCmdConsoleOp>& AOps)
{
    // The console is painted at most every 50 ms while a run writes: each paint lays the
    // visible lines out again, and a batch comes far more often than that.
    if (!FPaintClock.isValid() || FPaintClock.elapsed() >= ConsolePaintMs) {
        FPaintClock.start();
    } else if (SMCmd->updatesEnabled()) {
        SMCmd->setUpdatesEnabled(false);
        FPaintTimer->start(int(ConsolePaintMs - FPaintClock.elapsed()));
    }
    for (const TCmdConsoleOp& op : AOps) {
        switch (op.Kind) {
        case TCmdConsoleOp::Append: ToSpool(op.Text); break;
        case TCmdConsoleOp::ReplaceLast: ToSpool2(op.Text); break;
        case TCmdConsoleOp::AppendRed: DrawAndPrintError(op.Text); break;
        case TCmdConsoleOp::Echo: Echo(op.Text); break;
        case TCmdConsoleOp::CaretToEnd: SMCmd->SetCaretCharPos(SMCmd->CharCount()); break;
        case TCmdConsoleOp::ErrorWindow:
            // The console shows what came before the message.
            PaintConsoleNow();
            UFunc::ShowErrorMsg(op.Text);
            break;
        case TCmdConsoleOp::DocPrompt: AddDocLineConst(); break;
        case TCmdConsoleOp::History: AddCmdToBuffer(op.Text); break;
        }
    }
    // The last line is the current one.
    SMCmd->SetCaretCharPos(SMCmd->CharCount());
}

void TCmdEngine::PaintConsoleNow()
{
    FPaintTimer->stop();
    FPaintClock.start();
    if (!SMCmd->updatesEnabled()) SMCmd->setUpdatesEnabled(true);
}

void TCmdEngine::ShowErrorWindow(const QString& AText)
{
    if (OnRunThread())
        FCmdExecThread->Post(TCmdConsoleOp::ErrorWindow, AText);
    else
        UFunc::ShowErrorMsg(AText);
}

void TCmdEngine::BreakExec()
{
    bBreakExec = true;
    if (!FCmdExecThread || !bScriptExecuting) return;
    // Only the run's own call: other windows on a shared session go on.
    try {
        OraQueryCmdWnd->BreakExec();
    } catch (const rtl::Exception&) {
        // nothing was running
    }
    QEventLoop loop;
    FRunEndWaiters.push_back(&loop);
    if (bScriptExecuting) loop.exec();
    std::erase(FRunEndWaiters, &loop);
    // The run has handed the output query back.
    if (OraQueryCmdWnd->Active()) OraQueryCmdWnd->Close();
}

bool TCmdEngine::IsBreakExecution() const
{
    return bBreakScript || bBreakExec;
}

void TCmdEngine::BreakScriptInternal()
{
    if (!bBreakMarkered) {
        ToSpool(QStringLiteral("\nExecution was cancelled by user\n"));
        bBreakMarkered = true;
    }
    CancelBreakExecution();
}

void TCmdEngine::CancelBreakExecution()
{
    bBreakExec = false;
    bBreakScript = false;
}

void TCmdEngine::OnTerminateCmdExecThread()
{
    // The worker has written everything and ended; what it held is the window's again.
    delete std::exchange(FCmdExecThread, nullptr);
    PaintConsoleNow();
    AddSQLLineConst();
    pOwner->SetStatusBarStatus(QString());
    bScriptExecuting = false;
    CancelBreakExecution();
    if (FCloseWindow) {
        pOwner->HasCloseQuery = false;
        // After this handler: the window frees the engine as it closes. A document window
        // closes with its frame.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(pOwner->parentWidget()) ? pOwner->parentWidget() : pOwner;
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
    if (auto* window = qobject_cast<TFrmCommandWindow*>(pOwner)) window->CheckAndUpdateCommitRollback();
    pOwner->SetCanExecute(true);
    pOwner->SetCanBreak(false);
    for (QEventLoop* loop : FRunEndWaiters) loop->quit();
}
