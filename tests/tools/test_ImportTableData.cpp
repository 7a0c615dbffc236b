// The import of table data: the text format guess, the parse of delimited text, the data
// statements, and the window's runs into stand-in tables (array DML and statement by statement,
// a failing row with and without break, the end commit and the rollback after a break).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "core/UFrmSQLTextEditor.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/data/DbfFile.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Forms.h"
#include "shell/UNotBuiltCommands.h"
#include "support/MdbWriter.h"
#include "tools/ExportTablesFixture.h"
#include "tools/UFrmExportTables.h"
#include "tools/UFrmImportTableData.h"
#include "tools/UImportScripts.h"
#include "tools/UImportText.h"

namespace {

using testsupport::TExportTablesFixture;
using testsupport::WaitUntil;
using UImportScripts::TDataStatements;
using UImportScripts::TMapRow;
using namespace UImportText;

// Checks the import from the bottom up: the format guess and the parsers on literal text, the
// statement builder on a few rows, then the whole window against a server that can hold or fail a
// call. The window tests follow one path: queue the file chooser's answer, press the file button,
// name the table, complete the field mapping, press Execute and wait until the run has ended.
// Results are then read from the recorded messages and by SQL. Messages pile up from run to run,
// so they are cleared before each run that is compared exactly.
const QString CRLF = QStringLiteral("\r\n");

// Each case gives a text and the three choices the guess should make from it. Tab is the answer
// when the text offers no delimiter, as for "abc". A header needs a text whose first line differs
// in kind from the next: "a,b,c" over "1,2,3" counts as one, while names parted by tabs or blanks
// do not.
TEST(ImportText, FormatGuess)
{
    const struct {
        const char* Text;
        const char* Delimiter;
        const char* Quote;
        bool Header;
    } cases[] = {
        {"a;b,c\n1;2", "Semicolon (;)", "None", true},      // one ";" one ",": rule 5
        {"a,b,c\n1,2,3", "Comma (,)", "None", true},
        {"a\tb\n1\t2", "Tab", "None", false},                // a tab: never a header
        {"a b c\n1 2 3", "Space", "None", false},
        {"abc\nabd", "Tab", "None", false},                  // same first character
        {"\"a\",\"b\"\n1,2", "Comma (,)", "\"", true},
        {"'a';'b'\n1;2", "Semicolon (;)", "'", true},
        {"abc", "Tab", "None", false},                       // one line
        {"x,y\r\n1,2\r\n", "Comma (,)", "None", true},
        {"x,y\n\"1,5\",2", "Comma (,)", "\"", true},            // a quoted value past the header
        {"x,y\n5\" pipe,2", "Comma (,)", "None", true},           // a quote inside a value
    };
    for (const auto& c : cases) {
        // The view is built from a char pointer, so the text ends at its terminating zero. A case
        // can therefore not hold a zero byte.
        const TFormatGuess g = GuessFormat(QByteArrayView(c.Text));
        EXPECT_EQ(g.Delimiter, QString::fromUtf8(c.Delimiter)) << c.Text;
        EXPECT_EQ(g.Quote, QString::fromUtf8(c.Quote)) << c.Text;
        EXPECT_EQ(g.NameInHeader, c.Header) << c.Text;
    }
}

// Flattens a parsed table into one string so that a whole result fits in one comparison: values
// are joined by "|", records by "/", the field names first. The text "a,b\n1" becomes
// "a|b/1|<null>". An empty table gives an empty string. Separators inside values are not escaped,
// so test data should avoid them.
QString Rows(const TTextTable& t)
{
    QStringList out{t.Fields.join(u'|')};
    for (qsizetype r = 0; r < t.Rows.RowCount(); ++r) {
        QStringList v;
        // An empty string and a null compare equal in Qt, so nulls are written out as a word to
        // keep the two apart.
        for (const QString& s : t.Rows.Row(r)) v << (s.isNull() ? QStringLiteral("<null>") : s);
        out << v.join(u'|');
    }
    return out.join(u'/');
}

TEST(ImportText, ParseCases)
{
    // Builds the options of one case from the defaults. The comma is set before the change is
    // applied, so a case can still replace it with a semicolon or a tab. As the plain cases show,
    // the defaults read names from the first line, take the double quote as quote character and
    // turn the word null into a null.
    const auto opt = [](auto change) {
        TTextOptions o;
        o.Delimiter = u',';
        change(o);
        return o;
    };
    const auto same = [](TTextOptions&) {};
    const struct {
        const char* Name;
        const char* Text;
        TTextOptions Options;
        const char* Expected;
        // Number of records that hold more values than there are fields. The surplus is dropped:
        // "1,2,3" under "a,b" keeps 1 and 2 and counts once. A record that is too short is filled
        // with nulls and not counted.
        int Long;
    } cases[] = {
        {"plain", "a,b\n1,2\n3,4", opt(same), "a|b/1|2/3|4", 0},
        {"crlf inside quotes", "a,b\r\n\"x\r\ny\",2\r\n", opt(same), "a|b/x\r\ny|2", 0},
        {"doubled quotes", "a,b\n\"O\"\"Neil\",\"1,5\"", opt(same), "a|b/O\"Neil|1,5", 0},
        {"empty and repeated header items", "a,,a,A\n1,2,3,4", opt(same), "a|Field1|a_2|A_3/1|2|3|4", 0},
        {"no header", "1,2\n3,4", opt([](TTextOptions& o) { o.NameInHeader = false; }), "Field0|Field1/1|2/3|4", 0},
        {"short and long records", "a,b\n1\n1,2,3", opt(same), "a|b/1|<null>/1|2", 1},
        {"null word is empty", "a,b\nNuLL,x", opt(same), "a|b/<null>|x", 0},
        {"null word kept", "a,b\nNuLL,x", opt([](TTextOptions& o) { o.NullWordIsEmpty = false; }), "a|b/NuLL|x", 0},
        {"blanks kept", "a,b\n x , y", opt(same), "a|b/ x | y", 0},
        {"trim right", "a,b\n x , y", opt([](TTextOptions& o) { o.Trim = tsRight; }), "a|b/ x| y", 0},
        {"trim left", "a,b\n x , y", opt([](TTextOptions& o) { o.Trim = tsLeft; }), "a|b/x |y", 0},
        {"trim both", "a,b\n x , y", opt([](TTextOptions& o) { o.Trim = tsBoth; }), "a|b/x|y", 0},
        {"comment", "a,b\n# c,d\n1,2", opt([](TTextOptions& o) { o.Comment = QStringLiteral("#"); }), "a|b/1|2", 0},
        {"lines 3 to 5", "h\n1\n2\n3\n4\n5\n6", opt([](TTextOptions& o) { o.StartLine = 3; o.EndLine = 5; }), "h/3/4/5", 0},
        {"lines without header", "1\n2\n3", opt([](TTextOptions& o) { o.NameInHeader = false; o.StartLine = 2; }), "Field0/2/3", 0},
        {"no quoting", "a,b\n\"x,y\"", opt([](TTextOptions& o) { o.Quote = QChar(); }), "a|b/\"x|y\"", 0},
        {"single quote", "a;b\n'x;y';2", opt([](TTextOptions& o) { o.Delimiter = u';'; o.Quote = u'\''; }), "a|b/x;y|2", 0},
        {"tab", "a\tb\n1\t2", opt([](TTextOptions& o) { o.Delimiter = u'\t'; }), "a|b/1|2", 0},
        {"utf-8", "n\n\xC3\xBC\xCE\xA9", opt(same), "n/\xC3\xBC\xCE\xA9", 0},
        {"trim unicode blanks", "a,b\n\xC2\xA0x\xE2\x80\x83,\xC3\xA9 ", opt([](TTextOptions& o) { o.Trim = tsBoth; }), "a|b/x|\xC3\xA9", 0},
        {"null word after trimming", "a,b\n null ,x", opt([](TTextOptions& o) { o.Trim = tsBoth; }), "a|b/<null>|x", 0},
        {"blank values skipped as empty", "a,b\n1,2\n \xC2\xA0,\t\n3,4", opt([](TTextOptions& o) { o.SkipEmptyLines = true; }), "a|b/1|2/3|4", 0},
        {"comment after blanks", "a,b\n  # c,d\n1,2", opt([](TTextOptions& o) { o.Comment = QStringLiteral("#"); }), "a|b/1|2", 0},
        {"empty text", "", opt(same), "", 0},
        // An empty line is a record of nulls unless "Skip empty lines" drops it; the line end
        // closing the last record makes none.
        {"empty line", "a,b\n1,2\n\n3,4\n", opt(same), "a|b/1|2/<null>|<null>/3|4", 0},
        {"empty lines ending CR LF", "a,b\r\n1,2\r\n\r\n\r\n3,4\r\n", opt(same), "a|b/1|2/<null>|<null>/<null>|<null>/3|4", 0},
        {"empty line at the end", "a\n1\n\n", opt(same), "a/1/<null>", 0},
        {"empty line skipped", "a,b\n1,2\n\n3,4", opt([](TTextOptions& o) { o.SkipEmptyLines = true; }), "a|b/1|2/3|4", 0},
        {"empty lines above the header", "\n\na,b\n1,2", opt(same), "a|b/1|2", 0},
        {"empty lines first without a header", "\n\n1,2", opt([](TTextOptions& o) { o.NameInHeader = false; }),
         "Field0|Field1/<null>|<null>/<null>|<null>/1|2", 0},
        {"empty lines counted by the line range", "h\n1\n\n3\n4", opt([](TTextOptions& o) { o.StartLine = 2; o.EndLine = 3; }),
         "h/<null>/3", 0},
        {"empty lines counted without a header", "\n1\n2", opt([](TTextOptions& o) { o.NameInHeader = false; o.StartLine = 2; }),
         "Field0/1/2", 0},
    };
    for (const auto& c : cases) {
        const TTextTable t = ParseText(QByteArrayView(c.Text), c.Options);
        EXPECT_EQ(Rows(t), QString::fromUtf8(c.Expected)) << c.Name;
        EXPECT_EQ(t.LongRecords, c.Long) << c.Name;
        // An empty error text means that the parse reached the end of the input. It is checked in
        // every case, so a partly read text cannot pass by chance.
        EXPECT_TRUE(t.Error.isEmpty()) << c.Name;
    }
}

// Packed rows over several batches: each value is found again, a null stays null.
TEST(ImportText, PackedRowsAcrossBatches)
{
    UImportRows::TTextRows rows(2);
    // The count goes beyond 65536 and the probes below sit on both sides of that number, besides
    // the first and the last rows.
    constexpr int n = 70000;
    // Every third row, starting with row 0, has a null in its second column. The other rows begin
    // with a letter outside ASCII, so storage that mixed up bytes and characters would return
    // shifted values.
    for (int i = 0; i < n; ++i) rows.AddRow({QString::number(i), i % 3 ? QStringLiteral("\u00FCx%1").arg(i) : QString()});
    ASSERT_EQ(rows.RowCount(), n);
    for (int i : {0, 1, 65535, 65536, 65537, n - 1}) {
        EXPECT_EQ(rows.Value(i, 0), QString::number(i)) << i;
        EXPECT_EQ(rows.Value(i, 1), i % 3 ? QStringLiteral("\u00FCx%1").arg(i) : QString()) << i;
        // Comparing with an empty QString would accept an empty value as well, so null is asked
        // for separately. Rows 0, 65535 and 69999 divide by 3 and are null, rows 1, 65536 and
        // 65537 are not.
        EXPECT_EQ(rows.Value(i, 1).isNull(), i % 3 == 0) << i;
    }
    // Reading outside the table is allowed and gives null. Row n is one past the last row, and
    // column 2 is one past the second column.
    EXPECT_TRUE(rows.Value(n, 0).isNull());
    EXPECT_TRUE(rows.Value(0, 2).isNull());
}

// The record number in the message counts the header as record 1, so "3,"4" is record 3. The open
// quote swallows the rest of the text, which is why "5,6" does not come back as a record, while
// the complete records before it stay usable.
TEST(ImportText, UnclosedQuoteKeepsTheRecordsBeforeIt)
{
    TTextOptions o;
    o.Delimiter = u',';
    const TTextTable t = ParseText("a,b\n1,2\n3,\"4\n5,6\n", o);
    EXPECT_EQ(t.Error, QStringLiteral("Unclosed quote in record 3"));
    EXPECT_EQ(Rows(t), QStringLiteral("a|b/1|2"));
    // Empty lines are records too.
    const TTextTable e = ParseText("a,b\n\r\n1,2\n3,\"4\n5,6\n", o);
    // The empty line takes the number 2 and pushes the broken record to 4. It is also kept as a
    // record of nulls.
    EXPECT_EQ(e.Error, QStringLiteral("Unclosed quote in record 4"));
    EXPECT_EQ(Rows(e), QStringLiteral("a|b/<null>|<null>/1|2"));
}

// Widths cut each line from the left. With 4, 10 and 3 the fields start at positions 0, 4 and 14,
// so "22  Bob" followed by seven blanks ends at 14 and leaves nothing for the third field, which
// becomes null. Quotes around a value are removed, as "Ann" shows.
TEST(ImportText, FixedWidthCases)
{
    const QString text = QStringLiteral("ID  NAME      AMT\n1   \"Ann\"     1.5\n\n22  Bob       \n");
    // Unlike the delimited cases these start with trimming on both sides, because a fixed field is
    // normally padded with blanks. The case without trimming keeps "1" with its three blanks,
    // although the header name is still trimmed.
    const auto opt = [](auto change) {
        TTextOptions o;
        o.Trim = tsBoth;
        change(o);
        return o;
    };
    const struct {
        const char* Name;
        // A width of 0 marks a field that is part of the mapping but absent from the text. Its
        // value is null and the next field starts where it would have started without it.
        QVector<int> Widths;
        // A name given here wins over the header, and an empty name takes the header's. With {K,
        // empty} the fields are called K and NAME.
        QStringList Names;
        TTextOptions Options;
        const char* Expected;
    } cases[] = {
        {"header names", {4, 10, 3}, {}, opt([](TTextOptions&) {}), "ID|NAME|AMT/1|Ann|1.5/<null>|<null>|<null>/22|Bob|<null>"},
        {"own names win", {4, 10}, {QStringLiteral("K"), QString()}, opt([](TTextOptions&) {}), "K|NAME/1|Ann/<null>|<null>/22|Bob"},
        {"a row without length takes no value and no place", {4, 0, 10}, {QString(), QStringLiteral("X"), QString()},
         opt([](TTextOptions&) {}), "ID|X|NAME/1|<null>|Ann/<null>|<null>|<null>/22|<null>|Bob"},
        {"skip empty lines, no header", {4, 10}, {}, opt([](TTextOptions& o) { o.NameInHeader = false; o.SkipEmptyLines = true; }),
         "Field0|Field1/ID|NAME/1|Ann/22|Bob"},
        {"no trimming keeps the blanks", {4}, {}, opt([](TTextOptions& o) { o.Trim = tsNo; o.SkipEmptyLines = true; }), "ID/1   /22  "},
        {"line range", {4}, {}, opt([](TTextOptions& o) { o.SkipEmptyLines = true; o.StartLine = 2; }), "ID/22"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rows(ParseFixed(text, c.Widths, c.Names, c.Options)), QString::fromUtf8(c.Expected)) << c.Name;
    // An empty line at the end is a record, as in delimited text; the closing line end makes none.
    EXPECT_EQ(Rows(ParseFixed(QStringLiteral("ID\r\n1\r\n\r\n"), {2}, {}, opt([](TTextOptions&) {}))), QStringLiteral("ID/1/<null>"));
    EXPECT_EQ(Rows(ParseFixed(QStringLiteral("ID\n1\n"), {2}, {}, opt([](TTextOptions&) {}))), QStringLiteral("ID/1"));
}

// Both functions return whether the box's text can be used and store the character in the second
// argument. A named item or a single character is accepted. Two characters or an empty delimiter
// are refused.
TEST(ImportText, DelimiterAndQuoteItems)
{
    QChar c;
    EXPECT_TRUE(DelimiterOfItem(QStringLiteral("Tab"), c) && c == u'\t');
    EXPECT_TRUE(DelimiterOfItem(QStringLiteral("|"), c) && c == u'|');
    EXPECT_FALSE(DelimiterOfItem(QStringLiteral(";;"), c));
    EXPECT_FALSE(DelimiterOfItem(QString(), c));
    // "None" is a valid choice and gives the null character, which the parser takes as no quoting
    // at all.
    EXPECT_TRUE(QuoteOfItem(QStringLiteral("None"), c) && c.isNull());
    EXPECT_FALSE(QuoteOfItem(QStringLiteral("\"\""), c));
}

// Traces commits after every second row over three rows: the inserts of 10 and 20, a commit, the
// insert of 30, and a last commit for the row still open. The line breaks are part of the expected
// text, since the user sees and saves this script.
TEST(ImportScripts, PerStatementScriptWithCommits)
{
    // A mapping row holds the source field, the destination column, an optional function and the
    // column's data type. The type decides whether a value may stand without quotes.
    const QVector<TMapRow> map{{QStringLiteral("DEPTNO"), QStringLiteral("DEPTNO"), {}, QStringLiteral("NUMBER")},
                               {QStringLiteral("DNAME"), QStringLiteral("DNAME"), {}, QStringLiteral("VARCHAR2")}};
    // The source fields in the order of the values in a row. A mapping row finds its value through
    // the position of its source name in this list.
    const QStringList fields{QStringLiteral("DEPTNO"), QStringLiteral("DNAME")};
    UImportRows::TTextRows rows(2);
    for (const QStringList& r : {QStringList{QStringLiteral("10"), QStringLiteral("ACCOUNTING")},
                                 QStringList{QStringLiteral("20"), QStringLiteral("SALES")},
                                 QStringList{QStringLiteral("30"), QStringLiteral("O'NEIL")}})
        rows.AddRow(r);
    // The last argument chooses between one statement with bind variables and one statement per
    // row with the values written in. False gives the second form.
    const TDataStatements s(QStringLiteral("DEPT"), map, fields, false);
    const QString expected = QStringLiteral(
        "insert into DEPT (DEPTNO, DNAME)\r\nvalues (10, 'ACCOUNTING');\r\n"
        "insert into DEPT (DEPTNO, DNAME)\r\nvalues (20, 'SALES');\r\n\r\nCommit;\r\n\r\n"
        "insert into DEPT (DEPTNO, DNAME)\r\nvalues (30, 'O''NEIL');\r\n\r\nCommit;\r\n\r\n\r\n");
    EXPECT_EQ(s.DataScript(rows, 2, false), expected);
    // Only on completion: one commit, at the end.
    EXPECT_EQ(s.DataScript(rows, 2, true).count(QStringLiteral("Commit;")), 1);
    // Every row a multiple of N: no extra final commit.
    EXPECT_EQ(s.DataScript(rows, 1, false).count(QStringLiteral("Commit;")), 3);
    // The array form is a single statement with binds for any number of rows, so it takes neither
    // the row data nor the commit interval into its text.
    EXPECT_EQ(TDataStatements(QStringLiteral("DEPT"), map, fields, true).DataScript(rows, 2, false),
              QStringLiteral("insert into DEPT (DEPTNO, DNAME)\r\nvalues (:DEPTNO, :DNAME)\r\n"));
}

// A value goes in without quotes only when the column is a number and the whole text reads as one.
// "1); drop table t1; --" does not, so it becomes a literal that the server then refuses as a
// number. A quote inside a value is doubled, an empty value becomes null, and the word null in the
// text column stays the text 'null'.
TEST(ImportScripts, ValuesNeverBecomeSQL)
{
    const QVector<TMapRow> map{{QStringLiteral("N"), QStringLiteral("N"), {}, QStringLiteral("NUMBER")},
                               {QStringLiteral("T"), QStringLiteral("T"), {}, QStringLiteral("VARCHAR2")}};
    const TDataStatements s(QStringLiteral("T1"), map, {QStringLiteral("N"), QStringLiteral("T")}, false);
    const struct {
        const char* N;
        const char* T;
        const char* Values;
    } cases[] = {
        {"12.5", "x", "12.5, 'x'"},
        {"-1e3", "", "-1e3, null"},
        {"1); drop table t1; --", "a'b", "'1); drop table t1; --', 'a''b'"},   // no number: a literal
        {"", "null", "null, 'null'"},
        {"1,5", "\xC3\xBC", "'1,5', '\xC3\xBC'"},
    };
    // A single statement comes without the closing semicolon. The script built from many
    // statements adds it.
    for (const auto& c : cases)
        EXPECT_EQ(s.Statement({QString::fromUtf8(c.N), QString::fromUtf8(c.T)}),
                  QStringLiteral("insert into T1 (N, T)\r\nvalues (") + QString::fromUtf8(c.Values) + u')')
            << c.N;
}

TEST(ImportScripts, BindNamesFunctionsAndNoColumnList)
{
    // A source name that is no bind name binds by position.
    const QVector<TMapRow> map{{QStringLiteral("first name"), QStringLiteral("NAME"), {}, {}},
                               {QStringLiteral("1st"), QStringLiteral("ID"), {}, {}},
                               {QStringLiteral("select"), QStringLiteral("X"), {}, {}},
                               {QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("to_date(d, 'YYYY-MM-DD') + :D - D2"), {}}};
    // Three names cannot serve as bind names: one has a blank, one starts with a digit, one is a
    // reserved word. They become P1, P2 and P3 after their position counted from 1, while D keeps
    // its name.
    const TDataStatements a(QStringLiteral("T"), map, {QStringLiteral("first name"), QStringLiteral("1st"), QStringLiteral("select"), QStringLiteral("D")}, true);
    // In the function the source name is found as a whole word in any case: d becomes :D. The
    // existing :D is left alone, and D2 is a different word.
    EXPECT_EQ(a.ArrayStatement(), QStringLiteral("insert into T (NAME, ID, X, D)\r\nvalues (:P1, :P2, :P3, to_date(:D, 'YYYY-MM-DD') + :D - D2)"));
    EXPECT_EQ(a.BindNames(), (QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("D")}));
    // Gives for each bind the position of its source field, counted from 0, so that the run can
    // fetch the values in bind order.
    EXPECT_EQ(a.BindFields(), (QVector<int>{0, 1, 2, 3}));
    const TDataStatements p(QStringLiteral("T"), map, {QStringLiteral("first name"), QStringLiteral("1st"), QStringLiteral("select"), QStringLiteral("D")}, false);
    // Here the bare d is replaced by the row's literal, while :D and D2 stay as written. The value
    // for ID is quoted although it looks like a number, because the mapping names no data type.
    EXPECT_EQ(p.Statement({QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("s"), QStringLiteral("2024-01-31")}),
              QStringLiteral("insert into T (NAME, ID, X, D)\r\nvalues ('Ann', '1', 's', to_date('2024-01-31', 'YYYY-MM-DD') + :D - D2)"));
    // No row has a destination: no column list, every row takes part.
    const TDataStatements n(QStringLiteral("T"), {{QStringLiteral("A"), {}, {}, {}}, {QStringLiteral("B"), {}, {}, {}}},
                            {QStringLiteral("A")}, false);
    // B is mapped but is not among the source fields, so it has no value to offer and null takes
    // its place. This keeps the number of values equal to the number of mapping rows.
    EXPECT_EQ(n.Statement({QStringLiteral("1")}), QStringLiteral("insert into T values ('1', null)"));
}

// ---- the window on a stand-in server

class ImportTableData : public TExportTablesFixture {
protected:
    // The base set-up goes first because the statement below needs its server. The table has one
    // column for each field of the test file. Only the key is mandatory, so the rows with an empty
    // name and amount can go in.
    void SetUp() override
    {
        TExportTablesFixture::SetUp();
        Exec(QStringLiteral("create table imp_t (id number(6) primary key, name varchar2(20), d date, amt number(8,2))"));
    }

