#pragma once
// The panel beside the DB grid's horizontal scroll bar: "n / count" of the current record and,
// when cells are selected, the count of the selected values and the exact sum of the selected
// numbers. Its text is worked out once the events of a change are over (a drag over many cells
// sums once), from the stored values as they lie (no value made per cell).

#include <QObject>
#include <QString>

class QLabel;

namespace grid {

class TDBGridEh;

// Count and sum of the selected cells: Count the cells holding a value, Numbers those of
// numeric fields, Sum their exact decimal sum (canonical, "0" when none).
struct TSelectionAggregateEh {
    qint64 Count = 0;
    qint64 Numbers = 0;
    QString Sum = QStringLiteral("0");
};
TSelectionAggregateEh SelectionAggregate(const TDBGridEh* grid);
// "n / count", then "   Count: c" and "   Sum: s" with a selection; empty while closed.
QString ScrollBarPanelText(const TDBGridEh* grid);

class TGridScrollBarPanelEh : public QObject {
public:
    explicit TGridScrollBarPanelEh(TDBGridEh* grid);

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Something shown changed: the text is made again after the events.
    void Changed();

private:
    TDBGridEh* FGrid;
    QLabel* FLabel;
    bool FVisible = false;
    bool FQueued = false;
    Qt::ScrollBarPolicy FPolicyBefore = Qt::ScrollBarAsNeeded;
};

} // namespace grid
