// Field types, exact decimals, field definitions, fields and parameters of the dataset layer.

#include "platform/data/DB.h"

#include <cstring>
#include "platform/data/DBInternal.h"

#include <QLocale>
#include <QScopeGuard>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/data/DataSetFilter.h"
#include "platform/rtl/DateTimePattern.h"
#include "platform/rtl/TextEncoding.h"

namespace db {

using namespace internal;

namespace {

// Whether two names are equal ignoring case, as QString::compare tells it, compared from their end
// where the names of a long list mostly differ (a result of 1,000 columns looks each of them up
// among all): case folding maps a UTF-16 unit outside surrogate pairs to one unit, and the rare
// pair goes to the full comparison.
bool SameName(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = a.size(); i-- > 0;) {
        const QChar x = a.at(i), y = b.at(i);
        if (x == y) continue;
        if (x.unicode() < 128 && y.unicode() < 128) {
            // ASCII folds to its lower case.
            const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
            if (lower(x.unicode()) != lower(y.unicode())) return false;
            continue;
        }
        if (x.isSurrogate() || y.isSurrogate()) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x.toCaseFolded() != y.toCaseFolded()) return false;
    }
    return true;
}

struct TTypeInfo {
    const char* Ident;
    const char* FileName;
};

// Identifiers and the names memory-table files write.
const TTypeInfo TypeInfos[FieldTypeCount] = {
    {"ftUnknown", "Unknown"}, {"ftString", "String"}, {"ftSmallint", "SmallInt"},
    {"ftInteger", "Integer"}, {"ftWord", "Word"}, {"ftBoolean", "Boolean"}, {"ftFloat", "Float"},
    {"ftCurrency", "Currency"}, {"ftBCD", "BCD"}, {"ftDate", "Date"}, {"ftTime", "Time"},
    {"ftDateTime", "DateTime"}, {"ftBytes", "Bytes"}, {"ftVarBytes", "VarBytes"},
    {"ftAutoInc", "AutoInc"}, {"ftBlob", "Blob"}, {"ftMemo", "Memo"}, {"ftGraphic", "Graphic"},
    {"ftFmtMemo", "FmtMemo"}, {"ftParadoxOle", "ParadoxOle"}, {"ftDBaseOle", "dBaseOle"},
    {"ftTypedBinary", "TypedBinary"}, {"ftCursor", "Cursor"}, {"ftFixedChar", "FixedChar"},
    {"ftWideString", "WideString"}, {"ftLargeint", "LargeInt"}, {"ftADT", "ADT"},
    {"ftArray", "Array"}, {"ftReference", "Reference"}, {"ftDataSet", "DataSet"},
    {"ftOraBlob", "HugeBlob"}, {"ftOraClob", "HugeClob"}, {"ftVariant", "Variant"},
    {"ftInterface", "Interface"}, {"ftIDispatch", "Dispatch"}, {"ftGuid", "Guid"},
    {"ftTimeStamp", "SQLTimeStamp"}, {"ftFMTBcd", "FMTBcdField"}, {"ftFixedWideChar", "FixedWideChar"},
    {"ftWideMemo", "WideMemo"}, {"ftOraTimeStamp", "SQLTimeStamp"}, {"ftOraInterval", "String"},
    {"ftLongWord", "LongWord"}, {"ftShortint", "ShortInt"}, {"ftByte", "Byte"},
    {"ftExtended", "Extended"}, {"ftConnection", "Connection"}, {"ftParams", "Params"},
    {"ftStream", "Stream"}, {"ftTimeStampOffset", "SQLTimeStampOffset"}, {"ftObject", "Object"},
    {"ftSingle", "Single"},
    {"ftOraRowId", "String"}, {"ftOraBFile", "HugeBlob"}, {"ftOraXML", "WideMemo"},
    {"ftOraLong", "Memo"}, {"ftOraLongRaw", "Blob"}, {"ftOraNumber", "FMTBcdField"},
    {"ftOraIntervalYM", "String"}, {"ftOraIntervalDS", "String"}, {"ftOraTimeStampTZ", "SQLTimeStamp"},
    {"ftOraRaw", "VarBytes"},
};

QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

bool ParseBool(const QString& text, bool& out)
{
    const QString t = text.trimmed();
    for (const char* w : {"true", "t", "yes", "y", "1"})
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) { out = true; return true; }
    for (const char* w : {"false", "f", "no", "n", "0"})
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) { out = false; return true; }
    return false;
}

