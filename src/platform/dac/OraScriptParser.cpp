#include "platform/dac/OraScriptParser.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/dac/OraScriptScan.h"
#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/TextEncoding.h"

namespace dac {

using namespace Qt::StringLiterals;
using namespace scan;

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v';
}

bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// The line breaks in [from, to) of a text of n units: CR LF, LF and CR each
// end a line (a CR LF counts at its LF, so counts of adjacent ranges add).
template <typename Ch>
int LineBreaks(const Ch* d, int n, int from, int to)
{
    int count = 0;
    for (int k = NextLineBreak(d, from, to); k < to; k = NextLineBreak(d, k + 1, to))
        if (d[k] == Ch(u'\n') || k + 1 >= n || d[k + 1] != Ch(u'\n'))
            ++count;
    return count;
}

// When the line beginning at pos holds only "/" (blanks around it allowed),
// returns the offset of its line break (or the text end); otherwise -1.
template <typename Ch>
int SlashLineEnd(const Ch* d, int n, int pos)
{
    int j = pos;
    while (j < n && IsBlank(Unit(d[j])))
        ++j;
    if (j >= n || d[j] != Ch(u'/'))
        return -1;
    ++j;
    while (j < n && IsBlank(Unit(d[j])))
        ++j;
    if (j < n && !IsLineBreak(Unit(d[j])))
        return -1;
    return j;
}

// The scanner of quoted texts and comments (TOraScriptParser::QuotedEnd and
// CommentEnd), for both forms of a script.
template <typename Ch>
int QuotedEndIn(const Ch* d, int n, int pos)
{
    if (pos < 0 || pos >= n)
        return -1;
    const char16_t c = Unit(d[pos]);
    if (c == u'\'') {
        for (int j = pos + 1;;) {
            const int quote = NextChar(d, j, n, u'\'');
            if (quote == n)
                return n;
            if (quote + 1 < n && d[quote + 1] == Ch(u'\'')) {
                j = quote + 2;
                continue;
            }
            return quote + 1;
        }
    }
    if (c == u'"') {
        const int close = NextChar(d, pos + 1, n, u'"');
        return close == n ? n : close + 1;
    }
    const char16_t lc = c | 0x20;   // no letter but N and Q lowers to n or q
    if (lc != u'n' && lc != u'q')
        return -1;
    if (pos > 0 && IsIdent(CharBefore(d, pos)))
        return -1;
    int q = pos;
    if (lc == u'n') {
        if (pos + 1 < n && d[pos + 1] == Ch(u'\''))
            return QuotedEndIn(d, n, pos + 1);
        if (pos + 1 < n && (Unit(d[pos + 1]) | 0x20) == u'q')
            q = pos + 1;
        else
            return -1;
    }
    // q'<delimiter> ... <closing delimiter>'
    if (q + 2 >= n || d[q + 1] != Ch(u'\''))
        return -1;
    const TChar open = CharAt(d, n, q + 2);
    if (IsSpace(open))
        return -1;
    if (open.Length > 1) {
        // A delimiter of several bytes: the same bytes before a quote close it. One
        // beyond U+FFFF is a surrogate pair in UTF-16, whose first half is never
        // followed by a quote: such a text runs to the end.
        if (open.Length == 4)
            return n;
        for (int j = q + 2 + open.Length;;) {
            const int at = NextChar(d, j, n - open.Length, Unit(d[q + 2]));
            if (at >= n - open.Length)
                return n;
            if (std::memcmp(d + at, d + q + 2, size_t(open.Length) * sizeof(Ch)) == 0 && d[at + open.Length] == Ch(u'\''))
                return at + open.Length + 1;
            j = at + 1;
        }
    }
    char16_t close = Unit(d[q + 2]);
    switch (close) {
    case u'[': close = u']'; break;
    case u'{': close = u'}'; break;
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    default: break;
    }
    for (int j = q + 3;;) {
        const int at = NextChar(d, j, n - 1, close);
        if (at >= n - 1)
            return n;
        if (d[at + 1] == Ch(u'\''))
            return at + 2;
        j = at + 1;
    }
}

