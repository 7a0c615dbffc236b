// The memory table's own file: a single-line XML-like text of the field list and one element
// per record. Both ways go over the bytes once. The writer formats the stored values straight
// into one buffer that goes to the file whenever it fills; the reader parses the file's UTF-8
// bytes where they lie (a file of another encoding is decoded first and parsed as text) and,
// for a table whose records need no events, packs the values straight into its storage.

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "core/UFunc_DataEvents.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/TextEncoding.h"

using namespace db;
using UFunc::internal::TControlsDisabled;
using UFunc::internal::TDetachedEvents;

namespace {

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Values may hold the text of their own closing tag or of a record tag, which
// would cut them. Such sequences get a marker after their "<" that files of
// older versions never contain (a private-use character); a "<" already
// followed by the marker gets a second one, so reading undoes exactly this.
const QChar kMarker(0xE000);
constexpr std::string_view kUtf8Marker = "\xEE\x80\x80";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

QString EscapeValue(const QString& value, const QString& fieldName)
{
    if (!value.contains(u'<')) return value;
    const QString lm = QStringLiteral("<") + kMarker;
    QString v = value;
    if (v.contains(lm)) v.replace(lm, lm + kMarker);
    for (const QString& tag : {QStringLiteral("</") + fieldName + u'>', QStringLiteral("<record>"), QStringLiteral("</record>")})
        if (v.contains(tag)) v.replace(tag, lm + tag.mid(1));
    return v;
}

QString UnescapeValue(QStringView value)
{
    const QString lm = QStringLiteral("<") + kMarker;
    if (!value.contains(lm)) return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        out += value[i];
        if (value[i] == u'<' && i + 1 < value.size() && value[i + 1] == kMarker) ++i;
    }
    return out;
}

// Date-times in one form under every regional setting (the calendar text: fractions and zones
// when there are any); the time is left out at midnight.
QString DateTimeText(const QVariant& v, TFieldType type)
{
    const TCalendarValue c = TCalendarValue::FromVariant(v);
    if (type == ftTime) {
        const QTime t = c.ToDateTime().time();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    const QString s = c.ToText();
    if (c.Hour() == 0 && c.Minute() == 0 && c.Second() == 0 && c.Nanosecond() == 0 && !c.HasZone())
        return s.left(10);
    return s;
}

// Binary values that are not text (not valid UTF-8) are written behind this
// mark in base64; every other value keeps the text form files always had.
// Older versions also wrote text with a lone CR or LF this way: still read.
const QString kBinaryMark = QString(kMarker) + QStringLiteral("base64:");
constexpr std::string_view kUtf8BinaryMark = "\xEE\x80\x80" "base64:";

bool IsFileSafeText(const QByteArray& bytes)
{
    return rtl::IsValidUtf8(bytes) && !QString::fromUtf8(bytes).startsWith(kBinaryMark);
}

QString ValueText(const TField* field, const QVariant& v)
{
    if (v.isNull()) return QString();
    switch (ValueKindOf(field->DataType())) {
    case TValueKind::DateTime: return DateTimeText(v, field->DataType());
    case TValueKind::Float: return Decimal::FromDouble(v.toDouble());   // "." and every digit
    case TValueKind::Decimal: return v.toString();
    case TValueKind::Integer:
    case TValueKind::LargeInt: return QString::number(v.toLongLong());
    case TValueKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TValueKind::Bytes: {
        if (v.typeId() != QMetaType::QByteArray) return field->ValueToText(v, false);
        const QByteArray bytes = v.toByteArray();
        if (IsFileSafeText(bytes)) return QString::fromUtf8(bytes);
        return kBinaryMark + QString::fromLatin1(bytes.toBase64());
    }
    default: return field->ValueToText(v, false);
    }
}

// The text of UTF-8 bytes of the file, as decoding the whole file gives it: a U+FEFF at the
// start is a letter (QString::fromUtf8 would drop it).
QString Utf8String(std::string_view bytes)
{
    if (bytes.substr(0, 3) != kUtf8Bom) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return dec.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QString ToQString(std::string_view v) { return Utf8String(v); }
QString ToQString(std::u16string_view v) { return QString(reinterpret_cast<const QChar*>(v.data()), qsizetype(v.size())); }

// A value's text in the table's terms: the escaping marks taken out.
template <typename C>
QString ValueString(std::basic_string_view<C> v)
{
    const QString text = ToQString(v);
    return text.contains(u'<') ? UnescapeValue(text) : text;
}

// ---- writing

// The file as it is written: the bytes gather in one buffer that goes to the file whenever
// it holds a piece's worth at a record's end, so that saving never holds the file whole. The
// temporary file replaces the old one only once everything was written.
class TFileWriter {
public:
    TFileWriter(const QString& fileName, bool ownerOnly) : FFile(fileName), FFileName(fileName)
    {
        if (!FFile.open(QIODevice::WriteOnly)) Fail();
        // Restricted before anything is written: no moment in which others could read it.
        if (ownerOnly && !FFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) Fail();
        Bytes.reserve(kPiece + kPiece / 4);
        Bytes.append(kUtf8Bom.data(), qsizetype(kUtf8Bom.size()));
    }
    void Append(QStringView text) { Bytes.append(text.toUtf8()); }
    // Writes what was appended once it is a piece's worth (always at a record's end).
    void Flush(bool always = false)
    {
        if (Bytes.size() < kPiece && !always) return;
        rtl::WriteAll(FFile, Bytes, FFileName);
        Bytes.resize(0);
    }
    void Commit()
    {
        Flush(true);
        rtl::CommitSaveFile(FFile, FFileName);
    }

    QByteArray Bytes;

private:
    static constexpr qsizetype kPiece = 1 << 18;
    [[noreturn]] void Fail()
    {
        throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, FFile.errorString()));
    }
    QSaveFile FFile;
    QString FFileName;
};

