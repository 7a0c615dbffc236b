// The editor's text as a file: every coding and line-break format comes back byte for
// byte, conversions on save, and the files the loader refuses or repairs.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "support/FileBytes.h"

using editor::TSyntaxMemo;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// The round-trip test pairs each row of this table with each row of kFormats: Script builds a text
// from the two, rtl::EncodeText turns it into the bytes of a file, and a memo loads and saves
// them. The other tests write their own small texts and compare the saved bytes, the text held or
// the error raised. Each works in a temporary directory of its own, so no files are shared between
// tests.
struct TCoding {
    const char* Name;
    editor::TTextCoding Coding;
    bool Bom;
    rtl::TTextEncoding Encoding;
    const char16_t* Letters;   // what the coding can hold, NUL included
};

const TCoding kCodings[] = {
    {"Ansi", editor::tcAnsi, false, rtl::TTextEncoding::Windows1252, u"é€\u0081ÿ\0x"},
    {"Utf8", editor::tcUTF8, false, rtl::TTextEncoding::Utf8, u"é€Ж😀\0x"},
    {"Utf8Bom", editor::tcUTF8, true, rtl::TTextEncoding::Utf8Bom, u"é€Ж😀\0x"},
    {"Unicode", editor::tcUnicode, true, rtl::TTextEncoding::Utf16LE, u"é€Ж😀\0x"},
    {"SwapUnicode", editor::tcSwapUnicode, true, rtl::TTextEncoding::Utf16BE, u"é€Ж😀\0x"},
};

struct TFormat {
    const char* Name;
    editor::TTextFormat Format;
    // Script puts one after each line, so the text also ends in a break, which loading and saving
    // must keep.
    const char* Breaks[3];   // the breaks of the file's three lines
};

const TFormat kFormats[] = {
    {"DefaultMixed", editor::tfDefault, {"\r\n", "\n", "\r"}},
    {"Windows", editor::tfCR_NL, {"\r\n", "\r\n", "\r\n"}},
    {"Macintosh", editor::tfCR, {"\r", "\r", "\r"}},
    {"Unix", editor::tfNL, {"\n", "\n", "\n"}},
};

// The length is passed because Letters holds a NUL, where fromUtf16 would otherwise stop. It
// counts UTF-16 units: é, €, U+0081, ÿ, NUL and x make 6 for Ansi; é, €, Ж, the emoji's surrogate
// pair, NUL and x make 7 for the others.
QString Letters(const TCoding& c)
{
    return QString::fromUtf16(c.Letters, 6 + (c.Coding == editor::tcAnsi ? 0 : 1));
}

QString Script(const TCoding& c, const char* const breaks[3])
{
    return QStringLiteral("select '") + Letters(c) + QStringLiteral("' from dual;") + QString::fromLatin1(breaks[0])
           + QStringLiteral("-- ") + Letters(c) + QString::fromLatin1(breaks[1]) + QStringLiteral("end")
           + QString::fromLatin1(breaks[2]);
}

} // namespace

TEST(SyntaxMemoFile, EveryCodingAndLineBreakFormatRoundTripsByteForByte)
{
    QTemporaryDir dir;
    for (const TCoding& c : kCodings)
        for (const TFormat& f : kFormats) {
            SCOPED_TRACE(std::string(c.Name) + " " + f.Name);
            const QString file = dir.filePath(QStringLiteral("round.sql"));
            const QByteArray bytes = rtl::EncodeText(Script(c, f.Breaks), c.Encoding);
            WriteBytes(file, bytes);
            TSyntaxMemo memo;
            memo.SetTextFormat(f.Format);
            // The check of the script windows: a file of UTF-8 without mark is UTF-8.
            memo.OnCheckTextCoding = [](TSyntaxMemo*, QByteArrayView b, editor::TTextCoding& coding) {
                // Only the ÿ keeps the Ansi rows Ansi here: é€ and U+0081 are the bytes E9 80 81,
                // which form a valid UTF-8 character, but ÿ is FF, which UTF-8 never contains.
                if (coding == editor::tcAnsi && b.isValidUtf8()) coding = editor::tcUTF8;
            };
            memo.LoadFromFile(file);
            EXPECT_EQ(memo.TextCoding(), c.Coding);
            // Ansi files expect true as well, though their row has no mark; only UTF-8 loaded
            // without one turns it off, so that saving does not add a mark.
            EXPECT_EQ(memo.Utf8Bom(), c.Coding != editor::tcUTF8 || c.Bom);
            EXPECT_FALSE(memo.LoadReplacedBytes());
            EXPECT_EQ(memo.Text(), Script(c, f.Breaks));
            // Saved under a second name, as round.sql already holds the expected bytes and would
            // match even if nothing were written.
            memo.SaveToFile(dir.filePath(QStringLiteral("saved.sql")));
            EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("saved.sql"))).toHex(), bytes.toHex());
        }
}

