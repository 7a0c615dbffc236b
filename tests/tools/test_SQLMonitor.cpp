// The SQL monitor: opened from Tools, it logs the statements of the program's sessions (the main
// one and a worker's) while shown and "Active", with or without their binds, masks passwords,
// keeps its log across a close, and clears and saves it.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmSQLMonitor.h"

namespace {

// Tests compare the log exactly, so this must match the 53 dashes the window writes.
const QString kRule(53, QLatin1Char('-'));

// Builds one expected log entry: line break, rule, line break, statement. The leading break makes
// entries join without a separator, so a log of two statements is just Entry(a) + Entry(b),
// starting with an empty line.
QString Entry(const QString& text) { return QLatin1Char('\n') + kRule + QLatin1Char('\n') + text; }

// Gives each test a server of its own with the shell connected to it and the monitor already open.
// Statements go out through Exec or a worker's session, and Log brings the reports in before the
// text is compared.
class SQLMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("sqlmon"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        FrmMain->show();
        DM->OraSessionMain->Connect();
        // The background load has to be over before the monitor opens, or statements it sends
        // could land in a log that is compared as a whole.
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        // The shared save dialog, as the program makes it.
        if (!DM_Dlg) Dlg.reset(DM_Dlg = new TDM_Dlg());
        Open();
    }
    void TearDown() override
    {
        // Closing merely hides the window, so it is deleted here while the shell forms still
        // exist. The deletion is also expected to reset the global pointer, which the next test's
        // Open relies on.
        delete FrmSQLMonitor;
        EXPECT_EQ(FrmSQLMonitor, nullptr);
        // An answer left in the queue means that a dialog the test counted on was not shown.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        // Dlg is set if SetUp had to make the dialog itself. The global is then cleared, so the
        // next test makes a new one instead of using a dangling pointer.
        if (Dlg) {
            Dlg.reset();
            DM_Dlg = nullptr;
        }
        testsupport::DestroyShellForms(Name);
    }

    // Also used to show the window again after a hide or close. A failed ASSERT leaves this method
    // alone, not the calling test, so M then keeps its earlier value.
    void Open()
    {
        QAction* action = FrmMain->findChild<QAction*>(QStringLiteral("SQLMonitor1"));
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_NE(FrmSQLMonitor, nullptr);
        M = FrmSQLMonitor;
    }
    // Finds a child of the window by object name and type. ASSERT cannot be used in a function
    // that returns a value, so a missing child is reported here and null goes back to the caller.
    template <class T> T* W(const char* name) const
    {
        T* w = M->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The log as the user sees it once the reports received are in.
    QString Log() const
    {
        // Reports may still be waiting as events. They are delivered first, then FlushPending
        // writes what the window has gathered into the editor; the other way round, late reports
        // would be missed.
        QCoreApplication::processEvents();
        M->FlushPending();
        return M->SMSQLWin->Text();
    }
    static void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }

    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    testsupport::TScriptedUI Ui;
    // Not owned: TearDown deletes the window through the global pointer.
    TFrmSQLMonitor* M = nullptr;
    std::unique_ptr<TDM_Dlg> Dlg;
};

TEST_F(SQLMonitor, ToolsOpensTheOneWindowWithItsBoxes)
{
    EXPECT_TRUE(M->isVisible());
    EXPECT_EQ(M->windowTitle(), "SQL Monitor");
    EXPECT_FALSE(M->isModal());
    // The names are looked up as strings, so they must equal the object names to the letter,
    // CBSQLMpnitorShowParameters included.
    struct { const char* Name; const char* Caption; bool Ticked; } boxes[] = {
        {"CBSQLMonitorActive", "Active", true},
        {"CBSQLMonitorSQLHighlight", "Highlight SQL", false},
        {"CBSQLMpnitorShowParameters", "Show parameters", true},
        {"CBSQLMonitorAutoScroll", "Auto scroll", true},
    };
    for (const auto& b : boxes) {
        QCheckBox* box = W<QCheckBox>(b.Name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), b.Caption);
        EXPECT_EQ(box->isChecked(), b.Ticked) << b.Name;
    }
    EXPECT_NE(W<QToolButton>("TBClear"), nullptr);
    EXPECT_NE(W<QToolButton>("TBSave"), nullptr);
    EXPECT_EQ(M->SMSQLWin->Text(), "");
    EXPECT_EQ(M->SMSQLWin->tabWidth(), 4);

    // Choosing the command again must bring back the same object, not a second window.
    M->hide();
    Open();
    EXPECT_EQ(FrmSQLMonitor, M);
    EXPECT_TRUE(M->isVisible());
}

