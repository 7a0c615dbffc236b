#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

#include "SampleSchemaScript.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/rtl/FileBytes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

using namespace dac;

namespace {

using T = TScriptTerminator;

struct ExpectedStatement {
    const char* text;
    bool plsql;
    int startLine;
    int endLine;
    TScriptTerminator terminator;
    bool sqlPlus = false;
};

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<ExpectedStatement> statements;
};

void ExpectSameStatements(const TScriptStatements& got, const TScriptStatements& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        const TScriptStatement& g = got[k];
        const TScriptStatement& e = expected[k];
        ASSERT_EQ(g.Text, e.Text);
        ASSERT_EQ(g.StartPos, e.StartPos);
        ASSERT_EQ(g.EndPos, e.EndPos);
        ASSERT_EQ(g.StartLine, e.StartLine);
        ASSERT_EQ(g.EndLine, e.EndLine);
        ASSERT_EQ(g.IsPLSQL, e.IsPLSQL);
        ASSERT_EQ(g.IsSqlPlus, e.IsSqlPlus);
        ASSERT_EQ(g.Terminator, e.Terminator);
    }
}

// A script file's bytes, split where they lie, give the statements of its text.
void ExpectFileSplitsAsItsText(const QByteArray& bytes)
{
    SCOPED_TRACE("file");
    const QString text = rtl::DecodeText(bytes);
    const TScriptFile file = TOraScriptParser::ParseFileBytes(bytes);
    EXPECT_EQ(file.ScriptText(), text);
    ExpectSameStatements(file.Statements(), TOraScriptParser::Parse(text));
}

void CheckScript(const ScriptCase& c)
{
    ExpectFileSplitsAsItsText(QByteArray(c.script));
    SCOPED_TRACE(c.name);
    const QString script = QString::fromUtf8(c.script);
    const TScriptStatements got = TOraScriptParser::Parse(script);
    ASSERT_EQ(got.size(), qsizetype(c.statements.size()));
    int searchFrom = 0;
    for (int k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        const ExpectedStatement& e = c.statements[size_t(k)];
        const TScriptStatement& s = got[k];
        const QString text = QString::fromUtf8(e.text);
        EXPECT_EQ(s.Text, text);
        EXPECT_EQ(s.StartPos, script.indexOf(text, searchFrom));
        EXPECT_EQ(s.EndPos, s.StartPos + text.size());
        EXPECT_EQ(s.StartLine, e.startLine);
        EXPECT_EQ(s.EndLine, e.endLine);
        EXPECT_EQ(s.IsPLSQL, e.plsql);
        EXPECT_EQ(s.Terminator, e.terminator);
        EXPECT_EQ(s.IsSqlPlus, e.sqlPlus);
        searchFrom = s.EndPos;
    }
}

// A script made of whole pieces (each ending with a terminator and its line
// break) splits into the statements of its pieces split alone, moved by the
// pieces' offsets and lines: big scripts follow the same rules as small ones.
void ExpectSplitsAsItsPieces(const char* name, const QStringList& pieces)
{
    SCOPED_TRACE(name);
    QString script;
    int lines = 0;
    TScriptStatements expected;
    for (const QString& piece : pieces) {
        for (TScriptStatement st : TOraScriptParser::Parse(piece)) {
            st.StartPos += int(script.size());
            st.EndPos += int(script.size());
            st.StartLine += lines;
            st.EndLine += lines;
            expected.append(st);
        }
        script += piece;
        lines += int(QString(piece).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').count(u'\n'));
    }
    const TScriptStatements got = TOraScriptParser::Parse(script);
    ExpectSameStatements(got, expected);
    for (const TScriptStatement& g : got)
        ASSERT_EQ(g.Text, script.mid(g.StartPos, g.EndPos - g.StartPos));
    ExpectFileSplitsAsItsText(script.toUtf8());
}

// One line a statement: its offsets, lines, terminator and kind (the text is
// the script between the offsets, checked apart).
QByteArray Listing(const TScriptStatements& statements)
{
    QByteArray out;
    for (const TScriptStatement& st : statements)
        out += QByteArray::number(st.StartPos) + ' ' + QByteArray::number(st.EndPos) + ' ' + QByteArray::number(st.StartLine)
             + ' ' + QByteArray::number(st.EndLine) + ' ' + QByteArray::number(int(st.Terminator))
             + (st.IsPLSQL ? " plsql" : "") + (st.IsSqlPlus ? " sqlplus" : "") + '\n';
    return out;
}

} // namespace

