// The object browser on folders of rows that stand-in handlers return: a Tables folder of 20,000
// and of 200,000 rows and a Triggers folder of 20,000 (half of them disabled) loaded at their
// expansion, against fetching the same rows through the same query into a Qt standard item model
// under a tree view; an owner change reloading three open folders of 20,000 rows, against
// refilling three such standard-model folders; type-ahead over 20,000 visible nodes, against the
// standard tree view's own. Memory: the growth while ours ran; the notes give the longest stall
// of the event loop and the heap bytes a loaded node keeps. Then a table's Columns sub-folder of
// 1,000 columns (peer: the same rows into a standard item model), the recent objects folder of
// 999 entries (peer: the same statement's rows into a standard item model) and a search box miss
// over 20,000 visible nodes (peer: QString::contains over the same captions).

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <malloc.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFrmObjects.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCol;

constexpr int kRows = 20000;

// The browser, shown and logged on.
void Browser()
{
    static const bool made = [] {
        bench::SharedSQLWindow();
        if (!FrmObjects) FrmObjects = new TFrmObjects();
        FrmObjects->show();
        FrmObjects->UpdateUsersListCB();
        return true;
    }();
    (void)made;
}

dac::standin::TStandinServer* Server()
{
    Browser();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName()).get();
}

std::vector<TStandinCol> Cols(std::initializer_list<const char*> names)
{
    std::vector<TStandinCol> cols;
    for (const char* c : names) cols.push_back({QString::fromLatin1(c)});
    return cols;
}

QString Name(const char* prefix, int i) { return QLatin1String(prefix) + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }

// The answer of a handler of the tables views, the objects views or the disabled triggers,
// replacing that handler's last answer.
void Answer(int& id, const char* pattern, const TStandinAnswer& answer)
{
    if (id) Server()->RemoveHandler(id);
    id = Server()->OnMatch(QString::fromLatin1(pattern), answer);
}

void AnswerTables(int n)
{
    static int id = 0;
    QList<QVariantList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.append({QStringLiteral("SCOTT"), Name("T", i), QStringLiteral("N"), QVariant(), QStringLiteral("NO"),
                     QStringLiteral("USERS"), QStringLiteral("YES"), QStringLiteral("10"), QStringLiteral("40"),
                     QStringLiteral("1"), QStringLiteral("255")});
    // The loader's text is sent without its blanks.
    Answer(id, "max_trans from sys\\.(user|all)_tables",
           TStandinAnswer::Query(Cols({"OWNER", "TABLE_NAME", "TEMPORARY", "IOT_TYPE", "PARTITIONED", "TABLESPACE_NAME",
                                       "LOGGING", "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS"}),
                                 rows));
}

// The objects of one kind (triggers and views alike) and the disabled triggers: every other one.
void AnswerObjects(int n)
{
    static int objects = 0, disabled = 0;
    QList<QVariantList> rows, off;
    for (int i = 0; i < n; ++i) {
        rows.append({QStringLiteral("SCOTT"), Name("TRG", i), QStringLiteral("VALID")});
        if (i % 2) off.append({QStringLiteral("SCOTT"), Name("TRG", i)});
    }
    Answer(objects, "owner, object_name, status from sys\\.(user|all)_objects where object_type = :t",
           TStandinAnswer::Query(Cols({"OWNER", "OBJECT_NAME", "STATUS"}), rows));
    Answer(disabled, "owner, trigger_name from sys\\.(user|all)_triggers where status = 'DISABLED'",
           TStandinAnswer::Query(Cols({"OWNER", "TRIGGER_NAME"}), off));
}

// The browser's root folders of its own for the figures.
std::map<TObjectTypeIg, TObjNode*> GFolders;

TObjNode* Folder(TObjectTypeIg kind)
{
    Browser();
    TObjNode*& f = GFolders[kind];
    if (!f) f = FrmObjects->AddTreeItem(UObjectTypes::GetObjectTypeAsTextLower(kind), kind, nullptr, nullptr, osigNormal);
    return f;
}

