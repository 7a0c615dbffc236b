#pragma once
// The data grid: a table view over a dataset reached through a data source.
// Columns describe how fields are shown (caption, width, visibility, read-only,
// check boxes, alignment); the grid keeps the current row and the dataset's
// current record together, keeps multi-row selections as dataset bookmarks,
// marks sort columns on title clicks, shows a loading caption over itself and
// sizes columns to their content.
//
// Built in layers so that grouping, a search panel, a filter row, footers and
// cell editors can be added later: the view model (TGridViewModelEh) is where
// extra rows and roles go, the cell delegate is where editors go, and the
// columns carry per-column settings for all of them.
//
// DBGridEh.cpp holds only the core; each further feature is a file beside it,
// reached from the core through one hook each (LookCellData/LookCellParams for
// cells; the delegate's GroupBandsHeight, updateGeometries and paintEvent for
// panels and bands):
// - DBGridEh_Look.cpp: DisplayFormat for dates and times, image columns
//   (SetImageList), colour columns (SetShowColorValue), the row colour from a
//   field (SetRowColorFieldName, before OnGetCellParams), and the column layout
//   in an ini section (Save/RestoreColumnsLayoutIni: place, width, visibility,
//   sort markers, group levels; unknown or damaged entries change nothing).
// - DBGridEh_Grouping.cpp (DataGrouping()): one row per record; a group's first
//   row is taller and carries the bands of the groups starting there; a click on
//   a band collapses or expands its group; a self-sorting grid sorts by the
//   group levels first. The group and search panels take a strip above the titles.
// - DBGridEh_SearchPanel.cpp (SearchPanel()): a find box that moves to matching
//   rows (Enter, F3, Shift for back, wrapping) and marks matching cells.
// - DBGridEh_EditButton.cpp: a column's "..." cell button; a click or Ctrl+Enter
//   makes its row current and fires OnEditButtonClick, also when read-only.
// - DBGridEh_Columns.cpp: titles and the column list (the grid lays itself out
//   once at the end, FGeometriesPending, not at every move; a grid hidden, or in a window
//   not shown yet, when it shows; the titles' sizes kept between layouts);
//   DBGridEh_Selection.cpp: the bookmark list and the view's selection (a range
//   of many rows is matched through a hash of the bookmarks).
//   DBGridEhInternal.h holds what the core's files share.
// - DBGridEh_CellPainter.cpp: columns without a field (model columns after the
//   dataset's) and a column's painting over its cells (OnAdvDrawDataCell).
// - DBGridEh_PickList.cpp: a column's pick list (an editable drop-down of
//   offered values) and lookup list (names shown, keys stored; a fixed drop-down).
// - DBGridEh_Tree.cpp: a memory table in tree mode (TMemTableEh::TreeList) drawn in the
//   first visible column: each row indented by its level, a node's expand/collapse button
//   in front of its value, a click on the button toggling the node.
// - DBGridEh_RowsDrag.cpp: rows dragged from a grid (a MIME type of the grid layer carrying
//   the grid and the rows' bookmarks) and dropped on a grid that names the source
//   (SetRowsDropSources; the receiver's handler moves them); DBGridEh_RowsReorder.cpp: rows
//   dropped within their own grid (SetRowsMovable) move there, the dataset's records following;
//   DBGridEh_CellHint.cpp: a cell's hint from another field of its row (HintFieldName).
// - DBGridEh_RowDetail.cpp (RowDetail()): an expand mark on the rows a callback allows and a
//   panel below the expanded row's cells.
// - DBGridEh_Frozen.cpp: frozen columns at either side, views of their own over the
//   grid's edges; DBGridEh_ScrollBarPanel.cpp: the panel beside the horizontal
//   scroll bar (the record's place and the selection's count and exact sum).

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "platform/data/DB.h"

class QLabel;
class QMimeData;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPainter;

namespace rtl {
class TIniFile;
}
namespace vcl {
class TImageList;
}

namespace db {
class TDataSetModel;
class TMemTreeList;
}

namespace grid {

class TDBGridEh;
class TColumnEh;
class TCellTextWidthsEh;
class TGridViewModelEh;
class TGridHeaderEh;
class TGridDataGroupingEh;
class TGridSearchPanelEh;
class TGridRowDetailEh;
class TDBGridEhSTFilter;
class TDBGridFilterRowEh;
class TDatasetFeaturesEh;
class TGridEditButtonsEh;

// Sort markers of column titles: smDownEh sorts ascending, smUpEh descending.
enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };

