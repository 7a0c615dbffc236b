#pragma once
// The base of the document windows in the main window's MDI area: the window's own
// database session chosen by the session mode, its execution and saving state mirrored
// on the main window's actions, its panel in the window list, its close questions and
// the small SQL routines every window offers on its session.

#include <memory>

#include <QFuture>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include "platform/dac/OraSession.h"

class QKeyEvent;
class QLabel;
class QStatusBar;
class QTimer;
class TColorfulPanelIg;
class TCompletionList;

namespace dac {
class TOraQuery;
class TOraScript;
}
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace editor {
class TSyntaxMemo;
}
namespace UCacheCA {
struct TCandidateRow;
}

// A document window's execution status, shown by its indicators.
enum TExecutingTypes { etNoExecute, etExecuting };
// How a new window connects its session.
enum TCreateFormTypeConnect { cftNone, cftImmediately, cftInSecondThread };
// The SQL trace state of a window's session.
struct TTraceInfo {
    bool StateTraceOn = false;
    QString TraceFileName;
};

// What a background connect hands to its completion on the main thread.
struct TFrmMDIChildConnectState {
    QString Error;
    bool Failed = false;
    // The window's own session when the window was closed while the connect ran:
    // the completion frees it.
    dac::TOraSession* Orphan = nullptr;
    // The program ended before the completion ran: it does nothing.
    bool Abandoned = false;
};