    // Opens the window through its menu command, so every test also runs that path, and returns it
    // once its session has stopped connecting. Execute needs that session, which is why callers
    // get the window no earlier.
    TFrmImportTableData* OpenWindow()
    {
        QAction* a = FrmMain->findChild<QAction*>(QStringLiteral("ImportTableData1"));
        EXPECT_TRUE(a && a->isEnabled());
        a->trigger();
        auto* w = FrmMain->findChild<TFrmImportTableData*>();
        EXPECT_TRUE(w);
        EXPECT_TRUE(WaitUntil([w] { return !w->SessionConnectRunning(); }));
        return w;
    }

    // A CSV file written by python's csv module: header id,name,d,amt and Count rows; row i has
    // quotes, delimiters and line breaks in its name, a null every seventh row, and row Bad (when
    // given) an amount the column refuses.
    QString WriteCsv(int count, int bad = 0)
    {
        // The name is fixed, so a second call replaces the file of the first. Row 5 shows the
        // awkward name: O"Neil, 5, then CR LF and x, with the date 2024-06-06 and the amount 5.25.
        // A row divisible by both 5 and 7, such as 35, has an empty name, because the test for 7
        // comes first. Rows count from 1, so the default of 0 for the bad row matches none.
        const QString file = File(QStringLiteral("rows.csv"));
        Python(QStringLiteral(
                   "import csv,sys\n"
                   "n,bad=int(sys.argv[2]),int(sys.argv[3])\n"
                   "with open(sys.argv[1],'w',newline='',encoding='utf-8') as f:\n"
                   "  w=csv.writer(f)\n"
                   "  w.writerow(['id','name','d','amt'])\n"
                   "  for i in range(1,n+1):\n"
                   "    name='' if i%7==0 else ('O\"Neil, %d\\r\\nx' % i if i%5==0 else 'n%d' % i)\n"
                   "    amt='oops' if i==bad else ('' if i%7==0 else '%d.25' % i)\n"
                   "    w.writerow([i,name,'2024-%02d-%02d' % (i%12+1, i%28+1),amt])\n"),
               {file, QString::number(count), QString::number(bad)});
        return file;
    }

