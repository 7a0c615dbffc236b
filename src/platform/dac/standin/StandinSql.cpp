#include "platform/dac/standin/StandinSql.h"

#include "platform/dac/OraScriptParser.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace dac::standin {

// ---------------------------------------------------------------------------
// Tokens

namespace {

// ASCII, which most statements are, without Unicode's tables.
inline bool IsIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    return c.isLetter();
}
inline bool IsIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' || u == '#';
    return c.isLetterOrNumber();
}

QChar CloserOf(QChar open)
{
    switch (open.unicode()) {
    case '[': return u']';
    case '{': return u'}';
    case '(': return u')';
    case '<': return u'>';
    default: return open;
    }
}

TTok MakeTok(TTokKind kind, const QString& text, const QString& upper)
{
    TTok t;
    t.Kind = kind;
    t.Text = text;
    t.Upper = upper;
    return t;
}

// The index of the token that closes the one at `open`, counting nested
// pairs; `field` is what the opener and closer are compared against.
int MatchPair(const TToks& toks, int open, TTokKind kind, QString TTok::*field,
              QLatin1String opener, QLatin1String closer)
{
    int depth = 0;
    for (int i = open; i < static_cast<int>(toks.size()); ++i) {
        if (toks[i].Kind != kind) continue;
        if (toks[i].*field == opener) ++depth;
        else if (toks[i].*field == closer) {
            if (--depth == 0) return i;
        }
    }
    return -1;
}

// A word in upper case: most words are ASCII, upper-cased here without Unicode's tables (and
// one already in upper case is shared, not copied).
QString UpperWord(const QString& word)
{
    bool lower = false;
    for (const QChar ch : word) {
        const char16_t u = ch.unicode();
        if (u >= 0x80) return word.toUpper();
        lower = lower || (u >= 'a' && u <= 'z');
    }
    if (!lower) return word;
    QString upper(word.size(), Qt::Uninitialized);
    QChar* out = upper.data();
    for (const QChar ch : word) {
        const char16_t u = ch.unicode();
        *out++ = QChar(u >= 'a' && u <= 'z' ? char16_t(u - 32) : u);
    }
    return upper;
}

// The texts of the words and numbers a thread read lately, by what was written: a script
// repeats its names and keywords statement after statement, and a kept text is shared
// rather than made again (two allocations a word otherwise: its text and its upper case).
// A word begins with a letter and a number with a digit or a point: one text is never both.
void KeptText(QStringView written, TTokKind kind, QString& text, QString& upper)
{
    struct TKept {
        QString Text, Upper;
    };
    constexpr size_t kSlots = 1024;   // a power of two
    constexpr qsizetype kLongest = 64;
    const auto make = [&](QString& t, QString& u) {
        t = written.toString();
        u = kind == TTokKind::Number ? t : UpperWord(t);
    };
    if (written.size() > kLongest) return make(text, upper);
    thread_local std::vector<TKept> kept(kSlots);
    quint32 h = 2166136261u;
    for (const QChar c : written) h = (h ^ c.unicode()) * 16777619u;
    TKept& slot = kept[h & (kSlots - 1)];
    if (QStringView(slot.Text) != written) make(slot.Text, slot.Upper);
    text = slot.Text;
    upper = slot.Upper;
}

// Symbols as static texts: a statement's many parentheses and commas allocate nothing.
QString OneCharSymbol(QChar c)
{
    switch (c.unicode()) {
    case '(': return QStringLiteral("(");
    case ')': return QStringLiteral(")");
    case ',': return QStringLiteral(",");
    case '.': return QStringLiteral(".");
    case ';': return QStringLiteral(";");
    case '=': return QStringLiteral("=");
    case '+': return QStringLiteral("+");
    case '-': return QStringLiteral("-");
    case '*': return QStringLiteral("*");
    case '/': return QStringLiteral("/");
    case '<': return QStringLiteral("<");
    case '>': return QStringLiteral(">");
    case '%': return QStringLiteral("%");
    case ':': return QStringLiteral(":");
    default: return QString(c);
    }
}

// The two-character operator that c and next make; a null text when they make none.
QString TwoCharSymbol(char16_t c, char16_t next)
{
    switch (c) {
    case '|': if (next == '|') return QStringLiteral("||"); break;
    case '<':
        if (next == '=') return QStringLiteral("<=");
        if (next == '>') return QStringLiteral("<>");
        break;
    case '>': if (next == '=') return QStringLiteral(">="); break;
    case '!': if (next == '=') return QStringLiteral("!="); break;
    case '^': if (next == '=') return QStringLiteral("^="); break;
    case '~': if (next == '=') return QStringLiteral("~="); break;
    case ':': if (next == '=') return QStringLiteral(":="); break;
    case '=': if (next == '>') return QStringLiteral("=>"); break;
    case '.': if (next == '.') return QStringLiteral(".."); break;
    case '*': if (next == '*') return QStringLiteral("**"); break;
    default: break;
    }
    return QString();
}

} // namespace

