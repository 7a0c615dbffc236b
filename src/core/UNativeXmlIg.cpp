#include "core/UNativeXmlIg.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/rtl/Utf8Scan.h"

#include <QIODevice>

namespace UNativeXmlIg {

namespace {

const QString kOpenPrefix = QStringLiteral("<kestrin_");
const QString kClosePrefix = QStringLiteral("</kestrin_");

// The format has no escaping, so a value holding the prefixed markup or line
// breaks other than CR LF would come back changed. Such a value is written
// behind this mark with "&", "<", ">", CR and LF as entities. The mark starts
// with the prefixed markup, which no value of an older file can have held
// intact, and the encoded text holds neither "<" nor a line break.
const QString kEscapedMark = QStringLiteral("<kestrin_escaped/>");

// Written in UTF-8, in which "<", "&", CR and LF are single bytes that no other character's
// bytes contain: a value is checked, escaped and normalised as bytes, without decoding it.
bool NeedsEscape(QByteArrayView v)
{
    static const QByteArray open = kOpenPrefix.toUtf8(), close = kClosePrefix.toUtf8();
    if (v.isEmpty()) return false;   // an empty value's data may be null, which memchr may not be given
    const char* p = v.data();
    const qsizetype n = v.size();
    // Jumps from "<" to "<" (memchr), and checks the line breaks 16 bytes a step: the usual
    // text has one in every few dozen bytes, too many for a search from each to the next.
    for (const char* at = p; (at = static_cast<const char*>(std::memchr(at, '<', size_t(p + n - at)))); ++at) {
        const QByteArrayView rest(at, p + n - at);
        if (rest.startsWith(open) || rest.startsWith(close)) return true;
    }
    return rtl::FindLoneLineBreak(v) >= 0;
}

QByteArray EscapeValue(QByteArrayView v)
{
    QByteArray r;
    r.reserve(v.size() + v.size() / 8);
    qsizetype from = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char* entity = nullptr;
        switch (v[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\r': entity = "&#13;"; break;
        case '\n': entity = "&#10;"; break;
        default: continue;
        }
        r.append(v.sliced(from, i - from));
        r.append(entity);
        from = i + 1;
    }
    r.append(v.sliced(from));
    return r;
}

QString UnescapeValue(const QString& v)
{
    static const struct { QString Entity; QChar Ch; } kEntities[] = {
        {QStringLiteral("&amp;"), u'&'}, {QStringLiteral("&lt;"), u'<'}, {QStringLiteral("&gt;"), u'>'},
        {QStringLiteral("&#13;"), u'\r'}, {QStringLiteral("&#10;"), u'\n'},
    };
    QString r;
    r.reserve(v.size());
    for (qsizetype i = 0; i < v.size();) {
        bool matched = false;
        if (v[i] == u'&') {
            for (const auto& e : kEntities) {
                if (QStringView(v).mid(i).startsWith(e.Entity)) {
                    r += e.Ch;
                    i += e.Entity.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) r += v[i++];
    }
    return r;
}

// Every kind of line break becomes CR LF, as a string list reads and writes them. One pass:
// QString::replace moves the rest of the text for every batch of matches, which made a text of
// many lines quadratic. For texts (QString) and UTF-8 (QByteArray) alike.
template <class S>
S NormalizeLineBreaks(const S& text)
{
    const auto* p = text.constData();
    const qsizetype n = text.size();
    // The usual text has CR LF breaks only: it is kept as it is, without a copy. The test jumps
    // from break to break (indexOf and memchr search many characters a step).
    bool lone = false;
    for (qsizetype i = text.indexOf(u'\r'); i >= 0 && !lone; i = text.indexOf(u'\r', i + 1))
        lone = i + 1 == n || p[i + 1] != u'\n';
    for (qsizetype i = text.indexOf(u'\n'); i >= 0 && !lone; i = text.indexOf(u'\n', i + 1))
        lone = i == 0 || p[i - 1] != u'\r';
    if (!lone) return text;
    S t;
    t.reserve(n + n / 32 + 2);
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = p[i];
        if (c != u'\r' && c != u'\n') continue;
        t.append(p + from, i - from);
        if constexpr (std::is_same_v<S, QString>) t.append(u"\r\n");
        else t.append("\r\n");
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
        from = i + 1;
    }
    t.append(p + from, n - from);
    return t;
}

// Blanks and control characters at both ends, dropped in place: a file's text of many
// megabytes ends with a line break, and a copy without it would be the whole text again.
void TrimCtl(QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ') ++b;
    while (e > b && s[e - 1].unicode() <= u' ') --e;
    s.truncate(e);
    if (b > 0) s.remove(0, b);
}

} // namespace

namespace {

QByteArray TagName(const QString& Name)
{
    return NormalizeLineBreaks(XML_IG_Prefix.toUtf8() + Name.toUtf8());
}

} // namespace

void WriteOpenTag(const QString& Name, const std::function<void(QByteArrayView)>& put)
{
    put("<");
    put(TagName(Name));
    put(">");
}

void WriteCloseTag(const QString& Name, const std::function<void(QByteArrayView)>& put)
{
    put("</");
    put(TagName(Name));
    put(">");
}

void WriteNodeToUtf8(const TXmlNodeIg* node, const std::function<void(QByteArrayView)>& put)
{
    if (!node || node->Name.isEmpty()) return;
    const QByteArray name = TagName(node->Name);
    put("<");
    put(name);
    put(">");
    if (node->Nodes.isEmpty()) {
        QByteArray own;
        if (node->Utf8Value.isNull()) {
            if (const qsizetype at = rtl::UnpairedSurrogate(node->Value); at >= 0)
                throw rtl::EConvertError(QStringLiteral("element \"%1\" holds a lone UTF-16 surrogate (U+%2), which only a "
                                                        "UTF-16 file can hold")
                                             .arg(node->Name)
                                             .arg(int(node->Value[at].unicode()), 4, 16, QLatin1Char('0')));
            own = node->Value.toUtf8();
        }
        const QByteArrayView value = node->Utf8Value.isNull() ? QByteArrayView(own) : QByteArrayView(node->Utf8Value);
        // A value without lone line breaks has CR LF ones only: it is written as it is.
        if (NeedsEscape(value)) {
            static const QByteArray mark = kEscapedMark.toUtf8();
            put(mark);
            put(EscapeValue(value));
        } else {
            put(value);
        }
    } else {
        for (const TXmlNodeIg* child : node->Nodes) WriteNodeToUtf8(child, put);
    }
    put("</");
    put(name);
    put(">");
}

namespace {

// Reads the text in one pass. Where an element ends is its first closing tag
// inside its parent's content; closing tags are indexed by name once, so a
// missing one costs no search of the rest. Nodes are filled in document order
// with an explicit stack, whose depth is bounded.
class TTreeReader {
public:
    explicit TTreeReader(const QString& text) : s(text), n(int(text.size()))
    {
        const QStringView view(s);
        // From "<" to "<": indexOf searches many characters a step.
        for (int p = int(view.indexOf(u'<')); p >= 0 && p + 1 < n; p = int(view.indexOf(u'<', p + 1))) {
            if (view.mid(p).startsWith(kOpenPrefix)) FOpenings.push_back(p);
            if (s[p + 1] != u'/') continue;
            // A closing tag ends at the first ">"; one with "<" in its name
            // can close nothing (an opening tag's name ends at its first ">").
            int j = p + 2;
            while (j < n && s[j] != u'>' && s[j] != u'<') ++j;
            if (j < n && s[j] == u'>') {
                const QStringView tag = view.mid(p + 2, j - p - 2);
                if (tag.startsWith(XML_IG_Prefix)) FClosings[tag].push_back(p);
            }
        }
    }

