// INSERTs of literal values repeated in one shape (a population script's rows): a session keeps
// the shape's translation and binds the next statement's literals. Each case runs one statement
// twice in a new session, the first as the only one of its shape and the second in the shape the
// first left behind; both must store the same value (as SQLite holds it) or fail alike.

#include <QFile>
#include <algorithm>
#include <cstring>

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinSqlite.h"

namespace standintest {
namespace {

class StandinRepeatedInserts : public TStandinFixture {
protected:
    // typeof() and quote() of a column of SCOTT.<table> in the row whose first column is key,
    // read from the file itself.
    QString Stored(const char* column, const QVariant& key, const char* table = "T") const
    {
        sqlite3* db = nullptr;
        QString out = QStringLiteral("<unread>");
        const QByteArray path = QFile::encodeName(Server->DatabaseFile());
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            const QByteArray sql = QStringLiteral("SELECT typeof(\"%1\") || ' ' || quote(\"%1\") FROM \"SCOTT.%2\" WHERE %3 = ?1")
                                       .arg(QLatin1String(column), QLatin1String(table), QLatin1String(std::strcmp(table, "T") == 0 ? "K" : "ID"))
                                       .toUtf8();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                const QByteArray text = key.toString().toUtf8();
                if (key.typeId() == QMetaType::Int) sqlite3_bind_int(st, 1, key.toInt());
                else sqlite3_bind_text(st, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
                out = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                     : QStringLiteral("<no row>");
            }
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(db);
        return out;
    }
};

struct TLiteralCase {
    const char* Column;
    const char* Literal;
    int Code;   // 0: both rows stored
};

TEST_F(StandinRepeatedInserts, LiteralsStoreAsTheirFirstStatementDoes)
{
    Run({"create table t (k number primary key, n number, n2 number(10,2), i integer, v varchar2(6), "
         "vc varchar2(10 char), c char(5), f binary_double, r raw(4), d date, cl clob, tms timestamp)"});
    const TLiteralCase cases[] = {
        {"n", "15", 0},
        {"n", "-15", 0},
        {"n", "15.73", 0},
        {"n", "- 3.3566", 0},
        {"n", "0.1", 0},
        {"n", ".5", 0},
        {"n", "15.", 0},
        {"n", "15.000", 0},
        {"n", "1e5", 0},
        {"n", "1.5E-3", 0},
        {"n", "9223372036854775807", 0},
        {"n", "9223372036854775808", 0},    // one past a 64-bit integer
        {"n", "007", 0},
        {"n", "12345678901234567890", 0},   // more digits than a double keeps: its digits travel
        {"n", "0.1234567890123456789", 0},
        {"n", "'42'", 0},
        {"n", "'4.20'", 0},
        {"n", "'abc'", 1722},
        {"n", "null", 0},
        {"n", "''", 0},
        // Decimals whose quotient rounds otherwise in long double than in double: SQLite's reading.
        {"n", ".872863", 0},
        {"n", "17.473025582", 0},
        {"n", "803254859.184138", 0},
        {"n", "0.00000000000000000001", 0},
        {"n", "123456789012345", 0},
        {"n", "1234567890.12345", 0},
        {"n", "1234567890.123456", 0},   // sixteen digits: read by SQLite
        {"f", "9.445272793", 0},
        {"f", "4385497.513454", 0},
        {"n2", "15.735", 0},
        {"n2", "123456789012", 1438},
        {"i", "7", 0},
        {"i", "7.5", 0},
        {"v", "'abc'", 0},
        {"v", "'a''b'", 0},
        {"v", "' x '", 0},
        {"v", "'abcdefg'", 12899},
        {"v", "12", 0},
        {"v", "0.5", 0},
        {"v", "-0.5", 0},
        {"v", "1e3", 0},
        {"vc", "'\xc3\xa9t\xc3\xa9 \xe2\x82\xac'", 0},
        {"c", "'ab'", 0},
        {"c", "1", 0},
        {"f", "1.5", 0},
        {"f", "2", 0},
        {"r", "'0A0B'", 0},
        {"r", "'zz'", 1465},
        {"d", "'01-JAN-20'", 0},
        {"cl", "'long text'", 0},
        {"cl", "42", 0},
        {"tms", "'2018-03-13 10:13:00'", 0},
        {"tms", "timestamp '2018-03-13 10:13:00'", 0},
        {"tms", "timestamp '2018-03-13 10:13:00.123456789'", 0},
        {"tms", "date '2018-03-13'", 0},
        {"tms", "timestamp '2018-13-13 10:13:00'", 1861},
        {"d", "date '2020-02-29'", 0},
        {"d", "timestamp '2020-02-29 10:00:00'", 0},
    };
    int k = 0;
    for (const TLiteralCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " <- " + c.Literal);
        // A new session meets the shape for the first time.
        auto session = Logon();
        int codes[2];
        QString messages[2];
        for (int run = 0; run < 2; ++run) {
            const QString sql = QStringLiteral("insert into t (k, %1) values (%2, %3)").arg(QLatin1String(c.Column)).arg(k + run).arg(QString::fromUtf8(c.Literal));
            codes[run] = Code([&] { Exec(*session, sql); }, &messages[run]);
        }
        Exec(*session, QStringLiteral("commit"));
        EXPECT_EQ(codes[0], c.Code) << messages[0].toStdString();
        EXPECT_EQ(codes[1], codes[0]);
        EXPECT_EQ(messages[1], messages[0]);
        if (c.Code == 0) {
            EXPECT_EQ(Stored(c.Column, k + 1), Stored(c.Column, k));
            EXPECT_NE(Stored(c.Column, k), QStringLiteral("<no row>"));
            const TResult rows = Query(*session, QStringLiteral("select %1 from t where k in (%2, %3) order by k").arg(QLatin1String(c.Column)).arg(k).arg(k + 1));
            ASSERT_EQ(rows.Rows.size(), 2);
            EXPECT_EQ(rows.At(1, 0), rows.At(0, 0));
            EXPECT_EQ(rows.At(1, 0).typeId(), rows.At(0, 0).typeId());
        }
        k += 2;
    }
}

// Literals beside bind variables: the binds take SQLite's first parameters and the literals
// those after them. Each statement runs twice in a new session, the long way and then in its
// shape, with a bind before the literal, after it, and the same bind twice.
TEST_F(StandinRepeatedInserts, LiteralsBesideBindsStoreAsTheLongWayDoes)
{
    Run({"create table t (k number primary key, n number, n2 number(10,2), v varchar2(6), d date, tms timestamp, b1 varchar2(10), b2 number)"});
    struct TCase {
        const char* Values;   // after the key: the columns b1, <column>, b2
        const char* Column;
        int Code;
    };
    const TCase cases[] = {
        {":a, 15.73, :b", "n", 0},
        {":a, -2, :b", "n", 0},
        {":a, '42', :b", "n", 0},
        {":a, 'abc', :b", "n", 1722},
        {":a, 15.735, :a", "n2", 0},
        {":a, 123456789012, :b", "n2", 1438},
        {":b, 'abc', :a", "v", 0},
        {":a, 'abcdefg', :b", "v", 12899},
        {":a, 0.5, :b", "v", 0},
        {":a, date '2020-02-29', :b", "d", 0},
        {":a, timestamp '2018-03-13 10:13:00.123456789', :b", "tms", 0},
        {":a, null, :b", "n", 0},
    };
    int k = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " <- " + c.Values);
        auto session = Logon();
        int codes[2];
        QString messages[2];
        for (int run = 0; run < 2; ++run) {
            const QString sql = QStringLiteral("insert into t (k, b1, %1, b2) values (%2, %3)").arg(QLatin1String(c.Column)).arg(k + run).arg(QLatin1String(c.Values));
            TOraBinds binds{In(QStringLiteral("a"), QStringLiteral("7")), In(QStringLiteral("b"), 3, OraType::NUMBER)};
            codes[run] = Code([&] { Exec(*session, sql, binds); }, &messages[run]);
        }
        Exec(*session, QStringLiteral("commit"));
        EXPECT_EQ(codes[0], c.Code) << messages[0].toStdString();
        EXPECT_EQ(codes[1], codes[0]);
        EXPECT_EQ(messages[1], messages[0]);
        if (c.Code == 0)
            for (const char* column : {c.Column, "B1", "B2"}) {
                EXPECT_EQ(Stored(column, k + 1), Stored(column, k)) << column;
                EXPECT_NE(Stored(column, k), QStringLiteral("<no row>"));
            }
        k += 2;
    }
}

