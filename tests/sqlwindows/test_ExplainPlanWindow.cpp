// The explain plan window on the stand-in, whose EXPLAIN PLAN, PLAN_TABLE, DBMS_XPLAN and
// optimizer-mode statements are answered by handlers here: the plan tree and its status texts,
// the goal box, XPlan, the rewrites of PL/SQL fragments, the PLAN_TABLE question, the two panes
// with their own sessions, the plan comparison, the history, the grid's commands and the
// replace switches' file.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/IniFiles.h"
#include "sqlwindows/UFrameExpPlan.h"
#include "sqlwindows/UFrmExplainPlanWindow.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;
using testsupport::WaitUntil;

namespace {

// A statement the stand-in refuses while explaining: the pattern is looked for in the statement.
struct TRefusal {
    // Searched for anywhere in the statement and case-sensitive. "[^:]v_empno" needs one character
    // other than a colon before the name, so it hits "id = v_empno" but no longer "id = :v_empno";
    // a refusal written this way ends by itself once the window has made the name a bind.
    QString Pattern;
    // The bare Oracle number: 904 comes back to the user as "ORA-00904: ...", with Text after the
    // colon.
    int Code;
    QString Text;
};

// The handlers installed in SetUp capture the fixture and read its fields when a call arrives. A
// test can therefore change Refusals, Plan, Mode or PlanTableMissing between two runs, without
// registering a handler again, and reads the recorded lists once WaitIdle has returned.
class ExplainPlanTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // A failed ASSERT in the base class only leaves the base SetUp, so without this check the
        // lines below would go on with a Server that may not have been set up.
        if (HasFatalFailure()) return;
        // The window sends the EXPLAIN PLAN head on a line of its own, closed by CR LF, and the
        // statement after it. The pattern covers just the head, so any statement and any quoted
        // statement id are accepted.
        Server->OnMatch(QStringLiteral("^explain plan set statement_id = '[^']+' for \\r\\n"),
                        [this](const TStandinCall& c) {
                            // Takes everything behind the first CR LF; further line breaks inside
                            // the statement stay in it.
                            const QString statement = c.Text.section(QStringLiteral("\r\n"), 1);
                            // Recorded before the refusals are looked at, so a refused attempt
                            // counts too. The rewrite test relies on this to see each text the
                            // window tried.
                            Explained << statement;
                            ExplainSessions << c.SessionId;
                            // The first refusal whose pattern is found decides the answer; when
                            // none is found the explain succeeds.
                            for (const TRefusal& r : Refusals)
                                if (QRegularExpression(r.Pattern).match(statement).hasMatch())
                                    return TStandinAnswer::Error(r.Code, r.Text);
                            return TStandinAnswer::Done();
                        });
        Server->OnMatch(QStringLiteral("^delete plan_table where statement_id = :s"), [this](const TStandinCall& c) {
            Deletes << c.SessionId;
            // The delete is where the window learns that PLAN_TABLE is absent: it comes before
            // EXPLAIN PLAN, so with this flag set nothing reaches Explained.
            if (PlanTableMissing) return TStandinAnswer::Error(942, QStringLiteral("table or view does not exist"));
            return TStandinAnswer::Done();
        });
        // The same rows go out whatever the statement id is, and in the order Plan holds them. The
        // handler does not sort, so a test that appends rows has to keep them ordered by id.
        Server->OnMatch(QStringLiteral("^select \\* from plan_table where statement_id = :s order by id"),
                        [this](const TStandinCall&) { return PlanAnswer(); });
        Server->OnMatch(QStringLiteral("dbms_xplan\\.display"), [this](const TStandinCall& c) {
            // The format travels as the bind "f", which lets the XPlan test check what the format
            // box sent.
            Formats << c.Bind(QStringLiteral("f")).toString();
            QList<QVariantList> rows;
            // Each line ends in 1 or 2 to show which session asked: "Plan hash value: " becomes
            // "Plan hash value: 2" for the right pane. As long as FRightSession is still -1 no
            // session matches it, and all lines end in 1.
            for (const QString& line : XPlanLines) rows << QVariantList{line + QString::number(c.SessionId == RightSession() ? 2 : 1)};
            return TStandinAnswer::Query({{QStringLiteral("PLAN_TABLE_OUTPUT")}}, rows);
        });
        // One Mode serves all sessions, so an ALTER SESSION in one pane would also show in the
        // other pane's next query here.
        Server->On(QStringLiteral("select value from v$parameter where name = 'optimizer_mode'"),
                   [this](const TStandinCall&) {
                       return TStandinAnswer::Query({{QStringLiteral("VALUE")}}, {{Mode}});
                   });
        Server->OnMatch(QStringLiteral("(?i)^alter session set optimizer_mode = "), [this](const TStandinCall& c) {
            // For "ALTER SESSION SET optimizer_mode = first_rows_10" the part behind "=" is
            // trimmed and upper-cased to FIRST_ROWS_10, the spelling the window gets back when it
            // next asks for the mode.
            Mode = c.Text.section(u'=', 1).trimmed().toUpper();
            Alters << c.Text.trimmed();
            return TStandinAnswer::Done();
        });
        // The values go by position, in the column order PlanAnswer declares: id, parent,
        // operation, options, owner, name, type, optimizer, cost, access predicates, filter
        // predicates. A null parent makes row 0 the root. The comma inside the last predicate is
        // there for the CSV test, which needs a value that would otherwise split into two columns.
        Plan = {{0, QVariant(), QStringLiteral("SELECT STATEMENT"), QVariant(), QVariant(), QVariant(), QVariant(),
                 QStringLiteral("ALL_ROWS"), 3, QVariant(), QVariant()},
                {1, 0, QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), QStringLiteral("SCOTT"), QStringLiteral("T"),
                 QStringLiteral("TABLE"), QVariant(), 2, QVariant(), QStringLiteral("ID=1,NAME='a'")}};
    }

    void TearDown() override
    {
        // The replace switches live in a file that new panes read, so one left behind would change
        // the starting switches of the next test.
        QFile::remove(TFrameExpPlan::ReplaceSettingsFileName());
        TSQLWindowFixture::TearDown();
    }

    // Built anew for each call, so a change to Plan shows at the next explain. The eleven columns
    // must stay in step with the positions used in Plan; the tool tip test, for instance, writes
    // index 9 to reach ACCESS_PREDICATES.
    TStandinAnswer PlanAnswer() const
    {
        std::vector<dac::standin::TStandinCol> columns;
        for (const char* c : {"ID", "PARENT_ID"}) columns.push_back({QString::fromLatin1(c), QStringLiteral("NUMBER")});
        for (const char* c : {"OPERATION", "OPTIONS", "OBJECT_OWNER", "OBJECT_NAME", "OBJECT_TYPE", "OPTIMIZER"})
            columns.push_back({QString::fromLatin1(c)});
        columns.push_back({QStringLiteral("COST"), QStringLiteral("NUMBER")});
        columns.push_back({QStringLiteral("ACCESS_PREDICATES")});
        columns.push_back({QStringLiteral("FILTER_PREDICATES")});
        return TStandinAnswer::Query(columns, Plan);
    }

    int RightSession() const { return FRightSession; }

    // The server's number of a session (asked while it is idle).
    static int Sid(dac::TOraSession* s)
    {
        // This is the number the handlers see as SessionId, so the two can be compared directly.
        // The query runs on the session itself, which is why callers wait for the end of a run
        // first.
        return UDM::SelectSQLCommandDM(QStringLiteral("select userenv('sid') from dual"), {}, {}, s).toInt();
    }

    // The explain plan windows open, newest last.
    QList<TFrmExplainPlanWindow*> ExplainWindows() const
    {
        // The cast drops SQL windows and other kinds. The sub-window list comes in creation order
        // by default, which is what puts the newest window last.
        QList<TFrmExplainPlanWindow*> out;
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
            if (auto* w = qobject_cast<TFrmExplainPlanWindow*>(sub->widget())) out << w;
        return out;
    }

    static bool WaitIdle(TFrmExplainPlanWindow* w)
    {
        // Both conditions are needed: a window just opened is not explaining yet but may still be
        // connecting, and a connected one may still be in a run. False after ten seconds.
        return WaitUntil([w] { return !w->Explaining() && !w->SessionConnectRunning(); }, 10000);
    }

    // A new window by the main window's command, its session connected.
    TFrmExplainPlanWindow* NewExplainWindow()
    {
        FrmMain->NewExplainPlanWindowAction->trigger();
        // With no window open the index is -1, for which value() gives a null pointer instead of
        // reading outside the list. Callers test for null with ASSERT_NE, which cannot be used
        // here because the function returns a value.
        TFrmExplainPlanWindow* w = ExplainWindows().value(ExplainWindows().size() - 1);
        if (w) { EXPECT_TRUE(WaitIdle(w)); }
        return w;
    }

    // Explains the text in the window (F5) and waits for the end.
    void Explain(TFrmExplainPlanWindow* w, const QString& text)
    {
        // Replaces the whole text, and the selection with it. A test that explains a selection has
        // to send the key itself.
        w->SMSQLWin->SetText(text);
        w->SMSQLWin->setFocus();
        QTest::keyClick(w->SMSQLWin, Qt::Key_F5);
        // A failure here leaves only this helper; the calling test continues with its next line.
        ASSERT_TRUE(WaitIdle(w));
    }

    // The texts the plan grid shows in its first column, row by row, and their colours.
    static QStringList FirstColumn(TFrameExpPlan* f, QList<QColor>* colours = nullptr)
    {
        grid::TDBGridEh* g = f->DBGridExpl_plan;
        // Looked up by field name, so the helper does not depend on where the column stands in the
        // grid.
        const int col = g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("Description")));
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            const QModelIndex i = g->model()->index(r, col);
            out << g->model()->data(i, Qt::DisplayRole).toString();
            // Colours are appended, so the caller passes an empty list. A cell that supplies no
            // brush yields the default brush's colour, which is black.
            if (colours) colours->append(g->model()->data(i, Qt::ForegroundRole).value<QBrush>().color());
        }
        return out;
    }

    // How far the grid indents a row's first cell for its level in the tree.
    static int TreeIndent(TFrameExpPlan* f, int row)
    {
        grid::TDBGridEh* g = f->DBGridExpl_plan;
        // Callers compare the indents of two rows and do not rely on a number of pixels.
        return g->TreeIndent(g->model()->index(row, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("Description")))));
    }

    static void ClickRow(TFrameExpPlan* f, int row)
    {
        grid::TDBGridEh* g = f->DBGridExpl_plan;
        const int col = g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("Description")));
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // grid widget. The row has to be scrolled into view for its centre to be hit.
        const QRect r = g->visualRect(g->model()->index(row, col));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Collects the error messages shown since the test began or since Ui.Messages was last
    // cleared.
    QStringList Errors() const { return Ui.Texts(QStringLiteral("errorwindow")); }

    QStringList Explained, Alters, Formats;
    // The session of each EXPLAIN PLAN and of each PLAN_TABLE delete, in order of arrival. With
    // two panes running at once that order is not fixed.
    QList<int> ExplainSessions, Deletes;
    QList<TRefusal> Refusals;
    QList<QVariantList> Plan;
    // Kept without a line end; the handler adds the session digit and the window the CR LF.
    QStringList XPlanLines{QStringLiteral("Plan hash value: "), QStringLiteral("| Id | Operation |")};
    QString Mode = QStringLiteral("ALL_ROWS");
    bool PlanTableMissing = false;
    // Set by the comparison test once the right pane has connected; -1 until then.
    int FRightSession = -1;
};

} // namespace

