#pragma once
// The main window: an MDI frame whose client area holds the document windows. It
// is created first, finishes its set-up once the shared forms exist
// (LoadUISetup), continues the start-up 300 ms after its first show, and every
// road out of the program passes its exit decision (CloseMainWindow).

#include <QKeySequence>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

#include "core/UMainWindow.h"
#include "platform/vcl/ImgList.h"
#include "platform/rtl/SysUtils.h"

namespace dac {
struct TOraEnvironment;
}
namespace rtl { class TIniFile; }

class QAction;
class QActionGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMdiArea;
class QMenu;
class QShortcut;
class QTimer;
class QToolBar;
class QToolButton;
class TFrmMDIChild;
class TFrmNotification;
namespace editor { class TSyntaxMemo; }

// What the start-up continuation offers for logon.
enum class TStartupLogon { None, ConnectionsDialog, PlainLogonBox };

class TFrmMain : public QMainWindow, public TMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    QMainWindow* Form() override { return this; }
    QMdiArea* MdiArea() const override { return FMdiArea; }

    // The current close request has been approved.
    bool FCloseProg = false;
    QStringList FFindStringList;
    // ActiveConnectionSettings, IniPropStorageEh (the form-state store), the commands the
    // document windows enable (actExecute ... SaveAction), tbLogOff and DBA1: see TMainWindow.
    QAction* NewSQLWindowAction;
    QAction* NewCommandWindowAction;
    QAction* NewTestWindowAction;
    QAction* NewExplainPlanWindowAction;
    QAction* NewInstanceAction;
    QAction* CompareFiles1;
    QAction* NewEmailAction = nullptr;
    QAction* SaveAsAction;
    QAction* SaveAllAction;
    QAction* CloseAction;
    QAction* CloseAllAction;
    QAction* WindowCascade1;
    QAction* WindowTileHorizontal1;
    QAction* WindowTileVertical1;
    QAction* WindowMinimizeAll1;
    QAction* NExit;
    // The menus; the File menu's "New" is filled at its first opening, "Recently closed
    // windows" shows while closed windows' scripts are kept.
    QMenu* File1;
    QMenu* New1;
    QAction* RecentlyClosedWindows1;
    QMenu* View1;
    QMenu* Session1;
    QMenu* Help1;
    // View, "Window List": shows or hides the docked window list; its tick follows the list.
    QAction* NWindowList = nullptr;
    QAction* mGiveUsYourIdeas;
    QAction* NAbout;
    // The "New" menu behind tbNew, copied into File, New and the window list's menus.
    QMenu* PMtbarMainNew;
    // The toolbar's menu ("Customize").
    QMenu* PMtbarMain;
    QToolButton* tbNew;
    // The address "Give Us Your Ideas!" writes to (a build setting; the item hides when empty).
    QString FeedbackAddress;
    // "Connection": the logon dialog, with the saved connections as its drop-down menu.
    QToolButton* tbLogOn;
    QMenu* DropDowmMenuConn;
    QAction* LogOnSessionAction;
    QAction* LogOffSessionAction;
    QToolButton* tbInvalidObjects;
    QToolButton* tbSessions;
    QMenu* Windows1;
    // View, "Connections": shows or hides the docked connection list; its tick
    // follows the panel.
    QAction* NConnections = nullptr;
    QTimer* TimerStartUp;
    QTimer* TimerBackup;
    QTimer* TimerReconnect;
    // Tools, Preferences and its toolbar button: the preferences dialog.
    QMenu* Tools1;
    QAction* Preferences1;
    QToolButton* tbPreferences;
    void tbPreferencesClick();

    // The macro buttons: record (a check button that blinks while recording),
    // play the last macro, play it many times.
    QToolButton* tbMacrosRec;
    QToolButton* tbMacrosPlay;
    QToolButton* tbMacrosPlayMany;
    QTimer* TimerRec;
    // The greyed copies of the tool-bar images, made at the first show.
    std::unique_ptr<vcl::TImageList> FMainToolBarDisabledImages;
    // The editor the editing commands act on: the active editor of the active
    // document window when that is a script window; nullptr otherwise.
    editor::TSyntaxMemo* GetGlobActiveSynMemo() const;
    editor::TSyntaxMemo* ActiveSynMemo() const override { return GetGlobActiveSynMemo(); }
    void OpenFile(const QString& FileName) override;
    QStringList* FindStringList() override { return &FFindStringList; }
    // Edit, Selection: comment and uncomment the active script window's selection
    // (also the toolbar buttons tbSelectionComment and tbSelectionUnComment, which
    // the active window enables).
    QAction* SelectionCommentAction;
    QAction* SelectionUnCommentAction;
    void SelectionCommentActionExecute();
    void SelectionUnCommentActionExecute();
    void tbMacrosRecClick();
    void TimerRecTimer();
    void tbMacrosPlayClick();
    void tbMacrosPlayManyClick();

    // Unhandled exceptions of event handlers end here (installed on the application).
    void ApplicationException(QObject* sender, const rtl::Exception& e);
    // The program became the active application.
    void ApplicationActivate();

    // Once every shared form exists: toolbar, layout, preferences, the first
    // command-line phase.
    void LoadUISetup();
    // Shows the docked connection list when NConnections is ticked, else hides it.
    void NConnectionsClick();
    // Carries the preferences that live on the main window onto it.
    void LoadPreferences();
    // The start-up continuation (fires once, 300 ms after the first show).
    void TimerStartUpTimer();
    // Tells the damaged files noted since the last report, in one message.
    void ReportDamagedFiles();
    // Which logon the continuation offers.
    static TStartupLogon StartupLogonChoice(bool connected, bool noLogon, bool showConnectionList,
                                            bool showConnectionWindowPreference);

    // The exit decision: FCloseProg tells whether the program may end. A refusal
    // ends with the silent abort.
    void CloseMainWindow();
    // File, Exit.
    void NExitClick();

    // "Kestrin for Oracle - " and the connection text.
    void SetMainCaption();
    // "user@server" (with " (edition)") while logged on, else "Not logged on".
    QString GetTitleConnStr() const;
    // The plain logon box.
    void ShowOldConnDialog();

    // The one road of every logon: disconnects everything, connects the main
    // session with the logon data, then every document window's session, and
    // records the saved connection. True when all of them are connected.
    // AConnectMode is a mode text in any spelling of the logon lists.
    bool ReconnectDatabase(int AConnectionID, const QString& AUsername, const QString& APassword,
                           const QString& AServer, const QString& AConnectMode, bool ADirectMode) override;
    void LogOffSessionActionExecute();
    void LogOnSessionActionExecute();
    // The connection menu: one item per saved connection.
    void DropDowmMenuConnPopup();
    void miChangeConnClick(QAction* item) override;
    // Keep-alive pings of the main session and the windows' own sessions.
    void TimerReconnectTimer();
    // ---- opening files (UFrmMain_Files.cpp)
    // File, Open; tbReopen clicks it too.
    QAction* OpenAction = nullptr;
    // File, Reopen: the 15 newest files, newest first ("ReOpenFiles.dat"), and its copy on
    // the drop-down of tbReopen, rebuilt at each opening.
    QMenu* Reopen1 = nullptr;
    QMenu* DropDowmMenuOpen = nullptr;
    QToolButton* tbReopen = nullptr;
    // File, "Recently closed windows" (its menu action is RecentlyClosedWindows1).
    QMenu* RecentlyClosedWindowsMenu = nullptr;
    void OpenActionExecute();
    // At first show: the items of "ReOpenFiles.dat", in file order.
    void LoadReOpenFiles();
    void SaveReOpenFiles();
    // Puts the file at the top of the Reopen list (once) and writes the list.
    void AddReOpenFile(const QString& FileName) override;
    void ReOpenMenuItemClick(QAction* item);
    void DropDowmMenuOpenPopup();
    // Each opening of the File menu: the newest entries of the closed-window store.
    void LoadRecentlyClosedWindowsList();
    void LoadRecentlyClosedWindowMenuItemClick(QAction* item);
    // Drags over the main window: files, and objects of the object browser's tree.
    bool FormDragOver(const QDropEvent* e) const;
    void FormDragDrop(const QDropEvent* e);
    void UpdateMainActionsState(TFrmMDIChild* active) override;
    // An execution has finished: with the "Notification" button down and another program
    // active, a small window at the bottom right of the screen names the connection.
    void NotificationQueryExecutionFinish() override;
    // The document windows in child order, the active one first.
    QList<TFrmMDIChild*> MDIChildren() const;
    // The active document window; nullptr when none.
    TFrmMDIChild* ActiveMDIChild() const;

    // Puts the shortcuts of the hot-key table on the actions of their rows.
    void InitHotKeys();
    // The enabled action that a key of the main window runs (the first in the hot-key table's
    // order when several hold it); nullptr when none.
    QAction* HotKeyAction(const QKeySequence& keys) const;

    // ---- commands (UFrmMain_Commands.cpp)
    void SaveActionExecute();
    void SaveAsActionExecute();
    void SaveAllActionExecute();
    void CloseActionExecute();
    // Closes every document window, the first of the child list each time; a Cancel of a
    // window's question, or No to breaking a run, ends it with the rest left open.
    void CloseAllActionExecute();
    void actCommitExecute();
    void actRollbackExecute();
    void NewInstanceActionExecute();
    // Starts the file compare program with no files: it asks for them.
    void CompareFiles1Click();
    void mGiveUsYourIdeasClick();
    void NAboutClick();
    void NPMtabrMainCustomizeClick();
    void WindowTileHorizontal1Execute();
    void WindowTileVertical1Execute();
    // Opening the File menu: the actions follow the active window, File, New is filled.
    void File1Click();
    void CopyNEWMenuItems(QMenu* ANewMenuItem) override;
    // Shows the docked window list when NWindowList is ticked, else hides it.
    void NWindowListClick();
    void DBAMenuItemClick(QAction* item) override;

    // ---- layout and docking (UFrmMain_Layout.cpp)
    // View, "Objects", "Files", "SQL Statements History" (Ctrl+E) and "Toolbar": check items
    // whose ticks follow their panels; Window, "Save Layout".
    QAction* NObjects = nullptr;
    QAction* NFiles = nullptr;
    QAction* actSQLStatementsHistory = nullptr;
    QAction* NToolbar = nullptr;
    QAction* SaveLayout1 = nullptr;
    void NObjectsClick();
    void NFilesClick();
    void actSQLStatementsHistoryExecute();
    // Shows the toolbar when hidden, hides it when shown.
    void NToolbarClick();
    // Keeps the arrangement of the panels ("DefaultLayout.ini") and the object browser's search
    // text ("LayoutSetup.ini") for the next start.
    void NSaveLayoutClick();
    // Docks the tool windows in the default layout, then restores the saved one over it.
    void LoadDockLayout();
    // Repaints the toolbar and the docked panels once the start-up has shown them.
    void RepaintFormElements();
    // Brings the open modal dialog back on top of the main window.
    void RestoreFormsPositions();
    static QString GetDockLayoutFileName();
    static QString GetLayoutSetupFileName();
    // The small window that tells of a finished execution; made at its first use.
    TFrmNotification* FrmNotification = nullptr;

    // ---- session and system commands (UFrmMain_Session.cpp)
    // Asks, runs the statement (ALTER SESSION on the active window's session, anything else
    // on the main session) and reports the outcome.
    void ExecuteCmdFromMenu(const QString& Command);
    void Session1Click();
    void AlterSessionSet1Click();
    void AlterSessionSetCurrentSchema1UserClick(QAction* item);
    void AlterSystemRollingMigrationStartTo1Click();
    void SQLTrace2Click();
    void SetTraceFileName1Click();
    // The active window's trace file (the main session's without one); false with the
    // failures' text in Path when no query found it.
    bool GetTrace_FilePath(QString& Path);
    void OpenFolderWithTraceFile1Click();
    void ShowFolderWithTraceFile1Click();
    void mEdition1Click();
    void mChangeEditionClick(QAction* item);
    void SessionInfo1Click();
    void ChangePassword1Click();
    QMenu* SQLTrace1 = nullptr;
    QMenu* AlterSessionSetCurrentSchema1 = nullptr;
    QMenu* Edition1 = nullptr;
    QMenu* mChangeEdition = nullptr;

    // ---- editor commands of the Edit menu (UFrmMain_EditCmds.cpp)
    void Edit1Click();
    void Paste1Click();
    void SetEncoding(int Tag);
    void SetFormat(int Tag);
    void SpecialCopy(QString (*Convert)(const QString&));
    void CamelCaseActionExecute();
    void ColorMarkActionExecute();
    void DBMSOutputActionExecute();
    void actFormatterXMLExecute();
    void actFormatterJSONExecute();
    void Print1Click();
    void tbPrintScreenClick();
    void NewEmailActionExecute();
    QMenu* Edit1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;