QModelIndex IndexOf(TObjNode* n) { return FrmObjects->Model->Index(n); }

// The time the loaders' scratch queries spend opening (the server's answer and the fetch of
// every row) while it lives, so that the client's part of a load is seen apart.
class TOpenClock {
public:
    TOpenClock()
    {
        FClock.start();
        for (dac::TOraQuery* q : {DM->OraQuery1, DM->OraQuery2}) {
            FSaved.push_back({q, q->BeforeOpen, q->AfterOpen});
            q->BeforeOpen = [this](db::TDataSet*) { FStart = FClock.nsecsElapsed(); };
            q->AfterOpen = [this](db::TDataSet*) { Ms += double(FClock.nsecsElapsed() - FStart) / 1e6; };
        }
    }
    ~TOpenClock()
    {
        for (auto& s : FSaved) {
            s.Q->BeforeOpen = s.Before;
            s.Q->AfterOpen = s.After;
        }
    }
    double Ms = 0;

private:
    struct TSaved {
        dac::TOraQuery* Q;
        db::TDataSet::TDataSetNotifyEvent Before, After;
    };
    std::vector<TSaved> FSaved;
    QElapsedTimer FClock;
    qint64 FStart = 0;
};

// Loads a folder anew at its expansion; notes the longest stall, the client's part and the heap
// bytes a node keeps.
void LoadFolder(TObjectTypeIg kind)
{
    TObjNode* folder = Folder(kind);
    // The folder alone is open, as after a start.
    for (const auto& [k, f] : GFolders) FrmObjects->TVObjects->collapse(IndexOf(f));
    folder->Data.bRefreshed = false;
    FrmObjects->Model->DeleteChildren(folder);
    const size_t heap = mallinfo2().uordblks;
    TOpenClock opens;
    QElapsedTimer clock;
    clock.start();
    const double stall = bench::LongestStallMs([folder] {
        FrmObjects->TVObjects->expand(IndexOf(folder));
        QCoreApplication::processEvents();
    });
    const double total = double(clock.nsecsElapsed()) / 1e6;
    const double perNode = (double(mallinfo2().uordblks) - double(heap)) / double(std::max<size_t>(folder->Children.size(), 1));
    bench::ReportNote(QStringLiteral("\"%1\"; longest stall %2 ms; client's part %3 ms (the queries' open and fetch "
                                     "%4 ms); %5 bytes a node")
                          .arg(folder->Data.Caption)
                          .arg(stall, 0, 'f', 1)
                          .arg(total - opens.Ms, 0, 'f', 1)
                          .arg(opens.Ms, 0, 'f', 1)
                          .arg(perNode, 0, 'f', 0));
    bench::Keep(int(folder->Children.size()));
}

// The peer: the same query's rows as items of one folder of a standard item model, or of several.
struct TPeer {
    QTreeView* View = nullptr;
    QStandardItemModel* Model = nullptr;
};
TPeer& Peer()
{
    // Kept to the end of the process: widgets must not outlive the application in a destructor.
    static TPeer p = [] {
        TPeer r;
        r.View = new QTreeView();
        r.Model = new QStandardItemModel(r.View);
        r.View->setModel(r.Model);
        r.View->setUniformRowHeights(true);
        r.View->show();
        return r;
    }();
    return p;
}

void PeerFolder(const QString& sql, const QString& caption)
{
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(sql);
    q->Open();
    auto* folder = new QStandardItem(caption);
    QList<QStandardItem*> items;
    for (q->First(); !q->Eof(); q->Next()) items.append(new QStandardItem(q->Fields().Fields(1)->AsString()));
    q->Close();
    folder->appendRows(items);
    Peer().Model->appendRow(folder);
    Peer().View->expand(folder->index());
}

