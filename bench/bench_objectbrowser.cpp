// The object browser: a Tables folder of 20,000 rows that a stand-in handler returns, loaded at
// its expansion, against fetching the same rows through the same query into a Qt standard item
// model under a tree view. Memory: the growth while the folder loads (its nodes and data).

#include <QStandardItemModel>
#include <QTreeView>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFrmObjects.h"
#include "platform/dac/OraAccess.h"

namespace {

constexpr int kTables = 20000;

TObjNode* TablesFolder()
{
    static TObjNode* folder = [] {
        bench::SharedSQLWindow();
        if (!FrmObjects) FrmObjects = new TFrmObjects();
        FrmObjects->show();
        QList<QVariantList> rows;
        rows.reserve(kTables);
        for (int i = 0; i < kTables; ++i)
            rows.append({QStringLiteral("SCOTT"), QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("N"),
                         QVariant(), QStringLiteral("NO"), QStringLiteral("USERS"), QStringLiteral("YES"), QStringLiteral("10"),
                         QStringLiteral("40"), QStringLiteral("1"), QStringLiteral("255")});
        std::vector<dac::standin::TStandinCol> cols;
        for (const char* c : {"OWNER", "TABLE_NAME", "TEMPORARY", "IOT_TYPE", "PARTITIONED", "TABLESPACE_NAME", "LOGGING",
                              "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS"})
            cols.push_back({QString::fromLatin1(c)});
        dac::standin::TStandinServer::Find(bench::SQLWindowServerName())
            ->OnMatch(QStringLiteral("from sys\\.user_tables"), dac::standin::TStandinAnswer::Query(cols, rows));
        FrmObjects->UpdateUsersListCB();
        return FrmObjects->AddTreeItem(QStringLiteral("Tables"), igTables, nullptr, nullptr, osigNormal);
    }();
    return folder;
}

void LoadFolder()
{
    TObjNode* folder = TablesFolder();
    FrmObjects->TVObjects->collapse(FrmObjects->Model->Index(folder));
    folder->Data.bRefreshed = false;
    FrmObjects->TVObjects->expand(FrmObjects->Model->Index(folder));
    QCoreApplication::processEvents();
    bench::Keep(int(folder->Children.size()));
}

void PeerModel()
{
    // Kept to the end of the process: widgets must not outlive the application in a destructor.
    static auto* view = new QTreeView();
    static auto* model = new QStandardItemModel(view);
    view->setModel(model);
    view->show();
    model->clear();
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select 'SCOTT' owner, table_name, temporary, iot_type, partitioned, tablespace_name, logging, "
                             "pct_free, pct_used, ini_trans, max_trans from sys.user_tables order by 2"));
    q->Open();
    auto* folder = new QStandardItem(QStringLiteral("Tables"));
    QList<QStandardItem*> items;
    for (q->First(); !q->Eof(); q->Next()) items.append(new QStandardItem(q->Fields().Fields(1)->AsString()));
    q->Close();
    folder->appendRows(items);
    model->appendRow(folder);
    view->expand(folder->index());
    QCoreApplication::processEvents();
    bench::Keep(folder->rowCount());
}

const bench::TRegister rFolder("object browser: Tables folder of 20,000 rows at its expansion (peer: same rows into a "
                               "QStandardItemModel tree)",
                               [] { LoadFolder(); }, [] { PeerModel(); }, [] { TablesFolder(); });

} // namespace
