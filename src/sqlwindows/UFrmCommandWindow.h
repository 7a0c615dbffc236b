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
// before them. The user types commands at the console's prompt (the console input block below).
//
// F8 (ExecuteSQL) runs the Editor page's selection, or its whole text, on the Command page;
// with an empty Editor page it writes a new prompt. A run goes on a worker: ExecuteSQL returns
// at once and the window stays usable; the run's end makes it idle again (the interpreter's
// OnTerminateCmdExecThread). Break (BreakSQL) says "Script cancelling in process...", waits
// for the run's end while handling events, then "Script cancelled". Closing during a run asks
// whether to break it and keeps the window either way; closing stops spooling first.
//
// F5 hands the console's selection (else the command being typed) or the Editor page's text to
// the explain-plan route, and does nothing while no window fills the route; Ctrl+G and Alt+G
// go to a line of the page's editor. Each status panel switches its option on a double click.
// Save on the Command page writes the console's text as a command file (file kind 11, "pdc");
// on the Editor page the script, as the base saves it.

#include "framework/UFrmMDIChildWithScript.h"

class QKeyEvent;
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

    // ---- console input (UFrmCommandWindow_Console.cpp): the user types after the last prompt
    // "SQL> ". Enter runs a finished command or opens its next numbered line, Up and Down recall
    // the history, the prompt cannot be deleted, the input line has a light background while no
    // run is going, and pasted lines run as a script. A column below counts from 1 (column 6 is
    // the first after a prompt).
    // The console, with its keys, caret guard, input-line marker and paste (made in place of a
    // plain editor).
    editor::TSyntaxMemo* CreateSMCmd(QWidget* Page);
    // Second words of a CREATE of PL/SQL or Java source, which ends only at a "/" line.
    static const QStringList c_ValidCreateSecondWordsForSlesh;
    // Whether input ending in C is complete: "/" when it stands on a line of its own after other
    // text; ";" unless the text begins with DECLARE, BEGIN, or CREATE and one of those words.
    static bool CanExecStatement(QChar C, const QString& AText);
    // The command being typed: each line's text from column 6, back to and including the last
    // line beginning with the prompt (its index, from 0, goes to LineCommandStart; left as it
    // was when there is none), each followed by a line break.
    QString GetLastCommand(int& LineCommandStart) const;
    // Deletes everything after the prompt of the caret's command; the caret after the prompt.
    void DeleteToCurrentSQLCursor();
    // Enter: a complete command or statement runs (the first, when the input holds several),
    // a "." line abandons the input, anything else opens the next numbered line.
    void PressEnter();
    // The clipboard's text runs as a script after the typed input was entered; when that
    // entry started a run, the text runs once it ends.
    void PasteFromClipboardToCmd();
    // Asked by the console's paste: text holding a line break is left to Timer1 (false).
    bool SMCmdEnableCommand();
    void Timer1Timer();
    // The console's keys, before the editor's; true when the key was used up.
    bool SMCmdKeyDown(QKeyEvent* Key);
    // The caret never rests on the last line's prompt while no run is going.
    void SMCmdCaretPosChanged();
    // The input line's marker: on the last line while no run is going, else none.
    void SMCmdLineHighLight();
    // A run of the interpreter is going.
    bool IsCmdRunning() const;
    // Runs typed (ATyped) or pasted text through the interpreter.
    void RunConsoleText(const QString& AText, bool ATyped);
    // Pasted text holding a line break runs from here, 150 ms on; off until then.
    QTimer* Timer1 = nullptr;
    // The console's input state (its class is the console file's).
    class TCmdConsoleInput* FConsoleInput = nullptr;

    // ---- the window's operations
    // F8: the Editor page's selection or whole text runs on the Command page.
    void ExecuteSQL() override;
    // Break: ends the run and returns when it has ended.
    void BreakSQL() override;
    // The Editor page: the base's saving; the Command page: the console as a command file.
    bool SaveTextToFile(bool SaveAs) override;
    // The base's, then both editors' look, the console in navy.
    void LoadPreferences() override;
    void SetStatusBarStatus(const QString& text) override;
    QString StatusText() const;

    // Runs the Editor page's selection, or its whole text, after the backup for restore.
    void RunSMSQLWinText();
    // Commit and Rollback follow the session's open transaction (asked of the server).
    void CheckAndUpdateCommitRollback();
    // F5, Ctrl+G and Alt+G on either page (the base's window keys of an editor come first, in
    // its event filter); true when the key was used.
    bool FormKeyDown(QKeyEvent* Key);
    // The status panels' double clicks: the option switched, the caption black when on.
    void PanelTimingDblClick();
    void PanelEchoDblClick();
    void PanelFeedbackDblClick();
    void PanelHeadingDblClick();
    void PanelAutoprintDblClick();
    void PanelTermoutDblClick();
    void PanelVerifyDblClick();

    bool FormCloseQuery() override;
    // Stops spooling (the file keeps every line written), closes the data sets, then the base.
    void FormClose() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* NewIndicatorPanel(const char* name, const QString& caption, const QString& hint);
};

namespace UFrmCommandWindow {

// The command window's kind: "Change Window to", "Open as", the DDL target and session restore
// make one, the routes open one holding a text (Editor page shown).
void RegisterRoutes();

// A new command window of the main window holding the text on its Editor page, shown.
TFrmCommandWindow* NewCmdWindowWithText(const QString& Text);
// A new command window of the main window, shown, running the script file ("@" + the path on
// its Editor page, run by ExecuteSQL).
TFrmCommandWindow* NewCmdWindowWithFileAndExecute(const QString& FilePath);

} // namespace UFrmCommandWindow
