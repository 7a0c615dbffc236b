/*
 * Holds free functions that pad, search, escape and convert text, read variants as numbers or
 * dates, tidy string lists and copy records between datasets. The character tests and trimming
 * helpers in the unnamed namespace decide what counts as a letter, digit or blank, and the
 * searches and number routines build on them. JSON goes through TJsonFormatter, which checks and
 * re-indents a text in a single pass. No changing state is kept between calls, but packing lines
 * and unpacking them depend on the same marker constant. Text positions are 1-based, and a failed
 * search gives 0 in PosToLeft but -1 in InStr and FindText.
 */
#include "core/UFunc_Strings.h"

#include <type_traits>

#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QIODevice>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/UFunc_Names.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/rtl/Utf8Scan.h"

namespace UFunc {

namespace {

// Stands for one line break (CR LF) in values that are stored one per line.
const QString kNewLineMarker = QStringLiteral("<kestrin_new_line>");

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool IsAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

// Word characters of FindText's whole-word test.
bool IsFindWordChar(QChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'$' || c == u'_';
}

// Dots and colons belong to the run, so GetVariableAtIg reads ":new.id" as one name.
bool IsVariableChar(QChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'#' || c == u'$' || c == u'.' || c == u':'
        || c == u'_';
}

// Changes A to Z only and keeps the length, so a position FindText finds in the lowered copy is
// also valid in the original. Letters outside ASCII still have to match in case.
QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(char16_t(c.unicode() + 32));
    return r;
}

// Blanks and control characters, as the runtime's Trim understands them.
bool IsTrimChar(QChar c)
{
    return c.unicode() <= u' ';
}

QString TrimLeftCtl(const QString& s)
{
    int i = 0;
    while (i < s.size() && IsTrimChar(s[i])) ++i;
    return s.mid(i);
}

QString TrimRightCtl(const QString& s)
{
    int n = s.size();
    while (n > 0 && IsTrimChar(s[n - 1])) --n;
    return s.left(n);
}

// The leading run of characters of one class after leading blanks.
QString LeadingRun(const QString& text, bool (*inClass)(QChar))
{
    const QString t = TrimLeftCtl(text);
    int n = 0;
    while (n < t.size() && inClass(t[n])) ++n;
    return t.left(n);
}

// Pads but never cuts: 5 gives "05" and 123 stays "123", so hours above 99 simply take more room.
QString Pad2(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Seconds as the fixed-point value with four decimals the duration routines take.
double ToFourDecimals(double sec)
{
    return std::round(sec * 10000.0) / 10000.0;
}

struct TDuration { qint64 H, M, S; };

TDuration SplitSeconds(double sec)
{
    // Rounding to whole seconds comes before the split, so a carry reaches the higher units:
    // 3599.6 becomes 3600 and splits into 1, 0, 0 rather than 59 minutes and 60 seconds.
    const qint64 r = qRound64(sec);
    return {r / 3600, (r % 3600) / 60, r % 60};
}

// The text of a variant as the runtime writes it under the global format settings.
QString VariantText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return rtl::FloatToStr(v.toDouble());
    case QMetaType::QDateTime:
        return rtl::DateTimeToStr(v.toDateTime());
    case QMetaType::QDate:
        return rtl::DateToStr(v.toDate());
    default:
        return v.toString();
    }
}

[[noreturn]] void RaiseNotInteger(const QVariant& v)
{
    throw rtl::EConvertError(QStringLiteral("Could not convert variant value '%1' into type Integer")
                                 .arg(v.toString()));
}

// ---- JSON: a strict reader that writes the text back indented as it reads,
// so that keys keep the order they were written in.

class TJsonFormatter {
public:
    explicit TJsonFormatter(const QString& text) : FText(text) {}