TEST(OraScriptParser, SplitsScripts)
{
    const ScriptCase cases[] = {
        {"semicolons end SQL statements",
         "select 1 from dual;\nselect 2\n  from dual;",
         {{"select 1 from dual", false, 0, 0, T::stSemicolon},
          {"select 2\n  from dual", false, 1, 2, T::stSemicolon}}},
        {"trailing text without terminator",
         "delete from t;\nupdate t set a = 1\n\n",
         {{"delete from t", false, 0, 0, T::stSemicolon},
          {"update t set a = 1", false, 1, 1, T::stEndOfText}}},
        {"anonymous block keeps its inner semicolons up to the slash line",
         "begin\n  null;\n  x := 1;\nend;\n/\nselect 1 from dual;",
         {{"begin\n  null;\n  x := 1;\nend;", true, 0, 3, T::stSlashLine},
          {"select 1 from dual", false, 5, 5, T::stSemicolon}}},
        {"declare block, slash with blanks around it",
         "declare\n  v number;\nbegin\n  v := 1;\nend;\n  /  \ncommit;",
         {{"declare\n  v number;\nbegin\n  v := 1;\nend;", true, 0, 4, T::stSlashLine},
          {"commit", false, 6, 6, T::stSemicolon}}},
        {"package body",
         "create or replace package body p as\n  procedure a is begin null; end;\nend p;\n/\n",
         {{"create or replace package body p as\n  procedure a is begin null; end;\nend p;", true, 0, 2,
           T::stSlashLine}}},
        {"editionable procedure and a type",
         "CREATE OR REPLACE EDITIONABLE PROCEDURE pr IS BEGIN NULL; END;\n/\n"
         "create type tp as object (a number);\n/",
         {{"CREATE OR REPLACE EDITIONABLE PROCEDURE pr IS BEGIN NULL; END;", true, 0, 0, T::stSlashLine},
          {"create type tp as object (a number);", true, 2, 2, T::stSlashLine}}},
        {"java source",
         "create or replace and compile java source named \"Hello\" as\n"
         "public class Hello { static int x = 1; }\n/",
         {{"create or replace and compile java source named \"Hello\" as\n"
           "public class Hello { static int x = 1; }", true, 0, 1, T::stSlashLine}}},
        {"leading comments stay with the block they introduce",
         "-- header\n/* c */\ncreate or replace\n  noneditionable trigger trg before insert on t\n"
         "begin :new.id := 1; end;\n/",
         {{"-- header\n/* c */\ncreate or replace\n  noneditionable trigger trg before insert on t\n"
           "begin :new.id := 1; end;", true, 0, 4, T::stSlashLine}}},
        {"a view is plain SQL",
         "create or replace view v as select 1 a from dual;\ncreate table t (a int);",
         {{"create or replace view v as select 1 a from dual", false, 0, 0, T::stSemicolon},
          {"create table t (a int)", false, 1, 1, T::stSemicolon}}},
        {"block at the end without slash",
         "begin null; end;",
         {{"begin null; end;", true, 0, 0, T::stEndOfText}}},
        {"slash line ends SQL without semicolon; a slash after a semicolon adds nothing",
         "select 1 from dual\n/\ncreate table t(a int);\n/\nselect 10\n / 2 from dual\n/",
         {{"select 1 from dual", false, 0, 0, T::stSlashLine},
          {"create table t(a int)", false, 2, 2, T::stSemicolon},
          {"select 10\n / 2 from dual", false, 4, 5, T::stSlashLine}}},
        {"comments hide terminators",
         "select 1 -- a;b\nfrom dual; /* ;\n/\n */ select 2 from dual;",
         {{"select 1 -- a;b\nfrom dual", false, 0, 1, T::stSemicolon},
          {"/* ;\n/\n */ select 2 from dual", false, 1, 3, T::stSemicolon}}},
        {"quotes hide terminators",
         "select 'a;b', q'[x;']', \"c;d\" from dual;select 'it''s;' from dual;\n"
         "insert into t values ('a\n/\nb');\n"
         "select nq'!a;b!', n'c;d', Q'{;}' from dual;select aq'x;' from dual;select 3 from dual;",
         {{"select 'a;b', q'[x;']', \"c;d\" from dual", false, 0, 0, T::stSemicolon},
          {"select 'it''s;' from dual", false, 0, 0, T::stSemicolon},
          {"insert into t values ('a\n/\nb')", false, 1, 3, T::stSemicolon},
          {"select nq'!a;b!', n'c;d', Q'{;}' from dual", false, 4, 4, T::stSemicolon},
          {"select aq'x;' from dual", false, 4, 4, T::stSemicolon},
          {"select 3 from dual", false, 4, 4, T::stSemicolon}}},
        {"a statement's last line is where its last comment or quote ends",
         "select 1 from dual /* a\nb */;\nupdate t set a = 'x\r\ny';\nselect 2 from dual;",
         {{"select 1 from dual /* a\nb */", false, 0, 1, T::stSemicolon},
          {"update t set a = 'x\r\ny'", false, 2, 3, T::stSemicolon},
          {"select 2 from dual", false, 4, 4, T::stSemicolon}}},
        {"CR LF line ends",
         "begin\r\n  null;\r\nend;\r\n/\r\nselect 1\r\n  from dual;\r\n",
         {{"begin\r\n  null;\r\nend;", true, 0, 2, T::stSlashLine},
          {"select 1\r\n  from dual", false, 4, 5, T::stSemicolon}}},
        {"lone CR line ends",
         "select 1 from dual\r/\rselect 2 from dual",
         {{"select 1 from dual", false, 0, 0, T::stSlashLine},
          {"select 2 from dual", false, 2, 2, T::stEndOfText}}},
        {"blank and comment-only statements are dropped",
         ";;\n  ;\n-- only a comment\n/\nselect 1 from dual;\n-- trailing comment\n/* and another */\n",
         {{"select 1 from dual", false, 4, 4, T::stSemicolon}}},
        {"unclosed quote runs to the end",
         "select 1 from dual;\nselect 'abc; from dual;\nselect 2 from dual;",
         {{"select 1 from dual", false, 0, 0, T::stSemicolon},
          {"select 'abc; from dual;\nselect 2 from dual;", false, 1, 2, T::stEndOfText}}},
        {"empty script", "", {}},
        {"prompt, rem and remark lines end at their line",
         "prompt Loading; the table\nrem a note\r\nREMARK x\ninsert into t values (1);\nselect 1 from dual",
         {{"prompt Loading; the table", false, 0, 0, T::stEndOfLine, true},
          {"rem a note", false, 1, 1, T::stEndOfLine, true},
          {"REMARK x", false, 2, 2, T::stEndOfLine, true},
          {"insert into t values (1)", false, 3, 3, T::stSemicolon},
          {"select 1 from dual", false, 4, 4, T::stEndOfText}}},
        {"a skip word only counts as a statement's first word, alone",
         "prompt\nselect prompt from t;\nremarks_table;\n/* c */ rem x\nselect 2 from dual;",
         {{"prompt", false, 0, 0, T::stEndOfLine, true},
          {"select prompt from t", false, 1, 1, T::stSemicolon},
          {"remarks_table", false, 2, 2, T::stSemicolon},
          {"/* c */ rem x", false, 3, 3, T::stEndOfLine, true},
          {"select 2 from dual", false, 4, 4, T::stSemicolon}}},
    };
    for (const ScriptCase& c : cases)
        CheckScript(c);
}