// Date-time texts: the invariant calendar form first (it cannot be mistaken for a regional one),
// then the regional form, then a time alone. Results are calendar readings (UTC spec).
bool ParseDateTime(const QString& text, QDateTime& out)
{
    const QString t = text.trimmed();
    if (const TCalendarValue c = TCalendarValue::FromText(t); c.IsValid()) {
        out = c.ToDateTime();
        return true;
    }
    if (rtl::TryStrToDateTime(t, out)) return true;
    const QTime tm = QTime::fromString(t, rtl::DelphiToQtDateFormat(rtl::FormatSettings().LongTimeFormat));
    if (tm.isValid()) { out = TCalendarValue::Carrier(QDate(1899, 12, 30), tm); return true; }
    return false;
}

// Number texts: the regional form first, then with ".".
bool ParseDouble(const QString& text, double& out)
{
    if (rtl::TryStrToFloat(text, out)) return true;
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok;
}

bool ParseDecimal(const QString& text, QString& out)
{
    if (Decimal::Normalize(text, out)) return true;
    const QChar sep = rtl::FormatSettings().DecimalSeparator;
    if (sep != u'.') {
        QString t = text.trimmed();
        if (t.contains(u'.')) return false;
        t.replace(sep, u'.');
        return Decimal::Normalize(t, out);
    }
    return false;
}

[[noreturn]] void ConvertError(const QString& text, const char* what)
{
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// A field's or parameter's value as a date and time (null: an invalid one), a calendar reading
// with the UTC spec: never converted between zones.
QDateTime DateTimeOfValue(const QVariant& v)
{
    if (v.isNull()) return QDateTime();
    if (IsCalendarValue(v)) return v.value<TCalendarValue>().ToDateTime();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return TCalendarValue::Carrier(dt.date(), dt.time());
    }
    if (v.typeId() == QMetaType::QDate) return TCalendarValue::Carrier(v.toDate(), QTime(0, 0));
    QDateTime dt;
    if (!ParseDateTime(v.toString(), dt)) ConvertError(v.toString(), "date and time");
    return dt;
}

// The calendar value a date-time field of the given type stores for a value.
QVariant CalendarOfValue(const QVariant& value, TFieldType type)
{
    TCalendarValue c;
    if (IsCalendarValue(value)) {
        c = value.value<TCalendarValue>();
    } else if (value.typeId() == QMetaType::QString
               && (c = TCalendarValue::FromText(value.toString())).IsValid()) {
        // The calendar text keeps nanoseconds and zones.
    } else if (value.typeId() == QMetaType::QTime) {
        c = TCalendarValue::FromDateTime(TCalendarValue::Carrier(QDate(1899, 12, 30), value.toTime()));
    } else {
        const QDateTime dt = DateTimeOfValue(value);
        // Milliseconds of a QDateTime are kept; a whole second reads as a DATE.
        c = TCalendarValue::FromDateTime(dt, dt.time().msec() ? TCalendarValue::ckTimestamp : TCalendarValue::ckDate, 3);
    }
    switch (type) {
    case ftDate:
        c = TCalendarValue::FromDate(c.Date());
        break;
    case ftDateTime: case ftTime:
        // Whole seconds read as a DATE, whatever form they came in.
        if (c.Kind() == TCalendarValue::ckTimestamp && c.Nanosecond() == 0)
            c = c.WithKind(TCalendarValue::ckDate);
        break;
    case ftTimeStamp: case ftOraTimeStamp:
        if (c.Kind() == TCalendarValue::ckDate) c = c.WithKind(TCalendarValue::ckTimestamp);
        break;
    case ftTimeStampOffset: case ftOraTimeStampTZ:
        if (c.Kind() != TCalendarValue::ckTimestampTz && c.Kind() != TCalendarValue::ckTimestampLtz)
            c = c.WithKind(TCalendarValue::ckTimestampTz);
        break;
    default:
        break;
    }
    return QVariant::fromValue(c);
}

// The fraction and zone a timestamp shows after its date and time: ".123456789 +02:00".
QString TimestampTail(const QVariant& value)
{
    if (!IsCalendarValue(value)) return QString();
    const QString text = value.value<TCalendarValue>().ToText();
    return text.size() > 19 ? text.mid(19) : QString();
}

