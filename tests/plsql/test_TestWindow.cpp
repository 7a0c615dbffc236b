// The test window against the stand-in: the template, the variables scanned, bound and read
// back, runs on the window's own session (values, rows, errors, commits, protection, Break),
// the Test command's block, and the variables in a session backup.

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFrmSelectOverloadingFunctions.h"
#include "core/UFunc_Files.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/editor/SyntResults.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// Drives test windows through the main window's own commands and compares the script text, the
// variables grid, the window's state and the server's log with what is expected. A typical test
// opens a window, puts rows into MT_Params, runs a script, then reads the same rows back together
// with the parameters of OraTestScript. Messages, questions and dialogs gather in Ui, where
// answers have to be queued before the action that asks. Because Ui.Messages and the log keep
// growing, a test clears them between cases and removes expected messages before NoMessages looks
// for the rest. The tests share the connection settings and preferences, which TearDown puts back.
class TestWindowTest : public testsupport::TSQLWindowFixture {
protected:
    // The protection level and both preferences are reached through FrmMain and Prefs(), not
    // through members of this class, so a changed value would outlast the test body. They are
    // written back before the base TearDown runs.
    void TearDown() override
    {
        FrmMain->ActiveConnectionSettings.ProtExecSQLTestWnd = 0;
        Prefs().Set(Pref::CBTestWindowAutoCommitAfterExecute, false);
        Prefs().Set(Pref::CBCheckForDebugInformationInTheTestProcedure, true);
        TSQLWindowFixture::TearDown();
    }

    // A new test window by the main window's command, its session connected.
    TFrmTestWindow* Open()
    {
        // The window is made by the action and not constructed here, so the tests get it with
        // whatever setup the command gives it.
        FrmMain->NewTestWindowAction->trigger();
        const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
        // The new window is taken to be the last one in the list. An empty list, or a last window
        // of another class, gives nullptr, which the callers stop on with ASSERT_NE.
        auto* w = subs.isEmpty() ? nullptr : qobject_cast<TFrmTestWindow*>(subs.last()->widget());
        if (!w) return nullptr;
        FrmMain->MdiArea()->setActiveSubWindow(subs.last());
        // The session connects in the background, so a script started straight away could meet a
        // half-open session. EXPECT is used because an ASSERT macro needs a function returning
        // void.
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        return w;
    }

    // Runs the script with the grid's variables as they are.
    void Run(TFrmTestWindow* w, const QString& script)
    {
        // The text goes into the editor and the ordinary Execute command picks it up from there.
        // Callers read results as soon as this returns, yet timers still fire while it is running,
        // which the Break test depends on.
        w->SMSQLWin->SetText(script);
        w->RunCommand(&TFrmMDIChild::ExecuteSQL);
    }

    // Appends one row and posts it. Type 0 leaves the Type field untouched, so Rows shows it as
    // empty, as in "b::OUT::1". CheckedParam is not set here either, though such rows read back as
    // checked.
    void AddVariable(TFrmTestWindow* w, const QString& name, int type, const QString& inOut, const QString& value)
    {
        db::TMemTableEh* t = w->MT_Params;
        t->Append();
        t->FieldByName(QStringLiteral("Variable"))->SetAsString(name);
        if (type) t->FieldByName(QStringLiteral("Type"))->SetAsInteger(type);
        t->FieldByName(QStringLiteral("InOut"))->SetAsString(inOut);
        t->FieldByName(QStringLiteral("Value"))->SetAsString(value);
        t->Post();
    }

    // "name:type:inout:value:checked" of every row, in order.
    static QStringList Rows(TFrmTestWindow* w)
    {
        QStringList rows;
        db::TMemTableEh* t = w->MT_Params;
        // The walk uses the table's own cursor, so calling this changes the current row.
        for (t->First(); !t->Eof(); t->Next())
            rows << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(t->FieldByName(QStringLiteral("Variable"))->AsString(),
                             t->FieldByName(QStringLiteral("Type"))->AsString(),
                             t->FieldByName(QStringLiteral("InOut"))->AsString(),
                             t->FieldByName(QStringLiteral("Value"))->AsString(),
                             t->FieldByName(QStringLiteral("CheckedParam"))->AsBoolean() ? QStringLiteral("1")
                                                                                           : QStringLiteral("0"));
        // Leaves the first row current, which the insert and delete test relies on when it calls
        // the window's row commands next.
        t->First();
        return rows;
    }

    // Finds the row by name without regard to case and makes it the current one. A name that is
    // not found is recorded as a failure, but the test continues.
    static QString Value(TFrmTestWindow* w, const QString& name)
    {
        EXPECT_TRUE(w->MT_Params->Locate(QStringLiteral("Variable"), name, db::loCaseInsensitive)) << name.toStdString();
        return w->MT_Params->FieldByName(QStringLiteral("Value"))->AsString();
    }

    // Whether the grid paints the value cell of the variable as changed.
    static bool Highlighted(TFrmTestWindow* w, const QString& name)
    {
        // Nothing is painted: the row is looked up in the grid's view order and the grid's own
        // cell handler is asked for its colours. The name must match exactly here, unlike in
        // Value.
        for (int row = 0; row < w->MT_Params->ViewRowCount(); ++row)
            if (w->MT_Params->RowValue(row, w->MT_Params->FieldByName(QStringLiteral("Variable"))).toString() == name) {
                grid::TGridCellParamsEh p;
                p.Row = row;
                p.Column = w->DBGridParams->FindFieldColumn(QStringLiteral("Value"));
                // The handler writes its choice into p, so a yellow Background afterwards means
                // the value cell would be drawn as changed.
                w->DBGridParams->OnGetCellParams(w->DBGridParams, p);
                return p.Background == QColor(Qt::yellow);
            }
        // An unknown name has to fail on its own, since a plain false would satisfy a test that
        // expects no highlight.
        ADD_FAILURE() << "no row " << name.toStdString();
        return false;
    }

    // The statements the window's runs sent, without the window's own bookkeeping.
    QStringList Sent() const
    {
        QStringList sent;
        // Statements mentioning dbms_transaction or dbms_output are dropped, so a test can look
        // for its script among what remains. Entries date back to the last ClearLog.
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && !e.Text.contains(QLatin1String("dbms_transaction")) && !e.Text.contains(QLatin1String("dbms_output")))
                sent << e.Text;
        return sent;
    }

    // Counts the commit entries logged since the last ClearLog, whichever session made them.
    int Commits() const
    {
        int n = 0;
        for (const dac::standin::TStandinLogEntry& e : Server->Log())
            if (e.Kind == QLatin1String("commit")) ++n;
        return n;
    }

    // Reports each collected message with its kind and text, so an unexpected error window
    // explains itself in the test output. Clearing afterwards keeps a later call from reporting
    // the same message twice.
    void NoMessages()
    {
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }
};

} // namespace

