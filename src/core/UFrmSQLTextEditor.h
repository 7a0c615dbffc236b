#pragma once
// The modal SQL text editor: an editor over one SQL text with Open and Save, OK and
// Cancel. OK without a change counts as Cancel. Ctrl+F and Ctrl+R open the search
// window, F3 finds again, Ctrl with the keypad's minus toggles line comments, Escape
// closes the search window, else the completion list, else the dialog. In mode steChecks (a check condition over known columns) its
// completion list offers the columns of the caller's table, then the SQL functions,
// and inserts the name alone; in steUnknown it never lists.

#include <functional>

#include "core/UBaseForm.h"

class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;
class QToolBar;
class TCompletionList;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace editor {
class TSyntaxMemo;
}

// What the editor edits: any SQL text, or a check condition over known columns.
enum TSQLTextEditorType { steUnknown, steChecks };

class TFrmSQLTextEditor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSQLTextEditor(QWidget* owner = nullptr);
    ~TFrmSQLTextEditor() override;

    editor::TSyntaxMemo* SynMemo1;
    QLabel* LabelText;
    QPushButton* bOK;
    QPushButton* bCancel;
    QToolBar* TBTextEditor;
    QAction* tbOpen;
    QAction* tbSave;
    // The completion candidates (Name, Type, Comment, ImgInd, Template).
    db::TMemTableEh* MT_PopupData;
    db::TDataSource* DS_PopupData;
    // The completion list over the editor, and the delay after a trigger key (500 ms, started
    // only when the code assistant activates automatically).
    TCompletionList* PanelDropDownList;
    QTimer* TimerDropDown;

    // The text as it was passed in.
    QString MemoryMemo;
    TSQLTextEditorType FSQLTextEditorType = steUnknown;
    db::TMemTableEh* MT1 = nullptr;

    // Fills MT_PopupData: nothing in steUnknown; in steChecks the rows of MT1 (Name from
    // COLUMN_NAME or NAME, Type from TYPE, both lower-cased; Comment from COMMENTS or
    // COMMENT; MT1's filter and row kept), then the SQL functions.
    void LoadAutoCompletePopupData();
    // Opens the completion list at the caret (it stays hidden when nothing matches).
    bool ShowDropDownList();
    // The editor's lines from a file the user chooses, or to one; a file that cannot be
    // read or written shows its error and the text stays.
    void tbOpenClick();
    void tbSaveClick();
    void bOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EditorKeyDown(QKeyEvent* key);
};

namespace UFrmSQLTextEditor {

// Shows Text in the modal editor; True when it closed with OK (the text changed), and
// then Text holds the edited text.
bool ShowSQLTextEditor(QString& Text, bool ReadOnly, TSQLTextEditorType Type, db::TMemTableEh* Columns,
                       const QString& Label);
// Adds (Add) or removes the line comments of an editor's selected lines, as the script
// windows do; the program sets it at start-up. Unset, the key does nothing.
std::function<void(editor::TSyntaxMemo* Editor, bool Add)>& LineComments();

} // namespace UFrmSQLTextEditor
