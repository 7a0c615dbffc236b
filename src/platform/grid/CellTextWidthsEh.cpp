#include "platform/grid/CellTextWidthsEh.h"

#include "platform/data/DB.h"

#include <QStringView>
#include <algorithm>

namespace grid {

int CellTextWidth(const QFontMetrics& metrics, const QString& text)
{
    // A text of one line, the usual cell, is measured as it is, without a copy.
    if (!text.contains(u'\n')) return metrics.horizontalAdvance(text);
    int width = 0;
    for (const QStringView line : QStringView(text).tokenize(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line.toString()));
    return width;
}

// A copy of a font shares its data, and with it the font engine its thread looked up; setting
// a property unshares it (the same font, no engine yet), so the measuring thread uses its own.
static QFont OwnCopy(const QFont& font)
{
    QFont copy(font);
    copy.setKerning(font.kerning());
    return copy;
}

TCellTextWidthsEh::TCellTextWidthsEh(const QFont& font) : FFont(OwnCopy(font)), FMetrics(FFont) {}

void TCellTextWidthsEh::Measure(const QString& text)
{
    if (FWidths.contains(text)) return;
    FWidths.insert(text, CellTextWidth(FMetrics, text));
}

void TCellTextWidthsEh::MeasureRows(const db::TDataSet& dataSet, const QStringList& fieldNames)
{
    const int rows = dataSet.ViewRowCount();
    for (const QString& name : fieldNames) {
        const db::TField* field = dataSet.FindField(name);
        if (!field) continue;
        for (int r = 0; r < rows; ++r) Measure(dataSet.RowText(r, field, true));
    }
}

} // namespace grid
