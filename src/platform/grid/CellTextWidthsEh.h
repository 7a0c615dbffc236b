#pragma once

// The width a cell's text needs, and widths of texts measured ahead.
//
// A grid sizing a column measures each distinct text of its rows; a text's width in a font is
// the same wherever it is measured, so a thread that makes the rows (beside a worker) may
// measure them too and hand the widths over. The grid looks a text up there before measuring
// it, and only when the widths were measured in its own cell font.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QStringList>

namespace db {
class TDataSet;
}

namespace grid {

// The widest line of a cell's text in the metrics' font: the one measurement of a cell text
// the grid sizes columns by.
int CellTextWidth(const QFontMetrics& metrics, const QString& text);

class TCellTextWidthsEh {
public:
    // Made on the thread that owns the font (a grid's); the copy is its own, so the widths
    // may then be measured on another thread.
    explicit TCellTextWidthsEh(const QFont& font);

    const QFont& Font() const { return FFont; }
    // Measures the text unless it was.
    void Measure(const QString& text);
    // Measures the texts of the named fields in every row of the dataset, as a grid's column
    // shows them.
    void MeasureRows(const db::TDataSet& dataSet, const QStringList& fieldNames);
    // The text's width, -1 when it was not measured.
    int Width(const QString& text) const { return FWidths.value(text, -1); }
    int Count() const { return int(FWidths.size()); }

private:
    QFont FFont;
    QFontMetrics FMetrics;
    QHash<QString, int> FWidths;
};

} // namespace grid
