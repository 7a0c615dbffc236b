#pragma once
// What the units below the shell ask of the main window. The main window (TFrmMain, in the
// shell) derives from TMainWindow and registers itself when it is made, the first of the shared
// forms, and withdraws when it is freed. A unit below the shell reaches it only through Get():
// null while there is no main window (a test of one folder, a hidden worker), and the caller then
// does without it, as it would without a main window.

#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QToolButton;
class QWidget;
class TFrmMDIChild;
namespace editor { class TSyntaxMemo; }

// Protection levels of the current connection: 0 none, 1 refuse, 2 ask (0 or
// less counts as none).
struct TActiveConnectionSettings {
    int ProtDropCmd = 0;
    int ProtExecProgWnd = 0;
    int ProtExecSQLTestWnd = 0;

    void ClearSettings();
    // Copies the levels of the current saved connection (FrmConnections).
    void SetSettings();
};

// The form-state store: windows that register keep their size and position in
// "PropStorage.ini" of the settings folder, a section per window.
struct TIniPropStorageManEh {
    QString IniFileName;   // empty when the settings folder could not be made
    void SaveForm(QWidget* form) const;
    void RestoreForm(QWidget* form) const;
};

// The main window's members and commands that other subsystems use, under the main window's
// own names; TFrmMain fills the members in its constructor and implements the commands.
class TMainWindow {
public:
    virtual ~TMainWindow() = default;

    // The main window as a widget: owner of the document windows, centre of the dialogs.
    virtual QMainWindow* Form() = 0;
    // The client area that holds the document windows.
    virtual QMdiArea* MdiArea() const = 0;
    // The one road of every logon; true when every session is connected.
    virtual bool ReconnectDatabase(int AConnectionID, const QString& AUsername, const QString& APassword,
                                   const QString& AServer, const QString& AConnectMode, bool ADirectMode)
        = 0;
    // Logs on with the saved connection whose ID the item's data holds.
    virtual void miChangeConnClick(QAction* item) = 0;
    // The main commands follow the active document window (nullptr: none).
    virtual void UpdateMainActionsState(TFrmMDIChild* active) = 0;
    // An execution has finished: tells the user when asked to.
    virtual void NotificationQueryExecutionFinish() = 0;
    // Runs the DBA script of a run-time item of the DBA menu.
    virtual void DBAMenuItemClick(QAction* item) = 0;
    // A file was saved or opened: it goes to the reopen list.
    virtual void AddReOpenFile(const QString& FileName) = 0;
    // Fills an empty menu with the items of the main window's "New" menu (visible ones only).
    virtual void CopyNEWMenuItems(QMenu* target) = 0;
    // The active document window's active editor (GetGlobActiveSynMemo); nullptr when none.
    virtual editor::TSyntaxMemo* ActiveSynMemo() const = 0;
    // Opens a file in the window that suits its extension (OpenFileIg).
    virtual void OpenFile(const QString& FileName) = 0;
    // The recent texts of the object search, one list for the run; nullptr when the window keeps none.
    virtual QStringList* FindStringList() { return nullptr; }

    TActiveConnectionSettings ActiveConnectionSettings;
    TIniPropStorageManEh IniPropStorageEh;
    // Commands mirrored from the active document window; disabled until one enables them.
    QAction* actExecute = nullptr;
    QAction* actBreak = nullptr;
    QAction* actCommit = nullptr;
    QAction* actRollback = nullptr;
    QAction* actExecuteNonStop = nullptr;
    QAction* actExecuteCurrentSQL = nullptr;
    // Saves the active window; enabled by the need-save state of the windows.
    QAction* SaveAction = nullptr;
    // Enabled while the main session is logged on.
    QToolButton* tbLogOff = nullptr;
    // Comment and uncomment the active editor's selection; enabled by the active script window.
    QToolButton* tbSelectionComment = nullptr;
    QToolButton* tbSelectionUnComment = nullptr;
    // The DBA menu; its run-time items are the user's DBA scripts.
    QMenu* DBA1 = nullptr;
};

namespace UMainWindow {

// The registered main window; nullptr when there is none.
TMainWindow* Get();
// The main window as a widget (owner and centre of dialogs); nullptr when there is none.
QMainWindow* Form();
// Called by the main window when it is made and when it is freed; withdrawing a window that
// is not the registered one changes nothing.
void Register(TMainWindow* window);
void Withdraw(TMainWindow* window);
// Whether a window may execute under the connection's protection level for it (0 or less: yes;
// 1: no, with the message; 2: when the user answers the question; higher: no).
bool ExecPermitted(int level);
// Whether a drop may run under the connection's drop protection level (the same answers).
bool DropPermitted();

} // namespace UMainWindow
