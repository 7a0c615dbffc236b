#pragma once
// The base of every object editor: the edited object's identity, the button bar (Apply,
// Refresh, Close, Query, SQL), the SQL mode that shows the generated script in an editable
// memo in place of the editor's form, Apply, and the reload and close questions.
//
// Loading: LoadData(bFirst) normalises the names and clears bLoadDataComplete; an editor loads
// either at once (then EndLoadData) or in the background through StartBackgroundLoad, whose
// work runs on a worker and whose completion runs on this thread. Every path of a load ends
// through one guard that sets bLoadDataComplete and wakes whoever waits (WaitForLoadData: a
// local event loop, no polling). A load that fails reports "Caught async exception " + the
// class + ":" + the message and still ends. Apply, SQL mode and close wait for the load; Refresh
// refuses while it runs. A command that comes while another waits or applies is refused.
//
// Apply runs the script statement by statement on the editor's session from a worker thread
// (TOraScript) while this thread waits in a local event loop; the worker touches nothing of the
// window. A failing statement stops the run: its lines are marked (background RGB 253, 223, 223)
// until the memo is edited, SQL mode is left or the next Apply starts, the server's message and
// the statement are shown once ErrorApplyScenario has run, and nothing is reloaded. A successful run
// clears bNewObject, reloads, leaves SQL mode, and refreshes the browser's folders of the kind
// when the object was new or the script creates or drops.

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>

#include "framework/UFrmMDIChildWithScript.h"

class QPushButton;
class QThreadPool;
class QToolBar;
class QToolButton;
namespace dac { class TOraQuery; class TOraScript; }

// A reading an editor's class starts with the object's names before the editor's window is made
// (UObjectEditors::RegisterEditorClass), so that the window's making and the reading overlap.
// The reading owns what it reads until the editor's first load takes it; dropped untaken, it
// ends on its own.
struct TEditorReadAhead {
    virtual ~TEditorReadAhead() = default;
};