// Numbers under a Delphi-style display pattern: "0.00", "#,##0.###", "0".
QString FormatNumber(const QString& pattern, double value)
{
    QString section = pattern.section(u';', 0, 0);
    if (value < 0 && pattern.count(u';') >= 1) {
        section = pattern.section(u';', 1, 1);
        value = -value;
    }
    const int dot = int(section.indexOf(u'.'));
    const QString intPart = dot < 0 ? section : section.left(dot);
    const QString fracPart = dot < 0 ? QString() : section.mid(dot + 1);
    const int minDec = int(fracPart.count(u'0'));
    const int maxDec = minDec + int(fracPart.count(u'#'));
    const bool grouping = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));

    QString s = QString::number(std::fabs(value), 'f', maxDec);
    QString ip = s, fp;
    const int p = int(s.indexOf(u'.'));
    if (p >= 0) { ip = s.left(p); fp = s.mid(p + 1); }
    while (fp.size() > minDec && fp.endsWith(u'0')) fp.chop(1);
    if (ip == u"0" && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(u'0');
    if (grouping) {
        const QChar sep = rtl::FormatSettings().ThousandSeparator;
        for (int i = int(ip.size()) - 3; i > 0; i -= 3) ip.insert(i, sep);
    }
    QString out = ip;
    if (!fp.isEmpty()) out += rtl::FormatSettings().DecimalSeparator + fp;
    if (out.isEmpty()) out = QStringLiteral("0");
    const bool negative = value < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // Literal text around the digits (e.g. a currency sign or percent) is kept.
    int firstDigit = int(section.indexOf(QRegularExpression(QStringLiteral("[0#.,]"))));
    int lastDigit = int(section.lastIndexOf(QRegularExpression(QStringLiteral("[0#.,]"))));
    const QString prefix = firstDigit > 0 ? section.left(firstDigit).remove(u'"').remove(u'\'') : QString();
    const QString suffix = lastDigit >= 0 ? section.mid(lastDigit + 1).remove(u'"').remove(u'\'') : QString();
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace

// ---------------------------------------------------------------------------
// Field types

QString FieldTypeName(TFieldType type)
{
    if (type < 0 || type >= FieldTypeCount) return QStringLiteral("Unknown");
    return QString::fromLatin1(TypeInfos[type].FileName);
}

QString FieldTypeIdent(TFieldType type)
{
    if (type < 0 || type >= FieldTypeCount) return QStringLiteral("ftUnknown");
    return QString::fromLatin1(TypeInfos[type].Ident);
}

TValueKind ValueKindOf(TFieldType type)
{
    switch (type) {
    case ftString: case ftMemo: case ftFmtMemo: case ftFixedChar: case ftWideString: case ftOraClob:
    case ftGuid: case ftFixedWideChar: case ftWideMemo: case ftOraInterval: case ftOraRowId:
    case ftOraXML: case ftOraLong: case ftOraIntervalYM: case ftOraIntervalDS:
        return TValueKind::Text;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftShortint: case ftByte:
        return TValueKind::Integer;
    case ftLargeint: case ftLongWord:
        return TValueKind::LargeInt;
    case ftBoolean:
        return TValueKind::Boolean;
    case ftFloat: case ftCurrency: case ftExtended: case ftSingle:
        return TValueKind::Float;
    case ftBCD: case ftFMTBcd: case ftOraNumber:
        return TValueKind::Decimal;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp:
    case ftTimeStampOffset: case ftOraTimeStampTZ:
        return TValueKind::DateTime;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraBFile: case ftOraLongRaw: case ftOraRaw: case ftStream:
        return TValueKind::Bytes;
    default:
        return TValueKind::Variant;
    }
}

bool IsStringType(TFieldType type) { return ValueKindOf(type) == TValueKind::Text; }

bool IsNumericType(TFieldType type)
{
    const TValueKind k = ValueKindOf(type);
    return k == TValueKind::Integer || k == TValueKind::LargeInt || k == TValueKind::Float
        || k == TValueKind::Decimal;
}

bool IsDateTimeType(TFieldType type) { return ValueKindOf(type) == TValueKind::DateTime; }

bool IsBlobType(TFieldType type)
{
    switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo: case ftOraBFile: case ftOraXML:
    case ftOraLong: case ftOraLongRaw: case ftStream:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Decimal

namespace Decimal {

// Whether a text is in canonical form already ("-12.5", "0", "0.001"): what
// drivers and files mostly hand over, kept then without a copy.
static bool IsCanonical(const QString& t)
{
    const qsizetype n = t.size();
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    const qsizetype first = i;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i;
    const qsizetype intDigits = i - first;
    if (intDigits == 0 || (intDigits > 1 && t[first] == u'0')) return false;
    if (i == n) return !(first == 1 && intDigits == 1 && t[first] == u'0');   // "-0" is "0"
    if (t[i] != u'.') return false;
    const qsizetype point = i++;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i;
    return i == n && i > point + 1 && t[n - 1] != u'0';
}

bool Normalize(const QString& text, QString& canonical)
{
    if (IsCanonical(text)) {
        canonical = text;
        return true;
    }
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) { negative = t[i] == u'-'; ++i; }
    QString digits;
    int pointPos = -1;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) digits += c;
        else if (c == u'.' && pointPos < 0) pointPos = int(digits.size());
        else break;
    }
    if (digits.isEmpty()) return false;
    if (pointPos < 0) pointPos = int(digits.size());
    long exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) { expNeg = t[i] == u'-'; ++i; }
        const int start = i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128 && i - start < 6) exponent = exponent * 10 + (t[i++].unicode() - '0');
        if (i == start) return false;
        if (expNeg) exponent = -exponent;
    }
    if (i != n) return false;
    if (exponent > 4000 || exponent < -4000) return false;
    long pos = pointPos + exponent;
    QString ip, fp;
    if (pos <= 0) {
        ip = QStringLiteral("0");
        fp = QString(int(-pos), u'0') + digits;
    } else if (pos >= digits.size()) {
        ip = digits + QString(int(pos - digits.size()), u'0');
    } else {
        ip = digits.left(int(pos));
        fp = digits.mid(int(pos));
    }
    int lead = 0;
    while (lead < ip.size() - 1 && ip[lead] == u'0') ++lead;
    ip = ip.mid(lead);
    while (fp.endsWith(u'0')) fp.chop(1);
    canonical = ip;
    if (!fp.isEmpty()) canonical += u'.' + fp;
    if (negative && canonical != u"0") canonical.prepend(u'-');
    return true;
}