// ---- tables

TEST(ExplainPlanFrame, StatementToExplainLosesItsEnd)
{
    struct TCase { const char* Text; bool Select; const char* Expected; };
    // A semicolon goes, with blanks and line ends around it, and so does a slash on a line of its
    // own. A slash directly behind the last word stays, since it may be a division. The
    // two-character text "a;" is returned unchanged. In the last case the selection wins over the
    // text before it, and loses its semicolon in the same way.
    const TCase cases[] = {
        {"select 1 from dual;", false, "select 1 from dual"},
        {"select 1 from dual ;  \n", false, "select 1 from dual"},
        {"select 1 from dual\n/\n", false, "select 1 from dual"},
        {"select 1 from dual/", false, "select 1 from dual/"},
        {"a;", false, "a;"},
        {"x;\nselect 2 from dual;", true, "select 2 from dual"},
    };
    TFrameExpPlan f;
    editor::TSyntaxMemo memo;
    // The frame reads the statement through this pointer, so it has to be set before GetExpPlnCmd
    // is called.
    f.pSMSQLWin = &memo;
    for (const TCase& c : cases) {
        memo.SetText(QString::fromLatin1(c.Text));
        // Lines and columns count from 0, so this selects the whole second line, "select 2 from
        // dual;", with its semicolon.
        if (c.Select) memo.setSelection(1, 0, 1, memo.LineText(1).size());
        EXPECT_EQ(f.GetExpPlnCmd(), QString::fromLatin1(c.Expected)) << c.Text;
    }
}

TEST(ExplainPlanFrame, NewVarNameKeepsThirtyCharacters)
{
    // With 29 letters at the end, a cut to 30 leaves exactly one character in front of them, the
    // one whose replacement is tested. "abcd.#" and 29 letters make 35 characters; the last 30
    // start at "#", which becomes "v". For "abcd." the dot left in front first counts as "_" and
    // then becomes "v" as well.
    const QString y29(29, u'y');
    struct TCase { QString Name; QString Expected; };
    const TCase cases[] = {
        {QStringLiteral("r.empno"), QStringLiteral("r_empno")},
        {QStringLiteral("f(x)"), QStringLiteral("f_x_")},
        {QStringLiteral("pkg.rec.field"), QStringLiteral("pkg_rec_field")},
        // Cut to the last 30; a leading "#", "$", "_" or digit of the cut name becomes "v".
        {QStringLiteral("a") + QString(30, u'b'), QString(30, u'b')},
        {QStringLiteral("abcd.#") + y29, QStringLiteral("v") + y29},
        {QStringLiteral("abcd.$") + y29, QStringLiteral("v") + y29},
        {QStringLiteral("abcd._") + y29, QStringLiteral("v") + y29},
        {QStringLiteral("abcd.9") + y29, QStringLiteral("v") + y29},
        {QStringLiteral("abcd.") + y29, QStringLiteral("v") + y29},
    };
    for (const TCase& c : cases) EXPECT_EQ(TExpPlnExecThread::NewVarName(c.Name), c.Expected) << c.Name.toStdString();
}

TEST(ExplainPlanFrame, ModeToItemAndBack)
{
    struct TCase { const char* Mode; const char* Item; const char* Statement; };
    // The lower-case "choose" shows that the mode is read without regard to case, while the
    // statement made from the item is in upper case again.
    const TCase cases[] = {
        {"FIRST_ROWS_10", "First rows 10", "alter session set optimizer_mode = FIRST_ROWS_10"},
        {"ALL_ROWS", "All rows", "alter session set optimizer_mode = ALL_ROWS"},
        {"choose", "Choose", "alter session set optimizer_mode = CHOOSE"},
        {"RULE", "Rule", "alter session set optimizer_mode = RULE"},
        {"FIRST_ROWS", "First rows", "alter session set optimizer_mode = FIRST_ROWS"},
    };
    // Each mode goes to its item, and the item, not the mode, gives the statement. "FIRST_ROWS_10"
    // turns into "First rows 10", whose blanks become underscores again.
    for (const TCase& c : cases) {
        EXPECT_EQ(UFrameExpPlan::OptimizerModeToItem(QString::fromLatin1(c.Mode)), QString::fromLatin1(c.Item));
        EXPECT_EQ(UFrameExpPlan::OptimizerItemToStatement(QString::fromLatin1(c.Item)), QString::fromLatin1(c.Statement));
    }
}

TEST(ExplainPlanFrame, DetailedHoldsItsRowsAndFirstOneWins)
{
    TFrameExpPlan f;
    // The memory table of a frame and the static list it is filled from must have the same length;
    // a row lost or added while filling would show as a difference.
    EXPECT_EQ(f.MT_Detailed->RecordCount(), 149);
    EXPECT_EQ(TFrameExpPlan::DetailedRows().size(), 149);
    struct TCase { const char* Key; const char* Text; };
    const TCase cases[] = {
        {"TABLE ACCESS FULL", "Return all rows from a table"},
        {"HASH JOIN", "Join one in-memory table to another table using a hash key"},
        {"NESTED LOOPS", "Join two tables where at least one index is used"},
        {"INDEX RANGE SCAN", "Select a range of values from an index in ascending order"},
        {"COUNT STOPKEY", "Explicit use of the ROWNUM pseudo column"},
        {"SELECT STATEMENT", "SELECTs row(s) from the table"},
        {"PX RECEIVE", "Parallel execution: receives the rows another set of parallel servers sent"},
    };
    for (const TCase& c : cases) {
        QString found;
        // Stops at the first row with the key, so if a key occurs twice the earlier text is the
        // one checked. A key that is absent leaves the result empty, which matches none of the
        // expected texts.
        for (const auto& [k, t] : TFrameExpPlan::DetailedRows())
            if (k == QLatin1String(c.Key)) {
                found = t;
                break;
            }
        EXPECT_EQ(found, QString::fromLatin1(c.Text)) << c.Key;
    }
}

