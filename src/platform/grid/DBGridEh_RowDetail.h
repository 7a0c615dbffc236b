#pragma once
// A row's detail panel (TDBGridEh::RowDetail()): while active, the rows a callback allows carry
// an expand mark at the left of the first visible column; a click on it (or Expand) makes the
// row taller by the panel's height and shows the panel, a widget of the viewport, below the
// row's cells. One row is expanded at a time. The show event may refuse the panel (and may set
// its height first); the hide event follows every collapse. A reset, a new order, rows removed or
// rows inserted collapse it.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QPainter;
class QWidget;

namespace grid {

class TDBGridEh;

class TGridRowDetailEh : public QObject {
    Q_OBJECT
public:
    explicit TGridRowDetailEh(TDBGridEh* grid);
    ~TGridRowDetailEh() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    // The panel's height in pixels (default 90).
    int Height() const { return FHeight; }
    void SetHeight(int value);
    // The widget below the expanded row; its children are the window's.
    QWidget* Panel() const { return FPanel; }
    // The expanded row (view row); -1 when none.
    int ExpandedRow() const { return FRow; }
    // Whether the row shows an expand mark.
    bool HasDetail(int row) const;
    // Expands the row (collapsing another first); false when it has none or the show event refused.
    bool Expand(int row);
    void Collapse();
    // Where a row's mark is, in viewport coordinates; empty when it has none.
    QRect MarkRect(int row) const;

    std::function<bool(int row)> OnCheckRowHaveDetailPanel;
    std::function<void(int row, bool& canShow)> OnRowDetailPanelShow;
    std::function<void(int row)> OnRowDetailPanelHide;

    // ---- for the grid
    // The width the mark takes in the first visible column's cells (0: none).
    int MarkWidth() const;
    void PaintMark(QPainter* painter, const QRect& mark, int row) const;
    // A left press on a mark toggles its row; true when it did.
    bool MousePress(const QPoint& at);
    // The height the panel takes below a row's cells (0 for other rows).
    int DetailHeight(int row) const { return row == FRow && FRow >= 0 ? FHeight : 0; }
    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDBGridEh* FGrid;
    QPointer<QWidget> FPanel;
    bool FActive = false;
    int FHeight = 90;
    int FRow = -1;
    int FBaseHeight = 0;
    bool FExpanding = false;
};

} // namespace grid
