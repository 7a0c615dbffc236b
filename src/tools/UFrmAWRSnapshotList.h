#pragma once
// "Snapshot list": the workload repository's snapshots of a database and instance, newest first,
// to pick the begin or end snapshot of a report. The dialog paints first; the list is read a
// moment later on a worker over the main session, so a busy session never holds the dialog.

#include <QString>

#include <memory>

#include "core/UBaseForm.h"

class QPushButton;
class QTimer;
namespace dac { class TOraQuery; }
namespace db { class TDataSource; }
namespace grid { class TDBGridEh; }

class TFrmAWRSnapshotList : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmAWRSnapshotList(QWidget* owner = nullptr);
    ~TFrmAWRSnapshotList() override;

    grid::TDBGridEh* DBGridEhSnapshots;
    dac::TOraQuery* QSnapshots;   // its rows show once the worker has handed it back
    QTimer* TimerSnapLoad;
    QPushButton* bClose;
    QPushButton* bOK;
    QString FSnapID;

    void SetIds(qint64 dbid, qint64 instNum);
    void FormShow();
    void TimerSnapLoadTimer();
    void bOKClick();
    void bCloseClick();
    void DBGridEhSnapshotsDblClick();
    // Whether the list is being read.
    bool Loading() const { return FLoading; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

private:
    bool HasRow() const;
    // Closes the list; a read under way is broken and its end ignored.
    void FormCloseQuery();
    std::shared_ptr<dac::TOraQuery> FQuery;
    db::TDataSource* FSource;
    bool FLoading = false;
    int FRunId = 0;
};

namespace UFrmAWRSnapshotList {
// Shows the list for the two texts; true with the chosen id (empty for none) after OK. Texts
// that are not whole numbers are refused with a message before the list opens.
bool ShowAWRSnapshotsList(const QString& dbid, const QString& instNum, QString& snapId);
// A whole number as the dialogs accept it (digits with an optional sign, blanks around).
bool WholeNumber(const QString& text, qint64& value);
}
