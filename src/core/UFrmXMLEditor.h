#pragma once
// The XML editor: a modal editor of one field's XML text (the result grid's XMLTYPE
// cells) with "Clear" and "XML formatter", read-only when the field's data set is;
// and its formatter, which the main window's and the value editor's "XML
// formatter" use on a text of their own. The form: UFrmXMLEditor_Form.cpp.

#include <QString>

#include "core/UBaseForm.h"

class QAction;
class QPushButton;
class QToolBar;

namespace db { class TField; }
namespace editor { class TSyntaxMemo; }

class TFrmXMLEditor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmXMLEditor(QWidget* owner = nullptr);
    ~TFrmXMLEditor() override;

    editor::TSyntaxMemo* SynMemoXML;
    QToolBar* ToolBarXMLEditor;
    QAction* tbClear;
    QAction* tbFormatterXML;
    QPushButton* bOK;
    QPushButton* bCancel;

protected:
    void showEvent(QShowEvent* e) override;
};

namespace UFrmXMLEditor {

// Result := Text indented by two blanks, one element per line, with the
// declaration, comments, processing instructions and character data as they
// come. A text that does not parse as XML shows the parser's error
// (UFunc::ShowErrorMsg) and gives False, Result unchanged.
bool FormatXMLText(const QString& Text, QString& Result);

// Shows Source's text; OK writes the edited text into Target (its data set put into
// edit state; posting is the caller's). Read-only when Source's data set is.
void ShowXMLEditor(db::TField* Source, db::TField* Target);

} // namespace UFrmXMLEditor