// Several DATE and TIMESTAMP literals in one statement, beside signed numbers and NULL: each is
// held apart as its stored text, and the second statement of the shape stores what the first,
// run the long way, stored (or fails alike).
TEST_F(StandinRepeatedInserts, TypedLiteralsOfOneStatementStoreAsTheLongWayDoes)
{
    Run({"create table t2 (id number primary key, d date, tms timestamp, n number)"});
    const char* const cases[] = {
        "date '2020-02-29', timestamp '2018-03-13 10:13:00.5', 7",
        "date '2020-02-29', timestamp '2018-03-13 10:13:00.5', - 2.5",
        "timestamp '2020-02-29 10:00:00', date '2021-03-01', null",
        "date '2020-02-29', date '2021-03-01', -1",
        "null, timestamp '2018-03-13 10:13:00', 15.73",
        "date '2020-02-30', timestamp '2018-03-13 10:13:00', 1",
    };
    int k = 0;
    for (const char* values : cases) {
        SCOPED_TRACE(values);
        auto session = Logon();
        int codes[2];
        QString messages[2];
        for (int run = 0; run < 2; ++run)
            codes[run] = Code([&] { Exec(*session, QStringLiteral("insert into t2 (id, d, tms, n) values (%1, %2)").arg(k + run).arg(QLatin1String(values))); },
                              &messages[run]);
        Exec(*session, QStringLiteral("commit"));
        EXPECT_EQ(codes[1], codes[0]);
        EXPECT_EQ(messages[1], messages[0]);
        if (codes[0] == 0)
            for (const char* column : {"D", "TMS", "N"}) {
                EXPECT_EQ(Stored(column, k + 1, "T2"), Stored(column, k, "T2")) << column;
                EXPECT_NE(Stored(column, k, "T2"), QStringLiteral("<no row>"));
            }
        k += 2;
    }
}

