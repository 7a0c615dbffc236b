// The sessions window: Tools › Sessions lists the user sessions (read on a worker over the
// window's session), keeps the current SID across refreshes, shows the current session's SQL
// text, and kills the sessions chosen after a question naming them; a failed kill asks whether
// to go on.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QSysInfo>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QScopeGuard>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "platform/rtl/IniFiles.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/vcl/Dialogs.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "framework/UFrmFindColumn.h"
#include "framework/UFrmVisibleColumns.h"
#include "tools/UFrmSessions.h"

namespace {

using dac::standin::TStandinAnswer;

// Gives each test a server and a connected shell but leaves the window closed, so that a test can
// connect other sessions first and find them in the first list. Lists and details are read on a
// worker, so a test waits with Settled after whatever starts a read and before it checks the
// result.
class Sessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("sessions"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
    }
    void TearDown() override
    {
        // The extra sessions are ended while their server and the shell still exist.
        Others.clear();
        // A leftover answer means a question the test expected was not asked.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        testsupport::DestroyShellForms(Name);
    }

    // Opens the window from Tools › Sessions and waits for its first list.
    void Open()
    {
        QAction* action = FrmMain->findChild<QAction*>(QStringLiteral("actSessions"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        // M stays null if no window of this type appears, and the ASSERT below then ends Open
        // before M is used.
        M = testsupport::OpenNewWindow<TFrmSessions>(action);
        ASSERT_NE(M, nullptr);
        ASSERT_TRUE(Settled());
    }
    // Waits until the window has no read in progress. It gives false if the time runs out, so
    // callers wrap it in ASSERT_TRUE.
    bool Settled() const
    {
        return testsupport::WaitUntil([this] { return !M->Busy(); });
    }
    // Clicks the button and waits for the list to be read. It says nothing about success: after a
    // refused read the window is settled as well, with its list closed.
    void Refresh()
    {
        QTest::mouseClick(M->tbRefresh, Qt::LeftButton);
        ASSERT_TRUE(Settled());
    }
    // Another session on the same server.
    dac::TOraSession& Other(const QString& user, const QString& password)
    {
        // Others owns the session through a pointer, so the reference handed out stays valid when
        // the vector grows, until Others is cleared.
        auto s = std::make_unique<dac::TOraSession>();
        s->SetServer(QStringLiteral("standin:") + Name);
        s->SetUsername(user);
        s->SetPassword(password);
        s->Connect();
        Others.push_back(std::move(s));
        return *Others.back();
    }
    // Asks the session itself for its SID. This is a statement like any other: it changes what the
    // server reports as the session's SQL and counts among its cursors, so the point at which a
    // test calls it matters.
    static int Sid(dac::TOraSession& s)
    {
        dac::TOraQuery q;
        q.SetSession(&s);
        q.SetSQL(QStringLiteral("select sys_context('USERENV', 'SID') from dual"));
        q.Open();
        return q.Fields()[0]->AsString().toInt();
    }
    // The list's values of a column, row by row.
    QStringList Column(const char* name) const
    {
        // Walks the records, numbered from 1, and returns to the bookmarked one, so the current
        // session is the same afterwards. A closed list gives an empty result.
        QStringList out;
        db::TMemTableEh* t = M->MT_Sessions;
        if (!t->Active()) return out;
        const db::TBookmark at = t->GetBookmark();
        for (int i = 1; i <= t->RecordCount(); ++i) {
            t->SetRecNo(i);
            out << t->FieldByName(QLatin1String(name))->AsString();
        }
        t->GotoBookmark(at);
        return out;
    }
    // Makes the session's row current, which the details and the trace commands work on. A SID
    // missing from the list fails the test here.
    void GoToSid(int sid) { ASSERT_TRUE(M->MT_Sessions->Locate(QStringLiteral("SID"), sid)); }
    int CurrentSid() const { return M->MT_Sessions->FieldByName(QStringLiteral("SID"))->AsInteger(); }
    // Holds the error texts shown since the test began or the messages were last cleared. Tests
    // with several steps therefore note the size beforehand and compare what was added.
    QStringList Errors() const { return Ui.Texts(QStringLiteral("errorwindow")); }
    // The SQL Text tab's rows joined.
    QString SqlText() const
    {
        // Joins the pieces in row order and leaves the query at its end, so a test must not count
        // on a current row afterwards.
        QString out;
        dac::TOraQuery* q = M->QSQLText;
        if (!q->Active()) return out;
        for (q->First(); !q->Eof(); q->Next()) out += q->FieldByName(QStringLiteral("SQL_TEXT"))->AsString();
        return out;
    }

    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    testsupport::TScriptedUI Ui;
    // Null until Open. Tests that loop use this to open the window in the first pass and refresh
    // it in later ones.
    TFrmSessions* M = nullptr;
    std::vector<std::unique_ptr<dac::TOraSession>> Others;
};

TEST_F(Sessions, ListsTheUserSessionsByUserAndSid)
{
    // Connected before the window opens, so it has to be in the very first list.
    dac::TOraSession& hr = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    Open();
    // The caption, with the window session's SID in front once it is painted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\[\\d+\\] )?Sessions$")).match(M->windowTitle()).hasMatch())
        << M->windowTitle().toStdString();
    EXPECT_EQ(M->tbRefresh->text(), "Refresh (F5)");
    EXPECT_EQ(M->tbKill->text(), "Kill Sessions");
    const QStringList users = Column("USERNAME");
    // At least three sessions: HR's, the main one and the window's own.
    ASSERT_GE(users.size(), 3);
    EXPECT_EQ(users[0], "HR");
    for (int i = 1; i < users.size(); ++i) EXPECT_EQ(users[i], "SCOTT");
    const QStringList sids = Column("SID");
    EXPECT_EQ(sids[0].toInt(), Sid(hr));
    // Starts at 2 because row 0 is HR's. The user sorts before the SID, so HR's number may be
    // higher than those after it; the SIDs have to rise within SCOTT's rows alone.
    for (int i = 2; i < sids.size(); ++i) EXPECT_LT(sids[i - 1].toInt(), sids[i].toInt());
    EXPECT_TRUE(sids.contains(QString::number(Sid(*DM->OraSessionMain))));
    // The columns in their order, bound by name: the first 24 shown, a column the server lacks
    // empty, the rest hidden until the user shows them.
    grid::TDBGridColumnsEh& cols = M->DBGridSesseions->Columns();
    // Indexes run from 0 to 96. The table below takes both sides of the border, 23 as the last
    // column shown and 24 as the first one hidden.
    ASSERT_EQ(cols.Count(), 97);
    const struct {
        int Index;
        const char* Field;
        bool Visible;
    } columns[] = {{0, "SID", true}, {2, "USERNAME", true}, {7, "MACHINE", true}, {23, "TYPE", true},
                   {24, "AUDSID", false}, {46, "SQL_HASH_VALUE", false}, {96, "ECID", false}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.Field);
        EXPECT_EQ(cols[c.Index]->FieldName(), QLatin1String(c.Field));
        EXPECT_EQ(cols[c.Index]->Visible(), c.Visible);
    }
    EXPECT_EQ(M->MT_Sessions->FindField(QStringLiteral("CLIENT_INFO")), nullptr);
    EXPECT_EQ(Column("MACHINE").value(0), QSysInfo::machineHostName());
    // The first row is current; "Hide" reads nothing.
    EXPECT_EQ(M->MT_Sessions->RecNo(), 1);
    EXPECT_EQ(M->PCSessionInfo->currentWidget(), M->TSHide);
    EXPECT_FALSE(M->QSQLText->Active());
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Sessions, RefreshKeepsTheCurrentSidOrFallsBackToTheFirstRow)
{
    dac::TOraSession& hr = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    Open();
    const int main = Sid(*DM->OraSessionMain);
    GoToSid(main);
    // The new HR session sorts ahead of SCOTT's and moves the main session's row down. Keeping the
    // row number would land on another session, so the test passes just when the SID is followed.
    dac::TOraSession& hr2 = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    Refresh();
    EXPECT_EQ(CurrentSid(), main);
    EXPECT_EQ(Column("USERNAME").count("HR"), 2);
    // F5 refreshes too; the remembered session has ended: the first row.
    GoToSid(Sid(hr2));
    // Ends the session after its row was made current, so the SID the window remembers is gone
    // from the next list.
    hr2.Disconnect();
    QTest::keyClick(M, Qt::Key_F5);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(M->MT_Sessions->RecNo(), 1);
    EXPECT_EQ(CurrentSid(), Sid(hr));
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Sessions, ARefusedListShowsWhyAndLeavesItEmpty)
{
    Open();
    // Error 942 brings two error windows, a hint about v$session and then the server's text. Error
    // 1031 brings the server's text alone.
    const struct {
        int Code;
        QString Text;
        QStringList Shown;
    } cases[] = {
        {942, QStringLiteral("table or view does not exist"),
         {QStringLiteral("To view session information you must have access to the v$session view."),
          QStringLiteral("ORA-00942: table or view does not exist")}},
        {1031, QStringLiteral("insufficient privileges"), {QStringLiteral("ORA-01031: insufficient privileges")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // The pattern is a regular expression, hence the escaped dollar sign. The handler stays in
        // force until it is removed, so the refresh after its removal shows that the window
        // recovers.
        const int handler = Server->OnMatch(QStringLiteral("from v\\$session where"), TStandinAnswer::Error(c.Code, c.Text));
        const int before = int(Errors().size());
        Refresh();
        EXPECT_EQ(Errors().mid(before), c.Shown);
        EXPECT_FALSE(M->MT_Sessions->Active());
        Server->RemoveHandler(handler);
        Refresh();
        EXPECT_TRUE(M->MT_Sessions->Active());
        // Two sessions are certain to be there: the main one and the window's own.
        EXPECT_GE(M->MT_Sessions->RecordCount(), 2);
    }
}

TEST_F(Sessions, TheWindowStaysLiveWhileItsSessionIsHeld)
{
    Open();
    const int rows = M->MT_Sessions->RecordCount();
    // The server holds the next matching call until the latch is released, which freezes the
    // refresh in mid-read.
    auto latch = Server->BlockNextCall(QStringLiteral("from v\\$session where"));
    QTest::mouseClick(M->tbRefresh, Qt::LeftButton);
    // Without this wait the checks below could run before the worker has reached the server.
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // The click came back at once: the list is being read, the one before stays on screen.
    EXPECT_TRUE(M->Busy());
    EXPECT_TRUE(M->MT_Sessions->Active());
    EXPECT_EQ(M->MT_Sessions->RecordCount(), rows);
    EXPECT_GE(rows, 1);
    // Another refresh meanwhile is not needed.
    QTest::mouseClick(M->tbRefresh, Qt::LeftButton);
    // Must come before Settled, since the window stays busy as long as its call is held.
    latch->Release();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(M->MT_Sessions->Active());
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Sessions, SqlTextShowsTheCurrentSessionsStatementInPieces)
{
    dac::TOraSession& hr = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(hr);
    // The server keeps the text in pieces of 64 characters. This one has 26 and fits in one row,
    // (26 + 63) / 64 = 1; the long one has 442 and needs (442 + 63) / 64 = 7.
    const QString shortText = QStringLiteral("select 42 answer from dual");
    QString longText = QStringLiteral("select 'a' c0");
    // Both places in the pattern take the same number, so i = 3 adds ", 'value number 3' c3".
    for (int i = 1; i < 20; ++i) longText += QStringLiteral(", 'value number %1' c%1").arg(i);
    longText += QStringLiteral(" from dual");
    for (const QString& text : {shortText, longText}) {
        SCOPED_TRACE(text.toStdString());
        // The statement is run before the list is read, so that the row carries this text and not
        // the SID query sent earlier.
        dac::TOraQuery q;
        q.SetSession(&hr);
        q.SetSQL(text);
        q.Open();
        if (!M) Open();
        else Refresh();
        GoToSid(sid);
        M->PCSessionInfo->setCurrentWidget(M->TSSQLText);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(SqlText(), text);
        EXPECT_EQ(M->QSQLText->RecordCount(), (text.size() + 63) / 64);
        EXPECT_EQ(M->DBGridSQLText->DataSource()->DataSet(), M->QSQLText);
        // Leaves the tab, so that the next pass switches to it again and reads the new statement.
        M->PCSessionInfo->setCurrentWidget(M->TSHide);
    }
    // A session that has sent nothing: the tab is empty.
    dac::TOraSession& idle = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    Refresh();
    // The SID is asked after the refresh on purpose: asking is itself a statement, and the row has
    // to be read while the session has sent nothing.
    ASSERT_TRUE(M->MT_Sessions->Locate(QStringLiteral("SID"), Sid(idle)));
    M->PCSessionInfo->setCurrentWidget(M->TSSQLText);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(M->QSQLText->Active());
    EXPECT_EQ(SqlText(), QString());
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Sessions, EachDetailTabReadsItsViewForTheCurrentSession)
{
    dac::TOraSession& hr = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    // This query is the first of the three statements expected in HR's cursor cache; the create
    // and the insert below are the other two.
    const int sid = Sid(hr);
    // HR's open transaction holds a table: its lock is listed with the table's name.
    hr.SetAutoCommit(false);
    dac::TOraQuery work;
    work.SetSession(&hr);
    for (const char* sql : {"create table hr_notes (id number)", "insert into hr_notes values (1)"}) {
        work.SetSQL(QLatin1String(sql));
        work.ExecSQL();
    }
    Open();
    GoToSid(sid);
    // The expected number of statistics is taken from the server, so the test does not depend on
    // how many it defines.
    dac::TOraQuery names;
    names.SetSession(DM->OraSessionMain);
    names.SetSQL(QStringLiteral("select count(*) from v$statname"));
    names.Open();
    const int statistics = names.Fields()[0]->AsInteger();
    ASSERT_GT(statistics, 0);
    const struct {
        QWidget* Page;
        dac::TOraQuery* Query;
        grid::TDBGridEh* Grid;
        QString FirstColumn;
        int Rows;
    } cases[] = {
        // HR's cursor cache: the three statements it sent.
        {M->TSCursors, M->QCursors, M->DBGridCursors, QStringLiteral("SADDR"), 3},
        {M->TSStatistics, M->QStatistics, M->DBGridStatistics, QStringLiteral("NAME"), statistics},
        {M->TSLocks, M->QLocks, M->DBGridLocks, QStringLiteral("ADDR"), 1},
        {M->TSSesLongOps, M->QSesLongOps, M->DBGridSesLongOps, QStringLiteral("SID"), 0},
    };
    // For each tab, the grid must be bound to the query, and the query must have run with the
    // current session's SID as its parameter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FirstColumn.toStdString());
        M->PCSessionInfo->setCurrentWidget(c.Page);
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(c.Query->Active());
        EXPECT_EQ(c.Grid->DataSource()->DataSet(), c.Query);
        EXPECT_EQ(c.Query->Fields()[0]->FieldName(), c.FirstColumn);
        EXPECT_EQ(c.Query->RecordCount(), c.Rows);
        EXPECT_EQ(c.Query->ParamByName(QStringLiteral("sid"))->AsInteger(), sid);
        if (c.Query == M->QLocks) { EXPECT_EQ(c.Query->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(), "HR_NOTES"); }
        // The query stands on its first row, which is the statement HR sent last.
        if (c.Query == M->QCursors) { EXPECT_EQ(c.Query->FieldByName(QStringLiteral("SQL_TEXT"))->AsString(), "insert into hr_notes values (1)"); }
        if (c.Query == M->QStatistics) {
            EXPECT_NE(c.Query->FindField(QStringLiteral("STATISTIC#")), nullptr);
            EXPECT_NE(c.Query->FindField(QStringLiteral("VALUE")), nullptr);
        }
    }
    // Back on "Hide" nothing more is read; an empty list closes the details.
    M->PCSessionInfo->setCurrentWidget(M->TSHide);
    ASSERT_TRUE(Settled());
    M->MT_Sessions->Close();
    // The handler is called directly, so the check does not depend on whether closing the list
    // sets it off.
    M->MT_SessionsAfterScroll();
    for (dac::TOraQuery* q : {M->QCursors, M->QSQLText, M->QStatistics, M->QLocks, M->QSesLongOps}) EXPECT_FALSE(q->Active());
    // The tabs in their order.
    QStringList tabs;
    for (int i = 0; i < M->PCSessionInfo->count(); ++i) tabs << M->PCSessionInfo->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Hide", "Cursors", "SQL Text", "Statistics", "Locks", "LongOps"}));
    EXPECT_TRUE(Errors().isEmpty());
    // Ends HR's open transaction, which held the lock up to here.
    work.SetSQL(QStringLiteral("rollback"));
    work.ExecSQL();
}

// Trace On at each level and Trace Off set the current session's trace through DBMS_SYSTEM on the
// main session; without EXECUTE on it the user is told how to get it. Both leave the popup while
// two rows are selected.
TEST_F(Sessions, TraceSetsTheCurrentSessionsTraceLevel)
{
    dac::TOraSession& hr = Other(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(hr);
    Open();
    GoToSid(sid);
    QStringList captions;
    for (QAction* a : M->TraceOn->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"1 - Standard SQL_TRACE functionality", "4 - As level 1 plus tracing of bind variables",
                                     "8 - As level 1 plus wait events", "12 - As level 1 plus bind variables and wait events"}));
    // The first try comes before the grant, so the server refuses it and the hint is added below
    // its message.
    M->TraceOn->actions()[0]->trigger();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains("PLS-00201")) << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].endsWith("\n\nYou need to grant execute on dbms_system to this user when connected as SYSDBA."));
    // SYS grants the right to scott, the user of the main session that sends the trace calls.
    dac::TOraSession& sys = Other(QStringLiteral("sys"), QStringLiteral("change_on_install"));
    dac::TOraQuery grant;
    grant.SetSession(&sys);
    grant.SetSQL(QStringLiteral("grant execute on sys.dbms_system to scott"));
    grant.ExecSQL();
    // Reads back the trace state, the waits and the binds, in that order, as one text. Level 12
    // gives "ENABLED TRUE TRUE"; level 4 has binds but no waits and gives "ENABLED FALSE TRUE".
    const auto traceColumns = [&] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select sql_trace || ' ' || sql_trace_waits || ' ' || sql_trace_binds from v$session where sid = %1").arg(sid));
        q.Open();
        return q.Fields()[0]->AsString();
    };
    // The order matters: going from level 12 down to 4 shows that the waits are switched off
    // again, and the last case has a running trace to end.
    const struct {
        QAction* Command;
        const char* Message;
        const char* Columns;
    } cases[] = {
        {M->TraceOn->actions()[3], "The 12 level of trace is successfully ON!", "ENABLED TRUE TRUE"},
        {M->TraceOn->actions()[1], "The 4 level of trace is successfully ON!", "ENABLED FALSE TRUE"},
        {M->TraceOff, "The trace is successfully OFF!", "DISABLED FALSE FALSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        c.Command->trigger();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(Ui.Texts(QStringLiteral("information")).value(0), QLatin1String(c.Message));
        // Clears the messages, so that the first one in the next pass belongs to that pass.
        Ui.Messages.clear();
        EXPECT_EQ(traceColumns(), QLatin1String(c.Columns));
    }
    // The popup's handler is called without showing a menu; it sets which commands are visible for
    // the rows selected at that moment.
    M->PM_SessionsPopup();
    // TraceOn is a submenu, so its visibility in the popup is that of its menu action.
    EXPECT_TRUE(M->TraceOn->menuAction()->isVisible());
    EXPECT_TRUE(M->TraceOff->isVisible());
    // Selection works on the current row, so each row is made current first and then added.
    for (int i = 1; i <= 2; ++i) {
        M->MT_Sessions->SetRecNo(i);
        M->DBGridSesseions->SelectedRows().SetCurrentRowSelected(true);
    }
    M->PM_SessionsPopup();
    EXPECT_FALSE(M->TraceOn->menuAction()->isVisible());
    EXPECT_FALSE(M->TraceOff->isVisible());
}

