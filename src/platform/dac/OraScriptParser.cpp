#include "platform/dac/OraScriptParser.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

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
// quoted text (what most of a script is): the scan takes runs of them at once.
// "n" and "q" only open a quoted text after a character that is no identifier's.
// Run: how a run of plain characters treats each ASCII character (blanks
// inside a run belong to it).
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

// The lines of ascending offsets in a text, counting only the line breaks
// passed since the last call (what was just scanned, so still in the cache);
// CR LF, LF and CR each end a line.
class TLineCounter {
public:
    explicit TLineCounter(const QString& s) : FData(s.constData()), FSize(s.size()) {}

    // The 0-based line of pos; pos never goes back.
    int LineOf(int pos)
    {
        // Four characters at a time while none of them is below 14 (a line break
        // is); a character of 0x8000 or more may look so and is checked alone.
        constexpr quint64 kHigh = 0x8000800080008000ULL, kFourteen = 0x000E000E000E000EULL;
        while (FPos < pos) {
            if (FPos + 4 <= pos) {
                quint64 w;
                std::memcpy(&w, FData + FPos, sizeof w);
                if ((((w | kHigh) - kFourteen) & kHigh) == kHigh) {
                    FPos += 4;
                    continue;
                }
            }
            Count(FPos++);
        }
        return FLine;
    }

private:
    void Count(int at)
    {
        const char16_t c = FData[at].unicode();
        if (c == u'\n' || (c == u'\r' && (at + 1 >= FSize || FData[at + 1] != u'\n')))
            ++FLine;
    }

    const QChar* FData;
    int FSize;
    int FPos = 0;
    int FLine = 0;
};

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

bool IsPLSQLStart(QStringView statement)
{
    auto w = LeadingWords(statement, 1);   // most statements are told by their first word
    auto at = [&](qsizetype k, QLatin1StringView word) {
        return k < w.size() && w[k].compare(word, Qt::CaseInsensitive) == 0;
    };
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
    TLineCounter lines(s);
    TScriptStatements result;

    int stmtStart = -1;     // first non-blank character of the pending statement
    int textEnd = -1;       // just past its last non-blank character
    bool hasCode = false;   // it holds more than comments
    bool plsql = false;     // decided at its first ";"
    bool decided = false;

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
            st.StartLine = lines.LineOf(stmtStart);
            st.EndLine = lines.LineOf(textEnd - 1);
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
    auto content = [&](int from, int to) {   // [from, to) belongs to the statement
        if (stmtStart < 0)
            stmtStart = from;
        while (to > from && s[to - 1].isSpace())
            --to;
        if (to > from)
            textEnd = std::max(textEnd, to);
    };

    bool atLineStart = true;
    int i = 0;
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
                content(i, lineEnd);
                hasCode = true;
                finish(TScriptTerminator::stEndOfLine);
                i = lineEnd;
                continue;
            }
        }
        if (c.unicode() < 128 && kChars.Plain[c.unicode()]) {
            const QChar* d = s.constData();
            int j = i + 1;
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
            if (stmtStart < 0)
                stmtStart = i;
            textEnd = std::max(textEnd, last);
            hasCode = true;
            i = j;
            continue;
        }
        if (IsLineBreak(c)) {
            i += (c == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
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
            content(i, comment);
            i = comment;
            continue;
        }
        const char16_t u = c.unicode();
        const bool mayQuote = u == u'\'' || u == u'"' || u == u'n' || u == u'N' || u == u'q' || u == u'Q';
        const int quoted = mayQuote ? QuotedEnd(s, i) : -1;
        if (quoted >= 0) {
            content(i, quoted);
            hasCode = true;
            i = quoted;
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
        content(i, i + 1);
        hasCode = true;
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
