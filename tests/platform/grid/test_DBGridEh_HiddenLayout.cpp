// A grid on a page not shown, or in a window not shown yet, is laid out when it shows: it must
// then be laid out as a grid changed while shown.

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"

using namespace grid;

namespace {

// Where the grid is while it changes.
enum class TGridPlace { Shown, BehindAPage, InAWindowNotShownYet };

// A window of two pages with a grid on the second, over its own table of 60 rows; the grid is
// filled and laid out while shown, then hidden behind the first page when asked, or filled in
// the window before it first shows.
struct TPagedGrid {
    db::TMemTableEh Table;
    db::TDataSource Source;
    QTabWidget Tabs;
    TDBGridEh* Grid = nullptr;

    explicit TPagedGrid(TGridPlace place)
    {
        const bool hide = place == TGridPlace::BehindAPage;
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 40);
        Table.CreateDataSet();
        Source.SetDataSet(&Table);
        Tabs.addTab(new QWidget, QStringLiteral("first"));
        Grid = new TDBGridEh;
        Tabs.addTab(Grid, QStringLiteral("grid"));
        Tabs.resize(420, 300);
        Tabs.setCurrentIndex(1);
        if (place != TGridPlace::InAWindowNotShownYet) Tabs.show();
        Grid->Columns().BeginUpdate();
        for (const char* name : {"ID", "NAME"}) {
            TColumnEh* c = Grid->Columns().Add();
            c->SetFieldName(QLatin1String(name));
            c->Title().SetCaption(QLatin1String(name) + QStringLiteral(" title"));
            c->SetWidth(150);
        }
        Grid->Columns().EndUpdate();
        Grid->SetDataSource(&Source);
        for (int i = 0; i < 60; ++i) Table.AppendRecord({i, QStringLiteral("name %1").arg(i)});
        Table.First();
        QCoreApplication::processEvents();
        // Shown again at the same size, the grid gets no resize: only its show lays it out.
        if (hide) Tabs.setCurrentIndex(0);
        QCoreApplication::processEvents();
    }
    // Where the grid's parts lie and how far it scrolls.
    QStringList Layout() const
    {
        const auto r = [](const QRect& g) { return QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()); };
        QStringList out;
        for (const QWidget* w : Grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) out << w->metaObject()->className() + QStringLiteral(" ") + r(w->geometry());
        out << QStringLiteral("viewport ") + r(Grid->viewport()->geometry());
        out << QStringLiteral("scroll %1 %2").arg(Grid->verticalScrollBar()->maximum()).arg(Grid->horizontalScrollBar()->maximum());
        out << QStringLiteral("titles %1").arg(Grid->horizontalHeader()->sizeHint().height());
        return out;
    }
};

} // namespace

TEST(GridHiddenLayout, AGridChangedOnAHiddenPageShowsLaidOutAsOneShownAllAlong)
{
    const struct {
        const char* What;
        std::function<void(TDBGridEh&)> Change;
    } cases[] = {
        {"a wider column", [](TDBGridEh& g) { g.FieldColumns(QStringLiteral("NAME"))->SetWidth(360); }},
        {"a column hidden", [](TDBGridEh& g) { g.FieldColumns(QStringLiteral("ID"))->SetVisible(false); }},
        {"a larger title font", [](TDBGridEh& g) {
             QFont f = g.TitleFont();
             f.setPointSize(f.pointSize() + 6);
             g.SetTitleFont(f);
         }},
        {"the filter row", [](TDBGridEh& g) { g.STFilter().SetVisible(true); }},
        {"the search panel", [](TDBGridEh& g) { g.SearchPanel().SetVisible(true); }},
        {"the group panel", [](TDBGridEh& g) { g.DataGrouping().SetGroupPanelVisible(true); }},
    };
    for (const auto& c : cases) {
        TPagedGrid shown(TGridPlace::Shown), hidden(TGridPlace::BehindAPage), notYet(TGridPlace::InAWindowNotShownYet);
        ASSERT_FALSE(hidden.Grid->isVisible()) << c.What;
        ASSERT_FALSE(notYet.Grid->isVisible()) << c.What;
        for (TPagedGrid* g : {&shown, &hidden, &notYet}) {
            c.Change(*g->Grid);
            QCoreApplication::processEvents();
        }
        hidden.Tabs.setCurrentIndex(1);
        notYet.Tabs.show();
        QCoreApplication::processEvents();
        for (TPagedGrid* g : {&hidden, &notYet}) {
            ASSERT_TRUE(g->Grid->isVisible()) << c.What;
            EXPECT_EQ(g->Layout().join(u'\n').toStdString(), shown.Layout().join(u'\n').toStdString())
                << c.What << (g == &notYet ? ", in a window shown after" : ", behind a page");
        }
    }
}