const QString kPeerTables = QStringLiteral(
    "select 'SCOTT' owner, table_name, temporary, iot_type, partitioned, tablespace_name, logging, pct_free, pct_used, "
    "ini_trans, max_trans from sys.user_tables order by 2");
const QString kPeerObjects =
    QStringLiteral("select 'SCOTT' owner, object_name, status from sys.user_objects where object_type = :t order by 2");

void PeerTables()
{
    Peer().Model->clear();
    PeerFolder(kPeerTables, QStringLiteral("Tables"));
    QCoreApplication::processEvents();
}

// Ours is loaded once untimed as the peer runs once before it is timed.
void WarmUp(TObjectTypeIg kind)
{
    LoadFolder(kind);
    FrmObjects->TVObjects->collapse(IndexOf(Folder(kind)));
    FrmObjects->Model->DeleteChildren(Folder(kind));
}

const bench::TRegister rFolder("object browser: Tables folder of 20,000 rows at its expansion (peer: same rows into a "
                               "QStandardItemModel tree)",
                               [] { LoadFolder(igTables); }, [] { PeerTables(); },
                               [] {
                                   AnswerTables(kRows);
                                   WarmUp(igTables);
                               });

const bench::TRegister rFolder200k("object browser: Tables folder of 200,000 rows at its expansion (peer: same rows into "
                                   "a QStandardItemModel tree)",
                                   [] { LoadFolder(igTables); }, [] { PeerTables(); },
                                   [] {
                                       AnswerTables(10 * kRows);
                                       WarmUp(igTables);
                                   });

const bench::TRegister rTriggers("object browser: Triggers folder of 20,000 rows, half disabled, at its expansion (peer: "
                                 "same rows into a QStandardItemModel tree)",
                                 [] { LoadFolder(igTriggers); },
                                 [] {
                                     Peer().Model->clear();
                                     PeerFolder(kPeerObjects, QStringLiteral("Triggers"));
                                     QCoreApplication::processEvents();
                                 },
                                 [] {
                                     AnswerObjects(kRows);
                                     WarmUp(igTriggers);
                                 });

// Three open folders of 20,000 rows reloaded by a change of the owner list.
void OwnerChange()
{
    QComboBox* owners = FrmObjects->CBUsersList;
    const double stall = bench::LongestStallMs([owners] {
        owners->setCurrentIndex(owners->currentIndex() == 0 ? 1 : 0);
        QCoreApplication::processEvents();
    });
    size_t nodes = 0;
    for (TObjectTypeIg kind : {igTables, igTriggers, igViews}) nodes += Folder(kind)->Children.size();
    bench::ReportNote(QStringLiteral("%1 nodes; longest stall %2 ms").arg(nodes).arg(stall, 0, 'f', 1));
}

const bench::TRegister rOwner("object browser: owner change reloading three open folders of 20,000 rows (peer: three "
                              "QStandardItemModel folders refilled)",
                              [] { OwnerChange(); },
                              [] {
                                  Peer().Model->clear();
                                  PeerFolder(kPeerTables, QStringLiteral("Tables"));
                                  PeerFolder(kPeerObjects, QStringLiteral("Triggers"));
                                  PeerFolder(kPeerObjects, QStringLiteral("Views"));
                                  QCoreApplication::processEvents();
                              },
                              [] {
                                  AnswerTables(kRows);
                                  AnswerObjects(kRows);
                                  for (TObjectTypeIg kind : {igTables, igTriggers, igViews}) {
                                      Folder(kind)->Data.bRefreshed = false;
                                      FrmObjects->TVObjects->expand(IndexOf(Folder(kind)));
                                  }
                                  QCoreApplication::processEvents();
                              });

// Type-ahead: the keys of the last table's name from the first table, then one that matches
// nothing (every visible node searched). The figure is the slowest key.
const char kKeys[] = "T019999x";