// The list's columns, the details' side and the auto refresh come back in the next window; the
// list prints through the shared grid printer.
TEST_F(Sessions, LayoutIsKeptAndTheListPrints)
{
    Open();
    // Column 2 is USERNAME, shown by default, so finding it hidden later proves that the layout
    // was stored.
    M->DBGridSesseions->Columns()[2]->SetVisible(false);
    QTest::mouseClick(M->tbTurn, Qt::LeftButton);
    M->SESessionsSec->setValue(30);
    QTest::mouseClick(M->CBSessionsRefresh, Qt::LeftButton);
    QTemporaryDir out;
    std::unique_ptr<TDM_Dlg> dlg;
    if (!DM_Dlg) dlg.reset(DM_Dlg = new TDM_Dlg());
    // Declared after dlg and therefore run before it at the end: the global is cleared first and
    // does not point to a dialog already freed.
    const auto freed = qScopeGuard([&] {
        if (dlg) DM_Dlg = nullptr;
    });
    QPrinter& printer = DM_Dlg->PrintDBGridEh1->Printer();
    const QString pdf = QDir(out.path()).filePath(QStringLiteral("sessions.pdf"));
    // Printing goes to a file, whose size shows that something was written. The printer is shared,
    // so its file name is reset right after.
    printer.setOutputFileName(pdf);
    M->PrintPage();
    printer.setOutputFileName(QString());
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // What the window kept goes with the test.
    const auto erased = qScopeGuard([] {
        // Runs when the test ends, also after a failed ASSERT, so the settings are still there for
        // the second window but do not reach another test. UpdateFile writes the removal to the
        // disk.
        rtl::TIniFile ini(FrmMain->IniPropStorageEh.IniFileName);
        ini.EraseSection(QStringLiteral("FrmSessions.PropStorageEhSessions"));
        ini.UpdateFile();
    });
    // The window sits in an MDI sub-window, so it is the parent that has to be closed.
    M->parentWidget()->close();
    // The sub-window may go later than the close call. Waiting for an empty list ensures that the
    // next Open makes a new window, which reads the stored layout.
    ASSERT_TRUE(testsupport::WaitUntil([] { return FrmMain->MdiArea()->subWindowList().isEmpty(); }));
    // The old window is gone, so its pointer is dropped before the next one is opened.
    M = nullptr;
    Open();
    EXPECT_FALSE(M->DBGridSesseions->Columns()[2]->Visible());
    EXPECT_EQ(M->SplitterSessions->orientation(), Qt::Horizontal);
    EXPECT_EQ(M->SESessionsSec->value(), 30);
    EXPECT_TRUE(M->CBSessionsRefresh->isChecked());
    EXPECT_TRUE(M->TimerRefresh->isActive());
    // The box holds seconds and the timer milliseconds: 30 gives 30000.
    EXPECT_EQ(M->TimerRefresh->interval(), 30000);
    // Keeps a timed refresh from starting while the forms are taken down.
    M->TimerRefresh->stop();
}

