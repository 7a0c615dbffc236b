/*
 * Lets the user pick one snapshot id from DBA_HIST_SNAPSHOT for a given database id and instance
 * number. ShowAWRSnapshotsList checks the two texts, passes the numbers to SetIds and runs the
 * dialog. Showing it starts a short timer, whose handler hands the query to a worker, and the
 * worker's callback attaches the rows to the grid. FLoading marks the time the worker has the
 * query, and FRunId tells a live read from an abandoned one. SetIds must come before the timer
 * fires, because the parameters are read when the query opens.
 */
#include "tools/UFrmAWRSnapshotList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "tools/UAWRQueryWorker.h"

TFrmAWRSnapshotList::TFrmAWRSnapshotList(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmAWRSnapshotList"));
    setWindowTitle(QStringLiteral("Snapshot list"));
    setStyleSheet(QStringLiteral("TFrmAWRSnapshotList { background: white; }"));
    // The query is shared rather than parented to the dialog, so a worker that is still reading
    // can outlive the window. QSnapshots is a plain pointer to the same object and owns nothing.
    FQuery = std::make_shared<dac::TOraQuery>();
    QSnapshots = FQuery.get();
    QSnapshots->setObjectName(QStringLiteral("QSnapshots"));
    QSnapshots->SetSQL(QStringLiteral("select snap_id, startup_time, begin_interval_time, end_interval_time\n"
                                      "from DBA_HIST_SNAPSHOT\n"
                                      "where dbid = :dbid and INSTANCE_NUMBER = :InstNum\n"
                                      "order by snap_id desc"));
    // A database id may exceed a signed 32-bit integer: 3000000000 is above 2147483647, so both
    // parameters are 64-bit.
    QSnapshots->ParamByName(QStringLiteral("dbid"))->SetDataType(db::ftLargeint);
    QSnapshots->ParamByName(QStringLiteral("InstNum"))->SetDataType(db::ftLargeint);
    QSnapshots->SetFetchAll(true);
    QSnapshots->SetFetchRows(1000);
    if (DM) QSnapshots->SetSession(DM->OraSessionMain);
    FSource = new db::TDataSource(this);
    DBGridEhSnapshots = new grid::TDBGridEh(this);
    DBGridEhSnapshots->setObjectName(QStringLiteral("DBGridEhSnapshots"));
    DBGridEhSnapshots->SetDataSource(FSource);
    DBGridEhSnapshots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEhSnapshots->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEhSnapshots->SearchPanel().SetVisible(true);
    DBGridEhSnapshots->SearchPanel().SetFilterOnTyping(true);
    grid::TDBGridColumnsEh& cols = DBGridEhSnapshots->Columns();
    cols.BeginUpdate();
    cols.Clear();
    for (const char* name : {"SNAP_ID", "STARTUP_TIME", "BEGIN_INTERVAL_TIME", "END_INTERVAL_TIME"}) {
        grid::TColumnEh* c = cols.Add();
        c->SetFieldName(QLatin1String(name));
        c->Title().SetCaption(QLatin1String(name));
        c->SetWidth(name == QLatin1String("SNAP_ID") ? 80 : 170);
        c->SetReadOnly(true);
    }
    cols.EndUpdate();
    DBGridEhSnapshots->installEventFilter(this);
    DBGridEhSnapshots->viewport()->installEventFilter(this);

    bClose = new QPushButton(QStringLiteral("Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    // Without auto-default, Enter does not press a focused button by way of the dialog;
    // keyPressEvent decides what it does.
    bClose->setAutoDefault(false);
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setAutoDefault(false);
    TimerSnapLoad = new QTimer(this);
    TimerSnapLoad->setObjectName(QStringLiteral("TimerSnapLoad"));
    TimerSnapLoad->setInterval(300);
    TimerSnapLoad->setSingleShot(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bClose);
    bottom->addStretch(1);
    bottom->addWidget(bOK);
    auto* main = new QVBoxLayout(this);
    main->addWidget(DBGridEhSnapshots, 1);
    main->addLayout(bottom);
    resize(620, 420);

    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bClose, &QPushButton::clicked, this, [this] { bCloseClick(); });
    connect(TimerSnapLoad, &QTimer::timeout, this, [this] { TimerSnapLoadTimer(); });
    connect(DBGridEhSnapshots, &QAbstractItemView::doubleClicked, this, [this] { DBGridEhSnapshotsDblClick(); });
}

TFrmAWRSnapshotList::~TFrmAWRSnapshotList()
{
    FormCloseQuery();
}

// Changes the parameters and nothing else: a list that is already open is not read again.
void TFrmAWRSnapshotList::SetIds(qint64 dbid, qint64 instNum)
{
    QSnapshots->ParamByName(QStringLiteral("dbid"))->SetAsLargeInt(dbid);
    QSnapshots->ParamByName(QStringLiteral("InstNum"))->SetAsLargeInt(instNum);
}

void TFrmAWRSnapshotList::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    FormShow();
}

