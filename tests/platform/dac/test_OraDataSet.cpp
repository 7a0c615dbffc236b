// Queries, SQL components, scripts and stored procedures against the in-process stand-in server.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "OraStandinSessionFixture.h"
#include "support/Waiting.h"

using namespace dac;
using namespace dac::standin;

namespace {

class OraStandinTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        // The column types matter to the tests: number(9) reads as an integer field, number(10,2)
        // as an Oracle number. The inserts below leave note out, so each row starts with the same
        // default, 'new'.
        session.ExecSQL(QStringLiteral("create table emp (id number(9) primary key, name varchar2(30), "
                                       "note varchar2(100) default 'new', salary number(10,2))"));
        // arg replaces each %1 at once: for i = 2 the values are 2, 'N2' and 2.5.
        for (int i = 1; i <= 10; ++i)
            session.ExecSQL(QStringLiteral("insert into emp (id, name, salary) values (%1, 'N%1', %1.5)").arg(i));
    }
};

// ---- fetching

struct TPagingCase {
    // Upper limit of rows brought by one fetch round trip.
    int fetchRows;
    // When set, Open itself fetches to the end instead of stopping after the first batch.
    bool fetchAll;
    int countAfterOpen;
    int fetchesAfterOpen;
    // Total for the whole result, with the fetches made by Open included.
    int fetchesForAll;
    // Whether Open already knows the end was reached, as it does when a batch comes back short.
    bool allAfterOpen;
};

// Paging is tested over the same ten rows of emp, so the expected counts in the cases depend on
// that number.
class OraPagingTest : public OraStandinTest, public ::testing::WithParamInterface<TPagingCase> {};

// Opens with a given batch size, checks what has arrived so far, then forces the rest with Last.
// RecordCount is the number of rows fetched up to now, not the size of the result, which is why it
// can grow from 3 to 10.
TEST_P(OraPagingTest, FetchesRowsPerRoundTripAndOnDemand)
{
    const TPagingCase& c = GetParam();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select id, name from emp order by id"));
    q.SetFetchRows(c.fetchRows);
    q.SetFetchAll(c.fetchAll);
    q.Open();
    EXPECT_EQ(q.RecordCount(), c.countAfterOpen);
    EXPECT_EQ(Count(QStringLiteral("fetch")), c.fetchesAfterOpen);
    EXPECT_EQ(q.IsFetchedAll(), c.allAfterOpen);
    // The last row cannot be known without reaching the end of the cursor, so Last fetches
    // whatever is outstanding.
    q.Last();
    EXPECT_EQ(q.RecordCount(), 10);
    EXPECT_TRUE(q.IsFetchedAll());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 10);
    EXPECT_EQ(Count(QStringLiteral("fetch")), c.fetchesForAll);
    EXPECT_EQ(q.SQLType(), 4);
}

// With FetchAll and batches of 4, Open makes three fetches, 4+4+2. With batches of 25 the first
// fetch brings 10 rows, fewer than asked for, so the end is known at once and Last adds no round
// trip.
INSTANTIATE_TEST_SUITE_P(Cases, OraPagingTest,
                         ::testing::Values(TPagingCase{3, false, 3, 1, 4, false},   // 3+3+3+1
                                           TPagingCase{5, false, 5, 1, 2, false},   // the second ends the cursor
                                           TPagingCase{4, true, 10, 3, 3, true},
                                           TPagingCase{25, false, 10, 1, 1, true}));

TEST_F(OraStandinTest, FieldsFollowTheColumnTypes)
{
    TOraQuery q;
    q.SetSession(&session);
    // The rowid and sysdate columns have no declared type in emp, so their field types come from
    // the describe alone.
    q.SetSQL(QStringLiteral("select t.rowid, t.id, t.name, t.salary, sysdate d from emp t where id = :id"));
    q.ParamByName(QStringLiteral("ID"))->SetAsInteger(2);
    q.Open();
    ASSERT_EQ(q.FieldCount(), 5);
    EXPECT_EQ(q.Fields()[0]->DataType(), db::ftOraRowId);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->DataType(), db::ftInteger);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME"))->DataType(), db::ftString);
    EXPECT_EQ(q.FieldByName(QStringLiteral("SALARY"))->DataType(), db::ftOraNumber);
    // The row with id 2 was inserted with salary 2.5; the text shows no padding to the column's
    // two decimals.
    EXPECT_EQ(q.FieldByName(QStringLiteral("SALARY"))->AsString(), QStringLiteral("2.5"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("D"))->DataType(), db::ftDateTime);
    EXPECT_EQ(q.RecordCount(), 1);
}

