// Editors showing their text through the SQL and PL/SQL analyzer, offscreen,
// read back through Scintilla: styles, fold levels, marks at the caret,
// preferences, edits and the stock lexers.

#include <QTest>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerxml.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <utility>

#include "core/UDM.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

using editor::TSyntaxMemo;
using QSB = QsciScintillaBase;

namespace {

struct SyntEditor : ::testing::Test {
    std::unique_ptr<editor::TSyntAnalyzer> A{UDM::CreateSyntAnalyzerPLSQL(nullptr)};
    TSyntaxMemo Memo;

    void Show(const QString& text)
    {
        Memo.SetSyntAnalyzer(A.get());
        Memo.SetText(text);
        Memo.SyntResults()->AnalyzeToCompletion();
        Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    }
    // The style of each character of a word, or -1 when they differ.
    int StyleOf(const QString& word, int from = 0)
    {
        const int at = int(Memo.Text().indexOf(word, from));
        EXPECT_GE(at, 0) << word.toStdString();
        const long b = Memo.CharToBytePos(at);
        const int style = int(Memo.SendScintilla(QSB::SCI_GETSTYLEAT, b));
        for (int k = 1; k < word.size(); ++k)
            if (int(Memo.SendScintilla(QSB::SCI_GETSTYLEAT, Memo.CharToBytePos(at + k))) != style) return -1;
        return style;
    }
    QString Levels()
    {
        QString out;
        const int lines = int(Memo.SendScintilla(QSB::SCI_GETLINECOUNT));
        for (int l = 0; l < lines; ++l) {
            const int level = int(Memo.SendScintilla(QSB::SCI_GETFOLDLEVEL, long(l)));
            out += QString::number((level & QSB::SC_FOLDLEVELNUMBERMASK) - QSB::SC_FOLDLEVELBASE);
            if (level & QSB::SC_FOLDLEVELHEADERFLAG) out += u'h';
        }
        return out;
    }
};

// Format indexes (the preferences address them by these numbers).
enum { fDefault, fReserved, fDataTypes, fIdentifier, fString, fComment, fSymbol, fNumber };

} // namespace

TEST_F(SyntEditor, TextIsStyledByItsTokens)
{
    Show(QStringLiteral("select t.type, 'Größe' from t where n = 1.5; -- done\nx number;"));
    const struct { const char* Word; int Style; } cases[] = {
        {"select", fReserved}, {"type", fIdentifier}, {"'Größe'", fString}, {"from", fReserved}, {"=", fSymbol},
        {"1.5", fNumber}, {"-- done", fComment}, {"number", fDataTypes},
    };
    for (const auto& c : cases) EXPECT_EQ(StyleOf(QString::fromUtf8(c.Word)), c.Style) << c.Word;
}

TEST_F(SyntEditor, FoldLevelsAndFoldedTexts)
{
    Show(QStringLiteral("begin\n  if a then\n    x := f(\n      1);\n  end if;\nend;\n"));
    // Published after the analysis completes, in slices.
    QTest::qWait(50);
    EXPECT_EQ(Levels().toStdString(), "00h1h2100");
    // A change of the analyzer styles and folds again.
    A->Changed();
    QTest::qWait(50);
    EXPECT_EQ(Levels().toStdString(), "00h1h2100");
    // Folding the IF shows its folded text and hides its lines.
    emit Memo.SCN_MARGINCLICK(int(Memo.CharToBytePos(Memo.SyntResults()->LineStart(1))), 0, 2);
    EXPECT_FALSE(Memo.SendScintilla(QSB::SCI_GETFOLDEXPANDED, 1L));
    EXPECT_FALSE(Memo.SendScintilla(QSB::SCI_GETLINEVISIBLE, 2L));
    EXPECT_TRUE(Memo.SendScintilla(QSB::SCI_GETLINEVISIBLE, 5L));
}

