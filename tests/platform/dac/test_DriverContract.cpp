// What every driver delivers, shown on the stand-in through the data-access layer: calendar
// date and time values, warnings, LOB kinds and pieces, execute options, implicit results,
// breaks that arrive early, the session's identification, and locators that outlive their
// connection.

#include <QThread>
#include <gtest/gtest.h>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "support/Waiting.h"
#include "support/TimeZoneScope.h"
#include "test_StandinFixture.h"

using namespace standintest;
using db::TCalendarValue;

namespace {

using TTimeZone = testsupport::TTimeZoneScope;

QVariant Cal(const TCalendarValue& v) { return QVariant::fromValue(v); }

class DriverContract : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Session.SetUsername(QStringLiteral("scott"));
        Session.SetPassword(QStringLiteral("tiger"));
        Session.SetServer(Connect());
    }
    void TearDown() override
    {
        Session.Disconnect();
        TStandinFixture::TearDown();
    }

    TOraSession Session;
};

// ---------------------------------------------------------------------------------------------
// Dates and times

TEST_F(DriverContract, DatesSurviveEveryTimeZoneAndDaylightSavingGaps)
{
    Exec(*Conn, QStringLiteral("create table ev (id number, d date)"));
    // 02:30 on these days does not exist on the clocks of Berlin and New York.
    const TCalendarValue berlinGap = TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 30);
    const TCalendarValue newYorkGap = TCalendarValue::FromDate(QDate(2024, 3, 10), 2, 30, 15);
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        TTimeZone tz(zone);
        Exec(*Conn, QStringLiteral("delete from ev"));
        Exec(*Conn, QStringLiteral("insert into ev values (1, :d)"), {In("d", Cal(berlinGap), OraType::DATE)});
        Exec(*Conn, QStringLiteral("insert into ev values (2, :d)"), {In("d", Cal(newYorkGap), OraType::DATE)});
        // A QDateTime handed in is read as its date and time, whatever its spec.
        Exec(*Conn, QStringLiteral("insert into ev values (3, :d)"),
             {In("d", TCalendarValue::Carrier(QDate(2024, 3, 31), QTime(2, 30)), OraType::DATE)});
        Exec(*Conn, QStringLiteral("insert into ev values (4, date '2024-03-31')"));
        Exec(*Conn, QStringLiteral("commit"));

        TOraQuery q;
        q.SetSession(&Session);
        q.SetSQL(QStringLiteral("select id, d, to_char(d, 'YYYY-MM-DD HH24:MI:SS') t from ev order by id"));
        q.Open();
        const QStringList texts = {"2024-03-31 02:30:00", "2024-03-10 02:30:15", "2024-03-31 02:30:00", "2024-03-31 00:00:00"};
        for (const QString& text : texts) {
            EXPECT_EQ(q.FieldByName("T")->AsString(), text) << zone;
            EXPECT_EQ(q.FieldByName("D")->Value().value<TCalendarValue>().ToText(), text) << zone;
            const QDateTime dt = q.FieldByName("D")->AsDateTime();
            EXPECT_EQ(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text) << zone;
            EXPECT_EQ(dt.timeSpec(), Qt::UTC) << "a calendar carrier, never local time";
            q.Next();
        }
        // The value read goes back as it came: it finds its own row.
        q.First();
        TOraQuery again;
        again.SetSession(&Session);
        again.SetSQL(QStringLiteral("select count(*) n from ev where d = :d"));
        again.ParamByName(QStringLiteral("d"))->SetValue(q.FieldByName("D")->Value());
        again.Open();
        EXPECT_EQ(again.FieldByName("N")->AsInteger(), 2) << zone;
    }
}

