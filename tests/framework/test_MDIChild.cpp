#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QAction>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/UColorfulPanelIg.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "framework/UFrmMDIChild.h"
#include "framework/UFrmWindowList.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "shell/UFrmMain.h"
#include "core/UPreferences.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinServer;

namespace {

// A document window of a given kind (by class name, which decides its connect rule).
class TTestWindow : public TFrmMDIChild {
public:
    TTestWindow(QWidget* owner, const QString& kind, const QString& caption = QStringLiteral("Test"))
        : TFrmMDIChild(owner, caption), FKind(kind)
    {
        // The captions and FormCreate belong in this constructor, not the base one: FKind is
        // initialised only after the base is built, and a virtual call made from the base
        // constructor would not reach the override of WindowClassName.
        sWindowCaptionFull = QStringLiteral("SQL Window - ");
        sWindowCaptionShort = QStringLiteral("S - ");
        FormCreate();
    }
    QString WindowClassName() const override { return FKind; }
    QStringList Status;
    // Collects the texts instead of showing them, so a test can count how often the window
    // reported something.
    void SetStatusBarStatus(const QString& text) override { Status << text; }

private:
    QString FKind;
};

// Members are built before SetUp and destroyed after TearDown, so the folder and the dialog script
// outlive the shell forms that use them.
class MDIChildFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same name goes to DestroyShellForms in TearDown, so it is kept in a member.
        Name = testsupport::UniqueServerName(QStringLiteral("mdi"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        FrmMain->show();
    }

    void TearDown() override { testsupport::DestroyShellForms(Name); }

    void Logon()
    {
        // Connecting also starts a background load; waiting for it to end keeps its statements out
        // of what a test logs, blocks or counts later.
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
    }

    TTestWindow* Open(const QString& kind = QStringLiteral("TFrmCommandWindow"))
    {
        // The main form owns the window through its MDI subwindow, so the raw pointer dangles once
        // the window is closed or deleted. Tests that go that far keep a QPointer to the subwindow
        // instead.
        auto* w = new TTestWindow(FrmMain, kind);
        return w;
    }

    // Closed windows are freed by the event loop's deferred deletion.
    static bool Gone(const QPointer<QMdiSubWindow>& sub)
    {
        // Qt holds back deferred deletions until control returns to the event loop that posted
        // them, which does not happen inside a test body. Sending that event type explicitly
        // carries them out, after which the QPointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !sub;
    }

    // Null for a window without an owner, since no subwindow wraps it.
    static QMdiSubWindow* Sub(TFrmMDIChild* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

    // A window whose background connect the server holds (at the date format it sets).
    void OpenWithHeldConnect(std::shared_ptr<dac::standin::TStandinLatch>& latch, TTestWindow*& w)
    {
        // With a date format set, the connecting session sends a statement containing
        // nls_date_format, and that gives the latch something to match. Both steps have to precede
        // Open, which starts the connect on its own.
        Prefs().Set(Pref::ENLS_DATE_FORMAT, QStringLiteral("DD.MM.YYYY"));
        latch = Server->BlockNextCall(QStringLiteral("(?i)nls_date_format"));
        w = Open(QStringLiteral("TFrmSQLWindow"));
        // ASSERT macros need a void function, hence the reference parameters, and they leave only
        // this helper. Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test
        // as well.
        ASSERT_TRUE(latch->WaitUntilBlocked());
        EXPECT_FALSE(w->FSessionConnected);
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
};

} // namespace

// Opens a window under each session mode and compares its session pointers with the shared ones.
// Windows opened earlier are kept, to show that the async query stays on the main session for all
// of them.
TEST_F(MDIChildFixture, SessionFollowsTheSessionMode)
{
    Logon();
    auto* multi = Open();
    EXPECT_EQ(multi->OraSession1, multi->OraSessionMdiChild);
    EXPECT_TRUE(multi->OraSessionMdiChild->Connected());
    EXPECT_EQ(multi->OraQuery1->Session(), multi->OraSessionMdiChild);

    Prefs().Set(Pref::RBDualSession, true);
    auto* dual1 = Open();
    auto* dual2 = Open();
    EXPECT_EQ(dual1->OraSession1, DM->OraSessionDual);
    EXPECT_EQ(dual2->OraQuery1->Session(), DM->OraSessionDual);
    EXPECT_TRUE(DM->OraSessionDual->Connected());
    EXPECT_NE(dual1->CurrentSID, 0);
    // Equal ids follow from the shared session: the second window finds it connected and still has
    // to learn its id.
    EXPECT_EQ(dual1->CurrentSID, dual2->CurrentSID);
    EXPECT_FALSE(dual1->OraSessionMdiChild->Connected());

    Prefs().Set(Pref::RBSingleSession, true);
    auto* single = Open();
    EXPECT_EQ(single->OraSession1, DM->OraSessionMain);
    EXPECT_EQ(single->OraQuery1->Session(), DM->OraSessionMain);
    // The code assistant's background query stays on the main session in every mode.
    for (TFrmMDIChild* w : {static_cast<TFrmMDIChild*>(multi), static_cast<TFrmMDIChild*>(dual1),
                            static_cast<TFrmMDIChild*>(single)})
        EXPECT_EQ(w->OraQueryAsync->Session(), DM->OraSessionMain);

    // The dual session's after-connect work does not go with the window that connected it.
    delete Sub(dual1);
    // The first dual window, which connected this session, is gone by now. Reconnecting must still
    // run the after-connect work, and that work must reach the window that is left.
    DM->OraSessionDual->Disconnect();
    DM->OraSessionDual->Connect();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dual2->CurrentSID != 0; }));

    // Choosing one mode clears the others, as with radio buttons, so switching off the last chosen
    // one leaves no mode at all. The constructor then throws, and the local window never comes
    // into being.
    Prefs().Set(Pref::RBSingleSession, false);
    try {
        TTestWindow none(FrmMain, QStringLiteral("TFrmCommandWindow"));
        FAIL() << "no session mode must raise";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("GetSessionLincWithConnectionsModeParam return nil"));
    }
}