TEST(OraScriptParser, SqlPlusCommandLinesAreStatementsOfTheirOwn)
{
    const ScriptCase cases[] = {
        {"settings and notes before a table",
         "SET FEEDBACK 1\nSET ECHO OFF\nset define off;\nREM ***\nPrompt ****  Creating REGIONS ....\n\n"
         "CREATE TABLE regions\n  ( region_id NUMBER\n  , region_name VARCHAR2(25)\n  );\n",
         {{"SET FEEDBACK 1", false, 0, 0, T::stEndOfLine, true},
          {"SET ECHO OFF", false, 1, 1, T::stEndOfLine, true},
          {"set define off;", false, 2, 2, T::stEndOfLine, true},
          {"REM ***", false, 3, 3, T::stEndOfLine, true},
          {"Prompt ****  Creating REGIONS ....", false, 4, 4, T::stEndOfLine, true},
          {"CREATE TABLE regions\n  ( region_id NUMBER\n  , region_name VARCHAR2(25)\n  )", false, 6, 9, T::stSemicolon}}},
        {"a procedure after a setting keeps its semicolons and its command-like lines",
         "SET DEFINE OFF\nCREATE OR REPLACE PROCEDURE p IS\nBEGIN\n  prompt := 1;\n  EXECUTE IMMEDIATE 'x';\n"
         "  SET_IT;\n  rem := 2;\n  EXIT;\nEND;\n/\nSHOW ERRORS\n",
         {{"SET DEFINE OFF", false, 0, 0, T::stEndOfLine, true},
          {"CREATE OR REPLACE PROCEDURE p IS\nBEGIN\n  prompt := 1;\n  EXECUTE IMMEDIATE 'x';\n  SET_IT;\n  rem := 2;\n"
           "  EXIT;\nEND;", true, 1, 8, T::stSlashLine},
          {"SHOW ERRORS", false, 10, 10, T::stEndOfLine, true}}},
        {"every command of SQL*Plus, abbreviated too",
         "@setup.sql\n@@child x y\nDEFINE pass = &1\nUNDEF pass\nCOL name FORMAT a20\nWHENEVER SQLERROR EXIT SQL.SQLCODE\n"
         "exec dbms_output.put_line('a; b');\nDESC employees\nCONN hr/hr@db\nSPOOL out.log\nSTA other\nVAR n NUMBER\n"
         "PRINT n\nCLEAR BREAKS\nBREAK ON dept\nCOMPUTE SUM OF sal ON dept\nTTITLE 'x'\nARCHIVE LOG LIST\nCOPY FROM a@b CREATE t USING select 1 from dual\n"
         "list\nSTARTUP\nACCEPT x PROMPT 'x?'\nHOST ls\nEXIT",
         {{"@setup.sql", false, 0, 0, T::stEndOfLine, true},
          {"@@child x y", false, 1, 1, T::stEndOfLine, true},
          {"DEFINE pass = &1", false, 2, 2, T::stEndOfLine, true},
          {"UNDEF pass", false, 3, 3, T::stEndOfLine, true},
          {"COL name FORMAT a20", false, 4, 4, T::stEndOfLine, true},
          {"WHENEVER SQLERROR EXIT SQL.SQLCODE", false, 5, 5, T::stEndOfLine, true},
          {"exec dbms_output.put_line('a; b');", false, 6, 6, T::stEndOfLine, true},
          {"DESC employees", false, 7, 7, T::stEndOfLine, true},
          {"CONN hr/hr@db", false, 8, 8, T::stEndOfLine, true},
          {"SPOOL out.log", false, 9, 9, T::stEndOfLine, true},
          {"STA other", false, 10, 10, T::stEndOfLine, true},
          {"VAR n NUMBER", false, 11, 11, T::stEndOfLine, true},
          {"PRINT n", false, 12, 12, T::stEndOfLine, true},
          {"CLEAR BREAKS", false, 13, 13, T::stEndOfLine, true},
          {"BREAK ON dept", false, 14, 14, T::stEndOfLine, true},
          {"COMPUTE SUM OF sal ON dept", false, 15, 15, T::stEndOfLine, true},
          {"TTITLE 'x'", false, 16, 16, T::stEndOfLine, true},
          {"ARCHIVE LOG LIST", false, 17, 17, T::stEndOfLine, true},
          {"COPY FROM a@b CREATE t USING select 1 from dual", false, 18, 18, T::stEndOfLine, true},
          {"list", false, 19, 19, T::stEndOfLine, true},
          {"STARTUP", false, 20, 20, T::stEndOfLine, true},
          {"ACCEPT x PROMPT 'x?'", false, 21, 21, T::stEndOfLine, true},
          {"HOST ls", false, 22, 22, T::stEndOfLine, true},
          {"EXIT", false, 23, 23, T::stEndOfLine, true}}},
        {"SQL that begins like a command, and commands' words inside SQL",
         "SET TRANSACTION READ ONLY;\nset role all;\nSET CONSTRAINTS ALL DEFERRED;\nupdate t\nSET a = 1;\n"
         "create sequence s\n  start with 1;\nselect a from t\nconnect by prior a = b\nstart with a = 1\norder by a\ndesc;\n"
         "alter table t drop\ncolumn c;\ngrant execute\non p to u;\nselect * from t partition by\nlist (a);\narchive_x;\ndeleted;",
         {{"SET TRANSACTION READ ONLY", false, 0, 0, T::stSemicolon},
          {"set role all", false, 1, 1, T::stSemicolon},
          {"SET CONSTRAINTS ALL DEFERRED", false, 2, 2, T::stSemicolon},
          {"update t\nSET a = 1", false, 3, 4, T::stSemicolon},
          {"create sequence s\n  start with 1", false, 5, 6, T::stSemicolon},
          {"select a from t\nconnect by prior a = b\nstart with a = 1\norder by a\ndesc", false, 7, 11, T::stSemicolon},
          {"alter table t drop\ncolumn c", false, 12, 13, T::stSemicolon},
          {"grant execute\non p to u", false, 14, 15, T::stSemicolon},
          {"select * from t partition by\nlist (a)", false, 16, 17, T::stSemicolon},
          {"archive_x", false, 18, 18, T::stSemicolon},
          {"deleted", false, 19, 19, T::stSemicolon}}},
        {"a command line ends the open statement before it",
         "select 1 from dual\nprompt next\nselect 2 from dual\n  SET ECHO ON\ninsert into t values (1)\n@next.sql\n"
         "create table u (a int)\nWHENEVER SQLERROR CONTINUE\n",
         {{"select 1 from dual", false, 0, 0, T::stSqlPlusLine},
          {"prompt next", false, 1, 1, T::stEndOfLine, true},
          {"select 2 from dual", false, 2, 2, T::stSqlPlusLine},
          {"SET ECHO ON", false, 3, 3, T::stEndOfLine, true},
          {"insert into t values (1)", false, 4, 4, T::stSqlPlusLine},
          {"@next.sql", false, 5, 5, T::stEndOfLine, true},
          {"create table u (a int)", false, 6, 6, T::stSqlPlusLine},
          {"WHENEVER SQLERROR CONTINUE", false, 7, 7, T::stEndOfLine, true}}},
        {"inside parentheses, after a comma or an operator, and in a block a line goes on",
         "create table q (\n  id number,\n  prompt varchar2(100)\n);\nselect id,\nprompt from q;\n"
         "update t set a = 1,\nset b = 2;\nselect a\nfrom t where x =\nspool\n;\nselect ')' from t\nwhere a in (1,\n'('\n)\nrem x\n"
         "begin\n  prompt := 1;\n  spool(2);\nend;\n/",
         {{"create table q (\n  id number,\n  prompt varchar2(100)\n)", false, 0, 3, T::stSemicolon},
          {"select id,\nprompt from q", false, 4, 5, T::stSemicolon},
          {"update t set a = 1,\nset b = 2", false, 6, 7, T::stSemicolon},
          {"select a\nfrom t where x =\nspool", false, 8, 10, T::stSemicolon},
          {"select ')' from t\nwhere a in (1,\n'('\n)", false, 12, 15, T::stSqlPlusLine},
          {"rem x", false, 16, 16, T::stEndOfLine, true},
          {"begin\n  prompt := 1;\n  spool(2);\nend;", true, 17, 20, T::stSlashLine}}},
    };
    for (const ScriptCase& c : cases)
        CheckScript(c);
}

