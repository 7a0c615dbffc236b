// Whole texts loaded piece by piece (LoadText, SetTextUtf8) and the plain document of an editor
// without a highlighter, which keeps no styles until a lexer asks for them.

#include <Qsci/qscilexersql.h>
#include <gtest/gtest.h>
#include <memory>

#include "platform/editor/SyntaxMemo.h"

using editor::TSyntaxMemo;

namespace {

using B = QsciScintillaBase;

// The text as QScintilla's setText puts it in: up to a NUL, as QString makes it UTF-8.
QByteArray Expected(const QString& value)
{
    const qsizetype nul = value.indexOf(QChar(0));
    return (nul < 0 ? value : value.left(nul)).toUtf8();
}

QString Repeat(const QString& s, qsizetype times)
{
    QString r;
    r.reserve(s.size() * times);
    for (qsizetype i = 0; i < times; ++i) r += s;
    return r;
}

} // namespace

// LoadText converts 32,768 characters at a time: pairs across a piece's end, NUL characters,
// lone surrogates and texts that outgrow the room made for one byte a character.
TEST(SyntaxMemoLoad, TextGoesInAsQStringMakesItUtf8UpToANul)
{
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");   // a surrogate pair
    struct TCase { const char* Name; QString Text; };
    const TCase cases[] = {
        {"empty", QString()},
        {"ascii lines", QStringLiteral("select 1\r\nfrom dual\n")},
        {"beyond ascii", QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe4\xb8\xad\n\xc3\xa9")},
        {"pair across the first piece's end", QString(32767, u'a') + emoji + QStringLiteral("b\n")},
        {"pair at the text's end", QString(32767, u'a') + emoji},
        {"nul ends the text", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")},
        {"nul in the second piece", QString(40000, u'x') + QChar(0) + QStringLiteral("gone")},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b")},
        {"lone low surrogate at a piece's start", QString(32768, u'a') + QChar(0xde00) + QStringLiteral("b")},
        {"2 MB of two-byte characters", Repeat(QString::fromUtf8("\xc3\xa4\xc3\xb6\n"), 700000)},
        {"2 MB of ascii then three-byte characters", QString(1500000, u'a') + Repeat(QString::fromUtf8("\xe4\xb8\xad"), 1000000)},
    };
    for (const TCase& c : cases) {
        TSyntaxMemo memo;
        memo.SetText(QStringLiteral("before"));
        int changes = 0;
        QObject::connect(&memo, &QsciScintilla::textChanged, [&] { ++changes; });
        memo.LoadText(c.Text);
        const QByteArray expected = Expected(c.Text);
        EXPECT_EQ(memo.TextUtf8(), expected) << c.Name;
        EXPECT_EQ(memo.CharCount(), QString::fromUtf8(expected).size()) << c.Name;
        EXPECT_EQ(memo.lines(), expected.count('\n') + 1) << c.Name;
        EXPECT_EQ(changes, 1) << c.Name;
        EXPECT_FALSE(memo.isUndoAvailable()) << c.Name;
        // The UTF-16 line index is back: character positions hold at the end.
        EXPECT_EQ(memo.CharToBytePos(memo.CharCount()), long(expected.size())) << c.Name;
    }
}

// A plain document keeps no styles, keeps the editor's document settings, and gives way to a
// styled one (text, settings and read-only state kept) when a lexer is set.
TEST(SyntaxMemoLoad, PlainDocumentKeepsNoStylesUntilALexerIsSet)
{
    auto memo = std::make_unique<TSyntaxMemo>();
    memo->setTabWidth(4);
    memo->UsePlainDocument();
    ASSERT_TRUE(memo->PlainDocument());
    EXPECT_EQ(memo->SendScintilla(B::SCI_GETDOCUMENTOPTIONS) & B::SC_DOCUMENTOPTION_STYLES_NONE,
              long(B::SC_DOCUMENTOPTION_STYLES_NONE));
    EXPECT_TRUE(memo->isUtf8());
    EXPECT_EQ(memo->tabWidth(), 4);
    EXPECT_EQ(memo->eolMode(), QsciScintilla::EolWindows);

    const QString text = QString::fromUtf8("select 'gr\xc3\xb6\xc3\x9f" "e' from dual;\n-- x\n");
    memo->LoadText(text);
    EXPECT_EQ(memo->Text(), text);
    // Edits, undo and character positions as in any editor.
    memo->SetCaretCharPos(8);
    memo->SetSelText(QStringLiteral("Z"));
    EXPECT_EQ(memo->Text(), QStringLiteral("select 'Z") + text.mid(8));
    memo->undo();
    EXPECT_EQ(memo->Text(), text);
    EXPECT_EQ(memo->ByteToCharPos(memo->CharToBytePos(14)), 14);
    memo->SetReadOnly(true);

    memo->setLexer(new QsciLexerSQL(memo.get()));
    EXPECT_FALSE(memo->PlainDocument());
    EXPECT_EQ(memo->SendScintilla(B::SCI_GETDOCUMENTOPTIONS) & B::SC_DOCUMENTOPTION_STYLES_NONE, 0L);
    EXPECT_EQ(memo->Text(), text);
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_EQ(memo->tabWidth(), 4);
    EXPECT_EQ(memo->CharCount(), text.size());
    // The lexer styles the text: the string literal is not in the default style.
    memo->SendScintilla(B::SCI_COLOURISE, 0L, -1L);
    EXPECT_NE(memo->SendScintilla(B::SCI_GETSTYLEAT, 9L), memo->SendScintilla(B::SCI_GETSTYLEAT, 0L));
    memo.reset();
}

// Texts move between a plain editor and others by copy; a plain editor with its text goes
// away cleanly.
TEST(SyntaxMemoLoad, PlainDocumentsTradeTextsByCopy)
{
    TSyntaxMemo plain, other;
    plain.UsePlainDocument();
    plain.LoadText(QStringLiteral("plain text\n"));
    other.SetText(QStringLiteral("other text"));
    other.TakeTextFrom(plain);
    EXPECT_EQ(other.Text(), QStringLiteral("plain text\n"));
    plain.TakeTextFrom(other);
    EXPECT_EQ(plain.Text(), QStringLiteral("plain text\n"));
    EXPECT_TRUE(plain.PlainDocument());
    auto gone = std::make_unique<TSyntaxMemo>();
    gone->UsePlainDocument();
    gone->LoadText(QString(100000, u'q'));
    gone.reset();
}