TEST_F(DriverContract, TimestampsKeepNanosecondsAndZonesThroughFetchBindAndReread)
{
    Exec(*Conn, QStringLiteral("create table ts (id number, t9 timestamp(9), t3 timestamp(3), tz timestamp with time zone,"
                               " ltz timestamp with local time zone)"));
    const TCalendarValue nine = TCalendarValue::FromTimestamp(QDate(2024, 3, 31), 2, 30, 0, 123456789, 9);
    const TCalendarValue offset = TCalendarValue::FromTimestamp(QDate(2024, 6, 1), 8, 0, 0, 500000000, 6).WithOffset(5 * 60 + 30);
    const TCalendarValue region = TCalendarValue::FromTimestamp(QDate(2024, 10, 27), 2, 30, 0, 0, 6).WithRegion(QStringLiteral("Europe/Berlin"));
    TTimeZone tz("Europe/Berlin");

    TOraSQL ins;
    ins.SetSession(&Session);
    ins.SetSQL(QStringLiteral("insert into ts values (:id, :t9, :t3, :tz, :ltz)"));
    struct TRow { int id; TCalendarValue zoned; };
    for (const TRow& r : {TRow{1, offset}, TRow{2, region}}) {
        ins.ParamByName(QStringLiteral("id"))->SetValue(r.id);
        ins.ParamByName(QStringLiteral("t9"))->SetValue(Cal(nine));
        ins.ParamByName(QStringLiteral("t3"))->SetValue(Cal(nine));
        ins.ParamByName(QStringLiteral("tz"))->SetValue(Cal(r.zoned));
        ins.ParamByName(QStringLiteral("ltz"))->SetValue(Cal(nine.WithKind(TCalendarValue::ckTimestampLtz)));
        ins.Execute();
    }

    TOraQuery q;
    q.SetSession(&Session);
    q.SetSQL(QStringLiteral("select * from ts order by id"));
    q.Open();
    EXPECT_EQ(q.FieldByName("T9")->DataType(), db::ftOraTimeStamp);
    EXPECT_EQ(q.FieldByName("TZ")->DataType(), db::ftOraTimeStampTZ);
    const TCalendarValue t9 = q.FieldByName("T9")->Value().value<TCalendarValue>();
    EXPECT_EQ(t9.Nanosecond(), 123456789);
    EXPECT_EQ(t9.Precision(), 9);
    EXPECT_EQ(t9.ToText(), QStringLiteral("2024-03-31 02:30:00.123456789"));
    EXPECT_EQ(q.FieldByName("T9")->DisplayText().right(10), QStringLiteral(".123456789"));
    EXPECT_EQ(q.FieldByName("T3")->Value().value<TCalendarValue>().ToText(), QStringLiteral("2024-03-31 02:30:00.123"))
        << "a column keeps its precision";
    EXPECT_EQ(q.FieldByName("TZ")->Value().value<TCalendarValue>().ToText(), QStringLiteral("2024-06-01 08:00:00.500000 +05:30"));
    const TCalendarValue ltz = q.FieldByName("LTZ")->Value().value<TCalendarValue>();
    EXPECT_EQ(ltz.Kind(), TCalendarValue::ckTimestampLtz);
    EXPECT_EQ(ltz.Nanosecond(), 123457000) << "WITH LOCAL TIME ZONE defaults to 6 digits, rounded as it is stored";
    q.Next();
    EXPECT_EQ(q.FieldByName("TZ")->Value().value<TCalendarValue>().ToText(), QStringLiteral("2024-10-27 02:30:00 Europe/Berlin"));

    // Every value bound back finds its row: nothing was rounded on the way.
    TOraQuery find;
    find.SetSession(&Session);
    find.SetSQL(QStringLiteral("select id from ts where t9 = :t9 and tz = :tz"));
    find.ParamByName(QStringLiteral("t9"))->SetValue(q.FieldByName("T9")->Value());
    find.ParamByName(QStringLiteral("tz"))->SetValue(q.FieldByName("TZ")->Value());
    find.Open();
    EXPECT_EQ(find.FieldByName("ID")->AsInteger(), 2);
}

// ---------------------------------------------------------------------------------------------
// Success with information

TEST_F(DriverContract, LogonInTheGracePeriodSucceedsWithItsWarning)
{
    struct TCase { int code; const char* message; };
    for (const TCase& c : {TCase{28002, "ORA-28002: the password will expire within 7 days"},
                           TCase{28011, "ORA-28011: the account will expire soon; change your password now"}}) {
        Server->SetLogonError(QStringLiteral("scott"), c.code);
        Session.Disconnect();
        Session.SetDateFormat(QStringLiteral("YYYY-MM-DD"));   // a set-up call after the logon
        ASSERT_NO_THROW(Session.Connect());
        EXPECT_TRUE(Session.Connected());
        EXPECT_EQ(Session.LastWarning().Code, c.code);
        EXPECT_EQ(Session.LastWarning().Message, QString::fromLatin1(c.message));
        // The next call has its own outcome; the logon's warning stays with the connection.
        Session.ExecSQL(QStringLiteral("select 1 from dual"));
        EXPECT_FALSE(Session.LastWarning().IsSet());
        EXPECT_EQ(Session.LogonWarning().Code, c.code);
        // A new password ends the grace period: the next logon has no warning.
        Session.ChangePassword(QStringLiteral("fresh"));
        EXPECT_FALSE(Session.LogonWarning().IsSet());
        Session.Disconnect();
        Session.Connect();
        EXPECT_FALSE(Session.LogonWarning().IsSet());
        EXPECT_FALSE(Session.LastWarning().IsSet());
        Session.ChangePassword(QStringLiteral("tiger"));
        Session.Disconnect();
        EXPECT_FALSE(Session.LogonWarning().IsSet());
    }
    // An expired password still refuses the logon.
    Server->SetLogonError(QStringLiteral("scott"), 28001);
    Session.Disconnect();
    EXPECT_EQ(Code([&] { Session.Connect(); }), 28001);
}

TEST_F(DriverContract, CreatingAUnitWithErrorsSucceedsWithAWarning)
{
    Server->SetCompileErrors(QStringLiteral("P_BAD"), {QStringLiteral("3:5:PLS-00201: identifier 'X' must be declared")});
    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("create or replace procedure p_bad as\nbegin\n    x;\nend;"));
    ASSERT_NO_THROW(sql.Execute());
    EXPECT_EQ(sql.LastWarning().Code, 24344);
    EXPECT_EQ(sql.LastWarning().Message, QStringLiteral("ORA-24344: success with compilation error"));
    EXPECT_EQ(Session.LastWarning().Code, 24344);

    TOraQuery q;
    q.SetSession(&Session);
    q.SetSQL(QStringLiteral("select o.status, e.line, e.position, e.text from user_objects o, user_errors e"
                            " where o.object_name = 'P_BAD' and e.name = o.object_name"));
    q.Open();
    EXPECT_EQ(q.FieldByName("STATUS")->AsString(), QStringLiteral("INVALID"));
    EXPECT_EQ(q.FieldByName("LINE")->AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("POSITION")->AsInteger(), 5);
    EXPECT_EQ(q.FieldByName("TEXT")->AsString(), QStringLiteral("PLS-00201: identifier 'X' must be declared"));
    EXPECT_FALSE(Session.LastWarning().IsSet()) << "the query had no warning";

    // Fixed, the unit compiles clean and its errors are gone.
    Server->SetCompileErrors(QStringLiteral("P_BAD"), {});
    sql.SetSQL(QStringLiteral("create or replace procedure p_bad as\nbegin\n    null;\nend;"));
    sql.Execute();
    EXPECT_FALSE(sql.LastWarning().IsSet());
    q.Close();
    q.SetSQL(QStringLiteral("select count(*) n from user_errors where name = 'P_BAD'"));
    q.Open();
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 0);
}