// A handler's rows read as the same rows of a table do: texts (ASCII, other letters, empty as
// null), whole and fractional numbers, a number given for a text column, nulls.
TEST_F(OraStandinTest, HandlerRowsReadAsATablesRows)
{
    session.ExecSQL(QStringLiteral("create table hrows (n number, s varchar2(20), k varchar2(20))"));
    // 1 << 40 is 1099511627776, too large for a 32-bit integer, and 42 is a number given for the
    // text column K.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("abc"), QStringLiteral("x")},
        {qlonglong(1) << 40, QString::fromUtf8("Grüße"), 42},
        {2.5, QString(""), QVariant()},
        {-5, QVariant(), QStringLiteral("a b  ")},
    };
    // Some values are null and an invalid QVariant carries no type, so the data type of each
    // parameter is set explicitly.
    for (const QVariantList& r : rows) {
        TOraSQL insert;
        insert.SetSession(&session);
        insert.SetSQL(QStringLiteral("insert into hrows values (:n, :s, :k)"));
        insert.ParamByName(QStringLiteral("N"))->SetValue(r[0]);
        insert.ParamByName(QStringLiteral("N"))->SetDataType(db::ftFloat);
        insert.ParamByName(QStringLiteral("S"))->SetDataType(db::ftString);
        insert.ParamByName(QStringLiteral("S"))->SetValue(r[1]);
        insert.ParamByName(QStringLiteral("K"))->SetDataType(db::ftString);
        // The table gets 42 as the text "42" while the handler below returns the raw number, and
        // both must read alike. A null is passed on as an invalid QVariant, since toString would
        // turn it into an empty string.
        insert.ParamByName(QStringLiteral("K"))->SetValue(r[2].isValid() ? QVariant(r[2].toString()) : QVariant());
        insert.Execute();
    }
    // The handler answers from the same list, so any difference found later comes from how its
    // rows are converted.
    server->On(QStringLiteral("select n, s, k from handler_rows"),
               TStandinAnswer::Query({{QStringLiteral("N"), QStringLiteral("NUMBER")},
                                      {QStringLiteral("S"), QStringLiteral("VARCHAR2(20)")},
                                      {QStringLiteral("K"), QStringLiteral("VARCHAR2(20)")}},
                                     rows));
    TOraQuery table, handler;
    for (TOraQuery* q : {&table, &handler}) q->SetSession(&session);
    table.SetSQL(QStringLiteral("select n, s, k from hrows"));
    handler.SetSQL(QStringLiteral("select n, s, k from handler_rows"));
    table.Open();
    handler.Open();
    // The loops below step through both datasets by the same indexes, so unequal counts have to
    // end the test here.
    ASSERT_EQ(handler.RecordCount(), table.RecordCount());
    ASSERT_EQ(handler.FieldCount(), table.FieldCount());
    for (int f = 0; f < table.FieldCount(); ++f) EXPECT_EQ(handler.Fields()[f]->DataType(), table.Fields()[f]->DataType()) << f;
    // Both datasets advance together; neither statement has an order by, so rows are paired in the
    // order they were inserted.
    for (; !table.Eof(); table.Next(), handler.Next()) {
        for (int f = 0; f < table.FieldCount(); ++f) {
            const QVariant a = table.Fields()[f]->Value(), b = handler.Fields()[f]->Value();
            // The type is compared on its own because QVariant equality may convert between
            // numeric types: an integer 1 equals a double 1.0.
            EXPECT_EQ(b.typeId(), a.typeId()) << table.RecNo() << ':' << f;
            EXPECT_EQ(b, a) << table.RecNo() << ':' << f << ' ' << a.toString().toStdString();
        }
    }
}

