// The command window's console as the user types at it: Enter runs a finished command or
// opens a numbered line, Up and Down recall commands, the prompt cannot be deleted, the input
// line is coloured while no run is going, and pasted lines run as a script.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dac/OraScript.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UCmdExec.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "support/SQLWindowFixture.h"

namespace {

constexpr int kInputLineMarker = 20;

class CommandConsoleTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        Clipboard = QApplication::clipboard()->text();
    }

    void TearDown() override
    {
        QApplication::clipboard()->setText(Clipboard);
        TSQLWindowFixture::TearDown();
    }

    // A new command window, focused on its console, and the stand-in session it runs on.
    TFrmCommandWindow* Open()
    {
        auto* w = testsupport::OpenNewWindow<TFrmCommandWindow>(FrmMain->NewCommandWindowAction);
        if (!w) return nullptr;
        EXPECT_TRUE(w->OraSession1->Connected());
        FrmMain->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(FrmMain));
        w->SMCmd->setFocus();
        // The window's session: the one that answers this statement.
        w->SelectSQLText(QStringLiteral("select 'console' from dual"));
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("'console'"))) Session = e.SessionId;
        EXPECT_NE(Session, 0);
        Server->ClearLog();
        QCoreApplication::processEvents();
        return w;
    }

    // Statements the window's session executed since the last clear, without the window's own
    // transaction checks; and those of the test's tables other sessions executed.
    QStringList Sent() const
    {
        QStringList sent;
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.SessionId == Session
                && !e.Text.contains(QLatin1String("dbms_transaction")))
                sent << e.Text;
        return sent;
    }
    QStringList SentElsewhere() const
    {
        QStringList sent;
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.SessionId != Session
                && (e.Text.contains(QLatin1String(" t")) || e.Text.contains(QLatin1String("dbms_output"))))
                sent << e.Text;
        return sent;
    }
    int Commits() const
    {
        int n = 0;
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("commit")) ++n;
        return n;
    }

    static QStringList Lines(const TFrmCommandWindow* w) { return w->SMCmd->Text().split(u'\n'); }
    static int LastLine(const TFrmCommandWindow* w) { return w->SMCmd->lines() - 1; }

    // Types a line at the console and presses Enter.
    static void Enter(TFrmCommandWindow* w, const QString& line)
    {
        QTest::keyClicks(w->SMCmd, line);
        QTest::keyClick(w->SMCmd, Qt::Key_Return);
        Settle(w);
    }

    // The run Enter started has ended (runs go on a worker) and the input line's colour
    // followed once the events at hand are through.
    static void Settle(TFrmCommandWindow* w)
    {
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->IsCmdRunning(); }));
        QCoreApplication::processEvents();
    }

    // The lines the input-line marker is on.
    static QList<int> MarkedLines(const TFrmCommandWindow* w)
    {
        QList<int> marked;
        for (int line = 0; line < w->SMCmd->lines(); ++line)
            if (w->SMCmd->markersAtLine(line) & (1u << kInputLineMarker)) marked << line;
        return marked;
    }

    // Idle at a prompt or continuation prefix: the caret after it on the last line, which alone
    // is coloured.
    void ExpectInputLine(const TFrmCommandWindow* w, const QString& prefix, const std::string& where)
    {
        EXPECT_EQ(Lines(w).last(), prefix) << where;
        EXPECT_EQ(w->SMCmd->CaretPos(), (editor::TPoint{5, LastLine(w)})) << where;
        EXPECT_EQ(MarkedLines(w), QList<int>{LastLine(w)}) << where;
    }

    static void CloseAll()
    {
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) {
            w->HasCloseQuery = false;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString Clipboard;
    int Session = 0;
};

} // namespace