TEST_F(DriverContract, HandlersAnswerWithWarnings)
{
    Server->On(QStringLiteral("begin warn; end;"), TStandinAnswer::Warning(24344, QStringLiteral("success with compilation error")));
    auto st = Conn->Prepare(QStringLiteral("begin warn; end;"));
    TOraBinds none;
    st->Execute(none);
    EXPECT_EQ(st->LastWarning().Code, 24344);
    EXPECT_EQ(Conn->LastWarning().Code, 24344);
    Conn->Ping();
    EXPECT_FALSE(Conn->LastWarning().IsSet());
    EXPECT_EQ(st->LastWarning().Code, 24344) << "the statement keeps its own";
}

// ---------------------------------------------------------------------------------------------
// Execute options

TEST_F(DriverContract, CommitOnSuccessCommitsInTheSameCallAndOnlyOnSuccess)
{
    Exec(*Conn, QStringLiteral("create table c (id number primary key)"));
    auto other = Logon();
    auto count = [&] { return Query(*other, QStringLiteral("select count(*) from c")).At(0, 0).toInt(); };

    TOraExecOptions commit;
    commit.CommitOnSuccess = true;
    Exec(*Conn, QStringLiteral("insert into c values (1)"));   // pending
    auto failing = Conn->Prepare(QStringLiteral("insert into c values (1)"));
    failing->SetOptions(commit);
    TOraBinds none;
    EXPECT_EQ(Code([&] { failing->Execute(none); }), 1);
    EXPECT_EQ(count(), 0) << "a failing statement commits nothing";
    auto ok = Conn->Prepare(QStringLiteral("insert into c values (2)"));
    ok->SetOptions(commit);
    ok->Execute(none);
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(Conn->InTransaction());

    // The layer's auto-commit goes with the statement.
    Session.Connect();
    Session.ExecSQL(QStringLiteral("insert into c values (3)"));
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(Session.InTransaction());
}

TEST_F(DriverContract, ArrayDmlReportsFailingRowsAsBatchErrors)
{
    Exec(*Conn, QStringLiteral("create table b (id number primary key, name varchar2(10))"));
    Exec(*Conn, QStringLiteral("insert into b values (2, 'two')"));
    Exec(*Conn, QStringLiteral("commit"));
    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("insert into b values (:id, :name)"));
    auto fill = [&] {
        sql.ParamByName(QStringLiteral("id"))->SetLength(4);
        sql.ParamByName(QStringLiteral("name"))->SetLength(4);
        const QVariantList ids = {1, 2, 3, QStringLiteral("x")};
        const QVariantList names = {QStringLiteral("one"), QStringLiteral("dup"), QStringLiteral("three"), QStringLiteral("bad")};
        for (int i = 0; i < 4; ++i) {
            sql.ParamByName(QStringLiteral("id"))->SetItemValue(i + 1, ids[i]);
            sql.ParamByName(QStringLiteral("name"))->SetItemValue(i + 1, names[i]);
        }
    };
    fill();
    sql.SetBatchErrorsMode(true);
    ASSERT_NO_THROW(sql.Execute(4));
    ASSERT_EQ(sql.BatchErrors().size(), 2u);
    EXPECT_EQ(sql.BatchErrors()[0].Iteration, 1);
    EXPECT_EQ(sql.BatchErrors()[0].Code, 1);
    EXPECT_EQ(sql.BatchErrors()[1].Iteration, 3);
    EXPECT_EQ(sql.BatchErrors()[1].Code, 1722);
    EXPECT_EQ(sql.RowsProcessed(), 2);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from b")).At(0, 0).toInt(), 3);

    // Without the option the run stops at the first failing row.
    Exec(*Conn, QStringLiteral("delete from b where id <> 2"));
    Exec(*Conn, QStringLiteral("commit"));
    sql.SetBatchErrorsMode(false);
    EXPECT_EQ(Code([&] { sql.Execute(4); }), 1);
    EXPECT_TRUE(sql.BatchErrors().empty());
}