TEST_F(OraStandinTest, LargeValuesAreReadWhenAsked)
{
    session.ExecSQL(QStringLiteral("create table docs (id number(9), body clob)"));
    // 5003 characters, with a different ending so that a value cut short at the tail would not
    // compare equal.
    const QString text = QString(5000, u'x') + QStringLiteral("end");
    TOraSQL ins;
    ins.SetSession(&session);
    ins.SetSQL(QStringLiteral("insert into docs values (1, :b)"));
    ins.ParamByName(QStringLiteral("b"))->SetAsClob(text);
    ins.Execute();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select id, body from docs"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("BODY"))->DataType(), db::ftOraClob);
    EXPECT_EQ(q.FieldByName(QStringLiteral("BODY"))->AsString(), text);
}

TEST_F(OraStandinTest, TableComponentReadsAndWritesOneTable)
{
    TOraTable t;
    t.SetSession(&session);
    t.SetTableName(QStringLiteral("emp"));
    // Filter and order combine to rows 2 and 1, so the dataset opens on id 2 and that is the row
    // edited below.
    t.SetFilterSQL(QStringLiteral("id < 3"));
    t.SetOrderFields(QStringLiteral("id desc"));
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    // No key fields are set and the test asks for no ROWID; the table component has to identify
    // the row by itself.
    t.Edit();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("via table"));
    t.Post();
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 2")), QStringLiteral("via table"));
}

TEST_F(OraStandinTest, ExpiredPasswordIsChangedAtLogon)
{
    server->AddAccount(QStringLiteral("old"), QStringLiteral("pw1"));
    // ORA-28001, password expired: the logon is refused although the password is right.
    server->SetLogonError(QStringLiteral("old"), 28001);
    TOraSession s;
    s.SetUsername(QStringLiteral("old"));
    s.SetPassword(QStringLiteral("pw1"));
    s.SetServer(ServerString());
    try {
        s.Connect();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 28001);
    }
    // The session is not connected at this point. The change uses the old password still held in
    // the session, logs on and then keeps the new one.
    s.ChangePassword(QStringLiteral("pw2"));
    EXPECT_TRUE(s.Connected());
    EXPECT_EQ(s.Password(), QStringLiteral("pw2"));
    // Connecting afresh shows that the server took the new password and no longer reports it as
    // expired.
    s.Disconnect();
    EXPECT_NO_THROW(s.Connect());
}

TEST_F(OraStandinTest, PrepareDescribesWithoutRunning)
{
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select id, name from emp"));
    // Prepare fills the field definitions from the describe, so a caller can learn the columns
    // without the cost of running the query.
    q.Prepare();
    EXPECT_EQ(q.FieldDefs().Count(), 2);
    EXPECT_EQ(Count(QStringLiteral("execute")), 0);
    EXPECT_FALSE(q.Active());

    // An unknown column is found by the describe too: ORA-00904 comes from Prepare, still without
    // an execute.
    q.SetSQL(QStringLiteral("select id, nosuch from emp"));
    try {
        q.Prepare();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 904);
    }
    EXPECT_EQ(Count(QStringLiteral("execute")), 0);
}

TEST_F(OraStandinTest, ExecuteReportsKindAndRowsProcessed)
{
    struct TCase { const char* sql; int kind; qint64 rows; };
    // The cases run in order on the same table, each with the kind code and the row count
    // expected. The insert copies ids 1 and 2 to 101 and 102, hence 2 rows; the block reports 0.
    const TCase cases[] = {
        {"update emp set note = 'x' where id <= 3", 5, 3},
        {"delete from emp where id = 10", 9, 1},
        {"insert into emp (id) select id + 100 from emp where id < 3", 3, 2},
        {"begin null; end;", 34, 0},
    };
    TOraQuery q;
    q.SetSession(&session);
    for (const auto& c : cases) {
        q.SetSQL(QString::fromUtf8(c.sql));
        q.Execute();
        EXPECT_EQ(q.SQLType(), c.kind) << c.sql;
        EXPECT_EQ(q.RowsProcessed(), c.rows) << c.sql;
        // Execute on a statement that returns no rows leaves the dataset closed.
        EXPECT_FALSE(q.Active());
    }
}

