#include "platform/data/CalendarValue.h"

#include <QStringList>

#include <mutex>

namespace db {

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Digits the fraction needs (trailing zeros dropped).
int FractionDigits(int nano)
{
    if (nano == 0) return 0;
    int digits = 9;
    while (nano % 10 == 0) { nano /= 10; --digits; }
    return digits;
}

// Region names by number (from 1); a process meets few of them.
struct TRegions {
    std::mutex Lock;
    QStringList Names;
};

TRegions& Regions()
{
    static TRegions r;
    return r;
}

quint16 RegionNumber(const QString& name)
{
    auto& r = Regions();
    std::lock_guard<std::mutex> lock(r.Lock);
    const qsizetype i = r.Names.indexOf(name);
    if (i >= 0) return quint16(i + 1);
    if (r.Names.size() >= 65535) return 0;
    r.Names << name;
    return quint16(r.Names.size());
}

struct TRegistrar {
    TRegistrar() { TCalendarValue::RegisterMetaType(); }
};

} // namespace

void TCalendarValue::RegisterMetaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<TCalendarValue>("db::TCalendarValue");
        QMetaType::registerConverter<TCalendarValue, QString>(&TCalendarValue::ToText);
        QMetaType::registerConverter<TCalendarValue, QDateTime>(&TCalendarValue::ToDateTime);
        QMetaType::registerConverter<TCalendarValue, QDate>(&TCalendarValue::Date);
    });
}

static_assert(sizeof(TCalendarValue) <= 3 * sizeof(void*), "kept inside a QVariant");

QString TCalendarValue::Region() const
{
    if (FRegion == 0) return QString();
    auto& r = Regions();
    std::lock_guard<std::mutex> lock(r.Lock);
    return r.Names.value(FRegion - 1);
}

TCalendarValue TCalendarValue::FromDate(const QDate& date, int hour, int minute, int second)
{
    static const TRegistrar registrar;
    TCalendarValue v;
    if (!date.isValid()) return v;
    v.FDate = date;
    v.FSecondOfDay = Clamp(hour, 0, 23) * 3600 + Clamp(minute, 0, 59) * 60 + Clamp(second, 0, 59);
    v.FKind = ckDate;
    return v;
}

TCalendarValue TCalendarValue::FromTimestamp(const QDate& date, int hour, int minute, int second,
                                             int nanosecond, int precision, TKind kind)
{
    TCalendarValue v = FromDate(date, hour, minute, second);
    if (!v.IsValid()) return v;
    v.FKind = kind;
    v.FPrecision = quint8(Clamp(precision, 0, 9));
    if (kind == ckDate) v.FPrecision = 0;
    v.FNano = Clamp(nanosecond, 0, 999999999);
    if (kind == ckDate) v.FNano = 0;
    return v;
}

TCalendarValue TCalendarValue::FromDateTime(const QDateTime& value, TKind kind, int precision)
{
    if (!value.isValid()) return {};
    const QTime t = value.time();
    if (kind == ckDate) return FromDate(value.date(), t.hour(), t.minute(), t.second());
    return FromTimestamp(value.date(), t.hour(), t.minute(), t.second(), t.msec() * 1000000,
                         precision < 0 ? 6 : precision, kind);
}

namespace {

// A cursor over a calendar text; read without building substrings, since every
// DATE cell of a fetch passes here.
struct TCalendarScan {
    QStringView t;
    qsizetype p = 0;

    static bool IsBlank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
    static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    static bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    bool At(QChar c) const { return p < t.size() && t[p] == c; }
    bool Take(QChar c)
    {
        if (!At(c)) return false;
        ++p;
        return true;
    }
    void Blanks() { while (p < t.size() && IsBlank(t[p])) ++p; }
    // minDigits..maxDigits digits; false (position kept) when fewer; also false when more follow.
    bool Number(int minDigits, int maxDigits, int& value, int* count = nullptr)
    {
        qsizetype q = p;
        int v = 0;
        while (q < t.size() && IsDigit(t[q]) && q - p < maxDigits) v = v * 10 + (t[q++].unicode() - u'0');
        if (q - p < minDigits || (q < t.size() && IsDigit(t[q]))) return false;
        if (count) *count = int(q - p);
        p = q;
        value = v;
        return true;
    }
    bool AtEnd()
    {
        const qsizetype keep = p;
        Blanks();
        const bool end = p == t.size();
        p = keep;
        return end;
    }
};

} // namespace

