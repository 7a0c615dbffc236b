#pragma once
// "Go to Line": asks for a line number and puts an editor's caret at the start of that line
// (counted from 1, clamped to the text's lines). The combo takes digits and the edit keys
// only (letters are dropped); "Go" with no number says "Please, enter new line number." and
// the dialog stays. The last ten numbers are kept for the run (LastFindNum, ItemsFindNum),
// newest first; a number already kept keeps its place.

#include <QString>

#include "core/UBaseForm.h"

class QComboBox;
class QKeyEvent;
class QPushButton;
namespace editor { class TSyntaxMemo; }

class TFrmGoToLine : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmGoToLine(QWidget* owner = nullptr);
    ~TFrmGoToLine() override;

    static constexpr int HistoryCount = 10;

    QComboBox* CBNewLineNumber;
    QPushButton* btnGoToNewLineNumber;

    // Whether a typed character may go into the combo.
    static bool CBNewLineNumberKeyPress(const QKeyEvent* Key);
    void btnGoToNewLineNumberClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

namespace UFrmGoToLine {

// The last text of the combo and its history (one item a line), kept for the run.
extern QString LastFindNum;
extern QString ItemsFindNum;

// Shows the dialog for Editor; on Go the caret goes to the line and the editor gets the focus.
// True when it went.
bool ShowGoToLineDlg(editor::TSyntaxMemo* Editor);
// Ctrl+G or Alt+G (no other modifier) with a visible editor: the key is consumed (set to 0)
// and the dialog shown; other keys pass unchanged.
void ShowGoToLineDialog(int& Key, Qt::KeyboardModifiers Shift, editor::TSyntaxMemo* Editor);

} // namespace UFrmGoToLine