template <typename Ch>
int CommentEndIn(const Ch* d, int n, int pos)
{
    if (pos < 0 || pos + 1 >= n)
        return -1;
    if (d[pos] == Ch(u'-') && d[pos + 1] == Ch(u'-'))
        return NextLineBreak(d, pos + 2, n);
    if (d[pos] == Ch(u'/') && d[pos + 1] == Ch(u'*')) {
        const int close = CommentClose(d, n, pos + 2);
        return close < 0 ? n : close + 2;
    }
    return -1;
}

// A word of the text (a view: nothing is copied); its units read as UTF-16
// units or bytes, which compare alike with the ASCII of keywords.
template <typename Ch>
struct TWord {
    const Ch* D = nullptr;
    int N = 0;
    int size() const { return N; }
    bool isEmpty() const { return N == 0; }
    char16_t operator[](int k) const { return Unit(D[k]); }
};

// The first words of a statement, skipping blanks and comments; stops at the
// first character that is neither.
template <typename Ch>
QVarLengthArray<TWord<Ch>, 8> LeadingWords(const Ch* s, int n, qsizetype maxWords)
{
    QVarLengthArray<TWord<Ch>, 8> words;
    int i = 0;
    while (i < n && words.size() < maxWords) {
        const TChar c = CharAt(s, n, i);
        if (IsSpace(c)) {
            i += c.Length;
        } else if (const int end = c.Code == u'-' || c.Code == u'/' ? CommentEndIn(s, n, i) : -1; end >= 0) {
            i = end;
        } else if (IsIdent(c)) {
            const int start = i;
            i += c.Length;
            for (TChar w; i < n && IsIdent(w = CharAt(s, n, i));)
                i += w.Length;
            words.append({s + start, i - start});
        } else {
            break;
        }
    }
    return words;
}