// ---- the window

TEST_F(ExplainPlanTest, F5InASqlWindowShowsThePlanTreeWithItsExplanations)
{
    TFrmSQLWindow* s = OpenWindow();
    ASSERT_NE(s, nullptr);
    // A PL/SQL fragment: the INTO clause is not valid in a statement to be explained, so it has to
    // be hidden before the server sees it.
    s->SMSQLWin->SetText(QStringLiteral("select id, name into v_id, v_name from t where id = 1;"));
    s->SMSQLWin->setFocus();
    QTest::keyClick(s->SMSQLWin, Qt::Key_F5);
    // The window opens during the key press itself; only its connection and its explain are waited
    // for afterwards.
    ASSERT_EQ(ExplainWindows().size(), 1);
    TFrmExplainPlanWindow* w = ExplainWindows().first();
    ASSERT_TRUE(WaitIdle(w));
    // The PL/SQL form arrives with its INTO clause in a comment, and is explained without ";".
    EXPECT_TRUE(w->SMSQLWin->Text().contains(QLatin1String("/*  into v_id, v_name */")))
        << w->SMSQLWin->Text().toStdString() << Explained.join(u'|').toStdString()
        << Errors().join(u'|').toStdString();
    // One attempt only, so the INTO clause was put in a comment before the first EXPLAIN PLAN and
    // not as an answer to a refusal.
    ASSERT_EQ(Explained.size(), 1);
    EXPECT_FALSE(Explained.first().endsWith(u';'));
    QList<QColor> colours;
    // The tree text is put together from the plan columns: the statement row adds the optimizer,
    // "SELECT STATEMENT" and ALL_ROWS giving "SELECT STATEMENT, GOAL = ALL_ROWS", and the other
    // row joins operation and options.
    EXPECT_EQ(FirstColumn(w->FrameExpPlan1, &colours),
              (QStringList{QStringLiteral("SELECT STATEMENT, GOAL = ALL_ROWS"), QStringLiteral("TABLE ACCESS FULL")}));
    // The full scan is drawn one level below the statement.
    EXPECT_GT(TreeIndent(w->FrameExpPlan1, 1), TreeIndent(w->FrameExpPlan1, 0));
    ASSERT_EQ(colours.size(), 2);
    EXPECT_EQ(colours[0], QColor(Qt::black));
    // A full table scan stands out in dark red; the CSV export marks the same row as red.
    EXPECT_EQ(colours[1], QColor(168, 0, 0));
    // The status text is a blank followed by the message, so a lone blank means that there is no
    // message.
    EXPECT_EQ(w->StatusText(), QStringLiteral(" "));
    ClickRow(w->FrameExpPlan1, 1);
    // The explanation is found by the row's operation and options, here "TABLE ACCESS FULL", in
    // the frame's detailed rows.
    EXPECT_EQ(w->StatusText(), QStringLiteral(" Return all rows from a table"));
    ClickRow(w->FrameExpPlan1, 0);
    EXPECT_EQ(w->StatusText(), QStringLiteral(" SELECTs row(s) from the table"));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    // The rows were deleted on the window's own session, and nothing was committed there.
    ASSERT_EQ(ExplainSessions.size(), 1);
    // Two deletes for one explain, both on the session that explained. The first clears the way
    // before EXPLAIN PLAN, and the second leaves no rows behind.
    EXPECT_EQ(Deletes, (QList<int>{ExplainSessions[0], ExplainSessions[0]}));
    EXPECT_EQ(ExplainSessions[0], w->CurrentSID);
    // A commit would end the session's transaction along with any other work in it, so the plan
    // rows have to be removed by deletes alone.
    for (const auto& e : Server->Log())
        if (e.SessionId == ExplainSessions[0]) { EXPECT_NE(e.Kind, QStringLiteral("commit")) << e.Text.toStdString(); }
    // The text came from the SQL window, so it does not count as an unsaved edit and closing would
    // not ask about it.
    EXPECT_FALSE(w->FNeedSave);
}

TEST_F(ExplainPlanTest, ATextWithoutAStatementWordOpensNothing)
{
    // The text holds no statement that could be explained, so the call returns without opening an
    // empty window.
    UObjectsOperations::NewExplainPlanWndFromStr(QStringLiteral("begin null; end;"), QString());
    EXPECT_TRUE(ExplainWindows().isEmpty());
}

TEST_F(ExplainPlanTest, NewExplainPlanWindowOpensEmptyAndIsAKindToChangeTo)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->SMSQLWin->Text().isEmpty());
    // isHidden reports the widget's own state, whether or not its parents are on screen, so these
    // checks do not depend on the main window being shown.
    EXPECT_TRUE(w->PanelDopExpPlan->isHidden());
    EXPECT_FALSE(w->tbPrevieousSQL->isEnabled());
    EXPECT_FALSE(w->tbNextSQL->isEnabled());
    EXPECT_EQ(w->TBDblExpPlan->toolTip(), QStringLiteral("2 Explain Plans For Compare"));
    // Opening connects a session but explains nothing, even after the connection is up.
    EXPECT_TRUE(Explained.isEmpty());
    // Changing a window's kind finds the target by its class name in this registry; the call to
    // ChangeWindowTo below depends on the same name.
    EXPECT_TRUE(static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmExplainPlanWindow"))));
    // A SQL window changes into one, its text kept.
    TFrmSQLWindow* s = OpenWindow();
    s->SMSQLWin->SetText(QStringLiteral("select * from t"));
    // The editor's text moves to the window returned here, and the test goes on with that one.
    TFrmMDIChildWithScript* changed = s->ChangeWindowTo(QStringLiteral("TFrmExplainPlanWindow"));
    auto* e = qobject_cast<TFrmExplainPlanWindow*>(changed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->SMSQLWin->Text(), QStringLiteral("select * from t"));
}

TEST_F(ExplainPlanTest, TheGoalBoxAltersTheSessionAndExplainsAgain)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    QComboBox* goal = w->FrameExpPlan1->CBOptimizerGoal;
    // No goal is shown until an explain has read the session's mode, because the box must not
    // claim a value that was never asked for.
    EXPECT_EQ(goal->currentIndex(), -1);
    Explain(w, QStringLiteral("select * from t"));
    // The first explain shows the session's goal without altering it.
    EXPECT_EQ(goal->currentText(), QStringLiteral("All rows"));
    // Filling the box from the server's mode must not look like a choice by the user, or the first
    // explain would send an ALTER SESSION and run a second time.
    EXPECT_TRUE(Alters.isEmpty());
    // Choosing an item does two things in turn: it alters the session and then explains the
    // current text again. Hence one ALTER and, with the first run, two explains.
    goal->setCurrentText(QStringLiteral("First rows 100"));
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(Alters, QStringList{QStringLiteral("alter session set optimizer_mode = FIRST_ROWS_100")});
    EXPECT_EQ(Explained.size(), 2);
    EXPECT_EQ(FirstColumn(w->FrameExpPlan1).size(), 2);
    // An ALTER SESSION is executed, not explained; the next explain reads the new goal.
    Explain(w, QStringLiteral("ALTER SESSION SET optimizer_mode = first_rows_10;"));
    // The count stays at 2 because the typed ALTER went to the server as it stands, without
    // EXPLAIN PLAN before it.
    EXPECT_EQ(Explained.size(), 2);
    EXPECT_EQ(w->StatusText(), QStringLiteral(" altered."));
    EXPECT_EQ(Mode, QStringLiteral("FIRST_ROWS_10"));
    Explain(w, QStringLiteral("select * from t"));
    EXPECT_EQ(goal->currentText(), QStringLiteral("First rows 10"));
    // One ALTER from the box and one typed. Moving the box to "First rows 10" after the last
    // explain added none.
    EXPECT_EQ(Alters.size(), 2);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
}