TEST(OraScriptParser, NamesTheSqlPlusCommandALineBeginsWith)
{
    const struct {
        const char* text;
        const char* command;
    } cases[] = {
        {"SET DEFINE OFF", "SET"},          {"rem a note", "REMARK"},     {"REMA", "REMARK"},
        {"pro Loading", "PROMPT"},          {"/* c */\n  rem x", "REMARK"}, {"-- c\nSTA other", "START"},
        {"@setup.sql", "@"},                {"@@child x", "@@"},          {"exec p;", "EXECUTE"},
        {"select 1 from dual", ""},         {"re x", ""},                 {"remarks_table", ""},
        {"", ""},                           {"-- only a comment", ""},    {"(prompt)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dac::TOraScriptParser::SqlPlusCommand(QString::fromUtf8(c.text)), QLatin1String(c.command))
            << c.text;
}

TEST(OraScriptParser, AnotherToolsLoadLinesAreClientLinesNamedByTheirTool)
{
    const QString script = QStringLiteral("CREATE TABLE channels (channel_id NUMBER)\n/\nLOAD channels sh_channels.csv\n"
                                          "load TABLE costs costs.csv;\nINSERT INTO channels VALUES (3);\nloader_step;\n");
    const dac::TScriptStatements st = dac::TOraScriptParser::Parse(script);
    ASSERT_EQ(st.size(), 5);
    EXPECT_FALSE(st[0].IsSqlPlus);
    EXPECT_TRUE(st[1].IsSqlPlus);
    EXPECT_EQ(st[1].Text, QStringLiteral("LOAD channels sh_channels.csv"));
    EXPECT_TRUE(st[2].IsSqlPlus);
    EXPECT_EQ(st[2].Text, QStringLiteral("load TABLE costs costs.csv;"));
    EXPECT_FALSE(st[3].IsSqlPlus);
    EXPECT_FALSE(st[4].IsSqlPlus);   // a word that only begins like the command
    const struct {
        const char* text;
        const char* tool;
    } tools[] = {{"LOAD channels x.csv", "SQLcl"}, {"SET ECHO OFF", "SQL*Plus"}, {"@x.sql", "SQL*Plus"}, {"select 1 from dual", ""},
                 {"loa x", ""}};
    for (const auto& c : tools) EXPECT_EQ(dac::TOraScriptParser::ClientTool(QString::fromUtf8(c.text)), QLatin1String(c.tool)) << c.text;
}

TEST(OraScriptParser, RecognisesBlockBeginnings)
{
    struct Case { const char* text; bool plsql; };
    const Case cases[] = {
        {"BEGIN null; END;", true},
        {"  /* c */ -- d\n Declare x int; begin null; end;", true},
        {"create function f return number is begin return 1; end;", true},
        {"create or replace editionable package body p is end;", true},
        {"create or replace type body t is end;", true},
        {"create and resolve noforce java class using bfile (d, 'x.class')", true},
        {"create library l as '/lib/x.so'", true},
        {"create or replace trigger t before insert on x begin null; end;", true},
        {"create or replace view v as select 1 from dual", false},
        {"create table t (a int)", false},
        {"create synonym s for t", false},
        {"begin_date := 1", false},
        {"with x as (select 1 from dual) select * from x", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TOraScriptParser::IsPLSQLBlock(QString::fromUtf8(c.text)), c.plsql) << c.text;
}

TEST(OraScriptParser, ReadsScriptFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("script.sql"));
    // A Windows-1252 file with CR LF line ends.
    rtl::SaveTextFile(file, QStringLiteral("insert into t values ('caf\u00e9');\r\nbegin\r\n  null;\r\nend;\r\n/\r\n"),
                      rtl::TTextEncoding::Windows1252);
    const TScriptStatements got = TOraScriptParser::ParseFile(file).Statements();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].Text, QStringLiteral("insert into t values ('caf\u00e9')"));
    EXPECT_EQ(got[1].Text, QStringLiteral("begin\r\n  null;\r\nend;"));
    EXPECT_TRUE(got[1].IsPLSQL);
    EXPECT_EQ(got[1].StartLine, 1);

    EXPECT_THROW(TOraScriptParser::ParseFile(dir.filePath(QStringLiteral("missing.sql"))), rtl::EFOpenError);
}