// A PL/SQL block's INSERTs of one table, each with its own literals beside the block's
// variables, are checked and run by their shape: each row as the client's own INSERT of the
// same values stores it, and a literal the column refuses fails with the client's error.
TEST_F(StandinRepeatedInserts, ABlocksInsertsOfOneShapeStoreAsTheClientsInsertsDo)
{
    Run({"create table t (k number primary key, n number, n2 number(10,2), v varchar2(6), tms timestamp, b1 varchar2(10))"});
    struct TCase {
        const char* Column;
        const char* Literal;
        int Code;
    };
    const TCase cases[] = {
        {"n", "15.73", 0},       {"n", "-2", 0},           {"n", "'42'", 0},
        {"n", "'abc'", 1722},    {"n2", "15.735", 0},      {"n2", "123456789012", 1438},
        {"v", "'abc'", 0},       {"v", "'abcdefg'", 12899}, {"v", "0.5", 0},
        {"tms", "timestamp '2018-03-13 10:13:00.5'", 0},   {"n", "null", 0},
    };
    int k = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " <- " + c.Literal);
        // The client's INSERT of the same values, the first of its shape in the session.
        QString clientMessage;
        const int clientCode = CodeOf(QStringLiteral("insert into t (k, b1, %1) values (%2, 'seven', %3)").arg(QLatin1String(c.Column)).arg(k).arg(QLatin1String(c.Literal)), &clientMessage);
        EXPECT_EQ(clientCode, c.Code) << clientMessage.toStdString();
        // The block: three rows of one shape, the literal in the last.
        QString blockMessage;
        const int blockCode = CodeOf(QStringLiteral("declare w varchar2(10) := 'seven'; begin"
                                                    " insert into t (k, b1, %1) values (%2, w, null);"
                                                    " insert into t (k, b1, %1) values (%3, w, null);"
                                                    " insert into t (k, b1, %1) values (%4, w, %5); end;")
                                         .arg(QLatin1String(c.Column)).arg(k + 1).arg(k + 2).arg(k + 3).arg(QLatin1String(c.Literal)),
                                     &blockMessage);
        EXPECT_EQ(blockCode, c.Code) << blockMessage.toStdString();
        if (c.Code != 0) {
            EXPECT_TRUE(blockMessage.startsWith(clientMessage.section(u'\n', 0, 0))) << blockMessage.toStdString();
        }
        Run({"commit"});
        if (c.Code == 0) {
            EXPECT_EQ(Stored(c.Column, k + 3), Stored(c.Column, k));
            EXPECT_EQ(Stored("B1", k + 3), Stored("B1", k));
            EXPECT_EQ(Stored(c.Column, k + 1), QStringLiteral("null NULL"));
        } else {
            // The failed block left none of its rows.
            EXPECT_EQ(Value(QStringLiteral("select count(*) from t where k between %1 and %2").arg(k + 1).arg(k + 3)).toInt(), 0);
        }
        k += 4;
    }
}

