// The test window paused in the stand-in's debugger: the watch list's values (each kind, NULL,
// records, dates in three formats, a caller's and a package's variables), collections expanded
// by their settings, index expressions, hints over names, values assigned from the grid, the
// "New value" box and the editor's items, and statements run in the debugged session with their
// rows in "Dataset viewer" and the dialog's history. Against a real server named by
// KESTRIN_TEST_ORACLE the values read the same.

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QFile>
#include <QScopeGuard>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/data/RowValues.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "plsql/UFrmSQLTextEditorExecuteInDebugSession.h"
#include "plsql/UFrmSettingsTypeVariable.h"
#include "core/UFrmTextEditor.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "support/SQLWindowFixture.h"

namespace {

// Run in this order by the fixture: debugging is turned on first so that the package is compiled
// with its debug information, and off again afterwards. The numbers are chosen to be traced:
// called with n = 5, run sets k to 10 and takes counter from 7 to 17.
const char* const kUnits[] = {
    "alter session set plsql_debug=true",
    "create or replace package wpkg is\n"
    "  counter number := 7;\n"
    "  procedure run(n number);\n"
    "end;",
    "create or replace package body wpkg is\n"
    "  hidden varchar2(10) := 'h';\n"
    "  procedure run(n number) is\n"
    "    k number := n * 2;\n"
    "  begin\n"
    "    counter := counter + k;\n"
    "    hidden := 'x';\n"
    "  end;\n"
    "end;",
    "alter session set plsql_debug=false",
};

// Server lines: the first stop is line 17, two Step Overs reach line 19.
const QString kScript = QStringLiteral(
    "declare\n"                                                              // 1
    "  type num_tab is table of number;\n"                                   // 2
    "  type vc_arr is varray(10) of varchar2(20);\n"                         // 3
    "  type map_t is table of number index by varchar2(10);\n"               // 4
    "  type rec_t is record (a number, b varchar2(10));\n"                   // 5
    "  n number := 5;\n"                                                     // 6
    "  s varchar2(20) := 'it''s';\n"                                         // 7
    "  d date := to_date('2026-03-04 05:06:07', 'yyyy-mm-dd hh24:mi:ss');\n" // 8
    "  z number;\n"                                                          // 9
    "  i pls_integer := 4;\n"                                                // 10
    "  nt num_tab := num_tab(10, 20, 30, 40, 50, 60);\n"                     // 11
    "  va vc_arr := vc_arr('a', 'b');\n"                                     // 12
    "  m map_t;\n"                                                           // 13
    "  r rec_t;\n"                                                           // 14
    "  y number;\n"                                                          // 15
    "begin\n"                                                                // 16
    "  m('x') := 1; m('y') := 2;\n"                                          // 17
    "  r.a := 1; r.b := 'q';\n"                                              // 18
    "  y := nt(i);\n"                                                        // 19
    "  wpkg.run(n);\n"                                                       // 20
    "  :res := n || s;\n"                                                    // 21
    "end;");

// Drives the window's debugger to a known line and reads the watch table as plain texts, so a test
// can compare a whole stop at once. The helpers that read the log also clear it, which splits it
// into the stretches between two looks.
class TestWindowWatchesTest : public testsupport::TSQLWindowFixture {
protected:
    // The package has to exist before a script that calls it is started, and the base before the
    // session that creates it.
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        for (const char* sql : kUnits) DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    }

    // One test turns the updating of watches off; the preference is global and would leave the
    // later tests with old values.
    void TearDown() override
    {
        Prefs().Set(Pref::CBUpdateWatchesVariablesAfterEachStep, true);
        TSQLWindowFixture::TearDown();
    }

    // Returns the newest window once its session is connected, or nullptr if none of the right
    // class came up. Its callers check for that before they go on.
    TFrmTestWindow* Open()
    {
        FrmMain->NewTestWindowAction->trigger();
        const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
        auto* w = subs.isEmpty() ? nullptr : qobject_cast<TFrmTestWindow*>(subs.last()->widget());
        if (!w) return nullptr;
        FrmMain->MdiArea()->setActiveSubWindow(subs.last());
        // Starting the debugger needs the connected session, so the wait comes before the window
        // is handed out.
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        return w;
    }

    // Watches (name, format, collection settings) before the start; paused at line 19.
    TFrmTestWindow* PausedAt19(const QList<std::tuple<QString, QString, QString>>& watches = {})
    {
        // Opened afresh for each call; the callers assert the result, as nullptr is passed on.
        TFrmTestWindow* w = Open();
        if (!w) return nullptr;
        // With the watches there before the start, the first stops already read them along with
        // the step, which is the path most tests want to see.
        for (const auto& [name, format, settings] : watches) Watch(w, name, format, settings);
        w->SMSQLWin->SetText(kScript);
        w->actStartDebugger->trigger();
        // Numbered from 1, as in the notes beside the script. The first stop is the first
        // statement after begin.
        EXPECT_EQ(w->CurrDebugLine, 17);
        // Lines 17 and 18 hold two statements each: a stop each.
        for (int i = 0; i < 6 && w->Debugging() && w->CurrDebugLine != 19; ++i) w->actStepOver->trigger();
        // Checked again because the loop also ends at its limit of six steps, or when the session
        // is over. The limit keeps a debugger that never gets there from hanging the test.
        EXPECT_EQ(w->CurrDebugLine, 19);
        EXPECT_TRUE(w->Debugging());
        return w;
    }

    // Fills a row as the grid would and posts it. While the program is paused the value can be
    // read right after this returns; before the start the row just waits.
    static void Watch(TFrmTestWindow* w, const QString& name, const QString& format = QString(), const QString& settings = QString())
    {
        db::TMemTableEh* t = w->MT_WatchList;
        t->Append();
        t->FieldByName(QStringLiteral("VarName"))->SetAsString(name);
        t->FieldByName(QStringLiteral("Format"))->SetAsString(format);
        // Left untouched for a plain watch, so that the row has no settings at all and is read as
        // a single value.
        if (!settings.isEmpty()) t->FieldByName(QStringLiteral("ExtVarSettings"))->SetAsString(settings);
        t->Post();
    }

    // Writes the settings text of a collection watch. As the tests below show, type 0 lists from
    // index 1 to the last, 1 the first n, 2 the last n, 3 from n to m, and 4 from the first
    // existing key. With nt of six elements, type 2 and n = 2 give 5 and 6.
    static QString Collection(int type, int n, int m, bool count, bool onlyExisting)
    {
        return QStringLiteral("Type=Collection\nCollectionItemsType=%1\nCollectionN=%2\nCollectionM=%3\nChBoxCollectionCount=%4\n"
                              "ChBoxCollectionShowOnlyExistingItems=%5")
            .arg(type)
            .arg(n)
            .arg(m)
            .arg(count ? 1 : 0)
            .arg(onlyExisting ? 1 : 0);
    }

    // The watch rows as "name=value", children after their row, indented by "  ".
    static QStringList Rows(TFrmTestWindow* w)
    {
        QStringList rows;
        db::TMemTableEh* t = w->MT_WatchList;
        // The walk moves the table's current row, so its number is kept and set again at the end.
        // A test that follows the current row from stop to stop depends on this.
        const int at = t->RecNo();
        for (t->First(); !t->Eof(); t->Next())
            rows << (t->FieldByName(QStringLiteral("Parent_ID"))->IsNull() ? QString() : QStringLiteral("  "))
                        + t->FieldByName(QStringLiteral("VarName"))->AsString() + u'=' + t->FieldByName(QStringLiteral("VarValue"))->AsString();
        // An empty table has no record to go back to.
        if (at > 0) t->SetRecNo(at);
        return rows;
    }

    static QString ValueOf(TFrmTestWindow* w, const QString& name)
    {
        for (const QString& r : Rows(w))
            if (r.trimmed().startsWith(name + u'=')) return r.trimmed().mid(name.size() + 1);
        return QStringLiteral("<none>");
    }

