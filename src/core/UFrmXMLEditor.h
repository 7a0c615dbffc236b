#pragma once
// The XML editor: a modal editor of one field's XML text (the result grid's XMLTYPE
// cells) with "Open", "Save As", "Print", "Clear" and "XML formatter", read-only when
// the field's data set is; and its formatter, which the main window's and the value
// editor's "XML formatter" use on a text of their own. The form: UFrmXMLEditor_Form.cpp.
// The structure tree on the left (UFrmXMLEditor_Tree.cpp) holds the text's elements,
// read again a moment after the last edit (up to the first error of a broken text);
// choosing an element puts the caret on its start tag.

#include <QString>

#include "core/UBaseForm.h"

class QAction;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class TField; }
namespace editor { class TSyntaxMemo; }

class TFrmXMLEditor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmXMLEditor(QWidget* owner = nullptr);
    ~TFrmXMLEditor() override;

    editor::TSyntaxMemo* SynMemoXML;
    QTreeWidget* SyntaxTreeView1;
    QSplitter* Splitter1;
    QToolBar* ToolBarXMLEditor;
    QAction* tbOpen;
    QAction* tbSave;
    QAction* tbPrint;
    QAction* tbClear;
    QAction* tbFormatterXML;
    QPushButton* bOK;
    QPushButton* bCancel;

    // The editor's lines from a file the user chooses ("*.xml"), or to one; a file that
    // cannot be read or written shows its error and the text stays.
    void tbOpenClick();
    void tbSaveClick();
    // Prints the text through the UI service's print dialog.
    void tbPrintClick();
    // Fills the tree from the editor's text now (the edit timer does it otherwise).
    void RefreshTree();

protected:
    void showEvent(QShowEvent* e) override;
    // Ctrl+F and Ctrl+R open the search window, F3 finds again, Escape closes the
    // search window, else the dialog.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void TreeItemChosen(QTreeWidgetItem* item);
    QTimer* FTreeTimer;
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
