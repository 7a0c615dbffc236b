#include <QBuffer>
#include <QUuid>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

#include "core/DBGridEhExportAsSQL.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "support/ScriptedUI.h"

namespace {

// A grid over EMP (EMPNO, ENAME, SAL) with the two rows of the worked examples.
class SqlExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("EMPNO"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("ENAME"), db::ftString, 10);
        Table.FieldDefs().Add(QStringLiteral("SAL"), db::ftOraNumber);
        Table.CreateDataSet();
        Table.AppendRecord({7369, QStringLiteral("SMITH"), QStringLiteral("800")});
        Table.AppendRecord({7499, QStringLiteral("ALLEN"), QStringLiteral("1600")});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<grid::TDBGridEh>();
        Grid->SetDataSource(&Source);
    }

    template <class T>
    QString Export(TigExportType kind, const QString& terminator = QStringLiteral(";"), bool all = true,
                   std::function<void(T&)> setup = {})
    {
        T e(Grid.get());
        e.ExportType = kind;
        e.TableName = QStringLiteral("EMP");
        e.Terminator = terminator;
        e.AddFinalCommit = false;
        if (igExportTypeWhereNeedKey(kind)) e.KeyColumns = QStringList{QStringLiteral("EMPNO")};
        if (setup) setup(e);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        e.ExportToStream(&buffer, all);
        return QString::fromUtf8(buffer.data());
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<grid::TDBGridEh> Grid;
};

} // namespace

TEST_F(SqlExportTest, WorkedExamplesOfUpdateMergeInsertAllAndInsertSelect)
{
    const QString update = Export<TDBGridEhExportAsSQL_Update>(etSQL_UpdateIg);
    EXPECT_TRUE(update.startsWith(QStringLiteral("update EMP\r\nset\r\n  ENAME = 'SMITH',\r\n  SAL   = 800\r\n"
                                                 "where\r\n  EMPNO = 7369;\r\n\r\nupdate EMP\r\n")))
        << update.toStdString();
    const QString merge = Export<TDBGridEhExportAsSQL_Merge>(etSQL_MergeIg);
    EXPECT_TRUE(merge.startsWith(QStringLiteral(
        "merge into EMP t using dual on (t.EMPNO = 7369)\r\n  when not matched then\r\n"
        "    insert (EMPNO, ENAME, SAL)\r\n    values (7369, 'SMITH', 800)\r\n  when matched then\r\n"
        "    update set\r\n      ENAME = 'SMITH',\r\n      SAL   = 800;\r\n\r\nmerge")))
        << merge.toStdString();
    EXPECT_EQ(Export<TDBGridEhExportAsSQL_InsertAll>(etSQL_InsertAllIg),
              QStringLiteral("insert all\r\ninto EMP (EMPNO, ENAME, SAL)\r\nvalues (7369, 'SMITH', 800)\r\n"
                             "into EMP (EMPNO, ENAME, SAL)\r\nvalues (7499, 'ALLEN', 1600)\r\n"
                             "select * from dual;\r\n\r\n"));
    EXPECT_EQ(Export<TDBGridEhExportAsSQL_InsertAsSelect>(etSQL_InsertAsSelectIg, QStringLiteral("\r\n/")),
              QStringLiteral("insert into EMP (EMPNO, ENAME, SAL)\r\n"
                             "select 7369 as EMPNO, 'SMITH' as ENAME, 800 as SAL from dual\r\nunion all\r\n"
                             "select 7499, 'ALLEN', 1600 from dual\r\n/\r\n\r\n"));
    // Merge (insert only) never updates; a row of nothing but keys gets no UPDATE.
    EXPECT_FALSE(Export<TDBGridEhExportAsSQL_Merge>(etSQL_MergeInsertIg).contains(QStringLiteral("when matched")));
    Grid->FindFieldColumn(QStringLiteral("ENAME"))->SetVisible(false);
    Grid->FindFieldColumn(QStringLiteral("SAL"))->SetVisible(false);
    EXPECT_EQ(Export<TDBGridEhExportAsSQL_Update>(etSQL_UpdateIg), QString());
}

