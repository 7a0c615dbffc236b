/*
 * Implements the exception classes, the format settings and the conversions between values and
 * texts. The settings hold Delphi-style patterns: QtToDelphi makes them from the system locale,
 * and DelphiToQtDateFormat turns them back when a date or time is read. The Try functions set
 * their result only on success, and StrToInt and StrToInt64 raise where these return false.
 * FloatToStr lays out most short numbers through FloatChars and leaves the rest to Qt.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/DateTimePattern.h"
#include "platform/rtl/FloatText.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <QLocale>
#include <QRegularExpression>

namespace rtl {

// FMessage is declared before FUtf8 and so initialised first; the UTF-8 copy is made from it, not
// from the parameter, which is moved from by then.
Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    // Both forms change together. A pointer taken from what() before this call must not be used
    // after it.
    FMessage = message;
    FUtf8 = message.toUtf8();
}

int EOraError::ParseCode(const QString& message)
{
    static const QRegularExpression re(QStringLiteral("ORA-(\\d+)"));
    const auto m = re.match(message);
    // Leading zeros fall away: ORA-01017 gives 1017. A number too large for an int gives 0 as
    // well.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

EOraError::EOraError(const QString& message) : Exception(message), FCode(ParseCode(message)) {}

EOraError::EOraError(int code, const QString& message) : Exception(message), FCode(code) {}

void Abort()
{
    throw EAbort();
}

namespace {

// Qt pattern of the system locale -> Delphi pattern, the inverse of DelphiToQtDateFormat
// for the letters a locale uses.
QString QtToDelphi(const QString& qt)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == u'\'') { quoted = !quoted; out += c; continue; }
        if (quoted) { out += c; continue; }
        // Month and minutes trade letters: dd.MM.yyyy HH:mm becomes dd.mm.yyyy hh:nn. The 24-hour
        // H loses its case, so from here on only an ampm marker tells a 12-hour pattern.
        if (c == u'M') out += u'm';
        else if (c == u'm') out += u'n';
        else if (c == u'H') out += u'h';
        else if (c == u'A' || c == u'a' || c == u'P' || c == u'p') {
            // Qt may write the marker with two letters (AP); the second finds the marker already
            // there and adds nothing.
            if (!out.endsWith(QStringLiteral("ampm"))) out += QStringLiteral("ampm");
        } else if (c == u't') { /* time zone: not in Delphi patterns */ }
        else out += c;
    }
    // Trimming removes the blank that a dropped time zone letter leaves at the end.
    return out.trimmed();
}

} // namespace

TFormatSettings TFormatSettings::FromSystem()
{
    const QLocale loc = QLocale::system();
    TFormatSettings fs;
    fs.DecimalSeparator = loc.decimalPoint().isEmpty() ? QChar(u'.') : loc.decimalPoint().at(0);
    fs.ThousandSeparator = loc.groupSeparator().isEmpty() ? QChar(u',') : loc.groupSeparator().at(0);
    fs.ShortDateFormat = QtToDelphi(loc.dateFormat(QLocale::ShortFormat));
    // Years always with four digits, as the regional short form often has two.
    static const QRegularExpression yy(QStringLiteral("(?<!y)yy(?!y)"));
    // The lookarounds match a run of exactly two, so yyyy is left alone.
    fs.ShortDateFormat.replace(yy, QStringLiteral("yyyy"));
    fs.LongTimeFormat = QtToDelphi(loc.timeFormat(QLocale::LongFormat));
    fs.ShortTimeFormat = QtToDelphi(loc.timeFormat(QLocale::ShortFormat));
    // A long form without seconds is replaced as a whole, including its am/pm marker.
    if (!fs.LongTimeFormat.contains(u's')) fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.LongTimeFormat.remove(QRegularExpression(QStringLiteral("\\s*[A-Z]{3,}$")));  // zone names
    fs.DateSeparator = u'/';
    // The first character that is no letter is taken: dd.mm.yyyy gives the full stop.
    for (QChar c : fs.ShortDateFormat)
        if (!c.isLetter()) { fs.DateSeparator = c; break; }
    fs.TimeSeparator = u':';
    return fs;
}

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings fs;
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u':';
    fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    return fs;
}

TFormatSettings& FormatSettings()
{
    // The system is asked once, at the first call. Callers get a reference, so a change made
    // through it reaches every later call that uses the default argument.
    static TFormatSettings settings = TFormatSettings::FromSystem();
    return settings;
}