TEST(OraScriptParser, StatementTextsOutliveAndStayApartFromTheirScript)
{
    TScriptStatements got;
    {
        QString script = QStringLiteral("select 'a b' from dual;\n  update t set n = 1  ;\nbegin null; end;\n/\n");
        got = TOraScriptParser::Parse(script);
        script.replace(u'1', u'9');   // the script changes after the split: the texts do not
        script.clear();
    }
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[1].Text, QStringLiteral("update t set n = 1"));
    // Changing one statement's text changes no other.
    got[0].Text += QStringLiteral(" -- more");
    got[1].Text[0] = u'U';
    got[2].Text.append(u'!');
    EXPECT_EQ(got[0].Text, QStringLiteral("select 'a b' from dual -- more"));
    EXPECT_EQ(got[1].Text, QStringLiteral("Update t set n = 1"));
    EXPECT_EQ(got[2].Text, QStringLiteral("begin null; end;!"));
    EXPECT_EQ(got[1].Text.toUtf8(), QByteArray("Update t set n = 1"));

    // The last statement alone, after the others are gone, can still grow in place.
    QString last = got[2].Text;
    got.clear();
    last.append(QStringLiteral(" and more"));
    EXPECT_EQ(last, QStringLiteral("begin null; end;! and more"));
}

