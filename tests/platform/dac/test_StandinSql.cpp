// Plain SQL on the stand-in server: tables with Oracle types, DML, queries
// with binds, the common Oracle functions, and SQLite's errors as ORA codes.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinSql : public TStandinFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, because the create table below already needs the connection.
        TStandinFixture::SetUp();
        // Other tests rely on details of this table. The key constraint is named so that the
        // duplicate key error can be expected as SCOTT.EMP_PK, ename is the not null column of the
        // ORA-01400 case, and note and photo are the large values that ORDER BY refuses.
        Exec(*Conn, QStringLiteral(
            "create table emp (\n"
            "  empno number(4) constraint emp_pk primary key,\n"
            "  ename varchar2(10 char) not null,\n"
            "  sal number(7,2),\n"
            "  hired date,\n"
            "  note clob,\n"
            "  photo blob,\n"
            "  code char(3),\n"
            "  stamp timestamp(3),\n"
            "  tag raw(4)\n"
            ")"));
    }
};

TEST_F(StandinSql, ColumnsDescribeAsTheirOracleTypes)
{
    // No row has been inserted yet, so the descriptions have to come from the declared types and
    // cannot be derived from stored values.
    const TResult r = Query(*Conn, QStringLiteral("select * from emp"));
    // Unquoted names come back in upper case. ASSERT stops the test on a mismatch, because the
    // loop below indexes the columns by position.
    ASSERT_EQ(r.Names(), QStringList({"EMPNO", "ENAME", "SAL", "HIRED", "NOTE", "PHOTO", "CODE", "STAMP", "TAG"}));
    struct Case { int col; int type; const char* name; int size; int precision; int scale; bool nullable; };
    // Size is in bytes: varchar2(10 char) gives 40, four bytes for each of ten characters, while
    // char(3) gives 3. number(7,2) gives precision 7 and scale 2, and timestamp(3) reports its
    // fractional digits as the scale. EMPNO is not nullable although only the primary key says so.
    const Case cases[] = {
        {0, OraType::NUMBER, "NUMBER", 22, 4, 0, false},
        {1, OraType::VARCHAR2, "VARCHAR2", 40, 0, 0, false},
        {2, OraType::NUMBER, "NUMBER", 22, 7, 2, true},
        {3, OraType::DATE, "DATE", 7, 0, 0, true},
        {4, OraType::CLOB, "CLOB", 4000, 0, 0, true},
        {5, OraType::BLOB, "BLOB", 4000, 0, 0, true},
        {6, OraType::CHAR, "CHAR", 3, 0, 0, true},
        {7, OraType::TIMESTAMP, "TIMESTAMP", 11, 0, 3, true},
        {8, OraType::RAW, "RAW", 4, 0, 0, true},
    };
    for (const auto& c : cases) {
        const TOraColumn& col = r.Columns[c.col];
        EXPECT_EQ(col.TypeCode, c.type) << c.name;
        EXPECT_EQ(col.TypeName, QString::fromLatin1(c.name));
        EXPECT_EQ(col.Size, c.size) << c.name;
        EXPECT_EQ(col.Precision, c.precision) << c.name;
        EXPECT_EQ(col.Scale, c.scale) << c.name;
        EXPECT_EQ(col.Nullable, c.nullable) << c.name;
    }
    // The length was declared in characters, so CharLength keeps the 10 while Size above holds the
    // 40 bytes.
    EXPECT_TRUE(r.Columns[1].CharUsed);
    EXPECT_EQ(r.Columns[1].CharLength, 10);
}

