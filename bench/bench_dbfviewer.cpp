// The DBF viewer on a file of 1,000,000 records x 6 fields (C(20), N(10,0), N(12,2), D, L, C(40)):
// opening it in the viewer against shapelib's dbfdump printing every record (to /dev/null); a
// post in the grid sorted by a column against our own open of the file's first 10,000 records;
// the CSV export of the viewer's rows against the result grid's CSV export of the same rows
// (the same six values a row, read from the stand-in by a query and fetched whole).

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/data/DbfTable.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "sqlwindows/UFrmDBFViewer.h"

namespace {

constexpr int kRecords = 1000000;

// The table, written once with the program's own DBF writer.
QString MakeTable(const char* name, int records)
{
    const QString file = bench::TempPath(name);
    if (QFile::exists(file)) return file;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) qFatal("dbf viewer: cannot write the table");
    db::TDbfTable t;
    t.FieldDefs() = {{QStringLiteral("NAME"), 'C', 20, 0},  {QStringLiteral("QTY"), 'N', 10, 0},
                     {QStringLiteral("PRICE"), 'N', 12, 2}, {QStringLiteral("BORN"), 'D', 8, 0},
                     {QStringLiteral("OK"), 'C', 1, 0},     {QStringLiteral("NOTE"), 'C', 40, 0}};
    t.CreateTable(&f, records, file);
    for (int i = 0; i < records; ++i) {
        t.Append();
        t.SetText(0, QStringLiteral("name %1").arg(i * 7919 % 1000003));
        t.SetNumber(1, QString::number(i));
        t.SetNumber(2, QString::number(i % 100000) + QStringLiteral(".25"));
        t.SetDate(3, QDate(2020, 1, 1).addDays(i % 3000));
        t.SetText(4, i % 2 ? QStringLiteral("T") : QStringLiteral("F"));
        t.SetText(5, QStringLiteral("a longer description of record %1").arg(i));
        t.Post();
    }
    t.Close();
    return file;
}

TFrmDBFViewer* Viewer()
{
    static TFrmDBFViewer* w = [] {
        bench::SharedSQLWindow();
        auto* v = new TFrmDBFViewer();
        return v;
    }();
    return w;
}

void Tidy()
{
    Viewer()->FormClose();
    for (const char* f : {"viewer_big.dbf", "viewer_big.cpg", "viewer_small.dbf", "viewer_small.cpg", "viewer.csv", "result.csv"})
        QFile::remove(bench::TempPath(f));
}

// The result grid over the table's rows as the stand-in gives them: the values MakeTable writes
// for records 0 .. 999,999, made from the big table's million rows.
grid::TDBGridEh* ResultGrid()
{
    struct TResult {
        std::unique_ptr<dac::TOraQuery> Query;
        db::TDataSource Source;
        std::unique_ptr<grid::TDBGridEh> Grid;
    };
    static TResult* r = [] {
        auto* g = new TResult;
        g->Query = std::make_unique<dac::TOraQuery>();
        g->Query->SetSession(&bench::BigSession());
        g->Query->SetSQL(QStringLiteral(
            "select 'name ' || mod((a - 1) * 7919, 1000003) name, a - 1 qty, mod(a - 1, 100000) + 0.25 price,"
            " date '2020-01-01' + mod(a - 1, 3000) born, case when mod(a - 1, 2) = 1 then 'T' else 'F' end ok,"
            " 'a longer description of record ' || (a - 1) note from t order by a"));
        g->Query->SetFetchRows(500);
        g->Query->Open();
        g->Query->FetchAll();
        g->Source.SetDataSet(g->Query.get());
        g->Grid = std::make_unique<grid::TDBGridEh>();
        g->Grid->SetDataSource(&g->Source);
        return g;
    }();
    return r->Grid.get();
}

const bench::TRegister rOpen(
    "DBF viewer: opening 1,000,000 records x 6 fields (peer: shapelib's dbfdump of the file)",
    [] { Viewer()->LoadFromFile(bench::TempPath("viewer_big.dbf")); },
    [] { bench::RunPeer(QStringLiteral("dbfdump"), {bench::TempPath("viewer_big.dbf")}); },
    [] {
        Viewer()->FormClose();
        MakeTable("viewer_big.dbf", kRecords);
    },
    Tidy);

const bench::TRegister rPost(
    "DBF viewer: a post in 1,000,000 records sorted by a column (peer: opening 10,000 records)",
    [] {
        TFrmDBFViewer* w = Viewer();
        w->SmartQuery->Edit();
        w->SmartQuery->FieldByName(QStringLiteral("QTY"))->SetValue(w->SmartQuery->FieldByName(QStringLiteral("QTY"))->AsFloat() + 1);
        w->SmartQuery->Post();
    },
    [] {
        TFrmDBFViewer small;
        small.LoadFromFile(MakeTable("viewer_small.dbf", 10000));
        small.FormClose();
    },
    [] {
        TFrmDBFViewer* w = Viewer();
        w->LoadFromFile(MakeTable("viewer_big.dbf", kRecords));
        w->SmartQuery->SetSortOrder(QStringLiteral("NAME"));
        w->SmartQuery->First();
    },
    Tidy);

const bench::TRegister rCsv(
    "DBF viewer: CSV export of its 1,000,000 records x 6 fields (peer: the result grid's CSV export of the same rows)",
    [] {
        grid::TDBGridEhExportAsCSV e(Viewer()->DBGridSelectResult);
        e.ExportToFile(bench::TempPath("viewer.csv"), true);
        bench::ReportNote(QStringLiteral("%1 MB written").arg(QFileInfo(bench::TempPath("viewer.csv")).size() / 1048576.0, 0, 'f', 1));
    },
    [] {
        grid::TDBGridEhExportAsCSV e(ResultGrid());
        e.ExportToFile(bench::TempPath("result.csv"), true);
    },
    [] {
        ResultGrid();
        TFrmDBFViewer* w = Viewer();
        w->LoadFromFile(MakeTable("viewer_big.dbf", kRecords));
        const bool same = w->SmartQuery->RecordCount() == ResultGrid()->DataSource()->DataSet()->RecordCount();
        if (!same) qFatal("dbf viewer: the viewer and the result grid hold different rows");
    },
    Tidy);

} // namespace