TEST_F(CommandConsoleTest, CanExecStatementTellsAFinishedInput)
{
    const struct {
        char C;
        const char* Text;
        bool Complete;
    } cases[] = {
        {';', "select * from t;", true},
        {';', "insert into t values (1, 'x');", true},
        {';', "create table t2 (id number);", true},
        {';', "  CREATE OR REPLACE PROCEDURE p IS BEGIN NULL; END;", false},
        {';', "create procedure p is begin null; end;", false},
        {';', "create\n  package p is end;", false},
        {';', "create and resolve java source named x as class x {};", false},
        {';', "create type o as object (n number);", false},
        {';', "create trigger tr before insert on t begin null; end;", false},
        {';', "begin null; end;", false},
        {';', "declare n number; begin null; end;", false},
        // Only whole words count.
        {';', "beginning;", true},
        {';', "create typed_things (n number);", true},
        {'/', "begin null; end;\n/", true},
        {'/', "select 1 from dual\r\n/", true},
        // On the prompt line itself a "/" finishes nothing.
        {'/', "/", false},
        {'/', "select 10/", false},
        {'x', "select x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmCommandWindow::CanExecStatement(QLatin1Char(c.C), QString::fromUtf8(c.Text)), c.Complete) << c.Text;
    EXPECT_EQ(TFrmCommandWindow::c_ValidCreateSecondWordsForSlesh,
              (QStringList{"or", "procedure", "function", "package", "trigger", "type", "and"}));
}

TEST_F(CommandConsoleTest, EnterRunsFinishedInputAndOpensANumberedLineOtherwise)
{
    const struct {
        const char* Name;
        QStringList Typed;       // each line followed by Enter
        QStringList Sent;        // on the window's session
        const char* Last;        // the input line after the last Enter
        QStringList Shown;       // lines the console shows after the first prompt of the case
        std::function<void(TFrmCommandWindow*)> Check;
    } cases[] = {
        {"a query with ;", {"select name from t;"}, {"select name from t"}, "SQL> ",
         {"SQL> select name from t;", "", "NAME                 ", "-------------------- ", "a                    "}, nullptr},
        {"a query without ;", {"select name from t"}, {}, "  2  ", {"SQL> select name from t", "  2  "}, nullptr},
        {"a query and its / line", {"select name from t", "/"}, {"select name from t"}, "SQL> ",
         {"SQL> select name from t", "  2  /", "", "NAME                 "}, nullptr},
        {"a block", {"begin null; end;"}, {}, "  2  ", {"SQL> begin null; end;", "  2  "}, nullptr},
        {"a block and its / line", {"begin", "null;", "end;", "/"}, {"begin\nnull;\nend;"}, "SQL> ",
         {"SQL> begin", "  2  null;", "  3  end;", "  4  /"}, nullptr},
        {"create table", {"create table t2 (id number);"}, {"create table t2 (id number)"}, "SQL> ",
         {"SQL> create table t2 (id number);"}, nullptr},
        {"create or replace procedure", {"create or replace procedure pr is begin null; end;"}, {}, "  2  ",
         {"SQL> create or replace procedure pr is begin null; end;", "  2  "}, nullptr},
        {"create or replace procedure and its / line", {"create or replace procedure pr is begin null; end;", "/"},
         {"create or replace procedure pr is begin null; end;"}, "SQL> ", {}, nullptr},
        // The block terminator abandons the input; it stays on screen.
        {"a . line", {"select name from t", "."}, {}, "SQL> ", {"SQL> select name from t", "  2  .", "SQL> "},
         [](TFrmCommandWindow* w) { EXPECT_TRUE(w->FCmdEngine->FSQLBuffer.isEmpty()); }},
        {"a . line after set blockterminator off", {"set blockterminator off", "select name from t", "."}, {}, "  3  ",
         {"SQL> set blockterminator off", "SQL> select name from t", "  2  .", "  3  "}, nullptr},
        // A command word runs without a terminator.
        {"set serveroutput on without ;", {"set serveroutput on"}, {"begin sys.dbms_output.enable(:s); end;"}, "SQL> ",
         {"SQL> set serveroutput on", "SQL> "},
         [](TFrmCommandWindow* w) { EXPECT_TRUE(w->FCmdEngine->FServerOutput); }},
        {"; alone", {";"}, {}, "SQL> ", {"SQL> ;", "SQL> "}, nullptr},
        {"two queries on a line", {"select name from t; select id from t;"}, {"select name from t"}, "SQL> ",
         {"SQL> select name from t; select id from t;", "", "NAME                 "}, nullptr},
        {"nothing", {""}, {}, "SQL> ", {"SQL> ", "SQL> "}, nullptr},
    };
    for (const auto& c : cases) {
        TFrmCommandWindow* w = Open();
        ASSERT_NE(w, nullptr) << c.Name;
        w->SMSQLWin->SetText(QStringLiteral("select 'editor' from dual;"));
        const int from = LastLine(w);
        for (const QString& line : c.Typed) Enter(w, line);
        EXPECT_EQ(Sent(), c.Sent) << c.Name;
        EXPECT_TRUE(SentElsewhere().isEmpty()) << c.Name << ": " << SentElsewhere().join(u'|').toStdString();
        EXPECT_EQ(Commits(), 0) << c.Name;
        const QStringList shown = Lines(w).mid(from);
        EXPECT_EQ(shown.mid(0, c.Shown.size()), c.Shown) << c.Name << ": " << shown.join(u'|').toStdString();
        ExpectInputLine(w, QString::fromUtf8(c.Last), c.Name);
        EXPECT_TRUE(w->SMCmd->UserRanges(QStringLiteral("StyleRedLine")).isEmpty()) << c.Name;
        EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select 'editor' from dual;")) << c.Name;
        EXPECT_TRUE(FrmMain->actExecute->isEnabled()) << c.Name;
        EXPECT_TRUE(Ui.Messages.isEmpty()) << c.Name;
        if (c.Check) c.Check(w);
        CloseAll();
    }
}

TEST_F(CommandConsoleTest, EnterRunsTheCommandWhereverTheCaretIs)
{
    TFrmCommandWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->SMCmd, QStringLiteral("select id from t;"));
    // The caret on the connection line: Enter still takes the input line.
    w->SMCmd->SetCaretPos({3, 0});
    QTest::keyClick(w->SMCmd, Qt::Key_Return);
    Settle(w);
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("select id from t")});
    ExpectInputLine(w, QStringLiteral("SQL> "), "after the run");
}