    // The debugger's value calls the server received since the last look.
    int ValueCalls()
    {
        // Counts the calls that read values and those that list indexes, then empties the log. The
        // first count in a test therefore needs a cleared log before the action.
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute")
                && (e.Text.contains(QLatin1String("dbms_debug.get_value")) || e.Text.contains(QLatin1String("dbms_debug.get_indexes"))))
                ++n;
        Server->ClearLog();
        return n;
    }

    // The texts of the assignments sent, taken from the bound value and not from the statement. It
    // empties the log as well, so a count of value calls after it starts at nothing.
    QStringList Assignments()
    {
        QStringList a;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("dbms_debug.set_value")))
                a << e.Binds.value(QStringLiteral("AST")).toString();
        Server->ClearLog();
        return a;
    }

    static int TokenOf(editor::TSyntaxMemo* m, int line, const QString& text)
    {
        editor::TSyntResults* R = m->SyntResults();
        // The analysis may not have reached the line yet, and a token not yet found would look
        // like a missing one.
        if (!R->Complete()) R->AnalyzeToCompletion();
        // The editor control counts in bytes and the analyser in characters; the two differ as
        // soon as a letter outside ASCII comes before the line.
        const int start = int(m->ByteToCharPos(long(m->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line)))));
        const int at = int(m->LineText(line).indexOf(text));
        return at < 0 ? -1 : R->TokenAt(start + at);
    }

    // The same reckoning as for a token, with lines from 0. The text must be in the line,
    // otherwise the caret would land one place before its start.
    static void CaretAt(editor::TSyntaxMemo* m, int line, const QString& text)
    {
        const int start = int(m->ByteToCharPos(long(m->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line)))));
        m->SetCaretCharPos(start + int(m->LineText(line).indexOf(text)));
    }

    // Picks the result windows by class and title. They come in the order they were made, so the
    // last one belongs to the latest query.
    static QList<TFrmCursorResult*> Viewers()
    {
        QList<TFrmCursorResult*> found;
        for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList())
            if (auto* c = qobject_cast<TFrmCursorResult*>(s->widget()); c && c->windowTitle().contains(QLatin1String("Dataset viewer")))
                found << c;
        return found;
    }

    // Answers the statement dialog with Text and OK.
    void ExecuteInDebugSession(TFrmTestWindow* w, const QString& text)
    {
        // Set before the action, since the dialog opens and closes while the action is being
        // carried out. The cast holds as long as the statement dialog is the first one to open.
        Ui.OnDialog([text](QDialog* d) {
            auto* e = static_cast<TFrmSQLTextEditorExecuteInDebugSession*>(d);
            e->SynMemo1->SetText(text);
            e->bOK->click();
        });
        w->actExecuteSQLInDebugSession->trigger();
        // Drops the note that a dialog was shown and keeps the error messages, which the tests
        // look at. It goes backwards so that a removal does not shift the entries still to be
        // visited.
        for (qsizetype i = Ui.Messages.size() - 1; i >= 0; --i)
            if (Ui.Messages.at(i).Kind == QLatin1String("dialog")) Ui.Messages.removeAt(i);
    }

    // Lets the program run to its end, past any further stops. A message that is still there
    // counts as a failure, so a test that provokes one has to check and clear it before this.
    void End(TFrmTestWindow* w)
    {
        while (w->Debugging()) w->tbRun->trigger();
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }
};

// These functions are static and need neither a window nor a server, so their rules are pinned
// down here directly.
TEST(TestWindowWatchTexts, CodesNamesAndResultTexts)
{
    // Codes 0, 1 and 5 hand back the value they were given; the others replace it by a fixed text.
    // Both 18 and 40 stand for a collection, and 32 is a NULL, which is a proper value and not a
    // failure.
    const struct {
        int Code;
        const char* Text;
    } codes[] = {{0, "v"}, {1, "v"}, {2, "(No debug information available)"}, {3, "(Not a variable)"},
                 {4, "(Unknown or illegible data type)"}, {18, "(Collection)"}, {40, "(Collection)"}, {19, "(Illegal index)"},
                 {32, "NULL"}, {5, "v"}};
    for (const auto& c : codes) EXPECT_EQ(TFrmTestWindow::GetValueOrMsgForVariable(c.Code, QStringLiteral("v")), QLatin1String(c.Text)) << c.Code;
    // The codes come as a list in which ";;" ends each one. 3 and 19 are both failures, so the
    // list is bad as a whole; a single 32 is enough to make it good, and an empty list counts as
    // bad.
    EXPECT_TRUE(TFrmTestWindow::AllResultsIsBad(QStringLiteral("3;;19;;")));
    EXPECT_FALSE(TFrmTestWindow::AllResultsIsBad(QStringLiteral("3;;32;;")));
    EXPECT_TRUE(TFrmTestWindow::AllResultsIsBad(QString()));
    // An index counts as an expression when it has to be worked out or is a string. A plain whole
    // number does not, even with blanks around it.
    for (const char* n : {"a(i)", "a(i+1)", "a('x')"}) EXPECT_TRUE(TFrmTestWindow::IsCollectionVariableWithExpr(QLatin1String(n))) << n;
    for (const char* n : {"a(1)", "a", "r.b", "a( 2 )"}) EXPECT_FALSE(TFrmTestWindow::IsCollectionVariableWithExpr(QLatin1String(n))) << n;
    QStringList idents, exprs;
    // The second form also takes the index apart: from i+j it gives both names, each with a
    // semicolon after it, and the whole text once as the expression.
    EXPECT_TRUE(TFrmTestWindow::IsCollectionVariableWithExpr2(QStringLiteral("a(i+j)"), idents, exprs));
    EXPECT_EQ(idents, QStringList({QStringLiteral("i;"), QStringLiteral("j;")}));
    EXPECT_EQ(exprs, QStringList({QStringLiteral("a(i+j)")}));
}

// The watch grid compares the value it is to show with a row's cell where it lies; that must
// answer as comparing with the cell's text does, whichever form the text is kept in (a
// number's canonical letters are kept as the number).
TEST(TestWindowWatchTexts, ACellHoldsATextExactlyWhenItsTextIsThatText)
{
    // 600 digits look like a number but are far too many to be kept as one.
    const QString longText(600, u'7');
    // The edges between the two forms: null and empty, signs, decimals, 18 and 19 digits, and
    // spellings such as 007 and 1.50 that would not come back the same if kept as a number.
    const QVariant stored[] = {QVariant(), QVariant(QString()), QStringLiteral(""), QStringLiteral("0"), QStringLiteral("7"),
                               QStringLiteral("-7"), QStringLiteral("12.5"), QStringLiteral("-0.001"), QStringLiteral("0.5"),
                               QStringLiteral("123456789012345678"), QStringLiteral("-123456789012345678"),
                               QStringLiteral("1234567890123456789"), QStringLiteral("007"), QStringLiteral("1.50"),
                               QStringLiteral("abc"), QStringLiteral("\u00e912"), QStringLiteral("\u01c5"), longText};
    // Near misses: the same number written otherwise, the same digits with the point elsewhere,
    // one digit less or one character more. A comparison by value or by digits alone would take
    // some of them for equal.
    const QString others[] = {QString(), QStringLiteral("7.0"), QStringLiteral("07"), QStringLiteral("+7"), QStringLiteral("-0"),
                              QStringLiteral("12.50"), QStringLiteral("125"), QStringLiteral("1.25"), QStringLiteral("-12.5"),
                              QStringLiteral("12.5 "), QStringLiteral("1e1"), QStringLiteral(".5"), QStringLiteral("0.50"),
                              QStringLiteral("-0.0010"), QStringLiteral("12345678901234567"), longText + u'7'};
    const int n = int(std::size(stored));
    db::TRowValues row(n);
    for (int i = 0; i < n; ++i) row.set(i, stored[i]);
    std::vector<db::TCellView> cells(static_cast<size_t>(n));
    row.cells(cells.data(), n);
    int decimals = 0;
    for (int i = 0; i < n; ++i) {
        const db::TCellView& c = cells[size_t(i)];
        // The row's own text is the measure; the view of the cell must give the same answer
        // without making that text.
        const QString text = row.value(i).toString();
        // Counts the cells kept as numbers, for the check after the loop.
        decimals += c.Form == db::TCellView::Decimal;
        ASSERT_TRUE(db::CellViewIsText(c)) << i;
        // Each stored value is compared with each other one as well, so both answers come up for
        // nearly every cell.
        for (const QVariant& v : stored) {
            const QString t = v.toString();
            EXPECT_EQ(db::CellViewHoldsText(c, t), text == t) << i << " " << t.toStdString();
        }
        for (const QString& t : others) EXPECT_EQ(db::CellViewHoldsText(c, t), text == t) << i << " " << t.toStdString();
    }
    // Without this the test would also pass if all the cells were kept as text, and the comparison
    // with a number would never have been tried.
    EXPECT_GE(decimals, 7);
}

