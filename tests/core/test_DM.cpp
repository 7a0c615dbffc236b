#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/UDM.h"
#include "core/UImageTable.h"
#include "core/UDM_SPR.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "shell/UFrmMain.h"
#include "core/UPreferences.h"
#include "support/ScriptedUI.h"
#include "support/PreferenceValues.h"

using dac::standin::TStandinServer;

namespace {

// The main data module over a fresh stand-in server, with the preferences, the
// main window and the reference lists its after-connect work reads.
class DMFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = QStringLiteral("dm") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Server = TStandinServer::Create(Name);
        FrmMain = new TFrmMain();
        DM_SPR = new TDM_SPR();
        DM = new TDM();
        DM->ProgramFolder = Folder.path();
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
            s->SetServer(QStringLiteral("standin:") + Name);
        DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
        DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
        // Only the tests of the background load let it run: its calls would mix
        // with the faults other tests inject.
        ChooseObjectKinds(false);
    }

    static void ChooseObjectKinds(bool on)
    {
        testsupport::DescribeUserObjects(on);
    }

    void TearDown() override
    {
        delete DM;
        delete DM_SPR;
        delete FrmMain;
        TStandinServer::Destroy(Name);
    }

    void WriteAfterConnect(const QString& text)
    {
        QFile f(QDir(Folder.path()).filePath(QStringLiteral("AfterConnect.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QStringList Executed() const
    {
        QStringList out;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute")) out << e.Text;
        return out;
    }

    int Count(const QString& kind) const
    {
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Kind == kind) ++n;
        return n;
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
};

} // namespace

TEST_F(DMFixture, SessionsAreSetUpAlike)
{
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) {
        SCOPED_TRACE(s->objectName().toStdString());
        EXPECT_FALSE(s->AutoCommit());
        EXPECT_FALSE(s->AllowImplicitConnect());
        EXPECT_TRUE(s->LocalFailover());
        EXPECT_TRUE(bool(s->OnConnectionLost));
        EXPECT_FALSE(s->Connected());
    }
    EXPECT_TRUE(DM->User.isEmpty());
    EXPECT_FALSE(DM->bLoadScripts);
    EXPECT_EQ(DM->QProcParams->Params().Count(), 2);
    EXPECT_NE(DM->QProcParams->FindMacro(QStringLiteral("p")), nullptr);
}

TEST_F(DMFixture, ClearUsernameTakesTheProxiedUser)
{
    const struct {
        const char* Logon;
        const char* User;
    } cases[] = {
        {"scott", "SCOTT"},   {"a[b]", "B"},         {"Usr1[Usr2]", "USR2"},
        {"[b]", "[B]"},       {"a[b]c", "A[B]C"},    {"a]b[", "A]B["},
        {"a[]", ""},             {"", ""},
    };
    for (const auto& c : cases) {
        DM->OraSessionMain->SetUsername(QString::fromLatin1(c.Logon));
        EXPECT_EQ(DM->GetClearUsername(), QString::fromLatin1(c.User)) << c.Logon;
    }
}

TEST_F(DMFixture, AfterConnectSetsUserDateFormatAndLogOffButton)
{
    Prefs().Set(Pref::ENLS_DATE_FORMAT, QStringLiteral("YYYY-MM-DD"));
    DM->OraSessionMain->SetUsername(QStringLiteral("usr1[usr2]"));
    DM->OraSessionMain->Connect();
    EXPECT_EQ(DM->User, QStringLiteral("USR2"));
    EXPECT_EQ(DM->OraSessionMain->DateFormat(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_TRUE(FrmMain->tbLogOff->isEnabled());
    // The background session gets the logon data, nothing else.
    EXPECT_EQ(DM->OraSessionMainDop->Username(), QStringLiteral("usr1[usr2]"));
    EXPECT_EQ(DM->OraSessionMainDop->Password(), QStringLiteral("tiger"));
    EXPECT_TRUE(DM->OraSessionMainDop->DateFormat().isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());

    DM->SessionEdition = QStringLiteral("E1");
    DM_SPR->EditionsList = {QStringLiteral("E1")};
    DM->OraSessionMain->Disconnect();
    EXPECT_TRUE(DM->User.isEmpty());
    EXPECT_TRUE(DM->SessionEdition.isEmpty());
    EXPECT_TRUE(DM_SPR->EditionsList.isEmpty());
    EXPECT_FALSE(FrmMain->tbLogOff->isEnabled());
}

TEST_F(DMFixture, AfterConnectScript)
{
    // Absent: nothing runs, nothing is shown.
    DM->OraSessionMain->Connect();
    EXPECT_TRUE(Executed().filter(QStringLiteral("t_after")).isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
    DM->OraSessionMain->Disconnect();

    // Present: every statement runs on the main session.
    WriteAfterConnect(QStringLiteral("create table t_after (a number);\ninsert into t_after values (1);\n"));
    DM->OraSessionMain->Connect();
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from t_after"), {}, {}),
              QStringLiteral("1"));
    EXPECT_TRUE(Ui.Messages.isEmpty());
    DM->OraSessionMain->Disconnect();

    // Failing in its second statement: the third does not run, the error is shown
    // and the logon stands.
    WriteAfterConnect(QStringLiteral("insert into t_after values (2);\nselect * from no_such_table;\n"
                                     "insert into t_after values (3);\n"));
    DM->OraSessionMain->Connect();
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(DM->User, QStringLiteral("SCOTT"));
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    const QString shown = Ui.Texts(QStringLiteral("errorwindow")).first();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("AfterConnect.sql\r\n\r\nORA-00942"))) << shown.toStdString();
    EXPECT_TRUE(Executed().filter(QStringLiteral("values (3)")).isEmpty());
}

TEST_F(DMFixture, ALostConnectionRunsAReadAgainButNeverAChange)
{
    DM->OraSessionMain->Connect();
    UDM::ExecuteSQLCommandDM(QStringLiteral("create table t_lost (a number)"));

    Server->LoseConnectionOnNextCall(3113);
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from t_lost"), {}, {}),
              QStringLiteral("0"));

    Server->LoseConnectionOnNextCall(3113);
    try {
        UDM::ExecuteSQLCommandDM(QStringLiteral("insert into t_lost values (1)"));
        FAIL() << "the change must not be reported as done";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 3113);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("changes that were not committed are gone")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(Executed().filter(QStringLiteral("insert into t_lost")).size(), 1);
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from t_lost"), {}, {}),
              QStringLiteral("0"));
}

