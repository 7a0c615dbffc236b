#include "platform/dac/standin/StandinValues.h"

#include "platform/data/RowValues.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <ctime>

namespace dac::standin {

namespace {

constexpr qint64 NanosPerSecond = 1000000000;
// 86,400,000,000,000 nanoseconds. A qint64 holds only about 106,751 such days, which is why spans
// count days separately from the nanoseconds.
constexpr qint64 NanosPerDay = 86400 * NanosPerSecond;

// Fills the field from its right end, so short values get leading zeros: 7 in width 2 becomes
// "07". It then moves out past the field. The value must not be negative, and digits beyond the
// width are lost.
void PutDigits(char*& out, int value, int width)
{
    for (int k = width - 1; k >= 0; --k) {
        out[k] = char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

// A position past the end counts as no digit, so callers can scan without their own bounds test.
// Only ASCII digits pass, unlike QChar::isDigit.
bool IsDigitAt(QStringView t, qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; }

// The length of the stored "YYYY-MM-DDTHH:MM:SS" head with its fraction; 0 when the text does
// not start with one.
qsizetype StoredHead(QStringView t, bool& fraction)
{
    // In the shape, d stands for a digit and any other character for itself. Only the form is
    // tested: month 13 would pass.
    static const char shape[] = "dddd-dd-ddTdd:dd:dd";
    if (t.size() < 19) return 0;
    for (int k = 0; k < 19; ++k) {
        if (shape[k] == 'd' ? !IsDigitAt(t, k) : t[k] != QLatin1Char(shape[k])) return 0;
    }
    // A point counts only when a digit follows it. For a text ending in a bare point the head is
    // 19 long and the point remains as an unread tail.
    fraction = t.size() > 20 && t[19] == u'.' && IsDigitAt(t, 20);
    if (!fraction) return 19;
    qsizetype i = 20;
    while (IsDigitAt(t, i)) ++i;
    // More than nine digits is finer than a nanosecond and is not a form the storage text has.
    return i - 20 > 9 ? 0 : i;
}

} // namespace

QString TypedLiteralStorageText(bool date, const QString& text)
{
    const db::TCalendarValue d = db::TCalendarValue::FromText(text);
    if (!d.IsValid()) return QString();
    // A DATE literal loses any fraction, a zoned timestamp keeps the kind it was parsed with, and
    // one without a zone gets nine digits.
    return CalendarStorageText(date ? d.WithKind(db::TCalendarValue::ckDate) : d.HasZone() ? d : d.WithKind(db::TCalendarValue::ckTimestamp, 9));
}

// Builds the text by hand in a stack buffer. Fields have fixed widths and the fraction is always
// nine digits, so two zoneless texts of the same kind sort as their moments do.
QString CalendarStorageText(const db::TCalendarValue& value)
{
    if (!value.IsValid()) return {};
    const QDate d = value.Date();
    // Four digits cannot hold such a year, so the value's own text is used.
    if (d.year() < 0 || d.year() > 9999) return value.ToText();
    // The longest content is 29 characters: 19 for date and time, the point and nine digits. The
    // zone is added later to the QString.
    char buf[32];
    char* p = buf;
    PutDigits(p, d.year(), 4);
    *p++ = '-';
    PutDigits(p, d.month(), 2);
    *p++ = '-';
    PutDigits(p, d.day(), 2);
    *p++ = 'T';
    PutDigits(p, value.Hour(), 2);
    *p++ = ':';
    PutDigits(p, value.Minute(), 2);
    *p++ = ':';
    PutDigits(p, value.Second(), 2);
    if (value.Kind() != db::TCalendarValue::ckDate) {
        *p++ = '.';
        PutDigits(p, value.Nanosecond(), 9);
    }
    QString s = QString::fromLatin1(buf, p - buf);
    if (value.HasZone()) {
        // The zone as the calendar text writes it, after the reading.
        const QString text = value.ToText();
        // Cuts from the last space on and keeps that space, giving the " +HH:MM" or " Region" tail
        // that LooksLikeTimestamp accepts.
        s += text.mid(text.lastIndexOf(u' '));
    }
    return s;
}

db::TCalendarValue ParseCalendarText(const QString& text)
{
    using db::TCalendarValue;
    const QStringView t = QStringView(text).trimmed();
    // Looks for the point at its fixed place after 19 characters, to tell FromText which kind to
    // assume.
    const bool fraction = t.size() > 20 && t[19] == u'.';
    TCalendarValue v = TCalendarValue::FromText(text, fraction ? TCalendarValue::ckTimestamp : TCalendarValue::ckDate);
    if (!v.IsValid()) return v;
    // A text without a fraction is a DATE; with one, a timestamp of nine digits.
    if (!fraction && !v.HasZone() && v.Nanosecond() == 0) return v.WithKind(TCalendarValue::ckDate);
    // Reached with a fraction, a zone or nonzero nanoseconds. A DATE cannot hold these, so that
    // kind is raised to a timestamp; other kinds stay as parsed.
    return v.WithKind(v.Kind() == TCalendarValue::ckDate ? TCalendarValue::ckTimestamp : v.Kind(), 9);
}

// The current moment as a local clock reading without a zone, in the time zone of the process.
db::TCalendarValue CalendarNow()
{
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const time_t seconds = time_t(ns / NanosPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0. tm_sec may be 60 in a leap second, which is
    // held at 59.
    return db::TCalendarValue::FromTimestamp(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour,
                                             local.tm_min, std::min(local.tm_sec, 59), int(ns % NanosPerSecond), 9);
}

bool LooksLikeDate(const QString& text)
{
    bool fraction = false;
    return text.size() == 19 && StoredHead(text, fraction) == 19;
}

// Requires a fraction, so no text passes both this test and LooksLikeDate, which wants exactly 19
// characters.
bool LooksLikeTimestamp(const QString& text)
{
    bool fraction = false;
    const qsizetype head = StoredHead(text, fraction);
    if (head == 0 || !fraction) return false;
    // A zone after the fraction: " +HH:MM" or " Region".
    return head == text.size() || (text[head] == u' ' && head + 1 < text.size() && !text[head + 1].isSpace());
}

// Adds the span to the clock reading, without converting to UTC. The time of day and the span's
// nanoseconds are summed, whole days are carried to the date, and the zone is put back at the end.
db::TCalendarValue CalendarShifted(const db::TCalendarValue& value, const TDaySpan& span)
{
    using db::TCalendarValue;
    if (!value.IsValid()) return value;
    const qint64 sign = span.Negative ? -1 : 1;
    qint64 nanos = (value.Hour() * 3600LL + value.Minute() * 60 + value.Second()) * NanosPerSecond + value.Nanosecond()
                   + sign * span.Nanoseconds;
    qint64 days = sign * span.Days + nanos / NanosPerDay;
    nanos %= NanosPerDay;
    // Division truncates toward zero, so a negative sum leaves a negative remainder, and a day is
    // borrowed. 01:00 minus two hours gives minus one hour, which becomes 23:00 on the day before.
    if (nanos < 0) {
        nanos += NanosPerDay;
        --days;
    }
    const QDate d = value.Date().addDays(days);
    const int second = int(nanos / NanosPerSecond);
    // A DATE takes only whole seconds, so a remaining fraction is dropped. Other kinds keep their
    // precision and kind.
    TCalendarValue r = value.Kind() == TCalendarValue::ckDate
                           ? TCalendarValue::FromDate(d, second / 3600, second / 60 % 60, second % 60)
                           : TCalendarValue::FromTimestamp(d, second / 3600, second / 60 % 60, second % 60,
                                                           int(nanos % NanosPerSecond), value.Precision(), value.Kind());
    // The zone was not passed to the calls above. A named region is preferred to its offset, so
    // that the name is not lost.
    if (value.HasZone()) r = value.Region().isEmpty() ? r.WithOffset(value.OffsetMinutes()) : r.WithRegion(value.Region());
    return r;
}

db::TCalendarValue CalendarRounded(const db::TCalendarValue& value, int precision)
{
    if (!value.IsValid() || value.Kind() == db::TCalendarValue::ckDate) return value;
    // The unit is the size of the last kept digit: precision 3 gives 1,000,000 ns. With .1235 the
    // rest is 500,000, twice that reaches the unit, and the result is .124. At precision 9 the
    // unit is 1, the rest 0 and nothing changes.
    qint64 unit = 1;
    for (int i = precision; i < 9; ++i) unit *= 10;
    const qint64 rest = value.Nanosecond() % unit;
    // WithKind cuts the fraction; a half unit or more carries, into the seconds and beyond.
    const db::TCalendarValue cut = value.WithKind(value.Kind(), precision);
    return rest * 2 >= unit ? CalendarShifted(cut, TDaySpan{false, 0, unit}) : cut;
}

// Gives a minus b: positive when a is later. Zoned values are compared by their UTC moments.
TDaySpan CalendarDifference(const db::TCalendarValue& a, const db::TCalendarValue& b)
{
    auto nanosOfDay = [](const db::TCalendarValue& v) {
        // Taking off the offset may push this below zero or past a day; the dates are not
        // adjusted, and the carry below settles it.
        return (v.Hour() * 3600LL + v.Minute() * 60 + v.Second() - (v.HasZone() ? v.OffsetMinutes() * 60LL : 0)) * NanosPerSecond
               + v.Nanosecond();
    };
    qint64 days = b.Date().daysTo(a.Date());
    qint64 nanos = nanosOfDay(a) - nanosOfDay(b);
    days += nanos / NanosPerDay;
    nanos %= NanosPerDay;
    // One sign for the whole span.
    if (days > 0 && nanos < 0) { --days; nanos += NanosPerDay; }
    // The mirror case: from 2 January 01:00 to 1 January 23:00 is minus 1 day plus 22 hours, which
    // becomes 0 days and minus 2 hours. Without this the sign and the two magnitudes below would
    // not describe one span.
    if (days < 0 && nanos > 0) { ++days; nanos -= NanosPerDay; }
    TDaySpan s;
    s.Negative = days < 0 || nanos < 0;
    s.Days = days < 0 ? -days : days;
    s.Nanoseconds = nanos < 0 ? -nanos : nanos;
    return s;
}

double SpanDays(const TDaySpan& span)
{
    // One day and 12 hours gives 1.5. A double cannot keep every nanosecond of a long span.
    const double d = double(span.Days) + double(span.Nanoseconds) / double(NanosPerDay);
    return span.Negative ? -d : d;
}

// The reverse of SpanDays at whole-second precision: 1.5 gives one day and 43,200 seconds. The
// sign is taken off first so that floor works on the magnitude.
TDaySpan DaysSpan(double days)
{
    TDaySpan s;
    s.Negative = days < 0;
    const double a = std::fabs(days);
    s.Days = qint64(std::floor(a));
    // A DATE keeps whole seconds: days that are not whole seconds round to the nearest one.
    s.Nanoseconds = std::llround((a - double(s.Days)) * 86400.0) * NanosPerSecond;
    // Rounding can reach a full day: 0.999999 is 86,399.9136 seconds, which rounds to 86,400 and
    // must become one day.
    if (s.Nanoseconds >= NanosPerDay) { ++s.Days; s.Nanoseconds -= NanosPerDay; }
    return s;
}

// Writes the form that ParseIntervalDay reads, with days padded to nine digits: one day and two
// hours is "+000000001 02:00:00.000000000".
QString IntervalDayText(const TDaySpan& span)
{
    const qint64 seconds = span.Nanoseconds / NanosPerSecond;
    return QStringLiteral("%1%2 %3:%4:%5.%6")
        .arg(QChar(span.Negative ? u'-' : u'+'))
        .arg(span.Days, 9, 10, QLatin1Char('0'))
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(span.Nanoseconds % NanosPerSecond, 9, 10, QLatin1Char('0'));
}

bool ParseIntervalDay(const QString& text, TDaySpan& span)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d{1,9})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{1,9}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const int h = m.captured(3).toInt(), mi = m.captured(4).toInt(), sec = m.captured(5).toInt();
    // The pattern only limits the number of digits, so the ranges are checked here. The span is
    // untouched when the text is refused.
    if (h > 23 || mi > 59 || sec > 59) return false;
    qint64 fraction = 0;
    // Pads on the right to nanoseconds: "5" becomes 500000000 and "125" becomes 125000000. One
    // digit is certain, so eight zeros are enough.
    if (m.capturedLength(6) > 0) fraction = (m.captured(6) + QStringLiteral("00000000")).left(9).toLongLong();
    span.Negative = m.captured(1) == QLatin1String("-");
    span.Days = m.captured(2).toLongLong();
    span.Nanoseconds = (h * 3600LL + mi * 60 + sec) * NanosPerSecond + fraction;
    return true;
}

bool IntervalLiteralSpan(const QString& text, const QString& unit, const QString& to, TDaySpan& span)
{
    if (unit == QLatin1String("DAY") && to == QLatin1String("SECOND")) return ParseIntervalDay(text, span);
    // DAY TO SECOND is the only range taken; past this point the literal has a single unit.
    if (!to.isEmpty()) return false;
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d{1,9})(?:\\.(\\d{1,9}))?\\s*$"));
    const auto m = re.match(text);
    // Only SECOND may have a fraction, so '1.5' HOUR is refused.
    if (!m.hasMatch() || (m.capturedLength(3) > 0 && unit != QLatin1String("SECOND"))) return false;
    const qint64 n = m.captured(2).toLongLong();
    qint64 nanos = 0;
    span = TDaySpan();
    if (unit == QLatin1String("DAY")) span.Days = n;
    else if (unit == QLatin1String("HOUR")) nanos = n * 3600 * NanosPerSecond;
    else if (unit == QLatin1String("MINUTE")) nanos = n * 60 * NanosPerSecond;
    else if (unit == QLatin1String("SECOND")) nanos = n * NanosPerSecond + (m.captured(3) + QStringLiteral("00000000")).left(9).toLongLong();
    else return false;
    // Larger amounts roll over into days: 36 HOUR becomes one day and 12 hours, keeping the
    // nanoseconds below a day.
    span.Days += nanos / NanosPerDay;
    span.Nanoseconds = nanos % NanosPerDay;
    span.Negative = m.captured(1) == QLatin1String("-");
    return true;
}

QString NumberText(qint64 value)
{
    return QString::number(value);
}

// Finds mantissa and scale with value equal to mantissa / 10^scale, or returns false when no such
// short form exists. The outputs mean nothing after false.
bool NumberParts(double value, qint64& mantissa, int& scale)
{
    if (!std::isfinite(value)) return false;
    scale = 0;
    // Minus zero also compares equal to 0, so its sign disappears here.
    if (value == 0) {
        mantissa = 0;
        return true;
    }
    const double magnitude = std::fabs(value);
    // The limit lies just under the largest qint64, about 9.223e18, because casting a larger
    // double is undefined.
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
    // The smallest scale that works wins. For 12.34, one decimal gives 123 and 12.3, which
    // differs; two give 1234 and 12.34, which matches. One third matches at no scale and returns
    // false.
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

// Reads a stored date straight from its characters, without building a calendar value. The size is
// tested first, so the fixed positions can be read. The outputs are set only when the whole text
// is valid.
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
    // QDate refuses impossible dates such as 30 February, and the year 0.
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
    // The 'g' format turns to an exponent below 0.0001. For a value around 1e-5 the decimals come
    // to 15 + 5 - 1 = 19, which still shows 15 significant digits.
    if (s.contains(u'e') && std::fabs(value) < 1e21 && std::fabs(value) >= 1e-10) {
        // Plain notation, as Oracle writes such numbers.
        s = QString::number(value, 'f', 15 - static_cast<int>(std::floor(std::log10(std::fabs(value)))) - 1);
        // Zeros may be dropped only behind a point; in an integer they are part of the value.
        if (s.contains(u'.')) {
            while (s.endsWith(u'0')) s.chop(1);
            if (s.endsWith(u'.')) s.chop(1);
        }
    }
    return s;
}

namespace {
// Where a number's text has the zero before the point Oracle leaves out ("0.5", "-0.5"); -1: none.
qsizetype LeadingZero(QStringView text)
{
    // The zero must be the first digit and be followed by the point, so "0" and "10.5" are left
    // whole. Position 0 is a valid answer, hence -1 for none.
    const qsizetype zero = text.startsWith(u'-') ? 1 : 0;
    return text.mid(zero, 2) == QLatin1String("0.") ? zero : -1;
}
} // namespace

QString OracleNumberText(double value)
{
    char16_t letters[db::kDecimalChars];
    const int n = OracleNumberLetters(value, letters);
    // The letters are built on the stack when a short decimal exists; a negative length sends the
    // value through NumberText instead.
    return n >= 0 ? QString(reinterpret_cast<const QChar*>(letters), n) : OracleNumberText(NumberText(value));
}

QString OracleNumberText(QString text)
{
    if (const qsizetype zero = LeadingZero(text); zero >= 0) text.remove(zero, 1);
    return text;
}

// Writes the text into out and returns its length, or -1 when NumberParts finds no short form. The
// caller provides room for kDecimalChars letters, since the leading zero is written before it is
// removed.
int OracleNumberLetters(double value, char16_t* out)
{
    qint64 mantissa = 0;
    int scale = 0;
    if (!NumberParts(value, mantissa, scale)) return -1;
    int n = db::DecimalLetters(mantissa, scale, out);
    if (const qsizetype zero = LeadingZero(QStringView(out, n)); zero >= 0) {
        // Shifts the rest one place left over the zero: "-0.5" becomes "-.5". The ranges overlap,
        // which std::copy allows when the target starts before the source.
        std::copy(out + zero + 1, out + n, out + zero);
        --n;
    }
    return n;
}

// Rewrites a decimal as plain digits without passing through a double, so no digit is lost.
// "0012.500" becomes "12.5" and "1.5e3" becomes "1500". Text that is not a number gives an empty
// result.
QString ExactNumberText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const auto m = re.match(text);
    // Both digit groups are optional in the pattern, so a lone sign or point matches and has to be
    // refused here.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) return {};
    QString digits = m.captured(2) + m.captured(3);
    qint64 point = m.capturedLength(2);   // digits before the decimal point
    if (m.capturedLength(4) > 0) {
        bool ok = false;
        const qint64 e = m.captured(4).toLongLong(&ok);
        // The exponent turns into written zeros below, so this bound also limits the length of the
        // result.
        if (!ok || e > 200 || e < -200) return {};
        point += e;
    }
    // Leading zeros go, keeping the point in place.
    int lead = 0;
    while (lead < digits.size() && digits[lead] == u'0') ++lead;
    digits.remove(0, lead);
    point -= lead;
    while (!digits.isEmpty() && digits.back() == u'0' && digits.size() > point) digits.chop(1);
    // Returning here also drops the sign, so "-0.00" becomes "0".
    if (digits.isEmpty()) return QStringLiteral("0");
    QString out;
    // point may be negative after leading zeros are removed: "0.005" leaves the digit 5 with point
    // -2, giving "0." then two zeros and the 5.
    if (point <= 0) out = QStringLiteral("0.") + QString(static_cast<int>(-point), u'0') + digits;
    else if (point >= digits.size()) out = digits + QString(static_cast<int>(point - digits.size()), u'0');
    else out = digits.left(static_cast<int>(point)) + u'.' + digits.mid(static_cast<int>(point));
    return m.captured(1) == QLatin1String("-") ? u'-' + out : out;
}

