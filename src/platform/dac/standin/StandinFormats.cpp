// Oracle's date and number format models ("DD-MON-YYYY HH24:MI:SS",
// "fmMonth dd, yyyy", "999G990D00", "FM9990.00") for the stand-in's
// TO_CHAR, TO_DATE and implicit conversions.

#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinValues.h"

#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>
#include <array>
#include <QTimeZone>
#include <QStringList>
#include <cmath>

namespace dac::standin {

const char* const OraDayNames[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

namespace {

const char* const MonthNames[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                  "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

[[noreturn]] void Ora(const char* message)
{
    throw rtl::EOraError(QString::fromLatin1(message));
}

// Letter case of a name element as the format writes it: "MON", "Mon", "mon".
QString CaseLike(const QString& value, const QString& element)
{
    if (element.size() >= 2 && element[0].isUpper() && element[1].isLower())
        return value.left(1).toUpper() + value.mid(1).toLower();
    if (element[0].isLower()) return value.toLower();
    return value.toUpper();
}

struct TFmtElem {
    QString Elem;      // upper-case element ("YYYY", "MON", ...) or empty for literal text
    QString Written;   // as written, for letter case
    QString Literal;
};

std::vector<TFmtElem> SplitDateFormatText(const QString& format)
{
    static const char* const elems[] = {"SYYYY", "YYYY", "RRRR", "MONTH", "SSSSS", "HH24", "HH12", "A.M.", "P.M.", "YYY",
                                        "MON", "DDD", "DAY", "FF1", "FF2", "FF3", "FF4", "FF5", "FF6", "FF7", "FF8", "FF9",
                                        "YY", "RR", "MM", "RM", "DD", "DY", "HH", "MI", "SS", "FF", "AM", "PM", "WW", "IW",
                                        "FM", "FX", "TZH", "TZM", "TZR", "Y", "D", "J", "Q", "W", "X"};
    std::vector<TFmtElem> out;
    int i = 0;
    const int n = format.size();
    while (i < n) {
        if (format[i] == u'"') {
            const int end = format.indexOf(u'"', i + 1);
            TFmtElem e;
            e.Literal = end < 0 ? format.mid(i + 1) : format.mid(i + 1, end - i - 1);
            out.push_back(e);
            i = end < 0 ? n : end + 1;
            continue;
        }
        bool found = false;
        for (const char* el : elems) {
            const QString s = QString::fromLatin1(el);
            if (format.mid(i, s.size()).toUpper() == s) {
                TFmtElem e;
                e.Elem = s;
                e.Written = format.mid(i, s.size());
                out.push_back(e);
                i += s.size();
                found = true;
                break;
            }
        }
        if (found) continue;
        if (format[i].isLetterOrNumber())
            throw rtl::EOraError(QStringLiteral("ORA-01821: date format not recognized"));
        TFmtElem e;
        e.Literal = format[i];
        out.push_back(e);
        ++i;
    }
    return out;
}

// A format's elements, split once: a query or a loop formats every row's date with the same
// few formats. The entries stay until the thread has used eight others since.
const std::vector<TFmtElem>& SplitDateFormat(const QString& format)
{
    struct TEntry {
        QString Format;
        std::vector<TFmtElem> Elems;
    };
    thread_local std::array<TEntry, 8> cache;
    thread_local size_t next = 0;
    for (const TEntry& e : cache)
        if (!e.Elems.empty() && e.Format == format) return e.Elems;
    std::vector<TFmtElem> elems = SplitDateFormatText(format);
    if (elems.empty()) {
        static const std::vector<TFmtElem> none;
        return none;
    }
    TEntry& e = cache[next];
    next = (next + 1) % cache.size();
    e.Format = format;
    e.Elems = std::move(elems);
    return e.Elems;
}

QString Pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Appends a whole number, with zeros before it to width digits (a date's fields: every row of a
// query formats its dates, so no text is made on the way).
void AppendNumber(QString& out, int value, int width)
{
    if (value < 0) {
        out += Pad(value, width);
        return;
    }
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i) out += u'0';
    while (n > 0) out += QLatin1Char(digits[--n]);
}

// Appends the first size letters of an upper-case name in the letter case of the element as
// written, as CaseLike gives it.
void AppendCased(QString& out, const char* name, int size, const QString& element)
{
    const bool initial = element.size() >= 2 && element[0].isUpper() && element[1].isLower();
    const bool lower = !initial && element[0].isLower();
    for (int i = 0; i < size && name[i]; ++i) {
        const char c = name[i];
        out += QLatin1Char((lower || (initial && i > 0)) && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
}

// Digits a fraction of nanoseconds needs (trailing zeros dropped).
int FractionDigits(int nano)
{
    if (nano == 0) return 0;
    int digits = 9;
    while (nano % 10 == 0) { nano /= 10; --digits; }
    return digits;
}

} // namespace

QString FormatOraDate(const db::TCalendarValue& value, const QString& format)
{
    const QDate d = value.Date();
    const int hour = value.Hour(), minute = value.Minute(), second = value.Second();
    bool fm = false;
    QString out;
    // Room for the usual formats at once (every row of a query formats its dates).
    out.reserve(format.size() + 16);
    for (const TFmtElem& e : SplitDateFormat(format)) {
        if (e.Elem.isEmpty()) { out += e.Literal; continue; }
        const QString& el = e.Elem;
        auto num = [&](int v, int width) { AppendNumber(out, v, fm ? 0 : width); };
        if (el == QLatin1String("FM")) { fm = !fm; continue; }
        if (el == QLatin1String("FX")) continue;
        if (el == QLatin1String("YYYY") || el == QLatin1String("RRRR") || el == QLatin1String("SYYYY")) num(d.year(), 4);
        else if (el == QLatin1String("YYY")) num(d.year() % 1000, 3);
        else if (el == QLatin1String("YY") || el == QLatin1String("RR")) num(d.year() % 100, 2);
        else if (el == QLatin1String("Y")) num(d.year() % 10, 1);
        else if (el == QLatin1String("MM")) num(d.month(), 2);
        else if (el == QLatin1String("MONTH")) {
            const qsizetype from = out.size();
            AppendCased(out, MonthNames[d.month() - 1], 9, e.Written);
            if (!fm) while (out.size() - from < 9) out += u' ';
        } else if (el == QLatin1String("MON")) AppendCased(out, MonthNames[d.month() - 1], 3, e.Written);
        else if (el == QLatin1String("RM")) {
            static const char* const rm[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
            out += CaseLike(QString::fromLatin1(rm[d.month() - 1]), e.Written);
        } else if (el == QLatin1String("DD")) num(d.day(), 2);
        else if (el == QLatin1String("DDD")) num(d.dayOfYear(), 3);
        else if (el == QLatin1String("DAY")) {
            const qsizetype from = out.size();
            AppendCased(out, OraDayNames[d.dayOfWeek() - 1], 9, e.Written);
            if (!fm) while (out.size() - from < 9) out += u' ';
        } else if (el == QLatin1String("DY")) AppendCased(out, OraDayNames[d.dayOfWeek() - 1], 3, e.Written);
        else if (el == QLatin1String("D")) out += QString::number(d.dayOfWeek() % 7 + 1);
        else if (el == QLatin1String("J")) out += QString::number(d.toJulianDay());
        else if (el == QLatin1String("Q")) out += QString::number((d.month() - 1) / 3 + 1);
        else if (el == QLatin1String("WW")) num((d.dayOfYear() - 1) / 7 + 1, 2);
        else if (el == QLatin1String("IW")) num(d.weekNumber(), 2);
        else if (el == QLatin1String("W")) out += QString::number((d.day() - 1) / 7 + 1);
        else if (el == QLatin1String("HH24")) num(hour, 2);
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12")) num(hour % 12 == 0 ? 12 : hour % 12, 2);
        else if (el == QLatin1String("MI")) num(minute, 2);
        else if (el == QLatin1String("SS")) num(second, 2);
        else if (el == QLatin1String("SSSSS")) num(hour * 3600 + minute * 60 + second, 5);
        else if (el.startsWith(QLatin1String("FF"))) {
            if (value.Kind() == db::TCalendarValue::ckDate) Ora("ORA-01821: date format not recognized");
            const int digits = el.size() == 3 ? el.mid(2).toInt() : qMax(6, FractionDigits(value.Nanosecond()));
            out += Pad(value.Nanosecond(), 9).left(digits);
        } else if (el == QLatin1String("AM") || el == QLatin1String("PM")) AppendCased(out, hour < 12 ? "AM" : "PM", 2, e.Written);
        else if (el == QLatin1String("A.M.") || el == QLatin1String("P.M.")) AppendCased(out, hour < 12 ? "A.M." : "P.M.", 4, e.Written);
        else if (el == QLatin1String("X")) out += u'.';
        else if (el == QLatin1String("TZH") || el == QLatin1String("TZM") || el == QLatin1String("TZR")) {
            const int offset = value.HasZone() && value.Region().isEmpty() ? value.OffsetMinutes() : 0;
            const QString hours = QString(QChar(offset < 0 ? u'-' : u'+')) + Pad(std::abs(offset) / 60, 2);
            if (el == QLatin1String("TZH")) out += hours;
            else if (el == QLatin1String("TZM")) out += Pad(std::abs(offset) % 60, 2);
            else out += value.Region().isEmpty() ? hours + u':' + Pad(std::abs(offset) % 60, 2) : value.Region();
        }
    }
    return out;
}

db::TCalendarValue ParseOraDate(const QString& text, const QString& format, const db::TCalendarValue& now, bool dateOnly)
{
    int year = now.Date().year(), month = now.Date().month(), day = 1;
    int hour = 0, minute = 0, second = 0, nanosecond = 0;
    bool pm = false, hasAmPm = false;
    int dayOfYear = -1;
    bool hasOffset = false, tzNegative = false;
    int tzHour = 0, tzMinute = 0;
    QString region;
    int pos = 0;
    const int n = text.size();
    auto skipSpaces = [&] { while (pos < n && text[pos].isSpace()) ++pos; };
    auto readInt = [&](int maxDigits) -> int {
        skipSpaces();
        int start = pos;
        bool neg = false;
        if (pos < n && (text[pos] == u'-' || text[pos] == u'+')) { neg = text[pos] == u'-'; ++pos; start = pos; }
        while (pos < n && pos - start < maxDigits && text[pos].isDigit()) ++pos;
        if (pos == start) Ora("ORA-01858: a non-numeric character was found where a numeric was expected");
        const int v = text.mid(start, pos - start).toInt();
        return neg ? -v : v;
    };
    auto readName = [&](const char* const* names, int count, int prefix) -> int {
        skipSpaces();
        for (int k = 0; k < count; ++k) {
            const QString full = QString::fromLatin1(names[k]);
            if (prefix == 0 && text.mid(pos, full.size()).toUpper() == full) { pos += full.size(); return k; }
        }
        for (int k = 0; k < count; ++k) {
            const QString abbr = QString::fromLatin1(names[k]).left(3);
            if (text.mid(pos, 3).toUpper() == abbr) { pos += 3; return k; }
        }
        return -1;
    };
    for (const TFmtElem& e : SplitDateFormat(format)) {
        const QString& el = e.Elem;
        if (el.isEmpty()) {
            // Punctuation matches any punctuation or blanks; quoted text must match.
            skipSpaces();
            if (e.Literal.trimmed().isEmpty()) continue;
            if (pos < n && !text[pos].isLetterOrNumber()) { ++pos; continue; }
            if (text.mid(pos, e.Literal.size()).compare(e.Literal, Qt::CaseInsensitive) == 0) { pos += e.Literal.size(); continue; }
            if (pos >= n) break;
            Ora("ORA-01861: literal does not match format string");
        }
        if (el == QLatin1String("FM") || el == QLatin1String("FX")) continue;
        if (dateOnly && el.startsWith(QLatin1String("FF"))) Ora("ORA-01821: date format not recognized");
        if (pos >= n) break;
        if (el == QLatin1String("YYYY") || el == QLatin1String("SYYYY") || el == QLatin1String("RRRR")) {
            const int start = pos;
            year = readInt(4);
            if (el == QLatin1String("RRRR") && pos - start <= 2) year += year < 50 ? 2000 : 1900;
        } else if (el == QLatin1String("YYY")) year = now.Date().year() / 1000 * 1000 + readInt(3);
        else if (el == QLatin1String("YY")) year = now.Date().year() / 100 * 100 + readInt(2);
        else if (el == QLatin1String("RR")) { const int v = readInt(4); year = v >= 100 ? v : v + (v < 50 ? 2000 : 1900); }
        else if (el == QLatin1String("Y")) year = now.Date().year() / 10 * 10 + readInt(1);
        else if (el == QLatin1String("MM")) month = readInt(2);
        else if (el == QLatin1String("MON") || el == QLatin1String("MONTH")) {
            const int m = readName(MonthNames, 12, 0);
            if (m < 0) Ora("ORA-01843: not a valid month");
            month = m + 1;
        } else if (el == QLatin1String("DD")) day = readInt(2);
        else if (el == QLatin1String("DDD")) dayOfYear = readInt(3);
        else if (el == QLatin1String("DAY") || el == QLatin1String("DY")) { if (readName(OraDayNames, 7, 0) < 0) Ora("ORA-01846: not a valid day of the week"); }
        else if (el == QLatin1String("D")) readInt(1);
        else if (el == QLatin1String("J")) {
            const QDate jd = QDate::fromJulianDay(readInt(7));
            year = jd.year(); month = jd.month(); day = jd.day();
        } else if (el == QLatin1String("HH24")) hour = readInt(2);
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12")) {
            hour = readInt(2);
            if (hour < 1 || hour > 12) Ora("ORA-01849: hour must be between 1 and 12");
        } else if (el == QLatin1String("MI")) minute = readInt(2);
        else if (el == QLatin1String("SS")) second = readInt(2);
        else if (el == QLatin1String("SSSSS")) { const int v = readInt(5); hour = v / 3600; minute = v / 60 % 60; second = v % 60; }
        else if (el.startsWith(QLatin1String("FF"))) {
            // FFn reads up to n digits (FF up to nine); digits beyond are left for the end check.
            skipSpaces();
            const int most = el.size() == 3 ? el.mid(2).toInt() : 9;
            const int start = pos;
            while (pos < n && pos - start < most && text[pos] >= u'0' && text[pos] <= u'9') ++pos;
            if (pos == start) Ora("ORA-01858: a non-numeric character was found where a numeric was expected");
            nanosecond = (text.mid(start, pos - start) + QStringLiteral("00000000")).left(9).toInt();
        } else if (el == QLatin1String("AM") || el == QLatin1String("PM") || el == QLatin1String("A.M.") || el == QLatin1String("P.M.")) {
            skipSpaces();
            const QString rest = text.mid(pos).toUpper();
            hasAmPm = true;
            if (rest.startsWith(QLatin1String("A.M."))) { pos += 4; pm = false; }
            else if (rest.startsWith(QLatin1String("P.M."))) { pos += 4; pm = true; }
            else if (rest.startsWith(QLatin1String("AM"))) { pos += 2; pm = false; }
            else if (rest.startsWith(QLatin1String("PM"))) { pos += 2; pm = true; }
            else Ora("ORA-01855: AM/A.M. or PM/P.M. required");
        } else if (el == QLatin1String("X")) {
            if (pos < n && text[pos] == u'.') ++pos;
        } else if (el == QLatin1String("TZH")) {
            skipSpaces();
            tzNegative = pos < n && text[pos] == u'-';
            tzHour = std::abs(readInt(2));
            hasOffset = true;
        } else if (el == QLatin1String("TZM")) {
            tzMinute = readInt(2);
            hasOffset = true;
        } else if (el == QLatin1String("TZR")) {
            // A region name, or an offset written "+hh:mm".
            skipSpaces();
            const int start = pos;
            while (pos < n && !text[pos].isSpace()) ++pos;
            const QString zone = text.mid(start, pos - start);
            static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
            const QRegularExpressionMatch m = offset.match(zone);
            if (m.hasMatch()) {
                tzNegative = m.captured(1) == QLatin1String("-");
                tzHour = m.captured(2).toInt();
                tzMinute = m.captured(3).toInt();
                hasOffset = true;
            } else if (QTimeZone(zone.toLatin1()).isValid()) {
                region = zone;
            } else {
                Ora("ORA-01882: timezone region not found");
            }
        } else {
            Ora("ORA-01821: date format not recognized");
        }
    }
    skipSpaces();
    if (pos < n) Ora("ORA-01830: date format picture ends before converting entire input string");
    if (hasAmPm) hour = hour % 12 + (pm ? 12 : 0);
    QDate d;
    if (dayOfYear > 0) d = QDate(year, 1, 1).addDays(dayOfYear - 1);
    else {
        if (month < 1 || month > 12) Ora("ORA-01843: not a valid month");
        if (day < 1 || day > QDate(year, month, 1).daysInMonth()) Ora("ORA-01847: day of month must be between 1 and last day of month");
        d = QDate(year, month, day);
    }
    if (hour < 0 || hour > 23) Ora("ORA-01850: hour must be between 0 and 23");
    if (minute < 0 || minute > 59) Ora("ORA-01851: minutes must be between 0 and 59");
    if (second < 0 || second > 59) Ora("ORA-01852: seconds must be between 0 and 59");
    if (dateOnly) return db::TCalendarValue::FromDate(d, hour, minute, second);
    const db::TCalendarValue value = db::TCalendarValue::FromTimestamp(d, hour, minute, second, nanosecond, 9);
    if (hasOffset) {
        if (tzHour > 14 || tzMinute > 59 || tzHour * 60 + tzMinute > 14 * 60) Ora("ORA-01874: time zone hour must be between -15 and 15");
        return value.WithOffset((tzNegative ? -1 : 1) * (tzHour * 60 + tzMinute));
    }
    if (!region.isEmpty()) return value.WithRegion(region);
    return value;
}

QString FormatOraNumber(double value, const QString& format)
{
    QString f = format.toUpper();
    bool fm = false;
    if (f.startsWith(QLatin1String("FM"))) { fm = true; f = f.mid(2); }
    bool dollar = f.contains(u'$');
    f.remove(u'$');
    bool trailingMinus = false, leadingSign = false, trailingSign = false;
    if (f.endsWith(QLatin1String("MI"))) { trailingMinus = true; f.chop(2); }
    if (f.startsWith(u'S')) { leadingSign = true; f = f.mid(1); }
    else if (f.endsWith(u'S')) { trailingSign = true; f.chop(1); }
    f.replace(u'G', u',').replace(u'D', u'.');
    const int dot = f.indexOf(u'.');
    const QString intFmt = dot < 0 ? f : f.left(dot);
    const QString fracFmt = dot < 0 ? QString() : f.mid(dot + 1);
    const int fracDigits = static_cast<int>(std::count_if(fracFmt.begin(), fracFmt.end(), [](QChar c) { return c == u'9' || c == u'0'; }));
    const bool neg = value < 0;
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, fracDigits));
    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= fracDigits) digits.prepend(u'0');
    QString intDigits = digits.left(digits.size() - fracDigits);
    const QString fracPart = digits.right(fracDigits);
    if (intDigits == QLatin1String("0")) intDigits.clear();
    const int intPositions = static_cast<int>(std::count_if(intFmt.begin(), intFmt.end(), [](QChar c) { return c == u'9' || c == u'0'; }));
    if (intDigits.size() > intPositions)
        return QString(format.size() + 1, u'#');
    // Integer part from the right.
    QString out;
    int di = intDigits.size() - 1;
    const int firstZero = intFmt.indexOf(u'0');
    for (int k = intFmt.size() - 1; k >= 0; --k) {
        const QChar c = intFmt[k];
        if (c == u'9' || c == u'0') {
            if (di >= 0) out.prepend(intDigits[di--]);
            else if (c == u'0' || (firstZero >= 0 && k >= firstZero)) out.prepend(u'0');
            else if (!fm) out.prepend(u' ');
        } else if (c == u',') {
            if (di >= 0 || (firstZero >= 0 && k > firstZero)) out.prepend(u',');
            else if (!fm) out.prepend(u' ');
        }
    }
    if (intDigits.isEmpty() && dot < 0 && !out.contains(u'0')) {
        // 0 with only nines still shows one digit.
        if (!out.isEmpty() && out.endsWith(u' ')) out[out.size() - 1] = u'0';
        else out += u'0';
    }
    if (dot >= 0) out += u'.' + fracPart;
    if (fm) {
        out = out.trimmed();
        if (fracDigits > 0) {
            // FM drops trailing zeros only where the format had nines.
            int keep = out.size();
            for (int k = fracFmt.size() - 1, pos = out.size() - 1; k >= 0 && pos > 0; --k, --pos) {
                if (fracFmt[k] == u'9' && out[pos] == u'0') keep = pos;
                else break;
            }
            out = out.left(keep);
        }
    }
    if (dollar) {
        // "$" stands before the first digit.
        int first = 0;
        while (first < out.size() && out[first] == u' ') ++first;
        out.insert(first, u'$');
    }
    if (trailingMinus) out += neg ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    else if (leadingSign || trailingSign) {
        const QString sign = neg ? QStringLiteral("-") : QStringLiteral("+");
        if (leadingSign) {
            int first = 0;
            while (first < out.size() && out[first] == u' ') ++first;
            out.insert(first, sign);
        } else {
            out += sign;
        }
    } else {
        // The sign position before the digits.
        int first = 0;
        while (first < out.size() && out[first] == u' ') ++first;
        if (neg) {
            if (first > 0) out[first - 1] = u'-';
            else out.prepend(u'-');
        } else if (!fm && first == 0) {
            out.prepend(u' ');
        }
    }
    return out;
}


} // namespace dac::standin
