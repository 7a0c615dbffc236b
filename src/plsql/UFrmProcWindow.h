#pragma once
// The program window: one stored program unit (function, procedure, package, type,
// trigger, Java source) in its editors, compiled into the database, with its errors.
//
// A package or type shows specification and body on two tabs (TabSheet1/TabSheet2),
// every other unit the first tab alone. Each tab holds an editor (SynMemo1/SynMemo2)
// above an error grid (DBGridErr1/DBGridErr2 over MT_Err1/MT_Err2, fields ATTRIBUTE,
// LINE, POSITION, TEXT) that is hidden while empty. A package or type has a code
// navigator left of each editor (UFrmProcWindow_CodeNavigator.cpp).
//
// The opener sets the identity fields and calls Init: the source comes from the
// database (GetSourceCodeFromDB; a trigger is rebuilt from ALL_TRIGGERS' DESCRIPTION,
// WHEN_CLAUSE and TRIGGER_BODY), the grids from its stored errors (ShowError12).
//
// Compiling (UFrmProcWindow_Compile.cpp): ExecuteSQL checks the protection level, sends
// the specification, then the body only when the specification compiled, each on the
// secondary session from a worker thread while the window waits in a local event loop.
// The worker holds DM->DopSessionLock() for its call (so the background object load and
// the logon dialog's Test never share the session with it), logs the session on again
// with the main session's parameters when it is down or logged on as another user, and
// sets the edition. A Break ends the wait for the lock as it ends the call, and reaches
// only this window's compile. ORA-24344 (the warning of a unit created with errors) and
// PLS- errors only fill the grids, the failing tab comes forward; any other failure is
// shown with the server's text. An unchanged specification whose LAST_DDL_TIME did not
// change since the window last saw it is not sent again (MustCompileSpecific). With the
// preference "Check for updates before compiling", a unit changed in the database since
// it was loaded goes through the three-way merge first (UFrmProcWindow_Merge.cpp).
//
// Script files (UFrmProcWindow_Files.cpp): a package or type file holds specification, a line
// "/" and body; with the preference "Separately" they are a specification file and a body file
// beside it, which the window watches as its second file. Session restore keeps the body as
// script2, the closed-window store the two-part text (SeparateStringTo2Tab splits it again).

#include <atomic>

#include "core/UObjectTypes.h"
#include "framework/UFrmMDIChildWithScript.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace dac { class TOraSQL; }
namespace grid { class TDBGridEh; }

// Whether an unchanged specification may be left out of a compile: the specification's
// LAST_DDL_TIME when the window last loaded or compiled the unit it names.
struct TNotFullCompile {
    bool Enabled = false;
    QString SpecDate;
    QString ObjOwner, ObjName, ObjType;
};

// The order of the code navigator's trees.
enum TCodeNavigatorSort { cnsNone = 0, cnsAsc = 1, cnsDesc = 2 };

