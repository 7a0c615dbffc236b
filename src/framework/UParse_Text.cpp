// The plain-text routines of UParse: words at a position, the header of a CREATE
// script, the table of a trigger and the SQL inside host code. Each works in time
// bounded by what it reads (a word, a header, one pass over the text).

#include "framework/UParse.h"

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"

namespace UParse {

const QStringList const_c = {QStringLiteral("create "), QStringLiteral("create or replace "),
                             QStringLiteral("create and compile "), QStringLiteral("create and resolve "),
                             QStringLiteral("create or replace and resolve "), QStringLiteral("create or replace and compile ")};

const QStringList pA = {QStringLiteral("create"), QStringLiteral("declare"), QStringLiteral("begin"), QStringLiteral("insert"),
                        QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("merge"), QStringLiteral("select"),
                        QStringLiteral("with"), QStringLiteral("alter"), QStringLiteral("grant"), QStringLiteral("commit"),
                        QStringLiteral("rollback")};

int TDeclarations::IndexOf(const QString& name) const
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

QString TrimLeft(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    return s.mid(i);
}

bool IsWordChar(QChar c)
{
    return UFunc::IsIdentChar(c) || c == u'@';
}

// Two parts of a dotted name.
QString JoinParts(const QString& left, const QString& right)
{
    if (left.isEmpty()) return right;
    if (right.isEmpty()) return left;
    if (left.endsWith(u'.') || right.startsWith(u'.')) return left + right;
    return left + u'.' + right;
}

} // namespace

QString GetTextAtPos(const QString& S, int pPos, int Len, int& Start, int& Stop)
{
    Len = std::min(Len, int(S.size()));
    Start = Stop = pPos;
    if (Len <= 0 || pPos < 1 || pPos > Len) return QString();
    auto ch = [&](int i) { return i >= 1 && i <= Len ? S[i - 1] : QChar(); };
    int p = pPos;
    if (ch(p) == u'(') ++p;
    else if (ch(p) == u')') --p;
    if (p < 1 || p > Len) return QString();
    Start = Stop = p;
    if (ch(Start) == u'.') --Start, --Stop;
    if (Start < 1) return QString();
    if (ch(Start) == u'"') {
        if (ch(Start + 1) == u'.' && Start > 1 && ch(Start - 1) != u' ') --Start, --Stop;
        else if (ch(Start - 1) == u'.' && Start < Len && ch(Start + 1) != u' ') ++Start, ++Stop;
    }
    // Points, apostrophes and other characters name nothing.
    if (Start < 1 || Start > Len || !IsWordChar(ch(Start))) return QString();
    while (Stop < Len && IsWordChar(ch(Stop + 1)) && ch(Stop) != u'"') ++Stop;
    while (Start > 1 && IsWordChar(ch(Start - 1))) {
        if (Start != Stop && ch(Start) == u'"') break;
        --Start;
    }
    if (Stop < Start) return QString();
    if (ch(Start) == u'"' && ch(Stop) != u'"') {
        const int q = S.indexOf(u'"', Stop, Qt::CaseSensitive);   // 0-based from Stop + 1 (1-based)
        Stop = q < 0 || q >= Len ? Len : q + 1;
    } else if (ch(Stop) == u'"' && ch(Start) != u'"') {
        const int q = Start >= 2 ? S.lastIndexOf(u'"', Start - 2) : -1;
        Start = q < 0 ? 1 : q + 1;
    }
    const QString w = S.mid(Start - 1, Stop - Start + 1);
    for (QChar c : w)
        if (c != u'"') return w;
    return QString();   // a run of double quotes
}

