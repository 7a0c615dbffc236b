// The windows that list what refers to an object, on rows that stand-in handlers return:
// - Find Usage of a table with 500 dependents over 100,000 source lines (every tenth naming it),
//   from the command to the last line shown, against the same dependency and source queries
//   fetched whole through a plain query; and the word test over those lines against
//   `grep -w -c -i` over the same lines in a file;
// - the links window of a table referenced by 1,000 keys, from Refresh to the index coverage
//   shown, against its three statements fetched through a plain query;
// - the invalid objects window's list of 10,000 objects, from Refresh to the rows shown, against
//   the same query fetched through a plain query; and 1,000 recompiled rows' updates (compiling,
//   then compiled) against the same Locate, Edit and Post on an unshown memory table.
// The notes give the longest stall of the event loop while ours ran.

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFindUsageSearch.h"
#include "browser/UFrmFindUsage.h"
#include "browser/UFrmInvalidObjects.h"
#include "browser/UFrmLinksForObject.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_FindUsage.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCol;

dac::standin::TStandinServer* Server()
{
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName()).get();
}

std::vector<TStandinCol> Cols(std::initializer_list<std::pair<const char*, const char*>> cols)
{
    std::vector<TStandinCol> out;
    for (const auto& [name, type] : cols) out.push_back({QString::fromLatin1(name), QString::fromLatin1(type)});
    return out;
}

// The handlers a figure installs, removed when it ends.
std::vector<int> GHandlers;
void Handle(const char* pattern, const TStandinAnswer& answer) { GHandlers.push_back(Server()->OnMatch(QString::fromLatin1(pattern), answer)); }
void Unhandle()
{
    for (int id : GHandlers) Server()->RemoveHandler(id);
    GHandlers.clear();
}

// Fetches a statement whole through a plain query on the main session; the rows read.
int FetchAll(const QString& sql)
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetFetchRows(30000);
    q.SetFetchAll(true);
    q.SetSQL(sql);
    q.Open();
    const int rows = q.RecordCount();
    q.Close();
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Find Usage

constexpr int kDependents = 500, kSourceLines = 100000;
QStringList GLines;
QString GLinesFile;

void PrepareFindUsage()
{
    QList<QVariantList> deps, sources;
    GLines.clear();
    for (int d = 0; d < kDependents; ++d) {
        const QString name = QStringLiteral("PKG_%1").arg(d, 4, 10, QLatin1Char('0'));
        deps.append({QStringLiteral("SCOTT"), name, QStringLiteral("PACKAGE BODY")});
        for (int l = 1; l <= kSourceLines / kDependents; ++l) {
            const QString text = l % 10 == 0 ? QStringLiteral("    select count(*) into n from customers where id = p_id;\n")
                                             : QStringLiteral("    v_customers_total := v_customers_total + %1; -- line\n").arg(l);
            GLines << text;
            sources.append({QStringLiteral("SCOTT"), name, QStringLiteral("PACKAGE BODY"), text, l});
        }
    }
    Handle("from sys\\.(all|dba)_dependencies",
           TStandinAnswer::Query(Cols({{"OWNER", "VARCHAR2"}, {"NAME", "VARCHAR2"}, {"TYPE", "VARCHAR2"}}), deps));
    Handle("sys\\.(all|dba)_source",
           TStandinAnswer::Query(Cols({{"OWNER", "VARCHAR2"}, {"NAME", "VARCHAR2"}, {"TYPE", "VARCHAR2"}, {"TEXT", "VARCHAR2"},
                                       {"LINE", "NUMBER"}}),
                                 sources));
    GLinesFile = bench::TempPath("findusage_lines.txt");
    QFile f(GLinesFile);
    if (f.open(QIODevice::WriteOnly)) f.write(GLines.join(QString()).toUtf8());
}

