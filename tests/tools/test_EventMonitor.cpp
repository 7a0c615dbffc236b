// The event monitor: Tools › Event Monitor opens it idle; Start listens for the alerts or pipe
// messages of the names typed on a session of its own and logs each one under a rule as long as
// its header, Stop logs "Stoped"; refusals, a start the server refuses, a close while listening
// and the main session staying free in the single-session mode.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "core/UDM_Dlg.h"
#include "platform/dac/OraAlerter.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmEventMonitor.h"

namespace {

// Runs the monitor window inside the program's shell forms, on a server named afresh for each
// test. Press and Start work the window through its widgets, Other signals from a second session,
// and Entry picks one logged event out of the output. Events arrive some time after they are sent,
// so the tests poll the log with WaitUntil before they check an entry. SetUp connects the main
// session before it opens the window, and TearDown drops the second session before the forms go.
class EventMonitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("evmon"));
        // The same name later builds the connect string in Other and tells TearDown which forms to
        // destroy.
        Server = testsupport::CreateShellForms(Name, Folder.path());
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        // Dlg is set only when this fixture made the global itself, so TearDown leaves one made
        // elsewhere alone.
        if (!DM_Dlg) Dlg.reset(DM_Dlg = new TDM_Dlg());
        Open();
    }
    void TearDown() override
    {
        OtherSession.reset();
        // A scripted answer left over means that a dialog the test expected never came up.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        // Selects multi-session again after the test that switches to a single session; done here,
        // it also runs when an ASSERT ends that test early.
        Prefs().Set(Pref::RBMultiSession, true);
        testsupport::DestroyShellForms(Name);
        if (Dlg) {
            Dlg.reset();
            DM_Dlg = nullptr;
        }
    }

    void Open()
    {
        QAction* action = FrmMain->findChild<QAction*>(QStringLiteral("EventMonitor1"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        // A second call opens another window and M then points to the new one; the fixture never
        // deletes either.
        M = testsupport::OpenNewWindow<TFrmEventMonitor>(action);
        ASSERT_NE(M, nullptr);
    }
    template <class T> T* W(const char* name) const
    {
        // The lookup goes by object name, so renaming a widget in the form makes the tests fail
        // here with that name.
        T* w = M->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Log() const { return M->SMOutput->Text(); }
    // Chooses the type, types the names and presses Start.
    void Press(const QString& type, const QString& names)
    {
        W<QComboBox>("CBEventType")->setCurrentText(type);
        W<QComboBox>("CBEventNames")->setEditText(names);
        // The same button starts and stops, so pressing it while the monitor listens would end the
        // listening.
        QTest::mouseClick(W<QPushButton>("bStartStop"), Qt::LeftButton);
    }
    void Start(const QString& type, const QString& names)
    {
        Press(type, names);
        // The whole log is searched, so a second Start in one test would be satisfied by the
        // earlier text unless the log was cleared between.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Log().contains(QLatin1String("Started...")); }));
    }
    // Another user's session on the same server; its statements commit only when told.
    dac::TOraSession& Other()
    {
        if (!OtherSession) {
            OtherSession = std::make_unique<dac::TOraSession>();
            OtherSession->SetServer(QStringLiteral("standin:") + Name);
            OtherSession->SetUsername(QStringLiteral("hr"));
            OtherSession->SetPassword(QStringLiteral("hr"));
            // Alerts are delivered only on commit, so with auto-commit off a test can choose
            // between Commit and Rollback.
            OtherSession->SetAutoCommit(false);
            OtherSession->Connect();
        }
        return *OtherSession;
    }
    // The lines of the first event entry of a name: header, rule, message lines up to the empty line.
    QStringList Entry(const QString& name) const
    {
        // The blank after the name keeps a name from matching a longer one that begins with it.
        // The case must match too: alerts are looked up in upper case, pipes as typed. An empty
        // result means nothing is logged yet, which the waits rely on.
        const QStringList lines = Log().split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("Event on ") + name + u' ')) {
                QStringList entry;
                for (int j = i; j < lines.size() && !lines[j].isEmpty(); ++j) entry << lines[j];
                return entry;
            }
        return {};
    }

    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    testsupport::TScriptedUI Ui;
    TFrmEventMonitor* M = nullptr;
    std::unique_ptr<TDM_Dlg> Dlg;
    std::unique_ptr<dac::TOraSession> OtherSession;
};