QString GetFullWordFromText(const QString& pLine, int pPos, bool ACanLikeCollection)
{
    const int len = int(pLine.size());
    if (len == 0) return QString();
    int start = 0, stop = 0;
    QString w = GetTextAtPos(pLine, pPos, len, start, stop);
    if (w.isEmpty()) return QString();
    if (w == QLatin1String("\".\"")) {
        int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
        const QString left = GetTextAtPos(pLine, start, len, s1, e1);
        const QString right = GetTextAtPos(pLine, stop + 1, len, s2, e2);
        w = JoinParts(left, right);
        if (!left.isEmpty()) start = std::min(start, s1);
        if (!right.isEmpty()) stop = std::max(stop, e2);
    }
    auto ch = [&](int i) { return i >= 1 && i <= len ? pLine[i - 1] : QChar(); };
    for (int round = 0; round < 5; ++round) {
        if (start >= 3 && ch(start - 1) == u'.') {
            int s = 0, e = 0;
            const QString left = GetTextAtPos(pLine, start - 2, len, s, e);
            if (!left.isEmpty() && s < start) {
                w = JoinParts(left, w);
                start = s;
            }
        }
        if (stop + 2 <= len && ch(stop + 1) == u'.') {
            int s = 0, e = 0;
            const int at = ch(stop + 2) == u'"' ? stop + 3 : stop + 2;
            const QString right = GetTextAtPos(pLine, at, len, s, e);
            if (!right.isEmpty() && e > stop) {
                w = JoinParts(w, right);
                stop = e;
            }
        }
        if (ACanLikeCollection && stop + 2 <= len && ch(stop + 1) == u'(') {
            const int close = pLine.indexOf(u')', stop);   // 0-based index of the ")"
            if (close >= 0) {
                w += pLine.mid(stop, close - stop + 1);
                stop = close + 1;
            }
        }
    }
    return w.trimmed();
}

// ---------------------------------------------------------------------------
// CREATE headers