TEST_F(CommandConsoleTest, ExecuteRunsWhatIsTypedAtTheConsole)
{
    const struct {
        const char* Typed;
        QStringList Added;     // the console's lines from the input line on, before the output
        QStringList Sent;
    } cases[] = {
        // A statement without its terminator gets a numbered "/" line and runs once.
        {"select id from t", {"SQL> select id from t", "  2  /"}, {"select id from t"}},
        {"select id\nfrom t", {"SQL> select id", "  2  from t", "  3  /"}, {"select id\nfrom t"}},
        // With its terminator, or a command: as Enter runs it.
        {"select id from t;", {"SQL> select id from t;"}, {"select id from t"}},
        {"set timing on", {"SQL> set timing on"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        TFrmCommandWindow* w = Open();
        ASSERT_NE(w, nullptr);
        const QStringList typed = QString::fromLatin1(c.Typed).split(u'\n');
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0) Enter(w, QString());
            QTest::keyClicks(w->SMCmd, typed[i]);
        }
        const int from = LastLine(w) - int(typed.size()) + 1;
        FrmMain->actExecute->trigger();
        Settle(w);
        EXPECT_EQ(Lines(w).mid(from, c.Added.size()), c.Added);
        EXPECT_EQ(Sent(), c.Sent);
        ExpectInputLine(w, QStringLiteral("SQL> "), "after the run");
        EXPECT_EQ(Commits(), 0);
        w->parentWidget()->close();
    }
}