// Grid options (set of flags).
enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgTitles = 1u << 1,
    dgIndicator = 1u << 2,
    dgColumnResize = 1u << 3,
    dgColLines = 1u << 4,
    dgRowLines = 1u << 5,
    dgTabs = 1u << 6,
    dgRowSelect = 1u << 7,
    dgAlwaysShowSelection = 1u << 8,
    dgConfirmDelete = 1u << 9,
    dgCancelOnExit = 1u << 10,
    dgMultiSelect = 1u << 11,
};
using TDBGridOptions = unsigned;
constexpr TDBGridOptions DefaultGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize
    | dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

enum TDBGridEhOption : unsigned {
    dghFixed3D = 1u << 0,
    dghAutoSortMarking = 1u << 1,        // a title click sets the sort marker
    dghMultiSortMarking = 1u << 2,       // Ctrl + title click adds a column to the sort
    dghDblClickOptimizeColWidth = 1u << 3,
    dghShowRecNo = 1u << 4,              // the indicator shows each row's number
};
using TDBGridEhOptions = unsigned;

enum TColumnsStateEh { csDefault, csCustomized };

// The sides columns are frozen at (DBGridEh_Frozen.cpp).
enum TFrozenSideEh { fsLeftEh, fsRightEh };
class TGridFrozenColumnsEh;
class TGridScrollBarPanelEh;

// The button a column shows in its cells (DBGridEh_EditButton.cpp).
enum TColumnButtonStyleEh { cbsNone, cbsEllipsis, cbsDropDown };

// What a cell is painted with; OnGetCellParams may change it.
struct TGridCellParamsEh {
    int Row = -1;                 // row of the dataset's view, 0-based
    TColumnEh* Column = nullptr;
    QFont Font;
    QColor Background;            // invalid: the grid's colour
    QColor FontColor;             // invalid: the palette's text colour
};

class TColumnTitleEh {
public:
    explicit TColumnTitleEh(TColumnEh* column) : FColumn(column) {}

    // The field's display label until set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool CaptionAssigned() const { return FCaptionAssigned; }

    TSortMarkerEh SortMarker() const { return FSortMarker; }
    // Sets the marker from code (no sort event); a marked column joins the sort
    // order at its end, an unmarked one leaves it.
    void SetSortMarker(TSortMarkerEh marker);
    // 1-based place in the sort order; 0 when unmarked.
    int SortIndex() const;
    // Whether a click on the title sorts (default true); a column whose values cannot be
    // compared turns it off.
    bool TitleButton() const { return FTitleButton; }
    void SetTitleButton(bool value) { FTitleButton = value; }

private:
    friend class TDBGridEh;
    TColumnEh* FColumn;
    QString FCaption;
    bool FCaptionAssigned = false;
    TSortMarkerEh FSortMarker = smNoneEh;
    bool FTitleButton = true;
};

class TColumnEh {
public:
    TColumnEh(TDBGridEh* grid);
    ~TColumnEh();
    TColumnEh(const TColumnEh&) = delete;
    TColumnEh& operator=(const TColumnEh&) = delete;

    TDBGridEh* Grid() const { return FGrid; }
    int Index() const;

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // The dataset's field of this column; nullptr when closed or absent.
    db::TField* Field() const;

    TColumnTitleEh& Title() { return FTitle; }
    const TColumnTitleEh& Title() const { return FTitle; }