TEST_F(SQLMonitor, LogsEachStatementUnderARule)
{
    Exec(QStringLiteral("select 1 from dual"));
    Exec(QStringLiteral("select 2 from dual"));
    EXPECT_EQ(Log(), Entry("select 1 from dual") + Entry("select 2 from dual"));
    // The log is no edited text: none of its lines shows as changed.
    for (int line = 0; line < M->SMSQLWin->lines(); ++line)
        EXPECT_EQ(M->SMSQLWin->LineState(line), editor::lsNormal) << line;
}

TEST_F(SQLMonitor, ShowParametersAddsTheBindsOrLeavesThemOut)
{
    // With the box ticked, a bind follows its statement on a line of its own as name, type,
    // direction and value: ":a(VARCHAR2,IN)=x".
    struct { bool Show; QString Logged; } cases[] = {
        {true, Entry("select :a from dual\n:a(VARCHAR2,IN)=x")},
        {false, Entry("select :a from dual")},
    };
    for (const auto& c : cases) {
        QCheckBox* box = W<QCheckBox>("CBSQLMpnitorShowParameters");
        // A click toggles, so it is sent when the state differs: not in the first case, as the box
        // starts ticked, and once in the second.
        if (box->isChecked() != c.Show) QTest::mouseClick(box, Qt::LeftButton);
        // Empties the log, so that each case compares its own entry alone.
        QTest::mouseClick(W<QToolButton>("TBClear"), Qt::LeftButton);
        dac::TOraSQL sql;
        sql.SetSession(DM->OraSessionMain);
        sql.SetSQL(QStringLiteral("select :a from dual"));
        sql.ParamByName(QStringLiteral("a"))->SetAsString(QStringLiteral("x"));
        sql.ParamByName(QStringLiteral("a"))->SetParamType(db::ptInput);
        sql.Execute();
        EXPECT_EQ(Log(), c.Logged) << c.Show;
    }
}

TEST_F(SQLMonitor, ActiveOffStopsAtOnceAndOnResumesWithoutClearing)
{
    Exec(QStringLiteral("select 1 from dual"));
    QTest::mouseClick(W<QCheckBox>("CBSQLMonitorActive"), Qt::LeftButton);
    Exec(QStringLiteral("select 2 from dual"));
    // Reading the log after the box is off shows both sides: the statement sent before stays, the
    // one sent after is missing.
    EXPECT_EQ(Log(), Entry("select 1 from dual"));
    QTest::mouseClick(W<QCheckBox>("CBSQLMonitorActive"), Qt::LeftButton);
    Exec(QStringLiteral("select 3 from dual"));
    EXPECT_EQ(Log(), Entry("select 1 from dual") + Entry("select 3 from dual"));
}

TEST_F(SQLMonitor, CloseHidesKeepingTheLogAndStopsMonitoringUntilShown)
{
    Exec(QStringLiteral("select 1 from dual"));
    M->close();
    EXPECT_FALSE(M->isVisible());
    Exec(QStringLiteral("select 2 from dual"));
    Open();
    EXPECT_EQ(FrmSQLMonitor, M);
    Exec(QStringLiteral("select 3 from dual"));
    EXPECT_EQ(Log(), Entry("select 1 from dual") + Entry("select 3 from dual"));
}