TEST_F(StandinSql, ValuesTravelInTheFormsOfTheirTypes)
{
    // Numbers are bound as text with an explicit type. The two binary values give their length, so
    // QByteArray takes exactly two bytes and does not look for a terminator.
    TOraBinds b = {In("n", QStringLiteral("7369"), OraType::NUMBER), In("e", QStringLiteral("SMITH")),
                   In("s", QStringLiteral("800.5"), OraType::NUMBER), In("h", QDateTime(QDate(1980, 12, 17), QTime(10, 30, 15)), OraType::DATE),
                   In("c", QStringLiteral("long text"), OraType::CLOB), In("p", QByteArray("\x01\x02", 2), OraType::BLOB),
                   In("t", QByteArray("\xCA\xFE", 2), OraType::RAW)};
    EXPECT_EQ(Exec(*Conn, QStringLiteral("insert into emp (empno, ename, sal, hired, note, photo, code, tag) values (:n, :e, :s, :h, :c, :p, 'AB', :t)"), b), 1);
    const TResult r = Query(*Conn, QStringLiteral("select empno, ename, sal, hired, note, photo, code, tag, sal * 2 doubled from emp"));
    ASSERT_EQ(r.Rows.size(), 1);
    // A NUMBER comes back as text. Comparing whole QVariants checks that form too, which a
    // comparison of toString() would not.
    EXPECT_EQ(r.At(0, 0), QVariant(QStringLiteral("7369")));
    EXPECT_EQ(r.At(0, 1), QVariant(QStringLiteral("SMITH")));
    EXPECT_EQ(r.At(0, 2), QVariant(QStringLiteral("800.5")));
    // The time of day has to survive as well, since an Oracle DATE holds hours, minutes and
    // seconds.
    EXPECT_EQ(r.At(0, 3).value<db::TCalendarValue>(), db::TCalendarValue::FromDate(QDate(1980, 12, 17), 10, 30, 15));
    EXPECT_EQ(r.At(0, 4), QVariant(QStringLiteral("long text")));
    EXPECT_EQ(r.At(0, 5).toByteArray(), QByteArray("\x01\x02", 2));
    // A value shorter than its char(3) column reads back at its own length, without trailing
    // blanks.
    EXPECT_EQ(r.At(0, 6), QVariant(QStringLiteral("AB")));
    EXPECT_EQ(r.At(0, 7).toByteArray(), QByteArray("\xCA\xFE", 2));
    // 800.5 * 2 must read as 1601, with no decimal part left over. The expression has no declared
    // column behind it, yet it is still described as NUMBER below.
    EXPECT_EQ(r.At(0, 8), QVariant(QStringLiteral("1601")));
    EXPECT_EQ(r.Columns[8].TypeCode, OraType::NUMBER);
}

TEST_F(StandinSql, EmptyStringIsNull)
{
    // The empty literal here and the null string bound in the next statement must both be stored
    // as NULL; the count of 2 proves it for the two paths at once.
    Exec(*Conn, QStringLiteral("insert into emp (empno, ename, code) values (1, 'A', '')"));
    Exec(*Conn, QStringLiteral("insert into emp (empno, ename, code) values (2, 'B', :c)"), {In("c", QString())});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from emp where code is null")).At(0, 0), QVariant(QStringLiteral("2")));
    // In Oracle a null adds nothing to a concatenation, whereas SQLite's own || would make the
    // whole result null.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select 'x' || null || 'y' from dual")).At(0, 0), QVariant(QStringLiteral("xy")));
    // Position 5 lies past the end of 'abc', so the result is an empty string and therefore null,
    // which arrives as an invalid QVariant.
    EXPECT_FALSE(Query(*Conn, QStringLiteral("select substr('abc', 5) from dual")).At(0, 0).isValid());
}