// The logon state and the owner each overrule the connect rule of the kind. A kind that connects
// in the background stays unconnected before logon, and a kind that connects at once stays
// unconnected after logon when it has no owner.
TEST_F(MDIChildFixture, BeforeLogonNothingConnectsAndNoOwnerMeansHidden)
{
    auto* w = Open(QStringLiteral("TFrmSQLWindow"));
    EXPECT_EQ(w->ConnectSctring, QStringLiteral("Not logged on"));
    EXPECT_FALSE(w->OraSessionMdiChild->Connected());
    EXPECT_TRUE(Sub(w)->isMaximized());

    Logon();
    TTestWindow hidden(nullptr, QStringLiteral("TFrmCommandWindow"));
    EXPECT_FALSE(hidden.isVisible());
    // Without an owner there is no entry in the window list either, so code that uses the panel
    // must allow for null.
    EXPECT_EQ(hidden.pPanelWindow, nullptr);
    EXPECT_FALSE(hidden.OraSessionMdiChild->Connected());
    EXPECT_EQ(hidden.ConnectOnCreateForm(), cftNone);
}

TEST_F(MDIChildFixture, ConnectRuleByKind)
{
    const struct { const char* Kind; TCreateFormTypeConnect Rule; } cases[] = {
        {"TFrmProcWindow", cftNone},           {"TFrmWrapUtility", cftNone},
        {"TFrmSQLWindow", cftInSecondThread},  {"TFrmSessions", cftInSecondThread},
        {"TFrmEventMonitor", cftInSecondThread}, {"TFrmCommandWindow", cftImmediately},
        {"TFrmEditorTable", cftImmediately},
    };
    // The rule is a plain function of the class name, so the table is checked without building
    // windows. The window opened after it shows that the constructor obeys the rule.
    for (const auto& c : cases)
        EXPECT_EQ(UFrmMDIChild::ConnectRuleOfClass(QString::fromLatin1(c.Kind)), c.Rule) << c.Kind;
    Logon();
    auto* prog = Open(QStringLiteral("TFrmProcWindow"));
    EXPECT_FALSE(prog->OraSessionMdiChild->Connected());
}

