// Each SQL export kind run back through the layer's script runner on a stand-in table, and the
// DBF table of the same rows read back by the tests' own reader.

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../platform/dac/OraStandinSessionFixture.h"
#include "DbfTestReader.h"
#include "core/DBGridEhExportAsDBF.h"
#include "core/DBGridEhExportAsSQL.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraScript.h"
#include "platform/data/CalendarValue.h"
#include "platform/grid/DBGridEh.h"
#include "support/ScriptedUI.h"

namespace {

class ExportRoundTrip : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        for (const char* sql : {
                 "create table T (ID number(10) primary key, NAME varchar2(40), AMT number(14,4), D date, "
                 "TS timestamp(6), N2 number(38))",
                 "create unique index T_NAME_D on T (NAME, D)",
                 "insert into T values (1, 'O''Neil', 12.5, to_date('2024-03-31 02:30:05', 'yyyy-mm-dd hh24:mi:ss'), "
                 "to_timestamp('2024-01-02 03:04:05.123456', 'yyyy-mm-dd hh24:mi:ss.ff6'), "
                 "12345678901234567890123456789012345678)",
                 "insert into T values (2, 'two' || chr(13) || chr(10) || 'lines & <x>', -0.0001, "
                 "to_date('2024-03-31', 'yyyy-mm-dd'), null, null)",
                 "insert into T (ID) values (3)",
             })
            Query(QString::fromUtf8(sql), false)->ExecSQL();
    }

    QString Snapshot()
    {
        auto q = Query(QStringLiteral("select * from T order by ID"));
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->Fields().Count(); ++i) v << q->Fields()[i]->Value().toString();
            rows << v.join(u'|');
        }
        return rows.join(u'\n');
    }

    QString Export(TigExportType kind)
    {
        auto q = Query(QStringLiteral("select * from T order by ID"));
        db::TDataSource source;
        source.SetDataSet(q.get());
        grid::TDBGridEh g;
        g.SetDataSource(&source);
        std::unique_ptr<TDBGridEhExportAsSQL> e;
        switch (kind) {
        case etSQL_InsertAllIg: e = std::make_unique<TDBGridEhExportAsSQL_InsertAll>(&g); break;
        case etSQL_InsertAsSelectIg: e = std::make_unique<TDBGridEhExportAsSQL_InsertAsSelect>(&g); break;
        case etSQL_UpdateIg: e = std::make_unique<TDBGridEhExportAsSQL_Update>(&g); break;
        case etSQL_MergeIg: case etSQL_MergeInsertIg: e = std::make_unique<TDBGridEhExportAsSQL_Merge>(&g); break;
        default: e = std::make_unique<TDBGridEhExportAsSQL>(&g);
        }
        e->ExportType = kind;
        e->TableName = QStringLiteral("T");
        e->Terminator = QStringLiteral(";");
        e->AddFinalCommit = true;
        e->SetDefineOff = true;
        e->CommitEveryRows = 2;
        if (igExportTypeWhereNeedKey(kind)) e->KeyColumns = {QStringLiteral("ID")};
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        e->ExportToStream(&b, true);
        return QString::fromUtf8(b.data());
    }

    void Run(const QString& script)
    {
        dac::TOraScript s;
        s.SetSession(&session);
        s.SetSQL(script);
        s.BeforeExecute = [](dac::TOraScript*, QString& sql, bool& omit) {
            omit = sql.trimmed().startsWith(QLatin1String("set define"), Qt::CaseInsensitive);
        };
        s.Execute();
    }
    void Exec(const char* sql) { Query(QString::fromUtf8(sql), false)->ExecSQL(); }
};

} // namespace

TEST_F(ExportRoundTrip, EveryKindRunsBackIntoTheTable)
{
    const QString before = Snapshot();
    ASSERT_EQ(before.count(QStringLiteral("\n2|")), 1);
    const struct { TigExportType Kind; const char* Change; } cases[] = {
        {etSQL_InsertIg, "delete from T"},
        {etSQL_InsertAllIg, "delete from T"},
        {etSQL_InsertAsSelectIg, "delete from T"},
        {etSQL_InsertDeleteIg, "update T set NAME = 'changed'"},
        {etSQL_UpdateIg, "update T set NAME = 'x', AMT = 0, D = null, TS = null, N2 = 1"},
        {etSQL_MergeIg, "delete from T where ID = 2"},
        {etSQL_MergeInsertIg, "delete from T"},
    };
    for (const auto& c : cases) {
        const QString script = Export(c.Kind);
        Exec(c.Change);
        if (c.Kind == etSQL_MergeIg) Exec("update T set NAME = 'x' where ID = 1");
        ASSERT_NO_THROW(Run(script)) << int(c.Kind) << script.toStdString();
        EXPECT_EQ(Snapshot(), before) << int(c.Kind) << script.toStdString();
    }
}

TEST_F(ExportRoundTrip, UniqueKeysComeFromTheDictionary)
{
    TDM* dm = new TDM();
    DM = dm;
    DM->OraQuery2->SetSession(&session);
    const QString keys = UObjectsOperations::GetUniqueIndexesColumns(QStringLiteral("SCOTT"), QStringLiteral("T"));
    EXPECT_TRUE(keys.split(QStringLiteral("\r\n")).contains(QStringLiteral("NAME, D"))) << keys.toStdString();
    EXPECT_EQ(keys.split(QStringLiteral("\r\n")).size(), 2);
    EXPECT_EQ(UObjectsOperations::GetUniqueIndexesColumns(QStringLiteral("SCOTT"), QStringLiteral("NONE")), QString());
    DM = nullptr;
    delete dm;
}

