// The command window's interpreter: its starting state, the dispatch of commands, the history
// and the run of a text on a real console over the stand-in.

#include <QDir>
#include <QDialog>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CmdEngineFixture.h"
#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "sqlwindows/UCmdUtil.h"

using cmdtest::TCmdEngineFixture;

namespace {

class CmdEngine : public TCmdEngineFixture {};

TEST_F(CmdEngine, StartsWithTheConnectionLinesAndAPrompt)
{
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("Connected to Oracle Database 19c"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Connected as scott@") + W->OraSession1->Server());
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("SQL> "));
    EXPECT_EQ(Console->CaretCharPos(), Console->CharCount());
    EXPECT_EQ(Engine->FArraySize, 25);
    EXPECT_EQ(Engine->FAutoCommit, -1);
    EXPECT_EQ(Engine->FColsep, QStringLiteral(" "));
    EXPECT_EQ(Engine->FFeedBack, 2);
    EXPECT_EQ(Engine->FSuffix, QStringLiteral("sql"));
    EXPECT_EQ(Engine->FServerOutputSize, 1000000);
    EXPECT_TRUE(Engine->FHeading);
    EXPECT_TRUE(Engine->FTermOut);
    EXPECT_EQ(Engine->CommandsBufferCurrentIndex, -1);
    EXPECT_EQ(Engine->CurrentSobakaFolder, QCoreApplication::applicationDirPath());
    // The output query's own commit is off: AUTOCOMMIT decides.
    EXPECT_FALSE(Output->AutoCommit());
}

enum TOutcome { Handled, Rewritten, NotHandled };

struct TDispatchCase {
    const char* Cmd;
    TOutcome Outcome;
    const char* Text;   // the rewritten command, or the line written (red when Red)
    bool Red;
};

TEST_F(CmdEngine, DispatchTable)
{
    const TDispatchCase cases[] = {
        {"exec p(1)", Rewritten, "begin p(1); end;\n/", false},
        {"EXECUTE p(1);", Rewritten, "begin p(1); end;\n/", false},
        {"exec", Handled, "Usage: EXEC[UTE] statement", true},
        {"run", Handled, "Nothing in SQL buffer to run.", true},
        {"r", Handled, "Nothing in SQL buffer to run.", true},
        {"clear columns", NotHandled, "clear columns", false},
        {"clear sql", Handled, "sql cleared", false},
        {"define x = 1", Handled, "Command \"define\" ignored.", true},
        {"COLUMN a FORMAT a10", Handled, "Command \"column\" ignored.", true},
        {"view", Handled, "Unsupported parametr view <empty>", true},
        {"query", Handled, "Unsupported parametr query <empty>", true},
        {"prompt Hello  World", Handled, " Hello  World", false},
        {"rem a note", Handled, "", false},
        {"select 1 from dual", NotHandled, "select 1 from dual", false},
        {"set transaction read only", NotHandled, "set transaction read only", false},
        {"show sga", Rewritten, "SELECT * FROM v$sga;", false},
        {"show recyclebin", Rewritten, "SELECT * FROM SYS.USER_RECYCLEBIN;", false},
        {"start nosuch_file_here", Handled, "unable to open file \"nosuch_file_here.sql\"", true},
        {"@nosuch_file_here.txt", Handled, "unable to open file \"nosuch_file_here.txt\"", true},
        {"get", Handled, "Illegal, or missing, entity name", true},
        {"get nosuch_file_here", Handled, "Unable to open \"nosuch_file_here.sql\"", true},
        {"spool", Handled, "Usage: SPOOL { file_name[.ext] | OFF }", true},
        {"spool off", Handled, "", false},
    };
    for (const TDispatchCase& c : cases) {
        Engine->FSQLBuffer.clear();
        Console->ClearUserRanges(QStringLiteral("StyleRedLine"));
        QString cmd = QString::fromLatin1(c.Cmd);
        bool handled = false;
        const QStringList added = Command(cmd, handled);
        const QString text = QString::fromLatin1(c.Text);
        EXPECT_EQ(handled, c.Outcome == Handled) << c.Cmd;
        if (c.Outcome == Handled) {
            if (text.isEmpty())
                EXPECT_TRUE(added.isEmpty()) << c.Cmd << ": " << added.join(u'|').toStdString();
            else
                EXPECT_EQ(added.value(0), text) << c.Cmd;
            EXPECT_EQ(RedTexts(), c.Red ? QStringList{text} : QStringList()) << c.Cmd;
        } else {
            EXPECT_EQ(cmd, text) << c.Cmd;
            EXPECT_TRUE(added.isEmpty()) << c.Cmd;
        }
    }
}

TEST_F(CmdEngine, RunRepeatsTheLastStatementAndClearSqlForgetsIt)
{
    Run(QStringLiteral("select name from t;"));
    // The text's own last terminator is not kept.
    EXPECT_EQ(Engine->FSQLBuffer, QStringLiteral("select name from t"));
    QString cmd = QStringLiteral("run");
    bool handled = true;
    Engine->FSQLBuffer = QStringLiteral("select name from t;");
    Command(cmd, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(cmd, QStringLiteral("select name from t;"));
    Engine->FSQLBuffer = QStringLiteral("select name from t");
    cmd = QStringLiteral("R");
    Command(cmd, handled);
    EXPECT_EQ(cmd, QStringLiteral("select name from t\n/"));
    const QStringList lines = Run(QStringLiteral("run"));
    EXPECT_TRUE(lines.contains(QStringLiteral("a").leftJustified(20) + u' ')) << lines.join(u'|').toStdString();
    cmd = QStringLiteral("clear buffer");
    Command(cmd, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(Engine->FSQLBuffer.isEmpty());
}

TEST_F(CmdEngine, DocumentModeSwallowsCommandsUntilAHash)
{
    Server->ClearLog();
    const QStringList lines = Run(QStringLiteral("doc\nselect * from nosuch;\nprompt inside\n#\nprompt back"));
    for (const auto& e : Server->Log()) EXPECT_NE(e.Kind, QStringLiteral("execute")) << e.Text.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral(" inside")));
    EXPECT_FALSE(Engine->bDocumentMode);
    EXPECT_TRUE(RedTexts().isEmpty()) << RedTexts().join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("DOC> "))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" back")));
}