TEST_F(Sessions, ThePopupOffersKillOnlyWithRowsAndRefreshes)
{
    Open();
    EXPECT_EQ(M->Refresh1->text(), "Refresh");
    EXPECT_EQ(M->Kill1->text(), "Kill");
    M->PM_SessionsPopup();
    EXPECT_TRUE(M->Kill1->isEnabled());
    // Without rows there is nothing to kill, but refreshing must still work, as it is the way back
    // to a list.
    M->MT_Sessions->Close();
    M->PM_SessionsPopup();
    EXPECT_FALSE(M->Kill1->isEnabled());
    M->Refresh1->trigger();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(M->MT_Sessions->Active());
    M->PM_SessionsPopup();
    EXPECT_TRUE(M->Kill1->isEnabled());
}

TEST_F(Sessions, TimedRefreshFollowsTheBoxAndPausesAfterAFailure)
{
    Open();
    // The defaults: every 120 seconds, in steps of 5, and switched off until the user ticks the
    // box.
    EXPECT_EQ(M->SESessionsSec->value(), 120);
    EXPECT_EQ(M->SESessionsSec->minimum(), 1);
    EXPECT_EQ(M->SESessionsSec->maximum(), 99999);
    EXPECT_EQ(M->SESessionsSec->singleStep(), 5);
    EXPECT_FALSE(M->CBSessionsRefresh->isChecked());
    EXPECT_FALSE(M->TimerRefresh->isActive());
    M->SESessionsSec->setValue(7);
    // The new value reaches the timer at once, 7 seconds as 7000 milliseconds, even while the box
    // is off.
    EXPECT_EQ(M->TimerRefresh->interval(), 7000);
    QTest::mouseClick(M->CBSessionsRefresh, Qt::LeftButton);
    EXPECT_TRUE(M->TimerRefresh->isActive());

    // A tick while a refresh is held is not needed.
    auto latch = Server->BlockNextCall(QStringLiteral("from v\\$session where"));
    // The tick's handler is called directly, which saves waiting seven seconds for the timer.
    M->TimerRefreshTimer();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // The first tick's read is still held by the server, so this one has to be dropped without
    // waiting or showing an error.
    M->TimerRefreshTimer();
    latch->Release();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(M->MT_Sessions->Active());

    // A failed tick shows its error once; the ticks wait for a refresh by hand.
    const int handler = Server->OnMatch(QStringLiteral("from v\\$session where"),
                                        TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    M->TimerRefreshTimer();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("ORA-01031: insufficient privileges")});
    // The pause stops the timer but leaves the box ticked, which is how the window knows to start
    // it again later.
    EXPECT_FALSE(M->TimerRefresh->isActive());
    // Even a tick that arrives during the pause must not read again, or the same error would pop
    // up over and over.
    M->TimerRefreshTimer();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Errors().size(), 1);
    Server->RemoveHandler(handler);
    // A successful refresh by hand ends the pause, and the timer runs again because the box is
    // still ticked.
    Refresh();
    EXPECT_TRUE(M->MT_Sessions->Active());
    EXPECT_TRUE(M->TimerRefresh->isActive());
    QTest::mouseClick(M->CBSessionsRefresh, Qt::LeftButton);
    EXPECT_FALSE(M->TimerRefresh->isActive());
}

