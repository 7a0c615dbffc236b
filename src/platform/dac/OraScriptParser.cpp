#include "platform/dac/OraScriptParser.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>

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
// included, at once (Run tells how a run treats each ASCII character). "n" and
// "q" only open a quoted text after a character that is no identifier's.
enum TRunClass : unsigned char { rcStop, rcGo, rcGoAfterIdent };
struct TPlainTable {
    bool Plain[128] = {};
    bool Ident[128] = {};
    TRunClass Run[128] = {};
    constexpr TPlainTable()
    {
        for (int c = 0x21; c < 0x7f; ++c) Plain[c] = true;
        for (char c : {'-', '/', ';', '\'', '"', 'n', 'N', 'q', 'Q'}) Plain[int(c)] = false;
        for (int c = '0'; c <= '9'; ++c) Ident[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) Ident[c] = Ident[c - 32] = true;
        for (char c : {'_', '$', '#'}) Ident[int(c)] = true;
        for (int c = 0; c < 128; ++c) Run[c] = Plain[c] || c == ' ' || c == '\t' ? rcGo : rcStop;
        for (char c : {'n', 'N', 'q', 'Q'}) Run[int(c)] = rcGoAfterIdent;
    }
};
constexpr TPlainTable kChars;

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
    for (int k = from; k < to; ++k) {
        const char16_t c = d[k].unicode();
        if (c > u'\r')
            continue;
        if (c == u'\n' || (c == u'\r' && (k + 1 >= n || d[k + 1] != u'\n')))
            ++count;
    }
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

// When the word at pos is PROMPT, REM or REMARK standing alone (a blank, a line
// break or the text end after it), returns the offset of its line's end.
int SkipWordLineEnd(const QString& s, int pos)
{
    const int n = s.size();
    int j = pos;
    while (j < n && IsIdentChar(s[j]))
        ++j;
    const QStringView word = QStringView(s).mid(pos, j - pos);
    if (word.compare("prompt"_L1, Qt::CaseInsensitive) != 0 && word.compare("rem"_L1, Qt::CaseInsensitive) != 0
        && word.compare("remark"_L1, Qt::CaseInsensitive) != 0)
        return -1;
    if (j < n && !s[j].isSpace())
        return -1;
    while (j < n && !IsLineBreak(s[j]))
        ++j;
    return j;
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
// costs address space only). At most one statement per 16 characters.
constexpr qsizetype kSampleStatements = 4096;

qsizetype EstimatedStatements(qsizetype statements, qsizetype scanned, qsizetype scriptSize)
{
    if (scanned <= 0)
        return statements;
    const double estimate = double(statements) * double(scriptSize) / double(scanned) * 1.25;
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
        int j = pos + 1;
        while (j < n) {
            if (text[j] == u'\'') {
                if (j + 1 < n && text[j + 1] == u'\'') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'"') {
        const int close = text.indexOf(u'"', pos + 1);
        return close < 0 ? n : close + 1;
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
    for (int j = q + 3; j + 1 < n; ++j) {
        if (text[j] == close && text[j + 1] == u'\'')
            return j + 2;
    }
    return n;
}

int TOraScriptParser::CommentEnd(const QString& text, int pos)
{
    const int n = text.size();
    if (pos < 0 || pos + 1 >= n)
        return -1;
    if (text[pos] == u'-' && text[pos + 1] == u'-') {
        int j = pos + 2;
        while (j < n && !IsLineBreak(text[j]))
            ++j;
        return j;
    }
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

    int i = 0;
    auto reset = [&] {
        stmtStart = -1;
        textEnd = -1;
        hasCode = false;
        plsql = false;
        decided = false;
    };
    auto finish = [&](TScriptTerminator terminator) {
        if (hasCode) {
            TScriptStatement st;
            st.StartPos = stmtStart;
            st.EndPos = textEnd;
            st.Text = Slice(s, stmtStart, textEnd - stmtStart);
            st.StartLine = stmtStartLine;
            st.EndLine = textEndLine;
            st.IsPLSQL = decided ? plsql : IsPLSQLStart(st.Text);
            st.Terminator = terminator;
            const qsizetype capacity = result.capacity();
            result.append(std::move(st));
            if (result.size() == kSampleStatements)
                result.reserve(EstimatedStatements(result.size(), textEnd, n));
            if (result.capacity() != capacity)
                rtl::AdviseLargeBuffer(result.constData(), result.capacity() * qsizetype(sizeof(TScriptStatement)));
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
        }
        const QChar c = s[i];
        // A statement's first word PROMPT, REM or REMARK: the statement ends with its line.
        if (!hasCode && (c == u'p' || c == u'P' || c == u'r' || c == u'R')) {
            const int lineEnd = SkipWordLineEnd(s, i);
            if (lineEnd >= 0) {
                content(lineEnd, 0);
                code();
                finish(TScriptTerminator::stEndOfLine);
                i = lineEnd;
                continue;
            }
        }
        if (c.unicode() < 128 && kChars.Plain[c.unicode()]) {
            int j = i + 1;   // a run holds no line break
            for (; j < n; ++j) {
                const char16_t u = d[j].unicode();
                const TRunClass k = u < 128 ? kChars.Run[u] : rcStop;
                if (k == rcGo || (k == rcGoAfterIdent && kChars.Ident[d[j - 1].unicode()]))
                    continue;
                break;
            }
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
        const char16_t u = c.unicode();
        const bool mayQuote = u == u'\'' || u == u'"' || u == u'n' || u == u'N' || u == u'q' || u == u'Q';
        const int quoted = mayQuote ? QuotedEnd(s, i) : -1;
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
