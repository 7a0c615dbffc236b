#pragma once
// The explain-plan pane: shows one statement's execution plan, as a tree grid built from
// PLAN_TABLE or as the text of DBMS_XPLAN.DISPLAY. The pane owns no editor, session or query:
// the window hands it its editor, session and query and four callbacks (status, error mark,
// explain again, end of a run). The explain plan window embeds two.
//
// A run (ExecExpPlan): an ALTER SESSION or ALTER SYSTEM statement is executed instead
// (CheckForAlter); anything else goes to one worker (TExpPlnExecThread) that owns the pane's
// query and session until it ends: it makes sure PLAN_TABLE exists (the question is asked on
// the GUI thread while it waits), runs EXPLAIN PLAN under a fresh statement id, rewrites a
// PL/SQL fragment the server refuses (a name into a bind variable, :new.x into :NEW_x, a
// package constant into its value, INTO into a comment; each rule once per text, so the same
// error on the same text ends the run), reads the plan into MT_Expl_plan (detached from its
// grid meanwhile) or the XPlan text, and deletes its PLAN_TABLE rows on the same session
// without a commit, so the user's transaction is left alone. OnTerminateExpPlnExecThread takes
// the result over on the GUI thread.
//
// The tree: MT_Expl_plan in the memory table's tree mode by ID and PARENT_ID, every node open,
// siblings in the order of ID, drawn by the grid in its first column (InitPlanTree,
// ApplyPlanTree and PlanRowLevel, side by side in UFrameExpPlan.cpp).
//
// The replace switches live in "ExplPlanWnd.ini" in the settings folder, read when a pane is
// made and written whenever one of its boxes is clicked.

#include <QString>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QTimer;
class QToolButton;
namespace dac {
class TOraQuery;
class TOraSession;
}
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace editor { class TSyntaxMemo; }
namespace grid { class TDBGridEh; }

// Which rewrites the worker may make.
struct TExplPlanReplaceSettings {
    bool rsVarsConsts = true;
    bool rsNewOldTrigger = true;
    bool rsIntoClause = true;
};

class TFrameExpPlan;

// One explain of one statement for a pane; created by the pane, which reads its results once it
// has finished and then frees it.
class TExpPlnExecThread : public QThread {
public:
    TExpPlnExecThread(const QString& AStatementId, const QString& ACmd, bool AHaveSelection, bool AXPlain,
                      bool ATMergeCompare, const QString& AXPlainFormat, const QString& AFromPackageOwner,
                      int ASelStart, int ASelLength, dac::TOraQuery* AQuery, TFrameExpPlan* AFrame,
                      const TExplPlanReplaceSettings& ASettings);

    const QString statement_id;
    // The statement; rewritten in place by the retries.
    QString cmd;
    bool bSQLChanged = false;
    // The error that ended the work; empty on success (and on a declined PLAN_TABLE).
    QString ErrMsg;
    // Where the error lies in the editor's text; -1 when nowhere.
    int AErrorOffset = -1;
    const bool bXPlain;
    const bool bTMergeCompare;
    const QString sXPlainFormat;
    // The DBMS_XPLAN text for the pane's XPlan editor, and the one kept for a comparison.
    QString sXPlainText;
    QString sTextForCompare;
    const bool SMSQLWinHaveSelection;
    const int SMSQLWinSelStart;
    const int SMSQLWinSelLength;
    const QString FThreadFromPackageOwner;
    dac::TOraQuery* const FOraQuery1;
    TFrameExpPlan* const FFrameExpPlnWnd;
    const TExplPlanReplaceSettings repleceSettingsIg;
    // The plan rows are in the pane's plan table.
    bool bPlanLoaded = false;
    // The failure of deleting the run's PLAN_TABLE rows (shown in the error window).
    QString CleanUpError;
    // Set last by the run; read first by the window once the thread has ended. QThread::wait's
    // ordering is Qt's own, which the thread checker does not see: this pair makes it visible.
    std::atomic<bool> HandedBack{false};

    // The name with ".", "(" and ")" made "_", cut to its last 30 characters while longer, a
    // leading "#", "$", "_" or digit of the cut name made "v".
    static QString NewVarName(const QString& Name);
    // The position of the server's parse error in the editor's text: the query's offset less
    // the EXPLAIN PLAN line and its line break, plus the selection's start; -1 when negative
    // or beyond the statement.
    int GetErrOffset() const;
    // One refused attempt: true when a rule rewrote cmd (another attempt follows); else ErrMsg
    // (and maybe AErrorOffset) are set and the work ends.
    bool ApplyRewriteRules(const QString& Message);

protected:
    void run() override;

private:
    void Execute();
    bool ExplainLoop();
    void ReadPlan();
    // The error's offset within cmd; -1 when none or beyond it.
    int OffsetInCmd() const;
    // The text of the last explain attempt (for the error offset).
    QString FExplainText;
    int FErrorOffsetRaw = 0;
    // An explain was sent: the run's PLAN_TABLE rows are deleted at its end.
    bool FExplained = false;
    // What each rule rewrote last, so it is applied at most once per text.
    QString mem_ORA_00904_cmd, mem_ORA_22806_cmd, mem_ORA_06553_cmd, mem_INTO_cmd;
    bool RewriteIdentifier(const QString& Message);
};

class TFrameExpPlan : public QWidget {
    Q_OBJECT
public:
    explicit TFrameExpPlan(QWidget* parent = nullptr);
    ~TFrameExpPlan() override;

