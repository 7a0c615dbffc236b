// Each SQL export kind run back through the layer's script runner on a stand-in table.

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../platform/dac/OraStandinSessionFixture.h"
#include "core/DBGridEhExportAsSQL.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraScript.h"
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
