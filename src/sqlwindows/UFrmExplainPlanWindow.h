#pragma once
// The explain plan window: an editor above a plan pane (TFrameExpPlan, UFrameExpPlan.h) on the
// left, and on demand ("2 Explain Plans For Compare") a right pane with its own editor, plan
// pane and session (OraSession2, logged on with the main session's parameters at its first
// explain), so two statements, or one under two optimizer goals, are explained side by side;
// "Diff plans" hands both DBMS_XPLAN texts to the file compare program. Each side keeps the
// last 50 explained texts with Previous and Next.
//
// Execute (F8, F5) explains the left editor's selection or text, and the right one's when that
// pane shows and holds text; while either pane explains, another Execute is refused. Break asks
// both workers to stop and breaks both panes' calls. The panes call back for their status bar,
// error mark, explaining again (RunExpPlan, RunExpPlan2) and the end of a run (EndExpPln:
// Execute comes back at once; Break and a pane's goal bar stay as they are while that pane still
// explains, so Break can stop it and no ALTER waits for its session). A broken run ends without
// a message; closing asks first while a run goes on, and stops the workers before the queries go.

#include <QStringList>

#include "framework/UFrmMDIChildWithScript.h"

class QLabel;
class QSplitter;
class QStatusBar;
class QToolButton;
class TFrameExpPlan;
namespace dac {
class TOraQuery;
class TOraSession;
}

class TFrmExplainPlanWindow : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmExplainPlanWindow(QWidget* owner = nullptr);
    ~TFrmExplainPlanWindow() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmExplainPlanWindow"); }
    editor::TSyntaxMemo* GetActiveSynMemo() override;
    QList<editor::TSyntaxMemo*> SavedSynMemos() override { return {SMSQLWin}; }

    // ---- components
    QSplitter* SplitterExpPlanPanels;
    QWidget* PanelMainExpPlan;
    QSplitter* SplitterExpPln;
    QWidget* PanelScript;
    editor::TSyntaxMemo* SMSQLWin;
    QWidget* tbarPrevNextSQL;
    QToolButton* tbPrevieousSQL;
    QToolButton* tbNextSQL;
    QToolButton* TBDblExpPlan;
    QToolButton* TBExecuteLeft;
    QToolButton* TBDiffPlans;
    QToolButton* tbCopySQLRight;
    QToolButton* tbCopySQLLeft;
    QWidget* PanelOptimizeGrid;
    TFrameExpPlan* FrameExpPlan1;
    QStatusBar* SBExpPlanWnd;
    QWidget* PanelDopExpPlan;
    QSplitter* SplitterExpPln2;
    QWidget* PanelScript2;
    editor::TSyntaxMemo* SMSQLWin2;
    QWidget* ToolBar1;
    QToolButton* tbPrevieousSQL2;
    QToolButton* tbNextSQL2;
    QToolButton* TBExecuteRight;
    QWidget* PanelOptimizeGrid2;
    TFrameExpPlan* FrameExpPlan2;
    QStatusBar* SBExpPlanWnd2;
    dac::TOraSession* OraSession2;
    dac::TOraQuery* OraQuery2;

    // ---- fields
    QStringList FQuerysHistory, FQuerysHistory2;
    int FQuerysHistoryInd = -1, FQuerysHistoryInd2 = -1;
    QString FFromPackageOwner;

    // ---- operations
    void ExecuteSQL() override;
    void BreakSQL() override;
    void LoadPreferences() override;
    void SetStatusBarStatus(const QString& text) override;
    void SetStatusBarStatus2(const QString& text);
    QString StatusText() const;
    QString StatusText2() const;
    void RunExpPlan(bool bForMerge);
    void RunExpPlan2(bool bForMerge);
    void InternalExecuteExpPlan(bool bTMergeCompare);
    void InternalExecuteExpPlan2(bool bTMergeCompare);
    void EndExpPln();
    void PaintErrorPosition(int pos);
    void PaintErrorPosition2(int pos);
    void ClearUserRangesErrorSQL();
    void ClearUserRangesErrorSQL2();
    // Either pane is explaining.
    bool Explaining() const;

    // ---- handlers
    void tbPrevieousSQLClick();
    void tbNextSQLClick();
    void tbPrevieousSQL2Click();
    void tbNextSQL2Click();
    void TBDblExpPlanClick();
    void TBExecuteLeftClick() { RunExpPlan(false); }
    void TBExecuteRightClick() { RunExpPlan2(false); }
    void TBDiffPlansClick();
    void tbCopySQLLeftClick();
    void tbCopySQLRightClick();
    bool FormCloseQuery() override;
    void FormClose() override;

    // The banner between a statement and its plan in a comparison.
    static QString PlanBanner();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One side: its editor, history, buttons, pane and status.
    struct TSide {
        editor::TSyntaxMemo* Editor;
        QStringList* History;
        int* Index;
        QToolButton* Previous;
        QToolButton* Next;
        TFrameExpPlan* Frame;
    };
    TSide Side(bool Right);
    void StartSide(bool Right);
    void InternalExecute(bool Right, bool bTMergeCompare);
    void HistoryPrevious(bool Right);
    void HistoryNext(bool Right);
    void WireFrame(TFrameExpPlan* Frame, bool Right);
    void RestoreGridLayout(TFrameExpPlan* Frame);
    bool WindowKeyDown(QKeyEvent* Key);
    // The base's checks (connection, its wait); a refusal leaves the window idle and aborts.
    void BaseExecuteSQL();
};

namespace UFrmExplainPlanWindow {

// The window kind: the routes, "Change Window to" and session restore make one.
void RegisterRoutes();
// A new window captioned "New", the package owner kept, the text in the left editor, the caret
// at column SelStart (from 1) of its line when not negative, not needing saving, shown.
TFrmExplainPlanWindow* NewExplainPlanWnd(const QString& SQL, int SelStart, const QString& FromPackageOwner);

} // namespace UFrmExplainPlanWindow
