#include "platform/dac/standin/StandinValues.h"

#include "platform/data/RowValues.h"

#include <QRegularExpression>
#include <cmath>

namespace dac::standin {

QDateTime CalendarDateTime(const QDate& date, const QTime& time)
{
    return db::TCalendarValue::Carrier(date, time);
}

QDateTime CalendarNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return CalendarDateTime(now.date(), now.time());
}

QString CalendarStorageText(const db::TCalendarValue& value)
{
    QString s = value.ToText();
    if (s.size() > 10) s[10] = u'T';
    return s;
}

QString DateText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString TimestampText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

QDateTime ParseDateText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return {};
    int ms = 0;
    if (m.capturedLength(7) > 0) ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!t.isValid()) return {};
    return CalendarDateTime(d, t);
}

bool LooksLikeDate(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
    return text.size() == 19 && re.match(text).hasMatch();
}

bool LooksLikeTimestamp(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{1,9}$"));
    return text.size() > 20 && re.match(text).hasMatch();
}

QString NumberText(qint64 value)
{
    return QString::number(value);
}

bool NumberParts(double value, qint64& mantissa, int& scale)
{
    if (!std::isfinite(value)) return false;
    scale = 0;
    if (value == 0) {
        mantissa = 0;
        return true;
    }
    const double magnitude = std::fabs(value);
    if (value == std::trunc(value) && magnitude < 9.2e18) {
        mantissa = static_cast<qint64>(value);
        return true;
    }
    // Most reals are the double nearest to a short decimal (12.34): when m / 10^s gives back the
    // very double, with m of at most 15 digits, m's digits are the 15 NumberText writes (a
    // decimal of 15 digits survives the way to a double and back, with no tie in the rounding).
    // Other reals are left to NumberText.
    if (magnitude >= 1e15 || magnitude < 1e-10) return false;   // NumberText's exponents
    double power = 1;
    for (int s = 1; s <= 15; ++s) {
        power *= 10;
        const double scaled = std::nearbyint(value * power);
        if (std::fabs(scaled) >= 1e15) break;
        if (scaled / power == value) {
            mantissa = static_cast<qint64>(scaled);
            scale = s;
            return true;
        }
    }
    return false;
}

bool DateParts(const char* text, qsizetype size, qint32& julianDay, int& secondOfDay)
{
    if (size != 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') || text[13] != ':'
        || text[16] != ':')
        return false;
    auto number = [&](int at, int digits, int& out) {
        out = 0;
        for (int k = at; k < at + digits; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi)
        || !number(17, 2, s))
        return false;
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || s > 59) return false;
    julianDay = qint32(date.toJulianDay());
    secondOfDay = h * 3600 + mi * 60 + s;
    return true;
}

QString NumberText(double value)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    qint64 mantissa = 0;
    int scale = 0;
    if (NumberParts(value, mantissa, scale)) return db::DecimalText(mantissa, scale);
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e') && std::fabs(value) < 1e21 && std::fabs(value) >= 1e-10) {
        // Plain notation, as Oracle writes such numbers.
        s = QString::number(value, 'f', 15 - static_cast<int>(std::floor(std::log10(std::fabs(value)))) - 1);
        if (s.contains(u'.')) {
            while (s.endsWith(u'0')) s.chop(1);
            if (s.endsWith(u'.')) s.chop(1);
        }
    }
    return s;
}

QString ExactNumberText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) return {};
    QString digits = m.captured(2) + m.captured(3);
    qint64 point = m.capturedLength(2);   // digits before the decimal point
    if (m.capturedLength(4) > 0) {
        bool ok = false;
        const qint64 e = m.captured(4).toLongLong(&ok);
        if (!ok || e > 200 || e < -200) return {};
        point += e;
    }
    // Leading zeros go, keeping the point in place.
    int lead = 0;
    while (lead < digits.size() && digits[lead] == u'0') ++lead;
    digits.remove(0, lead);
    point -= lead;
    while (!digits.isEmpty() && digits.back() == u'0' && digits.size() > point) digits.chop(1);
    if (digits.isEmpty()) return QStringLiteral("0");
    QString out;
    if (point <= 0) out = QStringLiteral("0.") + QString(static_cast<int>(-point), u'0') + digits;
    else if (point >= digits.size()) out = digits + QString(static_cast<int>(point - digits.size()), u'0');
    else out = digits.left(static_cast<int>(point)) + u'.' + digits.mid(static_cast<int>(point));
    return m.captured(1) == QLatin1String("-") ? u'-' + out : out;
}

bool NeedsExactDigits(const QString& canonical)
{
    int significant = 0;
    bool started = false;
    for (const QChar c : canonical) {
        if (!c.isDigit()) continue;
        if (c != u'0') started = true;
        if (started) ++significant;
    }
    // Trailing zeros of an integer are kept exactly by a double as long as it stays an integer SQLite knows.
    if (!canonical.contains(u'.')) {
        bool ok = false;
        canonical.toLongLong(&ok);
        return !ok;
    }
    return significant > 15;
}

bool ParseNumber(const QString& text, double& value, bool* isInteger, qint64* intValue)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(t).hasMatch()) return false;
    bool ok = false;
    value = t.toDouble(&ok);
    if (!ok) return false;
    bool isInt = false;
    if (!t.contains(u'.') && !t.contains(u'e') && !t.contains(u'E')) {
        const qint64 i = t.toLongLong(&isInt);
        if (isInt && intValue) *intValue = i;
    }
    if (isInteger) *isInteger = isInt;
    return true;
}

} // namespace dac::standin