TEST_F(CommandConsoleTest, KeysKeepThePromptAndRecallCommands)
{
    const struct {
        const char* Name;
        QStringList Entered;                                   // run first, each with Enter
        const char* Typed;                                     // then typed, not entered
        std::function<void(TFrmCommandWindow*)> Keys;          // then pressed
        QStringList Tail;                                      // the console's last lines
        int Column;                                            // the caret's, on the last line
    } cases[] = {
        {"Up with an empty history", {}, "select", [](TFrmCommandWindow* w) { QTest::keyClick(w->SMCmd, Qt::Key_Up); },
         {"SQL> "}, 5},
        {"Down before any command", {}, "abc", [](TFrmCommandWindow* w) { QTest::keyClick(w->SMCmd, Qt::Key_Down); },
         {"SQL> abc"}, 8},
        {"Up and Up again", {"select name from t;", "select id", "from t", "/"}, "sel",
         [](TFrmCommandWindow* w) {
             QTest::keyClick(w->SMCmd, Qt::Key_Up);
             QTest::keyClick(w->SMCmd, Qt::Key_Up);
         },
         {"SQL> select name from t;"}, 24},
        {"Up recalls a command of two lines", {"select name from t;", "select id", "from t", "/"}, "",
         [](TFrmCommandWindow* w) { QTest::keyClick(w->SMCmd, Qt::Key_Up); }, {"SQL> select id", "     from t;"}, 12},
        {"Up, Up, Down", {"select name from t;", "select id from t;"}, "",
         [](TFrmCommandWindow* w) {
             QTest::keyClick(w->SMCmd, Qt::Key_Up);
             QTest::keyClick(w->SMCmd, Qt::Key_Up);
             QTest::keyClick(w->SMCmd, Qt::Key_Down);
         },
         {"SQL> select id from t;"}, 22},
        {"Up on a continuation line replaces the whole command", {"select name from t;", "select id"}, "from",
         [](TFrmCommandWindow* w) {
             QTest::keyClick(w->SMCmd, Qt::Key_Up);
             EXPECT_FALSE(w->SMCmd->Text().contains(QLatin1String("select id")));
         },
         {"SQL> select name from t;"}, 24},
        {"Escape at the line end", {}, "select", [](TFrmCommandWindow* w) { QTest::keyClick(w->SMCmd, Qt::Key_Escape); },
         {"SQL> select", "SQL> "}, 5},
        {"Escape before the line end", {}, "select",
         [](TFrmCommandWindow* w) {
             QTest::keyClick(w->SMCmd, Qt::Key_Left);
             QTest::keyClick(w->SMCmd, Qt::Key_Left);
             QTest::keyClick(w->SMCmd, Qt::Key_Escape);
         },
         {"SQL> select"}, 11},
        {"Backspace at column 6", {}, "", [](TFrmCommandWindow* w) { QTest::keyClick(w->SMCmd, Qt::Key_Backspace); },
         {"SQL> "}, 5},
        {"Backspace after the first character", {}, "ab",
         [](TFrmCommandWindow* w) {
             QTest::keyClick(w->SMCmd, Qt::Key_Backspace);
             QTest::keyClick(w->SMCmd, Qt::Key_Backspace);
             QTest::keyClick(w->SMCmd, Qt::Key_Backspace);
         },
         {"SQL> "}, 5},
        {"Backspace at column 6 deletes the selection only", {}, "abc",
         [](TFrmCommandWindow* w) {
             const int line = w->SMCmd->lines() - 1;
             w->SMCmd->setSelection(line, 7, line, 5);
             QTest::keyClick(w->SMCmd, Qt::Key_Backspace);
         },
         {"SQL> c"}, 5},
        {"Left at column 6", {}, "ab",
         [](TFrmCommandWindow* w) {
             for (int i = 0; i < 4; ++i) QTest::keyClick(w->SMCmd, Qt::Key_Left);
         },
         {"SQL> ab"}, 5},
        {"Delete at column 6 deletes the input's first character", {}, "ab",
         [](TFrmCommandWindow* w) {
             QTest::keyClick(w->SMCmd, Qt::Key_Left);
             QTest::keyClick(w->SMCmd, Qt::Key_Left);
             QTest::keyClick(w->SMCmd, Qt::Key_Delete);
         },
         {"SQL> b"}, 5},
        {"Home", {}, "ab", [](TFrmCommandWindow* w) { QTest::keyClick(w->SMCmd, Qt::Key_Home); }, {"SQL> ab"}, 5},
        // Select All puts the caret at the start: Backspace there deletes the selection only, and
        // the emptied console gets its prompt back.
        {"select all and Backspace", {}, "ab",
         [](TFrmCommandWindow* w) {
             w->SMCmd->SelectAll();
             QTest::keyClick(w->SMCmd, Qt::Key_Backspace);
             EXPECT_EQ(w->SMCmd->Text(), QStringLiteral("SQL> "));
         },
         {"SQL> "}, 5},
        {"select all and Delete", {}, "ab",
         [](TFrmCommandWindow* w) {
             w->SMCmd->SelectAll();
             QTest::keyClick(w->SMCmd, Qt::Key_Delete);
             EXPECT_EQ(w->SMCmd->CaretPos(), (editor::TPoint{0, 0}));
             QTest::keyClick(w->SMCmd, Qt::Key_End, Qt::ControlModifier);
         },
         {"SQL> ab"}, 7},
    };
    for (const auto& c : cases) {
        TFrmCommandWindow* w = Open();
        ASSERT_NE(w, nullptr) << c.Name;
        w->SMSQLWin->SetText(QStringLiteral("select 'editor' from dual;"));
        for (const QString& line : c.Entered) Enter(w, line);
        QTest::keyClicks(w->SMCmd, QString::fromUtf8(c.Typed));
        Server->ClearLog();
        c.Keys(w);
        QCoreApplication::processEvents();
        const QStringList lines = Lines(w);
        EXPECT_EQ(lines.mid(lines.size() - c.Tail.size()), c.Tail) << c.Name << ": " << lines.join(u'|').toStdString();
        EXPECT_EQ(w->SMCmd->CaretPos(), (editor::TPoint{c.Column, LastLine(w)})) << c.Name;
        EXPECT_EQ(MarkedLines(w), QList<int>{LastLine(w)}) << c.Name;
        // Keys send nothing and leave the Editor page as it was.
        EXPECT_TRUE(Sent().isEmpty()) << c.Name << ": " << Sent().join(u'|').toStdString();
        EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select 'editor' from dual;")) << c.Name;
        CloseAll();
    }
}