TEST_F(TestWindowTest, ANewWindowHoldsTheTemplateDatedAndSignedWithTheCaretInTheBody)
{
    // The hot-key table gives the debug actions their keys.
    const std::unique_ptr<TDM_Pref> hotKeys(new TDM_Pref());
    DM_Pref = hotKeys.get();
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QStringList lines = w->SMSQLWin->Text().split(u'\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("-- Created on ") + rtl::DateToStr(QDate::currentDate()) + QStringLiteral(" by ")
                            + UFunc::GetUserFromWindows());
    EXPECT_EQ(lines.mid(1, 7), (QStringList{"declare", "  -- Local variables here", "  i integer;", "begin",
                                            "  -- Test statements here", "  ", "end;"}));
    // Positions count from zero: Y 6 is the blank line under the "Test statements" comment and X 2
    // is the column after its two spaces, ready for typing.
    EXPECT_EQ(w->SMSQLWin->CaretPos().Y, 6);
    EXPECT_EQ(w->SMSQLWin->CaretPos().X, 2);
    // The inserted template must not count as a change by the user, or closing an untouched window
    // would ask about saving.
    EXPECT_FALSE(w->FNeedSave);
    EXPECT_EQ(w->PCTestScript->currentWidget(), w->TSTestScript);
    EXPECT_EQ(w->PCVariables->currentWidget(), w->TSParams);
    EXPECT_TRUE(w->TARGET_SESSION->Connected());
    // A window on the main session would mix its transactions with those of the rest of the
    // program.
    EXPECT_NE(w->TARGET_SESSION, DM->OraSessionMain);
    // The debugger is idle: F9 starts it; its commands wait for a stop.
    EXPECT_EQ(w->actStartDebugger->shortcut().toString(), QStringLiteral("F9"));
    EXPECT_TRUE(w->actStartDebugger->isEnabled());
    EXPECT_FALSE(w->actStepInto->isEnabled());
    EXPECT_FALSE(w->FDebugSessionAttached);
    NoMessages();
}

// The steps share one grid, so each expected list also carries the rows left by the steps before
// it. A name that leaves the script keeps its row and loses its check mark, and gets the mark back
// when it returns.
TEST_F(TestWindowTest, ScanningAddsNewNamesOnceAndClearsNamesTheScriptLost)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // New names start as type 3, IN/OUT, empty and checked. In the last step :A finds the row "a"
    // and keeps that spelling, while :C checks "c" again after the third step had cleared it.
    const struct {
        const char* Script;
        QStringList Rows;
    } steps[] = {
        {"begin :a := :B; :a := :a + 1; end;", {"a:3:IN/OUT::1", "B:3:IN/OUT::1"}},
        // :B renamed :c: B stays, no longer checked.
        {"begin :a := :c; end;", {"a:3:IN/OUT::1", "B:3:IN/OUT::0", "c:3:IN/OUT::1"}},
        // Colons in strings, comments and assignments are no variables.
        {"declare x varchar2(9) := ':q'; begin x := ':r'; -- :s\n /* :t */ :a := x; end;",
         {"a:3:IN/OUT::1", "B:3:IN/OUT::0", "c:3:IN/OUT::0"}},
        // Names compare without regard to case.
        {"begin :A := :C; end;", {"a:3:IN/OUT::1", "B:3:IN/OUT::0", "c:3:IN/OUT::1"}},
    };
    for (const auto& s : steps) {
        w->SMSQLWin->SetText(QString::fromLatin1(s.Script));
        // The scan is called directly, so the rows seen are the work of the scan alone and no run
        // has written values into them.
        w->ScanTestScriptVariables();
        EXPECT_EQ(Rows(w), s.Rows) << s.Script;
    }
    NoMessages();
}

TEST_F(TestWindowTest, SubstitutionReplacesTheNameStandingAloneAndInsertsOnce)
{
    // A name ends where no letter, digit, underscore or dollar sign follows, so :tx, :t_1 and :t$
    // are left alone when t is replaced. The colon in a:t does not start a variable because a name
    // character stands before it. Text inside quotes is replaced too, as ':t' becoming 'v' shows.
    const struct {
        const char* Text;
        const char* Name;
        const char* Value;
        const char* Result;
    } cases[] = {
        {"select * from :t", "t", "dual", "select * from dual"},
        {"select :tx, a:t from :T", "t", "dual", "select :tx, a:t from dual"},
        {"select :t from :t", "t", ":t", "select :t from :t"},
        {"select :t_1, :t$ from x where :t=1", "t", "9", "select :t_1, :t$ from x where 9=1"},
        {"begin :x := ':t'; end;", "t", "v", "begin :x := 'v'; end;"},
        {"select 1 from dual where :", "t", "v", "select 1 from dual where :"},
    };
    // The map is keyed by the name in upper case, which is how :T and :t both reach the same
    // value. In the third case the value is itself ":t"; the result equals the input because
    // inserted text is not searched again.
    for (const auto& c : cases)
        EXPECT_EQ(TFrmTestWindow::SubstituteVariables(QString::fromLatin1(c.Text),
                                                      {{QString::fromLatin1(c.Name).toUpper(), QString::fromLatin1(c.Value)}}),
                  QString::fromLatin1(c.Result))
            << c.Text;
}

