// Widths of cell texts measured on another thread and looked up by a grid sizing its columns:
// each must be the width the grid's own thread measures.

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "platform/data/MemTableEh.h"
#include "platform/grid/CellTextWidthsEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

// Texts a cell may hold: kerning pairs, ligatures, marks, other scripts, lines and tabs.
const QStringList kTexts = {
    QString(),
    QStringLiteral("a"),
    QStringLiteral("AVAVA WAVE To. Ty LT"),
    QStringLiteral("NUMBER(10,2)"),
    QStringLiteral("\"Mixed Case\""),
    QStringLiteral("VARCHAR2(40 char)"),
    QStringLiteral("fi ffl office"),
    QString::fromUtf8("\xc3\x9c" "n\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 fa\xc3\xa7" "ade"),
    QString::fromUtf8("x\xcc\x82 combining"),
    QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"),
    QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 abc"),
    QStringLiteral("tab\there"),
    QStringLiteral("sysdate\n + interval '1' day"),
    QStringLiteral("\nafter an empty line"),
    QStringLiteral("a longer first line\nshort\n"),
};

// Each font changes something an advance depends on: weight and pixel size, slant and extra letter
// spacing, or kerning, which matters for pairs such as "AV" in the texts. A width taken with the
// wrong font settings would then tend to show.
QList<QFont> Fonts()
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPixelSize(17);
    QFont spaced = QApplication::font();
    spaced.setItalic(true);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QFont unkerned = QApplication::font();
    unkerned.setKerning(false);
    return {QApplication::font(), bold, spaced, unkerned};
}

// The widest line, measured here with the font's own metrics.
int WidestLine(const QFont& font, const QString& text)
{
    // The reference the other widths are held to. The text is split at each newline and the widest
    // piece wins, so "a longer first line\nshort\n" gives three pieces, the last one empty with
    // width 0, and an empty text gives 0.
    const QFontMetrics fm(font);
    int width = 0;
    for (const QString& line : text.split(u'\n')) width = std::max(width, fm.horizontalAdvance(line));
    return width;
}

} // namespace

TEST(CellTextWidths, TextsMeasuredOnAnotherThreadHaveTheWidthsMeasuredHere)
{
    for (const QFont& font : Fonts()) {
        TCellTextWidthsEh widths(font);
        EXPECT_EQ(widths.Font(), font);
        // The thread is joined at once, so the captured reference stays valid and the lookups
        // below start only after the last text is measured.
        std::thread([&widths] {
            for (const QString& text : kTexts) widths.Measure(text);
        }).join();
        // One entry for each text, the empty one included.
        ASSERT_EQ(widths.Count(), kTexts.size());
        const QFontMetrics fm(font);
        for (const QString& text : kTexts) {
            EXPECT_EQ(widths.Width(text), WidestLine(font, text)) << font.toString().toStdString() << " " << text.toStdString();
            EXPECT_EQ(CellTextWidth(fm, text), WidestLine(font, text)) << text.toStdString();
        }
        // An unknown text gives -1 and not 0, since 0 is the true width of the empty text.
        EXPECT_EQ(widths.Width(QStringLiteral("never measured")), -1);
    }
}

TEST(CellTextWidths, AGridSizesItsColumnsAlikeWithWidthsMeasuredAheadOrNot)
{
    db::TMemTableEh table;
    table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 100);
    table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftString, 100);
    table.CreateDataSet();
    // NOTE takes the texts in reverse order with a suffix, so no NOTE text equals a NAME text and
    // the two columns together hold twice as many different texts as the list.
    for (int i = 0; i < kTexts.size(); ++i) table.AppendRecord({kTexts[i], kTexts[kTexts.size() - 1 - i] + QStringLiteral(" (note)")});
    table.First();
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.resize(400, 200);
    grid.SetDataSource(&source);

    const auto contentWidths = [&grid] {
        return std::pair{grid.FieldColumns(QStringLiteral("NAME"))->ContentWidth(), grid.FieldColumns(QStringLiteral("NOTE"))->ContentWidth()};
    };
    const auto measuredAhead = [&table](const QFont& font, const QStringList& fields) {
        auto widths = std::make_shared<TCellTextWidthsEh>(font);
        // This thread waits in the join while the other one reads the table, so the two don't use
        // it at the same time.
        std::thread([&] { widths->MeasureRows(table, fields); }).join();
        return widths;
    };
    // The baseline, taken before the grid is given any widths.
    const auto measuredHere = contentWidths();
    ASSERT_GT(measuredHere.first, WidestLine(grid.font(), kTexts[2]));

    // The count shows what was measured, not what the grid uses: the 40 point font fills its
    // widths too, yet the columns must keep their size.
    const struct {
        const char* What;
        QFont Font;
        QStringList Fields;
        int Count;   // texts measured ahead
    } cases[] = {
        {"every text in the grid's font", grid.font(), {QStringLiteral("NAME"), QStringLiteral("NOTE")}, 2 * int(kTexts.size())},
        {"one column's texts: the other's measured here", grid.font(), {QStringLiteral("NAME")}, int(kTexts.size())},
        {"another font's widths are left alone", QFont(grid.font().family(), 40), {QStringLiteral("NAME"), QStringLiteral("NOTE")}, 2 * int(kTexts.size())},
        {"no field of the dataset", grid.font(), {QStringLiteral("NO_SUCH")}, 0},
    };
    for (const auto& c : cases) {
        const auto widths = measuredAhead(c.Font, c.Fields);
        EXPECT_EQ(widths->Count(), c.Count) << c.What;
        grid.SetKnownTextWidths(widths);
        EXPECT_EQ(contentWidths(), measuredHere) << c.What;
    }
    // Without the widths the grid must come back to the same baseline.
    grid.SetKnownTextWidths(nullptr);
    EXPECT_EQ(contentWidths(), measuredHere);
}