// What the stand-in checks of each row still holds for a statement of a shape met before: keys,
// NOT NULL, row counts, and a table changed between two statements of one shape.
TEST_F(StandinRepeatedInserts, EachRowIsCheckedAsBefore)
{
    Run({"create table p (id number primary key, name varchar2(10) not null)"});
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into p (id, name) values (1, 'one')")), 1);
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into p (id, name) values (2, 'two')")), 1);
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("insert into p (id, name) values (2, 'again')"), &message), 1) << message.toStdString();
    EXPECT_EQ(CodeOf(QStringLiteral("insert into p (id, name) values (3, null)"), &message), 1400) << message.toStdString();
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into p (id, name) values (3, 'three')")), 1);
    // A column added: the shape that names none now lacks a value.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into p values (4, 'four')")), 1);
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into p values (5, 'five')")), 1);
    Run({"alter table p add (extra number)"});
    EXPECT_EQ(CodeOf(QStringLiteral("insert into p values (6, 'six')"), &message), 947) << message.toStdString();
    // A table made again with other types: a number written to a text column is text.
    Run({"drop table p", "create table p (id varchar2(5), name varchar2(10))"});
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into p (id, name) values (7, 'seven')")), 1);
    Run({"commit"});
    EXPECT_EQ(Stored("ID", QStringLiteral("7"), "P"), QStringLiteral("text '7'"));
}

// The checks of a statement's target (an identity column always generated, a read-only table,
// a materialized view, the table's triggers, a view written through) answer every statement of a
// shape as they answer the first, also after the schema changes between two of them: each case
// runs its set-up, three statements of one shape, its change, and three more.
TEST_F(StandinRepeatedInserts, EachStatementOfAShapeMeetsItsTargetsChecks)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> SetUp;
        const char* Insert;   // %1: the row's key
        int Code;             // of each statement before the change
        const char* Change;   // nullptr: none
        int CodeAfter;        // of each statement after it
        const char* Count;    // the rows all six left
        int Rows;
    };
    const TCase cases[] = {
        {"identity always", {"create table t (id number generated always as identity, v varchar2(5))"},
         "insert into t (id, v) values (%1, 'a')", 32795, nullptr, 32795, "select count(*) from t", 0},
        {"made read only", {"create table t (k number, v varchar2(5))"},
         "insert into t (k, v) values (%1, 'a')", 0, "alter table t read only", 12081, "select count(*) from t", 3},
        {"made read write", {"create table t (k number, v varchar2(5)) read only"},
         "insert into t (k, v) values (%1, 'a')", 12081, "alter table t read write", 0, "select count(*) from t", 3},
        {"a trigger made", {"create table t (k number, v varchar2(5))", "create table log (k number)"},
         "insert into t (k, v) values (%1, 'a')", 0,
         "create trigger t_log after insert on t for each row begin insert into log (k) values (:new.k); end;", 0,
         "select count(*) from log", 3},
        {"a trigger disabled",
         {"create table t (k number, v varchar2(5))", "create table log (k number)",
          "create trigger t_log after insert on t for each row begin insert into log (k) values (:new.k); end;"},
         "insert into t (k, v) values (%1, 'a')", 0, "alter trigger t_log disable", 0, "select count(*) from log", 3},
        {"a view written through", {"create table t (k number, v varchar2(5))", "create view w as select k, v from t"},
         "insert into w (k, v) values (%1, 'a')", 0, "create or replace view w as select k, v from t with read only", 42399,
         "select count(*) from t", 3},
        {"a materialized view", {"create table s (k number, v varchar2(5))", "create materialized view t as select k, v from s"},
         "insert into t (k, v) values (%1, 'a')", 1732, nullptr, 1732, "select count(*) from t", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* drop : {"drop materialized view t", "drop view w", "drop table t purge", "drop table log purge", "drop table s purge"})
            CodeOf(QString::fromLatin1(drop));
        for (const char* sql : c.SetUp) ASSERT_EQ(CodeOf(QString::fromLatin1(sql)), 0) << sql;
        for (int k = 0; k < 6; ++k) {
            QString message;
            const int code = CodeOf(QString::fromLatin1(c.Insert).arg(k + 1), &message);
            EXPECT_EQ(code, k < 3 ? c.Code : c.CodeAfter) << "statement " << k << ": " << message.toStdString();
            if (k == 2 && c.Change) {
                ASSERT_EQ(CodeOf(QString::fromLatin1(c.Change)), 0) << c.Change;
            }
        }
        EXPECT_EQ(Value(QString::fromLatin1(c.Count)).toInt(), c.Rows);
        Run({"commit"});
    }
}

