// The test manager: a project run of 1,000 tests of a small block with three variables against
// the same blocks and binds run through the data layer alone; saving and loading a project of
// 10,000 nodes and 30,000 variables against the sqlite3 shell's CSV export and import of the
// same rows; and the variable grid following moves through that tree.

#include <QElapsedTimer>
#include <QFile>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/TextEncoding.h"
#include "plsql/UFrmTestManager.h"

namespace {

// Times the test manager on three tasks, each beside a peer that does comparable work another way.
// Every registration gives a name, the timed work, the peer and an untimed set-up, and the file
// figure adds a clean-up. The set-up calls Fill, which rebuilds the node and variable tables of
// the one shared manager, so no figure depends on rows an earlier one left. kBlock is both the
// text of the script file that all tests name and the statement the run's peer executes.
const QString kBlock = QStringLiteral("begin :c := :a + :b; end;");

QString ScriptFile()
{
    const QString path = bench::TempPath("tm_block.tst");
    // Written only when absent: a file already at this path is used as it stands, even if kBlock
    // has changed since.
    if (!QFile::exists(path))
        rtl::SaveTextFile(path, QStringLiteral("-- Kestrin Test script\r\n-- 1\r\n-- 1\r\n") + kBlock + QStringLiteral("\r\n"),
                          rtl::TTextEncoding::Utf8);
    return path;
}

TFrmTestManager* Manager()
{
    static TFrmTestManager* w = [] {
        bench::SharedSQLWindow();
        return UFrmTestManager::NewTestManager();
    }();
    return w;
}

// Tests folders of ten tests each, every test three variables; the first test of each folder
// at the top level.
void Fill(TFrmTestManager* w, int tests, const QString& script)
{
    db::TMemTableEh* t = w->MT_TestEl;
    db::TMemTableEh* v = w->MT_Variables;
    // The handler is taken off so that the appends do not run it row by row. It goes back on
    // before First(), so that last move is made with it attached.
    const auto scroll = std::exchange(t->AfterScroll, nullptr);
    t->DisableControls();
    v->DisableControls();
    t->TreeList().SetActive(false);
    t->EmptyTable();
    // The filter stays off while rows of all tests are cleared and added.
    v->SetFiltered(false);
    v->EmptyTable();
    int id = 0;
    for (int i = 0; i < tests; ++i) {
        int folder = 0;
        // Ids run through folders and tests alike, eleven to a group. For i = 0 the folder gets 1
        // and its test 2; for i = 9 the id stands at 10, so the parent is 10 - 9 = 1 and the test
        // gets 11; i = 10 opens folder 12. Folders have a null parent, and all ten tests, the
        // first included, point at their folder.
        if (i % 10 == 0) {
            folder = ++id;
            // Values go in by position, in the order of the columns of the peer's table n in
            // rFiles.
            t->AppendRecord({folder, QVariant(), 1, 0, QStringLiteral("folder %1").arg(i / 10), QString(), QString(), true, false, 0, false, QString()});
        } else {
            folder = id - (i % 10);
        }
        const int test = ++id;
        t->AppendRecord({test, folder, 2, 79, QStringLiteral("test %1").arg(i), QString(), script, true, false, 0, false, QString()});
        v->AppendRecord({test, QStringLiteral("a"), false, QString::number(i), QString()});
        v->AppendRecord({test, QStringLiteral("b"), false, QStringLiteral("1"), QString()});
        // c has no input, only the output the block should give: for i = 41, a is 41 and b is 1,
        // so c is 42.
        v->AppendRecord({test, QStringLiteral("c"), false, QString(), QString::number(i + 1)});
    }
    v->SetFiltered(true);
    v->EnableControls();
    t->TreeList().SetActive(true);
    t->EnableControls();
    t->AfterScroll = scroll;
    t->First();
}

const bench::TRegister rRun(
    "test manager: Run Test Project over 1,000 tests of a block with 3 variables (peer: the same blocks and binds through the data layer)",
    [] {
        TFrmTestManager* w = Manager();
        w->RunTestsList();
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        for (int i = 0; i < 1000; ++i) {
            q.SetSQL(kBlock);
            for (const char* name : {"a", "b", "c"}) {
                dac::TOraParam* p = q.ParamByName(QLatin1String(name));
                p->SetDataType(db::ftString);
                p->SetSize(16 * 1024 * 1024);
            }
            q.ParamByName(QStringLiteral("a"))->SetAsString(QString::number(i));
            q.ParamByName(QStringLiteral("b"))->SetAsString(QStringLiteral("1"));
            // Cleared so that a value from the pass before cannot be taken for this one's result.
            q.ParamByName(QStringLiteral("c"))->Clear();
            q.ExecSQL();
            bench::Keep(q.ParamByName(QStringLiteral("c"))->AsString().size());
        }
    },
    [] { Fill(Manager(), 1000, ScriptFile()); });

QString ProjectFile() { return bench::TempPath("tm_project.tpg"); }

const bench::TRegister rFiles(
    "test manager: save and load a project of 11,000 nodes and 30,000 variables (peer: sqlite3 CSV export and import of the same rows)",
    [] {
        TFrmTestManager* w = Manager();
        // Set first, as neither the save nor the load is given a path.
        w->ProjectFileName = ProjectFile();
        w->SaveProjectToFile();
        w->LoadProject();
        // 10,000 tests plus a folder for every ten; the number has to change with the count passed
        // to Fill below.
        if (w->MT_TestEl->RecordCount() != 11000) qFatal("test manager: the project did not load whole");
    },
    [] {
        const QString db = bench::TempPath("tm_peer.db");
        // With an old database in place the create table statements would fail.
        QFile::remove(db);
        const QString csvNodes = bench::TempPath("tm_nodes.csv"), csvVars = bench::TempPath("tm_vars.csv");
        // The parent comes from integer division: k = 25 gives 24 / 10 * 10 + 1 = 21.
        bench::RunPeer(QStringLiteral("sqlite3"),
                       {db, QStringLiteral("create table n(id,parent,type,img,name,descr,script,enabled,newsession,perf,fordel,result);"
                                           "create table v(idtest,name,global,input,output);"
                                           "with recursive r(k) as (select 1 union all select k + 1 from r where k < 10000) "
                                           "insert into n select k, (k - 1) / 10 * 10 + 1, 2, 79, 'test ' || k, '', 'tm_block.tst', 1, 0, 0, 0, '' from r;"
                                           "insert into v select id, 'a', 0, id, '' from n; insert into v select id, 'b', 0, 1, '' from n;"
                                           "insert into v select id, 'c', 0, '', id + 1 from n;")});
        // Each .once redirects just the next query, so it must stand directly before its select.
        // The rows are deleted but the tables kept, because .import into an existing table takes
        // every CSV line as data, while for a new table the first line would become the column
        // names.
        bench::RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), db, QStringLiteral(".once ") + csvNodes,
                                                  QStringLiteral("select * from n;"), QStringLiteral(".once ") + csvVars,
                                                  QStringLiteral("select * from v;"), QStringLiteral("delete from n;"),
                                                  QStringLiteral("delete from v;"), QStringLiteral(".import ") + csvNodes + QStringLiteral(" n"),
                                                  QStringLiteral(".import ") + csvVars + QStringLiteral(" v")});
    },
    [] { Fill(Manager(), 10000, ScriptFile()); },
    [] {
        for (const char* f : {"tm_project.tpg", "tm_project_vars.tpg", "tm_peer.db", "tm_nodes.csv", "tm_vars.csv"})
            QFile::remove(bench::TempPath(f));
    });

const bench::TRegister rMoves(
    "test manager: 1,000 moves through a tree of 11,000 nodes, the variable grid following (peer: the same moves without it)",
    [] {
        TFrmTestManager* w = Manager();
        w->MT_TestEl->First();
        double longest = 0;
        QElapsedTimer t;
        for (int i = 0; i < 1000; ++i) {
            // start() also restarts the clock, so each reading covers one move together with its
            // scroll handler.
            t.start();
            w->MT_TestEl->Next();
            longest = std::max(longest, t.nsecsElapsed() / 1e6);
        }
        bench::ReportNote(QStringLiteral("longest move %1 ms").arg(longest, 0, 'f', 2));
    },
    [] {
        TFrmTestManager* w = Manager();
        // Taking the handler off leaves the bare moves. It must be put back at the end, or later
        // passes on the shared manager would run without it.
        const auto scroll = std::exchange(w->MT_TestEl->AfterScroll, nullptr);
        w->MT_TestEl->First();
        for (int i = 0; i < 1000; ++i) w->MT_TestEl->Next();
        w->MT_TestEl->AfterScroll = scroll;
    },
    [] { Fill(Manager(), 10000, ScriptFile()); });

} // namespace