    struct EDepth {};

    // Parses [from, to) into node; returns the offset after its element.
    int Read(TXmlNodeIg* node, int from, int to)
    {
        std::vector<TFrame> stack;
        TFrame children{};
        const int next = Element(node, from, to, children);
        if (children.Node) stack.push_back(children);
        while (!stack.empty()) {
            const TFrame f = stack.back();
            if (f.Cursor >= f.End) {
                stack.pop_back();
                continue;
            }
            auto* child = new TXmlNodeIg;
            f.Node->NodeAdd(child);
            TFrame grand{};
            stack.back().Cursor = Element(child, f.Cursor, f.End, grand);
            if (grand.Node) {
                // Frames are the elements with children; the leaf inside them is one level more.
                if (int(stack.size()) + 1 >= MaxDepth)
                    throw EDepth();
                stack.push_back(grand);
            }
        }
        return next;
    }

private:
    // A node whose content [Cursor, End) still holds children to read.
    struct TFrame {
        TXmlNodeIg* Node = nullptr;
        int Cursor = 0;
        int End = 0;
    };

    // One element at [pos, end) into node, as the format reads it: the tag up
    // to the first ">", its content up to the first closing tag of that name;
    // no closing tag: an empty element and reading goes on after the opening
    // tag; text that is no prefixed tag: the node's value. Children, when the
    // content holds prefixed markup, are left to the caller through kids.
    int Element(TXmlNodeIg* node, int pos, int end, TFrame& kids)
    {
        kids = TFrame{};
        if (pos >= end) return pos;
        int gt = pos;
        while (gt < end && s[gt] != u'>') ++gt;
        if (gt >= end) {
            node->Value = s.mid(pos, end - pos);
            return end;
        }
        const QStringView tag = QStringView(s).mid(pos + 1, gt - pos - 1);
        if (!tag.startsWith(XML_IG_Prefix)) {
            node->Value = s.mid(pos, end - pos);
            return end;
        }
        node->SetClearNodeName(tag.toString());
        const int closeLen = int(tag.size()) + 3;
        int close = -1;
        if (const auto it = FClosings.constFind(tag); it != FClosings.constEnd()) {
            const auto found = std::lower_bound(it->begin(), it->end(), gt + 1);
            if (found != it->end() && *found + closeLen <= end) close = *found;
        }
        if (close < 0) return gt + 1;
        const int contentStart = gt + 1;
        const QStringView content = QStringView(s).mid(contentStart, close - contentStart);
        if (content.startsWith(kEscapedMark)) {
            node->Value = UnescapeValue(content.mid(kEscapedMark.size()).toString());
        } else if (HasOpening(contentStart, close)) {
            kids = TFrame{node, contentStart, close};
        } else {
            node->Value = content.toString();
        }
        return close + closeLen;
    }

