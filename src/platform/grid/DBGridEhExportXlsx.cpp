/*
 * Writes the exported rows as an XLSX workbook through libxlsxwriter, whose functions are looked
 * up at run time. ExportToFile opens a workbook under a temporary name, lets the base walk the
 * rows, closes the workbook and renames it over the target. During that walk WritePrefix checks
 * the sheet's limits and writes the titles, and WriteRecord picks a cell type for each value,
 * falling back to text where a typed cell would lose something. FBook, FSheet and the formats live
 * for one export; FRowNo is the next sheet row, counted from 0.
 */
#include "platform/grid/DBGridEhExportXlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLocale>
#include <QStringEncoder>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

#include "platform/data/CalendarValue.h"
#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"

namespace grid {

namespace {

// The part of libxlsxwriter the writer uses, resolved once.
struct TXlsxLib {
    // The types come from the library's own header, so calls through these pointers are checked
    // like direct ones. They may be called only while Error is empty.
    decltype(&workbook_new_opt) New = nullptr;
    decltype(&workbook_add_worksheet) AddSheet = nullptr;
    decltype(&workbook_add_format) AddFormat = nullptr;
    decltype(&format_set_bold) SetBold = nullptr;
    decltype(&format_set_num_format) SetNumFormat = nullptr;
    decltype(&worksheet_write_string) WriteString = nullptr;
    decltype(&worksheet_write_number) WriteNumber = nullptr;
    decltype(&worksheet_write_boolean) WriteBoolean = nullptr;
    decltype(&worksheet_write_datetime) WriteDateTime = nullptr;
    decltype(&workbook_close) Close = nullptr;
    decltype(&lxw_strerror) StrError = nullptr;
    QString Error;
};

const TXlsxLib& Xlsx()
{
    // The lookup runs once, at first use, and its result is kept, so a failed load is not tried
    // again until the program restarts.
    static const TXlsxLib lib = [] {
        TXlsxLib l;
        static QLibrary so(QStringLiteral("xlsxwriter"), 4);
        if (!so.load()) {
            l.Error = QStringLiteral("The XLSX writer needs the library libxlsxwriter: %1").arg(so.errorString());
            return l;
        }
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            // The symbol is cast to the type of the member it fills; a single missing one makes
            // the whole library unusable through Error.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(so.resolve(name));
            if (!fn) all = false;
        };
        get(l.New, "workbook_new_opt");
        get(l.AddSheet, "workbook_add_worksheet");
        get(l.AddFormat, "workbook_add_format");
        get(l.SetBold, "format_set_bold");
        get(l.SetNumFormat, "format_set_num_format");
        get(l.WriteString, "worksheet_write_string");
        get(l.WriteNumber, "worksheet_write_number");
        get(l.WriteBoolean, "worksheet_write_boolean");
        get(l.WriteDateTime, "worksheet_write_datetime");
        get(l.Close, "workbook_close");
        get(l.StrError, "lxw_strerror");
        if (!all) l.Error = QStringLiteral("The library libxlsxwriter (%1) lacks the workbook functions.").arg(so.fileName());
        return l;
    }();
    return lib;
}

// Characters a cell holds.
constexpr qsizetype CellTextMax = 32767;

// Significant digits of a decimal text ("-0.001230" has 3); -1 when it is no plain decimal.
int SignificantDigits(QStringView text)
{
    // first and last are positions among the digits, not in the text. In "-0.001230" the digits 1
    // and 3 stand at positions 3 and 5, giving 3. Outer zeros do not count, so "1200" gives 2 and
    // "0.00" gives 0; "1e5" and an empty text give -1.
    int first = -1, last = -1, digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            if (c != u'0') {
                if (first < 0) first = digits;
                last = digits;
            }
            ++digits;
        } else if (!(c == u'.' || (i == 0 && (c == u'-' || c == u'+')))) {
            return -1;
        }
    }
    return first < 0 ? (digits ? 0 : -1) : last - first + 1;
}

// Whether the writer's 16 significant digits read back as the same double (no allocation).
bool KeptBySixteenDigits(double d)
{
    if (!std::isfinite(d)) return false;
    char text[32];
    // For example 0.1 survives, while 0.30000000000000004 comes out as 0.3, reads back as another
    // double and is refused.
    const auto w = std::to_chars(text, text + sizeof text, d, std::chars_format::general, 16);
    double back = 0;
    const auto r = std::from_chars(text, w.ptr, back);
    return w.ec == std::errc() && r.ec == std::errc() && back == d;
}

} // namespace

QString TDBGridEhExportAsXlsx::WriterError() { return Xlsx().Error; }

TDBGridEhExportAsXlsx::~TDBGridEhExportAsXlsx()
{
    // Reached with an open book only when ExportToFile was left before its own cleanup; closing is
    // also what frees the workbook's memory.
    if (FBook) Xlsx().Close(FBook);
}