class TFrmMDIChild : public QWidget {
    Q_OBJECT
public:
    // A window with an owner is a document window; without one it is a hidden
    // worker that gets no list panel and connects nothing. Descendants set their
    // caption prefixes and then call FormCreate.
    explicit TFrmMDIChild(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmMDIChild() override;

    // The class name the connect rule looks up; descendants are found by their
    // meta-object name.
    virtual QString WindowClassName() const;

    // ---- components
    dac::TOraSession* OraSessionMdiChild;
    dac::TOraQuery* OraQuery1;
    dac::TOraQuery* OraQueryAsync;
    dac::TOraScript* OraScriptMDIChild;
    // The completion list's rows and the list (UFrmMDIChild_CodeAssistant.cpp).
    db::TMemTableEh* MT_PopupData;
    db::TDataSource* DS_PopupData;
    TCompletionList* PanelDropDownList;
    QTimer* TimerDropDown;
    QTimer* TimerSQLExecute;

    // ---- state
    // False only while a background connect of the window's session runs.
    bool FSessionConnected = true;
    bool FCanCommitRollback = false;
    // An execution of the window is running and can be broken.
    bool FCanBreak = false;
    bool FCanExecute = false;
    bool FNeedSave = false;
    bool FNeedCompile = false;
    int FCodeAssistentCallPosition = 0;
    QPointer<QFrame> pPanelWindow;
    QLabel* pLWindow = nullptr;
    QString StrPanelWindowID;
    QString FPanelCaptionFull, FPanelCaptionShort;
    TColorfulPanelIg* PanelStatusbarExecutionIndicator = nullptr;
    editor::TSyntaxMemo* FCurrentSynMemo = nullptr;
    QString sWindowCaptionFull, sWindowCaptionShort;
    QString ConnectSctring;
    int InsideTimerTimeSec = 0;
    int FPanelColor = -1;
    // The session the window works on.
    dac::TOraSession* OraSession1 = nullptr;
    int CurrentSID = 0;
    bool FetchAllRecordsStarted = false;
    bool FetchAllRecordsContinue = false;
    TExecutingTypes ExecuteStatus = etNoExecute;
    TTraceInfo TraceInfo;
    // Whether closing the window asks its own questions; the exit switches it off
    // once it has decided.
    bool HasCloseQuery = true;
    // The window has been closed and is about to go (it no longer counts as open).
    bool Closing = false;

    // ---- the window's operations
    // Runs an operation (ExecuteSQL ...) as the main window's commands do: while it runs, the
    // window is not freed under it (RunDepth > 0; RunCommandEnded when the last one returns).
    void RunCommand(void (TFrmMDIChild::*Command)());
    int RunDepth() const { return FRunDepth; }
    virtual void ExecuteSQL();
    virtual void ExecuteNonStop();
    virtual void ExecuteCurrentSQL();
    // Stops the running execution.
    virtual void BreakSQL();
    virtual void PrintPage();
    // Whether PrintPage prints (the main window's Print is offered only then).
    virtual bool CanPrint() const { return false; }
    virtual void LoadPreferences();
    virtual void SetStatusBarStatus(const QString& text);
    virtual void SetStatusBarTimer(double seconds);

    // ---- state setters (each does nothing when the value does not change)
    void SetCanExecute(bool Value);
    void SetCanBreak(bool Value);
    void SetCanCommitRollback(bool Value);
    // Commit and Rollback are offered: a transaction is open and no call of the window
    // runs (a running call holds the session).
    bool CanEndTransaction() const;
    void SetNeedSave(bool Value);
    void SetNeedCompile(bool Value);
    void SetExecutonStatus(TExecutingTypes Value);
    bool CanExecuteNonStopCurSQL() const;
    void StartFetchAllRecords();
    void SetCurrentSynMemo(editor::TSyntaxMemo* Editor);
    // Puts the editor's bookmark Number (0..9) at a character position: gutter image
    // 29 + Number, hint "Bookmark " + Number (UFrmMDIChildWithScript_Navigation.cpp).
    static void SynMemoSetBookmark(editor::TSyntaxMemo* Editor, int Number, int CharPos);

    // ---- the code assistant (UFrmMDIChild_CodeAssistant.cpp): trigger keys (".", "@", "%")
    // open the list after TimerDropDown's delay when the caret stayed; Ctrl+Space and F6 at
    // once. The candidates (UFrmMDIChild_Candidates.cpp) come from the code-assistant cache or
    // the dictionary, by what the word before the caret names.
    // A key of an editor of the window, before the editor; true when consumed.
    bool CodeAssistantKeyDown(QKeyEvent* Key, editor::TSyntaxMemo* Editor);
    void CodeAssistantKeyUp(QKeyEvent* Key);
    void TimerDropDownTimer();
    void GetAutoCompleteList();
    void LoadAutoCompletePopupData();
    // The code templates alone, narrowed by the word before the caret (the editor's Ctrl+J).
    void GetCodeTemplatesList();
    void LoadCodeTemplatesPopupData();
    // Whether the cache has the entry of (owner, name, extra, kind); its rows are added to Rows.
    bool LoadCodeAssistentDataFromCache(const QString& Owner, const QString& Name, const QString& Extra, int Kind,
                                        QList<UCacheCA::TCandidateRow>& Rows);
    void AddUsersToPopupData(QList<UCacheCA::TCandidateRow>& Rows);
    // The declarations of the editor's text, inserted in front of row At (0-based).
    void AddCodeVariables(editor::TSyntaxMemo* Editor, QList<UCacheCA::TCandidateRow>& Rows, int At);

    // ---- indicators and list panel
    void CreateStatusbarExecutionIndicator(QStatusBar* StatusBar);
    TColorfulPanelIg* GetPointerToPPanelSbExecIndicator() const;
    int GetPanelIndex() const;
    void UpdatePanelWindowProperty();

    // ---- captions
    void SetPanelCaption(const QString& ANewCaption, bool AFileName);
    void SetPanelCaptionAbsolute(const QString& ANewCaption);
    void ResetPanelCaption(bool AUpdateAppersand);
    QString GetTitleSID() const;
    QString GetWindowPanelCaptionSID() const;
    // The list text of a caption: one line, cut at 114 and shown as 110 + " ...".
    static QString PanelCaptionText(const QString& ANewCaption);

    // ---- sessions
    // The session the window works on by the session mode; a window with sessions of its own
    // answers its own.
    virtual dac::TOraSession* GetSessionLincWithConnectionsModeParam();
    void SetConnectionsModeParams();
    // Binds the window's data components to its session (the background query keeps its own).
    virtual void SetSession();
    // How the window connects its session: by the connect rule of its class; object editors
    // answer for themselves.
    virtual TCreateFormTypeConnect ConnectOnCreateForm() const;
    // Whether the window has an owner (a document window, not a hidden worker).
    bool HasOwner() const { return FOwner != nullptr; }
    void RunSecondThreadSessionConnect();
    // Connects the window's session after a logon (the reconnect walk of the
    // main window): immediately, or in the background for windows that connect
    // that way; nothing for windows that connect no session of their own.
    void ConnectWindowSession();
    // Whether a background connect of the window is still running.
    bool SessionConnectRunning() const;
    // At the program's end: waits for the background connects still running and frees the
    // sessions of windows closed meanwhile.
    static void FinishBackgroundConnects();
    void OraSessionMdiChildAfterConnect();
    void OraSessionMdiChildAfterDisconnect();
    void OraSessionMdiChildConnectionLost(dac::TOraSession* Sender, QObject* Component,
                                          dac::TConnLostCause ConnLostCause,
                                          dac::TRetryMode& RetryMode);
    void AfterConnectMDIChild();
    void PaintSID();
    void InitSID(dac::TOraSession* Session);

    // ---- SQL routines on the window's session
    void ExecuteSQLCommand(const QString& Command, dac::TOraSession* Session = nullptr);
    QString SelectSQLText(const QString& SQL);
    QString SelectSQLText(const QString& SQL, const QStringList& Names, const QVariantList& Values,
                          dac::TOraSession* Session = nullptr, dac::TOraQuery* Query = nullptr);
    QString SelectSQLTextFull(const QString& SQL, const QStringList& Names, const QVariantList& Values,
                              const QString& Separator, dac::TOraQuery* Query = nullptr);
    void GetErrors(db::TMemTableEh* Table, editor::TSyntaxMemo* Editor, const QString& ObjType,
                   const QString& Owner, const QString& Name, dac::TOraSession* Session = nullptr);
    QString GetObjectScriptText(const QString& ObjType, const QString& Owner, const QString& Name,
                                const QString& DBLink);
    // The zero-based line of the first "declare" or "begin" keyword after the
    // first character of a trigger's text; 0 when there is none.
    static int TriggerLineShift(editor::TSyntaxMemo* Editor);

    // ---- events
    void FormCreate();
    // A window made with FPlaceLater set stays out of the main window, hidden and without its
    // list panel, until this places it there as FormCreate places any other (so its content
    // can be made while what it shows is still being read). Deleting it before is its maker's.
    void PlaceInMainWindow();
    // The window became the active document window: the main window's commands follow it.
    virtual void FormActivate();
    // The window's own close question; false keeps it open.
    virtual bool FormCloseQuery();
    virtual void FormClose();
    void TimerSQLExecuteTimer();
    bool CloseSessionWhenCloseWindow();
    // What closing the window, or ending or switching the logon, does with an
    // open transaction of its session (the window's flag or the server's
    // answer): the preference "Logoff with open transaction" commits, rolls
    // back, or asks "Commit transaction of <caption>?". False when the user
    // cancels or the commit or rollback fails (shown); a dead connection has
    // nothing left to keep (a notice when the window knew of a transaction).
    bool ResolveOpenTransaction();

protected:
    // Set by a descendant before FormCreate: see PlaceInMainWindow.
    bool FPlaceLater = false;
    void closeEvent(QCloseEvent* e) override;
    // A click on the window itself hides the completion list.
    void mousePressEvent(QMouseEvent* e) override;

signals:
    // A background connect of the window's session has ended (also on failure).
    void SessionConnectEnded();
    // The outermost RunCommand has returned.
    void RunCommandEnded();

private:
    bool IsActiveChild() const;
    // FormCreate's two steps into the main window: the document sub-window, shown (maximized
    // when it is the only one), and the window list's panel.
    void AddSubWindow();
    void AddWindowPanel();
    void SetupSessionHandlers();
    void WaitForSessionConnect(int limitMs);

    QObject* FOwner = nullptr;
    QFuture<void> FConnectTask;
    std::shared_ptr<TFrmMDIChildConnectState> FConnectState;
    bool FWaitingForSession = false;
    bool FCreated = false;
    int FRunDepth = 0;
};

namespace UFrmMDIChild {
// The connect rule of a window class by its name (windows with an owner).
TCreateFormTypeConnect ConnectRuleOfClass(const QString& ClassName);
// Ends the open transaction of a connected session as the preference "Logoff
// with open transaction" says: commit, roll back, or ask "Commit transaction of
// <Caption>?" (Yes commits, No rolls back). The server is asked whether a
// transaction is open unless KnownOpen says so. False on Cancel or when the
// commit or rollback fails (shown); the transaction is then kept.
bool SettleOpenTransaction(dac::TOraSession* Session, bool KnownOpen, const QString& Caption);
}