TEST_F(TestWindowTest, OutputValuesOfEveryScalarTypeComeBackHighlightedAndTheStatusSaysExecuted)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Each row gives the value sent, the value expected back and whether its cell should turn
    // yellow. The row "keep" is bound as IN, so it must come back unchanged and without a
    // highlight.
    const struct {
        const char* Name;
        int Type;
        const char* InOut;
        const char* Value;
        const char* After;
        bool Changed;
    } vars[] = {
        {"n", 1, "IN/OUT", "41", "42", true},
        {"f", 2, "OUT", "", "2.5", true},
        {"s", 3, "IN/OUT", "abc", "ABC", true},
        {"d", 4, "OUT", "", "2024-02-29 13:14:15", true},
        {"keep", 3, "IN", "same", "same", false},
        {"big", 1, "OUT", "", "123456789012345678901234567890", true},
        {"u", 3, "IN/OUT", "žluť", "ŽLUŤ", true},
    };
    // Names and values are read as UTF-8 because letters such as ž and ť do not exist in Latin-1
    // and would be garbled before reaching the server.
    for (const auto& v : vars)
        AddVariable(w, QString::fromUtf8(v.Name), v.Type, QString::fromLatin1(v.InOut), QString::fromUtf8(v.Value));
    // Length of "same" is 4, so the sum for :big adds 0 and returns the literal itself. Its thirty
    // digits do not fit a 64-bit integer or a double, so a conversion to either on the way would
    // show. For the others, 41 + 1 gives 42 and 5 / 2 gives 2.5.
    Run(w, QStringLiteral("begin\n  :n := :n + 1;\n  :f := 5 / 2;\n  :s := upper(:s);\n"
                          "  :d := to_date('2024-02-29 13:14:15', 'yyyy-mm-dd hh24:mi:ss');\n"
                          "  :big := 123456789012345678901234567890 + length(:keep) - 4;\n  :u := upper(:u);\nend;"));
    NoMessages();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Executed."));
    EXPECT_FALSE(w->TimeText().isEmpty());
    for (const auto& v : vars) {
        EXPECT_EQ(Value(w, QString::fromUtf8(v.Name)), QString::fromUtf8(v.After)) << v.Name;
        // The highlight is checked for every row, so a run that painted the whole column would
        // fail on "keep".
        EXPECT_EQ(Highlighted(w, QString::fromUtf8(v.Name)), v.Changed) << v.Name;
    }
    // The binds went as text, the directions as the rows say.
    const dac::TOraParam* keep = w->OraTestScript->FindParam(QStringLiteral("keep"));
    ASSERT_NE(keep, nullptr);
    // The directions are read from the statement after the run, since that is where the InOut
    // texts of the grid end up as bind directions.
    EXPECT_EQ(keep->ParamType(), db::ptInput);
    EXPECT_EQ(w->OraTestScript->FindParam(QStringLiteral("f"))->ParamType(), db::ptOutput);
    EXPECT_EQ(w->OraTestScript->FindParam(QStringLiteral("s"))->ParamType(), db::ptInputOutput);
    // After a finished run the window must accept another one and have nothing left to break.
    EXPECT_TRUE(w->FCanExecute);
    EXPECT_FALSE(w->FCanBreak);
}

TEST_F(TestWindowTest, DirectionsOtherThanExactlyInOrOutBindBothWaysAndEmptyValuesBindNull)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The comparison is exact: lower-case "in" is not taken as IN and binds both ways, as does an
    // empty direction.
    const struct {
        const char* InOut;
        db::TParamType Bound;
    } cases[] = {{"IN", db::ptInput}, {"OUT", db::ptOutput}, {"in", db::ptInputOutput},
                 {"IN/OUT", db::ptInputOutput}, {"", db::ptInputOutput}};
    for (const auto& c : cases) {
        // Removes the previous case's row, which would otherwise stay beside the new one under the
        // same name v.
        w->MT_Params->EmptyTable();
        AddVariable(w, QStringLiteral("v"), 3, QString::fromLatin1(c.InOut), QString());
        Run(w, QStringLiteral("begin if :v is null then null; end if; end;"));
        NoMessages();
        EXPECT_EQ(w->OraTestScript->FindParam(QStringLiteral("v"))->ParamType(), c.Bound) << c.InOut;
    }
    // The value null was sent for the empty value.
    bool sentNull = false;
    // The log holds one block for each case and the last matching entry decides. The bind is
    // looked up as "V" although the script writes :v. An invalid variant and a null one both count
    // as null.
    for (const auto& e : Server->Log())
        if (e.Text.contains(QLatin1String(":v is null")) && e.Binds.contains(QStringLiteral("V")))
            sentNull = !e.Binds.value(QStringLiteral("V")).isValid() || e.Binds.value(QStringLiteral("V")).isNull();
    EXPECT_TRUE(sentNull);
}

TEST_F(TestWindowTest, AnEmptyGridIsScannedBeforeTheRunAndSubstitutionsGoIntoTheText)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // No row was added, so the run itself must scan the script. Then x gets its default row and
    // receives the value "a" from the same run.
    Run(w, QStringLiteral("begin :x := 'a'; end;"));
    NoMessages();
    EXPECT_EQ(Rows(w), QStringList{"x:3:IN/OUT:a:1"});

    w->MT_Params->EmptyTable();
    // A variable of type 5 is written into the statement instead of being bound, which is what
    // lets it take the place of a table name.
    AddVariable(w, QStringLiteral("tab"), 5, QStringLiteral("IN"), QStringLiteral("t"));
    AddVariable(w, QStringLiteral("n"), 1, QStringLiteral("OUT"), QString());
    // Leaves just the next run in the log, so the count of matching statements below is exact.
    Server->ClearLog();
    Run(w, QStringLiteral("begin select count(*) into :n from :tab; end;"));
    NoMessages();
    EXPECT_EQ(Value(w, QStringLiteral("n")), QStringLiteral("1"));
    // The statement must have gone out once, with :tab already replaced by t and :n still a bind
    // variable.
    EXPECT_TRUE(Sent().filter(QStringLiteral("select count(*) into :n from t;")).size() == 1) << Sent().join(u'|').toStdString();
}

TEST_F(TestWindowTest, AQueryShowsItsRowsBesideTheVariablesAndKeepsItsWidth)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The bind of :id is used by both queries below, as the grid row stays in place between runs.
    AddVariable(w, QStringLiteral("id"), 1, QStringLiteral("IN"), QStringLiteral("1"));
    // Comments before the query: still a query, and the protection level is not asked.
    FrmMain->ActiveConnectionSettings.ProtExecSQLTestWnd = 1;
    // Level 1 refuses blocks, as the last part of this test shows, so this run also proves that
    // the leading comment did not make the query look like one.
    Run(w, QStringLiteral("-- the row\nselect id, name from t where id = :id"));
    NoMessages();
    ASSERT_NE(w->FrmQuerySelectResult, nullptr);
    QWidget* page = w->FrmQuerySelectResult->Widget();
    EXPECT_TRUE(page->isVisible());
    // The result page has to sit in the same splitter as the variables, since the sizes read below
    // are those of its two panes.
    EXPECT_EQ(page->parentWidget(), w->PanelParamsAndResult);
    dac::TOraQuery* q = w->FrmQuerySelectResult->Query();
    // The record count and the field values below need an open query, so a closed one ends the
    // test here.
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("a"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Executed."));
    EXPECT_TRUE(w->TARGET_SESSION->Connected());

    // A narrower page keeps its width for the next query.
    auto* splitter = static_cast<QSplitter*>(w->PanelParamsAndResult);
    // The sum of both panes is kept, so moving the handle changes how the space is shared and not
    // how much there is.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total - 120, 120});
    // Lets the pending layout events run before the width of the page is read.
    QApplication::processEvents();
    // The real width is measured instead of assuming 120, because a splitter may adjust the
    // requested sizes to the minimum sizes of its widgets.
    const int narrowed = page->width();
    Run(w, QStringLiteral("select id from t where id = :id"));
    ASSERT_NE(w->FrmQuerySelectResult, nullptr);
    // The second query must take over the width of the first page, both as the stored number and
    // as the actual size of the pane.
    EXPECT_EQ(w->LastFrmQuerySelectResultWidth, narrowed);
    EXPECT_EQ(splitter->sizes().value(1), narrowed);

    // A block refused by the protection level leaves it; one that runs removes it.
    Run(w, QStringLiteral("begin null; end;"));
    EXPECT_NE(w->FrmQuerySelectResult, nullptr);
    // Exactly one error window comes from the refusal. It is cleared next, so that the closing
    // NoMessages covers the allowed block alone.
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    Ui.Messages.clear();
    FrmMain->ActiveConnectionSettings.ProtExecSQLTestWnd = 0;
    Run(w, QStringLiteral("begin null; end;"));
    EXPECT_EQ(w->FrmQuerySelectResult, nullptr);
    NoMessages();
}