// The batch's codes and lengths and a collection's keys are read as whole numbers: as
// QString::toInt reads them, whatever their letters.
TEST(TestWindowWatchTexts, WholeNumbersReadAsToIntReadsThem)
{
    // Around the limits of a 32-bit integer: 2147483647 fits and 2147483648 does not, and the same
    // on the negative side. The rest are signs, zeros in front, blanks, fractions, other notations
    // and a digit that is not ASCII.
    const char16_t* const texts[] = {u"0", u"7", u"-7", u"12", u"32767", u"2147483647", u"-2147483648", u"2147483648", u"-2147483649",
                                     u"123456789012345678", u"1234567890123456789", u"99999999999999999999", u"007", u"+7", u"-0",
                                     u"", u"-", u"+", u" 7", u"7 ", u"1.5", u"1.0", u"1e3", u"0x10", u"a", u"7a", u"\u0663"};
    for (const char16_t* t : texts) {
        const QStringView text(t);
        bool ok = false;
        // The expected answer comes from toInt itself, so no verdict on a doubtful text is written
        // down here.
        const int expected = text.toInt(&ok);
        // Starts at a value that toInt does not give for a failure: it returns 0 then, and the
        // function must set 0 as well and not leave the variable as it was.
        int got = -1;
        EXPECT_EQ(TFrmTestWindow::WholeNumberOf(text, got), ok) << text.toString().toStdString();
        EXPECT_EQ(got, expected) << text.toString().toStdString();
    }
}

// Reads one watch of each kind at a single stop, then follows the call into the package, where the
// names live in three places: the package, the procedure's frame and the caller's.
TEST_F(TestWindowWatchesTest, EachKindOfValueShowsAsTheDebuggerReadsIt)
{
    const struct {
        const char* Name;
        const char* Format;
        const char* Value;
    } cases[] = {
        {"n", "", "5"},
        {"s", "", "it's"},
        {"z", "", "NULL"},
        {"d", "yyyy-mm-dd", "2026-03-04"},
        {"d", "dd.mm.yyyy", "04.03.2026"},
        {"d", "mm/dd/yyyy", "03/04/2026"},
        {"r", "", "(Unknown or illegible data type)"},
        {"r.b", "", "q"},
        {"nt", "", "(Collection)"},
        {"nt(2)", "", "20"},
        {"nt(i+1)", "", "50"},
        {"m('y')", "", "2"},
        {"nosuch", "", "(Not a variable)"},
        {":res", "", "(Not a variable)"},
        {"", "", ""},
    };
    QList<std::tuple<QString, QString, QString>> watches;
    for (const auto& c : cases) watches << std::make_tuple(QLatin1String(c.Name), QLatin1String(c.Format), QString());
    TFrmTestWindow* w = PausedAt19(watches);
    ASSERT_NE(w, nullptr);
    db::TMemTableEh* t = w->MT_WatchList;
    // None of these watches has collection settings, so no element rows come in between and the
    // table's rows run in step with the cases.
    ASSERT_EQ(t->RecordCount(), int(std::size(cases)));
    t->First();
    for (const auto& c : cases) {
        EXPECT_EQ(t->FieldByName(QStringLiteral("VarValue"))->AsString().toStdString(), c.Value) << c.Name << " " << c.Format;
        t->Next();
    }
    // Into the package: its variables at the program level, the caller's by the frame walk.
    w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 20);
    Server->ClearLog();
    w->actStepInto->trigger();
    // The package body is shown on a page of its own, so another current page proves that the step
    // went in.
    ASSERT_NE(w->CurrentDebugPage, w->TS_Script);
    // Added while paused inside the procedure; posting the row reads it at once.
    Watch(w, QStringLiteral("counter"));
    Watch(w, QStringLiteral("hidden"));
    Watch(w, QStringLiteral("k"));
    EXPECT_EQ(ValueOf(w, QStringLiteral("counter")), QStringLiteral("7"));
    EXPECT_EQ(ValueOf(w, QStringLiteral("hidden")), QStringLiteral("h"));
    // k is n * 2 with n = 5. That it has a value already shows that the stop is past the
    // declarations.
    EXPECT_EQ(ValueOf(w, QStringLiteral("k")), QStringLiteral("10"));
    w->actStepOver->trigger();
    // A package's and a local variable in one batch: each from where it lives.
    EXPECT_EQ(ValueOf(w, QStringLiteral("counter")), QStringLiteral("17"));
    EXPECT_EQ(ValueOf(w, QStringLiteral("k")), QStringLiteral("10"));
    // The caller's variable is still found from within the package, one frame up.
    EXPECT_EQ(ValueOf(w, QStringLiteral("s")), QStringLiteral("it's"));
    End(w);
}

// One watch for each way to list a collection, read at the same stop. The expected rows are joined
// into one text, so a wrong order shows as well as a wrong value.
TEST_F(TestWindowWatchesTest, CollectionsExpandByTheirSettings)
{
    // With six elements in nt, the first eight run over the end: 7 and 8 show as illegal unless
    // just the existing ones are wanted. The string keys of m are taken from the list of keys, so
    // asking for five gives the two there are.
    const struct {
        const char* Name;
        int Type, N, M;
        bool Count, OnlyExisting;
        QStringList Children;
    } cases[] = {
        {"nt", 0, 0, 0, false, false, {"nt(1)=10", "nt(2)=20", "nt(3)=30", "nt(4)=40", "nt(5)=50", "nt(6)=60"}},
        {"nt", 1, 3, 0, true, false, {"nt.Count=6", "nt(1)=10", "nt(2)=20", "nt(3)=30"}},
        {"nt", 1, 8, 0, false, false, {"nt(1)=10", "nt(2)=20", "nt(3)=30", "nt(4)=40", "nt(5)=50", "nt(6)=60", "nt(7)=(Illegal index)", "nt(8)=(Illegal index)"}},
        {"nt", 1, 8, 0, false, true, {"nt(1)=10", "nt(2)=20", "nt(3)=30", "nt(4)=40", "nt(5)=50", "nt(6)=60"}},
        {"nt", 2, 2, 0, false, false, {"nt(5)=50", "nt(6)=60"}},
        {"nt", 3, 2, 4, false, false, {"nt(2)=20", "nt(3)=30", "nt(4)=40"}},
        {"nt", 4, 0, 0, false, true, {"nt(1)=10", "nt(2)=20", "nt(3)=30", "nt(4)=40", "nt(5)=50", "nt(6)=60"}},
        {"va", 0, 0, 0, true, false, {"va.Count=2", "va(1)=a", "va(2)=b"}},
        {"m", 0, 0, 0, false, false, {"m('x')=1", "m('y')=2"}},
        {"m", 2, 1, 0, false, false, {"m('y')=2"}},
        {"m", 1, 1, 0, false, false, {"m('x')=1"}},
        {"m", 1, 5, 0, false, false, {"m('x')=1", "m('y')=2"}},
        {"nosuch", 0, 0, 0, false, false, {}},
    };
    QList<std::tuple<QString, QString, QString>> watches;
    for (const auto& c : cases) watches << std::make_tuple(QLatin1String(c.Name), QString(), Collection(c.Type, c.N, c.M, c.Count, c.OnlyExisting));
    // A plain watch among the collections, so that the batch of values also holds one that is no
    // element.
    watches << std::make_tuple(QStringLiteral("nt(i+1)"), QString(), QString());
    TFrmTestWindow* w = PausedAt19(watches);
    ASSERT_NE(w, nullptr);
    QStringList expected;
    for (const auto& c : cases) {
        // A collection's own row stays empty, its values being in the rows below. A name that does
        // not exist has no rows below and says so in its own.
        expected << QLatin1String(c.Name) + (QLatin1String(c.Name) == QLatin1String("nosuch") ? QStringLiteral("=error: no such object") : QStringLiteral("="));
        for (const QString& child : c.Children) expected << QStringLiteral("  ") + child;
    }
    expected << QStringLiteral("nt(i+1)=50");
    EXPECT_EQ(Rows(w).join(u'\n'), expected.join(u'\n'));
    // The rows are shown as a tree just while this is on; filling the table must not leave it off.
    EXPECT_TRUE(w->MT_WatchList->TreeList().Active());

    // A step reads again in a fixed number of round trips: the identifiers, one index list per
    // collection row, one batch; the old expansion is replaced.
    Server->ClearLog();
    w->actStepOver->trigger();
    // Thirteen collection watches make 15 calls: one for the identifiers, 13 index lists and one
    // batch. The elements do not add to it, however many there are.
    EXPECT_EQ(ValueCalls(), 1 + int(std::size(cases)) + 1);
    // The step ran y := nt(i), which changes nothing that is watched.
    EXPECT_EQ(Rows(w).join(u'\n'), expected.join(u'\n'));

    // Turned off, a stop leaves the values as they were and sends nothing.
    Prefs().Set(Pref::CBUpdateWatchesVariablesAfterEachStep, false);
    // This step goes into the package, where the script's names would have to be read from another
    // frame. With updating off they are not read at all.
    w->actStepInto->trigger();
    EXPECT_EQ(ValueCalls(), 0);
    EXPECT_EQ(Rows(w).join(u'\n'), expected.join(u'\n'));
    End(w);
}

