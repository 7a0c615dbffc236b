#pragma once
// The search panel of a data grid: a find box above the titles. Typing moves
// to the first row from the current one whose shown text holds the search
// text (ignoring case) and marks the cells that hold it; Enter and F3 go to the
// next such row, Shift with them to the previous one, Escape empties the box.
// With filtering on, typing also hides the rows none of whose shown columns hold the text.

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace grid {

class TDBGridEh;
class TColumnEh;

class TGridSearchPanelEh : public QObject {
    Q_OBJECT
public:
    explicit TGridSearchPanelEh(TDBGridEh* grid);
    ~TGridSearchPanelEh() override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    QWidget* Panel() const { return FPanel; }
    QLineEdit* Edit() const { return FEdit; }
    int PanelHeight() const;

    QString SearchText() const;
    void SetSearchText(const QString& text);
    // Moves to the next (or previous) row holding the text, starting after the
    // current row and wrapping round; false when no row holds it.
    bool FindNext(bool backward = false);
    // Whether a cell's shown text holds the search text.
    bool CellMatches(int row, TColumnEh* column) const;
    // Filtering while typing: the panel then owns the dataset's OnFilterRecord.
    void SetFilterOnTyping(bool value);
    bool FilterOnTyping() const { return FFilterOnTyping; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Find(int fromRow, bool backward, bool includeStart);
    bool RowMatches(int row) const;

    TDBGridEh* FGrid;
    void Refilter();
    bool FVisible = false;
    bool FFilterOnTyping = false;
    QWidget* FPanel;
    QLineEdit* FEdit;
};

} // namespace grid
