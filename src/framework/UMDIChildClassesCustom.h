#pragma once
// Block and line comments of an editor's selection, shared by the script windows.
//
// A block comment wraps the selection in "/*" and "*/" and escapes the comment marks
// inside it ("/*" becomes "\*", "*/" becomes "*\"); uncommenting removes the two outer
// marks and turns the escapes back, so the text comes back exactly. A selection that
// holds "\*" or "*\" of its own could not come back, so it gets line comments instead.
// Each command is one undo step of the editor and changes nothing on a read-only editor.

#include <QString>

namespace editor { class TSyntaxMemo; }

namespace UMDIChildClassesCustom {

// The selection as a block comment. Nothing for a blank selection or one that, without
// its surrounding blanks, already begins with "/*" and ends with "*/".
void AddMultiLinesCommentCustom(editor::TSyntaxMemo* Editor);
// Removes the block comment the selection is (without its surrounding blanks), or,
// without a selection, the comment around the caret. False when there is none: the
// text is then unchanged.
bool DelMultiLinesCommentCustom(editor::TSyntaxMemo* Editor);
// Adds (Add) or removes line comments on the selected lines (the caret's line without
// a selection). Adding puts the analyzer's line-comment mark at column 0, on blank lines
// only with CommentBlankLines; removing takes away a mark that is the first text of its
// line. Nothing without an analyzer that has a line-comment mark.
void SyntaxMemoLineComments(editor::TSyntaxMemo* Editor, bool Add, bool CommentBlankLines);
// SyntaxMemoLineComments with the preference "Comment on the blank lines".
void AddSingleLinesCommentCustom(editor::TSyntaxMemo* Editor);
void DelSingleLinesCommentCustom(editor::TSyntaxMemo* Editor);

} // namespace UMDIChildClassesCustom