TEST_F(EventMonitor, OpensIdleAndRefusesWhatItCannotStart)
{
    EXPECT_EQ(W<QComboBox>("CBEventType")->currentText(), "Alert");
    EXPECT_EQ(W<QComboBox>("CBEventType")->count(), 2);
    EXPECT_EQ(W<QComboBox>("CBEventNames")->currentText(), "");
    EXPECT_EQ(W<QPushButton>("bStartStop")->text(), "Start");
    EXPECT_EQ(W<QToolButton>("tbSave")->toolTip(), "Save output to file...");
    EXPECT_EQ(W<QToolButton>("tbCopy")->toolTip(), "Copy output to clipboard");
    EXPECT_EQ(W<QToolButton>("tbClear")->toolTip(), "Clear output");
    EXPECT_EQ(M->SMOutput->color(), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(Log(), "");

    // Names empty or only commas: refused, nothing starts.
    for (const char* names : {"", "   ", " , ,"}) {
        // Cleared on each pass, so that the count of one below belongs to this press alone.
        Ui.Messages.clear();
        Press(QStringLiteral("Alert"), QString::fromLatin1(names));
        ASSERT_EQ(Ui.Messages.size(), 1) << names;
        EXPECT_EQ(Ui.Messages[0].Text, "Enter event name(s).");
        EXPECT_EQ(W<QPushButton>("bStartStop")->text(), "Start");
        EXPECT_FALSE(M->OraAlerter1->Active());
    }
    EXPECT_EQ(Log(), "");

    // The caption carries the first 25 characters of the names, also when the start is refused.
    DM->OraSessionMain->Disconnect();
    Ui.Messages.clear();
    const QString forty = QStringLiteral("alert_one, alert_two, alert_three, abcde");
    ASSERT_EQ(forty.size(), 40);
    Press(QStringLiteral("Alert"), QStringLiteral("  ") + forty);
    // The blanks in front are trimmed before the cut: the 25 characters are "alert_one, alert_two,
    // ale".
    EXPECT_TRUE(M->windowTitle().endsWith(QStringLiteral("Event Monitor - ") + forty.left(25))) << M->windowTitle().toStdString();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Messages[0].Text, "You haven't connected to database");
    EXPECT_FALSE(M->OraAlerter1->Active());
}

TEST_F(EventMonitor, LogsAlertsCommittedElsewhereUnderARule)
{
    Start(QStringLiteral("Alert"), QStringLiteral(" stock , price "));
    EXPECT_EQ(Log(), "Started...\n\n");
    EXPECT_EQ(W<QPushButton>("bStartStop")->text(), "Stop");
    EXPECT_FALSE(W<QComboBox>("CBEventType")->isEnabled());
    EXPECT_FALSE(W<QComboBox>("CBEventNames")->isEnabled());

    // Rolled back: never logged; committed: logged once with its message.
    Other().ExecSQL(QStringLiteral("begin dbms_alert.signal('stock', 'rolled back'); end;"));
    Other().Rollback();
    Other().ExecSQL(QStringLiteral("begin dbms_alert.signal('price', 'up 5%'); end;"));
    Other().Commit();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Entry(QStringLiteral("PRICE")).isEmpty(); }));
    const QStringList entry = Entry(QStringLiteral("PRICE"));
    ASSERT_EQ(entry.size(), 3);
    // The rule is measured against the logged header, so the test need not know what follows the
    // name there.
    EXPECT_EQ(entry[1], QString(entry[0].size(), u'-'));
    EXPECT_EQ(entry[2], "up 5%");
    // The rolled back signal was sent before the one that has now arrived, so its absence here
    // means something.
    EXPECT_FALSE(Log().contains(QLatin1String("rolled back")));

    // A message of 1,800 characters is logged whole; quotes in it are as sent.
    const QString longMessage = QStringLiteral("it's \"quoted\"; ") + QString(1785, u'x');
    ASSERT_EQ(longMessage.size(), 1800);
    // The quote is doubled only for the SQL literal; the log is compared with the single one.
    Other().ExecSQL(QStringLiteral("begin dbms_alert.signal('stock', '%1'); end;").arg(QString(longMessage).replace(u'\'', QStringLiteral("''"))));
    Other().Commit();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Entry(QStringLiteral("STOCK")).isEmpty(); }));
    // value gives an empty string for an entry that is too short, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(Entry(QStringLiteral("STOCK")).value(2), longMessage);

    QTest::mouseClick(W<QPushButton>("bStartStop"), Qt::LeftButton);
    // Nothing waits here, so the stop has to be complete by the time the click returns.
    EXPECT_TRUE(Log().endsWith(QLatin1String("\nStoped\n\n")));
    EXPECT_EQ(W<QPushButton>("bStartStop")->text(), "Start");
    EXPECT_TRUE(W<QComboBox>("CBEventNames")->isEnabled());
    EXPECT_FALSE(M->OraAlerter1->Active());

    // Copy and Clear.
    QTest::mouseClick(W<QToolButton>("tbCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Log());
    QTest::mouseClick(W<QToolButton>("tbClear"), Qt::LeftButton);
    EXPECT_EQ(Log(), "");
    // The clipboard is shared by the whole process, so the copied log is not left for later tests.
    QGuiApplication::clipboard()->clear();
}

TEST_F(EventMonitor, LogsThePipeMessagesItemsOneALine)
{
    Start(QStringLiteral("Pipe"), QStringLiteral("jobs"));
    // No commit follows, because a pipe message is sent outside the transaction.
    Other().ExecSQL(QStringLiteral("declare s integer; begin dbms_pipe.pack_message('hello'); dbms_pipe.pack_message(42.5);\n"
                                   " dbms_pipe.pack_message(to_date('2026-03-04', 'YYYY-MM-DD')); dbms_pipe.pack_message_raw(hextoraw('00FF10'));\n"
                                   " s := dbms_pipe.send_message('jobs'); end;"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Entry(QStringLiteral("jobs")).isEmpty(); }));
    const QStringList entry = Entry(QStringLiteral("jobs"));
    // Header, rule and one line for each of the four packed items make six.
    ASSERT_EQ(entry.size(), 6) << Log().toStdString();
    EXPECT_EQ(entry[2], "hello");
    EXPECT_EQ(entry[3], "42.5");
    // The date as the program's date format gives it.
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    // to_char without a mask uses the session's date format, so the expected text is asked from
    // the main session instead of being written out.
    q.SetSQL(QStringLiteral("select to_char(to_date('2026-03-04', 'YYYY-MM-DD')) d from dual"));
    q.Open();
    EXPECT_EQ(entry[4], q.FieldByName(QStringLiteral("D"))->AsString());
    EXPECT_EQ(entry[5], "00FF10");
}