const bench::TRegister rFindUsage(
    "Find Usage: a table with 500 dependents over 100,000 source lines, to the last line shown (peer: the dependency and "
    "source queries fetched whole through a plain query)",
    [] {
        TFrmFindUsage* f = nullptr;
        const double stall = bench::LongestStallMs([&f] {
            UObjectsOperations::FindUsageObject(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"), QString(), nullptr);
            f = UFrmFindUsage::Form();
            bench::WaitFor([f] { return !f->Searching(); });
        });
        bench::Keep(f->VSTFindUsage->topLevelItemCount());
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 nodes").arg(stall, 0, 'f', 1).arg(f->Captions().size()));
    },
    [] {
        QString objects;
        for (int d = 0; d < kDependents; ++d)
            objects += QStringLiteral("%1('SCOTT','PKG_%2','PACKAGE BODY')").arg(d ? QStringLiteral(",") : QString()).arg(d, 4, 10, QLatin1Char('0'));
        int rows = FetchAll(QStringLiteral("select owner owner, name, type from sys.all_dependencies where referenced_owner = 'SCOTT' "
                                           "and referenced_name = 'CUSTOMERS' and referenced_type = 'TABLE' order by 1,2,3"));
        rows += FetchAll(QStringLiteral("select owner owner, name, type, text, line from sys.all_source where (owner,name,type) in (")
                         + objects + QStringLiteral(") order by owner, name, type, line"));
        bench::Keep(rows);
    },
    PrepareFindUsage, Unhandle);

const bench::TRegister rFindUsageWords(
    "Find Usage: the word test over 100,000 source lines (peer: grep -w -c -i over the same lines in a file)",
    [] {
        int found = 0;
        const QString owner = QStringLiteral("SCOTT"), name = QStringLiteral("CUSTOMERS");
        for (const QString& l : GLines) found += FindObjInStr(owner, name, l);
        bench::Keep(found);
    },
    [] { bench::RunPeer(QStringLiteral("grep"), {QStringLiteral("-w"), QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("customers"), GLinesFile}); },
    [] {
        if (GLines.isEmpty()) {
            PrepareFindUsage();
            Unhandle();
        }
    });

// ---------------------------------------------------------------------------------------------
// Links for object

constexpr int kKeys = 1000;
QPointer<TFrmLinksForObject> GLinks;

void PrepareLinks()
{
    QList<QVariantList> links, columns, indexes;
    for (int k = 0; k < kKeys; ++k) {
        const QString table = QStringLiteral("ORDERS_%1").arg(k, 4, 10, QLatin1Char('0'));
        const QString key = table + QStringLiteral("_FK");
        links.append({QStringLiteral("SCOTT"), table, key, QStringLiteral("ENABLED"), QStringLiteral("NO ACTION"), QStringLiteral("-"),
                      QStringLiteral("VALIDATED"), 1000 + k});
        columns.append({QStringLiteral("SCOTT"), key, QStringLiteral("CUSTOMER_ID")});
        if (k % 2)
            indexes.append({QStringLiteral("SCOTT"), table, QStringLiteral("SCOTT"), table + QStringLiteral("_IX"), QStringLiteral("CUSTOMER_ID"), 1});
    }
    Handle("t\\.r_constraint_name",
           TStandinAnswer::Query(Cols({{"OWNER", "VARCHAR2"}, {"TABLE_NAME", "VARCHAR2"}, {"CONSTRAINT_NAME", "VARCHAR2"},
                                       {"STATUS", "VARCHAR2"}, {"DELETE_RULE", "VARCHAR2"}, {"R_CONSTRAINT_NAME", "VARCHAR2"},
                                       {"VALIDATED", "VARCHAR2"}, {"NUM_ROWS", "NUMBER"}}),
                                 links));
    Handle("from sys\\.all_cons_columns",
           TStandinAnswer::Query(Cols({{"OWNER", "VARCHAR2"}, {"CONSTRAINT_NAME", "VARCHAR2"}, {"COLUMN_NAME", "VARCHAR2"}}), columns));
    Handle("from sys\\.all_ind_columns",
           TStandinAnswer::Query(Cols({{"TABLE_OWNER", "VARCHAR2"}, {"TABLE_NAME", "VARCHAR2"}, {"INDEX_OWNER", "VARCHAR2"},
                                       {"INDEX_NAME", "VARCHAR2"}, {"COLUMN_NAME", "VARCHAR2"}, {"COLUMN_POSITION", "NUMBER"}}),
                                 indexes));
    if (!GLinks) {
        GLinks = UFrmLinksForObject::NewLinksForObjectWindow();
        GLinks->CBOwner->setEditText(QStringLiteral("SCOTT"));
        GLinks->CBObjectName->setEditText(QStringLiteral("CUSTOMERS"));
    }
}

const bench::TRegister rLinks(
    "links window: a table referenced by 1,000 keys, from Refresh to the index coverage shown (peer: its three statements "
    "fetched through a plain query)",
    [] {
        const double stall = bench::LongestStallMs([] {
            GLinks->sbRefresh->click();
            bench::WaitFor([] { return !GLinks->Busy(); });
        });
        bench::Keep(GLinks->MT_RefToObj->RecordCount());
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 links").arg(stall, 0, 'f', 1).arg(GLinks->MT_RefToObj->RecordCount()));
    },
    [] {
        int rows = FetchAll(QStringLiteral("select c.owner, c.table_name, t.r_constraint_name from sys.all_constraints t, "
                                           "sys.all_constraints c where t.owner = 'SCOTT' and t.table_name = 'CUSTOMERS'"));
        rows += FetchAll(QStringLiteral("select owner, constraint_name, column_name from sys.all_cons_columns where owner = 'SCOTT'"));
        rows += FetchAll(QStringLiteral("select table_owner, table_name, index_owner, index_name, column_name, column_position "
                                        "from sys.all_ind_columns where table_owner = 'SCOTT'"));
        bench::Keep(rows);
    },
    PrepareLinks,
    [] {
        Unhandle();
        delete GLinks.data();
    });

// ---------------------------------------------------------------------------------------------
// Invalid objects

constexpr int kInvalid = 10000, kUpdates = 1000;
QPointer<TFrmInvalidObjects> GInvalid;

QString InvalidName(int i) { return QStringLiteral("P_%1").arg(i, 5, 10, QLatin1Char('0')); }

void PrepareInvalid()
{
    QList<QVariantList> rows;
    for (int i = 0; i < kInvalid; ++i)
        rows.append({QStringLiteral("SCOTT"), InvalidName(i), QStringLiteral("PROCEDURE"), QDateTime(QDate(2026, 1, 1), QTime(12, 0))});
    Handle("from sys\\.user_objects where status = 'INVALID'",
           TStandinAnswer::Query(Cols({{"OWNER", "VARCHAR2"}, {"OBJECT_NAME", "VARCHAR2"}, {"OBJECT_TYPE", "VARCHAR2"},
                                       {"LAST_DDL_TIME", "DATE"}}),
                                 rows));
    if (!GInvalid) {
        GInvalid = new TFrmInvalidObjects(FrmMain);
        GInvalid->show();
        bench::WaitFor([] { return GInvalid->FSessionConnected; });
    }
}

const bench::TRegister rInvalid(
    "invalid objects window: 10,000 objects listed, from Refresh to the rows shown (peer: the same query fetched through a plain "
    "query)",
    [] {
        const double stall = bench::LongestStallMs([] {
            GInvalid->tbRefreshClick();
            bench::WaitFor([] { return !GInvalid->Listing(); });
        });
        bench::Keep(GInvalid->MT_InvObj->RecordCount());
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 rows").arg(stall, 0, 'f', 1).arg(GInvalid->MT_InvObj->RecordCount()));
    },
    [] {
        bench::Keep(FetchAll(QStringLiteral("select 'SCOTT' owner, object_name, object_type, last_ddl_time from sys.user_objects "
                                            "where status = 'INVALID' and object_name not like 'BIN$%'")));
    },
    PrepareInvalid, Unhandle);

db::TMemTableEh* GPlainRows = nullptr;

const bench::TRegister rInvalidRows(
    "invalid objects window: 1,000 recompiled rows of 10,000 updated, compiling then compiled (peer: the same Locate, Edit and "
    "Post on an unshown memory table)",
    [] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kUpdates; ++i) {
            const QString name = InvalidName(i * (kInvalid / kUpdates));
            GInvalid->SetCompilingStyleToRecord(QStringLiteral("PROCEDURE"), QStringLiteral("SCOTT"), name);
            GInvalid->SetCompiledStyleToRecord(QStringLiteral("PROCEDURE"), QStringLiteral("SCOTT"), name);
        }
        bench::ReportNote(QStringLiteral("%1 ms a row").arg(double(clock.nsecsElapsed()) / 1e6 / kUpdates, 0, 'f', 3));
    },
    [] {
        db::TMemTableEh* t = GPlainRows;
        for (int i = 0; i < kUpdates; ++i) {
            const QString name = InvalidName(i * (kInvalid / kUpdates));
            for (int img : {133, 7}) {
                if (!t->Locate(QStringLiteral("OBJECT_TYPE;OWNER;OBJECT_NAME"),
                               QVariantList{QStringLiteral("PROCEDURE"), QStringLiteral("SCOTT"), name}, db::TLocateOptions()))
                    continue;
                t->Edit();
                t->FieldByName(QStringLiteral("Img"))->SetAsInteger(img);
                t->Post();
            }
        }
    },
    [] {
        PrepareInvalid();
        GInvalid->tbRefreshClick();
        bench::WaitFor([] { return !GInvalid->Listing(); });
        delete GPlainRows;
        GPlainRows = new db::TMemTableEh();
        db::TFieldDefs& defs = GPlainRows->FieldDefs();
        defs.Add(QStringLiteral("OWNER"), db::ftString, 30);
        defs.Add(QStringLiteral("Img"), db::ftInteger, 0);
        defs.Add(QStringLiteral("OBJECT_NAME"), db::ftString, 30);
        defs.Add(QStringLiteral("FullObjName"), db::ftString, 61);
        defs.Add(QStringLiteral("OBJECT_TYPE"), db::ftString, 19);
        defs.Add(QStringLiteral("LAST_DDL_TIME"), db::ftDateTime, 0);
        defs.Add(QStringLiteral("State"), db::ftInteger, 0);
        GPlainRows->CreateDataSet();
        GPlainRows->LoadFromDataSet(GInvalid->MT_InvObj, -1, db::lmCopy, false);
    },
    [] {
        Unhandle();
        delete GPlainRows;
        GPlainRows = nullptr;
        delete GInvalid.data();
    });

} // namespace
