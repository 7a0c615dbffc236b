// The DBF exporter's table read back by the tests' own reader (DbfTestReader.h), value by value.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DbfTestReader.h"
#include "core/DBGridEhExportAsDBF.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "support/ScriptedUI.h"

namespace {

struct TColumnCase {
    const char* Name;
    db::TFieldType Type;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
};

// A grid over a memory table of the given columns and rows.
class DbfGrid {
public:
    DbfGrid(std::initializer_list<TColumnCase> columns, const std::vector<QVariantList>& rows)
    {
        for (const TColumnCase& c : columns) {
            db::TFieldDef& d = Table.FieldDefs().Add(QString::fromUtf8(c.Name), c.Type, c.Size);
            d.Precision = c.Precision;
            d.Scale = c.Scale;
        }
        Table.CreateDataSet();
        for (const QVariantList& r : rows) Table.AppendRecord(r);
        Table.First();
        Source.SetDataSet(&Table);
        Grid.SetDataSource(&Source);
    }
    QByteArray Export()
    {
        TDBGridEhExportAsDBF e(&Grid);
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        e.ExportToStream(&b, true);
        return b.data();
    }
    db::TMemTableEh Table;
    db::TDataSource Source;
    grid::TDBGridEh Grid;
};

QVariant Date(int y, int m, int d, int h = 0) { return QVariant::fromValue(db::TCalendarValue::FromDate(QDate(y, m, d), h, 0, 0)); }

} // namespace

TEST(DbfExport, EveryValueReadsBackExactlyFromItsFieldWhole)
{
    testsupport::TScriptedUI ui;
    DbfGrid g({{"N38", db::ftOraNumber, 0, 38, 0},
               {"N20_2", db::ftOraNumber, 0, 20, 2},
               {"N", db::ftOraNumber},
               {"F", db::ftFloat},
               {"I", db::ftInteger},
               {"NAME6", db::ftString, 6},
               {"NAME2", db::ftWideString, 2},
               {"D", db::ftDateTime}},
              {{QStringLiteral("12345678901234567890123456789012345678"), QStringLiteral("12345678901234567.89"),
                QStringLiteral("0.6666666666666666666666666666666666666667"), 1e9, 7369, QString::fromUtf8("Müller"),
                QString::fromUtf8("aé"), Date(2024, 3, 31, 14)},
               {QStringLiteral("-99999999999999999999999999999999999999"), QStringLiteral("-0.5"),
                QStringLiteral("1234567890123456789012345"), 2.0 / 3.0, -1, QStringLiteral("x"), QString::fromUtf8("€"),
                Date(1, 1, 1)},
               {QVariant(), QVariant(), QStringLiteral("-0.001"), 1.5e15, QVariant(), QVariant(), QVariant(), QVariant()}});
    const dbftest::TDbfTable t = dbftest::ReadDbf(g.Export());
    ASSERT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
    EXPECT_EQ(t.Version, 3);
    EXPECT_EQ(t.Updated, QDate::currentDate());
    ASSERT_EQ(t.Records.size(), 3u);
    const struct { const char* Field; char Type; int Decimals; const char* Values[3]; } expected[] = {
        {"N38", 'N', 0, {"12345678901234567890123456789012345678", "-99999999999999999999999999999999999999", nullptr}},
        {"N20_2", 'N', 2, {"12345678901234567.89", "-0.5", nullptr}},
        {"N", 'N', 40, {"0.6666666666666666666666666666666666666667", "1234567890123456789012345", "-0.001"}},
        {"F", 'N', 16, {"1000000000", "0.6666666666666666", "1500000000000000"}},
        {"I", 'N', 0, {"7369", "-1", nullptr}},
        {"NAME6", 'C', 0, {"Müller", "x", nullptr}},
        {"NAME2", 'C', 0, {"aé", "€", nullptr}},
        {"D", 'D', 0, {"20240331", "00010101", nullptr}},
    };
    ASSERT_EQ(t.Fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(t.Fields[i].Name, QByteArray(e.Field));
        EXPECT_EQ(t.Fields[i].Type, e.Type) << e.Field;
        EXPECT_EQ(t.Fields[i].Decimals, e.Decimals) << e.Field;
        for (size_t r = 0; r < 3; ++r) {
            // A number compares as the decimal it reads as (the field's decimals fill it with zeros).
            QString read = t.Value(r, i);
            if (e.Type == 'N' && !read.isNull()) { EXPECT_TRUE(db::Decimal::Normalize(QString(read), read)) << e.Field; }
            EXPECT_EQ(read, e.Values[r] ? QString::fromUtf8(e.Values[r]) : QString()) << e.Field << " row " << r;
        }
    }
    // A text field is as wide in bytes as its longest value, at least the column's size.
    EXPECT_EQ(t.Fields[5].Width, 7);
    EXPECT_EQ(t.Fields[6].Width, 3);
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST(DbfExport, LongTextsAreCutOnACharacterAndNamesByBytesKeptUnique)
{
    const QString long300 = QString(151, u'a') + QString(75, QChar(0x00E9));   // 151 + 150 bytes
    DbfGrid g({{"DOC", db::ftString, 4000},
               {"ABCDEFGHIJK1", db::ftInteger},
               {"ABCDEFGHIJK2", db::ftInteger},
               {"ÉÉÉÉÉÉA", db::ftInteger},
               {"ÉÉÉÉÉÉB", db::ftInteger},
               {"€€€€", db::ftInteger}},
              {{long300 + QStringLiteral("a"), 1, 2, 3, 4, 5}, {QString(253, u'b') + QString::fromUtf8("é"), 1, 2, 3, 4, 5}});
    const dbftest::TDbfTable t = dbftest::ReadDbf(g.Export());
    ASSERT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
    ASSERT_EQ(t.Fields.size(), 6u);
    EXPECT_EQ(t.Fields[0].Width, 254);
    // 254 bytes end inside the 52nd "é" of the first value, and inside the last one of the second.
    EXPECT_EQ(t.Value(0, 0), QString(151, u'a') + QString(51, QChar(0x00E9)));
    EXPECT_EQ(t.Value(1, 0), QString(253, u'b'));
    const char* names[] = {"DOC", "ABCDEFGHIJ", "ABCDEFGH_1", "ÉÉÉÉÉ", "ÉÉÉÉ_1", "€€€"};
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(t.Fields[i].Name, QByteArray(names[i])) << i;
        EXPECT_LE(t.Fields[i].Name.size(), 10);
    }
}

