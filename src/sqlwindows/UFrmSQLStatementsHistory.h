#pragma once
// The dockable history of executed statements, newest first, kept between runs
// in "SQLStatementsHistory.xml" of the settings folder (the newest 300).
//
// UFrmSQLStatementsHistory.cpp: recording, the one-line form, the file's load
// (parsed on a worker into rows of its own, handed to the table on the GUI
// thread in one step below the statements recorded meanwhile) and the save at
// exit. UFrmSQLStatementsHistory_Form.cpp: the panel (kind filter boxes, search
// box, the command buttons and popup, the grid, CSV export).

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QString>
#include <QDockWidget>
#include <functional>

namespace db { class TMemTableEh; class TDataSet; }
namespace grid { class TDBGridEh; }
namespace editor { class TSyntaxMemo; }
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTimer;

class TFrmSQLStatementsHistory : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmSQLStatementsHistory(QWidget* owner = nullptr);
    // Writes the file when something changed (SaveHistory).
    ~TFrmSQLStatementsHistory() override;

    // The recorded statements, newest first: ID, Connection, StartTime,
    // Statement, StatementForShow (its one-line form), StartTimeCardinal,
    // ExecutionTime, SQLType.
    db::TMemTableEh* MT_SQLStatements;

    // The panel (the boxes, buttons, grid and its menu) is made when the dock first shows
    // (BuildPanel); until then these are null and the table is unfiltered.
    QCheckBox* CBSelect = nullptr;
    QCheckBox* CBPLSQL = nullptr;
    QCheckBox* CBDML = nullptr;
    QCheckBox* CBOther = nullptr;
    QLineEdit* EditSearch = nullptr;
    QPushButton* bNewTab = nullptr;
    QPushButton* bInsert = nullptr;
    QPushButton* bReplace = nullptr;
    QPushButton* bClipboard = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bCleanup = nullptr;
    QComboBox* CBDoubleClickSQLHistoryGrid = nullptr;
    grid::TDBGridEh* DBGridSQLStatementsHistory = nullptr;
    QMenu* PMSQLStatementsHistory = nullptr;
    QAction* actShowRecNo = nullptr;
    // Makes the panel once.
    void BuildPanel();
    void setVisible(bool visible) override;

    // The editor that Insert and Replace write into (the main window's active one).
    std::function<editor::TSyntaxMemo*()> GetActiveEditor;

    // Records a statement before it runs (an earlier row of the same one-line
    // text is dropped); the new row's ID, or 0 when nothing was recorded (a
    // blank text or a closed table).
    int AddSQLToHistory(const QString& Text, const QString& User, const QString& Server);
    // Completes a row after its call: the seconds since it was recorded and the
    // statement kind. Nothing happens for an unknown ID.
    void UpdateSQLHistoryStatement(int ID, int Kind);
    static QString GetXMLFileName();
    // Starts reading the file on a worker (called at creation).
    void StartLoad();
    bool LoadRunning() const { return FLoad.isRunning() || FLoadPending; }
    // Tells the grid of the statements recorded since it last showed them (at once; else
    // 200 ms after the first of them).
    void ShowRecorded();
    // Lifts the filters and the sort and, when the history changed in this run,
    // writes the file under its save lock merged with what it holds now: another
    // copy's rows saved meanwhile stay, rows this copy deleted stay deleted, rows
    // the other copy deleted since this one read them go; one row a statement
    // (the newest), the newest 300.
    void SaveHistory();

    // The kind filter from the four boxes, and the search text.
    void DoChangeSQLTypeFilter();
    // The commands on the current row; 0 New Tab, 1 Insert, 2 Replace, 3 Clipboard.
    void RunCommand(int command);
    void DeleteStatement();
    void Cleanup();
    void EditStatement();
    void Export();
    void SetShowRecNo(bool show);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct TLoaded {
        QList<QVariantList> Rows;   // Connection, StartTime, Statement, StartTimeCardinal, ExecutionTime, SQLType
        QString DamagedFile, DamagedReason, Error;
    };
    void ApplyLoaded();
    // The file's rows, read off the GUI thread at start and again under the save lock.
    static TLoaded ReadRows(const QString& file);
    static QString RowKey(const QVariantList& Row);
    // The rows as the file held them when this copy last read or wrote it (RowKey).
    QSet<QString> FLoadedKeys;
    QString CurrentStatement() const;
    // Sets the statement and its one-line form of the current row (being edited).
    void SetStatement(const QString& text);

    // How many rows hold each one-line text (case-folded), so that a new
    // statement walks the history only when it is held already. Rebuilt when the
    // table's row count is not the one it was made for (a load, a delete).
    QHash<QString, int> FHeldTexts;
    int FHeldTextsRows = -1;
    QFuture<TLoaded> FLoad;
    // Hands the load's end to the panel; going with the panel, it takes no end after it.
    QFutureWatcher<TLoaded>* FLoadWatcher = nullptr;
    bool FLoadPending = false;
    // Recording holds the grid (the table's controls disabled) until ShowRecorded: a row
    // inserted above a view's rows costs the view a pass over all of them, and a script
    // records a statement every few microseconds.
    void HoldGrid();
    bool FGridHeld = false;
    QTimer* FGridTimer;
};

// A statement was recorded, or the history edited, in this run.
extern bool bSQLHistoryChanged;

namespace UFrmSQLStatementsHistory {
// The one-line form of a statement shown in the history (at most 2000 characters).
QString GetMinSQLText(const QString& Text);
}

extern TFrmSQLStatementsHistory* FrmSQLStatementsHistory;