TEST_F(SQLMonitor, AWorkersStatementsReachTheLog)
{
    dac::TOraSession other;
    other.SetServer(QStringLiteral("standin:") + Name);
    other.SetUsername(QStringLiteral("scott"));
    other.SetPassword(QStringLiteral("tiger"));
    {
        // The inner block ends the worker's life before the log is read; the checks below need all
        // 500 statements to have been sent by then.
        testsupport::TWorker worker([&] {
            other.Connect();
            for (int i = 0; i < 500; ++i) other.ExecSQL(QStringLiteral("select %1 from dual").arg(i));
            other.Disconnect();
        });
    }
    const QString log = Log();
    // The text after the number keeps the searches apart: "select 1 from dual" does not match
    // inside "select 10 from dual".
    for (int i = 0; i < 500; ++i)
        EXPECT_TRUE(log.contains(Entry(QStringLiteral("select %1 from dual").arg(i)))) << i;
    EXPECT_LT(log.indexOf(Entry("select 10 from dual")), log.indexOf(Entry("select 11 from dual")));
}

// Several workers send at once while the window's thread runs its loop: every statement reaches
// the log, each worker's in the order it sent them, without the log being asked for.
TEST_F(SQLMonitor, ABurstFromSeveralWorkersIsLoggedWholeAndInOrder)
{
    constexpr int kWorkers = 4, kEach = 300;
    std::vector<std::unique_ptr<dac::TOraSession>> sessions;
    for (int w = 0; w < kWorkers; ++w) {
        auto s = std::make_unique<dac::TOraSession>();
        s->SetServer(QStringLiteral("standin:") + Name);
        s->SetUsername(QStringLiteral("scott"));
        s->SetPassword(QStringLiteral("tiger"));
        s->Connect();
        sessions.push_back(std::move(s));
    }
    // The worker's number is part of the text, so equal counters stay distinct: i = 5 and w = 2
    // give "select 5 from dual where 'w2' is not null".
    const auto statement = [](int w, int i) { return QStringLiteral("select %1 from dual where 'w%2' is not null").arg(i).arg(w); };
    {
        std::vector<std::unique_ptr<testsupport::TWorker>> workers;
        // Each worker has a session of its own. The number w is captured by value because the loop
        // changes it while earlier workers are running.
        for (int w = 0; w < kWorkers; ++w)
            workers.push_back(std::make_unique<testsupport::TWorker>([&, w] {
                for (int i = 0; i < kEach; ++i) sessions[size_t(w)]->ExecSQL(statement(w, i));
            }));
        // Reads the editor directly, without FlushPending, so the window has to bring the reports
        // in by itself. It waits up to 20 seconds for 4 * 300 = 1200 statements.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            return M->SMSQLWin->Text().count(QLatin1String(" from dual where 'w")) == kWorkers * kEach;
        }, 20000)) << M->SMSQLWin->Text().count(QLatin1String(" from dual where 'w"));
    }
    const QString log = M->SMSQLWin->Text();
    for (int w = 0; w < kWorkers; ++w) {
        // Starting at -1 lets a first match at position 0 pass. A missing statement gives -1,
        // which is not greater than the position before it, so loss and wrong order fail the same
        // check.
        qsizetype at = -1;
        for (int i = 0; i < kEach; ++i) {
            const qsizetype next = log.indexOf(Entry(statement(w, i)));
            ASSERT_GT(next, at) << "worker " << w << ", statement " << i;
            at = next;
        }
    }
    for (auto& s : sessions) s->Disconnect();
}

// A worker's statements sent before the window is closed are logged; none after.
TEST_F(SQLMonitor, CloseLogsWhatWasSentBeforeIt)
{
    dac::TOraSession other;
    other.SetServer(QStringLiteral("standin:") + Name);
    other.SetUsername(QStringLiteral("scott"));
    other.SetPassword(QStringLiteral("tiger"));
    other.Connect();
    QTest::mouseClick(W<QToolButton>("TBClear"), Qt::LeftButton);
    // The worker lives for one call, which fixes the order: 'before' is sent, the window closes,
    // 'after' is sent.
    const auto fromWorker = [&](const QString& sql) {
        testsupport::TWorker worker([&] { other.ExecSQL(sql); });
    };
    fromWorker(QStringLiteral("select 'before' from dual"));
    M->close();
    fromWorker(QStringLiteral("select 'after' from dual"));
    // FlushPending is left out on purpose: the close itself must have written the pending
    // statement. Running the events gives a late report its chance to show up wrongly.
    QCoreApplication::processEvents();
    EXPECT_EQ(M->SMSQLWin->Text().toStdString(), Entry("select 'before' from dual").toStdString());
    other.Disconnect();
}