// An array INSERT is one call prepared once: every row still meets every check as a statement
// of its own, a failing row is taken back alone and reported with its index, and the call is
// logged once.
TEST_F(DriverContract, ArrayInsertChecksEachRowAsItsOwnStatement)
{
    Exec(*Conn, QStringLiteral("create table ai (id number(5) primary key, name varchar2(5) not null, n number check (n > 0))"));
    Exec(*Conn, QStringLiteral("create table ai_log (id number)"));
    struct TRow {
        QVariant Id, Name, N;
    };
    const struct {
        const char* Name;
        std::vector<TRow> Rows;
        std::vector<std::pair<int, int>> Errors;   // iteration, code
        int Count;                                  // rows in the table afterwards
    } cases[] = {
        {"a null where none may be", {{1, "a", 1}, {2, "b", 2}, {3, QString(), QVariant()}}, {{2, 1400}}, 2},
        {"each check", {{1, "a", 1}, {1, "dup", 1}, {2, "toolong", 1}, {3, "c", -1}, {"x", "d", 1}, {4, "e", "1e1"}},
         {{1, 1}, {2, 12899}, {3, 2290}, {4, 1722}}, 2},
        {"a key met twice within the call", {{7, "a", 1}, {7, "b", 1}}, {{1, 1}}, 1},
    };
    for (const auto& c : cases) {
        Exec(*Conn, QStringLiteral("delete from ai"));
        Exec(*Conn, QStringLiteral("commit"));
        TOraSQL sql;
        sql.SetSession(&Session);
        sql.SetSQL(QStringLiteral("insert into ai (id, name, n) values (:id, :name, :n)"));
        const int n = int(c.Rows.size());
        for (const char* p : {"id", "name", "n"}) sql.ParamByName(QString::fromLatin1(p))->SetLength(n);
        for (int i = 0; i < n; ++i) {
            sql.ParamByName(QStringLiteral("id"))->SetItemValue(i + 1, c.Rows[size_t(i)].Id);
            sql.ParamByName(QStringLiteral("name"))->SetItemValue(i + 1, c.Rows[size_t(i)].Name);
            sql.ParamByName(QStringLiteral("n"))->SetItemValue(i + 1, c.Rows[size_t(i)].N);
        }
        const int logged = int(Server->Log().size());
        sql.SetBatchErrorsMode(true);
        ASSERT_NO_THROW(sql.Execute(n)) << c.Name;
        std::vector<std::pair<int, int>> got;
        for (const TOraBatchError& e : sql.BatchErrors()) got.emplace_back(e.Iteration, e.Code);
        EXPECT_EQ(got, c.Errors) << c.Name;
        EXPECT_EQ(sql.RowsProcessed(), c.Count) << c.Name;
        EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from ai")).At(0, 0).toInt(), c.Count) << c.Name;
        QList<TStandinLogEntry> log;
        for (const TStandinLogEntry& e : Server->Log().mid(logged))
            if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("insert into ai "))) log << e;
        ASSERT_EQ(log.size(), 1) << c.Name << ": one call, one entry";
        EXPECT_EQ(log[0].Binds.value(QStringLiteral("ID")).toList().size(), n) << c.Name;

        // Without batch errors the first failing row ends the call; the rows before it stay.
        if (c.Errors.empty()) continue;
        Exec(*Conn, QStringLiteral("delete from ai"));
        Exec(*Conn, QStringLiteral("commit"));
        sql.SetBatchErrorsMode(false);
        EXPECT_EQ(Code([&] { sql.Execute(n); }), c.Errors[0].second) << c.Name;
        Session.Commit();
        EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from ai")).At(0, 0).toInt(), c.Errors[0].first) << c.Name;
    }

    // A table a row trigger fires on: each row goes through it.
    Exec(*Conn, QStringLiteral("delete from ai"));
    Exec(*Conn, QStringLiteral("commit"));
    Exec(*Conn, QStringLiteral("create trigger ai_trg before insert on ai for each row begin insert into ai_log values (:new.id); end;"));
    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("insert into ai (id, name, n) values (:id, :name, 1)"));
    for (const char* p : {"id", "name"}) sql.ParamByName(QString::fromLatin1(p))->SetLength(3);
    for (int i = 1; i <= 3; ++i) {
        sql.ParamByName(QStringLiteral("id"))->SetItemValue(i, i == 2 ? QVariant(1) : QVariant(i));
        sql.ParamByName(QStringLiteral("name"))->SetItemValue(i, QStringLiteral("t"));
    }
    sql.SetBatchErrorsMode(true);
    sql.Execute(3);
    ASSERT_EQ(sql.BatchErrors().size(), 1u);
    EXPECT_EQ(sql.BatchErrors()[0].Iteration, 1);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from ai_log")).At(0, 0).toInt(), 2) << "the failing row's trigger work is taken back";
}