// A plain decimal literal is read to a double without asking SQLite; the double must be the one
// SQLite's parser makes of the literal, bit for bit, for every such literal: random ones of 1 to
// 15 digits with the point at every place, leading and trailing zeros, and ones whose quotient
// rounds otherwise in long double than in double. Others are left to SQLite.
TEST(StandinDecimalLiterals, ReadAsSqlitesParserReadsThem)
{
    using namespace dac::standin;
    std::vector<QString> literals = {QStringLiteral("0.0"), QStringLiteral(".0"), QStringLiteral("0."), QStringLiteral("15."),
                                     QStringLiteral(".5"), QStringLiteral("007.50"), QStringLiteral("1.000000000000000"),
                                     QStringLiteral("0.000000000000000000001"), QStringLiteral("999999999999999."),
                                     QStringLiteral(".999999999999999"), QStringLiteral("0.872863"), QStringLiteral("55.342333"),
                                     QStringLiteral("43.129965594982"), QStringLiteral("77.9659052441339"),
                                     QStringLiteral("1731.7300027"), QStringLiteral("09.609779187"), QStringLiteral(".705126058")};
    quint64 seed = 88172645463325252ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int n = 0; n < 30000; ++n) {
        const int digits = 1 + int(next() % 15);
        QString text;
        for (int d = 0; d < digits; ++d) text += QChar(u'0' + int(next() % 10));
        if (n % 7 == 0) text = QStringLiteral("000") + text;
        if (n % 5 == 0) text += QStringLiteral("00");
        text.insert(int(next() % quint64(text.size() + 1)), u'.');
        literals.push_back(text);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    sqlite3_stmt* cast = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT CAST(?1 AS REAL)", -1, &cast, nullptr), SQLITE_OK);
    int read = 0;
    // The parser reads each literal of a select list of 500.
    for (size_t from = 0; from < literals.size(); from += 500) {
        const size_t to = std::min(literals.size(), from + 500);
        QString sql = QStringLiteral("SELECT ");
        for (size_t k = from; k < to; ++k) sql += (k > from ? QStringLiteral(", ") : QString()) + literals[k];
        const QByteArray u = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, u.constData(), u.size(), &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        for (size_t k = from; k < to; ++k) {
            SCOPED_TRACE(literals[k].toStdString());
            const double parsed = sqlite3_column_double(st, int(k - from));
            const QByteArray text = literals[k].toLatin1();
            sqlite3_bind_text(cast, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(cast), SQLITE_ROW);
            const double cast_ = sqlite3_column_double(cast, 0);
            sqlite3_reset(cast);
            EXPECT_EQ(std::memcmp(&parsed, &cast_, sizeof parsed), 0);
            double mine = -1;
            if (!DecimalLiteralValue(NumTok(literals[k]), mine)) continue;
            ++read;
            EXPECT_EQ(std::memcmp(&mine, &parsed, sizeof mine), 0) << mine << " against " << parsed;
        }
        sqlite3_finalize(st);
    }
    sqlite3_finalize(cast);
    sqlite3_close_v2(db);
    // Most are read here: the zeros before the first digit do not count as digits.
    EXPECT_GT(read, 25000);

    // Anything else is not read here.
    double value = 0;
    for (const char* other : {"1e5", "1.5E-3", "1.2.3", ".", "1234567890123456", "1234567890.123456", "0.0000000000000000000001", "12a"})
        EXPECT_FALSE(DecimalLiteralValue(NumTok(QString::fromLatin1(other)), value)) << other;
    EXPECT_FALSE(DecimalLiteralValue(StrTok(QStringLiteral("1.5")), value));
}

} // namespace
} // namespace standintest