TEST_F(SyntEditor, BlockAndBracketsAtTheCaretAreMarked)
{
    const QString text = QStringLiteral("begin\n  if a then\n    x := f(1, 2);\n  end if;\nend;\n");
    Show(text);
    Memo.resize(400, 300);
    Memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));
    Memo.SetCaretCharPos(int(text.indexOf(u'1')));
    QTest::qWait(20);
    const int open = int(text.indexOf(u'('));
    const int close = int(text.indexOf(u')'));
    EXPECT_EQ(Memo.UserRanges(QStringLiteral("()")), (QList<editor::TUserRange>{{open, 1}, {close, 1}}));
    const int ifAt = int(text.indexOf(QLatin1String("if")));
    const int endIf = int(text.indexOf(QLatin1String("if;")));
    EXPECT_EQ(Memo.UserRanges(QStringLiteral("Current block")), (QList<editor::TUserRange>{{ifAt, 2}, {endIf, 2}}));
    // Outside both, nothing is marked.
    Memo.SetCaretCharPos(0);
    QTest::qWait(20);
    EXPECT_TRUE(Memo.UserRanges(QStringLiteral("()")).isEmpty());
    EXPECT_TRUE(Memo.UserRanges(QStringLiteral("Current block")).isEmpty());
}

TEST_F(SyntEditor, PreferencesApplyOnChange)
{
    Show(QStringLiteral("select x from dual;"));
    A->Formats[fReserved].ChangeCase = editor::TChangeCase::Upper;
    A->Formats[fString].FontColor = vcl::clRed;
    A->Changed();
    EXPECT_EQ(Memo.SendScintilla(QSB::SCI_STYLEGETCASE, long(fReserved)), QSB::SC_CASE_UPPER);
    EXPECT_EQ(Memo.lexer()->color(fString), QColor(Qt::red));
    // A format switched off draws its words as plain text.
    A->Formats[fReserved].Enabled = false;
    A->Changed();
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(Memo.lexer()->color(fReserved), Memo.lexer()->color(fDefault));
    EXPECT_EQ(Memo.SendScintilla(QSB::SCI_STYLEGETCASE, long(fReserved)), QSB::SC_CASE_MIXED);
}

TEST_F(SyntEditor, EditsRestyleALongText)
{
    QString text;
    while (text.size() < 20000) text += QStringLiteral("select a, 'b' from t; -- c\n");
    Show(text);
    // Typing "/*" at the top makes the rest a comment; "*/" ends it again.
    Memo.SetCaretCharPos(0);
    Memo.SetSelText(QStringLiteral("/*"));
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(StyleOf(QStringLiteral("from"), 15000), fComment);
    Memo.SetCaretCharPos(30);
    Memo.SetSelText(QStringLiteral("*/"));
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(StyleOf(QStringLiteral("from"), 15000), fReserved);
    // The editor's analysis is the full analysis of its text.
    Memo.SyntResults()->AnalyzeToCompletion();
    editor::TSyntResults full(A.get());
    full.SetText(Memo.Text());
    full.AnalyzeToCompletion();
    ASSERT_EQ(Memo.SyntResults()->TokenCount(), full.TokenCount());
    EXPECT_EQ(Memo.SyntResults()->RangeCount(), full.RangeCount());
    // A deletion over characters of two and four bytes (a surrogate pair in the text's
    // positions) keeps the tokens after it where they are.
    Memo.SetCaretCharPos(100);
    Memo.SetSelText(QStringLiteral("'\u00e9\U0001F600\u00e9'\nx := '\U0001F600';\n"));
    Memo.SendScintilla(QSB::SCI_SETSEL, Memo.CharToBytePos(102), Memo.CharToBytePos(112));
    Memo.SetSelText(QString());
    Memo.SyntResults()->AnalyzeToCompletion();
    full.SetText(Memo.Text());
    full.AnalyzeToCompletion();
    ASSERT_EQ(Memo.SyntResults()->TokenCount(), full.TokenCount());
    for (int k : {0, full.TokenCount() / 2, full.TokenCount() - 1}) {
        EXPECT_EQ(Memo.SyntResults()->Token(k).Start, full.Token(k).Start) << k;
        EXPECT_EQ(Memo.SyntResults()->Token(k).End(), full.Token(k).End()) << k;
    }
}