QString FromDouble(double value)
{
    if (!std::isfinite(value)) return QString();
    QString out;
    Normalize(QString::number(value, 'g', QLocale::FloatingPointShortest), out);
    return out;
}

int Compare(const QString& a, const QString& b)
{
    const bool an = a.startsWith(u'-'), bn = b.startsWith(u'-');
    if (an != bn) return an ? -1 : 1;
    const QString x = an ? a.mid(1) : a, y = bn ? b.mid(1) : b;
    const int xd = int(x.indexOf(u'.')), yd = int(y.indexOf(u'.'));
    const QString xi = xd < 0 ? x : x.left(xd), yi = yd < 0 ? y : y.left(yd);
    QString xf = xd < 0 ? QString() : x.mid(xd + 1), yf = yd < 0 ? QString() : y.mid(yd + 1);
    int c = 0;
    if (xi.size() != yi.size()) c = xi.size() < yi.size() ? -1 : 1;
    else c = QString::compare(xi, yi);
    if (c == 0) {
        const int len = int(std::max(xf.size(), yf.size()));
        xf = xf.leftJustified(len, u'0');
        yf = yf.leftJustified(len, u'0');
        c = QString::compare(xf, yf);
    }
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return an ? -c : c;
}

bool ToInt64(const QString& canonical, qint64& out)
{
    const bool negative = canonical.startsWith(u'-');
    const int point = int(canonical.indexOf(u'.'));
    const QString whole = canonical.mid(negative ? 1 : 0, point < 0 ? -1 : point - (negative ? 1 : 0));
    if (whole.isEmpty()) return false;
    // Accumulate negatively: the negative range is the larger one.
    qint64 v = 0;
    for (QChar c : whole) {
        const int d = c.unicode() - '0';
        if (d < 0 || d > 9) return false;
        if (v < (std::numeric_limits<qint64>::min() + d) / 10) return false;
        v = v * 10 - d;
    }
    if (point >= 0 && point + 1 < canonical.size() && canonical[point + 1] >= u'5') {
        if (v == std::numeric_limits<qint64>::min()) return false;
        --v;
    }
    if (!negative) {
        if (v == std::numeric_limits<qint64>::min()) return false;
        v = -v;
    }
    out = v;
    return true;
}

} // namespace Decimal

// ---------------------------------------------------------------------------
// Field definitions

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    if (IndexOf(name) >= 0) DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    FItems.emplace_back(name, type, size, required);
    return FItems.back();
}

TFieldDef& TFieldDefs::AddFieldDef()
{
    FItems.emplace_back();
    return FItems.back();
}

int TFieldDefs::IndexOf(const QString& name) const
{
    // Each definition added is looked for among all before it: the walk over a thousand names
    // passes most of them on their length and last letter without a call.
    const qsizetype size = name.size();
    const char16_t last = size ? name.at(size - 1).unicode() : 0;
    const char16_t lastFolded = last >= u'A' && last <= u'Z' ? char16_t(last + 32) : last;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const QString& other = FItems[i].Name;
        if (other.size() != size) continue;
        if (size) {
            const char16_t c = other.at(size - 1).unicode();
            if (c != last && c < 128 && last < 128 && (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) != lastFolded) continue;
        }
        if (SameName(other, name)) return int(i);
    }
    return -1;
}

TFieldDef* TFieldDefs::Find(const QString& name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

// ---------------------------------------------------------------------------
// Fields

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind)
    : FDataSet(dataSet), FFieldName(fieldName), FDataType(dataType), FFieldKind(kind), FSize(size)
{
}

