// What the command window prints after statements (rows, feedback, messages, timing, DBMS_OUTPUT)
// and what it spools, on a real console over the stand-in; script files started by START, @, @@.

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CmdEngineFixture.h"
#include "core/UDM.h"
#include <QRegularExpression>

using cmdtest::TCmdEngineFixture;

namespace {

QString ReadFile(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

void WriteFile(const QString& name, const QString& text)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

class CmdEngineOutput : public TCmdEngineFixture {
protected:
    void SetUp() override
    {
        TCmdEngineFixture::SetUp();
        if (HasFatalFailure()) return;
        DM->OraSessionMain->ExecSQL(QStringLiteral(
            "create table w (description varchar2(5), n number(3), c clob)"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into w values ('abc', 7, 'long text')"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into w values (null, null, 'x')"));
        DM->OraSessionMain->Commit();
    }
};

TEST_F(CmdEngineOutput, RowsInFixedWidthColumns)
{
    const QStringList lines = Run(QStringLiteral("select description, n from w order by n;"));
    EXPECT_EQ(lines, (QStringList{
                         "SQL> select description, n from w order by n",
                         "",
                         "DESCRIPTION N           ",
                         "----------- ----------- ",
                         "abc         7           ",
                         "                        ",
                         "",
                         "2 rows selected",
                         "",
                         "SQL> ",
                     }))
        << lines.join(u'|').toStdString();
}

struct TRowsCase {
    const char* Script;
    QStringList Lines;   // what the run adds after its last echo line
};

TEST_F(CmdEngineOutput, RowsTable)
{
    const TRowsCase cases[] = {
        // A LOB column is as wide as its first row's value; NULL shows the SET NULL text.
        {"set null (null)\nselect c, n from w order by n;",
         {"", "C         N           ", "--------- ----------- ", "long text 7           ", "x         (null)      ", "",
          "2 rows selected", "", "SQL> "}},
        {"set heading off\nselect description from w where n = 7;", {"", "abc         ", "", "SQL> "}},
        {"set underline off\nselect description from w where n = 7;", {"", "DESCRIPTION ", "abc         ", "", "SQL> "}},
        {"set feedback 1\nselect description from w where n = 7;",
         {"", "DESCRIPTION ", "----------- ", "abc         ", "", "1 row selected", "", "SQL> "}},
        {"set feedback off\nselect description from w;",
         {"", "DESCRIPTION ", "----------- ", "abc         ", "            ", "", "SQL> "}},
        {"select description from w where 1 = 0;",
         {"", "DESCRIPTION ", "----------- ", "", "no rows selected", "", "SQL> "}},
        {"set colsep '|'\nselect description, n from w where n = 7;",
         {"", "DESCRIPTION|N          |", "-----------|-----------|", "abc        |7          |", "", "SQL> "}},
        {"insert into w select description, n + 1, c from w;\ninsert into w (n) values (1);",
         {"", "1 row inserted", "", "SQL> "}},
        {"update w set n = n;", {"", "5 rows updated", "", "SQL> "}},
        {"create table w2 (x number);", {"", "Table created", "", "SQL> "}},
    };
    for (const TRowsCase& c : cases) {
        const QStringList lines = Run(QString::fromLatin1(c.Script));
        const qsizetype echo = lines.lastIndexOf(QRegularExpression(QStringLiteral("^SQL> .+")));
        EXPECT_EQ(lines.mid(echo + 1), c.Lines) << c.Script << "\n" << lines.join(u'|').toStdString();
        Run(QStringLiteral("set null ''\nset heading on\nset underline on\nset feedback 2\nset colsep ' '"));
        Engine->FNullStr.clear();
    }
}

TEST_F(CmdEngineOutput, AnInsertOfThreeRowsAndTiming)
{
    QStringList lines = Run(QStringLiteral("insert into w select description, n + 10, c from w union all select 'z', 1, null from dual;"));
    EXPECT_EQ(lines.mid(1), (QStringList{"", "3 rows inserted", "", "SQL> "})) << lines.join(u'|').toStdString();
    lines = Run(QStringLiteral("set timing on\nselect n from w where n = 7;\nprompt done"));
    const qsizetype elapsed = lines.indexOf(QRegularExpression(QStringLiteral("^Elapsed: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d$")));
    ASSERT_GE(elapsed, 0) << lines.join(u'|').toStdString();
    EXPECT_LT(lines.indexOf(QStringLiteral("7           ")), elapsed);
    EXPECT_LT(elapsed, lines.indexOf(QStringLiteral(" done")));
}

TEST_F(CmdEngineOutput, ServerOutputLinesFollowTheStatementAndAreSpooled)
{
    QTemporaryDir dir;
    const QString spool = dir.filePath(QStringLiteral("out.lst"));
    Run(QStringLiteral("set serveroutput on\nspool ") + spool
        + QStringLiteral("\nbegin dbms_output.put_line('hello'); dbms_output.put_line('wörld'); end;\n/\nspool off"));
    const QStringList lines = Lines();
    const qsizetype hello = lines.indexOf(QStringLiteral("hello"));
    ASSERT_GE(hello, 0) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.value(hello + 1), QStringLiteral("wörld"));
    EXPECT_TRUE(ReadFile(spool).contains(QStringLiteral("hello\nwörld\n"))) << ReadFile(spool).toStdString();
}

TEST_F(CmdEngineOutput, SpoolNames)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto back = qScopeGuard([&] { QDir::setCurrent(old); });
    Run(QStringLiteral("spool out"));
    EXPECT_EQ(Engine->SpoolFileName, QStringLiteral("out.lst"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.lst"))));
    Run(QStringLiteral("spool sub/deeper/"));
    EXPECT_EQ(Engine->SpoolFileName, QStringLiteral("sub/deeper/spool.lst"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sub/deeper/spool.lst"))));
    Run(QStringLiteral("spool report.txt"));
    EXPECT_EQ(Engine->SpoolFileName, QStringLiteral("report.txt"));
    Run(QStringLiteral("spool off"));
    EXPECT_TRUE(Engine->SpoolFileName.isEmpty());
}

TEST_F(CmdEngineOutput, SpoolWritesEveryLineAsItIsWrittenButNotPrompts)
{
    QTemporaryDir dir;
    const QString spool = dir.filePath(QStringLiteral("a/b/out.lst"));
    WriteFile(spool, QStringLiteral("old content that goes\n"));
    QStringList lines = Run(QStringLiteral("spool ") + spool + QStringLiteral("\nprompt Grüße 日本\nselect description from w where n = 7;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Started spooling to ") + spool)) << lines.join(u'|').toStdString();
    // Nothing waits for SPOOL OFF.
    EXPECT_EQ(ReadFile(spool), QStringLiteral("SQL> prompt Grüße 日本\n Grüße 日本\nSQL> select description from w where n = 7\n\n"
                                              "DESCRIPTION \n----------- \nabc         \n\n"));
    lines = Run(QStringLiteral("show spool\nselect * from nosuch;\nspool off\nprompt not spooled"));
    EXPECT_TRUE(lines.contains(QStringLiteral("spool ON")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Stopped spooling to ") + spool));
    const QString text = ReadFile(spool);
    EXPECT_TRUE(text.endsWith(QStringLiteral("SQL> show spool\nspool ON\nSQL> select * from nosuch;\n"
                                             "ORA-00942: table or view does not exist\nSQL> spool off\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("not spooled")));
    EXPECT_FALSE(text.contains(QStringLiteral("Started spooling")));
    EXPECT_EQ(Run(QStringLiteral("show spool")).value(1), QStringLiteral("spool OFF"));
}

TEST_F(CmdEngineOutput, SpoolToAFolderThatCannotBeMadeIsRedAndOff)
{
    QTemporaryDir dir;
    // A file where a folder of the name should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    WriteFile(blocker, QStringLiteral("x"));
    Run(QStringLiteral("spool ") + blocker + QStringLiteral("/x/out.lst\nprompt after"));
    EXPECT_TRUE(Engine->SpoolFileName.isEmpty());
    ASSERT_EQ(RedTexts().size(), 1);
    EXPECT_TRUE(RedTexts()[0].contains(blocker)) << RedTexts()[0].toStdString();
    EXPECT_EQ(ReadFile(blocker), QStringLiteral("x"));
}

TEST_F(CmdEngineOutput, ALongLineAndANulAreTextLikeAnyOther)
{
    QTemporaryDir dir;
    const QString spool = dir.filePath(QStringLiteral("big.lst"));
    const QString big(1 << 20, u'x');
    QString withNul = QStringLiteral("a");
    withNul += QChar(0);
    withNul += QStringLiteral("b");
    Engine->SpoolStart(spool);
    Engine->ToSpool(big);
    Engine->ToSpool(withNul);
    Engine->SpoolStop();
    EXPECT_TRUE(Lines().contains(big));
    EXPECT_EQ(ReadFile(spool), big + u'\n' + withNul + u'\n');
}

TEST_F(CmdEngineOutput, ScriptFilesStartWithSuffixAndNestInTheirFolder)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("main.sql")), QStringLiteral("prompt in main\n@@sub/inner\nprompt main again\n"));
    WriteFile(dir.filePath(QStringLiteral("sub/inner.sql")), QStringLiteral("prompt in inner\nselect description from w where n = 7;\n"));
    WriteFile(dir.filePath(QStringLiteral("x.txt")), QStringLiteral("prompt x as txt\n"));
    // @@ is resolved against the folder of the last script started.
    Engine->CurrentSobakaFolder = dir.path();
    QStringList lines = Run(QStringLiteral("@@main"), true);
    lines += Run(QStringLiteral("prompt back"), true);
    EXPECT_TRUE(RedTexts().isEmpty()) << RedTexts().join(u'|').toStdString();
    const qsizetype main = lines.indexOf(QStringLiteral(" in main"));
    const qsizetype inner = lines.indexOf(QStringLiteral(" in inner"));
    const qsizetype again = lines.indexOf(QStringLiteral(" main again"));
    EXPECT_TRUE(main >= 0 && main < inner && inner < again) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("abc         ")));
    EXPECT_LT(again, lines.indexOf(QStringLiteral(" back")));
    EXPECT_EQ(Engine->CurrentSobakaFolder, QDir(dir.filePath(QStringLiteral("sub"))).absolutePath());
    EXPECT_FALSE(Engine->FCmdExecFromFile);
    // Statements of a file started by a typed command are echoed only with ECHO on.
    EXPECT_FALSE(lines.contains(QStringLiteral("SQL> prompt in inner")));
    Run(QStringLiteral("set suffix txt"), true);
    lines = Run(QStringLiteral("start ") + dir.filePath(QStringLiteral("x")), true);
    EXPECT_EQ(lines.filter(QStringLiteral("x as txt")).size(), 1) << lines.join(u'|').toStdString();
    Run(QStringLiteral("set echo on"), true);
    lines = Run(QStringLiteral("@") + dir.filePath(QStringLiteral("x.txt")), true);
    EXPECT_EQ(lines.filter(QStringLiteral("x as txt")).size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("SQL> prompt x as txt")));
}

TEST_F(CmdEngineOutput, TermoutOffHidesAFilesOutputButSpoolsIt)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("quiet.sql")), QStringLiteral("prompt hidden\n"));
    const QString spool = dir.filePath(QStringLiteral("q.lst"));
    const QStringList lines = Run(QStringLiteral("spool ") + spool + QStringLiteral("\nset termout off\n@") +
                                  dir.filePath(QStringLiteral("quiet.sql")) + QStringLiteral("\nprompt shown\nspool off"));
    EXPECT_FALSE(lines.contains(QStringLiteral(" hidden"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" shown")));
    EXPECT_TRUE(ReadFile(spool).contains(QStringLiteral(" hidden\n")));
}

