/*
 * Writes the grid's rows as a DBF table, in two passes. WritePrefix picks a field kind for each
 * column, runs Measure over every row to widen the fields or refuse a value, and only then creates
 * the table; WriteRecord then fills the records from the same cells. FFields runs parallel to
 * ExpCols() and carries the result of the first pass to the second. FWritten tells the later steps
 * whether a table was created at all.
 */
#include "core/DBGridEhExportAsDBF.h"

#include <QDate>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

#include "core/UFunc_Messages.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsIntegerType(db::TFieldType t)
{
    using namespace db;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || t == ftLongWord || t == ftShortint
           || t == ftByte || t == ftAutoInc;
}
bool IsExactType(db::TFieldType t) { return IsIntegerType(t) || t == db::ftOraNumber || t == db::ftBCD || t == db::ftFMTBcd; }
bool IsFloatType(db::TFieldType t)
{
    return t == db::ftFloat || t == db::ftCurrency || t == db::ftExtended || t == db::ftSingle;
}

// UTF-8 bytes of a text, counted up to the widest field (no copy).
int Utf8Bytes(QStringView s, int limit)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size() && n <= limit; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) n += 1;
        else if (c < 0x800) n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) n += 4, ++i;
        else n += 3;
    }
    return n;
}

// The text's UTF-8 bytes, cut to at most `bytes` on a character boundary.
QByteArray CutUtf8(const QString& text, int bytes)
{
    QByteArray u = text.toUtf8();
    if (u.size() <= bytes) return u;
    // u[n] is the first byte to be cut off. While it is a continuation byte the cut moves left: a
    // two-byte letter at bytes 9 and 10, cut to 10 bytes, is dropped whole and 9 bytes remain.
    int n = bytes;
    while (n > 0 && (uchar(u[n]) & 0xC0) == 0x80) --n;   // not inside a character
    u.truncate(n);
    return u;
}

// The parts of a canonical decimal ("-12.5"): sign and integer digits, and the fraction's digits.
struct TDecimalParts {
    QStringView Whole;      // with its sign
    QStringView Fraction;
};
// "-12.5" gives "-12" and "5", and "7" gives "7" and an empty fraction. Both parts are views into
// the argument, so the string has to outlive them.
TDecimalParts Split(const QString& canonical)
{
    const qsizetype point = canonical.indexOf(u'.');
    if (point < 0) return {QStringView(canonical), {}};
    return {QStringView(canonical).left(point), QStringView(canonical).mid(point + 1)};
}

// Long values are cut for error messages to 60 characters, the dots included.
QString Shortened(const QString& s) { return s.size() > 60 ? s.left(57) + QStringLiteral("...") : s; }

} // namespace

void TDBGridEhExportAsDBF::ExportToStream(QIODevice* stream, bool exportAll)
{
    // Reset for each export; only a WritePrefix that has created the table sets it again.
    FWritten = false;
    grid::TDBGridEhExport::ExportToStream(stream, exportAll);
    if (!FWritten) UFunc::ShowError(QStringLiteral("There is nothing to write to the DBF file: the grid shows no columns."));
}

void TDBGridEhExportAsDBF::ExportToFile(const QString& fileName, bool exportAll)
{
    bUnicode = false;   // a table of bytes: its texts are UTF-8, as the code-page file says
    grid::TDBGridEhExport::ExportToFile(fileName, exportAll);
    // The code-page file is written after the table has been saved. If it fails, the exception
    // leaves the finished table in place without it.
    const QString cpgName = db::TDbfTable::CodePageFileName(fileName);
    const QByteArray cpgText = FDbf.CodePageFileText();
    QSaveFile cpg(cpgName);
    if (!cpg.open(QIODevice::WriteOnly) || cpg.write(cpgText) != cpgText.size() || !cpg.commit())
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(cpgName, cpg.errorString()));
}

// Never returns: ShowError has to leave by an exception, and the callers go on as if the value
// were good. Row() counts from 0, so the message adds 1.
void TDBGridEhExportAsDBF::Refuse(size_t column, const QString& why) const
{
    UFunc::ShowError(QStringLiteral("The DBF file was not written: column \"%1\", row %2: %3")
                         .arg(ExpCols()[column]->FieldName())
                         .arg(Row() + 1)
                         .arg(why));
}