namespace {

// The tokens of sql from `from` on, after the ones `out` holds already (those of the text before).
TToks TokenizeFrom(const QString& sql, TToks&& out, int from)
{
    const int n = sql.size();
    int i = from;
    int start = from;
    auto push = [&](TTokKind kind, QString text, QString upper) {
        TTok& t = out.emplace_back();
        t.Kind = kind;
        t.Text = std::move(text);
        t.Upper = std::move(upper);
        t.Pos = start;
    };
    auto readQuoted = [&](int start, QChar quote) -> QString {
        // start: index of the opening quote; doubled quotes stand for one. The text between two
        // quotes is taken whole (a JSON document in a literal is thousands of characters).
        QString value;
        int j = start + 1;
        for (;;) {
            const int close = sql.indexOf(quote, j);
            if (close < 0)
                throw rtl::EOraError(QStringLiteral("ORA-01756: quoted string not properly terminated"));
            value += QStringView(sql).mid(j, close - j);
            if (close + 1 < n && sql[close + 1] == quote) {
                value += quote;
                j = close + 2;
                continue;
            }
            i = close + 1;
            return value;
        }
    };
    while (i < n) {
        if (!out.empty() && out.back().End < 0) out.back().End = i;
        const QChar c = sql[i];
        start = i;
        if (c.isSpace()) { ++i; continue; }
        if (const int end = c == u'-' || c == u'/' ? TOraScriptParser::CommentEnd(sql, i) : -1; end >= 0) {
            i = end;
            continue;
        }
        // q'[...]', nq'[...]'
        {
            int j = i;
            if ((sql[j] == u'n' || sql[j] == u'N') && j + 1 < n && (sql[j + 1] == u'q' || sql[j + 1] == u'Q')) ++j;
            if ((sql[j] == u'q' || sql[j] == u'Q') && j + 2 < n && sql[j + 1] == u'\'') {
                const QChar close = CloserOf(sql[j + 2]);
                const int from = j + 3;
                int k = from;
                while (k + 1 < n && !(sql[k] == close && sql[k + 1] == u'\'')) ++k;
                if (k + 1 >= n)
                    throw rtl::EOraError(QStringLiteral("ORA-01756: quoted string not properly terminated"));
                const QString v = sql.mid(from, k - from);
                push(TTokKind::String, v, v);
                i = k + 2;
                continue;
            }
        }
        if ((c == u'n' || c == u'N') && i + 1 < n && sql[i + 1] == u'\'') {
            const QString v = readQuoted(i + 1, u'\'');
            push(TTokKind::String, v, v);
            continue;
        }
        if (c == u'\'') {
            const QString v = readQuoted(i, u'\'');
            push(TTokKind::String, v, v);
            continue;
        }
        if (c == u'"') {
            const QString v = readQuoted(i, u'"');
            push(TTokKind::QuotedIdent, v, v);
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            while (j < n && sql[j].isDigit()) ++j;
            if (j < n && sql[j] == u'.' && !(j + 1 < n && sql[j + 1] == u'.')) {
                ++j;
                while (j < n && sql[j].isDigit()) ++j;
            }
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                int k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit()) ++k;
                    j = k;
                }
            }
            QString v, upper;
            KeptText(QStringView(sql).mid(i, j - i), TTokKind::Number, v, upper);
            push(TTokKind::Number, std::move(v), std::move(upper));
            i = j;
            continue;
        }
        if (IsIdentStart(c)) {
            int j = i + 1;
            while (j < n && IsIdentChar(sql[j])) ++j;
            QString v, upper;
            KeptText(QStringView(sql).mid(i, j - i), TTokKind::Word, v, upper);
            push(TTokKind::Word, std::move(v), std::move(upper));
            i = j;
            continue;
        }
        if (c == u':' && i + 1 < n && (IsIdentChar(sql[i + 1]) || sql[i + 1] == u'"')) {
            if (sql[i + 1] == u'"') {
                ++i;
                const QString v = readQuoted(i, u'"');
                push(TTokKind::Bind, v, v);
                continue;
            }
            int j = i + 1;
            while (j < n && IsIdentChar(sql[j])) ++j;
            QString v = sql.mid(i + 1, j - i - 1);
            QString upper = UpperWord(v);
            push(TTokKind::Bind, std::move(v), std::move(upper));
            i = j;
            continue;
        }
        if (i + 1 < n) {
            const QString pair = TwoCharSymbol(c.unicode(), sql[i + 1].unicode());
            if (!pair.isNull()) {
                push(TTokKind::Symbol, pair, pair);
                i += 2;
                continue;
            }
        }
        const QString symbol = OneCharSymbol(c);
        push(TTokKind::Symbol, symbol, symbol);
        ++i;
    }
    if (!out.empty() && out.back().End < 0) out.back().End = i;
    CheckNesting(out);
    return std::move(out);
}

// Room for a statement's tokens: a few characters a token, one allocation for most statements.
TToks TokenRoom(const QString& sql)
{
    TToks out;
    out.reserve(std::min(sql.size() / 4 + 4, qsizetype(4096)));
    return out;
}

} // namespace

qsizetype SharedStart(QStringView a, QStringView b)
{
    // Four characters at a time: a script's statements share starts of tens of characters.
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    qsizetype i = 0;
    for (quint64 x = 0, y = 0; i + 4 <= n; i += 4) {
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, q + i, sizeof y);
        if (x != y) break;
    }
    while (i < n && p[i] == q[i]) ++i;
    return i;
}

TToks Tokenize(const QString& sql)
{
    return TokenizeFrom(sql, TokenRoom(sql), 0);
}