    // Brings a window to the point where Execute would succeed for the test file: the file is
    // chosen, the table named and the columns matched. It relies on the header's names and on the
    // column names of IMP_T being equal apart from case.
    void Prepare(TFrmImportTableData* w, const QString& file)
    {
        // The answer has to be waiting before the click, because the file chooser is asked for
        // during the click.
        Ui.AnswerFile(file);
        QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
        EXPECT_EQ(w->ESelectedFile->text(), file);
        w->CBObjectName->setEditText(QStringLiteral("imp_t"));
        // Calls the update that follows a change of table directly, since setting the text alone
        // does not stand for the user leaving the box.
        w->DoChangeDestinationFields();
        // The date goes through a function of its source field.
        db::TMemTableEh* m = w->MT_Fields;
        for (m->First(); !m->Eof(); m->Next())
            if (m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() == QLatin1String("d")) {
                m->Edit();
                // The file holds dates as text. Without the function the server would convert them
                // by the session's own date format.
                m->FieldByName(QStringLiteral("Function"))->SetAsString(QStringLiteral("to_date(d, 'YYYY-MM-DD')"));
                m->Post();
            }
    }

    // What the user was told or asked (the file choosers left out).
    QStringList Said() const
    {
        QStringList out;
        for (const auto& m : Ui.Messages)
            if (m.Kind != QLatin1String("file") && m.Kind != QLatin1String("dialog")) out << m.Text;
        return out;
    }

    // Waits for up to 60 seconds and returns false when the run is still going. Callers assert on
    // it, so that the checks after a run do not read a half finished table.
    static bool RunEnd(TFrmImportTableData* w) { return WaitUntil([w] { return !w->Running(); }, 60000); }

    // Reads the first column of the first row through the main session. Queries that need more
    // than one row fold them into a single value with listagg.
    static QString Scalar(const QString& sql)
    {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        return q.Fields().Fields(0)->AsString();
    }
};

TEST_F(ImportTableData, TheCommandOpensTheWindowWithTheFieldsMatched)
{
    EXPECT_FALSE(UNotBuiltCommands::Names().contains(QStringLiteral("ImportTableData1")));
    TFrmImportTableData* w = OpenWindow();
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("Import Text Data"))) << w->windowTitle().toStdString();
    Prepare(w, WriteCsv(3));
    EXPECT_EQ(w->CBDelimiter->currentText(), QStringLiteral("Comma (,)"));
    EXPECT_TRUE(w->CBNameInHeader->isChecked());
    // Three records follow the header. Had the header not been recognised, there would be four.
    EXPECT_EQ(w->MT_Temp->RecordCount(), 3);
    EXPECT_EQ(w->LParseStatus->text(), QStringLiteral("Records: 3"));
    QStringList pairs;
    db::TMemTableEh* m = w->MT_Fields;
    for (m->First(); !m->Eof(); m->Next())
        pairs << m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() + u'>'
                     + m->FieldByName(QStringLiteral("FieldNameDestination"))->AsString() + u'/'
                     + m->FieldByName(QStringLiteral("DataType"))->AsString();
    // The source names stay as the file writes them and meet the upper-case columns without regard
    // to case. The data type comes from the table and later decides about quoting.
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("id>ID/NUMBER"), QStringLiteral("name>NAME/VARCHAR2"),
                                  QStringLiteral("d>D/DATE"), QStringLiteral("amt>AMT/NUMBER")}));
    // "Show SQL" shows the statement of each row.
    w->CBUseArrayDML->setChecked(false);
    QString shown;
    // The handler is installed before the button is pressed, because it has to read the text while
    // the dialog is open.
    Ui.OnDialog([&shown](QDialog* d) {
        shown = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text();
    });
    QTest::mouseClick(w->btnShowSQL, Qt::LeftButton);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Row 3 has month 3 % 12 + 1 = 4 and day 3 % 28 + 1 = 4. The name is quoted, the two numbers
    // are not, and the date literal stands inside the function.
    EXPECT_TRUE(shown.contains(QStringLiteral("insert into IMP_T (ID, NAME, D, AMT)\nvalues (3, 'n3', to_date('2024-04-04', 'YYYY-MM-DD'), 3.25);")))
        << shown.toStdString();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << Ui.Texts().join(u'|').toStdString();
    w->close();
}

// Before a file is chosen only the source choice shows; each kind of file shows its panels.
TEST_F(ImportTableData, PanelsFollowTheSourceOpened)
{
    TFrmImportTableData* w = OpenWindow();
    // Visibility is asked relative to the window, so the answer does not depend on the window
    // itself being on the screen. The names come in the order of this list, which the expected
    // strings follow.
    const auto shown = [w] {
        QStringList out;
        for (QWidget* p : {w->PanelTextData, w->PanelFileData, w->PanelTables, w->PanelSettings, w->PanelTextSettings, w->PanelPreview,
                           w->PanelDestination})
            if (p->isVisibleTo(w)) out << p->objectName();
        return out.join(u' ');
    };
    EXPECT_EQ(shown(), QString());
    EXPECT_TRUE(w->ESelectedFileButton->isVisibleTo(w));
    EXPECT_TRUE(w->RBDBF->isVisibleTo(w));
    const QString dbf = File(QStringLiteral("p.dbf"));
    const QString out = Python(QStringLiteral("import dbf, sys\n"
                                              "t = dbf.Table(sys.argv[1], 'ID N(6,0)', dbf_type='db3')\n"
                                              "t.open(dbf.READ_WRITE)\n"
                                              "t.append((1,))\n"
                                              "t.close()\n"),
                               {dbf});
    ASSERT_TRUE(QFile::exists(dbf)) << out.toStdString();
    // The text file is opened a second time after the DBF file, so the steps check both that
    // panels disappear and that they come back.
    const struct {
        QRadioButton* Kind;
        QString File;
        const char* Shown;
    } steps[] = {
        {w->RBCSVTXT, WriteCsv(2), "PanelTextData PanelSettings PanelTextSettings PanelPreview PanelDestination"},
        {w->RBDBF, dbf, "PanelFileData PanelSettings PanelDestination"},
        {w->RBCSVTXT, WriteCsv(2), "PanelTextData PanelSettings PanelTextSettings PanelPreview PanelDestination"},
    };
    for (const auto& step : steps) {
        // The kind is chosen before the file, since it decides how the chosen file is read and
        // which panels follow.
        step.Kind->click();
        Ui.AnswerFile(step.File);
        QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
        EXPECT_EQ(shown(), QLatin1String(step.Shown)) << step.File.toStdString();
    }
    EXPECT_TRUE(Said().isEmpty()) << Said().join(u'|').toStdString();
    w->close();
}