TEST_F(SqlExportTest, DeleteThenInsertWritesItsDeletesFirstInBlocksOfAThousandKeys)
{
    const QString s = Export<TDBGridEhExportAsSQL>(etSQL_InsertDeleteIg, QStringLiteral(";"), true,
                                                   [](TDBGridEhExportAsSQL& e) {
                                                       e.SetDefineOff = true;
                                                       e.KeyColumns = {QStringLiteral("EMPNO"), QStringLiteral("ENAME")};
                                                   });
    EXPECT_TRUE(s.startsWith(QStringLiteral("set define off\r\n\r\ndelete from EMP\r\nwhere (EMPNO, ENAME) in "
                                            "((7369, 'SMITH'), (7499, 'ALLEN'));\r\n\r\ninsert into EMP")))
        << s.toStdString();
    for (int i = 0; i < 2500; ++i) Table.AppendRecord({i, QStringLiteral("X"), QStringLiteral("1")});
    const QString many = Export<TDBGridEhExportAsSQL>(etSQL_InsertDeleteIg, QStringLiteral(";"), true,
                                                      [](TDBGridEhExportAsSQL& e) { e.CommitEveryRows = 1000; });
    EXPECT_EQ(many.count(QStringLiteral("delete from EMP")), 3);
    EXPECT_EQ(many.count(QStringLiteral("\r\ncommit;")), 2);
    EXPECT_LT(many.indexOf(QStringLiteral("delete")), many.indexOf(QStringLiteral("insert")));
    EXPECT_GT(many.lastIndexOf(QStringLiteral("delete")), 0);
    EXPECT_LT(many.lastIndexOf(QStringLiteral("delete")), many.indexOf(QStringLiteral("insert")));
    // No intermediate commits for an interval of 0.
    EXPECT_EQ(Export<TDBGridEhExportAsSQL>(etSQL_InsertIg, QStringLiteral(";"), true,
                                           [](TDBGridEhExportAsSQL& e) { e.CommitEveryRows = 0; })
                  .count(QStringLiteral("commit")),
              0);
}

TEST_F(SqlExportTest, MissingKeysWriteNothingAndNullKeysAreIsNull)
{
    testsupport::TScriptedUI ui;
    QString out;
    EXPECT_THROW(out = Export<TDBGridEhExportAsSQL_Update>(etSQL_UpdateIg, QStringLiteral(";"), true,
                                                           [](TDBGridEhExportAsSQL& e) { e.KeyColumns.clear(); }),
                 rtl::EAbort);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Key or unique columns not found")});
    Table.AppendRecord({QVariant(), QStringLiteral("NOKEY"), QVariant()});
    const QString u = Export<TDBGridEhExportAsSQL_Update>(etSQL_UpdateIg);
    EXPECT_TRUE(u.contains(QStringLiteral("  SAL   = Null\r\nwhere\r\n  EMPNO is null;"))) << u.toStdString();
    const QString m = Export<TDBGridEhExportAsSQL_Merge>(etSQL_MergeIg);
    EXPECT_TRUE(m.contains(QStringLiteral("on (t.EMPNO is null)")));
}

TEST_F(SqlExportTest, UnicodeIsUtf16AndRowidAndLobColumnsAreLeftOut)
{
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("ROWID"), db::ftString, 18);
    t.FieldDefs().Add(QStringLiteral("Name x"), db::ftWideString, 10);
    t.FieldDefs().Add(QStringLiteral("DOC"), db::ftOraClob);
    t.CreateDataSet();
    t.AppendRecord({QStringLiteral("AAA"), QString::fromUtf8("é"), QStringLiteral("clob")});
    db::TDataSource s;
    s.SetDataSet(&t);
    grid::TDBGridEh g;
    g.SetDataSource(&s);
    TDBGridEhExportAsSQL e(&g);
    e.TableName = QStringLiteral("T");
    e.Terminator = QStringLiteral(";");
    e.AddFinalCommit = true;
    e.bUnicode = true;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    e.ExportToStream(&b, true);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.data().constData()), b.size() / 2);
    EXPECT_EQ(text, QString::fromUtf8("insert into T (\"Name x\")\r\nvalues ('é');\r\n\r\nCommit;\r\n"));
}