TToks Tokenize(const QString& sql, const QString& before, const TToks& beforeToks)
{
    const qsizetype shared = SharedStart(sql, before);
    // A token read before reads the same here when every character its reading looked at is in
    // the shared start: its own and up to three after it (a number's exponent, sign and digit).
    constexpr int kLookedPast = 3;
    // Tokens end in the order they come (only the last may be without its end yet).
    const size_t keep = size_t(std::partition_point(beforeToks.cbegin(), beforeToks.cend(),
                                                    [&](const TTok& t) { return t.End >= 0 && t.End + kLookedPast <= shared; })
                               - beforeToks.cbegin());
    if (keep == 0) return Tokenize(sql);
    TToks out = TokenRoom(sql);
    out.insert(out.end(), beforeToks.cbegin(), beforeToks.cbegin() + qsizetype(keep));
    return TokenizeFrom(sql, std::move(out), beforeToks[keep - 1].End);
}

void CheckNesting(const TToks& toks)
{
    // Each token opens one level at most: a statement of no more tokens than the limit is within it.
    if (toks.size() <= size_t(kMaxNesting)) return;
    int parens = 0, cases = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        const TTok& t = toks[i];
        if (t.Kind == TTokKind::Symbol && SameLatin1(t.Text, "(")) ++parens;
        else if (t.Kind == TTokKind::Symbol && SameLatin1(t.Text, ")")) parens -= parens > 0;
        // PL/SQL's "END CASE" closes a CASE statement; no CASE opens there.
        else if (t.Kind == TTokKind::Word && SameLatin1(t.Upper, "CASE") && !(i > 0 && toks[i - 1].Is("END"))) ++cases;
        else if (t.Kind == TTokKind::Word && SameLatin1(t.Upper, "END")) cases -= cases > 0;
        else continue;
        if (parens + cases > kMaxNesting)
            throw rtl::EOraError(3095, QStringLiteral("ORA-03095: expression level is too deep, maximum %1").arg(kMaxNesting));
    }
}

void CheckInLists(const TToks& toks)
{
    // One pass: each open parenthesis, whether it opens an IN list and how many expressions it has.
    std::vector<std::pair<bool, int>> open;
    for (size_t i = 0; i < toks.size(); ++i) {
        const TTok& t = toks[i];
        if (t.Kind != TTokKind::Symbol) continue;
        if (t.Text == QLatin1String("(")) {
            const bool list = i > 0 && toks[i - 1].Is("IN") && !(i + 1 < toks.size() && (toks[i + 1].Is("SELECT") || toks[i + 1].Is("WITH")));
            open.emplace_back(list, 1);
        } else if (t.Text == QLatin1String(")")) {
            if (!open.empty()) open.pop_back();
        } else if (t.Text == QLatin1String(",") && !open.empty() && open.back().first && ++open.back().second > 1000) {
            throw rtl::EOraError(1795, QStringLiteral("ORA-01795: maximum number of expressions in a list is 1000"));
        }
    }
}

namespace {

// Words SQLite reads as its keywords (NOTHING, INDEXED) or operators (ISNULL, NOTNULL) where
// Oracle has none: to Oracle they are names.
bool SqliteOnlyKeyword(const QString& upper)
{
    return upper == QLatin1String("NOTHING") || upper == QLatin1String("INDEXED") || upper == QLatin1String("ISNULL")
        || upper == QLatin1String("NOTNULL");
}

QString Render(const TTok& t)
{
    if (t.Lift > 0) return QLatin1Char('?') + QString::number(t.Lift);
    switch (t.Kind) {
    // SQLite takes "#" (SERIAL#, SEQ#) only inside a quoted name; no keyword holds one.
    case TTokKind::Word:
        return t.Upper.contains(u'#') || SqliteOnlyKeyword(t.Upper) ? QLatin1Char('"') + t.Upper + QLatin1Char('"') : t.Upper;
    case TTokKind::QuotedIdent: return QLatin1Char('"') + QString(t.Text).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"');
    case TTokKind::String: return QLatin1Char('\'') + QString(t.Text).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
    case TTokKind::Bind: return t.Text.startsWith(u'?') ? t.Text : QLatin1Char(':') + t.Text;
    case TTokKind::Number:
    case TTokKind::Symbol: return t.Text;
    }
    return t.Text;
}

} // namespace

bool IsWordish(const TTok& t)
{
    return t.Kind == TTokKind::Word || t.Kind == TTokKind::Number || t.Kind == TTokKind::Bind;
}

QString JoinTokens(const TToks& toks, int from, int to)
{
    if (to < 0 || to > static_cast<int>(toks.size())) to = static_cast<int>(toks.size());
    QString out;
    for (int i = from; i < to; ++i) {
        const QString r = Render(toks[i]);
        if (i > from) {
            const TTok& p = toks[i - 1];
            bool space = false;
            if (IsWordish(p) && (IsWordish(toks[i]) || toks[i].Kind == TTokKind::String || toks[i].Kind == TTokKind::QuotedIdent))
                space = true;
            else if ((p.Kind == TTokKind::String || p.Kind == TTokKind::QuotedIdent) && (IsWordish(toks[i]) || toks[i].Kind == TTokKind::String || toks[i].Kind == TTokKind::QuotedIdent))
                space = true;
            else if (p.Kind == TTokKind::Symbol && toks[i].Kind == TTokKind::Symbol)
                space = true;   // never glue two symbols into another one ("<" "=", "-" "-")
            else if (p.Kind == TTokKind::Bind && toks[i].Kind == TTokKind::Symbol && toks[i].Text == QLatin1String(":"))
                space = true;
            if (space) out += u' ';
        }
        out += r;
    }
    return out;
}

