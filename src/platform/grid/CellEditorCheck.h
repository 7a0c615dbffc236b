#pragma once
// The update check both grids run on a cell editor's text as the edit ends: a refused text keeps
// its editor open.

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

} // namespace grid