TEST_F(ImportTableData, ThousandsOfRowsWithNullsQuotesAndDates)
{
    TFrmImportTableData* w = OpenWindow();
    Prepare(w, WriteCsv(3000));
    // 700 does not divide 3000, so four full batches are followed by one of 200 rows. The commit
    // interval of 1000 also falls inside a batch and not at its end.
    w->SEDMLArraySize->setValue(700);
    w->SECommitEveryRecords->setValue(1000);
    // Both ways of running must give the same table from the same window. The rows and messages of
    // the first round are cleared so that the second starts from nothing.
    for (bool array : {true, false}) {
        Exec(QStringLiteral("delete from imp_t"));
        Ui.Messages.clear();
        w->CBUseArrayDML->setChecked(array);
        QTest::mouseClick(w->btnExecute, Qt::LeftButton);
        ASSERT_TRUE(RunEnd(w));
        EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("Successfully complete!")}) << array;
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_t")), QStringLiteral("3000"));
        // Every seventh row has no name and no amount, and 3000 / 7 gives 428 whole rows.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_t where name is null and amt is null")), QStringLiteral("428"));
        EXPECT_EQ(Scalar(QStringLiteral("select name from imp_t where id = 5")), QStringLiteral("O\"Neil, 5\r\nx"));
        // 2999 % 12 is 11, so the month is 12. 2999 % 28 is 3, so the day is 4. The row is neither
        // a multiple of 5 nor of 7 and therefore has an amount.
        EXPECT_EQ(Scalar(QStringLiteral("select to_char(d, 'YYYY-MM-DD') || ' ' || to_char(amt) from imp_t where id = 2999")),
                  QStringLiteral("2024-12-04 2999.25"));
    }
    w->close();
}

TEST_F(ImportTableData, AFailingRow)
{
    TFrmImportTableData* w = OpenWindow();
    // Row 23 of 50 carries the amount "oops". With batches and commits of 10, rows 1 to 20 are
    // committed before the third group, which contains the bad row.
    Prepare(w, WriteCsv(50, 23));
    w->SEDMLArraySize->setValue(10);
    w->SECommitEveryRecords->setValue(10);
    const struct {
        const char* Name;
        bool Array;
        bool Break;
        const char* Rows;
    } cases[] = {
        // A batch that fails breaks the run: the batches before it were committed, the rest rolled back.
        {"array", true, true, "20"},
        {"array, no break", true, false, "20"},
        // Statement by statement with a break: the rows committed before the failing one stay.
        {"statements, break", false, true, "20"},
        // Without a break the failing row is logged and every other row imported.
        {"statements, no break", false, false, "49"},
    };
    for (const auto& c : cases) {
        Exec(QStringLiteral("delete from imp_t"));
        Ui.Messages.clear();
        w->CBUseArrayDML->setChecked(c.Array);
        w->CBBreakOnFirstError->setChecked(c.Break);
        QString log;
        // Only a run that goes on past errors ends with the question about its log. The yes and
        // the handler for the log window are prepared before the run is started.
        if (!c.Array && !c.Break) {
            Ui.Answer(vcl::IDYES);
            Ui.OnDialog([&log](QDialog* d) {
                log = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text();
                log.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            });
        }
        QTest::mouseClick(w->btnExecute, Qt::LeftButton);
        ASSERT_TRUE(RunEnd(w)) << c.Name;
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_t")), QString::fromUtf8(c.Rows)) << c.Name;
        const QString said = Ui.Texts().join(u'|');
        // The three broken runs must tell both why they stopped and how much was kept: the
        // server's error and the 20 committed rows.
        if (c.Array || c.Break) {
            EXPECT_TRUE(said.contains(QStringLiteral("rows committed: 20."))) << c.Name << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("ORA-01722"))) << c.Name << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(QStringLiteral("Errors: 1"))) << said.toStdString();
            // The failing row is number 23 but statement 25, because the commits after rows 10 and
            // 20 are counted as statements too.
            EXPECT_TRUE(log.startsWith(QStringLiteral("Error 1\nStatement 25\ninsert into IMP_T (ID, NAME, D, AMT)\nvalues (23, 'n23', "))) << log.toStdString();
            // The bad amount is written as a literal and ends the statement, with the server's
            // error on the next line of the log.
            EXPECT_TRUE(log.contains(QStringLiteral("'oops')\nORA-01722"))) << log.toStdString();
        }
    }
    w->close();
}

} // namespace

namespace {

// Adds a table with two constraints and a trigger for the tests of the statements before and after
// the data, and a file of five rows whose second row has an amount that is no number.
class ImportScriptsOnTable : public ImportTableData {
protected:
    void SetUp() override
    {
        ImportTableData::SetUp();
        // "Ck_Amt" is created in quotes and keeps its mixed case, so a script that names it
        // without quotes would miss it. The key's name is stored in upper case and needs none.
        Exec(QStringLiteral("create table imp_c (id number(6) constraint imp_c_pk primary key, amt number(8,2) constraint \"Ck_Amt\" check (amt >= 0))"));
        Exec(QStringLiteral("create trigger trg_imp before insert on imp_c for each row begin null; end;"));
        Csv = File(QStringLiteral("c.csv"));
        // The file object lives until the end of this method, which closes the file and writes its
        // buffer before a window opens it.
        QFile f(Csv);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("id,amt\n1,5\n2,oops\n3,7\n4,8\n5,9\n");
    }

    // The counterpart of Prepare for the second table. The file has no date, so no mapping row
    // needs a function.
    TFrmImportTableData* OpenOn()
    {
        TFrmImportTableData* w = OpenWindow();
        Ui.AnswerFile(Csv);
        QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
        w->CBObjectName->setEditText(QStringLiteral("imp_c"));
        w->DoChangeDestinationFields();
        // The panels the file showed are laid out, as before any click of the user's.
        QCoreApplication::processEvents();
        return w;
    }

    // Path of the five-row file, set anew for each test in SetUp.
    QString Csv;
};

TEST_F(ImportScriptsOnTable, ConstraintsTriggersAndScriptFilesInShowSQL)
{
    TFrmImportTableData* w = OpenOn();
    // The choices differ on purpose between the start and the end. Checks are disabled and
    // enabled, the other constraints are disabled but not enabled again, and triggers are only
    // enabled. Each statement in the expected script can thus be traced to one choice.
    w->CBInitChecks->setCurrentText(QStringLiteral("Disable"));
    w->CBFinChecks->setCurrentText(QStringLiteral("Enable"));
    w->CBInitConstraints->setCurrentText(QStringLiteral("Disable"));
    w->CBFinTriggers->setCurrentText(QStringLiteral("Enable"));
    w->CBInitRecords->setCurrentText(QStringLiteral("Truncate"));
    const QString script = File(QStringLiteral("init.sql"));
    {
        // The inner block closes the file, so its content is on disk before the window reads it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("update imp_c set amt = 0;\n");
    }
    w->EInitializingScript->setText(script);
    // This file is not created. The script must then carry a remark in its place, and no error
    // window may appear.
    w->EFinalizingScript->setText(File(QStringLiteral("missing.sql")));
    // The interval leaves no trace in the expected text, because the data part is the single array
    // insert.
    w->SECommitEveryRecords->setValue(2);
    QString shown;
    Ui.OnDialog([&shown](QDialog* d) { shown = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text(); });
    QTest::mouseClick(w->btnShowSQL, Qt::LeftButton);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The order matters when the script is run: constraints are disabled before the table is
    // emptied, the user's script comes next, then the data, and the enabling statements come after
    // the data. The finalizing script closes the text.
    const QString expected = QStringLiteral(
        "alter table IMP_C disable constraint \"Ck_Amt\";\n\n"
        "alter table IMP_C disable constraint IMP_C_PK;\n\n"
        "truncate table IMP_C;\n\n"
        "-- Initializing Script File Begin --\nupdate imp_c set amt = 0;\n-- Initializing Script File End --\n\n\n"
        "insert into IMP_C (ID, AMT)\nvalues (:id, :amt)\n\n"
        "alter table IMP_C enable constraint \"Ck_Amt\";\n\n"
        "alter trigger TRG_IMP enable;\n\n"
        "-- Finalizing Script file \"%1\" not found.\n\n\n").arg(File(QStringLiteral("missing.sql")));
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << Ui.Texts().join(u'|').toStdString();
    w->close();
}

TEST_F(ImportScriptsOnTable, ABrokenRunOffersTheFinalizingScript)
{
    TFrmImportTableData* w = OpenOn();
    w->CBInitConstraints->setCurrentText(QStringLiteral("Disable"));
    w->CBFinConstraints->setCurrentText(QStringLiteral("Enable"));
    w->CBUseArrayDML->setChecked(false);
    // With a commit after every row, row 1 is kept and row 2 fails, which ends the run with one
    // row committed.
    w->SECommitEveryRecords->setValue(1);
    // Answers the question whether to run the finalizing script, which comes after the message
    // about the failed row.
    Ui.Answer(vcl::IDYES);
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    // Running turns false between the broken run and the finalizing one, so the end of the run
    // alone is not enough. The wait also asks for the third message, which the finalizing run
    // brings.
    ASSERT_TRUE(WaitUntil([w, this] { return !w->Running() && Said().size() >= 3; }, 30000));
    ASSERT_TRUE(RunEnd(w));
    const QStringList said = Said();
    EXPECT_TRUE(said.value(0).contains(QStringLiteral("ORA-01722"))) << said.join(u'|').toStdString();
    EXPECT_TRUE(said.value(0).endsWith(QStringLiteral("rows committed: 1."))) << said.join(u'|').toStdString();
    EXPECT_EQ(said.value(1), QStringLiteral("Constraints or triggers were disabled. Run the finalizing script?"));
    EXPECT_EQ(said.value(2), QStringLiteral("Successfully complete!"));
    // The key was disabled for the run. Finding it enabled shows that the finalizing script
    // reached the server and did not just report success.
    EXPECT_EQ(Scalar(QStringLiteral("select status from user_constraints where constraint_name = 'IMP_C_PK'")), QStringLiteral("ENABLED"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_c")), QStringLiteral("1"));
    w->close();
}

TEST_F(ImportScriptsOnTable, CommitsFollowTheChoicesAndTheFilter)
{
    TFrmImportTableData* w = OpenOn();
    const struct {
        const char* Name;
        bool Array;
        int ArraySize;
        // When set, it overrules the interval of 1: the row inserted before the failing one is
        // rolled back with it, so 0 rows stay.
        bool OnlyOnCompletion;
        // Filtering on the amount takes out row 2 and leaves 1, 3, 4 and 5. They go in as 2 and 2
        // with an array size of 2, and as 3 and 1 with a size of 3.
        const char* Filter;
        const char* Rows;
        // A part of the message is enough here, as the server's error text stands beside it in the
        // failing cases.
        const char* Said;
    } cases[] = {
        // Array size 2 over the rows: batch 1-2 fails on "oops"; nothing was committed before it.
        {"array size 2", true, 2, false, "", "0", "Rows 1 to 2: "},
        // The failing row filtered out: 4 rows in batches of 2, 2 and... all committed at the end.
        {"filter", true, 2, false, "amt <> 'oops'", "4", "Successfully complete!"},
        {"filter, size 3", true, 3, false, "amt <> 'oops'", "4", "Successfully complete!"},
        // Only on completion: a break keeps nothing.
        {"only on completion", false, 1, true, "", "0", "rows committed: 0."},
        {"each row", false, 1, false, "", "1", "rows committed: 1."},
    };
    w->SECommitEveryRecords->setValue(1);
    for (const auto& c : cases) {
        Exec(QStringLiteral("delete from imp_c"));
        Ui.Messages.clear();
        w->CBUseArrayDML->setChecked(c.Array);
        w->SEDMLArraySize->setValue(c.ArraySize);
        w->CBCommitOnlyOnCompletion->setChecked(c.OnlyOnCompletion);
        w->EFilter->setText(QString::fromUtf8(c.Filter));
        // The filter takes effect when it is applied, not when it is typed. The empty text is
        // applied as well, so that no case inherits the filter of another.
        QTest::mouseClick(w->bApply, Qt::LeftButton);
        QTest::mouseClick(w->btnExecute, Qt::LeftButton);
        ASSERT_TRUE(RunEnd(w)) << c.Name;
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_c")), QString::fromUtf8(c.Rows)) << c.Name;
        EXPECT_TRUE(Ui.Texts().join(u'|').contains(QString::fromUtf8(c.Said))) << c.Name << Ui.Texts().join(u'|').toStdString();
    }
    w->close();
}

TEST_F(ImportTableData, BadSettingsAndInputAreSaid)
{
    TFrmImportTableData* w = OpenWindow();
    const QString file = File(QStringLiteral("bad.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header is record 1 and "1,2" record 2, so the open quote is reported for record 3.
        // The one data record before it is still loaded.
        f.write("a,b\n1,2\n3,\"open\n4,5\n");
    }
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Unclosed quote in record 3")});
    EXPECT_EQ(w->MT_Temp->RecordCount(), 1);
    Ui.Messages.clear();
    // Changing the text is enough to bring the message, without leaving the box or pressing a
    // button.
    w->CBDelimiter->setEditText(QStringLiteral(";;"));
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Wrong delimiter char")});
    // Going back to a valid delimiter parses the file again, and the file still has its open
    // quote. The messages are therefore cleared after this line and not before it.
    w->CBDelimiter->setEditText(QStringLiteral(","));
    Ui.Messages.clear();
    w->CBQuote->setEditText(QStringLiteral("ab"));
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Wrong quote char")});
    // With quoting off the quote is an ordinary character and the file parses to its end, so the
    // next step has records to send.
    w->CBQuote->setEditText(QStringLiteral("None"));
    Ui.Messages.clear();
    // No table named: the insert fails on the server, nothing is kept.
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(RunEnd(w));
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("rows committed: 0."))) << Said().join(u'|').toStdString();
    Ui.Messages.clear();
    w->EFilter->setText(QStringLiteral("a = = 1"));
    QTest::mouseClick(w->bApply, Qt::LeftButton);
    // The wording comes from the filter's parser and is left open. What counts is that a wrong
    // filter is reported once.
    EXPECT_EQ(Said().size(), 1);
    w->close();
}

// A file in Windows-1252 with CR LF line ends, an empty line and a record with an extra value:
// decoded by the one rule, the empty line a record of nulls, the long record counted.
TEST_F(ImportTableData, AnEightBitFileWithAnEmptyLineAndALongRecord)
{
    TFrmImportTableData* w = OpenWindow();
    const QString file = File(QStringLiteral("w1252.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a;b\r\n\xE9t\xE9;2;x\r\n\r\n3;4\r\n");
    }
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    EXPECT_TRUE(Said().isEmpty()) << Said().join(u'|').toStdString();
    // The three records are the accented one, the empty line and "3;4". The long record is counted
    // among them, and its surplus value is dropped.
    EXPECT_EQ(w->LParseStatus->text(), QStringLiteral("Records: 3; records with more values than fields: 1"));
    QStringList rows;
    for (w->MT_Temp->First(); !w->MT_Temp->Eof(); w->MT_Temp->Next()) {
        const db::TField* a = w->MT_Temp->Fields().Fields(0);
        const db::TField* b = w->MT_Temp->Fields().Fields(1);
        // Nulls are spelled out because an empty line must give nulls, which AsString alone could
        // not tell from empty values.
        rows << (a->IsNull() ? QStringLiteral("<null>") : a->AsString()) + u'|' + (b->IsNull() ? QStringLiteral("<null>") : b->AsString());
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("\u00E9t\u00E9|2"), QStringLiteral("<null>|<null>"), QStringLiteral("3|4")}));
    // "Skip empty lines" drops it.
    w->CBSkipEmptyLines->click();
    // Ticking the box parses the file again at once. The count of long records stays the same,
    // since the dropped line was not one of them.
    EXPECT_EQ(w->LParseStatus->text(), QStringLiteral("Records: 2; records with more values than fields: 1"));
    w->close();
}