    // Succeeds only when one value fills the whole text apart from blanks. The result is assigned
    // at the very end, so a refused text leaves the caller's string alone. Position and output are
    // not reset, so each run needs a new object.
    bool Run(QString& result)
    {
        SkipBlanks();
        if (!Value(0)) return false;
        SkipBlanks();
        if (FPos != FText.size()) return false;
        result = FOut;
        return true;
    }

private:
    static constexpr int kIndent = 2;
    static constexpr int kMaxDepth = 512;   // deeper texts are refused rather than overflow the stack

    // Held by reference: the text must outlive the formatter.
    const QString& FText;
    int FPos = 0;
    QString FOut;

    bool AtEnd() const { return FPos >= FText.size(); }
    // Past the end this gives the null character, which matches none of the expected marks, so
    // callers can compare without testing for the end first.
    QChar Cur() const { return AtEnd() ? QChar() : FText[FPos]; }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            const char16_t c = FText[FPos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++FPos;
        }
    }

    void NewLine(int level)
    {
        FOut += u'\n';
        FOut += QString(level * kIndent, u' ');
    }

    // Writes the value at the cursor and leaves the cursor just behind it. Callers skip blanks
    // beforehand, because a blank here matches no branch and is refused.
    bool Value(int level)
    {
        // The outermost value has level 0 and each container adds one, so a value at level 512
        // still passes and one at 513 is refused.
        if (level > kMaxDepth || AtEnd()) return false;
        const QChar c = Cur();
        if (c == u'{') return Container(level, u'}', true);
        if (c == u'[') return Container(level, u']', false);
        if (c == u'"') {
            QString s;
            if (!String(s)) return false;
            WriteString(s);
            return true;
        }
        if (c == u'-' || IsAsciiDigit(c)) return Number();
        for (const char* lit : {"true", "false", "null"}) {
            const QLatin1String l(lit);
            // Only the beginning is compared, so "truex" gets through here. The leftover "x" is
            // then refused by Container, which wants a comma or the closing mark, or by Run, which
            // wants the end of the text.
            if (QStringView(FText).mid(FPos).startsWith(l)) {
                FOut += l;
                FPos += l.size();
                return true;
            }
        }
        return false;
    }

    // Handles arrays and objects alike; object only adds the key and colon before each value. For
    // [1,2] it writes "[", then 1 and 2 on lines of their own indented by two blanks, then "]" on
    // its own line at the outer level.
    bool Container(int level, QChar close, bool object)
    {
        FOut += Cur();
        ++FPos;
        SkipBlanks();
        // An empty container is closed at once, so "[ ]" comes out as "[]" with no line break
        // inside.
        if (Cur() == close) {
            FOut += close;
            ++FPos;
            return true;
        }
        for (;;) {
            NewLine(level + 1);
            if (object) {
                QString key;
                if (Cur() != u'"' || !String(key)) return false;
                WriteString(key);
                SkipBlanks();
                if (Cur() != u':') return false;
                ++FPos;
                FOut += QStringLiteral(": ");
                SkipBlanks();
            }
            if (!Value(level + 1)) return false;
            SkipBlanks();
            if (Cur() == u',') {
                FOut += u',';
                ++FPos;
                SkipBlanks();
                // Going round again demands another item, which is how a trailing comma is
                // refused: in "[1,]" the next Value meets "]" and fails.
                continue;
            }
            if (Cur() != close) return false;
            ++FPos;
            NewLine(level);
            FOut += close;
            return true;
        }
    }

    bool Digits()
    {
        const int start = FPos;
        while (!AtEnd() && IsAsciiDigit(Cur())) ++FPos;
        // False when there was no digit at all, which makes Number refuse "-", "1." and "1e".
        return FPos > start;
    }

    // The number is copied as written: its grammar is checked, its digits kept.
    bool Number()
    {
        const int start = FPos;
        if (Cur() == u'-') ++FPos;
        // A leading zero stands alone. For "01" the number ends after the 0, and the caller then
        // refuses the 1 as neither a comma, a closing mark nor the end.
        if (Cur() == u'0') ++FPos;
        else if (!Digits()) return false;
        if (Cur() == u'.') {
            ++FPos;
            if (!Digits()) return false;
        }
        if (Cur() == u'e' || Cur() == u'E') {
            ++FPos;
            if (Cur() == u'+' || Cur() == u'-') ++FPos;
            if (!Digits()) return false;
        }
        FOut += QStringView(FText).mid(start, FPos - start);
        return true;
    }

    bool Hex4(char16_t& value)
    {
        // All four digits must be there, and the cursor moves only after all of them were
        // accepted.
        if (FPos + 4 > FText.size()) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = FText[FPos + i].unicode();
            int digit;
            if (c >= u'0' && c <= u'9') digit = c - u'0';
            else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
            else return false;
            // Each digit shifts the earlier ones by four bits: "00e9" runs through 0, 0, 14 and
            // 233. Four digits cannot exceed 16 bits.
            value = char16_t(value * 16 + digit);
        }
        FPos += 4;
        return true;
    }

    bool String(QString& s)
    {
        ++FPos;   // opening quote
        for (;;) {
            if (AtEnd()) return false;
            const QChar c = FText[FPos++];
            if (c == u'"') return true;
            // A raw control character, a line break included, is refused; JSON allows it only as
            // an escape.
            if (c.unicode() < 0x20) return false;
            if (c != u'\\') {
                s += c;
                continue;
            }
            if (AtEnd()) return false;
            const QChar e = FText[FPos++];
            switch (e.unicode()) {
            case u'"': s += u'"'; break;
            case u'\\': s += u'\\'; break;
            case u'/': s += u'/'; break;
            case u'b': s += u'\b'; break;
            case u'f': s += u'\f'; break;
            case u'n': s += u'\n'; break;
            case u'r': s += u'\r'; break;
            case u't': s += u'\t'; break;
            case u'u': {
                char16_t v = 0;
                if (!Hex4(v)) return false;
                // Each escape adds one UTF-16 unit. Two escapes in a row that form a surrogate
                // pair therefore meet in s, and WriteString writes them as one character.
                s += QChar(v);
                break;
            }
            default:
                return false;
            }
        }
    }

    void WriteString(const QString& s)
    {
        FOut += u'"';
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            const char16_t u = c.unicode();
            // The continue in these cases belongs to the for loop, so a character written as a
            // short escape skips the general handling below.
            switch (u) {
            case u'"': FOut += QStringLiteral("\\\""); continue;
            case u'\\': FOut += QStringLiteral("\\\\"); continue;
            case u'\b': FOut += QStringLiteral("\\b"); continue;
            case u'\f': FOut += QStringLiteral("\\f"); continue;
            case u'\n': FOut += QStringLiteral("\\n"); continue;
            case u'\r': FOut += QStringLiteral("\\r"); continue;
            case u'\t': FOut += QStringLiteral("\\t"); continue;
            default: break;
            }
            // Control characters and unpaired surrogates stay escaped; any other
            // character, ASCII or not, is written as it is.
            bool escape = u < 0x20;
            if (c.isHighSurrogate())
                escape = !(i + 1 < s.size() && s[i + 1].isLowSurrogate());
            else if (c.isLowSurrogate())
                escape = !(i > 0 && s[i - 1].isHighSurrogate());
            if (escape)
                FOut += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
            else
                FOut += c;
        }
        FOut += u'"';
    }
};

} // namespace

