#include "platform/vcl/WorkerThread.h"

#include <QEventLoop>

namespace vcl {

TWorkerThread::TWorkerThread()
{
    connect(this, &QThread::finished, this, [this] { std::lock_guard<std::mutex> end(FEndLock); },
            Qt::DirectConnection);
}

QString TWorkerThread::ErrorMsg() const
{
    QMutexLocker l(&FErrorLock);
    return FErrorMsg;
}

void TWorkerThread::SetErrorMsg(const QString& text)
{
    QMutexLocker l(&FErrorLock);
    FErrorMsg = text;
}

void TWorkerThread::JoinEnd()
{
    wait();
    std::lock_guard<std::mutex> end(FEndLock);
}

void TWorkerThread::WaitWhileProcessingEvents(const std::atomic<bool>& finished)
{
    QEventLoop loop;
    connect(this, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Checked after connecting: a finish before this point is seen here, one after it quits the
    // loop. A quit still queued when this returns dies with the loop: it reaches no later run.
    if (!finished && isRunning()) loop.exec();
    JoinEnd();
}

} // namespace vcl