TEST(OraScriptParser, ScriptFilesOfEveryEncodingReadTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("insert into t values ('x');\n");
    const QString accented = QStringLiteral("insert into t values ('caf\u00e9 \u20ac');\n");
    struct TCase { QString Text; rtl::TTextEncoding Encoding; };
    const TCase cases[] = {
        {text, rtl::TTextEncoding::Utf8},   // plain ASCII
        {accented, rtl::TTextEncoding::Utf8},
        {accented, rtl::TTextEncoding::Utf8Bom},
        {accented, rtl::TTextEncoding::Utf16LE},
        {accented, rtl::TTextEncoding::Windows1252},
    };
    for (const TCase& c : cases) {
        const QString file = dir.filePath(QStringLiteral("s.sql"));
        rtl::SaveTextFile(file, c.Text, c.Encoding);
        rtl::TTextEncoding detected{};
        EXPECT_EQ(rtl::LoadTextFile(file, &detected), c.Text) << int(c.Encoding);
        EXPECT_EQ(detected, c.Encoding);
        ASSERT_EQ(TOraScriptParser::ParseFile(file).size(), 1);
    }
}

TEST(OraScriptParser, ScriptFilesSplitWhereTheirBytesLieAsTheirText)
{
    // Characters of two, three and four bytes where the scan decides: spaces
    // beyond ASCII around statements, letters before a q-quote, q-quote
    // delimiters, command words; then the files that are read as a text.
    const char* const cases[] = {
        "insert into t values ('caf\xc3\xa9');\r\nselect '\xf0\x9f\x98\x80' x\xc3\xa9 from dual;\r\n"
        "begin\r\n  null; -- \xe2\x82\xac\r\nend;\r\n/\r\n",
        "select 1 from dual\xc2\xa0;\xe3\x80\x80select 2 from dual\xe2\x80\xa8;\n\xc2\xa0/\xc2\xa0\nselect 3\xc2\xa0",
        "select q'\xe2\x82\xac;\xe2\x82\xac' from dual; select nq'\xc3\xa9;x\xc3\xa9' from dual; select 3 from dual;\n"
        "select \xc3\xa9q'a;' from dual; select \xf0\x9f\x98\x80q';' from dual;\nselect q'\xf0\x9f\x98\x80;x\xf0\x9f\x98\x80' z;",
        "pr\xc3\xb6mpt x;\nselect 1 from dual\nprompt \xc3\xa9;\nselect 2 from dual; set\xc2\xa0" "echo on\n",
        "select 1 from dual;\xf0\x9f\x98\x80;\xe2\x82\xac;\xc3\xa9\xf0\x9f\x98\x80;x;",   // statements of a character
        "\xef\xbb\xbf\xef\xbb\xbfselect 1 from dual;\n",
        "select '\xff' from dual;\r\nselect 2 from dual;",   // a stray byte: read as a text
        "insert into t values ('caf\xe9');\r\n",              // Windows-1252
        "",
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("s.sql"));
    QList<QByteArray> files(std::begin(cases), std::end(cases));
    files.append(rtl::EncodeText(QStringLiteral("select '\u20ac' from dual;\r\nselect 2 from dual;"), rtl::TTextEncoding::Utf16LE));
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        ExpectFileSplitsAsItsText(bytes);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ExpectSameStatements(TOraScriptParser::ParseFile(file).Statements(), TOraScriptParser::Parse(rtl::LoadTextFile(file)));
    }
}

