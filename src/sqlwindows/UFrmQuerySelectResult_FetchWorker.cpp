// Rows read on a worker: a page on a session another window runs statements on (the cursor
// window) sends its fetch round trips from a worker, so the GUI thread never waits for that
// session. The worker has the provider query to itself for one slice (a page, or pages for up
// to kSliceMs); between slices the main thread takes the provider's new rows into the memory
// table, which the worker never touches, and shows the count and time.

#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#include "core/UFunc_Messages.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DataDriverEh.h"
#include "platform/rtl/SysUtils.h"

namespace {
// How long one slice of a fetch-all reads before its rows go to the grid.
constexpr qint64 kSliceMs = 20;
} // namespace

struct TFrmQuerySelectResult::TFetchJob {
    dac::TOraQuery* Query = nullptr;
    bool All = false;
    std::atomic<bool> Stop{false};
    QFuture<void> Slice;
    QString Error;   // the failure of the last slice (set on the worker, read after it)
};

namespace {

// On the worker: the provider's round trips of one slice.
void RunSlice(dac::TOraQuery* query, bool all, const std::atomic<bool>& stop, QString& error)
{
    dac::TOraSession::TRun run(query->Session(), query);
    QElapsedTimer clock;
    clock.start();
    try {
        do {
            if (stop.load()) break;
            query->FetchMore();
        } while (all && !query->IsFetchedAll() && clock.elapsed() < kSliceMs);
    } catch (const rtl::Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
}

bool IsBreak(const QString& error)
{
    return error.startsWith(QLatin1String("ORA-01013"));
}

} // namespace

bool TFrmQuerySelectResult::ProviderRowsWaiting() const
{
    const db::TDataSet* p = DataSetDriverEh1->ProviderDataSet();
    return p && p->Active() && DataSetDriverEh1->RowsRead() < p->ViewRowCount();
}

void TFrmQuerySelectResult::TakeWorkerRows()
{
    db::TDataSet* p = DataSetDriverEh1->ProviderDataSet();
    if (!p || !p->Active() || !SmartQuery->Active()) return;
    const int waiting = p->ViewRowCount() - DataSetDriverEh1->RowsRead();
    // Nothing new and more to come: reading on here would be a round trip.
    if (waiting <= 0 && !p->IsFetchedAll()) return;
    FTakingWorkerRows = true;
    const auto taken = qScopeGuard([this] { FTakingWorkerRows = false; });
    SmartQuery->FetchProviderRows(waiting);
}

void TFrmQuerySelectResult::WaitForWorker(const std::shared_ptr<TFetchJob>& job)
{
    if (!job->Slice.isFinished()) {
        // The window answers while the worker waits for the session or reads.
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(job->Slice);
        if (!job->Slice.isFinished()) loop.exec();
    }
    job->Slice.waitForFinished();
}

bool TFrmQuerySelectResult::FetchThroughWorker(bool all, const std::function<bool()>& goOn)
{
    auto job = std::make_shared<TFetchJob>();
    job->Query = pOraQuery;
    job->All = all;
    FFetchJob = job;
    FRunOwned = true;
    const std::shared_ptr<bool> alive = FAlive;
    while (true) {
        job->Slice = QtConcurrent::run([job] { RunSlice(job->Query, job->All, job->Stop, job->Error); });
        WaitForWorker(job);
        // Closing the page stopped the worker and took the provider back.
        if (!*alive) return false;
        FRunOwned = false;
        TakeWorkerRows();
        AddElapsed();
        ShowTime();
        FRunOwned = true;
        if (!job->Error.isEmpty() || !all || job->Stop.load() || pOraQuery->IsFetchedAll() || (goOn && !goOn())) break;
        ShowRowCount(SmartQuery->RecordCount());
    }
    FFetchJob.reset();
    FRunOwned = false;
    // A Break that ended a wait for the session is no failure: the cursor stays as it was.
    if (!job->Error.isEmpty() && !IsBreak(job->Error)) {
        // The rows read stay; the cursor is failed, not finished.
        FFetchError = job->Error;
        StatusBarText = FFetchError;
        if (FrmSQLWindow) FrmSQLWindow->SetStatusBarStatus(StatusBarText);
        UFunc::ShowErrorMsg(FFetchError);
        return *alive;
    }
    ShowRowCount(SmartQuery->RecordCount());
    return true;
}

QString TFrmQuerySelectResult::OpenThroughWorker()
{
    auto job = std::make_shared<TFetchJob>();
    job->Query = pOraQuery;
    FFetchJob = job;
    const std::shared_ptr<bool> alive = FAlive;
    db::TMemTableEh* table = SmartQuery;
    job->Slice = QtConcurrent::run([job, table] {
        dac::TOraSession::TRun run(job->Query->Session(), job->Query);
        try {
            table->Open();
        } catch (const rtl::Exception& e) {
            job->Error = e.Message();
        } catch (const std::exception& e) {
            job->Error = QString::fromUtf8(e.what());
        }
    });
    WaitForWorker(job);
    if (!*alive) return job->Error;
    FFetchJob.reset();
    return job->Error;
}

void TFrmQuerySelectResult::BreakFetchWorker()
{
    const std::shared_ptr<TFetchJob> job = FFetchJob;
    if (!job) return;
    job->Stop = true;
    // A round trip under way ends with its page; one waiting for the session ends now.
    if (dac::TOraSession* s = job->Query->Session(); s && s->CallWaiting(job->Query)) s->BreakExec(job->Query);
}

void TFrmQuerySelectResult::StopFetchWorker()
{
    const std::shared_ptr<TFetchJob> job = FFetchJob;
    if (!job) return;
    job->Stop = true;
    if (dac::TOraSession* s = job->Query->Session()) s->BreakExec(job->Query);
    job->Slice.waitForFinished();
    FFetchJob.reset();
    FRunOwned = false;
}

void TFrmQuerySelectResult::FetchNextPageOnWorker()
{
    const QPointer<TFrmMDIChild> owner = FrmSQLWindow.data();
    SetFetchButtons(false);
    if (owner) owner->SetCanBreak(true);
    QueryStartTime = TickCount();
    if (!FetchThroughWorker(false, {})) return;
    if (owner) owner->SetCanBreak(false);
    SetFetchButtons(CanFetchMore() || !FFetchError.isEmpty());
}

void TFrmQuerySelectResult::FetchAllOnWorker()
{
    const QPointer<TFrmMDIChild> owner = FrmSQLWindow.data();
    SetFetchButtons(false);
    if (owner) owner->StartFetchAllRecords();
    QueryStartTime = TickCount();
    const bool stayed = FetchThroughWorker(true, [owner] {
        return !owner || (owner->FetchAllRecordsStarted && owner->FetchAllRecordsContinue);
    });
    if (owner) {
        owner->FetchAllRecordsStarted = false;
        owner->FetchAllRecordsContinue = false;
        owner->SetCanBreak(false);
        owner->SetCanExecute(true);
    }
    if (!stayed) return;
    WidenColumnsAfterFetchAll();
    SetFetchButtons(CanFetchMore() || !FFetchError.isEmpty());
}

void TFrmQuerySelectResult::AskWorkerForRows()
{
    // The grid wants rows the provider does not hold yet: a page is read on the worker and
    // the grid gets its rows when they arrive.
    if (FAskedWorker) return;
    FAskedWorker = true;
    QTimer::singleShot(0, this, [this] {
        FAskedWorker = false;
        if (!FFetchJob && CanFetchMore()) FetchNextPageOnWorker();
    });
}