// "[-]yyyy-m-d[( |T)h:mm[:ss[(.|,)fraction]]][ ](Z|+hh:mm)|( region)", blanks around.
TCalendarValue TCalendarValue::FromText(const QString& text, TKind kind)
{
    TCalendarScan c{QStringView(text)};
    c.Blanks();
    const bool negative = c.Take(u'-');
    int year = 0, month = 0, day = 0;
    if (!c.Number(1, 4, year) || !c.Take(u'-') || !c.Number(1, 2, month) || !c.Take(u'-') || !c.Number(1, 2, day)) return {};
    int h = 0, mi = 0, s = 0, nano = 0, fracDigits = 0;
    if (c.At(u' ') || c.At(u'T')) {
        const qsizetype keep = c.p++;
        if (c.Number(1, 2, h) && c.Take(u':') && c.Number(2, 2, mi)) {
            const qsizetype afterMinutes = c.p;
            if (c.Take(u':') && c.Number(2, 2, s)) {
                const qsizetype afterSeconds = c.p;
                if ((c.Take(u'.') || c.Take(u',')) && c.Number(1, 9, nano, &fracDigits)) {
                    for (int i = fracDigits; i < 9; ++i) nano *= 10;
                } else {
                    c.p = afterSeconds;
                }
            } else {
                c.p = afterMinutes;
                s = 0;
            }
        } else {
            c.p = keep;
            h = mi = 0;
        }
    }
    // The zone: an offset (blanks before it allowed) or a region name after a blank.
    bool hasOffset = false;
    int offset = 0;
    QStringView region;
    const qsizetype zoneAt = c.p;
    c.Blanks();
    if (c.Take(u'Z')) {
        hasOffset = c.AtEnd();
    } else if (c.At(u'+') || c.At(u'-')) {
        const bool minus = c.t[c.p++] == u'-';
        int oh = 0, om = 0;
        if (c.Number(1, 2, oh) && c.Take(u':') && c.Number(2, 2, om) && c.AtEnd()) {
            hasOffset = true;
            offset = minus ? -(oh * 60 + om) : oh * 60 + om;
        }
    }
    if (!hasOffset) {
        c.p = zoneAt;
        if (c.p < c.t.size() && TCalendarScan::IsBlank(c.t[c.p])) {
            c.Blanks();
            const qsizetype from = c.p;
            if (c.p < c.t.size() && TCalendarScan::IsLetter(c.t[c.p])) {
                while (c.p < c.t.size()) {
                    const QChar ch = c.t[c.p];
                    if (!(TCalendarScan::IsLetter(ch) || TCalendarScan::IsDigit(ch) || ch == u'_' || ch == u'+' || ch == u'-' || ch == u'/')) break;
                    ++c.p;
                }
                region = c.t.mid(from, c.p - from);
            } else {
                c.p = zoneAt;
            }
        }
        if (!c.AtEnd()) return {};
    }
    const QDate d(negative ? -year : year, month, day);
    if (!d.isValid() || h > 23 || mi > 59 || s > 59) return {};
    const bool zoned = hasOffset || !region.isEmpty();
    if (zoned && kind != ckTimestampTz) kind = ckTimestampTz;
    if (kind == ckDate && nano != 0) kind = ckTimestamp;
    TCalendarValue v = kind == ckDate ? FromDate(d, h, mi, s) : FromTimestamp(d, h, mi, s, nano, fracDigits == 0 ? 6 : fracDigits, kind);
    if (hasOffset) v = v.WithOffset(offset);
    else if (!region.isEmpty()) v = v.WithRegion(region.toString());
    return v;
}

TCalendarValue TCalendarValue::FromVariant(const QVariant& value, TKind kind)
{
    if (!value.isValid() || value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<TCalendarValue>()) return value.value<TCalendarValue>();
    switch (value.typeId()) {
    case QMetaType::QDateTime: return FromDateTime(value.toDateTime(), kind);
    // A date or a time alone is a reading too: QDateTime's own conversions would read it as local
    // time, which has no midnight on some days (America/Sao_Paulo, 2018-11-04) and no day at all on
    // others (Pacific/Apia, 2011-12-30).
    case QMetaType::QDate: return FromDateTime(Carrier(value.toDate(), QTime(0, 0)), kind);
    case QMetaType::QTime: return FromDateTime(Carrier(QDate(1899, 12, 30), value.toTime()), kind);
    default: return FromText(value.toString(), kind);
    }
}

