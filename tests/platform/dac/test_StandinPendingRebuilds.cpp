// Constraints added to an empty table one ALTER TABLE after another are made into SQLite in one
// rebuild, put off while the same session goes on adding to the same table: whatever comes
// between (the next statement of the session or of another one, a query, PL/SQL, a reopen after
// a crash) must find every constraint the dictionary holds enforced.

#include <QDir>
#include <QTemporaryDir>

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinSqlite.h"

using namespace standintest;

namespace {

struct TStep {
    int Session;       // 0: the fixture's session, 1: another one
    const char* Sql;
};

struct TPendingCase {
    const char* Name;
    std::vector<TStep> Steps;   // after p (holding id 1) and an empty t (a, b) are made
    TStep Breaking;             // a statement a constraint refuses
    int Code;
    const char* Constraint;     // named in the error (a foreign key's error names none here)
};

const char* const kCheck = "alter table t add constraint t_c check (a > 0)";
const char* const kForeignKey = "alter table t add constraint t_fk foreign key (b) references p (id)";
const char* const kPrimaryKey = "alter table t add constraint t_pk primary key (a)";
const char* const kUnique = "alter table t add constraint t_u unique (b)";

const TPendingCase PendingCases[] = {
    {"CheckThenOwnInsert", {{0, kCheck}}, {0, "insert into t values (-1, 1)"}, 2290, "T_C"},
    {"CheckThenOthersInsert", {{0, kCheck}}, {1, "insert into t values (-1, 1)"}, 2290, "T_C"},
    {"ForeignKeyThenOthersInsert", {{0, kForeignKey}}, {1, "insert into t values (1, 9)"}, 2291, nullptr},
    {"TwoInARowFirstBroken", {{0, kCheck}, {0, kForeignKey}}, {0, "insert into t values (-1, 1)"}, 2290, "T_C"},
    {"TwoInARowSecondBroken", {{0, kCheck}, {0, kForeignKey}}, {1, "insert into t values (1, 9)"}, 2291, nullptr},
    {"ThreeInARowKeyBroken", {{0, kPrimaryKey}, {0, kCheck}, {0, kForeignKey}, {0, "insert into t values (1, 1)"}},
     {0, "insert into t values (1, 1)"}, 1, "T_PK"},
    {"ThreeInARowCheckBroken", {{0, kForeignKey}, {0, kCheck}, {0, kUnique}}, {1, "insert into t values (0, 1)"}, 2290, "T_C"},
    {"ThreeInARowUniqueBroken", {{0, kForeignKey}, {0, kCheck}, {0, kUnique}, {1, "insert into t values (1, 1)"}, {1, "commit"}},
     {0, "insert into t values (2, 1)"}, 1, "T_U"},
    {"DictionaryQueriedBetween",
     {{0, kCheck}, {1, "select constraint_name from user_constraints where table_name = 'T'"}, {0, "select count(*) from t"}, {0, kForeignKey}},
     {0, "insert into t values (1, 9)"}, 2291, nullptr},
    {"AnotherSessionAddsBetween", {{0, kCheck}, {1, kForeignKey}, {0, "alter table t add constraint t_c2 check (a < 100)"}},
     {1, "insert into t values (-1, 1)"}, 2290, "T_C"},
    {"AnotherTableBetween", {{0, kCheck}, {0, "alter table p add constraint p_c check (id > 0)"}, {0, kForeignKey}},
     {0, "insert into t values (-1, 1)"}, 2290, "T_C"},
    {"ColumnAddedBetween", {{0, kCheck}, {0, "alter table t add (c number)"}}, {0, "insert into t values (-1, 1, 1)"}, 2290, "T_C"},
    {"InsertSelectAfterTheRowsWent", {{0, "insert into t values (1, 1)"}, {0, "delete from t"}, {0, kCheck}, {0, kForeignKey}},
     {1, "insert into t select -1, 1 from dual"}, 2290, "T_C"},
    {"InsideABlock",
     {{0, "begin execute immediate 'alter table t add constraint t_fk foreign key (b) references p (id)';"
          " execute immediate 'alter table t add constraint t_c check (a > 0)'; end;"}},
     {0, "begin insert into t values (-1, 1); end;"}, 2290, "T_C"},
    {"BlockAfterAdditions", {{0, kForeignKey}, {0, kCheck}}, {0, "begin insert into t values (5, 1); insert into t values (6, 9); end;"}, 2291, nullptr},
};

class StandinPendingRebuilds : public TStandinFixture, public ::testing::WithParamInterface<TPendingCase> {};

TEST_P(StandinPendingRebuilds, EveryAddedConstraintIsEnforcedByWhatComesNext)
{
    const TPendingCase& c = GetParam();
    auto other = Logon();
    IOraConnection* sessions[] = {Conn.get(), other.get()};
    Run({"create table p (id number(4) primary key)", "insert into p values (1)", "commit", "create table t (a number(4), b number(4))"});
    for (const TStep& step : c.Steps) {
        SCOPED_TRACE(step.Sql);
        QString message;
        ASSERT_EQ(Code([&] { Exec(*sessions[step.Session], QString::fromUtf8(step.Sql)); }, &message), 0) << message.toStdString();
    }
    QString message;
    EXPECT_EQ(Code([&] { Exec(*sessions[c.Breaking.Session], QString::fromUtf8(c.Breaking.Sql)); }, &message), c.Code) << message.toStdString();
    if (c.Constraint) EXPECT_TRUE(message.contains(QStringLiteral("(SCOTT.%1)").arg(QLatin1String(c.Constraint)))) << message.toStdString();
    other->Rollback();
    other->EndSession();
    EXPECT_FALSE(Server->RebuildsPending());
}

// The additions are committed with their statement: another session's query of the dictionary
// sees them while SQLite's table waits for its rebuild.
TEST_F(StandinPendingRebuilds, TheDictionaryShowsTheAdditionsAtOnce)
{
    auto other = Logon();
    Run({"create table p (id number(4) primary key)", "create table t (a number(4), b number(4))", kCheck, kForeignKey});
    EXPECT_TRUE(Server->RebuildsPending());
    const TResult seen = Query(*other, QStringLiteral("select constraint_name, constraint_type, r_constraint_name from user_constraints"
                                                      " where table_name = 'T' order by 1"));
    ASSERT_EQ(seen.Rows.size(), 2);
    EXPECT_EQ(seen.At(0, 0).toString() + u' ' + seen.At(0, 1).toString(), QStringLiteral("T_C C"));
    EXPECT_EQ(seen.At(1, 0).toString() + u' ' + seen.At(1, 1).toString(), QStringLiteral("T_FK R"));
    EXPECT_FALSE(Server->RebuildsPending());
    other->EndSession();
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinPendingRebuilds, ::testing::ValuesIn(PendingCases),
                         [](const ::testing::TestParamInfo<TPendingCase>& i) { return std::string(i.param.Name); });

// What SQLite holds as the definition of SCOTT.T, read from the file.
QString StoredDefinition(const QString& file)
{
    sqlite3* db = nullptr;
    QString sql;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'SCOTT.T'", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return sql;
}

// The file is left with the table pending, as a crash after the ALTERs would leave it; opened
// again, its first statement finds the constraints enforced, and the file then holds them.
TEST_F(StandinPendingRebuilds, AFileLeftPendingIsBroughtUpToDateAsItOpens)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("standin.db"));
    TStandinServer::SetDefaultDatabaseFile(file);
    struct TRestore {
        ~TRestore()
        {
            TStandinServer::CloseFileServer();
            TStandinServer::SetDefaultDatabaseFile(QString());
        }
    } restore;
    RegisterStandinDriver();
    auto logon = [] {
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = QStringLiteral("scott");
        l.Password = QStringLiteral("tiger");
        c->BeginSession(l);
        return c;
    };
    {
        auto c = logon();
        for (const char* sql : {"create table p (id number(4) primary key)", "insert into p values (1)", "commit",
                                "create table t (a number(4), b number(4))", kCheck, kForeignKey})
            Exec(*c, QString::fromLatin1(sql));
        c->EndSession();
    }
    TStandinServer::CloseFileServer();
    // The ALTERs' rebuild was put off: the file holds the table as it was made.
    EXPECT_FALSE(StoredDefinition(file).contains(QStringLiteral("T_C"))) << StoredDefinition(file).toStdString();
    const struct {
        const char* Sql;
        int Code;
    } after[] = {{"insert into t values (-1, 1)", 2290}, {"insert into t values (1, 9)", 2291}, {"insert into t values (1, 1)", 0}};
    auto c = logon();
    for (const auto& a : after) {
        SCOPED_TRACE(a.Sql);
        EXPECT_EQ(Code([&] { Exec(*c, QString::fromLatin1(a.Sql)); }), a.Code);
    }
    c->Commit();
    c->EndSession();
    TStandinServer::CloseFileServer();
    const QString made = StoredDefinition(file);
    EXPECT_TRUE(made.contains(QStringLiteral("T_C")) && made.contains(QStringLiteral("T_FK"))) << made.toStdString();
}