// What the writer knows of a field.
struct TFieldOut {
    const TField* Field;
    TValueKind Kind;
    bool PlainText;        // its text is the stored text (ValueToText is the field class's own)
    QByteArray Open, Close;
};

enum class TCellText { Empty, Written, Slow };

void AppendLatin1(QByteArray& out, const char* text, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.append(char(c));
        } else {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
}

void AppendDigits(QByteArray& out, int value, int width)
{
    char d[4];
    for (int i = width - 1; i >= 0; --i, value /= 10) d[i] = char('0' + value % 10);
    out.append(d, width);
}

// Appends the file text of a stored value as ValueText gives it, where its stored form makes
// that plain; Slow where ValueText needs the value itself (other forms, a text with "<",
// which may need escaping).
TCellText AppendCellText(QByteArray& out, const TFieldOut& f, const TCellView& c)
{
    switch (c.Form) {
    case TCellView::Null: return TCellText::Empty;
    case TCellView::Integer: {
        if (f.Kind != TValueKind::Integer && f.Kind != TValueKind::LargeInt && f.Kind != TValueKind::Decimal) break;
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, c.Int);
        out.append(digits, r.ptr - digits);
        return TCellText::Written;
    }
    case TCellView::Boolean:
        if (f.Kind != TValueKind::Boolean) break;
        out.append(c.Int ? "True" : "False");
        return TCellText::Written;
    case TCellView::Decimal: {
        if (f.Kind != TValueKind::Decimal && !(f.Kind == TValueKind::Text && f.PlainText)) break;
        char text[kDecimalChars];
        out.append(text, DecimalChars(c.Int, c.Scale, text));
        return TCellText::Written;
    }
    case TCellView::Calendar: {
        if (!c.PlainDate || f.Kind != TValueKind::DateTime || f.Field->DataType() == ftTime) break;
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(c.Day).getDate(&y, &m, &d);
        if (y < 1 || y > 9999) break;
        AppendDigits(out, y, 4);
        out.append('-');
        AppendDigits(out, m, 2);
        out.append('-');
        AppendDigits(out, d, 2);
        if (c.Second != 0) {   // the time is left out at midnight
            const int second = int(c.Second);
            out.append(' ');
            AppendDigits(out, second / 3600, 2);
            out.append(':');
            AppendDigits(out, second / 60 % 60, 2);
            out.append(':');
            AppendDigits(out, second % 60, 2);
        }
        return TCellText::Written;
    }
    case TCellView::Latin1:
        if (f.Kind != TValueKind::Decimal && !(f.Kind == TValueKind::Text && f.PlainText)) break;
        if (c.Size == 0) return TCellText::Empty;
        if (std::memchr(c.Data, '<', size_t(c.Size))) break;
        AppendLatin1(out, reinterpret_cast<const char*>(c.Data), c.Size);
        return TCellText::Written;
    default: break;   // other forms read through the value itself
    }
    return TCellText::Slow;
}