    // Whether "<kestrin_" stands wholly inside [from, to).
    bool HasOpening(int from, int to) const
    {
        const auto it = std::lower_bound(FOpenings.begin(), FOpenings.end(), from);
        return it != FOpenings.end() && *it + int(kOpenPrefix.size()) <= to;
    }

    const QString& s;
    const int n;
    std::vector<int> FOpenings;
    QHash<QStringView, std::vector<int>> FClosings;
};

} // namespace

void ParseNodeChildrens(TXmlNodeIg* node, QString& text)
{
    TTreeReader reader(text);
    int next = 0;
    try {
        next = reader.Read(node, 0, int(text.size()));
    } catch (const TTreeReader::EDepth&) {
        throw rtl::Exception(QStringLiteral("Elements are nested deeper than %1 levels").arg(MaxDepth));
    }
    text.remove(0, next);
}

} // namespace UNativeXmlIg

// ---- TXmlNodeIg

TXmlNodeIg::TXmlNodeIg() = default;

TXmlNodeIg::~TXmlNodeIg()
{
    for (TXmlNodeIg* child : Nodes) delete child;
}

void TXmlNodeIg::NodeAdd(TXmlNodeIg* pNode)
{
    Nodes.append(pNode);
}

void TXmlNodeIg::NodeAddWithSort(TXmlNodeIg* pNode, qint32 AWeight)
{
    pNode->Weight = AWeight;
    for (qsizetype i = 0; i < Nodes.size(); ++i) {
        if (Nodes[i]->Weight >= AWeight) {
            Nodes.insert(i, pNode);
            return;
        }
    }
    Nodes.append(pNode);
}

void TXmlNodeIg::NodesAdd(const QList<TXmlNodeIg*>& pNodes)
{
    for (TXmlNodeIg* n : pNodes) NodeAdd(n);
}

int TXmlNodeIg::NodeCount() const
{
    return int(Nodes.size());
}

TXmlNodeIg* TXmlNodeIg::NodeByName(const QString& ANodeName) const
{
    const QString wanted = ANodeName.toLower();
    for (TXmlNodeIg* n : Nodes)
        if (n->Name.toLower() == wanted) return n;
    return nullptr;
}

bool TXmlNodeIg::IsEmpty() const
{
    return Value.isEmpty() && Nodes.isEmpty();
}

qint64 TXmlNodeIg::GetValueAsInt64() const
{
    return Value.isEmpty() ? 0 : rtl::StrToInt64(Value);
}

void TXmlNodeIg::SetClearNodeName(const QString& tag)
{
    Name = tag.mid(UNativeXmlIg::Len_XML_IG_Prefix);
}

// ---- TNativeXmlIg

TNativeXmlIg::TNativeXmlIg() : FRoot(new TXmlNodeIg) {}

TNativeXmlIg::~TNativeXmlIg()
{
    delete FRoot;
}

TXmlNodeIg* TNativeXmlIg::NodeNew(const QString& ANewNodeName)
{
    auto* n = new TXmlNodeIg;
    n->Name = ANewNodeName;
    return n;
}

TXmlNodeIg* TNativeXmlIg::NodeNewText(const QString& ANewNodeName, const QString& ANewNodeValue)
{
    TXmlNodeIg* n = NodeNew(ANewNodeName);
    n->Value = ANewNodeValue;
    return n;
}

TXmlNodeIg* TNativeXmlIg::NodeNewText(const QString& ANewNodeName, qint64 ANewNodeValue)
{
    return NodeNewText(ANewNodeName, QString::number(ANewNodeValue));
}

void TNativeXmlIg::SaveToFile(const QString& FileName) const
{
    // Written piece by piece: the file's text is never held whole, a text given as UTF-8 is
    // never decoded. One line per line of the text, each ended by CR LF; no text, no bytes.
    try {
        rtl::WriteFileAtomically(FileName, [&](QIODevice& to) {
            qint64 written = 0;
            const auto put = [&](QByteArrayView bytes) {
                if (bytes.isEmpty()) return;
                rtl::WriteAll(to, bytes, FileName);
                written += bytes.size();
            };
            UNativeXmlIg::WriteNodeToUtf8(FRoot, put);
            if (written > 0) put(UNativeXmlIg::FileEnd);
        });
    } catch (const rtl::EConvertError& e) {
        throw rtl::EConvertError(QStringLiteral("Cannot write file \"%1\": %2").arg(FileName, e.Message()));
    }
}

void TNativeXmlIg::LoadFromFile(const QString& FileName)
{
    LoadFromText(ReadFileText(FileName), FileName);
}

QString TNativeXmlIg::ReadFileText(const QString& FileName)
{
    QString text = UNativeXmlIg::NormalizeLineBreaks(rtl::LoadTextFile(FileName));
    if (!text.contains(UNativeXmlIg::XML_IG_Prefix)) return QString();
    if (text.startsWith(QStringLiteral("<?xml"))) text.remove(0, text.indexOf(u'>') + 1);
    UNativeXmlIg::TrimCtl(text);
    return text;
}

void TNativeXmlIg::LoadFromText(const QString& text, const QString& FileName)
{
    if (!text.contains(UNativeXmlIg::XML_IG_Prefix)) return;
    // A damaged file adds nothing: the root is put back as it was.
    const QString oldName = FRoot->Name;
    const QString oldValue = FRoot->Value;
    const qsizetype oldCount = FRoot->Nodes.size();
    auto restore = [&] {
        while (FRoot->Nodes.size() > oldCount) delete FRoot->Nodes.takeLast();
        FRoot->Name = oldName;
        FRoot->Value = oldValue;
    };
    try {
        UNativeXmlIg::TTreeReader(text).Read(FRoot, 0, int(text.size()));
    } catch (const UNativeXmlIg::TTreeReader::EDepth&) {
        restore();
        throw rtl::EDamagedFileError(FileName, QStringLiteral("elements are nested deeper than %1 levels")
                                                   .arg(UNativeXmlIg::MaxDepth));
    } catch (...) {
        restore();
        throw;
    }
}
