#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UNativeXmlIg.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The tree as one line: name=value for leaves, name[children] otherwise.
QString Dump(const TXmlNodeIg* n)
{
    if (n->Nodes.isEmpty()) return n->Name + u'=' + n->Value;
    QStringList parts;
    for (const TXmlNodeIg* c : n->Nodes) parts += Dump(c);
    return n->Name + u'[' + parts.join(u',') + u']';
}

class NativeXml : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString FFile = FDir.filePath(QStringLiteral("kestrin_restore_data.xml"));

    QByteArray FileBytes() const
    {
        QFile f(FFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void WriteBytes(const QByteArray& bytes) const
    {
        QFile f(FFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QString LoadDump(const QByteArray& bytes) const
    {
        WriteBytes(bytes);
        TNativeXmlIg doc;
        doc.LoadFromFile(FFile);
        return Dump(doc.Root());
    }
};

} // namespace

TEST_F(NativeXml, WritesOneLineWithPrefixedNames)
{
    TNativeXmlIg doc;
    doc.Root()->Name = QStringLiteral("a");
    doc.Root()->NodesAdd({doc.NodeNewText(QStringLiteral("b"), 1), doc.NodeNewText(QStringLiteral("c"), QStringLiteral("x"))});
    doc.SaveToFile(FFile);
    EXPECT_EQ(FileBytes(), QByteArray("<kestrin_a><kestrin_b>1</kestrin_b><kestrin_c>x</kestrin_c></kestrin_a>\r\n"));
}

TEST_F(NativeXml, WritesUtf8ValuesAsTheyAreAndSkipsWhatHasNoName)
{
    TNativeXmlIg doc;
    doc.Root()->Name = QStringLiteral("r");
    TXmlNodeIg* parent = doc.NodeNewText(QStringLiteral("p"), QStringLiteral("ignored"));
    parent->NodeAdd(doc.NodeNewText(QStringLiteral("v"), QString::fromUtf8("caf\xC3\xA9 & <b> \"q\"")));
    parent->NodeAdd(doc.NodeNewText(QString(), QStringLiteral("stray")));
    doc.Root()->NodeAdd(parent);
    doc.Root()->NodeAdd(doc.NodeNewText(QStringLiteral("s"), QStringLiteral("line1\r\nline2")));
    doc.SaveToFile(FFile);
    EXPECT_EQ(FileBytes(), QByteArray("<kestrin_r><kestrin_p><kestrin_v>caf\xC3\xA9 & <b> \"q\"</kestrin_v></kestrin_p>"
                                      "<kestrin_s>line1\r\nline2</kestrin_s></kestrin_r>\r\n"));
}

TEST_F(NativeXml, RootWithoutNameSavesEmptyFile)
{
    WriteBytes("old contents");
    TNativeXmlIg doc;
    doc.Root()->NodeAdd(doc.NodeNewText(QStringLiteral("b"), QStringLiteral("1")));
    doc.SaveToFile(FFile);
    EXPECT_TRUE(QFile::exists(FFile));
    EXPECT_EQ(FileBytes(), QByteArray());
}

TEST_F(NativeXml, ParseRules)
{
    struct { const char* File; const char* Tree; } cases[] = {
        {"<kestrin_a><kestrin_b>1</kestrin_b><kestrin_c>x</kestrin_c></kestrin_a>\r\n", "a[b=1,c=x]"},
        {"<?xml version=\"1.0\"?><kestrin_a><kestrin_b>1</kestrin_b></kestrin_a>", "a[b=1]"},
        {" \t\r\n<kestrin_a>v</kestrin_a>\r\n\r\n", "a=v"},
        {"<kestrin_a></kestrin_a>", "a="},
        // the first closing tag closes the outer element of the same name
        {"<kestrin_a><kestrin_a>x</kestrin_a></kestrin_a>", "a[a=,=x]"},
        // white space between elements: the first child takes the indented remainder
        {"<kestrin_a>\r\n  <kestrin_b>1</kestrin_b>\r\n</kestrin_a>", "a[=\r\n  <kestrin_b>1</kestrin_b>\r\n]"},
        // stray text after a child becomes a child without a name
        {"<kestrin_a><kestrin_b>1</kestrin_b>tail</kestrin_a>", "a[b=1,=tail]"},
        // a missing closing tag gives an empty element and parsing goes on after it
        {"<kestrin_a><kestrin_b><kestrin_c>2</kestrin_c></kestrin_a>", "a[b=,c=2]"},
        // values are not unescaped, and lone line feeds become CR LF as lines are read
        {"<kestrin_a>&amp;&lt;</kestrin_a>", "a=&amp;&lt;"},
        {"<kestrin_a>x\ny\rz</kestrin_a>", "a=x\r\ny\r\nz"},
        // names are kept as written; the file decides the case
        {"<kestrin_Windows><kestrin_WINDOW>1</kestrin_WINDOW></kestrin_Windows>", "Windows[WINDOW=1]"},
        // not this format: the tree stays empty
        {"<a><b>1</b></a>", "="},
        {"", "="},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadDump(c.File), QString::fromUtf8(c.Tree)) << c.File;
}

TEST_F(NativeXml, ReadsByByteOrderMarkElseUtf8ElseWindows1252)
{
    const QString expected = QString::fromUtf8("a=caf\xC3\xA9");
    EXPECT_EQ(LoadDump("<kestrin_a>caf\xC3\xA9</kestrin_a>"), expected);
    EXPECT_EQ(LoadDump("\xEF\xBB\xBF<kestrin_a>caf\xC3\xA9</kestrin_a>"), expected);
    EXPECT_EQ(LoadDump("<kestrin_a>caf\xE9</kestrin_a>"), expected);
    QByteArray utf16("\xFF\xFE");
    for (QChar ch : QString::fromUtf8("<kestrin_a>caf\xC3\xA9</kestrin_a>")) {
        utf16 += char(ch.unicode() & 0xFF);
        utf16 += char(ch.unicode() >> 8);
    }
    EXPECT_EQ(LoadDump(utf16), expected);
}

TEST_F(NativeXml, LoadingAddsToTheTreeAndMissingFileRaises)
{
    TNativeXmlIg doc;
    doc.Root()->NodeAdd(doc.NodeNewText(QStringLiteral("old"), QStringLiteral("1")));
    WriteBytes("<kestrin_r><kestrin_b>2</kestrin_b></kestrin_r>");
    doc.LoadFromFile(FFile);
    EXPECT_EQ(Dump(doc.Root()), QStringLiteral("r[old=1,b=2]"));

    EXPECT_THROW(doc.LoadFromFile(FDir.filePath(QStringLiteral("missing.xml"))), rtl::EFOpenError);
    EXPECT_EQ(Dump(doc.Root()), QStringLiteral("r[old=1,b=2]"));
}

TEST_F(NativeXml, DamagedFilesAreReadInOnePassAndTooDeepOnesAddNothing)
{
    // Opening tags without closing ones, and closing tags of other names, at length.
    const QByteArray unclosed = "<kestrin_r><kestrin_a>" + QByteArray("<kestrin_b>").repeated(50000) + "1</kestrin_r>";
    EXPECT_EQ(LoadDump(unclosed), QStringLiteral("r[a=") + QStringLiteral(",b=").repeated(50000) + QStringLiteral(",=1]"))
        << "each unclosed tag: an empty element";
    EXPECT_EQ(LoadDump("<kestrin_r>" + QByteArray("</kestrin_x>").repeated(50000) + "</kestrin_r>"),
              QStringLiteral("r=") + QStringLiteral("</kestrin_x>").repeated(50000));
    EXPECT_EQ(LoadDump("<kestrin_r><kestrin_a>1</kestrin_a><kestrin_b>2</kestrin_r>"), QStringLiteral("r[a=1,b=,=2]"));

    auto nested = [](int depth) {
        QByteArray open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<kestrin_n" + QByteArray::number(i) + ">";
            close.prepend("</kestrin_n" + QByteArray::number(i) + ">");
        }
        return open + "v" + close;
    };
    const int limit = UNativeXmlIg::MaxDepth;
    QString expected = QStringLiteral("n%1=v").arg(limit - 1);
    for (int i = limit - 2; i >= 0; --i) expected = QStringLiteral("n%1[%2]").arg(i).arg(expected);
    EXPECT_EQ(LoadDump(nested(limit)), expected) << "nesting up to the limit is read";

    for (int depth : {limit + 1, 40000}) {
        WriteBytes(nested(depth));
        TNativeXmlIg doc;
        doc.Root()->NodeAdd(doc.NodeNewText(QStringLiteral("old"), QStringLiteral("1")));
        try {
            doc.LoadFromFile(FFile);
            ADD_FAILURE() << "no error at depth " << depth;
        } catch (const rtl::EDamagedFileError& e) {
            EXPECT_EQ(e.FileName(), FFile);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("is damaged"))) << e.what();
        }
        EXPECT_EQ(Dump(doc.Root()), QStringLiteral("[old=1]")) << "a damaged file adds nothing";
    }
}

