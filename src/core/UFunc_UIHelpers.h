#pragma once
// Helpers the whole program calls on grids, editors and page controls as if
// they were methods of those classes: the loading state and column sizing of
// grids, deleting the selected rows, the editor's caret in 1-based terms, and
// page changes that behave like the user's.

#include <QString>
#include <QStringList>

namespace grid {
class TDBGridEh;
}
namespace editor {
class TSyntaxMemo;
}
namespace vcl {
class TPageControl;
class TTabSheet;
}

namespace TDBGridEhHelper {

// Shows the loading caption over the grid and disables it.
void StartLoadingEx(grid::TDBGridEh* grid, const QString& loadingCaption);
// Enables the grid and removes the loading caption.
void EndLoadingEx(grid::TDBGridEh* grid);
// Cancels a pending edit, then, when the dataset has records, asks and on Yes
// deletes the selected rows, or the current record when none is selected.
void DeleteSelectedRecords(grid::TDBGridEh* grid);
// Sizes all columns to their content (at most 300) and widens each by 20, up to maxWidth;
// the content is measured on the grid's bounded sample of rows (`SampleRows`). widenOnly
// keeps the columns that are wide enough as they are.
void OptimizeAllColsWidthPlus(grid::TDBGridEh* grid, int maxWidth, bool widenOnly = false);
// Sizes the columns of the named fields to their content plus addWidth, at most
// maxWidth. Every name must have a column; otherwise nothing changes and an
// error is raised.
void OptimizeColsWidth(grid::TDBGridEh* grid, const QStringList& fieldNames, int addWidth, int maxWidth);

} // namespace TDBGridEhHelper

namespace TSyntaxMemoHelper {

// The caret's line, counted from 1.
int GetCaretY(editor::TSyntaxMemo* memo);
// The caret's column, counted from 1.
int GetCaretX(editor::TSyntaxMemo* memo);
// Makes line (counted from 0) the current line, keeping the column.
void SetCaretY(editor::TSyntaxMemo* memo, int line);
// Puts the caret on the current line at the 1-based column.
void SetCaretX(editor::TSyntaxMemo* memo, int column);
// Puts the caret at the end of the text.
void GotoEnd(editor::TSyntaxMemo* memo);

} // namespace TSyntaxMemoHelper

namespace TPageControlHelper {

// Makes the page control the sheet's parent and the sheet one of its pages.
void AddTabSheet(vcl::TPageControl* pageControl, vcl::TTabSheet* tabSheet);
// Makes the page active and then fires the control's change event, as a user's choice would.
void SetActivePageIg(vcl::TPageControl* pageControl, vcl::TTabSheet* page);

} // namespace TPageControlHelper
