// ROWIDs on the stand-in server: Oracle's extended text, the same for a row
// through updates and table rebuilds, found again through binds, literals and
// CHARTOROWID, and ordered as Oracle orders them.

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinRowids.h"

#include <QRegularExpression>

using namespace standintest;

namespace {

class StandinRowids : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Exec(*Conn, QStringLiteral("create table emp (id number primary key, name varchar2(20))"));
        Exec(*Conn, QStringLiteral("create table dept (id number, name varchar2(20))"));
        Exec(*Conn, QStringLiteral("create view emp_v as select id, name from emp"));
        for (int i = 1; i <= 3; ++i) Exec(*Conn, QStringLiteral("insert into emp values (%1, 'E%1')").arg(i));
        Exec(*Conn, QStringLiteral("insert into dept values (1, 'D1')"));
    }

    QString RowidOf(const QString& table, int id)
    {
        return Query(*Conn, QStringLiteral("select rowid from %1 where id = %2").arg(table).arg(id)).At(0, 0).toString();
    }

    QStringList Column(const QString& sql, TOraBinds binds = {})
    {
        QStringList out;
        for (const auto& row : Query(*Conn, sql, std::move(binds)).Rows) out << row.value(0).toString();
        return out;
    }
};

TEST(StandinRowidText, EncodesObjectFileBlockAndRowBothWays)
{
    struct Case { qint64 object, rowid; const char* text; };
    const Case cases[] = {
        {74732, 1, "AAASPsAABAAAAAAAAA"},          // the first row: file 1, block 0, row 0
        {74732, 1025, "AAASPsAABAAAAABAAA"},      // a block holds 1,024 rows
        {258, 2083, "AAAAECAABAAAAACAAi"},
        {0, Q_INT64_C(0x7FFFFFFFFFFFFFFF), "AAAAAAgAA//////AP+"},
    };
    for (const Case& c : cases) {
        const QString text = RowidText(c.object, c.rowid);
        EXPECT_EQ(text, QLatin1String(c.text));
        qint64 object = -1, rowid = -1;
        const QByteArray latin = text.toLatin1();
        ASSERT_TRUE(ReadRowid(latin.constData(), latin.size(), object, rowid)) << text.toStdString();
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(rowid, c.rowid);
    }
    for (const char* bad : {"", "AAASPsAABAAAAAAAA", "AAASPsAABAAAAAAAA.", "AAASPsAABAAAAAAAAAA", "/AAAAAAABAAAAAAAAA", "AAASPsAABAAAAAAAQA"}) {
        qint64 object = 0, rowid = 0;
        EXPECT_FALSE(ReadRowid(bad, qsizetype(strlen(bad)), object, rowid)) << bad;
    }
}

TEST_F(StandinRowids, RowidsAreOracleTextsOfTheTablesDataObject)
{
    const TResult r = Query(*Conn, QStringLiteral("select rowid, e.rowid r, chartorowid(rowidtochar(rowid)) c from emp e order by id"));
    ASSERT_EQ(r.Rows.size(), 3);
    for (int col = 0; col < 3; ++col) EXPECT_EQ(r.Columns[col].TypeCode, OraType::ROWID) << col;
    EXPECT_EQ(r.Names(), QStringList({"ROWID", "R", "C"}));
    const QString objectId = Query(*Conn, QStringLiteral("select data_object_id from user_objects where object_name = 'EMP'")).At(0, 0).toString();
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9+/]{18}$"));
    QSet<QString> seen;
    for (const auto& row : r.Rows) {
        const QString rid = row[0].toString();
        EXPECT_TRUE(form.match(rid).hasMatch()) << rid.toStdString();
        EXPECT_EQ(row[1], row[0]);
        EXPECT_EQ(row[2], row[0]);
        qint64 object = 0, rowid = 0;
        const QByteArray latin = rid.toLatin1();
        ASSERT_TRUE(ReadRowid(latin.constData(), latin.size(), object, rowid));
        EXPECT_EQ(QString::number(object), objectId);
        seen.insert(rid);
    }
    EXPECT_EQ(seen.size(), 3);
    // Another table's rows carry its own object.
    EXPECT_NE(RowidOf(QStringLiteral("dept"), 1).left(6), RowidOf(QStringLiteral("emp"), 1).left(6));
}

