#include "platform/dac/OraScriptParser.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/TextEncoding.h"

namespace dac {

using namespace Qt::StringLiterals;

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v';
}

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// ASCII characters that can neither end a statement nor open a comment or a
// quoted text (what most of a script is): the scan takes runs of them, blanks
// included, at once (Run: the characters a run goes on over). The "q" or "n"
// that opens a quoted text is told at its quote, by the letters before it.
struct TPlainTable {
    bool Plain[128] = {};
    bool Ident[128] = {};
    bool Run[128] = {};
    constexpr TPlainTable()
    {
        for (int c = 0x21; c < 0x7f; ++c) Plain[c] = true;
        for (char c : {'-', '/', ';', '\'', '"'}) Plain[int(c)] = false;
        for (int c = '0'; c <= '9'; ++c) Ident[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) Ident[c] = Ident[c - 32] = true;
        for (char c : {'_', '$', '#'}) Ident[int(c)] = true;
        for (int c = 0; c < 128; ++c) Run[c] = Plain[c] || c == ' ' || c == '\t';
    }
};
constexpr TPlainTable kChars;

// The scans below look at 8 characters at a time where the machine has SSE2
// (every x86-64), one at a time for the rest of the text and elsewhere: most
// of a script is passed over by them.
#if defined(__SSE2__)
__m128i Load8(const QChar* d)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
}

__m128i Equal8(__m128i v, char16_t c)
{
    return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(c)));
}

// The offset of the first character a 16-bit mask of _mm_movemask_epi8 marks.
int FirstMarked(unsigned mask)
{
    return std::countr_zero(mask) >> 1;
}
#endif

// The first c in [from, to), or to.
int NextChar(const QChar* d, int from, int to, char16_t c)
{
    int j = from;
#if defined(__SSE2__)
    for (; j + 8 <= to; j += 8)
        if (const unsigned m = unsigned(_mm_movemask_epi8(Equal8(Load8(d + j), c))))
            return j + FirstMarked(m);
#endif
    while (j < to && d[j] != c)
        ++j;
    return j;
}

// The first CR or LF in [from, to), or to.
int NextLineBreak(const QChar* d, int from, int to)
{
    int j = from;
#if defined(__SSE2__)
    for (; j + 8 <= to; j += 8) {
        const __m128i v = Load8(d + j);
        if (const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(Equal8(v, u'\n'), Equal8(v, u'\r')))))
            return j + FirstMarked(m);
    }
#endif
    while (j < to && d[j] != u'\n' && d[j] != u'\r')
        ++j;
    return j;
}

// The first character in [from, n) that a plain run stops at (kChars.Run), or n.
int PlainRunEnd(const QChar* d, int from, int n)
{
    int j = from;
#if defined(__SSE2__)
    // Unsigned order through the signed compares: every character moved by 0x8000.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i afterControls = _mm_set1_epi16(static_cast<short>(0x1f ^ 0x8000));
    const __m128i beforeDelete = _mm_set1_epi16(static_cast<short>(0x7f ^ 0x8000));
    for (; j + 8 <= n; j += 8) {
        const __m128i v = Load8(d + j);
        const __m128i f = _mm_xor_si128(v, flip);
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(f, afterControls), _mm_cmplt_epi16(f, beforeDelete));
        const __m128i go = _mm_or_si128(printable, Equal8(v, u'\t'));
        const __m128i special = _mm_or_si128(_mm_or_si128(Equal8(v, u'-'), Equal8(v, u'/')),
                                             _mm_or_si128(_mm_or_si128(Equal8(v, u';'), Equal8(v, u'\'')), Equal8(v, u'"')));
        if (const unsigned stop = (unsigned(_mm_movemask_epi8(go)) ^ 0xffffu) | unsigned(_mm_movemask_epi8(special)))
            return j + FirstMarked(stop);
    }
#endif
    while (j < n && d[j].unicode() < 128 && kChars.Run[d[j].unicode()])
        ++j;
    return j;
}

bool IsIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? kChars.Ident[u] : c.isLetterOrNumber();
}

// The line breaks in [from, to) of a text of n characters: CR LF, LF and CR
// each end a line (a CR LF counts at its LF, so counts of adjacent ranges add).
int LineBreaks(const QChar* d, int n, int from, int to)
{
    int count = 0;
    for (int k = NextLineBreak(d, from, to); k < to; k = NextLineBreak(d, k + 1, to))
        if (d[k] == u'\n' || k + 1 >= n || d[k + 1] != u'\n')
            ++count;
    return count;
}