TEST_F(TestWindowTest, AnErrorPutsTheCaretAtItShowsItAndKeepsTheValues)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    AddVariable(w, QStringLiteral("n"), 1, QStringLiteral("IN/OUT"), QStringLiteral("7"));
    // The unknown call stands on the third line, so the caret is expected at row 2 when counting
    // from zero.
    const QString script = QStringLiteral("begin\n  :n := :n + 1;\n  nosuch_call(1);\nend;");
    Run(w, script);
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    // The text of the first error is read next, so a different count has to stop the test before
    // the index is used.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("ORA-06550"))) << errors[0].toStdString();
    Ui.Messages.clear();
    // The same error text must reach the status line and ExcMsg, not just the error window.
    EXPECT_EQ(w->StatusText(), w->ExcMsg);
    EXPECT_TRUE(w->ExcMsg.contains(QLatin1String("ORA-06550")));
    EXPECT_EQ(w->SMSQLWin->CaretPos().Y, 2);
    // The block fails to compile, so :n := :n + 1 is never carried out: the row keeps 7 instead of
    // showing 8, and it is not highlighted either.
    EXPECT_EQ(Value(w, QStringLiteral("n")), QStringLiteral("7"));
    EXPECT_FALSE(Highlighted(w, QStringLiteral("n")));

    // A value that does not convert fails the run; the grid keeps it.
    w->MT_Params->EmptyTable();
    // Type 1 expects a number, so "abc" cannot be bound as one. The failure must leave the typed
    // text in the grid for the user to correct.
    AddVariable(w, QStringLiteral("n"), 1, QStringLiteral("IN"), QStringLiteral("abc"));
    Run(w, QStringLiteral("begin if :n > 0 then null; end if; end;"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    Ui.Messages.clear();
    EXPECT_FALSE(w->ExcMsg.isEmpty());
    EXPECT_EQ(Value(w, QStringLiteral("n")), QStringLiteral("abc"));
    // A failed run has to release the window in the same way as a successful one.
    EXPECT_TRUE(w->FCanExecute);
}

TEST_F(TestWindowTest, AutoCommitAfterExecuteCommitsOnlyAfterASuccess)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The second script has one valid insert before the failing one, so a commit made in spite of
    // the error would show in the log. The third succeeds with the preference off and must not
    // commit.
    const struct {
        bool Pref;
        const char* Script;
        bool Commits;
    } cases[] = {
        {true, "begin insert into t values (2, 'b'); end;", true},
        {true, "begin insert into t values (3, 'c'); insert into nosuch values (1); end;", false},
        {false, "begin insert into t values (4, 'd'); end;", false},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::CBTestWindowAutoCommitAfterExecute, c.Pref);
        Server->ClearLog();
        Run(w, QString::fromLatin1(c.Script));
        // The failing script is expected to open an error window, and messages are not what this
        // test is about, so they are dropped.
        Ui.Messages.clear();
        EXPECT_EQ(Commits() > 0, c.Commits) << c.Script;
        // The session may already have been closed after the run, and a rollback is wanted just
        // when it is still open. It keeps an uncommitted insert from reaching into the next case.
        if (w->TARGET_SESSION->Connected()) w->TARGET_SESSION->Rollback();
        // The rollback above goes straight to the session, past the window, so the window's own
        // flag is reset by hand.
        w->SetCanCommitRollback(false);
    }
}

TEST_F(TestWindowTest, TheSessionStaysWhileATransactionNeedsItAndGoesOtherwise)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The insert is left uncommitted. Closing the session now would lose it, so the window must
    // keep the connection and offer commit and rollback.
    Run(w, QStringLiteral("begin insert into t values (5, 'e'); end;"));
    NoMessages();
    EXPECT_TRUE(w->TARGET_SESSION->Connected());
    EXPECT_TRUE(w->FCanCommitRollback);
    // Ends the transaction on the session itself and then tells the window, so that the next run
    // starts with nothing pending.
    w->TARGET_SESSION->Rollback();
    w->SetCanCommitRollback(false);
    Run(w, QStringLiteral("begin null; end;"));
    NoMessages();
    // An empty block opens no transaction, so nothing holds the session and the window lets it go
    // after the run.
    EXPECT_FALSE(w->TARGET_SESSION->Connected());
    EXPECT_FALSE(w->FCanCommitRollback);
    // The next run connects it again.
    AddVariable(w, QStringLiteral("x"), 3, QStringLiteral("OUT"), QString());
    // Starts from a closed session: the value coming back shows that the run connected again and
    // also read its output before finishing.
    Run(w, QStringLiteral("begin :x := 'again'; end;"));
    NoMessages();
    EXPECT_EQ(Value(w, QStringLiteral("x")), QStringLiteral("again"));
}