// ---- Choice, padding and emptiness

QString iif(bool Cond, const QString& A, const QString& B)
{
    // Unlike the ?: operator, a call to iif evaluates both A and B whatever Cond is, so neither
    // argument may depend on the condition being met.
    return Cond ? A : B;
}

QString iif(bool Cond, const char* A, const char* B)
{
    return QString::fromUtf8(Cond ? A : B);
}

int iif(bool Cond, int A, int B)
{
    return Cond ? A : B;
}

QVariant iif(bool Cond, const QVariant& A, const QVariant& B)
{
    return Cond ? A : B;
}

QString nvl(const QString& S, const QString& Default)
{
    // A null string counts as empty too, so both get the default.
    return S.isEmpty() ? Default : S;
}

QString StrNull(const QString& S)
{
    return S.isEmpty() ? QStringLiteral("Null") : S;
}

bool IsEmptyStr(const QString& S)
{
    return S.isEmpty();
}

QString N_format(const QString& S, int Width, const QString& Fill, bool PadLeft)
{
    // A longer text is returned whole, never cut. Fill is repeated once per missing character, so
    // it must be one character long for the result to be exactly Width wide: "7" with width 3 and
    // "0" on the left gives "007".
    if (S.size() >= Width) return S;
    const QString pad = Fill.repeated(Width - S.size());
    return PadLeft ? pad + S : S + pad;
}

