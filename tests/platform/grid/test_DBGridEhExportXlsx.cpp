// The XLSX exporter's workbook read back by openpyxl: cell types and values by the fields'
// meaning, NULLs, unicode and control characters, titles, and a failed write keeping the file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportXlsx.h"
#include "platform/rtl/SysUtils.h"

using namespace grid;

namespace {

class XlsxExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("N"), db::ftOraNumber);
        Table.FieldDefs().Add(QStringLiteral("I"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("F"), db::ftFloat);
        Table.FieldDefs().Add(QStringLiteral("S"), db::ftString, 40);
        Table.FieldDefs().Add(QStringLiteral("D"), db::ftDateTime);
        Table.FieldDefs().Add(QStringLiteral("TS"), db::ftOraTimeStamp);
        Table.FieldDefs().Add(QStringLiteral("TZ"), db::ftOraTimeStampTZ);
        Table.FieldDefs().Add(QStringLiteral("B"), db::ftBoolean);
        Table.CreateDataSet();
        const auto date = [](int y, int mo, int d, int h, int mi, int s) {
            return QVariant::fromValue(db::TCalendarValue::FromDate(QDate(y, mo, d), h, mi, s));
        };
        Table.AppendRecord({QStringLiteral("-12.5"), 7, 0.25, QString::fromUtf8("Zoë \xE6\x97\xA5\xE6\x9C\xAC <&> \"q\""),
                            date(2024, 3, 31, 0, 0, 0),
                            QVariant::fromValue(db::TCalendarValue::FromTimestamp(QDate(2024, 1, 2), 3, 4, 5, 123000000, 3)),
                            QVariant::fromValue(db::TCalendarValue::FromText(QStringLiteral("2024-01-02 03:04:05 +02:00"),
                                                                             db::TCalendarValue::ckTimestampTz)),
                            true});
        // 38 digits do not fit a double: they stay text; a date before 1900 too.
        Table.AppendRecord({QStringLiteral("12345678901234567890123456789012345678"), QVariant(), QVariant(),
                            QStringLiteral("line\r\nbreak\x01"), date(1850, 6, 1, 12, 0, 0), QVariant(), QVariant(), false});
        Table.AppendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->SetDataSource(&Source);
    }

    // Every cell of the first sheet as "type:value", rows by lines.
    static QString Read(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import openpyxl,sys\n"
                                "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                "for r in ws.iter_rows():\n"
                                "  print('|'.join('' if c.value is None else type(c.value).__name__+':'+repr(c.value) for c in r))\n"),
                 file});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
    QTemporaryDir Folder;
};

} // namespace

TEST_F(XlsxExportTest, CellsByMeaningNullsUnicodeAndTitlesReadBackWithOpenpyxl)
{
    ASSERT_TRUE(TDBGridEhExportAsXlsx::WriterError().isEmpty()) << TDBGridEhExportAsXlsx::WriterError().toStdString();
    const QString file = Folder.filePath(QStringLiteral("out.xlsx"));
    TDBGridEhExportAsXlsx e(Grid.get());
    e.ExportToFile(file, true);
    const QStringList lines = Read(file).split(u'\n');
    ASSERT_GE(lines.size(), 3) << Read(file).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("str:'N'|str:'I'|str:'F'|str:'S'|str:'D'|str:'TS'|str:'TZ'|str:'B'"));
    EXPECT_EQ(lines[1], QString::fromUtf8("float:-12.5|int:7|float:0.25|str:'Zoë 日本 <&> \"q\"'|datetime:datetime.datetime(2024, 3, 31, 0, 0)|"
                                          "datetime:datetime.datetime(2024, 1, 2, 3, 4, 5, 123000)|str:'2 Jan 2024 03:04:05 +02:00'|bool:True"));
    // A zone, an early date and 38 digits as their shown text; CR and a control character in the
    // format's own escape (_xHHHH_, which spreadsheet programs decode; openpyxl leaves it).
    EXPECT_EQ(lines[2], QStringLiteral("str:'12345678901234567890123456789012345678'|||str:'line_x000D_\\nbreak_x0001_'|"
                                       "str:'1 Jun 1850 12:00:00'|||bool:False"));
    // A row of NULLs has no cells at all.
    EXPECT_EQ(lines.mid(3).join(QString()), QString());

    // Without titles the first row is data.
    TDBGridEhExportAsXlsx noTitles(Grid.get());
    noTitles.WriteTitles = false;
    noTitles.ExportToFile(file, true);
    EXPECT_TRUE(Read(file).startsWith(QStringLiteral("float:-12.5|"))) << Read(file).toStdString();
}

