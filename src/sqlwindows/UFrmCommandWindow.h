#pragma once
// The command window: a console page ("Command", SMCmd) where the interpreter (TCmdEngine,
// UCmdExec.h) writes what it runs and prints, and an Editor page (SMSQLWin) holding the script
// that F8 runs. The status bar carries the execution indicator, seven indicator panels of the
// interpreter's switches (PanelCmdControlBtns: TMG, ECH, FDB, HDG, APR, TRM, VER, whose caption
// is black while the switch is on, medium grey while off) and the status text.
//
// The interpreter works through the window's components: the output query OraQueryCmdWnd
// (15 rows a fetch, forward-only, no automatic commit) and the script component OraScript1 on
// the window's session, whose after-execute events it takes. It is made when the
// components exist (its constructor writes the connection lines and the first prompt) and goes
// before them. The console takes no typing yet: every line comes from a run.
//
// F8 (ExecuteSQL) runs the Editor page's selection, or its whole text, on the Command page;
// with an empty Editor page it writes a new prompt. The run is synchronous: the window is idle
// again when it returns. Closing stops spooling first.

#include "framework/UFrmMDIChildWithScript.h"

class QLabel;
class QStatusBar;
class QTabWidget;
class TCmdEngine;
namespace dac {
class TOraQuery;
class TOraScript;
}

class TFrmCommandWindow : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmCommandWindow(QWidget* owner = nullptr);
    ~TFrmCommandWindow() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmCommandWindow"); }
    // The Editor page's editor while that page is shown, else the console.
    editor::TSyntaxMemo* GetActiveSynMemo() override;
    // The script is what the window's file and its save question hold (the console is output).
    QList<editor::TSyntaxMemo*> SavedSynMemos() override { return {SMSQLWin}; }

    // ---- components
    QTabWidget* PCCmdWnd;
    QWidget* TSCommand;
    QWidget* TSEditor;
    editor::TSyntaxMemo* SMCmd;
    editor::TSyntaxMemo* SMSQLWin;
    QStatusBar* StatusBarSQLWindow;
    QWidget* PanelCmdControlBtns;
    QLabel* PanelTiming;
    QLabel* PanelEcho;
    QLabel* PanelFeedback;
    QLabel* PanelHeading;
    QLabel* PanelAutoprint;
    QLabel* PanelTermout;
    QLabel* PanelVerify;
    dac::TOraQuery* OraQueryCmdWnd;
    dac::TOraScript* OraScript1;
    // The interpreter; lives from the window's creation to its end.
    TCmdEngine* FCmdEngine = nullptr;

    // ---- the window's operations
    // F8: the Editor page's selection or whole text runs on the Command page.
    void ExecuteSQL() override;
    // The base's, then both editors' look, the console in navy.
    void LoadPreferences() override;
    void SetStatusBarStatus(const QString& text) override;
    QString StatusText() const;

    // Runs the Editor page's selection, or its whole text, after the backup for restore.
    void RunSMSQLWinText();
    // Commit and Rollback follow the session's open transaction (asked of the server).
    void CheckAndUpdateCommitRollback();

    bool FormCloseQuery() override;
    // Stops spooling (the file keeps every line written), closes the data sets, then the base.
    void FormClose() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* NewIndicatorPanel(const char* name, const QString& caption, const QString& hint);
};

namespace UFrmCommandWindow {

// The command window's kind: "Change Window to", "Open as", the DDL target and session restore
// make one, the routes open one holding a text (Editor page shown).
void RegisterRoutes();

// A new command window of the main window holding the text on its Editor page, shown.
TFrmCommandWindow* NewCmdWindowWithText(const QString& Text);

} // namespace UFrmCommandWindow