// The analysis follows an edit by whatever path it came, undo and multi-edit commands
// included, before the analysis is next read.
TEST_F(SyntEditor, EditsOfEveryPathReachTheAnalysisBeforeItIsRead)
{
    Show(QStringLiteral("select a from t;\nbegin x := 'y'; end;\n"));
    const auto same = [this](const char* path) {
        SCOPED_TRACE(path);
        editor::TSyntResults* r = Memo.SyntResults();
        r->AnalyzeToCompletion();
        editor::TSyntResults full(A.get());
        full.SetText(Memo.Text());
        full.AnalyzeToCompletion();
        ASSERT_EQ(r->TokenCount(), full.TokenCount());
        for (int k = 0; k < full.TokenCount(); ++k) {
            EXPECT_EQ(r->Token(k).Start, full.Token(k).Start) << k;
            EXPECT_EQ(r->Token(k).End(), full.Token(k).End()) << k;
        }
    };
    static_cast<QSB&>(Memo).SendScintilla(QSB::SCI_INSERTTEXT, uintptr_t(0), "/* ");
    same("QsciScintillaBase's own insertion");
    Memo.beginUndoAction();
    Memo.SendScintilla(QSB::SCI_SETTARGETRANGE, 10L, 13L);
    Memo.SendScintilla(QSB::SCI_REPLACETARGET, long(9), "f */ from");
    Memo.SendScintilla(QSB::SCI_DELETERANGE, 0UL, 3L);
    Memo.endUndoAction();
    same("a command of three edits");
    Memo.undo();
    same("its undo");
    Memo.SetCaretCharPos(int(Memo.Text().indexOf(u'y')));
    QTest::keyClicks(&Memo, QStringLiteral("'; z := '"));
    same("typed keys");
}

TEST_F(SyntEditor, StockLexersStandForJavaXmlAndHtml)
{
    const struct { int Kind; const char* Text; const char* LexerClass; } cases[] = {
        {int(editor::TSyntAnalyzer::TStockLexer::Java), "class A { int x = 1; }", "QsciLexerJava"},
        {int(editor::TSyntAnalyzer::TStockLexer::XML), "<a b=\"1\">t</a>", "QsciLexerXML"},
        {int(editor::TSyntAnalyzer::TStockLexer::HTML), "<p class=\"x\">t</p>", "QsciLexerHTML"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<editor::TSyntAnalyzer> stock{UDM::CreateStockAnalyzer(nullptr, QStringLiteral("S"), QStringLiteral("S"), c.Kind, {})};
        TSyntaxMemo memo;
        memo.SetSyntAnalyzer(stock.get());
        memo.SetText(QString::fromLatin1(c.Text));
        memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
        ASSERT_TRUE(memo.lexer());
        EXPECT_STREQ(memo.lexer()->metaObject()->className(), c.LexerClass);
        EXPECT_NE(memo.SendScintilla(QSB::SCI_GETSTYLEAT, 1L), 0) << c.Text;
        EXPECT_EQ(memo.SyntResults(), nullptr);
    }
}

TEST(SyntaxMemoPositions, CharactersAndBytesConvertOnAnyLine)
{
    TSyntaxMemo memo;
    const QString text = QStringLiteral("äö\r\nx 😀 y\r\nzß");
    memo.SetText(text);
    for (int c = 0; c <= text.size(); ++c) {
        if (c > 0 && text[c - 1].isHighSurrogate()) continue;
        const long b = memo.CharToBytePos(c);
        EXPECT_EQ(b, long(text.left(c).toUtf8().size())) << c;
        EXPECT_EQ(memo.ByteToCharPos(b), c) << c;
    }
    EXPECT_EQ(memo.CharCount(), text.size());
    EXPECT_EQ(memo.CharToBytePos(text.size() + 5), long(text.toUtf8().size()));
}

TEST_F(SyntEditor, StaplesTakeTheHooksPenByLevel)
{
    const QString text = QStringLiteral("create package body p is\n procedure a is\n begin\n  if x then\n   loop\n    null;\n"
                                        "   end loop;\n  end if;\n end;\nend;\n/\n");
    A->BlockRuleByName(QStringLiteral("if start"))->DrawStaple = true;
    A->BlockRuleByName(QStringLiteral("Loop start"))->DrawStaple = true;
    A->Changed();
    QList<int> levels;
    Memo.StapleHook = [&levels](int level) {
        levels << level;
        return QPen(Qt::blue);
    };
    Show(text);
    Memo.resize(400, 300);
    Memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));
    QTest::qWait(20);
    Memo.repaint();
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    // The IF inside the procedure's begin, the LOOP one deeper.
    EXPECT_EQ(levels, (QList<int>{3, 4}));
}