namespace {

// What a DBF reader should give back for a stored value: numbers as their exact decimal,
// dates as yyyymmdd, texts as they are; null for none.
QString DbfExpected(const QVariant& v, const db::TField* f)
{
    if (!v.isValid() || v.isNull()) return QString();
    const db::TFieldType t = f->DataType();
    if (db::IsDateTimeType(t)) return db::TCalendarValue::FromVariant(v).Date().toString(QStringLiteral("yyyyMMdd"));
    if (t == db::ftFloat) return db::Decimal::FromDouble(v.toDouble());
    if (db::IsNumericType(t)) {
        QString canonical;
        return db::Decimal::Normalize(v.toString(), canonical) ? canonical : QStringLiteral("<not a number>");
    }
    return v.toString();
}

} // namespace

TEST_F(ExportRoundTrip, SqlAndDbfGiveBackEveryValueOfEveryColumnType)
{
    // Rows keyed 1, 2 and null by a mixed-case key; the values of each column type in them.
    const struct { const char* Type; const char* Values[3]; } cases[] = {
        {"number(38)", {"12345678901234567890123456789012345678", "-99999999999999999999999999999999999999", "null"}},
        {"number", {"2/3", "12345678901234567.89", "1234567890123456789012345"}},
        {"number(20,2)", {"12345678901234567.89", "-0.5", "null"}},
        {"binary_double", {"2/3", "1e9", "1.5e15"}},
        {"varchar2(6 char)", {"'Müller'", "'x'", "null"}},
        {"varchar2(2 char)", {"'aé'", "'€'", "null"}},
        {"date", {"to_date('2024-03-31 14:30:00', 'yyyy-mm-dd hh24:mi:ss')", "to_date('0001-01-01', 'yyyy-mm-dd')", "null"}},
        {"number(10)", {}},   // no rows
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const QString table = QStringLiteral("R%1").arg(++n);
        Query(QStringLiteral("create table %1 (\"Id\" number, V %2)").arg(table, QString::fromUtf8(c.Type)), false)->ExecSQL();
        const char* keys[3] = {"1", "2", "null"};
        for (int i = 0; i < 3 && c.Values[0]; ++i)
            Query(QStringLiteral("insert into %1 values (%2, %3)").arg(table, QString::fromUtf8(keys[i]), QString::fromUtf8(c.Values[i])),
                  false)
                ->ExecSQL();
        session.Commit();
        const QString select = QStringLiteral("select * from %1 order by \"Id\"").arg(table);
        auto snapshot = [&] {
            auto q = Query(select);
            QStringList rows;
            for (q->First(); !q->Eof(); q->Next()) rows << q->Fields()[0]->Value().toString() + u'|' + q->Fields()[1]->Value().toString();
            return rows;
        };
        const QStringList before = snapshot();
        ASSERT_EQ(before.size(), c.Values[0] ? 3 : 0);

        auto q = Query(select);
        db::TDataSource source;
        source.SetDataSet(q.get());
        grid::TDBGridEh g;
        g.SetDataSource(&source);

        // The script: the key quoted in every statement, the null key deleted by "is null".
        TDBGridEhExportAsSQL sql(&g);
        sql.ExportType = etSQL_InsertDeleteIg;
        sql.TableName = table;
        sql.Terminator = QStringLiteral(";");
        sql.KeyColumns = {QStringLiteral("Id")};
        QBuffer script;
        script.open(QIODevice::WriteOnly);
        sql.ExportToStream(&script, true);
        const QString text = QString::fromUtf8(script.data());
        if (c.Values[0]) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("delete from %1\r\nwhere \"Id\" in (1, 2);\r\n\r\n"
                                                       "delete from %1\r\nwhere \"Id\" is null;\r\n\r\n"
                                                       "insert into %1 (\"Id\", V)")
                                            .arg(table)))
                << text.toStdString();
            // Run back over changed rows: every row as it was, none twice.
            Query(QStringLiteral("update %1 set V = null").arg(table), false)->ExecSQL();
            ASSERT_NO_THROW(Run(text)) << text.toStdString();
            EXPECT_EQ(snapshot(), before) << text.toStdString();
        } else {
            EXPECT_EQ(text, QString());
        }

        // The table, read back by the tests' own reader.
        TDBGridEhExportAsDBF dbf(&g);
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        dbf.ExportToStream(&bytes, true);
        const dbftest::TDbfTable t = dbftest::ReadDbf(bytes.data());
        ASSERT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
        ASSERT_EQ(t.Fields.size(), 2u);
        EXPECT_EQ(t.Fields[0].Name, QByteArray("ID"));
        ASSERT_EQ(t.Records.size(), size_t(q->RecordCount()));
        int r = 0;
        for (q->First(); !q->Eof(); q->Next(), ++r)
            for (int i = 0; i < 2; ++i) {
                db::TField* f = q->Fields()[i];
                QString read = t.Value(size_t(r), size_t(i));
                if (t.Fields[size_t(i)].Type == 'N' && !read.isNull()) db::Decimal::Normalize(QString(read), read);
                EXPECT_EQ(read, DbfExpected(f->Value(), f)) << "row " << r << " field " << i;
            }
    }
}