TEST(OraScriptParser, BigScriptFilesSplitAsTheirTextAndOutliveTheirFile)
{
    // Big enough to be mapped and checked in parts; runs of characters of
    // several bytes, so that parts begin inside one.
    const QByteArray piece = "insert into t values ('caf\xc3\xa9', q'[;]');\r\n"
                             "-- " + QByteArray("\xe4\xb8\xad\xf0\x9f\x98\x80").repeated(300) + "\r\n"
                             "begin\n  null;\nend;\n/\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("big.sql"));
    for (const QByteArray& tail : {QByteArray("select 1 from dual"), QByteArray("select '\xff' from dual")}) {
        SCOPED_TRACE(tail.toStdString());
        {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(piece.repeated(9 * (1 << 20) / piece.size()) + tail);
        }
        const QString text = rtl::LoadTextFile(name);
        const TScriptStatements expected = TOraScriptParser::Parse(text);
        std::optional<TScriptFile> file = TOraScriptParser::ParseFile(name);
        EXPECT_EQ(file->ScriptText(), text);
        ExpectSameStatements(file->Statements(), expected);

        // A copy keeps the statements' bytes when the file and the first reader are gone.
        const TScriptFile kept = *file;
        file.reset();
        ASSERT_TRUE(QFile::remove(name));
        const qsizetype last = kept.size() - 1;
        EXPECT_EQ(kept.Text(last), expected[last].Text);
        EXPECT_EQ(kept.Text(last / 2), expected[last / 2].Text);
    }
    // A statement's text is its own: it outlives every copy of its file.
    QString text;
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(piece.repeated(9 * (1 << 20) / piece.size()));
    }
    text = TOraScriptParser::ParseFile(name).Text(0);
    EXPECT_EQ(text, QStringLiteral("insert into t values ('caf\u00e9', q'[;]')"));
}

