#pragma once
// A window's worker thread: it ends by taking a lock of its own in its finished signal, and the
// window takes the same lock after joining it, so the end is handed over where a thread checker
// sees it (it cannot see Qt's own). The thread also keeps the message that ended its work, which
// a break on the window's thread may write too.
//
// No meta-object of its own: Qt's end of the thread reads the thread's meta-object after the
// window may already know the run has ended, and QThread's own lives in Qt.

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>

namespace vcl {

class TWorkerThread : public QThread {
public:
    TWorkerThread();

    // The message that ended the work (or that a break raised); empty on success.
    QString ErrorMsg() const;
    void SetErrorMsg(const QString& text);

protected:
    // Joins the thread and takes its end. A derived destructor calls it first: run() reads the
    // derived class's members.
    void JoinEnd();
    // Window's thread: a local event loop until the worker has finished (its finished signal, or
    // finished set already), so painting, Break and other windows go on meanwhile; then JoinEnd.
    void WaitWhileProcessingEvents(const std::atomic<bool>& finished);

private:
    std::mutex FEndLock;
    mutable QMutex FErrorLock;
    QString FErrorMsg;
};

} // namespace vcl