TEST_F(ExplainPlanTest, OnlyAlterSessionOrSystemIsExecuted)
{
    struct TCase { const char* Text; bool Executed; };
    // The words have to begin the statement, a leading comment not counting. "session" inside a
    // column name or "alter session" inside a literal leaves the text one to be explained.
    const TCase cases[] = {
        {"alter session set nls_date_format = 'yyyy'", true},
        {"-- set it\nalter system flush shared_pool", true},
        {"alter table t drop column session_id", false},
        {"select 'alter session' from dual", false},
    };
    // Answers the two executed cases; the fixture itself covers only the optimizer mode.
    Server->OnMatch(QStringLiteral("(?i)^alter (session set nls|system)"), TStandinAnswer::Done());
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    for (const TCase& c : cases) {
        // Explained grows with each EXPLAIN PLAN, so an unchanged count after the run means that
        // the text was executed directly.
        const qsizetype before = Explained.size();
        Explain(w, QString::fromLatin1(c.Text));
        EXPECT_EQ(Explained.size() == before, c.Executed) << c.Text;
        if (c.Executed) { EXPECT_EQ(w->StatusText(), QStringLiteral(" altered.")) << c.Text; }
    }
}

TEST_F(ExplainPlanTest, XPlanShowsTheServersText)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    TFrameExpPlan* f = w->FrameExpPlan1;
    EXPECT_TRUE(f->SMXPlan->isHidden());
    // Nothing has been explained yet: pressing the button switches the view and also starts the
    // run that fills it.
    f->sbXPlan->click();
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_FALSE(f->SMXPlan->isHidden());
    EXPECT_TRUE(f->DBGridExpl_plan->isHidden());
    EXPECT_FALSE(f->CBXPlanFormat->isHidden());
    // Each server line ends in CR LF, the last one too. The 1 in both lines comes from the
    // handler, for a session that is not the right pane's.
    EXPECT_EQ(f->SMXPlan->Text(), QStringLiteral("Plan hash value: 1\r\n| Id | Operation |1\r\n"));
    EXPECT_EQ(Formats, QStringList{QStringLiteral("ADVANCED")});
    // The box shows mixed case, the bind gets upper case. Choosing a format starts another run,
    // which is why the test waits again.
    f->CBXPlanFormat->setCurrentText(QStringLiteral("Basic"));
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(Formats.value(1), QStringLiteral("BASIC"));
    // Up again: the grid, without a new explain.
    const qsizetype explained = Explained.size();
    f->sbXPlan->click();
    EXPECT_TRUE(f->SMXPlan->isHidden());
    EXPECT_FALSE(f->DBGridExpl_plan->isHidden());
    EXPECT_EQ(Explained.size(), explained);
}

struct TRewriteCase {
    const char* Name;
    const char* Text;
    // Each pattern must stop matching once its rewrite is done, or the window would meet the same
    // refusal again and report it.
    QList<TRefusal> Refusals;
    // The state of the common replace switch; when it is off, the first refusal is final.
    bool Replace;
    QStringList Explained;   // the texts the server saw, in order
    const char* Final;       // the editor's text at the end
    const char* Error;       // the message shown; empty when none
};

TEST_F(ExplainPlanTest, RefusedFragmentsAreRewrittenUntilTheyCanBeExplained)
{
    const QString invalid = QStringLiteral("invalid identifier");
    // In the two-attempt case the server refuses "r.empno" first. The name taken from the message
    // becomes R_EMPNO, which is refused as an unknown identifier too and turns into the bind
    // :R_EMPNO, accepted on the third try. A refusal that no rewrite can remove ends differently:
    // "select name from t where" is sent twice, comes back with the same error, and the error is
    // then shown with the text unchanged.
    const TRewriteCase cases[] = {
        {"variable", "select * from t where id = v_empno",
         {{QStringLiteral("[^:]v_empno"), 904, QStringLiteral("\"V_EMPNO\": ") + invalid}}, true,
         {QStringLiteral("select * from t where id = v_empno"), QStringLiteral("select * from t where id = :v_empno")},
         "select * from t where id = :v_empno", ""},
        {"record field in two attempts", "select * from t where id = r.empno",
         {{QStringLiteral("r\\.empno"), 904, QStringLiteral("\"R\".\"EMPNO\": ") + invalid},
          {QStringLiteral("[^:]R_EMPNO"), 904, QStringLiteral("\"R_EMPNO\": ") + invalid}},
         true,
         {QStringLiteral("select * from t where id = r.empno"), QStringLiteral("select * from t where id = R_EMPNO"),
          QStringLiteral("select * from t where id = :R_EMPNO")},
         "select * from t where id = :R_EMPNO", ""},
        {"trigger :new", "update t set name = :new.name where id = 1",
         {{QStringLiteral(":new\\."), 22806, QStringLiteral("not an object or REF")}}, true,
         {QStringLiteral("update t set name = :new.name where id = 1"),
          QStringLiteral("update t set name = :NEW_name where id = 1")},
         "update t set name = :NEW_name where id = 1", ""},
        {"into", "select name into v_name from t",
         {{QStringLiteral("^select name into"), 905, QStringLiteral("missing keyword")}}, true,
         {QStringLiteral("select name into v_name from t"), QStringLiteral("select name /*  into v_name */  from t")},
         "select name /*  into v_name */  from t", ""},
        {"the same error twice", "select name from t where",
         {{QStringLiteral("where$"), 905, QStringLiteral("missing keyword")}}, true,
         {QStringLiteral("select name from t where"), QStringLiteral("select name from t where")},
         "select name from t where", "ORA-00905: missing keyword"},
        {"replace off", "select * from t where id = v_empno",
         {{QStringLiteral("[^:]v_empno"), 904, QStringLiteral("\"V_EMPNO\": ") + invalid}}, false,
         {QStringLiteral("select * from t where id = v_empno")}, "select * from t where id = v_empno",
         "ORA-00904: \"V_EMPNO\": invalid identifier"},
    };
    for (const TRewriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Put in place before the window opens, so each case meets only its own refusals.
        Refusals = c.Refusals;
        Explained.clear();
        // Without this the errors of the cases before would be counted in this one.
        Ui.Messages.clear();
        TFrmExplainPlanWindow* w = NewExplainWindow();
        ASSERT_NE(w, nullptr);
        // Set explicitly for each case, so that the result does not depend on the state a new pane
        // starts with.
        w->FrameExpPlan1->CBReplaceCommon->setChecked(c.Replace);
        Explain(w, QString::fromLatin1(c.Text));
        EXPECT_EQ(Explained, c.Explained);
        EXPECT_EQ(w->SMSQLWin->Text(), QString::fromLatin1(c.Final));
        const QString error = QString::fromLatin1(c.Error);
        EXPECT_EQ(Errors(), error.isEmpty() ? QStringList() : QStringList{error});
        // Holds for both outcomes: with no error the expected text is the single blank of an empty
        // status.
        EXPECT_EQ(w->StatusText(), u' ' + error);
        // A failed run leaves the grid empty; a successful one shows the two rows of the fixture's
        // plan.
        EXPECT_EQ(FirstColumn(w->FrameExpPlan1).size(), error.isEmpty() ? 2 : 0);
        // The text was typed in, so close() would otherwise ask whether to save it.
        w->SetNeedSave(false);
        w->close();
    }
}

TEST_F(ExplainPlanTest, ARewriteOfASelectionReplacesOnlyTheSelection)
{
    Refusals = {{QStringLiteral("[^:]v_empno"), 904, QStringLiteral("\"V_EMPNO\": invalid identifier")}};
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("begin\nselect * from t where id = v_empno;\nend;"));
    // Columns 0 to 34 cover "select * from t where id = v_empno" and leave the semicolon outside,
    // so the check below also shows that the character right behind the selection survives.
    w->SMSQLWin->setSelection(1, 0, 1, 34);
    // The Explain helper is not used here because setting the text would lose the selection.
    w->SMSQLWin->setFocus();
    QTest::keyClick(w->SMSQLWin, Qt::Key_F5);
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("begin\nselect * from t where id = :v_empno;\nend;"))
        << w->SMSQLWin->Text().toStdString() << Explained.join(u'|').toStdString()
        << Errors().join(u'|').toStdString();
}