// The text [pos, pos + len) of a script as a slice of the script's own buffer:
// no copy and no allocation per statement. A slice keeps that buffer alive and
// is copied the first time it is changed while the buffer is shared, as any
// shared QString is. A script without a buffer of its own (raw data) is copied.
QString Slice(const QString& s, int pos, int len)
{
    QString::DataPointer slice = s.data_ptr();   // one more reference to the buffer
    if (!slice.d || len <= 0)
        return s.mid(pos, len);
    slice.ptr += pos;
    slice.size = len;
    return QString(std::move(slice));
}

// When the line beginning at pos holds only "/" (blanks around it allowed),
// returns the offset of its line break (or the text end); otherwise -1.
int SlashLineEnd(const QString& s, int pos)
{
    const int n = s.size();
    int j = pos;
    while (j < n && IsBlank(s[j]))
        ++j;
    if (j >= n || s[j] != u'/')
        return -1;
    ++j;
    while (j < n && IsBlank(s[j]))
        ++j;
    if (j < n && !IsLineBreak(s[j]))
        return -1;
    return j;
}

// The first words of a statement, skipping blanks and comments; stops at the
// first character that is neither. Views into the text: nothing is copied.
QVarLengthArray<QStringView, 8> LeadingWords(QStringView s, qsizetype maxWords)
{
    QVarLengthArray<QStringView, 8> words;
    const QString text = QString::fromRawData(s.data(), s.size());   // CommentEnd reads a QString
    const int n = int(s.size());
    int i = 0;
    while (i < n && words.size() < maxWords) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (const int end = c == u'-' || c == u'/' ? TOraScriptParser::CommentEnd(text, i) : -1; end >= 0) {
            i = end;
        } else if (IsIdentChar(c)) {
            const int start = i;
            while (i < n && IsIdentChar(s[i]))
                ++i;
            words.append(s.mid(start, i - start));
        } else {
            break;
        }
    }
    return words;
}

// True when a word is a keyword (ASCII letters), in any letter case.
bool IsKeyword(QStringView word, QLatin1StringView keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k)
        if ((word[k].unicode() | 0x20) != (keyword[k].unicode() | 0x20))
            return false;
    return true;
}

// SQL*Plus command words with the shortest abbreviation SQL*Plus takes, and
// whether the word also ends a plain SQL statement that is still open (only
// words that cannot go on a SQL statement's line: the others, such as SET,
// START, DEFINE, CONNECT, COLUMN, DESC, EXECUTE or LIST, are words of SQL too).
struct TCommandWord {
    const char* Name;
    int MinLength;
    bool MidStatement = false;
};
constexpr TCommandWord kCommands[] = {
    {"ACCEPT", 3, true},     {"APPEND", 1, false},    {"ARCHIVE", 7, false},   {"ATTRIBUTE", 9, false},
    {"BREAK", 3, false},     {"BTITLE", 3, true},     {"CHANGE", 1, false},    {"CLEAR", 2, false},
    {"COLUMN", 3, false},    {"COMPUTE", 4, false},   {"CONNECT", 4, false},   {"COPY", 4, false},
    {"DEFINE", 3, false},    {"DEL", 3, false},       {"DESCRIBE", 4, false},  {"DISCONNECT", 4, false},
    {"EDIT", 2, false},      {"EXECUTE", 4, false},   {"EXIT", 4, false},      {"GET", 3, false},
    {"HELP", 4, false},      {"HISTORY", 4, false},   {"HOST", 2, false},      {"INPUT", 1, false},
    {"LIST", 1, false},      {"PASSWORD", 5, false},  {"PAUSE", 3, false},     {"PRINT", 3, false},
    {"PROMPT", 3, true},     {"QUIT", 4, false},      {"RECOVER", 7, false},   {"REMARK", 3, true},
    {"REPFOOTER", 4, true},  {"REPHEADER", 4, true},  {"RUN", 1, false},       {"SAVE", 3, false},
    {"SET", 3, true},        {"SHOW", 3, false},      {"SHUTDOWN", 8, false},  {"SPOOL", 3, true},
    {"START", 3, false},     {"STARTUP", 7, false},   {"STORE", 5, false},     {"TIMING", 4, false},
    {"TTITLE", 3, true},     {"UNDEFINE", 5, true},   {"VARIABLE", 3, false},  {"WHENEVER", 8, true},
};