TEST_F(SyntEditor, OddBytesLongLinesAndAClosedEditorFailNothing)
{
    Memo.SetSyntAnalyzer(A.get());
    // Invalid UTF-8 and NUL bytes typed into the editor are plain text or tokens.
    static const char oddBytes[] = "select \xff\xfe x\0y, '\xc3' from dual;\n";
    const QByteArray odd(oddBytes, sizeof(oddBytes) - 1);
    Memo.SendScintilla(QSB::SCI_ADDTEXT, long(odd.size()), odd.constData());
    Memo.SyntResults()->AnalyzeToCompletion();
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(Memo.SendScintilla(QSB::SCI_GETSTYLEAT, 0L), fReserved);
    // One line of 10 MB is styled to its end.
    const QString longLine = QStringLiteral("x := 'a' || 1; ").repeated(700000);
    Memo.SetText(longLine);
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    const long length = long(Memo.SendScintilla(QSB::SCI_GETLENGTH));
    EXPECT_EQ(Memo.SendScintilla(QSB::SCI_GETSTYLEAT, length - 3), fNumber);
    // An editor closed while its analysis runs in the background takes it along.
    auto closing = std::make_unique<TSyntaxMemo>();
    closing->SetSyntAnalyzer(A.get());
    closing->SetText(longLine);
    QPointer<editor::TSyntResults> results = closing->SyntResults();
    QTest::qWait(15);
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->Complete());
    closing.reset();
    QTest::qWait(15);
    EXPECT_FALSE(results);
}

