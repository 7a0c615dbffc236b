#pragma once
// The modal plain text editor: a multi-line box over one text with Open and Save, OK
// and Cancel. OK without a change counts as Cancel; Escape cancels; Ctrl+A selects all.

#include "core/UBaseForm.h"

class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

class TFrmTextEditor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmTextEditor(QWidget* owner = nullptr);
    ~TFrmTextEditor() override;

    QPlainTextEdit* Memo1;
    QPushButton* bOK;
    QPushButton* bCancel;
    QToolBar* TBTextEditor;
    QAction* tbOpen;
    QAction* tbSave;
    // The text as it was passed in.
    QString MemoryMemo;

    // The text from a file the user chooses, or to one; a file that cannot be read or
    // written shows its error and the text stays.
    void tbOpenClick();
    void tbSaveClick();
    void bOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace UFrmTextEditor {

// Shows Text in the modal editor, Width pixels wide; True when it closed with OK (the
// text changed). Text is replaced only when the editor is not read-only.
bool ShowTextEditor(QString& Text, int Width, bool ReadOnly);

} // namespace UFrmTextEditor