    int Width() const { return FWidth; }
    void SetWidth(int width);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    // Alignment of the values; the field's until set.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment);
    // Values shown as check boxes (true by default for Boolean fields).
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool value);
    // Check boxes over a text field: ticked exactly when the value is the checked key; a tick
    // stores the checked key, an untick the unchecked one.
    void SetCheckboxKeys(const QString& checked, const QString& unchecked);
    QString CheckedKey() const { return FCheckedKey; }
    QString UncheckedKey() const { return FUncheckedKey; }
    // Display format of date and time values ("dd.mm.yyyy hh:nn"); empty: the field's.
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format);
    // Values shown as images: the integer value picks the image (none outside
    // the list). The list is not owned.
    const vcl::TImageList* ImageList() const { return FImageList; }
    void SetImageList(const vcl::TImageList* images);
    // Values are stored colours, shown as a swatch of that colour.
    bool ShowColorValue() const { return FShowColorValue; }
    void SetShowColorValue(bool value);

    // --- edit button: a "..." button at the right end of the cells, in every row
    // or only in the current cell. A click on it (or Ctrl+Enter in the current
    // cell) makes its row current and fires OnEditButtonClick.
    TColumnButtonStyleEh ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyleEh style);
    bool AlwaysShowEditButton() const { return FAlwaysShowEditButton; }
    void SetAlwaysShowEditButton(bool value);
    std::function<void(TColumnEh* Sender)> OnEditButtonClick;

    // --- the column's cell in the filter row (DBGridEh_FilterRow.cpp): shown by default; a
    // hidden one takes no text, and a text set for the field in code is not applied.
    bool STFilterVisible() const { return FSTFilterVisible; }
    void SetSTFilterVisible(bool value);

    // --- drop-downs (DBGridEh_PickList.cpp). Values offered by the cell editor;
    // any other text may still be typed.
    QStringList PickList() const { return FPickList; }
    void SetPickList(const QStringList& values) { FPickList = values; }
    // A lookup: the cell shows the name of its stored key and edits by a list
    // of the names; keys and names pair up by position.
    void SetLookupList(const QStringList& keys, const QStringList& names);
    QStringList LookupKeys() const { return FLookupKeys; }
    QStringList LookupNames() const { return FLookupNames; }

    // --- editing (DBGridEh_Editing.cpp)
    // The update check: called with the text typed into a cell before the grid stores it.
    // Setting Handled keeps the grid from storing it (the handler did); an exception refuses
    // the text and keeps the cell editor open with it (the handler shows why).
    std::function<void(TColumnEh* Sender, const QString& Text, bool& Handled)> OnUpdateData;
    // A form that drops down under the cell when its button is clicked (with the
    // cbsDropDown style); open receives the global position of the cell's bottom left.
    // The form is not owned.
    QWidget* DropDownForm() const { return FDropDownForm; }
    void SetDropDownForm(QWidget* form, std::function<void(const QPoint& globalBottomLeft)> open);

    // The width the title and the values need, measured with the grid's fonts;
    // maxRowCount <= 0 looks at every row the dataset holds.
    int ContentWidth(int maxRowCount = 0) const;
    // The same for the given rows of the dataset only.
    int ContentWidthOfRows(const std::vector<int>& rows) const;
    // Sizes the column to ContentWidth.
    void OptimizeWidth();

    // Free user slot.
    QVariant Tag;

    // --- hint (DBGridEh_CellHint.cpp): hovering over a cell shows the row's text of this field;
    // empty (the default): no hint.
    QString HintFieldName() const { return FHintFieldName; }
    void SetHintFieldName(const QString& name) { FHintFieldName = name; }

    // --- painting over a cell (DBGridEh_CellPainter.cpp): called after the cell's default
    // painting with the cell's rectangle (less any group bands and edit button) and its
    // dataset row, to draw more over it. A column with no field name is a column without a
    // field: it shows no values (only what this draws) and is placed among the others.
    std::function<void(TColumnEh* Sender, QPainter* Painter, const QRect& Rect, int Row)> OnAdvDrawDataCell;

private:
    friend class TDBGridEh;
    friend class TDBGridColumnsEh;
    friend class TColumnTitleEh;
    friend class TGridEditButtonsEh;
    void Changed();

    TDBGridEh* FGrid;
    QString FFieldName;
    TColumnTitleEh FTitle;
    int FWidth = 64;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FAlignmentAssigned = false;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    bool FCheckboxes = false;
    QString FCheckedKey, FUncheckedKey;
    QString FDisplayFormat;
    const vcl::TImageList* FImageList = nullptr;
    bool FShowColorValue = false;
    TColumnButtonStyleEh FButtonStyle = cbsNone;
    bool FAlwaysShowEditButton = false;
    bool FSTFilterVisible = true;
    QStringList FPickList;
    QStringList FLookupKeys;
    QStringList FLookupNames;
    QPointer<QWidget> FDropDownForm;
    std::function<void(const QPoint&)> FOpenDropDown;
    QString FHintFieldName;
};

class TDBGridColumnsEh {
public:
    explicit TDBGridColumnsEh(TDBGridEh* grid) : FGrid(grid) {}

    int Count() const { return int(FItems.size()); }
    TColumnEh* Items(int i) const { return FItems.at(size_t(i)).get(); }
    TColumnEh* operator[](int i) const { return Items(i); }
    std::vector<std::unique_ptr<TColumnEh>>::const_iterator begin() const { return FItems.begin(); }
    std::vector<std::unique_ptr<TColumnEh>>::const_iterator end() const { return FItems.end(); }

    // A column added in code makes the set customized: it is no longer rebuilt
    // from the dataset's fields.
    TColumnEh* Add();
    void Clear();
    TColumnsStateEh State() const { return FState; }
    // csDefault rebuilds the columns from the dataset's visible fields.
    void SetState(TColumnsStateEh state);
    void RebuildColumns();

    // Changes made between these are applied to the view once at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

private:
    friend class TDBGridEh;
    friend class TColumnEh;
    TDBGridEh* FGrid;
    std::vector<std::unique_ptr<TColumnEh>> FItems;
    TColumnsStateEh FState = csDefault;
    int FUpdateCount = 0;
};

