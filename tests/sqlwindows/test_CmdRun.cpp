// A command-window run on its worker: how a text is cut into the items it runs, Break of a held
// statement (also inside a script file), the order and batching of what the run writes, and
// passwords kept out of echoes and spool files.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "CmdEngineFixture.h"
#include "core/UDM.h"
#include "platform/dac/standin/StandinServer.h"
#include "sqlwindows/UCmdUtil.h"

using cmdtest::TCmdEngineFixture;

namespace {

class CmdRun : public TCmdEngineFixture {
protected:
    // The stand-in's number of the window's session.
    int WindowSession() const
    {
        W->OraSession1->ExecSQL(QStringLiteral("begin null; end;"));
        return Server->Log().last().SessionId;
    }
    // The statements that session executed since the log was cleared.
    QStringList Sent(int session) const
    {
        QStringList sent;
        for (const auto& e : Server->Log())
            if (e.Kind == QStringLiteral("execute") && e.SessionId == session) sent << e.Text;
        return sent;
    }
    static void WriteFile(const QString& name, const QString& text)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    static QString ReadFile(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

struct TItemsCase {
    const char* Script;
    QStringList Items;   // what the run took as its commands and statements, in order
    QStringList Sent;    // what reached the server
};

TEST_F(CmdRun, TheTextIsCutIntoItemsAsATable)
{
    const TItemsCase cases[] = {
        // A query, a command without terminator, a query: the last keeps no final ";".
        {"select id from t;\nset timing on\nselect name from t;",
         {"select id from t;", "set timing on", "select name from t"}, {"select id from t", "select name from t"}},
        // A SET line is a command: it ends the UPDATE there, and the WHERE line is a statement.
        {"update t\nset name = 'x'\nwhere id = 1;",
         {"update t\nset name = 'x'", "where id = 1"}, {"update t\nset name = 'x'", "where id = 1"}},
        // CONNECT TO of a database link and START WITH of a hierarchy are no commands.
        {"create database link l\nconnect to scott identified by tiger\nusing 'x';",
         {"create database link l\nconnect to scott identified by tiger\nusing 'x'"},
         {"create database link l\nconnect to scott identified by tiger\nusing 'x'"}},
        {"select id from t\nstart with id = 1\nconnect by prior id = id + 100;",
         {"select id from t\nstart with id = 1\nconnect by prior id = id + 100"},
         {"select id from t\nstart with id = 1\nconnect by prior id = id + 100"}},
        // An unclosed "/*": only its "/" is a comment, the rest stays in the statement.
        {"select id from t;\n/* open\nselect 1 from dual;",
         {"select id from t;", "* open\nselect 1 from dual;"}, {"select id from t", "* open\nselect 1 from dual"}},
        // A statement of comments only sends nothing.
        {"-- only a note\n/* and another */", {}, {}},
        // Each statement keeps its own terminator: the block its "/" line.
        {"begin\n  null;\nend;\n/\nselect id from t;", {"begin\n  null;\nend;\n/", "select id from t"},
         {"begin\n  null;\nend;", "select id from t"}},
    };
    const int session = WindowSession();
    for (const TItemsCase& c : cases) {
        Engine->CommandsBufferList.clear();
        Server->ClearLog();
        Run(QString::fromLatin1(c.Script));
        QStringList items;
        for (const QString& entry : Engine->CommandsBufferList)
            items << QString(entry).replace(UCmdUtil::c_Kestrin_NewLine_CmdWnd, QStringLiteral("\n"));
        EXPECT_EQ(items, c.Items) << c.Script;
        EXPECT_EQ(Sent(session), c.Sent) << c.Script;
    }
}

TEST_F(CmdRun, CommentsAreEchoedAndAFailingStatementIsRedWhileTheRunGoesOn)
{
    const QStringList lines = Run(QStringLiteral("-- a note\nselect * from nosuch;\nprompt after"));
    EXPECT_TRUE(lines.contains(QStringLiteral("SQL> -- a note"))) << lines.join(u'|').toStdString();
    ASSERT_EQ(RedTexts().size(), 1);
    EXPECT_TRUE(RedTexts()[0].startsWith(QLatin1String("ORA-00942"))) << RedTexts()[0].toStdString();
    EXPECT_EQ(Engine->ShowLastErr, 942);
    EXPECT_TRUE(lines.contains(QStringLiteral(" after")));
    EXPECT_EQ(lines.last(), QStringLiteral("SQL> "));
}

TEST_F(CmdRun, BreakOfAHeldQueryWritesTheCancelErrorRedAndTheMessageOnce)
{
    auto latch = Server->BlockNextCall(QStringLiteral("^select name from t"));
    const int from = Console->lines() - 1;
    Engine->RumCmdMain(QStringLiteral("select name from t;\nprompt after"), false);
    // The run hands its echo over first: the wait handles events.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return latch->IsBlocked(); }));
    // The run is under way and the window's thread is free.
    EXPECT_TRUE(Engine->bScriptExecuting);
    EXPECT_TRUE(W->FCanBreak);
    EXPECT_FALSE(W->FCanExecute);
    // The statement's echo, with its terminator, shows while it is held.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return LinesFrom(from).contains(QStringLiteral("SQL> select name from t;")); }))
        << LinesFrom(from).join(u'|').toStdString();
    EXPECT_TRUE(latch->IsBlocked());
    Engine->BreakExec();
    EXPECT_FALSE(Engine->bScriptExecuting);
    EXPECT_TRUE(latch->WasBroken());
    const QStringList lines = LinesFrom(from);
    ASSERT_EQ(RedTexts().size(), 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(RedTexts()[0].startsWith(QLatin1String("ORA-01013"))) << RedTexts()[0].toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("Execution was cancelled by user")), 1) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral(" after")));
    EXPECT_EQ(lines.last(), QStringLiteral("SQL> "));
    EXPECT_TRUE(W->FCanExecute);
    EXPECT_FALSE(W->FCanBreak);
    // The next run is no longer broken.
    EXPECT_TRUE(Run(QStringLiteral("prompt next")).contains(QStringLiteral(" next")));
}