TEST(SqlLiterals, FromTheValueForEveryKindOfField)
{
    db::TMemTableEh t;
    const struct { db::TFieldType Type; QVariant Value; const char* Literal; bool Fixed = true; } cases[] = {
        {db::ftString, QVariant(), "Null"},
        {db::ftString, QStringLiteral(""), "Null"},
        {db::ftString, QStringLiteral("O'Neil\nx"), "'O''Neil'||chr(10)||'x'"},
        {db::ftString, QStringLiteral("a\r\nb\rc&<d\x01"), "'a'||chr(13)||chr(10)||'b'||chr(13)||'c&<d'||chr(1)||''"},
        {db::ftInteger, 42, "42"},
        {db::ftLargeint, qlonglong(-9007199254740993LL), "-9007199254740993"},
        {db::ftOraNumber, QStringLiteral("12345678901234567890123456789012345678"), "12345678901234567890123456789012345678"},
        {db::ftOraNumber, QStringLiteral("-0.000001"), "-0.000001"},
        {db::ftFloat, 0.1, "0.1"},
        {db::ftBoolean, true, "1"},
        {db::ftDateTime, QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 3, 31))),
         "to_date('31-03-2024', 'dd-mm-yyyy')"},
        {db::ftDateTime, QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 30, 5)),
         "to_date('31-03-2024 02:30:05', 'dd-mm-yyyy hh24:mi:ss')"},
        {db::ftDateTime, QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 30, 5)),
         "to_date('2024.03.31 02:30:05', 'YYYY.MM.DD HH24:MI:SS')", false},
        {db::ftDateTime, QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 3, 31))),
         "to_date('2024.03.31', 'YYYY.MM.DD')", false},
        {db::ftTimeStamp, QVariant::fromValue(db::TCalendarValue::FromTimestamp(QDate(2024, 1, 2), 3, 4, 5, 123456789)),
         "to_timestamp('02-01-2024 03:04:05.123456789', 'dd-mm-yyyy hh24:mi:ss.ff9')"},
        {db::ftOraTimeStampTZ,
         QVariant::fromValue(db::TCalendarValue::FromTimestamp(QDate(2024, 1, 2), 3, 4, 5, 500000000, 6,
                                                               db::TCalendarValue::ckTimestampTz).WithOffset(-150)),
         "to_timestamp_tz('02-01-2024 03:04:05.500000000 -02:30', 'dd-mm-yyyy hh24:mi:ss.ff9 tzh:tzm')"},
        {db::ftOraIntervalDS, QStringLiteral("+01 02:03:04.500000"), "to_dsinterval('+01 02:03:04.500000')"},
        {db::ftOraIntervalYM, QStringLiteral("-01-02"), "to_yminterval('-01-02')"},
        {db::ftOraBlob, QByteArray("x"), ""},
    };
    int i = 0;
    for (const auto& c : cases) t.FieldDefs().Add(QStringLiteral("F%1").arg(i++), c.Type);
    t.CreateDataSet();
    TExportDateFormats fixed;
    TExportDateFormats selected;
    selected.Fixed = false;
    selected.DateDisplayFormat = QStringLiteral("yyyy.mm.dd");
    selected.TimeDisplayFormat = QStringLiteral("hh:nn:ss");
    selected.DateMask = QStringLiteral("YYYY.MM.DD");
    selected.TimeMask = QStringLiteral("HH24:MI:SS");
    i = 0;
    for (const auto& c : cases) {
        db::TField* f = t.Fields()[i++];
        EXPECT_EQ(GetValueFromFieldIg(QString(), c.Value, c.Fixed ? fixed : selected, f), QString::fromUtf8(c.Literal))
            << i;
    }
    // A display format that drops the seconds does not serve: the fixed masks do.
    selected.TimeDisplayFormat = QStringLiteral("hh:nn");
    EXPECT_EQ(GetValueFromFieldIg(QString(), cases[11].Value, selected, t.Fields()[11]),
              QStringLiteral("to_date('31-03-2024 02:30:05', 'dd-mm-yyyy hh24:mi:ss')"));
    // A text as raw bytes.
    EXPECT_EQ(GetValueFromFieldIg(QString(), QStringLiteral("0AFF"), fixed, t.Fields()[2], db::ftInteger),
              QStringLiteral("hextoraw('0AFF')"));
    EXPECT_EQ(GetIgExportTypeExtension(etSQL_MergeInsertIg), QStringLiteral("sql"));
    EXPECT_EQ(GetIgExportTypeExtension(etDBFIg), QStringLiteral("dbf"));
    EXPECT_EQ(GetIgExportTypeExtension(etUnknownIg), QString());
}