TEST_F(CmdEngine, ErrorsAreRedLinesAndTheRunGoesOn)
{
    Server->ClearLog();
    const QStringList lines = Run(QStringLiteral("select * from nosuch;\nshow sqlcode\nprompt after"));
    EXPECT_EQ(RedTexts(), QStringList{QStringLiteral("ORA-00942: table or view does not exist")});
    EXPECT_EQ(Engine->ShowLastErr, 942);
    EXPECT_TRUE(lines.contains(QStringLiteral("sqlcode 942")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" after")));
    EXPECT_EQ(lines.last(), QStringLiteral("SQL> "));
    EXPECT_FALSE(Engine->bScriptExecuting);
}

TEST_F(CmdEngine, ARefusedCommandSendsNothing)
{
    Server->ClearLog();
    Run(QStringLiteral("set arraysize 0\nrun\nexec\ndefine x = 1\nshow nothing\nset colsep"));
    for (const auto& e : Server->Log()) EXPECT_NE(e.Kind, QStringLiteral("execute")) << e.Text.toStdString();
    EXPECT_EQ(RedTexts().size(), 6) << RedTexts().join(u'|').toStdString();
}

TEST_F(CmdEngine, ExecRunsABlock)
{
    Server->ClearLog();
    const QStringList lines = Run(QStringLiteral("exec null"));
    EXPECT_TRUE(RedTexts().isEmpty()) << RedTexts().join(u'|').toStdString();
    bool sent = false;
    for (const auto& e : Server->Log())
        if (e.Kind == QStringLiteral("execute") && e.Text == QStringLiteral("begin null; end;")) sent = true;
    EXPECT_TRUE(sent);
}

TEST_F(CmdEngine, HistoryKeepsFiftyEntriesWithoutRepeats)
{
    Engine->AddCmdToBuffer(QStringLiteral("select 1\r\nfrom dual"));
    Engine->AddCmdToBuffer(QStringLiteral("select 1\r\nfrom dual"));
    ASSERT_EQ(Engine->CommandsBufferList.size(), 1);
    EXPECT_EQ(Engine->CommandsBufferList[0], QStringLiteral("select 1<Kestrin_NewLine_CmdWnd>from dual"));
    EXPECT_EQ(Engine->FSQLBuffer, QStringLiteral("select 1\r\nfrom dual"));
    EXPECT_EQ(Engine->GetCommandFromBuffer(false), QStringLiteral("SQL> select 1\n     from dual;"));
    for (int k = 0; k < 60; ++k) Engine->AddCmdToBuffer(QStringLiteral("prompt %1").arg(k));
    EXPECT_EQ(Engine->CommandsBufferList.size(), 50);
    EXPECT_EQ(Engine->CommandsBufferList.first(), QStringLiteral("prompt 10"));
    EXPECT_EQ(Engine->CommandsBufferCurrentIndex, 50);
    // A command does not become the SQL buffer.
    EXPECT_EQ(Engine->FSQLBuffer, QStringLiteral("select 1\r\nfrom dual"));
    EXPECT_EQ(Engine->GetCommandFromBuffer(true), QStringLiteral("SQL> prompt 59;"));
    EXPECT_EQ(Engine->GetCommandFromBuffer(false), QStringLiteral("SQL> prompt 58;"));
    for (int k = 0; k < 60; ++k) Engine->GetCommandFromBuffer(false);
    EXPECT_EQ(Engine->GetCommandFromBuffer(false), QStringLiteral("SQL> prompt 10;"));
    Engine->CommandsBufferList.clear();
    EXPECT_EQ(Engine->GetCommandFromBuffer(true), QStringLiteral("SQL> "));
}