TEST_F(MDIChildFixture, BackgroundConnectRunsTheAfterConnectChainOnTheMainThread)
{
    Logon();
    // The script lies in the folder given to the shell forms and fails on purpose: the error
    // window it causes is the visible proof that it ran. It has to be written and closed before
    // the window opens, because the connect starts there.
    QFile f(QDir(Folder.path()).filePath(QStringLiteral("AfterConnect.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("select nosuchcolumn from dual;\n");
    f.close();
    auto* w = Open(QStringLiteral("TFrmSQLWindow"));
    // The worker's completion is delivered through the main thread's event loop, so the flag can
    // change only while WaitUntil processes events.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->FSessionConnected; }));
    EXPECT_TRUE(w->OraSessionMdiChild->Connected());
    EXPECT_NE(w->CurrentSID, 0);
    ASSERT_FALSE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).last().startsWith(QStringLiteral("AfterConnect.sql\r\n\r\n")));
}

TEST_F(MDIChildFixture, AFailedImmediateConnectLeavesACompleteUnconnectedWindow)
{
    Logon();
    // Set after the logon, so the main session is already connected and only the window's own
    // connect is refused.
    Server->SetLogonError(QString(), 1017);
    auto* w = Open();
    EXPECT_FALSE(w->OraSessionMdiChild->Connected());
    // The failure is reported in a dialog and does not leave the constructor as an exception, so
    // the window still gets its panel.
    ASSERT_NE(w->pPanelWindow, nullptr);
    ASSERT_FALSE(Ui.Messages.isEmpty());
    EXPECT_TRUE(Ui.Messages.last().Text.startsWith(QStringLiteral("Oracle connection error:\r\n")));
}

TEST_F(MDIChildFixture, AWindowClosedWhileItsConnectIsHeldFreesItsSessionAfterwards)
{
    Logon();
    std::shared_ptr<dac::standin::TStandinLatch> latch;
    TTestWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithHeldConnect(latch, w));
    QPointer<dac::TOraSession> session(w->OraSessionMdiChild);
    QPointer<QMdiSubWindow> sub(Sub(w));
    // The timer fires only when this thread processes events, so the close begins while the
    // connect is still blocked. The session may be freed only after the worker is done with it,
    // which is why the wait asks for both the subwindow and the session to be gone.
    QTimer::singleShot(100, [&] { latch->Release(); });
    sub->close();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Gone(sub) && !session; }));
}

// Runs of white space and line breaks become one blank and the ends are trimmed. A text of 200
// characters is cut to 110 plus \" ...\", while one of exactly 110 stays whole. An empty text also
// drops the separator, so \"SQL Window - \" becomes \"SQL Window\".
TEST_F(MDIChildFixture, CaptionsOfTheListAndTheTitle)
{
    const QString longText = QString(QStringLiteral("x")).repeated(200);
    const struct { QString Caption; QString Panel; } cases[] = {
        {QStringLiteral("  select 1\r\nfrom   dual  "), QStringLiteral("SQL Window - select 1 from dual")},
        {longText, QStringLiteral("SQL Window - ") + longText.left(110) + QStringLiteral(" ...")},
        {QString(QStringLiteral("y")).repeated(110), QStringLiteral("SQL Window - ") + QString(QStringLiteral("y")).repeated(110)},
        {QStringLiteral("a & b"), QStringLiteral("SQL Window - a & b")},
        {QString(), QStringLiteral("SQL Window")},
    };
    auto* w = Open();
    for (const auto& c : cases) {
        w->SetPanelCaption(c.Caption, false);
        EXPECT_EQ(w->pLWindow->text(), c.Panel);
        EXPECT_EQ(w->windowTitle(), c.Panel);
    }
    // With true the caption is a file path: the list shows the bare file name and the title the
    // full path.
    w->SetPanelCaption(QStringLiteral("/home/u/scripts/a.sql"), true);
    EXPECT_EQ(w->pLWindow->text(), QStringLiteral("SQL Window - a.sql"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("SQL Window - /home/u/scripts/a.sql"));
    FrmWindowList->ShortText1->setChecked(true);
    // Applies the stored caption again, so a switch to short texts reaches a window that is
    // already open.
    w->ResetPanelCaption(false);
    EXPECT_EQ(w->pLWindow->text(), QStringLiteral("S - a.sql"));

    Prefs().Set(Pref::CBShowSIDWindowTitle, true);
    Prefs().Set(Pref::CBShowSIDWindowListCaption, false);
    // The id prefix has separate preferences for the title and the list, so here only the title
    // gets \"[42]\". An absolute caption replaces the window's own prefix text but keeps the id.
    w->CurrentSID = 42;
    w->SetPanelCaption(QStringLiteral("q"), false);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("[42] SQL Window - q"));
    EXPECT_EQ(w->pLWindow->text(), QStringLiteral("S - q"));
    w->SetPanelCaptionAbsolute(QStringLiteral("Mine"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("[42] Mine"));
    EXPECT_EQ(w->pLWindow->text(), QStringLiteral("Mine"));
}

// The number is part of the object names in the list, such as PanelWindow_0 and LWindow_1. After
// window 0 closes the next one gets 1, so a name looked up later cannot hit a different window's
// panel.
TEST_F(MDIChildFixture, PanelNumbersAreNeverReused)
{
    auto* a = Open();
    EXPECT_EQ(a->StrPanelWindowID, QStringLiteral("0"));
    ASSERT_NE(FrmWindowList->findChild<QFrame*>(QStringLiteral("PanelWindow_0")), nullptr);
    ASSERT_NE(a->GetPointerToPPanelSbExecIndicator(), nullptr);
    QPointer<QMdiSubWindow> sub(Sub(a));
    sub->close();
    ASSERT_TRUE(Gone(sub));
    EXPECT_EQ(FrmWindowList->findChild<QFrame*>(QStringLiteral("PanelWindow_0")), nullptr);
    auto* b = Open();
    EXPECT_EQ(b->StrPanelWindowID, QStringLiteral("1"));
    EXPECT_NE(FrmWindowList->findChild<QLabel*>(QStringLiteral("LWindow_1")), nullptr);
}

TEST_F(MDIChildFixture, AWindowFreedWithoutItsCloseLeavesNoEmptyFrame)
{
    auto* w = Open();
    QPointer<QMdiSubWindow> sub(Sub(w));
    ASSERT_TRUE(sub);
    // Deletes the inner window directly, without a close event. The surrounding subwindow has to
    // follow by deferred deletion, or the MDI area would keep a frame whose widget is null.
    delete w;
    ASSERT_TRUE(Gone(sub));
    for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList()) EXPECT_NE(s->widget(), nullptr);
}