// Whole-number keys give the range of the rows shown, or the rows when only existing ones show;
// keys from 0 show from 1, each one up.
TEST_F(TestWindowWatchesTest, WholeNumberKeysShowByTheirRangeAndKeysFromZeroOneUp)
{
    // The keys of q are 2, 4 and 7. All of them as a range gives 1 to 7, type 4 begins at the
    // first key and gives 2 to 7, and the last two are 6 and 7. The first three with existing ones
    // only are cut to the range 1 to 3, which leaves key 2.
    const struct {
        const char* Name;
        int Type, N, M;
        bool OnlyExisting;
        QStringList Children;
    } cases[] = {
        {"p", 0, 0, 0, false, {"p(1)=(Illegal index)", "p(2)=102", "p(3)=(Illegal index)", "p(4)=(Illegal index)", "p(5)=105", "p(6)=(Illegal index)"}},
        {"p", 0, 0, 0, true, {"p(1)=(Illegal index)", "p(3)=(Illegal index)", "p(6)=(Illegal index)"}},
        {"p", 1, 4, 0, true, {"p(1)=(Illegal index)", "p(3)=(Illegal index)"}},
        {"p", 2, 2, 0, false, {"p(5)=105", "p(6)=(Illegal index)"}},
        {"p", 3, 2, 4, true, {"p(3)=(Illegal index)"}},
        {"p", 4, 0, 0, true, {"p(1)=(Illegal index)", "p(3)=(Illegal index)", "p(6)=(Illegal index)"}},
        {"q", 0, 0, 0, false, {"q(1)=(Illegal index)", "q(2)=12", "q(3)=(Illegal index)", "q(4)=14", "q(5)=(Illegal index)", "q(6)=(Illegal index)", "q(7)=17"}},
        {"q", 0, 0, 0, true, {"q(2)=12", "q(4)=14", "q(7)=17"}},
        {"q", 1, 3, 0, true, {"q(2)=12"}},
        {"q", 2, 2, 0, false, {"q(6)=(Illegal index)", "q(7)=17"}},
        {"q", 4, 0, 0, false, {"q(2)=12", "q(3)=(Illegal index)", "q(4)=14", "q(5)=(Illegal index)", "q(6)=(Illegal index)", "q(7)=17"}},
        {"q", 4, 0, 0, true, {"q(2)=12", "q(4)=14", "q(7)=17"}},
    };
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Added before the start and without the count row, so the rows below a collection are its
    // elements and nothing else.
    for (const auto& c : cases) Watch(w, QLatin1String(c.Name), QString(), Collection(c.Type, c.N, c.M, false, c.OnlyExisting));
    w->SMSQLWin->SetText(QStringLiteral("declare\n"                                          // 1
                                        "  type int_map is table of number index by pls_integer;\n" // 2
                                        "  p int_map;\n"                                     // 3
                                        "  q int_map;\n"                                     // 4
                                        "begin\n"                                            // 5
                                        "  p(0) := 100; p(2) := 102; p(5) := 105;\n"         // 6
                                        "  q(2) := 12; q(4) := 14; q(7) := 17;\n"             // 7
                                        "  :res := p.count;\n"                               // 8
                                        "end;"));
    w->actStartDebugger->trigger();
    for (int i = 0; i < 8 && w->Debugging() && w->CurrDebugLine != 8; ++i) w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 8);
    QStringList expected;
    for (const auto& c : cases) {
        expected << QLatin1String(c.Name) + u'=';
        for (const QString& child : c.Children) expected << QStringLiteral("  ") + child;
    }
    // Compared as standard strings, which a failing test prints in full.
    EXPECT_EQ(Rows(w).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    End(w);
}

// The element rows of a collection with their record ids.
QList<std::pair<QString, qint64>> Elements(TFrmTestWindow* w)
{
    QList<std::pair<QString, qint64>> rows;
    db::TMemTableEh* t = w->MT_WatchList;
    // Takes the rows that have a parent. Unlike the reader of all rows it does not go back to the
    // row that was current before.
    for (t->First(); !t->Eof(); t->Next())
        if (!t->FieldByName(QStringLiteral("Parent_ID"))->IsNull())
            rows.push_back({t->FieldByName(QStringLiteral("VarName"))->AsString() + u'=' + t->FieldByName(QStringLiteral("VarValue"))->AsString(),
                            t->FieldByName(QStringLiteral("ID"))->AsLargeInt()});
    return rows;
}

// Two keys that differ in case must stay two elements, and a key may hold the semicolon that also
// separates the values of a batch. The record ids tell whether a step kept the rows or made new
// ones.
TEST_F(TestWindowWatchesTest, StringKeysDifferingInCaseAreOtherElementsAndAStepKeepsRowsItListsAgain)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // With the count, so that the first row below m also has to follow a new key.
    Watch(w, QStringLiteral("m"), QString(), Collection(0, 0, 0, true, false));
    w->SMSQLWin->SetText(QStringLiteral("declare\n"                                                  // 1
                                        "  type map_t is table of number index by varchar2(10);\n"   // 2
                                        "  m map_t;\n"                                               // 3
                                        "begin\n"                                                    // 4
                                        "  m('a') := 1; m('A') := 2; m('b;c') := 3;\n"               // 5
                                        "  m('a') := 4;\n"                                           // 6
                                        "  m('B') := 5;\n"                                           // 7
                                        "  :res := m.count;\n"                                       // 8
                                        "end;"));
    w->actStartDebugger->trigger();
    for (int i = 0; i < 6 && w->Debugging() && w->CurrDebugLine != 6; ++i) w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 6);
    // The keys in the server's (binary) order, each with its own value; the one holding the
    // batch's separator read alone.
    const auto names = [](const QList<std::pair<QString, qint64>>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.first;
        return out;
    };
    const QList<std::pair<QString, qint64>> first = Elements(w);
    // Capital letters come before small ones in binary order, so 'A' stands before 'a', and 'b;c'
    // after both.
    EXPECT_EQ(names(first), QStringList({"m.Count=3", "m('A')=2", "m('a')=1", "m('b;c')=3"}));
    // The same keys at the next stop: the rows stay, only the changed value changes.
    w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 7);
    const QList<std::pair<QString, qint64>> second = Elements(w);
    EXPECT_EQ(names(second), QStringList({"m.Count=3", "m('A')=2", "m('a')=4", "m('b;c')=3"}));
    // The loop below takes both lists by the same index, so their lengths have to agree first.
    ASSERT_EQ(second.size(), first.size());
    // Equal ids mean that the rows were kept; rows deleted and added again would show the same
    // texts under new ids.
    for (qsizetype i = 0; i < first.size(); ++i) EXPECT_EQ(second.at(i).second, first.at(i).second) << i;
    // A new key: the rows follow the list.
    w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 8);
    // The new key 'B' belongs between 'A' and 'a', so it must be put in its place and not added at
    // the end.
    EXPECT_EQ(names(Elements(w)), QStringList({"m.Count=4", "m('A')=2", "m('B')=5", "m('a')=4", "m('b;c')=3"}));
    End(w);
}

