// The grid's titles keep their measured sizes between layouts: whatever changed since, the header's
// size must be the one Qt's own measure of the titles gives then.

#include <QApplication>
#include <QHeaderView>
#include <QProxyStyle>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

// Qt's measure of a title, made afresh at each call.
class TQtTitles : public QHeaderView {
public:
    TQtTitles() : QHeaderView(Qt::Horizontal) {}
    QSize Measure(int logical) const { return sectionSizeFromContents(logical); }
};

// Wider title margins, for a header given another style.
class TWideTitles : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        return metric == PM_HeaderMargin ? 11 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A shown grid of three titled columns over an empty table.
struct TTitledGrid {
    db::TMemTableEh Table;
    db::TDataSource Source;
    TDBGridEh Grid;

    TTitledGrid()
    {
        for (const char* f : {"A", "B", "C"}) Table.FieldDefs().Add(QLatin1String(f), db::ftString, 20);
        Table.CreateDataSet();
        Source.SetDataSet(&Table);
        Grid.Columns().BeginUpdate();
        for (const char* f : {"A", "B", "C"}) {
            TColumnEh* c = Grid.Columns().Add();
            c->SetFieldName(QLatin1String(f));
            c->Title().SetCaption(QStringLiteral("Title ") + QLatin1String(f));
            c->SetWidth(90);
        }
        Grid.Columns().EndUpdate();
        Grid.SetDataSource(&Source);
        Grid.resize(400, 200);
        Grid.show();
        QCoreApplication::processEvents();
    }

    // The titles' size as the header gives it after a section's resize (which drops Qt's own
    // kept size), and as Qt measures the same titles afresh; with each title's width.
    std::pair<QSize, QSize> Sizes()
    {
        QHeaderView* hh = Grid.horizontalHeader();
        hh->resizeSection(0, hh->sectionSize(0) + 1);
        const QSize given = hh->sizeHint();
        TQtTitles qt;
        qt.setModel(hh->model());
        qt.setFont(hh->font());
        qt.setStyle(hh->style());
        qt.setSortIndicatorShown(hh->isSortIndicatorShown());
        // The widths are bounded by the sections' least and greatest sizes.
        qt.setMinimumSectionSize(hh->minimumSectionSize());
        qt.setMaximumSectionSize(hh->maximumSectionSize());
        QSize measured(0, 0);
        Widths.clear();
        QtWidths.clear();
        for (int i = 0; i < hh->count(); ++i)
            if (!hh->isSectionHidden(i)) {
                measured = measured.expandedTo(qt.Measure(i));
                Widths << hh->sectionSizeHint(i);
                QtWidths << qt.sectionSizeHint(i);
            }
        return {given, measured};
    }
    QList<int> Widths, QtWidths;   // of the shown titles, by the header and by Qt
};

} // namespace

TEST(GridTitleSizes, TheTitlesMeasureAsQtMeasuresThemAfterEachChange)
{
    TWideTitles wide;
    const struct {
        const char* What;
        std::function<void(TDBGridEh&)> Change;
    } cases[] = {
        {"nothing but a resize", [](TDBGridEh&) {}},
        {"a longer caption", [](TDBGridEh& g) { g.FieldColumns(QStringLiteral("B"))->Title().SetCaption(QStringLiteral("A much longer title than before")); }},
        {"a caption of two lines", [](TDBGridEh& g) { g.FieldColumns(QStringLiteral("A"))->Title().SetCaption(QStringLiteral("Two\nlines")); }},
        {"captions emptied", [](TDBGridEh& g) {
             for (const char* f : {"A", "B", "C"}) g.FieldColumns(QLatin1String(f))->Title().SetCaption(QString());
         }},
        {"a larger title font", [](TDBGridEh& g) {
             QFont f = g.TitleFont();
             f.setPointSize(f.pointSize() + 7);
             g.SetTitleFont(f);
         }},
        {"a bold title font", [](TDBGridEh& g) {
             QFont f = g.TitleFont();
             f.setBold(true);
             g.SetTitleFont(f);
         }},
        {"another title font family", [](TDBGridEh& g) {
             QFont f = g.TitleFont();
             f.setFamily(QStringLiteral("Monospace"));
             f.setStyleHint(QFont::TypeWriter);
             g.SetTitleFont(f);
         }},
        {"an italic title font", [](TDBGridEh& g) {
             QFont f = g.TitleFont();
             f.setItalic(true);
             g.SetTitleFont(f);
         }},
        {"the sort indicator shown", [](TDBGridEh& g) { g.horizontalHeader()->setSortIndicatorShown(true); }},
        {"wider title margins", [&wide](TDBGridEh& g) { g.horizontalHeader()->setStyle(&wide); }},
        {"a column hidden", [](TDBGridEh& g) { g.FieldColumns(QStringLiteral("C"))->SetVisible(false); }},
        {"the grid disabled", [](TDBGridEh& g) { g.setEnabled(false); }},
    };
    for (const auto& c : cases) {
        TTitledGrid t;
        const auto [before, measuredBefore] = t.Sizes();
        ASSERT_EQ(before, measuredBefore) << c.What;
        c.Change(t.Grid);
        QCoreApplication::processEvents();
        const auto [after, measuredAfter] = t.Sizes();
        EXPECT_EQ(after, measuredAfter) << c.What;
        EXPECT_EQ(t.Widths, t.QtWidths) << c.What;
        // The same again, from the kept sizes.
        const auto [again, measuredAgain] = t.Sizes();
        EXPECT_EQ(again, measuredAgain) << c.What;
        EXPECT_EQ(t.Widths, t.QtWidths) << c.What;
    }
}