QString N_format_spaces(const QString& S, int Width, bool PadLeft)
{
    return N_format(S, Width, QStringLiteral(" "), PadLeft);
}

QString AnsiInitCapsCase(const QString& S)
{
    if (S.isEmpty()) return S;
    return S.left(1).toUpper() + S.mid(1).toLower();
}

int SymbolEntersCount(const QString& S, QChar Ch)
{
    return int(S.count(Ch));
}

// The smallest positive value, with zero standing for "not given": 0, 5, 0, 3 goes from 0 to 5,
// skips the 0 and ends at 3. All zeros give 0, and a negative A is returned as it is, since no
// positive value is below it.
int Min1(int A, int B, int C, int D)
{
    int r = A;
    for (int v : {B, C, D})
        if (v > 0 && (v < r || r == 0)) r = v;
    return r;
}

// ---- Searching and word scanning

int PosToLeft(const QString& Sub, const QString& S, int Start)
{
    if (Sub.isEmpty()) return 0;
    const int end = std::min<qint64>(Start, S.size());
    // The match must end within the first Start characters, so its own start is limited by the
    // length of Sub. For "ab" in "abcab", Start 5 allows index 3 and gives 4, while Start 4 allows
    // only index 2 and gives 1.
    const int lastStart = end - int(Sub.size());
    // lastIndexOf counts a negative start from the end of the text, so without this test a match
    // behind Start could be returned.
    if (lastStart < 0) return 0;
    return int(S.lastIndexOf(Sub, lastStart)) + 1;
}

int InStr(const QString& Text, const QString& Sub, int Start, int Count)
{
    // r is the 1-based position of the last hit and, read as a 0-based index, the character after
    // that hit's start. The second "b" of "abcabc" from 0: the hit at index 1 makes r 2, the hit
    // at index 4 makes it 5. Overlapping hits count, and a Count of 0 returns Start.
    int r = Start;
    for (int i = 0; i < Count; ++i) {
        if (Sub.isEmpty()) return -1;
        const int from = std::max(r, 0);   // the next search begins one character after r
        const qsizetype hit = Text.indexOf(Sub, from);
        if (hit < 0) return -1;
        r = int(hit) + 1;
    }
    return r;
}

int FindText(const QString& Text, const QString& Sub, bool CaseSensitive, bool WholeWord, int Start)
{
    const int lt = int(Text.size());
    const int ls = int(Sub.size());
    if (ls == 0 || lt < ls || Start > lt - ls + 1) return -1;
    const QString t = CaseSensitive ? Text : AsciiLower(Text);
    const QString s = CaseSensitive ? Sub : AsciiLower(Sub);
    // Equal texts are a whole-word match by themselves. The test above has already limited Start
    // to 1 when the lengths are equal, so 1 cannot lie before it.
    if (t == s) return 1;
    qsizetype i = std::max(Start, 1) - 1;
    // A hit that fails the whole-word test moves the search on by one character. Looking for "id"
    // in "id_x id", the hit at index 0 is followed by "_" and passed over; the one at index 5
    // gives 6.
    while ((i = t.indexOf(s, i)) >= 0) {
        if (!WholeWord
            || ((i == 0 || !IsFindWordChar(t[i - 1])) && (i + ls >= lt || !IsFindWordChar(t[i + ls]))))
            return int(i) + 1;
        ++i;
    }
    return -1;
}