// A step writes only the rows whose value changed and keeps the tree as it is when none did:
// each stop must still show what the stop holds, in tree order, the current row kept.
TEST_F(TestWindowWatchesTest, EachStopShowsItsValuesWhenValuesGoBackAndForthAndCollectionsGrowAndShrink)
{
    // A long run of stops on one window, each with the whole table expected. Between them a value
    // goes to 2 and back to 1, a collection grows to three elements and shrinks to one, and a text
    // changes in ways a careless comparison would miss.
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // The two collections stand apart, with plain rows between and one name that does not exist,
    // so that growing rows have to push the others down without mixing them up.
    Watch(w, QStringLiteral("t"), QString(), Collection(0, 0, 0, false, false));
    Watch(w, QStringLiteral("x"));
    Watch(w, QStringLiteral("gone"));
    Watch(w, QStringLiteral("v"), QString(), Collection(0, 0, 0, false, false));
    w->SMSQLWin->SetText(QStringLiteral("declare\n"                                 // 1
                                        "  type num_tab is table of number; type vc_tab is table of varchar2(20);\n" // 2
                                        "  x number := 1;\n"                        // 3
                                        "  t num_tab := num_tab(1, 2); v vc_tab := vc_tab('abc');\n" // 4
                                        "begin\n"                                   // 5
                                        "  x := 2;\n"                               // 6
                                        "  x := 1;\n"                               // 7
                                        "  t.extend;\n"                             // 8
                                        "  t(3) := 3;\n"                            // 9
                                        "  t.trim(2);\n"                            // 10
                                        "  t(1) := 9;\n"                            // 11
                                        "  x := 1;\n"                               // 12
                                        "  v(1) := 'ab';\n"                         // 13
                                        "  v(1) := 'abcd';\n"                       // 14
                                        "  v(1) := null;\n"                         // 15
                                        "  v(1) := 'a\U0001F600';\n"                // 16
                                        "  v(1) := 'a\U0001F601';\n"                // 17
                                        "  :res := x;\n"                            // 18
                                        "end;"));
    const struct {
        int Line;
        const char* Current; // the row made current before the step that leaves this stop
        QStringList Rows;
    } stops[] = {
        {6, "x", {"t=", "  t(1)=1", "  t(2)=2", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {7, "t(2)", {"t=", "  t(1)=1", "  t(2)=2", "x=2", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {8, "x", {"t=", "  t(1)=1", "  t(2)=2", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {9, "gone", {"t=", "  t(1)=1", "  t(2)=2", "  t(3)=NULL", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {10, "t(3)", {"t=", "  t(1)=1", "  t(2)=2", "  t(3)=3", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {11, "x", {"t=", "  t(1)=1", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {12, "t", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        {13, "x", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abc"}},
        // An element's new value a prefix of the old, the old a prefix of the new, a null, and
        // values that differ only in a surrogate pair's second half.
        {14, "v(1)", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=ab"}},
        {15, "x", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=abcd"}},
        {16, "v(1)", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=NULL"}},
        {17, "v(1)", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=a\U0001F600"}},
        {18, "x", {"t=", "  t(1)=9", "x=1", "gone=(Not a variable)", "v=", "  v(1)=a\U0001F601"}},
    };
    db::TMemTableEh* t = w->MT_WatchList;
    const auto name = [t] { return t->FieldByName(QStringLiteral("VarName"))->AsString(); };
    w->actStartDebugger->trigger();
    QString current;
    for (const auto& stop : stops) {
        ASSERT_EQ(w->CurrDebugLine, stop.Line);
        EXPECT_EQ(Rows(w).join(u'\n'), stop.Rows.join(u'\n')) << stop.Line;
        EXPECT_TRUE(t->TreeList().Active()) << stop.Line;
        // The row current before the step is current after it, unless the step took its row away.
        if (!current.isEmpty() && !(stop.Line == 11 && current == QLatin1String("t(3)"))) {
            // The update must put the current row back by what it is, not by its number: when t(3)
            // comes in above it, "gone" moves one row down and has to stay current.
            EXPECT_EQ(name(), current) << stop.Line;
        }
        current = QLatin1String(stop.Current);
        // Chosen anew at each stop, so the step is tried with the current row above, within and
        // below the rows it changes.
        ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), current, {})) << stop.Line;
        // A node collapsed by hand comes back expanded at the next stop, as ever.
        if (stop.Line == 8) {
            ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), QStringLiteral("t"), {}));
            // The tree counts its rows from 0 and the record number from 1.
            t->TreeList().SetExpanded(t->RecNo() - 1, false);
            // Collapsing made t the current row; the row under test is chosen again before the
            // step.
            ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), current, {}));
        }
        // Each line from 6 on holds a single statement, so one step leads to the next entry of the
        // table.
        w->actStepOver->trigger();
    }
    End(w);
}

// Carries out a real drag by sending the grid the events it would get from the mouse. The row must
// arrive in its new place with its value, and a collection in between must keep its elements below
// it.
TEST_F(TestWindowWatchesTest, WatchRowsMoveWhereTheyAreDraggedAndKeepTheirValues)
{
    TFrmTestWindow* w = PausedAt19({{QStringLiteral("n"), QString(), QString()},
                                    {QStringLiteral("s"), QString(), QString()},
                                    {QStringLiteral("va"), QString(), Collection(0, 0, 0, false, false)},
                                    {QStringLiteral("i"), QString(), QString()}});
    ASSERT_NE(w, nullptr);
    grid::TDBGridEh* g = w->DBGridWatchList;
    ASSERT_TRUE(g->RowsDraggable());
    EXPECT_EQ(Rows(w), QStringList({"n=5", "s=it's", "va=", "  va(1)=a", "  va(2)=b", "i=4"}));
    // "i" dropped on the upper half of the first row: before "n", as a drag of the row carries it.
    db::TMemTableEh* t = w->MT_WatchList;
    ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), QStringLiteral("i"), {}));
    // The grid itself says which rows a drag of this row would carry; here it is that row alone.
    const std::vector<db::TBookmark> dragged = g->DragRowsFor(t->RowOfBookmark(t->GetBookmark()));
    ASSERT_EQ(dragged.size(), 1u);
    const QRect first = g->visualRect(g->model()->index(0, 1));
    ASSERT_TRUE(first.isValid());
    // Two pixels below the top edge is in the upper half of the row, which means before it. The
    // lower half would mean another place.
    const QPoint at(first.center().x(), first.top() + 2);
    // The data is the test's own and must outlive both events, which refer to it by plain pointer.
    std::unique_ptr<QMimeData> data(g->RowsMimeData(dragged));
    // A drop is expected after an accepted entering, so the grid gets both events in that order.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Rows(w), QStringList({"i=4", "n=5", "s=it's", "va=", "  va(1)=a", "  va(2)=b"}));
    // The next stop reads each row's own value again.
    w->actStepOver->trigger();
    // The step reads the values by the rows' new order; a value written by the old position would
    // turn up beside the wrong name here.
    EXPECT_EQ(Rows(w), QStringList({"i=4", "n=5", "s=it's", "va=", "  va(1)=a", "  va(2)=b"}));
    End(w);
}

// While a stop's values are being read the window still handles events, so a user can click. Such
// clicks must be dropped and not queued, or the program would run on by itself.
TEST_F(TestWindowWatchesTest, CommandsWaitingForAStopsValuesDoNothing)
{
    TFrmTestWindow* w = PausedAt19({{QStringLiteral("n"), QString(), QString()}});
    ASSERT_NE(w, nullptr);
    // The next stop's values held on the server: Step Over and Run clicked meanwhile.
    auto latch = Server->BlockNextCall(QStringLiteral("dbms_debug\\.get_value"));
    bool clicked = false;
    // The step below returns when the values are there, so the clicks have to come from a timer
    // that fires while it waits.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Acts once, and not before the held call has reached the server; a click before that
        // would test something else.
        if (clicked || !latch->IsBlocked()) return;
        // Set before the clicks, so that a further tick of the timer during them finds it done.
        clicked = true;
        w->actStepOver->trigger();
        w->tbRun->trigger();
        // Released after both clicks, so both fall within the wait.
        latch->Release();
    });
    poll.start(5);
    Server->ClearLog();
    w->actStepOver->trigger();
    poll.stop();
    // Without the clicks the rest would hold for a plain step and prove nothing.
    ASSERT_TRUE(clicked);
    // One continue, one stop, its value read once.
    int continues = 0;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("sys.dbms_debug.continue"))) ++continues;
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(w->CurrDebugLine, 20);
    EXPECT_TRUE(w->Debugging());
    // The commands must be back once the values are shown.
    EXPECT_TRUE(w->actStepOver->isEnabled());
    EXPECT_EQ(Rows(w), QStringList({"n=5"}));
    End(w);
}

// The same button opens one of two dialogs, depending on what the script says about the name: the
// settings with kind and type filled in from the declaration, or the text editor with the value.
TEST_F(TestWindowWatchesTest, TheValueButtonOpensTheSettingsOfADeclaredKindOrTheValueItself)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Watch(w, QStringLiteral("e"));
    Watch(w, QStringLiteral("k"));
    Watch(w, QStringLiteral("nt"));
    Watch(w, QStringLiteral("nt(1)"));
    // Each name is declared in another way: by a row of t, by a column of t, and by a type
    // declared in the script itself, for which no data type is filled in.
    w->SMSQLWin->SetText(QStringLiteral("declare\n"
                                        "  type num_tab is table of number;\n"
                                        "  e t%rowtype;\n"
                                        "  k t.name%type;\n"
                                        "  nt num_tab := num_tab(1);\n"
                                        "begin\n"
                                        "  :res := nt.count;\n"
                                        "end;"));
    w->actStartDebugger->trigger();
    ASSERT_TRUE(w->Debugging());
    const struct {
        const char* Name;
        const char* Kind;
        const char* DataType;
    } cases[] = {{"e", "RowType", "t"}, {"k", "Type", "t.name"}, {"nt", "Collection", ""}};
    for (const auto& c : cases) {
        ASSERT_TRUE(w->MT_WatchList->Locate(QStringLiteral("VarName"), QLatin1String(c.Name), {}));
        QString kind, type;
        // Runs while the button's handler waits for the dialog, and writes to the two variables
        // above. Rejecting leaves the watch as it was.
        Ui.OnDialog([&kind, &type](QDialog* d) {
            auto* s = static_cast<TFrmSettingsTypeVariable*>(d);
            kind = s->CBType->currentText();
            type = s->EDataType->text();
            d->reject();
        });
        w->DBGridWatchListColumns2EditButtonClick();
        EXPECT_EQ(kind, QLatin1String(c.Kind)) << c.Name;
        EXPECT_EQ(type, QLatin1String(c.DataType)) << c.Name;
    }
    // A value without a declaration of its name opens in the text editor; a changed text is
    // assigned and read back.
    ASSERT_TRUE(w->MT_WatchList->Locate(QStringLiteral("VarName"), QStringLiteral("nt(1)"), {}));
    QString shown;
    // The name nt(1) has an index and no declaration, so this time the dialog is the text editor.
    // OK with a changed text makes it an assignment.
    Ui.OnDialog([&shown](QDialog* d) {
        auto* e = static_cast<TFrmTextEditor*>(d);
        shown = e->Memo1->toPlainText();
        e->Memo1->setPlainText(QStringLiteral("6"));
        e->bOK->click();
    });
    w->DBGridWatchListColumns2EditButtonClick();
    EXPECT_EQ(shown, QStringLiteral("1"));
    // The value shown is the one read back from the program.
    EXPECT_EQ(ValueOf(w, QStringLiteral("nt(1)")), QStringLiteral("6"));
    // The dialogs opened here are noted among the messages and would count as failures at the end.
    Ui.Messages.clear();
    End(w);
}

// In a package the names can also belong to the package itself, which takes a further look. A
// function standing alone has none of these, and the number of calls shows that the window does
// not ask for them.
TEST_F(TestWindowWatchesTest, AFunctionsPageAsksItsFramesOnly)
{
    // The function is made outside the debug setting of the fixture, so it is compiled for
    // debugging by itself; its variables could not be read otherwise.
    for (const char* sql : {"create or replace function wfun(n number) return number is\n"
                            "  type num_tab is table of number;\n"
                            "  a num_tab := num_tab(7, 8);\n"
                            "  m number;\n"
                            "begin\n"
                            "  m := n + 1;\n"
                            "  return a.count + m;\n"
                            "end;",
                            "alter function wfun compile debug"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Watch(w, QStringLiteral("a"), QString(), Collection(0, 0, 0, false, false));
    Watch(w, QStringLiteral("m"));
    w->SMSQLWin->SetText(QStringLiteral("begin\n  :res := wfun(1);\nend;"));
    w->actStartDebugger->trigger();
    w->actStepInto->trigger();
    ASSERT_NE(w->CurrentDebugPage, w->TS_Script);
    Server->ClearLog();
    // Runs m := n + 1 with n = 1, which gives the 2 expected below.
    w->actStepOver->trigger();
    // One index list and one batch: a function has no variables outside its frames.
    EXPECT_EQ(ValueCalls(), 2);
    EXPECT_EQ(Rows(w).join(u'|').toStdString(), "a=|  a(1)=7|  a(2)=8|m=2");
    End(w);
}

// A hint is asked for by token and comes in two steps: the call returns an empty text at once, and
// the value arrives later and is shown then. Without a paused program neither step may do
// anything.
TEST_F(TestWindowWatchesTest, HintsShowTheValueOfTheNameOrIndexedNameOnlyWhilePaused)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(kScript);
    // Not paused: no hint, nothing sent.
    Server->ClearLog();
    EXPECT_EQ(w->SMSQLWinGetTokenHint(w->SMSQLWin, TokenOf(w->SMSQLWin, 18, QStringLiteral("nt"))), QString());
    EXPECT_FALSE(w->TokenHintPending());
    EXPECT_EQ(ValueCalls(), 0);
    w->actStartDebugger->trigger();
    for (int i = 0; i < 6 && w->Debugging() && w->CurrDebugLine != 19; ++i) w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 19);
    // On nt the hint takes in the index: i is 4, and nt(i) is 40. On the i within the brackets it
    // shows i alone. For a record both the r and the b after the point give the same field, r.b.
    const struct {
        int Line;
        const char* Token;
        const char* Hint;
    } cases[] = {{18, "nt", " nt(i) = 40"}, {18, "i)", " i = 4"}, {5, "n number", " n = 5"}, {17, "r.b", " r.b = q"}, {17, "b :=", " r.b = q"}};
    for (const auto& c : cases) {
        const int token = TokenOf(w->SMSQLWin, c.Line, QLatin1String(c.Token));
        ASSERT_GE(token, 0) << c.Token;
        // Empty although a value will come; the answer is not waited for while the mouse rests on
        // the name.
        EXPECT_EQ(w->SMSQLWinGetTokenHint(w->SMSQLWin, token), QString());
        ASSERT_TRUE(testsupport::WaitUntil([w] { return !w->TokenHintPending(); }));
        EXPECT_EQ(w->LastTokenHint, QLatin1String(c.Hint)) << c.Token;
        // The text must also be what the user sees, not just what the window remembers.
        EXPECT_EQ(QToolTip::text(), QLatin1String(c.Hint)) << c.Token;
    }
    End(w);
}

// Takes one paused program through all the ways to set a value: typing in the grid, the box opened
// from the grid's menu, the editor's menu, and a call from within the package. Each assignment is
// checked twice, by what was sent and by what is read back.
TEST_F(TestWindowWatchesTest, ValuesAreAssignedFromTheGridTheBoxAndTheEditor)
{
    TFrmTestWindow* w = PausedAt19({{QStringLiteral("n"), QString(), QString()}, {QStringLiteral("s"), QString(), QString()}});
    ASSERT_NE(w, nullptr);
    db::TMemTableEh* t = w->MT_WatchList;
    Server->ClearLog();
    // The Value column: assigned as a quoted literal, then read back.
    ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), QStringLiteral("n"), {}));
    // Edit, set and post are the steps typing in the cell leads to; the assignment is sent on
    // posting.
    t->Edit();
    t->FieldByName(QStringLiteral("VarValue"))->SetAsString(QStringLiteral("42"));
    t->Post();
    // Numbers are sent as quoted texts too, and the server converts them.
    EXPECT_EQ(Assignments(), QStringList({QStringLiteral("n:='42';")}));
    EXPECT_EQ(ValueOf(w, QStringLiteral("n")), QStringLiteral("42"));
    // A quote doubled.
    ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), QStringLiteral("s"), {}));
    t->Edit();
    t->FieldByName(QStringLiteral("VarValue"))->SetAsString(QStringLiteral("a'b"));
    t->Post();
    // Within the literal a quote is written twice, so a'b goes out as 'a''b' and comes back as it
    // was typed.
    EXPECT_EQ(Assignments(), QStringList({QStringLiteral("s:='a''b';")}));
    EXPECT_EQ(ValueOf(w, QStringLiteral("s")), QStringLiteral("a'b"));
    // Refused: the message, and the old value stays.
    ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), QStringLiteral("n"), {}));
    t->Edit();
    t->FieldByName(QStringLiteral("VarValue"))->SetAsString(QStringLiteral("abc"));
    t->Post();
    // The text abc cannot become a number. The cell is set back to 42, so it never shows a value
    // the variable does not have.
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList({QStringLiteral("Illegal value.")}));
    // Expected here, so it is cleared before the end looks for stray messages.
    Ui.Messages.clear();
    EXPECT_EQ(ValueOf(w, QStringLiteral("n")), QStringLiteral("42"));

    // The box from the menu: Escape and leaving send nothing; Enter assigns and reads back.
    ASSERT_TRUE(t->Locate(QStringLiteral("VarName"), QStringLiteral("n"), {}));
    Server->ClearLog();
    w->SetValue1->trigger();
    ASSERT_TRUE(w->PanelSetVariable->isVisible());
    EXPECT_EQ(w->LNewValue->text(), QStringLiteral("New value"));
    // Something is typed before Escape, so that there is a value which could be sent by mistake.
    QTest::keyClicks(w->ENewValue, QStringLiteral("7"));
    QTest::keyClick(w->ENewValue, Qt::Key_Escape);
    EXPECT_FALSE(w->PanelSetVariable->isVisible());
    w->SetValue1->trigger();
    ASSERT_TRUE(w->PanelSetVariable->isVisible());
    w->SMSQLWin->setFocus();
    QApplication::processEvents();
    // Takes the focus from the box itself as well, so leaving it does not depend on the editor
    // really getting it.
    w->ENewValue->clearFocus();
    EXPECT_FALSE(w->PanelSetVariable->isVisible());
    // Covers both ways out, Escape and leaving, as the log was cleared before the first.
    EXPECT_EQ(Assignments(), QStringList());
    w->SetValue1->trigger();
    QTest::keyClicks(w->ENewValue, QStringLiteral("43"));
    QTest::keyClick(w->ENewValue, Qt::Key_Return);
    EXPECT_FALSE(w->PanelSetVariable->isVisible());
    EXPECT_EQ(Assignments(), QStringList({QStringLiteral("n:='43';")}));
    EXPECT_EQ(ValueOf(w, QStringLiteral("n")), QStringLiteral("43"));

    // The editor's items show on names only; they add, set and remove.
    QMenu* menu = w->findChild<QMenu*>(QStringLiteral("PMForText"));
    ASSERT_NE(menu, nullptr);
    auto* add = menu->findChild<QAction*>(QStringLiteral("AddvariabletoWatches1"));
    auto* set = menu->findChild<QAction*>(QStringLiteral("Setvariable1"));
    auto* remove = menu->findChild<QAction*>(QStringLiteral("RemovevariablefromWatches1"));
    ASSERT_TRUE(add && set && remove);
    // The menu's items work on the current editor, which is named here as no click has made it so.
    w->SetCurrentSynMemo(w->SMSQLWin);
    CaretAt(w->SMSQLWin, 9, QStringLiteral("i pls"));
    EXPECT_TRUE(w->IsVariableFromCursor());
    // What opening the menu would call; it decides which items are shown for the place of the
    // caret.
    w->PMForTextPopup();
    EXPECT_TRUE(add->isVisible() && set->isVisible() && remove->isVisible());
    add->trigger();
    EXPECT_EQ(ValueOf(w, QStringLiteral("i")), QStringLiteral("4"));
    set->trigger();
    ASSERT_TRUE(w->PanelSetVariable->isVisible());
    // The box keeps the name it is to set as its tooltip. Here that is the name under the caret,
    // not the current row of the grid.
    EXPECT_EQ(w->ENewValue->toolTip(), QStringLiteral("i"));
    QTest::keyClicks(w->ENewValue, QStringLiteral("2"));
    QTest::keyClick(w->ENewValue, Qt::Key_Return);
    EXPECT_EQ(ValueOf(w, QStringLiteral("i")), QStringLiteral("2"));
    // The caret is still on i, so this removes the watch added a moment ago.
    remove->trigger();
    EXPECT_EQ(ValueOf(w, QStringLiteral("i")), QStringLiteral("<none>"));
    // The word begin is no name of a variable, so the three items go away.
    CaretAt(w->SMSQLWin, 15, QStringLiteral("begin"));
    EXPECT_FALSE(w->IsVariableFromCursor());
    w->PMForTextPopup();
    EXPECT_FALSE(add->isVisible() || set->isVisible() || remove->isVisible());

    // A caller's variable, set from inside the package.
    w->actStepOver->trigger();
    w->actStepInto->trigger();
    ASSERT_NE(w->CurrentDebugPage, w->TS_Script);
    Server->ClearLog();
    w->SetVariableNewValue(QStringLiteral("s"), QStringLiteral("caller"));
    // Read back by the same route, through the caller's frame.
    EXPECT_EQ(w->GetVariableValueFromScript(QStringLiteral("s"), QString()), QStringLiteral("caller"));
    End(w);
    // The script ends with n || s. The result joins the 43 from the box and the text set from
    // within the package, so both really changed the program's variables.
    EXPECT_EQ(w->MT_Params->FieldByName(QStringLiteral("Value"))->AsString(), QStringLiteral("43caller"));
}

