#pragma once
// The one-record grid: the dataset's current record shown as a list, one line
// per field, with a label column of captions and a data column of values. It
// reaches its dataset through a data source, so it can share one with a
// TDBGridEh and follows the same current record; edits go through the same
// Edit / SetValue / Post path as the row grid's.
//
// `grid::TDBVertGridEh` (QTableView, src/platform/grid/DBVertGridEh.*) is the one-record grid: the
// current record of its data source as lines of label and value (`TFieldRowEh` rows, one per
// visible field until rows are added in code; rebuilt only when the field list changes, so row
// tags and captions survive sorts and filters). Its values come from its own `TDataSetModel` at
// the dataset's current row, so display, check boxes and edits are the row grid's; picture fields
// show as images. Both grids share the frame look through `GridLookEh.h`.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "platform/data/DB.h"

namespace db {
class TDataSetModel;
}

namespace grid {

class TDBVertGridEh;
class TFieldRowEh;
class TVertGridViewModelEh;

enum TDBVertGridOption : unsigned {
    dgvhEditing = 1u << 0,
    dgvhAlwaysShowEditor = 1u << 1,
    dgvhLabelCol = 1u << 2,          // the column of captions is shown
    dgvhColLines = 1u << 3,
    dgvhRowLines = 1u << 4,
    dgvhTabs = 1u << 5,
    dgvhAlwaysShowSelection = 1u << 6,
    dgvhConfirmDelete = 1u << 7,
    dgvhCancelOnExit = 1u << 8,
};
using TDBVertGridOptions = unsigned;
constexpr TDBVertGridOptions DefaultVertGridOptions = dgvhEditing | dgvhLabelCol | dgvhColLines
    | dgvhRowLines | dgvhTabs | dgvhConfirmDelete | dgvhCancelOnExit;

// Model columns of the grid.
constexpr int VertGridLabelColumn = 0;
constexpr int VertGridDataColumn = 1;

// What a value cell is painted with; OnGetCellParams may change it.
struct TVertGridCellParamsEh {
    TFieldRowEh* Row = nullptr;
    QFont Font;
    QColor Background;            // invalid: the grid's colour
    QColor FontColor;             // invalid: the palette's text colour
};

class TRowTitleEh {
public:
    explicit TRowTitleEh(TFieldRowEh* row) : FRow(row) {}
    // The field's display label until set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool CaptionAssigned() const { return FCaptionAssigned; }

private:
    TFieldRowEh* FRow;
    QString FCaption;
    bool FCaptionAssigned = false;
};

class TFieldRowEh {
public:
    explicit TFieldRowEh(TDBVertGridEh* grid);
    TFieldRowEh(const TFieldRowEh&) = delete;
    TFieldRowEh& operator=(const TFieldRowEh&) = delete;

    TDBVertGridEh* Grid() const { return FGrid; }
    int Index() const;

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // The dataset's field of this row; nullptr when closed or absent.
    db::TField* Field() const;

    TRowTitleEh& Title() { return FTitle; }
    const TRowTitleEh& Title() const { return FTitle; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly);

    // Free user slot.
    QVariant Tag;

    // The update check (DBVertGridEh_Editing.cpp): called with the text typed into the value
    // cell before the grid stores it. Setting Handled keeps the grid from storing it (the
    // handler did); an exception refuses the text and keeps the cell editor open with it.
    std::function<void(TFieldRowEh* Sender, const QString& Text, bool& Handled)> OnUpdateData;

    // --- value lists (DBVertGridEh_Lists.cpp), as the row grid's columns have them.
    // An editable drop-down offering values; any other text may still be typed.
    QStringList PickList() const { return FPickList; }
    void SetPickList(const QStringList& values);
    // A lookup: the cell shows the name of its stored key and edits by a fixed list of the
    // names; keys and names pair up by position. A key not in the list shows empty.
    void SetLookupList(const QStringList& keys, const QStringList& names);
    QStringList LookupKeys() const { return FLookupKeys; }
    QStringList LookupNames() const { return FLookupNames; }
    // A check box over a text field: ticked exactly when the value is the checked key; a tick
    // stores the checked key, an untick the unchecked one.
    void SetCheckboxKeys(const QString& checked, const QString& unchecked);
    bool Checkbox() const { return !FCheckedKey.isEmpty(); }
    QString CheckedKey() const { return FCheckedKey; }
    QString UncheckedKey() const { return FUncheckedKey; }