bool ExistWordWithStartText(const QString& Text, const QString& Prefix)
{
    if (Prefix.isEmpty()) return false;
    // Case matters here. A hit inside a longer identifier is passed over and the search goes on
    // behind it, so one occurrence at the start of a word is enough.
    for (qsizetype i = Text.indexOf(Prefix); i >= 0; i = Text.indexOf(Prefix, i + 1))
        if (i == 0 || !IsIdentChar(Text[i - 1])) return true;
    return false;
}

QString GetWordEngAtIg(const QString& Text, int Index)
{
    // At most 500 characters are looked at, and leading blanks use up part of them. An Index below
    // 1 counts as 1.
    return LeadingRun(Text.mid(std::max(Index, 1) - 1, 500), IsAsciiLetter);
}

QString GetVariableAtIg(const QString& Text, int Index)
{
    return LeadingRun(Text.mid(std::max(Index, 1) - 1), IsVariableChar);
}

// ---- Markers, escaping, identifiers

QString CompressStringToOneLine(const QString& S)
{
    QString r = S;
    // The pair must go first; otherwise its CR and LF would each become a marker and one line
    // break would turn into two.
    r.replace(QStringLiteral("\r\n"), kNewLineMarker);
    r.replace(u'\r', kNewLineMarker);
    r.replace(u'\n', kNewLineMarker);
    return r;
}

QString DecompressStringFromOneLine(const QString& S)
{
    // The marker does not tell which break it replaced, so a lone CR or LF comes back as CR LF.
    return QString(S).replace(kNewLineMarker, QStringLiteral("\r\n"));
}

namespace {

// Copied in runs between the bare line feeds; a text without one is the text itself.
template <class S>
S ReplaceLoneLineFeeds(const S& text)
{
    const auto* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    // A negative result means there is nothing to change. Otherwise the loop starts at the
    // reported position, and what lies before it is copied unchanged with the first run.
    if constexpr (std::is_same_v<S, QByteArray>) {
        // Checked 16 bytes a step: UTF-8 of many short lines, all CR LF, is the usual case.
        start = rtl::FindLoneLineBreak(text);
        if (start < 0) return text;
    }
    S r;
    qsizetype from = 0;
    for (qsizetype i = start; i < n; ++i) {
        if constexpr (std::is_same_v<S, QByteArray>) {
            // UTF-8 jumps from line feed to line feed.
            const void* lf = std::memchr(p + i, '\n', size_t(n - i));
            if (!lf) break;
            i = static_cast<const char*>(lf) - p;
        }
        // Only a line feed without a CR before it goes further. In "a\nb\r\nc" the one at index 1
        // gets a CR, and the one at index 4 is left alone.
        if (p[i] != u'\n' || (i > 0 && p[i - 1] == u'\r')) continue;
        if (from == 0) r.reserve(n + n / 16);
        r.append(p + from, i - from);
        if constexpr (std::is_same_v<S, QString>) r += u'\r';
        else r += '\r';
        // The line feed itself is not copied yet; it opens the next run, right behind the CR just
        // added.
        from = i;
    }
    // from alone cannot tell whether anything changed: a text that begins with a line feed leaves
    // it at 0 although r already holds a CR.
    if (from == 0 && r.isEmpty()) return text;
    r.append(p + from, n - from);
    return r;
}

} // namespace

QString ReplaceA_To_DA(const QString& S)
{
    return ReplaceLoneLineFeeds(S);
}

QByteArray ReplaceA_To_DA(const QByteArray& S)
{
    return ReplaceLoneLineFeeds(S);
}

QString GetXMLValidString(const QString& S)
{
    QString r = S;
    // The ampersand must go first, or those of the other entities would be escaped again and "<"
    // would end up as "&amp;lt;".
    r.replace(u'&', QStringLiteral("&amp;"));
    r.replace(u'"', QStringLiteral("&quot;"));
    r.replace(u'\'', QStringLiteral("&apos;"));
    r.replace(u'<', QStringLiteral("&lt;"));
    r.replace(u'>', QStringLiteral("&gt;"));
    return r;
}