double SlowestKey(QTreeView* view, const QModelIndex& start)
{
    view->setCurrentIndex(start);
    double slowest = 0;
    for (const char* k = kKeys; *k; ++k) {
        QElapsedTimer t;
        t.start();
        view->keyboardSearch(QString(QLatin1Char(*k)));
        slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
    }
    return slowest;
}

double GPeerKeyMs = 0;

const bench::TRegister rTypeAhead(
    "object browser: type-ahead over 20,000 visible nodes, slowest key (peer: QTreeView's own over a "
    "QStandardItemModel folder)",
    [] {
        QTreeView* view = FrmObjects->TVObjects;
        const double ours = SlowestKey(view, IndexOf(Folder(igTables)->Children.front().get()));
        bench::ReportTime(ours, GPeerKeyMs);
        bench::ReportNote(QStringLiteral("ended on %1").arg(view->currentIndex().data().toString()));
        bench::Keep(view->currentIndex().row());
    },
    [] { GPeerKeyMs = SlowestKey(Peer().View, Peer().Model->index(0, 0, Peer().Model->index(0, 0))); },
    [] {
        // The Tables folder of the owner change stays open, the other two are closed.
        for (TObjectTypeIg kind : {igTriggers, igViews}) FrmObjects->TVObjects->collapse(IndexOf(Folder(kind)));
        Peer().Model->clear();
        PeerFolder(kPeerTables, QStringLiteral("Tables"));
        QCoreApplication::processEvents();
    });

// ---------------------------------------------------------------------------------------------
// A table's 1,000 columns, the recent objects folder of 999 entries, a search box miss