private:
    void FormShow();
    void CheckWindowsForClose();
    // Runs the exit decision; true when the program may end.
    bool ApproveClose();

    QMdiArea* FMdiArea;
    bool FShown = false;
    // Why the settings folder could not be made; empty when it exists.
    QString FSettingsDirError;
    QActionGroup* FConnMenuGroup = nullptr;

    // The commands, menus and toolbars (UFrmMain_Menus.cpp, UFrmMain_Toolbars.cpp).
    void CreateActions();
    // Open, Reopen and the recently closed windows (UFrmMain_Files.cpp).
    void CreateFileCommands();
    void ConnectReopenButton();
    QList<QAction*> ReopenItems() const;
    QAction* NewReopenItem(const QString& Caption, const QString& Name);
    void CreateMenus();
    void CreateNewMenu();
    void CreateToolbars(QToolBar* panel);
    // The document windows listed at the end of the Window menu.
    void UpdateWindowMenu();
    // Commit or rollback of the active window's session.
    void EndTransaction(bool commit);
    // Gives every key held by an action of the window one dispatcher (see HotKeyAction).
    void RebuildHotKeys();
    struct THotKey {
        QKeySequence Keys;
        QList<QAction*> Holders;   // in the hot-key table's order
        QShortcut* Shortcut;
    };
    QList<THotKey> FHotKeys;
    bool FCloseAllPending = false;

    // The macro buttons and their timer (editor commands of the main window).
    void CreateEditorCommands(QWidget* bar);
    // The Session menu, the DBA menu's "Alter System" and the Edit menu.
    void CreateSessionMenu();
    void CreateAlterSystemMenu();
    void CreateEditMenu();
    // The Edit menu's actions and the session items the toolbar and the hot keys find.
    void CreateEditActions();
    // The logon and log-off commands, the connection menu and the pings.
    void CreateConnectionCommands(QWidget* bar);
    // The View items of the panels and Save Layout (before the menus take them).
    void CreateLayoutCommands();
    void DockDefaultLayout();
    // Each View item's tick as its panel is now.
    void SyncViewTicks();
    bool FRestoringForms = false;
    // Connects the sessions of the document windows that are not connected;
    // false when one failed (its error is shown).
    bool ReconnectDocumentWindows();
    // After a logon of the main session: the current saved connection, its
    // logon time, the caption and the lists that show the logon.
    void CompleteLogon(int AConnectionID);
    // Ends the open transaction of every document window's session and of the
    // shared sessions as the preference "Logoff with open transaction" says; false
    // when the user cancels or a commit or rollback fails (shown).
    bool SettleOpenTransactions();
};