TTok WordTok(const QString& word) { return MakeTok(TTokKind::Word, word, word.toUpper()); }
TTok SymTok(const QString& sym) { return MakeTok(TTokKind::Symbol, sym, sym); }
TTok StrTok(const QString& value) { return MakeTok(TTokKind::String, value, value); }
TTok NameTok(const QString& name) { return MakeTok(TTokKind::QuotedIdent, name, name); }
TTok NumTok(const QString& number) { return MakeTok(TTokKind::Number, number, number); }

int MatchParen(const TToks& toks, int open)
{
    return MatchPair(toks, open, TTokKind::Symbol, &TTok::Text, QLatin1String("("), QLatin1String(")"));
}

int MatchCase(const TToks& toks, int open)
{
    return MatchPair(toks, open, TTokKind::Word, &TTok::Upper, QLatin1String("CASE"), QLatin1String("END"));
}

QString PhysicalName(const QString& owner, const QString& name)
{
    return owner + QLatin1Char('.') + name;
}

void NotSupported(const QString& what)
{
    throw rtl::EOraError(3001, QStringLiteral("ORA-03001: unimplemented feature: the stand-in server does not support %1").arg(what));
}

void CheckOneStatement(const TToks& toks, const TStmtInfo& info)
{
    // PL/SQL has its own terminators and operators; its statements are checked where they run.
    if (info.Kind == TStmtKind::PlSqlBlock || info.Kind == TStmtKind::CreateUnit || info.Kind == TStmtKind::Call) return;
    // PL/SQL compiles CREATE LIBRARY: a ";" may end it, as SQL*Plus sends it.
    if (info.Kind == TStmtKind::CreateLibrary) {
        TToks head = toks;
        if (!head.empty() && head.back().Kind == TTokKind::Symbol && head.back().Text == QLatin1String(";")) head.pop_back();
        CheckOneStatement(head, TStmtInfo{});
        return;
    }
    // The operators and punctuation SQL takes (read in place: every token of every statement is
    // asked): one character of "(),.+-*/=<>!^~@:" or a two-character comparison or "||".
    const auto allowed = [](const QString& s) {
        const QChar* d = s.constData();
        if (s.size() == 1) {
            switch (d[0].unicode()) {
            case '(': case ')': case ',': case '.': case '+': case '-': case '*': case '/': case '=': case '<': case '>':
            case '!': case '^': case '~': case '@': case ':':
                return true;
            default:
                return false;
            }
        }
        if (s.size() != 2) return false;
        const char16_t a = d[0].unicode(), b = d[1].unicode();
        return (a == '|' && b == '|') || (b == '=' && (a == '<' || a == '>' || a == '!' || a == '^' || a == '~')) || (a == '<' && b == '>')
               || (a == '=' && b == '>');
    };
    // A ";" ends the statement: anything after it, or the ";" itself, is no part of one call.
    for (const TTok& t : toks)
        if (t.Kind == TTokKind::Symbol && !allowed(t.Text))
            throw rtl::EOraError(911, QStringLiteral("ORA-00911: invalid character"));
}

QString StatementHead(const QString& sql, int words)
{
    const QStringList parts = sql.simplified().split(u' ', Qt::SkipEmptyParts);
    return parts.mid(0, words).join(u' ');
}

// ---------------------------------------------------------------------------
// Kinds

bool TStmtInfo::IsDdl() const
{
    switch (Kind) {
    case TStmtKind::CreateTable: case TStmtKind::CreateView: case TStmtKind::CreateIndex:
    case TStmtKind::CreateSequence: case TStmtKind::CreateSynonym: case TStmtKind::CreateUnit:
    case TStmtKind::CreateUser: case TStmtKind::AlterTable: case TStmtKind::AlterOther:
    case TStmtKind::CreateRole: case TStmtKind::CreateDbLink: case TStmtKind::CreateDirectory: case TStmtKind::CreateLibrary:
    case TStmtKind::CreateMView: case TStmtKind::CreateDimension: case TStmtKind::Drop: case TStmtKind::Truncate: case TStmtKind::Comment: case TStmtKind::Rename:
    case TStmtKind::Grant: case TStmtKind::Revoke: case TStmtKind::Analyze:
        return true;
    default:
        return false;
    }
}

TStmtInfo ClassifyStatement(const QString& sql)
{
    try {
        return ClassifyStatement(Tokenize(sql));
    } catch (const rtl::EOraError&) {
        return {};
    }
}