// A jump to the end of a long text styles its last screen without styling all above it:
// the screen, any screen shown later and in the end all of the text have the styles a
// full pass gives, a comment opened far above included; "/*" typed at the top restyles.
TEST_F(SyntEditor, AJumpFarDownStylesAsAFullPass)
{
    QString text = QStringLiteral("/* opened far above\n") + QStringLiteral("select a, 'b' from t where c.type = 1; -- d\n").repeated(400) +
                   QStringLiteral("*/\n");
    text += QStringLiteral("begin x := q'[it's]' || \"Na me\"; end;\n/* e\n f */ select 1.5e-3 from dual;\n").repeated(6000);
    TSyntaxMemo reference;
    reference.resize(400, 300);
    reference.SetSyntAnalyzer(A.get());
    reference.SetText(text);
    reference.SyntResults()->AnalyzeToCompletion();
    reference.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
    const long length = long(reference.SendScintilla(QSB::SCI_GETLENGTH));
    // The bytes of the lines on the screen.
    auto shown = [](TSyntaxMemo& m) {
        const long first = long(m.SendScintilla(QSB::SCI_GETFIRSTVISIBLELINE));
        const long last = first + long(m.SendScintilla(QSB::SCI_LINESONSCREEN));
        return std::make_pair(long(m.SendScintilla(QSB::SCI_POSITIONFROMLINE, first)), long(m.SendScintilla(QSB::SCI_GETLINEENDPOSITION, last)));
    };
    auto styles = [](TSyntaxMemo& m, long from, long to) {
        QByteArray out;
        const long end = std::min(to, long(m.SendScintilla(QSB::SCI_GETLENGTH)));
        for (long b = std::max(0L, from); b < end; ++b) out += char(m.SendScintilla(QSB::SCI_GETSTYLEAT, b));
        return out;
    };

    Memo.resize(400, 300);
    Memo.SetSyntAnalyzer(A.get());
    Memo.SetText(text);
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, long(Memo.SendScintilla(QSB::SCI_POSITIONFROMLINE, 30L)));
    Memo.SendScintilla(QSB::SCI_GOTOPOS, length);
    Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, length);
    // Not lexed down there: the screen came from a window.
    EXPECT_LT(Memo.SyntResults()->LexedTo(), Memo.Text().size() / 2);
    auto [from, to] = shown(Memo);
    EXPECT_LT(from, to);
    EXPECT_EQ(styles(Memo, from, to), styles(reference, from, to));
    // A screen in the middle, shown: styled before it is painted.
    const long middleLine = long(Memo.SendScintilla(QSB::SCI_LINEFROMPOSITION, length / 2));
    Memo.SendScintilla(QSB::SCI_SETFIRSTVISIBLELINE, middleLine);
    Memo.grab();
    std::tie(from, to) = shown(Memo);
    EXPECT_EQ(from, long(Memo.SendScintilla(QSB::SCI_POSITIONFROMLINE, middleLine)));
    EXPECT_EQ(styles(Memo, from, to), styles(reference, from, to));
    // The rest gets its own styles in the background.
    QTRY_VERIFY_WITH_TIMEOUT(styles(Memo, 0, length) == styles(reference, 0, length), 20000);

    // "/*" typed at the top (the comment below ends at the first "*/") and later removed
    // restyles the last screen.
    for (const QString& typed : {QStringLiteral("/*"), QString()}) {
        Memo.SendScintilla(QSB::SCI_SETSEL, 0L, typed.isEmpty() ? 2L : 0L);
        Memo.SetSelText(typed);
        const long now = long(Memo.SendScintilla(QSB::SCI_GETLENGTH));
        Memo.SendScintilla(QSB::SCI_GOTOPOS, now);
        Memo.SendScintilla(QSB::SCI_COLOURISE, 0L, now);
        reference.SetText(Memo.Text());
        reference.SyntResults()->AnalyzeToCompletion();
        reference.SendScintilla(QSB::SCI_COLOURISE, 0L, -1L);
        std::tie(from, to) = shown(Memo);
        EXPECT_EQ(styles(Memo, from, to), styles(reference, from, to)) << typed.toStdString();
    }
}

