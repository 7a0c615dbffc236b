#include "core/TextsStore.h"

#include <QVector>
#include <algorithm>

#include "platform/dac/OraScriptParser.h"
#include "platform/rtl/SysUtils.h"

namespace {

// What a character of the comment-free text belongs to: squeezing and the
// joining of lines touch only code.
enum class TKind : unsigned char { Code, Quoted, Hint };

struct TMarkedText {
    QString Text;
    QVector<TKind> Kinds;

    void Add(const QString& s, TKind kind)
    {
        Text += s;
        Kinds.insert(Kinds.size(), s.size(), kind);
    }
    void Add(QChar c, TKind kind)
    {
        Text += c;
        Kinds.append(kind);
    }
};

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Whether the blank between the text so far and the next character must stay
// because without it the two would read as something else: an operator of two
// characters ("- -" is no comment, "< =" no "<="), two quoted texts
// ("'a' 'b'" is not "'a''b'"), or a lone word q, n or nq before a quote
// ("q '='" is no q-quote).
bool SpaceSeparates(const QString& before, QChar next)
{
    if (before.isEmpty())
        return false;
    const QChar prev = before.back();
    static const char* const fused[] = {"--", "<=", ">=", "<>", "!=", "^=", "~=", "||", "=>", "<<", ">>", ":=", "''"};
    for (const char* f : fused)
        if (prev == QLatin1Char(f[0]) && next == QLatin1Char(f[1]))
            return true;
    if (next != u'\'')
        return false;
    qsizetype start = before.size();
    while (start > 0 && IsIdentChar(before[start - 1]))
        --start;
    const QString word = before.mid(start).toLower();
    return word == u"q" || word == u"n" || word == u"nq";
}

// Removes the comments and marks quoted text and hints. Kept lines end with
// CR LF; line breaks inside quoted text and hints are left as they are.
TMarkedText StripComments(const QString& s)
{
    const int n = s.size();
    TMarkedText out;
    TMarkedText line;          // the current line, not yet known to be kept
    bool lineBlank = true;     // it holds only blanks and removed block comments
    auto endLine = [&] {
        out.Text += line.Text;
        out.Kinds += line.Kinds;
        out.Add(QStringLiteral("\r\n"), TKind::Code);
        line = TMarkedText();
        lineBlank = true;
    };
    auto skipLineBreak = [&](int i) {
        if (i < n && s[i] == u'\r')
            return (i + 1 < n && s[i + 1] == u'\n') ? i + 2 : i + 1;
        return (i < n && s[i] == u'\n') ? i + 1 : i;
    };

    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (IsLineBreak(c)) {
            endLine();
            i = skipLineBreak(i);
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            int eol = i + 2;
            while (eol < n && !IsLineBreak(s[eol]))
                ++eol;
            if (lineBlank) {
                // A comment line goes with its line break.
                line = TMarkedText();
                i = skipLineBreak(eol);
            } else {
                i = eol;
            }
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int close = s.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0) {
                // Unclosed: the server reads the rest as this comment, so the
                // rest stays exactly as written.
                line.Add(s.mid(i), TKind::Quoted);
                lineBlank = false;
                i = n;
                continue;
            }
            const int end = close + 2;
            if (i + 2 < n && s[i + 2] == u'+') {
                line.Add(s.mid(i, end - i), TKind::Hint);
                lineBlank = false;
            } else {
                // Two tokens the comment separated stay apart.
                const bool before = !line.Text.isEmpty() && !IsBlankOrControl(line.Text.back());
                const bool after = end < n && !IsBlankOrControl(s[end]);
                if (before && after)
                    line.Add(u' ', TKind::Code);
            }
            i = end;
            continue;
        }
        if ((c == u':' || c == u'&') && i + 1 < n && IsIdentChar(s[i + 1])) {
            // A bind or macro name: a q or n in it opens no quote.
            int j = i + 1;
            while (j < n && IsIdentChar(s[j]))
                ++j;
            line.Add(s.mid(i, j - i), TKind::Code);
            lineBlank = false;
            i = j;
            continue;
        }
        const int quoted = dac::TOraScriptParser::QuotedEnd(s, i);
        if (quoted >= 0) {
            line.Add(s.mid(i, quoted - i), TKind::Quoted);
            lineBlank = false;
            i = quoted;
            continue;
        }
        line.Add(c, TKind::Code);
        if (!IsBlankOrControl(c))
            lineBlank = false;
        ++i;
    }
    if (!line.Text.isEmpty())
        endLine();
    return out;
}

} // namespace