TEST_F(NativeXml, RoundTripKeepsNamesValuesAndOrder)
{
    TNativeXmlIg doc;
    doc.Root()->Name = QStringLiteral("restore_data");
    TXmlNodeIg* windows = doc.NodeNew(QStringLiteral("windows"));
    for (int i = 0; i < 3; ++i) {
        TXmlNodeIg* w = doc.NodeNew(QStringLiteral("window"));
        w->NodesAdd({doc.NodeNewText(QStringLiteral("class"), QStringLiteral("SQL")),
                     doc.NodeNewText(QStringLiteral("panelcolor"), qint64(i) * 1000000000000),
                     doc.NodeNewText(QStringLiteral("script"), QStringLiteral("select 1\r\nfrom dual"))});
        windows->NodeAdd(w);
    }
    doc.Root()->NodesAdd({doc.NodeNewText(QStringLiteral("app_id"), QStringLiteral("42")), windows});
    doc.SaveToFile(FFile);

    TNativeXmlIg back;
    back.LoadFromFile(FFile);
    EXPECT_EQ(Dump(back.Root()), Dump(doc.Root()));
    EXPECT_EQ(back.Root()->NodeByName(QStringLiteral("WINDOWS"))->Nodes[2]->NodeByName(QStringLiteral("panelcolor"))->ValueAsInt64(),
              2000000000000);
}