TEST_F(ExplainPlanTest, AMissingPlanTableIsOffered)
{
    const QString question = QStringLiteral("\"Plan_Table\" doesn't exist. Create \"plan_table\" table?");
    QStringList created;
    Server->OnMatch(QStringLiteral("(?i)^create global temporary table PLAN_TABLE"), [&](const TStandinCall& c) {
        // The session number is recorded with each step, so that order and session can be checked
        // together at the end.
        created << QStringLiteral("create %1").arg(c.SessionId);
        return TStandinAnswer::Done();
    });
    Server->OnMatch(QStringLiteral("^grant select, insert, update, delete on PLAN_TABLE to PUBLIC"),
                    [&](const TStandinCall& c) {
                        created << QStringLiteral("grant %1").arg(c.SessionId);
                        // The table counts as present only after the grant, so the delete that
                        // opens the next attempt succeeds only if both statements were sent.
                        PlanTableMissing = false;
                        return TStandinAnswer::Done();
                    });
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    // No: nothing more, no message, no plan.
    PlanTableMissing = true;
    // Queued before the run, because the question comes up while Explain is waiting.
    Ui.Answer(vcl::IDNO);
    Explain(w, QStringLiteral("select * from t"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{question});
    EXPECT_TRUE(Errors().isEmpty());
    // Refusing ends the run at the failed delete, before any EXPLAIN PLAN.
    EXPECT_TRUE(Explained.isEmpty());
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(FirstColumn(w->FrameExpPlan1).isEmpty());
    EXPECT_EQ(w->StatusText(), QStringLiteral(" "));
    // Yes: made on the main session, then explained.
    Ui.Answer(vcl::IDYES);
    Explain(w, QStringLiteral("select * from t"));
    // The window has a session of its own; the table and its grant must come from the main one
    // instead.
    const int main = Sid(DM->OraSessionMain);
    EXPECT_EQ(created, (QStringList{QStringLiteral("create %1").arg(main), QStringLiteral("grant %1").arg(main)}));
    // Only the run answered with Yes got as far as explaining, and it did so without a second F5.
    EXPECT_EQ(Explained.size(), 1);
    EXPECT_EQ(FirstColumn(w->FrameExpPlan1).size(), 2);
    // Both queued answers were used, so each run asked exactly once.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(ExplainPlanTest, TwoPanesExplainOnTheirOwnSessionsAndCompare)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->TBDiffPlans->isHidden());
    w->TBDblExpPlan->click();
    EXPECT_FALSE(w->PanelDopExpPlan->isHidden());
    for (QToolButton* b : {w->TBExecuteLeft, w->TBDiffPlans, w->tbCopySQLRight, w->tbCopySQLLeft}) EXPECT_FALSE(b->isHidden());
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    w->tbCopySQLRight->click();
    EXPECT_EQ(w->SMSQLWin2->Text(), QStringLiteral("select * from t"));
    // The panes get different texts after the copy, so that a mix-up between left and right would
    // show in the compared files.
    w->SMSQLWin2->SetText(QStringLiteral("select name from t"));
    // With the second pane open, the main window's execute command starts both panes.
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    ASSERT_EQ(ExplainSessions.size(), 2);
    EXPECT_TRUE(w->OraSession2->Connected());
    // The two runs may reach the server in either order, so the checks below look for each session
    // in the list and do not go by position.
    EXPECT_NE(ExplainSessions[0], ExplainSessions[1]);
    // Read after both runs have ended, since the query needs an idle session, and before the
    // comparison, because the XPlan handler uses it to end the right pane's lines in 2.
    FRightSession = Sid(w->OraSession2);
    EXPECT_TRUE(ExplainSessions.contains(FRightSession));
    EXPECT_TRUE(ExplainSessions.contains(w->CurrentSID));
    EXPECT_EQ(FirstColumn(w->FrameExpPlan2).size(), 2);
    EXPECT_EQ(FirstColumn(w->FrameExpPlan1).size(), 2);

    // Diff plans: both texts to the compare program with their banner and captions.
    QTemporaryDir bin;
    const QString out = bin.filePath(QStringLiteral("compare"));
    // Named as meld, so the captions travel as its labels.
    const QString program = bin.filePath(QStringLiteral("meld"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script appends each argument that is a file, followed by "<end>", to the ".files"
    // output. It writes all its arguments to ".part" and renames that to ".args" last, so once
    // ".args" exists both outputs are whole and the test can read them.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do [ -f \"$a\" ] && /bin/cat \"$a\" >> \"%1.files\" && echo \"<end>\" >> \"%1.files\"; done\n"
                                "printf '%s\\n' \"$@\" > \"%1.part\"\n/bin/mv \"%1.part\" \"%1.args\"\n")
                     .arg(out)
                     .toUtf8());
    script.close();
    // A file just written has no execute permission, and the program could not be started without
    // it.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Prefs().Set(Pref::EFileCompareProgram, program);
    w->TBDiffPlans->click();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out + QStringLiteral(".args")); }, 10000));
    QFile args(out + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList argList = QString::fromUtf8(args.readAll()).split(u'\n');
    // Only the labels are compared; the arguments behind them are the names of the two files,
    // which the test does not know.
    EXPECT_EQ(argList.mid(0, 4), (QStringList{QStringLiteral("--label"), QStringLiteral("Plan 1"), QStringLiteral("--label"),
                                             QStringLiteral("Plan 2")}));
    QFile files(out + QStringLiteral(".files"));
    ASSERT_TRUE(files.open(QIODevice::ReadOnly));
    const QString both = QString::fromUtf8(files.readAll());
    const QString banner = TFrmExplainPlanWindow::PlanBanner();
    // Each file holds the pane's statement, the banner and the server's XPlan text, left before
    // right. The digits 1 and 2 prove that each plan came from its own pane's session.
    EXPECT_EQ(both, QStringLiteral("select * from t") + banner + QStringLiteral("Plan hash value: 1\r\n| Id | Operation |1\r\n<end>\n")
                        + QStringLiteral("select name from t") + banner
                        + QStringLiteral("Plan hash value: 2\r\n| Id | Operation |2\r\n<end>\n"))
        << QString(both).replace(u'\r', QLatin1String("<CR>")).toStdString();
    // The PLAN line below has 30 stars on each side of the word, 60 in all, which leaves 132 for
    // the rest of the banner.
    EXPECT_EQ(banner.count(u'*'), 66 * 2 + 60);
    EXPECT_TRUE(banner.contains(QStringLiteral("/****************************** PLAN ******************************/")));
    // The program lies in a temporary directory that goes away with this test, so the preference
    // must not keep pointing to it.
    Prefs().Set(Pref::EFileCompareProgram, QString());
}

TEST_F(ExplainPlanTest, BreakStopsBothPanesAndASecondExecuteIsRefused)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    w->TBDblExpPlan->click();
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    w->SMSQLWin2->SetText(QStringLiteral("select name from t"));
    // Has to be in place before the run starts. It holds the next matching call, so that one of
    // the panes is certain to be busy when the test goes on.
    auto latch = Server->BlockNextCall(QStringLiteral("^explain plan"));
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_TRUE(w->Explaining());
    // Called directly and not through the action, so the refusal has to come from the window
    // itself.
    w->ExecuteSQL();
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("SQL statement already executing.")});
    // One break covers both panes, whichever of them holds the blocked call.
    FrmMain->actBreak->trigger();
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_TRUE(latch->WasBroken());
    // A run the user broke ends without a message.
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("SQL statement already executing.")}) << Errors().join(u'|').toStdString();
    // The actions have to follow the end of a broken run as they do that of a completed one, or
    // the user could not start again.
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
}

TEST_F(ExplainPlanTest, HistoryKeepsFiftyTextsAndPreviousKeepsTheEdit)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    Explain(w, QStringLiteral("select 0 from t"));
    Explain(w, QStringLiteral("select 0 from t"));
    // Explaining the same text twice in a row adds no second entry, and with a single entry there
    // is nothing for Previous to go to.
    EXPECT_EQ(w->FQuerysHistory, QStringList{QStringLiteral("select 0 from t")});
    EXPECT_FALSE(w->tbPrevieousSQL->isEnabled());
    // With the first text these make 51 different entries. The limit is 50, so "select 0" drops
    // out at the front and 1 to 50 remain.
    for (int i = 1; i <= 50; ++i) Explain(w, QStringLiteral("select %1 from t").arg(i));
    ASSERT_EQ(w->FQuerysHistory.size(), 50);
    EXPECT_EQ(w->FQuerysHistory.first(), QStringLiteral("select 1 from t"));
    EXPECT_EQ(w->FQuerysHistory.last(), QStringLiteral("select 50 from t"));
    // An edit not explained yet is kept by Previous, and Next comes back to it.
    w->SMSQLWin->SetText(QStringLiteral("select edited from t"));
    w->tbPrevieousSQL->click();
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select 50 from t"));
    // Previous adds the edit behind the 50 explained texts and does not cut the list back at that
    // moment, so the oldest entry is still there.
    EXPECT_EQ(w->FQuerysHistory.size(), 51);
    EXPECT_TRUE(w->tbNextSQL->isEnabled());
    w->tbNextSQL->click();
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select edited from t"));
    // The edit is the last entry, so there is nothing after it.
    EXPECT_FALSE(w->tbNextSQL->isEnabled());
}