// Takes the result of each cell call and raises on an error. The row in the message counts from 1,
// as a spreadsheet shows it.
void TDBGridEhExportAsXlsx::Check(int rc) const
{
    if (rc == LXW_NO_ERROR) return;
    throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\": %2 (row %3).")
                                 .arg(FFileName, QString::fromUtf8(Xlsx().StrError(lxw_error(rc))))
                                 .arg(FRowNo + 1));
}

// Whether the text holds "_xHHHH_" at i: the workbook's escape of a character, which every
// reader decodes (the writer escapes control characters so, but not a text that looks like one).
bool IsEscapeAt(QStringView s, qsizetype i)
{
    // The length test comes first, as the later tests read up to six characters beyond i.
    if (i + 7 > s.size() || s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_') return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t c = s[k].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

// The result points into FUtf8 and holds only until the next call, so two texts cannot be passed
// to one library call this way. Text beyond CellTextMax UTF-16 units is cut off.
const char* TDBGridEhExportAsXlsx::Utf8(const QString& text)
{
    QStringView v = QStringView(text).left(CellTextMax);
    // Such a text keeps its underscore as "_x005F_", so readers give back the text itself.
    QString escaped;
    if (v.contains(u"_x")) {
        for (qsizetype i = 0; i < v.size(); ++i) {
            // "_x0041_" becomes "_x005F_x0041_": the inserted part and the original underscore
            // form the escape of an underscore, and the rest follows as plain text.
            if (IsEscapeAt(v, i)) escaped += QStringLiteral("_x005F");
            escaped += v[i];
        }
        // Each escape adds six characters, so the text is cut to the limit again.
        v = QStringView(escaped).left(CellTextMax);
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace is an upper bound; the extra byte is for the closing zero that the C functions
    // need.
    FUtf8.resize(encoder.requiredSpace(v.size()) + 1);
    char* end = encoder.appendToBuffer(FUtf8.data(), v);
    *end = '\0';
    return FUtf8.constData();
}

void TDBGridEhExportAsXlsx::ExportToFile(const QString& fileName, bool exportAll)
{
    if (!Xlsx().Error.isEmpty()) throw rtl::Exception(Xlsx().Error);
    FFileName = fileName;
    const QFileInfo target(fileName);
    // The temporary file stands beside the target because a rename works only within one file
    // system: "/data/report.xlsx" is built as "/data/.report.part.xlsx".
    const QString temp = QDir(target.absolutePath()).filePath(QStringLiteral(".%1.part.xlsx").arg(target.completeBaseName()));
    QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    // The first option is constant-memory mode: the library keeps only the current row and writes
    // it out when the next begins. Cells must therefore come in row order, and an earlier row
    // cannot be changed afterwards.
    lxw_workbook_options options{LXW_TRUE, tmpDir.data(), LXW_FALSE};
    FBook = Xlsx().New(QFile::encodeName(temp).constData(), &options);
    if (!FBook) throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(fileName));
    FSheet = Xlsx().AddSheet(FBook, nullptr);
    // Formats belong to the workbook and are freed with it, so each export makes its own.
    const auto numFormat = [this](const char* mask) {
        lxw_format* f = Xlsx().AddFormat(FBook);
        Xlsx().SetNumFormat(f, mask);
        return f;
    };
    FBold = Xlsx().AddFormat(FBook);
    Xlsx().SetBold(FBold);
    FDateTime = numFormat("yyyy-mm-dd hh:mm:ss");
    FDate = numFormat("yyyy-mm-dd");
    FTimestamp = numFormat("yyyy-mm-dd hh:mm:ss.000");
    const auto drop = [&] {
        // Closing comes before the removal because closing is what writes the file; the other way
        // round would leave it behind.
        if (FBook) Xlsx().Close(FBook);
        FBook = nullptr;
        FSheet = nullptr;
        QFile::remove(temp);
    };
    try {
        // The rows go to the workbook; the stream gets nothing.
        ExportToStream(nullptr, exportAll);
    } catch (...) {
        drop();
        throw;
    }
    // The file is put together here, so a full disk may show only now. The workbook is freed even
    // on failure, hence the handles are cleared before the result is looked at.
    const lxw_error rc = Xlsx().Close(FBook);
    FBook = nullptr;
    FSheet = nullptr;
    if (rc != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, QString::fromUtf8(Xlsx().StrError(rc))));
    }
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temp);
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\".").arg(fileName));
    }
}