// Values that the plain form would read back changed are escaped and come back whole.
TEST_F(NativeXml, HostileValuesRoundTrip)
{
    const QString hostile = QStringLiteral(
        "a\nb\rc\r\nd\n\re & &amp; &lt; &gt; &#13; &#10; &x < > <> "
        "<kestrin_x>y</kestrin_x> </kestrin_v> </kestrin_r> </kestrin_list> <kestrin_ <kestrin_escaped/> "
        "<?xml?> \t trailing \r\n");
    const QString cases[] = {
        hostile,
        QStringLiteral("<kestrin_escaped/>&lt;"),        // the mark itself, then an entity
        QStringLiteral("</kestrin_v>"),
        QStringLiteral("\n"),
        QStringLiteral("  <kestrin_b>1</kestrin_b>  "),
    };
    for (const QString& value : cases) {
        TNativeXmlIg doc;
        doc.Root()->Name = QStringLiteral("r");
        TXmlNodeIg* list = doc.NodeNew(QStringLiteral("list"));
        list->NodesAdd({doc.NodeNewText(QStringLiteral("v"), value), doc.NodeNewText(QStringLiteral("w"), QStringLiteral("plain"))});
        doc.Root()->NodesAdd({doc.NodeNewText(QStringLiteral("v"), value), list, doc.NodeNewText(QStringLiteral("z"), QStringLiteral("&amp;"))});
        doc.SaveToFile(FFile);

        const QByteArray bytes = FileBytes();
        EXPECT_TRUE(bytes.contains("<kestrin_w>plain</kestrin_w>"));
        EXPECT_TRUE(bytes.contains("<kestrin_z>&amp;</kestrin_z>"));
        EXPECT_EQ(bytes.count('\n'), 1);   // escaped values hold no line breaks
        EXPECT_TRUE(bytes.endsWith("</kestrin_r>\r\n"));

        TNativeXmlIg back;
        back.LoadFromFile(FFile);
        ASSERT_EQ(Dump(back.Root()), Dump(doc.Root())) << value.toStdString();
    }
}

// Empty values, null or not, given as text or as UTF-8, are written as empty elements and read
// back empty (the sanitizers' build checks that no empty value reaches a byte search).
TEST_F(NativeXml, EmptyValuesRoundTrip)
{
    TNativeXmlIg doc;
    doc.Root()->Name = QStringLiteral("r");
    TXmlNodeIg* utf8 = doc.NodeNew(QStringLiteral("u"));
    utf8->Utf8Value = QByteArray("");
    TXmlNodeIg* list = doc.NodeNew(QStringLiteral("list"));
    list->NodesAdd({doc.NodeNewText(QStringLiteral("a"), QString()), doc.NodeNew(QStringLiteral("b")),
                    doc.NodeNewText(QStringLiteral("c"), QStringLiteral("x"))});
    doc.Root()->NodesAdd({doc.NodeNewText(QStringLiteral("e"), QStringLiteral("")), list, utf8});
    doc.SaveToFile(FFile);
    EXPECT_EQ(FileBytes(), QByteArray("<kestrin_r><kestrin_e></kestrin_e><kestrin_list><kestrin_a></kestrin_a><kestrin_b></kestrin_b>"
                                      "<kestrin_c>x</kestrin_c></kestrin_list><kestrin_u></kestrin_u></kestrin_r>\r\n"));

    TNativeXmlIg back;
    back.LoadFromFile(FFile);
    EXPECT_EQ(Dump(back.Root()), QStringLiteral("r[e=,list[a=,b=,c=x],u=]"));
    back.SaveToFile(FFile + QStringLiteral(".again"));
    QFile again(FFile + QStringLiteral(".again"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), FileBytes());
}