// ---- reading

// A tag in the letters of the text it is searched in.
template <typename C>
struct TTag {
    C Text[16] = {};
    size_t Size = 0;
    constexpr TTag(const char* s)
    {
        while (s[Size]) {
            Text[Size] = C(s[Size]);
            ++Size;
        }
    }
    constexpr std::basic_string_view<C> View() const { return {Text, Size}; }
};

// Parses the file's text (UTF-8 bytes, or UTF-16 of a file decoded first) in one pass. A file
// cut off (no closing root tag, a record or the field list without its end) or with a record
// inside a record is damaged; inside a record, an opening tag without its closing tag is
// skipped. Closing tags are found by the next "<" after a value (the common case); a record
// whose values hold markup has its closing tags indexed by name once, so that no tag costs a
// search of the rest.
template <typename C>
class TFileParser {
public:
    using TView = std::basic_string_view<C>;
    struct TValue {
        int Name;     // index into Names
        TView Text;   // as the file holds it (escaped)
    };

    TFileParser(TView text, const QString& fileName) : s(text), FFileName(fileName) {}

    // Reads the field list; false when the file keeps none of the table's fields: then there
    // are no records to read. A file without text (also one of a byte-order mark alone) is
    // damaged: a table file always has its root.
    template <typename FBlank>
    bool ReadFields(TMemTableEh* table, FBlank&& isBlank)
    {
        const size_t root = s.rfind(kRootEnd.View());
        if (root == TView::npos) {
            if (isBlank()) Damaged(QStringLiteral("it is empty"));
            Damaged(QStringLiteral("it ends before its closing tag \"</memtableeh>\""));
        }
        FRootEnd = qsizetype(root);
        FPos = 0;
        const qsizetype fieldsAt = Find(kFields.View(), 0, Size());
        if (fieldsAt >= 0 && fieldsAt < FRootEnd) {
            const qsizetype fieldsEnd = Find(kFieldsEnd.View(), fieldsAt, Size());
            if (fieldsEnd < 0 || fieldsEnd > FRootEnd) Damaged(QStringLiteral("its field list has no end"));
            ReadFieldList(fieldsAt + qsizetype(kFields.Size), fieldsEnd, table);
            FPos = fieldsEnd + qsizetype(kFieldsEnd.Size);
        }
        return !Names.isEmpty();
    }

    // Calls record(number, values) for each record in one pass: the first element of each kept
    // name, none empty (a record of nulls has none).
    template <typename F>
    void ForEachRecord(F&& record)
    {
        const TView open = kRecord.View(), close = kRecordEnd.View();
        std::vector<TValue> values;
        int number = 0;
        qsizetype at = Find(open, FPos, Size());
        while (at >= 0 && at < FRootEnd) {
            ++number;
            const qsizetype body = at + qsizetype(open.size());
            const qsizetype end = Find(close, body, Size());
            if (end < 0 || end > FRootEnd) Damaged(QStringLiteral("record %1 is cut off").arg(number));
            // Values never hold a record tag (they are written escaped), so a
            // record tag before this record's end is another record inside it.
            if (Find(open, body, end) >= 0) Damaged(QStringLiteral("record %1 holds another record").arg(number));
            values.clear();
            RecordValues(body, end, values);
            record(number, values);
            at = Find(open, end + qsizetype(close.size()), Size());
        }
    }

    QStringList Names;   // the file's fields that the table has

    [[noreturn]] void Damaged(const QString& reason) const { throw rtl::EDamagedFileError(FFileName, reason); }

private:
    static constexpr TTag<C> kRootEnd{"</memtableeh>"}, kFields{"<fields>"}, kFieldsEnd{"</fields>"};
    static constexpr TTag<C> kField{"<field>"}, kFieldEnd{"</field>"}, kFieldName{"<fieldname>"}, kFieldNameEnd{"</fieldname>"};
    static constexpr TTag<C> kRecord{"<record>"}, kRecordEnd{"</record>"};

    qsizetype Size() const { return qsizetype(s.size()); }

    // The first needle lying wholly in [from, to); -1 when there is none.
    qsizetype Find(TView needle, qsizetype from, qsizetype to) const
    {
        if (from < 0 || from > to) return -1;
        const size_t at = s.substr(0, size_t(to)).find(needle, size_t(from));
        return at == TView::npos ? -1 : qsizetype(at);
    }
    qsizetype Find(C c, qsizetype from, qsizetype to) const
    {
        if (from < 0 || from >= to) return -1;
        const size_t at = s.substr(0, size_t(to)).find(c, size_t(from));
        return at == TView::npos ? -1 : qsizetype(at);
    }