TEST_F(TestWindowTest, ProtectionLevelsRefuseAskOrAllowABlock)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString message = QStringLiteral("It was protection level set for Execute command for this connection.");
    // Level 0 runs the block, 1 refuses it with a message, 2 asks first, and 3 refuses without a
    // word. Level 2 appears twice, once for each answer.
    const struct {
        int Level;
        int Answer;   // 0: no question
        bool Sent;
        QString Error;
    } cases[] = {
        {0, 0, true, {}}, {1, 0, false, message}, {2, vcl::mrYes, true, {}}, {2, vcl::mrNo, false, {}}, {3, 0, false, {}},
    };
    for (const auto& c : cases) {
        FrmMain->ActiveConnectionSettings.ProtExecSQLTestWnd = c.Level;
        // An answer is queued just for the cases that expect a question. If the question did not
        // come, the answer would stay in the queue and the PendingAnswers check below would fail.
        if (c.Answer) Ui.Answer(c.Answer);
        Ui.Messages.clear();
        Server->ClearLog();
        Run(w, QStringLiteral("begin insert into t values (9, 'p'); end;"));
        bool sent = false;
        // The inserted values serve as a marker, so bookkeeping statements in the log cannot be
        // taken for the block.
        for (const auto& e : Server->Log()) sent = sent || e.Text.contains(QLatin1String("values (9, 'p')"));
        EXPECT_EQ(sent, c.Sent) << c.Level;
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")).size(), c.Answer ? 1 : 0) << c.Level;
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), c.Error.isEmpty() ? QStringList() : QStringList{c.Error}) << c.Level;
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        // A refused or declined run must leave the window as ready as one that was carried out.
        EXPECT_TRUE(w->FCanExecute);
        if (w->TARGET_SESSION->Connected()) w->TARGET_SESSION->Rollback();
        w->SetCanCommitRollback(false);
    }
}

// The server holds the block while timers working inside the run try out the window: closing,
// scanning and running again. Then Break ends the call, and the checks after Run look at the state
// left behind.
TEST_F(TestWindowTest, BreakEndsAHeldBlockAndTheWindowAnswersMeanwhile)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    AddVariable(w, QStringLiteral("x"), 3, QStringLiteral("OUT"), QStringLiteral("before"));
    // The latch must be set before the run, because it catches the next call whose text contains
    // this fragment.
    auto latch = Server->BlockNextCall(QStringLiteral(":x := 'held'"));
    bool answered = false;
    // This fires when the event loop gets a turn. With the block held, answered can become true
    // before Run returns just if the window does not freeze while waiting.
    QTimer::singleShot(0, [&] { answered = true; });
    // Breaks the run once the latch holds the call, and notes whether Break was enabled at that
    // point. Without it the held block would keep Run waiting.
    testsupport::TBreakWhenHeld breaker(latch);
    // Closing while it runs asks and keeps the window (No: the run goes on).
    QTimer poll;
    bool asked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer ticks many times, so the checks wait until the server really holds the call
        // and then happen once.
        if (asked || !latch->IsBlocked()) return;
        asked = true;
        // Queued before FormCloseQuery because the question is asked inside that call. No makes it
        // return false, and the window stays open.
        Ui.Answer(vcl::mrNo);
        EXPECT_FALSE(w->FormCloseQuery());
        // What the run owns waits for its end: no second run, no scan of another text.
        EXPECT_FALSE(w->tbRun->isEnabled());
        EXPECT_FALSE(w->ScanVariables1->isEnabled());
        // Changes the editor under the running block. The commands that follow would pick up
        // :other if they were not blocked.
        w->SMSQLWin->SetText(QStringLiteral("begin :other := 1; end;"));
        w->ScanVariables1->trigger();
        w->tbRun->trigger();
        FrmMain->actExecute->trigger();
        // The statement being executed must still be the original one, as the run reads its
        // results from it when it ends.
        EXPECT_EQ(w->OraTestScript->SQL(), QStringLiteral("begin :x := 'held'; end;"));
    });
    // An interval of 0 fires on each pass of the event loop, so the held state is noticed soon
    // after it begins. The variables captured by reference all live until the end of the test.
    poll.start(0);
    Run(w, QStringLiteral("begin :x := 'held'; end;"));
    EXPECT_TRUE(breaker.Broke);
    EXPECT_TRUE(breaker.BreakEnabled);
    EXPECT_TRUE(answered);
    // ORA-01013 is Oracle's report of a call cancelled by the user. It belongs in the status line,
    // and no error window may open for something the user asked for.
    EXPECT_TRUE(w->StatusText().contains(QLatin1String("ORA-01013"))) << w->StatusText().toStdString();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    // The cancelled block delivers no output, so the OUT variable keeps the text it had before the
    // run.
    EXPECT_EQ(Value(w, QStringLiteral("x")), QStringLiteral("before"));
    EXPECT_TRUE(w->FCanExecute);
    EXPECT_FALSE(w->FCanBreak);
    // The window must no longer refer to the finished thread, or it would still look busy.
    EXPECT_EQ(w->TestExecThread, nullptr);
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w->tbRun->isEnabled());
    // No row named "other" may appear, which confirms that the scan triggered during the run did
    // nothing.
    EXPECT_EQ(Rows(w), QStringList{"x:3:OUT:before:1"});
}

TEST_F(TestWindowTest, VariablesComeBackFromABackup)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    AddVariable(w, QStringLiteral("a"), 1, QStringLiteral("IN"), QStringLiteral("5"));
    // A row without a type must survive the round trip as such: it comes back as "b::OUT::1", not
    // with a default type filled in.
    AddVariable(w, QStringLiteral("b"), 0, QStringLiteral("OUT"), QString());
    const UFrmRestoreWindows::TWindowKind* kind = UFrmRestoreWindows::WindowKindOf(QStringLiteral("Test Window"));
    ASSERT_NE(kind, nullptr);
    TXmlNodeIg node;
    // The variables travel through the XML node alone: WriteMore fills it from the first window,
    // Create makes a second window from a caption and a script, and RestoreMore then fills that
    // window's grid.
    kind->WriteMore(w, &node);
    TFrmMDIChildWithScript* copy = kind->Create(QStringLiteral("copy"), QStringLiteral("begin :b := :a; end;"));
    ASSERT_NE(copy, nullptr);
    kind->RestoreMore(copy, &node);
    auto* restored = qobject_cast<TFrmTestWindow*>(copy);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(Rows(restored), (QStringList{"a:1:IN:5:1", "b::OUT::1"}));
    // Restoring the variables must leave the script given to Create as it was.
    EXPECT_EQ(restored->SMSQLWin->Text(), QStringLiteral("begin :b := :a; end;"));
    restored->HasCloseQuery = false;
    delete restored;
}