TEST_F(CmdRun, BreakInsideAScriptFileEndsTheWholeRun)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("inner.sql"));
    WriteFile(file, QStringLiteral("prompt in file\nselect name from t;\nprompt file after\n"));
    auto latch = Server->BlockNextCall(QStringLiteral("^select name from t"));
    const int from = Console->lines() - 1;
    Engine->RumCmdMain(QStringLiteral("@") + file + QStringLiteral("\nprompt outer after"), false);
    // The run hands its echo over first: the wait handles events.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return latch->IsBlocked(); }));
    EXPECT_TRUE(Engine->FCmdExecFromFile);
    Engine->BreakExec();
    const QStringList lines = LinesFrom(from);
    EXPECT_TRUE(lines.contains(QStringLiteral(" in file"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral(" file after"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral(" outer after"))) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("Execution was cancelled by user")), 1) << lines.join(u'|').toStdString();
    EXPECT_FALSE(Engine->FCmdExecFromFile);
    EXPECT_FALSE(Engine->bScriptExecuting);
}

TEST_F(CmdRun, ABreakWithoutARunLeavesTheNextRunAlone)
{
    Engine->BreakExec();
    const QStringList lines = Run(QStringLiteral("prompt one\nprompt two"));
    EXPECT_TRUE(lines.contains(QStringLiteral(" two"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Execution was cancelled by user")));
}

TEST_F(CmdRun, ManyRowsArriveWholeAndInOrder)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table many (n number)"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("begin for i in 1 .. 1000 loop insert into many values (i); end loop; end;"));
    DM->OraSessionMain->Commit();
    const QStringList lines = Run(QStringLiteral("select n from many order by n;"));
    const qsizetype underline = lines.indexOf(QRegularExpression(QStringLiteral("^-+ $")));
    ASSERT_GE(underline, 0) << lines.mid(0, 10).join(u'|').toStdString();
    for (int n = 1; n <= 1000; ++n)
        ASSERT_EQ(lines.value(underline + n).trimmed(), QString::number(n)) << n;
    EXPECT_EQ(lines.value(underline + 1001), QString());
    EXPECT_EQ(lines.value(underline + 1002), QStringLiteral("1000 rows selected"));
}

TEST_F(CmdRun, AConnectPasswordIsNeverEchoedNorSpooled)
{
    QTemporaryDir dir;
    const QString spool = dir.filePath(QStringLiteral("c.lst"));
    const QString server = W->OraSession1->Server();
    const QStringList lines =
        Run(QStringLiteral("spool ") + spool + QStringLiteral("\nconnect scott/tiger@") + server + QStringLiteral("\nspool off"));
    EXPECT_TRUE(W->OraSession1->Connected());
    EXPECT_TRUE(lines.contains(QStringLiteral("SQL> connect scott/***@") + server)) << lines.join(u'|').toStdString();
    EXPECT_FALSE(Console->Text().contains(QLatin1String("tiger")));
    const QString spooled = ReadFile(spool);
    EXPECT_TRUE(spooled.contains(QStringLiteral("connect scott/***@") + server)) << spooled.toStdString();
    EXPECT_FALSE(spooled.contains(QLatin1String("tiger")));
}

TEST_F(CmdRun, HidePasswordTable)
{
    const struct {
        const char* Text;
        const char* Shown;
    } cases[] = {
        {"connect scott/tiger@orcl", "connect scott/***@orcl"},
        {"CONN scott/tiger", "CONN scott/***"},
        {"con a/b @ db", "con a/*** @ db"},
        {"connect scott", "connect scott"},
        {"select 'a/b' from dual", "select 'a/b' from dual"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UCmdUtil::HidePassword(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Shown)) << c.Text;
}

} // namespace
