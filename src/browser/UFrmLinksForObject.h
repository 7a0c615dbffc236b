#pragma once
// "Links for object": the foreign keys of one table both ways. Above, the keys of other tables
// that reference it ("Extended": every level as a tree), with their columns and whether an index
// of the referencing table leads with them; below, the table's own keys and the tables they
// reference. Record counts of the linked tables on request. Every read runs on a worker over the
// main session and comes back queued, so the window never waits for the session; a worker's
// answer that a newer refresh has overtaken is dropped. "Delete all records" runs on a worker
// over the window's own session, whose transaction the window's Commit and Rollback end.

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "framework/UFrmMDIChild.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
namespace db { class TMemTableEh; }
namespace grid { class TDBGridEh; }

// The rows whose record counts are computed.
enum TRecCountSelType { rcstAll = 0, rcstOnlySelected = 1, rcstAllSelected = 2, rcstAllNoIndexed = 3 };

class TFrmLinksForObject : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmLinksForObject(QWidget* owner = nullptr, const QString& ACaption = QStringLiteral("New"));
    ~TFrmLinksForObject() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmLinksForObject"); }
    void LoadPreferences() override;
    // Breaks a running "Delete all records".
    void BreakSQL() override;

    QComboBox* CBOwner;
    QComboBox* CBObjectName;
    QToolButton* sbRefresh;
    QLabel* PaneLinksToObjectHead;
    QCheckBox* cbLinksToTableExtended;
    grid::TDBGridEh* DBGridRefToObject;
    db::TMemTableEh* MT_RefToObj;
    QToolButton* tbRecordCountLinksToTable;
    QToolButton* tbRecordCountLinksToTable2;
    QLabel* PanelLinksFromObjectHead;
    grid::TDBGridEh* DBGridRefFromObject;
    db::TMemTableEh* MT_RefFromObj;
    QToolButton* tbRecordCountLinksFromTable;
    QToolButton* tbRecordCountLinksFromTable2;
    QMenu* PMRecordCount;
    QAction *AllTables1, *SelectedTables1, *NoIndexedLinks1;
    QMenu* PMTOFromLinksObj;
    QAction *View1, *Open1, *ViewData1, *QueryData1, *Links1, *Enable1, *Disable1, *CopyTableName1;
    QMenu* Other1;
    QAction *Drop1, *DropWithPurge1, *DeleteAllRecords1, *Truncate1;
    // A record-count task is running.
    bool bBackgroundThread = false;
    // The owner whose tables CBObjectName lists.
    QString LastSelectedUser;
    // Which record-count drop-down was pressed last: 1 the upper, 2 the lower.
    int nActBar = 1;

    void LoadUsers();
    void CBObjectNameEnter();
    void sbRefreshClick();
    void ResetLinksCount(int ToCount, int FromCount);
    void CalcAllRecordsInTablesForDataSet(db::TMemTableEh* DataSet, TRecCountSelType SelType);
    // Whether a read or a delete of the window is still on its worker.
    bool Busy() const { return FRunning > 0 || FDeleting; }
    // "Delete all records" of the menu's table, on the window's session.
    void DeleteAllRecords();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TTask;
    struct TKey;
    using TRows = QList<QVariantList>;
    // Runs Work on a worker over the main session; Done gets its rows (or the failure) on the
    // main thread, unless the window has gone or a refresh came after.
    void RunTask(std::function<void(TTask&)> Work, std::function<void(const TTask&)> Done);
    // Fills the grids' tables with the rows the worker made of the links (LinkRows).
    void QRefToObjAfterOpen(const TRows& To, const TRows& From);
    // Whether an index of each referencing table leads with its key: read and worked out on a
    // worker, the rows then marked.
    void LoadDopInfoToObj(const QList<TKey>& Keys);
    void PMTOFromLinksObjPopup();
    // The grid the menu acts on and its table.
    grid::TDBGridEh* MenuGrid() const;
    db::TMemTableEh* MenuTable() const;
    bool MenuRow(QString& Owner, QString& Table) const;
    void DropLinked(bool WithPurge);
    void TruncateLinked();
    void SetLinkStatus(bool Enable);
    grid::TDBGridEh* FMenuGrid = nullptr;
    // The table the grids show, as its statements name it.
    QString FOwner, FTable;
    int FRunning = 0;
    struct TDeleteTask;
    bool FDeleting = false;
    std::shared_ptr<TDeleteTask> FDeleteTask;
    QFuture<void> FDeleteFuture;
    int FGeneration = 0;
    QList<std::shared_ptr<TTask>> FTasks;
};

namespace UFrmLinksForObject {
// Tools, "Links for object": an empty window.
TFrmLinksForObject* NewLinksForObjectWindow();
// Fills the ShowLinksObjectsFor route: a window on the table, refreshed.
void RegisterRoutes();
}