TEST_F(ExplainPlanTest, BothPanesComeBackFromABackup)
{
    // Backups name a window by its kind, and this lookup gives the functions that write and
    // recreate it.
    const UFrmRestoreWindows::TWindowKind* kind = UFrmRestoreWindows::WindowKindOf(QStringLiteral("Explain Plan Window"));
    ASSERT_NE(kind, nullptr);
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    w->TBDblExpPlan->click();
    w->SMSQLWin2->SetText(QStringLiteral("select name from t"));
    TXmlNodeIg more;
    // The left text is saved as the window's main text; only what goes beyond it, the right pane's
    // text, comes from here.
    kind->WriteMore(w, &more);
    ASSERT_EQ(more.NodeCount(), 1);
    TXmlNodeIg window;
    auto* script2 = new TXmlNodeIg();
    // RestoreMore looks for the right pane's text in a child of this name, so the written value is
    // moved into the shape a backup file would have.
    script2->Name = QStringLiteral("script2");
    script2->Value = more.Nodes.first()->Value;
    window.NodeAdd(script2);
    // Create returns the general window type. The cast holds because the kind was looked up as the
    // explain plan window's.
    auto* restored = static_cast<TFrmExplainPlanWindow*>(kind->Create(QStringLiteral("New"), kind->MainText(w)));
    kind->RestoreMore(restored, &window);
    EXPECT_EQ(restored->SMSQLWin->Text(), QStringLiteral("select * from t"));
    EXPECT_EQ(restored->SMSQLWin2->Text(), QStringLiteral("select name from t"));
    // Getting a text for the right pane also opens the pane, though the window was created with a
    // single one.
    EXPECT_FALSE(restored->PanelDopExpPlan->isHidden());
    restored->SetNeedSave(false);
    restored->close();
}

// ---- the grid's commands

TEST_F(ExplainPlanTest, TheMenuFollowsTheRowsKindAndActsOnTheMainSession)
{
    // An index as a child of the table row. The tree becomes three levels deep and has one row of
    // each sort the menu tells apart: statement, table and index.
    Plan << QVariantList{2, 1, QStringLiteral("INDEX"), QStringLiteral("UNIQUE SCAN"), QStringLiteral("SCOTT"),
                         QStringLiteral("PK_EMP"), QStringLiteral("INDEX (UNIQUE)"), QVariant(), 1, QStringLiteral("ID=1"),
                         QVariant()};
    QStringList run;
    // Asked before the run, so that the handler below can tell the main session from any other.
    const int mainSid = Sid(DM->OraSessionMain);
    Server->OnMatch(QStringLiteral("^(analyze|alter Index)"), [&](const TStandinCall& c) {
        run << QStringLiteral("%1 %2").arg(c.Text).arg(c.SessionId == mainSid ? "main" : "other");
        return TStandinAnswer::Done();
    });
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    Explain(w, QStringLiteral("select * from t where id = 1"));
    TFrameExpPlan* f = w->FrameExpPlan1;
    ASSERT_EQ(FirstColumn(f), (QStringList{QStringLiteral("SELECT STATEMENT, GOAL = ALL_ROWS"),
                                          QStringLiteral("TABLE ACCESS FULL"), QStringLiteral("INDEX UNIQUE SCAN")}));
    EXPECT_LT(TreeIndent(f, 0), TreeIndent(f, 1));
    EXPECT_LT(TreeIndent(f, 1), TreeIndent(f, 2));
    struct TCase { int Row; bool Analyze; bool Rebuild; };
    // The statement row names no object, so neither command applies; a table can be analyzed, an
    // index analyzed and rebuilt.
    const TCase cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const TCase& c : cases) {
        ClickRow(f, c.Row);
        // The menu's entries are worked out for the current row at the moment it pops up, so the
        // click has to come first.
        f->PM_ExplPlanGridPopup();
        EXPECT_EQ(f->epAnalyze1->isVisible(), c.Analyze) << c.Row;
        EXPECT_EQ(f->epAnalyzeAdvanced1->isVisible(), c.Analyze) << c.Row;
        EXPECT_EQ(f->epRebuild1->isVisible(), c.Rebuild) << c.Row;
        EXPECT_TRUE(f->epCopyAll1->isVisible());
    }
    ClickRow(f, 1);
    f->epAnalyze1->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral(" Table SCOTT.T analyzed"));
    ClickRow(f, 2);
    f->epRebuild1->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral(" Index SCOTT.PK_EMP rebuilded"));
    // Both commands ran on the main session. DDL and ANALYZE commit implicitly in Oracle, which
    // would end the transaction of a session that explains.
    EXPECT_EQ(run, (QStringList{QStringLiteral("analyze Table SCOTT.T compute statistics main"),
                                QStringLiteral("alter Index SCOTT.PK_EMP rebuild main")}));

    // Open: an index row opens its table's editor, found by binds.
    QVariantMap binds;
    // Owner and index name arrive as binds and not as part of the text, so names with unusual
    // characters need no quoting.
    Server->OnMatch(QStringLiteral("from sys.all_indexes where owner = :o and index_name = :n"),
                    [&](const TStandinCall& c) {
                        binds[QStringLiteral("o")] = c.Bind(QStringLiteral("o"));
                        binds[QStringLiteral("n")] = c.Bind(QStringLiteral("n"));
                        return TStandinAnswer::Query({{QStringLiteral("T")}}, {{QStringLiteral("SCOTT.T")}});
                    });
    QStringList opened;
    // A reference to a hook shared by the whole program. The earlier value is kept and put back,
    // because the lambda refers to a local list that ends with this test.
    auto& route = UObjectsOperations::Routes().GlobOpenObjectEditor;
    const auto previous = route;
    route = [&](TObjectTypeIg kind, const QString& owner, const QString& name, const QString& sub, const QString&, bool) {
        opened << QStringLiteral("%1 %2.%3 %4").arg(int(kind)).arg(owner, name, sub);
        return true;
    };
    // The current row is still the index, row 2, from the rebuild; the popup enables Open for it.
    f->PM_ExplPlanGridPopup();
    EXPECT_TRUE(f->epOpen1->isEnabled());
    f->epOpen1->trigger();
    route = previous;
    // The editor gets the index as its object and the table found by the query as the last part,
    // so it can open the table at that index.
    EXPECT_EQ(opened, QStringList{QStringLiteral("%1 SCOTT.PK_EMP SCOTT.T").arg(int(igIndex))});
    EXPECT_EQ(binds.value(QStringLiteral("o")).toString(), QStringLiteral("SCOTT"));
    EXPECT_EQ(binds.value(QStringLiteral("n")).toString(), QStringLiteral("PK_EMP"));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    // No commit on the window's session through all of it.
    for (const auto& e : Server->Log())
        if (e.SessionId == w->CurrentSID) { EXPECT_NE(e.Kind, QStringLiteral("commit")); }
}

TEST_F(ExplainPlanTest, TheCsvExportWritesStatementAndPlan)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    TFrameExpPlan* f = w->FrameExpPlan1;
    // Nothing has been explained yet, so there is no plan to export and a message is shown
    // instead.
    f->epCSVExport1->trigger();
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Dataset is empty.")});
    Explain(w, QStringLiteral("  select * from t  "));
    // Makes sure that the text read below comes from this export and not from something copied
    // earlier.
    QApplication::clipboard()->clear();
    f->epCSVExport1->trigger();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("[SRC PLSQL]"), QStringLiteral("select * from t"),
                                            QStringLiteral("[/SRC]"), QStringLiteral("[CSV]")}));
    EXPECT_EQ(lines[4], QStringLiteral("Description,Object Owner,Object Name,Cost,Cardinality,Bytes,Time,CPU Cost,IO Cost,"
                                       "Access Predicates,Filter Predicates"));
    // A comma inside a value becomes " - ", so that it does not start a new column: "SELECT
    // STATEMENT, GOAL" keeps its own blank and shows two after the dash. Ten commas are left for
    // the eleven columns.
    EXPECT_EQ(lines[5], QStringLiteral("SELECT STATEMENT -  GOAL = ALL_ROWS,,,3,,,,,,,")) << lines[5].toStdString();
    // The two dashes stand for one level below the root, and the colour tag for the grid's red.
    // The comma in the filter predicate is replaced in the same way.
    EXPECT_EQ(lines[6], QStringLiteral("--[color=red]TABLE ACCESS FULL[/color],SCOTT,T,2,,,,,,,ID=1 - NAME='a'"))
        << lines[6].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("[/CSV]"));
    // Holds whether the text ends with the closing tag or with one more line break; in both cases
    // nothing follows.
    EXPECT_EQ(lines.value(8), QString());
}