TEST_F(CommandConsoleTest, EnterDuringARunDoesNothingAndTheInputLineIsNotColoured)
{
    TFrmCommandWindow* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(MarkedLines(w), QList<int>{LastLine(w)});
    // What the user sees: the input line on its light blue, the line above on white.
    w->resize(600, 300);
    QCoreApplication::processEvents();
    const auto pixelOf = [w](int line) {
        const long pos = w->SMCmd->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line));
        const int y = int(w->SMCmd->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos))
            + w->SMCmd->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, long(line)) / 2;
        const QImage image = w->SMCmd->viewport()->grab().toImage();
        return image.pixelColor(image.width() - 20, y);
    };
    EXPECT_EQ(pixelOf(LastLine(w)), QColor(233, 240, 248));
    EXPECT_NE(pixelOf(LastLine(w) - 1), QColor(233, 240, 248));

    // A run is going: Enter neither runs nor opens a line, and the input line loses its colour.
    w->FCmdEngine->bScriptExecuting = true;
    const auto idle = qScopeGuard([w] { w->FCmdEngine->bScriptExecuting = false; });
    QTest::keyClicks(w->SMCmd, QStringLiteral("select name from t;"));
    const QString before = w->SMCmd->Text();
    QTest::keyClick(w->SMCmd, Qt::Key_Return);
    QTest::keyClick(w->SMCmd, Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->SMCmd->Text(), before);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(MarkedLines(w).isEmpty());
    EXPECT_NE(pixelOf(LastLine(w)), QColor(233, 240, 248));
    w->FCmdEngine->bScriptExecuting = false;

    // Idle again: the same Enter runs it.
    QTest::keyClick(w->SMCmd, Qt::Key_Return);
    Settle(w);
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("select name from t")});
    ExpectInputLine(w, QStringLiteral("SQL> "), "after the run");
}