TEST_F(StandinSql, DualFunctionsAndPseudoColumns)
{
    // The clock is fixed so that sysdate has a known value; the expected dates below are worked
    // out from 5 March 2024, 14:07:09.
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 5), 14, 7, 9));
    struct Case { const char* expr; const char* result; };
    // Many cases differ from plain SQLite or binary arithmetic: 10 / 4 is 2.5 and not 2, 0.1 + 0.2
    // is exactly 0.3, and 2.675 rounds up to 2.68. In decode a null equals a null. substr from -3
    // starts at the 'c' of 'Oracle', giving "cl"; the second 'an' in 'banana' starts at 4; format
    // '000' keeps a blank for the sign; and a month added to 31 January 2024 stops at 29 February.
    const Case cases[] = {
        {"nvl(null, 'd')", "d"},
        {"nvl2(1, 'a', 'b')", "a"},
        {"decode(2, 1, 'one', 2, 'two', 'other')", "two"},
        {"decode(null, null, 'null matches', 'no')", "null matches"},
        {"decode(9, 1, 'one', 'other')", "other"},
        {"to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS')", "2024-03-05 14:07:09"},
        {"to_char(to_date('17.12.1980', 'DD.MM.YYYY'), 'Mon DD, YYYY')", "Dec 17, 1980"},
        {"to_char(trunc(sysdate), 'DD.MM.YYYY HH24:MI')", "05.03.2024 00:00"},
        {"to_char(trunc(sysdate, 'MM'), 'DD.MM.YYYY')", "01.03.2024"},
        {"to_char(sysdate + 1, 'DD.MM')", "06.03"},
        {"to_char(add_months(date '2024-01-31', 1), 'YYYY-MM-DD')", "2024-02-29"},
        {"to_char(last_day(date '2023-02-10'), 'DD')", "28"},
        {"date '2024-03-10' - date '2024-03-05'", "5"},
        {"to_char(1234.5, 'FM9G990D00')", "1,234.50"},
        {"to_char(7, '000')", " 007"},
        {"to_number('42.50') + 1", "43.5"},
        {"trunc(12.789, 1)", "12.7"},
        {"round(2.675, 2)", "2.68"},
        {"mod(10, 3)", "1"},
        {"substr('Oracle', -3, 2)", "cl"},
        {"instr('banana', 'an', 1, 2)", "4"},
        {"lpad('7', 3, '0')", "007"},
        {"rpad('ab', 4, '.')", "ab.."},
        {"initcap('hello wORLD')", "Hello World"},
        {"replace('a-b-c', '-')", "abc"},
        {"greatest(3, 7, 5)", "7"},
        {"length('four')", "4"},
        {"user", "SCOTT"},
        {"sys_context('USERENV', 'CURRENT_SCHEMA')", "SCOTT"},
        {"upper('x') || lower('Y') || chr(65)", "XyA"},
        {"regexp_substr('abc123def', '[0-9]+')", "123"},
        {"regexp_replace('a1b2', '[0-9]', '#')", "a#b#"},
        {"case when 1 = 1 then 'yes' else 'no' end", "yes"},
        {"10 / 4", "2.5"},
        {"0.1 + 0.2", "0.3"},
        {"extract(year from date '2024-03-05')", "2024"},
        {"trim(leading '0' from '007')", "7"},
        {"(select count(*) from dual where 1 ^= 2)", "1"},
    };
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("select %1 from dual").arg(QString::fromLatin1(c.expr));
        QString message;
        QVariant got;
        // Running the query inside Code turns an error into a number and a message, so one failing
        // expression is reported by name and the loop goes on to the others.
        const int code = Code([&] { got = Query(*Conn, sql).At(0, 0); }, &message);
        EXPECT_EQ(code, 0) << c.expr << ": " << message.toStdString();
        EXPECT_EQ(got.toString(), QString::fromLatin1(c.result)) << c.expr;
    }
    // A column without an alias is named after its expression, in upper case and without blanks,
    // so 1 + 1 becomes "1+1". The owner prefix on dual must be accepted too.
    const TResult r = Query(*Conn, QStringLiteral("select sysdate, systimestamp, user, 1 + 1, nvl(null, 'x') from sys.dual"));
    EXPECT_EQ(r.Names(), QStringList({"SYSDATE", "SYSTIMESTAMP", "USER", "1+1", "NVL(NULL,'X')"}));
    EXPECT_EQ(r.Columns[0].TypeCode, OraType::DATE);
    EXPECT_EQ(r.Columns[1].TypeCode, OraType::TIMESTAMP);
    EXPECT_EQ(r.At(0, 0).value<db::TCalendarValue>(), db::TCalendarValue::FromDate(QDate(2024, 3, 5), 14, 7, 9));
}

TEST_F(StandinSql, ConversionErrorsAreOracleErrors)
{
    struct Case { const char* expr; int code; };
    // 'x' + 1 fails in the implicit conversion with the same code as an explicit to_number. Month
    // 13 gives 1843, and text left over after the format is used up gives 1830.
    const Case cases[] = {
        {"to_number('abc')", 1722},
        {"'x' + 1", 1722},
        {"to_date('31.02.2024', 'DD.MM.YYYY')", 1847},
        {"to_date('2024-13-01', 'YYYY-MM-DD')", 1843},
        {"to_date('12/31/2024 extra', 'MM/DD/YYYY')", 1830},
    };
    // Code gives 0 when nothing fails, so an expression that quietly converts to some value fails
    // the test as well.
    for (const auto& c : cases)
        EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select %1 from dual").arg(QString::fromLatin1(c.expr))); }), c.code) << c.expr;
}