TStmtInfo ClassifyStatement(const TToks& toks)
{
    TStmtInfo s;
    int i = 0;
    while (i < static_cast<int>(toks.size()) && toks[i].Is("(")) ++i;   // "(select ...)"
    if (i >= static_cast<int>(toks.size())) return s;
    const QString w = toks[i].Upper;
    auto at = [&](int k) -> QString { return k < static_cast<int>(toks.size()) ? toks[k].Upper : QString(); };
    auto set = [&](TStmtKind k, int fn, int type) { s.Kind = k; s.SqlFunctionCode = fn; s.StatementType = type; };
    // Codes of the OCI "SQL function code" table.
    if (w == QLatin1String("SELECT") || w == QLatin1String("WITH")) set(TStmtKind::Select, 4, 1);
    else if (w == QLatin1String("INSERT")) set(TStmtKind::Insert, 3, 4);
    else if (w == QLatin1String("UPDATE")) set(TStmtKind::Update, 5, 2);
    else if (w == QLatin1String("DELETE")) set(TStmtKind::Delete, 9, 3);
    else if (w == QLatin1String("MERGE")) set(TStmtKind::Merge, 189, 16);
    else if (w == QLatin1String("BEGIN")) set(TStmtKind::PlSqlBlock, 34, 8);
    else if (w == QLatin1String("DECLARE")) set(TStmtKind::PlSqlBlock, 34, 9);
    else if (w == QLatin1String("CALL")) set(TStmtKind::Call, 34, 10);
    else if (w == QLatin1String("COMMIT")) set(TStmtKind::Commit, 54, 0);
    else if (w == QLatin1String("ROLLBACK")) set(TStmtKind::Rollback, 55, 0);
    else if (w == QLatin1String("SAVEPOINT")) set(TStmtKind::Savepoint, 56, 0);
    else if (w == QLatin1String("SET") && at(i + 1) == QLatin1String("TRANSACTION")) set(TStmtKind::SetTransaction, 33, 0);
    else if (w == QLatin1String("LOCK")) set(TStmtKind::LockTable, 35, 0);
    else if (w == QLatin1String("EXPLAIN")) set(TStmtKind::Explain, 27, 0);
    else if (w == QLatin1String("ANALYZE")) set(TStmtKind::Analyze, 62, 0);
    else if (w == QLatin1String("TRUNCATE")) set(TStmtKind::Truncate, 85, 0);
    else if (w == QLatin1String("COMMENT")) set(TStmtKind::Comment, 38, 0);
    else if (w == QLatin1String("RENAME")) set(TStmtKind::Rename, 37, 0);
    // The recycle bin's statements: run as DDL of their own (RunDdl).
    else if (w == QLatin1String("PURGE")) set(TStmtKind::Other, at(i + 1) == QLatin1String("DBA_RECYCLEBIN") ? 198 : at(i + 1) == QLatin1String("TABLE") ? 200 : 197, 0);
    else if (w == QLatin1String("FLASHBACK")) set(TStmtKind::Other, 205, 0);
    else if (w == QLatin1String("GRANT")) set(TStmtKind::Grant, 28, 0);
    else if (w == QLatin1String("REVOKE")) set(TStmtKind::Revoke, 29, 0);
    else if (w == QLatin1String("DROP")) {
        const QString what = at(i + 1) == QLatin1String("PUBLIC") ? at(i + 2) : at(i + 1);
        int fn = 8;
        if (what == QLatin1String("VIEW")) fn = 7;
        else if (what == QLatin1String("INDEX")) fn = 21;
        else if (what == QLatin1String("SEQUENCE")) fn = 16;
        else if (what == QLatin1String("SYNONYM")) fn = 31;
        else if (what == QLatin1String("PROCEDURE")) fn = 68;
        else if (what == QLatin1String("FUNCTION")) fn = 93;
        else if (what == QLatin1String("PACKAGE")) fn = at(i + 2) == QLatin1String("BODY") ? 99 : 96;
        else if (what == QLatin1String("TRIGGER")) fn = 61;
        else if (what == QLatin1String("TYPE")) fn = at(i + 2) == QLatin1String("BODY") ? 83 : 78;
        else if (what == QLatin1String("USER")) fn = 11;
        else if (what == QLatin1String("MATERIALIZED")) fn = at(i + 3) == QLatin1String("LOG") ? 73 : 76;
        else if (what == QLatin1String("DIMENSION")) fn = 176;
        set(TStmtKind::Drop, fn, 6);
    } else if (w == QLatin1String("ALTER")) {
        const QString what = at(i + 1);
        if (what == QLatin1String("SESSION")) set(TStmtKind::AlterSession, 52, 7);
        else if (what == QLatin1String("TABLE")) set(TStmtKind::AlterTable, 26, 7);
        else set(TStmtKind::AlterOther, 0, 7);
    } else if (w == QLatin1String("CREATE")) {
        int k = i + 1;
        if (at(k) == QLatin1String("OR") && at(k + 1) == QLatin1String("REPLACE")) k += 2;
        while (at(k) == QLatin1String("EDITIONABLE") || at(k) == QLatin1String("NONEDITIONABLE") || at(k) == QLatin1String("FORCE")
               || at(k) == QLatin1String("NOFORCE") || at(k) == QLatin1String("NO") || at(k) == QLatin1String("EDITIONING")
               || at(k) == QLatin1String("GLOBAL") || at(k) == QLatin1String("TEMPORARY") || at(k) == QLatin1String("PUBLIC")
               || at(k) == QLatin1String("UNIQUE") || at(k) == QLatin1String("BITMAP") || at(k) == QLatin1String("PRIVATE")
               || at(k) == QLatin1String("SHARED"))
            ++k;
        const QString what = at(k);
        if (what == QLatin1String("TABLE")) set(TStmtKind::CreateTable, 1, 5);
        else if (what == QLatin1String("VIEW")) set(TStmtKind::CreateView, 10, 5);
        else if (what == QLatin1String("INDEX")) set(TStmtKind::CreateIndex, 20, 5);
        else if (what == QLatin1String("SEQUENCE")) set(TStmtKind::CreateSequence, 13, 5);
        else if (what == QLatin1String("SYNONYM")) set(TStmtKind::CreateSynonym, 30, 5);
        else if (what == QLatin1String("USER")) set(TStmtKind::CreateUser, 19, 5);
        else if (what == QLatin1String("ROLE")) set(TStmtKind::CreateRole, 0, 5);
        else if (what == QLatin1String("DATABASE") && at(k + 1) == QLatin1String("LINK")) set(TStmtKind::CreateDbLink, 0, 5);
        else if (what == QLatin1String("DIRECTORY")) set(TStmtKind::CreateDirectory, 0, 5);
        else if (what == QLatin1String("LIBRARY")) set(TStmtKind::CreateLibrary, 0, 5);
        else if (what == QLatin1String("MATERIALIZED")) set(TStmtKind::CreateMView, at(k + 2) == QLatin1String("LOG") ? 71 : 74, 5);
        else if (what == QLatin1String("DIMENSION")) set(TStmtKind::CreateDimension, 174, 5);
        else if (what == QLatin1String("FUNCTION")) set(TStmtKind::CreateUnit, 91, 5);
        else if (what == QLatin1String("PROCEDURE")) set(TStmtKind::CreateUnit, 24, 5);
        else if (what == QLatin1String("PACKAGE")) set(TStmtKind::CreateUnit, at(k + 1) == QLatin1String("BODY") ? 97 : 94, 5);
        else if (what == QLatin1String("TRIGGER")) set(TStmtKind::CreateUnit, 59, 5);
        else if (what == QLatin1String("TYPE")) set(TStmtKind::CreateUnit, at(k + 1) == QLatin1String("BODY") ? 81 : 77, 5);
        else set(TStmtKind::Other, 0, 5);
    } else {
        set(TStmtKind::Unknown, 0, 0);
    }
    return s;
}