    // The text between the first open tag in [from, to) and the close tag after it.
    TView Element(TView open, TView close, qsizetype from, qsizetype to, qsizetype* after = nullptr) const
    {
        const qsizetype a = Find(open, from, to);
        if (a < 0) return {};
        const qsizetype body = a + qsizetype(open.size());
        const qsizetype b = Find(close, body, to);
        if (b < 0) return {};
        if (after) *after = b + qsizetype(close.size());
        return s.substr(size_t(body), size_t(b - body));
    }

    void ReadFieldList(qsizetype from, qsizetype to, TMemTableEh* table)
    {
        qsizetype pos = from;
        while (pos < to) {
            qsizetype after = -1;
            const TView field = Element(kField.View(), kFieldEnd.View(), pos, to, &after);
            if (field.empty()) break;
            pos = after;
            const qsizetype start = field.data() - s.data();
            const TView name = Element(kFieldName.View(), kFieldNameEnd.View(), start, start + qsizetype(field.size()));
            const QString text = ToQString(name);
            // Calculated and lookup fields are never loaded.
            const TField* f = text.isEmpty() ? nullptr : table->FindField(text);
            if (f && f->FieldKind() == fkData && !Names.contains(text)) {
                Names << text;
                FNames.push_back(name);
            }
        }
    }

    // The first "</name>" lying wholly in [from, to) of the record that begins at record.
    qsizetype ClosingTag(TView name, qsizetype from, qsizetype to, qsizetype record)
    {
        const qsizetype lt = Find(C('<'), from, to);
        if (lt < 0) return -1;
        const qsizetype n = qsizetype(name.size());
        if (lt + n + 3 <= to && s[size_t(lt + 1)] == C('/') && s.substr(size_t(lt + 2), size_t(n)) == name && s[size_t(lt + 2 + n)] == C('>'))
            return lt;
        if (FIndexed != record) IndexClosingTags(record, to);
        const auto it = FClosings.find(name);
        if (it == FClosings.end()) return -1;
        const auto found = std::lower_bound(it->second.begin(), it->second.end(), from);
        if (found == it->second.end() || *found + n + 3 > to) return -1;
        return *found;
    }

    void IndexClosingTags(qsizetype from, qsizetype to)
    {
        FClosings.clear();
        FIndexed = from;
        for (qsizetype p = Find(C('<'), from, to); p >= 0; p = Find(C('<'), p + 1, to)) {
            if (p + 1 >= to || s[size_t(p + 1)] != C('/')) continue;
            qsizetype j = p + 2;
            while (j < to && s[size_t(j)] != C('>') && s[size_t(j)] != C('<')) ++j;
            if (j < to && s[size_t(j)] == C('>')) FClosings[s.substr(size_t(p + 2), size_t(j - p - 2))].push_back(p);
        }
    }

    // The values of the kept names in one record [from, to), read element by element so that
    // a value holding another field's tags is not taken for that field; the first element of
    // a name wins.
    void RecordValues(qsizetype from, qsizetype to, std::vector<TValue>& values)
    {
        const int count = int(FNames.size());
        FSeen.assign(size_t(count), false);
        qsizetype pos = from;
        while (pos < to) {
            const qsizetype lt = Find(C('<'), pos, to);
            if (lt < 0) break;
            qsizetype gt = lt + 1;
            while (gt < to && s[size_t(gt)] != C('>') && s[size_t(gt)] != C('<')) ++gt;
            if (gt >= to) break;
            if (s[size_t(gt)] == C('<') || gt == lt + 1 || s[size_t(lt + 1)] == C('/')) {
                pos = s[size_t(gt)] == C('<') ? gt : gt + 1;
                continue;
            }
            const TView name = s.substr(size_t(lt + 1), size_t(gt - lt - 1));
            const qsizetype end = ClosingTag(name, gt + 1, to, from);
            if (end < 0) {
                pos = gt + 1;
                continue;
            }
            int k = count - 1;
            while (k >= 0 && FNames[size_t(k)] != name) --k;
            if (k >= 0 && !FSeen[size_t(k)]) {
                FSeen[size_t(k)] = true;
                if (end > gt + 1) values.push_back({k, s.substr(size_t(gt + 1), size_t(end - gt - 1))});
            }
            pos = end + qsizetype(name.size()) + 3;
        }
    }