namespace {

// A grid over a table with a mixed-case key "Id", two of its rows without a key.
class SqlExportKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("Id"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("Name"), db::ftString, 10);
        Table.CreateDataSet();
        Table.AppendRecord({1, QStringLiteral("a")});
        Table.AppendRecord({QVariant(), QStringLiteral("b")});
        Table.AppendRecord({QVariant(), QStringLiteral("b")});
        Table.AppendRecord({2, QStringLiteral("d")});
        Table.AppendRecord({QVariant(), QStringLiteral("e")});
        Source.SetDataSet(&Table);
        Grid.SetDataSource(&Source);
    }
    template <class T>
    QString Export(TigExportType kind, const QStringList& keys)
    {
        T e(&Grid);
        e.ExportType = kind;
        e.TableName = QStringLiteral("T");
        e.Terminator = QStringLiteral(";");
        e.AddFinalCommit = false;
        e.KeyColumns = keys;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        e.ExportToStream(&buffer, true);
        return QString::fromUtf8(buffer.data());
    }
    db::TMemTableEh Table;
    db::TDataSource Source;
    grid::TDBGridEh Grid;
};

} // namespace

TEST_F(SqlExportKeysTest, DeleteQuotesKeyNamesAsEveryStatementAndDeletesNullKeysByIsNull)
{
    const struct { QStringList Keys; const char* Deletes; } cases[] = {
        {{QStringLiteral("Id")},
         "delete from T\r\nwhere \"Id\" in (1, 2);\r\n\r\n"
         "delete from T\r\nwhere \"Id\" is null;\r\n\r\n"
         "insert into T (\"Id\", \"Name\")\r\nvalues (1, 'a');"},
        {{QStringLiteral("\"Id\"")},
         "delete from T\r\nwhere \"Id\" in (1, 2);\r\n\r\n"
         "delete from T\r\nwhere \"Id\" is null;\r\n\r\n"
         "insert into T"},
        {{QStringLiteral("Id"), QStringLiteral("Name")},
         "delete from T\r\nwhere (\"Id\", \"Name\") in ((1, 'a'), (2, 'd'));\r\n\r\n"
         "delete from T\r\nwhere \"Id\" is null and \"Name\" = 'b';\r\n\r\n"
         "delete from T\r\nwhere \"Id\" is null and \"Name\" = 'e';\r\n\r\n"
         "insert into T"},
    };
    for (const auto& c : cases) {
        const QString s = Export<TDBGridEhExportAsSQL>(etSQL_InsertDeleteIg, c.Keys);
        EXPECT_TRUE(s.startsWith(QString::fromUtf8(c.Deletes))) << s.toStdString();
        EXPECT_EQ(s.count(QStringLiteral("insert into")), 5);
    }
    // Every statement of every kind names the key the same way: never bare.
    const QRegularExpression bare(QStringLiteral("(?<![\"\\w])Id\\b"));
    const std::pair<TigExportType, QString> kinds[] = {
        {etSQL_InsertIg, Export<TDBGridEhExportAsSQL>(etSQL_InsertIg, {QStringLiteral("Id")})},
        {etSQL_InsertDeleteIg, Export<TDBGridEhExportAsSQL>(etSQL_InsertDeleteIg, {QStringLiteral("Id")})},
        {etSQL_InsertAllIg, Export<TDBGridEhExportAsSQL_InsertAll>(etSQL_InsertAllIg, {QStringLiteral("Id")})},
        {etSQL_InsertAsSelectIg, Export<TDBGridEhExportAsSQL_InsertAsSelect>(etSQL_InsertAsSelectIg, {QStringLiteral("Id")})},
        {etSQL_UpdateIg, Export<TDBGridEhExportAsSQL_Update>(etSQL_UpdateIg, {QStringLiteral("Id")})},
        {etSQL_MergeIg, Export<TDBGridEhExportAsSQL_Merge>(etSQL_MergeIg, {QStringLiteral("Id")})},
        {etSQL_MergeInsertIg, Export<TDBGridEhExportAsSQL_Merge>(etSQL_MergeInsertIg, {QStringLiteral("Id")})},
    };
    for (const auto& [kind, script] : kinds) {
        EXPECT_TRUE(script.contains(QStringLiteral("\"Id\""))) << int(kind) << script.toStdString();
        EXPECT_FALSE(script.contains(bare)) << int(kind) << script.toStdString();
        EXPECT_FALSE(script.contains(QStringLiteral("in (1, Null"))) << int(kind);
    }
}

namespace {

template <class T>
QString ExportedScript(grid::TDBGridEh& g, TigExportType kind)
{
    T e(&g);
    e.ExportType = kind;
    e.TableName = QStringLiteral("\"Emp\"");
    e.Terminator = QStringLiteral(";");
    e.AddFinalCommit = false;
    e.KeyColumns = QStringList{QStringLiteral("\"Id\"")};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    e.ExportToStream(&buffer, true);
    return QString::fromUtf8(buffer.data());
}

} // namespace

