#pragma once
// The three-way merge of object texts in the file compare program
// (UObjectsOperations_Merge.cpp); the program itself is found as for two-way
// comparisons (UObjectsOperations.h, FindFileCompareProgram).

#include <QString>
#include <QStringList>

namespace UObjectsOperations {

// Writes a text for the compare program: UTF-8, readable by the owner alone from the start,
// without the flush to disk a saved document gets (the file lives for one comparison).
// Raises rtl::EFCreateError when it cannot be written.
void WriteCompareFile(const QString& FileName, const QString& Text);

// The program's arguments for merging Theirs and Mine on their common Base into Merged:
// meld's and kdiff3's own forms, any other program the four files in that order.
QStringList MergeArguments(const QString& Program, const QString& Base, const QString& BaseCaption,
                           const QString& Theirs, const QString& TheirsCaption, const QString& Mine,
                           const QString& MineCaption, const QString& Merged);
// Merges Mine (the edited text) with Theirs (the database's text) on their common Base in
// the file compare program, titled by the two objects' kinds and names, and waits for it in
// a local event loop. True, with MergedText, when the program left a merged file. DblWnd
// shows Base beside Mine alone and never gives a result. The files live in a temporary
// folder readable by the owner alone, removed at the end. False, after a message in the
// error window, when no program is found or it cannot start.
bool ShowMergeWindow(const QString& Type1, const QString& Owner1, const QString& Name1, const QString& Type2,
                     const QString& Owner2, const QString& Name2, const QString& Base, const QString& Theirs,
                     const QString& Mine, bool DblWnd, QString& MergedText);

} // namespace UObjectsOperations