    const TView s;
    QString FFileName;
    qsizetype FRootEnd = -1;
    qsizetype FPos = 0;
    std::vector<TView> FNames;   // Names as the text writes them
    std::vector<bool> FSeen;
    std::unordered_map<TView, std::vector<qsizetype>> FClosings;   // of the record at FIndexed
    qsizetype FIndexed = -1;
};

bool ParseFileFloat(const QString& text, double& v)
{
    bool ok = false;
    v = text.trimmed().toDouble(&ok);
    if (!ok && !rtl::TryStrToFloat(text, v)) return false;
    return std::isfinite(v);
}

// The file's calendar text ("yyyy-mm-dd[ hh:nn:ss[.fraction]]", a zone when there is one), a
// time alone for time fields, else the regional forms of older files.
bool ParseFileDateTime(const QString& text, TFieldType type, QVariant& v)
{
    const QString t = text.trimmed();
    if (const TCalendarValue c = TCalendarValue::FromText(t); c.IsValid()) {
        v = QVariant::fromValue(c);
        return true;
    }
    if (type == ftTime) {
        QTime time = QTime::fromString(t, QStringLiteral("HH:mm:ss.zzz"));
        if (!time.isValid()) time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (time.isValid()) {
            v = TCalendarValue::Carrier(QDate(1899, 12, 30), time);
            return true;
        }
    }
    QDateTime dt;
    if (rtl::TryStrToDateTime(t, dt)) {
        v = dt;
        return true;
    }
    QDate d;
    if (rtl::TryStrToDate(t, d)) {
        v = TCalendarValue::Carrier(d, QTime(0, 0));
        return true;
    }
    return false;
}

