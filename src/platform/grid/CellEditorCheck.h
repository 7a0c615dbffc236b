#pragma once
// The update check both grids run on a cell editor's text as the edit ends: a refused text keeps
// its editor open.

#include <QAbstractItemView>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace grid {

// Runs the check on the text of a line or combo box editor; true when the check took the text or
// refused it (the editor is then kept in refused, for KeepRefusedEditor).
bool RunEditorCheck(QWidget* editor, const std::function<void(const QString& text, bool& handled)>& check,
                    QPointer<QWidget>& refused);
// True when the editor is the one whose text was refused: it gets the focus back and stays open.
bool KeepRefusedEditor(QWidget* editor, QPointer<QWidget>& refused);
// Whether the user's trigger may open an editor on an editable cell of view: the grid's
// OnEditStarting is asked (when set) unless an editor is open already (editing) or the current
// cell moved.
bool UserMayStartEdit(const QAbstractItemView* view, bool editing, const std::function<bool()>& onEditStarting,
                      const QModelIndex& index, QAbstractItemView::EditTrigger trigger);

} // namespace grid
