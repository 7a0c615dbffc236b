#pragma once
// The program's small XML tree: elements that hold either a text value or child
// elements, written as one run of text in which every element name carries the
// product prefix. It keeps the session-restore file.
//
// UTF-8 without BOM; a value that would be read back differently is written as
// "<kestrin_escaped/>" followed by the value with entities. A file is read in one
// pass (closing tags indexed by name, an explicit stack instead of recursion);
// elements nested deeper than MaxDepth make the file damaged and add nothing.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace UNativeXmlIg {

// Put before every element name in the file.
inline const QString XML_IG_Prefix = QStringLiteral("kestrin_");
constexpr int Len_XML_IG_Prefix = 8;
// What ends a file after its root element.
inline constexpr char FileEnd[] = "\r\n";
// How deep elements may nest in a file that is read; a deeper file is damaged.
constexpr int MaxDepth = 256;

} // namespace UNativeXmlIg

// An element. It owns its children: deleting a node deletes them, first to last.
class TXmlNodeIg {
public:
    TXmlNodeIg();
    ~TXmlNodeIg();
    TXmlNodeIg(const TXmlNodeIg&) = delete;
    TXmlNodeIg& operator=(const TXmlNodeIg&) = delete;

    QString Name;                // without the prefix; a node without a name is not written
    QString Value;               // written only when the node has no children
    // When not null: the value as UTF-8, written instead of Value (a large text taken as bytes
    // is written without decoding it). Reading fills Value only.
    QByteArray Utf8Value;
    qint32 Weight = 0;           // ordering key of NodeAddWithSort
    QList<TXmlNodeIg*> Nodes;    // children in document order, owned

    // Appends pNode as the last child and takes it over.
    void NodeAdd(TXmlNodeIg* pNode);
    // Inserts pNode before the first child whose Weight is >= AWeight, else at the end.
    void NodeAddWithSort(TXmlNodeIg* pNode, qint32 AWeight);
    void NodesAdd(const QList<TXmlNodeIg*>& pNodes);
    int NodeCount() const;
    // The first direct child with that name, compared without regard to case; nullptr when none.
    TXmlNodeIg* NodeByName(const QString& ANodeName) const;
    bool IsEmpty() const;
    // 0 for an empty value; raises rtl::EConvertError when the value is no integer.
    qint64 GetValueAsInt64() const;
    qint64 ValueAsInt64() const { return GetValueAsInt64(); }
    // Name = the tag without its prefix.
    void SetClearNodeName(const QString& tag);
};

// A document: the root element and the file form.
class TNativeXmlIg {
public:
    TNativeXmlIg();
    ~TNativeXmlIg();
    TNativeXmlIg(const TNativeXmlIg&) = delete;
    TNativeXmlIg& operator=(const TNativeXmlIg&) = delete;

    TXmlNodeIg* Root() const { return FRoot; }

    // New detached nodes; they belong to nobody until added under a node of a tree.
    TXmlNodeIg* NodeNew(const QString& ANewNodeName);
    TXmlNodeIg* NodeNewText(const QString& ANewNodeName, const QString& ANewNodeValue);
    TXmlNodeIg* NodeNewText(const QString& ANewNodeName, qint64 ANewNodeValue);
    TXmlNodeIg* NodeNewText(const QString& ANewNodeName, int ANewNodeValue)
    {
        return NodeNewText(ANewNodeName, qint64(ANewNodeValue));
    }

    // Writes UTF-8, lines ended by CR LF; raises rtl::EFCreateError when the file cannot be written.
    void SaveToFile(const QString& FileName) const;
    // Adds the file's elements under Root; raises rtl::EFOpenError when the file cannot be read
    // and rtl::EDamagedFileError when it is damaged (nested deeper than MaxDepth), adding
    // nothing. A file without the prefix leaves the tree as it is.
    void LoadFromFile(const QString& FileName);
    // The same in two halves: the file's text as the tree reads it (any thread; an empty text
    // when the file has no prefixed element), and its elements added under Root (FileName
    // names the file in the error).
    static QString ReadFileText(const QString& FileName);
    void LoadFromText(const QString& Text, const QString& FileName);

private:
    TXmlNodeIg* FRoot;
};

namespace UNativeXmlIg {

// Hands the element and its descendants to put as UTF-8, in pieces; a value holding an unpaired
// surrogate raises rtl::EConvertError.
void WriteNodeToUtf8(const TXmlNodeIg* node, const std::function<void(QByteArrayView)>& put);
// The tags of an element named Name, for a writer that hands its children one at a time (the
// element and its children as WriteNodeToUtf8 would put them).
void WriteOpenTag(const QString& Name, const std::function<void(QByteArrayView)>& put);
void WriteCloseTag(const QString& Name, const std::function<void(QByteArrayView)>& put);
// Reads one element from the start of text into node; text keeps what follows it.
// Raises rtl::Exception when elements nest deeper than MaxDepth.
void ParseNodeChildrens(TXmlNodeIg* node, QString& text);

} // namespace UNativeXmlIg
