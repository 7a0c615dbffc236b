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
#include <QVarLengthArray>
#include <cmath>

namespace dac::standin {

// Turns date and number values into text by a format model, and reads date text back by one. A
// date format is first split into elements, kept in a small per-thread cache, and both directions
// walk that same list: formatting switches on an element's code, while parsing compares its
// upper-case name. Parsing collects fields in local variables as it moves through the text and
// checks and combines them after the last element. Number formats take a separate route that works
// straight on the format string. Bad formats and bad date text end in an rtl::EOraError carrying
// an ORA- message.
const char* const OraDayNames[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

namespace {

const char* const MonthNames[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                  "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// Since this doesn't return, code after a failed check can rely on it: in ParseOraDate, month = m
// + 1 is reached with m at 0 or above.
[[noreturn]] void Ora(const char* message)
{
    throw rtl::EOraError(QString::fromLatin1(message));
}

// Letter case of a name element as the format writes it: "MON", "Mon", "mon".
QString CaseLike(const QString& value, const QString& element)
{
    // The size test comes first because one-letter elements have no second letter to read. The
    // element itself must not be empty.
    if (element.size() >= 2 && element[0].isUpper() && element[1].isLower())
        return value.left(1).toUpper() + value.mid(1).toLower();
    // Past the initial-capital case the first letter alone decides, so "mON" gives "jan" and "MOn"
    // gives "JAN".
    if (element[0].isLower()) return value.toLower();
    return value.toUpper();
}

// A format element's kind, so that formatting a date is one switch an element.
enum class TFmtCode : quint8 {
    // Spellings that print alike share a code, such as YYYY, SYYYY and RRRR under Year4. Parsing
    // has to tell them apart, so it goes by the element's name instead.
    Literal, Year4, Year3, Year2, Year1, Month, MonthName, MonthAbbr, RomanMonth, Day, DayOfYear, DayName, DayAbbr,
    DayOfWeek, Julian, Quarter, WeekOfYear, IsoWeek, WeekOfMonth, Hour24, Hour12, Minute, Second, SecondOfDay, Fraction,
    Meridian, MeridianDots, Point, ZoneHour, ZoneMinute, ZoneRegion, FillMode, Exact
};

// Holds either an element, with Elem, Written and Code set, or literal text, with Literal set and
// Elem left empty. The parser uses an empty Elem as its test for a literal.
struct TFmtElem {
    QString Elem;      // upper-case element ("YYYY", "MON", ...) or empty for literal text
    QString Written;   // as written, for letter case
    QString Literal;
    TFmtCode Code = TFmtCode::Literal;
};

TFmtCode CodeOf(const QString& el)
{
    static const std::pair<const char*, TFmtCode> codes[] = {
        {"SYYYY", TFmtCode::Year4}, {"YYYY", TFmtCode::Year4}, {"RRRR", TFmtCode::Year4}, {"YYY", TFmtCode::Year3},
        {"YY", TFmtCode::Year2}, {"RR", TFmtCode::Year2}, {"Y", TFmtCode::Year1}, {"MM", TFmtCode::Month},
        {"MONTH", TFmtCode::MonthName}, {"MON", TFmtCode::MonthAbbr}, {"RM", TFmtCode::RomanMonth}, {"DD", TFmtCode::Day},
        {"DDD", TFmtCode::DayOfYear}, {"DAY", TFmtCode::DayName}, {"DY", TFmtCode::DayAbbr}, {"D", TFmtCode::DayOfWeek},
        {"J", TFmtCode::Julian}, {"Q", TFmtCode::Quarter}, {"WW", TFmtCode::WeekOfYear}, {"IW", TFmtCode::IsoWeek},
        {"W", TFmtCode::WeekOfMonth}, {"HH24", TFmtCode::Hour24}, {"HH", TFmtCode::Hour12}, {"HH12", TFmtCode::Hour12},
        {"MI", TFmtCode::Minute}, {"SS", TFmtCode::Second}, {"SSSSS", TFmtCode::SecondOfDay}, {"AM", TFmtCode::Meridian},
        {"PM", TFmtCode::Meridian}, {"A.M.", TFmtCode::MeridianDots}, {"P.M.", TFmtCode::MeridianDots}, {"X", TFmtCode::Point},
        {"TZH", TFmtCode::ZoneHour}, {"TZM", TFmtCode::ZoneMinute}, {"TZR", TFmtCode::ZoneRegion}, {"FM", TFmtCode::FillMode},
        {"FX", TFmtCode::Exact}};
    // FF and FF1 to FF9 share one code; the digit count is read later from the third character of
    // Elem.
    if (el.startsWith(QLatin1String("FF"))) return TFmtCode::Fraction;
    for (const auto& [name, code] : codes)
        if (el == QLatin1String(name)) return code;
    // A name found in the splitter's list but not in this table would come out as a Literal with
    // empty text and print nothing, so a new element has to be added in both places.
    return TFmtCode::Literal;
}

std::vector<TFmtElem> SplitDateFormatText(const QString& format)
{
    // The first match wins, so a longer name must stand before any name it begins with: MONTH
    // before MON, DDD before DD, HH24 before HH, FF1 before FF. With DD ahead of DDD, "DDD" would
    // split into DD and D.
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
            // Without a closing quote the rest of the format is taken as literal text.
            e.Literal = end < 0 ? format.mid(i + 1) : format.mid(i + 1, end - i - 1);
            out.push_back(e);
            i = end < 0 ? n : end + 1;
            continue;
        }
        bool found = false;
        for (const char* el : elems) {
            const QString s = QString::fromLatin1(el);
            // Near the end of the format mid() gives a shorter text, which simply doesn't equal
            // the name, so no length check is needed.
            if (format.mid(i, s.size()).toUpper() == s) {
                TFmtElem e;
                e.Elem = s;
                e.Written = format.mid(i, s.size());
                e.Code = CodeOf(s);
                out.push_back(e);
                i += s.size();
                found = true;
                break;
            }
        }
        if (found) continue;
        // A letter or digit that starts no element is an error. Other characters become literals
        // of one character, so "DD-MON" splits into DD, "-" and MON.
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
    // Being per thread, the cache needs no lock. The returned reference points into a slot, so a
    // caller must be done with it before later new formats on the same thread come round to that
    // slot.
    thread_local std::array<TEntry, 8> cache;
    thread_local size_t next = 0;
    for (const TEntry& e : cache)
        if (!e.Elems.empty() && e.Format == format) return e.Elems;
    // The split comes before a slot is touched, so a format that throws leaves the cache as it
    // was.
    std::vector<TFmtElem> elems = SplitDateFormatText(format);
    // An entry without elements marks an unused slot, so an empty format can't be cached; it gets
    // a shared empty list that outlives the call.
    if (elems.empty()) {
        static const std::vector<TFmtElem> none;
        return none;
    }
    TEntry& e = cache[next];
    // Slots are replaced in turn. A hit doesn't move this index, so a much-used format is also
    // replaced once eight new ones have been split, and is then split again.
    next = (next + 1) % cache.size();
    e.Format = format;
    e.Elems = std::move(elems);
    return e.Elems;
}

QString Pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// A date's text as it is made: every row of a query formats its dates, so the letters go into
// a buffer on the stack and the text is made once, of its size.
class TDateText {
public:
    void Add(char16_t c) { FBuf.append(c); }
    void Add(const QString& s) { FBuf.append(reinterpret_cast<const char16_t*>(s.constData()), s.size()); }
    qsizetype Size() const { return FBuf.size(); }
    QString Text() const { return QString(reinterpret_cast<const QChar*>(FBuf.constData()), FBuf.size()); }

private:
    QVarLengthArray<char16_t, 64> FBuf;
};

// Appends a whole number, with zeros before it to width digits.
void AppendNumber(TDateText& out, int value, int width)
{
    // The digit loop below works for zero and up; a negative remainder would give characters below
    // '0'.
    if (value < 0) {
        out.Add(Pad(value, width));
        return;
    }
    char digits[12];
    int n = 0;
    // The loop body runs at least once, so 0 still gives a digit. Digits come out last first and
    // are added in reverse: 7 at width 2 stores '7', adds one '0' and gives "07". A number longer
    // than width isn't cut.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i) out.Add(u'0');
    while (n > 0) out.Add(char16_t(digits[--n]));
}

// Appends the first size letters of an upper-case name in the letter case of the element as
// written, as CaseLike gives it.
void AppendCased(TDateText& out, const char* name, int size, const QString& element)
{
    const bool initial = element.size() >= 2 && element[0].isUpper() && element[1].isLower();
    const bool lower = !initial && element[0].isLower();
    // Stopping at the terminator lets callers pass 9, the length of the longest month and day
    // names, to mean the whole name. Only the letters A to Z are lowered, so the dots of "a.m."
    // pass through.
    for (int i = 0; i < size && name[i]; ++i) {
        const char c = name[i];
        out.Add(char16_t((lower || (initial && i > 0)) && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c));
    }
}

// Digits a fraction of nanoseconds needs (trailing zeros dropped).
int FractionDigits(int nano)
{
    // Zero has to leave here, since the loop below would never end on it. For 250000000 the loop
    // drops seven zeros and gives 2.
    if (nano == 0) return 0;
    int digits = 9;
    while (nano % 10 == 0) { nano /= 10; --digits; }
    return digits;
}

} // namespace

// Walks the split format once and appends each element's text. The value must hold a valid date,
// because its month and weekday are used as indexes into the name tables.
QString FormatOraDate(const db::TCalendarValue& value, const QString& format)
{
    const QDate d = value.Date();
    // The calendar's fields worked out once (each of QDate's getters works them out again).
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    const int hour = value.Hour(), minute = value.Minute(), second = value.Second();
    bool fm = false;
    TDateText out;
    for (const TFmtElem& e : SplitDateFormat(format)) {
        // Under FM the width is 0, so no leading zeros are added. The flag is read when an element
        // is reached, so it affects the elements after FM and not those before.
        auto num = [&](int v, int width) { AppendNumber(out, v, fm ? 0 : width); };
        switch (e.Code) {
        case TFmtCode::Literal: out.Add(e.Literal); break;
        // A second FM switches padding on again: for 5 March, "fmDD fmMM" gives "5 03".
        case TFmtCode::FillMode: fm = !fm; break;
        case TFmtCode::Exact: break;
        case TFmtCode::Year4: num(year, 4); break;
        case TFmtCode::Year3: num(year % 1000, 3); break;
        case TFmtCode::Year2: num(year % 100, 2); break;
        case TFmtCode::Year1: num(year % 10, 1); break;
        case TFmtCode::Month: num(month, 2); break;
        case TFmtCode::MonthName: {
            const qsizetype from = out.Size();
            AppendCased(out, MonthNames[month - 1], 9, e.Written);
            // Names are filled with blanks to nine columns, counted from where this name began, so
            // "MAY" gets six. FM leaves them out.
            if (!fm) while (out.Size() - from < 9) out.Add(u' ');
            break;
        }
        case TFmtCode::MonthAbbr: AppendCased(out, MonthNames[month - 1], 3, e.Written); break;
        case TFmtCode::RomanMonth: {
            static const char* const rm[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
            out.Add(CaseLike(QString::fromLatin1(rm[month - 1]), e.Written));
            break;
        }
        case TFmtCode::Day: num(day, 2); break;
        case TFmtCode::DayOfYear: num(d.dayOfYear(), 3); break;
        case TFmtCode::DayName: {
            const qsizetype from = out.Size();
            // QDate counts Monday as 1 and Sunday as 7, which is why the name table starts with
            // Monday.
            AppendCased(out, OraDayNames[d.dayOfWeek() - 1], 9, e.Written);
            if (!fm) while (out.Size() - from < 9) out.Add(u' ');
            break;
        }
        case TFmtCode::DayAbbr: AppendCased(out, OraDayNames[d.dayOfWeek() - 1], 3, e.Written); break;
        // Shifts the count so that the week starts on Sunday: Sunday is 7 % 7 + 1 = 1, Monday 2
        // and Saturday 7.
        case TFmtCode::DayOfWeek: out.Add(QString::number(d.dayOfWeek() % 7 + 1)); break;
        case TFmtCode::Julian: out.Add(QString::number(d.toJulianDay())); break;
        case TFmtCode::Quarter: out.Add(QString::number((month - 1) / 3 + 1)); break;
        // Weeks here run in sevens from 1 January whatever its weekday: day 7 is in week 1 and day
        // 8 in week 2. IW below follows the ISO calendar instead.
        case TFmtCode::WeekOfYear: num((d.dayOfYear() - 1) / 7 + 1, 2); break;
        case TFmtCode::IsoWeek: num(d.weekNumber(), 2); break;
        case TFmtCode::WeekOfMonth: out.Add(QString::number((day - 1) / 7 + 1)); break;
        case TFmtCode::Hour24: num(hour, 2); break;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        case TFmtCode::Hour12: num(hour % 12 == 0 ? 12 : hour % 12, 2); break;
        case TFmtCode::Minute: num(minute, 2); break;
        case TFmtCode::Second: num(second, 2); break;
        case TFmtCode::SecondOfDay: num(hour * 3600 + minute * 60 + second, 5); break;
        case TFmtCode::Fraction: {
            if (value.Kind() == db::TCalendarValue::ckDate) Ora("ORA-01821: date format not recognized");
            const QString& el = e.Elem;
            // FFn gives n digits; plain FF gives six, or more when the nanoseconds need them.
            // Digits are cut, not rounded: 123456789 under FF3 is "123", and 120000000 under FF is
            // "120000".
            const int digits = el.size() == 3 ? el.mid(2).toInt() : qMax(6, FractionDigits(value.Nanosecond()));
            out.Add(Pad(value.Nanosecond(), 9).left(digits));
            break;
        }
        // The hour picks the text, so AM and PM in the format mean the same; the written form
        // supplies just the letter case.
        case TFmtCode::Meridian: AppendCased(out, hour < 12 ? "AM" : "PM", 2, e.Written); break;
        case TFmtCode::MeridianDots: AppendCased(out, hour < 12 ? "A.M." : "P.M.", 4, e.Written); break;
        case TFmtCode::Point: out.Add(u'.'); break;
        case TFmtCode::ZoneHour:
        case TFmtCode::ZoneMinute:
        case TFmtCode::ZoneRegion: {
            const int offset = value.HasZone() && value.Region().isEmpty() ? value.OffsetMinutes() : 0;
            // The sign is taken from the whole offset because the hour part may be zero: -30
            // minutes gives "-00" for the hours and "30" for the minutes.
            const QString hours = QString(QChar(offset < 0 ? u'-' : u'+')) + Pad(std::abs(offset) / 60, 2);
            if (e.Code == TFmtCode::ZoneHour) out.Add(hours);
            else if (e.Code == TFmtCode::ZoneMinute) out.Add(Pad(std::abs(offset) % 60, 2));
            else out.Add(value.Region().isEmpty() ? hours + u':' + Pad(std::abs(offset) % 60, 2) : value.Region());
            break;
        }
        }
    }
    return out.Text();
}

// Moves through the text and the format together. Fields the format or a short text leaves out
// keep their starting values, and most range checks wait until all fields are read. With dateOnly
// the result is a DATE.
db::TCalendarValue ParseOraDate(const QString& text, const QString& format, const db::TCalendarValue& now, bool dateOnly)
{
    // A missing year or month comes from now, but a missing day is the first of the month and a
    // missing time is midnight.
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
    // Skips blanks, takes an optional sign that doesn't count towards maxDigits, then at most
    // maxDigits digits. That limit lets "20240131" be read by YYYYMMDD as 2024, 1 and 31.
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
    // Gives the index of the name and moves past it, or gives -1. Whole names are tried before
    // three-letter ones, so "MARCH" is taken in full even under MON and "CH" isn't left over.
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
            // A blank in the format is already dealt with by the skip above, and also matches
            // where the text has no blank.
            if (e.Literal.trimmed().isEmpty()) continue;
            // One punctuation character in the text can stand for a different one in the format,
            // so "31/01" is read by "DD-MM".
            if (pos < n && !text[pos].isLetterOrNumber()) { ++pos; continue; }
            if (text.mid(pos, e.Literal.size()).compare(e.Literal, Qt::CaseInsensitive) == 0) { pos += e.Literal.size(); continue; }
            if (pos >= n) break;
            Ora("ORA-01861: literal does not match format string");
        }
        if (el == QLatin1String("FM") || el == QLatin1String("FX")) continue;
        if (dateOnly && el.startsWith(QLatin1String("FF"))) Ora("ORA-01821: date format not recognized");
        // A text that ends early is accepted: "2024-03" under "YYYY-MM-DD" gives 1 March 2024.
        if (pos >= n) break;
        if (el == QLatin1String("YYYY") || el == QLatin1String("SYYYY") || el == QLatin1String("RRRR")) {
            const int start = pos;
            year = readInt(4);
            // Two digits under RRRR are put between 1950 and 2049: 49 becomes 2049 and 50 becomes
            // 1950. RR below does the same, while YY takes the century of now, so in 2024 "99" is
            // 2099 under YY and 1999 under RR.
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
            // A Julian day sets year, month and day together, replacing what earlier elements
            // gave.
            const QDate jd = QDate::fromJulianDay(readInt(7));
            year = jd.year(); month = jd.month(); day = jd.day();
        } else if (el == QLatin1String("HH24")) hour = readInt(2);
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12")) {
            hour = readInt(2);
            // Checked at once, because the AM/PM step after the loop reduces the hour modulo 12
            // and would hide a value such as 13.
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
            // Digits are filled up on the right, since they are a fraction: "5" becomes 500000000
            // nanoseconds. At least one digit was read, so eight zeros are enough to reach nine.
            nanosecond = (text.mid(start, pos - start) + QStringLiteral("00000000")).left(9).toInt();
        } else if (el == QLatin1String("AM") || el == QLatin1String("PM") || el == QLatin1String("A.M.") || el == QLatin1String("P.M.")) {
            skipSpaces();
            const QString rest = text.mid(pos).toUpper();
            // The marker is just noted here and applied after the loop, because it may stand
            // before the hour. Either form is accepted, with or without dots, whichever the format
            // names.
            hasAmPm = true;
            if (rest.startsWith(QLatin1String("A.M."))) { pos += 4; pm = false; }
            else if (rest.startsWith(QLatin1String("P.M."))) { pos += 4; pm = true; }
            else if (rest.startsWith(QLatin1String("AM"))) { pos += 2; pm = false; }
            else if (rest.startsWith(QLatin1String("PM"))) { pos += 2; pm = true; }
            else Ora("ORA-01855: AM/A.M. or PM/P.M. required");
        } else if (el == QLatin1String("X")) {
            // The point is optional; a text without it goes on to the next element.
            if (pos < n && text[pos] == u'.') ++pos;
        } else if (el == QLatin1String("TZH")) {
            skipSpaces();
            // The sign is kept apart from the number because "-00:30" has hour 0, which can't
            // carry a minus.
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
    // Trailing blanks are allowed, but anything else the format didn't use up is an error.
    if (pos < n) Ora("ORA-01830: date format picture ends before converting entire input string");
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    if (hasAmPm) hour = hour % 12 + (pm ? 12 : 0);
    QDate d;
    // A day of the year takes precedence over any month and day read: 60 is 29 February in 2024
    // and 1 March in 2023.
    if (dayOfYear > 0) d = QDate(year, 1, 1).addDays(dayOfYear - 1);
    else {
        // The month must be checked first, since the next line asks for the number of days in it.
        // The year matters there too: 29 February passes for 2024 and fails for 2023.
        if (month < 1 || month > 12) Ora("ORA-01843: not a valid month");
        if (day < 1 || day > QDate(year, month, 1).daysInMonth()) Ora("ORA-01847: day of month must be between 1 and last day of month");
        d = QDate(year, month, day);
    }
    if (hour < 0 || hour > 23) Ora("ORA-01850: hour must be between 0 and 23");
    if (minute < 0 || minute > 59) Ora("ORA-01851: minutes must be between 0 and 59");
    if (second < 0 || second > 59) Ora("ORA-01852: seconds must be between 0 and 59");
    // A DATE result returns here, so an offset or region that was read has no effect on it.
    if (dateOnly) return db::TCalendarValue::FromDate(d, hour, minute, second);
    const db::TCalendarValue value = db::TCalendarValue::FromTimestamp(d, hour, minute, second, nanosecond, 9);
    if (hasOffset) {
        // The sum is limited as well as its parts, so 14:00 passes and 14:30 doesn't.
        if (tzHour > 14 || tzMinute > 59 || tzHour * 60 + tzMinute > 14 * 60) Ora("ORA-01874: time zone hour must be between -15 and 15");
        // The sign covers hours and minutes together: "-05:30" is -330 minutes. An offset is used
        // ahead of a region if both were read.
        return value.WithOffset((tzNegative ? -1 : 1) * (tzHour * 60 + tzMinute));
    }
    if (!region.isEmpty()) return value.WithRegion(region);
    return value;
}

// Strips the markers from the format, rounds the value to a whole count of its last decimal place,
// lays the digits out from the right, then adds "$" and the sign. For 1234.5 under "9G999D00" the
// digits are "123450", split into "1234" and "50", and the result is " 1,234.50".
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
    // Done after MI and S are removed; from here on the code deals with just the comma and the
    // point, whichever way the format wrote them.
    f.replace(u'G', u',').replace(u'D', u'.');
    const int dot = f.indexOf(u'.');
    const QString intFmt = dot < 0 ? f : f.left(dot);
    const QString fracFmt = dot < 0 ? QString() : f.mid(dot + 1);
    const int fracDigits = static_cast<int>(std::count_if(fracFmt.begin(), fracFmt.end(), [](QChar c) { return c == u'9' || c == u'0'; }));
    const bool neg = value < 0;
    // The magnitude is rounded, halves away from zero, and the sign is kept in neg for the end.
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, fracDigits));
    // The loop below adds leading zeros until there is one digit more than the fraction needs:
    // 0.05 with two places gives "5", then "005", which splits into "0" and "05".
    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= fracDigits) digits.prepend(u'0');
    QString intDigits = digits.left(digits.size() - fracDigits);
    const QString fracPart = digits.right(fracDigits);
    // A zero integer part counts as no digits, so nines stay blank and a 0 in the format decides
    // whether a zero shows: 0.5 is "0.50" under "FM990.00" but ".50" under "FM999.00".
    if (intDigits == QLatin1String("0")) intDigits.clear();
    const int intPositions = static_cast<int>(std::count_if(intFmt.begin(), intFmt.end(), [](QChar c) { return c == u'9' || c == u'0'; }));
    // A number with too many integer digits shows as "#" signs, one more than the format's length
    // as written: 1234 under "999" gives "####".
    if (intDigits.size() > intPositions)
        return QString(format.size() + 1, u'#');
    // Integer part from the right.
    QString out;
    int di = intDigits.size() - 1;
    // From the first 0 rightwards, positions without a digit show zeros, even where the format has
    // a nine: 12 under "FM0999" gives "0012".
    const int firstZero = intFmt.indexOf(u'0');
    for (int k = intFmt.size() - 1; k >= 0; --k) {
        const QChar c = intFmt[k];
        if (c == u'9' || c == u'0') {
            if (di >= 0) out.prepend(intDigits[di--]);
            else if (c == u'0' || (firstZero >= 0 && k >= firstZero)) out.prepend(u'0');
            else if (!fm) out.prepend(u' ');
        } else if (c == u',') {
            // A comma appears if digits are still to come on its left or zeros are shown there.
            // Otherwise it becomes a blank, or nothing under FM, so 12 under "FM9,999" is "12".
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
            // Format and output are walked back in step, stopping at the first kept digit or at a
            // 0 in the format. 1.5 is "1.5" under "FM990.99" but "1.50" under "FM990.00". The
            // point itself stays, so 1 under "FM990.99" is "1.".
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
        // Inserted before the sign is handled, so a leading sign ends up in front of it: 5 under
        // "FMS$999" gives "+$5".
        out.insert(first, u'$');
    }
    // MI shows a minus after a negative number and a blank after others, which FM drops. S,
    // handled below, writes a plus as well.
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