TEST_F(CommandConsoleTest, PastedLinesRunAsAScriptAndOneWordIsInserted)
{
    TFrmCommandWindow* w = Open();
    ASSERT_NE(w, nullptr);

    // One word: pasted where the caret is.
    QTest::keyClicks(w->SMCmd, QStringLiteral("select name from "));
    QApplication::clipboard()->setText(QStringLiteral("t"));
    QTest::keyClick(w->SMCmd, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(Lines(w).last(), QStringLiteral("SQL> select name from t"));
    EXPECT_TRUE(Sent().isEmpty());
    // The input is abandoned for the next case.
    QTest::keyClick(w->SMCmd, Qt::Key_Escape);

    // Three lines: left to the timer, then run as a script, each statement echoed.
    const int from = LastLine(w);
    QApplication::clipboard()->setText(
        QStringLiteral("select name from t;\ninsert into t values (2, 'b');\nselect count(*) from t;\n"));
    QTest::keyClick(w->SMCmd, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(Lines(w).last(), QStringLiteral("SQL> "));
    ASSERT_TRUE(testsupport::WaitUntil([w] { return !w->Timer1->isActive() && !w->IsCmdRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("select name from t"), QStringLiteral("insert into t values (2, 'b')"),
                                   QStringLiteral("select count(*) from t")}));
    EXPECT_TRUE(SentElsewhere().isEmpty()) << SentElsewhere().join(u'|').toStdString();
    EXPECT_EQ(Commits(), 0);
    const QStringList lines = Lines(w).mid(from);
    const QString joined = lines.join(u'|');
    const qsizetype first = lines.indexOf(QStringLiteral("SQL> select name from t;"));
    const qsizetype insert = lines.indexOf(QStringLiteral("SQL> insert into t values (2, 'b');"));
    const qsizetype inserted = lines.indexOf(QStringLiteral("1 row inserted"));
    const qsizetype count = lines.indexOf(QStringLiteral("SQL> select count(*) from t"));
    // The empty input line was entered first: a new prompt, which the first echo takes.
    EXPECT_EQ(lines.mid(0, 2), (QStringList{QStringLiteral("SQL> "), QStringLiteral("SQL> select name from t;")}));
    EXPECT_EQ(first, 1) << joined.toStdString();
    EXPECT_GT(insert, first) << joined.toStdString();
    EXPECT_GT(inserted, insert) << joined.toStdString();
    EXPECT_GT(count, inserted) << joined.toStdString();
    ExpectInputLine(w, QStringLiteral("SQL> "), "after the paste");
    // The row is in the window's open transaction.
    EXPECT_TRUE(w->FCanCommitRollback);

    // The main window's Paste is the console's too.
    QApplication::clipboard()->setText(QStringLiteral("select id from t;\n"));
    Server->ClearLog();
    FrmMain->Paste1Click();
    EXPECT_TRUE(w->Timer1->isActive());
    ASSERT_TRUE(testsupport::WaitUntil([w] { return !w->Timer1->isActive() && !w->IsCmdRunning(); }));
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("select id from t")});
}

TEST_F(CommandConsoleTest, PastedTextWaitsForARunAndFollowsTheTypedCommand)
{
    TFrmCommandWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->SMCmd, QStringLiteral("select name from t;"));
    QApplication::clipboard()->setText(QStringLiteral("select id from t;\nselect count(*) from t;"));
    QTest::keyClick(w->SMCmd, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(w->Timer1->isActive());

    // While a run is going the timer's turn changes nothing and it keeps waiting.
    w->FCmdEngine->bScriptExecuting = true;
    auto idle = qScopeGuard([w] { w->FCmdEngine->bScriptExecuting = false; });
    const QString before = w->SMCmd->Text();
    w->Timer1Timer();
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->SMCmd->Text(), before);
    EXPECT_TRUE(Sent().isEmpty());
    w->FCmdEngine->bScriptExecuting = false;

    // Then the typed command runs first, the pasted lines after it.
    ASSERT_TRUE(testsupport::WaitUntil([w] { return !w->Timer1->isActive() && !w->IsCmdRunning(); }));
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("select name from t"), QStringLiteral("select id from t"),
                                   QStringLiteral("select count(*) from t")}));
    EXPECT_EQ(Commits(), 0);
    const QStringList lines = Lines(w);
    EXPECT_TRUE(lines.contains(QStringLiteral("SQL> select name from t;"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("SQL> select id from t;"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("SQL> select count(*) from t"))) << lines.join(u'|').toStdString();
    QCoreApplication::processEvents();
    ExpectInputLine(w, QStringLiteral("SQL> "), "after the paste");
}