TEST(SyntaxMemoFile, SavingConvertsCodingAndLineBreaks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.sql"));
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("a\r\nb\nc\rd"));
    struct TCase { editor::TTextFormat Format; editor::TTextCoding Coding; QByteArray Bytes; };
    // The UTF-16 rows give their length because the literals contain NULs: 2 bytes of mark and 7
    // units of 2 bytes make 16. The UTF-8 mark is a literal of its own, or the hex escape would
    // swallow the "a" after it.
    const TCase cases[] = {
        {editor::tfDefault, editor::tcAnsi, "a\r\nb\nc\rd"},
        {editor::tfNL, editor::tcAnsi, "a\nb\nc\nd"},
        {editor::tfCR_NL, editor::tcUTF8, "\xEF\xBB\xBF" "a\r\nb\r\nc\r\nd"},   // a text first saved as UTF-8 gets the mark
        {editor::tfCR, editor::tcUnicode, QByteArray("\xFF\xFE" "a\0\r\0b\0\r\0c\0\r\0d\0", 16)},
        {editor::tfNL, editor::tcSwapUnicode, QByteArray("\xFE\xFF" "\0a\0\n\0b\0\n\0c\0\n\0d", 16)},
    };
    // One memo runs through the rows in order, with tfDefault first, while the text still has the
    // mixed breaks it was given.
    for (const TCase& c : cases) {
        memo.SetTextFormat(c.Format);
        memo.SetTextCoding(c.Coding);
        memo.SaveToFile(file);
        EXPECT_EQ(ReadBytes(file).toHex(), c.Bytes.toHex());
    }
}

TEST(SyntaxMemoFile, NewLinesTakeTheFilesFirstLineBreak)
{
    QTemporaryDir dir;
    TSyntaxMemo memo;
    memo.SetTextFormat(editor::tfDefault);
    EXPECT_EQ(memo.eolMode(), QsciScintilla::EolUnix);   // a new text
    struct TCase { QByteArray Bytes; QsciScintilla::EolMode Mode; };
    // The first break decides even when others follow: "a\rb\r\n" gives EolMac. Without any break
    // the mode is that of a new text.
    for (const TCase& c : {TCase{"a\r\nb\nc", QsciScintilla::EolWindows}, TCase{"a\rb\r\n", QsciScintilla::EolMac},
                           TCase{"a\nb\r\n", QsciScintilla::EolUnix}, TCase{"one line", QsciScintilla::EolUnix}}) {
        WriteBytes(dir.filePath(QStringLiteral("a.sql")), c.Bytes);
        memo.LoadFromFile(dir.filePath(QStringLiteral("a.sql")));
        EXPECT_EQ(memo.eolMode(), c.Mode) << c.Bytes.constData();
    }
    // A chosen format gives new lines its break, whatever the file had.
    memo.SetTextFormat(editor::tfCR_NL);
    // The file still holds "one line" from the loop's last round, so the Windows mode can come
    // only from the chosen format.
    memo.LoadFromFile(dir.filePath(QStringLiteral("a.sql")));
    EXPECT_EQ(memo.eolMode(), QsciScintilla::EolWindows);
}

TEST(SyntaxMemoFile, BrokenBytesReadAsReplacementCharacters)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.sql"));
    struct TCase { QByteArray Bytes; editor::TTextCoding Coding; QString Text; };
    // FF cannot occur in UTF-8 and becomes one U+FFFD. The second file has 5 bytes: the mark, a
    // whole "a", and a lone 62 that is half a unit, which also becomes one U+FFFD.
    const TCase cases[] = {
        {"\xEF\xBB\xBF" "a\xFF" "b", editor::tcUTF8, QStringLiteral("a\uFFFDb")},
        {QByteArray("\xFF\xFE" "a\0b", 5), editor::tcUnicode, QStringLiteral("a\uFFFD")},
    };
    for (const TCase& c : cases) {
        WriteBytes(file, c.Bytes);
        // A new memo for each file, so that LoadReplacedBytes cannot be left over from the one
        // before.
        TSyntaxMemo memo;
        memo.LoadFromFile(file);
        EXPECT_EQ(memo.TextCoding(), c.Coding);
        EXPECT_TRUE(memo.LoadReplacedBytes());
        EXPECT_EQ(memo.Text(), c.Text);
    }
}

TEST(SyntaxMemoFile, AnsiRefusesWhatItCannotStoreAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.sql"));
    WriteBytes(file, "old");
    TSyntaxMemo memo;
    memo.SetTextCoding(editor::tcAnsi);
    memo.SetText(QStringLiteral("price 5€"));
    EXPECT_TRUE(memo.TextFitsCoding());
    memo.SetText(QStringLiteral("Ω"));
    EXPECT_FALSE(memo.TextFitsCoding());
    // The euro sign has a place in Windows-1252 but Ω has none. The error must come before the
    // target is touched, which the old content and the directory listing confirm.
    EXPECT_THROW(memo.SaveToFile(file), rtl::EConvertError);
    EXPECT_EQ(ReadBytes(file), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.sql")});   // no temporary left
    // The text is still Ω; the answer follows the coding set at the moment of asking.
    memo.SetTextCoding(editor::tcUTF8);
    EXPECT_TRUE(memo.TextFitsCoding());
}

TEST(SyntaxMemoFile, FilesOfTwoGigabytesOrMoreAreRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("huge.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2 << 30 is 2147483648, one more than a 32-bit int holds, hence the qint64. It is also
        // the smallest size the test's name says is refused.
        ASSERT_TRUE(f.resize(qint64(2) << 30));   // sparse: nothing is written
    }
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("kept"));
    EXPECT_THROW(memo.LoadFromFile(file), rtl::EFOpenError);
    // A refused load must leave the editor's text alone, so the size has to be checked before the
    // old text is dropped.
    EXPECT_EQ(memo.Text(), QStringLiteral("kept"));
}

TEST(SyntaxMemoFile, LoadingIsNoUndoStep)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("a.sql")), "select 1 from dual");
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("before"));
    memo.LoadFromFile(dir.filePath(QStringLiteral("a.sql")));
    // Undo must not lead back to "before", the text that the file replaced.
    EXPECT_FALSE(memo.isUndoAvailable());
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{0, 0}));
}