TEST_F(DMFixture, SetQueryParams)
{
    dac::TOraQuery q;
    q.SetSQL(QStringLiteral("select * from t where owner = :owner and x = :x and name = :n &p"));
    UDM::SetQueryParams(&q, {QStringLiteral("owner"), QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("p")},
                        {QString(40, QLatin1Char('A')), 42, QStringLiteral("EMP"), QStringLiteral("and 1=1")});
    EXPECT_EQ(q.ParamByName(QStringLiteral("owner"))->DataType(), db::ftString);
    EXPECT_EQ(q.ParamByName(QStringLiteral("owner"))->Size(), 40);
    EXPECT_EQ(q.ParamByName(QStringLiteral("n"))->Size(), 30);
    EXPECT_EQ(q.ParamByName(QStringLiteral("n"))->AsString(), QStringLiteral("EMP"));
    EXPECT_EQ(q.ParamByName(QStringLiteral("x"))->Value().toInt(), 42);
    EXPECT_EQ(q.FindMacro(QStringLiteral("p"))->Value(), QStringLiteral("and 1=1"));
    EXPECT_TRUE(Ui.Messages.isEmpty());

    EXPECT_THROW(UDM::SetQueryParams(&q, {QStringLiteral("zz")}, {1}), rtl::EAbort);
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Last().Kind, QStringLiteral("errorwindow"));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("INTERNAL Kestrin ERROR: UNDEFINED PARAMETER: zz"));
}

TEST_F(DMFixture, SmallSqlRoutines)
{
    EXPECT_EQ(UDM::GetOracleVersion(), 100);
    EXPECT_THROW(UDM::CheckMainSessionConn_Abort(), rtl::EAbort);
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("You haven't connected to database"));
    Ui.Messages.clear();

    Server->SetServerVersion(QStringLiteral("19.0.0.0.0"));
    DM->OraSessionMain->Connect();
    EXPECT_NO_THROW(UDM::CheckMainSessionConn_Abort());
    EXPECT_EQ(UDM::GetOracleVersion(), 19);

    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select :n || 'x' from dual"), {QStringLiteral("n")},
                                      {QStringLiteral("a")}),
              QStringLiteral("ax"));
    EXPECT_FALSE(DM->QExecSQLCmd->Active());
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select 1 from dual where 1 = 0"), {}, {}), QString());

    const QString bad = QStringLiteral("select * from no_such_table");
    EXPECT_THROW(UDM::SelectSQLCommandDM_Safe(bad, {}, {}), rtl::EAbort);
    EXPECT_TRUE(Ui.Last().Text.startsWith(bad + QStringLiteral("\r\n\r\nORA-00942")));
    EXPECT_FALSE(DM->QExecSQLCmd->Active());
    EXPECT_THROW(UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("drop table no_such_table")), rtl::EAbort);
    EXPECT_TRUE(Ui.Last().Text.startsWith(QStringLiteral("drop table no_such_table\r\n\r\nORA-00942")));

    // A statement on another session does not touch the main one.
    DM->OraSessionDual->SetUsername(QStringLiteral("hr"));
    DM->OraSessionDual->SetPassword(QStringLiteral("hr"));
    DM->OraSessionDual->Connect();
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select user from dual"), {}, {}, DM->OraSessionDual),
              QStringLiteral("HR"));
}