// ---------------------------------------------------------------------------
// Words

// Words that never stand for a value (so an operator after them is not binary).
const QSet<QString>& Keywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char* w : {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "IS", "LIKE", "BETWEEN", "AS", "ON", "BY",
                              "GROUP", "ORDER", "HAVING", "UNION", "ALL", "DISTINCT", "UNIQUE", "WHEN", "THEN", "ELSE", "END",
                              "SET", "VALUES", "INTO", "INSERT", "UPDATE", "DELETE", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER",
                              "FULL", "CROSS", "NATURAL", "USING", "EXISTS", "ESCAPE", "ASC", "DESC", "NULLS", "LIMIT", "OFFSET",
                              "RETURNING", "WITH", "MERGE", "MATCHED", "OVER", "PARTITION", "ROWS", "RANGE", "UNBOUNDED",
                              "PRECEDING", "FOLLOWING", "ANY", "SOME", "PRIOR", "INTERSECT", "EXCEPT", "MINUS", "FOR", "OF",
                              "NOWAIT", "FETCH", "ONLY", "TABLE", "CONNECT", "START", "GLOB", "REGEXP", "COLLATE", "CASE", "FILTER",
                              "WINDOW", "GROUPS", "EXCLUDE", "TIES"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

bool IsValueEnd(const TTok& t)
{
    switch (t.Kind) {
    case TTokKind::String: case TTokKind::Number: case TTokKind::Bind: case TTokKind::QuotedIdent: return true;
    case TTokKind::Word: return !Keywords().contains(t.Upper) || t.Upper == QLatin1String("END");
    case TTokKind::Symbol: return t.Text == QLatin1String(")");
    }
    return false;
}


bool IntegerLiteralValue(const TTok& t, qint64& value)
{
    // ASCII digits up to the largest 64-bit integer: what a 64-bit integer holds as written.
    if (t.Kind != TTokKind::Number || t.Text.isEmpty()) return false;
    constexpr quint64 kMax = quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    for (const QChar c : t.Text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9') return false;
        const quint64 digit = u - u'0';
        // Eighteen digits never pass the largest value.
        if (t.Text.size() > 18 && v > (kMax - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = qint64(v);
    return true;
}

bool DecimalLiteralValue(const TTok& t, double& value)
{
    // [digits][.digits] of at most 15 significant digits and 21 after the point: the significand
    // and the power of ten are exact, and SQLite divides them in long double (its quotient rounded
    // twice, to the long double and then to the double), after taking the trailing zeros off.
    if (t.Kind != TTokKind::Number) return false;
    quint64 s = 0;
    int fraction = 0, significant = 0;
    bool point = false, digit = false;
    for (const QChar c : t.Text) {
        const char16_t u = c.unicode();
        if (u == u'.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (u < u'0' || u > u'9') return false;
        digit = true;
        if (s != 0 || u != u'0') ++significant;
        if (significant > 15) return false;
        s = s * 10 + (u - u'0');
        fraction += point ? 1 : 0;
    }
    if (!digit || fraction > 21) return false;
    if (s == 0) {
        value = 0.0;
        return true;
    }
    while (fraction > 0 && s % 10 == 0) {
        s /= 10;
        --fraction;
    }
    if (fraction == 0) {
        value = static_cast<double>(s);
        return true;
    }
    long double scale = 1.0L;
    for (int k = 0; k < fraction; ++k) scale *= 10.0L;
    value = static_cast<double>(static_cast<long double>(static_cast<qint64>(s)) / scale);
    return true;
}

bool IsIntegerLiteral(const TTok& t)
{
    qint64 value = 0;
    return IntegerLiteralValue(t, value);
}

namespace {

// What a held-apart literal is: 'i' an integer (its value in `integer`), 'r' another number, 's'
// a text; 0 when it stays in the shape.
char LiteralKind(const TTok& t, qint64& integer)
{
    if (t.Kind == TTokKind::String) {
        // Long texts stay in the text, which SQLite measures against its limits as it always has.
        if (t.Text.isEmpty() || t.Text.size() > 1000 || t.Text.contains(QChar(0))) return 0;
        return 's';
    }
    if (t.Kind != TTokKind::Number) return 0;
    if (IntegerLiteralValue(t, integer)) return 'i';
    // A decimal of at most 15 digits is what a double keeps, without reading it further.
    int digits = 0, points = 0;
    bool plain = true;
    for (const QChar c : t.Text) {
        if (c == u'.') ++points;
        else if (!c.isDigit()) plain = false;
        else if (digits > 0 || c != u'0') ++digits;
    }
    if (plain && points == 1 && digits <= 15) return 'r';
    const QString exact = ExactNumberText(t.Text);
    if (exact.isEmpty() || NeedsExactDigits(exact)) return 0;
    return 'r';
}

} // namespace

TToks LiteralShapeProbe(const TLiteralShape& shape)
{
    TToks probe = shape.Toks;
    for (size_t k = 0; k < shape.Lifted.size(); ++k) {
        TTok& t = probe[shape.Lifted[k]];
        t.Text = t.Upper = shape.Kinds[k] == 's' || shape.Kinds[k] == 'd' ? QStringLiteral("x") : shape.Kinds[k] == 'i' ? QStringLiteral("7") : QStringLiteral("0.5");
    }
    return probe;
}

bool LiteralInsertShape(const TToks& toks, TLiteralShape& shape, bool marked, QStringView keyEnd, const QString* sameAs)
{
    const int n = static_cast<int>(toks.size());
    if (!IsWordAt(toks, 0, "INSERT") || !IsWordAt(toks, 1, "INTO") || n < 3 || !toks[2].IsName()) return false;
    // [owner.]table [alias] [(column, ...)]: names only, so the statement reads nothing.
    int i = 3;
    if (IsSym(toks, i, ".")) {
        if (i + 1 >= n || !toks[i + 1].IsName()) return false;
        i += 2;
    }
    if (i < n && toks[i].IsName() && !IsWordAt(toks, i, "VALUES")) ++i;
    if (IsSym(toks, i, "(")) {
        for (++i;; i += 2) {
            if (i >= n || !toks[i].IsName()) return false;
            if (IsSym(toks, i + 1, ")")) break;
            if (!IsSym(toks, i + 1, ",")) return false;
        }
        i += 2;
    }
    if (!IsWordAt(toks, i, "VALUES") || !IsSym(toks, i + 1, "(")) return false;
    // A value list holds at most one literal for every two of the statement's tokens.
    std::vector<int> lifted;
    std::string kinds;
    std::vector<qint64> integers;
    lifted.reserve(size_t(n) / 2);
    kinds.reserve(size_t(n) / 2);
    integers.reserve(size_t(n) / 2);
    bool binds = false;
    // A DATE or TIMESTAMP literal is held apart as the text it is stored as, which its
    // translation writes in its place: the statement is read as if each were that text alone
    // (its word left out), through the places of those tokens (`at`) rather than a copy of them.
    auto typedAt = [&](int c) {
        if (c < i + 2 || c + 1 >= n || toks[c].Kind != TTokKind::Word || toks[c + 1].Kind != TTokKind::String) return false;
        const QString& w = toks[c].Upper;
        return w == QLatin1String("DATE") || w == QLatin1String("TIMESTAMP");
    };
    std::vector<int> at;            // the statement's token at each place read, when a word is left out
    std::vector<int> typedPlaces;   // the places read of the typed literals, in order
    std::vector<QString> stored;    // and their stored texts
    for (int c = i + 2; c + 1 < n; ++c) {
        if (!typedAt(c)) continue;
        QString text = TypedLiteralStorageText(toks[c].Upper == QLatin1String("DATE"), toks[c + 1].Text);
        if (text.isEmpty()) return false;
        if (at.empty()) at.reserve(toks.size());
        for (int k = at.empty() ? 0 : at.back() + 1; k < c; ++k) at.push_back(k);
        typedPlaces.push_back(static_cast<int>(at.size()));
        stored.push_back(std::move(text));
        at.push_back(++c);
    }
    if (!at.empty())
        for (int k = at.back() + 1; k < n; ++k) at.push_back(k);
    const int m = at.empty() ? n : static_cast<int>(at.size());
    auto src = [&](int k) -> const TTok& { return toks[size_t(at.empty() ? k : at[size_t(k)])]; };
    auto symAt = [&](int k, const char* s) { return k >= 0 && k < m && src(k).Kind == TTokKind::Symbol && SameLatin1(src(k).Text, s); };
    auto typedIndex = [&](int k) {
        return static_cast<int>(std::find(typedPlaces.cbegin(), typedPlaces.cend(), k) - typedPlaces.cbegin());
    };
    for (i += 2;; i += 2) {
        if ((symAt(i, "-") || symAt(i, "+")) && i + 1 < m && src(i + 1).Kind == TTokKind::Number) ++i;
        if (i >= m) return false;
        const TTok& t = src(i);
        qint64 integer = 0;
        const char kind = !typedPlaces.empty() && typedIndex(i) < static_cast<int>(typedPlaces.size()) ? 'd' : LiteralKind(t, integer);
        if (kind) {
            lifted.push_back(i);
            kinds.push_back(kind);
            integers.push_back(integer);
        } else if (t.Kind == TTokKind::Bind) {
            binds = true;
        } else if (!(t.Kind == TTokKind::String && t.Text.isEmpty())
                   && !(t.Kind == TTokKind::Word && (SameLatin1(t.Upper, "NULL") || SameLatin1(t.Upper, "DEFAULT")))) {
            return false;
        }
        if (symAt(i + 1, ")") && i + 2 == m) break;
        if (!symAt(i + 1, ",")) return false;
    }
    // Bind variables take SQLite's first parameters, one a name in the order the names come;
    // the held-apart literals are numbered after them (a typed literal's word is no bind).
    QStringList names;
    if (binds)
        for (const TTok& t : toks)
            if (t.Kind == TTokKind::Bind && !names.contains(t.Upper)) names << t.Upper;
    shape.Binds = static_cast<int>(names.size());
    shape.Literals.clear();
    shape.Literals.reserve(lifted.size());
    for (const int k : lifted) {
        shape.Literals.push_back(src(k));
        if (const int d = typedPlaces.empty() ? 0 : typedIndex(k); d < static_cast<int>(typedPlaces.size()))
            shape.Literals.back().Text = shape.Literals.back().Upper = stored[size_t(d)];
    }
    shape.Toks.clear();
    if (marked) {
        shape.Toks.reserve(size_t(m));
        for (int k = 0; k < m; ++k) shape.Toks.push_back(src(k));
        for (size_t d = 0; d < typedPlaces.size(); ++d)
            shape.Toks[size_t(typedPlaces[d])].Text = shape.Toks[size_t(typedPlaces[d])].Upper = stored[d];
        for (size_t k = 0; k < lifted.size(); ++k) shape.Toks[size_t(lifted[k])].Lift = shape.Binds + static_cast<int>(k) + 1;
    }
    // The key: each token its kind and its text (a held-apart literal its kind only), ended by a
    // separator, so that two statements of one key are of one shape. A script's statements come
    // in runs of one shape: the key given is read against the tokens in place, and shared when
    // every character agrees, without writing the statement's own.
    if (sameAs) {
        const QChar* p = sameAs->constData();
        const QChar* const e = p + sameAs->size();
        bool same = true;
        for (int k = 0, l = 0; k < m && same; ++k) {
            const TTok& t = src(k);
            same = p != e && *p++ == QChar(u'0' + static_cast<int>(t.Kind));
            if (!same) break;
            if (l < static_cast<int>(lifted.size()) && lifted[size_t(l)] == k) {
                same = p != e && *p++ == QLatin1Char(kinds[size_t(l++)]);
            } else {
                // Four characters at a time in place, the rest one by one: most texts are short.
                const QString& text = t.Kind == TTokKind::Word ? t.Upper : t.Text;
                const QChar* q = text.constData();
                qsizetype left = text.size();
                same = e - p >= left;
                for (; same && left >= 4; q += 4, p += 4, left -= 4) {
                    quint64 a, b;
                    std::memcpy(&a, q, sizeof a);
                    std::memcpy(&b, p, sizeof b);
                    same = a == b;
                }
                for (; same && left > 0; --left) same = *q++ == *p++;
            }
            same = same && p != e && *p++ == QChar(0x1F);
        }
        if (same && e - p == keyEnd.size() && std::equal(keyEnd.cbegin(), keyEnd.cend(), p)) {
            shape.Key = *sameAs;
            shape.Lifted = std::move(lifted);
            shape.Kinds = std::move(kinds);
            shape.Integers = std::move(integers);
            return true;
        }
    }
    qsizetype length = 0;
    for (int k = 0, l = 0; k < m; ++k) {
        const TTok& t = src(k);
        if (l < static_cast<int>(lifted.size()) && lifted[size_t(l)] == k) ++l, length += 3;
        else length += 2 + (t.Kind == TTokKind::Word ? t.Upper : t.Text).size();
    }
    shape.Key = QString(length + keyEnd.size(), Qt::Uninitialized);
    QChar* out = shape.Key.data();
    for (int k = 0, l = 0; k < m; ++k) {
        const TTok& t = src(k);
        *out++ = QChar(u'0' + static_cast<int>(t.Kind));
        if (l < static_cast<int>(lifted.size()) && lifted[size_t(l)] == k) {
            *out++ = QLatin1Char(kinds[size_t(l++)]);
        } else {
            const QString& text = t.Kind == TTokKind::Word ? t.Upper : t.Text;
            std::copy(text.cbegin(), text.cend(), out);
            out += text.size();
        }
        *out++ = QChar(0x1F);
    }
    std::copy(keyEnd.cbegin(), keyEnd.cend(), out);
    shape.Lifted = std::move(lifted);
    shape.Kinds = std::move(kinds);
    shape.Integers = std::move(integers);
    return true;
}

} // namespace dac::standin
