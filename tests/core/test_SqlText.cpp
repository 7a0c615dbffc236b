/*
 * Checks the text routines behind an SQL editor: recognising, trimming and rewriting statements,
 * wording result messages, building type labels, turning scheduler calendar strings into table
 * fields and back, and working out index expressions for the debugger. Nearly every test is a
 * table of inputs and exact outputs run through one loop, with the input streamed into the failure
 * message to show which row broke. Blanks and line ends are compared too, so an output that merely
 * looks alike fails. Two tests put a local data module into the global DM and take it out again at
 * the end, and the last test works through the shared preferences.
 */
#include <QCheckBox>
#include <gtest/gtest.h>

#include "core/UCacheCA.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UMyDictionary.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "core/UPreferences.h"

using namespace UFunc;

namespace {

// Literals are decoded as UTF-8, which the rows with letters such as Ä or İ depend on. The text
// ends at the first null character.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Readable failure output for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// PrintTo has to stand in the namespace of QString, because GoogleTest finds it by
// argument-dependent lookup.
QT_END_NAMESPACE

namespace {

} // namespace

// ---- comments and first words

TEST(SqlTextRoutines, DeleteCommentsLeft)
{
    // Only comments and blanks ahead of the first word go; the trailing dash comment in the sixth
    // row stays. Line ends come out as CR LF, and one is added after the last line, but a text
    // with nothing left gives an empty string without a line end. A lone CR is enough to end a
    // dash comment, as the last row shows.
    struct { const char* In; const char* Out; } cases[] = {
        {"", ""},
        {"select 1 from dual", "select 1 from dual\r\n"},
        {"\r\n\r\n  -- a note\n/* block\n comment */\n\t select 1\nfrom dual", "select 1\r\nfrom dual\r\n"},
        {"--only a comment", ""},
        {"/* unclosed", ""},
        {"select 1 -- trailing stays\n", "select 1 -- trailing stays\r\n"},
        {"/*a*//*b*/--c\rbegin null; end;", "begin null; end;\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(DeleteCommentsLeft(Q(c.In)), Q(c.Out)) << c.In;
}

// Unlike DeleteCommentsLeft, this one cuts dash comments on every line and keeps the blank in
// front of them. Dashes inside single or double quotes are text, and a doubled quote such as it''s
// does not end the literal.
TEST(SqlTextRoutines, DeleteDashComments)
{
    struct { const char* In; const char* Out; } cases[] = {
        {"", ""},
        {"select 1 -- one\nfrom dual--two", "select 1 \r\nfrom dual\r\n"},
        {"select '--x' a -- cut", "select '--x' a \r\n"},
        {"select \"a--b\" -- cut", "select \"a--b\" \r\n"},
        {"select 'it''s -- kept' -- cut", "select 'it''s -- kept' \r\n"},
        // The quote state is followed per line: an unclosed quote does not reach the next line.
        {"select 'open -- kept\nx -- cut", "select 'open -- kept\r\nx \r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Delete__Comments(Q(c.In)), Q(c.Out)) << c.In;
}

TEST(SqlTextRoutines, StatementKindByFirstWord)
{
    // Leading comments and opening brackets are skipped before the word is read, in any case of
    // letters. A query may start with "with" as well as "select". Blocks, exec, execute and call
    // are the ones that count for InitTransaction, while "alter" and "insert" belong to none of
    // the three kinds.
    struct { const char* Text; bool Select, InitTransaction, CreateOrDrop; } cases[] = {
        {"select * from t", true, false, false},
        {"SELECT * from t", true, false, false},
        {"-- note\n(select 1 from dual)", true, false, false},
        {"/* x */ ((\tselect*from t", true, false, false},
        {"select", false, false, false},                 // a word alone does not count
        {"-- c\nselect \r\n", false, false, false},
        {"begin", false, false, false},
        {"selected from", false, false, false},
        {"with q as (select 1 from dual) select * from q", true, false, false},
        {"insert into t values (1)", false, false, false},
        {"begin null; end;", false, true, false},
        {"declare x int; begin null; end;", false, true, false},
        {"exec p", false, true, false},
        {"execute p", false, true, false},
        {"call p()", false, true, false},
        {"create table t (a int)", false, false, true},
        {"-- c\ndrop table t", false, false, true},
        {"alter session set x = 1", false, false, false},
        {"", false, false, false},
    };
    // Each text goes to all three routines, so a row also proves that a statement of one kind is
    // not taken for another.
    for (const auto& c : cases) {
        EXPECT_EQ(cmdIsSelect(Q(c.Text)), c.Select) << c.Text;
        EXPECT_EQ(cmdForInitTransaction(Q(c.Text)), c.InitTransaction) << c.Text;
        EXPECT_EQ(cmdIsCreateOrDrop(Q(c.Text)), c.CreateOrDrop) << c.Text;
    }
    // The result is only the start of the statement: comment and bracket are gone, letters are
    // lower case, and the text stops after "a, ". It can serve to recognise a statement, not to
    // run it.
    EXPECT_EQ(GetClearCmd(Q("  -- c\n ( Select a, b from t")), Q("select a, "));
}

TEST(SqlTextRoutines, IsFirstWordDelimiters)
{
    // The x after the delimiter shows that further text does not matter; the character right
    // behind the word decides.
    for (const char* after : {"\t", "\n", "\r", " ", "\"", "&", "'", "(", "*", "+", ",", "-", ".", "/", ":"})
        EXPECT_TRUE(IsFirstWord(Q("select") + Q(after) + Q("x"), Q("select"))) << after;
    // A letter, digit or underscore would make a longer word. The semicolon, exclamation mark and
    // closing bracket are not delimiters either, so "select;" does not match.
    for (const char* after : {"x", "1", "_", ";", "!", ")"})
        EXPECT_FALSE(IsFirstWord(Q("select") + Q(after), Q("select"))) << after;
    EXPECT_FALSE(IsFirstWord(Q("SELECT 1"), Q("select")));   // case-sensitive
}

TEST(SqlTextRoutines, GetFirstWordWithDots)
{
    // Leading blanks are skipped and dots belong to the name, so a qualified name comes back
    // whole. Any of ( % : - ends it, and a text that opens with a quote yields nothing.
    struct { const char* In; const char* Out; } cases[] = {
        {"  owner.pkg.proc(1)", "owner.pkg.proc"}, {"a%rowtype", "a"}, {"x:=1", "x"},
        {"name", "name"}, {"", ""}, {"a-b", "a"}, {"'lit'", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFirstWordWithDots(Q(c.In)), Q(c.Out)) << c.In;
}

TEST(SqlTextRoutines, IsCodeLine)
{
    editor::TSyntaxMemo memo;
    memo.SetText(Q("select 1\r\n   \r\n  -- note\r\n/* c */ x\r\n/* only */ -- more\r\n/* open\r\n"));
    const bool expected[] = {true, false, false, true, false, false};
    for (int line = 0; line < 6; ++line) EXPECT_EQ(IsCodeLine(line, &memo), expected[line]) << line;
    // A line number on either side of the text, or no memo at all, is answered with false, so
    // callers need not check first.
    EXPECT_FALSE(IsCodeLine(-1, &memo));
    EXPECT_FALSE(IsCodeLine(6, &memo));
    EXPECT_FALSE(IsCodeLine(0, nullptr));
}

// ---- statement ends, clauses and patterns

TEST(SqlTextRoutines, StatementTerminators)
{
    // EndCommand looks at the very last character and adds a semicolon unless it is already a
    // semicolon or a slash. In the fourth row the last character is a line feed, so one more is
    // added. FixSelectEnd goes the other way: it drops the closing terminator and the blanks
    // behind it, and keeps the blanks before it.
    struct { const char* In; const char* Ended; const char* Fixed; } cases[] = {
        {"", "", ""},
        {"select 1 from dual", "select 1 from dual;", "select 1 from dual"},
        {"select 1 from dual;", "select 1 from dual;", "select 1 from dual"},
        {"select 1 from dual ; \r\n", "select 1 from dual ; \r\n;", "select 1 from dual "},
        {"select 1 from dual\r\n/", "select 1 from dual\r\n/", "select 1 from dual\r\n"},
        {"begin null; end;\n/\n", "begin null; end;\n/\n;", "begin null; end;\n"},
        {"select ';' x from dual ", "select ';' x from dual ;", "select ';' x from dual "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndCommand(Q(c.In)), Q(c.Ended)) << c.In;
        // Only one terminator is removed: "begin null; end;" followed by a slash loses the slash
        // and keeps the semicolon that the block needs. The semicolon inside the literal ';' is
        // left alone.
        EXPECT_EQ(FixSelectEnd(Q(c.In)), Q(c.Fixed)) << c.In;
    }
}

TEST(SqlTextRoutines, CommentInto)
{
    // The INTO clause between SELECT and FROM is wrapped in a comment, so the query keeps its text
    // but no longer has targets. A blank character just before INTO goes inside the comment; with
    // CR LF that is the LF, so the CR stays outside. In the last row the inner comment end becomes
    // "* /", since block comments do not nest and it would otherwise close the new comment too
    // early.
    struct { const char* In; const char* Out; } cases[] = {
        {"select a into b from t", "select a /*  into b */  from t"},
        {"SELECT a\r\nINTO b\r\nFROM t", "SELECT a\r /* \nINTO b */ \r\nFROM t"},
        {"select count(*)into n from t", "select count(*) /* into n */  from t"},
        {"select a /*x*/into b from(select 1 a from dual)", "select a /*x*/ /* into b */  from(select 1 a from dual)"},
        {"select a bulk collect into tab from t", "select a /*  bulk collect into tab */  from t"},
        {"select a into b", "select a into b"},                 // no FROM
        {"select a from t", "select a from t"},                 // no INTO
        {"insert into t select * from s", "insert into t select * from s"},   // INTO before SELECT
        {"select a into /*c*/ b  \t from t", "select a /*  into /*c* / b */   \t from t"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommentInto(Q(c.In)), Q(c.Out)) << c.In;
}

TEST(SqlTextRoutines, GetHintsStr)
{
    // Bare hint text, a finished hint comment and the "-- +" form all come out as one block hint
    // with a blank behind it, ready to stand before the next word. If nothing remains once the
    // comment signs and the plus are taken off, the result is empty, not an empty hint.
    struct { const char* In; const char* Out; } cases[] = {
        {"", ""}, {"   ", ""}, {"full(t)", "/*+ full(t) */ "}, {"/*+ index(t i) */", "/*+ index(t i) */ "},
        {"-- + first_rows", "/*+ first_rows */ "}, {"/* */", ""}, {"+", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetHintsStr(Q(c.In)), Q(c.Out)) << c.In;
}

TEST(SqlTextRoutines, PrepareFindTextForEscape)
{
    // Without an underscore in the search text the condition comes back unchanged, and the percent
    // sign remains a wildcard.
    EXPECT_EQ(PrepareFindTextForEscape(Q("name like 'AB%'"), Q("AB%")), Q("name like 'AB%'"));
    // In LIKE an underscore matches any one character, so it needs a backslash to be found
    // literally. The doubled backslashes are C++ spelling; the text itself holds A\_B%.
    EXPECT_EQ(PrepareFindTextForEscape(Q("name like 'A_B%' or x like 'A_B%'"), Q("A_B%")),
              Q("name like 'A\\_B%' or x like 'A\\_B%' escape '\\'"));
    // Under the escape clause a backslash stays a backslash; without "_" it needs no escape.
    EXPECT_EQ(PrepareFindTextForEscape(Q("name like '%A\\B_C%'"), Q("A\\B_C")), Q("name like '%A\\\\B\\_C%' escape '\\'"));
    EXPECT_EQ(PrepareFindTextForEscape(Q("name like '%A\\B%'"), Q("A\\B")), Q("name like '%A\\B%'"));
}

TEST(SqlTextRoutines, StrictReplaceForQuery)
{
    // The search ignores case but takes whole names only, judged by the neighbouring characters.
    // In the second row A and the bracketed a are replaced, while a2 stays because a digit
    // follows; a.b stays because of the dot. An empty search text changes nothing, and a
    // replacement that contains the search text is not searched again.
    struct { const char* Text, *Find, *Replace, *Out; } cases[] = {
        {"select a from t where a = 1", "a", "x", "select x from t where x = 1"},
        {"select A,a2,(a) from t", "a", "x", "select x,a2,(x) from t"},
        {"a + a ", "a", "x", "a + x "},               // an occurrence at the start is kept
        {"x = a", "a", "b", "x = a"},                 // nor one at the last character
        {"x = ab", "ab", "c", "x = c"},
        {"x =ab!", "ab", "c", "x =c!"},
        {"x = a.b", "a", "c", "x = a.b"},
        {"x = aa", "a", "aa", "x = aa"},
        {"f( a , a )", "a", "", "f(  ,  )"},
        {"x = ba ab", "a", "", "x = ba ab"},          // skipped occurrences with an empty replacement end
        {"abc", "", "x", "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrictReplaceForQuery(Q(c.Text), Q(c.Find), Q(c.Replace)), Q(c.Out)) << c.Text;
}

TEST(SqlTextRoutines, NewExpPlnStatementID)
{
    // The ID must stay within 30 characters however long the user name is, and an empty name must
    // still give one with the prefix.
    for (const char* user : {"", "SCOTT", "a.b-c'd\"e[f] g\th", "VERY_LONG_USER_NAME_THAT_GOES_ON"}) {
        const QString id = NewExpPlnStatementID(Q(user));
        EXPECT_LE(id.size(), 30) << user;
        EXPECT_TRUE(id.startsWith(Q("kestrin_"))) << user;
    }
    // Dot, dash, quotes, square brackets, blank and tab are dropped from the user name, leaving
    // abcdefgh.
    EXPECT_TRUE(NewExpPlnStatementID(Q("a.b-c'd\"e[f] g\th")).startsWith(Q("kestrin_abcdefgh_")));
    // A long name is cut, so only the part that is certain to survive is compared here.
    EXPECT_TRUE(NewExpPlnStatementID(Q("VERY_LONG_USER")).startsWith(Q("kestrin_VERY_LONG_")));
}

// ---- types and messages

TEST(SqlTextRoutines, RowMessages)
{
    // Only codes 3, 5, 9 and 189 have a wording; for others the message is empty and the count is
    // ignored. One row is singular, zero is plural.
    struct { qint64 N; int Code; const char* Out; } processed[] = {
        {1, 3, "1 row inserted"}, {0, 3, "0 rows inserted"}, {12, 5, "12 rows updated"}, {1, 9, "1 row deleted"},
        {7, 189, "7 rows merged"}, {5, 4, ""}, {1, 34, ""}, {1, 0, ""},
    };
    for (const auto& c : processed) EXPECT_EQ(GetMsgRowProcessed(c.N, c.Code), Q(c.Out)) << c.N << " " << c.Code;
    // Here zero has its own wording, "no rows", unlike "0 rows inserted" above.
    EXPECT_EQ(GetStrRowsSelected(0), Q("no rows selected"));
    EXPECT_EQ(GetStrRowsSelected(1), Q("1 row selected"));
    EXPECT_EQ(GetStrRowsSelected(25), Q("25 rows selected"));
}

TEST(SqlTextRoutines, SuccessMessageByStatementCode)
{
    // Changed is true only for the rows where an object is created or dropped, and only those name
    // a Kind. "Table altered" and "Table analyzed" leave it false, and a code without its own text
    // gives "Done".
    struct { int Code; const char* Text; bool Changed; TObjectTypeIg Kind; } cases[] = {
        {23, "Index validated", false, igUnknown}, {28, "Grant succeeded", false, igUnknown},
        {29, "Revoke succeeded", false, igUnknown}, {32, "System altered", false, igUnknown},
        {33, "Transaction set", false, igUnknown},
        {34, "PL/SQL procedure successfully completed", false, igUnknown},
        {37, "Successfully renamed", false, igUnknown}, {38, "Comment added", false, igUnknown},
        {52, "Session altered", false, igUnknown}, {54, "Commit complete", false, igUnknown},
        {55, "Rollback complete", false, igUnknown}, {57, "Control file created", false, igUnknown},
        {58, "Tracing altered", false, igUnknown}, {70, "Resource cost altered", false, igUnknown},
        {85, "Table truncated", false, igUnknown}, {86, "Cluster truncated", false, igUnknown},
        {87, "Bitmap file created", false, igUnknown}, {89, "Bitmap file dropped", false, igUnknown},
        {1, "Table created", true, igTable}, {13, "Sequence created", true, igSequence},
        {26, "Table altered", false, igUnknown}, {8, "Table dropped", true, igTable},
        {62, "Table analyzed", false, igUnknown}, {99999, "Done", false, igUnknown},
    };
    TDM dm;
    // The cache is reached through the global DM, so it has to point to a live module before the
    // first call.
    DM = &dm;
    // The code assistant's cache is emptied exactly when an object came or went.
    for (const auto& c : cases) {
        // The cache is refilled only after a row has emptied it. It therefore holds exactly one
        // record before each call, and a count of 1 afterwards means that nothing was cleared.
        if (DM->MT_Cache_Spr->RecordCount() == 0) UCacheCA::SaveToCacheSL(Q("key"), {Q("cached")});
        // Both output arguments start with a value the row does not expect, so a routine that
        // forgot to set them would fail.
        bool changed = !c.Changed;
        TObjectTypeIg kind = igPercentSymbol;
        EXPECT_EQ(GetSqlTypeExecTextSuccessful(c.Code, changed, kind), Q(c.Text)) << c.Code;
        EXPECT_EQ(changed, c.Changed) << c.Code;
        EXPECT_EQ(kind, c.Kind) << c.Code;
        EXPECT_EQ(DM->MT_Cache_Spr->RecordCount(), c.Changed ? 0 : 1) << c.Code;
    }
    // The module is local to this test, so the global pointer must not outlive it.
    DM = nullptr;
}

TEST(SqlTextRoutines, ReCompileObjectScript)
{
    TDM dm;
    DM = &dm;
    // The owner is left out of the script when it is the current user, whatever its case: "app"
    // matches APP, while HR is written as HR.PKG.
    DM->User = Q("APP");
    // In these rows the debug flag adds DEBUG for packages and the procedure, ahead of BODY or
    // SPECIFICATION, but has no effect on TYPE BODY and TRIGGER. The type is compared exactly:
    // "PACKAGE " with a blank at the end gets no SPECIFICATION, and its blank is carried into the
    // text.
    struct { const char* Type, *Owner; bool Debug; const char* Out; } cases[] = {
        {"PACKAGE BODY", "HR", true, "ALTER PACKAGE HR.PKG COMPILE DEBUG BODY"},
        {"PACKAGE BODY", "HR", false, "ALTER PACKAGE HR.PKG COMPILE BODY"},
        {"PACKAGE", "HR", true, "ALTER PACKAGE HR.PKG COMPILE DEBUG SPECIFICATION"},
        {"PACKAGE ", "APP", true, "ALTER PACKAGE  PKG COMPILE DEBUG"},
        {"TYPE BODY", "HR", true, "ALTER TYPE HR.PKG COMPILE BODY"},
        {"TRIGGER", "APP", true, "ALTER TRIGGER PKG COMPILE"},
        {"PROCEDURE", "app", true, "ALTER PROCEDURE PKG COMPILE DEBUG"},
        {"FUNCTION", "HR", false, "ALTER FUNCTION HR.PKG COMPILE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetReCompileObjectScript(Q(c.Type), Q(c.Owner), Q("PKG"), c.Debug), Q(c.Out)) << c.Type;
    // A name with lower-case letters or a blank is valid in Oracle only in double quotes.
    EXPECT_EQ(GetReCompileObjectScript(Q("VIEW"), Q("HR"), Q("Mixed Name"), false),
              Q("ALTER VIEW HR.\"Mixed Name\" COMPILE"));
    DM = nullptr;
}

TEST(SqlTextRoutines, DisplayFormatsAsOracleMasks)
{
    // The length of the run of m decides: four give MONTH, three MON, two MM. The separators pass
    // through.
    struct { const char* In; const char* Out; } dates[] = {
        {"dd mmmm yyyy", "DD MONTH YYYY"}, {"dd-mmm-yy", "DD-MON-YY"}, {"dd.mm.yyyy", "DD.MM.YYYY"},
    };
    for (const auto& c : dates) EXPECT_EQ(GetOracleDateFormat(Q(c.In)), Q(c.Out)) << c.In;
    // Minutes are written n in a display format and become MI. The input has to be a display
    // format: hh24 is translated like any other hh and gives HH2424.
    struct { const char* In; const char* Out; } times[] = {
        {"hh:nn:ss", "HH24:MI:SS"}, {"h:n:s", "HH24:M:S"}, {"hh24:mi", "HH2424:MI"}, {"", ""},
    };
    for (const auto& c : times) EXPECT_EQ(GetOracleTimeFormat(Q(c.In)), Q(c.Out)) << c.In;
}

TEST(SqlTextRoutines, FieldTypeFamiliesAndPlaceholders)
{
    using namespace db;
    struct { TFieldType Type; const char* Family; const char* Placeholder; } cases[] = {
        {ftString, "String", ""}, {ftWideMemo, "String", ""}, {ftMemo, "String", "(Long)"},
        {ftInteger, "Integer", ""}, {ftLargeint, "Integer", ""}, {ftByte, "Integer", ""},
        {ftFloat, "Float", ""}, {ftCurrency, "Float", ""}, {ftDateTime, "Date", ""}, {ftTime, "Date", ""},
        {ftBlob, "", "(BLOB)"}, {ftOraBlob, "", "(BLOB)"}, {ftCursor, "", "(Cursor)"},
        {ftDataSet, "", "(Collection)"}, {ftOraClob, "", "(CLOB)"}, {ftOraBFile, "", "(BFile)"},
        {ftOraXML, "", "(XML)"}, {ftBoolean, "", ""}, {ftOraNumber, "", ""},
        {ftOraLong, "", "(Long)"}, {ftOraLongRaw, "", "(BLOB)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFieldTypeAsString(c.Type), Q(c.Family)) << int(c.Type);
        EXPECT_EQ(GetBlobDisplayText(c.Type), Q(c.Placeholder)) << int(c.Type);
    }
}

TEST(SqlTextRoutines, FieldTypeLabelWithoutCharSemantics)
{
    // DataType, Precision, Scale, CharColDeclLength, DataLength, CharUsed, CharLength
    struct { const char* T, *P, *S, *Decl, *Len, *Used, *CharLen, *Out; } cases[] = {
        {"NUMBER", "10", "2", "", "22", "", "0", "NUMBER(10,2)"},
        {"NUMBER", "", "0", "", "22", "", "0", "INTEGER"},
        {"NUMBER", "38", "", "", "22", "", "0", "INTEGER"},
        {"NUMBER", "", "", "", "22", "", "0", "NUMBER"},
        {"NUMBER", "5", "0", "", "22", "", "0", "NUMBER(5)"},
        {"FLOAT", "126", "", "", "22", "", "0", "FLOAT"},
        {"FLOAT", "63", "", "", "22", "", "0", "FLOAT(63)"},
        {"RAW", "", "", "", "16", "", "0", "RAW(16)"},
        {"DATE", "", "", "", "7", "", "0", "DATE"},
        {"CLOB", "", "", "4000", "4000", "", "0", "CLOB"},
        {"LONG", "", "", "", "0", "", "0", "LONG"},
        {"INTERVAL DAY(2) TO SECOND(6)", "2", "6", "", "11", "", "0", "INTERVAL DAY(2) TO SECOND(6)"},
        {"NVARCHAR2", "", "", "20", "40", "C", "20", "NVARCHAR2(20)"},
        {"NCHAR", "", "", "3", "6", "", "", "NCHAR(3)"},
        {"TIMESTAMP(6)", "", "6", "", "11", "", "0", "TIMESTAMP(6)"},
    };
    // A whole NUMBER without a stated precision, or with 38 and no scale, is called INTEGER, while
    // precision 5 with scale 0 stays NUMBER(5). FLOAT drops its precision at 126. RAW takes the
    // data length, but NVARCHAR2 takes the declared 20 and not the 40 of the data length. A type
    // name that already has its precision in brackets is not given a second one.
    for (const auto& c : cases)
        EXPECT_EQ(GetFieldTypeLabel(Q(c.T), Q(c.P), Q(c.S), Q(c.Decl), Q(c.Len), Q(c.Used), Q(c.CharLen)), Q(c.Out))
            << c.T << " " << c.P << " " << c.S;
}

TEST(SqlTextRoutines, QuotedStrTableDefault)
{
    // Only values for character and raw types are quoted, with inner quotes doubled. Values that
    // are already quoted, numbers, SYSDATE and systimestamp stay as they are even there, so a
    // default that is an expression does not turn into a literal. The type is matched without its
    // length and in any case.
    struct { const char* Value, *Type, *Out; } cases[] = {
        {"", "VARCHAR2(10)", ""},
        {"abc", "VARCHAR2(10)", "'abc'"},
        {"it's", "char", "'it''s'"},
        {"'x'", "VARCHAR2", "'x'"},
        {"12", "VARCHAR2", "12"},
        {"-1.5e3", "CHAR(3)", "-1.5e3"},
        {"SYSDATE", "VARCHAR2(30)", "SYSDATE"},
        {"systimestamp", "CLOB", "systimestamp"},
        {"abc", "NUMBER(5)", "abc"},
        {"ff", "LONG RAW", "'ff'"},
        {"user", "DATE", "user"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedStrTableDefault(Q(c.Value), Q(c.Type)), Q(c.Out)) << c.Value << " " << c.Type;
}

// ---- scheduler calendar strings

TEST(SqlTextRoutines, RepeatIntervalStrings)
{
    db::TMemTableEh t;
    for (const char* f : {"REPEAT_INTERVAL", "Frequency", "Interval", "ByMonth", "ByWeekNumber", "ByYearDay",
                          "ByMonthDay", "ByWeekDay", "ByHour", "ByMinute", "BySecond"})
        t.FieldDefs().Add(Q(f), db::ftString, 100);
    // The field definitions must be complete before the data set is created from them.
    t.CreateDataSet();
    t.Append();
    t.FieldByName(Q("Frequency"))->SetAsString(Q("DAILY"));
    t.FieldByName(Q("Interval"))->SetAsString(Q("2"));
    t.Post();
    // Fields without a value give no clause, so no empty "ByMonth=" appears.
    EXPECT_EQ(GetRepeatIntervalString(&t), Q("Freq=DAILY;Interval=2"));

    t.Edit();
    // Keys and field names differ in places: byday fills ByWeekDay. Blanks around keys and values
    // go, a list gets a blank after each comma, and the unknown key is ignored.
    t.FieldByName(Q("REPEAT_INTERVAL"))->SetAsString(Q("freq = weekly; byday=MON,WED;BYHOUR=8; unknown=1"));
    t.Post();
    ParseRepeatIntervalString(&t);
    EXPECT_EQ(t.FieldByName(Q("Frequency"))->AsString(), Q("weekly"));
    EXPECT_EQ(t.FieldByName(Q("ByWeekDay"))->AsString(), Q("MON, WED"));
    EXPECT_EQ(t.FieldByName(Q("ByHour"))->AsString(), Q("8"));
    EXPECT_EQ(t.FieldByName(Q("Interval"))->AsString(), Q("2"));   // not in the string: kept
    EXPECT_EQ(GetRepeatIntervalString(&t), Q("Freq=weekly;Interval=2;ByDay=MON, WED;ByHour=8"));

    t.Edit();
    t.FieldByName(Q("REPEAT_INTERVAL"))->SetAsString(QString());
    t.Post();
    ParseRepeatIntervalString(&t);   // nothing happens
    EXPECT_EQ(t.FieldByName(Q("Frequency"))->AsString(), Q("weekly"));
}

// Text to the calendar fields and back, as a table: every key in any case, lists and blanks, a
// key without value, a key named twice, clauses no field holds; fields named in other case.
TEST(SqlTextRoutines, RepeatIntervalTextToFieldsAndBack)
{
    // This order counts twice: it is the order of the joined values in the tables below and of the
    // clauses in the built text.
    const char* const fields[] = {"Frequency", "Interval", "ByMonth", "ByWeekNumber", "ByYearDay",
                                  "ByMonthDay", "ByWeekDay", "ByHour", "ByMinute", "BySecond"};
    struct TCase {
        const char* Name;
        const char* Text;
        const char* Fields;   // the ten fields' values joined by "|"
        const char* Built;
    };
    // The four keys of KeysOfOneLength all have eight letters, so length alone cannot tell them
    // apart. In the last row BYHOUR comes without a value, then with 3, then with 4, and the last
    // one wins.
    const TCase cases[] = {
        {"EveryKey", "FREQ=YEARLY;INTERVAL=2;BYMONTH=1,7;BYWEEKNO=5;BYYEARDAY=-1;BYMONTHDAY=15;BYDAY=MON,-1FRI;BYHOUR=08;BYMINUTE=30;BYSECOND=0",
         "YEARLY|2|1, 7|5|-1|15|MON, -1FRI|08|30|0",
         "Freq=YEARLY;Interval=2;ByMonth=1, 7;ByWeekNo=5;ByYearDay=-1;ByMonthDay=15;ByDay=MON, -1FRI;ByHour=08;ByMinute=30;BySecond=0"},
        {"CaseAndBlanks", " freq = Daily ; bYhOuR = 8 , 20 ;byminute=5", "Daily|||||||8, 20|5|", "Freq=Daily;ByHour=8, 20;ByMinute=5"},
        {"KeysOfOneLength", "interval=3;byminute=4;bysecond=5;byweekno=6", "|3||6|||||4|5", "Interval=3;ByWeekNo=6;ByMinute=4;BySecond=5"},
        {"OtherClausesLeftOut", "FREQ=MONTHLY;BYSETPOS=-1;BYDAY=FRI;BYDATE=0101", "MONTHLY||||||FRI|||", "Freq=MONTHLY;ByDay=FRI"},
        {"KeyWithoutValueAndTwice", "FREQ=DAILY;BYHOUR;BYHOUR=3;BYHOUR=4;", "DAILY|||||||4||", "Freq=DAILY;ByHour=4"},
    };
    // The second pass creates the fields in capitals but still asks for them in mixed case, so the
    // routines have to find them whatever the case.
    for (const bool capitals : {false, true}) {
        db::TMemTableEh t;
        t.FieldDefs().Add(Q("REPEAT_INTERVAL"), db::ftString, 4000);
        for (const char* f : fields) t.FieldDefs().Add(capitals ? Q(f).toUpper() : Q(f), db::ftString, 300);
        t.CreateDataSet();
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (capitals ? " (capital field names)" : ""));
            // Parsing leaves a field alone when its key is missing, so values of the previous case
            // would show up in this one if its row remained.
            t.EmptyTable();
            t.Append();
            t.FieldByName(Q("REPEAT_INTERVAL"))->SetAsString(Q(c.Text));
            t.Post();
            ParseRepeatIntervalString(&t);
            QStringList values;
            for (const char* f : fields) values << t.FieldByName(Q(f))->AsString();
            EXPECT_EQ(values.join(u'|'), Q(c.Fields));
            EXPECT_EQ(GetRepeatIntervalString(&t), Q(c.Built));
        }
    }
}

// Parsing into a row that holds values already, and building back from a row being edited: a
// value held already stays, others are replaced, a key left out keeps its field; texts beyond
// Latin-1, texts of digits, a whole-number Interval field; a key spelt with a letter that folds
// to one of a key's letters.
TEST(SqlTextRoutines, RepeatIntervalOverHeldValues)
{
    struct TCase {
        const char* Name;
        const char* Before;   // the ten fields' values joined by "|"
        const char* Text;
        const char* Fields;
        const char* Built;
    };
    // In KeyTwiceOverHeldValue the row holds 4 and the text says 4, 5, 4. Skipping a clause
    // because it equals the value held at the start would leave 5. A key with nothing after it,
    // with or without the equals sign, empties its field. The long s in BYſECOND folds to s, so
    // the clause fills BySecond.
    const TCase cases[] = {
        {"SameValuesKept", "DAILY|2|1, 7||||MON, FRI|08, 20|30|0", "FREQ=DAILY;INTERVAL=2;BYMONTH=1,7;BYDAY=MON,FRI;BYHOUR=08,20;BYMINUTE=30;BYSECOND=0",
         "DAILY|2|1, 7||||MON, FRI|08, 20|30|0", "Freq=DAILY;Interval=2;ByMonth=1, 7;ByDay=MON, FRI;ByHour=08, 20;ByMinute=30;BySecond=0"},
        {"OthersReplaced", "DAILY|2|1, 7||||MON, FRI|08, 20|30|0", "FREQ=WEEKLY;INTERVAL=3;BYMONTH=1,8;BYHOUR=8;BYSECOND=00",
         "WEEKLY|3|1, 8||||MON, FRI|8|30|00", "Freq=WEEKLY;Interval=3;ByMonth=1, 8;ByDay=MON, FRI;ByHour=8;ByMinute=30;BySecond=00"},
        {"KeyTwiceOverHeldValue", "DAILY|||||||4||", "BYHOUR=4;BYHOUR=5;BYHOUR=4", "DAILY|||||||4||", "Freq=DAILY;ByHour=4"},
        {"EmptiedAndWithoutValue", "DAILY|||||||4|5|", "BYHOUR=;BYMINUTE", "DAILY|||||||||", "Freq=DAILY"},
        {"WideLetters", "DAILY||||||MÖN, FRİ|||", "BYDAY=MÖN,FRİ;FREQ=Täglich", "Täglich||||||MÖN, FRİ|||", "Freq=Täglich;ByDay=MÖN, FRİ"},
        {"FoldingLetter", "||||||||||", "FREQ=DAILY;BYſECOND=7", "DAILY|||||||||7", "Freq=DAILY;BySecond=7"},
    };
    const char* const fields[] = {"Frequency", "Interval", "ByMonth", "ByWeekNumber", "ByYearDay",
                                  "ByMonthDay", "ByWeekDay", "ByHour", "ByMinute", "BySecond"};
    db::TMemTableEh t;
    t.FieldDefs().Add(Q("REPEAT_INTERVAL"), db::ftString, 4000);
    // Interval is a number here, so its value has to survive the way from text to number and back.
    for (const char* f : fields) t.FieldDefs().Add(Q(f), QLatin1String(f) == QLatin1String("Interval") ? db::ftInteger : db::ftString, 300);
    t.CreateDataSet();
    const auto values = [&] {
        QStringList v;
        for (const char* f : fields) v << t.FieldByName(Q(f))->AsString();
        return v.join(u'|');
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        t.EmptyTable();
        t.Append();
        // Splitting yields an empty part for a field without a value; such fields are left unset
        // below.
        const QStringList before = QString::fromUtf8(c.Before).split(u'|');
        for (int i = 0; i < 10; ++i)
            if (!before[i].isEmpty()) t.FieldByName(Q(fields[i]))->SetAsString(before[i]);
        t.FieldByName(Q("REPEAT_INTERVAL"))->SetAsString(QString::fromUtf8(c.Text));
        t.Post();
        ParseRepeatIntervalString(&t);
        // The parser must finish whatever edit it starts, or the caller would be left in an open
        // one.
        EXPECT_EQ(t.State(), db::dsBrowse);
        EXPECT_EQ(values(), QString::fromUtf8(c.Fields));
        EXPECT_EQ(GetRepeatIntervalString(&t), QString::fromUtf8(c.Built));
        // While the row is edited the text is built from the values being typed.
        t.Edit();
        t.FieldByName(Q("Frequency"))->SetAsString(Q("HOURLY"));
        const QString built = QString::fromUtf8(c.Built);
        // Freq is the first clause of every Built text, so what follows the first semicolon can be
        // reused: "Freq=DAILY;ByHour=4" becomes "Freq=HOURLY;ByHour=4". With no semicolon the new
        // frequency is the whole text.
        const qsizetype semicolon = built.indexOf(u';');
        EXPECT_EQ(GetRepeatIntervalString(&t), Q("Freq=HOURLY") + (semicolon < 0 ? QString() : built.mid(semicolon)));
        // The typed frequency is dropped, and the row is out of edit state before the next case
        // empties the table.
        t.Cancel();
    }
}

// ---- debugger index expressions

TEST(SqlTextRoutines, GetVarsFromExpr)
{
    // Names come in order of first appearance, once each, with case ignored: Ä and ä are one. A
    // name starts with a letter and may go on with digits, underscore or #, so neither #z nor 1a
    // gives one.
    struct { const char* Expr; const char* Names; } cases[] = {
        {"a+a+b", "a|b"}, {"i + 1", "i"}, {"x1*(y_2-#z)", "x1|y_2"}, {"1a + b", "b"},
        {"Ä+ä", "Ä"}, {"", ""}, {"tab(idx#1).f", "tab|idx#1|f"},
        // String literals name nothing, also with a quote inside or left open.
        {"'y'", ""}, {"k || 'it''s x' || j", "k|j"}, {"'open x", ""},
    };
    for (const auto& c : cases) {
        QStringList list;
        GetVarsFromExpr(Q(c.Expr), list);
        EXPECT_EQ(list.join(u'|'), Q(c.Names)) << c.Expr;
    }
    // The list is added to and not cleared. The A it already holds also covers a, so only c is
    // new.
    QStringList list{Q("A")};
    GetVarsFromExpr(Q("a+c"), list);
    EXPECT_EQ(list.join(u'|'), Q("A|c"));
}

TEST(SqlTextRoutines, UnWrapVariablesToExpr)
{
    // Names are looked up in any case, so tab(I) finds i as well.
    TMyDictionary values;
    values.Add(Q("i"), Q("3"));
    values.Add(Q("j"), Q("i+j"));   // a value naming variables is not replaced again
    // Only the text between the brackets is worked on; without a proper pair the expression comes
    // back unchanged. With i as 3, i*2-1 gives 5. For i/2 the value is put in but the division is
    // left standing as 3/2. A name without a value, like k, stays beside those that were replaced.
    struct { const char* Expr, *Out; } cases[] = {
        {"tab(i)", "tab(3)"}, {"tab(I)", "tab(3)"}, {"tab(j)", "tab(i+j)"}, {"tab(i+k)", "tab(3+k)"},
        {"tab()", "tab()"}, {"tab", "tab"}, {"tab(i", "tab(i"}, {"t)(i", "t)(i"}, {"tab( 7 )", "tab(7)"},
        // The index is computed; an index that fails with an error stays as written.
        {"tab(i+1)", "tab(4)"}, {"tab(i*2-1)", "tab(5)"}, {"tab(i/2)", "tab(3/2)"},
        {"tab(i/0)", "tab(i/0)"}, {"tab(i % 2)", "tab(i % 2)"}, {"tab(i +)", "tab(i +)"},
        // A VARCHAR2 key stays as written.
        {"tab('i')", "tab('i')"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnWrapVariablesToExpr(Q(c.Expr), values), Q(c.Out)) << c.Expr;
}

TEST(SqlTextRoutines, UnWrapVariablesToExprComputesAWatchIndex)
{
    TMyDictionary values;
    values.Add(Q("i"), Q("4"));
    // With i as 4 the sum is 5, so the watch asks for one element and not for an expression.
    EXPECT_EQ(UnWrapVariablesToExpr(Q("arr(i+1)"), values), Q("arr(5)"));
}

TEST(SqlTextRoutines, FieldTypeLabelCharSemanticsByPreference)
{
    // DataType, CharColDeclLength, DataLength, CharUsed, CharLength; then the label under the
    // preferences "only char" (the default), "always" and "never".
    struct { const char* T, *Decl, *Len, *Used, *CharLen, *OnlyChar, *Always, *Never; } cases[] = {
        {"VARCHAR2", "30", "120", "C", "30", "VARCHAR2(30 char)", "VARCHAR2(30 char)", "VARCHAR2(30)"},
        {"VARCHAR2", "30", "30", "B", "30", "VARCHAR2(30)", "VARCHAR2(30 byte)", "VARCHAR2(30)"},
        {"CHAR", "1", "4", "C", "1", "CHAR(1 char)", "CHAR(1 char)", "CHAR(1)"},
        {"VARCHAR", "10", "10", "B", "0", "VARCHAR(10)", "VARCHAR(10 byte)", "VARCHAR(10)"},
        {"NVARCHAR2", "20", "40", "C", "20", "NVARCHAR2(20)", "NVARCHAR2(20)", "NVARCHAR2(20)"},
    };
    // These names serve the failure message only. They, the keys and the choice of the expected
    // column must keep the same order, since one index runs through all three.
    const char* buttons[] = {"RBByteCharPrecisionOnlyChar", "RBByteCharPrecisionAlways", "RBByteCharPrecisionNever"};
    const Pref::TKey<bool> keys[] = {Pref::RBByteCharPrecisionOnlyChar, Pref::RBByteCharPrecisionAlways,
                                     Pref::RBByteCharPrecisionNever};
    for (int b = 0; b < 3; ++b) {
        // GetFieldTypeLabel takes the choice from the shared preferences and not from an argument,
        // so it has to be set before the labels are asked for.
        Prefs().Set(keys[b], true);
        for (const auto& c : cases) {
            const char* expected = b == 0 ? c.OnlyChar : b == 1 ? c.Always : c.Never;
            // The length shown is the declared one: 30 for the column of 120 bytes. The preference
            // changes only the unit behind it, and NVARCHAR2 has no unit under any of the three.
            EXPECT_EQ(GetFieldTypeLabel(Q(c.T), Q(""), Q(""), Q(c.Decl), Q(c.Len), Q(c.Used), Q(c.CharLen)), Q(expected))
                << buttons[b] << " " << c.T << " " << c.Used;
        }
    }
}