// True when a word is a keyword (ASCII letters), in any letter case.
template <typename Ch>
bool IsKeyword(TWord<Ch> word, QLatin1StringView keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (int k = 0; k < word.size(); ++k)
        if ((word[k] | 0x20) != (keyword[k].unicode() | 0x20))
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
    bool OtherTool = false;   // a client command of another command-line tool (SQLcl's LOAD)
};
constexpr TCommandWord kCommands[] = {
    {"ACCEPT", 3, true},     {"APPEND", 1, false},    {"ARCHIVE", 7, false},   {"ATTRIBUTE", 9, false},
    {"BREAK", 3, false},     {"BTITLE", 3, true},     {"CHANGE", 1, false},    {"CLEAR", 2, false},
    {"COLUMN", 3, false},    {"COMPUTE", 4, false},   {"CONNECT", 4, false},   {"COPY", 4, false},
    {"DEFINE", 3, false},    {"DEL", 3, false},       {"DESCRIBE", 4, false},  {"DISCONNECT", 4, false},
    {"EDIT", 2, false},      {"EXECUTE", 4, false},   {"EXIT", 4, false},      {"GET", 3, false},
    {"HELP", 4, false},      {"HISTORY", 4, false},   {"HOST", 2, false},      {"INPUT", 1, false},
    {"LIST", 1, false},      {"LOAD", 4, false, true}, {"PASSWORD", 5, false},  {"PAUSE", 3, false},     {"PRINT", 3, false},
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
    template <typename Ch>
    const TCommandWord* Find(TWord<Ch> word) const
    {
        const int letter = (word[0] | 0x20) - 'a';
        if (letter < 0 || letter >= 26)
            return nullptr;
        for (int e = First[letter]; e < First[letter + 1]; ++e) {
            const TCommandWord& w = Words[e];
            if (word.size() < w.MinLength)
                continue;
            qsizetype k = 1;
            while (k < word.size() && w.Name[k] && (word[k] | 0x20) == (char16_t(w.Name[k]) | 0x20))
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
    template <typename Ch>
    bool MayBegin(const Ch* d, int pos, int n) const
    {
        if (pos + 2 >= n)
            return true;
        const char16_t a = Unit(d[pos]), b = Unit(d[pos + 1]), c = Unit(d[pos + 2]);
        if (!IsLetter(a) || !IsLetter(b) || !IsLetter(c))
            return true;
        const int t = Trigram(a, b, c);
        return Trigrams[t / 32] >> (t % 32) & 1u;
    }
};
constexpr TCommandStarts kCommandStarts;

// The identifier word at pos and the offset just past it.
template <typename Ch>
TWord<Ch> WordAt(const Ch* d, int n, int pos, int* end)
{
    int j = pos;
    while (j < n) {
        const TChar c = CharAt(d, n, j);
        if (!IsIdent(c))
            break;
        j += c.Length;
    }
    *end = j;
    return {d + pos, j - pos};
}

template <typename Ch>
int SkipBlanks(const Ch* d, int n, int j)
{
    while (j < n && IsBlank(Unit(d[j])))
        ++j;
    return j;
}

// When a SQL*Plus command begins at pos, returns the offset of its line's end;
// otherwise -1. A command is its word (a blank, ";", a line break or the text
// end after it) or "@" / "@@" with what follows. SET TRANSACTION, SET ROLE and
// SET CONSTRAINT[S] are SQL. In an open statement (midStatement) only the
// words that cannot go on SQL count.
template <typename Ch>
int SqlPlusLineEnd(const Ch* d, int n, int pos, bool midStatement)
{
    if (d[pos] == Ch(u'@'))
        return NextLineBreak(d, pos + 1, n);
    int j = 0;
    const TWord<Ch> word = WordAt(d, n, pos, &j);
    if (word.isEmpty() || (j < n && !IsSpace(CharAt(d, n, j)) && d[j] != Ch(u';')))
        return -1;
    const TCommandWord* command = kCommandTable.Find(word);
    if (!command || (midStatement && !command->MidStatement))
        return -1;
    if (IsKeyword(word, "ARCHIVE"_L1)) {
        int after = 0;
        if (!IsKeyword(WordAt(d, n, SkipBlanks(d, n, j), &after), "LOG"_L1))
            return -1;
    } else if (IsKeyword(word, "SET"_L1)) {
        int after = 0;
        const TWord<Ch> next = WordAt(d, n, SkipBlanks(d, n, j), &after);
        if (next.isEmpty()) {
            if (midStatement)
                return -1;
        } else if (midStatement) {
            if (!kSetVariableTable.Find(next))
                return -1;
            const int k = SkipBlanks(d, n, after);
            if (k < n && d[k] == Ch(u'='))
                return -1;
        } else {
            for (const char* sql : {"TRANSACTION", "ROLE", "CONSTRAINT", "CONSTRAINTS"})
                if (IsKeyword(next, QLatin1StringView(sql)))
                    return -1;
        }
    }
    return NextLineBreak(d, j, n);
}

template <typename Ch>
bool IsPLSQLStart(const Ch* statement, int n)
{
    auto w = LeadingWords(statement, n, 1);   // most statements are told by their first word
    auto at = [&](qsizetype k, QLatin1StringView word) { return k < w.size() && IsKeyword(w[k], word); };
    if (at(0, "DECLARE"_L1) || at(0, "BEGIN"_L1))
        return true;
    if (!at(0, "CREATE"_L1))
        return false;
    w = LeadingWords(statement, n, 8);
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

// Appends an element to a statement list of a script of n units scanned up to `scanned`.
template <typename T>
T& AppendStatement(QList<T>& list, int scanned, int n)
{
    const qsizetype capacity = list.capacity();
    list.emplaceBack();
    if (list.size() == kSampleStatements)
        list.reserve(EstimatedStatements(list.size(), scanned, n, 1.25));
    if (list.capacity() != capacity) {
        rtl::AdviseLargeBuffer(list.constData(), list.capacity() * qsizetype(sizeof(T)));
        const qsizetype expected = std::min(list.capacity(), EstimatedStatements(list.size(), scanned, n, 1.0));
        rtl::PrefaultLargeBuffer(list.data() + list.size(), (expected - list.size()) * qsizetype(sizeof(T)));
    }
    return list.last();
}

// Splits the text [d, d + n) into its statements, in script order, calling
// take(const TScriptSpan&) for each (positions in units of the text).
template <typename Ch, typename Take>
void Split(const Ch* d, int n, Take&& take)
{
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
            TScriptSpan span;
            span.StartPos = stmtStart;
            span.EndPos = textEnd;
            span.StartLine = stmtStartLine;
            span.EndLine = textEndLine;
            span.IsPLSQL = decided ? plsql : IsPLSQLStart(d + stmtStart, textEnd - stmtStart);
            span.IsSqlPlus = sqlPlus;
            span.Terminator = terminator;
            take(span);
        }
        reset();
    };
    // The statement's code begins at i: a block's first word is DECLARE, BEGIN
    // or CREATE, so any other first letter decides at once that it is none.
    auto code = [&] {
        if (hasCode)
            return;
        hasCode = true;
        const char16_t l = Unit(d[i]) | 0x20;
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
        while (to > i) {
            const TChar last = CharBefore(d, to);
            if (!IsSpace(last))
                break;
            to -= last.Length;
        }
        if (to > i && to > textEnd) {
            textEnd = to;
            textEndLine = line + (breaks == 0 ? 0 : LineBreaks(d, n, i, to - 1));
        }
    };
    // Quotes and "/* */" comments may hold line breaks ("--" comments end before theirs).
    auto quoteOrComment = [&](int end) {
        const int breaks = d[i] == Ch(u'-') ? 0 : LineBreaks(d, n, i, end);
        content(end, breaks);
        line += breaks;
        i = end;
    };

    // A line of an open statement that begins with a SQL*Plus command ends that
    // statement when it is plain SQL, outside parentheses, and does not stop
    // after a comma or an operator (where the line could only go on with it).
    auto endsOpenStatement = [&](int word) {
        if (SqlPlusLineEnd(d, n, word, true) < 0)
            return false;
        if (!decided) {
            plsql = IsPLSQLStart(d + stmtStart, i - stmtStart);
            decided = true;
        }
        if (plsql || QStringView(u",(+-*/|=<>").contains(QChar(Unit(d[textEnd - 1]))))
            return false;
        for (int k = std::max(parenScanned, stmtStart); k < i;) {
            const char16_t ch = Unit(d[k]);
            const int comment = ch == u'-' || ch == u'/' ? CommentEndIn(d, n, k) : -1;
            const int end = comment >= 0 ? comment : QuotedEndIn(d, n, k);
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
            const int slashEnd = SlashLineEnd(d, n, i);
            if (slashEnd >= 0) {
                finish(TScriptTerminator::stSlashLine);
                i = slashEnd;
                continue;
            }
            if (hasCode && !(decided && plsql)) {
                const int word = SkipBlanks(d, n, i);
                const char16_t w = word < n ? Unit(d[word]) : 0;
                if (w < 128 && kCommandStarts.Mid[w] && kCommandStarts.MayBegin(d, word, n) && endsOpenStatement(word))
                    finish(TScriptTerminator::stSqlPlusLine);
            }
        }
        const char16_t c = Unit(d[i]);
        // A statement whose first word is a SQL*Plus command is that command's line.
        if (!hasCode && c < 128 && kCommandStarts.Any[c] && kCommandStarts.MayBegin(d, i, n)) {
            const int lineEnd = SqlPlusLineEnd(d, n, i, false);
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
        if (c < 128 && kChars.Plain[c]) {
            const int j = PlainRunEnd(d, i + 1, n);   // a run holds no line break
            int last = j;   // blanks at the end of the run are no part of the text
            while (d[last - 1] == Ch(u' ') || d[last - 1] == Ch(u'\t'))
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
            i += (c == u'\r' && i + 1 < n && d[i + 1] == Ch(u'\n')) ? 2 : 1;
            ++line;
            atLineStart = true;
            continue;
        }
        const TChar ch = c < 128 ? TChar{c, 1} : CharAt(d, n, i);
        if (IsSpace(ch)) {
            i += ch.Length;
            continue;
        }
        // Only these characters can open a comment or a quoted text.
        const int comment = c == u'-' || c == u'/' ? CommentEndIn(d, n, i) : -1;
        if (comment >= 0) {
            quoteOrComment(comment);
            continue;
        }
        // A "q" (or "nq") just before a quote may open a quoted text there; the
        // run before took it as a letter, and it stays the statement's start.
        int quoted = -1;
        if (c == u'\'' && i > 0 && (d[i - 1] == Ch(u'q') || d[i - 1] == Ch(u'Q')))
            quoted = QuotedEndIn(d, n, i >= 2 && (d[i - 2] == Ch(u'n') || d[i - 2] == Ch(u'N')) ? i - 2 : i - 1);
        if (quoted < 0 && (c == u'\'' || c == u'"'))
            quoted = QuotedEndIn(d, n, i);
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
                plsql = IsPLSQLStart(d + stmtStart, i - stmtStart);
                decided = true;
            }
            if (!plsql) {
                finish(TScriptTerminator::stSemicolon);
                ++i;
                continue;
            }
        }
        content(i + ch.Length, 0);
        code();
        i += ch.Length;
    }
    finish(TScriptTerminator::stEndOfText);
}

} // namespace

