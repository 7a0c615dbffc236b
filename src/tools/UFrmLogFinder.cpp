/*
 * Builds the log search dialog and runs each search on a worker thread. bFindClick checks the path
 * and the limits, copies the inputs into a new TLogFileFinderThread and starts it. The worker's
 * end comes back through HandleThreadCompletion, which joins it, shows its text or error and frees
 * it. FRunId ties an end to its search: a new search or a closing dialog raises it, so a late end
 * is dropped. LogFileFinderThread is non-null from the start of a search until its results are
 * taken or the search is abandoned, and the dialog owns that object.
 */
#include "tools/UFrmLogFinder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"

namespace {

QLineEdit* DigitsEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    // The pattern takes digits of any length and also an empty text, so a minus sign can't be
    // typed but an oversized number can; bFindClick does the range check. The edit owns the
    // validator and frees it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setMaximumWidth(90);
    return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, bool on)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit would
    // then click one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmLogFinder::TFrmLogFinder(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmLogFinder"));
    setWindowTitle(QStringLiteral("Log Finder"));
    setMinimumSize(500, 300);

    EPathToLogFile = new QLineEdit(this);
    EPathToLogFile->setObjectName(QStringLiteral("EPathToLogFile"));
    EPathToLogFileButton = new QToolButton(this);
    EPathToLogFileButton->setObjectName(QStringLiteral("EPathToLogFileButton"));
    EPathToLogFileButton->setText(QStringLiteral("..."));
    CBLogFinderText = new QComboBox(this);
    CBLogFinderText->setObjectName(QStringLiteral("CBLogFinderText"));
    CBLogFinderText->setEditable(true);
    // Enter in the box would otherwise add the typed text to the drop-down list.
    CBLogFinderText->setInsertPolicy(QComboBox::NoInsert);
    CBTextForFindCaseSensitive = Check(this, "CBTextForFindCaseSensitive", QStringLiteral("case sensitive"), false);
    bFind = Button(this, "bFind", QStringLiteral("Find"));
    RBFromBeginning = new QRadioButton(QStringLiteral("beginning"), this);
    RBFromBeginning->setObjectName(QStringLiteral("RBFromBeginning"));
    RBFromEnd = new QRadioButton(QStringLiteral("end"), this);
    RBFromEnd->setObjectName(QStringLiteral("RBFromEnd"));
    // Both radio buttons have the dialog as parent, which makes them exclusive: checking this one
    // is enough to keep the other off.
    RBFromEnd->setChecked(true);
    CBMBSizeLimit = Check(this, "CBMBSizeLimit", QStringLiteral("Size limit"), true);
    EMbLimit = DigitsEdit(this, "EMbLimit", QStringLiteral("50"));
    CBLogRowsLimit = Check(this, "CBLogRowsLimit", QStringLiteral("Log rows limit"), true);
    ELogRowsLimit = DigitsEdit(this, "ELogRowsLimit", QStringLiteral("10000"));
    CBResultRowsLimit = Check(this, "CBResultRowsLimit", QStringLiteral("Result rows limit"), true);
    EResultRowsLimit = DigitsEdit(this, "EResultRowsLimit", QStringLiteral("1000"));
    BSaveResultToFile = Button(this, "BSaveResultToFile", QStringLiteral("Save result to file"));
    BCopyResultToClipboard = Button(this, "BCopyResultToClipboard", QStringLiteral("Copy to clipboard"));
    BClearResult = Button(this, "BClearResult", QStringLiteral("Clear result"));
    SMLogResult = new editor::TSyntaxMemo(this);
    SMLogResult->setObjectName(QStringLiteral("SMLogResult"));
    SMLogResult->UsePlainDocument();
    SBLogFinder = new QStatusBar(this);
    SBLogFinder->setObjectName(QStringLiteral("SBLogFinder"));
    SBLogFinder->setSizeGripEnabled(false);
    TimerLogFinderExecute = new QTimer(this);
    TimerLogFinderExecute->setObjectName(QStringLiteral("TimerLogFinderExecute"));
    // One tick per second, because TimerLogFinderExecuteTimer counts ticks as seconds.
    TimerLogFinderExecute->setInterval(1000);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Path to log file:"), this), 0, 0);
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(EPathToLogFile, 1);
    pathRow->addWidget(EPathToLogFileButton);
    grid->addLayout(pathRow, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Text to find:"), this), 1, 0);
    grid->addWidget(CBLogFinderText, 1, 1);
    grid->addWidget(CBTextForFindCaseSensitive, 1, 2);
    grid->addWidget(bFind, 1, 3);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(new QLabel(QStringLiteral("Search from"), this));
    fromRow->addWidget(RBFromBeginning);
    fromRow->addWidget(RBFromEnd);
    fromRow->addWidget(new QLabel(QStringLiteral("of log file"), this));
    fromRow->addStretch(1);
    grid->addLayout(fromRow, 2, 1, 1, 3);
    auto* limits = new QHBoxLayout;
    limits->addWidget(CBMBSizeLimit);
    limits->addWidget(EMbLimit);
    limits->addWidget(new QLabel(QStringLiteral("Mb"), this));
    limits->addSpacing(12);
    limits->addWidget(CBLogRowsLimit);
    limits->addWidget(ELogRowsLimit);
    limits->addSpacing(12);
    limits->addWidget(CBResultRowsLimit);
    limits->addWidget(EResultRowsLimit);
    limits->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BSaveResultToFile);
    buttons->addWidget(BCopyResultToClipboard);
    buttons->addWidget(BClearResult);
    buttons->addStretch(1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(limits);
    main->addLayout(buttons);
    main->addWidget(SMLogResult, 1);
    main->addWidget(SBLogFinder);
    resize(720, 480);

    connect(bFind, &QPushButton::clicked, this, [this] { bFindClick(); });
    connect(EPathToLogFileButton, &QToolButton::clicked, this, [this] { EPathToLogFileButtonClick(); });
    connect(BSaveResultToFile, &QPushButton::clicked, this, [this] { BSaveResultToFileClick(); });
    connect(BCopyResultToClipboard, &QPushButton::clicked, this, [this] { BCopyResultToClipboardClick(); });
    connect(BClearResult, &QPushButton::clicked, this, [this] { BClearResultClick(); });
    connect(TimerLogFinderExecute, &QTimer::timeout, this, [this] { TimerLogFinderExecuteTimer(); });
}

