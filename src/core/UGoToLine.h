#pragma once
// The go-to-line dialog of the editors: asks for a line number and puts the caret there.

namespace editor { class TSyntaxMemo; }

namespace UGoToLine {
// Asks for a line (1-based, starting with the caret's); the caret goes to the
// start of that line, clamped to the text. False when cancelled or not a number.
bool ShowGoToLineDialog(editor::TSyntaxMemo* Editor);
}
