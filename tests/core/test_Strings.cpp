/*
 * Runs the free helper functions of UFunc on fixed inputs and compares the results, from text,
 * JSON and number formatting to variants, string lists, streams and memory tables. Many cases sit
 * in a local array of inputs and expected results that a loop walks, naming the failing input in
 * the message. Checks that depend on separators or date formats hold a TRegion, because those
 * settings are shared by the whole process. The memory table tests fill tables through MakeTable,
 * run one routine and read the outcome back through Rows, which also shows the sort order. The
 * clipboard check needs a running QGuiApplication.
 */
#include <QBuffer>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/UFunc.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/SysUtils.h"

using namespace UFunc;

namespace {

// Replaces the global format settings for one test and puts them back.
class TRegion {
public:
    // The member initializer copies the settings before the body changes them, so FSaved holds the
    // state from before this object. Formats not set here keep their current values.
    explicit TRegion(QChar decimal, const QString& dateFormat = QStringLiteral("dd.mm.yyyy"))
        : FSaved(rtl::FormatSettings())
    {
        // Must stay a reference: the assignments below have to reach the shared settings, not a
        // local copy.
        rtl::TFormatSettings& fs = rtl::FormatSettings();
        fs.DecimalSeparator = decimal;
        fs.ShortDateFormat = dateFormat;
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
        fs.ShortTimeFormat = QStringLiteral("hh:nn");
    }
    // Runs at the end of the scope, also when an exception or a fatal assertion leaves the test
    // early, so later tests don't inherit the separator.
    ~TRegion() { rtl::FormatSettings() = FSaved; }

private:
    // Held by value; a reference would follow the changes and leave nothing to restore.
    rtl::TFormatSettings FSaved;
};

// Decodes UTF-8, so a pair such as \xC3\xA9 in a test table becomes the single character U+00E9.
QString S(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// ---- identifier characters and quotes

TEST(NameRoutines, IdentCharClasses)
{
    // The classes don't follow Unicode letters: 0x7F counts as an identifier character, while the
    // codes 136 and 185 don't. The double quote counts too, so a quoted name scans as one word.
    struct { char16_t Ch; bool Ident; } cases[] = {
        {u'a', true}, {u'Z', true}, {u'0', true}, {u'_', true}, {u'$', true}, {u'#', true}, {u'"', true},
        {0xE9, true}, {0x100, true}, {0x7F, true},
        {u' ', false}, {u'\t', false}, {u'!', false}, {u'%', false}, {u'.', false}, {u'/', false},
        {u':', false}, {u'@', false}, {u'[', false}, {u'^', false}, {u'`', false}, {u'{', false},
        {u'~', false}, {136, false}, {185, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIdentChar(QChar(c.Ch)), c.Ident) << "code " << int(c.Ch);
}

TEST(NameRoutines, DeleteKavichki)
{
    // At most one quote goes from each end, and the ends are handled independently. Three quotes
    // leave the middle one, and a single quote, being both first and last character, leaves an
    // empty string.
    struct { const char* In; const char* Out; } cases[] = {
        {"\"", ""}, {"abc", "abc"}, {"\"abc\"", "abc"}, {"\"abc", "abc"}, {"abc\"", "abc"},
        {"\"\"\"", "\""}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DeleteKavichki(S(c.In)), S(c.Out)) << c.In;
}

// ---- choice, padding and emptiness

TEST(StringRoutines, ChoiceAndEmptiness)
{
    EXPECT_EQ(iif(true, "a", "b"), QStringLiteral("a"));
    EXPECT_EQ(iif(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(iif(false, 1, 2), 2);
    EXPECT_EQ(iif(true, QVariant(1.5), QVariant()), QVariant(1.5));
    EXPECT_EQ(nvl(QString(), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(nvl(QStringLiteral("s"), QStringLiteral("d")), QStringLiteral("s"));
    EXPECT_EQ(StrNull(QString()), QStringLiteral("Null"));
    EXPECT_EQ(StrNull(QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_TRUE(IsEmptyStr(QString()));
    // No trimming takes place, so a single blank counts as content.
    EXPECT_FALSE(IsEmptyStr(QStringLiteral(" ")));
}

TEST(StringRoutines, Padding)
{
    EXPECT_EQ(N_format(QStringLiteral("7"), 3, QStringLiteral("0"), true), QStringLiteral("007"));
    EXPECT_EQ(N_format(QStringLiteral("7"), 3, QStringLiteral("."), false), QStringLiteral("7.."));
    // The pad text is repeated once per missing position and not cut to fit: width 3 less length 1
    // gives two copies of "ab", so the result has five characters.
    EXPECT_EQ(N_format(QStringLiteral("7"), 3, QStringLiteral("ab"), true), QStringLiteral("abab7"));
    // The width is a minimum; longer text comes back whole.
    EXPECT_EQ(N_format(QStringLiteral("1234"), 3, QStringLiteral("0"), true), QStringLiteral("1234"));
    EXPECT_EQ(N_format_spaces(QStringLiteral("x"), 4, true), QStringLiteral("   x"));
    EXPECT_EQ(N_format_spaces(QStringLiteral("x"), 1500, false).size(), 1500);
    EXPECT_EQ(N_format_spaces(QStringLiteral("xyz"), 2, false), QStringLiteral("xyz"));
    // Only the first letter of the whole text is raised and the rest is lowered, so the second
    // word doesn't get a capital.
    EXPECT_EQ(AnsiInitCapsCase(QStringLiteral("hELLO wORLD")), QStringLiteral("Hello world"));
    EXPECT_EQ(AnsiInitCapsCase(QString()), QString());
    EXPECT_EQ(SymbolEntersCount(QStringLiteral("a.b.c"), u'.'), 2);
}

TEST(StringRoutines, Min1IsSmallestPositive)
{
    // Zero means "no value" here and is skipped, as is the -1 two lines below. Only when no
    // argument is positive does the result become 0.
    EXPECT_EQ(Min1(0, 5, 3, 0), 3);
    EXPECT_EQ(Min1(4, 0, 0, 2), 2);
    EXPECT_EQ(Min1(7, -1, 9, 0), 7);
    EXPECT_EQ(Min1(0, 0, 0, 0), 0);
}

// ---- searching and word scanning

TEST(StringRoutines, FindText)
{
    // Positions count from 1 and -1 means not found; a start of 0 acts like 1. With Whole set,
    // "_", "$" and digits belong to words: in "$x x" the x at 2 is refused because of the "$"
    // before it, and the one at 4 is taken. An empty search text is not found.
    struct { const char* Text; const char* Sub; bool Case; bool Whole; int Start; int Result; } cases[] = {
        {"abc", "abc", true, false, 1, 1},       // a text in itself
        {"xxab", "ab", true, false, 3, 3},       // match ending the text, search starting right there
        {"xxab", "ab", true, false, 4, -1},      // start past the last possible position
        {"a.x", "x", true, true, 1, 3},          // "." is no word character
        {"a_x", "x", true, true, 1, -1},
        {"$x x", "x", true, true, 1, 4},
        {"x1 x", "x", true, true, 1, 4},
        {"ABC", "b", false, false, 1, 2},
        {"ABC", "b", true, false, 1, -1},
        {"abcabc", "abc", true, false, 2, 4},
        {"abc", "abc", true, false, 0, 1},
        {"ab", "", true, false, 1, -1},
        {"ab", "abc", true, false, 1, -1},
        {"\xC3\x84", "\xC3\xA4", false, false, 1, -1},   // only ASCII letters fold
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindText(S(c.Text), S(c.Sub), c.Case, c.Whole, c.Start), c.Result)
            << c.Text << " / " << c.Sub << " from " << c.Start;
}

TEST(StringRoutines, PosToLeftAndInStr)
{
    // The matches begin at 2 and 4. The third argument bounds the search from the right: 5 still
    // allows the match at 4, 4 leaves only the one at 2, and 2 leaves none. Not found is 0 here,
    // whereas FindText and InStr give -1.
    const QString t = QStringLiteral("xabab");
    EXPECT_EQ(PosToLeft(QStringLiteral("ab"), t), 4);
    EXPECT_EQ(PosToLeft(QStringLiteral("ab"), t, 5), 4);
    EXPECT_EQ(PosToLeft(QStringLiteral("ab"), t, 4), 2);
    EXPECT_EQ(PosToLeft(QStringLiteral("ab"), t, 2), 0);
    EXPECT_EQ(PosToLeft(QString(), t), 0);

    const QString l = QStringLiteral("a,b,c");
    // The third argument is the position to search after and the fourth the occurrence wanted; the
    // commas stand at 2 and 4, so a third one gives -1.
    EXPECT_EQ(InStr(l, QStringLiteral(","), 0, 1), 2);
    EXPECT_EQ(InStr(l, QStringLiteral(","), 0, 2), 4);
    EXPECT_EQ(InStr(l, QStringLiteral(","), 0, 3), -1);
    EXPECT_EQ(InStr(l, QStringLiteral(","), 2, 1), 4);   // after position 2
    // Asking for occurrence 0 hands the start position back unchanged, even though 7 lies beyond
    // the five characters.
    EXPECT_EQ(InStr(l, QStringLiteral(","), 7, 0), 7);
}

TEST(StringRoutines, WordScanning)
{
    // The prefix must stand at the start of a word. A dot ends the word before it, but "#" is part
    // of a word, so "a#emp" fails. In "xemp emp" the scan has to go on after the first, unsuitable
    // hit.
    struct { const char* Text; const char* Prefix; bool Result; } words[] = {
        {"select emp_name", "emp", true}, {"emp", "emp", true}, {"x.emp", "emp", true},
        {"select xemp", "emp", false}, {"a#emp", "emp", false}, {"xemp emp", "emp", true},
        {"", "emp", false},
    };
    for (const auto& w : words)
        EXPECT_EQ(ExistWordWithStartText(S(w.Text), S(w.Prefix)), w.Result) << w.Text;

    // Blanks, tabs and line breaks before the word are skipped, then letters are taken until
    // something else comes, so the digit ends "select1". A word is cut at 500 characters, and a
    // start past the end gives an empty string.
    EXPECT_EQ(GetWordEngAtIg(QStringLiteral("select"), 1), QStringLiteral("select"));
    EXPECT_EQ(GetWordEngAtIg(QStringLiteral(" \t\r\nselect1 x"), 1), QStringLiteral("select"));
    EXPECT_EQ(GetWordEngAtIg(QStringLiteral("a  bc d"), 2), QStringLiteral("bc"));
    EXPECT_EQ(GetWordEngAtIg(QString(600, u'a'), 1).size(), 500);
    EXPECT_EQ(GetWordEngAtIg(QStringLiteral("abc"), 9), QString());
    // Position 5 is the blank before the colon. Unlike the word scan above, this one also accepts
    // ":", ".", digits, "$", "#" and "_", and stops at a blank or "-".
    EXPECT_EQ(GetVariableAtIg(QStringLiteral("x := :b1.val + 1"), 5), QStringLiteral(":b1.val"));
    EXPECT_EQ(GetVariableAtIg(QStringLiteral("  a$#_9-b"), 1), QStringLiteral("a$#_9"));
}

// ---- markers and escaping

TEST(StringRoutines, OneLineMarker)
{
    // CR LF folds into one marker, not two, and lone LF or CR fold into the same one. The kind of
    // break is therefore lost, and unfolding writes CR LF for each marker.
    const QString folded = CompressStringToOneLine(QStringLiteral("a\nb\r\nc\rd"));
    EXPECT_EQ(folded, QStringLiteral("a<kestrin_new_line>b<kestrin_new_line>c<kestrin_new_line>d"));
    EXPECT_EQ(DecompressStringFromOneLine(folded), QStringLiteral("a\r\nb\r\nc\r\nd"));
    EXPECT_EQ(CompressStringToOneLine(QString()), QString());
    // LF followed by CR is no pair, so it counts as two breaks.
    EXPECT_EQ(CompressStringToOneLine(QStringLiteral("\n\r")),
              QStringLiteral("<kestrin_new_line><kestrin_new_line>"));

    // Only an LF without a CR right before it gets one, so existing CR LF pairs aren't doubled. A
    // lone CR stays as it is, which is why the next input comes back unchanged.
    EXPECT_EQ(ReplaceA_To_DA(QStringLiteral("\na\r\nb\nc")), QStringLiteral("\r\na\r\nb\r\nc"));
    EXPECT_EQ(ReplaceA_To_DA(QStringLiteral("\r\r\n")), QStringLiteral("\r\r\n"));
    EXPECT_EQ(ReplaceA_To_DA(QStringLiteral("a\n")), QStringLiteral("a\r\n"));
    EXPECT_EQ(ReplaceA_To_DA(QStringLiteral("\n\n")), QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(ReplaceA_To_DA(QStringLiteral("no break")), QStringLiteral("no break"));
    // The UTF-8 form gives the same bytes.
    for (const char* in : {"\na\r\nb\nc", "\r\r\n", "a\n", "\n\n", "no break", "Gr\xC3\xBC\xC3\x9F" "e\n\xE2\x82\xAC\n", ""})
        EXPECT_EQ(ReplaceA_To_DA(QByteArray(in)), ReplaceA_To_DA(QString::fromUtf8(in)).toUtf8()) << in;
}

TEST(StringRoutines, EscapingAndAccelerators)
{
    // An ampersand is escaped even where it already begins an entity: "&amp;" becomes "&amp;amp;".
    // Running the function twice thus escapes twice.
    EXPECT_EQ(GetXMLValidString(QStringLiteral("<a b=\"x\">'&amp;'</a>")),
              QStringLiteral("&lt;a b=&quot;x&quot;&gt;&apos;&amp;amp;&apos;&lt;/a&gt;"));

    // A pair "&&" becomes one "&" and a single "&" disappears, also at the end of the text. In
    // "&&&x" the first two give "&" and the third is dropped. Caption text that looks like a
    // marker must come through untouched.
    struct { const char* In; const char* Out; } captions[] = {
        {"&Save && Close", "Save & Close"}, {"&&&x", "&x"}, {"a&", "a"}, {"plain", "plain"},
        {"<kestrinDoubleIFlag>&&", "<kestrinDoubleIFlag>&"},
    };
    for (const auto& c : captions) EXPECT_EQ(CheckDblI(S(c.In)), S(c.Out)) << c.In;
}

TEST(StringRoutines, Guids)
{
    // Upper-case hexadecimal digits only, with no braces or hyphens.
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
    const QString a = GetNewGUID();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(GetNewGUID_OnlySymbol()).hasMatch());
    EXPECT_NE(a, GetNewGUID());
}

// ---- JSON

TEST(FormatJson, KeepsKeyOrderAndIndents)
{
    QString r;
    ASSERT_TRUE(FormatJson(
        S("{\"zeta\":1,\"alpha\":[1.50e+3,-0.5,{}],\"mid\":{\"b\":null,\"a\":true},\"e\":[],"
          "\"s\":\"caf\xC3\xA9 \\u00e9\\\"\\\\\\n\\/\"}"),
        r));
    // Keys keep the order of the input, zeta before alpha, and empty arrays and objects stay on
    // one line.
    EXPECT_EQ(r, S("{\n"
                   "  \"zeta\": 1,\n"
                   "  \"alpha\": [\n"
                   "    1.50e+3,\n"
                   "    -0.5,\n"
                   "    {}\n"
                   "  ],\n"
                   "  \"mid\": {\n"
                   "    \"b\": null,\n"
                   "    \"a\": true\n"
                   "  },\n"
                   "  \"e\": [],\n"
                   "  \"s\": \"caf\xC3\xA9 \xC3\xA9\\\"\\\\\\n/\"\n"
                   "}"));
}

TEST(FormatJson, EmptyTextAndScalars)
{
    QString r = QStringLiteral("kept");
    // Empty text is a success that leaves the result alone; text of blanks only is an error, as
    // the list of bad inputs further down shows.
    EXPECT_TRUE(FormatJson(QString(), r));
    EXPECT_EQ(r, QStringLiteral("kept"));
    EXPECT_TRUE(FormatJson(QStringLiteral(" \r\n\"x\" "), r));
    EXPECT_EQ(r, QStringLiteral("\"x\""));
    // A lone surrogate cannot be written as text and stays an escape.
    EXPECT_TRUE(FormatJson(QStringLiteral("[\"\\ud800\\ud83d\\ude00\"]"), r));
    EXPECT_EQ(r, QString(QStringLiteral("[\n  \"\\ud800")) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\"\n]"));
}

TEST(FormatJson, ParseErrorsGiveFalseAndKeepResult)
{
    // Strict JSON: no trailing commas, leading zeros, bare fractions, single quotes or unquoted
    // keys, and nothing but white space after the value. The \t in the "tab" entry is a real tab
    // character, which JSON forbids inside a string.
    const char* bad[] = {
        "{", "{\"a\":1,}", "[1,]", "[1 2]", "01", "1.", "-", ".5", "1e", "{'a':1}", "{a:1}",
        "\"tab\there\"", "\"\\x\"", "\"\\u12G4\"", "tru", "nul", "1 2", "   ", "{\"a\" 1}",
        "[\"unterminated]", "{} x",
    };
    for (const char* text : bad) {
        // Set anew for each input, so a text that overwrites the result can't affect the check of
        // the next one.
        QString r = QStringLiteral("kept");
        EXPECT_FALSE(FormatJson(S(text), r)) << text;
        EXPECT_EQ(r, QStringLiteral("kept")) << text;
    }
    QString r;
    // The brackets are never closed, so false is right at any depth; what matters is that the call
    // returns.
    EXPECT_FALSE(FormatJson(QString(100000, u'['), r));   // no stack overflow
}

// ---- numbers, bytes and durations

TEST(NumberRoutines, OnlyNumbersAndGrouping)
{
    // The digits are gathered across the letters and read as one number; none at all gives 0.
    // Eleven nines exceed 32 bits and raise an error instead of wrapping.
    EXPECT_EQ(GetOnlyNumbers(QStringLiteral("a1b2c3")), 123);
    EXPECT_EQ(GetOnlyNumbers(QStringLiteral("abc")), 0);
    EXPECT_THROW(GetOnlyNumbers(QStringLiteral("99999999999")), rtl::EConvertError);

    // Groups of three are counted from the right end of the leading digits, and a unit behind them
    // is set off by a blank. Text without digits is unchanged.
    struct { const char* In; const char* Out; } cases[] = {
        {"1234567", "1 234 567"}, {"123456", "123 456"}, {"1234", "1 234"}, {"123", "123"},
        {"1234MB", "1 234 MB"}, {"12K", "12 K"}, {"", ""}, {"abc", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddSpaceToStrNumbers(S(c.In)), S(c.Out)) << c.In;
}

TEST(NumberRoutines, BytesToStr)
{
    // A unit is used only if it divides the count exactly, so nothing is rounded: 1536 stays in
    // bytes, and 1G plus 1024 bytes is 1048577K. The qint64 casts keep the shifts by 40 and 50
    // from overflowing an int.
    struct { qint64 N; const char* Text; } cases[] = {
        {0, "0"}, {1023, "1023"}, {1536, "1536"}, {2048, "2K"}, {3145728, "3M"},
        {qint64(1) << 30, "1G"}, {qint64(5) << 40, "5T"}, {qint64(2) << 50, "2P"}, {(qint64(1) << 30) + 1024, "1048577K"},
    };
    for (const auto& c : cases) EXPECT_EQ(BytesToStr(c.N), S(c.Text)) << c.N;
}

TEST(NumberRoutines, Durations)
{
    // Below a minute the seconds keep their fraction, written with the regional separator.
    // Rounding comes before the form is chosen: 59.6 becomes 60 and shows as 01:00. Hours appear
    // from 3600 on, and a negative duration gives an empty text.
    struct { double Sec; QChar Decimal; const char* Long; const char* Short; } cases[] = {
        {75, u'.', "01:15", "01 m 15 s"},
        {3600, u'.', "01:00:00", "01 h 00 m 00 s"},
        {3723, u'.', "01:02:03", "01 h 02 m 03 s"},
        {12.5, u'.', "12.5 seconds", "12.5 s"},
        {12.5, u',', "12,5 seconds", "12,5 s"},
        {0, u'.', "0 seconds", "0 s"},
        {59.6, u'.', "01:00", "01 m 00 s"},
        {-1, u'.', "", ""},
    };
    for (const auto& c : cases) {
        // Made inside the loop so that the settings are put back before the next row installs its
        // own separator.
        TRegion region(c.Decimal);
        EXPECT_EQ(SecondsToStr(c.Sec), S(c.Long)) << c.Sec;
        EXPECT_EQ(SecondsToStr2(c.Sec), S(c.Short)) << c.Sec;
    }
    // The second argument is taken off first: 125.4 less 5 is 120.4, shown as 02:00. Minutes don't
    // roll over into hours, so 6000 seconds read 100:00.
    EXPECT_EQ(GetTimeFromSec(125.4, 5), QStringLiteral("02:00"));
    EXPECT_EQ(GetTimeFromSec(6000, 0), QStringLiteral("100:00"));
    EXPECT_EQ(GetTimeFromSec(3, 0), QStringLiteral("00:03"));
    // The hundredths are cut, not rounded: 3723456 ms is 1 h 2 min 3.456 s and ends in .45.
    EXPECT_EQ(GetTimeFromMSec(3723456), QStringLiteral("01:02:03.45"));
    EXPECT_EQ(GetTimeFromMSec(0), QStringLiteral("00:00:00.00"));
}

// ---- values

TEST(ValueRoutines, VarToInt)
{
    EXPECT_EQ(VarToInt(QVariant()), 0);
    EXPECT_EQ(VarToInt(QVariant(42)), 42);
    EXPECT_EQ(VarToInt(QVariant(qlonglong(-7))), -7);
    EXPECT_EQ(VarToInt(QVariant(QStringLiteral(" 17 "))), 17);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values beyond the int range
    // raise an error, as the checks below show.
    EXPECT_EQ(VarToInt(QVariant(2.5)), 2);
    EXPECT_EQ(VarToInt(QVariant(3.5)), 4);
    EXPECT_THROW(VarToInt(QVariant(QStringLiteral("abc"))), rtl::EConvertError);
    EXPECT_THROW(VarToInt(QVariant(1e12)), rtl::EConvertError);
    EXPECT_THROW(VarToInt(QVariant(qlonglong(1) << 40)), rtl::EConvertError);
}

TEST(ValueRoutines, ChecksUseTheRegionalSettings)
{
    TRegion region(u',');
    EXPECT_TRUE(IsFloat(QStringLiteral("1,5")));
    EXPECT_FALSE(IsFloat(QStringLiteral("1.5")));
    EXPECT_TRUE(IsFloat(QVariant(1.5)));   // a number value is judged by its regional text
    EXPECT_FALSE(IsFloat(QVariant()));
    EXPECT_TRUE(IsDate(QStringLiteral("31.12.2020")));
    // A date followed by a time is no date; the same text passes IsDateTime below.
    EXPECT_FALSE(IsDate(QStringLiteral("31.12.2020 10:00:00")));
    EXPECT_TRUE(IsDate(QVariant(QDate(2020, 12, 31))));
    EXPECT_TRUE(IsDateTime(QStringLiteral("31.12.2020 10:00:00")));
    EXPECT_FALSE(IsDateTime(QStringLiteral("12/31/2020")));
    EXPECT_FALSE(IsCurr(QStringLiteral("1,5")));   // no comma even where it is the separator
    EXPECT_FALSE(IsCurr(QStringLiteral("x")));

    EXPECT_TRUE(VarToVarFloatSelf(QVariant()).isNull());
    // The value comes back in its own type, still the string "1,5" and not a double; anything that
    // isn't a number becomes null.
    EXPECT_EQ(VarToVarFloatSelf(QVariant(QStringLiteral("1,5"))), QVariant(QStringLiteral("1,5")));
    EXPECT_TRUE(VarToVarFloatSelf(QVariant(QStringLiteral("x"))).isNull());
}

TEST(ValueRoutines, IsCurrWithPointDecimals)
{
    TRegion region(u'.');
    EXPECT_TRUE(IsCurr(QStringLiteral("1.5")));
    // The comma is refused as a thousands separator too, even with the point as decimal separator.
    EXPECT_FALSE(IsCurr(QStringLiteral("1,500.5")));
}

// ---- string lists and streams

TEST(ListRoutines, Arrays)
{
    const QStringList arr{QStringLiteral("One"), QStringLiteral("two")};
    EXPECT_TRUE(StringInArray(QStringLiteral("two"), arr));
    EXPECT_FALSE(StringInArray(QStringLiteral("one"), arr));
    EXPECT_TRUE(StringInArrayUpperCase(QStringLiteral("one"), arr));
    // List positions count from 0, unlike text positions, with -1 for not found.
    EXPECT_EQ(StringInArrayPos(QStringLiteral("two"), arr), 1);
    EXPECT_EQ(StringInArrayPos(QStringLiteral("TWO"), arr), -1);

    const QStringList list{QStringLiteral("\"Emp\""), QStringLiteral("Dept")};
    // The flag makes the comparison ignore quotes around the list items; case still matters, as
    // the last check shows.
    EXPECT_EQ(FindInStringList(QStringLiteral("Emp"), list, true), 0);
    EXPECT_EQ(FindInStringList(QStringLiteral("Emp"), list, false), -1);
    EXPECT_EQ(FindInStringList(QStringLiteral("\"Emp\""), list, true), -1);   // only the items lose quotes
    EXPECT_EQ(FindInStringList(QStringLiteral("dept"), list, false), -1);
}

TEST(ListRoutines, DuplicatesAndTrimming)
{
    QStringList l{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("B"),
                  QStringLiteral("c")};
    RemoveDuplicatesStringList(l);
    // The list comes back sorted without regard to case, and here the spelling that stood first
    // survives: "b" before "B", "A" before "a".
    EXPECT_EQ(l, (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));

    QStringList t{QStringLiteral("a \t"), QStringLiteral("b\r\n"), QStringLiteral(" c")};
    TrimRightStringList(t);
    EXPECT_EQ(t, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" c")}));
}

TEST(ListRoutines, MinMaxShiftsZeroBased)
{
    // A smallest value of 0 marks the list as counting from 0, so 1 is added to each item in the
    // list itself. The minimum and maximum are those after the shift, 1 and 3 instead of 0 and 2.
    QStringList l{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("1")};
    int mn = -1, mx = -1;
    GetMinMaxIntValFromStringList(l, mn, mx);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(l, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")}));

    QStringList m{QStringLiteral("5"), QStringLiteral("3")};
    GetMinMaxIntValFromStringList(m, mn, mx);
    EXPECT_EQ(mn, 3);
    EXPECT_EQ(mx, 5);
    EXPECT_EQ(m, (QStringList{QStringLiteral("5"), QStringLiteral("3")}));

    QStringList empty;
    // Both outputs get a known value first, because an empty list must leave them untouched.
    mn = mx = 9;
    GetMinMaxIntValFromStringList(empty, mn, mx);
    EXPECT_EQ(mn, 9);
    EXPECT_EQ(mx, 9);

    QStringList bad{QStringLiteral("1"), QStringLiteral("x")};
    EXPECT_THROW(GetMinMaxIntValFromStringList(bad, mn, mx), rtl::EConvertError);
    EXPECT_EQ(bad, (QStringList{QStringLiteral("1"), QStringLiteral("x")}));
}

TEST(ListRoutines, StreamsFromTheCurrentPosition)
{
    QByteArray utf8 = QByteArray("skip:caf\xC3\xA9");
    QBuffer b1(&utf8);
    b1.open(QIODevice::ReadOnly);
    // Skips the five bytes of "skip:"; a function that rewound the stream would return them too.
    b1.seek(5);
    EXPECT_EQ(StreamToString(&b1), S("caf\xC3\xA9"));

    // The single bytes E9 and E8 aren't valid UTF-8 in this place, so the text must be read in a
    // one-byte code page to give the accented letters.
    QByteArray ansi = QByteArray("caf\xE9 cr\xE8me");
    QBuffer b2(&ansi);
    b2.open(QIODevice::ReadOnly);
    StreamToClipboard(&b2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), S("caf\xC3\xA9 cr\xC3\xA8me"));
}

// ---- memory tables

namespace {

// ID, NAME (required when asked) and a third column only the source has.
void MakeTable(db::TMemTableEh& t, const QList<QVariantList>& rows, bool nameRequired = false, bool extra = false)
{
    // The definitions must be complete before CreateDataSet, and their order matters: rows give
    // their values in it, and Rows reads the first two columns by index.
    t.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    t.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 20, nameRequired);
    if (extra) t.FieldDefs().Add(QStringLiteral("EXTRA"), db::ftString, 20);
    t.CreateDataSet();
    for (const QVariantList& r : rows) t.AppendRecord(r);
}

// Walks in the table's current sort order, so comparing the list checks order as well as content.
// The cursor ends up behind the last row.
QStringList Rows(db::TDataSet& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.Fields()[0]->AsString() + u'=' + t.Fields()[1]->AsString();
    return out;
}

} // namespace

// The NULL name in the last row must not disturb the maximum of 4 from "abcd". The cursor isn't
// put back, so a caller that needs its position must save it.
TEST(MemTableRoutines, MaxLenStrFromDSWalksToTheEnd)
{
    db::TMemTableEh t;
    MakeTable(t, {{1, QStringLiteral("ab")}, {2, QStringLiteral("abcd")}, {3, QVariant()}});
    t.First();
    EXPECT_EQ(MaxLenStrFromDS(&t, QStringLiteral("NAME")), 4);
    EXPECT_TRUE(t.Eof());
}

// Only the keys 3 and 1 are missing in the target. Key 2 exists there and keeps "old b" instead of
// taking the source's name, and EXTRA, which the target lacks, is passed over.
TEST(MemTableRoutines, CompareMTAndAddAppendsMissingKeys)
{
    db::TMemTableEh source, target;
    MakeTable(source, {{3, QStringLiteral("c"), QStringLiteral("x")}, {1, QStringLiteral("a"), QStringLiteral("y")},
                       {2, QStringLiteral("new b"), QStringLiteral("z")}}, false, true);
    MakeTable(target, {{2, QStringLiteral("old b")}});
    target.SetSortOrder(QStringLiteral("ID DESC"));
    // Puts the cursor on the last row, so the routine has to go back to the first by itself or it
    // would miss the rows with keys 3 and 1.
    source.Last();

    CompareMTAndAdd(&source, &target, QStringLiteral("ID"));

    EXPECT_EQ(Rows(target), (QStringList{QStringLiteral("3=c"), QStringLiteral("2=old b"), QStringLiteral("1=a")}));
    // The sort order and the state of the controls have to be as they were before the call, on
    // success as well as after the exception in the next test.
    EXPECT_EQ(target.SortOrder(), QStringLiteral("ID DESC"));
    EXPECT_FALSE(target.ControlsDisabled());
    EXPECT_FALSE(source.ControlsDisabled());
    source.First();
    EXPECT_EQ(source.RecNo(), 1);
}

// The target requires NAME, so the source row with key 2 fails. The row with key 1, added before
// it, stays in the target; only the failed row is given up.
TEST(MemTableRoutines, CompareMTAndAddFailureLeavesTargetIntact)
{
    db::TMemTableEh source, target;
    MakeTable(source, {{1, QStringLiteral("a")}, {2, QVariant()}});
    MakeTable(target, {{5, QStringLiteral("e")}}, true);
    target.SetSortOrder(QStringLiteral("NAME"));

    EXPECT_THROW(CompareMTAndAdd(&source, &target, QStringLiteral("ID")), rtl::Exception);

    // Browse state shows that no half-entered row is left pending after the exception.
    EXPECT_EQ(target.State(), db::dsBrowse);
    EXPECT_EQ(target.SortOrder(), QStringLiteral("NAME"));
    EXPECT_FALSE(target.ControlsDisabled());
    EXPECT_FALSE(source.ControlsDisabled());
    EXPECT_EQ(Rows(target), (QStringList{QStringLiteral("1=a"), QStringLiteral("5=e")}));
}
