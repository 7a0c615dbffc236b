// The CSV exporter writes each cell as the grid's own text of it (the dataset's display text),
// quoted by RFC 4180, whatever road a cell takes: texts of one and two bytes a letter, exact,
// whole and floating numbers, dates with and without a time, regional separators and patterns,
// a field's display format, nulls, UTF-8 and UTF-16.

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExport.h"
#include "platform/rtl/SysUtils.h"

using namespace grid;

namespace {

class CsvExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using db::TCalendarValue;
        for (const auto& [name, type] : std::initializer_list<std::pair<const char*, db::TFieldType>>{
                 {"N", db::ftOraNumber}, {"I", db::ftInteger}, {"L", db::ftLargeint}, {"F", db::ftFloat},
                 {"S", db::ftString}, {"D", db::ftDateTime}, {"DO", db::ftDate}, {"TS", db::ftOraTimeStamp},
                 {"B", db::ftBoolean}, {"P", db::ftOraNumber}})
            Table.FieldDefs().Add(QString::fromLatin1(name), type, type == db::ftString ? 100 : 0);
        Table.CreateDataSet();
        const auto date = [](int y, int mo, int d, int h, int mi, int s) {
            return QVariant::fromValue(TCalendarValue::FromDate(QDate(y, mo, d), h, mi, s));
        };
        Table.AppendRecord({QStringLiteral("-12.5"), 7, qlonglong(1) << 40, 0.25, QStringLiteral("plain text"),
                            date(2024, 3, 31, 0, 0, 0), date(2024, 3, 31, 13, 4, 5),
                            QVariant::fromValue(TCalendarValue::FromTimestamp(QDate(2024, 1, 2), 3, 4, 5, 123000000, 3)),
                            true, QStringLiteral("1.5")});
        Table.AppendRecord({QStringLiteral("12345678901234567890123456789012345678.25"), -3, QVariant(), 1e21,
                            QString::fromUtf8("a,b;c\t\"q\" 'x' caf\xC3\xA9\r\nnext"), date(2020, 1, 2, 23, 59, 59),
                            date(5, 6, 7, 8, 9, 10), QVariant(), false, QStringLiteral("0.125")});
        // A float whose fifteenth digit is a tie: the quick text leaves it to the general one.
        Table.AppendRecord({QStringLiteral("100"), QVariant(), 0, 27921598340374.25, QString::fromUtf8("Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC, \"q\""),
                            date(1850, 12, 1, 0, 0, 1), QVariant(), QVariant(), QVariant(), QVariant()});
        Table.AppendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QString(), QVariant(), QVariant(), QVariant(),
                            QVariant(), QVariant()});
        Table.FieldByName(QStringLiteral("P"))->SetDisplayFormat(QStringLiteral("0.00"));
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->SetDataSource(&Source);
    }

    void TearDown() override
    {
        rtl::FormatSettings() = Saved;
        CsvSettings() = TCsvSettings();
    }

    // The file as the dataset's display texts quoted by RFC 4180 would make it.
    QString Expected(QChar sep, QChar quote) const
    {
        const auto field = [&](const QString& v) {
            if (!v.contains(sep) && !v.contains(quote) && !v.contains(u'\r') && !v.contains(u'\n')) return v;
            return quote + QString(v).replace(quote, QString(2, quote)) + quote;
        };
        QStringList lines;
        QStringList titles;
        for (db::TField* f : Table.Fields()) titles << field(f->FieldName());
        lines << titles.join(sep);
        for (int r = 0; r < Table.RecordCount(); ++r) {
            QStringList cells;
            for (db::TField* f : Table.Fields()) cells << field(Table.RowText(r, f, true));
            lines << cells.join(sep);
        }
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

    QByteArray Export(bool unicode)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TDBGridEhExportAsCSV e(Grid.get());
        e.bUnicode = unicode;
        e.ExportToStream(&out, true);
        return out.data();
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
    rtl::TFormatSettings Saved = rtl::FormatSettings();
};

} // namespace

TEST_F(CsvExportTest, CellsAreTheGridsTextsForEverySeparatorQuoteRegionAndEncoding)
{
    struct Case { char16_t sep, quote; char16_t decimal; const char* date; const char* time; };
    const Case cases[] = {
        {u',', u'"', u'.', "yyyy-mm-dd", "hh:nn:ss"},
        {u',', 0, u',', "dd.mm.yyyy", "hh:nn:ss"},        // decimal commas are quoted
        {u';', u'\'', u',', "d/m/yy", "h:n:s"},
        {u'\t', u'"', u'.', "dd-mmm-yyyy", "hh:nn:ss ampm"},   // names and AM/PM: Qt's own road
        {u'.', u'"', u'.', "yyyy'年'mm'月'dd'日'", "hh'時'nn"},
    };
    for (const Case& c : cases) {
        rtl::FormatSettings().DecimalSeparator = QChar(c.decimal);
        rtl::FormatSettings().ShortDateFormat = QString::fromUtf8(c.date);
        rtl::FormatSettings().LongTimeFormat = QString::fromUtf8(c.time);
        CsvSettings().Separator = QChar(c.sep);
        CsvSettings().Quote = QChar(c.quote);
        const QString expected = Expected(QChar(c.sep), c.quote ? QChar(c.quote) : QChar(u'"'));
        EXPECT_EQ(QString::fromUtf8(Export(false)), expected) << c.date;
        const QByteArray utf16 = Export(true);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2), expected)
            << c.date;
    }
}