// Scans the text instead of parking "&&" under a marker text, so a caption that
// happens to hold the marker comes through unchanged.
QString CheckDblI(const QString& S)
{
    // A doubled "&" becomes one and a single "&" is dropped: "a&b&&c" gives "ab&c".
    QString r;
    r.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i] != u'&') {
            r += S[i];
        } else if (i + 1 < S.size() && S[i + 1] == u'&') {
            r += u'&';
            ++i;
        }
    }
    return r;
}

QString GetNewGUID()
{
    // Id128 gives 32 hexadecimal digits without braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

QString GetNewGUID_OnlySymbol()
{
    return GetNewGUID().remove(u'-');
}

bool FormatJson(const QString& Text, QString& Result)
{
    // Empty text counts as success but leaves Result as the caller passed it; a refused text
    // leaves it untouched as well.
    if (Text.isEmpty()) return true;
    return TJsonFormatter(Text).Run(Result);
}

// ---- Numbers, bytes and durations

int GetOnlyNumbers(const QString& S)
{
    // Digits are gathered from the whole text, whatever stands between them, and a sign is lost:
    // "-a1b2" gives 12.
    QString digits;
    for (QChar c : S)
        if (IsAsciiDigit(c)) digits += c;
    return digits.isEmpty() ? 0 : rtl::StrToInt(digits);
}

// Groups the digits in threes counted from the last one and sets off whatever follows them:
// "1234567KB" first becomes "1234567 KB", then gets blanks at indexes 4 and 1, giving "1 234 567
// KB".
QString AddSpaceToStrNumbers(const QString& S)
{
    int last = int(S.size()) - 1;
    while (last >= 0 && !IsAsciiDigit(S[last])) --last;
    if (last < 0) return S;   // no digit: nothing to group
    QString r = S;
    if (last < r.size() - 1) r.insert(last + 1, u' ');
    // Leftwards from the last digit, a blank before each group of three that
    // has something in front of it; inserting on the left keeps later indexes.
    for (int p = last - 2; p > 0; p -= 3) r.insert(p, u' ');
    return r;
}

QString BytesToStr(qint64 N)
{
    // Zero divides evenly by every unit and would otherwise come out as "0P".
    if (N == 0) return QStringLiteral("0");
    static const struct { int Shift; char Unit; } kUnits[] = {{50, 'P'}, {40, 'T'}, {30, 'G'}, {20, 'M'}, {10, 'K'}};
    for (const auto& u : kUnits) {
        const qint64 size = qint64(1) << u.Shift;
        // Units are tried from the largest down and used only when they divide exactly, so nothing
        // is rounded: 1048576 gives "1M", 2048 gives "2K" and 1536 stays "1536".
        if (N % size == 0) return QString::number(N / size) + QLatin1Char(u.Unit);
    }
    return QString::number(N);
}

QString SecondsToStr(double Sec)
{
    // A negative duration gives an empty text.
    if (Sec < 0) return {};
    const double v = ToFourDecimals(Sec);
    const TDuration d = SplitSeconds(v);
    // The rounded split chooses the form: 3725 gives "01:02:05" and 59.7, rounded to 60, gives
    // "01:00". Only below one minute are the decimals of v shown.
    if (d.H > 0) return Pad2(d.H) + u':' + Pad2(d.M) + u':' + Pad2(d.S);
    if (d.M > 0) return Pad2(d.M) + u':' + Pad2(d.S);
    return rtl::FloatToStr(v) + QStringLiteral(" seconds");
}

QString SecondsToStr2(double Sec)
{
    if (Sec < 0) return {};
    const double v = ToFourDecimals(Sec);
    const TDuration d = SplitSeconds(v);
    if (d.H > 0) return QStringLiteral("%1 h %2 m %3 s").arg(Pad2(d.H), Pad2(d.M), Pad2(d.S));
    if (d.M > 0) return QStringLiteral("%1 m %2 s").arg(Pad2(d.M), Pad2(d.S));
    return rtl::FloatToStr(v) + QStringLiteral(" s");
}

QString GetTimeFromSec(double Sec, int Offset)
{
    // Offset is taken off after rounding. The sign is written separately so that division and
    // remainder work on a positive number: 10 with offset 25 gives "-00:15". Minutes are not
    // carried into hours, so 3725 gives "62:05".
    const qint64 total = qRound64(Sec) - Offset;
    const qint64 a = total < 0 ? -total : total;
    return (total < 0 ? QStringLiteral("-") : QString()) + Pad2(a / 60) + u':' + Pad2(a % 60);
}

QString GetTimeFromMSec(qint64 MSec)
{
    // The last part is hundredths, cut and not rounded: 3723456 gives "01:02:03.45".
    return Pad2(MSec / 3600000) + u':' + Pad2(MSec / 60000 % 60) + u':' + Pad2(MSec / 1000 % 60) + u'.'
        + Pad2(MSec % 1000 / 10);
}

// ---- Values

int VarToInt(const QVariant& V)
{
    if (!V.isValid() || V.isNull()) return 0;
    double d = 0;
    switch (V.typeId()) {
    case QMetaType::Bool:
        return V.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        bool ok = false;
        const qlonglong v = V.toLongLong(&ok);
        if (!ok || v < INT_MIN || v > INT_MAX) RaiseNotInteger(V);
        return int(v);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        d = V.toDouble();
        break;
    case QMetaType::QString: {
        int i = 0;
        // Text is tried as a whole number first and then as a floating-point one, which goes
        // through the rounding below; text that is neither raises the conversion error.
        if (rtl::TryStrToInt(V.toString(), i)) return i;
        if (!rtl::TryStrToFloat(V.toString(), d)) RaiseNotInteger(V);
        break;
    }
    default:
        RaiseNotInteger(V);
    }
    // Halves go to the even neighbour, as the runtime rounds.
    d = std::nearbyint(d);
    // NaN is neither below nor above a bound, so isfinite has to catch it before the cast. The
    // range is tested after rounding, on the value that is really returned.
    if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX) RaiseNotInteger(V);
    return int(d);
}