// The system variables of SET: in an open statement, "SET" begins a command
// line only before one of them (and then no "=": "SET echo = 1" is SQL).
constexpr TCommandWord kSetVariables[] = {
    {"APPINFO", 4},        {"ARRAYSIZE", 5},      {"AUTOCOMMIT", 4},     {"AUTOPRINT", 5},
    {"AUTORECOVERY", 12},  {"AUTOTRACE", 5},      {"BLOCKTERMINATOR", 3}, {"CMDSEP", 4},
    {"COLINVISIBLE", 7},   {"COLSEP", 6},         {"CONCAT", 3},         {"COPYCOMMIT", 5},
    {"COPYTYPECHECK", 13}, {"DEFINE", 3},         {"DESCRIBE", 8},       {"ECHO", 4},
    {"EDITFILE", 5},       {"EMBEDDED", 3},       {"ERRORDETAILS", 12},  {"ERRORLOGGING", 6},
    {"ESCAPE", 3},         {"ESCCHAR", 7},        {"EXITCOMMIT", 5},     {"FEEDBACK", 4},
    {"FLAGGER", 7},        {"FLUSH", 3},          {"HEADING", 3},        {"HEADSEP", 5},
    {"HISTORY", 4},        {"INSTANCE", 8},       {"LINESIZE", 3},       {"LOBOFFSET", 5},
    {"LOBPREFETCH", 11},   {"LOGSOURCE", 9},      {"LONG", 4},           {"LONGCHUNKSIZE", 5},
    {"MARKUP", 4},         {"NEWPAGE", 4},        {"NULL", 4},           {"NUMFORMAT", 4},
    {"NUMWIDTH", 3},       {"PAGESIZE", 5},       {"PAUSE", 3},          {"RECSEP", 6},
    {"RECSEPCHAR", 10},    {"ROWLIMIT", 8},       {"ROWPREFETCH", 11},   {"SECUREDCOL", 10},
    {"SERVEROUTPUT", 9},   {"SHIFTINOUT", 5},     {"SHOWMODE", 4},       {"SQLBLANKLINES", 5},
    {"SQLCASE", 4},        {"SQLCONTINUE", 5},    {"SQLNUMBER", 4},      {"SQLPLUSCOMPATIBILITY", 13},
    {"SQLPREFIX", 6},      {"SQLPROMPT", 4},      {"SQLTERMINATOR", 4},  {"STATEMENTCACHE", 10},
    {"SUFFIX", 3},         {"TAB", 3},            {"TERMOUT", 4},        {"TIME", 2},
    {"TIMING", 4},         {"TRIMOUT", 4},        {"TRIMSPOOL", 5},      {"UNDERLINE", 3},
    {"VERIFY", 3},         {"WRAP", 3},
};

// A table of words sorted by name, indexed by first letter: a lookup reads the
// few words of its letter only (it runs for nearly every statement).
template <size_t N>
struct TWordTable {
    const TCommandWord (&Words)[N];
    unsigned char First[27] = {};   // the words of letter k: [First[k], First[k + 1])
    constexpr explicit TWordTable(const TCommandWord (&words)[N]) : Words(words)
    {
        size_t at = 0;
        for (int k = 0; k < 26; ++k) {
            First[k] = static_cast<unsigned char>(at);
            while (at < N && (words[at].Name[0] | 0x20) - 'a' == k)
                ++at;
        }
        First[26] = static_cast<unsigned char>(at);
    }
    // The entry a word names (in full or abbreviated, any letter case), or null.
    const TCommandWord* Find(QStringView word) const
    {
        const int letter = (word[0].unicode() | 0x20) - 'a';
        if (letter < 0 || letter >= 26)
            return nullptr;
        for (int e = First[letter]; e < First[letter + 1]; ++e) {
            const TCommandWord& w = Words[e];
            if (word.size() < w.MinLength)
                continue;
            qsizetype k = 1;
            while (k < word.size() && w.Name[k] && (word[k].unicode() | 0x20) == (char16_t(w.Name[k]) | 0x20))
                ++k;
            if (k == word.size())
                return &w;
        }
        return nullptr;
    }
};
constexpr TWordTable kCommandTable(kCommands);
constexpr TWordTable kSetVariableTable(kSetVariables);