QString TextsStore::DeleteComments(const QString& text)
{
    return StripComments(text).Text;
}

QString TTextsStoreEh::MinimizeSQL(const QString& text)
{
    const TMarkedText marked = StripComments(text);
    const QString& t = marked.Text;
    const int n = t.size();

    // Line breaks of code become one space each, those of hints too; quoted
    // text keeps its own.
    QString joined;
    QVector<TKind> kinds;
    joined.reserve(n);
    kinds.reserve(n);
    for (int i = 0; i < n; ++i) {
        const TKind kind = marked.Kinds[i];
        const QChar c = t[i];
        if (kind != TKind::Quoted && IsLineBreak(c)) {
            if (c == u'\r' && i + 1 < n && t[i + 1] == u'\n' && marked.Kinds[i + 1] == kind)
                ++i;
            joined += u' ';
            kinds.append(kind);
            continue;
        }
        joined += c;
        kinds.append(kind);
    }

    // Squeeze spaces of code, but never so that two tokens fuse into another.
    static const QString spaceBefore = QStringLiteral(" !'()+,-:;<=>|");
    static const QString spaceAfter = QStringLiteral("!'()+,-;<=>|");
    QString result;
    result.reserve(joined.size());
    int keptEnd = 0;   // just past the last character of quoted text or a hint: never trimmed
    const int m = joined.size();
    for (int i = 0; i < m; ++i) {
        const QChar c = joined[i];
        if (c == u' ' && kinds[i] == TKind::Code) {
            const bool dropForNext = i + 1 < m && spaceBefore.contains(joined[i + 1]);
            const bool dropForPrev = !result.isEmpty() && spaceAfter.contains(result.back());
            if ((dropForNext || dropForPrev) && !(i + 1 < m && SpaceSeparates(result, joined[i + 1])))
                continue;
        }
        result += c;
        if (kinds[i] != TKind::Code)
            keptEnd = result.size();
    }

    int first = 0;
    int last = result.size();
    while (first < last && IsBlankOrControl(result[first]))
        ++first;
    while (last > std::max(first, keptEnd) && IsBlankOrControl(result[last - 1]))
        --last;
    return result.mid(first, last - first);
}

// ---- The store: items, collection, component ----

void TTextsStoreItemEh::SetName(const QString& name)
{
    if (name.compare(FName, Qt::CaseInsensitive) != 0 && FCollection
        && FCollection->FindTextsStoreItem(name))
        throw rtl::Exception(QStringLiteral("TextsStoreItems '%1' already exist!").arg(name));
    FName = name;
}

void TTextsStoreItemEh::Assign(const TTextsStoreItemEh& source)
{
    SetName(source.Name());
    Data = source.Data;
}

TTextsStoreItemEh* TTextsStoreItemsEh::Add()
{
    FItems.push_back(std::make_unique<TTextsStoreItemEh>(this));
    return FItems.back().get();
}

void TTextsStoreItemsEh::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
}

void TTextsStoreItemsEh::Assign(const TTextsStoreItemsEh& source)
{
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.FItems)
        Add()->Assign(*item);
}

TTextsStoreItemEh* TTextsStoreItemsEh::FindTextsStoreItem(const QString& itemName) const
{
    for (const auto& item : FItems)
        if (item->Name().compare(itemName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

QString TTextsStoreItemsEh::GetText(const QString& itemName) const
{
    if (const TTextsStoreItemEh* item = FindTextsStoreItem(itemName))
        return item->Data;
    throw rtl::Exception(QStringLiteral("TextsStoreItems '%1' does not exist!").arg(itemName));
}

TTextsStoreEh::TTextsStoreEh(QObject* owner)
    : QObject(owner), Font(QStringLiteral("Calibri"), 11), FTextsCollection(std::make_unique<TTextsStoreItemsEh>())
{
}

TTextsStoreEh::~TTextsStoreEh() = default;

QString TTextsStoreEh::GetMinSQL(const QString& itemName) const
{
    const QString text = FTextsCollection->GetText(itemName);
    int first = 0;
    int last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    if (first == last)
        return QString();
    return MinimizeSQL(text.mid(first, last - first));
}