TEST_F(OraStandinTest, ErrorsCarryTheOracleCode)
{
    struct TCase { const char* sql; int code; };
    // Id 1 is already in emp, so the second case breaks the primary key and gives ORA-00001.
    const TCase cases[] = {
        {"select * from nosuch", 942},
        {"insert into emp (id) values (1)", 1},
        {"select nosuch from emp", 904},
    };
    TOraSQL sql;
    sql.SetSession(&session);
    for (const auto& c : cases) {
        sql.SetSQL(QString::fromUtf8(c.sql));
        try {
            sql.Execute();
            ADD_FAILURE() << "no error: " << c.sql;
        } catch (const rtl::EOraError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.sql;
            // The code is padded with zeros to five digits, so 1 is expected as "ORA-00001:" and
            // 942 as "ORA-00942:".
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-%1:").arg(c.code, 5, 10, QChar(u'0'))))
                << e.what();
        }
    }
}

// ---- threads and transactions

TEST_F(OraStandinTest, BreakEndsABlockedQueryFromAnotherThread)
{
    // The latch has to be set before the worker starts, or the query could run through before it
    // is held.
    auto latch = server->BlockNextCall(QStringLiteral("from emp"));
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select * from emp"));
    // Written by the worker and read here after Join, which orders the two accesses.
    QString error;
    testsupport::TWorker worker([&] {
        try {
            q.Open();
        } catch (const rtl::EOraError& e) {
            error = e.Message();
        }
    });
    // Waits until the server holds the call, so that the break below meets a running execution.
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_TRUE(q.Executing());
    q.BreakExec();
    worker.Join();
    EXPECT_EQ(error, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_TRUE(latch->WasBroken());
    EXPECT_FALSE(q.Active());
    // The session remains usable after the break. This statement also contains "from emp" but is
    // not held, since the latch applied to one call.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from emp")), QStringLiteral("10"));
}

TEST_F(OraStandinTest, ChangesShowToOtherSessionsOnlyAfterCommit)
{
    TOraSession other;
    Connect(other);
    // The update opens a transaction that stays open until Commit; the session does not commit by
    // itself here.
    session.ExecSQL(QStringLiteral("update emp set name = 'changed' where id = 1"));
    EXPECT_TRUE(session.InTransaction());
    // A new query for each look, so the name is read from the server and not from rows fetched
    // earlier.
    auto nameSeenBy = [](TOraSession& s) {
        TOraQuery q;
        q.SetSession(&s);
        q.SetSQL(QStringLiteral("select name from emp where id = 1"));
        q.Open();
        return q.Fields()[0]->AsString();
    };
    // The other session still reads the committed N1, while the writing session sees its own
    // change.
    EXPECT_EQ(nameSeenBy(other), QStringLiteral("N1"));
    EXPECT_EQ(nameSeenBy(session), QStringLiteral("changed"));
    session.Commit();
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(nameSeenBy(other), QStringLiteral("changed"));
}

// ---- parameters

TEST_F(OraStandinTest, OutputParametersOfAPlsqlBlock)
{
    // N is the length of the bound text, so "abcd" gives 4 and shows that the input arrived as
    // well as the output. C is returned as a cursor over three rows.
    server->On(QStringLiteral("begin :n := f(:s); :c := 1; end;"), [](const TStandinCall& call) {
        auto rows = std::make_shared<TStandinAnswer>(
            TStandinAnswer::Query({{QStringLiteral("X"), QStringLiteral("NUMBER")}}, {{1}, {2}, {3}}));
        TStandinAnswer a = TStandinAnswer::Done(0, {{QStringLiteral("N"), call.Bind(QStringLiteral("s")).toString().size()}});
        a.OutCursors[QStringLiteral("C")] = rows;
        return a;
    });
    TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("begin :n := f(:s); :c := 1; end;"));
    sql.ParamByName(QStringLiteral("s"))->SetAsString(QStringLiteral("abcd"));
    sql.ParamByName(QStringLiteral("s"))->SetParamType(db::ptInput);
    sql.ParamByName(QStringLiteral("n"))->SetDataType(db::ftInteger);
    // A cursor has no input value to take a type from, so both its type and its direction are
    // declared.
    sql.ParamByName(QStringLiteral("c"))->SetDataType(db::ftCursor);
    sql.ParamByName(QStringLiteral("c"))->SetParamType(db::ptOutput);
    sql.Execute();
    EXPECT_EQ(sql.SQLType(), 34);
    EXPECT_EQ(sql.ParamByName(QStringLiteral("N"))->AsInteger(), 4);

    TOraQuery cursor;
    cursor.SetSession(&session);
    // The query has no SQL of its own; it opens on the cursor the block returned and fetches from
    // it in the usual way.
    cursor.SetCursor(sql.ParamByName(QStringLiteral("c"))->AsCursor());
    cursor.Open();
    cursor.Last();
    EXPECT_EQ(cursor.RecordCount(), 3);
    EXPECT_EQ(cursor.Fields()[0]->AsInteger(), 3);
}