int TOraScriptParser::QuotedEnd(const QString& text, int pos)
{
    return QuotedEndIn(text.constData(), int(text.size()), pos);
}

int TOraScriptParser::CommentEnd(const QString& text, int pos)
{
    return CommentEndIn(text.constData(), int(text.size()), pos);
}

bool TOraScriptParser::IsPLSQLBlock(const QString& statementText)
{
    return IsPLSQLStart(statementText.constData(), int(statementText.size()));
}

QString TOraScriptParser::SqlPlusCommand(const QString& statementText)
{
    const QChar* d = statementText.constData();
    const int n = int(statementText.size());
    int pos = 0;
    for (;;) {
        while (pos < n && (IsBlank(d[pos].unicode()) || IsLineBreak(d[pos].unicode())))
            ++pos;
        const int end = pos < n ? CommentEndIn(d, n, pos) : -1;
        if (end < 0)
            break;
        pos = end;
    }
    if (pos >= n)
        return {};
    if (d[pos] == u'@')
        return pos + 1 < n && d[pos + 1] == u'@' ? QStringLiteral("@@") : QStringLiteral("@");
    int end = 0;
    const TWord<QChar> word = WordAt(d, n, pos, &end);
    const TCommandWord* command = word.isEmpty() ? nullptr : kCommandTable.Find(word);
    return command ? QString::fromLatin1(command->Name) : QString();
}