TFrmLogFinder::~TFrmLogFinder()
{
    // The worker must have ended before its object is deleted. With no search both statements do
    // nothing.
    StopWorker();
    delete LogFileFinderThread;
}

// Asks the worker to stop and blocks the window's thread until it has. The object is kept and the
// pointer stays set, so the caller decides when to delete it.
void TFrmLogFinder::StopWorker()
{
    if (!LogFileFinderThread) return;
    LogFileFinderThread->requestInterruption();
    LogFileFinderThread->WaitEnd();
}

void TFrmLogFinder::done(int r)
{
    // Closing during a search stops the worker first; its queued end dies with the dialog's run.
    if (LogFileFinderThread) {
        StopWorker();
        TimerLogFinderExecute->stop();
        // The worker may already have queued its end with the old number; raising the number makes
        // HandleThreadCompletion ignore it.
        ++FRunId;
        delete LogFileFinderThread;
        LogFileFinderThread = nullptr;
        bFind->setText(QStringLiteral("Find"));
    }
    TBaseForm::done(r);
}

void TFrmLogFinder::bFindClick()
{
    // The caption is the state: "Stop" means a search is on, so code that ends a search has to set
    // it back to "Find".
    if (bFind->text() == QLatin1String("Stop")) {
        if (LogFileFinderThread) {
            // The worker is joined but not deleted here. FRunId is unchanged, so its queued end
            // still passes the check in HandleThreadCompletion, which stops the timer, shows what
            // was written and frees the object.
            StopWorker();
            SBLogFinder->showMessage(QStringLiteral("Search was terminated."));
        }
        bFind->setText(QStringLiteral("Find"));
        return;
    }
    const QString path = EPathToLogFile->text();
    // Also refuses an empty path and a folder. This and the limit checks come before any change of
    // state, so a refused click starts nothing.
    if (!QFileInfo(path).isFile()) {
        UFunc::ShowErrorMsg(QStringLiteral("File not found."));
        EPathToLogFile->setFocus();
        return;
    }
    // Limits: a ticked, filled edit whose number fits 32 bits; else no limit.
    struct TLimit { QCheckBox* Box; QLineEdit* Edit; qint64 Value; };
    // The order matters: the values are read back below by index as megabytes, log rows and result
    // rows. A value left at 0 means no limit.
    TLimit limits[] = {{CBMBSizeLimit, EMbLimit, 0}, {CBLogRowsLimit, ELogRowsLimit, 0},
                       {CBResultRowsLimit, EResultRowsLimit, 0}};
    for (TLimit& l : limits) {
        if (!l.Box->isChecked() || l.Edit->text().isEmpty()) continue;
        bool ok = false;
        // Fails above 2147483647, which the digits-only edit lets through.
        l.Value = l.Edit->text().toInt(&ok);
        if (!ok) {
            UFunc::ShowErrorMsg(QStringLiteral("Limit is too large."));
            l.Edit->setFocus();
            return;
        }
    }
    // A search stopped by the user may still wait for its end: that end is no longer wanted.
    delete LogFileFinderThread;
    LogFileFinderThread = nullptr;

    bFind->setText(QStringLiteral("Stop"));
    auto* t = new TLogFileFinderThread();
    t->FormLink = this;
    // Each search gets its own number. If search 1 was stopped and search 2 started before the
    // first one's end arrived, that end carries 1 against an FRunId of 2 and is dropped.
    t->RunId = ++FRunId;
    t->FileName = path;
    t->ErrStr.clear();
    t->bCaseSensitive = CBTextForFindCaseSensitive->isChecked();
    t->TextForFind = CBLogFinderText->currentText();
    t->ResultStr.clear();
    // Megabytes to bytes: the default 50 gives 52428800. Value is 64-bit, so even the largest
    // accepted number doesn't overflow.
    t->BytesRowsLimit = limits[0].Value * 1048576;
    t->LogRowsLimit = int(limits[1].Value);
    t->ResultRowsLimit = int(limits[2].Value);
    t->bFromEnd = RBFromEnd->isChecked();
    LogFileFinderThread = t;
    LogFinderWorkingTime = 0;
    TimerLogFinderExecute->start();
    // Started last, since the worker reads the fields set above without a lock.
    t->start();
}

