#pragma once
// The base of the document windows whose main content is a script text.

#include "framework/UFrmMDIChild.h"

namespace dac { class TOraSQL; }
namespace editor { class TSyntaxMemo; }

class TFrmMDIChildWithScript : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmMDIChildWithScript(QWidget* owner = nullptr);
    ~TFrmMDIChildWithScript() override;

    // Asks "Save changes?" when the text needs saving; Cancel or a failed save ends
    // the current action with the silent abort.
    virtual void CheckForSave();
    // Saves the active editor's text to its file (SaveAs: under a name the user picks); true
    // when saved. The script files give it its body; here nothing is saved.
    virtual bool SaveTextToFile(bool SaveAs);
    // The file the window's text belongs to; empty while it has none.
    virtual QString ScriptFileName() const;

    // The window's active editor, which the main window's editing commands act
    // on. Windows with several editors answer the one in use; by default the
    // editor that has the focus, else the window's first editor; nullptr when none.
    virtual editor::TSyntaxMemo* GetActiveSynMemo();

    // Prepares an editor of the window; a main editor also gets the user styles
    // of the main data module. For now only those styles.
    void InitSynMemoEvents(editor::TSyntaxMemo* Editor, bool MainEditor);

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
};
