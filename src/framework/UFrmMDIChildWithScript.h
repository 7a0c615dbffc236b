#pragma once
// The base of the document windows whose main content is a script text.

#include "core/UFileNotificationSimple.h"
#include "framework/UFrmMDIChild.h"
#include "platform/editor/SyntaxMemo.h"

namespace dac { class TOraSQL; }

class TFrmMDIChildWithScript : public TFrmMDIChild, public TFileInfoOwner {
    Q_OBJECT
public:
    explicit TFrmMDIChildWithScript(QWidget* owner = nullptr);
    ~TFrmMDIChildWithScript() override;

    // ---- the window's file (UFrmMDIChildWithScript_Files.cpp)
    // The file the window is bound to (FileInfo->FFileName, empty: none) and its change watch.
    TFileInfo* FileInfo = nullptr;
    // Asks "Save changes?" when the text needs saving (not for an untitled window
    // holding only blanks); Cancel or a failed save ends the current action with the
    // silent abort.
    virtual void CheckForSave();
    // Writes the active editor's text to the window's file, asking for a name first
    // when there is none or SaveAs; keeps the old version as a backup. True when written.
    virtual bool SaveTextToFile(bool SaveAs);
    // The file kind (MT_FilesExtAndPaths ID) the save dialog proposes.
    virtual int GetSaveTextToFileFormatID() { return 1; }
    // Loads a script file into the window; nothing in the base.
    virtual void LoadFromFile(const QString& FileName);
    // The editors' loader check: with detection on, a file without byte-order mark
    // whose whole text is UTF-8 holding a character of several bytes is UTF-8.
    void CheckTextCoding(editor::TSyntaxMemo* Sender, QByteArrayView Bytes, editor::TTextCoding& Coding);
    // The file watcher asks: reload, unsaved text, the text to compare.
    void ReloadWatchedFile(int FormSynMemoIndex, const QString& FileName) override;
    bool HasUnsavedText() const override { return FNeedSave; }
    QString WatchedEditorText(int FormSynMemoIndex) const override;
    void FormActivate() override;
    // The file the window's text belongs to; empty while it has none.
    virtual QString ScriptFileName() const;

    // The window's active editor, which the main window's editing commands act
    // on. Windows with several editors answer the one in use; by default the
    // editor that has the focus, else the window's first editor; nullptr when none.
    virtual editor::TSyntaxMemo* GetActiveSynMemo();

    // Prepares an editor of the window; a main editor also gets the user styles
    // of the main data module. For now only those styles.
    void InitSynMemoEvents(editor::TSyntaxMemo* Editor, bool MainEditor);
    // Coding and line breaks of an editor from the preferences, and its loader's check.
    void InitSynMemoCoding(editor::TSyntaxMemo* Editor);

    // The block that reads the session's DBMS_OUTPUT lines, five per call of get_lines.
    dac::TOraSQL* Q_DBMS_Output;
    static const QString DBMSOutputBlock;
    // Appends the DBMS_OUTPUT lines the window's session buffered to the editor;
    // an error is shown (no abort) and ends the reading.
    void LoadDBMS_Output_ToSynMemo(editor::TSyntaxMemo* Editor);

    // Whether the window's session has an open local transaction (asked of the server).
    bool GetLocalTransactionNeedCommit();
    // The commit/rollback flag after a successful statement of that kind and text.
    bool UpdateCanCommitRollbackForCmd(int Kind, const QString& Text);

private:
    // The program becoming active again with this window active checks its file too.
    void WatchApplicationActivation();
};