TEST_F(TestWindowTest, RowsFromArgumentsFollowTheirDataTypes)
{
    // One parameter for each kind of data type, with the three directions spread among them, so a
    // single scan covers the whole mapping.
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace procedure tp(p_n number, p_i in out number, p_s out varchar2, p_d date, p_c clob, "
        "p_r raw) is begin null; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace function tf(p_x number) return boolean is begin return true; end;"));
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QStringList variants;
    // The scan below takes no arguments and works on what this call has looked up, so the two have
    // to be called in this order.
    UObjectsOperations::GetFuncsVariants(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("TP"), QString(),
                                         QStringLiteral("tp"), variants);
    w->ScanTestScriptVariablesFromQParams();
    // The mapping is number to 1, varchar2 to 3, date to 4, clob to 8 and raw to 6. Names arrive
    // in upper case, as the data dictionary stores them.
    EXPECT_EQ(Rows(w), (QStringList{"P_N:1:IN::1", "P_I:1:IN/OUT::1", "P_S:3:OUT::1", "P_D:4:IN::1", "P_C:8:IN::1",
                                    "P_R:6:IN::1"}));
    variants.clear();
    UObjectsOperations::GetFuncsVariants(igFunction, QStringLiteral("SCOTT"), QStringLiteral("TF"), QString(),
                                         QStringLiteral("tf"), variants);
    w->ScanTestScriptVariablesFromQParams();
    // A function adds a row "result" ahead of its arguments. The boolean return gets type 1,
    // fitting the generated block that converts it to 1 or 0. The rows of TP are gone, so the scan
    // replaces the grid's content.
    EXPECT_EQ(Rows(w), (QStringList{"result:1:OUT::1", "P_X:1:IN::1"}));
    NoMessages();
}

TEST_F(TestWindowTest, TheTestCommandWritesTheCallWithAlignedParameters)
{
    // With the check on, the command would ask about recompiling units without debug information,
    // and no answer is queued for that here.
    Prefs().Set(Pref::CBCheckForDebugInformationInTheTestProcedure, false);
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace function get_sal(p_id number) return number is begin return p_id; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace procedure raise_sal(p_id number, p_pct number) is begin null; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace procedure no_args is begin null; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace function is_ok(p_id number) return boolean is begin return p_id > 0; end;"));
    // Further parameters line up under the first one: two blanks of indent and the ten characters
    // of "raise_sal(" make 12. A boolean result needs a local variable, because it is converted to
    // a number before it reaches :result.
    const struct {
        TObjectTypeIg Kind;
        const char* Name;
        QStringList Lines;
    } cases[] = {
        {igFunction, "GET_SAL", {"begin", "  -- Call the function", "  :result := get_sal(p_id => :p_id);", "end;"}},
        {igProcedure, "RAISE_SAL",
         {"begin", "  -- Call the procedure", "  raise_sal(p_id => :p_id,", QString(12, u' ') + "p_pct => :p_pct);", "end;"}},
        {igProcedure, "NO_ARGS", {"begin", "  -- Call the procedure", "  no_args;", "end;"}},
        {igFunction, "IS_OK",
         {"declare", "  -- For non-scalar parameters is required additional processing", "  result boolean;", "begin",
          "  -- Call the function", "  result := is_ok(p_id => :p_id);", "  -- Convert result true/false/null to 1/0/null)",
          "  :result := sys.diutil.bool_to_int(result);", "end;"}},
    };
    for (const auto& c : cases) {
        UObjectsOperations::GlobTestButton(c.Kind, QStringLiteral("SCOTT"), QString::fromLatin1(c.Name), QString());
        // Each case opens a further window without closing the earlier ones, so the last in the
        // list belongs to the current case.
        auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
        ASSERT_NE(w, nullptr) << c.Name;
        EXPECT_EQ(w->SMSQLWin->Text().split(u'\n'), c.Lines) << c.Name;
        EXPECT_FALSE(w->FNeedSave);
        // Applies to the cases with more than four lines, RAISE_SAL and IS_OK, whose grids must
        // have rows. The four-line scripts pass whatever their grid holds, as NO_ARGS has no
        // parameters.
        EXPECT_FALSE(w->MT_Params->IsEmpty() && c.Lines.size() > 4) << c.Name;
    }
    NoMessages();
}

TEST_F(TestWindowTest, APackageMemberWithOverloadsAsksWhichAndAlignsUnderItsCall)
{
    Prefs().Set(Pref::CBCheckForDebugInformationInTheTestProcedure, false);
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace package emp_pkg is\n  procedure raise_sal(p_id number, p_pct number);\n"
        "  procedure raise_sal(p_name varchar2);\nend;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace package body emp_pkg is\n  procedure raise_sal(p_id number, p_pct number) is begin null; end;\n"
        "  procedure raise_sal(p_name varchar2) is begin null; end;\nend;"));
    // The blanks before p_pct number 20: two of indent, eight for "emp_pkg." and ten for
    // "raise_sal(". The package prefix therefore counts towards the alignment.
    const struct {
        int Choice;   // row of the overload dialog; 0: cancelled
        QStringList Lines;
        QStringList Rows;
    } cases[] = {
        {1,
         {"begin", "  -- Call the procedure", "  emp_pkg.raise_sal(p_id => :p_id,", QString(20, u' ') + "p_pct => :p_pct);", "end;"},
         {"P_ID:1:IN::1", "P_PCT:1:IN::1"}},
        {2, {"begin", "  -- Call the procedure", "  emp_pkg.raise_sal(p_name => :p_name);", "end;"}, {"P_NAME:3:IN::1"}},
        // Cancelled: no window opens.
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        QStringList shown;
        // Installed before the command, because the dialog opens inside it. The choice is copied
        // into the handler, while the list of shown overloads is written back by reference.
        Ui.OnDialog([&shown, choice = c.Choice](QDialog* d) {
            auto* dialog = qobject_cast<TFrmSelectOverloadingFunctions*>(d);
            ASSERT_NE(dialog, nullptr);
            db::TMemTableEh* t = dialog->MT_SelectOverloading;
            // Reading the list leaves the cursor behind the last row, so a row must be chosen
            // afterwards and not before.
            for (t->First(); !t->Eof(); t->Next()) shown << t->FieldByName(QStringLiteral("Func"))->AsString();
            if (choice == 0) {
                d->reject();
                return;
            }
            // Row numbers start at 1, which leaves 0 free to stand for cancelling in the table of
            // cases.
            t->SetRecNo(choice);
            d->accept();
        });
        // Taken before the command, so that the cancelled case can show that no window was added.
        const qsizetype windows = FrmMain->MdiArea()->subWindowList().size();
        UObjectsOperations::GlobTestButton(igPackageProcFunc, QStringLiteral("SCOTT"), QStringLiteral("EMP_PKG"),
                                           QStringLiteral("RAISE_SAL"));
        // The list is compared for every choice, the cancelled one included. The direction "in" is
        // spelled out although the package source leaves it away.
        EXPECT_EQ(shown, (QStringList{"procedure emp_pkg.raise_sal(p_id in number, p_pct in number)",
                                      "procedure emp_pkg.raise_sal(p_name in varchar2)"}));
        if (c.Choice == 0) {
            EXPECT_EQ(FrmMain->MdiArea()->subWindowList().size(), windows);
            // Ui records the dialog as a message of its own, so it is counted and cleared before
            // the next case.
            EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 1);
            Ui.Messages.clear();
            continue;
        }
        auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SMSQLWin->Text().split(u'\n'), c.Lines) << c.Choice;
        if (c.Choice) { EXPECT_EQ(Rows(w), c.Rows) << c.Choice; }
        EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 1);
        Ui.Messages.clear();
    }
    NoMessages();
}

