#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/standin/StandinServer.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"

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
        FrmPreferences = new TFrmPreferences();
        DM_SPR = new TDM_SPR();
        DM = new TDM();
        DM->ProgramFolder = Folder.path();
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
            s->SetServer(QStringLiteral("standin:") + Name);
        DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
        DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
    }

    void TearDown() override
    {
        delete DM;
        delete DM_SPR;
        delete FrmPreferences;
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
    FrmPreferences->ENLS_DATE_FORMAT->setText(QStringLiteral("YYYY-MM-DD"));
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
    FrmPreferences->RBNLSDateOracleFormat->setChecked(true);
    DM->OraSessionMain->Connect();
    EXPECT_EQ(FrmPreferences->ENLSDate->text(), QStringLiteral("DD-MON-YY"));
    EXPECT_FALSE(FrmPreferences->ENLSDate->isEnabled());
}