// Awkward values (quotes, the delimiter, CR LF, a tab, non-Latin letters, nulls) exported by the
// Export Tables window as CSV and imported into a copy of their table: the same rows, both ways
// of running.
TEST_F(ImportTableData, ExportedRowsImportIntoACopyUnchanged)
{
    TFrmExportTables* e = Open();
    ASSERT_TRUE(e->LocateTable(QStringLiteral("EXP_S")));
    e->PCExportTables->setCurrentWidget(e->TSCSV);
    // Compression would pack the output into an archive. The import needs the plain text under the
    // name given below.
    e->CBCSVCompress->setChecked(false);
    const QString file = File(QStringLiteral("round.csv"));
    e->ECSVOutputFile->setText(file);
    e->btnExportCSV->click();
    ASSERT_TRUE(WaitExportEnd(e));
    e->close();
    Exec(QStringLiteral("create table exp_copy (id number(5), txt varchar2(4000), n number(5,2))"));
    // The query is left open after "from", so the same expression reads the original and the copy.
    // The brackets set off the text value, so blanks at its ends are visible and a null shows as
    // "[]".
    const QString rows = QStringLiteral("select listagg(id || '[' || txt || ']' || to_char(n), '/') within group (order by id) from ");
    const QString original = Scalar(rows + QStringLiteral("exp_s"));
    // Guards the test itself: without a line break among the values the round trip would pass
    // without trying the hardest case.
    ASSERT_TRUE(original.contains(QStringLiteral("\r\n"))) << original.toStdString();
    TFrmImportTableData* w = OpenWindow();
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    // Every value is quoted, the names too: the guess takes no header, the user says there is one
    // and refreshes the field list.
    EXPECT_FALSE(w->CBNameInHeader->isChecked());
    w->CBNameInHeader->click();
    w->CBObjectName->setEditText(QStringLiteral("exp_copy"));
    // The field list was filled from the names Field0 and so on. Refreshing takes the names from
    // the header just switched on and matches them with the columns of EXP_COPY.
    w->tbRefresh->click();
    for (bool array : {true, false}) {
        Exec(QStringLiteral("delete from exp_copy"));
        Ui.Messages.clear();
        w->CBUseArrayDML->setChecked(array);
        QTest::mouseClick(w->btnExecute, Qt::LeftButton);
        ASSERT_TRUE(RunEnd(w));
        EXPECT_EQ(Said(), QStringList{QStringLiteral("Successfully complete!")}) << array << Said().join(u'|').toStdString();
        // Comparing the whole folded text finds a changed value, a missing row and an extra row
        // alike.
        EXPECT_EQ(Scalar(rows + QStringLiteral("exp_copy")), original) << array;
    }
    w->close();
}

} // namespace

namespace {

TEST_F(ImportScriptsOnTable, TheFunctionEditorOffersColumnsAndSourceFields)
{
    TFrmImportTableData* w = OpenOn();
    grid::TDBGridEh* g = w->DBGridFileFields;
    // Model rows count from 0, so row 1 is the second field of the file, amt. The column is looked
    // up by its field name, so the test does not depend on the order of the grid's columns.
    const QModelIndex cell = g->model()->index(1, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("Function"))));
    const QRect button = g->EditButtonRect(cell);
    // An empty rectangle means that the cell shows no button, and a click at its centre would then
    // hit something else.
    ASSERT_FALSE(button.isEmpty());
    QStringList offered;
    QString caption;
    // Runs while the editor is open: it collects what the editor offers, types a function and
    // presses OK. The dialog has to be closed from here, because the click below returns only
    // after that.
    Ui.OnDialog([&](QDialog* d) {
        db::TMemTableEh* m = w->MT_PopupData;
        // Reads the rows by their position in the view, which leaves the current row of the
        // offered list where it is.
        for (int r = 0; r < m->ViewRowCount(); ++r)
            offered << m->RowValue(r, m->FieldByName(QStringLiteral("Name"))).toString() + u'/'
                           + m->RowValue(r, m->FieldByName(QStringLiteral("Type"))).toString() + u'/'
                           + m->RowValue(r, m->FieldByName(QStringLiteral("Comment"))).toString();
        caption = d->findChild<QLabel*>(QStringLiteral("LabelText"))->text();
        d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->SetText(QStringLiteral("nvl(amt, 0)"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bOK")), Qt::LeftButton);
    });
    // Mouse events of a grid go to its viewport, and the button's rectangle is in that widget's
    // coordinates.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_EQ(caption, QStringLiteral("Example: to_date(Field0, 'YYYY-MM-DD')"));
    // Each entry is name, type and comment, with the comments empty. The names come in
    // alphabetical order, although the table was created with id first.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("amt/number(8,2)/"), QStringLiteral("id/number(6)/")}));
    EXPECT_EQ(w->MT_Fields->FieldByName(QStringLiteral("FieldNameSource"))->AsString(), QStringLiteral("amt"));
    // The accepted text is stored in the mapping row whose button was pressed, which the line
    // above confirms to be amt.
    EXPECT_EQ(w->MT_Fields->FieldByName(QStringLiteral("Function"))->AsString(), QStringLiteral("nvl(amt, 0)"));
    // The function takes the value in its place: "oops" still fails, as its own row.
    w->CBUseArrayDML->setChecked(false);
    w->CBBreakOnFirstError->setChecked(false);
    // Declines the log, so no dialog handler is needed for this run.
    Ui.Answer(vcl::IDNO);
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(RunEnd(w));
    // Five inserts and the commit at the end make six statements. Row 2 is the one error, so four
    // rows remain in the table.
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Statements: 6\r\nErrors: 1\r\n\r\nShow log?")});
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_c")), QStringLiteral("4"));
    w->close();
}

TEST_F(ImportScriptsOnTable, EnteringTheTableBoxListsTheOwnersTables)
{
    TFrmImportTableData* w = OpenWindow();
    // The owner is typed in lower case and must still find the tables of SCOTT.
    w->CBUsersList->setEditText(QStringLiteral("scott"));
    // The box gets the focus as a Tab gives it (an offscreen window is never the active one).
    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    // The event goes to the line edit inside the combo box, because that is the widget that
    // receives the focus when a user enters an editable box.
    QCoreApplication::sendEvent(w->CBObjectName->lineEdit(), &enter);
    QStringList items;
    for (int i = 0; i < w->CBObjectName->count(); ++i) items << w->CBObjectName->itemText(i);
    // Sorting makes the failure output easy to read. The check itself asks only whether both
    // tables are present.
    items.sort();
    EXPECT_TRUE(items.contains(QStringLiteral("IMP_C")) && items.contains(QStringLiteral("IMP_T"))) << items.join(u',').toStdString();
    EXPECT_EQ(w->LastSelectedUser, QStringLiteral("scott"));
    w->close();
}

} // namespace

