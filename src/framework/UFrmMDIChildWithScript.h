#pragma once
// The base of the document windows whose main content is a script text: the editors'
// shared behaviour (events, keys, styles, zoom, menus, drag and drop), comments, the
// DBMS_OUTPUT reading, the transaction check and the change into another kind of window.
//
// InitSynMemoEvents sets up each main editor: styles (the data module's UserStyles, the
// error marks among them), the search mark, the editor signals, the user's key map through
// an editor::TKeyDispatcher per editor and the window's own keys before it as an event
// filter (Alt+0 and Ctrl+Alt+numpad plus/minus zoom 5..32 points while CBUIEditorScrollText;
// Ctrl+numpad minus toggles line comments), the gutter menu and PMForText, and drops of the
// object tree's drag type (UObjectsOperations::ObjectTreeDragType, handed to the
// PopupDropMenu route). Its step 7, InitSynMemoCoding, puts the preferences' coding and
// line breaks on the editor. The seven virtual operations do the least in the base where a
// kind's files come later.
//
// Saving (UFrmMDIChildWithScript_Files.cpp): SaveTextToFile asks for a name by the file kind
// (the "sql" row when the table lacks it), asks before replacing, before switching an ANSI
// text that does not fit to UTF-8 and before saving replaced bytes, keeps the backup
// (UMDIChildClassesCustom_Backup.h: none when it would be the file itself; a failed folder
// or copy is said and the save goes on), writes (a failure is said, answers false, keeps
// the old file), then sets the captions, AddReOpenFile and a fresh file snapshot.
//
// DBMS_OUTPUT: the block Q_DBMS_Output reads five lines per get_lines, each whole and
// followed by a line feed, into one CLOB until the buffer is empty or the CLOB holds
// DBMSOutputCallBytes (counted as bytes, so a 32767-byte or multi-byte line is never cut).

#include <functional>
#include <memory>

#include <QPen>
#include <QPoint>

#include "core/UFileNotificationSimple.h"
#include "core/UObjectTypes.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmMDIChild.h"
#include "platform/editor/SyntaxMemo.h"

class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWheelEvent;
namespace dac { class TOraSQL; }
namespace editor {
class TKeyDispatcher;
class TSyntaxMemo;
}

class TFrmMDIChildWithScript : public TFrmMDIChild, public TFileInfoOwner, public UObjectsOperations::TObjectWindow {
    Q_OBJECT
public:
    // Whether the window makes its editors' menus: one that is never shown (a hidden script
    // generator) has no use for them and leaves PopupMenuGutter and PMForText empty.
    enum class TMenus { Made, None };
    explicit TFrmMDIChildWithScript(QWidget* owner = nullptr, TMenus Menus = TMenus::Made);
    ~TFrmMDIChildWithScript() override;

    // The object the window shows (object editors and program windows); none in the base.
    bool ShownObject(UObjectsOperations::TObjectIdentity&) const override { return false; }

    // ---- fields
    // The database object of the word at the caret when the editor's menu opened.
    QString FSelectedObjectOwner, FSelectedObjectName, FSelectedObjectProcFunc, FSelectedObjectDBLink,
        FSelectedObjectTypeStr;
    TObjectTypeIg FSelectedObjectType = igUnknown;
    QString FSelectedObjectOwnerSynonym, FSelectedObjectNameSynonym, FSelectedObjectDBLinkSynonym;
    // The main window's comment buttons are enabled for this window.
    bool FCanAddDelComments = false;
    // The token shown as a link under Ctrl+mouse (-1 none), an extra highlighted
    // range ((-1, -1) none), the highlighted variable (empty none).
    int FHltToken = -1;
    QPoint FHltTokenPoint{-1, -1};
    QString FHightLightVariable;