TEST_F(SQLMonitor, ThePasswordAfterIdentifiedByIsMaskedInTheLogAndTheSavedFile)
{
    // Whether the server accepts the statement is of no interest here, just how it is logged.
    try {
        Exec(QStringLiteral("alter user scott identified by Secret1"));
    } catch (...) {
    }
    const QString log = Log();
    EXPECT_TRUE(log.startsWith(Entry("alter user scott identified by ********"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("Secret1")));

    const QString file = Folder.filePath(QStringLiteral("log.sql"));
    // The answer is queued before the click, because the dialog opens and closes within it.
    Ui.AnswerFile(file);
    QTest::mouseClick(W<QToolButton>("TBSave"), Qt::LeftButton);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(saved.contains(QLatin1String("identified by ********")));
    EXPECT_FALSE(saved.contains(QLatin1String("Secret1")));
}

TEST(SQLMonitorMask, WordsAfterIdentifiedBy)
{
    // The mask is eight asterisks whatever the password's length. A quoted password is replaced
    // whole, spaces and quotes included; the double space, the words after it and a closing
    // semicolon stay, and "identified" without "by" changes nothing.
    struct { const char* In; const char* Out; } cases[] = {
        {"create user u identified by pw", "create user u identified by ********"},
        {"ALTER USER u IDENTIFIED  BY \"p w\" ACCOUNT UNLOCK", "ALTER USER u IDENTIFIED  BY ******** ACCOUNT UNLOCK"},
        {"alter user u identified by x;", "alter user u identified by ********;"},
        {"select identified from t", "select identified from t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dac::OraSQLTrace::MaskPasswords(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(SQLMonitor, SaveWritesTheLogAndCancelWritesNothing)
{
    Exec(QStringLiteral("select 1 from dual"));
    const QString file = Folder.filePath(QStringLiteral("saved.txt"));
    Ui.CancelFile();
    QTest::mouseClick(W<QToolButton>("TBSave"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(file));
    Ui.AnswerFile(file);
    QTest::mouseClick(W<QToolButton>("TBSave"), Qt::LeftButton);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Line ends are brought to a plain line feed first, since the file may hold carriage returns
    // as well.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")),
              Entry("select 1 from dual"));
    QTest::mouseClick(W<QToolButton>("TBClear"), Qt::LeftButton);
    EXPECT_EQ(M->SMSQLWin->Text(), "");
}

TEST_F(SQLMonitor, AutoScrollFollowsTheEndOrLeavesTheViewWhereItIs)
{
    M->resize(400, 200);
    for (bool follow : {true, false}) {
        QCheckBox* box = W<QCheckBox>("CBSQLMonitorAutoScroll");
        if (box->isChecked() != follow) QTest::mouseClick(box, Qt::LeftButton);
        for (int i = 0; i < 60; ++i) Exec(QStringLiteral("select %1 from dual").arg(i));
        Log();
        // Moves the view near the top, so that the next statement shows whether the window scrolls
        // by itself.
        M->SMSQLWin->setFirstVisibleLine(3);
        Exec(QStringLiteral("select 'last' from dual"));
        Log();
        if (follow)
            EXPECT_GT(M->SMSQLWin->firstVisibleLine(), 100);
        else
            EXPECT_EQ(M->SMSQLWin->firstVisibleLine(), 3);
    }
}

TEST_F(SQLMonitor, HighlightSQLGivesTheEditorThePLSQLAnalyzer)
{
    QTest::mouseClick(W<QCheckBox>("CBSQLMonitorSQLHighlight"), Qt::LeftButton);
    EXPECT_EQ(M->SMSQLWin->SyntAnalyzer(), DM->SyntAnalyzerPLSQL);
    QTest::mouseClick(W<QCheckBox>("CBSQLMonitorSQLHighlight"), Qt::LeftButton);
    EXPECT_EQ(M->SMSQLWin->SyntAnalyzer(), nullptr);
}

} // namespace