void AnswerColumns()
{
    static int id = 0;
    QList<QVariantList> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append({Name("C", i), QStringLiteral("NUMBER"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("22"),
                     QVariant(), QVariant(), QStringLiteral("0")});
    Answer(id, "from sys\\.all_tab_columns",
           TStandinAnswer::Query(Cols({"COLUMN_NAME", "DATA_TYPE", "DATA_PRECISION", "DATA_SCALE", "DATA_LENGTH",
                                       "CHAR_COL_DECL_LENGTH", "CHAR_USED", "CHAR_LENGTH"}),
                                 rows));
}

TObjNode* ColumnsFolder()
{
    static TObjNode* columns = [] {
        TtnData d;
        d.ObjectOwner = QStringLiteral("SCOTT");
        d.ObjectName = QStringLiteral("WIDE");
        TObjNode* table = FrmObjects->AddTreeItem(QStringLiteral("WIDE"), igTable, nullptr, &d, osigNormal);
        FrmObjects->RefreshNodeRecords(table);
        FrmObjects->TVObjects->expand(IndexOf(table));
        return table->Children.front().get();
    }();
    return columns;
}

void LoadColumns()
{
    TObjNode* columns = ColumnsFolder();
    FrmObjects->TVObjects->collapse(IndexOf(columns));
    columns->Data.bRefreshed = false;
    FrmObjects->Model->DeleteChildren(columns);
    TOpenClock opens;
    QElapsedTimer clock;
    clock.start();
    FrmObjects->TVObjects->expand(IndexOf(columns));
    QCoreApplication::processEvents();
    const double total = double(clock.nsecsElapsed()) / 1e6;
    bench::ReportNote(QStringLiteral("\"%1\"; client's part %2 ms").arg(columns->Data.Caption).arg(total - opens.Ms, 0, 'f', 1));
    bench::Keep(int(columns->Children.size()));
}

const bench::TRegister rColumns(
    "object browser: a table's Columns sub-folder of 1,000 columns at its expansion (peer: same rows into a "
    "QStandardItemModel tree)",
    [] { LoadColumns(); },
    [] {
        Peer().Model->clear();
        PeerFolder(QStringLiteral("select column_name, column_name from sys.all_tab_columns where owner = 'SCOTT' and "
                                  "table_name = 'WIDE'"),
                   QStringLiteral("Columns"));
        QCoreApplication::processEvents();
    },
    [] {
        AnswerColumns();
        LoadColumns();
    });

constexpr int kRecent = 999;
int GSavedMaximumRecent = 10;

void AnswerRecent()
{
    static int id = 0;
    QList<QVariantList> rows;
    for (int i = 0; i < kRecent; ++i)
        rows.append({QStringLiteral("SCOTT"), Name("T", i), QStringLiteral("TABLE"), QStringLiteral("VALID")});
    Answer(id, "from sys\\.all_objects where \\(object_type, owner, object_name\\) in",
           TStandinAnswer::Query(Cols({"OWNER", "OBJECT_NAME", "OBJECT_TYPE", "STATUS"}), rows));
}

void LoadRecent()
{
    TObjNode* recent = Folder(igRecent_Objects);
    const qsizetype before = Server()->Statements().size();
    FrmObjects->RefreshNodeRecords(recent);
    bench::ReportNote(QStringLiteral("%1 nodes; %2 statement(s)")
                          .arg(recent->Children.size())
                          .arg(Server()->Statements().size() - before));
    bench::Keep(int(recent->Children.size()));
}

const bench::TRegister rRecent(
    "object browser: recent objects folder of 999 entries, checked with one statement (peer: the same statement's rows "
    "into a QStandardItemModel tree)",
    [] { LoadRecent(); },
    [] {
        Peer().Model->clear();
        PeerFolder(QStringLiteral("select owner, object_name, object_type, status from sys.all_objects where (object_type, "
                                  "owner, object_name) in (('TABLE','SCOTT','T000000'))"),
                   QStringLiteral("Recent objects"));
        QCoreApplication::processEvents();
    },
    [] {
        AnswerRecent();
        GSavedMaximumRecent = Prefs().Get(Pref::SEMaximumRecentObjects);
        Prefs().Set(Pref::SEMaximumRecentObjects, kRecent);
        FrmObjects->FListRecentObjects.clear();
        for (int i = kRecent - 1; i >= 0; --i)
            FrmObjects->FListRecentObjects << QStringLiteral("TABLE;SCOTT;") + Name("T", i);
        LoadRecent();
    },
    [] {
        // The figures' list is not kept for the next start.
        Prefs().Set(Pref::SEMaximumRecentObjects, GSavedMaximumRecent);
        FrmObjects->FListRecentObjects.clear();
        FrmObjects->RefreshNodeRecords(Folder(igRecent_Objects));
    });

// The captions of the visible nodes, for the search's peer.
QStringList GVisibleCaptions;

const bench::TRegister rSearchMiss(
    "object browser: search box miss over 20,000 visible nodes (peer: QString::contains over the same captions)",
    [] {
        FrmObjects->ESearchKeyPress();
        bench::ReportNote(QStringLiteral("%1 visible nodes").arg(GVisibleCaptions.size()));
        bench::Keep(FrmObjects->TVObjects->currentIndex().row());
    },
    [] {
        int found = 0;
        const QString text = QStringLiteral("NO SUCH NODE");
        for (const QString& caption : GVisibleCaptions)
            if (caption.contains(text, Qt::CaseInsensitive)) ++found;
        bench::Keep(found);
    },
    [] {
        AnswerTables(kRows);
        TObjNode* tables = Folder(igTables);
        tables->Data.bRefreshed = false;
        FrmObjects->TVObjects->expand(IndexOf(tables));
        FrmObjects->RefreshNodeRecords(tables);
        QCoreApplication::processEvents();
        FrmObjects->TVObjects->setCurrentIndex(IndexOf(tables->Children.front().get()));
        FrmObjects->ESearch->setText(QStringLiteral("NO SUCH NODE"));
        // Ours runs once untimed, as the peer does before it is timed.
        FrmObjects->ESearchKeyPress();
        GVisibleCaptions.clear();
        for (QModelIndex i = FrmObjects->Model->index(0, 0); i.isValid(); i = FrmObjects->TVObjects->indexBelow(i))
            GVisibleCaptions << i.data().toString();
    });

} // namespace