// Selected rows of a multi-select grid, kept as bookmarks so that they survive
// sorting, filtering and fetching. Rows that are deleted or filtered out leave it.
class TBMListEh {
public:
    explicit TBMListEh(TDBGridEh* grid) : FGrid(grid) {}

    int Count() const { return int(FItems.size()); }
    const db::TBookmark& Items(int i) const { return FItems.at(size_t(i)); }
    const db::TBookmark& operator[](int i) const { return Items(i); }
    int IndexOf(const db::TBookmark& bookmark) const;
    bool Contains(const db::TBookmark& bookmark) const { return IndexOf(bookmark) >= 0; }

    void Clear();
    // Whether the dataset's current record is selected; selecting needs dgMultiSelect.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // Selects every row the dataset holds (needs dgMultiSelect).
    void SelectAll();
    // Deletes the selected records from the dataset, from the last selected to the first, and
    // empties the list; the views are told once at the end. A failing delete stops there and
    // leaves the rows not yet deleted selected.
    void Delete();

private:
    friend class TDBGridEh;
    friend class TDBGridEhSelection;
    TDBGridEh* FGrid;
    std::vector<db::TBookmark> FItems;
};

// The kinds of selection a grid holds, one at a time.
enum TGridSelectionTypeEh {
    gstNon,               // nothing selected
    gstRecordBookmarks,   // whole rows (SelectedRows): Ctrl+click, Shift+click
    gstRectangle,         // a block of cells: a drag over the cells
    gstColumns,           // whole columns: Shift+click on titles
    gstAll,               // everything: Ctrl+A
};

// The grid's selection of any kind, and what it covers. Rows are view rows of the dataset
// (0-based, in the order shown); columns are TColumnEh of the grid, hidden ones never count as
// selected. A user's click or key that moves the current cell drops a rectangle, columns or
// all; a change of the data (reopen, sort, filter) drops a rectangle whose corner rows left.
class TDBGridEhSelection {
public:
    explicit TDBGridEhSelection(TDBGridEh* grid) : FGrid(grid) {}

    TGridSelectionTypeEh SelectionType() const;
    bool IsEmpty() const { return SelectionType() == gstNon; }

    // gstRecordBookmarks: the grid's SelectedRows.
    const TBMListEh& Rows() const;
    // gstRectangle: its corner rows (bookmarks, also as view rows; -1 when gone) and its
    // first and last column (indices into Columns(), in grid order).
    db::TBookmark RectTopBookmark() const { return FTop; }
    db::TBookmark RectBottomBookmark() const { return FBottom; }
    int RectTopRow() const;
    int RectBottomRow() const;
    int RectLeftCol() const { return FLeft; }
    int RectRightCol() const { return FRight; }
    // gstColumns: the selected columns in grid order.
    std::vector<TColumnEh*> SelectedColumnsList() const;

    // What any kind covers: the visible columns in grid order (every visible column for rows
    // and all), and the view rows in ascending order (every row for columns and all).
    std::vector<TColumnEh*> Columns() const;
    std::vector<int> ViewRows() const;
    bool DataCellSelected(int viewRow, const TColumnEh* column) const;

    // Changing it (each replaces the selection of another kind).
    void Clear();
    void SelectAll();
    // A block between two view rows and two column indices (any order).
    void SelectRect(int row1, int col1, int row2, int col2);
    // Adds a column to (or takes it from) a column selection.
    void SetColumnSelected(TColumnEh* column, bool selected);
    bool ColumnSelected(const TColumnEh* column) const;

private:
    friend class TDBGridEh;
    friend class TBMListEh;
    // A row selection took over (from the bookmark list).
    void RowsTookOver();
    // After the dataset changed: a rectangle whose rows left, columns no longer the grid's.
    void Purge();
    bool ColumnIsGrids(const TColumnEh* column) const;

    TDBGridEh* FGrid;
    TGridSelectionTypeEh FType = gstNon;   // gstRecordBookmarks whenever the list is not empty
    db::TBookmark FTop, FBottom;
    int FLeft = -1, FRight = -1;
    std::vector<TColumnEh*> FColumns;
};