// The value a field gets from its text in the file; false when the text is no
// value of the field's type.
bool ReadFileValue(const TField* f, const QString& text, QVariant& value)
{
    switch (ValueKindOf(f->DataType())) {
    case TValueKind::Text: value = text; return true;
    case TValueKind::Float: {
        double d = 0;
        if (!ParseFileFloat(text, d)) return false;
        value = d;
        return true;
    }
    case TValueKind::DateTime:
        if (!ParseFileDateTime(text, f->DataType(), value)) return false;
        break;
    case TValueKind::Bytes: {
        if (!text.startsWith(kBinaryMark)) {
            value = text.toUtf8();
            return true;
        }
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(kBinaryMark.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return false;
        value = *decoded;
        return true;
    }
    default: value = text; break;
    }
    try {
        value = f->ConvertValue(value);
    } catch (const rtl::EConvertError&) {
        return false;
    }
    return !value.isNull();
}

// ---- the plain forms of values, read from the bytes

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal in the canonical form the table keeps ("-12.5", "0.001", "42": no "+", no
// redundant zero, not "-0") of at most 18 digits, as its digits and scale.
bool CanonicalDecimal(std::string_view t, qint64& mantissa, int& scale)
{
    size_t i = 0;
    const size_t n = t.size();
    const bool negative = n > 0 && t[0] == '-';
    if (negative) i = 1;
    const size_t first = i;
    quint64 m = 0;
    int digits = 0;
    for (; i < n && IsDigit(t[i]); ++i, ++digits) {
        if (digits == 18) return false;
        m = m * 10 + quint64(t[i] - '0');
    }
    const size_t intDigits = i - first;
    if (intDigits == 0 || (intDigits > 1 && t[first] == '0')) return false;
    scale = 0;
    if (i < n) {
        if (t[i] != '.') return false;
        const size_t fraction = ++i;
        for (; i < n && IsDigit(t[i]); ++i, ++digits) {
            if (digits == 18) return false;
            m = m * 10 + quint64(t[i] - '0');
        }
        if (i != n || i == fraction || t[n - 1] == '0') return false;
        scale = int(i - fraction);
    }
    if (negative && m == 0) return false;
    mantissa = negative ? -qint64(m) : qint64(m);
    return true;
}

// A whole number in its plain form (no "+", no leading zero, not "-0") of at most 18 digits.
bool PlainInteger(std::string_view t, qint64& value)
{
    int scale = 0;
    return CanonicalDecimal(t, value, scale) && scale == 0;
}

// "-1.5", "2e10": digits, a point with digits after it, an exponent; nothing around them.
bool PlainFloat(std::string_view t, double& value)
{
    size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    if (i != t.size()) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(value);
}

// "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss" of a valid reading, as its julian day and second.
bool PlainDate(std::string_view t, qint32& julianDay, int& second)
{
    if (t.size() != 10 && t.size() != 19) return false;
    const auto number = [&t](size_t at, size_t width, int& out) {
        out = 0;
        for (size_t i = at; i < at + width; ++i) {
            if (!IsDigit(t[i])) return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!number(0, 4, y) || t[4] != '-' || !number(5, 2, m) || t[7] != '-' || !number(8, 2, d)) return false;
    if (t.size() == 19
        && (t[10] != ' ' || !number(11, 2, h) || t[13] != ':' || !number(14, 2, mi) || t[16] != ':' || !number(17, 2, sec)))
        return false;
    const QDate date(y, m, d);
    if (y < 1 || !date.isValid() || h > 23 || mi > 59 || sec > 59) return false;
    julianDay = qint32(date.toJulianDay());
    second = h * 3600 + mi * 60 + sec;
    return true;
}

// A value as it goes into a packed record.
struct TLoaded {
    enum TForm : unsigned char { Null, Packed, Utf8, Day, Converted };
    TForm Form = Null;
    qint64 Integer = 0;   // Decimal: the mantissa; Date: the julian day
    int Scale = 0;        // Decimal: the scale; Date: the second of the day
    std::string_view Text;
    QVariant Value;       // a value the field converts as SetValue does
};

// The packed form of a value whose text is plain, as reading it through ReadFileValue and
// setting it would store it; false for any other text, which goes that way.
bool PlainValue(const TField* f, std::string_view v, TLoaded& out)
{
    // A leading U+FEFF would be lost by the quick decoding; an escaped value is unescaped first.
    if (v.substr(0, 3) == kUtf8Bom) return false;
    if (v.find('<') != std::string_view::npos && v.find(kUtf8Marker) != std::string_view::npos) return false;
    switch (ValueKindOf(f->DataType())) {
    case TValueKind::Text:
        // A text that reads as a canonical decimal is kept as one, as setting it does.
        if (v.size() <= 20 && CanonicalDecimal(v, out.Integer, out.Scale)) {
            out.Form = TLoaded::Packed;
        } else {
            out.Form = TLoaded::Utf8;
            out.Text = v;
        }
        return true;
    case TValueKind::Decimal:
        if (v.size() > 20 || !CanonicalDecimal(v, out.Integer, out.Scale)) return false;
        out.Form = TLoaded::Packed;
        return true;
    case TValueKind::Integer:
    case TValueKind::LargeInt:
        if (!PlainInteger(v, out.Integer)) return false;
        if (ValueKindOf(f->DataType()) == TValueKind::Integer && (out.Integer < INT_MIN || out.Integer > INT_MAX)) return false;
        out.Form = TLoaded::Packed;
        out.Scale = 0;
        return true;
    case TValueKind::Boolean:
        if (v != "True" && v != "False") return false;
        out.Form = TLoaded::Converted;
        out.Value = v == "True";
        return true;
    case TValueKind::Float: {
        double d = 0;
        if (!PlainFloat(v, d)) return false;
        out.Form = TLoaded::Converted;
        out.Value = d;
        return true;
    }
    case TValueKind::DateTime: {
        qint32 day = 0;
        if (f->DataType() != ftDateTime || !PlainDate(v, day, out.Scale)) return false;
        out.Form = TLoaded::Day;
        out.Integer = day;
        return true;
    }
    case TValueKind::Bytes:
        if (v.substr(0, kUtf8BinaryMark.size()) == kUtf8BinaryMark) return false;
        out.Form = TLoaded::Converted;
        out.Value = QByteArray(v.data(), qsizetype(v.size()));
        return true;
    default: return false;
    }
}

bool PlainValue(const TField*, std::u16string_view, TLoaded&) { return false; }

template <typename C>
[[noreturn]] void NoValue(const TFileParser<C>& reader, int recordNo, const QString& text, int name)
{
    reader.Damaged(QStringLiteral("record %1 holds \"%2\", which is no value of field %3").arg(recordNo).arg(text, reader.Names[name]));
}

// Each record appended as the table's own: Append, the values set, Post.
template <typename C>
void AppendRecords(TMemTableEh* table, TFileParser<C>& reader, const std::vector<TField*>& fields)
{
    reader.ForEachRecord([&](int recordNo, const std::vector<typename TFileParser<C>::TValue>& record) {
        try {
            table->Append();
            for (const auto& [k, view] : record) {
                const QString text = ValueString(view);
                QVariant value;
                if (!ReadFileValue(fields[size_t(k)], text, value)) NoValue(reader, recordNo, text, k);
                fields[size_t(k)]->SetValue(value);
            }
            table->Post();
        } catch (const rtl::EDamagedFileError&) {
            throw;
        } catch (const rtl::Exception& e) {
            reader.Damaged(QStringLiteral("record %1 cannot be loaded: %2").arg(recordNo).arg(e.Message()));
        }
    });
}

// Each record packed straight into the table's storage (TMemTableEh::CanLoadPacked): the
// values read in the file's order, so that the first bad one is the one reported, then
// packed in field order.
template <typename C>
void PackRecords(TMemTableEh* table, TFileParser<C>& reader, const std::vector<TField*>& fields)
{
    int count = 0;
    while (count < table->FieldCount() && table->Fields()[count]->FieldKind() == fkData) ++count;
    std::vector<TLoaded> row(static_cast<size_t>(count));
    reader.ForEachRecord([&](int recordNo, const std::vector<typename TFileParser<C>::TValue>& record) {
        for (TLoaded& loaded : row) {
            if (loaded.Form == TLoaded::Converted) loaded.Value = QVariant();
            loaded.Form = TLoaded::Null;
        }
        bool packing = false;
        try {
            for (const auto& [k, view] : record) {
                const TField* f = fields[size_t(k)];
                TLoaded& loaded = row[size_t(f->Index())];
                if (PlainValue(f, view, loaded)) continue;
                const QString text = ValueString(view);
                if (!ReadFileValue(f, text, loaded.Value)) NoValue(reader, recordNo, text, k);
                loaded.Form = TLoaded::Converted;
            }
            packing = true;
            table->LoadPackedBegin();
            for (const TLoaded& loaded : row) {
                switch (loaded.Form) {
                case TLoaded::Null: table->LoadPackedNull(); break;
                case TLoaded::Packed: table->LoadPackedDecimal(loaded.Integer, loaded.Scale); break;
                case TLoaded::Utf8: table->LoadPackedText(loaded.Text.data(), qsizetype(loaded.Text.size())); break;
                case TLoaded::Day: table->LoadPackedDate(qint32(loaded.Integer), loaded.Scale); break;
                case TLoaded::Converted: table->LoadPackedValue(loaded.Value); break;
                }
            }
            table->LoadPackedEnd();
        } catch (const rtl::EDamagedFileError&) {
            if (packing) table->LoadPackedAbandon();
            throw;
        } catch (const rtl::Exception& e) {
            if (packing) table->LoadPackedAbandon();
            reader.Damaged(QStringLiteral("record %1 cannot be loaded: %2").arg(recordNo).arg(e.Message()));
        }
    });
}

bool IsBlank(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

template <typename C, typename FBlank>
void LoadText(TMemTableEh* table, std::basic_string_view<C> text, const QString& fileName, FBlank&& isBlank)
{
    if (!table->Active()) TMemTableEhHelper::CloseAndCreateDataSet(table);
    table->CheckBrowseMode();

    // The file's records replace the table's in one step, read and appended in
    // one pass, with the table's record events (defaults set in OnNewRecord,
    // AfterPost, calculated fields) but without the posting check and
    // scrolling. A damaged file, a value that cannot be read or a record the
    // table refuses loads nothing and the table keeps its records.
    TFileParser<C> reader(text, fileName);
    if (!reader.ReadFields(table, isBlank)) {
        table->ReplaceRecords([] {});
        table->First();
        return;
    }
    std::vector<TField*> fields;
    for (const QString& name : reader.Names) fields.push_back(table->FieldByName(name));
    TDetachedEvents events;
    events.Detach(table->BeforePost);
    events.Detach(table->BeforeScroll);
    events.Detach(table->AfterScroll);
    TControlsDisabled disabled(table);
    // A table whose records need no events gets them packed: the same records, without a
    // QVariant a value.
    const bool packed = table->CanLoadPacked();
    table->ReplaceRecords([&] {
        if (packed) PackRecords(table, reader, fields);
        else AppendRecords(table, reader, fields);
    });
    table->First();
}

} // namespace

namespace TMemTableEhHelper {

void SaveToXMLFile(TMemTableEh* table, const QString& fileName, const TXMLFileOptions& options)
{
    if (!table->Active() || table->FieldCount() == 0) return;
    if (fileName.trimmed().isEmpty()) throw rtl::Exception(QStringLiteral("FileName is empty"));
    table->CheckBrowseMode();

    TFileWriter out(fileName, options.OwnerOnly);
    QString head = kDeclaration + QStringLiteral("<memtableeh><fields>");
    std::vector<TFieldOut> fields;
    for (TField* f : table->Fields()) {
        head += QStringLiteral("<field><fieldname>") + f->FieldName() + QStringLiteral("</fieldname><datatype>")
                + options.TypeNames.value(f->FieldName(), FieldTypeName(f->DataType())) + QStringLiteral("</datatype><size>")
                + QString::number(f->Size()) + QStringLiteral("</size></field>");
        fields.push_back({f, ValueKindOf(f->DataType()), typeid(*f) == typeid(TField),
                          (u'<' + f->FieldName() + u'>').toUtf8(), (QStringLiteral("</") + f->FieldName() + u'>').toUtf8()});
    }
    head += QStringLiteral("</fields>");
    out.Append(head);

    {
        // Every record is written, also those a filter hides: a filtered view
        // must not cost the rows it does not show. The records are read where
        // they stand; the current record does not move.
        TDetachedEvents events;
        events.Detach(table->BeforeScroll);
        events.Detach(table->AfterScroll);
        TControlsDisabled disabled(table);
        const bool filtered = table->Filtered();
        if (filtered) table->SetFiltered(false);
        try {
            table->FetchAll();
            const int count = int(fields.size());
            std::vector<TCellView> cells(fields.size());
            QByteArray& bytes = out.Bytes;
            for (int row = 0; row < table->ViewRowCount(); ++row) {
                bytes.append("<record>");
                table->RowCells(row, cells.data(), count);
                for (int i = 0; i < count; ++i) {
                    const TFieldOut& f = fields[size_t(i)];
                    const qsizetype mark = bytes.size();
                    bytes.append(f.Open);
                    const TCellText cell = AppendCellText(bytes, f, cells[size_t(i)]);
                    if (cell == TCellText::Written) {
                        bytes.append(f.Close);
                        continue;
                    }
                    bytes.truncate(mark);
                    if (cell == TCellText::Empty) continue;
                    const QString text = ValueText(f.Field, table->RowValue(row, f.Field));
                    if (text.isEmpty()) continue;
                    bytes.append(f.Open);
                    out.Append(EscapeValue(text, f.Field->FieldName()));
                    bytes.append(f.Close);
                }
                bytes.append("</record>");
                out.Flush();
            }
        } catch (...) {
            if (filtered) table->SetFiltered(true);
            throw;
        }
        if (filtered) table->SetFiltered(true);
    }
    out.Append(u"</memtableeh>\r\n");
    out.Commit();
}

void LoadFromXMLFile(TMemTableEh* table, const QString& fileName)
{
    QString trimmedLeft = fileName;
    while (!trimmedLeft.isEmpty() && trimmedLeft.front().isSpace()) trimmedLeft.remove(0, 1);
    if (trimmedLeft.isEmpty()) throw rtl::Exception(QStringLiteral("FileName is empty"));
    if (!QFile::exists(fileName)) return;
    // Read before the table is touched: a file that cannot be read costs nothing.
    // Line breaks are read as they stand: values come back byte for byte (files
    // of older versions hold CR LF, which they also had in the table).
    const QByteArray bytes = rtl::LoadFileBytes(fileName);
    const auto isBlank = [&bytes] { return IsBlank(rtl::DecodeText(bytes)); };
    QByteArrayView utf8;
    if (rtl::Utf8TextOf(bytes, utf8)) {
        LoadText(table, std::string_view(utf8.data(), size_t(utf8.size())), fileName, isBlank);
    } else {
        const QString text = rtl::DecodeText(bytes);
        LoadText(table, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())), fileName, isBlank);
    }
}

void LoadSettingsFromXMLFile(TMemTableEh* table, const QString& fileName)
{
    try {
        LoadFromXMLFile(table, fileName);
    } catch (const rtl::EDamagedFileError& e) {
        rtl::KeepDamagedFile(fileName, e.Reason());
    }
}

} // namespace TMemTableEhHelper