QString TOraScriptParser::ClientTool(const QString& statementText)
{
    const QString command = SqlPlusCommand(statementText);
    if (command.isEmpty())
        return {};
    const TCommandWord* word = nullptr;
    for (const TCommandWord& w : kCommands)
        if (command == QLatin1String(w.Name))
            word = &w;
    return word && word->OtherTool ? QStringLiteral("SQLcl") : QStringLiteral("SQL*Plus");
}

TScriptStatements TOraScriptParser::Parse(const QString& script)
{
    const int n = int(script.size());
    TScriptStatements result;
    Split(script.constData(), n, [&](const TScriptSpan& span) {
        TScriptStatement& st = AppendStatement(result, span.EndPos, n);
        st.Text = Slice(script, span.StartPos, span.EndPos - span.StartPos);
        SetSpan(st, span);
    });
    return result;
}

QList<TScriptSpan> scan::SplitSpans(const QChar* text, int size)
{
    QList<TScriptSpan> spans;
    Split(text, size, [&](const TScriptSpan& span) { AppendStatement(spans, span.EndPos, size) = span; });
    return spans;
}

QList<TScriptSpan> scan::SplitSpans(const char* bytes, int size)
{
    QList<TScriptSpan> spans;
    Split(bytes, size, [&](const TScriptSpan& span) { AppendStatement(spans, span.EndPos, size) = span; });
    return spans;
}

QString TOraScriptParser::LoadScriptFile(const QString& fileName)
{
    return rtl::LoadTextFile(fileName);
}

} // namespace dac
