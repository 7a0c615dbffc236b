// The plain-text routines of UParse: words at a position, CREATE headers, the
// table of a trigger and the SQL held in host code.

#include <gtest/gtest.h>

#include "framework/UParse.h"

using namespace UParse;

namespace {

QString Word(const char* line, int pos, bool collection = false)
{
    return GetFullWordFromText(QString::fromUtf8(line), pos, collection);
}

TEST(ParseText, TextAtPosFindsTheIdentifierAroundAPosition)
{
    const struct {
        const char* Text;
        int Pos;
        const char* Word;
    } cases[] = {
        {"select abc from t", 9, "abc"},       // inside
        {"select abc from t", 8, "abc"},       // first letter
        {"f(x)", 2, "x"},                        // "(" looks right
        {"f(x)", 4, "x"},                        // ")" looks left
        {"a.b", 2, "a"},                         // a point looks left
        {"x \"My Tab\" y", 5, "\"My Tab\""},    // a quoted name is whole
        {"user@link", 3, "user@link"},
        {"", 1, ""}, {"abc", 0, ""}, {"abc", 4, ""}, {"...", 2, ""}, {"'''", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        int start = 0, stop = 0;
        const QString s = QString::fromUtf8(c.Text);
        EXPECT_EQ(GetTextAtPos(s, c.Pos, int(s.size()), start, stop).toStdString(), c.Word) << c.Pos;
    }
}

TEST(ParseText, FullWordJoinsDottedPartsLinksAndElements)
{
    const struct {
        const char* Line;
        int Pos;
        bool Collection;
        const char* Word;
    } cases[] = {
        {"a.b.c", 1, false, "a.b.c"}, {"a.b.c", 3, false, "a.b.c"}, {"a.b.c", 5, false, "a.b.c"},
        {"x := owner.pkg.proc(1);", 8, false, "owner.pkg.proc"},
        {"select * from emp@remote.world e", 16, false, "emp@remote.world"},
        {"\"a\".\"b\"", 2, false, "\"a\".\"b\""},     // quotes beside the point
        {"\"a\".\"b\"", 6, false, "\"a\".\"b\""},
        {"v := arr(1).fld;", 6, true, "arr(1).fld"},
        {"v := arr(1).fld;", 6, false, "arr"},
        {"", 1, false, ""}, {"....", 2, false, ""}, {"a.", 9, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(Word(c.Line, c.Pos, c.Collection).toStdString(), c.Word) << c.Pos;
    }
}

TEST(ParseText, CreateScriptNamesTheUnitItCreates)
{
    const struct {
        const char* Script;
        bool Dop;
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
    } cases[] = {
        {"create or replace package body app.pkg is", false, igPackage_Body, "APP", "PKG"},
        {"CREATE OR REPLACE NOFORCE VIEW v AS select 1 from dual", false, igView, "", "V"},
        {"create table t (a number)", false, igTable, "", "T"},
        {"create and compile java source named \"Hello\" as public class Hello {}", false, igJava_Source, "", "Hello"},
        {"create or replace and resolve java class using bfile (d, 'x.class')", false, igJava_Class, "", "USING"},
        {"create and resolve java source named s as x", false, igJava_Source, "", "S"},
        {"create or replace and compile java source named app.\"Src\" as x", false, igJava_Source, "APP", "Src"},
        {"-- head\n/* c */\ncreate   or   replace\n\n  function   f return number", false, igFunction, "", "F"},
        {"create materialized view mv as select 1 from dual", false, igMaterialized_View, "", "MV"},
        {"create or replace type body \"Own\".t as", false, igType_Body, "Own", "T"},
        {"select 1 from dual", false, igUnknown, "", ""},
        {"create", false, igUnknown, "", ""},
        {"create or replace package", false, igUnknown, "", ""},
        {"", false, igUnknown, "", ""},
        // With the check: a specification alone, and one followed by its body after "/".
        {"create package p is\n  x number;\nend;\n/\n", true, igPackage_Header, "", "P"},
        {"create package p is\n  x number;\nend;\n/\ncreate package body p is\n  y number;\nbegin\n  null;\nend;\n", true, igPackage,
         "", "P"},
        {"create type t as object (a number);\n/\ncreate or replace type body t as\n  member function f return number is\n"
         "  begin return 1; end;\nend;\n",
         true, igType, "", "T"},
        {"create package p is\n  x number;\nend;\n/\ncreate view v as\nselect 1 a\nfrom dual\n", true, igPackage_Header, "", "P"},
        // The body counts after a "/" that four lines follow (a last line break ends an empty one).
        {"create package p is end;\n/\ncreate package body p is\nbegin null;\nend;", true, igPackage_Header, "", "P"},
        {"create package p is end;\n/\ncreate package body p is\nbegin null;\nend;\n", true, igPackage, "", "P"},
        {"create package p is end;\n/  \n\ncreate package body p is\nend;\n/", true, igPackage, "", "P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        const TOraObjectIg o = GetOraObjectIgFromScript(QString::fromUtf8(c.Script), c.Dop);
        EXPECT_EQ(o.ObjectType, c.Kind);
        EXPECT_EQ(o.ObjectOwner.toStdString(), c.Owner);
        EXPECT_EQ(o.ObjectName.toStdString(), c.Name);
        EXPECT_EQ(o.ObjectFullName, o.ObjectOwner.isEmpty() ? o.ObjectName : o.ObjectOwner + u'.' + o.ObjectName);
    }
}

// Blanks inside the header are squeezed before its window is counted, and a name that
// runs past the window is read to its end: a cut name would name another unit.
TEST(ParseText, CreateHeaderWindowCountsSqueezedBlanksAndReadsTheWholeName)
{
    const QString padded = QStringLiteral("create") + QString(300, u' ') + QStringLiteral("or replace procedure proc_x is begin null; end;");
    EXPECT_EQ(GetOraObjectIgFromScript(padded, false).ObjectName, QStringLiteral("PROC_X"));
    const QString longName = QStringLiteral("a") + QString(250, u'b');
    const TOraObjectIg o = GetOraObjectIgFromScript(QStringLiteral("create or replace procedure ") + longName + QStringLiteral(" is"), false);
    EXPECT_EQ(o.ObjectName, longName.toUpper());
    EXPECT_EQ(o.ObjectType, igProcedure);
}

TEST(ParseText, TriggerNamesItsTable)
{
    const struct {
        const char* Script;
        const char* Table;
    } cases[] = {
        {"create trigger trg before insert on app.emp for each row begin null; end;", "APP.EMP"},
        {"create or replace trigger on_ins\nafter update\non /* t */ emp\nbegin null; end;", "EMP"},
        {"create or replace trigger t1 after logon on database begin null; end;", "DATABASE"},
        {"create table on_x (a number)", ""},
        {"create trigger x", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        EXPECT_EQ(GetTriggerObjectName(QString::fromUtf8(c.Script)).toStdString(), c.Table);
    }
}

TEST(ParseText, OnlySQLTextTakesTheStatementOutOfHostCode)
{
    const struct {
        const char* Host;
        const char* Sql;
    } cases[] = {
        // Pascal: quoted lines joined with "+", the last one ending the statement.
        {"  Q.SQL.Text := 'select a, b ' +\n    'from t ' +\n    'where x = ''A'' and y = 1';\n  Q.Open;",
         "select a, b\r\nfrom t\r\nwhere x = 'A' and y = 1\r\n"},
        // Character codes between the lines.
        {"S := 'select 1'#$D#$A'from dual';", "select 1\r\nfrom dual"},
        {"S := 'select 1'#$A'from dual';", "select 1\r\nfrom dual"},
        // C and Basic quote with double quotes, which are kept ("select" within them is
        // no whole word): only the "\n" and vbnewline joins go.
        {"sql = \"select a \\n\"\n      \"from t\";", "sql = \"select a\r\n      \"from t\"\r\n"},
        {"s = \"select a\" & vbnewline & _\n    \"from t\"", "s = \"select a\"\r\n    \"from t\"\r\n"},
        // SQL*Plus style concatenation with chr(10).
        {"v := 'select a' || chr(10) || 'from t';", "select a' ||  || 'from t\r\n"},
        // A comment after "//".
        {"q = 'select * from t' // all rows", "select * from t\r\n"},
        // A PL/SQL block is cut after its last terminator.
        {"exec('begin p; end;'); x", "begin p; end;');\r\n"},
        {"", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Host);
        EXPECT_EQ(GetOnlySQLText(QString::fromUtf8(c.Host)).toStdString(), c.Sql);
    }
}

} // namespace