TEST_F(EventMonitor, AStartTheServerRefusesIsLoggedAndShown)
{
    // The main session has logged on already, so the error meets only the new logon made for the
    // alerter. Press is used because "Started..." is not going to appear.
    Server->SetLogonError(QStringLiteral("SCOTT"), 28000);
    Press(QStringLiteral("Alert"), QStringLiteral("stock"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return W<QPushButton>("bStartStop")->text() == "Start"; }));
    Server->SetLogonError(QStringLiteral("SCOTT"), 0);
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].Text.startsWith(QLatin1String("ORA-28000"))) << Ui.Messages[0].Text.toStdString();
    // The log holds the same text as the message box, and no "Started..." before it.
    EXPECT_EQ(Log(), QStringLiteral("\n") + Ui.Messages[0].Text + QStringLiteral("\n\n"));
    EXPECT_FALSE(M->OraAlerter1->Active());
    EXPECT_TRUE(W<QComboBox>("CBEventNames")->isEnabled());
}

TEST_F(EventMonitor, ClosingWhileListeningStopsTheWaitAndTheMainSessionStaysFree)
{
    // One session for every window: the wait is on the alerter's own.
    Prefs().Set(Pref::RBSingleSession, true);
    // The window from SetUp was opened under the multi-session setting, so another is opened after
    // the change.
    Open();
    EXPECT_EQ(M->OraSession1, DM->OraSessionMain);
    // Counted after the window is open, so the one session added by Start is the alerter's.
    const int before = Server->SessionCount();
    Start(QStringLiteral("Alert"), QStringLiteral("stock"));
    EXPECT_EQ(Server->SessionCount(), before + 1);
    // The main session answers at once while the alerter waits.
    EXPECT_EQ(DM->OraSessionMain->ExecSQL(QStringLiteral("begin null; end;")), 0);

    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList())
        if (s->widget() == M) sub = s;
    ASSERT_NE(sub, nullptr);
    sub->close();
    // Checked without a wait: closing must end the listening session before close returns.
    EXPECT_EQ(Server->SessionCount(), before);
    M = nullptr;
    // A signal after the close reaches no window.
    Other().ExecSQL(QStringLiteral("begin dbms_alert.signal('stock', 'late'); end;"));
    Other().Commit();
    // Gives a late delivery the chance to run now, while the test would still notice it.
    QCoreApplication::processEvents();
}

TEST_F(EventMonitor, SplitsTheNamesAtCommas)
{
    // In the last case blanks around a name go, the blank inside "b c" stays, the empty part
    // between the two commas is dropped, and quotes and semicolons are kept as typed.
    const struct {
        const char* Text;
        QStringList Names;
    } cases[] = {
        {"", {}},
        {" , ,", {}},
        {"a", {"a"}},
        {" a , b c ,, 'q;' ", {"a", "b c", "'q;'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(dac::TOraAlerter::SplitNames(QString::fromLatin1(c.Text)), c.Names) << c.Text;
}

} // namespace