// The highlighter's copy of the text is the editor's after every edit: a CR LF split by typing
// between its two characters and joined again, lone CRs beside NUL bytes, characters of several
// bytes, and a run of random edits of them all (with undo and redo among them).
TEST_F(SyntEditor, TheAnalysisCopyIsTheEditorsTextAfterEveryEdit)
{
    Memo.SetSyntAnalyzer(A.get());
    // Replaces the characters [from, to) of the editor's text by bytes (NUL bytes kept).
    const auto edit = [this](int from, int to, const QByteArray& bytes) {
        const QString text = Memo.Text();
        const long a = long(text.left(from).toUtf8().size()), b = long(text.left(to).toUtf8().size());
        Memo.SendScintilla(QSB::SCI_SETTARGETRANGE, a, b);
        Memo.SendScintilla(QSB::SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.constData());
    };
    const auto same = [this](const QString& step) {
        EXPECT_EQ(Memo.SyntResults()->Text(), Memo.Text()) << step.toStdString();
        return Memo.SyntResults()->Text() == Memo.Text();
    };

    // Typed: a line break (CR LF), then q'[ between its CR and its LF.
    QTest::keyClick(&Memo, Qt::Key_Return);
    ASSERT_EQ(Memo.Text(), QStringLiteral("\r\n"));
    Memo.SendScintilla(QSB::SCI_GOTOPOS, 1L);
    QTest::keyClicks(&Memo, QStringLiteral("q'["));
    EXPECT_EQ(Memo.Text(), QStringLiteral("\rq'[\n"));
    same(QStringLiteral("typed between CR and LF"));

    const struct {
        const char* Name;
        int From, To;
        QByteArray Bytes;
        const char* After;   // the editor's text after, in UTF-8 (NUL bytes as \0 of the length)
        int AfterLength;
    } cases[] = {
        {"the CR LF joined again", 1, 4, QByteArray(), "\r\n", 2},
        {"a lone CR before it", 0, 0, QByteArray("\r"), "\r\r\n", 3},
        {"a NUL between the CRs", 1, 1, QByteArray("\0", 1), "\r\0\r\n", 4},
        {"the LF taken", 3, 4, QByteArray(), "\r\0\r", 3},
        {"an LF after the first CR", 1, 1, QByteArray("\n"), "\r\n\0\r", 4},
        {"the NUL taken: CR LF CR", 2, 3, QByteArray(), "\r\n\r", 3},
        {"q'[ into each break", 1, 1, QByteArray("q'[\xc3\xa9", 5), "\rq'[\xc3\xa9\n\r", 8},
        {"an LF after the last CR", 7, 7, QByteArray("\n"), "\rq'[\xc3\xa9\n\r\n", 9},
        {"CR and LF round a NUL", 5, 6, QByteArray("\n\0\r", 3), "\rq'[\xc3\xa9\n\0\r\r\n", 11},
    };
    for (const auto& c : cases) {
        edit(c.From, c.To, c.Bytes);
        EXPECT_EQ(Memo.TextUtf8(), QByteArray(c.After, c.AfterLength)) << c.Name;
        same(QString::fromLatin1(c.Name));
    }

    // Random edits of line breaks, NUL bytes, quotes and wide characters.
    const QByteArray pieces[] = {"\r", "\n", "\r\n", QByteArray("\0", 1), "q'[", "]'", "x", " ", "\xc3\xa9", "\xf0\x9f\x98\x80", "\n\r", "--"};
    std::mt19937 random(20261214);
    for (int step = 0; step < 600; ++step) {
        const QString text = Memo.Text();
        const auto boundary = [&](int at) {
            at = std::clamp(at, 0, int(text.size()));
            return at > 0 && at < text.size() && text[at].isLowSurrogate() ? at - 1 : at;
        };
        const int from = boundary(int(random() % uint32_t(text.size() + 1)));
        const int kind = int(random() % 10);
        if (kind == 9 && Memo.isUndoAvailable()) {
            Memo.undo();
            if (random() % 2) Memo.redo();
        } else {
            const int to = kind < 3 ? boundary(from + 1 + int(random() % 3)) : from;
            edit(from, to, kind < 2 ? QByteArray() : pieces[random() % std::size(pieces)]);
        }
        if (!same(QStringLiteral("random step %1").arg(step))) break;
    }
}

