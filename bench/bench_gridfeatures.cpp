// A result grid's own sorting and filter row over 100,000 fetched rows in a
// memory table: two sort markers (one descending) and a filter row of two
// columns, both through the registered dataset features, against the sqlite3
// shell sorting and filtering the same rows.

#include <QFile>
#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>

#include "Bench.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_ScrollBarPanel.h"
#include "sqlwindows/EhLibODAC.h"

namespace {

constexpr int kRows = 100000;

struct TGridData {
    db::TMemTableEh Table;
    db::TDataSource Source;
    grid::TDBGridEh Grid;
    QString PeerFile;

    TGridData()
    {
        EhLibODAC::Initialize();
        Table.FieldDefs().Add(QStringLiteral("A"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("B"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("C"), db::ftDateTime);
        Table.FieldDefs().Add(QStringLiteral("D"), db::ftOraNumber);
        Table.FieldDefs().Add(QStringLiteral("E"), db::ftString, 100);
        Table.CreateDataSet();
        const QDate start(2020, 1, 1);
        Table.ReplaceRecords([&] {
            for (int n = 1; n <= kRows; ++n)
                Table.AppendRecord({n, QStringLiteral("name %1").arg(qint64(n) * 7919 % 1000003),
                                    QDateTime(start.addDays(n % 3000), QTime(0, 0), Qt::UTC),
                                    QString::number((n % 100000) / 100.0, 'f', 2),
                                    QStringLiteral("a longer description of row number %1").arg(n)});
        });
        Source.SetDataSet(&Table);
        Grid.SetDataSource(&Source);
        Grid.SetSortLocal(true);

        static QTemporaryDir dir;
        PeerFile = dir.filePath(QStringLiteral("grid.db"));
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/null"));
        p.start(QStringLiteral("sqlite3"),
                {PeerFile, QStringLiteral("create table t(a number, b varchar(30), c date, d number(10,2), e varchar(100));"
                                          "with recursive r(n) as (select 1 union all select n + 1 from r where n < %1) "
                                          "insert into t select n, 'name ' || (n * 7919 % 1000003), date('2020-01-01', '+' || (n % 3000) || ' days'), "
                                          "(n % 100000) / 100.0, 'a longer description of row number ' || n from r;")
                               .arg(kRows)});
        p.waitForFinished(-1);
    }
};

// Kept to the end of the process: the grid must not outlive the application object's destruction.
TGridData& Data()
{
    static TGridData* data = new TGridData;
    return *data;
}

void Peer(const QString& sql)
{
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/null"));
    p.start(QStringLiteral("sqlite3"), {Data().PeerFile, sql});
    p.waitForFinished(-1);
    bench::Keep(p.exitCode());
}

const bench::TRegister rSort("grid sort markers over 100,000 fetched rows (C ascending, B descending)",
                             [] {
                                 grid::TDBGridEh& g = Data().Grid;
                                 g.FieldColumns(QStringLiteral("C"))->Title().SetSortMarker(grid::smDownEh);
                                 g.FieldColumns(QStringLiteral("B"))->Title().SetSortMarker(grid::smUpEh);
                                 g.ApplySorting();
                                 bench::Keep(Data().Table.ViewRowCount());
                                 g.ClearSortMarks();
                                 g.ApplySorting();
                             },
                             [] { Peer(QStringLiteral("select * from t order by c, b desc")); },
                             [] { Data(); });

const bench::TRegister rFilter("grid filter row over 100,000 fetched rows (B like, D range)",
                               [] {
                                   grid::TDBGridEh& g = Data().Grid;
                                   g.STFilter().SetExpressionText(QStringLiteral("B"), QStringLiteral("name 1%"));
                                   g.STFilter().SetExpressionText(QStringLiteral("D"), QStringLiteral("> 100 and < 900"));
                                   g.ApplyFilter();
                                   bench::Keep(Data().Table.ViewRowCount());
                                   g.STFilter().Clear();
                                   g.ApplyFilter();
                               },
                               [] { Peer(QStringLiteral("select * from t where b like 'name 1%' and d > 100 and d < 900")); },
                               [] { Data(); });

// The scroll bar panel's count and exact sum of 100,000 selected NUMBER cells (goal 200 ms).
const bench::TRegister rPanelSum("grid scroll bar panel: count and exact sum of 100,000 selected NUMBER cells",
                                 [] {
                                     grid::TDBGridEh& g = Data().Grid;
                                     const int d = int(std::distance(g.Columns().begin(), std::find_if(
                                         g.Columns().begin(), g.Columns().end(),
                                         [](const auto& c) { return c->FieldName() == QLatin1String("D"); })));
                                     g.Selection().SelectRect(0, d, kRows - 1, d);
                                     bench::Keep(grid::SelectionAggregate(&g).Sum.size());
                                     g.Selection().Clear();
                                 },
                                 [] { Peer(QStringLiteral("select count(d), sum(d) from t")); },
                                 [] { Data(); });

} // namespace