TEST_F(MDIChildFixture, StateIsMirroredOnlyWhileActiveAndSaveForAnyWindow)
{
    auto* a = Open();
    auto* b = Open();
    // Makes b the active window, so that the changes to a that follow must reach its own indicator
    // but not the Execute and Break actions.
    FrmMain->MdiArea()->setActiveSubWindow(Sub(b));
    a->SetCanExecute(true);
    a->SetCanBreak(true);
    EXPECT_FALSE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    a->SetNeedSave(true);
    // A change of any window's need-save flag sets Save, active or not.
    EXPECT_TRUE(FrmMain->SaveAction->isEnabled());
    EXPECT_TRUE(a->GetPointerToPPanelSbExecIndicator()->NeedSave());
    b->SetCanExecute(true);
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    b->SetCanExecute(false);
    EXPECT_FALSE(FrmMain->actExecute->isEnabled());
    EXPECT_EQ(b->GetPointerToPPanelSbExecIndicator()->StateIg(), cpsExecuting);
    // Called directly, this copies the state of a into the main form's actions without changing
    // the active subwindow.
    a->FormActivate();
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_TRUE(FrmMain->actBreak->isEnabled());
    // An auto-commit session never offers commit.
    a->OraSession1->SetAutoCommit(true);
    a->SetCanCommitRollback(true);
    EXPECT_FALSE(a->FCanCommitRollback);
}