TField::~TField() = default;

void TField::SetVisible(bool v)
{
    if (FVisible == v) return;
    FVisible = v;
    if (FDataSet && FDataSet->Active()) FDataSet->NotifyReset();
}

void TField::SetDisplayLabel(const QString& v)
{
    FDisplayLabel = v;
    if (FDataSet && FDataSet->Active()) FDataSet->NotifyReset();
}

void TField::SetDisplayFormat(const QString& v)
{
    FDisplayFormat = v;
    if (FDataSet && FDataSet->Active()) FDataSet->NotifyReset();
}

int TField::DisplayWidth() const
{
    if (FDisplayWidth > 0) return FDisplayWidth;
    switch (ValueKindOf(FDataType)) {
    case TValueKind::Text: return IsBlob() ? 10 : (FSize > 0 ? FSize : 20);
    case TValueKind::Integer: return 10;
    case TValueKind::LargeInt: return 15;
    case TValueKind::Boolean: return 5;
    case TValueKind::Float:
    case TValueKind::Decimal: return FPrecision > 0 ? FPrecision + 2 : 10;
    case TValueKind::DateTime: return FDataType == ftDate ? 10 : 18;
    default: return 10;
    }
}

int TField::Alignment() const
{
    return (IsNumericType(FDataType) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

bool TField::CanModify() const
{
    return !FReadOnly && !Calculated() && FDataSet && FDataSet->CanModify() && FDataSet->CanModifyField(this);
}

QString TField::Placeholder() const
{
    switch (FDataType) {
    case ftOraClob: return QStringLiteral("(CLOB)");
    case ftOraBlob: return QStringLiteral("(BLOB)");
    case ftOraBFile: return QStringLiteral("(BFILE)");
    case ftOraXML: return QStringLiteral("(XMLTYPE)");
    case ftOraLong: return QStringLiteral("(LONG)");
    case ftOraLongRaw: return QStringLiteral("(LONG RAW)");
    case ftCursor: return QStringLiteral("(CURSOR)");
    default: return QString();
    }
}

QVariant TField::Value() const { return FDataSet ? FDataSet->GetFieldData(this) : QVariant(); }

void TField::SetValue(const QVariant& value)
{
    if (!FDataSet) DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(FFieldName));
    FDataSet->SetFieldData(this, value);
}

bool TField::IsNull() const { return Value().isNull(); }

QVariant TField::OldValue() const
{
    if (!FDataSet) return QVariant();
    const TRecordData* rec = FDataSet->EditOriginal();
    if (!rec) {
        if (FDataSet->State() == dsInsert) return QVariant();
        rec = FDataSet->ActiveRecord();
    }
    return rec ? FDataSet->ReadValue(this, const_cast<TRecordData*>(rec)) : QVariant();
}

QString TField::AsString() const
{
    // A text reads as it lies in the record: no QVariant made and dropped.
    if (FDataSet && FIndex >= 0 && ValueKindOf(FDataType) == TValueKind::Text && (FDataSet->FActive || FDataSet->FCalcRecord)) {
        const TRecordData* rec = FDataSet->ActiveRecord();
        const TCellView c = rec ? rec->Values.cell(FIndex) : TCellView();
        switch (c.Form) {
        case TCellView::Null:
        case TCellView::NullText: return QString();
        case TCellView::Latin1:
            return c.Size == 0 ? QStringLiteral("") : QString::fromLatin1(reinterpret_cast<const char*>(c.Data), c.Size);
        case TCellView::Utf16: {
            QString s(c.Size, Qt::Uninitialized);
            std::memcpy(s.data(), c.Data, size_t(c.Size) * 2);
            return s;
        }
        default: break;
        }
    }
    return ValueToText(Value(), false);
}

int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v > INT_MAX || v < INT_MIN) ConvertError(AsString(), "integer value");
    return int(v);
}