namespace {

TEST_F(ImportTableData, BreakStopsTheRunAndKeepsWhatWasCommitted)
{
    TFrmImportTableData* w = OpenWindow();
    Prepare(w, WriteCsv(3000));
    w->CBUseArrayDML->setChecked(false);
    w->SECommitEveryRecords->setValue(1000);
    // The insert of row 1500 is held, so the break comes mid-run however the threads are
    // scheduled (a loaded machine once let the run finish before the break).
    std::shared_ptr<dac::standin::TStandinLatch> latch = Server->BlockNextCall(QStringLiteral("values \\(1500,"));
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(latch->WaitUntilBlocked(30000));
    EXPECT_TRUE(w->Running());
    EXPECT_FALSE(w->btnExecute->isEnabled());
    // Closing is refused while the run holds the session.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(Said(), QStringList{QStringLiteral("The import is still running: break it before closing the window.")});
    Ui.Messages.clear();
    // The break is requested while the insert is held and the latch is opened afterwards. In the
    // other order the worker could insert more rows before it noticed the break.
    w->BreakSQL();
    latch->Release();
    ASSERT_TRUE(RunEnd(w));
    EXPECT_TRUE(w->btnExecute->isEnabled());
    const QStringList said = Said();
    ASSERT_EQ(said.size(), 1);
    const QString count = Scalar(QStringLiteral("select count(*) from imp_t"));
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("rows committed: %1.").arg(count))) << said[0].toStdString();
    // The commit after row 1000 is the last one before the held insert. Rows from 1001 on were
    // sent but rolled back, and the message must name the same number as the table holds.
    EXPECT_EQ(count, QStringLiteral("1000"));
    // The session is usable and holds nothing uncommitted: the next run imports every row.
    Exec(QStringLiteral("delete from imp_t"));
    Ui.Messages.clear();
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(RunEnd(w));
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Successfully complete!")});
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_t")), QStringLiteral("3000"));
    // The same call that was refused during the run succeeds now, so the refusal depends on the
    // run and leaves nothing behind.
    EXPECT_TRUE(w->close());
}

} // namespace

namespace {

TEST_F(ImportTableData, AConnectionLostMidRunSaysWhatWasCommitted)
{
    TFrmImportTableData* w = OpenWindow();
    Prepare(w, WriteCsv(3000));
    w->CBUseArrayDML->setChecked(false);
    w->SECommitEveryRecords->setValue(1000);
    // The insert of row 1500 is held; the call after it finds the connection gone.
    std::shared_ptr<dac::standin::TStandinLatch> latch = Server->BlockNextCall(QStringLiteral("values \\(1500,"));
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(latch->WaitUntilBlocked(30000));
    // The loss is arranged while the worker stands still. After the release the insert of row 1500
    // goes through and the following call fails with error 3113.
    Server->LoseConnectionOnNextCall(3113);
    latch->Release();
    ASSERT_TRUE(RunEnd(w));
    const QStringList said = Said();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said[0].contains(QStringLiteral("ORA-03113"))) << said.join(u'|').toStdString();
    // The window cannot ask the server for the count any more, so it has to know from its own
    // bookkeeping that the commit after row 1000 was the last to succeed.
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("rows committed: 1000."))) << said[0].toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_t")), QStringLiteral("1000"));
    w->close();
}

} // namespace

namespace {

TEST_F(ImportTableData, FixedWidthTextMappedByLengths)
{
    TFrmImportTableData* w = OpenWindow();
    const QString file = File(QStringLiteral("fixed.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The columns start at positions 0, 6 and 16. The second data line is 16 characters long,
        // so it has no amount, and its name holds an apostrophe inside double quotes.
        f.write("ID    NAME      AMT\r\n1     Ann       1.5\r\n22    \"B'ob\"    \r\n");
    }
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    w->CBObjectName->setEditText(QStringLiteral("imp_t"));
    w->RBFixedWidth->click();
    EXPECT_FALSE(w->CBDelimiter->isEnabled());
    // A first line with blanks is not guessed as a header: the user says it is one.
    EXPECT_FALSE(w->CBNameInHeader->isChecked());
    w->CBNameInHeader->click();
    w->CBTrimSpaces->setCurrentText(QStringLiteral("Both"));
    // The mapping: one row a field, named and sized by hand.
    db::TMemTableEh* m = w->MT_Fields;
    // The rows filled in from the delimited reading of the file are removed, as the mapping is now
    // built by hand from widths.
    m->EmptyTable();
    // The widths 6, 10 and 3 cover the 19 characters of the header line. Two fields are left
    // without a name, which the header has to supply.
    for (const auto& [source, length] : {std::pair{"", 6}, std::pair{"NAME", 10}, std::pair{"", 3}}) {
        QTest::mouseClick(w->tbAddField, Qt::LeftButton);
        m->Edit();
        // Leaves the source name empty for the pairs without one. The refresh further down fills
        // it from the text cut out of the header line.
        if (*source) m->FieldByName(QStringLiteral("FieldNameSource"))->SetAsString(QLatin1String(source));
        m->FieldByName(QStringLiteral("Length"))->SetAsInteger(length);
        m->Post();
    }
    // Parses the text with the widths entered, then matches the names with the columns of the
    // table. It comes after the last Post, so it sees each row of the mapping.
    QTest::mouseClick(w->tbRefresh, Qt::LeftButton);
    EXPECT_EQ(w->MT_Temp->RecordCount(), 2);
    QStringList pairs;
    for (m->First(); !m->Eof(); m->Next())
        pairs << m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() + u'>' + m->FieldByName(QStringLiteral("FieldNameDestination"))->AsString();
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("ID>ID"), QStringLiteral("NAME>NAME"), QStringLiteral("AMT>AMT")}));
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(RunEnd(w));
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Successfully complete!")});
    // The amount is null and adds nothing after the slash. The double quotes are gone, while the
    // apostrophe has reached the column as part of the value.
    EXPECT_EQ(Scalar(QStringLiteral("select name || '/' || amt from imp_t where id = 22")), QStringLiteral("B'ob/"));
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(amt) from imp_t where id = 1")), QStringLiteral("1.5"));
    w->close();
}

} // namespace

namespace {

TEST_F(ImportScriptsOnTable, AFailingConstraintQueryEndsTheRunBeforeAnyStatement)
{
    TFrmImportTableData* w = OpenOn();
    w->CBInitChecks->setCurrentText(QStringLiteral("Disable"));
    // Makes the server answer the query for the table's constraints with an error. The choice
    // above is what causes that query, since disabling the checks needs their names.
    Server->OnMatch(QStringLiteral("from sys\\.all_constraints"), [](const dac::standin::TStandinCall&) {
        return dac::standin::TStandinAnswer::Error(942, QStringLiteral("ORA-00942: table or view does not exist"));
    });
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    // No wait stands before this line. The statements are put together during the click, so an
    // error there ends the run before it has been started in the background.
    EXPECT_FALSE(w->Running());
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("ORA-00942"))) << Said().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from imp_c")), QStringLiteral("0"));
    w->close();
}