// Preference 1 commits, 2 rolls back and 0 asks; the answer then decides, and Cancel keeps the
// window open. Each round ends its transaction in its own way, which is read from the server's
// log.
TEST_F(MDIChildFixture, CloseQuestionsOfAnOpenTransaction)
{
    Logon();
    Server->ClearLog();
    struct Case { int Preference; int Answer; bool Closes; const char* Ends; };
    const Case cases[] = {
        {1, 0, true, "commit"}, {2, 0, true, "rollback"},
        {0, vcl::IDYES, true, "commit"}, {0, vcl::IDNO, true, "rollback"}, {0, vcl::IDCANCEL, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Preference * 10 + c.Answer);
        Prefs().Set(Pref::CBLogoffWithOpenTransaction, c.Preference);
        auto* w = Open();
        // The server lives through all rounds, so each needs its own table name: preference 1
        // without an answer gives t_10, preference 2 gives t_20.
        w->ExecuteSQLCommand(QStringLiteral("create table t_%1 (n number)").arg(c.Preference * 10 + c.Answer));
        w->ExecuteSQLCommand(QStringLiteral("insert into t_%1 values (1)").arg(c.Preference * 10 + c.Answer));
        w->SetCanCommitRollback(true);
        // An answer of 0 means that no question is expected. The check for pending answers after
        // the loop shows that each queued answer was really asked for.
        if (c.Answer) Ui.Answer(c.Answer);
        // Clears what the create and insert logged, so a commit or rollback found below comes from
        // the close.
        Server->ClearLog();
        QPointer<QMdiSubWindow> sub(Sub(w));
        sub->close();
        EXPECT_EQ(bool(sub) && sub->isVisible(), !c.Closes);
        bool ended = false;
        for (const auto& e : Server->Log()) ended = ended || e.Kind == QLatin1String(c.Ends);
        if (*c.Ends) { EXPECT_TRUE(ended); }
        // A cancelled close must leave the session's handlers in place, since the window goes on
        // being used.
        if (!c.Closes) { EXPECT_TRUE(bool(w->OraSessionMdiChild->OnConnectionLost)); }
        // Only the cancelled round gets here with a live subwindow. It is removed by hand, so that
        // its open transaction does not carry over into the next round or the teardown.
        if (!Gone(sub)) {
            w->HasCloseQuery = false;
            delete sub;
        }
    }
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(MDIChildFixture, ALockTableTransactionIsAskedAboutAndADeadConnectionCloses)
{
    Logon();
    auto* w = Open();
    w->ExecuteSQLCommand(QStringLiteral("create table tl (n number)"));
    // A lock opens a transaction without changing a row, and the test does not set the commit
    // flag. The question must therefore come from the session's real state.
    w->ExecuteSQLCommand(QStringLiteral("lock table tl in exclusive mode"));
    Ui.Answer(vcl::IDCANCEL);
    QPointer<QMdiSubWindow> sub(Sub(w));
    sub->close();
    EXPECT_TRUE(sub);
    EXPECT_TRUE(Ui.Last().Text.startsWith(QStringLiteral("Commit transaction of ")));

    w->SetCanCommitRollback(true);
    // With a dead connection there is nothing left to commit, so no answer is queued: the close
    // has to warn and go through.
    Server->SetPingFails();
    sub->close();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Gone(sub); }));
    EXPECT_EQ(Ui.Last().Kind, QStringLiteral("warning"));
}

TEST_F(MDIChildFixture, ExecutingWindowAsksAndStaysOpen)
{
    auto* w = Open();
    // Being able to break is what marks a window as executing. The flag is cleared at the end, as
    // the teardown would otherwise meet the same question with no answer queued.
    w->SetCanBreak(true);
    Ui.Answer(vcl::IDNO);
    QPointer<QMdiSubWindow> sub(Sub(w));
    sub->close();
    EXPECT_TRUE(sub);
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("Script is still executing.\r\nDo you want terminate execution?"));
    w->SetCanBreak(false);
}

TEST_F(MDIChildFixture, LostConnectionRunsAQueryAgainButReportsChanges)
{
    Logon();
    auto* w = Open();
    // The next call loses the connection. A query can be repeated without harm, so the window
    // reconnects, runs it again and returns its value, leaving one status text as the only trace.
    Server->LoseConnectionOnNextCall();
    EXPECT_EQ(w->SelectSQLText(QStringLiteral("select 'a' from dual"), {}, {}), QStringLiteral("a"));
    EXPECT_EQ(w->Status.size(), 1);
    w->ExecuteSQLCommand(QStringLiteral("create table tx (n number)"));
    w->ExecuteSQLCommand(QStringLiteral("insert into tx values (1)"));
    w->SetCanCommitRollback(true);
    // A change is not repeated, because the earlier insert of the same transaction went down with
    // the connection. The error reaches the caller, the commit flag is cleared and the session is
    // connected again for further work.
    Server->LoseConnectionOnNextCall();
    EXPECT_THROW(w->ExecuteSQLCommand(QStringLiteral("insert into tx values (2)")), rtl::EOraError);
    EXPECT_FALSE(w->FCanCommitRollback);
    EXPECT_TRUE(w->OraSessionMdiChild->Connected());
}