qint64 TField::AsLargeInt() const
{
    // A whole number of a browsed row reads as it lies in the record: no QVariant, no text.
    constexpr int kCells = 16;
    if (FDataSet && FIndex >= 0 && FIndex < kCells && FDataSet->State() == dsBrowse && FDataSet->CurrentRow() >= 0) {
        const TValueKind kind = ValueKindOf(FDataType);
        TCellView cells[kCells];
        FDataSet->RowCells(FDataSet->CurrentRow(), cells, FIndex + 1);
        const TCellView& c = cells[FIndex];
        if ((kind == TValueKind::Decimal && c.Form == TCellView::Decimal && c.Scale == 0)
            || ((kind == TValueKind::Integer || kind == TValueKind::LargeInt) && c.Form == TCellView::Integer))
            return c.Int;
    }
    const QVariant v = Value();
    if (v.isNull()) return 0;
    switch (ValueKindOf(FDataType)) {
    case TValueKind::Integer:
    case TValueKind::LargeInt: return v.toLongLong();
    case TValueKind::Boolean: return v.toBool() ? 1 : 0;
    case TValueKind::Float: return qint64(std::llround(v.toDouble()));
    case TValueKind::Decimal: {
        qint64 r = 0;
        if (!Decimal::ToInt64(v.toString(), r)) ConvertError(v.toString(), "integer value");
        return r;
    }
    default: {
        qint64 r = 0;
        if (!rtl::TryStrToInt64(v.toString(), r)) ConvertError(v.toString(), "integer value");
        return r;
    }
    }
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    switch (ValueKindOf(FDataType)) {
    case TValueKind::Integer:
    case TValueKind::LargeInt:
    case TValueKind::Float: return v.toDouble();
    case TValueKind::Boolean: return v.toBool() ? 1 : 0;
    case TValueKind::Decimal: return v.toString().toDouble();
    default: {
        double d = 0;
        if (!ParseDouble(v.toString(), d)) ConvertError(v.toString(), "floating point value");
        return d;
    }
    }
}

QDateTime ValueAsDateTime(const QVariant& value) { return DateTimeOfValue(value); }

QDateTime TField::AsDateTime() const
{
    return DateTimeOfValue(Value());
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull()) return false;
    switch (ValueKindOf(FDataType)) {
    case TValueKind::Boolean: return v.toBool();
    case TValueKind::Integer:
    case TValueKind::LargeInt:
    case TValueKind::Float: return v.toDouble() != 0;
    case TValueKind::Decimal: return v.toString() != u"0";
    default: {
        bool b = false;
        if (!ParseBool(v.toString(), b)) ConvertError(v.toString(), "boolean value");
        return b;
    }
    }
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetAsString(const QString& v)
{
    if (OnSetText) {
        OnSetText(this, v);
        return;
    }
    SetValue(v);
}

QString TField::DisplayText() const
{
    QString text = ValueToText(Value(), true);
    if (OnGetText) OnGetText(const_cast<TField*>(this), text, true);
    return text;
}

QString TField::Text() const
{
    QString text = ValueToText(Value(), false);
    if (OnGetText) OnGetText(const_cast<TField*>(this), text, false);
    return text;
}

QString TField::ValueToText(const QVariant& value, bool display) const
{
    if (value.isNull()) return QString();
    if (IsDeferred(value)) return QString();
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    switch (ValueKindOf(FDataType)) {
    case TValueKind::Text: return value.toString();
    case TValueKind::Integer:
    case TValueKind::LargeInt:
        if (display && !FDisplayFormat.isEmpty()) return FormatNumber(FDisplayFormat, value.toDouble());
        return QString::number(value.toLongLong());
    case TValueKind::Boolean: return BoolText(value.toBool());
    case TValueKind::Float:
        if (display && !FDisplayFormat.isEmpty()) return FormatNumber(FDisplayFormat, value.toDouble());
        return rtl::FloatToStr(value.toDouble(), fs);
    case TValueKind::Decimal: {
        if (display && !FDisplayFormat.isEmpty()) return FormatNumber(FDisplayFormat, value.toString().toDouble());
        QString s = value.toString();
        if (fs.DecimalSeparator != u'.') s.replace(u'.', fs.DecimalSeparator);
        return s;
    }
    case TValueKind::DateTime: {
        const QDateTime dt = DateTimeOfValue(value);
        if (display && !FDisplayFormat.isEmpty()) return dt.toString(rtl::DelphiToQtDateFormat(FDisplayFormat));
        if (FDataType == ftDate) return rtl::DateToStr(dt.date(), fs);
        if (FDataType == ftTime) return rtl::TimeToStr(dt.time(), fs);
        const QString tail = TimestampTail(value);
        if (!tail.isEmpty()) {
            // Fractions and zones of timestamps show in full: the regional pattern knows neither.
            return rtl::DateToStr(dt.date(), fs) + u' '
                   + rtl::TimeToStr(dt.time(), fs) + tail;
        }
        return rtl::DateTimeToStr(dt, fs);
    }
    case TValueKind::Bytes:
        if (display) return QStringLiteral("(BLOB)");
        return rtl::Utf8Value(value.toByteArray());
    case TValueKind::Variant:
        if (value.typeId() == QMetaType::Bool) return BoolText(value.toBool());
        if (value.typeId() == QMetaType::QDateTime) return rtl::DateTimeToStr(value.toDateTime(), fs);
        if (value.typeId() == QMetaType::Double) return rtl::FloatToStr(value.toDouble(), fs);
        return value.toString();
    }
    return value.toString();
}