TEST_F(OraStandinTest, ArrayDmlInsertsAllItemsInOneCall)
{
    TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("insert into emp (id, name) values (:id, :name)"));
    // The array length is set before the items are filled. The ids are bound as text and converted
    // for the number column.
    for (const char* p : {"id", "name"}) {
        sql.ParamByName(QString::fromLatin1(p))->SetDataType(db::ftString);
        sql.ParamByName(QString::fromLatin1(p))->SetLength(3);
    }
    // Items are numbered from 1, giving ids 21 to 23 with names A1 to A3.
    for (int i = 1; i <= 3; ++i) {
        sql.ParamByName(QStringLiteral("id"))->SetItemAsString(i, QString::number(20 + i));
        sql.ParamByName(QStringLiteral("name"))->SetItemAsString(i, QStringLiteral("A%1").arg(i));
    }
    // The argument is the number of array items to run, and RowsProcessed is the total over them.
    sql.Execute(3);
    EXPECT_EQ(sql.RowsProcessed(), 3);
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 23")), QStringLiteral("A3"));
}

TEST_F(OraStandinTest, StoredProcedureParametersComeFromTheDictionary)
{
    // The component looks up its arguments by upper-case names: "pkg.calc" is split into package
    // PKG and procedure CALC. The unnamed argument at position 0 is the function's return value
    // and becomes the parameter RESULT.
    server->OnMatch(QStringLiteral("from sys\\.all_arguments"), [](const TStandinCall& call) {
        EXPECT_EQ(call.Bind(QStringLiteral("N")).toString(), QStringLiteral("CALC"));
        EXPECT_EQ(call.Bind(QStringLiteral("A")).toString(), QStringLiteral("PKG"));
        return TStandinAnswer::Query(
            {{QStringLiteral("ARGUMENT_NAME")}, {QStringLiteral("POSITION"), QStringLiteral("NUMBER")},
             {QStringLiteral("IN_OUT")}, {QStringLiteral("DATA_TYPE")}, {QStringLiteral("DATA_LENGTH"), QStringLiteral("NUMBER")},
             {QStringLiteral("OVERLOAD"), QStringLiteral("NUMBER")}},
            {{QVariant(), 0, QStringLiteral("OUT"), QStringLiteral("NUMBER"), 22, 0},
             {QStringLiteral("A"), 1, QStringLiteral("IN"), QStringLiteral("NUMBER"), 22, 0},
             {QStringLiteral("MSG"), 2, QStringLiteral("OUT"), QStringLiteral("VARCHAR2"), 0, 0}});
    });
    // The handler matches the exact call text, so this also fixes its form: arguments by name,
    // with the result assigned first.
    server->On(QStringLiteral("begin :RESULT := pkg.calc(A => :A, MSG => :MSG); end;"), [](const TStandinCall& call) {
        return TStandinAnswer::Done(0, {{QStringLiteral("RESULT"), call.Bind(QStringLiteral("A")).toInt() * 2},
                                        {QStringLiteral("MSG"), QStringLiteral("done")}});
    });
    TOraStoredProc proc;
    proc.SetSession(&session);
    proc.SetStoredProcName(QStringLiteral("pkg.calc"));
    // Reads the dictionary and creates the parameters, which must exist before A can be given a
    // value.
    proc.PrepareSQL();
    ASSERT_EQ(proc.ParamCount(), 3);
    EXPECT_EQ(proc.ParamByName(QStringLiteral("RESULT"))->ParamType(), db::ptResult);
    proc.ParamByName(QStringLiteral("A"))->SetAsInteger(21);
    // The handler doubles A, so 21 comes back as 42 in RESULT.
    proc.ExecProc();
    EXPECT_EQ(proc.ParamByName(QStringLiteral("RESULT"))->AsInteger(), 42);
    EXPECT_EQ(proc.ParamByName(QStringLiteral("MSG"))->AsString(), QStringLiteral("done"));
}