TEST_F(MDIChildFixture, SelectSQLTextFullJoinsTheRows)
{
    Logon();
    auto* w = Open();
    w->ExecuteSQLCommand(QStringLiteral("create table tf (s varchar2(5))"));
    // No rows give an empty string, and with three rows the separator stands only between the
    // values.
    EXPECT_EQ(w->SelectSQLTextFull(QStringLiteral("select s from tf"), {}, {}, QStringLiteral(", ")), QString());
    for (const char* v : {"A", "B", "C"})
        w->ExecuteSQLCommand(QStringLiteral("insert into tf values ('%1')").arg(QLatin1String(v)));
    EXPECT_EQ(w->SelectSQLTextFull(QStringLiteral("select s from tf order by s"), {}, {}, QStringLiteral(", ")),
              QStringLiteral("A, B, C"));
}

TEST_F(MDIChildFixture, DBAViewFlags)
{
    // A fresh object has its flags off until Reset turns them on. The object is global, so the
    // test puts it into a known state first.
    UseDBAViews = TUseDBAViews();
    EXPECT_FALSE(UseDBAViews.GetDBA_Jobs_available());
    UseDBAViews.Reset();
    EXPECT_TRUE(UseDBAViews.GetDBA_Jobs_available());
    // Without the preference only the jobs view is tried.
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, false);
    EXPECT_FALSE(UseDBAViews.GetDBA_Source_available());
    EXPECT_FALSE(UseDBAViews.GetDBA_Objects_available());
    EXPECT_FALSE(UseDBAViews.GetDBA_Dependencies_available());
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    EXPECT_TRUE(UseDBAViews.GetDBA_Source_available());
    // Each view has its own flag: losing the source view leaves the objects view available.
    UseDBAViews.FDBA_Source_available = false;
    EXPECT_FALSE(UseDBAViews.GetDBA_Source_available());
    EXPECT_TRUE(UseDBAViews.GetDBA_Objects_available());
}

// The newer server is asked through userenv, the older one through v$session, for which a canned
// answer of 77 is registered. The expected statement must appear in the log after the window has
// opened.
TEST_F(MDIChildFixture, SessionIdByServerVersion)
{
    const struct { const char* Version; const char* Sql; } cases[] = {
        {"19.0.0.0.0", "select userenv('sid') from dual"},
        {"9.2.0.8.0", "select sid from v$session where audsid = userenv('SESSIONID')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        Server->SetServerVersion(QString::fromLatin1(c.Version));
        Server->On(QStringLiteral("select sid from v$session where audsid = userenv('SESSIONID')"),
                   TStandinAnswer::Query({{QStringLiteral("SID"), QStringLiteral("NUMBER")}}, {{77}}));
        Logon();
        Server->ClearLog();
        auto* w = Open();
        EXPECT_TRUE(Server->Statements().contains(QString::fromLatin1(c.Sql)));
        EXPECT_NE(w->CurrentSID, 0);
        w->OraSessionMdiChild->Disconnect();
        EXPECT_EQ(w->CurrentSID, 0);
        // The next round needs a fresh connect of the main session, so that its logon meets the
        // new server version.
        DM->OraSessionMain->Disconnect();
    }
}

TEST_F(MDIChildFixture, DeletedWhileItsConnectIsHeld)
{
    Logon();
    std::shared_ptr<dac::standin::TStandinLatch> latch;
    TTestWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithHeldConnect(latch, w));
    QPointer<dac::TOraSession> session(w->OraSessionMdiChild);
    // Deleting the subwindow destroys the window while the worker still uses the session. The
    // session must survive until the latch is released and the completion frees it, and no dialog
    // may appear for a window that is gone.
    delete Sub(w);
    ASSERT_TRUE(session);
    latch->Release();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !session; }));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