TEST_F(StandinSql, RowValuesMatchAListOfRowsUpToAThousand)
{
    for (const char* sql : {"insert into emp (empno, ename, sal) values (1, 'A', 10)", "insert into emp (empno, ename, sal) values (2, 'B', 20)",
                            "insert into emp (empno, ename, sal) values (3, 'C', 30)"})
        Exec(*Conn, QString::fromLatin1(sql));
    struct Case { const char* where; QList<QVariantList> rows; };
    // All parts of a row value must match: (2, 'X') finds nothing because row 2 holds 'B', so the
    // first case gives only 1 and 3. The last case puts single values in parentheses, which must
    // count as plain values.
    const Case cases[] = {
        {"(empno, ename) in ((1, 'A'), (3, 'C'), (2, 'X'))", {{"1"}, {"3"}}},
        {"(empno, ename) not in ((1, 'A'), (3, 'C'))", {{"2"}}},
        {"(empno, ename) in ((:n, :e))", {{"2"}}},
        {"empno in ((1), (2))", {{"1"}, {"2"}}},
    };
    for (const Case& c : cases) {
        const QString where = QLatin1String(c.where);
        TOraBinds binds;
        // Only the case with placeholders gets binds; the colon in its text tells it apart.
        if (where.contains(u':')) binds = {In("n", 2, OraType::NUMBER), In("e", QStringLiteral("B"))};
        EXPECT_EQ(Query(*Conn, QStringLiteral("select empno from emp where %1 order by empno").arg(where), binds).Rows, c.rows) << c.where;
    }
    // Oracle takes at most 1,000 items in one list.
    QStringList items;
    // The items run from 0 to 999, exactly the thousand allowed. All carry the name 'A', so only
    // row 1 matches, although keys 2 and 3 are in the list too.
    for (int i = 0; i < 1000; ++i) items << QStringLiteral("(%1, 'A')").arg(i);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select empno from emp where (empno, ename) in (%1)").arg(items.join(u','))).Rows,
              (QList<QVariantList>{{"1"}}));
    // This is item 1,001, the first one over the limit.
    items << QStringLiteral("(1000, 'A')");
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select empno from emp where (empno, ename) in (%1)").arg(items.join(u','))); }), 1795);
}

TEST_F(StandinSql, SqliteErrorsBecomeOracleErrors)
{
    // The row is needed by the cases below: the duplicate key has to collide with it, and the
    // update to null would touch no row, and so raise nothing, in an empty table.
    Exec(*Conn, QStringLiteral("insert into emp (empno, ename) values (1, 'A')"));
    struct Case { const char* sql; int code; const char* text; };
    // A null text means that only the code is checked. Similar mistakes must stay apart: a missing
    // not null value is 1400 on insert but 1407 on update, and an unknown column or function is
    // 904 while an unknown table is 942. In "emp emp2 emp3" the second word is taken as an alias,
    // so the third one is the error.
    const Case cases[] = {
        {"selec * from emp", 900, "ORA-00900: invalid SQL statement"},
        {"select nosuch from emp", 904, "ORA-00904: \"NOSUCH\": invalid identifier"},
        {"select * from emp where", 921, nullptr},
        {"select * from emp emp2 emp3", 933, "ORA-00933: SQL command not properly ended"},
        {"select * from nosuch", 942, "ORA-00942: table or view does not exist"},
        {"insert into emp (empno, ename) values (1, 'B')", 1, "ORA-00001: unique constraint (SCOTT.EMP_PK) violated"},
        {"insert into emp (empno) values (2)", 1400, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"ENAME\")"},
        {"update emp set ename = null", 1407, nullptr},
        {"insert into emp (empno, ename) values (3)", 947, nullptr},
        {"select 'unterminated from dual", 1756, nullptr},
        {"create table emp (x number)", 955, nullptr},
        {"select nosuchfunc(1) from dual", 904, nullptr},
        {"select seq_none.nextval from dual", 2289, nullptr},
        {"select ename from emp where empno = :x", 1008, "ORA-01008: not all variables bound"},
        {"select * from emp;", 911, "ORA-00911: invalid character"},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(Code([&] { Query(*Conn, QString::fromLatin1(c.sql)); }, &message), c.code) << c.sql << " -> " << message.toStdString();
        // Without this guard a null text would become an empty QString and fail the comparison.
        if (c.text) {
            EXPECT_EQ(message, QString::fromLatin1(c.text)) << c.sql;
        }
    }
    // A failing statement loses nothing that was done before it.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select ename from emp")).Rows.size(), 1);
}