// ---- writing rows back

TEST_F(OraStandinTest, EditedRowsAreWrittenBackByRowidAndReadAgain)
{
    TOraQuery q;
    q.SetSession(&session);
    // Ordering by id puts id 1 first, the row that is edited here and deleted at the end. The
    // rowid in the select list is what lets the dataset write back.
    q.SetSQL(QStringLiteral("select t.rowid, t.id, t.name, t.note, t.salary * 2 as double_salary from emp t order by id"));
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("edited"));
    // No column of emp: read-only, never written.
    EXPECT_FALSE(q.FieldByName(QStringLiteral("DOUBLE_SALARY"))->CanModify());
    EXPECT_THROW(q.FieldByName(QStringLiteral("DOUBLE_SALARY"))->SetAsInteger(0), db::EDatabaseError);
    q.Post();
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 1")), QStringLiteral("edited"));
    const QStringList sent = server->Statements();
    // Stops the test if no update was sent, since first() on an empty list is not allowed.
    ASSERT_FALSE(sent.filter(QStringLiteral("update emp set")).isEmpty());
    EXPECT_FALSE(sent.filter(QStringLiteral("update emp set")).first().contains(QStringLiteral("DOUBLE_SALARY")));

    // An appended row has no ROWID until it is posted; the insert has to bring one back for the
    // row to be read again and edited later.
    q.Append();
    q.FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("added"));
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("new"));   // the default, read again
    // The ROWID the insert returned, as Oracle writes it.
    EXPECT_EQ(q.FieldByName(QStringLiteral("ROWID"))->AsString(), Scalar(QStringLiteral("select rowid from emp where id = 50")));
    // An extended ROWID is 18 characters from the base 64 alphabet.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]{18}$")).match(q.FieldByName(QStringLiteral("ROWID"))->AsString()).hasMatch());
    // Edits the row just added, without reopening the query, so this works only if the ROWID kept
    // from the insert is the right one.
    q.Edit();
    q.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("second edit"));
    q.Post();
    EXPECT_EQ(Scalar(QStringLiteral("select note from emp where id = 50")), QStringLiteral("second edit"));

    // Back to id 1; the delete goes to the server at once and needs no Post.
    q.First();
    q.Delete();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from emp where id = 1")), QStringLiteral("0"));
    EXPECT_TRUE(session.InTransaction());   // the dataset's AutoCommit waits for the session's
}

TEST_F(OraStandinTest, WithoutRowidKeyFieldsIdentifyTheRow)
{
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select id, name, note from emp order by id"));
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    // With neither a ROWID nor key fields the row cannot be told from others, so Post refuses to
    // write.
    EXPECT_THROW(q.Post(), db::EDatabaseError);
    EXPECT_EQ(q.State(), db::dsEdit);   // the user's edit stays

    q.Cancel();
    // A key that is not unique: the value 'new' identifies ten rows, and the error names that
    // number.
    q.SetKeyFields(QStringLiteral("NOTE"));   // the same in every row
    q.Edit();
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    try {
        q.Post();
        ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("match 10 rows"))) << e.what();
    }
    // Scalar would see uncommitted changes of this session, so 0 means that none of the ten rows
    // kept the edit.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from emp where name = 'x'")), QStringLiteral("0"));

    // The refused edit is still pending and has to be cancelled before the key is changed and a
    // new edit begun.
    q.Cancel();
    q.SetKeyFields(QStringLiteral("ID"));
    q.Edit();
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("by key"));
    q.Post();
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 1")), QStringLiteral("by key"));
}

