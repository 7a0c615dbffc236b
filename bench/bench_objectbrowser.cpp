// The object browser on folders of rows that stand-in handlers return: a Tables folder of 20,000
// and of 200,000 rows and a Triggers folder of 20,000 (half of them disabled) loaded at their
// expansion, against fetching the same rows through the same query into a Qt standard item model
// under a tree view; an owner change reloading three open folders of 20,000 rows, against
// refilling three such standard-model folders; type-ahead over 20,000 visible nodes, against the
// standard tree view's own. Memory: the growth while ours ran; the notes give the longest stall
// of the event loop and the heap bytes a loaded node keeps. Then a table's Columns sub-folder of
// 1,000 columns (peer: the same rows into a standard item model), the recent objects folder of
// 999 entries (peer: the same statement's rows into a standard item model) and a search box miss
// over 20,000 visible nodes (peer: QString::contains over the same captions). Last the context
// menu's commands on selected nodes: the menu's items for 5,000 nodes and "Copy the list" of them
// (peer: the same work over a standard model's selection), "Select" of 200 tables dropped on an
// editor (peer: the same column query's text into a QPlainTextEdit) and the recompilation of 500
// invalid nodes (peer: the same statements and a standard model's icons).

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStandardItemModel>
#include <QTreeView>
#include <malloc.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFrmObjects.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"
#include "platform/editor/SyntaxMemo.h"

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

// ---------------------------------------------------------------------------------------------
// The context menu's commands on selected nodes

void Check(bool ok, const char* what)
{
    if (!ok) qFatal("object browser figure: %s", what);
}

// A holder folder no loader fills, whose children the figures make.
TObjNode* Holder()
{
    static TObjNode* holder = [] {
        Browser();
        TObjNode* h = FrmObjects->AddTreeItem(QStringLiteral("Bench nodes"), igUnknown, nullptr, nullptr, osigNormal);
        h->Data.bRefreshed = true;
        return h;
    }();
    return holder;
}

// The holder's children anew, one a name, of the kinds in turn, expanded and all selected (as
// Shift+click over them selects them).
void MakeSelectedNodes(const QStringList& names, std::initializer_list<TObjectTypeIg> kinds, TObjectStateIg state)
{
    TObjNode* holder = Holder();
    FrmObjects->TVObjects->selectionModel()->clearSelection();
    FrmObjects->Model->DeleteChildren(holder);
    const std::vector<TObjectTypeIg> k(kinds);
    for (int i = 0; i < names.size(); ++i) {
        TtnData d;
        d.ObjectOwner = QStringLiteral("SCOTT");
        d.ObjectName = names[i];
        FrmObjects->AddTreeItem(names[i], k[size_t(i) % k.size()], holder, &d, state);
    }
    FrmObjects->TVObjects->expand(IndexOf(holder));
    const QModelIndex first = IndexOf(holder->Children.front().get()), last = IndexOf(holder->Children.back().get());
    QItemSelectionModel* s = FrmObjects->TVObjects->selectionModel();
    s->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    s->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

QStringList Names(const char* prefix, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i) out << Name(prefix, i);
    return out;
}

// The statements the server ran while work ran.
QStringList RanWhile(const std::function<void()>& work)
{
    const qsizetype before = Server()->Statements().size();
    work();
    return Server()->Statements().mid(before);
}

// The peer's tree: a standard model folder of the same captions, all selected, and a menu of as
// many items as ours.
struct TMenuPeer {
    QTreeView* View = nullptr;
    QStandardItemModel* Model = nullptr;
    QMenu* Menu = nullptr;
};
TMenuPeer& MenuPeer()
{
    static TMenuPeer p = [] {
        TMenuPeer r;
        r.View = new QTreeView();
        r.Model = new QStandardItemModel(r.View);
        r.View->setModel(r.Model);
        r.View->setUniformRowHeights(true);
        r.View->setSelectionMode(QAbstractItemView::ExtendedSelection);
        r.Menu = new QMenu(r.View);
        for (int i = 0; i < 45; ++i) r.Menu->addAction(QStringLiteral("Item %1").arg(i));
        r.View->show();
        return r;
    }();
    return p;
}