void TFrmLogFinder::HandleThreadCompletion(int runId)
{
    // Must come first: a stale end may not touch the status bar, the timer or the thread object of
    // a newer search.
    if (runId != FRunId) return;
    SBLogFinder->clearMessage();
    if (!LogFileFinderThread) return;
    // A later tick would overwrite the result message with the elapsed time.
    TimerLogFinderExecute->stop();
    TLogFileFinderThread* t = LogFileFinderThread;
    // The call was queued by the worker itself, which may still be returning; the join makes its
    // results complete and the delete below possible.
    t->WaitEnd();
    if (!t->ErrStr.isEmpty()) {
        // On an error the editor keeps the text it had before.
        SBLogFinder->showMessage(QStringLiteral("ERROR: ") + t->ErrStr);
    } else {
        // The editor ends its text at a NUL: NUL shows as its symbol, as in the value editor.
        if (t->ResultStr.contains(QChar(0))) t->ResultStr.replace(QChar(0), QChar(0x2400));
        SMLogResult->LoadText(t->ResultStr);
        // Each result line ends with CR LF, which leaves an empty last line that isn't counted:
        // three lines give 4 - 1 = 3. The lower bound keeps an empty result from showing -1.
        const int lines = qMax(0, SMLogResult->lines() - 1);
        SBLogFinder->showMessage(QStringLiteral("Matches: %1   Result lines: %2").arg(t->MatchCount).arg(lines));
    }
    delete t;
    LogFileFinderThread = nullptr;
    bFind->setText(QStringLiteral("Find"));
}

void TFrmLogFinder::TimerLogFinderExecuteTimer()
{
    ++LogFinderWorkingTime;
    SBLogFinder->showMessage(UFunc::SecondsToStr(LogFinderWorkingTime));
}

void TFrmLogFinder::EPathToLogFileButtonClick()
{
    vcl::TOpenDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedOpenDialog(local);
    dlg.InitialDir = EPathToLogFile->text();
    if (dlg.Execute()) EPathToLogFile->setText(dlg.FileName);
}

void TFrmLogFinder::BSaveResultToFileClick()
{
    vcl::TSaveDialog local;
    vcl::TOpenDialog& dlg = UDM_Dlg::ClearedSaveDialog(local);
    if (!dlg.Execute()) return;
    try {
        // A failed write raises an rtl::Exception, shown as a message while the dialog and its
        // result stay.
        SMLogResult->SaveToFile(dlg.FileName);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

void TFrmLogFinder::BCopyResultToClipboardClick()
{
    // Takes the text as the editor holds it, so a NUL from the log is copied as its visible
    // symbol.
    QGuiApplication::clipboard()->setText(SMLogResult->Text());
}

void TFrmLogFinder::BClearResultClick()
{
    // Clears the shown text only; a search under way goes on and loads its result when it ends.
    SMLogResult->SetText(QString());
}

namespace UFrmLogFinder {

void ShowLogFinder()
{
    // Without an owner widget, the unique_ptr alone frees the dialog, after ExecDialog returns.
    auto dlg = std::make_unique<TFrmLogFinder>(nullptr);
    // Centres the dialog on the main window if there is one: with a centre of (800, 450) and a
    // size of 720 x 480 the corner goes to (440, 210).
    if (QWidget* main = UMainWindow::Form())
        dlg->move(main->geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    vcl::UI().ExecDialog(dlg.get());
}

} // namespace UFrmLogFinder