// Two servers on one file, as two programs: the second, opened before the first put the rebuild
// off, still finds the constraints enforced.
TEST_F(StandinPendingRebuilds, AnotherServerOnTheFileFindsThemEnforced)
{
    QTemporaryDir dir;
    TStandinServer::SetDefaultDatabaseFile(QDir(dir.path()).filePath(QStringLiteral("standin.db")));
    struct TRestore {
        ~TRestore()
        {
            TStandinServer::CloseFileServer();
            TStandinServer::SetDefaultDatabaseFile(QString());
        }
    } restore;
    RegisterStandinDriver();
    auto logon = [] {
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = QStringLiteral("scott");
        l.Password = QStringLiteral("tiger");
        c->BeginSession(l);
        return c;
    };
    auto first = logon();
    // The first session keeps its server; the next logon opens the file again.
    TStandinServer::CloseFileServer();
    auto second = logon();
    for (const char* sql : {"create table p (id number(4) primary key)", "insert into p values (1)", "commit",
                            "create table t (a number(4), b number(4))", kCheck, kForeignKey})
        Exec(*first, QString::fromLatin1(sql));
    const struct {
        const char* Sql;
        int Code;
    } after[] = {{"insert into t values (-1, 1)", 2290}, {"insert into t values (1, 9)", 2291}, {"insert into t values (1, 1)", 0}};
    for (const auto& a : after) {
        SCOPED_TRACE(a.Sql);
        EXPECT_EQ(Code([&] { Exec(*second, QString::fromLatin1(a.Sql)); }), a.Code);
    }
    second->Rollback();
    second->EndSession();
    first->EndSession();
}

} // namespace