void PeerSelected(const QStringList& names)
{
    TMenuPeer& p = MenuPeer();
    p.Model->clear();
    auto* folder = new QStandardItem(QStringLiteral("Bench nodes"));
    QList<QStandardItem*> items;
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QStandardItem(names[i]);
        item->setData(i % 5, Qt::UserRole);
        items.append(item);
    }
    folder->appendRows(items);
    p.Model->appendRow(folder);
    p.View->expand(folder->index());
    p.View->selectionModel()->select(QItemSelection(folder->child(0)->index(), folder->child(int(names.size()) - 1)->index()),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

constexpr int kMenuNodes = 5000;
QString GSavedClipboard;

const std::initializer_list<TObjectTypeIg> kMenuKinds = {igTable, igView, igProcedure, igTrigger, igIndex};

void PrepareMenuNodes()
{
    MakeSelectedNodes(Names("N", kMenuNodes), kMenuKinds, osigNormal);
    PeerSelected(Names("N", kMenuNodes));
}

const bench::TRegister rMenu(
    "object browser: the context menu's items for 5,000 selected nodes of five kinds (peer: the kinds of a QStandardItemModel's "
    "5,000 selected rows setting as many items' visibility)",
    [] {
        Check(FrmObjects->PMObjectsPopup(), "no menu for the selection");
        Check(FrmObjects->PMObjects->findChild<QAction*>(QStringLiteral("miRebuild1"))->isVisible(),
              "the menu does not follow every selected node");
        bench::ReportNote(QStringLiteral("%1 nodes").arg(FrmObjects->SelectedNodes().size()));
    },
    [] {
        TMenuPeer& p = MenuPeer();
        bool seen[5] = {};
        for (const QModelIndex& i : p.View->selectionModel()->selectedRows()) seen[i.data(Qt::UserRole).toInt()] = true;
        int k = 0;
        for (QAction* a : p.Menu->actions()) a->setVisible(seen[k++ % 5]);
    },
    [] { PrepareMenuNodes(); });

const bench::TRegister rCopyList(
    "object browser: Copy the list of 5,000 selected nodes (peer: the captions of a QStandardItemModel's 5,000 selected "
    "rows to the clipboard)",
    [] {
        FrmObjects->miCopyTheListClick();
        const QString text = QGuiApplication::clipboard()->text();
        Check(text.count(QStringLiteral(",\r\n")) == kMenuNodes - 1, "the clipboard does not hold every node");
        bench::Keep(text.size());
    },
    [] {
        QStringList texts;
        for (const QModelIndex& i : MenuPeer().View->selectionModel()->selectedRows()) texts << i.data().toString();
        QGuiApplication::clipboard()->setText(texts.join(QStringLiteral(",\r\n")));
    },
    [] {
        GSavedClipboard = QGuiApplication::clipboard()->text();
        PrepareMenuNodes();
    },
    [] { QGuiApplication::clipboard()->setText(GSavedClipboard); });

// ---- 200 tables of 50 columns dropped on an editor

constexpr int kDropTables = 200, kDropColumns = 50;

void MakeDropTables()
{
    static const bool made = [] {
        QStringList columns;
        for (int c = 0; c < kDropColumns; ++c) columns << QStringLiteral("col%1 number").arg(c, 2, 10, QLatin1Char('0'));
        for (const QString& name : Names("DD", kDropTables))
            DM->OraSessionMain->ExecSQL(QStringLiteral("create table ") + name + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')');
        return true;
    }();
    (void)made;
}

const bench::TRegister rDropSelect(
    "object browser: Select of 200 tables of 50 columns dropped on a SQL window's editor (peer: the same column query's "
    "text into a QPlainTextEdit)",
    [] {
        editor::TSyntaxMemo* e = bench::SharedSQLWindow()->SMSQLWin;
        const QString before = e->Text();
        const QStringList ran = RanWhile([e] {
            FrmObjects->PopupDropMenu(e, QPoint(10, 10));
            FrmObjects->PM_DDsynMemo->hide();
            FrmObjects->PM_DDsynMemo->findChild<QAction*>(QStringLiteral("ObjDDSelect1"))->trigger();
            QCoreApplication::processEvents();
            e->repaint();
        });
        const QString text = e->Text();
        Check(text.count(QStringLiteral("select ")) == kDropTables && text.count(QStringLiteral("col49")) == kDropTables,
              "the editor does not hold every table's select");
        Check(ran.size() <= 2, "the text took more than two queries");
        e->undo();
        Check(e->Text() == before, "the text is not one undo step");
        bench::ReportNote(QStringLiteral("%1 statement(s); %2 characters inserted as one undo step").arg(ran.size()).arg(text.size() - before.size()));
    },
    [] {
        QStringList parts;
        for (const QString& name : Names("DD", kDropTables))
            parts << QStringLiteral("(c.owner='SCOTT' and c.table_name='") + name + QStringLiteral("')");
        dac::TOraQuery* q = DM->OraQuery1;
        q->Close();
        q->SetSQL(QStringLiteral("select column_name, owner, table_name from sys.all_tab_columns c where ") + parts.join(QStringLiteral("or"))
                  + QStringLiteral(" order by column_id"));
        q->Open();
        QHash<QString, QStringList> columns;
        for (q->First(); !q->Eof(); q->Next()) columns[q->Fields().Fields(2)->AsString()] << q->Fields().Fields(0)->AsString().toLower();
        q->Close();
        QString text;
        for (const QString& name : Names("DD", kDropTables))
            text += QStringLiteral("select ") + columns.value(name).join(QStringLiteral(", ")) + QStringLiteral("\nfrom ") + name.toLower()
                    + QStringLiteral(";\n\n");
        static QPlainTextEdit* edit = [] {
            auto* w = new QPlainTextEdit();
            w->show();
            return w;
        }();
        edit->clear();
        edit->insertPlainText(text);
        QCoreApplication::processEvents();
        edit->repaint();
    },
    [] {
        MakeDropTables();
        MakeSelectedNodes(Names("DD", kDropTables), {igTable}, osigNormal);
        bench::SharedSQLWindow()->SMSQLWin->SetText(QString());
    });

// ---- 500 invalid nodes recompiled

constexpr int kInvalid = 500;

void MakeInvalidUnits()
{
    static const bool made = [] {
        for (const QString& name : Names("RC", kInvalid))
            DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace procedure ") + name + QStringLiteral(" is begin null; end;"));
        return true;
    }();
    (void)made;
}

const bench::TRegister rRecompile(
    "object browser: Recompile of 500 invalid nodes (peer: the same statements and 500 QStandardItemModel icons changed)",
    [] {
        bench::TPaintCounter paints(FrmObjects->TVObjects->viewport());
        const QStringList ran = RanWhile([] {
            FrmObjects->miRecompile1Click();
            QCoreApplication::processEvents();
        });
        int valid = 0;
        for (const auto& n : Holder()->Children) valid += n->Data.ObjectState == osigNormal ? 1 : 0;
        Check(valid == kInvalid, "a node stayed invalid");
        Check(ran.size() == kInvalid && ran.filter(QStringLiteral(" COMPILE"), Qt::CaseInsensitive).size() == kInvalid,
              "not one statement a node");
        Check(paints.Paints == 1, "not one repaint");
        bench::ReportNote(QStringLiteral("%1 statements; %2 repaint(s)").arg(ran.size()).arg(paints.Paints));
    },
    [] {
        TMenuPeer& p = MenuPeer();
        QStandardItem* folder = p.Model->item(0);
        const QIcon valid = p.View->style()->standardIcon(QStyle::SP_DialogApplyButton);
        for (int i = 0; i < folder->rowCount(); ++i) {
            DM->OraSessionMain->ExecSQL(QStringLiteral("alter procedure ") + folder->child(i)->text() + QStringLiteral(" compile"));
            folder->child(i)->setIcon(valid);
        }
        QCoreApplication::processEvents();
    },
    [] {
        MakeInvalidUnits();
        MakeSelectedNodes(Names("RC", kInvalid), {igProcedure}, osigInvalid);
        PeerSelected(Names("RC", kInvalid));
    });

} // namespace