// The commands on the watch list without a running program: what they add, which rows they delete,
// what they ask, and whether the Format column's state lasts.
TEST_F(TestWindowWatchesTest, WatchCommandsAddDeleteAndAsk)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DBGridWatchList->Columns().Count(), 4);
    // Set Value on an empty list, then on a row without name.
    w->SetValue1->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList({QStringLiteral("Watch list is empty")}));
    Ui.Messages.clear();
    w->tbAddVariable->trigger();
    // The new row is open for typing; posting makes it a record, even without a name.
    w->PostWatchEdit();
    EXPECT_EQ(w->MT_WatchList->RecordCount(), 1);
    // A new watch starts ticked.
    EXPECT_TRUE(w->MT_WatchList->FieldByName(QStringLiteral("CheckedVar"))->AsBoolean());
    w->SetValue1->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList({QStringLiteral("Variable name is empty")}));
    Ui.Messages.clear();
    w->AddWatchFromDrop(QStringLiteral("  x  "));
    // The row without a name shows as a lone "=". The dropped text has lost the blanks around it.
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("="), QStringLiteral("x=")}));
    // Removes the current row, which is the one just dropped.
    w->DeleteVariable1->trigger();
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("=")}));
    // Delete variable: the selected rows, else the current one.
    for (const char* n : {"a", "b", "c"}) w->AddWatchFromDrop(QLatin1String(n));
    for (const char* n : {"a", "c"}) {
        ASSERT_TRUE(w->MT_WatchList->Locate(QStringLiteral("VarName"), QLatin1String(n), {}));
        // Two rows that do not stand side by side, so the deletion has to go by the selection and
        // not by a range.
        w->DBGridWatchList->SelectedRows().SetCurrentRowSelected(true);
    }
    w->tbDelVariable->trigger();
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("="), QStringLiteral("b=")}));
    // Nothing is selected any more; the command falls back to the current row.
    ASSERT_TRUE(w->MT_WatchList->Locate(QStringLiteral("VarName"), QStringLiteral("b"), {}));
    w->tbDelVariable->trigger();
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("=")}));
    // Delete all asks; No keeps the rows.
    w->Insert2->trigger();
    w->PostWatchEdit();
    // The answer is waiting before the command puts its question.
    Ui.Answer(vcl::mrNo);
    w->DeleteAllVaribales1->trigger();
    EXPECT_EQ(w->MT_WatchList->RecordCount(), 2);
    Ui.Answer(vcl::mrYes);
    w->DeleteAllVaribales1->trigger();
    // The question came twice, once for No and once for Yes.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList({QStringLiteral("Delete All Variables?"), QStringLiteral("Delete All Variables?")}));
    Ui.Messages.clear();
    EXPECT_TRUE(w->MT_WatchList->IsEmpty());
    // The Format column shows and hides.
    grid::TColumnEh* format = w->DBGridWatchList->Columns().Items(3);
    EXPECT_TRUE(format->Visible());
    w->miWatchListFormat1->trigger();
    EXPECT_FALSE(format->Visible());
    w->miWatchListFormat1->trigger();
    EXPECT_TRUE(format->Visible());
    // Hidden, it stays hidden for the next window.
    const QString file = FrmMain->IniPropStorageEh.IniFileName;
    ASSERT_FALSE(file.isEmpty());
    // Also runs when an assertion ends the test early, so a hidden column is not handed to later
    // tests.
    const auto remove = qScopeGuard([file] { QFile::remove(file); });
    w->miWatchListFormat1->trigger();
    // The state is kept on closing; w is not used after this.
    FrmMain->MdiArea()->activeSubWindow()->close();
    TFrmTestWindow* next = Open();
    ASSERT_NE(next, nullptr);
    // The menu's tick and the column must agree in the new window.
    EXPECT_FALSE(next->miWatchListFormat1->isChecked());
    EXPECT_FALSE(next->DBGridWatchList->Columns().Items(3)->Visible());
}