    // ---- virtual operations, in this order
    // The window's active editor, which the main window's editing commands act on.
    // Windows with several editors answer the one in use; by default the editor that
    // has the focus, else the window's first editor; nullptr when none.
    virtual editor::TSyntaxMemo* GetActiveSynMemo();
    // Comments the active editor's selection: a block comment by the preference
    // "multiple lines /* */", else line comments.
    virtual void AddComment();
    // Removes the comment the selection carries: a block comment (or the one around the
    // caret), else line comments.
    virtual void DelComment();
    // Asks "Save changes?" when the text needs saving (not for an untitled window
    // holding only blanks); Cancel or a failed save ends the current action with the
    // silent abort.
    virtual void CheckForSave();
    // Loads a script file into the window; nothing in the base.
    virtual void LoadFromFile(const QString& FileName);
    // Writes the active editor's text to the window's file, asking for a name first
    // when there is none or SaveAs; keeps the old version as a backup. True when written.
    virtual bool SaveTextToFile(bool SaveAs);
    // The file kind (MT_FilesExtAndPaths ID) the save dialog proposes (1: SQL scripts).
    virtual int GetSaveTextToFileFormatID();
    // The save dialog set up for the file kind (MT_FilesExtAndPaths ID; "sql" when the table
    // lacks it), then the question before replacing a file; false when cancelled or refused.
    static bool ChooseSaveFileName(int KindID, const QString& Current, QString& Chosen);
    // The editors whose texts the file holds, in order (the first gives the coding and
    // line breaks; a second follows after a line "/"): the active editor in the base.
    virtual QList<editor::TSyntaxMemo*> SavedSynMemos();
    // Before a save of these editors' texts in the first one's coding: an ANSI text holding a
    // character ANSI lacks becomes UTF-8 when the user says so, and text read from bytes that
    // were none is saved only when the user says so. More: text written beside them in the same
    // coding. False: nothing is to be written.
    bool ConfirmTextCoding(const QList<editor::TSyntaxMemo*>& Memos, const QString& More = QString());
    // The editor menu's "Show Code Navigator": whether the active editor's code navigator
    // shows, and showing or hiding it (no navigator in the base).
    virtual bool GetActiveCodeNavigatorVisible() const { return false; }
    virtual void SetActiveCodeNavigatorVisible(bool) {}

    // ---- the window's file (UFrmMDIChildWithScript_Files.cpp)
    // The file the window is bound to (FileInfo->FFileName, empty: none) and its change watch.
    TFileInfo* FileInfo = nullptr;
    // The editors' loader check: with detection on, a file without byte-order mark
    // whose whole text is UTF-8 holding a character of several bytes is UTF-8.
    void CheckTextCoding(editor::TSyntaxMemo* Sender, QByteArrayView Bytes, editor::TTextCoding& Coding);
    // The file watcher asks: reload, unsaved text, the text to compare.
    void ReloadWatchedFile(int FormSynMemoIndex, const QString& FileName) override;
    bool HasUnsavedText() const override { return FNeedSave; }
    QString WatchedEditorText(int FormSynMemoIndex) const override;
    // The file the window's text belongs to; empty while it has none.
    virtual QString ScriptFileName() const;
    // Coding and line breaks of an editor from the preferences, and its loader's check.
    void InitSynMemoCoding(editor::TSyntaxMemo* Editor);

    // ---- components
    // The block that reads the session's DBMS_OUTPUT lines.
    dac::TOraSQL* Q_DBMS_Output;
    static const QString DBMSOutputBlock;
    // A call of the block stops taking lines once it holds this many bytes.
    static constexpr int DBMSOutputCallBytes = 262144;
    // The gutter's menu and the editors' context menu.
    QMenu* PopupMenuGutter = nullptr;
    QMenu* PMForText = nullptr;
    QMenu* ChangeWindowToMDIChild1 = nullptr;

    // ---- events
    void FormActivate() override;
    // The inherited question; a window that may close hands its script to the
    // closed-window store when the preference says so.
    bool FormCloseQuery() override;
    void SetCanAddDelComments(bool Value);
    // The window's keys, before an editor's own: zoom and the line-comment toggle, on
    // the editor that has the key (nullptr: the focused one). True when the key was used.
    bool FormKeyDown(QKeyEvent* Key, editor::TSyntaxMemo* Editor = nullptr);
    // Keys the completion list takes before shortcuts of other windows do.
    bool CodeAssistantKey(const QKeyEvent* Key) const;

    // Prepares an editor of the window: with SetAnalyzer the shared analyzer and
    // styles; the editor events, the user's editor keys, the gutter and text menus.
    void InitSynMemoEvents(editor::TSyntaxMemo* Editor, bool SetAnalyzer);
    // The mouse-wheel zoom of an editor.
    void InitSynMemoEventsMouseWheel(editor::TSyntaxMemo* Editor);
    // The editor's context menu becomes PMForText (the gutter keeps PopupMenuGutter).
    void SetTextPopupMenu(editor::TSyntaxMemo* Editor);
    // The key dispatcher the window gave an editor; nullptr when none.
    editor::TKeyDispatcher* KeyDispatcherOf(editor::TSyntaxMemo* Editor) const;