// Counts the close requests of a window's frame and refuses them.
class TCloseRefuser : public QObject {
public:
    explicit TCloseRefuser(QWidget* frame) : FFrame(frame) { frame->installEventFilter(this); }
    ~TCloseRefuser() override { FFrame->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Close) return false;
        ++Requests;
        e->ignore();
        return true;
    }
    int Requests = 0;

private:
    QWidget* FFrame;
};

TEST_F(CmdEngine, ExitTypedClosesTheWindowExitInATextEndsOnlyTheRun)
{
    // The window stays for the test: the console and components are its children.
    TCloseRefuser frame(W->parentWidget() ? W->parentWidget() : W);
    QStringList lines = Run(QStringLiteral("exit\nprompt never"));
    EXPECT_FALSE(Engine->FCloseWindow);
    EXPECT_FALSE(lines.contains(QStringLiteral(" never")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Execution was cancelled by user"))) << lines.join(u'|').toStdString();
    lines = Run(QStringLiteral("exit"), true);
    EXPECT_TRUE(Engine->FCloseWindow);
    EXPECT_FALSE(lines.contains(QStringLiteral("Execution was cancelled by user")));
    EXPECT_FALSE(W->HasCloseQuery);
    // The close is asked once the run's end has been handled.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return frame.Requests == 1; }));
    W->HasCloseQuery = true;
    Engine.reset();
}

TEST_F(CmdEngine, DisconnectAndConnect)
{
    QStringList lines = Run(QStringLiteral("disconnect"));
    EXPECT_FALSE(W->OraSession1->Connected());
    EXPECT_TRUE(lines.contains(QStringLiteral("Not logged on")));
    lines = Run(QStringLiteral("select 1 from dual;"));
    EXPECT_EQ(lines.mid(1, 1), QStringList{QStringLiteral("Not logged on")});
    const QString server = W->OraSession1->Server();
    lines = Run(QStringLiteral("conn scott/tiger@nosuch_alias_here"));
    EXPECT_FALSE(W->OraSession1->Connected());
    EXPECT_EQ(RedTexts().size(), 1);
    lines = Run(QStringLiteral("connect scott/tiger@") + server);
    EXPECT_TRUE(W->OraSession1->Connected());
    EXPECT_TRUE(lines.contains(QStringLiteral("Connected as scott@") + W->OraSession1->Server()))
        << lines.join(u'|').toStdString();
}

TEST_F(CmdEngine, DescribeNamesColumnsAndRefusesOtherKinds)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create procedure pr is begin null; end;"));
    Run(QStringLiteral("describe nosuch_thing\ndesc pr"));
    EXPECT_EQ(RedTexts(), (QStringList{QStringLiteral("Object nosuch_thing does not exist."),
                                       QStringLiteral("A procedure cannot be described.")}));
}

TEST_F(CmdEngine, HostStartsTheShellInATerminalDetached)
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args.txt"));
    QFile fake(bin.filePath(QStringLiteral("x-terminal-emulator")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                   .arg(record).toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH"), oldShell = qgetenv("SHELL");
    // Put back whatever way the test ends: later tests start programs from PATH.
    const auto restoreEnv = qScopeGuard([&] {
        qputenv("PATH", oldPath);
        oldShell.isNull() ? qunsetenv("SHELL") : qputenv("SHELL", oldShell);
    });
    qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
    qputenv("SHELL", "/bin/bash");
    auto readArgs = [&] {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(record); }));
        QFile f(record);
        f.open(QIODevice::ReadOnly);
        const QStringList args = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        f.close();
        QFile::remove(record);
        return args;
    };
    Run(QStringLiteral("host ls -l 'a b'"));
    EXPECT_EQ(readArgs(), (QStringList{"-e", "/bin/bash", "-c", "ls -l 'a b'"}));
    Run(QStringLiteral("ho"));
    EXPECT_EQ(readArgs(), (QStringList{"-e", "/bin/bash"}));
    qputenv("PATH", QByteArray("/nonexistent"));
    Run(QStringLiteral("host"));
    EXPECT_EQ(RedTexts().size(), 1);
}