TEST_F(ExplainPlanTest, ReplaceSwitchesGoToTheirFileAndBack)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    TFrameExpPlan* f = w->FrameExpPlan1;
    for (QCheckBox* c : {f->CBReplaceCommon, f->CBReplaceVariablesConsts, f->CBReplaceNewOld, f->CBReplaceIntoClause})
        EXPECT_TRUE(c->isChecked());
    f->SBExplPlanReplaceSettings->click();
    EXPECT_FALSE(f->PanelReplaceSettings->isHidden());
    // Switched off before the common switch, because that one disables the others and a click on a
    // disabled box does nothing.
    f->CBReplaceNewOld->click();
    f->CBReplaceCommon->click();
    EXPECT_FALSE(f->CBReplaceVariablesConsts->isEnabled());
    EXPECT_FALSE(f->CBReplaceIntoClause->isEnabled());
    f->SBReplaceSettingsClose->click();
    EXPECT_TRUE(f->PanelReplaceSettings->isHidden());
    // Opened after the panel has been closed, so that it reads the switches as they were left.
    const rtl::TIniFile ini(TFrameExpPlan::ReplaceSettingsFileName());
    const QString section = QStringLiteral("ExplPlanReplaceSettings");
    // Each default passed here is the opposite of the expected value, so a key that was not
    // written fails the check instead of passing by chance.
    EXPECT_FALSE(ini.ReadBool(section, QStringLiteral("CBReplaceCommon"), true));
    // A switch that is merely disabled keeps its own value in the file; turning the common one on
    // again brings back the earlier choice.
    EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("CBReplaceVariablesConsts"), false));
    EXPECT_FALSE(ini.ReadBool(section, QStringLiteral("CBReplaceNewOld"), true));
    EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("CBReplaceIntoClause"), false));
    // A new pane reads them.
    TFrmExplainPlanWindow* second = NewExplainWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->FrameExpPlan1->CBReplaceCommon->isChecked());
    EXPECT_FALSE(second->FrameExpPlan1->CBReplaceNewOld->isChecked());
    EXPECT_TRUE(second->FrameExpPlan1->CBReplaceVariablesConsts->isChecked());
    // Reading the file also applies the dependence between the switches: the common one is off, so
    // this box is disabled though it is checked.
    EXPECT_FALSE(second->FrameExpPlan1->CBReplaceVariablesConsts->isEnabled());
}

TEST_F(ExplainPlanTest, AFailingAlterOrModeQueryLeavesTheWindowUsable)
{
    // Registered for the same statement as the fixture's handler, to let the mode query fail from
    // the start.
    Server->On(QStringLiteral("select value from v$parameter where name = 'optimizer_mode'"),
               TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Server->OnMatch(QStringLiteral("(?i)^alter session set sql_trace"),
                    TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    // The goal the session's mode cannot be read for is "All rows".
    Explain(w, QStringLiteral("select * from t"));
    EXPECT_EQ(w->FrameExpPlan1->CBOptimizerGoal->currentText(), QStringLiteral("All rows"));
    // A user without access to v$parameter still gets the plan, so the failed mode query is not
    // reported.
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    Explain(w, QStringLiteral("alter session set sql_trace = true"));
    const QString error = QStringLiteral("ORA-01031: insufficient privileges");
    EXPECT_EQ(w->StatusText(), u' ' + error);
    EXPECT_EQ(Errors(), QStringList{error});
    // After an error the controls have to be enabled again, or the window could only be closed.
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_TRUE(w->FrameExpPlan1->PanelOptimizerGoal->isEnabled());
}

TEST_F(ExplainPlanTest, AClickOnTheRightStatusBarShowsTheRightPanesError)
{
    // Only the right pane's statement contains this word, so the left pane succeeds in the same
    // run.
    Refusals = {{QStringLiteral("nowhere"), 942, QStringLiteral("table or view does not exist")}};
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    w->TBDblExpPlan->click();
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    w->SMSQLWin2->SetText(QStringLiteral("select * from nowhere"));
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(WaitIdle(w));
    const QString error = QStringLiteral("ORA-00942: table or view does not exist");
    EXPECT_EQ(w->StatusText2(), u' ' + error);
    // Each pane has its own status text, and an error on the right leaves the left one empty.
    EXPECT_EQ(w->StatusText(), QStringLiteral(" "));
    // Clears what the run itself has shown, so that the only message counted below is the one
    // brought up by the click.
    Ui.Messages.clear();
    QTest::mouseClick(w->SBExpPlanWnd2->findChild<QLabel*>(QStringLiteral("StatusPanelStatus")), Qt::LeftButton);
    EXPECT_EQ(Errors(), QStringList{error.trimmed()}) << Errors().join(u'|').toStdString() << Ui.Messages.size();
}

TEST_F(ExplainPlanTest, GridCommandsSayWhatWentWrong)
{
    Plan << QVariantList{2, 1, QStringLiteral("INDEX"), QStringLiteral("RANGE SCAN"), QStringLiteral("SCOTT"),
                         QStringLiteral("GONE_IDX"), QStringLiteral("INDEX"), QVariant(), 1, QStringLiteral("NAME='a'"),
                         QVariant()};
    Server->OnMatch(QStringLiteral("^analyze "), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    // The query succeeds but returns no row: the index is in the plan, yet its table cannot be
    // found.
    Server->OnMatch(QStringLiteral("from sys.all_indexes where owner = :o and index_name = :n"),
                    TStandinAnswer::Query({{QStringLiteral("T")}}, {}));
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    Explain(w, QStringLiteral("select * from t where name = 'a'"));
    TFrameExpPlan* f = w->FrameExpPlan1;
    ClickRow(f, 1);
    // Kept to show that a failed analyze leaves the row's explanation in the status bar and
    // reports nothing as analyzed.
    const QString status = w->StatusText();
    f->epAnalyze1->trigger();
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("ORA-00942: table or view does not exist")});
    EXPECT_EQ(w->StatusText(), status);
    Ui.Messages.clear();
    auto& route = UObjectsOperations::Routes().GlobOpenObjectEditor;
    const auto previous = route;
    // Counts the calls of the editor hook. It must stay at 0, because without a table there is
    // nothing to open.
    int opened = 0;
    route = [&](TObjectTypeIg, const QString&, const QString&, const QString&, const QString&, bool) {
        ++opened;
        return true;
    };
    ClickRow(f, 2);
    f->PM_ExplPlanGridPopup();
    f->epOpen1->trigger();
    route = previous;
    EXPECT_EQ(opened, 0);
    // The object name is built by the program's own function, so the check does not depend on how
    // that function writes an owner and a name.
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Table for index ")
                                    + UObjectsOperations::GetFullVariantObjName(QStringLiteral("SCOTT"),
                                                                                QStringLiteral("GONE_IDX"), QString())
                                    + QStringLiteral(" not found")});
    // The predicate's whole text in the viewer.
    QString shown;
    // Registered before the click, because the viewer is a dialog and its text can be read only
    // while it is open.
    Ui.OnDialog([&](QDialog* d) { shown = d->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText(); });
    grid::TDBGridEh* g = f->DBGridExpl_plan;
    const QModelIndex cell = g->model()->index(2, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("ACCESS_PREDICATES"))));
    g->scrollTo(cell);
    // The cell is scrolled to and made current before its button is asked for and clicked.
    g->setCurrentIndex(cell);
    const QRect button = g->EditButtonRect(cell);
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(shown, QStringLiteral("NAME='a'"));
}

TEST_F(ExplainPlanTest, PredicateCellsShowTheirWholeTextAsToolTip)
{
    // Index 9 is ACCESS_PREDICATES. Row 0 gets a value there and row 1 has one in its filter, so
    // both columns have a filled and an empty cell.
    Plan[0][9] = QStringLiteral("X=:1");
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    Explain(w, QStringLiteral("select * from t where id = 1"));
    grid::TDBGridEh* g = w->FrameExpPlan1->DBGridExpl_plan;
    struct TCase {
        int Row;
        const char* Field;
        QString Tip; // empty: the cell leaves the tool tip shown before alone
    };
    const TCase cases[] = {
        {0, "ACCESS_PREDICATES", QStringLiteral("X=:1")},
        {1, "FILTER_PREDICATES", QStringLiteral("ID=1,NAME='a'")},
        {1, "ACCESS_PREDICATES", QString()},
        {0, "FILTER_PREDICATES", QString()},
    };
    const QString before = QStringLiteral("before");
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.Row).arg(QLatin1String(c.Field)).toStdString());
        const QModelIndex cell = g->model()->index(c.Row, g->ModelColumnOf(g->FindFieldColumn(QLatin1String(c.Field))));
        g->scrollTo(cell);
        // A few pixels inside the corner, so that the point belongs to this cell and not to the
        // border of its neighbour.
        const QPoint at = g->visualRect(cell).topLeft() + QPoint(3, 3);
        // A known tip is shown first. A cell without a text must leave it alone, which could not
        // be told from a cell that clears the tip if none had been there.
        QToolTip::showText(g->viewport()->mapToGlobal(at), before, g->viewport());
        // Sent directly, so the test need not wait for the delay before a real tool tip.
        QHelpEvent e(QEvent::ToolTip, at, g->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g->viewport(), &e);
        EXPECT_EQ(QToolTip::text(), c.Tip.isEmpty() ? before : c.Tip);
    }
    QToolTip::hideText();
}