TEST_F(ImportTableData, SourceNamesThatAreNoBindNamesBindByPosition)
{
    TFrmImportTableData* w = OpenWindow();
    const QString file = File(QStringLiteral("names.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The second record has the delimiter inside quotes and nothing after the last semicolon,
        // which gives the name Bo;b and a null amount.
        f.write("id;first name;select\n1;Ann;2.5\n2;\"Bo;b\";\n");
    }
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    w->CBObjectName->setEditText(QStringLiteral("imp_t"));
    // A header with a blank is not guessed as one: the user ticks it and refreshes the fields.
    EXPECT_FALSE(w->CBNameInHeader->isChecked());
    w->CBNameInHeader->click();
    QTest::mouseClick(w->tbRefresh, Qt::LeftButton);
    db::TMemTableEh* m = w->MT_Fields;
    for (m->First(); !m->Eof(); m->Next()) {
        const QString source = m->FieldByName(QStringLiteral("FieldNameSource"))->AsString();
        // This field has the same name as its column and was matched by the refresh. The other two
        // have no column of their name and are assigned by hand.
        if (source == QLatin1String("id")) continue;
        m->Edit();
        m->FieldByName(QStringLiteral("FieldNameDestination"))->SetAsString(source == QLatin1String("select") ? QStringLiteral("AMT") : QStringLiteral("NAME"));
        m->Post();
    }
    for (bool array : {true, false}) {
        Exec(QStringLiteral("delete from imp_t"));
        Ui.Messages.clear();
        w->CBUseArrayDML->setChecked(array);
        QTest::mouseClick(w->btnExecute, Qt::LeftButton);
        ASSERT_TRUE(RunEnd(w));
        EXPECT_EQ(Said(), QStringList{QStringLiteral("Successfully complete!")}) << array << Said().join(u'|').toStdString();
        // Folds both rows into one text. The null amount leaves nothing after the slash of row 2.
        EXPECT_EQ(Scalar(QStringLiteral("select listagg(id || '=' || name || '/' || amt, ',') within group (order by id) from imp_t")),
                  QStringLiteral("1=Ann/2.5,2=Bo;b/"))
            << array;
    }
    QString shown;
    w->CBUseArrayDML->setChecked(true);
    Ui.OnDialog([&shown](QDialog* d) { shown = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text(); });
    QTest::mouseClick(w->btnShowSQL, Qt::LeftButton);
    // The replaced names count positions over the whole statement: id is a valid bind name and
    // keeps it but uses up position 1, so the next two become P2 and P3.
    EXPECT_TRUE(shown.contains(QStringLiteral("values (:id, :P2, :P3)"))) << shown.toStdString();
    w->close();
}

// A DBF file: the records marked deleted stay out, a file in code page 866 reads in it, numbers
// go with "." and dates as YYYY-MM-DD, a filter narrows the rows; both run modes.
TEST_F(ImportTableData, ADbfFileImportsItsLiveRecords)
{
    TFrmImportTableData* w = OpenWindow();
    const QString file = File(QStringLiteral("src.dbf"));
    // Writes four records and marks the second for deletion: indexes count from 0, so t[1] is the
    // one named "gone". The others cover a name outside ASCII, missing dates, a negative amount
    // and one below 1.
    const QString out = Python(QStringLiteral("import dbf, datetime, sys\n"
                                              "t = dbf.Table(sys.argv[1], 'ID N(6,0); NAME C(20); D D; AMT N(8,2); OK L', dbf_type='db3', codepage='cp866')\n"
                                              "t.open(dbf.READ_WRITE)\n"
                                              "t.append((1, '\\u041f\\u0451\\u0442\\u0440', datetime.date(2020, 1, 2), 12.5, True))\n"
                                              "t.append((2, 'gone', None, 1, None))\n"
                                              "t.append((3, 'Bo', None, -1234.25, False))\n"
                                              "t.append((4, 'small', datetime.date(2024, 2, 29), 0.75, None))\n"
                                              "dbf.delete(t[1])\n"
                                              "t.close()\n"),
                               {file});
    ASSERT_TRUE(QFile::exists(file)) << out.toStdString();
    // The three sets of choices keep their own: the text source, delimited text, the NULL word.
    EXPECT_TRUE(w->RBCSVTXT->isChecked());
    EXPECT_TRUE(w->RBDelimiter->isChecked());
    EXPECT_TRUE(w->RBTreatItAsAnEmptyField->isChecked());
    w->RBDBF->click();
    // A second click on a radio button that is already on must leave it on and must not disturb
    // the other two groups.
    w->RBDBF->click();
    EXPECT_TRUE(w->RBDBF->isChecked());
    EXPECT_FALSE(w->RBCSVTXT->isChecked());
    EXPECT_TRUE(w->RBDelimiter->isChecked());
    EXPECT_TRUE(w->RBTreatItAsAnEmptyField->isChecked());
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    EXPECT_TRUE(Said().isEmpty()) << Said().join(u'|').toStdString();
    EXPECT_EQ(w->FImpFileType, iftDbf);
    EXPECT_TRUE(w->PanelFileData->isVisibleTo(w));
    EXPECT_FALSE(w->PanelTables->isVisibleTo(w));
    EXPECT_FALSE(w->PanelTextData->isVisibleTo(w));
    EXPECT_FALSE(w->PanelPreview->isVisibleTo(w));
    // Three of the four records are loaded, as the deleted one is left out while reading and not
    // by a filter.
    EXPECT_EQ(w->MT_Data->RecordCount(), 3);
    // The reader let the file go: the viewer or another program may open it.
    db::TDbfFile again;
    EXPECT_NO_THROW(again.Open(file));
    again.Close();
    w->CBObjectName->setEditText(QStringLiteral("imp_t"));
    w->DoChangeDestinationFields();
    QStringList pairs;
    db::TMemTableEh* m = w->MT_Fields;
    for (m->First(); !m->Eof(); m->Next()) {
        pairs << m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() + u'>' + m->FieldByName(QStringLiteral("FieldNameDestination"))->AsString();
        // The reader passes dates on as text, so the mapping needs a function here as it does for
        // the CSV file.
        if (m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() == QLatin1String("D")) {
            m->Edit();
            m->FieldByName(QStringLiteral("Function"))->SetAsString(QStringLiteral("to_date(D, 'YYYY-MM-DD')"));
            m->Post();
        }
    }
    // The logical field OK has no column of its name. It stays in the list without a destination
    // and takes no part in the insert.
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("ID>ID"), QStringLiteral("NAME>NAME"), QStringLiteral("D>D"), QStringLiteral("AMT>AMT"),
                                  QStringLiteral("OK>")}));
    const QString all = QStringLiteral("select listagg(id || '=' || name || '/' || to_char(d, 'YYYY-MM-DD') || '/' || to_char(amt), ',') "
                                       "within group (order by id) from imp_t");
    for (bool array : {true, false}) {
        Exec(QStringLiteral("delete from imp_t"));
        Ui.Messages.clear();
        w->CBUseArrayDML->setChecked(array);
        QTest::mouseClick(w->btnExecute, Qt::LeftButton);
        ASSERT_TRUE(RunEnd(w));
        EXPECT_EQ(Said(), QStringList{QStringLiteral("Successfully complete!")}) << array << Said().join(u'|').toStdString();
        // Record 3 has no date, so its two slashes stand together. The amount 0.75 reads .75
        // because to_char writes no leading zero. The first name is given as UTF-8 bytes and shows
        // that the code page was followed.
        EXPECT_EQ(Scalar(all), QString::fromUtf8("1=\xD0\x9F\xD1\x91\xD1\x82\xD1\x80/2020-01-02/12.5,3=Bo//-1234.25,4=small/2024-02-29/.75"))
            << array;
    }
    // The filter is the memory table's language, on the file's own types.
    w->EFilter->setText(QStringLiteral("AMT > 1"));
    QTest::mouseClick(w->bApply, Qt::LeftButton);
    // ViewRowCount counts the rows the filter lets through. The import below follows the same view
    // and inserts just record 1.
    EXPECT_EQ(w->MT_Data->ViewRowCount(), 1);
    Exec(QStringLiteral("delete from imp_t"));
    Ui.Messages.clear();
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(RunEnd(w));
    EXPECT_EQ(Scalar(QStringLiteral("select listagg(id, ',') within group (order by id) from imp_t")), QStringLiteral("1"));
    w->close();
}

TEST_F(ImportTableData, ADamagedDbfFileIsSaidAndNothingLoaded)
{
    TFrmImportTableData* w = OpenWindow();
    const QString file = File(QStringLiteral("cut.dbf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Seven bytes are shorter than the fixed part of a DBF header, so the reader must stop
        // before it trusts any length or count in the file.
        f.write(QByteArray(7, '\x03'));
    }
    w->RBDBF->click();
    Ui.AnswerFile(file);
    QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    const QStringList errors = Said();
    ASSERT_EQ(errors.size(), 1) << Ui.Texts().join(u'|').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("File is damaged: ") + file)) << errors[0].toStdString();
    // After the failure the data table stays closed and the field list empty, so there is nothing
    // left that could be imported by mistake.
    EXPECT_FALSE(w->MT_Data->Active());
    EXPECT_EQ(w->MT_Fields->RecordCount(), 0);
    w->close();
}

// Access databases read through mdbtools' library: a small Jet 4 file written by the tests'
// writer, checked against mdb-export's listing of it.
class ImportAccess : public ImportTableData {
protected:
    // Builds one database with two user tables and a system table between them, and writes it
    // under both file endings. The rows are chosen to be awkward for a text listing: quotes, a
    // comma, a line break, a missing date and a negative number.
    void SetUp() override
    {
        ImportTableData::SetUp();
        using testsupport::TMdbColumn;
        testsupport::TMdbTable people{QStringLiteral("People"),
                                      {{QStringLiteral("ID"), TMdbColumn::Long},
                                       {QStringLiteral("Name"), TMdbColumn::Text},
                                       {QStringLiteral("D"), TMdbColumn::DateTime},
                                       {QStringLiteral("Amt"), TMdbColumn::Double}},
                                      {},
                                      false};
        people.Rows << QVariantList{1, QStringLiteral("Ann \"A\""), QDateTime(QDate(2020, 1, 2), QTime(0, 0)), 12.5}
                    << QVariantList{2, QStringLiteral("Bo, b"), QVariant(), 3.0}
                    << QVariantList{3, QStringLiteral("two\nlines \u00FC"), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)), -1.25};
        // The last member marks a system table. It stands between the other two, so the list must
        // skip it and not just stop at it.
        const testsupport::TMdbTable aces{QStringLiteral("MSysACEs"), {{QStringLiteral("X"), TMdbColumn::Long}}, {}, true};
        const testsupport::TMdbTable orders{QStringLiteral("Orders"), {{QStringLiteral("No"), TMdbColumn::Long}}, {QVariantList{7}}, false};
        Mdb = testsupport::MdbFile({people, aces, orders});
        ASSERT_FALSE(Mdb.isEmpty());
        Write(QStringLiteral("db.mdb"), Mdb);
        Write(QStringLiteral("db.accdb"), testsupport::MdbFile({people, aces, orders}, 2));
    }
    // Returns nothing because an ASSERT can only be used in a void function. The file is closed
    // when f goes out of scope, so it is complete when a window opens it.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Chooses the kind first and then the file, like a user. It makes no check of its own, so it
    // also serves for files that cannot be opened.
    void OpenAccess(TFrmImportTableData* w, const QString& file)
    {
        w->RBMDB->click();
        Ui.AnswerFile(file);
        QTest::mouseClick(w->ESelectedFileButton, Qt::LeftButton);
    }
    // mdb-export's listing of a table, the dates as the import reads them.
    QString Listing(const QString& table, const QString& file = QStringLiteral("db.mdb"))
    {
        // Runs the mdb-export tool, which has to be installed where the tests run. Its output is
        // an independent reading of the same file. Both date formats are given so that they match
        // the text the import produces.
        QProcess p;
        p.start(QStringLiteral("mdb-export"), {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d"), QStringLiteral("-T"),
                                               QStringLiteral("%Y-%m-%d %H:%M:%S"), File(file), table});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        TTextOptions o;
        o.Delimiter = u',';
        // The listing is compared as it stands, so a value that happens to be the word null must
        // not be turned into a null.
        o.NullWordIsEmpty = false;
        return Rows(ParseText(p.readAllStandardOutput(), o));
    }
    // The file-data table's fields and rows as Rows writes a parse.
    static QString Loaded(TFrmImportTableData* w)
    {
        // The first field's name starts the list and the others are appended to the same entry,
        // which gives "ID|Name|D|Amt" as the first part of the result.
        QStringList loaded{w->MT_Data->Fields().Fields(0)->FieldName()};
        for (int i = 1; i < w->MT_Data->Fields().Count(); ++i) loaded[0] += u'|' + w->MT_Data->Fields().Fields(i)->FieldName();
        // The walk moves the current row to the end of the table, and rows hidden by a filter
        // would be missing from the text. Callers use it before a filter is applied.
        for (w->MT_Data->First(); !w->MT_Data->Eof(); w->MT_Data->Next()) {
            QStringList v;
            for (int i = 0; i < w->MT_Data->Fields().Count(); ++i) {
                const db::TField* f = w->MT_Data->Fields().Fields(i);
                v << (f->IsNull() ? QStringLiteral("<null>") : f->AsString());
            }
            loaded << v.join(u'|');
        }
        return loaded.join(u'/');
    }
    // The intact bytes of db.mdb, from which the test of unreadable files cuts and alters its own
    // copies.
    QByteArray Mdb;
};