TEST_F(XlsxExportTest, AFailedWriteShowsTheErrorKeepsWhatWasThereAndLeavesNoPart)
{
    // The target is a folder that holds a file: the finished workbook cannot take its place.
    QDir(Folder.path()).mkpath(QStringLiteral("keep.xlsx"));
    {
        QFile f(Folder.filePath(QStringLiteral("keep.xlsx/inner")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TDBGridEhExportAsXlsx e(Grid.get());
    EXPECT_THROW(e.ExportToFile(Folder.filePath(QStringLiteral("keep.xlsx")), true), rtl::EFCreateError);
    EXPECT_THROW(e.ExportToFile(Folder.filePath(QStringLiteral("no/such/out.xlsx")), true), rtl::EFCreateError);
    // No stream form: the workbook refuses rather than writing something else.
    QFile sink(Folder.filePath(QStringLiteral("sink")));
    ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
    EXPECT_THROW(e.ExportToStream(&sink, true), rtl::Exception);
    EXPECT_TRUE(QFileInfo::exists(Folder.filePath(QStringLiteral("keep.xlsx/inner"))));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u','),
              QStringLiteral("keep.xlsx,sink"));
}

TEST(XlsxExportExact, FloatsAndTextsReadBackExactly)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's runtime does not survive starting python3, which reads the workbook back";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's runtime does not survive starting python3, which reads the workbook back";
#endif
#endif
    ASSERT_TRUE(TDBGridEhExportAsXlsx::WriterError().isEmpty()) << TDBGridEhExportAsXlsx::WriterError().toStdString();
    db::TMemTableEh table;
    table.FieldDefs().Add(QStringLiteral("F"), db::ftFloat);
    table.FieldDefs().Add(QStringLiteral("S"), db::ftString, 40);
    table.CreateDataSet();
    const struct { double F; const char* S; } rows[] = {
        {0.1 + 0.2, "_x0041_"}, {2.0 / 3.0, "a_x00e9_b_x12_"}, {1e9, "_x005F_"}, {123456789.12345678, "_X0041_ _x004g_"},
    };
    for (const auto& r : rows) table.AppendRecord({r.F, QString::fromUtf8(r.S)});
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("exact.xlsx"));
    TDBGridEhExportAsXlsx e(&grid);
    e.WriteTitles = false;
    e.ExportToFile(file, true);
    // Numbers as openpyxl reads them (or the text of one the writer's digits cannot hold); texts
    // from the sheet's XML, decoded as the format says (_xHHHH_ is the character U+HHHH).
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import openpyxl,sys,zipfile,re\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "for r in ws.iter_rows(): print(repr(float(r[0].value)))\n"
                            "z=zipfile.ZipFile(sys.argv[1])\n"
                            "xml=''.join(z.read(n).decode() for n in z.namelist() if n.startswith('xl/worksheets/') or n=='xl/sharedStrings.xml')\n"
                            "for t in re.findall(r'<t[^>]*>([^<]*)</t>', xml):\n"
                            "  print(re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1),16)), t))\n"),
             file});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    // The texts in sheet order: two floats the writer's digits cannot hold stand as text cells.
    EXPECT_EQ(out, QStringLiteral("0.30000000000000004\n0.6666666666666666\n1000000000.0\n123456789.12345678\n"
                                  "0.30000000000000004\n_x0041_\na_x00e9_b_x12_\n_x005F_\n123456789.12345678\n_X0041_ _x004g_\n"))
        << out.toStdString();
}