QVariant TField::ConvertValue(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) return QVariant();
    if (IsDeferred(value)) return value;
    const int t = value.typeId();
    const bool isText = t == QMetaType::QString;
    // Read in place: this runs for every cell of a fetch.
    static const QString noText;
    const QString& text = isText ? *static_cast<const QString*>(value.constData()) : noText;
    const TValueKind kind = ValueKindOf(FDataType);
    if (isText && kind != TValueKind::Text && kind != TValueKind::Variant
        && (text.isEmpty() || ((text.front().isSpace() || text.back().isSpace()) && text.trimmed().isEmpty())))
        return QVariant();
    switch (kind) {
    case TValueKind::Text:
        if (isText) return value;
        if (t == QMetaType::Bool) return BoolText(value.toBool());
        if (t == QMetaType::QDateTime) return rtl::DateTimeToStr(value.toDateTime());
        if (t == QMetaType::Double) return rtl::FloatToStr(value.toDouble());
        if (t == QMetaType::QByteArray) return rtl::Utf8Value(value.toByteArray());
        return value.toString();
    case TValueKind::Integer:
    case TValueKind::LargeInt: {
        qint64 v = 0;
        if (isText) {
            if (!rtl::TryStrToInt64(text, v)) {
                // Integral numbers written with a decimal part ("5.0") are accepted.
                QString dec;
                if (!ParseDecimal(text, dec) || dec.contains(u'.') || !rtl::TryStrToInt64(dec, v))
                    ConvertError(text, "integer value");
            }
        } else if (t == QMetaType::Double || t == QMetaType::Float) {
            const double d = value.toDouble();
            if (!std::isfinite(d) || d != std::floor(d)) ConvertError(rtl::FloatToStr(d), "integer value");
            v = qint64(d);
        } else if (t == QMetaType::Bool) {
            v = value.toBool() ? 1 : 0;
        } else {
            bool ok = false;
            v = value.toLongLong(&ok);
            if (!ok) ConvertError(value.toString(), "integer value");
        }
        if (kind == TValueKind::Integer) {
            if (v > INT_MAX || v < INT_MIN) ConvertError(QString::number(v), "integer value");
            return int(v);
        }
        return qlonglong(v);
    }
    case TValueKind::Boolean: {
        if (t == QMetaType::Bool) return value.toBool();
        if (isText) {
            bool b = false;
            if (!ParseBool(text, b)) ConvertError(text, "boolean value");
            return b;
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok) ConvertError(value.toString(), "boolean value");
        return d != 0;
    }
    case TValueKind::Float: {
        if (isText) {
            double d = 0;
            if (!ParseDouble(text, d)) ConvertError(text, "floating point value");
            return d;
        }
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok) ConvertError(value.toString(), "floating point value");
        return d;
    }
    case TValueKind::Decimal: {
        QString out;
        if (isText) {
            if (!ParseDecimal(text, out)) ConvertError(text, "number");
            return out;
        }
        if (t == QMetaType::Double || t == QMetaType::Float) {
            out = Decimal::FromDouble(value.toDouble());
            if (out.isEmpty()) ConvertError(value.toString(), "number");
            return out;
        }
        if (t == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        if (!Decimal::Normalize(value.toString(), out)) ConvertError(value.toString(), "number");
        return out;
    }
    case TValueKind::DateTime:
        return CalendarOfValue(value, FDataType);
    case TValueKind::Bytes:
        if (t == QMetaType::QByteArray) return value;
        return value.toString().toUtf8();
    case TValueKind::Variant:
        return value;
    }
    return value;
}

namespace {
// Where this thread's last look-up by name ended, and in which list. Names are mostly looked up
// in the order of their fields (a result's columns made, bound or sized one after the other) or
// the same again, so the look-up tries the field after the last one found and that one before
// walking the list. A hint only saves the walk: a field is taken only when its name matches, and
// a list's names are unique (CreateField and CreateFieldsFromDefs see to it).
thread_local const TFields* tHintList = nullptr;
thread_local int tHintNext = 0;
} // namespace

TField* TFields::FindField(const QString& name) const
{
    const int n = int(FItems.size());
    if (tHintList == this) {
        for (const int i : {tHintNext, tHintNext - 1})
            if (i >= 0 && i < n && SameName(FItems[size_t(i)]->FieldName(), name)) {
                tHintNext = i + 1;
                return FItems[size_t(i)];
            }
    }
    for (int i = 0; i < n; ++i)
        if (SameName(FItems[size_t(i)]->FieldName(), name)) {
            tHintList = this;
            tHintNext = i + 1;
            return FItems[size_t(i)];
        }
    return nullptr;
}