TEST_F(Sessions, GroupByPutsTheListInGroupsOfOneColumn)
{
    Open();
    EXPECT_EQ(M->tbGroupBy->text(), "Group by");
    const QList<QAction*> items = M->PMGroupBy->actions();
    // Eight columns and "(none)". One of them is ticked from the start.
    ASSERT_EQ(items.size(), 9);
    EXPECT_TRUE(items[0]->isChecked());
    const grid::TGridDataGroupingEh& g = M->DBGridSesseions->DataGrouping();
    const struct {
        const char* Caption;
        const char* Field;
    } cases[] = {{"Program", "PROGRAM"}, {"User", "USER#"},     {"Status", "STATUS"},   {"Server", "SERVER"}, {"Type", "TYPE"},
                 {"Terminal", "TERMINAL"}, {"OS User", "OSUSER"}, {"Machine", "MACHINE"}, {"(none)", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        QAction* item = nullptr;
        // The item is looked up by its caption, so the cases do not depend on the order in the
        // menu.
        for (QAction* a : items)
            if (a->text() == QLatin1String(c.Caption)) item = a;
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        if (c.Field) {
            // A single level after each choice shows that a new column replaces the one before and
            // is not nested under it. "(none)" comes last in the table, so it has a grouping to
            // remove.
            ASSERT_EQ(g.GroupLevels().size(), 1u);
            EXPECT_EQ(g.GroupLevels()[0].FieldName, QLatin1String(c.Field));
            EXPECT_TRUE(g.Active());
        } else {
            EXPECT_TRUE(g.GroupLevels().empty());
            EXPECT_FALSE(g.Active());
        }
    }
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Sessions, TurnMovesTheDetailsBetweenBottomAndRight)
{
    Open();
    QSplitter* s = M->SplitterSessions;
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    // The details' pane starts at 26 pixels, enough for the row of tabs and nothing below it.
    EXPECT_EQ(s->sizes().value(1), 26);
    // With "Hide" active the tab row alone shows, on the left when turned right.
    const struct {
        bool Hidden;
        Qt::Orientation Turned;
        QTabWidget::TabPosition Tabs;
    } cases[] = {
        {true, Qt::Horizontal, QTabWidget::West},
        {true, Qt::Vertical, QTabWidget::North},
        {false, Qt::Horizontal, QTabWidget::North},
        {false, Qt::Vertical, QTabWidget::North},
    };
    // The cases build on each other: each click turns the splitter from where the case before left
    // it, and Turned is the side expected after the click.
    for (const auto& c : cases) {
        // The number tells the case apart in a failure: 11 is horizontal with "Hide", 20 is
        // vertical with details.
        SCOPED_TRACE(int(c.Turned) * 10 + int(c.Hidden));
        M->PCSessionInfo->setCurrentWidget(c.Hidden ? M->TSHide : M->TSStatistics);
        ASSERT_TRUE(Settled());
        QTest::mouseClick(M->tbTurn, Qt::LeftButton);
        EXPECT_EQ(s->orientation(), c.Turned);
        EXPECT_EQ(M->PCSessionInfo->tabPosition(), c.Tabs);
        // With details shown, the pane takes half of the window in the splitter's direction; 8
        // pixels are allowed for the handle and rounding.
        const int half = (c.Turned == Qt::Horizontal ? M->width() : M->height()) / 2;
        if (c.Hidden) EXPECT_EQ(s->sizes().value(1), 26);
        else EXPECT_NEAR(s->sizes().value(1), half, 8);
    }
}

TEST_F(Sessions, ColumnSearchSelectsAVisibleColumnByName)
{
    Open();
    EXPECT_EQ(M->tbColumnSearch->text(), "Col Search");
    EXPECT_EQ(M->tbColumnSearch->toolTip(), "Column search");
    // AUDSID does exist but is hidden, so it is refused just like a name that no column has.
    const struct {
        const char* Typed;
        int Selected;   // the column's index, -1 when not found
    } cases[] = {{"STATUS", 5}, {"MODULE", 9}, {"AUDSID", -1}, {"NO_SUCH", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        int offered = 0;
        // The steps are registered before the click because the dialog runs inside it; Return
        // closes the dialog and lets the click come back. The cast relies on this being the next
        // dialog shown.
        Ui.OnDialog([&](QDialog* d) {
            auto* frm = static_cast<TFrmFindColumn*>(d);
            offered = frm->MTColumns->RecordCount();
            QTest::keyClicks(frm->CBColumns->lineEdit(), QLatin1String(c.Typed));
            QTest::keyClick(frm->CBColumns->lineEdit(), Qt::Key_Return);
        });
        const int before = int(Errors().size());
        QTest::mouseClick(M->tbColumnSearch, Qt::LeftButton);
        // The visible columns are offered.
        EXPECT_EQ(offered, 24);
        if (c.Selected >= 0) {
            EXPECT_EQ(M->DBGridSesseions->SelectedIndex(), c.Selected);
            EXPECT_EQ(Errors().size(), before);
        } else {
            // The message names the column as typed. Errors pile up over the cases, so just the
            // new ones are compared.
            EXPECT_EQ(Errors().mid(before), QStringList{QStringLiteral("Column \"%1\" not found.").arg(QLatin1String(c.Typed))});
        }
    }
}

TEST_F(Sessions, VisibleColumnsShowsAHiddenColumn)
{
    Open();
    grid::TColumnEh* audsid = M->DBGridSesseions->FindFieldColumn(QStringLiteral("AUDSID"));
    ASSERT_NE(audsid, nullptr);
    EXPECT_FALSE(audsid->Visible());
    // Ticks the column in the dialog's own table. The row has to be put in edit mode and posted
    // before OK, so that the change is in the table when the dialog takes it over.
    Ui.OnDialog([](QDialog* d) {
        auto* frm = static_cast<TFrmVisibleColumns*>(d);
        db::TMemTableEh* t = frm->MT_VisColumns;
        ASSERT_TRUE(t->Locate(QStringLiteral("Name"), QStringLiteral("AUDSID")));
        t->Edit();
        t->FieldByName(QStringLiteral("Vis"))->SetAsBoolean(true);
        t->Post();
        frm->btnOK->click();
    });
    QTest::mouseClick(M->tbVisibleColumns, Qt::LeftButton);
    EXPECT_TRUE(audsid->Visible());
}

TEST_F(Sessions, KillAsksAboutTheChosenSessionsAndKillsExactlyThose)
{
    // The cases cover a refusal, the current row standing in for an empty selection, and the
    // change from "session" to "sessions" once more than one is selected.
    const struct {
        const char* Label;
        int Selected;   // rows of HR selected (0: the current row alone)
        bool Yes;
        QString Question;
    } cases[] = {
        {"none selected, No", 0, false, QStringLiteral("Do you really want to kill selected session?")},
        {"none selected", 0, true, QStringLiteral("Do you really want to kill selected session?")},
        {"one selected", 1, true, QStringLiteral("Do you really want to kill selected session?")},
        {"three selected", 3, true, QStringLiteral("Do you really want to kill selected sessions?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Ends the sessions of the pass before, so that the first four rows are the new HR
        // sessions and match hr by position.
        Others.clear();
        std::vector<dac::TOraSession*> hr;
        for (int i = 0; i < 4; ++i) hr.push_back(&Other(QStringLiteral("hr"), QStringLiteral("hr")));
        if (!M) Open();
        else Refresh();
        // The list starts with the four HR sessions; the last one is current.
        M->MT_Sessions->SetRecNo(4);
        QStringList expected;
        std::vector<int> killed;
        // Selects the rows from the top: with three selected these are rows 1 to 3, that is hr[0]
        // to hr[2].
        for (int i = 0; i < c.Selected; ++i) {
            M->MT_Sessions->SetRecNo(i + 1);
            M->DBGridSesseions->SelectedRows().SetCurrentRowSelected(true);
        }
        // With no selection the current row 4 is the one to kill, which is index 3.
        if (c.Selected == 0) killed.push_back(3);
        for (int i = 0; i < c.Selected; ++i) killed.push_back(i);
        // Puts the current row outside the selection. It must then survive, which shows that a
        // selection takes the place of the current row.
        M->MT_Sessions->SetRecNo(4);
        // Built before the click, because a killed session can no longer be asked for its SID.
        for (int i : killed)
            expected << QStringLiteral("SID %1, SERIAL# 1, USERNAME HR, MACHINE %2").arg(Sid(*hr[size_t(i)])).arg(QSysInfo::machineHostName());
        Ui.Answer(c.Yes ? vcl::IDYES : vcl::IDNO);
        QTest::mouseClick(M->tbKill, Qt::LeftButton);
        ASSERT_TRUE(Settled());
        // The text has to match as a whole: the question, an empty line, then one line for each
        // session in row order.
        EXPECT_EQ(Ui.Last().Text, c.Question + QStringLiteral("\n\n") + expected.join(u'\n'));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            dac::TOraQuery q;
            q.SetSession(hr[size_t(i)]);
            q.SetSQL(QStringLiteral("select 1 from dual"));
            // After "No" none of the four may be gone; after "Yes" just those in the list.
            const bool gone = c.Yes && std::find(killed.begin(), killed.end(), i) != killed.end();
            if (gone) {
                // A killed session learns of it at its next call, so a query is sent and has to
                // fail with ORA-00028.
                try {
                    q.Open();
                    ADD_FAILURE() << "the killed session still answers";
                } catch (const rtl::Exception& e) {
                    EXPECT_TRUE(e.Message().startsWith(QLatin1String("ORA-00028"))) << e.Message().toStdString();
                }
            } else {
                EXPECT_NO_THROW(q.Open());
            }
        }
        // After a kill the list is read again and the remembered row number is current.
        EXPECT_EQ(M->MT_Sessions->RecNo(), 4);
        EXPECT_TRUE(Errors().isEmpty());
    }
}

TEST_F(Sessions, AFailedKillAsksWhetherToGoOn)
{
    // The main session's kill is refused (ORA-00027 would be its own; from the window's session
    // it is another's, so a handler refuses it as a vanished pair would be).
    for (const int answer : {vcl::IDOK, vcl::IDCANCEL}) {
        // Both answers to the error box are tried, each with three new sessions.
        SCOPED_TRACE(answer);
        Others.clear();
        std::vector<dac::TOraSession*> hr;
        for (int i = 0; i < 3; ++i) hr.push_back(&Other(QStringLiteral("hr"), QStringLiteral("hr")));
        if (!M) Open();
        else Refresh();
        // Selects the three HR sessions, which sort ahead of SCOTT's.
        for (int i = 1; i <= 3; ++i) {
            M->MT_Sessions->SetRecNo(i);
            M->DBGridSesseions->SelectedRows().SetCurrentRowSelected(true);
        }
        // The first session ends before the kill reaches it.
        const int first = Sid(*hr[0]);
        // The list was read earlier and still holds this row, so the kill goes to a session that
        // has ended and the server refuses it. Its SID had to be asked before.
        hr[0]->Disconnect();
        // Two answers are queued in the order of the boxes: "Yes" to the question, then the answer
        // to the error.
        Ui.Answer(vcl::IDYES);
        Ui.Answer(answer);
        QTest::mouseClick(M->tbKill, Qt::LeftButton);
        ASSERT_TRUE(Settled());
        const testsupport::TShownMessage box = Ui.Messages.at(Ui.Messages.size() - 1);
        EXPECT_EQ(box.Caption, "Error");
        EXPECT_EQ(box.Flags, vcl::MB_OKCANCEL | vcl::MB_ICONSTOP);
        // The error box shows the refused statement, an empty line and the server's message, so
        // the user can tell which session it was.
        EXPECT_EQ(box.Text, QStringLiteral("alter system kill session '%1, 1'\n\nORA-00030: User session ID does not exist.").arg(first));
        // OK goes on with the two sessions left, whose queries then fail. Cancel stops before
        // them, so both still answer.
        for (int i = 1; i < 3; ++i) {
            dac::TOraQuery q;
            q.SetSession(hr[size_t(i)]);
            q.SetSQL(QStringLiteral("select 1 from dual"));
            if (answer == vcl::IDOK) EXPECT_THROW(q.Open(), rtl::Exception);
            else EXPECT_NO_THROW(q.Open());
        }
        // Cancel ends at once: the list is not read again and still names the ended session.
        EXPECT_EQ(Column("SID").contains(QString::number(first)), answer == vcl::IDCANCEL);
    }
}

TEST_F(Sessions, KillWithAnEmptyListOrNoConnectionDoesNothing)
{
    Open();
    // A closed list has no session to name, so there must be neither a question nor an error.
    M->MT_Sessions->Close();
    QTest::mouseClick(M->tbKill, Qt::LeftButton);
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // Brings the rows back, so that the refusal below comes from the missing connection and not
    // from an empty list.
    Refresh();
    // Ends the main session alone. The command checks that one, although the list was read over
    // the window's own session.
    DM->OraSessionMain->Disconnect();
    QTest::mouseClick(M->tbKill, Qt::LeftButton);
    ASSERT_EQ(Errors(), QStringList{QStringLiteral("You haven't connected to database")});
}

TEST_F(Sessions, TheShowSessionsSwitchOpensTheWindow)
{
    // The test does not set this flag; it expects it to be on already.
    EXPECT_TRUE(CmdLineTargets.Sessions);
    FrmMain->tbSessions->click();
    const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
    ASSERT_FALSE(subs.isEmpty());
    // The newest sub-window is taken to be the one just opened. The cast gives null if it holds
    // another kind of window, and the ASSERT then ends the test.
    M = qobject_cast<TFrmSessions*>(subs.last()->widget());
    ASSERT_NE(M, nullptr);
    // Not being busy would not be enough here, as it says nothing about a connection still being
    // made or a list not yet read; the three conditions together mean that the first list has
    // arrived.
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !M->SessionConnectRunning() && M->MT_Sessions->Active() && !M->Busy(); }));
    EXPECT_GE(M->MT_Sessions->RecordCount(), 2);
}

} // namespace