    // A spin editor whose value cannot go below the minimum (integer fields).
    void SetSpinMinimum(int minimum);
    bool Spin() const { return FSpin; }
    // --- edit button (DBVertGridEh_EditButton.cpp): a "..." button at the right end of the value
    // cell; a click on it fires OnEditButtonClick with the row.
    std::function<void(TFieldRowEh* Row)> OnEditButtonClick;

    // --- categories (DBVertGridEh_Categories.cpp): a category row is a caption line, without
    // field, over the rows after it up to the next category; a click on its line folds or
    // unfolds them.
    bool IsCategory() const { return FCategory; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool expanded);

private:
    friend class TDBVertGridEh;
    friend class TDBVertGridRowsEh;
    friend class TRowTitleEh;
    TDBVertGridEh* FGrid;
    QString FFieldName;
    TRowTitleEh FTitle;
    bool FVisible = true;
    bool FReadOnly = false;
    QStringList FPickList, FLookupKeys, FLookupNames;
    QString FCheckedKey, FUncheckedKey;
    bool FSpin = false;
    int FSpinMinimum = 0;
    bool FCategory = false;
    bool FExpanded = true;
};

class TDBVertGridRowsEh {
public:
    explicit TDBVertGridRowsEh(TDBVertGridEh* grid) : FGrid(grid) {}

    int Count() const { return int(FItems.size()); }
    TFieldRowEh* Items(int i) const { return FItems.at(size_t(i)).get(); }
    TFieldRowEh* operator[](int i) const { return Items(i); }
    std::vector<std::unique_ptr<TFieldRowEh>>::const_iterator begin() const { return FItems.begin(); }
    std::vector<std::unique_ptr<TFieldRowEh>>::const_iterator end() const { return FItems.end(); }

    // A row added in code makes the set customized: it is no longer rebuilt
    // from the dataset's fields.
    TFieldRowEh* Add();
    // A category row with its caption (DBVertGridEh_Categories.cpp).
    TFieldRowEh* AddCategory(const QString& caption);
    void Clear();
    // Rows added or changed between these are laid out once, at the last EndUpdate (the grid
    // shows the rows it had until then).
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Customized() const { return FCustomized; }
    // Back to one row per visible field of the dataset.
    void RestoreDefault();
    // The row of a field (ignoring case); nullptr when none.
    TFieldRowEh* FindFieldRow(const QString& fieldName) const;

private:
    friend class TDBVertGridEh;
    friend class TFieldRowEh;
    TDBVertGridEh* FGrid;
    std::vector<std::unique_ptr<TFieldRowEh>> FItems;
    bool FCustomized = false;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
    bool FRowsRemoved = false;   // the grid drops rows gone at once, in an update too
};

class TDBVertGridEh : public QTableView {
    Q_OBJECT
public:
    explicit TDBVertGridEh(QWidget* parent = nullptr);
    ~TDBVertGridEh() override;

    db::TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(db::TDataSource* source);
    db::TDataSet* DataSet() const;

    TDBVertGridRowsEh& Rows() { return FRows; }
    const TDBVertGridRowsEh& Rows() const { return FRows; }
    // The rows shown, in order (hidden rows left out).
    std::vector<TFieldRowEh*> VisibleRows() const;
    // The grid row (model row) of a field row; -1 when hidden.
    int ModelRowOf(const TFieldRowEh* row) const;
    TFieldRowEh* RowOfModelRow(int modelRow) const;
    // The row with the focus; nullptr when none.
    TFieldRowEh* SelectedRow() const;
    void SetSelectedRow(TFieldRowEh* row);

    TDBVertGridOptions Options() const { return FOptions; }
    void SetOptions(TDBVertGridOptions options);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    // The label column: its font and width in pixels.
    QFont LabelColFont() const { return FLabelColFont; }
    void SetLabelColFont(const QFont& font);
    int LabelColWidth() const { return FLabelColWidth; }
    void SetLabelColWidth(int width);
    // The data column's width in pixels.
    int DataColWidth() const { return FDataColWidth; }
    void SetDataColWidth(int width);
    // Fits the label column to its captions and the data column to the values
    // of the current record (at most maxWidth, <= 0: no limit).
    void OptimizeLabelColWidth();
    void OptimizeColsWidth(int maxWidth = -1);