// The program's end waits for a held connect, so that it never runs on into freed sessions, and
// frees the sessions of windows closed meanwhile; a window still open frees its own.
TEST_F(MDIChildFixture, TheEndWaitsForAHeldConnectAndLeavesNoSessionBehind)
{
    Logon();
    for (const bool closedFirst : {true, false}) {
        std::shared_ptr<dac::standin::TStandinLatch> latch;
        TTestWindow* w = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenWithHeldConnect(latch, w));
        QPointer<dac::TOraSession> session(w->OraSessionMdiChild);
        QPointer<QMdiSubWindow> sub(Sub(w));
        if (closedFirst) delete sub;
        // The release comes from another thread because FinishBackgroundConnects blocks this one,
        // so a timer here could not be relied on. The latch is captured by value, which keeps it
        // alive for the thread.
        std::thread releaser([latch] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            latch->Release();
        });
        TFrmMDIChild::FinishBackgroundConnects();
        releaser.join();
        // Shows that the wait ended through the release and not because the latch gave up by
        // itself.
        EXPECT_FALSE(latch->TimedOut()) << closedFirst;
        // A window deleted first has left its session to the wait, which frees it. A window still
        // open keeps its session until the subwindow is deleted next; if that was already deleted,
        // the QPointer is null and the delete does nothing.
        EXPECT_EQ(bool(session), !closedFirst) << closedFirst;
        delete sub;
        EXPECT_FALSE(session) << closedFirst;
        // The completion that comes later finds nothing left to free.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join('|').toStdString();
}

TEST_F(MDIChildFixture, LostConnectionInATransactionIsReported)
{
    Logon();
    auto* w = Open();
    w->ExecuteSQLCommand(QStringLiteral("create table tq (n number)"));
    w->ExecuteSQLCommand(QStringLiteral("insert into tq values (1)"));
    Server->LoseConnectionOnNextCall();
    try {
        w->ExecuteSQLCommand(QStringLiteral("insert into tq values (2)"));
        FAIL() << "a change on a lost connection must fail";
    } catch (const rtl::EOraError& e) {
        EXPECT_TRUE(e.Message().endsWith(UDM::LostConnectionText(QString())));
    }
    // The table outlives the lost session but its uncommitted row does not, so the count is 0:
    // neither the first insert nor the failed second one remains.
    EXPECT_EQ(w->SelectSQLText(QStringLiteral("select count(*) from tq"), {}, {}), QStringLiteral("0"));
}

// The window opened last is active and cannot execute, so the action is off although the first
// window could. Each activation must replace the action's state and the highlighted panel with
// those of the window entered.
TEST_F(MDIChildFixture, ActivationCopiesTheWholeState)
{
    auto* a = Open();
    a->SetCanExecute(true);
    auto* b = Open();
    EXPECT_FALSE(FrmMain->actExecute->isEnabled());
    FrmMain->MdiArea()->setActiveSubWindow(Sub(a));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_EQ(FrmWindowList->ActivePanel(), a->pPanelWindow);
    FrmMain->MdiArea()->setActiveSubWindow(Sub(b));
    EXPECT_FALSE(FrmMain->actExecute->isEnabled());
    EXPECT_EQ(FrmWindowList->ActivePanel(), b->pPanelWindow);
}

