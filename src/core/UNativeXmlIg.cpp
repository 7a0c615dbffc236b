#include "core/UNativeXmlIg.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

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

bool NeedsEscape(const QString& v)
{
    if (v.contains(kOpenPrefix) || v.contains(kClosePrefix)) return true;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\r' && (i + 1 == v.size() || v[i + 1] != u'\n')) return true;
        if (v[i] == u'\n' && (i == 0 || v[i - 1] != u'\r')) return true;
    }
    return false;
}

QString EscapeValue(const QString& v)
{
    QString r;
    r.reserve(v.size() + v.size() / 8);
    for (QChar c : v) {
        switch (c.unicode()) {
        case u'&': r += QStringLiteral("&amp;"); break;
        case u'<': r += QStringLiteral("&lt;"); break;
        case u'>': r += QStringLiteral("&gt;"); break;
        case u'\r': r += QStringLiteral("&#13;"); break;
        case u'\n': r += QStringLiteral("&#10;"); break;
        default: r += c;
        }
    }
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

// Every kind of line break becomes CR LF, as a string list reads and writes them.
QString NormalizeLineBreaks(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

// Blanks and control characters at both ends.
QString TrimCtl(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ') ++b;
    while (e > b && s[e - 1].unicode() <= u' ') --e;
    return s.mid(b, e - b);
}

} // namespace

void WriteNodeToStr(const TXmlNodeIg* node, QString& text)
{
    if (!node || node->Name.isEmpty()) return;
    text += u'<' + XML_IG_Prefix + node->Name + u'>';
    if (node->Nodes.isEmpty()) {
        if (NeedsEscape(node->Value)) text += kEscapedMark + EscapeValue(node->Value);
        else text += node->Value;
    } else {
        for (const TXmlNodeIg* child : node->Nodes) WriteNodeToStr(child, text);
    }
    text += QStringLiteral("</") + XML_IG_Prefix + node->Name + u'>';
}

void ParseNodeChildrens(TXmlNodeIg* node, QString& text)
{
    if (text.isEmpty()) return;
    const qsizetype gt = text.indexOf(u'>');
    if (gt < 0) {
        node->Value = text;
        text.clear();
        return;
    }
    const QString tag = text.mid(1, gt - 1);
    if (!tag.startsWith(XML_IG_Prefix)) {
        node->Value = text;
        text.clear();
        return;
    }
    node->SetClearNodeName(tag);
    const QString closing = QStringLiteral("</") + tag + u'>';
    const qsizetype close = text.indexOf(closing);
    if (close <= gt) {
        // No closing tag: an empty element, and parsing goes on after the opening tag.
        text.remove(0, gt + 1);
        return;
    }
    QString content = text.mid(gt + 1, close - gt - 1);
    text.remove(0, close + closing.size());
    if (content.startsWith(kEscapedMark)) {
        node->Value = UnescapeValue(content.mid(kEscapedMark.size()));
    } else if (content.contains(kOpenPrefix)) {
        // Each round consumes at least one character, so the loop ends.
        while (!content.isEmpty()) {
            auto* child = new TXmlNodeIg;
            node->NodeAdd(child);
            ParseNodeChildrens(child, content);
        }
    } else {
        node->Value = content;
    }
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
    QString text;
    UNativeXmlIg::WriteNodeToStr(FRoot, text);
    // One line per line of the text, each ended by CR LF; no text, no bytes.
    if (!text.isEmpty()) text = UNativeXmlIg::NormalizeLineBreaks(text) + QStringLiteral("\r\n");
    rtl::SaveTextFile(FileName, text, rtl::TTextEncoding::Utf8);
}

void TNativeXmlIg::LoadFromFile(const QString& FileName)
{
    QString text = UNativeXmlIg::NormalizeLineBreaks(rtl::LoadTextFile(FileName));
    if (!text.contains(UNativeXmlIg::XML_IG_Prefix)) return;
    if (text.startsWith(QStringLiteral("<?xml"))) text.remove(0, text.indexOf(u'>') + 1);
    text = UNativeXmlIg::TrimCtl(text);
    UNativeXmlIg::ParseNodeChildrens(FRoot, text);
}
