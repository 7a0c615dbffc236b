// ORDER BY on the stand-in where a key is a column SQLite orders as Oracle does (texts, dates,
// the dictionary's line numbers): the column sorts as it is, and its index can give the order.
// Oracle's order stays exact: NULLs last ascending and first descending unless the column is
// NOT NULL and no outer join brings one in, texts by binary order, numbers as exact decimals.

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinSql.h"

using namespace standintest;

namespace {

class StandinOrderBy : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table o (k number not null, t varchar2(10), tn varchar2(10) not null, n number not null, d date)",
             "insert into o values (1, 'b', 'b', -1.5, date '2024-03-01')",
             "insert into o values (2, null, 'B', 10, null)",
             "insert into o values (3, 'a', 'a', 0.10000000000000000001, date '2023-12-31')",
             "insert into o values (4, 'B', 'ab', 12345678901234567890123, date '2024-03-01')",
             "insert into o values (5, 'é', 'é', -10, date '1999-01-01')",
             "insert into o values (6, 'Z', 'Z', 0.1, null)",
             "create table p (k number not null, v varchar2(10) not null)",
             "insert into p values (1, 'x')", "insert into p values (3, 'y')"});
    }

    QString Keys(const QString& sql)
    {
        QStringList out;
        for (const auto& row : Query(*Conn, sql).Rows) out << row.value(0).toString();
        return out.join(u' ');
    }
};

TEST_F(StandinOrderBy, KeysKeepOraclesOrder)
{
    const struct {
        const char* Sql;
        const char* Keys;
    } cases[] = {
        // Texts by binary order, NULLs last ascending, first descending.
        {"select k from o order by t", "4 6 3 1 5 2"},
        {"select k from o order by t desc", "2 5 1 3 6 4"},
        {"select k from o order by t nulls first", "2 4 6 3 1 5"},
        {"select k from o order by t desc nulls last", "5 1 3 6 4 2"},
        {"select k from o order by tn", "2 6 3 4 1 5"},
        {"select k from o order by tn desc", "5 1 4 3 6 2"},
        {"select k, tn from o order by 2", "2 6 3 4 1 5"},
        {"select o.k from o order by o.tn", "2 6 3 4 1 5"},
        {"select x.k from o x order by x.tn desc", "5 1 4 3 6 2"},
        // An alias is what the key names, not the column of that name.
        {"select k, t tn from o order by tn, k", "4 6 3 1 5 2"},
        // Dates in time order, NULLs where Oracle puts them.
        {"select k from o order by d, k", "5 3 1 4 2 6"},
        {"select k from o order by d desc, k", "2 6 1 4 3 5"},
        // NOT NULL numbers: negative, decimals and long numbers exact.
        {"select k from o order by n", "5 1 6 3 2 4"},
        {"select k from o order by n desc", "4 2 3 6 1 5"},
        // An outer join brings NULLs into a NOT NULL column: they go last, or first descending.
        {"select o.k from o left join p on p.k = o.k order by p.v, o.k", "1 3 2 4 5 6"},
        {"select o.k from o left join p on p.k = o.k order by p.v desc, o.k", "2 4 5 6 3 1"},
        {"select o.k from o, p where p.k (+) = o.k order by p.v, o.k", "1 3 2 4 5 6"},
        // A subquery's and a compound's keys.
        {"select k from (select k, tn from o where k > 2 order by tn desc) where rownum <= 2", "5 4"},
        {"select k, tn from o where k < 3 union all select k, v from p order by 2, 1", "2 1 1 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Keys(QString::fromUtf8(c.Sql)), QString::fromLatin1(c.Keys)) << c.Sql;
}

TEST_F(StandinOrderBy, SourceLinesComeInOrder)
{
    QString body = QStringLiteral("create or replace procedure many is\nbegin\n");
    for (int i = 0; i < 12; ++i) body += QStringLiteral("  null;\n");
    Exec(*Conn, body + QStringLiteral("end;"));
    QStringList lines;
    for (const auto& row : Query(*Conn, QStringLiteral("select line from user_source where type in ('PROCEDURE', 'PACKAGE') and name = 'MANY'"
                                                        " order by type, line desc")).Rows)
        lines << row.value(0).toString();
    EXPECT_EQ(lines.join(u' '), QStringLiteral("15 14 13 12 11 10 9 8 7 6 5 4 3 2 1"));
}

// A NOT NULL text or line key is the column itself with SQLite's own NULLs order, so an index of
// it gives the order; a number column that may hold long numbers keeps its exact keys.
TEST(StandinOrderByRewrite, NotNullColumnsSortAsTheyAre)
{
    TNameResolver r;
    r.Table = [](const QString&, const QString& name) { return QStringLiteral("SYS.") + name; };
    r.Columns = [](const QString&) { return QStringList{QStringLiteral("TYPE"), QStringLiteral("LINE"), QStringLiteral("TEXT"), QStringLiteral("N")}; };
    r.SortColumn = [](const QString&, const QString& column) {
        TSortColumn s;
        s.Plain = column != QLatin1String("N");
        s.NotNull = column != QLatin1String("TEXT");
        s.Collation = QStringLiteral("BINARY");
        return s;
    };
    const struct {
        const char* Sql;
        const char* OrderBy;
    } cases[] = {
        {"select line, text from user_source where name = :n order by type, line",
         "ORDER BY TYPE COLLATE BINARY NULLS FIRST, LINE COLLATE BINARY NULLS FIRST"},
        {"select line from user_source order by type desc, text", "ORDER BY TYPE COLLATE BINARY DESC NULLS LAST, TEXT COLLATE BINARY NULLS LAST"},
        {"select line from user_source order by n", "ORDER BY KS_NK1(N) NULLS LAST, KS_NK2(N), KS_NK3(N), N NULLS LAST"},
    };
    for (const auto& c : cases) {
        QString sql = TranslateDml(Tokenize(QString::fromLatin1(c.Sql)), r).Sql;
        sql.remove(u' ');
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.OrderBy).remove(u' '))) << sql.toStdString();
    }
}

} // namespace