TEST_F(ExplainPlanTest, CtrlFInThePlanGridFindsRowsByTheirText)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    Explain(w, QStringLiteral("select * from t where id = 1"));
    grid::TDBGridEh* g = w->FrameExpPlan1->DBGridExpl_plan;
    grid::TGridSearchPanelEh& find = g->SearchPanel();
    EXPECT_FALSE(find.Visible());
    // Makes row 0 current and gives the grid a starting point for the first search.
    ClickRow(w->FrameExpPlan1, 0);
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find.Visible());
    struct TCase {
        QString Text;
        int Row;
    };
    // The search ignores case, finds text in the middle of a cell and looks beyond the first
    // column, as the predicate in the last case shows. The second case has to go back from row 1
    // to row 0, so the search is not bound to run downwards.
    const TCase cases[] = {
        {QStringLiteral("access full"), 1},
        {QStringLiteral("goal = all_rows"), 0},
        {QStringLiteral("NAME='a'"), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // Starts each case with an empty box, so that its text is not added to the one before.
        find.Edit()->clear();
        QTest::keyClicks(find.Edit(), c.Text);
        EXPECT_EQ(g->currentIndex().row(), c.Row);
    }
}

TEST_F(ExplainPlanTest, ClosingWhileExplainingAsksAndBreaks)
{
    TFrmExplainPlanWindow* w = NewExplainWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    auto latch = Server->BlockNextCall(QStringLiteral("^explain plan"));
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // Leaves the running script as the only reason to ask; the question about unsaved text would
    // need an answer of its own.
    w->SetNeedSave(false);
    // Yes breaks the run; the window stays until it is closed again.
    Ui.Answer(vcl::IDYES);
    // The first attempt only breaks the run. A window closed at this point would go away while its
    // thread still works for it.
    FrmMain->MdiArea()->closeAllSubWindows();
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList{QStringLiteral("Script is still executing.\r\nDo you want terminate execution?")});
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_TRUE(latch->WasBroken());
    w->SetNeedSave(false);
    // With the run over nothing is asked any more, and the window disappears on this second
    // attempt.
    FrmMain->MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(WaitUntil([this] { return ExplainWindows().isEmpty(); }));
}

TEST_F(ExplainPlanTest, TheToolbarsExplainPlanFollowsTheActiveEditor)
{
    QAction* explain = FrmMain->findChild<QAction*>(QStringLiteral("actExplainPlan"));
    ASSERT_NE(explain, nullptr);
    // With no editor active the command has no text to take, so it is off.
    EXPECT_FALSE(explain->isEnabled());
    TFrmSQLWindow* s = OpenWindow();
    ASSERT_NE(s, nullptr);
    // Opening the SQL window makes its editor the active one, which is enough to enable the
    // command.
    EXPECT_TRUE(explain->isEnabled());
    s->SMSQLWin->SetText(QStringLiteral("select name from t"));
    explain->trigger();
    ASSERT_EQ(ExplainWindows().size(), 1);
    TFrmExplainPlanWindow* w = ExplainWindows().first();
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(Explained, QStringList{QStringLiteral("select name from t")});
    EXPECT_EQ(FirstColumn(w->FrameExpPlan1).size(), 2);
}

// ---- on the stand-in's own EXPLAIN PLAN, PLAN_TABLE and DBMS_XPLAN

namespace {

// Registers no handlers of its own, so EXPLAIN PLAN, the plan rows and the XPlan text come from
// the server's built-in answers. These tests check that the window's statements work together
// there, where the ones above fix each answer by hand.
class ExplainOnTheStandIn : public testsupport::TSQLWindowFixture {
protected:
    void TearDown() override
    {
        QFile::remove(TFrameExpPlan::ReplaceSettingsFileName());
        TSQLWindowFixture::TearDown();
    }

    TFrmExplainPlanWindow* ExplainFromSqlWindow(const QString& text)
    {
        TFrmSQLWindow* s = OpenWindow();
        if (!s) return nullptr;
        s->SMSQLWin->SetText(text);
        s->SMSQLWin->setFocus();
        QTest::keyClick(s->SMSQLWin, Qt::Key_F5);
        TFrmExplainPlanWindow* w = nullptr;
        // Goes through the whole list and keeps the last hit, which is the newest window; null
        // when F5 opened none.
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
            if (auto* e = qobject_cast<TFrmExplainPlanWindow*>(sub->widget())) w = e;
        if (w) { EXPECT_TRUE(WaitUntil([w] { return !w->Explaining() && !w->SessionConnectRunning(); }, 10000)); }
        return w;
    }
    static QStringList Plan(TFrmExplainPlanWindow* w)
    {
        grid::TDBGridEh* g = w->FrameExpPlan1->DBGridExpl_plan;
        const int col = g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("Description")));
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r) out << g->model()->index(r, col).data().toString();
        return out;
    }
    QStringList Errors() const { return Ui.Texts(QStringLiteral("errorwindow")); }
};

} // namespace

TEST_F(ExplainOnTheStandIn, F5ShowsTheServersPlanAndTheGoalBoxChangesIt)
{
    TFrmExplainPlanWindow* w = ExplainFromSqlWindow(QStringLiteral("select * from t"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    EXPECT_EQ(Plan(w), (QStringList{QStringLiteral("SELECT STATEMENT, GOAL = ALL_ROWS"), QStringLiteral("TABLE ACCESS FULL")}));
    EXPECT_EQ(w->FrameExpPlan1->CBOptimizerGoal->currentText(), QStringLiteral("All rows"));
    w->FrameExpPlan1->CBOptimizerGoal->setCurrentText(QStringLiteral("First rows 10"));
    ASSERT_TRUE(WaitUntil([w] { return !w->Explaining(); }, 10000));
    // The goal in the first row comes from the plan itself, so the altered mode really reached the
    // session that explained.
    EXPECT_EQ(Plan(w).value(0), QStringLiteral("SELECT STATEMENT, GOAL = FIRST_ROWS_10"));
    // The server's text, in its format.
    w->FrameExpPlan1->sbXPlan->click();
    ASSERT_TRUE(WaitUntil([w] { return !w->Explaining(); }, 10000));
    // Only a part is compared, because the layout of the text is the server's own.
    EXPECT_TRUE(w->FrameExpPlan1->SMXPlan->Text().contains(QLatin1String("TABLE ACCESS FULL")))
        << w->FrameExpPlan1->SMXPlan->Text().toStdString();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
}

TEST_F(ExplainOnTheStandIn, AVariableBecomesABindAndWithoutReplaceItsPlaceIsMarked)
{
    TFrmExplainPlanWindow* w = ExplainFromSqlWindow(QStringLiteral("select * from t where id = v_empno"));
    ASSERT_NE(w, nullptr);
    // The server refused the bare name with ORA-00904, and the window put a colon before it in the
    // editor and tried again.
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select * from t where id = :v_empno"));
    EXPECT_EQ(Plan(w).value(0), QStringLiteral("SELECT STATEMENT, GOAL = ALL_ROWS"));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    // Turns the common replace switch off, so that the same refusal is now reported and the text
    // stays as it was typed.
    w->FrameExpPlan1->CBReplaceCommon->click();
    const QString text = QStringLiteral("select * from t where id = v_empno");
    w->SMSQLWin->SetText(text);
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(WaitUntil([w] { return !w->Explaining(); }, 10000));
    ASSERT_EQ(Errors().size(), 1);
    // Only the number is checked; the rest of the message is worded by the server.
    EXPECT_TRUE(Errors().first().startsWith(QLatin1String("ORA-00904"))) << Errors().first().toStdString();
    EXPECT_EQ(w->SMSQLWin->Text(), text);
    const auto marks = w->SMSQLWin->UserRanges(QStringLiteral("StyleSQLTextError"));
    ASSERT_EQ(marks.size(), 1);
    // The mark starts at the refused name: "select * from t where id = " is 27 characters long, so
    // its offset is 27.
    EXPECT_EQ(marks.first().Start, text.indexOf(QLatin1String("v_empno")));
}