QString DelphiToQtDateFormat(const QString& p)
{
    // Delphi has one hour letter for both clocks, and the marker may follow the hours, so it is
    // looked for before the pass: hh:nn gives HH:mm, hh:nn ampm gives hh:mm AP.
    const bool ampm = p.contains(QStringLiteral("ampm"), Qt::CaseInsensitive)
        || p.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == u'\'' || c == u'"') {
            const int end = p.indexOf(c, i + 1);
            // An unclosed literal runs to the end of the pattern, as mid() takes a length of -1
            // for the rest.
            const QString lit = p.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += u'\'' + QString(lit).replace(u'\'', QStringLiteral("''")) + u'\'';
            i = end < 0 ? p.size() : end + 1;
            continue;
        }
        // Both markers are tested before the letter runs, which would read their m as months or
        // minutes.
        if (p.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0) { out += QStringLiteral("AP"); i += 4; continue; }
        if (p.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) { out += QStringLiteral("AP"); i += 5; continue; }
        int n = 1;
        while (i + n < p.size() && p[i + n].toLower() == c.toLower()) ++n;
        const QChar l = c.toLower();
        // Runs are cut to lengths Qt knows. An m counts as minutes while lastWasHour is set;
        // separators do not clear it, so hh:mm gives HH:mm but dd/mm gives dd/MM. Letters without
        // a meaning here are quoted, so that Qt does not interpret them.
        if (l == u'y') { out += QString(n <= 2 ? 2 : 4, u'y'); lastWasHour = false; }
        else if (l == u'm') { out += lastWasHour ? QString(qMin(n, 2), u'm') : QString(qMin(n, 4), u'M'); lastWasHour = false; }
        else if (l == u'n') { out += QString(qMin(n, 2), u'm'); lastWasHour = false; }
        else if (l == u'd') { out += QString(qMin(n, 4), u'd'); lastWasHour = false; }
        else if (l == u'h') { out += QString(qMin(n, 2), ampm ? u'h' : u'H'); lastWasHour = true; }
        else if (l == u's') { out += QString(qMin(n, 2), u's'); }
        else if (l == u'z') { out += QString(n >= 3 ? 3 : 1, u'z'); }
        else if (c.isLetter()) { out += u'\'' + p.mid(i, n) + u'\''; }
        else out += p.mid(i, n);
        i += n;
    }
    return out;
}

QString DateToStr(const QDate& value, const TFormatSettings& fs)
{
    return CachedDateTimePattern(fs.ShortDateFormat, TDateTimePattern::Date).Text(value);
}

QString DateTimeToStr(const QDateTime& value, const TFormatSettings& fs)
{
    QString s = DateToStr(value.date(), fs);
    // Midnight is left out; TryStrToDateTime reads a date alone as midnight again.
    if (value.time() != QTime(0, 0)) s += u' ' + TimeToStr(value.time(), fs);
    return s;
}

// Writes the number without a terminating zero and returns its length. The caller provides
// kFloatChars bytes. A result of -1 sends FloatToStr to Qt's conversion; out may hold a minus sign
// by then and must be ignored.
int FloatChars(double value, char decimalSeparator, char* out)
{
    if (!std::isfinite(value) || std::fpclassify(value) == FP_SUBNORMAL || (value == 0 && std::signbit(value))) return -1;
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    // The shortest text that reads back as the value: when it has at most 15 digits, FloatToStr's
    // 15 significant digits are these without any rounding (the two conversions round ties
    // apart), laid out here as it lays them out.
    char shortest[kFloatChars];
    const auto s = std::to_chars(shortest, shortest + kFloatChars, value, std::chars_format::scientific);
    if (s.ec != std::errc()) return -1;
    const char* p = shortest;
    char* o = out;
    if (*p == '-') *o++ = *p++;
    char digits[24];
    int n = 0;
    // Collects the digits without the point: 1234.5 arrives as 1.2345e+03 and gives 12345 with n =
    // 5.
    for (; p < s.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    if (n > 15 || p == s.ptr) return -1;
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so the plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), s.ptr, exponent);
    // The same limits as the 'g' format with 15 digits: 0.0001 stays plain, 0.00001 becomes 1E-05,
    // and 1e15 becomes 1E+15.
    if (exponent < -4 || exponent >= 15) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = decimalSeparator;
            std::memcpy(o, digits + 1, size_t(n - 1));
            o += n - 1;
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        if (e >= 100) *o++ = char('0' + e / 100);
        *o++ = char('0' + e / 10 % 10);
        *o++ = char('0' + e % 10);
    } else if (exponent >= 0) {
        // For 1234.5 the exponent 3 gives four whole digits, then the separator and 5. For 1200
        // the digits are only 12, and zeros fill the other two places.
        const int whole = exponent + 1;
        for (int i = 0; i < whole; ++i) *o++ = i < n ? digits[i] : '0';
        if (n > whole) {
            *o++ = decimalSeparator;
            std::memcpy(o, digits + whole, size_t(n - whole));
            o += n - whole;
        }
    } else {
        *o++ = '0';
        *o++ = decimalSeparator;
        // 0.0012 has exponent -3: two zeros follow the separator, then 12.
        for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
        std::memcpy(o, digits, size_t(n));
        o += n;
    }
    return int(o - out);
}