class TFrmProcWindow : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmProcWindow(QWidget* owner = nullptr);
    ~TFrmProcWindow() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmProcWindow"); }
    // The unit it shows (none for a new or blank one).
    bool ShownObject(UObjectsOperations::TObjectIdentity& Identity) const override;

    // ---- components
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* PanelCodeNavigator;
    QWidget* PanelCodeNavigator2;
    QSplitter* Splitter1;
    QSplitter* Splitter2;
    editor::TSyntaxMemo* SynMemo1;
    editor::TSyntaxMemo* SynMemo2;
    grid::TDBGridEh* DBGridErr1;
    grid::TDBGridEh* DBGridErr2;
    db::TMemTableEh* MT_Err1;
    db::TMemTableEh* MT_Err2;
    db::TDataSource* DS_Err1;
    db::TDataSource* DS_Err2;
    QStatusBar* StatusBarSQLWindow;
    QLabel* PanelCaret;
    QLabel* PanelStatus;
    QMenu* PM_PCTabs;
    QAction* mRefreshSourceCode1;
    QAction* mAdddebuginformation1;
    dac::TOraSQL* OraSQLSrc;

    // ---- the unit's identity (set by the opener before Init)
    TObjectTypeIg FObjectType = igUnknown;
    QString FObjectTypeStr, FObjectType2Str;
    // A trigger's lines before its block in SynMemo1's text (its description and WHEN line).
    int FTriggerHeaderLines = 0;
    QString FObjectOwner, FObjectName, FObjectDBLink;
    bool bNewObject = false;
    bool bReadOnly = false;
    // The texts as last loaded from or compiled into the database.
    QString SourceCode1, SourceCode2;
    // The object images of the two tabs (-1 none).
    int TabImageIndex[2] = {-1, -1};
    int pOldLine1 = -99999, pOldLine2 = -99999;
    bool FTabNeedSave[2] = {false, false};
    // The 1-based line painted as the error line of each tab; -1 none.
    int pErrorLine1 = -1, pErrorLine2 = -1;

    // ---- compile state
    TNotFullCompile NotFullCompile;
    bool bFGMustCompileSpec = false;
    bool bFGMustCompileBody = false;
    bool bOKExec = false;

    // ---- opening (UFrmProcWindow.cpp)
    // (Re)loads the window for the unit its identity names: captions, source, errors.
    void Init();
    void InitCaptionInfo();
    void GetSourceCodeFromDB(QString& Spec, QString& Body);
    void CheckForJavaSource();
    editor::TSyntaxMemo* GetActiveSynMemo() override;
    // Ctrl+click on a routine: the specification's and the body's editors while both show.
    editor::TSyntaxMemo* GetOtherDeclarationSynMemo(editor::TSyntaxMemo* Editor) override;
    void ShowSynMemoPage(editor::TSyntaxMemo* Editor) override;
    void AddComment() override;
    void DelComment() override;
    void SetStatusBarStatus(const QString& Msg) override;
    void LoadPreferences() override;
    bool FormCloseQuery() override;
    // Whether the tab (0 specification, 1 body) has edits not yet saved; the window needs
    // saving while either has.
    bool TabNeedsSave(int Tab) const { return FTabNeedSave[Tab == 1 ? 1 : 0]; }

    // ---- script files (UFrmProcWindow_Files.cpp)
    // Loads a script file: the kind by its extension and CREATE header, a package or type of
    // two parts over both tabs (a separately saved specification with its body file), any
    // other text whole into the first tab. Nothing happens for a missing file; one that cannot
    // be read raises (naming it) before the window changes.
    void LoadFromFile(const QString& FileName) override;
    // Reloads the body tab from the separate body file (a last line "/" dropped).
    void LoadFromFile2(const QString& FileName);
    // Writes specification and body: one file (specification, "/" after a CREATE text, a blank
    // line, body), or with "Separately" a specification file and a body file beside it. A
    // CREATE text ends with "/"; trailing blanks go when the preference says so; the old files
    // are kept as backups. False when nothing was written (a failure is shown).
    bool SaveTextToFile(bool SaveAs) override;
    // Splits a two-part text at its first line "/" over the tabs; the body tab shows only
    // when lines follow it.
    void SeparateStringTo2Tab(const QString& Str);
    // The window's text in the two-part form: specification, "/", body (the body only when its
    // tab is shown and not empty).
    QString TwoPartText() const;
    // The file-kinds row (MT_FilesExtAndPaths ID) a unit kind is saved by; 1 for others.
    static int GetCodeForSave(TObjectTypeIg Kind);
    // The lines of a text (UTF-8) that are "/" once their trailing blanks go, counted up to 3.
    static int FuncCountOfSlesh(QByteArrayView Text);
    void ReloadWatchedFile(int FormSynMemoIndex, const QString& FileName) override;
    bool HasWatchedFile2() const override;
    QString WatchedEditorText(int FormSynMemoIndex) const override;
    // "Refresh Source Code from DB"; a unit no longer stored keeps the editors.
    void mRefreshSourceCode1Click();
    // The status panel's and caret panel's texts.
    QString StatusText() const;
    void ChangeSMSQLWinCaretPosition(editor::TSyntaxMemo* Memo);
    // Paints the tab's error line (1-based; -1 clears it).
    void SetErrorLine(editor::TSyntaxMemo* Memo, int Line);
    // Breakpoints: a gutter click at X pixels on Line (0-based) of an editor.
    void GutterClick(editor::TSyntaxMemo* Memo, int Line, int X);
    void ToggleBreakpoint(const QString& TypeText, const QString& Owner, const QString& Name, int Line,
                          editor::TSyntaxMemo* Memo);
    void PaintBreakpoints(editor::TSyntaxMemo* Memo);

    // ---- compiling (UFrmProcWindow_Compile.cpp)
    void ExecuteSQL() override;
    void BreakSQL() override;
    static bool CheckProgExecPermission();
    bool MustCompileSpecific();
    void RefreshNotFullCompile(bool OnlyWhenEnabled);
    // Background compiles (the preference) go to the secondary session from a worker
    // thread, others to the window's own session while the window waits.
    void ChooseSessionForExecute();
    // Sends the text of OraSQLSrc; empty on success, else the error (or warning) text.
    QString ExecuteScriptInThread(const QString& Text);
    // The text a compile sends: a last "/" alone on its line is dropped.
    static QString CompileText(const QString& Text);
    bool ExistSecondScript() const;
    void CompileWithDebug();
    void mAdddebuginformation1Click();
    void ShowError12();
    void ShowError1();
    bool HaveErrors() const;
    // A row of an error grid puts the caret on its place (PLS-00323 of the body: the specification).
    void JumpToError(grid::TDBGridEh* Grid);

    // ---- changes made by others (UFrmProcWindow_Merge.cpp)
    // Normalises a unit text for the changed-by-others comparison.
    static QString _PrepareString(const QString& S);
    enum TMergeNeed { mnNone, mnChangedInDB, mnShowChanges };
    // Whether a tab goes to the merge: its text as loaded, in the database now, and edited.
    static TMergeNeed MergeNeed(const QString& Loaded, const QString& InDB, const QString& Edited, bool ShowChanges);
    // Merges each tab with the database's text; false when the user chose not to compile.
    bool MergeCode();

    // ---- the code navigator (UFrmProcWindow_CodeNavigator.cpp)
    QSplitter* SplitterCN = nullptr;
    QSplitter* SplitterCN2 = nullptr;
    QTreeWidget* TVCodeNavigator = nullptr;
    QTreeWidget* TVCodeNavigator2 = nullptr;
    QLineEdit* ECodeNavigatorSearch = nullptr;
    QLineEdit* ECodeNavigatorSearch2 = nullptr;
    QToolButton* btnGetCodeNavigatorPopupMenu = nullptr;
    QToolButton* btnGetCodeNavigatorPopupMenu2 = nullptr;
    QMenu* PMCodeNavigator = nullptr;
    QMenu* PMCodeNav = nullptr;
    QTimer* TimerCompliteAnalyzeTab2 = nullptr;
    QTimer* TimerSetSynMemoFocus = nullptr;
    editor::TSyntaxMemo* pSynMemoForFocus = nullptr;
    TCodeNavigatorSort FCodeNavigatorSort = cnsNone;
    QString sCodeNavigatorString1, sCodeNavigatorString2;
    bool bHaveInvisbleNodesTab1 = false, bHaveInvisbleNodesTab2 = false;
    bool bMoveFromCodeNavigator = false;
    qint64 pLastAnalyzeUpdate1 = 0, pLastAnalyzeUpdate2 = 0;
    // Builds the tab's tree (Force), or checks its signature and builds it when it changed.
    void RefreshCodeNavigator(QWidget* Tab, bool Force);
    void SetCodeNavigatorSelectedItemsFromTextPos(QTreeWidget* Tree, int TextPos);
    // The node's declaration in its editor's text now; -1 none.
    int GetSelStartFromNode(const QTreeWidgetItem* Node) const;
    int GetSelEndFromNode(const QTreeWidgetItem* Node) const;
    void ApplyNavigatorFilter(QWidget* Tab);
    // Stores the sort, applies it to both trees and writes it to the settings file.
    void SetCodeNavigatorSort(TCodeNavigatorSort Value);
    void RefreshCodeNavigatorSort();
    static QString GetIniFileProcWindCodNav();
    static int ReadCodeNavigatorSort();
    void UpdateDeclarePosition(QTreeWidget* Tree);
    QTreeWidget* GetActiveCodeNavigator() const;
    bool GetActiveCodeNavigatorVisible() const override;
    void SetActiveCodeNavigatorVisible(bool Value) override;
    // A press on a node: the caret goes to its declaration (right button: the node menu).
    void CodeNavigatorClick(QTreeWidgetItem* Node, Qt::MouseButtons Buttons);
    // From the specification's subprogram to its definition in the body; false when none.
    bool CodeNavigatorDblClick();
    // Selects the current node's text in the editor; false without a node.
    bool CodeNavigatorSelect();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // F5 in an editor explains its selection or text, the unit's owner naming its constants.
    bool ExplainPlanKey(QObject* watched, QEvent* event);
    void BuildCodeNavigatorPanel(QWidget* Panel, int Index);
    void CreateCodeNavigatorMenus();
    void ConnectAnalysis(editor::TSyntaxMemo* Memo);
    void AnalysisCompleted(editor::TSyntaxMemo* Memo);
    void ShowCodeNavigators(bool Value);
    void CodeNavigatorCaretMoved(editor::TSyntaxMemo* Memo);
    void CodeNavigatorTabChanged();
    void CodeNavigatorHover(QTreeWidgetItem* Node);
    editor::TSyntaxMemo* NavigatorMemo(const QTreeWidgetItem* Node) const;
    QAction* FSortItems[2][3] = {};
    bool FCodeNavigatorUsed = false;
    QWidget* NewTab(QWidget*& Panel, QSplitter*& Splitter, editor::TSyntaxMemo*& Memo, grid::TDBGridEh*& Grid,
                    db::TMemTableEh*& Table, db::TDataSource*& Source, int Index);
    void ShowErrorGrids();
    void RunCompileText(editor::TSyntaxMemo* Memo, QWidget* Tab);
    bool MergeTab(editor::TSyntaxMemo* Memo, const QString& Loaded, const QString& InDB);
    QString SpecDateSQL() const;
    bool SpecDate(QString& Date);
    std::atomic<bool> FBreakRequested{false};
    bool FCompiling = false;
    bool FCompileInBackground = true;
};

namespace UFrmProcWindow {

// Registers the program window: "Change Window to", the route that opens units, and its
// row in session restore and the closed-window store.
void RegisterRoutes();
// A session's program window again: the kind and name from script1's CREATE header (read from
// the database when it can be), then both texts as they were kept.
void RestoreWindow(TFrmProcWindow* Window, const QString& Script1, const QString& Script2);
// Opens a stored unit, or re-activates the window already showing it: the window's kind is a
// package for a package member (with OpenFullObj, the whole package or type for a part), the
// caret goes to the member FuncName (procedure, function, or a constant of the specification),
// else with OpenFullObj to a body, then to Line (1-based, -1 none). The window.
TFrmProcWindow* OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                 const QString& FuncName, const QString& DBLink, bool NewObject, bool ReadOnly,
                                 int Line, bool OpenFullObj);

} // namespace UFrmProcWindow