TEST_F(OraStandinTest, ARowDeletedMeanwhileIsReportedNotSilentlyLost)
{
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select t.rowid, t.* from emp t where id = 3"));
    q.Open();
    // The row disappears after it was fetched, so the dataset still shows it and the update finds
    // nothing under its ROWID.
    session.ExecSQL(QStringLiteral("delete from emp where id = 3"));
    q.Edit();
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("lost?"));
    EXPECT_THROW(q.Post(), db::EDatabaseError);
    // The dataset stays in edit state, so the text typed by the user is not thrown away with the
    // error.
    EXPECT_EQ(q.State(), db::dsEdit);
}

// ---- scripts

struct TScriptCase {
    // What the error handler answers for the failing statement.
    TErrorAction action;
    bool raises;
    int rowsAfter;   // rows of emp with id > 100
    // Counts statements that succeeded; the failing one raises no AfterExecute.
    int afterEvents;
};

// Each case runs the same script on a freshly filled emp, so the ids above 100 come from the
// script alone.
class OraScriptTest : public OraStandinTest, public ::testing::WithParamInterface<TScriptCase> {};

// The script has three statements and the second always fails, so the action chosen decides
// whether the third runs and whether Execute raises.
TEST_P(OraScriptTest, ErrorEventDecidesHowTheScriptGoesOn)
{
    TOraScript script;
    script.SetSession(&session);
    // The block contains semicolons of its own and is ended by the line with the slash, so it must
    // be sent as one statement.
    script.SetSQL(QStringLiteral("insert into emp (id) values (101);\n"
                                 "insert into nosuch values (1);\n"
                                 "begin\n  insert into emp (id) values (102);\nend;\n/\n"));
    QStringList failed;
    int afterEvents = 0;
    script.AfterExecute = [&](TOraScript*, const QString&) { ++afterEvents; };
    script.OnError = [&](TOraScript* s, const rtl::Exception& e, const QString& sql, TErrorAction& action) {
        // StartLine counts from 0: the failing statement is on the second line and is reported as
        // 1. Nine characters of the message are just enough for "ORA-00942".
        failed << sql << QString::number(s->StartLine()) << e.Message().left(9);
        action = GetParam().action;
    };
    bool raised = false;
    try {
        script.Execute();
    } catch (const rtl::EOraError&) {
        raised = true;
    }
    EXPECT_EQ(raised, GetParam().raises);
    EXPECT_EQ(failed, QStringList({QStringLiteral("insert into nosuch values (1)"), QStringLiteral("1"),
                                   QStringLiteral("ORA-00942")}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from emp where id > 100")), QString::number(GetParam().rowsAfter));
    EXPECT_EQ(afterEvents, GetParam().afterEvents);
}

// Fail and abort both stop after 101 is inserted, leaving one row and one event, but only fail
// passes the error on to the caller. Continue goes on to the block, which adds 102 and a second
// event.
INSTANTIATE_TEST_SUITE_P(Cases, OraScriptTest,
                         ::testing::Values(TScriptCase{eaFail, true, 1, 1},
                                           TScriptCase{eaAbort, false, 1, 1},
                                           TScriptCase{eaContinue, false, 2, 2}));

TEST_F(OraStandinTest, ScriptLoadsFromAFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.sql"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as raw bytes with a Windows line ending, which must not end up in the statement.
    f.write("update emp set note = 'from file' where id = 1;\r\n");
    // Closing flushes the text to disk before the script reads the file by name.
    f.close();
    TOraScript script;
    script.SetSession(&session);
    script.LoadFromFile(file);
    script.Execute();
    EXPECT_EQ(Scalar(QStringLiteral("select note from emp where id = 1")), QStringLiteral("from file"));
    // A file that does not exist raises an exception instead of loading an empty script.
    EXPECT_THROW(script.LoadFromFile(dir.filePath(QStringLiteral("none.sql"))), rtl::Exception);
}

} // namespace