TEST(DbfExport, AValueThatCannotBeWrittenExactlyStopsTheExportNamingColumnAndRow)
{
    const struct { TColumnCase Column; QVariant Bad; const char* Says; } cases[] = {
        {{"AMOUNT", db::ftOraNumber, 0, 5, 2}, QStringLiteral("1234.5"), "column \"AMOUNT\", row 2: the value 1234.5 does not fit"},
        {{"AMOUNT", db::ftOraNumber, 0, 5, 2}, QStringLiteral("1.125"), "column \"AMOUNT\", row 2: the value 1.125 does not fit"},
        {{"HUGE", db::ftOraNumber}, QStringLiteral("1e300"), "column \"HUGE\", row 2: the value 1000"},
        {{"F", db::ftFloat}, std::numeric_limits<double>::infinity(), "column \"F\", row 2: the value inf"},
        {{"F", db::ftFloat}, 1e-300, "column \"F\", row 2: the value 0.000"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.dbf"));
    for (const auto& c : cases) {
        testsupport::TScriptedUI ui;
        DbfGrid g({c.Column}, {{QStringLiteral("1")}, {c.Bad}});
        QByteArray out = "untouched";
        EXPECT_THROW(out = g.Export(), rtl::EAbort) << c.Says;
        EXPECT_EQ(out, QByteArray("untouched"));
        ASSERT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 1) << c.Says;
        EXPECT_TRUE(ui.Texts(QStringLiteral("errorwindow")).front().contains(QString::fromUtf8(c.Says)))
            << ui.Texts(QStringLiteral("errorwindow")).front().toStdString();
        // A file: nothing written and the old one kept.
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        TDBGridEhExportAsDBF e(&g.Grid);
        EXPECT_THROW(e.ExportToFile(file, true), rtl::EAbort);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.dbf")});
    }
}

TEST(DbfExport, ToAFileWhole_WithItsCodePage_AndNoRowsGiveAnEmptyTable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.dbf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older table");
    }
    DbfGrid empty({{"ID", db::ftOraNumber, 0, 10, 0}, {"NAME", db::ftString, 20}, {"D", db::ftDateTime}}, {});
    TDBGridEhExportAsDBF e(&empty.Grid);
    e.ExportToFile(file, true);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const dbftest::TDbfTable t = dbftest::ReadDbf(f.readAll());
    ASSERT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
    EXPECT_TRUE(t.Records.empty());
    ASSERT_EQ(t.Fields.size(), 3u);
    EXPECT_EQ(t.Fields[0].Name, QByteArray("ID"));
    EXPECT_EQ(t.Fields[0].Width, 11);
    EXPECT_EQ(t.Fields[1].Width, 20);
    EXPECT_EQ(t.Fields[2].Type, 'D');
    QFile cpg(dir.filePath(QStringLiteral("out.cpg")));
    ASSERT_TRUE(cpg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cpg.readAll(), QByteArray("UTF-8"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // A closed dataset: nothing to write, said so.
    testsupport::TScriptedUI ui;
    empty.Table.Close();
    TDBGridEhExportAsDBF closed(&empty.Grid);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_THROW(closed.ExportToStream(&b, true), rtl::EAbort);
    EXPECT_TRUE(b.data().isEmpty());
    EXPECT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 1);
}