TField* TFields::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

int TFields::IndexOf(const TField* field) const
{
    // A bound field knows its place.
    if (field && field->Index() >= 0 && size_t(field->Index()) < FItems.size() && FItems[size_t(field->Index())] == field)
        return field->Index();
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == field) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Parameters

TParam::TParam(TParams* owner, const QString& name, TParamType paramType)
    : FOwner(owner), FName(name), FParamType(paramType)
{
}

TParam::~TParam() = default;

void TParam::SetValue(const QVariant& v)
{
    FValue = v;
    FBound = true;
    if (FDataType != ftUnknown || !v.isValid()) return;
    switch (v.typeId()) {
    case QMetaType::QString: FDataType = ftString; break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort: FDataType = ftInteger; break;
    case QMetaType::LongLong: case QMetaType::ULongLong: FDataType = ftLargeint; break;
    case QMetaType::Double: case QMetaType::Float: FDataType = ftFloat; break;
    case QMetaType::Bool: FDataType = ftBoolean; break;
    case QMetaType::QDateTime: FDataType = ftDateTime; break;
    case QMetaType::QDate: FDataType = ftDate; break;
    case QMetaType::QTime: FDataType = ftTime; break;
    case QMetaType::QByteArray: FDataType = ftBlob; break;
    default:
        if (IsCalendarValue(v)) {
            const auto k = v.value<TCalendarValue>().Kind();
            FDataType = k == TCalendarValue::ckDate ? ftDateTime
                        : k == TCalendarValue::ckTimestamp ? ftOraTimeStamp : ftOraTimeStampTZ;
        }
        break;
    }
}

bool TParam::IsNull() const { return FValue.isNull(); }

void TParam::Clear() { FValue = QVariant(); }

QString TParam::AsString() const
{
    const QVariant v = Value();
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Bool: return BoolText(v.toBool());
    case QMetaType::Double: return rtl::FloatToStr(v.toDouble());
    case QMetaType::QDateTime: return rtl::DateTimeToStr(v.toDateTime());
    default: return v.toString();
    }
}

int TParam::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v > INT_MAX || v < INT_MIN) ConvertError(AsString(), "integer value");
    return int(v);
}

qint64 TParam::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        qint64 r = 0;
        if (!rtl::TryStrToInt64(v.toString(), r)) ConvertError(v.toString(), "integer value");
        return r;
    }
    if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

double TParam::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!ParseDouble(v.toString(), d)) ConvertError(v.toString(), "floating point value");
        return d;
    }
    return v.toDouble();
}

QDateTime TParam::AsDateTime() const
{
    return DateTimeOfValue(Value());
}

bool TParam::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        bool b = false;
        if (!ParseBool(v.toString(), b)) ConvertError(v.toString(), "boolean value");
        return b;
    }
    return v.toBool();
}

void TParam::SetAsString(const QString& v)
{
    if (!IsStringType(FDataType)) SetDataType(ftString);
    SetValue(v);
}

void TParam::SetAsInteger(int v) { SetDataType(ftInteger); SetValue(v); }
void TParam::SetAsLargeInt(qint64 v) { SetDataType(ftLargeint); SetValue(qlonglong(v)); }
void TParam::SetAsFloat(double v) { SetDataType(ftFloat); SetValue(v); }
void TParam::SetAsDateTime(const QDateTime& v) { SetDataType(ftDateTime); SetValue(v); }
void TParam::SetAsBoolean(bool v) { SetDataType(ftBoolean); SetValue(v); }
void TParam::SetAsMemo(const QString& v) { SetDataType(ftMemo); SetValue(v); }

void TParam::Assign(const TParam& source)
{
    SetName(source.Name());
    SetDataType(source.DataType());
    SetParamType(source.ParamType());
    SetSize(source.Size());
    FValue = source.Value();
    FBound = source.Bound();
}

TParams::~TParams() = default;

TParam* TParams::CreateParamObject(const QString& name, TParamType paramType)
{
    return new TParam(this, name, paramType);
}

TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType)
{
    TParam* p = CreateParamObject(name, paramType);
    FItems.emplace_back(p);
    p->SetDataType(type);
    return p;
}

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : FItems)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p) DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return p;
}

void TParams::Remove(TParam* param)
{
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                                [param](const std::unique_ptr<TParam>& p) { return p.get() == param; }),
                 FItems.end());
}

void TParams::Clear() { FItems.clear(); }

void TParams::AssignValues(const TParams& source)
{
    for (const auto& s : source.FItems)
        if (TParam* p = FindParam(s->Name())) p->Assign(*s);
}

} // namespace db