TCalendarValue TCalendarValue::WithKind(TKind kind, int precision) const
{
    TCalendarValue v = *this;
    v.FKind = kind;
    if (kind == ckDate) {
        v.FNano = 0;
        v.FPrecision = 0;
    } else if (precision >= 0) {
        v.FPrecision = quint8(Clamp(precision, 0, 9));
        // A fraction beyond the precision is rounded off as the server stores it (truncated
        // here: a carry into the seconds would move the date).
        int scale = 1;
        for (int i = v.FPrecision; i < 9; ++i) scale *= 10;
        v.FNano = v.FNano / scale * scale;
    } else if (v.FKind == ckDate) {
        v.FPrecision = 6;
    }
    if (kind != ckTimestampTz) {
        v.FHasZone = false;
        v.FOffset = 0;
        v.FRegion = 0;
    }
    return v;
}

TCalendarValue TCalendarValue::WithOffset(int minutes) const
{
    TCalendarValue v = *this;
    if (v.FKind != ckTimestampTz) v = v.WithKind(ckTimestampTz);
    v.FHasZone = true;
    v.FOffset = qint16(Clamp(minutes, -14 * 60, 14 * 60));
    v.FRegion = 0;
    return v;
}

TCalendarValue TCalendarValue::WithRegion(const QString& region) const
{
    TCalendarValue v = *this;
    if (v.FKind != ckTimestampTz) v = v.WithKind(ckTimestampTz);
    v.FHasZone = true;
    v.FOffset = 0;
    v.FRegion = RegionNumber(region);
    return v;
}

QDateTime TCalendarValue::ToDateTime() const
{
    if (!IsValid()) return QDateTime();
    return QDateTime(FDate, QTime(Hour(), Minute(), Second(), FNano / 1000000), Qt::UTC);
}

QString TCalendarValue::ToText() const
{
    if (!IsValid()) return QString();
    QString s = QStringLiteral("%1-%2-%3 %4:%5:%6")
                    .arg(FDate.year(), 4, 10, QLatin1Char('0'))
                    .arg(FDate.month(), 2, 10, QLatin1Char('0'))
                    .arg(FDate.day(), 2, 10, QLatin1Char('0'))
                    .arg(Hour(), 2, 10, QLatin1Char('0'))
                    .arg(Minute(), 2, 10, QLatin1Char('0'))
                    .arg(Second(), 2, 10, QLatin1Char('0'));
    if (FNano != 0) {
        const int digits = qMax(int(FPrecision), FractionDigits(FNano));
        s += u'.' + QStringLiteral("%1").arg(FNano, 9, 10, QLatin1Char('0')).left(digits);
    }
    if (FHasZone) {
        if (FRegion != 0) {
            s += u' ' + Region();
        } else {
            const int a = FOffset < 0 ? -FOffset : FOffset;
            s += QStringLiteral(" %1%2:%3")
                     .arg(QChar(FOffset < 0 ? u'-' : u'+'))
                     .arg(a / 60, 2, 10, QLatin1Char('0'))
                     .arg(a % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return s;
}

bool TCalendarValue::operator==(const TCalendarValue& o) const
{
    return FDate == o.FDate && FSecondOfDay == o.FSecondOfDay && FNano == o.FNano
           && FKind == o.FKind && FPrecision == o.FPrecision && FHasZone == o.FHasZone
           && FOffset == o.FOffset && FRegion == o.FRegion;
}

int TCalendarValue::Compare(const TCalendarValue& o) const
{
    if (FDate != o.FDate) return FDate < o.FDate ? -1 : 1;
    if (FSecondOfDay != o.FSecondOfDay) return FSecondOfDay < o.FSecondOfDay ? -1 : 1;
    if (FNano != o.FNano) return FNano < o.FNano ? -1 : 1;
    return 0;
}

bool IsCalendarValue(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<TCalendarValue>();
}

} // namespace db
