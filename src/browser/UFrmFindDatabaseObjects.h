#pragma once
// "Find DB Objects": a text searched in the dictionary of the connected database (names,
// sources, view texts, columns, comments, keys, indexes, scheduler objects and jobs) on a worker
// (UFindExecThread.h) while the window stays usable; the hits in a grid, a hit's matched lines in
// its row's detail panel (TFrmFindDBObjExpndPanel), and a menu that opens, queries, compares,
// extracts DDL of, drops, recompiles and hides the hits. The check boxes are kept in
// "FindDatabaseObjects.ini" in the settings folder; the last 51 texts searched in the main
// window's list for the run (TMainWindow::FindStringList).

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "browser/UFindExecThread.h"
#include "browser/UFrmFindDBObjExpndPanel.h"
#include "framework/UFrmMDIChildWithScript.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolButton;
class QVBoxLayout;
class TFrmPanelFindDbObj;
namespace dac { class TOraQuery; }
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

class TFrmFindDatabaseObjects : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmFindDatabaseObjects(QWidget* owner = nullptr);
    ~TFrmFindDatabaseObjects() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmFindDatabaseObjects"); }

    // ---- components
    QWidget* PanelTxtF;
    QComboBox* CBSearch;
    QWidget* PanelClearBtn;
    QToolButton* ImageClrBtn;
    QComboBox* CBAnywhere;
    QPushButton* btnSearch;
    QWidget* PanelFindDBObjParams;
    QComboBox* CBUsersList;
    QToolButton* SBCollapse;
    QToolButton* SBAddTextToFind;
    QCheckBox* CBCaseSensitive;
    QComboBox* CBStateCondition;
    QCheckBox* CBFindInNames;
    QCheckBox* CBFindInSourceCodes;
    QPushButton* btnAll;
    QPushButton* btnNone;
    QPushButton* btnInvert;
    QWidget* PanelWithCB;
    grid::TDBGridEh* DBGridFindDatabaseObjects;
    db::TMemTableEh* MT_FindDbObj;
    db::TDataSource* DS_FindDbObj;
    QStatusBar* StatusBarSQLWindow;
    QLabel* StatusPanelTime;
    QLabel* StatusPanelStatus;
    QScrollArea* SBSrcCode;
    QMenu* PMFindDatabaseObjects;
    QAction *ViewFDbObj1, *OpenFDbObj1, *ViewDataFDbObj1, *QueryDataFDbObj1, *CompareFDbObj1, *DDLFDbObj1;
    QMenu* dbmsmetadata1;
    QAction *DDL1, *XML1, *DropFDbObj1, *DropWithPurgeFDbObj1, *RecompileFDbObj1, *Hidefromset1;

    // ---- state
    QString FTextForSearch;
    bool RBAnywhere = true, RBStartWith = false, RBWholeWordsOnly = false;
    bool bBreakExec = false;
    bool FExecuted = false;
    UFindDbObjects::TFindExecThread* FindExecThread = nullptr;
    QList<TFrmPanelFindDbObj*> FListOfPanelFind;
    // The check boxes by settings key.
    QCheckBox* Box(const QString& Key) const;

    // ---- operations
    void ExecuteSQL() override;
    void BreakSQL() override;
    void LoadPreferences() override;
    void SetStatusBarStatus(const QString& msg) override;
    void SetStatusBarTimer(double ExecTimeInSec) override;
    editor::TSyntaxMemo* GetActiveSynMemo() override { return FCurrentSynMemo; }
    bool FormCloseQuery() override;

    // The hits into the shown table, after the rows it holds (the search's end).
    void ShowHits(const std::vector<UFindDbObjects::TFindRow>& Rows);

    // ---- settings and history
    static QString GetSettingsFileName();
    void LoadSettings();
    void SaveSettings();
    void SaveStringForFindInHistory(const QString& Text);
    // The owner box: "<CURRENT USER>", "<ALL USERS>" and the users, then the browser's choice.
    void UpdateUsersListCB();

    // ---- handlers
    void CBSearchChange();
    void ImageClrBtnClick();
    void CBAnywhereChange();
    void btnSearchClick();
    void CBFindInSourceCodesClick();
    void SBCollapseClick();
    void SBAddTextToFindClick();
    void btnAllClick();
    void btnNoneClick();
    void btnInvertClick();
    void AddPanelForFind();
    void DelPanelForFind(TFrmPanelFindDbObj* Row);
    void DBGridFindDatabaseObjectsDblClick();
    void PMFindDatabaseObjectsPopup();
    void OpenFDbObj1Click();
    void ViewFDbObj1Click();
    void ViewDataFDbObj1Click();
    void QueryDataFDbObj1Click();
    void CompareFDbObj1Click();
    void DDLFDbObj1Click();
    void DDL1Click();
    void XML1Click();
    // The server's DDL (or XML) of each selected row, else the current one, in a new SQL window.
    void Show_dbms_metadata_DDL(bool AXML);
    void DropFDbObj1Click();
    void DropWithPurgeFDbObj1Click();
    void RecompileFDbObj1Click();
    void Hidefromset1Click();

    // ---- the detail panel of a row
    bool DBGridFindDatabaseObjectsCheckRowHaveDetailPanel(int Row);
    void DBGridFindDatabaseObjectsRowDetailPanelShow(int Row, bool& CanShow);
    void DBGridFindDatabaseObjectsRowDetailPanelHide(int Row);
    QList<TFrmFindDBObjExpndPanel*> DetailPanels() const;

    // The sub-object text of a kind (its table for columns, comments, indexes; "X_" and the
    // table for a constraint) from the current row.
    QString GetDopInfo(TObjectTypeIg Kind) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the thread's work on the window's session; meanwhile the window is busy as during a
    // search (Search is Break, Execute off, the hits' menu shut). Done, on the window's thread
    // once the worker has ended, gives the status text to show.
    void StartWork(UFindDbObjects::TFindExecThread* Thread, std::function<QString(UFindDbObjects::TFindExecThread&)> Done);
    void HandleThreadCompletion();
    void ResetToIdle(const QString& Status);
    // The search's rows into the shown table.
    void TakeRows(UFindDbObjects::TFindExecThread& t);
    // A unit's matched lines (C around each) read on the worker; the row's detail panel opens
    // with them.
    void ReadLinesForRow(int Row, const QStringList& Key, const QList<int>& Lines, int C);
    // A panel's further lines read on the worker.
    void ReadMoreLines(const TLinesRequest& R, std::function<void(const QString&)> Done);
    // Lines read for a row's panel: owner, name, type, Lines and c of the row they are for.
    struct TReadyLines {
        QStringList Key;
        QList<QPair<int, QString>> Lines;
        QString View;
    };
    std::optional<TReadyLines> FReadyLines;
    std::function<QString(UFindDbObjects::TFindExecThread&)> FWorkDone;
    UFindDbObjects::TFindParams CollectParams() const;
    // Acts on each selected row (else the current one) as current row, in the selection's order.
    void ForEachRow(const std::function<void()>& Fn);
    void DropRows(bool Purge);
    TObjectTypeIg RowKind() const;
    QString RowText(const char* Field) const;
    QVBoxLayout* FRowsLayout = nullptr;
};

namespace UFrmFindDatabaseObjects {
// A new "Find DB Objects" window.
TFrmFindDatabaseObjects* NewFindDatabaseObjectsWindow();
}