TEST_F(DMFixture, CopySessionParamsCopiesLogonDataOnly)
{
    dac::TOraSession src, dst;
    src.SetUsername(QStringLiteral("u"));
    src.SetPassword(QStringLiteral("p"));
    src.SetServer(QStringLiteral("host:1521:sn=ORCL"));
    src.SetHomeName(QStringLiteral("Home1"));
    src.SetDirect(true);
    src.SetConnectMode(dac::cmSysDBA);
    src.SetDateFormat(QStringLiteral("DD.MM.YYYY"));
    UDM::CopySessionParams(&src, &dst);
    EXPECT_EQ(dst.Username(), QStringLiteral("u"));
    EXPECT_EQ(dst.Password(), QStringLiteral("p"));
    EXPECT_EQ(dst.Server(), QStringLiteral("host:1521:sn=ORCL"));
    EXPECT_EQ(dst.HomeName(), QStringLiteral("Home1"));
    EXPECT_TRUE(dst.Direct());
    EXPECT_EQ(dst.ConnectMode(), dac::cmSysDBA);
    EXPECT_TRUE(dst.DateFormat().isEmpty());
}

TEST_F(DMFixture, OracleDateFormatIsReadAfterLogonWhenChosenAndEmpty)
{
    Server->On(QStringLiteral("select value from v$nls_parameters where parameter='NLS_DATE_FORMAT'"),
               dac::standin::TStandinAnswer::Query({{QStringLiteral("VALUE")}}, {{QStringLiteral("DD-MON-RR")}}));
    Prefs().Set(Pref::NLSDate, 3);
    DM->OraSessionMain->Connect();
    EXPECT_EQ(Prefs().Get(Pref::NLSDateUserValue), QStringLiteral("DD-MON-YY"));
    EXPECT_TRUE(Ui.Messages.isEmpty());

    // When the server refuses, the error is shown and the logon stands.
    DM->OraSessionMain->Disconnect();
    Prefs().Set(Pref::NLSDateUserValue, QString());
    Server->On(QStringLiteral("select value from v$nls_parameters where parameter='NLS_DATE_FORMAT'"),
               dac::standin::TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    EXPECT_NO_THROW(DM->OraSessionMain->Connect());
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(FrmMain->tbLogOff->isEnabled());
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).first().contains(QStringLiteral("ORA-00942")));
}

namespace {

// Row counts of the user objects table at each end of a background load.
struct TLoadWatch {
    explicit TLoadWatch(TDM* dm)
    {
        QObject::connect(dm, &TDM::CurrentUserObjectsLoaded, &Context,
                         [this, dm] { Counts << dm->MT_CurrentUserObjects->RecordCount(); });
    }
    bool WaitFor(int ends)
    {
        QElapsedTimer t;
        t.start();
        while (Counts.size() < ends && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Counts.size() >= ends;
    }
    QObject Context;
    QList<int> Counts;
};

QStringList Column(db::TDataSet* ds, const QString& field)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) out << ds->FieldByName(field)->AsString();
    return out;
}

} // namespace