namespace {

// The text's first characters with every run of blanks and line breaks squeezed to one
// space, until `count` characters are made; *used tells how much of the text was read.
QString Squeezed(QStringView text, int count, int* used)
{
    QString out;
    out.reserve(count);
    int i = 0;
    bool blank = false;
    for (; i < text.size() && out.size() < count; ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t') {
            if (!blank) out += u' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    *used = i;
    return out;
}

bool StartsWithWord(const QString& s, const char* word)
{
    const QLatin1String w(word);
    return s.startsWith(w) && (s.size() == w.size() || s[w.size()] == u' ');
}

TOraObjectIg HeaderOf(const QString& script, bool dopCheck)
{
    TOraObjectIg r;
    // The header after the leading comments; its line breaks are squeezed like blanks.
    const QStringView body = QStringView(script).mid(UFunc::CommentsLeftEnd(script));
    // 200 characters of squeezed text; more when the name runs to the window's end.
    for (int window = 200;; window *= 4) {
        int used = 0;
        QString s = UFunc::AnsiLowerCaseForObjNameCharByChar(Squeezed(body, window, &used));
        const bool whole = used >= body.size();
        if (!s.startsWith(QLatin1String("create "))) return r;
        // The longest prefix the header begins with (a later CREATE in the window is
        // another statement's).
        for (int k = int(const_c.size()) - 1; k >= 0; --k)
            if (s.startsWith(const_c[k])) {
                s.remove(0, const_c[k].size());
                break;
            }
        s = TrimLeft(s);
        if (StartsWithWord(s, "noforce")) s = TrimLeft(s.mid(7));
        const int space = s.indexOf(u' ');
        if (space < 0) return r;
        QString type = s.left(space);
        s = TrimLeft(s.mid(space + 1));
        for (const char* second : {"body", "view", "class", "source", "table", "group"})
            if (StartsWithWord(s, second)) {
                type += u' ' + QString::fromLatin1(second);
                s = TrimLeft(s.mid(int(qstrlen(second))));
                break;
            }
        TObjectTypeIg kind = UObjectTypes::GetObjectTypeFromText(type);
        if (kind == igJava_Source && StartsWithWord(s, "named")) s = TrimLeft(s.mid(5));
        int n = 0;
        while (n < s.size() && (UFunc::IsIdentChar(s[n]) || s[n] == u'.')) ++n;
        if (n == s.size() && !whole) continue;   // the name may go on past the window
        if (n == 0) return r;                    // an unfinished header
        if (dopCheck && (kind == igPackage || kind == igType)) {
            // The first line "/" after the first line, when at least four lines follow it (a
            // later one has fewer), and the body's header after it. The lines are found one by
            // one: a long unit is not split whole.
            bool body = false;
            const QStringView all(script);
            for (qsizetype start = all.indexOf(u'\n') + 1; start > 0;) {
                const qsizetype next = all.indexOf(u'\n', start);
                QStringView line = next < 0 ? all.mid(start) : all.mid(start, next - start);
                while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
                if (line == QLatin1String("/")) {
                    int after = 0;   // the lines that follow it, counted up to 4
                    for (qsizetype at = next; at >= 0 && after < 4; at = all.indexOf(u'\n', at + 1)) ++after;
                    if (after >= 4)
                        body = HeaderOf(script.mid(next + 1), false).ObjectType == UObjectTypes::GetIgObjectBody(kind);
                    break;
                }
                start = next + 1;
            }
            if (!body) kind = UObjectTypes::GetIgObjectHeader(kind);
        }
        r.ObjectType = kind;
        const QString name = UFunc::AnsiUpperCaseForObjNameCharByChar(s.left(n).trimmed());
        const int dot = name.indexOf(u'.');
        if (dot < 0) {
            r.ObjectName = UFunc::DeleteKavichki(name);
        } else {
            r.ObjectOwner = UFunc::DeleteKavichki(name.left(dot).trimmed());
            r.ObjectName = UFunc::DeleteKavichki(name.mid(dot + 1).trimmed());
        }
        if (r.ObjectOwner.isEmpty() && DM && DM->OraSessionMain->Connected()) r.ObjectOwner = DM->User;
        r.ObjectFullName = r.ObjectOwner.isEmpty() ? r.ObjectName : r.ObjectOwner + u'.' + r.ObjectName;
        return r;
    }
}

} // namespace

TOraObjectIg GetOraObjectIgFromScript(const QString& Script, bool ADopCheck)
{
    return HeaderOf(Script, ADopCheck);
}

QString GetTriggerObjectName(const QString& Script)
{
    QString head = Script.left(1500);
    for (QChar& c : head) c = c.toLower();
    const int trigger = head.indexOf(QLatin1String("trigger"));
    if (!head.contains(QLatin1String("create")) || trigger < 0) return QString();
    int on = -1;
    for (int from = trigger + 10; (on = head.indexOf(QLatin1String("on"), from)) >= 0; from = on + 1) {
        const bool before = on == 0 || !UFunc::IsIdentChar(head[on - 1]);
        const bool after = on + 2 >= head.size() || !UFunc::IsIdentChar(head[on + 2]);
        if (before && after) break;
    }
    if (on < 0) return QString();
    const QString rest = UFunc::DeleteCommentsLeft(TrimLeft(Script.mid(on + 2, 1000)));
    int n = 0;
    while (n < rest.size() && (UFunc::IsIdentChar(rest[n]) || rest[n] == u'.')) ++n;
    return UFunc::AnsiUpperCaseForObjNameCharByChar(rest.left(n));
}

// ---------------------------------------------------------------------------
// SQL in host code

namespace {

// The first occurrence of word in lower as a whole word; -1 when none.
int WholeWord(const QString& lower, const QString& word, int from = 0)
{
    for (int at = lower.indexOf(word, from); at >= 0; at = lower.indexOf(word, at + 1)) {
        const bool before = at == 0 || !UFunc::IsIdentChar(lower[at - 1]);
        const int end = at + int(word.size());
        const bool after = end >= lower.size() || !UFunc::IsIdentChar(lower[end]);
        if (before && after) return at;
    }
    return -1;
}

// Junk around a host string: blanks, joins and character codes (#13, #$D, #$0A).
bool IsCodeJunk(const QString& s, int i)
{
    const QChar c = s[i];
    if (QStringView(u" #$&+/_|").contains(c)) return true;
    if (i >= 1 && s[i - 1] == u'#' && c.isDigit()) return true;
    if (i >= 2 && s[i - 2] == u'#' && (c.isDigit() || c == u'A' || c == u'D')) return true;
    if (i >= 3 && s[i - 3] == u'#' && (c == u'A' || c == u'D')) return true;
    return false;
}

QString CleanHostLine(QString line)
{
    // Everything after a "//" comment, from the last one backwards.
    for (int at = line.lastIndexOf(QLatin1String("//")); at >= 0; at = line.lastIndexOf(QLatin1String("//"), at - 1)) {
        line.truncate(at + 1);
        if (at == 0) break;
    }
    const int len = int(line.size());
    int i = 0;
    while (i < len) {
        const QChar c = line[i];
        if (IsCodeJunk(line, i) || (c == u'\'' && (i == 0 || line[i - 1] != u'\''))) ++i;
        else break;
    }
    int start = 0;
    if (i > 0) {
        int k = i - 1;
        while (k > 0 && line[k] == u' ') --k;
        start = line[k] == u'\'' || line[k] == u'"' ? k + 1 : k;
    }
    int j = len - 1;
    while (j >= start) {
        const QChar c = line[j];
        if (IsCodeJunk(line, j) || (c == u'\'' && (j == len - 1 || line[j + 1] != u'\''))) --j;
        else break;
    }
    return j < start ? QString() : line.mid(start, j - start + 1);
}

} // namespace

QString GetOnlySQLText(const QString& Text)
{
    QString s = Text.trimmed();
    // The first whole word of the list: one pass over the words of the text, up to it.
    int first = -1, word = -1;
    for (int i = 0; i < s.size() && first < 0;) {
        if (!UFunc::IsIdentChar(s[i])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < s.size() && UFunc::IsIdentChar(s[end])) ++end;
        const QStringView w = QStringView(s).mid(i, end - i);
        for (int k = 0; k < pA.size(); ++k)
            if (w.compare(pA[k], Qt::CaseInsensitive) == 0) {
                first = i, word = k;
                break;
            }
        i = end;
    }
    bool block = false;
    if (first >= 0) {
        block = word <= 2 || (pA[word] == QLatin1String("with") && WholeWord(s.toLower(), QStringLiteral("function")) >= 0);
        s.remove(0, first);
    }
    if (block) {
        const int end = std::max(s.lastIndexOf(u';'), s.lastIndexOf(u'/'));
        if (end >= 0) s.truncate(end + 1);
    } else {
        QString out;
        const QStringList lines = s.split(u'\n');
        for (QString line : lines) {
            if (line.endsWith(u'\r')) line.chop(1);
            int p = std::max(line.lastIndexOf(u';'), line.lastIndexOf(u'/'));
            if (p < 0) {
                out += line + QStringLiteral("\r\n");
                continue;
            }
            const int quote = line.lastIndexOf(u'\'', p);
            if (quote >= 0) p = quote;
            out += line.left(p);
            break;
        }
        s = out;
    }
    s.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (s.contains(QLatin1String("'#$D#$A'")) || s.contains(QLatin1String("'#$A'"))) {
        for (const char* code : {"'#$D#$A'", "'#$D#$A", "'#$A'", "'#$A"}) s.replace(QLatin1String(code), QStringLiteral("\r\n"));
        return s;
    }
    for (const char* junk : {"\\n\"", "\\n ", "\\n)", "vbnewline"}) s.remove(QLatin1String(junk));
    if (s.contains(QLatin1String("||")))
        for (const char* chr : {"chr(10)", "chr( 10 )", "chr( 10)", "chr(10 )"}) s.remove(QLatin1String(chr), Qt::CaseInsensitive);
    if (s.contains(QLatin1String("String(\""))) {
        s.remove(QLatin1String("String(\""));
        s.remove(QLatin1String("\")"));
    }
    QString out;
    out.reserve(s.size() + 16);
    QStringList lines = s.split(u'\n');
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        out += CleanHostLine(line) + QStringLiteral("\r\n");
    }
    return out;
}

} // namespace UParse