// A value given as UTF-8 is written as the same value given as text would be, and reads back
// as that text.
TEST_F(NativeXml, Utf8ValuesAreWrittenAsTheirTexts)
{
    const char* cases[] = {
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xD0\x96",   // two, three and four bytes a character
        "select 1\r\nfrom dual\r\n",
        "a ]]> b",
        "x </tag> <tag/> y",
        "</kestrin_script1> <kestrin_x> &amp; &#10;",
        "lone\nfeed and lone\rreturn",
        "",
    };
    for (const char* value : cases) {
        const auto save = [&](bool asUtf8) {
            TNativeXmlIg doc;
            doc.Root()->Name = QStringLiteral("r");
            TXmlNodeIg* v = doc.NodeNew(QStringLiteral("v"));
            if (asUtf8) v->Utf8Value = QByteArray(value);
            else v->Value = QString::fromUtf8(value);
            doc.Root()->NodesAdd({v, doc.NodeNewText(QStringLiteral("w"), QStringLiteral("plain"))});
            doc.SaveToFile(FFile);
            return FileBytes();
        };
        const QByteArray asText = save(false);
        EXPECT_EQ(save(true), asText) << value;
        TNativeXmlIg back;
        back.LoadFromFile(FFile);
        EXPECT_EQ(Dump(back.Root()), QStringLiteral("r[v=") + QString::fromUtf8(value) + QStringLiteral(",w=plain]")) << value;
    }
}

TEST(XmlNode, NodeAddWithSortPutsEqualWeightsFirst)
{
    TXmlNodeIg root;
    const struct { const char* Name; int Weight; } adds[] = {{"a", 5}, {"b", 1}, {"c", 5}, {"d", 3}, {"e", 9}, {"f", 1}};
    for (const auto& a : adds) {
        auto* n = new TXmlNodeIg;
        n->Name = QString::fromUtf8(a.Name);
        root.NodeAddWithSort(n, a.Weight);
    }
    QString order;
    for (const TXmlNodeIg* n : root.Nodes) order += n->Name + QString::number(n->Weight);
    EXPECT_EQ(order, QStringLiteral("f1b1d3c5a5e9"));
}

TEST(XmlNode, LookupValuesAndEmptiness)
{
    TNativeXmlIg doc;
    TXmlNodeIg* root = doc.Root();
    TXmlNodeIg* windows = doc.NodeNew(QStringLiteral("Windows"));
    windows->NodeAdd(doc.NodeNewText(QStringLiteral("caption"), QStringLiteral("x")));
    root->NodesAdd({doc.NodeNewText(QStringLiteral("count"), QStringLiteral("123456789012")),
                    doc.NodeNewText(QStringLiteral("bad"), QStringLiteral("12x")), doc.NodeNew(QStringLiteral("empty")), windows});
    EXPECT_EQ(root->NodeCount(), 4);
    EXPECT_EQ(root->NodeByName(QStringLiteral("WINDOWS")), windows);
    EXPECT_EQ(root->NodeByName(QStringLiteral("caption")), nullptr);   // direct children only
    EXPECT_EQ(root->NodeByName(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(root->NodeByName(QStringLiteral("count"))->GetValueAsInt64(), 123456789012);
    EXPECT_EQ(root->NodeByName(QStringLiteral("empty"))->ValueAsInt64(), 0);
    EXPECT_THROW(root->NodeByName(QStringLiteral("bad"))->GetValueAsInt64(), rtl::EConvertError);
    EXPECT_TRUE(root->NodeByName(QStringLiteral("empty"))->IsEmpty());
    EXPECT_FALSE(windows->IsEmpty());
    EXPECT_FALSE(root->NodeByName(QStringLiteral("count"))->IsEmpty());

    TXmlNodeIg n;
    n.SetClearNodeName(QStringLiteral("kestrin_window"));
    EXPECT_EQ(n.Name, QStringLiteral("window"));
}