// Statements typed in the dialog run inside the debugged session's open transaction: they see its
// uncommitted row, and the program sees what they change. The number of viewers is followed
// through the test, since a query adds one and an error or an update must not.
TEST_F(TestWindowWatchesTest, StatementsRunInTheDebuggedSessionAndQueriesOpenAViewer)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Watch(w, QStringLiteral("c"));
    w->SMSQLWin->SetText(QStringLiteral("declare\n"
                                        "  c varchar2(20);\n"
                                        "begin\n"
                                        "  insert into t values (2, 'b');\n"
                                        "  select name into c from t where id = 2;\n"
                                        "  :res := c;\n"
                                        "end;"));
    // Nothing is being debugged yet, so there is no session to run a statement in.
    EXPECT_FALSE(w->actExecuteSQLInDebugSession->isEnabled());
    w->actStartDebugger->trigger();
    // Runs the insert, which leaves its row uncommitted, and stops before the select.
    w->actStepOver->trigger();
    ASSERT_EQ(w->CurrDebugLine, 5);
    EXPECT_TRUE(w->actExecuteSQLInDebugSession->isEnabled());
    // A count sees the uncommitted row.
    ExecuteInDebugSession(w, QStringLiteral("select count(*) cnt from t;"));
    // The semicolon at the end of the statement did no harm; further down a closing slash is taken
    // just as well.
    ASSERT_EQ(Viewers().size(), 1);
    TFrmCursorResult* viewer = Viewers().last();
    db::TMemTableEh* rows = viewer->FrmData->SmartQuery;
    ASSERT_EQ(rows->RecordCount(), 1);
    // Oracle turns an alias without quotes into capitals.
    EXPECT_EQ(rows->Fields().Fields(0)->FieldName(), QStringLiteral("CNT"));
    // The row t had before and the one the program has inserted. Another session would count 1.
    EXPECT_EQ(rows->Fields().Fields(0)->AsString(), QStringLiteral("2"));
    EXPECT_TRUE(viewer->FrmData->DBGridSelectResult->ReadOnly());
    // These commands would need a live query behind the rows, and the viewer holds just a copy of
    // what was fetched.
    for (QAction* a : {viewer->FrmData->tbRefresh, viewer->FrmData->tbInsert, viewer->FrmData->tbDelete, viewer->FrmData->tbPost,
                       viewer->FrmData->tbCancel, viewer->FrmData->tbCopyRow, viewer->FrmData->tbLinks, viewer->FrmData->tbFetchNextPage,
                       viewer->FrmData->tbFetchAllRecords, viewer->FrmData->tbSelectDropdownLists})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // A value over 1000 characters arrives cut at 1000; a NULL stays NULL.
    ExecuteInDebugSession(w, QStringLiteral("select rpad('x', 1500, 'x') big, 'y' small, cast(null as varchar2(5)) z from dual"));
    ASSERT_EQ(Viewers().size(), 2) << Ui.Texts(QStringLiteral("errorwindow")).join(u'|').toStdString();
    EXPECT_EQ(Viewers().last()->FrmData->SmartQuery->Fields().Fields(0)->AsString().size(), 1000);
    EXPECT_EQ(Viewers().last()->FrmData->SmartQuery->Fields().Fields(1)->AsString(), QStringLiteral("y"));
    EXPECT_TRUE(Viewers().last()->FrmData->SmartQuery->Fields().Fields(2)->IsNull());
    // No rows: an empty read-only viewer.
    ExecuteInDebugSession(w, QStringLiteral("select id, name from t where 1 = 0\n/"));
    ASSERT_EQ(Viewers().size(), 3);
    // The columns are there without a row, so the viewer can be built from the query's description
    // alone.
    EXPECT_EQ(Viewers().last()->FrmData->SmartQuery->RecordCount(), 0);
    EXPECT_EQ(Viewers().last()->FrmData->SmartQuery->Fields().Count(), 2);
    // A query that does not parse, and an error of the statement: the message, no window.
    ExecuteInDebugSession(w, QStringLiteral("select * from nosuch"));
    ExecuteInDebugSession(w, QStringLiteral("update nosuch set x = 1"));
    EXPECT_EQ(Viewers().size(), 3);
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 2) << errors.join(u'|').toStdString();
    // Both name a missing table; one fails when it is parsed, the other as it runs, and the user
    // gets the same message for both.
    for (const QString& e : errors) EXPECT_TRUE(e.contains(QLatin1String("ORA-00942"))) << e.toStdString();
    Ui.Messages.clear();
    // A query that fails only as it runs: the viewer's window, made while it ran, goes with the
    // message; none is left, shown or hidden.
    ExecuteInDebugSession(w, QStringLiteral("select 1 / 0 x from t"));
    EXPECT_EQ(Viewers().size(), 3);
    const QStringList runErrors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(runErrors.size(), 1) << runErrors.join(u'|').toStdString();
    EXPECT_TRUE(runErrors.first().contains(QLatin1String("ORA-01476"))) << runErrors.first().toStdString();
    // A window that has its place belongs to the main form's area and is no top-level widget. One
    // found here would be left over from the failed query, and hidden ones are in this list too.
    int unplaced = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) unplaced += qobject_cast<TFrmCursorResult*>(top) ? 1 : 0;
    EXPECT_EQ(unplaced, 0);
    Ui.Messages.clear();
    // An update inside the debugged transaction is seen by the program.
    ExecuteInDebugSession(w, QStringLiteral("update t set name = 'zz' where id = 2"));
    // An update has no rows to show, so no viewer is added.
    EXPECT_EQ(Viewers().size(), 3);
    w->actStepOver->trigger();
    // The step ran the select into c, which found the name just changed and not the 'b' the
    // program had inserted.
    EXPECT_EQ(ValueOf(w, QStringLiteral("c")), QStringLiteral("zz"));
    End(w);
    // They stay open after the debug run has ended, so the test closes them itself.
    for (TFrmCursorResult* v : Viewers()) v->close();
}