TEST_F(MDIChildFixture, ErrorsOfATriggerAreShiftedToItsKeywordLine)
{
    Logon();
    auto* w = Open();
    // Stays -1 until the handler runs, then tells whether the statement had an owner bind. For the
    // user's own objects user_errors is read, which needs none, so 0 is expected.
    int ownerBind = -1;
    Server->OnMatch(QStringLiteral("(?i)from\\s+sys\\.user_errors"), [&](const dac::standin::TStandinCall& call) {
        ownerBind = call.Bind(QStringLiteral("o")).isValid() ? 1 : 0;
        return TStandinAnswer::Query({{QStringLiteral("ATTRIBUTE")}, {QStringLiteral("LINE"), QStringLiteral("NUMBER")},
                                      {QStringLiteral("POSITION"), QStringLiteral("NUMBER")}, {QStringLiteral("TEXT")}},
                                     {{QStringLiteral("ERROR"), 2, 5, QStringLiteral("PLS-00201")}});
    });
    Server->OnMatch(QStringLiteral("(?i)from\\s+sys\\.all_errors"),
                    TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    db::TMemTableEh table;
    for (const char* f : {"ATTRIBUTE", "TEXT"}) table.FieldDefs().Add(QString::fromLatin1(f), db::ftString, 100);
    for (const char* f : {"LINE", "POSITION"}) table.FieldDefs().Add(QString::fromLatin1(f), db::ftInteger);
    editor::TSyntaxMemo memo;
    const struct { const char* Text; int Line; } cases[] = {
        {"create trigger t before insert on x\n-- begin here\n/* declare */\nbegin\n  null;\nend;", 5},
        {"create trigger t before insert on x\ndeclare\n  n number;\nbegin\nnull;\nend;", 3},
        {"begin null; end;", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        memo.setText(QString::fromLatin1(c.Text));
        w->GetErrors(&table, &memo, QStringLiteral("TRIGGER"), DM->User, QStringLiteral("T"));
        // The same table is filled in each round, so a count of 1 also shows that the rows of the
        // round before were removed.
        ASSERT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(table.FieldByName(QStringLiteral("LINE"))->AsInteger(), c.Line);
        EXPECT_EQ(table.FieldByName(QStringLiteral("ATTRIBUTE"))->AsString(), QStringLiteral("error"));
        EXPECT_EQ(ownerBind, 0);
    }
    // Another owner's errors are read from all_errors, which fails here, and the caller gets an
    // abort. No memo is needed for this type, as there are no lines to shift.
    EXPECT_THROW(w->GetErrors(&table, nullptr, QStringLiteral("VIEW"), QStringLiteral("OTHER"), QStringLiteral("V")),
                 rtl::EAbort);
}

TEST_F(MDIChildFixture, ObjectScriptFallsBackToTheDBASourceView)
{
    Logon();
    auto* w = Open();
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    UseDBAViews.Reset();
    const auto sourceCols = std::vector<dac::standin::TStandinCol>{{QStringLiteral("TEXT")}};
    // Finding no rows, not an error, is what sends the reader on to the DBA view, which returns
    // the source in two rows.
    Server->OnMatch(QStringLiteral("(?i)sys\\.all_source"), TStandinAnswer::Query(sourceCols, {}));
    int dbaHits = 0;
    Server->OnMatch(QStringLiteral("(?i)sys\\.dba_source"), [&](const dac::standin::TStandinCall&) {
        ++dbaHits;
        return TStandinAnswer::Query(sourceCols, {{QStringLiteral("FUNCTION f return number is\n")},
                                                  {QStringLiteral("begin return 1; end;")}});
    });
    const QString text = w->GetObjectScriptText(QStringLiteral("FUNCTION"), QStringLiteral("OTHER"),
                                                QStringLiteral("F"), QString());
    EXPECT_EQ(dbaHits, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("begin return 1; end;")));
    // The stored source begins at the word FUNCTION, so the window has to put the create clause in
    // front.
    EXPECT_TRUE(text.startsWith(QStringLiteral("CREATE OR REPLACE"), Qt::CaseInsensitive));
    EXPECT_EQ(w->GetObjectScriptText(QStringLiteral("FUNCTION"), QString(), QStringLiteral("F"), QString()), QString());

    // Without the privilege the DBA view is tried once per logon.
    Server->ClearHandlers();
    Server->OnMatch(QStringLiteral("(?i)sys\\.all_source"), TStandinAnswer::Query(sourceCols, {}));
    Server->OnMatch(QStringLiteral("(?i)sys\\.dba_source"),
                    TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    EXPECT_EQ(w->GetObjectScriptText(QStringLiteral("FUNCTION"), QStringLiteral("OTHER"), QStringLiteral("F"), QString()),
              QString());
    // The refused view is marked as unavailable without a dialog, and GetDBA_Source_available then
    // answers false until the flags are reset.
    EXPECT_FALSE(UseDBAViews.FDBA_Source_available);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(MDIChildFixture, ExecuteWaitsForTheBackgroundConnect)
{
    Logon();
    std::shared_ptr<dac::standin::TStandinLatch> latch;
    TTestWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithHeldConnect(latch, w));
    w->SetCanExecute(true);
    // The timer belongs to this thread, so ExecuteSQL must keep processing events while it waits,
    // or the release could not happen.
    QTimer::singleShot(50, [&] { latch->Release(); });
    w->ExecuteSQL();
    EXPECT_TRUE(w->FSessionConnected);
    EXPECT_TRUE(w->OraSessionMdiChild->Connected());
    EXPECT_TRUE(w->FCanBreak);
    EXPECT_EQ(w->ExecuteStatus, etExecuting);
    // Ends the executing state, so that closing the window in the teardown does not ask about a
    // running script.
    w->SetCanBreak(false);

    // Without the main session there is no logon to work under, so executing tells the user and
    // aborts instead of waiting.
    DM->OraSessionMain->Disconnect();
    EXPECT_THROW(w->ExecuteSQL(), rtl::EAbort);
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("You haven't connected to database"));
}