void TDBGridEhExportAsXlsx::WritePrefix()
{
    // FSheet is set only during ExportToFile, so a direct ExportToStream ends here.
    if (!FSheet) throw rtl::Exception(QStringLiteral("A workbook is written to a file only."));
    // The title line takes one of the sheet's rows. Checking before the first cell spares a long
    // export that would fail near its end.
    if (FExpCols.size() > LXW_COL_MAX || Rows().size() + (WriteTitles ? 1 : 0) > LXW_ROW_MAX)
        throw rtl::EFCreateError(QStringLiteral("Cannot write file \"%1\": a worksheet holds at most %2 rows and %3 columns.")
                                     .arg(FFileName).arg(LXW_ROW_MAX).arg(LXW_COL_MAX));
    FRowNo = 0;
    if (!WriteTitles) return;
    lxw_col_t col = 0;
    for (const QString& t : ExportTitles(FExpCols)) Check(Xlsx().WriteString(FSheet, 0, col++, Utf8(t), FBold));
    FRowNo = 1;
}

void TDBGridEhExportAsXlsx::WriteRecord()
{
    lxw_col_t col = 0;
    for (TColumnEh* c : FExpCols) {
        const db::TField* f = FieldOf(c);
        const QVariant v = CellValue(c);
        const db::TFieldType t = f ? f->DataType() : db::ftUnknown;
        int rc = LXW_NO_ERROR;
        // done stays true for NULL as well, which leaves the cell out; false sends the value to
        // the text branch below.
        bool done = true;
        QString exact;   // a value's exact text when no cell of the writer holds it
        if (!f || !v.isValid() || v.isNull()) {
            // NULL: no cell.
        } else if (t == db::ftBoolean) {
            rc = Xlsx().WriteBoolean(FSheet, FRowNo, col, v.toBool() ? 1 : 0, nullptr);
        } else if (db::IsNumericType(t)) {
            const int id = v.typeId();
            if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong) {
                const qlonglong n = v.toLongLong();
                // 999999999999999 goes as a number, 1000000000000000 as its shown text, since
                // spreadsheets keep 15 significant digits.
                done = n > -1000000000000000LL && n < 1000000000000000LL;   // 15 digits
                if (done) rc = Xlsx().WriteNumber(FSheet, FRowNo, col, double(n), nullptr);
            } else if (id == QMetaType::Double || id == QMetaType::Float) {
                // The writer keeps 16 significant digits: a double that needs 17 (or is no
                // number) goes as the text of its shortest exact digits.
                const double d = v.toDouble();
                done = KeptBySixteenDigits(d);
                if (done) rc = Xlsx().WriteNumber(FSheet, FRowNo, col, d, nullptr);
                else exact = QString::number(d, 'g', QLocale::FloatingPointShortest);
            } else {
                // An exact decimal: a number cell only when the double keeps every digit.
                const QString text = v.toString();
                const int digits = SignificantDigits(text);
                // "12345678901234.50" has 15 significant digits and becomes a number;
                // "1234567890123456.7" has 17 and goes as shown text, as does a text with an
                // exponent (-1).
                done = digits >= 0 && digits <= 15;
                if (done) rc = Xlsx().WriteNumber(FSheet, FRowNo, col, text.toDouble(), nullptr);
            }
        } else if (db::IsDateTimeType(t)) {
            // Worksheet dates begin with 1900, so a date in 1899 goes as shown text, and so does a
            // value that is neither a date nor a timestamp.
            const db::TCalendarValue d = db::TCalendarValue::FromVariant(v);
            done = d.IsValid() && d.Date().year() >= 1900 && d.Date().year() <= 9999
                && (d.Kind() == db::TCalendarValue::ckDate || d.Kind() == db::TCalendarValue::ckTimestamp);
            if (done) {
                // The library takes seconds as a double with the fraction in it: 7 s and 250000000
                // ns give 7.25.
                lxw_datetime dt{d.Date().year(), d.Date().month(), d.Date().day(), d.Hour(), d.Minute(),
                                d.Second() + d.Nanosecond() / 1e9};
                // The field's type decides first: a date field shows no time. Otherwise a value
                // without fractional seconds gets the plain date and time, and one with a
                // precision gets milliseconds.
                lxw_format* format = t == db::ftDate ? FDate : d.Kind() == db::TCalendarValue::ckDate || d.Precision() == 0 ? FDateTime : FTimestamp;
                rc = Xlsx().WriteDateTime(FSheet, FRowNo, col, &dt, format);
            }
        } else {
            done = false;
        }
        if (!done) {
            const QString text = exact.isEmpty() ? CellText(c) : exact;
            // An empty text makes no cell; rc then still says no error.
            if (!text.isEmpty()) rc = Xlsx().WriteString(FSheet, FRowNo, col, Utf8(text), nullptr);
        }
        // Checked before FRowNo moves on, so the message names the right row. The column advances
        // for skipped cells too, which keeps values under their titles.
        Check(rc);
        ++col;
    }
    ++FRowNo;
}

} // namespace grid