class TDBGridEh : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TDBGridEh(QWidget* parent = nullptr);
    ~TDBGridEh() override;

    db::TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(db::TDataSource* source);
    db::TDataSet* DataSet() const;
    // The dataset model the view shows (through the grid's own view model).
    db::TDataSetModel* DataModel() const { return FDataModel; }

    TDBGridColumnsEh& Columns() { return FColumns; }
    const TDBGridColumnsEh& Columns() const { return FColumns; }
    // The column showing a field (ignoring case); nullptr / an error when none.
    TColumnEh* FindFieldColumn(const QString& fieldName) const;
    TColumnEh* FieldColumns(const QString& fieldName) const;
    // The column at a model column of the view; nullptr when none.
    TColumnEh* ColumnOfModelColumn(int modelColumn) const;
    int ModelColumnOf(const TColumnEh* column) const;

    // The rows fitting a width looks at, whatever the size of the result: the rows shown
    // and up to extraRows more spread evenly over the dataset (the last included); dataset
    // rows in order, each once.
    std::vector<int> SampleRows(int extraRows) const;
    static constexpr int FitSampleRows = 500;

    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions options);
    TDBGridEhOptions OptionsEh() const { return FOptionsEh; }
    void SetOptionsEh(TDBGridEhOptions options);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);
    // Background of the cells; invalid for the palette's.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    // The frame look: flat (no frame), 3D (sunken panel) or else a plain line.
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

    // --- selection
    TBMListEh& SelectedRows() { return FSelectedRows; }
    const TBMListEh& SelectedRows() const { return FSelectedRows; }
    bool SelectionIsEmpty() const { return FSelectedRows.Count() == 0; }
    // The selection of any kind (rows, a rectangle, columns, all).
    TDBGridEhSelection& Selection() { return FSelection; }
    const TDBGridEhSelection& Selection() const { return FSelection; }
    // Fired after the selection changed (any kind, by the user or in code).
    std::function<void(TDBGridEh* Sender)> OnSelectionChanged;

    // --- the current column (DBGridEh_SelectionKinds.cpp)
    // The column of the current cell; nullptr when none.
    TColumnEh* SelectedColumn() const;
    // Makes a visible column current (the row stays); false when it cannot be.
    bool SetSelectedColumn(TColumnEh* column);
    // Index of the current column in Columns(); -1 when none.
    int SelectedIndex() const;
    // Fired when the current cell moves to another column (also the first time).
    std::function<void(TDBGridEh* Sender)> OnColEnter;
    // The user asks for a cell editor (a key typed, a double click, an edit key): false keeps
    // the cell closed and the key unused (the handler tells why). Not asked when unset.
    std::function<bool()> OnEditStarting;

    // --- sorting
    // Columns with a sort marker in sort order.
    std::vector<TColumnEh*> SortMarkedColumns() const;
    // The sort order of the marked columns: "FIELD1;FIELD2 DESC".
    QString SortMarkedColumnsOrder() const;
    void ClearSortMarks();
    // With SortLocal the grid sorts its dataset itself when the markers change.
    bool SortLocal() const { return FSortLocal; }
    void SetSortLocal(bool value) { FSortLocal = value; }

    // --- clipboard (DBGridEh_Clipboard.cpp): the selection (else the current cell) as text, values
    // by tabs and rows by CR LF. Paste writes such text from the selection's first cell (else the
    // current one) on: a row of text per record, appending records past the last, each record
    // posted once through the dataset (so through its write-back); cut copies, then clears the
    // cells the same way. Cells of columns that cannot change are skipped. A failed post stops
    // there with the record left in edit and raises.
    bool CanEditCells() const;
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Fired after the user changed the sort markers (after the local sort).
    std::function<void(TDBGridEh* Sender)> OnSortMarkingChanged;
    // Hands the sort markers to the dataset's features (local sort or the server's).
    void ApplySorting();

    // --- filter row (DBGridEh_FilterRow.h)
    TDBGridEhSTFilter& STFilter() { return *FSTFilter; }
    const TDBGridEhSTFilter& STFilter() const { return *FSTFilter; }
    // Hands the filter row's conditions to the dataset's features; raises when
    // a condition is refused (the data is then as it was).
    void ApplyFilter();

    // --- loading status: a caption painted over the grid while data loads.
    // renderDuration is the fade time in milliseconds (<= 0: at once).
    void StartLoadingStatus(const QString& loadingCaption = QString(), int renderDuration = -1);
    void FinishLoadingStatus(int renderDuration = -1);
    bool LoadingStatusActive() const { return FLoading; }
    QString LoadingCaption() const;
    // The dataset is being sorted or filtered on a worker: the grid shows the busy caption and
    // cursor and reads no value until it is handed back (TDataSet::ViewBusy).
    bool DataSetBusy() const { return FDataSetBusy; }

    // --- sizing: each column to its content, at most maxWidth (<= 0: no limit),
    // looking at maxRowCount rows (<= 0: every row held).
    void OptimizeAllColsWidth(int maxWidth = -1, int maxRowCount = 0);

    // Layout changes between these are applied once at the end.
    void BeginUpdate();
    void EndUpdate();
    bool LayoutUpdating() const { return FLayoutLock > 0; }
    // Does now what the view leaves to the event loop's next pass after new rows or column
    // widths (its layout, the repaint of the resized columns, the scroll bars shown or hidden):
    // a paint that comes before that pass is then the view's last, at its final width.
    void SettleLayout();

    // Cell look: called for every cell painted.
    std::function<void(TDBGridEh* Sender, TGridCellParamsEh& Params)> OnGetCellParams;

    // Padding the grid adds to a text's width in a cell.
    int CellTextPadding() const;
    // Widths of cell texts measured ahead (the rows' maker may measure them beside a worker):
    // sizing a column looks its texts up there first while they were measured in the grid's
    // font. Kept until replaced (nullptr: none).
    void SetKnownTextWidths(std::shared_ptr<const TCellTextWidthsEh> widths) { FKnownTextWidths = std::move(widths); }
    const TCellTextWidthsEh* KnownTextWidths() const { return FKnownTextWidths.get(); }

    // --- row colour: the field whose stored colour (null: none) paints its row.
    QString RowColorFieldName() const { return FRowColorFieldName; }
    void SetRowColorFieldName(const QString& name);

    // --- grouping: rows grouped by field values under group bands, with a
    // group panel above the titles naming the levels.
    TGridDataGroupingEh& DataGrouping();
    // --- search panel: a find box above the titles.
    TGridSearchPanelEh& SearchPanel();
    // --- a row's detail panel below its cells (DBGridEh_RowDetail.h).
    TGridRowDetailEh& RowDetail();
    // --- edit buttons: where a cell shows its button, in viewport coordinates
    // (empty: the cell shows none).
    QRect EditButtonRect(const QModelIndex& index) const;

    // --- tree (DBGridEh_Tree.cpp): of a cell of the first visible column of a memory table in
    // tree mode, the width its level's indentation and button take (0 for other cells), and
    // where its node's button is in viewport coordinates (empty: a node without children or
    // another cell).
    int TreeIndent(const QModelIndex& index) const;
    QRect TreeButtonRect(const QModelIndex& index) const;
    // The width one level of the tree indents by.
    int TreeLevelWidth() const;

    // --- editing (DBGridEh_Editing.cpp): a left click released on a data cell (not on its
    // edit button); a double click gives two.
    std::function<void(TColumnEh* Column)> OnCellClick() const { return FOnCellClick; }
    void SetOnCellClick(std::function<void(TColumnEh* Column)> handler);

    // --- frozen columns (DBGridEh_Frozen.cpp): the first (left) or last (right) count visible
    // columns stay in place while the others scroll under them; each side is a view of its
    // own over the grid's edge, sharing its model, selection and cell painting and kept in
    // step with its rows, widths, columns and scrolling. 0 unfreezes a side.
    int FrozenCols(TFrozenSideEh side) const;
    void SetFrozenCols(TFrozenSideEh side, int count);
    // The view of a side's frozen columns; nullptr while it has none.
    QTableView* FrozenView(TFrozenSideEh side) const;
    // --- the horizontal scroll bar's panel (DBGridEh_ScrollBarPanel.cpp): "n / count" of the
    // current record and, with a selection, the count of its values and the exact sum of its
    // numbers. Shown with the scroll bar kept visible.
    bool ExtHorzScrollBarVisible() const;
    void SetExtHorzScrollBarVisible(bool value);
    // The panel's text, worked out now.
    QString ExtHorzScrollBarText() const;

    // --- dragging rows (DBGridEh_RowsDrag.cpp, DBGridEh_RowsReorder.cpp). A grid with
    // RowsDraggable starts a drag when a row is pressed and the mouse moves: the selected rows,
    // or the pressed row alone when it is not selected. A drop where the drag began moves the
    // rows when RowsMovable (before the row under the mouse, after it in its lower half, at the
    // end below the last) and then fires OnRowsReordered; a drop of rows from a grid that
    // SetRowsDropSources names goes to OnRowsDropped with the source, its rows (view order) and
    // the view row dropped on (-1 below the last). Any other drop is refused.
    bool RowsDraggable() const { return FRowsDraggable; }
    void SetRowsDraggable(bool value);
    bool RowsMovable() const { return FRowsMovable; }
    void SetRowsMovable(bool value);
    void SetRowsDropSources(const QList<TDBGridEh*>& sources);
    std::function<void(TDBGridEh* Sender)> OnRowsReordered;
    std::function<void(TDBGridEh* Sender, TDBGridEh* Source, const std::vector<db::TBookmark>& Rows, int DropRow)> OnRowsDropped;
    // The MIME type dragged rows travel as, and the data a drag of these rows carries.
    static QString RowsMimeType();
    QMimeData* RowsMimeData(const std::vector<db::TBookmark>& rows) const;
    // The rows a drag of the view row would carry (see RowsDraggable).
    std::vector<db::TBookmark> DragRowsFor(int viewRow) const;

    // --- layout persistence: order, widths, visibility and sort markers of the
    // columns and the group levels, under a section of an ini file.
    void SaveColumnsLayoutIni(rtl::TIniFile& ini, const QString& section) const;
    // Columns the file does not name keep their place after the named ones; a
    // file written for other columns changes nothing it does not know.
    void RestoreColumnsLayoutIni(const rtl::TIniFile& ini, const QString& section);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Rows appended below the last row in sight change no cell the user sees: the layout they
    // ask for moves the scroll bar and leaves the cells unpainted (a fetch of every row would
    // otherwise repaint them at every step).
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
public:
    void doItemsLayout() override;