TEST_F(StandinSql, UnsupportedStatementsSaySo)
{
    // These use Oracle features the server leaves out: ordering siblings, goto, explain plan and a
    // database link. They must get their own code, 3001, so that they are not mistaken for syntax
    // errors or missing tables.
    for (const char* sql : {"select level from dual connect by level < 3 order siblings by 1", "begin goto done; end;", "explain plan for select * from dual union select * from dual",
                            "select * from emp@remote"}) {
        QString message;
        EXPECT_EQ(Code([&] { Query(*Conn, QString::fromLatin1(sql)); }, &message), 3001) << sql;
        EXPECT_TRUE(message.contains(QLatin1String("stand-in server does not support"))) << message.toStdString();
    }
}

TEST_F(StandinSql, DmlKindsAndRowCounts)
{
    struct Case { const char* sql; int code; qint64 rows; };
    // The order matters, as each count builds on the rows left before. The inserts add 11 and 20,
    // so the update touches 2; the first merge finds 20 and updates it, the second finds no 30 and
    // inserts it. Deleting 11 and 30 gives 2, which leaves only 20 for the last delete, written
    // without FROM.
    const Case cases[] = {
        {"insert into emp (empno, ename, sal) select 10 + rownum, 'E' || rownum, 100 from dual", 3, 1},
        {"insert into emp (empno, ename, sal) values (20, 'X', 200)", 3, 1},
        {"update emp set sal = sal + 1 where sal >= 100", 5, 2},
        {"merge into emp e using (select 20 empno, 'Y' ename from dual) s on (e.empno = s.empno)"
         " when matched then update set e.ename = s.ename when not matched then insert (empno, ename) values (s.empno, s.ename)", 189, 1},
        {"merge into emp e using (select 30 empno, 'Z' ename from dual) s on (e.empno = s.empno)"
         " when matched then update set e.ename = s.ename when not matched then insert (empno, ename) values (s.empno, s.ename)", 189, 1},
        {"delete from emp where empno in (11, 30)", 9, 2},
        {"delete emp", 9, 1},
    };
    for (const auto& c : cases) {
        // The statement is prepared here and not through Exec, because the function code is read
        // from the statement object.
        auto st = Conn->Prepare(QString::fromLatin1(c.sql));
        TOraBinds none;
        st->Execute(none);
        EXPECT_EQ(st->SqlFunctionCode(), c.code) << c.sql;
        EXPECT_EQ(st->RowsProcessed(), c.rows) << c.sql;
    }
}

TEST_F(StandinSql, MergeUpdatesMatchedRowsAndInsertsTheOthers)
{
    Exec(*Conn, QStringLiteral("insert into emp (empno, ename, sal) values (1, 'OLD', 10)"));
    // The source has keys 1 and 2 but the table only 1, so one row is updated and one inserted,
    // and both count towards the 2. The second branch of the union takes its column names from the
    // first.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("merge into emp t using (select 1 id, 'NEW' nm from dual union all select 2, 'TWO' from dual) s"
                                         " on (t.empno = s.id)"
                                         " when matched then update set t.ename = s.nm, t.sal = t.sal * 2"
                                         " when not matched then insert (empno, ename, sal) values (s.id, s.nm, 5)")), 2);
    const TResult r = Query(*Conn, QStringLiteral("select empno, ename, sal from emp order by empno"));
    ASSERT_EQ(r.Rows.size(), 2);
    // The update reads the old salary of the matched row: 10 * 2 gives 20.
    EXPECT_EQ(r.Rows[0], (QVariantList{"1", "NEW", "20"}));
    EXPECT_EQ(r.Rows[1], (QVariantList{"2", "TWO", "5"}));
}