TEST_F(TestWindowTest, UnitsWithoutDebugInformationAreOfferedARecompileOnceEach)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package dpk is\n  function f return number;\nend;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace package body dpk is\n  function f return number is begin return 1; end;\nend;"));
    // The order matters: No leaves the package as it was, so the second case still has something
    // to ask about.
    const struct {
        int Answer;
        int Compiles;
    } cases[] = {{vcl::mrNo, 0}, {vcl::mrYes, 1}};
    for (const auto& c : cases) {
        Server->ClearLog();
        Ui.Messages.clear();
        // Answers the recompile question that the command asks before it returns.
        Ui.Answer(c.Answer);
        UObjectsOperations::GlobTestButton(igPackageProcFunc, QStringLiteral("SCOTT"), QStringLiteral("DPK"),
                                           QStringLiteral("F"));
        const QStringList questions = Ui.Texts(QStringLiteral("question"));
        ASSERT_EQ(questions.size(), 1) << c.Answer;
        EXPECT_TRUE(questions[0].startsWith(QLatin1String("The following program units doesn't contain debug information.")));
        EXPECT_TRUE(questions[0].contains(QLatin1String("package DPK"))) << questions[0].toStdString();
        // Specification and body are both listed, but in a single question.
        EXPECT_TRUE(questions[0].contains(QLatin1String("package body DPK"))) << questions[0].toStdString();
        QStringList compiles;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("alter "))) compiles << e.Text;
        // One statement is enough for the two units, since Oracle's "alter package ... compile"
        // without a further qualifier compiles specification and body together.
        EXPECT_EQ(compiles.size(), c.Compiles) << compiles.join(u'|').toStdString();
        if (c.Compiles) { EXPECT_EQ(compiles.value(0), QStringLiteral("alter package SCOTT.DPK compile debug")); }
        auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->StatusText().isEmpty());
        // The test window opens after either answer, so declining the recompile does not cancel
        // the command.
        EXPECT_EQ(Rows(w), QStringList{"result:1:OUT::1"});
    }
    // With the preference off nothing is asked and no dependency is read.
    Prefs().Set(Pref::CBCheckForDebugInformationInTheTestProcedure, false);
    Server->ClearLog();
    Ui.Messages.clear();
    UObjectsOperations::GlobTestButton(igPackageProcFunc, QStringLiteral("SCOTT"), QStringLiteral("DPK"), QStringLiteral("F"));
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // The log is searched without regard to case for the dependency lookup, which must not be made
    // when its result would not be used.
    for (const auto& e : Server->Log()) EXPECT_FALSE(e.Text.contains(QLatin1String("probe_objects"), Qt::CaseInsensitive));
}

TEST_F(TestWindowTest, TheValueButtonAsksForATypeAndForARunBeforeACursor)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString cursorMessage =
        QStringLiteral("Cursor results no (yet) available.\nExecute the Test Script to (re)open the cursor.");
    // Type 0 stands for no type chosen, and 11 is answered in the same way. Type 7 is accepted as
    // a cursor, but there is nothing to show before a run.
    const struct {
        int Type;
        QString Error;
    } cases[] = {{0, QStringLiteral("Choose param type")}, {11, QStringLiteral("Choose param type")}, {7, cursorMessage}};
    w->SMSQLWin->SetText(QStringLiteral("begin open :c for select * from t; end;"));
    // Gives the statement its text without executing it, so the cursor variable has no result yet
    // when the button is pressed.
    w->OraTestScript->SetSQL(w->SMSQLWin->Text());
    for (const auto& c : cases) {
        w->MT_Params->EmptyTable();
        AddVariable(w, QStringLiteral("c"), c.Type, QStringLiteral("OUT"), QString());
        Ui.Messages.clear();
        grid::TColumnEh* value = w->DBGridParams->FindFieldColumn(QStringLiteral("Value"));
        // Calls the column's button handler directly, with the row just added as the current one.
        value->OnEditButtonClick(value);
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{c.Error}) << c.Type;
    }
    // After the run the cursor is there and keeps the session.
    Ui.Messages.clear();
    // Run is not needed as the script is already in the editor. The grid still holds the row of
    // the last case, type 7, so :c is bound as a cursor.
    w->RunCommand(&TFrmMDIChild::ExecuteSQL);
    NoMessages();
    const dac::TOraParam* p = w->OraTestScript->FindParam(QStringLiteral("c"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->AsCursor() != nullptr);
    // Rows of an open cursor are fetched through its session, so the window may not disconnect
    // after this run as it does after a plain block.
    EXPECT_TRUE(w->TARGET_SESSION->Connected());
    EXPECT_EQ(Value(w, QStringLiteral("c")), QString());
}

TEST_F(TestWindowTest, ADateGoesInAndComesBackAsTheSameText)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // 2024 is a leap year, so one day after 29 February is 1 March. The time of day must pass
    // through unchanged.
    AddVariable(w, QStringLiteral("d"), 4, QStringLiteral("IN/OUT"), QStringLiteral("2024-02-29 13:14:15"));
    Run(w, QStringLiteral("begin :d := :d + 1; end;"));
    NoMessages();
    EXPECT_EQ(Value(w, QStringLiteral("d")), QStringLiteral("2024-03-01 13:14:15"));
    // The second run takes its input from the text the first one wrote into the grid, so output
    // and input have to use the same format: 1 March becomes 2 March.
    Run(w, QStringLiteral("begin :d := :d + 1; end;"));
    NoMessages();
    EXPECT_EQ(Value(w, QStringLiteral("d")), QStringLiteral("2024-03-02 13:14:15"));
}