// The ASCII letters a command word begins with, and "@"; and the first three
// letters of every command, so that nearly every statement's first word is
// told from a command without looking it up.
struct TCommandStarts {
    bool Any[128] = {};
    bool Mid[128] = {};
    std::uint32_t Trigrams[26 * 26 * 26 / 32 + 1] = {};
    constexpr TCommandStarts()
    {
        for (const TCommandWord& w : kCommands) {
            const int u = w.Name[0], l = u | 0x20;
            Any[u] = Any[l] = true;
            if (w.MidStatement)
                Mid[u] = Mid[l] = true;
            const int t = Trigram(w.Name[0], w.Name[1], w.Name[2]);
            Trigrams[t / 32] |= 1u << (t % 32);
        }
        Any[int('@')] = Mid[int('@')] = true;
    }
    static constexpr int Trigram(char16_t a, char16_t b, char16_t c)
    {
        return (((a | 0x20) - 'a') * 26 + ((b | 0x20) - 'a')) * 26 + ((c | 0x20) - 'a');
    }
    static constexpr bool IsLetter(char16_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
    // False when the text at pos (n characters in all) begins with three
    // letters that begin no command; true when it may be one.
    bool MayBegin(const QChar* d, int pos, int n) const
    {
        if (pos + 2 >= n)
            return true;
        const char16_t a = d[pos].unicode(), b = d[pos + 1].unicode(), c = d[pos + 2].unicode();
        if (!IsLetter(a) || !IsLetter(b) || !IsLetter(c))
            return true;
        const int t = Trigram(a, b, c);
        return Trigrams[t / 32] >> (t % 32) & 1u;
    }
};
constexpr TCommandStarts kCommandStarts;

// The identifier word at pos and the offset just past it.
QStringView WordAt(const QString& s, int pos, int* end)
{
    const int n = s.size();
    int j = pos;
    while (j < n && IsIdentChar(s[j]))
        ++j;
    *end = j;
    return QStringView(s).mid(pos, j - pos);
}

int SkipBlanks(const QString& s, int j)
{
    while (j < s.size() && IsBlank(s[j]))
        ++j;
    return j;
}

// When a SQL*Plus command begins at pos, returns the offset of its line's end;
// otherwise -1. A command is its word (a blank, ";", a line break or the text
// end after it) or "@" / "@@" with what follows. SET TRANSACTION, SET ROLE and
// SET CONSTRAINT[S] are SQL. In an open statement (midStatement) only the
// words that cannot go on SQL count.
int SqlPlusLineEnd(const QString& s, int pos, bool midStatement)
{
    const int n = s.size();
    auto lineEnd = [&](int j) { return NextLineBreak(s.constData(), j, n); };
    if (s[pos] == u'@')
        return lineEnd(pos + 1);
    int j = 0;
    const QStringView word = WordAt(s, pos, &j);
    if (word.isEmpty() || (j < n && !s[j].isSpace() && s[j] != u';'))
        return -1;
    const TCommandWord* command = kCommandTable.Find(word);
    if (!command || (midStatement && !command->MidStatement))
        return -1;
    if (IsKeyword(word, "ARCHIVE"_L1)) {
        int after = 0;
        if (!IsKeyword(WordAt(s, SkipBlanks(s, j), &after), "LOG"_L1))
            return -1;
    } else if (IsKeyword(word, "SET"_L1)) {
        int after = 0;
        const QStringView next = WordAt(s, SkipBlanks(s, j), &after);
        if (next.isEmpty()) {
            if (midStatement)
                return -1;
        } else if (midStatement) {
            if (!kSetVariableTable.Find(next))
                return -1;
            const int k = SkipBlanks(s, after);
            if (k < n && s[k] == u'=')
                return -1;
        } else {
            for (const char* sql : {"TRANSACTION", "ROLE", "CONSTRAINT", "CONSTRAINTS"})
                if (IsKeyword(next, QLatin1StringView(sql)))
                    return -1;
        }
    }
    return lineEnd(j);
}

bool IsPLSQLStart(QStringView statement)
{
    auto w = LeadingWords(statement, 1);   // most statements are told by their first word
    auto at = [&](qsizetype k, QLatin1StringView word) { return k < w.size() && IsKeyword(w[k], word); };
    if (at(0, "DECLARE"_L1) || at(0, "BEGIN"_L1))
        return true;
    if (!at(0, "CREATE"_L1))
        return false;
    w = LeadingWords(statement, 8);
    qsizetype i = 1;
    if (at(i, "OR"_L1) && at(i + 1, "REPLACE"_L1))
        i += 2;
    if (at(i, "EDITIONABLE"_L1) || at(i, "NONEDITIONABLE"_L1))
        ++i;
    if (at(i, "AND"_L1) && (at(i + 1, "RESOLVE"_L1) || at(i + 1, "COMPILE"_L1)))
        i += 2;
    if (at(i, "NOFORCE"_L1))
        ++i;
    for (const char* kind : {"FUNCTION", "PROCEDURE", "PACKAGE", "TRIGGER", "TYPE", "LIBRARY", "JAVA"})
        if (at(i, QLatin1StringView(kind)))
            return true;
    return false;
}

// The statement list of a big script is a big buffer too. Grown by doubling
// it would be copied, into fresh memory, at every step; so once its first
// statements show how long they are, the list takes room for the whole script
// at that rate, with a margin (room that stays unused is never touched, so it
// costs address space only), and the room the estimate expects filled is
// touched at once on several threads. At most one statement per 16 characters.
constexpr qsizetype kSampleStatements = 4096;

qsizetype EstimatedStatements(qsizetype statements, qsizetype scanned, qsizetype scriptSize, double margin)
{
    if (scanned <= 0)
        return statements;
    const double estimate = double(statements) * double(scriptSize) / double(scanned) * margin;
    return std::min(qsizetype(estimate), std::max(statements, scriptSize / 16));
}

} // namespace