    // ---- editor events
    void SMSQLWinEnter(editor::TSyntaxMemo* Editor);
    void SMSQLWinSelectionChanged(editor::TSyntaxMemo* Editor);
    void SMSQLWinCaretPosChanged(editor::TSyntaxMemo* Editor);
    void SMSQLWinMouseDown(editor::TSyntaxMemo* Editor, QMouseEvent* Event);
    void SMSQLWinMouseMove(editor::TSyntaxMemo* Editor, QMouseEvent* Event);
    void SMSQLWinMouseEnter(editor::TSyntaxMemo* Editor);
    void SMSQLWinMouseLeave(editor::TSyntaxMemo* Editor);
    void SMSQLWinExecuteCommand(editor::TSyntaxMemo* Editor, int Command, bool& Handled);
    void SMSQLWinMouseWheel(editor::TSyntaxMemo* Editor, QWheelEvent* Event, bool& Handled);
    // Takes drags of the object tree only, and drops them through its drop menu.
    void SMSQLWinDragOver(editor::TSyntaxMemo* Editor, QDragMoveEvent* Event, bool& Accept);
    void SMSQLWinDragDrop(editor::TSyntaxMemo* Editor, QDropEvent* Event, bool& Handled);

    // ---- zoom (only while the preference "CBUIEditorScrollText" is on): the font
    // of the editor (nullptr: the focused one) one point larger up to 32, smaller
    // down to 5, or back to the preferences' editor font.
    void ZoomIncrease(editor::TSyntaxMemo* Editor = nullptr);
    void ZoomDecrease(editor::TSyntaxMemo* Editor = nullptr);
    void ZoomReset(editor::TSyntaxMemo* Editor = nullptr);

    // ---- gutter menu: "Clear Line Status" clears the marks of the editor it opened on
    void PopupMenuGutterPopup();
    void pmgClearLineStatus1Click();

    // ---- navigation, marks, bookmarks and the Zoom submenu (UFrmMDIChildWithScript_Navigation.cpp,
    // whose head tells how each works)
    void SetHltToken(int Index);
    void SetHltTokenPoint(const QPoint& Range);
    void UpdateHightLightVariable(editor::TSyntaxMemo* Editor);
    void UpdateSyncEditingCount(editor::TSyntaxMemo* Editor);
    // The hint of a token the mouse rests on (empty: none); a window may show its own later.
    virtual QString SMSQLWinGetTokenHint(editor::TSyntaxMemo* Editor, int TokenIndex);
    QPen SMSQLWinBeforeDrawStaple(int Level) const;
    void SMSQLWinGetGutterImage(editor::TSyntaxMemo* Editor);
    void SyncEditClick(QObject* Sender);
    // The editor of another page that may declare a routine clicked in Editor (a program
    // window's specification or body); nullptr when none. ShowSynMemoPage brings its page up.
    virtual editor::TSyntaxMemo* GetOtherDeclarationSynMemo(editor::TSyntaxMemo* Editor);
    virtual void ShowSynMemoPage(editor::TSyntaxMemo* Editor);
    // Bookmark Number's place in the editor (character position); -1 when it is not set.
    static int BookmarkCharPos(editor::TSyntaxMemo* Editor, int Number);
    void SetBookmark(QMenu* Menu);
    void DeleteBookmark(QMenu* Menu);
    void DeleteAllBookmarks();
    void InitGotoBookmark(QMenu* MenuItem);
    void pmgSetBookmark1Click() { SetBookmark(PopupMenuGutter); }
    void pmgDeleteBookmark1Click() { DeleteBookmark(PopupMenuGutter); }
    void pmgDeleteAllBookmarks1Click() { DeleteAllBookmarks(); }
    void BookmarksMDIChild1Click();
    void SetBookmarkMDIChild1Click() { SetBookmark(PMForText); }
    void DeleteBookmarkMDIChild1Click() { DeleteBookmark(PMForText); }
    void DeleteAllBookmarksMDIChild1Click() { DeleteAllBookmarks(); }
    void ZoomMDIChild1Click();
    void ZoomIncreaseMDIChild1Click() { ZoomIncrease(MenuSynMemo()); }
    void ZoomDecreaseMDIChild1Click() { ZoomDecrease(MenuSynMemo()); }
    void ZoomResetTo100MDIChild1Click() { ZoomReset(MenuSynMemo()); }

    // Moves the text into a new window of another script-window kind (by class name)
    // and closes this one; the new window needs saving when this one did. Refused
    // while the window executes. The new window; nullptr when nothing changed.
    TFrmMDIChildWithScript* ChangeWindowTo(const QString& WindowClass);
    // Fills the "Change Window to" submenu: the built kinds but the window's own.
    void ChangeWindowToMDIChild1Popup();

    // Appends the DBMS_OUTPUT lines the window's session buffered to the editor, each
    // line whole and once, one editor update per call of the block; an error is shown
    // (no abort), ends the reading and leaves the lines read so far.
    void LoadDBMS_Output_ToSynMemo(editor::TSyntaxMemo* Editor);
    // The reading itself, on whichever thread holds the block: each call's lines (without the
    // last line feed) go to Take. Returns the error that ended the reading; empty when none.
    static QString ReadDBMS_Output(dac::TOraSQL* Block, const std::function<void(const QString&)>& Take);