// The scripts run back on the stand-in, which finds a quoted name only as it is spelled: a
// column named "Id" is written "Id" in every statement, an upper-case one plain.
TEST(SqlExportRoundTrip, EveryKindOfScriptRunsOnATableWithMixedCaseNames)
{
    db::TMemTableEh t;
    t.FieldDefs().Add(QStringLiteral("Id"), db::ftInteger);
    t.FieldDefs().Add(QStringLiteral("ENAME"), db::ftString, 10);
    t.FieldDefs().Add(QStringLiteral("Sal x"), db::ftOraNumber);
    t.CreateDataSet();
    t.AppendRecord({1, QStringLiteral("SMITH"), QStringLiteral("800")});
    t.AppendRecord({2, QStringLiteral("ALLEN"), QStringLiteral("1600")});
    t.First();
    db::TDataSource source;
    source.SetDataSet(&t);
    grid::TDBGridEh g;
    g.SetDataSource(&source);

    const QString name = QStringLiteral("x") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    auto server = dac::standin::TStandinServer::Create(name);
    const QString connect = QStringLiteral("standin:") + name;
    {
        auto conn = dac::OraDriverFor(connect)->Attach(connect);
        dac::TOraLogon logon;
        logon.UserName = QStringLiteral("scott");
        logon.Password = QStringLiteral("tiger");
        conn->BeginSession(logon);
        auto run = [&](const QString& sql) {
            auto st = conn->Prepare(sql);
            dac::TOraBinds none;
            st->Execute(none);
        };
        auto count = [&](const QString& sql) {
            auto st = conn->Prepare(sql);
            dac::TOraBinds none;
            st->Execute(none);
            std::vector<dac::TOraRow> rows;
            st->Fetch(1, rows);
            return rows.empty() ? -1 : rows[0][0].toInt();
        };
        run(QStringLiteral("create table \"Emp\" (\"Id\" number primary key, ename varchar2(10), \"Sal x\" number)"));
        const std::pair<TigExportType, QString> scripts[] = {
            {etSQL_InsertIg, ExportedScript<TDBGridEhExportAsSQL>(g, etSQL_InsertIg)},
            {etSQL_UpdateIg, ExportedScript<TDBGridEhExportAsSQL_Update>(g, etSQL_UpdateIg)},
            {etSQL_MergeIg, ExportedScript<TDBGridEhExportAsSQL_Merge>(g, etSQL_MergeIg)},
            {etSQL_MergeInsertIg, ExportedScript<TDBGridEhExportAsSQL_Merge>(g, etSQL_MergeInsertIg)},
            {etSQL_InsertDeleteIg, ExportedScript<TDBGridEhExportAsSQL>(g, etSQL_InsertDeleteIg)},
            {etSQL_InsertAllIg, ExportedScript<TDBGridEhExportAsSQL_InsertAll>(g, etSQL_InsertAllIg)},
            {etSQL_InsertAsSelectIg, ExportedScript<TDBGridEhExportAsSQL_InsertAsSelect>(g, etSQL_InsertAsSelectIg)},
        };
        for (const auto& [kind, script] : scripts) {
            // The insert-only forms find the table empty; the others find the rows or put them back.
            if (kind == etSQL_InsertAllIg || kind == etSQL_InsertAsSelectIg) run(QStringLiteral("delete from \"Emp\""));
            EXPECT_TRUE(script.contains(QStringLiteral("\"Id\""))) << script.toStdString();
            for (QString statement : script.split(QStringLiteral(";\r\n\r\n"), Qt::SkipEmptyParts)) {
                statement = statement.trimmed();
                if (statement.endsWith(u';')) statement.chop(1);
                if (statement.isEmpty()) continue;
                try {
                    run(statement);
                } catch (const rtl::EOraError& err) {
                    ADD_FAILURE() << statement.toStdString() << "\n" << err.Message().toStdString();
                }
            }
            EXPECT_EQ(count(QStringLiteral("select count(*) from \"Emp\" where \"Sal x\" in (800, 1600) and ename in ('SMITH', 'ALLEN')")), 2)
                << int(kind) << "\n" << script.toStdString();
        }
    }
    dac::standin::TStandinServer::Destroy(name);
}