TEST_F(TestWindowTest, RowsAreInsertedDeletedAndDroppedFromAnEditor)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Blanks around a dropped text are cut off, so "  v_name " gives the row "v_name". Empty or
    // blank text and text with a line break of either kind is refused.
    const struct {
        const char* Text;
        bool Accepted;
    } drops[] = {{"  v_name ", true}, {"", false}, {"   ", false}, {"a\nb", false}, {"a\rb", false}};
    for (const auto& d : drops) {
        EXPECT_EQ(w->AcceptsVariableDrop(QString::fromLatin1(d.Text)), d.Accepted) << d.Text;
        if (d.Accepted) w->AddVariableFromDrop(QString::fromLatin1(d.Text));
    }
    EXPECT_EQ(Rows(w), QStringList{"v_name::IN/OUT::1"});
    // The new row goes in front of the current one, which is v_name since Rows left the cursor on
    // the first row. It stays in edit until the Post below.
    w->Insert1Click();
    w->MT_Params->FieldByName(QStringLiteral("Variable"))->SetAsString(QStringLiteral("first"));
    w->MT_Params->Post();
    EXPECT_EQ(Rows(w), (QStringList{"first::IN/OUT::1", "v_name::IN/OUT::1"}));
    w->MT_Params->First();
    w->Delete1Click();
    EXPECT_EQ(Rows(w), QStringList{"v_name::IN/OUT::1"});
    // The first call removes the last row and the second one meets an empty table, where it must
    // do nothing.
    w->Delete1Click();
    w->Delete1Click();
    EXPECT_TRUE(w->MT_Params->IsEmpty());
    NoMessages();
}

TEST_F(TestWindowTest, ASQLWindowChangesIntoATestWindowWithItsText)
{
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_NE(sql, nullptr);
    sql->SMSQLWin->SetText(QStringLiteral("begin :x := 1; end;"));
    // The signal is sent without opening the menu, so that its entries are prepared as they would
    // be for a user.
    emit sql->ChangeWindowToMDIChild1->aboutToShow();
    QStringList captions;
    for (QAction* a : sql->ChangeWindowToMDIChild1->actions()) captions << a->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Test Window"))) << captions.join(u'|').toStdString();
    // The target is chosen by its class name, while the menu shows the caption "Test Window". The
    // script must arrive unchanged.
    auto* w = qobject_cast<TFrmTestWindow*>(sql->ChangeWindowTo(QStringLiteral("TFrmTestWindow")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("begin :x := 1; end;"));
    NoMessages();
}

TEST_F(TestWindowTest, TheCodeNavigatorsTestOpensATestWindowForTheSelectedMember)
{
    Prefs().Set(Pref::CBCheckForDebugInformationInTheTestProcedure, false);
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package npk is\n  function get_a(p_x number) return number;\nend npk;\n"));
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "create or replace package body npk is\n  function get_a(p_x number) return number is\n  begin\n    return p_x;\n  end;\nend npk;\n"));
    TFrmProcWindow* p = UFrmProcWindow::OpenScriptEditor(igPackage, QStringLiteral("SCOTT"), QStringLiteral("NPK"),
                                                         QString(), QString(), false, false, -1, false);
    ASSERT_NE(p, nullptr);
    // Makes the editor the active window, as it would be when a user opens its navigator menu.
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(p->parentWidget()));
    p->PageControl1->setCurrentWidget(p->TabSheet1);
    // The navigator is filled from the analysis of the source, so the analysis has to finish
    // before the refresh or the search below might find no member.
    p->SynMemo1->SyntResults()->AnalyzeToCompletion();
    p->RefreshCodeNavigator(p->TabSheet1, true);
    // The search is recursive because members hang below other nodes of the tree.
    const QList<QTreeWidgetItem*> found = p->TVCodeNavigator->findItems(QStringLiteral("get_a"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    p->TVCodeNavigator->setCurrentItem(found.first());
    QAction* test = p->PMCodeNavigator->findChild<QAction*>(QStringLiteral("miCNTest"));
    ASSERT_NE(test, nullptr);
    // A disabled action ignores trigger, so without this check the failure would show up later and
    // less clearly.
    ASSERT_TRUE(test->isEnabled());
    test->trigger();
    auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
    ASSERT_NE(w, nullptr);
    // Selecting the member inside the package must give the call with its package prefix, the same
    // form the Test command writes for a package member.
    EXPECT_EQ(w->SMSQLWin->Text().split(u'\n'),
              (QStringList{"begin", "  -- Call the function", "  :result := npk.get_a(p_x => :p_x);", "end;"}));
    EXPECT_EQ(Rows(w), (QStringList{"result:1:OUT::1", "P_X:1:IN::1"}));
    NoMessages();
}

TEST_F(TestWindowTest, TheEditorMenusTestOpensATestWindowForTheProcedureUnderTheClick)
{
    Prefs().Set(Pref::CBCheckForDebugInformationInTheTestProcedure, false);
    DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace procedure put_x(p_a number) is begin null; end;"));
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_NE(sql, nullptr);
    editor::TSyntaxMemo* e = sql->SMSQLWin;
    e->SetText(QStringLiteral("begin\n  put_x(1);\nend;"));
    // Scintilla counts positions in bytes, so the character index is converted first. Adding 1
    // aims at the second letter of put_x, inside the word and not at its edge.
    const long byte = e->CharToBytePos(int(e->Text().indexOf(QLatin1String("put_x"))) + 1);
    // The position is turned into pixels and moved slightly right and down, so the point falls
    // within the letter and not on its corner.
    const int x = int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, byte)) + 1;
    const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, byte)) + 3;
    // Stands for the right click: the menu's commands are set up for the word under this point.
    // The menu is then hidden and its action triggered directly.
    emit e->customContextMenuRequested(QPoint(x, y));
    sql->PMForText->hide();
    QAction* test = sql->PMForText->findChild<QAction*>(QStringLiteral("TestMDIChild1"));
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    ASSERT_TRUE(test->isEnabled());
    test->trigger();
    auto* w = qobject_cast<TFrmTestWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
    ASSERT_NE(w, nullptr);
    // The argument 1 of the clicked call is not carried over; the script is built from the
    // declared parameter p_a.
    EXPECT_EQ(w->SMSQLWin->Text().split(u'\n'),
              (QStringList{"begin", "  -- Call the procedure", "  put_x(p_a => :p_a);", "end;"}));
    EXPECT_EQ(Rows(w), QStringList{"P_A:1:IN::1"});
    NoMessages();
}

TEST_F(TestWindowTest, CtrlGInTheScriptAsksForALine)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->setFocus();
    // Queued before the key press, because the dialog opens while the key is being handled and
    // needs its answer there.
    Ui.AnswerDialog(vcl::mrCancel);
    QTest::keyClick(w->SMSQLWin, Qt::Key_G, Qt::ControlModifier);
    // One dialog and no answer left over show that the shortcut reached the editor and asked
    // exactly once.
    EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 1);
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    Ui.Messages.clear();
    NoMessages();
}