// Measure and WriteRecord both take their text from here, so the width is measured on the very
// text that is written. A null gives an empty text.
QString TDBGridEhExportAsDBF::TextOf(size_t column) const
{
    const grid::TColumnEh* c = ExpCols()[column];
    if (FFields[column].Kind == TKind::Shown) return CellText(c);
    const QVariant v = CellValue(c);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Called only for columns of kind Number, whose field is therefore not null. Floats are converted
// from the double; other numbers go through their text, so that no digit is lost on the way
// through a double.
QString TDBGridEhExportAsDBF::NumberOf(size_t column, const QVariant& value) const
{
    const db::TField* f = FieldOf(ExpCols()[column]);
    QString canonical;
    if (IsFloatType(f->DataType())) {
        canonical = db::Decimal::FromDouble(value.toDouble());
        if (canonical.isEmpty()) Refuse(column, QStringLiteral("the value %1 has no decimal form.").arg(value.toString()));
    } else if (!db::Decimal::Normalize(value.toString(), canonical)) {
        Refuse(column, QStringLiteral("the value %1 is not a number.").arg(Shortened(value.toString())));
    }
    return canonical;
}

// Widens the column's field to what the current row's value needs, or refuses a value that
// cannot be written exactly.
void TDBGridEhExportAsDBF::Measure(size_t column)
{
    TField& d = FFields[column];
    if (d.Kind == TKind::Text || d.Kind == TKind::Shown) {
        // The width only grows, from the column's own size up to MaxWidth. A longer text is not
        // refused, unlike a number that does not fit.
        d.Width = std::min(MaxWidth, std::max(d.Width, Utf8Bytes(TextOf(column), MaxWidth)));
        return;
    }
    const QVariant v = CellValue(ExpCols()[column]);
    if (!v.isValid() || v.isNull()) return;
    if (d.Kind == TKind::Date) {
        const db::TCalendarValue c = db::TCalendarValue::FromVariant(v);
        if (!c.IsValid()) Refuse(column, QStringLiteral("the value %1 is not a date.").arg(Shortened(v.toString())));
        if (c.Date().year() < 1 || c.Date().year() > 9999)
            Refuse(column, QStringLiteral("the date %1 lies outside the years 1 to 9999 that a DBF date holds.").arg(v.toString()));
        return;
    }
    const QString number = NumberOf(column, v);
    const TDecimalParts p = Split(number);
    const int intChars = int(p.Whole.size()), decimals = int(p.Fraction.size());
    if (d.FromColumn) {
        // IntChars keeps one place for the sign, so a value is compared by its digits alone. In a
        // NUMBER(5,2) column IntChars is 4, so 999.99 and -999.99 fit and 1000 is refused.
        const int digits = intChars - (number.startsWith(u'-') ? 1 : 0);
        if (digits > d.IntChars - 1 || decimals > d.Decimals)
            Refuse(column, QStringLiteral("the value %1 does not fit the column's %2 characters with %3 decimals.")
                               .arg(Shortened(number))
                               .arg(d.Width)
                               .arg(d.Decimals));
        return;
    }
    // The widest integer part and the most decimals may come from different rows: -12.5 and 3.125
    // need 3 characters, a point and 3 decimals, so the width is 7. The check is on this sum, not
    // on the single value.
    const int intWidth = std::max(d.IntChars, intChars), decWidth = std::max(d.Decimals, decimals);
    if (intWidth + (decWidth ? decWidth + 1 : 0) > MaxWidth)
        Refuse(column, QStringLiteral("the value %1 needs more than the %2 characters of a DBF numeric field next to the "
                                      "column's other values.")
                           .arg(Shortened(number))
                           .arg(MaxWidth));
    d.IntChars = intWidth;
    d.Decimals = decWidth;
    d.Width = intWidth + (decWidth ? decWidth + 1 : 0);
}

void TDBGridEhExportAsDBF::WritePrefix()
{
    const std::vector<grid::TColumnEh*>& cols = ExpCols();
    // Leaves FWritten false, which makes WriteRecord and WriteSuffix do nothing.
    if (cols.empty()) return;
    FFields.assign(cols.size(), TField());
    for (size_t i = 0; i < cols.size(); ++i) {
        const db::TField* f = FieldOf(cols[i]);
        const db::TFieldType t = f ? f->DataType() : db::ftUnknown;
        TField& d = FFields[i];
        if (f && db::IsStringType(t)) {
            // A blob text starts at width 1 and is sized by its data alone. Other texts start at
            // the column's size, which Measure widens when the UTF-8 form needs more bytes.
            d.Width = std::clamp(db::IsBlobType(t) ? 1 : f->Size(), 1, MaxWidth);
        } else if (f && (IsExactType(t) || IsFloatType(t))) {
            d.Kind = TKind::Number;
            d.Type = 'N';
            const int precision = f->Precision(), scale = f->Scale();
            if (IsExactType(t) && precision > 0 && precision <= 38) {
                // NUMBER(p, s): p - s integer digits (a leading zero at least), a sign, s decimals.
                d.FromColumn = true;
                // NUMBER(5,2) gives 4 integer characters and a width of 7, enough for "-999.99".
                // NUMBER(2,2) gives 2 and 5, for "-0.12". A negative scale adds integer digits:
                // NUMBER(3,-2) gets 5 of them and no decimals.
                d.IntChars = 1 + std::max(precision - scale, 1);
                d.Decimals = std::max(scale, 0);
                d.Width = d.IntChars + (d.Decimals ? d.Decimals + 1 : 0);
            }
        } else if (f && db::IsDateTimeType(t)) {
            d = {TKind::Date, 'D', 8, 0, true, 8};
        } else {
            d.Kind = TKind::Shown;
        }
    }
    // The first pass: every field sized and every value checked before a byte is written.
    const int current = Row();
    for (int row : Rows()) {
        SetRow(row);
        for (size_t i = 0; i < cols.size(); ++i) Measure(i);
    }
    // Back to the row the export stood on, since measuring moved the current row.
    SetRow(current);

    std::vector<db::TDbfFieldDef>& defs = FDbf.FieldDefs();
    defs.clear();
    QSet<QByteArray> names;
    for (size_t i = 0; i < cols.size(); ++i) {
        QString base = cols[i]->FieldName().toUpper();
        if (base.isEmpty()) base = QStringLiteral("FIELD");
        QByteArray name = CutUtf8(base, NameBytes);
        // Names are compared after the cut, since different columns may become equal by it:
        // LONGCOLUMN1 and LONGCOLUMN2 turn into LONGCOLUMN and LONGCOLU_1. The base is cut again
        // for each suffix, so the name stays within NameBytes when the number grows.
        for (int k = 1; names.contains(name); ++k) {
            const QByteArray suffix = '_' + QByteArray::number(k);
            name = CutUtf8(base, NameBytes - int(suffix.size())) + suffix;
        }
        names.insert(name);
        defs.push_back({QString::fromUtf8(name), FFields[i].Type, FFields[i].Width, FFields[i].Decimals});
    }
    // FDbf writes to the same FStream directly, so what the exporter still holds has to go out
    // first.
    Flush();
    try {
        FDbf.CreateTable(FStream, int(Rows().size()));
    } catch (const rtl::EInOutError&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(QStringLiteral("The DBF file was not written: ") + e.Message());
    }
    FWritten = true;
}

void TDBGridEhExportAsDBF::WriteRecord()
{
    if (!FWritten) return;   // no columns: nothing is written, and ExportToStream says so
    FDbf.Append();
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TField& d = FFields[i];
        const int field = int(i);
        if (d.Kind == TKind::Text || d.Kind == TKind::Shown) {
            // An empty text is written as such, while a null number or date is skipped below and
            // its field stays as Append left it.
            FDbf.SetText(field, TextOf(i));
        } else if (const QVariant v = CellValue(ExpCols()[i]); v.isValid() && !v.isNull()) {
            // Measured before: every value fits its field as it stands.
            if (d.Kind == TKind::Date) FDbf.SetDate(field, db::TCalendarValue::FromVariant(v).Date());
            else FDbf.SetNumber(field, NumberOf(i, v));
        }
    }
    FDbf.Post();
}

void TDBGridEhExportAsDBF::WriteSuffix()
{
    if (FWritten) FDbf.Close();
}