TEST_F(StandinSql, BindsByNameRowidAndReturning)
{
    // The bind names are in upper case while the statement writes :id and :name, so matching must
    // ignore case.
    TOraBinds b = {In("ID", 5, OraType::NUMBER), In("NAME", QStringLiteral("FIVE")), Out("NEW_ROWID", OraType::ROWID)};
    // The binds are passed by pointer so that the returned rowid can be read from b afterwards.
    Exec(*Conn, QStringLiteral("insert into emp (empno, ename) values (:id, :name) returning rowid into :NEW_ROWID"), &b);
    // Everything below looks the row up by this rowid, so the test stops if none came back.
    ASSERT_FALSE(b[2].IsNull);
    const QString rid = b[2].Value.toString();
    // A repeated name is one bind; rows are found again by ROWID.
    const TResult r = Query(*Conn, QStringLiteral("select t.rowid, t.ename from emp t where t.empno = :id or t.empno = :id + 0"), {In("id", 5, OraType::NUMBER)});
    // The statement names :id twice and gets a single bind; were each place a bind of its own, the
    // second would be unbound.
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Columns[0].TypeCode, OraType::ROWID);
    EXPECT_EQ(r.At(0, 0).toString(), rid);
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update emp set ename = :ENAME where rowid = :OLD_ROWID"),
                   {In("ENAME", QStringLiteral("V")), In("OLD_ROWID", rid, OraType::ROWID)}), 1);
    // The FOR UPDATE NOWAIT clause must be accepted on a query by rowid, and the query must see
    // the update just made.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select ename from emp where rowid = :OLD_ROWID for update nowait"), {In("OLD_ROWID", rid, OraType::ROWID)}).At(0, 0),
              QVariant(QStringLiteral("V")));
    auto st = Conn->Prepare(QStringLiteral("select * from emp where empno = :a and ename like :b || '%'"));
    // The names are known after Prepare alone, without Execute. They come in upper case and in the
    // order they appear.
    EXPECT_EQ(st->BindNames(), QStringList({"A", "B"}));
}

TEST_F(StandinSql, QueriesFetchInRoundTripsAndOrderNullsLikeOracle)
{
    // Row 4 gets a null salary and the others ten times their number, so exactly one null takes
    // part in the sorting.
    for (int i = 1; i <= 7; ++i)
        Exec(*Conn, QStringLiteral("insert into emp (empno, ename, sal) values (:n, 'E', :s)"),
             {In("n", i, OraType::NUMBER), In("s", i == 4 ? QVariant() : QVariant(i * 10), OraType::NUMBER)});
    // The log is emptied so that the list of fetches checked below holds only those of this query.
    Server->ClearLog();
    auto st = Conn->Prepare(QStringLiteral("select sal from emp order by sal"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    // Fetch appends to rows and does not replace them, which is why all 7 are there after the
    // batches.
    EXPECT_EQ(st->Fetch(3, rows), 3);
    EXPECT_FALSE(st->Eof());
    // For a query the count is of the rows fetched so far, not of all rows in the result.
    EXPECT_EQ(st->RowsProcessed(), 3);
    EXPECT_EQ(st->Fetch(3, rows), 3);
    // Seven rows in batches of three leave one for the third call. Getting fewer than asked for
    // marks the end.
    EXPECT_EQ(st->Fetch(3, rows), 1);
    EXPECT_TRUE(st->Eof());
    // Fetching after the end is allowed and gives 0. It is still logged, hence the final 0 in the
    // expected list.
    EXPECT_EQ(st->Fetch(3, rows), 0);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("10")));
    EXPECT_FALSE(rows[6][0].isValid());   // NULL last when ascending
    QList<qint64> fetches;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("fetch")) fetches << e.Rows;
    EXPECT_EQ(fetches, (QList<qint64>{3, 3, 1, 0}));
    EXPECT_FALSE(Query(*Conn, QStringLiteral("select sal from emp order by sal desc")).At(0, 0).isValid());   // first when descending
    EXPECT_EQ(Query(*Conn, QStringLiteral("select empno from emp where rownum <= 2")).Rows.size(), 2);
    // rownum counts only rows that pass the other condition, so the null salary, which fails sal >
    // 0, does not use up a number.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select empno from emp where sal > 0 and rownum < 3 order by empno")).Rows.size(), 2);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select empno from emp where rownum = 1")).Rows.size(), 1);
    // After five of the seven rows are skipped only 6 and 7 remain, so asking for five more gives
    // two.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select empno from emp order by empno offset 5 rows fetch next 5 rows only")).Rows,
              (QList<QVariantList>{{"6"}, {"7"}}));
}