// Inside 20,000 nested IF blocks the block at the caret is still marked, and a painting draws
// the staples of a bounded number of blocks round the view, however deep the text nests.
TEST_F(SyntEditor, DeepNestingKeepsAPaintingsWorkBounded)
{
    A->BlockRuleByName(QStringLiteral("if start"))->DrawStaple = true;
    A->Changed();
    int staples = 0;
    Memo.StapleHook = [&staples](int) {
        ++staples;
        return QPen(Qt::blue);
    };
    const QString text = QStringLiteral("if x then\n").repeated(20000) + QStringLiteral("null;\n") + QStringLiteral("end if;\n").repeated(20000);
    Show(text);
    Memo.resize(400, 300);
    Memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));
    const int caret = int(text.indexOf(QLatin1String("null")));
    Memo.SetCaretCharPos(caret);
    Memo.CenterCaretLine();
    QTest::qWait(20);
    const int innerIf = int(text.lastIndexOf(QLatin1String("if"), caret));
    const int innerEndIf = int(text.indexOf(QLatin1String("if;"), caret));
    EXPECT_EQ(Memo.UserRanges(QStringLiteral("Current block")), (QList<editor::TUserRange>{{innerIf, 2}, {innerEndIf, 2}}));
    staples = 0;
    Memo.viewport()->repaint();
    EXPECT_GT(staples, 0);
    EXPECT_LE(staples, 300);
}

// A key typed or deleted on a long line: the changed tokens have their styles as the key
// returns (before Scintilla places the caret and paints), and Scintilla's styling still
// reaches past the line, so no painting styles the line again from its start.
TEST_F(SyntEditor, AKeyOnALongLineStylesOnlyTheTokensItChanged)
{
    const QString parens = QString(100000, u'(') + QString(100000, u')');
    const QString names = QStringLiteral("select a, b from t where c = 1; ").repeated(4000);
    const struct {
        const char* Name;
        QString Text;
        int At;            // the caret before the key
        Qt::Key Key;
        QString Word;      // the token at the caret afterwards
        int Style;
    } cases[] = {
        {"a name amid parentheses", parens, 100000, Qt::Key_X, QStringLiteral("x"), fIdentifier},
        {"a keyword made a name", names, int(names.size()) / 2 + 6, Qt::Key_X, QStringLiteral("selectx"), fIdentifier},
        {"a name made a keyword", QStringLiteral("selectx ") + names, 6, Qt::Key_Delete, QStringLiteral("select"), fReserved},
        {"a symbol typed", names, 3, Qt::Key_Equal, QStringLiteral("="), fSymbol},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(c.Text);
        Memo.resize(500, 300);
        Memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));
        Memo.SetCaretCharPos(c.At);
        Memo.viewport()->repaint();
        QTest::keyClick(&Memo, c.Key);
        const int word = int(Memo.Text().lastIndexOf(c.Word, std::min(c.At, int(Memo.Text().size()) - int(c.Word.size()))));
        ASSERT_GE(word, 0);
        EXPECT_EQ(StyleOf(c.Word, word), c.Style);
        EXPECT_GE(Memo.SendScintilla(QSB::SCI_GETENDSTYLED), Memo.SendScintilla(QSB::SCI_GETLENGTH));
    }
}

// Staples of blocks that begin on a long line are looked for in its visible columns only,
// whether or not the caret is on it.
TEST_F(SyntEditor, StaplesOfALongLineComeFromItsVisibleColumns)
{
    A->BlockRuleByName(QStringLiteral("if start"))->DrawStaple = true;
    A->Changed();
    int staples = 0;
    Memo.StapleHook = [&staples](int) {
        ++staples;
        return QPen(Qt::blue);
    };
    // 5,000 blocks open on the first line and close on lines of their own.
    const QString text = QStringLiteral("if x then ").repeated(5000) + QStringLiteral("\nnull;\n") + QStringLiteral("end if;\n").repeated(5000);
    Show(text);
    Memo.resize(400, 300);
    Memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));
    for (const int caret : {0, int(text.indexOf(QLatin1String("null")))}) {
        SCOPED_TRACE(caret);
        Memo.SetCaretCharPos(caret);
        Memo.SendScintilla(QSB::SCI_SETFIRSTVISIBLELINE, 0L);
        staples = 0;
        Memo.viewport()->repaint();
        EXPECT_GT(staples, 0);
        EXPECT_LE(staples, 300);
    }
}
