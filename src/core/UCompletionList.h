#pragma once
// The completion list of an editor: a small panel ("PanelDropDownList") that floats over a
// window just below the caret of the editor it serves, with a read-only grid of candidates
// ("DBGridDropDownList": Name, Type, Comment), a bottom bar ("PanelBottomDropDownBox") with a
// close button ("btnAutocompliteClose"), a search-in-the-context toggle ("btnContextSearch") and
// a size grip ("PaintBoxSizeGrip", a QSizeGrip that resizes the panel). The rows are a memory
// table of the window's (Name, Type, Comment, ImgInd, Template) which the window fills; the list
// narrows it by the word before the caret (a literal prefix, or anywhere with the context
// button; "_" is no wildcard), sizes its columns and itself, and inserts the chosen row in place
// of the identifier around the caret (a template indented to its column, the caret at its
// "[#]" marker). The editor keeps the focus while the list is open; the window hands its keys
// to EditorKeyDown first. Document windows and the SQL text editor share it.

#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QSizeGrip;
class QToolButton;

namespace db {
class TDataSource;
class TMemTableEh;
}
namespace editor {
class TSyntaxMemo;
}
namespace grid {
class TDBGridEh;
}

class TCompletionList : public QFrame {
    Q_OBJECT
public:
    // Form: the window the list floats over (its parent). Data: the candidates, shown through
    // Source; the list sets its filter.
    TCompletionList(QWidget* Form, db::TMemTableEh* Data, db::TDataSource* Source);

    // The grid and the bottom bar are made at the first popup (CreateContent): a window gets
    // its list at creation, and most lists never open. Null until then.
    grid::TDBGridEh* DBGridDropDownList = nullptr;
    QFrame* PanelBottomDropDownBox = nullptr;
    QToolButton* btnAutocompliteClose = nullptr;
    QToolButton* btnContextSearch = nullptr;
    QSizeGrip* PaintBoxSizeGrip = nullptr;
    // Makes them once.
    void CreateContent();

    // The editor the list serves.
    editor::TSyntaxMemo* Editor() const { return FEditor; }
    void SetEditor(editor::TSyntaxMemo* Editor) { FEditor = Editor; }

    // A key that opens the list after the delay: the character it types decides (".", the
    // numeric pad's decimal key whatever it types, "@", and "%" when Percent), not the layout.
    static bool IsTriggerKey(const QKeyEvent* Key, bool Percent);
    // The identifier (letters, digits, "_", "$", "#", '"') that ends at the caret; empty when
    // the caret stands past the line's end.
    static QString FilterWord(editor::TSyntaxMemo* Editor);
    // A template's text for a start column: lines after the first indented by Indent blanks,
    // each line ended by a line break, every "[#]" removed; CaretOffset is where the first
    // one stood (-1 without one).
    static QString GetFormatTemplate(const QString& Template, int Indent, int& CaretOffset);

    // Opens the list for the editor: hides it, places it below the caret, lets Fill fill the
    // rows, filters them by the word before the caret and, when any row remains, sizes the
    // list, fits it into the window and shows it. False when it stays hidden.
    bool Popup(const std::function<void()>& Fill);
    // Narrows the rows by the word before the caret.
    void UpdateFilter();
    // Rows that pass the filter.
    int VisibleCount() const;
    // Shows the Type and Comment columns only when one of the first 301 rows has one.
    void RefreshVisibleColumns();
    // Columns to their contents and the panel to the columns.
    void ReCalcWidth();
    // Keys of the window while the list shows and the editor is active; true when consumed.
    bool EditorKeyDown(QKeyEvent* Key);
    // After every key while the list shows: filter again; after Left or Backspace also refit.
    void EditorKeyUp(QKeyEvent* Key);
    // Hides the list; the editor gets the focus when asked and visible.
    void CloseList(bool FocusEditor);
    // Inserts the current row in place of the identifier around the caret and hides the list.
    void InsertCurrent();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Place();
    void FitToForm();
    void ContextSearchClick();
    bool GridKeyDown(QKeyEvent* Key);
    void IncrementalSearch(const QString& Text);
    void SetFocusable(bool On);

    QWidget* FForm;
    db::TMemTableEh* FData;
    db::TDataSource* FSource;
    QPointer<editor::TSyntaxMemo> FEditor;
    QString FFilterWord;
    bool FContext = false;
    QString FSearch;
    QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> FFocusPolicies;
};
