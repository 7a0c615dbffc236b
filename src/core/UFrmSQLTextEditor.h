#pragma once
// The modal SQL text editor: an editor over one SQL text with OK and Cancel.
// For now it edits plain text; its own completion list comes with the code
// assistant's dialogs.

#include "core/UBaseForm.h"

class QLabel;
class QPushButton;
namespace db {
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

    // The text as it was passed in.
    QString MemoryMemo;
    TSQLTextEditorType FSQLTextEditorType = steUnknown;
    db::TMemTableEh* MT1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

namespace UFrmSQLTextEditor {

// Shows Text in the modal editor; True when it closed with OK, and then Text
// holds the edited text.
bool ShowSQLTextEditor(QString& Text, bool ReadOnly, TSQLTextEditorType Type, db::TMemTableEh* Columns,
                       const QString& Label);

} // namespace UFrmSQLTextEditor