QVariant VarToVarFloatSelf(const QVariant& V)
{
    if (!V.isValid() || V.isNull()) return {};
    // Returns V itself and not the parsed number, so a numeric text remains a text.
    return IsFloat(V) ? V : QVariant();
}

bool IsFloat(const QVariant& V)
{
    double d = 0;
    return rtl::TryStrToFloat(VariantText(V), d);
}

bool IsDate(const QVariant& V)
{
    QDate d;
    return rtl::TryStrToDate(VariantText(V), d);
}

bool IsDateTime(const QVariant& V)
{
    QDateTime d;
    return rtl::TryStrToDateTime(VariantText(V), d);
}

bool IsCurr(const QString& S)
{
    double d = 0;
    return !S.contains(u',') && rtl::TryStrToFloat(S, d);
}

// ---- String lists and streams

bool StringInArray(const QString& S, const QStringList& Arr)
{
    return Arr.contains(S);
}

bool StringInArrayUpperCase(const QString& S, const QStringList& Arr)
{
    const QString u = S.toUpper();
    return std::any_of(Arr.begin(), Arr.end(), [&](const QString& a) { return a.toUpper() == u; });
}

int StringInArrayPos(const QString& S, const QStringList& Arr)
{
    return int(Arr.indexOf(S));
}

int FindInStringList(const QString& S, const QStringList& List, bool IgnoreQuotes)
{
    // Only the list items go through DeleteKavichki; S is compared as given. The result is the
    // 0-based index of the first match.
    for (int i = 0; i < List.size(); ++i)
        if ((IgnoreQuotes ? DeleteKavichki(List[i]) : List[i]) == S) return i;
    return -1;
}

