#include "platform/rtl/DateTimePattern.h"

#include <algorithm>

namespace rtl {

TDateTimePattern::TDateTimePattern(const QString& delphiPattern, TPart part)
    : FQtPattern(DelphiToQtDateFormat(delphiPattern)), FPart(part)
{
    // Reads the Qt pattern as Qt does, for the letters it writes as numbers or names (Qt's
    // own names, asked for once).
    const QString& q = FQtPattern;
    FPlain = true;
    int chars = 0;
    auto literal = [&](QStringView text) {
        FOps.push_back({3, 0, (unsigned short)FLiterals.size(), (unsigned short)text.size()});
        FLiterals += text;
        chars += int(text.size());
    };
    for (qsizetype i = 0; i < q.size() && FPlain;) {
        const QChar c = q[i];
        if (c == u'\'') {
            // A quoted text; an empty one or one with a quote inside is left to Qt.
            const qsizetype end = q.indexOf(u'\'', i + 1);
            if (end <= i + 1 || (end + 1 < q.size() && q[end + 1] == u'\'')) FPlain = false;
            else literal(QStringView(q).mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < q.size() && q[i + n] == c) ++n;
        const char16_t l = c.unicode();
        int field = -1;
        if (part == Date) field = l == u'y' ? 0 : l == u'M' ? 1 : l == u'd' ? 2 : -1;
        else field = l == u'H' ? 0 : l == u'm' ? 1 : l == u's' ? 2 : -1;
        if (field >= 0 && (field == 0 && part == Date ? n == 2 || n == 4 : n <= 2)) {
            FOps.push_back({(unsigned char)field, (unsigned char)n, 0, 0});
            chars += 4;
        } else if (part == Date && field > 0 && n <= 4) {
            // Names of the months (from January) or of the days (from Monday, 1 January 2024).
            FOps.push_back({(unsigned char)field, (unsigned char)n, (unsigned short)FNames.size(), 0});
            const QString token(n, c);
            int longest = 0;
            for (int k = 0; k < (field == 1 ? 12 : 7); ++k) {
                const QString name = (field == 1 ? QDate(2024, k + 1, 1) : QDate(2024, 1, k + 1)).toString(token);
                FNames.push_back({(unsigned short)FLiterals.size(), (unsigned short)name.size()});
                FLiterals += name;
                longest = std::max(longest, int(name.size()));
            }
            chars += longest;
        } else if (c.isLetter()) {
            FPlain = false;   // AM/PM, milliseconds, a zone, the other part's letters
        } else {
            literal(QStringView(q).mid(i, n));
        }
        i += n;
    }
    if (chars > kMaxChars || FLiterals.size() > 0xFFFF) FPlain = false;
}

int TDateTimePattern::Write(int a, int b, int c, char16_t* out) const
{
    if (!FPlain || (FPart == Date && (a < 1 || a > 9999)) || a < 0 || b < 0 || c < 0) return -1;
    const int values[3] = {a, b, c};
    const auto* letters = reinterpret_cast<const char16_t*>(FLiterals.constData());
    char16_t* p = out;
    for (const TOp& op : FOps) {
        if (op.Field == 3) {
            p = std::copy_n(letters + op.Start, op.Size, p);
            continue;
        }
        if (op.Field != 0 && op.Width >= 3) {
            const int k = op.Field == 1 ? b - 1 : QDate(a, b, c).dayOfWeek() - 1;
            if (k < 0 || k >= (op.Field == 1 ? 12 : 7)) return -1;
            const TName& name = FNames[size_t(op.Start + k)];
            p = std::copy_n(letters + name.Start, name.Size, p);
            continue;
        }
        int v = values[op.Field];
        const int width = op.Width;
        if (FPart == Date && op.Field == 0 && width == 2) v %= 100;
        char digits[12];
        int n = 0;
        do digits[n++] = char('0' + v % 10); while ((v /= 10) > 0);
        while (n < width) digits[n++] = '0';
        while (n > 0) *p++ = char16_t(digits[--n]);
    }
    return int(p - out);
}

QString TDateTimePattern::Text(const QDate& value) const
{
    int y = 0, m = 0, d = 0;
    if (FPlain && value.isValid()) {
        value.getDate(&y, &m, &d);
        char16_t text[kMaxChars];
        if (const int n = Write(y, m, d, text); n >= 0) return QString(reinterpret_cast<const QChar*>(text), n);
    }
    return value.toString(FQtPattern);
}

QString TDateTimePattern::Text(const QTime& value) const
{
    if (FPlain && value.isValid()) {
        char16_t text[kMaxChars];
        if (const int n = Write(value.hour(), value.minute(), value.second(), text); n >= 0)
            return QString(reinterpret_cast<const QChar*>(text), n);
    }
    return value.toString(FQtPattern);
}

const TDateTimePattern& CachedDateTimePattern(const QString& delphiPattern, TDateTimePattern::TPart part)
{
    struct TCache {
        QString Source;
        TDateTimePattern Pattern;
        bool Made = false;
    };
    thread_local TCache cache[2];
    TCache& c = cache[part];
    if (!c.Made || c.Source != delphiPattern) {
        c.Pattern = TDateTimePattern(delphiPattern, part);
        c.Source = delphiPattern;
        c.Made = true;
    }
    return c.Pattern;
}

QString TimeToStr(const QTime& value, const TFormatSettings& fs)
{
    return CachedDateTimePattern(fs.LongTimeFormat, TDateTimePattern::Time).Text(value);
}


} // namespace rtl