extern TFrmMain* FrmMain;
// The program's version: major.minor.release.
extern QString Program_Version;

namespace UFrmMain {
// A button of the main toolbar, captioned with its hint, showing the image at
// index image of the tool-bar images, added to one of the toolbar panel's small bars.
QToolButton* NewToolButton(QWidget* bar, const char* name, const QString& hint, int image);
// The program's version as "major.minor.release".
QString GetAppVersion();
void InitProgramVersion();
// Starts a program detached from this one (New Instance); a test may put its own here.
extern std::function<bool(const QString& program, const QStringList& arguments)> StartDetachedProcess;
// Camel Case of a text: all lower case, then each ASCII letter that begins the text or follows a
// blank, tab, line break or underscore in upper case.
QString CamelCase(const QString& Text);
// Opens a file in the window that suits its extension, or shows the window that has it.
void OpenFileIg(const QString& FileName);
// The same; true when the file is open (errors have been shown).
bool TryOpenFileIg(const QString& FileName);
// "ReOpenFiles.dat" in the settings folder.
QString GetReOpenFileName();
// The ELF class of a client library file: 32 or 64; 0 when it is missing,
// unreadable or no ELF object.
int GetLibType(const QString& FileName);
// True when the client-library search met only 32-bit client libraries (the
// program needs a 64-bit one).
bool DontHave64AndExists32OracleClient(const dac::TOraEnvironment& Env);
// The object browser's state that Save Layout keeps: its search text ([ObjectsWindow] ESearch);
// at start the owner list is put on its first item when none is chosen.
void LoadObjectWindowState(const rtl::TIniFile& ini);
void SaveObjectWindowState(rtl::TIniFile& ini);
// Whether a drop command may run under the current connection's protection
// level: 0 yes; 1 no, with a message; 2 when the user says Yes; others no.
bool CheckDropObjPermission();
}