protected:
    // A new font gives the rows a new height, so no text is clipped.
    void changeEvent(QEvent* event) override;
    // Makes room for the panels above the titles and the filter row under them. A grid not
    // shown in a shown window (a page behind another) is laid out when it shows: every change
    // of its columns or model while it is hidden would measure its titles again.
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;
    // A text the column's update check refused keeps its editor open.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // A frozen column's cell is edited in its frozen view (DBGridEh_Frozen.cpp).
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Selection kinds (DBGridEh_SelectionKinds.cpp): a drag over cells selects a rectangle,
    // a click or key that moves drops one.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Drops of dragged rows (DBGridEh_RowsDrag.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
public:
    void selectAll() override;
    using QTableView::edit;
protected:

private:
    friend class TColumnEh;
    friend class TColumnTitleEh;
    friend class TDBGridColumnsEh;
    friend class TBMListEh;
    friend class TDBGridEhSelection;
    friend class TGridViewModelEh;
    friend class TGridHeaderEh;
    friend class TGridCellDelegateEh;
    friend class TDBGridEhSTFilter;
    friend class TDBGridFilterRowEh;
    friend class TDatasetFeaturesEh;
    friend class TGridEditButtonsEh;

    // Row height from the cell font: its line height and a margin.
    void FitRowHeightToFont();
    // Drop-down cell editors of pick-list and lookup columns (nullptr: the plain one).
    QWidget* CreateListEditor(QWidget* parent, const QModelIndex& index) const;
    bool SetListEditorData(QWidget* editor, const QModelIndex& index) const;
    bool SetListModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;
    // The shown name of a lookup column's stored key.
    bool LookupCellData(int row, TColumnEh* column, int role, QVariant& value) const;
    // The filter row's cells or visibility changed.
    void FilterRowChanged();
    // Height of the filter row (0: hidden); places it above the viewport.
    int FilterRowHeight() const;
    void PlaceFilterRow();
    void ColumnChanged();
    void ApplyColumns();
    void ApplyOptions();
    void ApplyFrame();
    void ModelReset();
    void FollowDataSet(int row);
    int FirstVisibleModelColumn() const;
    // The tree list of the grid's dataset while it is a memory table in tree mode, else nullptr.
    db::TMemTreeList* ActiveTreeList() const;
    QRect TreeButtonRectIn(const QModelIndex& index, const QRect& cell) const;
    void PaintTreeButton(QPainter* painter, const QRect& button, const QModelIndex& index) const;
    // A left press on a node's button toggles it; true when it did.
    bool TreeMousePress(const QPoint& at);
    void TitleClicked(int logicalIndex);
    void SortMarkersChanged();
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void PurgeSelection();
    void SyncSelectionToView();
    void PlaceLoadingPanel();
    void ShowDataSetBusy(bool busy);
    TGridCellParamsEh CellParams(int row, TColumnEh* column) const;
    // A press or move of the mouse that starts a drag of rows; true when it took the event.
    bool RowsDragMouse(QMouseEvent* event);
    // The source grid and rows of a drag's data, when it is rows this grid takes.
    TDBGridEh* AcceptedRowsSource(const QMimeData* data, std::vector<db::TBookmark>* rows) const;
    // Rows of its own dropped at a point of the viewport (DBGridEh_RowsReorder.cpp).
    void ReorderDroppedRows(const std::vector<db::TBookmark>& rows, const QPoint& at);
    // The view row a drop at a point of the viewport lands before (-1: after the last).
    int DropRowAt(const QPoint& at) const;
    // The hint of a cell (DBGridEh_CellHint.cpp); false: none.
    bool CellHint(int row, TColumnEh* column, QVariant& value) const;
    // Display and decoration of the look features (false: the plain value).
    bool LookCellData(int row, TColumnEh* column, int role, QVariant& value) const;
    void LookCellParams(TGridCellParamsEh& params) const;
    // Height of the group bands above a row's cells (0: none).
    int GroupBandsHeight(int row) const;
    // The order a local sort uses: the group levels, then the sort markers.
    QString LocalSortOrder() const;
    int TopPanelsHeight() const;
    friend class TGridDataGroupingEh;
    friend class TGridSearchPanelEh;
    TGridEditButtonsEh& EditButtons();
    bool HasEditButton(const QModelIndex& index) const;
    // The button's part of a cell painted at cell (empty: none).
    QRect EditButtonRectIn(const QModelIndex& index, const QRect& cell) const;
    void PaintEditButton(QPainter* painter, const QRect& button, const QModelIndex& index) const;
    // Columns without a field and painting over cells (DBGridEh_CellPainter.cpp).
    int FieldlessColumnCount() const;
    void PaintOverCell(QPainter* painter, const QRect& cell, const QModelIndex& index) const;
    bool CanApplyLayout() const { return FLayoutLock == 0 && FColumns.FUpdateCount == 0; }
    // The column's update check on an editor's text; true when the grid is not to store it.
    bool CheckUpdateData(QWidget* editor, const QModelIndex& index);
    std::function<void(TColumnEh* Column)> FOnCellClick;
    QObject* FCellClicks = nullptr;
    QPointer<QWidget> FRefusedEditor;

    QPointer<db::TDataSource> FDataSource;
    db::TDataSetModel* FDataModel;
    TGridViewModelEh* FViewModel;
    TGridHeaderEh* FTitleHeader;
    TGridHeaderEh* FIndicator;
    TDBGridColumnsEh FColumns;
    TBMListEh FSelectedRows;
    TDBGridEhSelection FSelection{this};
    QPersistentModelIndex FDragAnchor;   // where a drag over the cells began
    void NotifySelectionChanged();
    QPointer<db::TDataSet> FSelectionDataSet;  // the dataset the selected bookmarks belong to
    std::vector<TColumnEh*> FSortColumns;
    std::vector<TColumnEh*> FColumnOfModel;   // model column -> column
    QStringList FDefaultFieldNames;           // fields the default columns were built from
    TDBGridOptions FOptions = DefaultGridOptions;
    TDBGridEhOptions FOptionsEh = 0;
    bool FReadOnly = false;
    bool FSortLocal = false;
    QColor FColor;
    bool FFlat = false;
    bool FCtl3D = true;
    QLabel* FLoadingPanel;
    bool FLoading = false;
    bool FDataSetBusy = false;
    QString FCaptionBeforeBusy;         // a loading caption shown when the dataset became busy
    int FLayoutLock = 0;
    bool FLayoutDirty = false;
    bool FApplying = false;
    bool FGeometriesPending = false;   // asked for while the columns were applied
    bool FSyncingCurrent = false;
    bool FSyncingSelection = false;
    bool FRemovingRows = false;
    // What the pending layout follows: only rows appended below the rows in sight, or more.
    enum class TPendingLayout : unsigned char { None, RowsBelowSight, Other };
    TPendingLayout FPendingLayout = TPendingLayout::None;
    int FLastRowInSight = -1;   // the last row the last paint showed when rows filled the view, else -1
    void NoteLayoutChange() { FPendingLayout = TPendingLayout::Other; }
    QString FRowColorFieldName;
    std::unique_ptr<TGridDataGroupingEh> FGrouping;
    std::unique_ptr<TGridSearchPanelEh> FSearchPanel;
    std::unique_ptr<TDBGridEhSTFilter> FSTFilter;
    TDBGridFilterRowEh* FFilterRow = nullptr;
    std::unique_ptr<TGridEditButtonsEh> FEditButtons;
    friend class TGridRowDetailEh;
    // The row detail's part of a row: the height below its cells and, in the first visible
    // column, the mark's width (DBGridEh_RowDetail.cpp).
    int RowDetailHeight(int row) const;
    QRect RowDetailMarkIn(const QModelIndex& index, const QRect& cell) const;
    void PaintRowDetailMark(QPainter* painter, const QRect& mark, const QModelIndex& index) const;
    bool RowDetailMousePress(const QPoint& at);
    TGridRowDetailEh* FRowDetail = nullptr;            // a child object, made at first use
    friend class TGridFrozenColumnsEh;
    friend class TGridFrozenViewEh;
    friend class TGridScrollBarPanelEh;
    TGridFrozenColumnsEh* FFrozen = nullptr;          // a child object, made at first use
    TGridScrollBarPanelEh* FScrollBarPanel = nullptr; // the same
    bool FRowsDraggable = false;
    bool FRowsMovable = false;
    QList<QPointer<TDBGridEh>> FRowsDropSources;
    QPersistentModelIndex FRowsPressIndex;   // the row pressed where a drag of rows may begin
    QPoint FRowsPressAt;
    std::shared_ptr<const TCellTextWidthsEh> FKnownTextWidths;
};

} // namespace grid