TEST_F(ImportAccess, UnreadableFilesAreNamedAndLoadNothing)
{
    TFrmImportTableData* w = OpenWindow();
    Write(QStringLiteral("text.mdb"), "ID,Name\n1,x\n");
    // Jet 4 stores its data in pages of 4096 bytes, so cutting at multiples of that size removes
    // whole pages and leaves the remaining ones intact.
    Write(QStringLiteral("cut.mdb"), Mdb.left(2 * 4096));        // the catalog's pages cut off
    Write(QStringLiteral("tables.mdb"), Mdb.left(4 * 4096));     // the tables' pages cut off
    // A database key in the header: mdbtools decrypts every page with it, and the pages it reads
    // are no table definitions.
    QByteArray encrypted = Mdb;
    // Exclusive or with a value other than zero always changes the byte, whatever it was before.
    encrypted[0x3E] = char(encrypted[0x3E] ^ 0x5A);
    Write(QStringLiteral("key.mdb"), encrypted);
    // The first name is never written, so it stands for a missing file. The three others get past
    // that check and fail later, when the file is opened or when its catalog is read.
    const struct {
        const char* File;
        const char* Said;
    } cases[] = {
        {"none.mdb", "The file \"%1\" does not exist."},
        {"text.mdb", "mdbtools could not open \"%1\": it is no Access database it can read (damaged, cut or encrypted)."},
        {"cut.mdb", "mdbtools could not read the catalog of \"%1\": the file is damaged, cut or encrypted."},
        {"key.mdb", "mdbtools could not read the catalog of \"%1\": the file is damaged, cut or encrypted."},
    };
    for (const auto& c : cases) {
        Ui.Messages.clear();
        OpenAccess(w, File(QLatin1String(c.File)));
        EXPECT_EQ(Said(), QStringList{QString::fromUtf8(c.Said).arg(File(QLatin1String(c.File)))}) << c.File;
        // A file that fails must also leave no table names in the list, since choosing one would
        // ask for a table that is not there.
        EXPECT_EQ(w->LBTables->count(), 0) << c.File;
    }
    // A table whose pages are gone loads nothing.
    Ui.Messages.clear();
    OpenAccess(w, File(QStringLiteral("tables.mdb")));
    // Four pages are enough for the catalog, so both names are listed. The damage shows only when
    // the pages of a table are wanted.
    ASSERT_EQ(w->LBTables->count(), 2) << Said().join(u'|').toStdString();
    w->LBTables->setCurrentRow(0);
    // The click handler is called directly, so it is wrapped in the runner that turns an error
    // into a message, as happens for a real event.
    vcl::RunHandled(w, [w] { w->LBTablesClick(); });
    EXPECT_EQ(Said(), QStringList{QStringLiteral("mdbtools could not read the table People of \"%1\".").arg(File(QStringLiteral("tables.mdb")))});
    EXPECT_TRUE(w->AccessTable().isEmpty());
    EXPECT_FALSE(w->MT_Data->Active());
    w->close();
}

TEST_F(ImportAccess, ATableIsListedLoadedFilteredAndImported)
{
    TFrmImportTableData* w = OpenWindow();
    OpenAccess(w, File(QStringLiteral("db.mdb")));
    EXPECT_TRUE(Said().isEmpty()) << Ui.Texts().join(u'|').toStdString();
    QStringList listed;
    for (int i = 0; i < w->LBTables->count(); ++i) listed << w->LBTables->item(i)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("People"), QStringLiteral("Orders")}));
    EXPECT_TRUE(w->PanelTables->isVisibleTo(w));
    EXPECT_TRUE(w->PanelFileData->isVisibleTo(w));
    // No table yet: the filter is refused.
    w->EFilter->setText(QStringLiteral("Amt <> '3'"));
    QTest::mouseClick(w->bApply, Qt::LeftButton);
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Please choose table before set filter.")});
    Ui.Messages.clear();
    QListWidgetItem* people = w->LBTables->item(0);
    w->LBTables->setCurrentItem(people);
    // Lets the list finish its layout, so that the rectangle taken from it below is where the item
    // is really drawn.
    QCoreApplication::processEvents();
    QTest::mouseClick(w->LBTables->viewport(), Qt::LeftButton, {}, w->LBTables->visualItemRect(people).center());
    EXPECT_EQ(w->AccessTable(), QStringLiteral("People"));
    // The rows loaded are mdb-export's listing of the table.
    EXPECT_EQ(Loaded(w), Listing(QStringLiteral("People")));
    EXPECT_EQ(Loaded(w), QStringLiteral("ID|Name|D|Amt/1|Ann \"A\"|2020-01-02 00:00:00|12.5/2|Bo, b|<null>|3/"
                                                 "3|two\nlines \u00FC|2024-02-29 13:45:10|-1.25"));
    // The field list waits for "Refresh".
    EXPECT_EQ(w->MT_Fields->RecordCount(), 0);
    w->CBObjectName->setEditText(QStringLiteral("imp_t"));
    QTest::mouseClick(w->tbRefresh, Qt::LeftButton);
    db::TMemTableEh* m = w->MT_Fields;
    QStringList pairs;
    for (m->First(); !m->Eof(); m->Next()) {
        pairs << m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() + u'>' + m->FieldByName(QStringLiteral("FieldNameDestination"))->AsString();
        if (m->FieldByName(QStringLiteral("FieldNameSource"))->AsString() == QLatin1String("D")) {
            m->Edit();
            // Access dates carry a time of day, so the format goes down to seconds, unlike the one
            // used for CSV and DBF files.
            m->FieldByName(QStringLiteral("Function"))->SetAsString(QStringLiteral("to_date(D, 'YYYY-MM-DD HH24:MI:SS')"));
            m->Post();
        }
    }
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("ID>ID"), QStringLiteral("Name>NAME"), QStringLiteral("D>D"), QStringLiteral("Amt>AMT")}));
    QTest::mouseClick(w->bApply, Qt::LeftButton);
    // The filter asks for amounts other than 3. It takes out record 2 and leaves the amounts 12.5
    // and -1.25.
    EXPECT_EQ(w->MT_Data->ViewRowCount(), 2);
    QTest::mouseClick(w->btnExecute, Qt::LeftButton);
    ASSERT_TRUE(RunEnd(w));
    EXPECT_EQ(Said(), QStringList{QStringLiteral("Successfully complete!")}) << Said().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select listagg(id || '=' || name || '/' || to_char(d, 'YYYY-MM-DD HH24:MI:SS') || '/' || to_char(amt), ',') "
                                    "within group (order by id) from imp_t")),
              QStringLiteral("1=Ann \"A\"/2020-01-02 00:00:00/12.5,3=two\nlines \u00FC/2024-02-29 13:45:10/-1.25"));
    // Choosing the same table again reads nothing again: the filter stays.
    vcl::RunHandled(w, [w] { w->LBTablesClick(); });
    // Reading the table again would bring back all three records. Two rows show that the loaded
    // data and the filter were kept.
    EXPECT_EQ(w->MT_Data->ViewRowCount(), 2);
    // A file whose header names the format of Access 2007 (.accdb) over Jet 4's pages reads the same.
    Ui.Messages.clear();
    OpenAccess(w, File(QStringLiteral("db.accdb")));
    EXPECT_TRUE(Said().isEmpty()) << Said().join(u'|').toStdString();
    ASSERT_EQ(w->LBTables->count(), 2);
    // Both tables are loaded in turn from one open file, so the second must replace the fields and
    // rows of the first.
    for (int row : {0, 1}) {
        w->LBTables->setCurrentRow(row);
        vcl::RunHandled(w, [w] { w->LBTablesClick(); });
        EXPECT_EQ(Loaded(w), Listing(w->LBTables->item(row)->text(), QStringLiteral("db.accdb"))) << row;
    }
    w->close();
}

// "Create", "Open" and "Query" call the routes of the table editor and the query window, and are
// disabled while no window takes them.
TEST_F(ImportTableData, DestinationButtonsFollowTheirRoutes)
{
    // A reference to the shared table, so the assignments below take effect for windows opened
    // afterwards.
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    const UObjectsOperations::TRoutes saved = r;
    // The guard holds its own copy and puts it back on every way out of the test, including the
    // early return of a failed ASSERT.
    const auto restore = qScopeGuard([&r, saved] { r = saved; });
    // The routes are cleared before the window is made, because the buttons are checked right
    // after it opens.
    r.HasObjectEditor = nullptr;
    r.QueryObject = nullptr;
    // Makes the window through its unit and keeps the pointer returned. Two windows are opened in
    // this test, and a search for a child of the main form could find the wrong one.
    const auto open = [] {
        TFrmImportTableData* w = UFrmImportTableData::NewImportTableDataWindow();
        EXPECT_TRUE(WaitUntil([w] { return !w->SessionConnectRunning(); }));
        return w;
    };
    TFrmImportTableData* unrouted = open();
    EXPECT_FALSE(unrouted->btnCreateTable->isEnabled());
    EXPECT_FALSE(unrouted->btnOpenTable->isEnabled());
    EXPECT_FALSE(unrouted->btnQueryTable->isEnabled());
    unrouted->close();
    QStringList calls;
    // Answers for tables alone. The buttons deal with tables, so this is enough to enable them.
    r.HasObjectEditor = [](TObjectTypeIg Kind) { return Kind == igTable; };
    r.QueriesKind = [](TObjectTypeIg Kind) { return Kind == igTable; };
    r.OpenObjectEditor = [&calls](TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink, bool NewObject,
                                  bool ReadOnly, const QString& Page) {
        // Writes every argument in brackets or with its name, so an empty one stays visible in the
        // comparison. Booleans appear as 0 or 1.
        calls << QStringLiteral("open %1 [%2].[%3] [%4] new=%5 ro=%6 [%7]")
                     .arg(int(Kind == igTable))
                     .arg(Owner, Name, DBLink)
                     .arg(NewObject)
                     .arg(ReadOnly)
                     .arg(Page);
    };
    r.QueryObject = [&calls](TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& SubObject,
                             const QString& DBLink) {
        calls << QStringLiteral("query %1 [%2].[%3] ro=%4 [%5] [%6]").arg(int(Kind == igTable)).arg(Owner, Name).arg(ReadOnly).arg(SubObject, DBLink);
    };
    TFrmImportTableData* w = open();
    for (QPushButton* b : {w->btnCreateTable, w->btnOpenTable, w->btnQueryTable}) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    w->CBUsersList->setEditText(QStringLiteral("hr"));
    // The blank at the end is deliberate. The name must reach the routes trimmed and in upper
    // case, as EMP, and the owner as HR.
    w->CBObjectName->setEditText(QStringLiteral("emp "));
    for (QPushButton* b : {w->btnCreateTable, w->btnOpenTable, w->btnQueryTable}) QTest::mouseClick(b, Qt::LeftButton);
    // "Create" passes no owner and no name, although both boxes are filled, and asks for a new
    // object. "Open" and "Query" pass the table named in the boxes.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("open 1 [].[] [] new=1 ro=0 []"), QStringLiteral("open 1 [HR].[EMP] [] new=0 ro=0 []"),
                                  QStringLiteral("query 1 [HR].[EMP] ro=0 [] []")}));
    // The current user stands for "<CURRENT USER>".
    calls.clear();
    // The first entry of the owner box is the placeholder for the current user, which the route
    // receives as the real name SCOTT.
    w->CBUsersList->setCurrentIndex(0);
    QTest::mouseClick(w->btnQueryTable, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{QStringLiteral("query 1 [SCOTT].[EMP] ro=0 [] []")});
    w->close();
}

} // namespace