// The texts of an array INSERT (as an import binds them) are stored as the same statement stores
// them row by row: numbers exact to the last of 38 digits, an empty text null, quotes and line
// breaks kept, dates through their function; a row that fails is reported by its index and the
// others are all there.
TEST_F(DriverContract, ArrayInsertOfTextsStoresWhatSingleRowsStore)
{
    Exec(*Conn, QStringLiteral("create table at (k number, n number, m number(6,2), s varchar2(40), d date)"));
    const struct {
        const char* N;
        const char* M;
        const char* NAfter;   // to_char(n); null: the row fails
        const char* MAfter;
        int Code;             // the failing row's error
    } cases[] = {
        {"12.50", "12.50", "12.5", "12.5", 0},
        {"007", "0007.00", "7", "7", 0},
        {"-0.0", "-0", "0", "0", 0},
        {"+.5", ".5", ".5", ".5", 0},
        {"5.", "-5.", "5", "-5", 0},
        {"-1.25", "9999.99", "-1.25", "9999.99", 0},
        {"123456789012345", "1", "123456789012345", "1", 0},
        {"12345678901234.5", "1", "12345678901234.5", "1", 0},
        {"1234567890123456789012345678901234567.8", "1", "1234567890123456789012345678901234567.8", "1", 0},
        {"-99999999999999999999999999999999999999", "1", "-99999999999999999999999999999999999999", "1", 0},
        {"0.000123", "0.50", ".000123", ".5", 0},
        {"1.5e3", " 42 ", "1500", "42", 0},
        {"", "", nullptr, nullptr, 0},
        {"abc", "1", nullptr, nullptr, 1722},
        {"1", "10000", nullptr, nullptr, 1438},
        {"2", "-10000.5", nullptr, nullptr, 1438},
    };
    const int n = int(std::size(cases));
    const QString quoted = QStringLiteral("O'Neil \"x\",\r\nline 2");
    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("insert into at (k, n, m, s, d) values (:k, :n, :m, :s, to_date(:d, 'YYYY-MM-DD'))"));
    for (const char* p : {"k", "n", "m", "s", "d"}) {
        sql.ParamByName(QString::fromLatin1(p))->SetDataType(db::ftString);
        sql.ParamByName(QString::fromLatin1(p))->SetLength(n);
    }
    for (int i = 0; i < n; ++i) {
        const auto text = [](const char* t) { return *t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        sql.ParamByName(QStringLiteral("k"))->SetItemValue(i + 1, QString::number(i));
        sql.ParamByName(QStringLiteral("n"))->SetItemValue(i + 1, text(cases[i].N));
        sql.ParamByName(QStringLiteral("m"))->SetItemValue(i + 1, text(cases[i].M));
        sql.ParamByName(QStringLiteral("s"))->SetItemValue(i + 1, i % 2 ? QVariant(quoted) : QVariant(QString()));
        sql.ParamByName(QStringLiteral("d"))->SetItemValue(i + 1, QStringLiteral("2024-02-%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    sql.SetBatchErrorsMode(true);
    ASSERT_NO_THROW(sql.Execute(n));
    std::vector<std::pair<int, int>> errors, expected;
    for (const TOraBatchError& e : sql.BatchErrors()) errors.emplace_back(e.Iteration, e.Code);
    for (int i = 0; i < n; ++i)
        if (cases[i].Code) expected.emplace_back(i, cases[i].Code);
    EXPECT_EQ(errors, expected);
    for (int i = 0; i < n; ++i) {
        const TResult r = Query(*Conn, QStringLiteral("select to_char(n), to_char(m), s, to_char(d, 'YYYY-MM-DD') from at where k = %1").arg(i));
        if (cases[i].Code) {
            EXPECT_TRUE(r.Rows.empty()) << i;
            continue;
        }
        ASSERT_EQ(r.Rows.size(), 1) << i;
        EXPECT_EQ(r.At(0, 0), cases[i].NAfter ? QVariant(QString::fromUtf8(cases[i].NAfter)) : QVariant()) << cases[i].N;
        EXPECT_EQ(r.At(0, 1), cases[i].MAfter ? QVariant(QString::fromUtf8(cases[i].MAfter)) : QVariant()) << cases[i].M;
        EXPECT_EQ(r.At(0, 2), i % 2 ? QVariant(quoted) : QVariant()) << i;
        EXPECT_EQ(r.At(0, 3).toString(), QStringLiteral("2024-02-%1").arg(i + 1, 2, 10, QLatin1Char('0'))) << i;
    }
    // Each stored value reads back as the same statement stores it for one row.
    for (int i = 0; i < n; ++i) {
        if (cases[i].Code) continue;
        Exec(*Conn, QStringLiteral("insert into at (k, n, m) values (:k, :n, :m)"),
             {In("k", QString::number(100 + i), OraType::VARCHAR2), In("n", QString::fromUtf8(cases[i].N), OraType::VARCHAR2),
              In("m", QString::fromUtf8(cases[i].M), OraType::VARCHAR2)});
        EXPECT_EQ(Value(QStringLiteral("select count(*) from at a join at b on b.k = a.k + 100 and (a.n = b.n or (a.n is null and b.n is null))"
                                       " and (a.m = b.m or (a.m is null and b.m is null)) where a.k = %1").arg(i)).toInt(), 1) << i;
    }
}


// A bound INSERT run again and again keeps its prepared statement: it must still follow the
// table as DDL changes it, and check every row's values as the first.
TEST_F(DriverContract, RepeatedBoundInsertFollowsTheTableAndChecksEachRow)
{
    Exec(*Conn, QStringLiteral("create table rb (id number primary key, name varchar2(5))"));
    auto insert = [&](const QVariant& id, const QVariant& name) {
        auto st = Conn->Prepare(QStringLiteral("insert into rb (id, name) values (:id, :name)"));
        TOraBinds binds(2);
        binds[0].Name = QStringLiteral("id");
        binds[0].TypeCode = OraType::NUMBER;
        binds[0].Value = id;
        binds[0].IsNull = id.isNull();
        binds[1].Name = QStringLiteral("name");
        binds[1].Value = name;
        binds[1].IsNull = name.isNull();
        st->Execute(binds);
    };
    insert(1, QStringLiteral("one"));
    insert(2, QVariant());
    EXPECT_EQ(Code([&] { insert(3, QStringLiteral("toolong")); }), 12899);
    EXPECT_EQ(Code([&] { insert(1, QStringLiteral("dup")); }), 1);
    Exec(*Conn, QStringLiteral("alter table rb add (note varchar2(10) default 'n')"));
    insert(4, QStringLiteral("four"));
    Exec(*Conn, QStringLiteral("alter table rb modify (name varchar2(10))"));
    insert(5, QStringLiteral("toolong"));
    EXPECT_EQ(Code([&] { insert(6, QStringLiteral("elevenchars")); }), 12899);
    const auto rows = Query(*Conn, QStringLiteral("select id, name, note from rb order by id"));
    ASSERT_EQ(rows.Rows.size(), 4);
    EXPECT_EQ(rows.At(1, 1), QVariant());
    EXPECT_EQ(rows.At(2, 2).toString(), QStringLiteral("n"));
    EXPECT_EQ(rows.At(3, 1).toString(), QStringLiteral("toolong"));
}

TEST_F(DriverContract, ImplicitResultsComeBackInOrder)
{
    TStandinAnswer answer = TStandinAnswer::Done();
    answer.ImplicitResults.push_back(std::make_shared<TStandinAnswer>(
        TStandinAnswer::Query({{"N", "NUMBER"}}, {{1}, {2}})));
    answer.ImplicitResults.push_back(std::make_shared<TStandinAnswer>(
        TStandinAnswer::Query({{"NAME", "VARCHAR2(10)"}}, {{QStringLiteral("x")}})));
    Server->On(QStringLiteral("begin report; end;"), answer);

    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("begin report; end;"));
    sql.Execute();
    ASSERT_EQ(sql.ImplicitResults().size(), 2u);
    TOraQuery first;
    first.SetSession(&Session);
    first.SetCursor(sql.ImplicitResults()[0]);
    first.Open();
    EXPECT_EQ(first.RecordCount(), 2);
    EXPECT_EQ(first.FieldByName("N")->AsInteger(), 1);
    TOraQuery second;
    second.SetSession(&Session);
    second.SetCursor(sql.ImplicitResults()[1]);
    second.Open();
    EXPECT_EQ(second.FieldByName("NAME")->AsString(), QStringLiteral("x"));
}

TEST_F(DriverContract, ClientIdentificationShowsInVSession)
{
    Session.SetModule(QStringLiteral("Kestrin"));
    Session.SetAction(QStringLiteral("SQL window"));
    Session.SetClientIdentifier(QStringLiteral("alice@desk"));
    TOraQuery q;
    q.SetSession(&Session);
    q.SetSQL(QStringLiteral("select module, action, client_identifier, status from v$session"
                            " where sid = sys_context('userenv', 'sid')"));
    q.Open();
    EXPECT_EQ(q.FieldByName("MODULE")->AsString(), QStringLiteral("Kestrin"));
    EXPECT_EQ(q.FieldByName("ACTION")->AsString(), QStringLiteral("SQL window"));
    EXPECT_EQ(q.FieldByName("CLIENT_IDENTIFIER")->AsString(), QStringLiteral("alice@desk"));
    EXPECT_EQ(q.FieldByName("STATUS")->AsString(), QStringLiteral("ACTIVE"));
    // Other sessions see it; a change while connected goes with the next call.
    Session.SetClientIdentifier(QStringLiteral("bob"));
    Session.ExecSQL(QStringLiteral("select 1 from dual"));
    const TResult r = Query(*Conn, QStringLiteral("select count(*) from v$session where client_identifier = 'bob'"));
    EXPECT_EQ(r.At(0, 0).toInt(), 1);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select sys_context('userenv', 'client_identifier') from dual")).At(0, 0), QVariant());
}

TEST_F(DriverContract, ASessionsWaitsLongOperationsAndHistoryCanBeAskedBySid)
{
    Session.Connect();
    const int sid = Query(*Conn, QStringLiteral("select sys_context('userenv', 'sid') from dual")).At(0, 0).toInt();
    const QString own = QString::number(sid);
    TOraQuery q;
    q.SetSession(&Session);
    // The asking session has just been sent its call; the other one waits for its client.
    q.SetSQL(QStringLiteral("select sid, event, wait_class, state from v$session_wait order by sid"));
    q.Open();
    int rows = 0;
    for (; !q.Eof(); q.Next(), ++rows) {
        const bool other = q.FieldByName("SID")->AsInteger() == sid;
        EXPECT_EQ(q.FieldByName("EVENT")->AsString(),
                  other ? QStringLiteral("SQL*Net message from client") : QStringLiteral("SQL*Net message to client"));
        EXPECT_EQ(q.FieldByName("WAIT_CLASS")->AsString(), other ? QStringLiteral("Idle") : QStringLiteral("Network"));
    }
    EXPECT_EQ(rows, 2);
    // A name with "#" in it, plain or qualified.
    q.Close();
    q.SetSQL(QStringLiteral("select s.serial#, serial# from v$session s where sid = ") + own);
    q.Open();
    EXPECT_EQ(q.Fields().Fields(0)->AsInteger(), 1);
    EXPECT_EQ(q.Fields().Fields(1)->AsInteger(), 1);
    // No long operations and no history: the queries run and answer no rows.
    const QString texts[] = {
        QStringLiteral("select * from v$session_longops where sid = %1 and time_remaining > 0"),
        QStringLiteral("select nvl(h.event, 'CPU') event, count(*) cnt from dba_hist_active_sess_history h, v$session s"
                       " where h.session_id = %1 and h.dbid = (select dbid from v$database) and s.sid = %1"
                       " and h.session_serial# = s.serial# and h.sql_id = s.sql_id group by nvl(h.event, 'CPU') order by 2 desc"),
    };
    for (const QString& text : texts) {
        q.Close();
        q.SetSQL(text.arg(own));
        ASSERT_NO_THROW(q.Open()) << text.toStdString();
        EXPECT_TRUE(q.Eof()) << text.toStdString();
    }
}

TEST_F(DriverContract, ACommitAHandlerFailsFailsTheCallAndRollsBack)
{
    Exec(*Conn, QStringLiteral("create table t (id number)"));
    Session.SetAutoCommit(false);
    Session.Connect();
    const int id = Server->On(QStringLiteral("COMMIT"), TStandinAnswer::Error(2091, QStringLiteral("transaction rolled back")));
    Session.ExecSQL(QStringLiteral("insert into t values (1)"));
    ASSERT_TRUE(Session.InTransaction());
    QString message;
    try {
        Session.Commit();
    } catch (const rtl::Exception& e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-02091: transaction rolled back"))) << message.toStdString();
    EXPECT_FALSE(Session.InTransaction());
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from t")).At(0, 0).toInt(), 0);
    // Without the handler the next commit goes through.
    Server->RemoveHandler(id);
    Session.ExecSQL(QStringLiteral("insert into t values (2)"));
    Session.Commit();
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from t")).At(0, 0).toInt(), 1);
}

TEST_F(DriverContract, TheTransactionQuestionThatDoesNotWaitGivesNoAnswerWhileACallHoldsTheSession)
{
    Exec(*Conn, QStringLiteral("create table t (id number)"));
    Session.SetAutoCommit(false);
    Session.Connect();
    EXPECT_EQ(Session.InTransactionIfIdle(), std::optional<bool>(false));
    Session.ExecSQL(QStringLiteral("insert into t values (1)"));
    auto latch = Server->BlockNextCall(QStringLiteral("^select 1 from dual"));
    testsupport::TWorker worker([&] { Session.ExecSQL(QStringLiteral("select 1 from dual")); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_EQ(Session.InTransactionIfIdle(), std::nullopt);
    latch->Release();
    worker.Join();
    EXPECT_EQ(Session.InTransactionIfIdle(), std::optional<bool>(true));
    Session.Rollback();
}

// ---------------------------------------------------------------------------------------------
// Breaks, timeouts and the test latch

TEST_F(DriverContract, ABreakJustBeforeTheCallEndsThatCallAndTheSessionGoesOn)
{
    Session.Connect();
    int code = 0;
    // The session is held for a call that has not reached the server when the break comes.
    Session.Locked([&] {
        Session.BreakExec();
        code = Code([&] { Session.ExecSQL(QStringLiteral("select 1 from dual")); });
    });
    EXPECT_EQ(code, 1013);
    EXPECT_NO_THROW(Session.ExecSQL(QStringLiteral("select 1 from dual")));
    // A break with no call of the session at all is not kept for a later one.
    Session.BreakExec();
    EXPECT_NO_THROW(Session.ExecSQL(QStringLiteral("select 1 from dual")));
    // At the driver: pending until the next call, which it ends.
    Conn->Break();
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select 1 from dual")); }), 1013);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select 1 from dual")).Rows.size(), 1);
}

TEST_F(DriverContract, ALatchNobodyReleasesFailsTheHeldCallLoudly)
{
    auto latch = Server->BlockNextCall(QStringLiteral("^select 7"), 100);
    QString message;
    EXPECT_NE(Code([&] { Query(*Conn, QStringLiteral("select 7 from dual")); }, &message), -1);
    EXPECT_TRUE(message.contains(QStringLiteral("latch"))) << message.toStdString();
    EXPECT_TRUE(latch->TimedOut());
    EXPECT_EQ(Query(*Conn, QStringLiteral("select 7 from dual")).Rows.size(), 1) << "the session goes on";
}

TEST_F(DriverContract, ACallOverItsTimeoutEndsWithOra03156)
{
    Session.SetCallTimeout(50);
    Session.Connect();
    auto latch = Server->BlockNextCall(QStringLiteral("^select 8"), 5000);
    EXPECT_EQ(Code([&] { Session.ExecSQL(QStringLiteral("select 8 from dual")); }), 3156);
    EXPECT_FALSE(latch->TimedOut());
    EXPECT_NO_THROW(Session.ExecSQL(QStringLiteral("select 8 from dual")));
}

TEST_F(DriverContract, TheLogIsARingTestsCanReadAndClear)
{
    Server->SetLogCapacity(3);
    for (int i = 0; i < 6; ++i) Exec(*Conn, QStringLiteral("select %1 from dual").arg(i));
    const auto log = Server->Log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.back().Text, QStringLiteral("select 5 from dual"));
    EXPECT_EQ(Server->Statements(), QStringList({"select 3 from dual", "select 4 from dual", "select 5 from dual"}));
    Server->ClearLog();
    EXPECT_TRUE(Server->Log().isEmpty());
    // An array call counts its iterations: it holds that many rows of values, which a long import
    // would otherwise keep for the rest of the run.
    Server->SetLogCapacity(10);
    Exec(*Conn, QStringLiteral("create table lr (n number)"));
    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("insert into lr values (:n)"));
    const auto insertedBy = [this](int rows) {
        QList<int> sizes;
        for (const TStandinLogEntry& e : Server->Log())
            if (e.Text.startsWith(QLatin1String("insert into lr"))) sizes << int(e.Binds.value(QStringLiteral("N")).toList().size());
        return sizes == QList<int>{rows};
    };
    for (int rows : {8, 6, 9}) {
        sql.ParamByName(QStringLiteral("n"))->SetLength(rows);
        for (int i = 1; i <= rows; ++i) sql.ParamByName(QStringLiteral("n"))->SetItemValue(i, i);
        sql.Execute(rows);
        EXPECT_TRUE(insertedBy(rows)) << rows;
    }
    EXPECT_LE(Server->Log().size(), 2);
    // The program's own server is bounded from the start.
    EXPECT_GT(TStandinServer::ForConnectString(QStringLiteral("standin"))->LogCapacity(), 0);
    TStandinServer::CloseFileServer();
}