TEST_F(DMFixture, BackgroundLoadFillsTheUserObjectsAndSynonyms)
{
    ChooseObjectKinds(true);
    TLoadWatch watch(DM);
    DM->OraSessionMain->Connect();
    UDM::ExecuteSQLCommandDM(QStringLiteral("create table t1 (x number)"));
    UDM::ExecuteSQLCommandDM(QStringLiteral("comment on table t1 is 'First'"));
    UDM::ExecuteSQLCommandDM(QStringLiteral("create or replace procedure p1 is begin null; end;"));
    UDM::ExecuteSQLCommandDM(QStringLiteral("create synonym s1 for t1"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    // The load of the first logon ended void: the log-off came first.
    ASSERT_TRUE(watch.WaitFor(2));
    EXPECT_EQ(watch.Counts, QList<int>({0, 3}));
    EXPECT_EQ(Column(DM->MT_CurrentUserObjects, QStringLiteral("Name")), QStringList({"p1", "s1", "t1"}));
    EXPECT_EQ(Column(DM->MT_CurrentUserObjects, QStringLiteral("Type")),
              QStringList({"procedure", "synonym", "table"}));
    EXPECT_EQ(Column(DM->MT_CurrentUserObjects, QStringLiteral("Comment")), QStringList({"", "", "First"}));
    EXPECT_EQ(Column(DM->MT_CurrentUserSynonyms, QStringLiteral("SYNONYM_NAME")), QStringList({"S1"}));
    EXPECT_EQ(Column(DM->MT_CurrentUserSynonyms, QStringLiteral("TABLE_NAME")), QStringList({"T1"}));
    EXPECT_FALSE(DM->OraSessionMainDop->Connected());
    EXPECT_FALSE(DM->BackgroundLoadRunning());
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // The kinds chosen for the code assistant go into the query.
    const QStringList queries = Executed().filter(QStringLiteral("user_objects"));
    ASSERT_EQ(queries.size(), 2);
    EXPECT_TRUE(queries.first().contains(
        QStringLiteral("'TABLE','VIEW','MATERIALIZED VIEW','SEQUENCE','FUNCTION','PROCEDURE','PACKAGE','SYNONYM','TYPE'")))
        << queries.first().toStdString();
}

TEST_F(DMFixture, NoObjectKindChosenLoadsNothing)
{
    DM->OraSessionMain->Connect();
    EXPECT_FALSE(DM->BackgroundLoadRunning());
    EXPECT_EQ(DM->MT_CurrentUserObjects->RecordCount(), 0);
    EXPECT_TRUE(Executed().filter(QStringLiteral("user_objects")).isEmpty());
}

TEST_F(DMFixture, AStaleLoadIsDroppedAndTheNewerOneKept)
{
    ChooseObjectKinds(true);
    DM->OraSessionMain->Connect();
    UDM::ExecuteSQLCommandDM(QStringLiteral("create table t1 (x number)"));
    TLoadWatch watch(DM);
    ASSERT_TRUE(watch.WaitFor(1));
    watch.Counts.clear();

    // The next load is held in its query while a newer logon starts another.
    auto latch = Server->BlockNextCall(QStringLiteral("user_objects"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    EXPECT_EQ(DM->MT_CurrentUserObjects->RecordCount(), 0);
    latch->Release();
    ASSERT_TRUE(watch.WaitFor(2));
    EXPECT_EQ(watch.Counts, QList<int>({0, 1}));
    EXPECT_EQ(Column(DM->MT_CurrentUserObjects, QStringLiteral("Name")), QStringList({"t1"}));

    // A log-off voids a load still running.
    watch.Counts.clear();
    latch = Server->BlockNextCall(QStringLiteral("user_objects"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    DM->OraSessionMain->Disconnect();
    latch->Release();
    ASSERT_TRUE(watch.WaitFor(1));
    EXPECT_EQ(watch.Counts, QList<int>({0}));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(DMFixture, ALogOffDuringTheLoadWaitsForItsQuery)
{
    ChooseObjectKinds(true);
    TLoadWatch watch(DM);
    // What the threads have reached; each wait has a time limit.
    std::mutex m;
    std::condition_variable changed;
    bool loadHeld = false, goOn = false, breakSent = false, disconnected = false;
    auto waitFor = [&](const std::function<bool()>& reached) {
        std::unique_lock<std::mutex> l(m);
        return changed.wait_for(l, std::chrono::seconds(10), reached);
    };
    auto mark = [&](bool& flag) {
        {
            std::lock_guard<std::mutex> l(m);
            flag = true;
        }
        changed.notify_all();
    };
    // The load stops between the calls of its first query, when the query is open.
    DM->OraQueryDopSes->AfterOpen = [&](db::TDataSet*) {
        if (loadHeld) return;
        mark(loadHeld);
        waitFor([&] { return goOn; });
    };
    const int hook = dac::OraSQLTrace::AddHook([&](const dac::TOraSQLTrace& t) {
        if (t.Session == DM->OraSessionMainDop && t.Flag == dac::tfMisc && t.Text == QLatin1String("Break"))
            mark(breakSent);
    });
    auto removeHooks = qScopeGuard([&] {
        dac::OraSQLTrace::RemoveHook(hook);
        mark(goOn);
        DM->OraQueryDopSes->AfterOpen = nullptr;
    });

    DM->OraSessionMain->Connect();
    ASSERT_TRUE(waitFor([&] { return loadHeld; }));
    // The log-off's disconnect of the background session comes from another thread
    // here, so that this one can see what it waits for.
    std::thread logOff([&] {
        DM->OraSessionMainDop->Disconnect();
        mark(disconnected);
    });
    EXPECT_TRUE(waitFor([&] { return breakSent || disconnected; }));
    // The disconnect broke the load's call and waits: the query is still the load's.
    EXPECT_FALSE(disconnected);
    EXPECT_TRUE(DM->OraQueryDopSes->Active());
    mark(goOn);
    EXPECT_TRUE(waitFor([&] { return disconnected; }));
    logOff.join();
    DM->OraSessionMain->Disconnect();
    ASSERT_TRUE(watch.WaitFor(1));
    EXPECT_EQ(watch.Counts, QList<int>({0}));
    EXPECT_FALSE(DM->OraSessionMainDop->Connected());
    EXPECT_FALSE(DM->OraQueryDopSes->Active());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(DMFixture, ABackgroundLoadErrorIsShownOnce)
{
    ChooseObjectKinds(true);
    Server->OnMatch(QStringLiteral("user_synonyms"),
                    dac::standin::TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    TLoadWatch watch(DM);
    DM->OraSessionMain->Connect();
    ASSERT_TRUE(watch.WaitFor(1));
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Last().Kind, QStringLiteral("errorwindow"));
    EXPECT_EQ(Ui.Last().Text,
              QStringLiteral("Caught async exception EOraError: ORA-00942: table or view does not exist"));
    EXPECT_FALSE(DM->OraSessionMainDop->Connected());
}

TEST_F(DMFixture, SourceOfAPackageWithSpecificationAndBody)
{
    DM->OraSessionMain->Connect();
    UDM::ExecuteSQLCommandDM(QStringLiteral("create or replace package pkg1 as\n  procedure p;\nend;"));
    UDM::ExecuteSQLCommandDM(QStringLiteral(
        "create or replace package body pkg1 as\n  procedure p is begin null; end;\nend;"));
    UDM::ExecuteSQLCommandDM(QStringLiteral("create or replace package pkg2 as\n  x number;\nend;"));

    QString head, body;
    DM->GetDblObjScriptText(QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"),
                            QStringLiteral("PKG1"), QString(), head, body);
    EXPECT_EQ(head, QStringLiteral("create or replace package pkg1 as\n  procedure p;\nend;"));
    EXPECT_EQ(body, QStringLiteral("create or replace package body pkg1 as\n  procedure p is begin null; end;\nend;"));

    // Another user's package: its owner goes in front.
    DM->User = QStringLiteral("HR");
    DM->GetDblObjScriptText(QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"),
                            QStringLiteral("PKG1"), QString(), head, body);
    EXPECT_EQ(head, QStringLiteral("create or replace package scott.pkg1 as\n  procedure p;\nend;"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("create or replace package body scott.pkg1 as")));
    DM->User = QStringLiteral("SCOTT");

    // A specification without body, and a unit that does not exist.
    DM->GetDblObjScriptText(QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"),
                            QStringLiteral("PKG2"), QString(), head, body);
    EXPECT_EQ(head, QStringLiteral("create or replace package pkg2 as\n  x number;\nend;"));
    EXPECT_TRUE(body.isEmpty());
    DM->GetDblObjScriptText(QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("SCOTT"),
                            QStringLiteral("NONE"), QString(), head, body);
    EXPECT_TRUE(head.isEmpty());
    EXPECT_TRUE(body.isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(DMFixture, ObjectImageListHoldsTheCatalogueIndices)
{
    const vcl::TImageList& list = DM->ImageList16_Object;
    EXPECT_EQ(list.Count(), UImageTable::kObjectImageCount);
    for (int i : {0, 107, 219}) {
        const QPixmap img = list.Image(i);
        ASSERT_FALSE(img.isNull()) << i;
        EXPECT_EQ(img.size(), QSize(16, 16));
    }
    EXPECT_NE(list.Image(1).toImage(), list.Image(2).toImage());
    EXPECT_TRUE(list.Image(-1).isNull());
    EXPECT_TRUE(list.Image(UImageTable::kObjectImageCount).isNull());
}