void TFrmAWRSnapshotList::FormShow()
{
    // A second show during or after a read keeps the list. A show while the timer still runs
    // passes this test and merely restarts the 300 ms.
    if (FLoading || QSnapshots->Active()) return;
    DBGridEhSnapshots->StartLoadingStatus();
    TimerSnapLoad->start();
}

void TFrmAWRSnapshotList::TimerSnapLoadTimer()
{
    TimerSnapLoad->stop();
    FLoading = true;
    // The callback keeps this number by value. The first read gets 1; closing during it raises
    // FRunId to 2, so the late callback sees 1 against 2 and leaves the dialog's state alone.
    const int run = ++FRunId;
    // The view lets go of the query while the worker opens it.
    FSource->SetDataSet(nullptr);
    UAWRQueryWorker::Open(this, FQuery, {}, [this, run](const QString& error) {
        if (run != FRunId) return;
        FLoading = false;
        DBGridEhSnapshots->FinishLoadingStatus();
        if (!error.isEmpty()) {
            UFunc::ShowErrorMsg(error);
            return;
        }
        FSource->SetDataSet(QSnapshots);
    });
}

bool TFrmAWRSnapshotList::HasRow() const
{
    // FLoading is tested first so that the query is not touched while the worker is opening it.
    return !FLoading && QSnapshots->Active() && !QSnapshots->IsEmpty();
}

void TFrmAWRSnapshotList::bOKClick()
{
    // The id is read before FormCloseQuery closes the query. Field 0 is snap_id, the first column
    // of the select. With no row the dialog is still accepted, with an empty id.
    FSnapID = HasRow() ? QSnapshots->Fields()[0]->AsString() : QString();
    FormCloseQuery();
    done(QDialog::Accepted);
}

void TFrmAWRSnapshotList::bCloseClick()
{
    FormCloseQuery();
    done(QDialog::Rejected);
}

void TFrmAWRSnapshotList::DBGridEhSnapshotsDblClick()
{
    if (HasRow()) bOKClick();
}

// Enter without a row is swallowed and the dialog stays open, unlike a click on OK, which accepts
// an empty choice.
void TFrmAWRSnapshotList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (HasRow()) bOKClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        bCloseClick();
        return;
    }
    TBaseForm::keyPressEvent(e);
}

bool TFrmAWRSnapshotList::eventFilter(QObject* watched, QEvent* e)
{
    // The grid's keys reach the dialog first: Enter picks the row, Esc closes.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) {
            keyPressEvent(k);
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, e);
}

// QDialog sends accept, reject and the window's close button through here, so the read is also
// ended when neither button was clicked.
void TFrmAWRSnapshotList::done(int r)
{
    FormCloseQuery();
    TBaseForm::done(r);
}

void TFrmAWRSnapshotList::FormCloseQuery()
{
    TimerSnapLoad->stop();
    if (FLoading) {
        // The worker keeps the query until its broken read ends; that end is ignored.
        ++FRunId;
        FLoading = false;
        DBGridEhSnapshots->FinishLoadingStatus();
        if (QSnapshots->Session()) QSnapshots->Session()->BreakExec(QSnapshots);
        return;
    }
    // The grid lets go of the rows before they are closed.
    FSource->SetDataSet(nullptr);
    try {
        QSnapshots->Close();
    } catch (const rtl::Exception&) {
        // Closing a read list raises nothing worth a message.
    }
}

namespace UFrmAWRSnapshotList {

// Accepts " 42 " as 42 and refuses "4 2", "0x2A" and an empty text. A number too long for 64 bits,
// such as 9223372036854775808, matches the pattern but fails the conversion, so the result is
// false as well.
bool WholeNumber(const QString& text, qint64& value)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!number.match(text).hasMatch()) return false;
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

bool ShowAWRSnapshotsList(const QString& dbid, const QString& instNum, QString& snapId)
{
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowInfoMsg(QStringLiteral("You haven't connected to database"));
        return false;
    }
    qint64 d = 0, i = 0;
    if (!WholeNumber(dbid, d)) {
        UFunc::ShowErrorMsg(QStringLiteral("DBID must be a whole number."));
        return false;
    }
    if (!WholeNumber(instNum, i)) {
        UFunc::ShowErrorMsg(QStringLiteral("Instance number must be a whole number."));
        return false;
    }
    auto dlg = std::make_unique<TFrmAWRSnapshotList>(nullptr);
    // The dialog has no parent to centre it, so it is placed by hand: with the main window's
    // centre at (960, 540) and a size of 620 by 420, its corner goes to (650, 330).
    if (QWidget* main = UMainWindow::Form())
        dlg->move(main->geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    dlg->SetIds(d, i);
    if (vcl::UI().ExecDialog(dlg.get()) != QDialog::Accepted) return false;
    // The caller's text is changed after OK alone; a cancelled dialog leaves it as it was.
    snapId = dlg->FSnapID;
    return true;
}

} // namespace UFrmAWRSnapshotList
