#include "core/UFunc_UIHelpers.h"

#include "core/UFunc_Messages.h"
#include "platform/data/DB.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"

#include <algorithm>
#include <limits>

namespace TDBGridEhHelper {

namespace {

// Undoes what the sizing helpers switched off, whatever happens in between.
struct TSizingGuard {
    db::TDataSet* DataSet;
    grid::TDBGridEh* Grid;
    bool Layout;
    ~TSizingGuard()
    {
        Grid->Columns().EndUpdate();
        if (Layout) Grid->EndUpdate();
        if (DataSet) DataSet->EnableControls();
    }
};

} // namespace

void StartLoadingEx(grid::TDBGridEh* grid, const QString& loadingCaption)
{
    grid->StartLoadingStatus(loadingCaption, 0);
    grid->setEnabled(false);
}

void EndLoadingEx(grid::TDBGridEh* grid)
{
    grid->setEnabled(true);
    grid->FinishLoadingStatus(0);
}

void DeleteSelectedRecords(grid::TDBGridEh* grid)
{
    db::TDataSet* ds = grid->DataSet();
    if (!ds) return;
    if (ds->State() == db::dsEdit || ds->State() == db::dsInsert) ds->Cancel();
    if (!ds->Active() || ds->IsEmpty()) return;
    if (!UFunc::UserQ(QStringLiteral("Do you really want to delete selected record(s)?"))) return;
    if (grid->SelectedRows().Count() > 0) grid->SelectedRows().Delete();
    else ds->Delete();
}

void OptimizeAllColsWidthPlus(grid::TDBGridEh* grid, int maxWidth, bool widenOnly)
{
    db::TDataSet* ds = grid->DataSet();
    // Sizing must not look like the user scrolling.
    db::TDataSet::TDataSetNotifyEvent afterScroll;
    if (ds) {
        afterScroll = ds->AfterScroll;
        ds->AfterScroll = nullptr;
    }
    struct TRestore {
        db::TDataSet* DataSet;
        db::TDataSet::TDataSetNotifyEvent& Event;
        ~TRestore() { if (DataSet) DataSet->AfterScroll = Event; }
    } restore{ds, afterScroll};

    // Measured on a bounded sample: a million rows cost what a thousand do.
    const std::vector<int> rows = grid->SampleRows(grid::TDBGridEh::FitSampleRows);
    std::vector<int> widths;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        widths.push_back(std::min(std::min(grid->Columns()[i]->ContentWidthOfRows(rows), 300) + 20, maxWidth));

    if (ds) ds->DisableControls();
    grid->BeginUpdate();
    grid->Columns().BeginUpdate();
    TSizingGuard guard{ds, grid, true};
    for (int i = 0; i < grid->Columns().Count() && i < int(widths.size()); ++i) {
        grid::TColumnEh* column = grid->Columns()[i];
        if (!widenOnly || widths[size_t(i)] > column->Width()) column->SetWidth(widths[size_t(i)]);
    }
}

void OptimizeColsWidth(grid::TDBGridEh* grid, const QStringList& fieldNames, int addWidth, int maxWidth)
{
    // Every name is checked first so that a wrong one leaves all widths alone.
    std::vector<grid::TColumnEh*> columns;
    for (const QString& name : fieldNames) columns.push_back(grid->FieldColumns(name));

    db::TDataSet* ds = grid->DataSet();
    if (ds) ds->DisableControls();
    grid->Columns().BeginUpdate();
    TSizingGuard guard{ds, grid, false};
    for (grid::TColumnEh* column : columns) {
        column->OptimizeWidth();
        int width = column->Width() + addWidth;
        if (width > maxWidth) width = maxWidth;
        column->SetWidth(width);
    }
}

} // namespace TDBGridEhHelper

namespace TSyntaxMemoHelper {

int GetCaretY(editor::TSyntaxMemo* memo)
{
    return memo->CaretPos().Y + 1;
}

int GetCaretX(editor::TSyntaxMemo* memo)
{
    return memo->CaretPos().X + 1;
}

void SetCaretY(editor::TSyntaxMemo* memo, int line)
{
    memo->SetCaretPos({memo->CaretPos().X, line});
}

void SetCaretX(editor::TSyntaxMemo* memo, int column)
{
    memo->SetCaretPos({column - 1, memo->CaretPos().Y});
}

void GotoEnd(editor::TSyntaxMemo* memo)
{
    // The caret position is clamped to the text: the far corner is its end.
    constexpr int kFar = std::numeric_limits<int>::max();
    memo->SetCaretPos({kFar, kFar});
}

} // namespace TSyntaxMemoHelper

namespace TPageControlHelper {

void AddTabSheet(vcl::TPageControl* pageControl, vcl::TTabSheet* tabSheet)
{
    tabSheet->SetPageControl(pageControl);
}

void SetActivePageIg(vcl::TPageControl* pageControl, vcl::TTabSheet* page)
{
    pageControl->SetActivePage(page);
    if (pageControl->OnChange) pageControl->OnChange(pageControl);
}

} // namespace TPageControlHelper