// ---------------------------------------------------------------------------------------------
// LOBs and LONGs

TEST_F(DriverContract, LobsMoveInChunksKnowTheirKindAndFreeTheirTemporaries)
{
    Session.Connect();
    QString text;
    for (int i = 0; i < 700; ++i) text += QStringLiteral("line %1\n").arg(i);
    TOraLobRef temp = Conn->CreateTemporaryLob(TOraLobKind::NClob);
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->Kind(), TOraLobKind::NClob);
    EXPECT_TRUE(temp->IsTemporary());
    EXPECT_LT(temp->ChunkSize(), text.size()) << "so that the value goes in several pieces";
    Session.WriteLob(temp, text);
    EXPECT_EQ(temp->Length(), text.size());
    EXPECT_EQ(Session.ReadLob(temp).toString(), text);
    temp->Free();
    EXPECT_EQ(Code([&] { temp->Length(); }), 22275);

    // NCLOB columns come as their own kind; a BFILE is opened to be read.
    Exec(*Conn, QStringLiteral("create table l (n nclob, c clob)"));
    Exec(*Conn, QStringLiteral("insert into l values ('national', 'plain')"));
    auto st = Conn->Prepare(QStringLiteral("select n, c from l"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    st->Fetch(1, rows);
    EXPECT_EQ(rows[0][0].value<TOraLobRef>()->Kind(), TOraLobKind::NClob);
    EXPECT_EQ(rows[0][1].value<TOraLobRef>()->Kind(), TOraLobKind::Clob);
    Server->On(QStringLiteral("select f from files"), TStandinAnswer::Query({{"F", "BFILE"}}, {{QByteArray("file body")}}));
    auto fs = Conn->Prepare(QStringLiteral("select f from files"));
    fs->Execute(none);
    rows.clear();
    fs->Fetch(1, rows);
    const TOraLobRef file = rows[0][0].value<TOraLobRef>();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Kind(), TOraLobKind::BFile);
    EXPECT_EQ(Code([&] { file->ReadBytes(0, 4); }), 22289);
    file->Open(true);
    EXPECT_EQ(file->ReadBytes(0, 4), QByteArray("file"));
    file->Close();
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(DriverContract, LongsAreReadOnlyWhenAsked)
{
    Exec(*Conn, QStringLiteral("create table lg (id number, body long)"));
    Exec(*Conn, QStringLiteral("insert into lg values (1, 'long text')"));
    Exec(*Conn, QStringLiteral("commit"));
    TOraQuery q;
    q.SetSession(&Session);
    q.SetSQL(QStringLiteral("select id, body from lg"));
    Server->ClearLog();
    q.Open();
    EXPECT_EQ(q.FieldByName("BODY")->DataType(), db::ftOraLong);
    EXPECT_EQ(q.FieldByName("BODY")->AsString(), QStringLiteral("long text"));
    // Without the option a driver delivers the text itself.
    const TResult r = Query(*Conn, QStringLiteral("select body from lg"));
    EXPECT_EQ(r.At(0, 0), QVariant(QStringLiteral("long text")));
}

TEST_F(DriverContract, ALocatorThatOutlivesItsConnectionSaysSoAndFreesQuietly)
{
    Exec(*Conn, QStringLiteral("create table lo (c clob)"));
    Exec(*Conn, QStringLiteral("insert into lo values ('content')"));
    auto st = Conn->Prepare(QStringLiteral("select c from lo"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    st->Fetch(1, rows);
    TOraLobRef lob = rows[0][0].value<TOraLobRef>();
    rows.clear();
    Conn->Detach();
    Conn.reset();
    Server->ClearLog();
    QString message;
    EXPECT_EQ(Code([&] { lob->Length(); }, &message), 3114);
    EXPECT_EQ(message, QStringLiteral("ORA-03114: not connected to ORACLE"));
    EXPECT_EQ(Code([&] { lob->ReadText(0, 3); }), 3114);
    lob.reset();
    st.reset();
    EXPECT_TRUE(Server->Log().isEmpty()) << "freeing after the connection went never calls the server";

    // Through the layer: an output LOB kept past Disconnect says so, and goes quietly.
    Server->On(QStringLiteral("begin :c := get_doc; end;"), TStandinAnswer::Done(0, {{QStringLiteral("C"), QStringLiteral("doc")}}));
    TOraSQL sql;
    sql.SetSession(&Session);
    sql.SetSQL(QStringLiteral("begin :c := get_doc; end;"));
    sql.ParamByName(QStringLiteral("c"))->SetDataType(db::ftOraClob);
    sql.ParamByName(QStringLiteral("c"))->SetParamType(db::ptOutput);
    sql.Execute();
    TOraLobRef kept = sql.ParamByName(QStringLiteral("c"))->AsLob();
    ASSERT_TRUE(kept);
    Session.Disconnect();
    EXPECT_EQ(Code([&] { Session.ReadLob(kept); }), 3114);
    Session.Release(kept);
    EXPECT_FALSE(kept);
}

} // namespace