// Uses the dialog by itself, without a window or a session, and calls what its OK button does. The
// history is a list from oldest to newest.
TEST_F(TestWindowWatchesTest, TheStatementDialogKeepsFiftyDistinctStatements)
{
    auto* d = new TFrmSQLTextEditorExecuteInDebugSession;
    const auto ok = [d](const QString& text) {
        d->SynMemo1->SetText(text);
        d->bOKClick();
    };
    // Two more than the list keeps, so the statements 1 and 2 fall out and 3 becomes the oldest.
    for (int i = 1; i <= 52; ++i) ok(QStringLiteral("select %1 from dual").arg(i));
    // The same statement again must not be added a second time; it would push out 3.
    ok(QStringLiteral("select 52 from dual"));
    ASSERT_EQ(d->FQuerysHistory.size(), 50);
    EXPECT_EQ(d->FQuerysHistory.first(), QStringLiteral("select 3 from dual"));
    EXPECT_EQ(d->FQuerysHistory.last(), QStringLiteral("select 52 from dual"));
    EXPECT_TRUE(d->tbPrevieousSQL->isEnabled());
    // The list stands at its newest entry, so there is nothing to go on to.
    EXPECT_FALSE(d->tbNextSQL->isEnabled());
    // Previous on an edited text keeps it as the newest entry.
    d->SynMemo1->SetText(QStringLiteral("edited"));
    d->tbPrevieousSQL->trigger();
    EXPECT_EQ(d->FQuerysHistory.last(), QStringLiteral("edited"));
    // One step back from the text just kept, which is the newest statement that was confirmed.
    EXPECT_EQ(d->SynMemo1->Text(), QStringLiteral("select 52 from dual"));
    EXPECT_TRUE(d->tbNextSQL->isEnabled());
    d->tbNextSQL->trigger();
    EXPECT_EQ(d->SynMemo1->Text(), QStringLiteral("edited"));
    EXPECT_FALSE(d->tbNextSQL->isEnabled());
    // Made without a parent, so nothing else deletes it.
    delete d;
}

// Against a real server named by KESTRIN_TEST_ORACLE: the same watches read the same values.
TEST_F(TestWindowWatchesTest, ValuesReadTheSameAgainstOracleWhenOneIsNamed)
{
    const QString named = QString::fromLocal8Bit(qgetenv("KESTRIN_TEST_ORACLE"));
    if (named.isEmpty()) GTEST_SKIP() << "KESTRIN_TEST_ORACLE names no server";
    if (!dac::FindOraClientLibrary(dac::TOraEnvironment::FromProcess()).Found()) GTEST_SKIP() << "no Oracle client library";
    // The first slash ends the user and the last @ begins the connect name, so a password may hold
    // an @: with u/p@ss@db the user is u, the password p@ss and the name db.
    const qsizetype slash = named.indexOf(u'/'), at = named.lastIndexOf(u'@');
    ASSERT_TRUE(slash > 0 && at > slash) << "user/password@connect";
    DM->OraSessionMain->Disconnect();
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->SetServer(named.mid(at + 1));
    DM->OraSessionMain->SetUsername(named.left(slash));
    DM->OraSessionMain->SetPassword(named.mid(slash + 1, at - slash - 1));
    DM->OraSessionMain->Connect();
    for (const char* sql : kUnits) DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmTestWindow* w = PausedAt19({{QStringLiteral("n"), QString(), QString()},
                                    {QStringLiteral("s"), QString(), QString()},
                                    {QStringLiteral("z"), QString(), QString()},
                                    {QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"), QString()},
                                    {QStringLiteral("nt(i+1)"), QString(), QString()},
                                    {QStringLiteral("nt"), QString(), Collection(1, 2, 0, true, false)}});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("n=5"), QStringLiteral("s=it's"), QStringLiteral("z=NULL"), QStringLiteral("d=2026-03-04"),
                                    QStringLiteral("nt(i+1)=50"), QStringLiteral("nt="), QStringLiteral("  nt.Count=6"),
                                    QStringLiteral("  nt(1)=10"), QStringLiteral("  nt(2)=20")}));
    End(w);
    // Ends whatever the debugged session has open on the real server.
    w->TARGET_SESSION->Rollback();
}

} // namespace