TEST_F(CmdEngine, ViewEditAndQueryOpenTheObjectThroughTheirRoutes)
{
    const UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    auto restore = qScopeGuard([&] { UObjectsOperations::Routes() = saved; });
    QStringList opened;
    UObjectsOperations::Routes().GetObjectTypeFromInputWord =
        [](const QString& word, const QString&, int, QString& owner, QString& name, QString& sub, QString& link, bool,
           editor::TSyntaxMemo*) {
            sub.clear(), link.clear();
            const QStringList parts = word.toUpper().split(u'.');
            owner = parts.size() > 1 ? parts.first() : QStringLiteral("SCOTT");
            name = parts.last();
            if (name == u"T" || name == u"PR") return name == u"T" ? igTable : igProcedure;
            if (name == u"SCOTT") return igUser;
            return igUnknown;
        };
    UObjectsOperations::Routes().GlobOpenObjectEditor = [&](TObjectTypeIg kind, const QString& owner, const QString& name,
                                                            const QString&, const QString&, bool viewOnly) {
        if (kind == igProcedure) return false;
        opened << QStringLiteral("%1 %2.%3 %4").arg(int(kind)).arg(owner, name).arg(viewOnly);
        return true;
    };
    UObjectsOperations::Routes().QueryObject = nullptr;
    Run(QStringLiteral("view t\nedit scott.t\nview nosuch\nview a.scott\nedit pr\nquery t"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("%1 SCOTT.T 1").arg(int(igTable)),
                                   QStringLiteral("%1 SCOTT.T 0").arg(int(igTable))}));
    EXPECT_EQ(RedTexts(), (QStringList{"Unknown object: nosuch", "Unknown object: a.scott",
                                       "Unsupport command 'edit' for object: pr", "Unsupport command 'query' for object: t"}));
    UObjectsOperations::Routes().QueryObject = [&](TObjectTypeIg, const QString& owner, const QString& name, bool,
                                                   const QString&, const QString&) { opened << QStringLiteral("query ") + owner + u'.' + name; };
    Run(QStringLiteral("query t"));
    EXPECT_EQ(opened.last(), QStringLiteral("query SCOTT.T"));
}

TEST_F(CmdEngine, EditOpensTheBufferInTheTextEditor)
{
    Run(QStringLiteral("select name from t"));
    QString shown;
    Ui.OnDialog([&shown](QDialog* d) {
        auto* memo = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"));
        ASSERT_NE(memo, nullptr);
        shown = memo->Text();
        memo->SetText(QStringLiteral("select id from t"));
        d->accept();
    });
    Run(QStringLiteral("edit"));
    EXPECT_EQ(shown, QStringLiteral("select name from t"));
    EXPECT_EQ(Engine->FSQLBuffer, QStringLiteral("select id from t"));
    Ui.OnDialog([](QDialog* d) {
        d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->SetText(QStringLiteral("lost"));
        d->reject();
    });
    Run(QStringLiteral("edit"));
    EXPECT_EQ(Engine->FSQLBuffer, QStringLiteral("select id from t"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

struct TRunCase {
    const char* Script;
    QStringList Sent;     // statements the server ran, in order
    const char* Shows;    // a line the console shows
};

TEST_F(CmdEngine, TheRunCutsTextIntoCommandsAndStatements)
{
    const TRunCase cases[] = {
        {"select id from t;\nset timing on\nselect name from t;", {"select id from t", "select name from t"}, "Elapsed: "},
        // A SET line is a command line: it ends the UPDATE there, as a script of commands reads it.
        {"update t\nset name = 'x'\nwhere id = 1;", {"update t\nset name = 'x'", "where id = 1"}, "1 row updated"},
        {"select id from t\nwhere id in (select id from t\nstart with id = 1\nconnect by prior id = id + 100);",
         {"select id from t\nwhere id in (select id from t\nstart with id = 1\nconnect by prior id = id + 100)"}, "1 row selected"},
        {"-- a note\nselect id from t;", {"select id from t"}, "SQL> -- a note"},
        {"-- only a note", {}, "SQL> -- only a note"},
        {"select id from t;\n/* closing note */", {"select id from t"}, "SQL> /* closing note */"},
        {"exec null;\nbegin\n  null;\nend;\n/", {"begin null; end;", "begin\n  null;\nend;"}, "  2    null;"},
    };
    for (const TRunCase& c : cases) {
        Run(QStringLiteral("set feedback 1\nset timing off"));
        Server->ClearLog();
        const QStringList lines = Run(QString::fromLatin1(c.Script));
        QStringList sent;
        for (const auto& e : Server->Log())
            if (e.Kind == QStringLiteral("execute") && e.SessionId == Server->Log().first().SessionId) sent << e.Text;
        EXPECT_EQ(sent, c.Sent) << c.Script;
        const QString shows = QString::fromLatin1(c.Shows);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(shows); }))
            << c.Script << "\n" << lines.join(u'|').toStdString();
    }
}

} // namespace
