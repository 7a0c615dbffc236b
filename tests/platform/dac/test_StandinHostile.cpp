// Hostile statements on the stand-in: each ends with Oracle's error (or a bounded answer) without
// hanging or taking the process down, and the session answers a plain query right after.
#include "test_StandinFixture.h"
#include "support/Waiting.h"

using namespace standintest;

namespace {

class StandinHostile : public TStandinFixture {
protected:
    // The session still answers after whatever the statement before did.
    void ExpectUsable(const std::string& context)
    {
        SCOPED_TRACE(context);
        QString message;
        const int code = Code([&] { EXPECT_EQ(Query(*Conn, QStringLiteral("select 41 + 1 from dual")).At(0, 0), QVariant(42)); }, &message);
        EXPECT_EQ(code, 0) << message.toStdString();
    }
};

const QString kEndless = QStringLiteral("with r (n) as (select 1 from dual union all select n + 1 from r) select count(*) from r");

// Describe runs a query to its first row: a break ends it as it ends an execute, once SQLite
// runs the statement and before (a break on the way).
TEST_F(StandinHostile, BreakEndsTheDescribeOfAnEndlessQuery)
{
    auto latch = Server->BlockNextCallWhileRunning(QStringLiteral("^with r"));
    std::atomic<int> code{-1};
    testsupport::TWorker worker([&] { code = Code([&] { Conn->Prepare(kEndless)->Describe(); }); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    Conn->Break();
    worker.Join();
    EXPECT_EQ(code, 1013);
    EXPECT_TRUE(latch->WasBroken());
    ExpectUsable("after a break in describe");

    // A break that comes before the describe's call ends it as it starts.
    Conn->Break();
    EXPECT_EQ(Code([&] { Conn->Prepare(QStringLiteral("select 1 from dual"))->Describe(); }), 1013);
    Conn->Reset();
    ExpectUsable("after a pending break");
}

QString Repeat(const QString& part, int times, const QString& separator = QString())
{
    QStringList parts;
    for (int i = 0; i < times; ++i) parts << part;
    return parts.join(separator);
}

struct THostileCase {
    const char* What;
    QString Sql;
    int Code;          // the Oracle error; 0: the statement answers Value
    QVariant Value;
};

// Each statement fails with Oracle's error (or answers what Oracle answers) at once: limits are
// checked before anything is made, nesting before any rewrite recurses into it.
TEST_F(StandinHostile, EachStatementEndsWithOraclesAnswer)
{
    const QString items = [] {
        QStringList l;
        for (int i = 0; i < 5000; ++i) l << QStringLiteral("%1 + 1").arg(i);
        return l.join(u',');
    }();
    const THostileCase cases[] = {
        // Lengths: a VARCHAR2 result is cut at 4000 bytes (not made at 2 GB first), concatenation fails.
        {"pad to two billion", QStringLiteral("select length(rpad('x', 2000000000, 'ab')) from dual"), 0, 4000},
        {"pad counts bytes", QStringLiteral("select length(lpad('x', 5000, 'é')) from dual"), 0, 2000},
        {"nested replace", QStringLiteral("select length(replace(replace(rpad('x', 4000, 'x'), 'x', rpad('y', 4000, 'y')), 'y', 'zz')) from dual"), 0, 4000},
        {"concatenation at the limit", QStringLiteral("select length(rpad('x', 3000, 'x') || rpad('x', 1000, 'x')) from dual"), 0, 4000},
        {"concatenation past it", QStringLiteral("select rpad('x', 4000, 'x') || 'y' from dual"), 1489, {}},
        {"CONCAT past it", QStringLiteral("select concat(rpad('x', 4000, 'x'), 'y') from dual"), 1489, {}},
        {"a thousand concatenations", QStringLiteral("select length(%1) from dual").arg(Repeat(QStringLiteral("'a'"), 1000, QStringLiteral(" || "))), 0, 1000},
        // Numeric arguments convert with range checks.
        {"pad to 1e300", QStringLiteral("select lpad('x', 1e300) from dual"), 1426, {}},
        {"position 1e300", QStringLiteral("select substr('abc', 1e300) from dual"), 1426, {}},
        {"character 1e300", QStringLiteral("select chr(1e300) from dual"), 1426, {}},
        {"round at 1e300 places", QStringLiteral("select round(1.5, 1e300) from dual"), 1426, {}},
        {"round at 400 places", QStringLiteral("select round(1.5, 400) from dual"), 0, 1.5},
        {"months past the calendar", QStringLiteral("select add_months(date '2020-01-31', 1000000000) from dual"), 1841, {}},
        {"days past the calendar", QStringLiteral("select date '2020-01-01' + 1e300 from dual"), 1841, {}},
        {"regular expression from 0", QStringLiteral("select regexp_substr('abc', 'b', 0) from dual"), 1428, {}},
        {"smallest integer by -1", QStringLiteral("select mod(-9223372036854775807 - 1, -1) from dual"), 0, 0},
        {"SQLite's own format", QStringLiteral("select format('%.*c', 2000000000, 'x') from dual"), 904, {}},
        // Nesting and width.
        {"3,000 parentheses", QStringLiteral("select %1 1 %2 from dual").arg(Repeat(QStringLiteral("("), 3000), Repeat(QStringLiteral(")"), 3000)), 3095, {}},
        {"4,000 nested CASE", QStringLiteral("select %1 1 %2 from dual").arg(Repeat(QStringLiteral("case when 1 = 1 then"), 4000, QStringLiteral(" ")), Repeat(QStringLiteral("end"), 4000, QStringLiteral(" "))), 3095, {}},
        {"100 parentheses (SQLite's parser takes fewer)", QStringLiteral("select %1 1 %2 from dual").arg(Repeat(QStringLiteral("("), 100), Repeat(QStringLiteral(")"), 100)), 3001, {}},
        {"5,000 select items", QStringLiteral("select %1 from dual").arg(items), 1792, {}},
        // Lists: an IN list holds 1000 expressions (of its own: a call's arguments are the call's).
        {"IN list of 1,000", QStringLiteral("select count(*) from dual where 1 in (%1)").arg(Repeat(QStringLiteral("1"), 1000, QStringLiteral(","))), 0, 1},
        {"IN list of 1,001", QStringLiteral("select count(*) from dual where 1 not in (%1)").arg(Repeat(QStringLiteral("2"), 1001, QStringLiteral(","))), 1795, {}},
        {"IN list of 1,001 calls", QStringLiteral("select count(*) from dual where 'a' in (%1)").arg(Repeat(QStringLiteral("lpad('a', 1, 'b')"), 1001, QStringLiteral(","))), 1795, {}},
        {"IN list of 1,000 pairs", QStringLiteral("select count(*) from dual where (1, 2) in (%1)").arg(Repeat(QStringLiteral("(1, 2)"), 1000, QStringLiteral(","))), 0, 1},
        {"IN list of 1,001 pairs", QStringLiteral("select count(*) from dual where (1, 2) in (%1)").arg(Repeat(QStringLiteral("(1, 2)"), 1001, QStringLiteral(","))), 1795, {}},
        {"IN list in a subquery", QStringLiteral("select count(*) from dual where exists (select 1 from dual where 1 in (%1))").arg(Repeat(QStringLiteral("1"), 1001, QStringLiteral(","))), 1795, {}},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.What);
        QString message;
        QVariant value;
        const int code = Code([&] { value = Query(*Conn, c.Sql).At(0, 0); }, &message);
        EXPECT_EQ(code, c.Code) << message.toStdString();
        if (c.Code == 0) {
            EXPECT_EQ(value.toString(), c.Value.toString());
        }
        ExpectUsable(c.What);
    }
}

// A text longer than a VARCHAR2 is a CLOB's, and a concatenation with one is a CLOB (Oracle reads
// a run of "||" from the left, so two VARCHAR2s before the CLOB are limited first).
TEST_F(StandinHostile, ConcatenationWithALongClobIsAClob)
{
    Exec(*Conn, QStringLiteral("create table docs (body clob)"));
    Exec(*Conn, QStringLiteral("insert into docs values (:b)"), {In(QStringLiteral("b"), QString(5000, u'c'), OraType::CLOB)});
    const THostileCase cases[] = {
        {"text first", QStringLiteral("select length('x' || body) from docs"), 0, 5001},
        {"CLOB first", QStringLiteral("select length(body || 'x') from docs"), 0, 5001},
        {"CONCAT", QStringLiteral("select length(concat('x', body)) from docs"), 0, 5001},
        {"a long text and the CLOB", QStringLiteral("select length(rpad('a', 3000, 'a') || body || rpad('a', 3000, 'a')) from docs"), 0, 11000},
        {"a CLOB bind", QStringLiteral("select length('x' || :b) from dual"), 0, 5001},
        {"two CLOBs", QStringLiteral("select length(body || body) from docs"), 0, 10000},
        {"two long texts before the CLOB", QStringLiteral("select length(rpad('a', 3000, 'a') || rpad('a', 3000, 'a') || body) from docs"), 1489, {}},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.What);
        QString message;
        QVariant value;
        const int code = Code([&] { value = Query(*Conn, c.Sql, {In(QStringLiteral("b"), QString(5000, u'c'), OraType::CLOB)}).At(0, 0); }, &message);
        EXPECT_EQ(code, c.Code) << message.toStdString();
        if (c.Code == 0) { EXPECT_EQ(value.toString(), c.Value.toString()); }
    }
}

// In PL/SQL a VARCHAR2 holds 32767 bytes, and a longer one fails instead of being cut.
TEST_F(StandinHostile, PlSqlTextsHoldTheirOwnLimit)
{
    TOraBinds binds{Out(QStringLiteral("v"))};
    Exec(*Conn, QStringLiteral("begin :v := rpad('x', 5000, 'x') || 'y'; end;"), &binds);
    EXPECT_EQ(binds[0].Value.toString().size(), 5001);
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("begin :v := rpad('x', 40000, 'x'); end;"), &binds); }), 6502);
    ExpectUsable("after PL/SQL");
}

} // namespace