int TOraScriptParser::QuotedEnd(const QString& text, int pos)
{
    const int n = text.size();
    if (pos < 0 || pos >= n)
        return -1;
    const QChar c = text[pos];
    if (c == u'\'') {
        for (int j = pos + 1;;) {
            const int quote = NextChar(text.constData(), j, n, u'\'');
            if (quote == n)
                return n;
            if (quote + 1 < n && text[quote + 1] == u'\'') {
                j = quote + 2;
                continue;
            }
            return quote + 1;
        }
    }
    if (c == u'"') {
        const int close = NextChar(text.constData(), pos + 1, n, u'"');
        return close == n ? n : close + 1;
    }
    const QChar lc = c.toLower();
    if (lc != u'n' && lc != u'q')
        return -1;
    if (pos > 0 && IsIdentChar(text[pos - 1]))
        return -1;
    int q = pos;
    if (lc == u'n') {
        if (pos + 1 < n && text[pos + 1] == u'\'')
            return QuotedEnd(text, pos + 1);
        if (pos + 1 < n && text[pos + 1].toLower() == u'q')
            q = pos + 1;
        else
            return -1;
    }
    // q'<delimiter> ... <closing delimiter>'
    if (q + 2 >= n || text[q + 1] != u'\'')
        return -1;
    const QChar open = text[q + 2];
    if (open.isSpace())
        return -1;
    QChar close = open;
    switch (open.unicode()) {
    case u'[': close = u']'; break;
    case u'{': close = u'}'; break;
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    default: break;
    }
    for (int j = q + 3;;) {
        const int at = NextChar(text.constData(), j, n - 1, close.unicode());
        if (at >= n - 1)
            return n;
        if (text[at + 1] == u'\'')
            return at + 2;
        j = at + 1;
    }
}

int TOraScriptParser::CommentEnd(const QString& text, int pos)
{
    const int n = text.size();
    if (pos < 0 || pos + 1 >= n)
        return -1;
    if (text[pos] == u'-' && text[pos + 1] == u'-')
        return NextLineBreak(text.constData(), pos + 2, n);
    if (text[pos] == u'/' && text[pos + 1] == u'*') {
        const int close = text.indexOf(QStringLiteral("*/"), pos + 2);
        return close < 0 ? n : close + 2;
    }
    return -1;
}

bool TOraScriptParser::IsPLSQLBlock(const QString& statementText)
{
    return IsPLSQLStart(statementText);
}