class TFrmTemplateObjectEditor : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    // A window without owner is a hidden DDL generator: never shown, on the main session, built
    // without what only a shown window uses (the SQL tool bar, the memo's colouring, keys and
    // menus: tbarSQLCode and its actions stay nullptr). A descendant builds its form into the
    // layout (the button bar stays last), assigns UIObjectControl and then calls FormCreate,
    // which binds and connects the window as its class says (ConnectOnCreateFormTOE).
    explicit TFrmTemplateObjectEditor(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmTemplateObjectEditor() override;

    // ---- components
    QWidget* PanelButtons;
    QPushButton* bApply;
    QPushButton* bRefresh;
    QPushButton* bClose;
    QPushButton* bQuery;
    QPushButton* bSQLMode;
    QWidget* PanelSQL;
    QToolBar* tbarSQLCode = nullptr;
    QAction* tbSaveSQLCode = nullptr;
    QAction* tbSQLCodeToClipboard = nullptr;
    QAction* tbSQLCodeToCommandWindow = nullptr;
    editor::TSyntaxMemo* SMSQLWin;
    // What Apply runs: the script and the parameters an editor gives it (AfterSetGeneratedSQL),
    // whose output values stay readable after the run.
    dac::TOraScript* OraScript1;

    // ---- fields
    QString ObjectOwner, ObjectName, ObjectDBLink;
    // Owner and name without enclosing double quotes: the dictionary's spelling.
    QString ObjectOwnerLD, ObjectNameLD;
    TObjectTypeIg ft = igUnknown;
    bool bNewObject = false;
    bool bReanOnly = false;
    // What its class read ahead for the editor's first load (empty when nothing was).
    std::shared_ptr<TEditorReadAhead> ReadAhead;
    bool bSQLCodeMode = false;
    bool bLoadDataComplete = false;
    bool bUserRequestCloseWindow = false;
    // The editor's form; hidden in SQL mode. Every editor assigns it when it makes its form.
    QWidget* UIObjectControl = nullptr;
    int CurrentExecutingScriptIndex = -1;
    bool ErrorInScript = false;
    int ErrorInScriptStartLine = -1;
    int ErrorInScriptEndLine = -1;
    QString FullObjectName() const { return FFullObjectName; }

    // ---- the editor's hooks, in this order
    // Refuses generation by raising (UFunc::ShowError).
    virtual void CheckBeforeGenerateSQL() {}
    // Apply's statements are about to run: false sends nothing (an open transaction kept).
    virtual bool SettleBeforeApply() { return true; }
    // After the script component received the script, before its first statement runs.
    virtual void AfterSetGeneratedSQL() {}
    // Whether the form differs from the loaded object; editors leave their ALTER script in
    // SMSQLWin. The base clears the memo and answers false.
    virtual bool IsChangedForm();
    virtual void DisableFormControls() {}
    virtual void EnableFormControls() {}
    // After Apply stopped on a failing statement, before its message shows.
    virtual void ErrorApplyScenario() {}
    // Turns each statement the memo shows into the one sent (a password the memo masks). Taken on
    // this thread when Apply starts and run on Apply's worker: it may read only what it captured.
    // Empty: statements go as shown.
    using TSendFilter = std::function<QString(const QString& Shown)>;
    virtual TSendFilter SendFilter() { return {}; }
    // Writes the object's script into SMSQLWin; the base clears it.
    virtual void GenerateSQL();
    // Loads the object (bFirst: the first load). Editors call the base first, then load and end
    // with EndLoadData or StartBackgroundLoad.
    virtual void LoadData(bool bFirst);

    // Turns to the page and row a hint names ("COLUMN_SALARY", "CONSTRAINT_PK_EMP"...): the
    // table editor's; nothing in the base.
    virtual void LocateOpenObject(const QString& /*Hint*/) {}

    // ---- inherited operations
    void LoadPreferences() override;
    editor::TSyntaxMemo* GetActiveSynMemo() override;
    // An editor never offers to save its script when closed.
    void CheckForSave() override {}
    bool FormCloseQuery() override;
    bool ShownObject(UObjectsOperations::TObjectIdentity& Identity) const override;
    // How the window connects: none without owner and for the editors that work on the main
    // session (sequences, directories, libraries, database links, materialized views and logs).
    TCreateFormTypeConnect ConnectOnCreateFormTOE() const;
    TCreateFormTypeConnect ConnectOnCreateForm() const override;

    // ---- operations
    void InitFullObjectName();
    void SetReadOnlyProps();
    void GenerateSQL2();
    bool DataOnFormIsChanged();
    // Waits in a local event loop until the load has ended; false when refused (another
    // command already waits or applies).
    bool WaitForLoadData();
    // Posts every memory table of the window that is being edited.
    void PostMemTables();

    // ---- handlers
    void FormShow();
    void FormResize();
    void SMSQLWinChange();
    void bApplyClick();
    void bRefreshClick();
    void bCloseClick();
    void bQueryClick();
    void bSQLModeClick();
    void tbSaveSQLCodeClick();
    void tbSQLCodeToClipboardClick();
    void tbSQLCodeToCommandWindowClick();
    // A statement of Apply failed: the index Apply runs, its lines marked, the message shown.
    void OraScript1Error(const QString& Message, const QString& StatementText);

    // The session the editor works on: its window's, the main session for a hidden editor.
    dac::TOraSession* EditorSession() const;
    // Whether Apply's last run stopped on a failure (for callers that apply and go on).
    bool ApplySucceeded() const { return FApplyOK; }
    // Whether GenerateSQL is writing what Apply runs (not what SQL mode or a DDL request shows).
    bool GeneratingForApply() const { return FForApply; }

signals:
    // The load has ended, errors included.
    void LoadDataEnded();

protected:
    // Puts the editor's form above the button bar and makes it UIObjectControl.
    void SetUIObjectControl(QWidget* Form);
    // Ends the load now (a new object, or an editor that loads on this thread).
    void EndLoadData();
    // Runs the statements on the editor's session from a worker while this thread waits in a
    // local event loop; the first failure's message, or empty.
    QString RunOnSession(const QString& Text);
    // Runs Work on a worker (it may use only what the editor does not touch meanwhile: its
    // queries on the editor's session), then Done here; either may raise, which is reported.
    // The worker is a thread of Pool, else of the application's pool.
    void StartBackgroundLoad(std::function<void()> Work, std::function<void()> Done, QThreadPool* Pool = nullptr);
    // A load whose worker hands steps to this thread: Invoke(Step) runs Step here while the
    // worker waits (a page filled as soon as its rows are read). Invoke raises Step's error, and
    // EAbort when the load was replaced or ended or the editor is going, so the worker stops.
    // Overlapped, Invoke returns once Step is handed over, so the worker reads on while this
    // thread fills (the steps run in the order handed): the worker leaves alone what a step uses
    // (a query a step reads is not used again), and a later Invoke raises the error of a step
    // that has run; Invoke with an empty Step waits for every step handed, raising as well. An
    // overlapped Invoke may also be called from a thread the worker waits for before it ends.
    using TInvoke = std::function<void(const std::function<void()>& Step)>;
    void StartSteppedLoad(std::function<void(const TInvoke& Invoke)> Work, std::function<void()> Done, bool Overlap = false,
                          QThreadPool* Pool = nullptr);
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // The window's session logs on in the background once the load has ended, or as soon as
    // something asks EditorSession for it: its logon does not compete with the load. Set by an
    // editor whose window logs on in the background, in place of the logon at its creation.
    bool FLogonAfterLoad = false;
    void StartLogonAfterLoad();

private:
    void MakeSQLToolBar();
    void LeaveSQLMode();
    void PaintErrorLines();
    bool RunApply();
    QString FFullObjectName;
    // A command is waiting for the load or applying: others are refused.
    bool FBusy = false;
    bool FApplyOK = false;
    bool FForApply = false;
    // Apply's failure message, shown after ErrorApplyScenario.
    bool FDeferErrorMessage = false;
    QString FDeferredErrorMessage;
    // Changes with each load started or ended: a stepped load's steps run only for their own.
    int FLoadGeneration = 0;
    struct TStepGate;
    std::shared_ptr<TStepGate> FStepGate;
    struct TLoadTask;
    std::shared_ptr<TLoadTask> FLoad;
    // The last load started (running or ended).
    QFuture<void> FPrevious;
};