QString FloatToStr(double value, const TFormatSettings& fs)
{
    // Only an ASCII separator fits the single char that FloatChars takes; others are put in by the
    // replacement below.
    if (fs.DecimalSeparator.unicode() < 0x80) {
        char text[kFloatChars];
        const int n = FloatChars(value, char(fs.DecimalSeparator.unicode()), text);
        if (n >= 0) return QString::fromLatin1(text, n);
    }
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        // Exponent form as the runtime writes it: 1.5E+20
        s = s.toUpper();
    }
    if (fs.DecimalSeparator != u'.') s.replace(u'.', fs.DecimalSeparator);
    return s;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (fs.DecimalSeparator != u'.') {
        // A point is refused before the separator is replaced, since afterwards it would pass for
        // the decimal sign. With a comma set, 1,5 is read and 1.5 is not.
        if (t.contains(u'.')) return false;
        t.replace(fs.DecimalSeparator, u'.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) value = v;
    return ok;
}

bool TryStrToInt(const QString& text, int& value)
{
    bool ok = false;
    const QString t = text.trimmed();
    // A leading $ marks hexadecimal: $1F gives 31. The value must fit a signed int, so $FFFFFFFF
    // is refused.
    int v = t.startsWith(u'$') ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

bool TryStrToInt64(const QString& text, qint64& value)
{
    bool ok = false;
    const QString t = text.trimmed();
    qint64 v = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    if (ok) value = v;
    return ok;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

qint64 StrToInt64(const QString& text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

bool TryStrToDate(const QString& text, QDate& value, const TFormatSettings& fs)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, DelphiToQtDateFormat(fs.ShortDateFormat));
    if (!d.isValid()) return false;
    value = d;
    return true;
}

bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& fs)
{
    // Date and time are read apart and joined as a calendar reading (UTC spec): reading them
    // as local time would move or refuse a time in a daylight-saving gap.
    const QString t = text.trimmed();
    const QString df = DelphiToQtDateFormat(fs.ShortDateFormat);
    // The long form comes first; a time without seconds, such as 10:30 under hh:nn:ss, gets its
    // chance with the short form.
    for (const QString& tf : {fs.LongTimeFormat, fs.ShortTimeFormat}) {
        const QString qtf = DelphiToQtDateFormat(tf);
        // The date pattern may hold blanks itself, so each space is tried as the border: under d.
        // m. yyyy, the text 1. 2. 2024 10:30 splits at the third.
        for (int i = int(t.indexOf(u' ')); i >= 0; i = int(t.indexOf(u' ', i + 1))) {
            const QDate d = QDate::fromString(t.left(i), df);
            if (!d.isValid()) continue;
            const QTime tm = QTime::fromString(t.mid(i + 1).trimmed(), qtf);
            if (tm.isValid()) { value = QDateTime(d, tm, Qt::UTC); return true; }
        }
    }
    QDate d;
    // No border fitted, so the whole text must be a date; a good date followed by an unreadable
    // time is refused.
    if (TryStrToDate(t, d, fs)) { value = QDateTime(d, QTime(0, 0), Qt::UTC); return true; }
    return false;
}

// The two-argument arg() fills both places in one pass, so a %2 inside the file name is not
// replaced.
EDamagedFileError::EDamagedFileError(const QString& fileName, const QString& reason)
    : Exception(QStringLiteral("The file \"%1\" is damaged: %2.").arg(fileName, reason)),
      FFileName(fileName), FReason(reason)
{
}

QString CaseInsensitiveKey(const QString& text)
{
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        // A pair is joined before folding, because letters beyond U+FFFF have case too. A lone
        // surrogate goes on as a code point of its own.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Simple folding maps one code point to one, so ß does not become ss.
        u = QChar::toCaseFolded(u);
        if (QChar::requiresSurrogates(u)) {
            key += QChar(QChar::highSurrogate(u));
            key += QChar(QChar::lowSurrogate(u));
        } else {
            key += QChar(char16_t(u));
        }
    }
    return key;
}

} // namespace rtl