TEST_F(CmdEngineOutput, AFileThatStartsItselfStopsAtTwentyLevels)
{
    QTemporaryDir dir;
    const QString self = dir.filePath(QStringLiteral("self.sql"));
    WriteFile(self, QStringLiteral("prompt level\n@@self\n"));
    Engine->CurrentSobakaFolder = dir.path();
    const QStringList lines = Run(QStringLiteral("@@self\nprompt after"));
    EXPECT_EQ(lines.count(QStringLiteral(" level")), 20);
    ASSERT_EQ(RedTexts().size(), 1);
    EXPECT_TRUE(RedTexts()[0].contains(self)) << RedTexts()[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" after")));
}

TEST_F(CmdEngineOutput, GetReadsAFileIntoTheBuffer)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("q.sql")), QStringLiteral("select n\nfrom w where n = 7\n"));
    const QStringList lines = Run(QStringLiteral("get ") + dir.filePath(QStringLiteral("q")));
    EXPECT_EQ(Engine->FSQLBuffer, QStringLiteral("select n\r\nfrom w where n = 7\r\n"));
    EXPECT_EQ(lines.mid(1, 2), (QStringList{"select n", "from w where n = 7"})) << lines.join(u'|').toStdString();
    EXPECT_TRUE(Run(QStringLiteral("run")).contains(QStringLiteral("7           ")));
}

} // namespace