void RemoveDuplicatesStringList(QStringList& List)
{
    // Sorted without regard to case (ties broken on the folded text), so items
    // that differ only in case end up next to each other.
    auto lessCI = [](const QString& a, const QString& b) {
        const QString fa = a.toCaseFolded();
        const QString fb = b.toCaseFolded();
        const int c = fa.localeAwareCompare(fb);
        return c != 0 ? c < 0 : fa < fb;
    };
    // The list is left sorted, not in its old order. As the sort is stable, the spelling that came
    // first survives: "b", "B", "a" becomes "a", "b".
    std::stable_sort(List.begin(), List.end(), lessCI);
    QStringList r;
    for (const QString& s : List)
        if (r.isEmpty() || r.last().toCaseFolded() != s.toCaseFolded()) r += s;
    List = r;
}

void TrimRightStringList(QStringList& List)
{
    for (QString& s : List) s = TrimRightCtl(s);
}

void GetMinMaxIntValFromStringList(QStringList& List, int& Min, int& Max)
{
    // Min and Max keep the caller's values when the list is empty.
    if (List.isEmpty()) return;
    QList<int> values;
    for (const QString& s : List) values += rtl::StrToInt(s);
    Min = *std::min_element(values.begin(), values.end());
    Max = *std::max_element(values.begin(), values.end());
    // A smallest value of exactly 0 moves everything up by one: "0", "2" becomes "1", "3" with Min
    // 1 and Max 3. With any other minimum the list is not rewritten.
    if (Min != 0) return;
    Min = 1;
    ++Max;
    for (int i = 0; i < List.size(); ++i) List[i] = QString::number(values[i] + 1);
}

QString StreamToString(QIODevice* Stream)
{
    if (!Stream) return {};
    // Reads from the stream's current position, so a stream that was just written must be rewound
    // first.
    return rtl::DecodeText(Stream->readAll());
}

void StreamToClipboard(QIODevice* Stream)
{
    QGuiApplication::clipboard()->setText(StreamToString(Stream));
}

// ---- Memory tables

int MaxLenStrFromDS(db::TDataSet* DataSet, const QString& FieldName)
{
    db::TField* field = DataSet->FieldByName(FieldName);
    int result = 0;
    // Walks the whole dataset and leaves it behind its last record; the caller's position is not
    // restored.
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        result = std::max(result, int(field->AsString().size()));
    return result;
}

void CompareMTAndAdd(db::TDataSet* Source, db::TMemTableEh* Target, const QString& FieldName)
{
    // Sort order and controls come back however the work ends.
    struct TRestore {
        db::TDataSet* Source;
        db::TMemTableEh* Target;
        QString SortOrder;
        ~TRestore()
        {
            // Runs on normal return and on an exception alike. The order was stored when restore
            // was built, before the code below clears it.
            Target->SetSortOrder(SortOrder);
            Target->EnableControls();
            Source->EnableControls();
        }
    } restore{Source, Target, Target->SortOrder()};
    Source->DisableControls();
    Target->DisableControls();
    Target->SetSortOrder(QString());

    db::TField* key = Source->FieldByName(FieldName);
    // Copying by position stops at the shorter field list instead of running off its end.
    const int count = std::min(Source->FieldCount(), Target->FieldCount());
    for (Source->First(); !Source->Eof(); Source->Next()) {
        // The key is compared as an integer, and records already in Target are kept as they are,
        // not updated.
        if (Target->Locate(FieldName, key->AsInteger())) continue;
        Target->Append();
        try {
            // Values are matched by position while the key is found by name, so both datasets need
            // their fields in the same order.
            for (int i = 0; i < count; ++i) Target->Fields()[i]->SetValue(Source->Fields()[i]->Value());
            Target->Post();
        } catch (...) {
            Target->Cancel();   // no half-filled record stays behind
            throw;
        }
    }
    Source->First();
}

} // namespace UFunc