QString TOraScriptParser::SqlPlusCommand(const QString& statementText)
{
    const int n = statementText.size();
    int pos = 0;
    for (;;) {
        while (pos < n && (IsBlank(statementText[pos]) || IsLineBreak(statementText[pos])))
            ++pos;
        const int end = pos < n ? CommentEnd(statementText, pos) : -1;
        if (end < 0)
            break;
        pos = end;
    }
    if (pos >= n)
        return {};
    if (statementText[pos] == u'@')
        return pos + 1 < n && statementText[pos + 1] == u'@' ? QStringLiteral("@@") : QStringLiteral("@");
    int end = 0;
    const QStringView word = WordAt(statementText, pos, &end);
    const TCommandWord* command = word.isEmpty() ? nullptr : kCommandTable.Find(word);
    return command ? QString::fromLatin1(command->Name) : QString();
}

TScriptStatements TOraScriptParser::Parse(const QString& script)
{
    const QString& s = script;
    const int n = s.size();
    const QChar* d = s.constData();
    TScriptStatements result;

    int line = 0;           // the line of position i
    int stmtStart = -1;     // first non-blank character of the pending statement
    int stmtStartLine = 0;
    int textEnd = -1;       // just past its last non-blank character
    int textEndLine = 0;    // the line of its last non-blank character
    bool hasCode = false;   // it holds more than comments
    bool plsql = false;     // decided by its first letter, else at its first ";"
    bool decided = false;
    bool sqlPlus = false;   // it is a SQL*Plus command line
    int parenDepth = 0;     // its open parentheses up to parenScanned (read only when needed)
    int parenScanned = -1;

    int i = 0;
    auto reset = [&] {
        stmtStart = -1;
        textEnd = -1;
        hasCode = false;
        plsql = false;
        decided = false;
        sqlPlus = false;
        parenDepth = 0;
        parenScanned = -1;
    };
    auto finish = [&](TScriptTerminator terminator) {
        if (hasCode) {
            const qsizetype capacity = result.capacity();
            TScriptStatement& st = result.emplaceBack();
            st.StartPos = stmtStart;
            st.EndPos = textEnd;
            st.Text = Slice(s, stmtStart, textEnd - stmtStart);
            st.StartLine = stmtStartLine;
            st.EndLine = textEndLine;
            st.IsPLSQL = decided ? plsql : IsPLSQLStart(st.Text);
            st.IsSqlPlus = sqlPlus;
            st.Terminator = terminator;
            if (result.size() == kSampleStatements)
                result.reserve(EstimatedStatements(result.size(), textEnd, n, 1.25));
            if (result.capacity() != capacity) {
                rtl::AdviseLargeBuffer(result.constData(), result.capacity() * qsizetype(sizeof(TScriptStatement)));
                const qsizetype expected = std::min(result.capacity(), EstimatedStatements(result.size(), textEnd, n, 1.0));
                rtl::PrefaultLargeBuffer(result.data() + result.size(),
                                         (expected - result.size()) * qsizetype(sizeof(TScriptStatement)));
            }
        }
        reset();
    };
    // The statement's code begins at i: a block's first word is DECLARE, BEGIN
    // or CREATE, so any other first letter decides at once that it is none.
    auto code = [&] {
        if (hasCode)
            return;
        hasCode = true;
        const char16_t l = d[i].unicode() | 0x20;
        if (l != u'b' && l != u'c' && l != u'd') {
            decided = true;
            plsql = false;
        }
    };
    // [i, to) belongs to the statement; it holds `breaks` line breaks.
    auto content = [&](int to, int breaks) {
        if (stmtStart < 0) {
            stmtStart = i;
            stmtStartLine = line;
        }
        while (to > i && d[to - 1].isSpace())
            --to;
        if (to > i && to > textEnd) {
            textEnd = to;
            textEndLine = line + (breaks == 0 ? 0 : LineBreaks(d, n, i, to - 1));
        }
    };
    // Quotes and "/* */" comments may hold line breaks ("--" comments end before theirs).
    auto quoteOrComment = [&](int end) {
        const int breaks = d[i] == u'-' ? 0 : LineBreaks(d, n, i, end);
        content(end, breaks);
        line += breaks;
        i = end;
    };

    // A line of an open statement that begins with a SQL*Plus command ends that
    // statement when it is plain SQL, outside parentheses, and does not stop
    // after a comma or an operator (where the line could only go on with it).
    auto endsOpenStatement = [&](int word) {
        if (SqlPlusLineEnd(s, word, true) < 0)
            return false;
        if (!decided) {
            plsql = IsPLSQLStart(QStringView(s).mid(stmtStart, i - stmtStart));
            decided = true;
        }
        if (plsql || QStringView(u",(+-*/|=<>").contains(d[textEnd - 1]))
            return false;
        for (int k = std::max(parenScanned, stmtStart); k < i;) {
            const QChar ch = d[k];
            const int comment = ch == u'-' || ch == u'/' ? CommentEnd(s, k) : -1;
            const int end = comment >= 0 ? comment : QuotedEnd(s, k);
            if (end >= 0) {
                k = end;
                continue;
            }
            parenDepth += ch == u'(' ? 1 : ch == u')' ? -1 : 0;
            ++k;
        }
        parenScanned = std::max(parenScanned, i);
        return parenDepth <= 0;
    };

    bool atLineStart = true;
    while (i < n) {
        if (atLineStart) {
            atLineStart = false;
            const int slashEnd = SlashLineEnd(s, i);
            if (slashEnd >= 0) {
                finish(TScriptTerminator::stSlashLine);
                i = slashEnd;
                continue;
            }
            if (hasCode && !(decided && plsql)) {
                const int word = SkipBlanks(s, i);
                const char16_t w = word < n ? d[word].unicode() : 0;
                if (w < 128 && kCommandStarts.Mid[w] && kCommandStarts.MayBegin(d, word, n) && endsOpenStatement(word))
                    finish(TScriptTerminator::stSqlPlusLine);
            }
        }
        const QChar c = s[i];
        // A statement whose first word is a SQL*Plus command is that command's line.
        if (!hasCode && c.unicode() < 128 && kCommandStarts.Any[c.unicode()] && kCommandStarts.MayBegin(d, i, n)) {
            const int lineEnd = SqlPlusLineEnd(s, i, false);
            if (lineEnd >= 0) {
                content(lineEnd, 0);
                code();
                decided = true;
                plsql = false;
                sqlPlus = true;
                finish(TScriptTerminator::stEndOfLine);
                i = lineEnd;
                continue;
            }
        }
        if (c.unicode() < 128 && kChars.Plain[c.unicode()]) {
            const int j = PlainRunEnd(d, i + 1, n);   // a run holds no line break
            int last = j;   // blanks at the end of the run are no part of the text
            while (d[last - 1] == u' ' || d[last - 1] == u'\t')
                --last;
            if (stmtStart < 0) {
                stmtStart = i;
                stmtStartLine = line;
            }
            textEnd = last;
            textEndLine = line;
            code();
            i = j;
            continue;
        }
        if (IsLineBreak(c)) {
            i += (c == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
            ++line;
            atLineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Only these characters can open a comment or a quoted text.
        const int comment = c == u'-' || c == u'/' ? CommentEnd(s, i) : -1;
        if (comment >= 0) {
            quoteOrComment(comment);
            continue;
        }
        // A "q" (or "nq") just before a quote may open a quoted text there; the
        // run before took it as a letter, and it stays the statement's start.
        int quoted = -1;
        if (c == u'\'' && i > 0 && (d[i - 1] == u'q' || d[i - 1] == u'Q'))
            quoted = QuotedEnd(s, i >= 2 && (d[i - 2] == u'n' || d[i - 2] == u'N') ? i - 2 : i - 1);
        if (quoted < 0 && (c == u'\'' || c == u'"'))
            quoted = QuotedEnd(s, i);
        if (quoted >= 0) {
            code();
            quoteOrComment(quoted);
            continue;
        }
        if (c == u';') {
            if (!hasCode) {
                // An empty statement: whatever comments stood before it go with it.
                reset();
                ++i;
                continue;
            }
            if (!decided) {
                plsql = IsPLSQLStart(QStringView(s).mid(stmtStart, i - stmtStart));
                decided = true;
            }
            if (!plsql) {
                finish(TScriptTerminator::stSemicolon);
                ++i;
                continue;
            }
        }
        content(i + 1, 0);
        code();
        ++i;
    }
    finish(TScriptTerminator::stEndOfText);
    return result;
}

QString TOraScriptParser::LoadScriptFile(const QString& fileName)
{
    return rtl::LoadTextFile(fileName);
}

TScriptStatements TOraScriptParser::ParseFile(const QString& fileName)
{
    return Parse(LoadScriptFile(fileName));
}

} // namespace dac