// Another program cuts a mapped script short (an editor saving it in place) while
// the runner still reads statements from it: the statements before the cut read
// as they were, a statement past it raises an error naming the file, and nothing
// ends the program.
TEST(OraScriptParser, AMappedScriptCutShortByAnotherProgramIsRefusedNotACrash)
{
    const QByteArray piece = "insert into t values ('caf\xc3\xa9', 1);\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("cut.sql"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(piece.repeated(9 * (1 << 20) / piece.size()));
    }
    const TScriptFile file = TOraScriptParser::ParseFile(name);
    ASSERT_GT(file.size(), 200000);
    const QString first = file.Text(0);
    ASSERT_TRUE(QFile::resize(name, 1 << 20));
    EXPECT_EQ(file.Text(0), first);
    try {
        (void)file.Text(file.size() - 1);
        ADD_FAILURE() << "a statement past the cut was read";
    } catch (const rtl::EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
    }
    EXPECT_THROW((void)file.ScriptText(), rtl::EFOpenError);

    // The mapped bytes past the cut read as zeros, and say so.
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(piece.repeated(9 * (1 << 20) / piece.size()));
    }
    const rtl::TFileBytes bytes(name);
    ASSERT_TRUE(bytes.Mapped());
    EXPECT_FALSE(bytes.CutShort());
    ASSERT_TRUE(QFile::resize(name, 1 << 20));
    EXPECT_EQ(bytes.Bytes()[0], 'i');
    EXPECT_EQ(bytes.Bytes().back(), '\0');
    EXPECT_TRUE(bytes.CutShort());
}

TEST(OraScriptParser, BigScriptsSplitAsTheirPieces)
{
    // Every line end, quotes and comments over lines, characters of 0x8000 and
    // above whose low bits look like line breaks, a block and a skip word.
    const QString mixed = QString::fromUtf8("insert into t values (1, 'a;b\n;');\r\n"
                                            "select '\xe8\x80\x8a\xe8\x80\x8d', n'\xe4\xb8\xad' from dual; -- x\xe4\xb8\xad\n"
                                            "/* multi\r\nline */ update t set a = 2\n/\n"
                                            "update t set a = 3 /* to\rthe end */;\n"
                                            "begin\r  null;\rend;\r/\r"
                                            "prompt hello;\n"
                                            "SET DEFINE OFF\nselect 5 from dual\n  rem open statement ended\n"
                                            "create or replace trigger tr before insert on t\nbegin\n  :new.a := 1;\nend;\n/\n");
    const QString tiny = QStringLiteral("a;\n");
    const QString block = QStringLiteral("declare\n  v varchar2(100) := q'[;\n/]';\nbegin\n%1  null;\nend;\n/\n")
                              .arg(QStringLiteral("  v := v || ';';\n").repeated(20));
    QStringList manyMixed, tinyFirst, bigFirst;
    for (int i = 0; i < 3000; ++i)
        manyMixed << mixed;
    for (int i = 0; i < 5000; ++i)
        tinyFirst << tiny;
    for (int i = 0; i < 200; ++i)
        tinyFirst << mixed;
    for (int i = 0; i < 4200; ++i)
        bigFirst << block;
    for (int i = 0; i < 30000; ++i)
        bigFirst << tiny;
    ExpectSplitsAsItsPieces("many mixed statements", manyMixed);
    ExpectSplitsAsItsPieces("tiny statements first, then longer ones", tinyFirst);
    ExpectSplitsAsItsPieces("long blocks first, then tiny statements", bigFirst);
}

TEST(OraScriptParser, SplitsTheSampleSchemaScriptAsListed)
{
    // The listing was written by the splitter that scanned character by
    // character: every faster scan must give the same statements.
    QFile listed(QStringLiteral(KESTRIN_DAC_TEST_DIR "/SampleSchemaScript.split"));
    ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
    const QByteArray expected = listed.readAll();
    const QString script = sampleschema::Script();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("schema.sql"));
    rtl::SaveTextFile(file, script, rtl::TTextEncoding::Utf8);
    for (const auto& [how, statements] : {std::pair{"text", TOraScriptParser::Parse(script)}, {"file", TOraScriptParser::ParseFile(file).Statements()}}) {
        SCOPED_TRACE(how);
        const QByteArray got = Listing(statements);
        if (got != expected) {
            QFile out(QDir::temp().filePath(QStringLiteral("SampleSchemaScript.split")));
            if (out.open(QIODevice::WriteOnly)) out.write(got);
            ADD_FAILURE() << "the split differs from the listing; it is written to " << out.fileName().toStdString();
        }
        for (const TScriptStatement& st : statements)
            ASSERT_EQ(st.Text, script.mid(st.StartPos, st.EndPos - st.StartPos)) << st.StartPos;
    }
}