    // ---- the editors' object menu (UFrmMDIChildWithScript_ObjectMenu.cpp)
    // Prepares PMForText for the editor it opens on: the object of the word at the caret
    // (the FSelectedObject* fields) and the items that apply to it.
    void PMForTextPopup();
    // "Select query" applies: the click lies in the editor's selection, whose first word
    // after leading comments is SELECT or WITH.
    bool SelectSelected(editor::TSyntaxMemo* Editor) const;
    // The selected object's DDL to "Clipboard", "File", "Command Window", "SQL Window" or
    // "Temp File".
    void GetAndOpenDDLText(const QString& Target);
    // Recompiles the selected unit with debug information: Part igUnknown the whole unit,
    // igPackage_Header or igPackage_Body that part.
    void AddDebugInfo(TObjectTypeIg Part);

    // The editor menu's debugger items, on the word at the caret of the active editor: whether
    // it is a variable of a paused run (the items show only then), and the three items.
    virtual bool IsVariableFromCursor() { return false; }
    virtual void AddVariableFromCursor() {}
    virtual void RemoveVariableFromCursor() {}
    virtual void SetVariableFromCursor() {}

    // Whether the connection's protection level lets the SQL and test windows execute (asks at
    // level 2).
    static bool CheckSQLTestWndExecPermission();

    // Whether the window's session has an open local transaction (asked of the server).
    bool GetLocalTransactionNeedCommit();
    // The commit/rollback flag after a successful statement of that kind and text.
    bool UpdateCanCommitRollbackForCmd(int Kind, const QString& Text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Where the mouse rested for the last token hint (global coordinates).
    QPoint FTokenHintAt;

private:
    // The program becoming active again with this window active checks its file too.
    void WatchApplicationActivation();
    void CreateEditorMenus();
    editor::TSyntaxMemo* FocusedSynMemo() const;
    // The editor a menu opened on, and where (viewport coordinates).
    editor::TSyntaxMemo* FMenuSynMemo = nullptr;
    // Where in it the mouse asked for the menu; (-1, -1) when not by the mouse.
    QPoint FMenuClickPos{-1, -1};
    // The object items of PMForText and their commands.
    struct TObjectMenuItems;
    std::shared_ptr<TObjectMenuItems> FObjectMenu;
    void CreateObjectMenuItems();
    void DropSelectedObject(bool Purge, bool Synonym);
    void TruncateSelectedObject(bool Cascade);
    void RunObjectCommand(const QString& Verb, const QString& Done);
    void SelectQueryMDIChild1Click();
    void PastefromHostMDIChild1Click();
    editor::TSyntaxMemo* MenuSynMemo() const { return FMenuSynMemo ? FMenuSynMemo : FCurrentSynMemo; }
    // Navigation (UFrmMDIChildWithScript_Navigation.cpp): the editor's part and the menus' items.
    void InitSynMemoNavigation(editor::TSyntaxMemo* Editor);
    // The bookmark and sync-range pictures of an editor made by InitSynMemoNavigation, defined
    // before its first such marker (a document moved in may bring some).
    static void DefineNavigationMarkers(editor::TSyntaxMemo* Editor);
    void CreateNavigationMenus();
    void UpdateNavigationMarks(editor::TSyntaxMemo* Editor);
    void JumpToDeclaration(editor::TSyntaxMemo* Editor, int Position);
    bool JumpToRoutine(editor::TSyntaxMemo* Editor, const QString& Word, const QString& KindWord);
    void SyncEditSelections(editor::TSyntaxMemo* Editor);
    int LineUnderMenuPoint(editor::TSyntaxMemo* Editor) const;
    bool MenuLineHasBookmark() const;
};

namespace UFrmMDIChildWithScript {

// The kinds a script window can change into, by class name, with their captions in the
// "Change Window to" submenu. "TFrmSQLWindow", "TFrmCommandWindow", "TFrmExplainPlanWindow",
// "TFrmTestWindow" and "TFrmProcWindow" are listed in this order; a kind shows once its
// folder registered how to make one.
using TScriptWindowFactory = std::function<TFrmMDIChildWithScript*(QWidget* Owner)>;
void RegisterScriptWindowClass(const QString& ClassName, const QString& Caption, TScriptWindowFactory Factory);
void UnregisterScriptWindowClass(const QString& ClassName);
// How to make a window of the kind; empty while its folder has not registered one.
TScriptWindowFactory ScriptWindowFactory(const QString& ClassName);
// A new window of a kind that registered how to make one; nullptr for a kind that has not.
TFrmMDIChildWithScript* NewScriptWindow(const QString& ClassName, QWidget* Owner);

} // namespace UFrmMDIChildWithScript