TEST_F(StandinRowids, ARowKeepsItsRowidThroughUpdatesAndRebuilds)
{
    const QString first = RowidOf(QStringLiteral("emp"), 1), third = RowidOf(QStringLiteral("emp"), 3);
    Exec(*Conn, QStringLiteral("update emp set id = 30, name = 'moved' where id = 3"));
    EXPECT_EQ(RowidOf(QStringLiteral("emp"), 30), third);
    // A gap before the last row, then changes that rebuild the table.
    Exec(*Conn, QStringLiteral("delete from emp where id = 2"));
    Exec(*Conn, QStringLiteral("alter table emp add (extra number)"));
    EXPECT_EQ(RowidOf(QStringLiteral("emp"), 30), third);
    Exec(*Conn, QStringLiteral("alter table emp modify (name not null)"));
    Exec(*Conn, QStringLiteral("alter table emp drop column extra"));
    EXPECT_EQ(RowidOf(QStringLiteral("emp"), 30), third);
    EXPECT_EQ(RowidOf(QStringLiteral("emp"), 1), first);
    Exec(*Conn, QStringLiteral("alter table emp rename to staff"));
    EXPECT_EQ(RowidOf(QStringLiteral("staff"), 30), third);
}

TEST_F(StandinRowids, RowidsFindTheirRowsAgain)
{
    const QString rid = RowidOf(QStringLiteral("emp"), 2);
    struct Case { const char* sql; TOraBinds binds; QStringList ids; };
    const Case cases[] = {
        {"select id from emp where rowid = :r", {In("r", rid, OraType::ROWID)}, {"2"}},
        {"select id from emp where rowid = :r", {In("r", rid)}, {"2"}},
        {"select id from emp e where :r = e.rowid", {In("r", rid)}, {"2"}},
        {"select id from emp where rowid = chartorowid(:r)", {In("r", rid)}, {"2"}},
        {"select id from emp where rowid in (:r, :r)", {In("r", rid)}, {"2"}},
        {"select id from emp where rowid <> :r order by id", {In("r", rid)}, {"1", "3"}},
        {"select e.id from emp e, dept d where e.rowid = :r and d.id = 1", {In("r", rid)}, {"2"}},
        {"select id from emp where rowid = (select rowid from emp where id = 2)", {}, {"2"}},
        {"select id from emp where rowid = :r", {In("r", QVariant())}, {}},
        // Another table's ROWID finds nothing here.
        {"select id from emp where rowid = (select rowid from dept)", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Column(QString::fromLatin1(c.sql), c.binds), c.ids) << c.sql;
    EXPECT_EQ(Column(QStringLiteral("select id from emp where rowid = '%1'").arg(rid)), QStringList({"2"}));

    // DML by ROWID, and the ROWID an insert returns.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update emp set name = 'two' where rowid = :r"), {In("r", rid, OraType::ROWID)}), 1);
    TOraBinds b = {Out("NEW_ROWID", OraType::ROWID)};
    Exec(*Conn, QStringLiteral("insert into emp (id, name) values (4, 'E4') returning rowid into :NEW_ROWID"), &b);
    EXPECT_EQ(b[0].Value.toString(), RowidOf(QStringLiteral("emp"), 4));
    EXPECT_EQ(Exec(*Conn, QStringLiteral("delete from emp e where e.rowid = :r"), {In("r", b[0].Value, OraType::ROWID)}), 1);
    EXPECT_EQ(Column(QStringLiteral("select name from emp where id = 2")), QStringList({"two"}));
}

TEST_F(StandinRowids, RowidsOrderAsOracleOrdersThem)
{
    // Row numbers past "AAz" go on with digits, "+" and "/", which sort before letters as bytes.
    for (int i = 4; i <= 70; ++i) Exec(*Conn, QStringLiteral("insert into emp values (%1, 'E')").arg(i));
    QStringList ids;
    for (int i = 1; i <= 70; ++i) ids << QString::number(i);
    EXPECT_EQ(Column(QStringLiteral("select id from emp order by rowid")), ids);
    EXPECT_EQ(Column(QStringLiteral("select id from (select id, rowid r from emp) order by r")), ids);
    EXPECT_EQ(Column(QStringLiteral("select id from emp where rowid = (select max(rowid) from emp)")), QStringList({"70"}));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from emp where rowid > :r"), {In("r", RowidOf(QStringLiteral("emp"), 60))}),
              QStringList({"10"}));
}

TEST_F(StandinRowids, RowidsTheStandinCannotNameAreRefused)
{
    struct Case { const char* sql; int code; };
    const Case cases[] = {
        {"select rowid from emp, dept", 918},
        {"select x.rowid from emp e", 904},
        {"select emp_v.rowid from emp_v", 3001},
        {"select rowid from (select id from emp)", 3001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code([&] { Query(*Conn, QString::fromLatin1(c.sql)); }), c.code) << c.sql;
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select id from emp where rowid = 'not a rowid'")); }), 1410);
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select chartorowid('AAAA') from dual")); }), 1410);
}

} // namespace
