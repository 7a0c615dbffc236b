#include "sqlwindows/UFrmSQLWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>

#include "core/UFunc_SqlText.h"
#include "platform/dac/OraDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

TSQLExecThread::TSQLExecThread(TFrmQuerySelectResult* page, QObject* owner_, std::atomic<bool>& ExecOK)
    : FrmQSResult(page), owner(owner_), FExecOK(ExecOK)
{
    setObjectName(QStringLiteral("SQLExecThread"));
}

TSQLExecThread::~TSQLExecThread()
{
    wait();
}

QString TSQLExecThread::ErrorMsg() const
{
    QMutexLocker l(&FErrorLock);
    return FErrorMsg;
}

void TSQLExecThread::SetErrorMsg(const QString& text)
{
    QMutexLocker l(&FErrorLock);
    FErrorMsg = text;
}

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
        if (isSelect) page->InitVisibleFields();
        // A unit created with compilation errors is not a success; its message is the error.
        const dac::TOraWarning warning = query->LastWarning();
        if (warning.Code == 24344) error = warning.Message;
        else ok = true;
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
    emit SQLExecDone();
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
    QEventLoop loop;
    connect(this, &TSQLExecThread::SQLExecDone, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    connect(this, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Checked after connecting: a finish before this point is seen here, one after it quits the loop.
    // The owner's completion handler may free the worker while the loop runs.
    QPointer<TSQLExecThread> self(this);
    if (!bFinish && isRunning()) loop.exec();
    if (self) wait();
}