// Expects the form ExactNumberText writes. Digits a number type would lose stay as text bytes,
// other fractions become a double, and integers a qint64; the last conversion cannot overflow
// because NeedsExactDigits has tried it.
QVariant ExactNumberValue(const QString& canonical)
{
    if (NeedsExactDigits(canonical)) return canonical.toLatin1();
    if (canonical.contains(u'.')) return canonical.toDouble();
    return QVariant::fromValue<qint64>(canonical.toLongLong());
}

bool NeedsExactDigits(const QString& canonical)
{
    int significant = 0;
    bool started = false;
    for (const QChar c : canonical) {
        if (!c.isDigit()) continue;
        // Zeros before the first other digit carry no precision: 0.00123 counts three digits.
        // Later zeros do count.
        if (c != u'0') started = true;
        if (started) ++significant;
    }
    // Trailing zeros of an integer are kept exactly by a double as long as it stays an integer SQLite knows.
    if (!canonical.contains(u'.')) {
        // For an integer the digit count is not used; what matters is whether it fits a qint64.
        bool ok = false;
        canonical.toLongLong(&ok);
        return !ok;
    }
    // A double keeps any decimal of up to 15 significant digits, so 12345678901234.56, with 16,
    // stays as text.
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
    // A number too large for a double, such as 1e999, fails here.
    if (!ok) return false;
    bool isInt = false;
    // Only plain digits can count as an integer, so "1.0" and "1e3" do not. An integer beyond
    // qint64 still succeeds through value, with isInteger false and intValue left unset.
    if (!t.contains(u'.') && !t.contains(u'e') && !t.contains(u'E')) {
        const qint64 i = t.toLongLong(&isInt);
        if (isInt && intValue) *intValue = i;
    }
    if (isInteger) *isInteger = isInt;
    return true;
}

} // namespace dac::standin