TEST_F(StandinSql, QueriesOrderByPlaceOrNameAndRefuseToOrderLargeValues)
{
    for (const char* row : {"(1, 'B', 30)", "(2, 'C', 10)", "(3, 'A', 20)", "(4, 'A', 40)"})
        Exec(*Conn, QStringLiteral("insert into emp (empno, ename, sal) values %1").arg(QString::fromLatin1(row)));
    struct Case { const char* sql; const char* empnos; };
    // Rows 3 and 4 share the name 'A', so the second sort key decides: by salary descending 4 (40)
    // comes before 3 (20), then 1 ('B') and 2 ('C'), giving "4 3 1 2". In the last case the outer
    // order must win over the inner one, after sal > 10 has dropped row 2.
    const Case ordered[] = {
        {"select empno, ename, sal from emp order by 2, 3 desc", "4 3 1 2"},
        {"select empno, ename x, sal from emp order by x desc, 1", "2 1 3 4"},
        {"select empno, ename \"x y\" from emp order by \"x y\", empno desc", "4 3 1 2"},
        {"select * from (\nselect empno, sal from emp order by empno\n) where sal > 10\norder by 2 desc", "4 1 3"},
    };
    for (const auto& c : ordered) {
        QStringList empnos;
        for (const auto& r : Query(*Conn, QString::fromLatin1(c.sql)).Rows) empnos << r[0].toString();
        // The std::string on the left makes this compare the text; two char pointers would be
        // compared by address.
        EXPECT_EQ(empnos.join(u' ').toStdString(), c.empnos) << c.sql;
    }
    struct Refused { const char* sql; const char* text; };
    // The large column is reached by place, as a second key, by alias and through a subquery. Each
    // way must be recognised, and the message must name the column's real type.
    const Refused refused[] = {
        {"select empno, note from emp order by 2", "ORA-00932: inconsistent datatypes: expected - got CLOB"},
        {"select empno, note from emp order by empno, note desc", "ORA-00932: inconsistent datatypes: expected - got CLOB"},
        {"select empno, photo p from emp order by p", "ORA-00932: inconsistent datatypes: expected - got BLOB"},
        {"select * from (select empno, note from emp) order by 2", "ORA-00932: inconsistent datatypes: expected - got CLOB"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        QString message;
        EXPECT_EQ(Code([&] { Query(*Conn, QString::fromLatin1(c.sql)); }, &message), 932);
        EXPECT_EQ(message, QString::fromLatin1(c.text));
        // Describe must refuse the statement too, so the error does not wait for the query to be
        // executed.
        EXPECT_EQ(Code([&] { Conn->Prepare(QString::fromLatin1(c.sql))->Describe(); }), 932);
    }
    // Ordering by another column of the same query stays allowed.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select empno, note from emp order by 1 desc")).Rows.size(), 4u);
}

TEST_F(StandinSql, OwnerPrefixesDictionaryViewsAndSequences)
{
    Exec(*Conn, QStringLiteral("create sequence emp_seq start with 100 increment by 10"));
    // nextval and currval in one row give the same number, the start value 100.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select emp_seq.nextval, emp_seq.currval from dual")).Rows.value(0),
              (QVariantList{"100", "100"}));
    // Table and sequence both carry the owner prefix. The sequence moves on by 10, which gives the
    // 110 read below.
    Exec(*Conn, QStringLiteral("insert into scott.emp (empno, ename) values (scott.emp_seq.nextval, 'S')"));
    // Another session reads this row further down, and it can see only committed data.
    Conn->Commit();
    EXPECT_EQ(Query(*Conn, QStringLiteral("select e.empno from SCOTT.EMP e")).At(0, 0), QVariant(QStringLiteral("110")));
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("x"));
    // Without a prefix the name is looked up in the schema of the user logged on, and HR has no
    // emp.
    EXPECT_EQ(Code([&] { Query(*other, QStringLiteral("select * from emp")); }), 942);
    EXPECT_EQ(Query(*other, QStringLiteral("select ename from scott.emp")).Rows.size(), 1);
    EXPECT_EQ(Code([&] { Query(*other, QStringLiteral("select emp_seq.currval from dual")); }), 2289);
    // With the prefix the sequence is found, so the error changes from 2289 to 8002: currval
    // belongs to a session, and this one has not yet called nextval.
    EXPECT_EQ(Code([&] { Query(*other, QStringLiteral("select scott.emp_seq.currval from dual")); }), 8002);
}

} // namespace