    // ---- fields
    bool bFirstExecute = true;
    bool bLoadReplaceSettings = false;
    TExpPlnExecThread* FExpPlnExecThread = nullptr;
    bool bExecuting = false;
    bool bHaveError = false;
    QString TextForCompare;
    QString CmdText;
    QString FFromPackageOwner;
    editor::TSyntaxMemo* pSMSQLWin = nullptr;
    dac::TOraSession* pOraSession1 = nullptr;
    dac::TOraQuery* pOraQuery1 = nullptr;
    QTimer* pTimerSQLExecute = nullptr;
    std::function<void(const QString&)> SetStatusBarStatus;
    std::function<void(int)> PaintErrorPosition;
    std::function<void(bool)> ExecExpPlanSQL;
    std::function<void()> EndExpPln;

    // ---- components
    QFrame* PanelOptimizerGoal;
    QLabel* LabelOptimizerGoal;
    QComboBox* CBOptimizerGoal;
    QToolButton* SBExpPlanGridPref;
    QToolButton* SBExplPlanReplaceSettings;
    QToolButton* sbXPlan;
    QLabel* LabelXPlanFormat;
    QComboBox* CBXPlanFormat;
    grid::TDBGridEh* DBGridExpl_plan;
    db::TDataSource* DSExpl_plan;
    db::TMemTableEh* MT_Expl_plan;
    db::TMemTableEh* MT_Detailed;
    editor::TSyntaxMemo* SMXPlan;
    QFrame* PanelReplaceSettings;
    QToolButton* SBReplaceSettingsClose;
    QCheckBox* CBReplaceCommon;
    QCheckBox* CBReplaceVariablesConsts;
    QCheckBox* CBReplaceNewOld;
    QCheckBox* CBReplaceIntoClause;
    QMenu* PM_ExplPlanGrid;
    QAction* epOpen1;
    QAction* epQuerydata1;
    QAction* epAnalyze1;
    QAction* epAnalyzeAdvanced1;
    QAction* epRebuild1;
    QAction* epCopySelected1;
    QAction* epCopyAll1;
    QAction* epCSVExport1;
    QAction* epPreferences1;

    // ---- operations
    void InitExpPlanFrame();
    void ExecExpPlan(const QString& cmd, bool bTMergeCompare);
    QString GetExpPlnCmd() const;
    bool CheckForAlter(const QString& cmd);
    void BreakExecSQL();
    // The pane is going: a running worker is stopped and waited for, its result dropped.
    void StopWorker();
    void ClearMT();
    void DisableControlsForExecute();
    void FrameEndExpPln();
    void LoadPreferences();
    // Fills Description of every plan row (the worker calls it with the table detached).
    void UpdateExpPlnAfterOpen();
    void OnTerminateExpPlnExecThread();
    void SaveReplaceSettings();
    void LoadReplaceSettings();
    // The level of a row of the plan's view in the tree (the statement row 1); 0 outside it.
    int PlanRowLevel(int Row) const;
    // The Yes/No question for a missing PLAN_TABLE and the creation, on the GUI thread.
    bool AskAndCreatePlanTable(QString& Error);
    // A package constant's value text (the worker asks it on the GUI thread); false when none.
    bool LookUpConstant(const QString& Word, QString& Value);
    // The pane is going: questions still asked are answered No.
    bool bClosing = false;
    // The settings file ("ExplPlanWnd.ini" in the settings folder).
    static QString ReplaceSettingsFileName();
    // The grid's column layout section in the main window's form-state file.
    static QString GridLayoutSection() { return QStringLiteral("DBGridExpl_plan"); }

    // ---- handlers
    void CBOptimizerGoalChange();
    void CBXPlanFormatChange();
    void sbXPlanClick();
    void SBExplPlanReplaceSettingsClick();
    void SBReplaceSettingsCloseClick();
    void CBReplaceCommonClick();
    void CBReplaceVariablesConstsClick();
    void CBReplaceNewOldClick();
    void MT_Expl_planAfterScroll();
    // The plan table's tree mode off (before its rows are loaded) or on (after).
    void ApplyPlanTree(bool On);
    // ---- grid commands (UFrameExpPlan_Grid.cpp)
    void PM_ExplPlanGridPopup();
    void epOpen1Click();
    void epQuerydata1Click();
    void epAnalyze1Click();
    void epRebuild1Click();
    void epAnalyzeAdvanced1Click();
    void epCopySelected1Click();
    void epCopyAll1Click();
    void epCSVExport1Click();
    void epPreferences1Click();
    void SBExpPlanGridPrefClick();
    void PredicateEditButtonClick(const QString& FieldName);
    // The CSV lines of the plan the export puts on the clipboard.
    QStringList PlanExportLines();

    // Operation texts the status bar explains each plan step by: (operation, explanation).
    static const QList<QPair<QString, QString>>& DetailedRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateForm();
    void CreateGridMenu();
    void CreatePlanFields();
    // The tree mode's key and parent fields, every node open.
    void InitPlanTree();
    void FillDetailed();
    // The plan has rows and no run holds the table.
    bool PlanShown() const;
    QString CurrentString(const QString& Field) const;
    // Runs analyze / rebuild for the current row on the main session.
    void RunObjectStatement(bool Rebuild);
};

namespace UFrameExpPlan {

// Deletes the PLAN_TABLE rows of a statement id on the query's session, without a commit; a
// failure's message goes to Error, nothing is raised.
void ClearPlanTable(const QString& StatementId, QString& Error, dac::TOraQuery* Query);
// "First rows 10" for FIRST_ROWS_10: first character upper case, the rest lower, "_" a blank.
QString OptimizerModeToItem(const QString& Mode);
// The statement the goal box runs for an item text.
QString OptimizerItemToStatement(const QString& Item);

} // namespace UFrameExpPlan
