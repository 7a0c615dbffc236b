#pragma once
// "Log Finder": searches a large text file (an alert or trace log) for a text on a worker thread
// and lists the matching lines. The scan stops early at a number of megabytes read, of lines read
// and of matching lines; the dialog stays responsive and "Find" turns to "Stop" meanwhile. The
// worker touches no control: its end reaches the dialog as a queued call, after its results are
// written.

#include <QString>

#include "core/UBaseForm.h"
#include "platform/vcl/WorkerThread.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolButton;
class TFrmLogFinder;
namespace editor { class TSyntaxMemo; }

class TLogFileFinderThread : public vcl::TWorkerThread {
public:
    TLogFileFinderThread();
    ~TLogFileFinderThread() override;

    // Set before the start; read by the worker only while it runs.
    bool bCaseSensitive = false;
    qint64 BytesRowsLimit = 0;   // 0: no limit
    int LogRowsLimit = 0;        // 0: no limit
    int ResultRowsLimit = 0;     // 0: no limit
    // Start at the first line of the last BytesRowsLimit bytes instead of the file's start.
    bool bFromEnd = false;
    QString FileName;
    QString TextForFind;
    TFrmLogFinder* FormLink = nullptr;
    int RunId = 0;

    // Written by the worker; read once it has ended.
    int MatchCount = 0;
    QString ErrStr;
    QString ResultStr;   // the matching lines, each followed by CR LF

    // Joins the worker (the window's thread, after the worker has said it ended).
    void WaitEnd() { JoinEnd(); }
    // The scan on the calling thread (the worker's body; a bench calls it directly).
    void Scan();

protected:
    void run() override;
};

class TFrmLogFinder : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmLogFinder(QWidget* owner = nullptr);
    ~TFrmLogFinder() override;

    QLineEdit* EPathToLogFile;
    QToolButton* EPathToLogFileButton;   // the path's ellipsis
    QComboBox* CBLogFinderText;
    QCheckBox* CBTextForFindCaseSensitive;
    QPushButton* bFind;
    QRadioButton* RBFromBeginning;
    QRadioButton* RBFromEnd;
    QCheckBox* CBMBSizeLimit;
    QLineEdit* EMbLimit;
    QCheckBox* CBLogRowsLimit;
    QLineEdit* ELogRowsLimit;
    QCheckBox* CBResultRowsLimit;
    QLineEdit* EResultRowsLimit;
    QPushButton* BSaveResultToFile;
    QPushButton* BCopyResultToClipboard;
    QPushButton* BClearResult;
    editor::TSyntaxMemo* SMLogResult;
    QStatusBar* SBLogFinder;
    QTimer* TimerLogFinderExecute;

    TLogFileFinderThread* LogFileFinderThread = nullptr;
    int LogFinderWorkingTime = 0;

    void bFindClick();
    void EPathToLogFileButtonClick();
    void BSaveResultToFileClick();
    void BCopyResultToClipboardClick();
    void BClearResultClick();
    void TimerLogFinderExecuteTimer();
    // The worker's end (queued from the worker); a run other than the current one is ignored.
    void HandleThreadCompletion(int runId);

    void done(int r) override;

private:
    // Stops a running worker and waits for it.
    void StopWorker();
    int FRunId = 0;
};

namespace UFrmLogFinder {
// Shows the dialog modally and frees it when it closes.
void ShowLogFinder();
}