    // Background of the value cells; invalid for the palette's.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

    // Rows shown in the order of their captions (ignoring case) instead of field order.
    bool RowsSortedByCaption() const { return FSortedByCaption; }
    void SetRowsSortedByCaption(bool value);

    // Fired when the focus moves to another row of the grid.
    std::function<void(TDBVertGridEh* Sender)> OnRowEnter;
    // The user asks for a value cell's editor: false keeps it closed (as the row grid's).
    std::function<bool()> OnEditStarting;
    // Value cell look: called for every value cell painted.
    std::function<void(TDBVertGridEh* Sender, TVertGridCellParamsEh& Params)> OnGetCellParams;

    // The text a value cell shows (what the user sees).
    QString CellText(const TFieldRowEh* row) const;

    // Clipboard (DBGridEh_Clipboard.cpp): the focused row's value as its shown text; paste sets it
    // from the clipboard's text and cut clears it, each posted at once through the dataset.
    bool CanEditCells() const;
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    // --- editing (DBVertGridEh_Editing.cpp): a left click released on a value cell; a double
    // click gives two.
    std::function<void(TFieldRowEh* Row)> OnCellClick() const { return FOnCellClick; }
    void SetOnCellClick(std::function<void(TFieldRowEh* Row)> handler);

    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // A text the row's update check refused keeps its editor open.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A new font gives the rows a new height, so no text is clipped.
    void changeEvent(QEvent* event) override;

private:
    friend class TFieldRowEh;
    friend class TRowTitleEh;
    friend class TDBVertGridRowsEh;
    friend class TVertGridViewModelEh;

    // Row height from the taller of the value and label fonts, with a margin.
    void FitRowHeightToFont();
    void RowsChanged();
    void DataSetStructureChanged();
    void ApplyOptions();
    void ApplyWidths();
    TVertGridCellParamsEh CellParams(TFieldRowEh* row) const;
    // The row's update check on an editor's text; true when the grid is not to store it.
    bool CheckUpdateData(QWidget* editor, const QModelIndex& index);
    // The rows' value lists (DBVertGridEh_Lists.cpp): what a lookup or check-box cell shows
    // (false: the value as it is), its edit, and the drop-down editor of a list row.
    bool RowListCellData(TFieldRowEh* row, const QModelIndex& source, int role, QVariant& value) const;
    bool RowListSetData(TFieldRowEh* row, const QModelIndex& source, const QVariant& value, int role);
    QWidget* CreateRowListEditor(QWidget* parent, const QModelIndex& index) const;
    bool SetRowListEditorData(QWidget* editor, const QModelIndex& index) const;
    bool SetRowListModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;
    friend class TVertGridDelegateEh;
public:
    // Where a value cell's edit button is drawn within the cell's rectangle (empty: none).
    QRect EditButtonRect(const QModelIndex& index, const QRect& cell) const;
    // Fires the row's OnEditButtonClick when the point is on its button (true when it was).
    bool ClickEditButton(const QPoint& viewportPos);

private:
    // Folds or unfolds a category whose line the user clicked (DBVertGridEh_Categories.cpp).
    void WatchCategoryClicks();
    QObject* FCategoryClicks = nullptr;
    // Routes clicks on the edit buttons (DBVertGridEh_EditButton.cpp).
    void WatchEditButtons();
    QObject* FEditButtons = nullptr;
    std::function<void(TFieldRowEh* Row)> FOnCellClick;
    QObject* FCellClicks = nullptr;
    QPointer<QWidget> FRefusedEditor;

    QPointer<db::TDataSource> FDataSource;
    db::TDataSetModel* FDataModel;
    TVertGridViewModelEh* FViewModel;
    TDBVertGridRowsEh FRows;
    std::vector<TFieldRowEh*> FVisibleRows;
    TDBVertGridOptions FOptions = DefaultVertGridOptions;
    bool FReadOnly = false;
    QFont FLabelColFont;
    int FLabelColWidth = 120;
    int FDataColWidth = 200;
    QColor FColor;
    bool FFlat = false;
    bool FCtl3D = true;
    TFieldRowEh* FLastRow = nullptr;
    bool FSortedByCaption = false;
};

} // namespace grid
