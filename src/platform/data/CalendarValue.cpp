#include "platform/data/CalendarValue.h"

#include <QRegularExpression>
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

TCalendarValue TCalendarValue::FromText(const QString& text, TKind kind)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(-?\\d{1,4})-(\\d{1,2})-(\\d{1,2})"
        "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
        "(?:\\s*(Z|[+-]\\d{1,2}:\\d{2})|\\s+([A-Za-z][A-Za-z0-9_+\\-/]*))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!d.isValid() || h > 23 || mi > 59 || s > 59) return {};
    const QString frac = m.captured(7);
    const int nano = frac.isEmpty() ? 0 : (frac + QString(9 - frac.size(), u'0')).toInt();
    const bool zoned = m.capturedLength(8) > 0 || m.capturedLength(9) > 0;
    if (zoned && kind != ckTimestampTz) kind = ckTimestampTz;
    if (kind == ckDate && nano != 0) kind = ckTimestamp;
    TCalendarValue v = kind == ckDate ? FromDate(d, h, mi, s)
                                    : FromTimestamp(d, h, mi, s, nano, frac.isEmpty() ? 6 : int(frac.size()), kind);
    if (m.capturedLength(8) > 0) {
        const QString z = m.captured(8);
        int minutes = 0;
        if (z != u'Z') {
            const int colon = int(z.indexOf(u':'));
            minutes = z.mid(1, colon - 1).toInt() * 60 + z.mid(colon + 1).toInt();
            if (z.startsWith(u'-')) minutes = -minutes;
        }
        v = v.WithOffset(minutes);
    } else if (m.capturedLength(9) > 0) {
        v = v.WithRegion(m.captured(9));
    }
    return v;
}

TCalendarValue TCalendarValue::FromVariant(const QVariant& value, TKind kind)
{
    if (!value.isValid() || value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<TCalendarValue>()) return value.value<TCalendarValue>();
    switch (value.typeId()) {
    case QMetaType::QDateTime: return FromDateTime(value.toDateTime(), kind);
    case QMetaType::QDate: return FromDateTime(QDateTime(value.toDate(), QTime(0, 0)), kind);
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
