#pragma once
// The column picker: the table's columns on the left ("All columns"), the chosen ones on the
// right in the order the user gives; rows move by the buttons, double clicks and drag and drop,
// and reorder by dragging within a grid. It keeps what it does not recognise: an entry of the
// current list that is no column (an expression) stays on the right at its place, and a column
// followed by DESC or ASC keeps the word, so an index list edited here loses neither. A quoted
// entry matches the column stored with the same quotes exactly, an unquoted one any case.

#include <vector>

#include "core/UBaseForm.h"
#include "platform/data/DB.h"

class QAction;
class QMenu;
class QPushButton;
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

enum TFrmSelectColumnsType { scKeys, scIndexes, scPartitions, scSubpartitions };

class TFrmSelectColumns : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmSelectColumns(QWidget* owner = nullptr);
    ~TFrmSelectColumns() override;

    grid::TDBGridEh *DBGridAllCol, *DBGridKeyCol;
    db::TMemTableEh *MT_AllCol, *MT_KeyCol;
    QPushButton *bMoveToRight, *bMoveToLeft, *bMoveAllToRight, *bMoveAllToLeft;
    QPushButton *btnOK, *btnCancel, *btnSetup;
    QMenu* PopupMenuSetup;
    QAction *miCommentsNo, *miCommentsAsColumn, *miCommentsAsHint;

    void bMoveToRightClick();
    void bMoveToLeftClick();
    void bMoveAllToRightClick();
    void bMoveAllToLeftClick();
    void UpdateMoveButton();
    // The comment display the "Setup" menu chose.
    void ApplyCommentsMode();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows a move takes from a grid: its selected rows, every row when the whole grid is
    // selected, else its current row.
    std::vector<db::TBookmark> RowsToMove(grid::TDBGridEh* From) const;
    // The rows appended to the other table (field by field) and deleted here; placed before
    // the target's view row DropRow when it is one.
    void MoveRows(grid::TDBGridEh* From, grid::TDBGridEh* To, const std::vector<db::TBookmark>& Rows, int DropRow = -1);
    void MoveAll(grid::TDBGridEh* From, grid::TDBGridEh* To);
};

namespace UFrmSelectColumns {

// Lets the user pick columns of MT (fields COLUMN_ID, COLUMN_NAME, COMMENTS) with ExistsColumns
// as the current list; on OK ExistsColumns becomes the right-hand list joined with ", " and the
// result is true. MT's filter, filtering and record number are kept.
bool ShowFrmSelectColumns(db::TDataSet* MT, QString& ExistsColumns, TFrmSelectColumnsType scType);

} // namespace UFrmSelectColumns
