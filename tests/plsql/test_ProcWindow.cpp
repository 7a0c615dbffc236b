// The program window against the stand-in: stored units open with their source and
// errors, compile through the secondary session, and their errors lead to their lines.

#include <QAction>
#include <QScopeGuard>
#include <memory>
#include <QFile>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UObjectTypes.h"
#include "platform/editor/SyntResults.h"
#include "core/UPreferences.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmProcWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// The tests drive the real window and check what it shows and what it sends. Stored units are
// created with Exec, Open brings up a window on one of them, and the action under test is
// triggered through the main form, a key press or the window itself. Results are read from the
// editors, the error grids, the status text and the server's log, which is cleared just before an
// action so that counts cover that action alone. Messages and dialogs of the program end up in
// Ui.Messages, and answers to questions are queued before the action that asks them. Tests of
// plain text functions need no fixture.
const QString kSpec = QStringLiteral("create or replace package pk is\n  function f return number;\nend pk;\n");
// Must stay a valid body for kSpec and keep "return 1": one test looks for these words in the
// second editor, and others append a comment line to make an edited but still valid body.
const QString kBody = QStringLiteral("create or replace package body pk is\n  function f return number is\n  begin\n"
                                     "    return 1;\n  end;\nend pk;\n");
// The body misses a semicolon after "return 1".
const QString kBadBody = QStringLiteral("create or replace package body pk is\n  function f return number is\n  begin\n"
                                        "    return 1\n  end;\nend pk;\n");

// Adds the program window's needs to the shared fixture: opening a unit, running SQL past the
// window, and filtering the server's log.
class ProcWindowTest : public testsupport::TSQLWindowFixture {
protected:
    // Opens a unit and brings its MDI child to the front, because the main form's Execute, Save
    // and Break actions work on the active child. The window's parent widget is the sub-window
    // that the MDI area wants. With igUnknown and no name the test starts from a window without a
    // stored unit and puts its own text into SynMemo1.
    TFrmProcWindow* Open(TObjectTypeIg kind, const QString& name, const QString& owner = QStringLiteral("SCOTT"))
    {
        TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(kind, owner, name, QString(), QString(), false, false, -1, false);
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return w;
    }
    // Runs on the main session without the window's knowledge. Tests therefore also use it after
    // opening a window, to play a change made by somebody else, and clear the log afterwards so
    // that this statement is not counted as a compile of the window.
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // The statements of a log that compile program units (CREATE and ALTER).
    QStringList Compiles() const
    {
        QStringList out;
        // "create" is matched in either case, "ALTER " in capitals only, as the debug recompile
        // writes it. Just the first line is kept, so sending kSpec adds "create or replace package
        // pk is". The filter does not look at the kind of object: a "create user" would count too,
        // hence the ClearLog between setup and action.
        for (const QString& s : Server->Statements())
            if (s.startsWith(QLatin1String("create"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("ALTER ")))
                out << s.section(QLatin1Char('\n'), 0, 0).trimmed();
        return out;
    }
    void NoMessages()
    {
        // ADD_FAILURE does not stop the test, so each unexpected message is reported with its kind
        // and text. The list is then emptied, so a later call reports just what came after this
        // one.
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }
};

} // namespace

TEST_F(ProcWindowTest, InitShowsEachKindAsTheTableOfKindsSays)
{
    Exec(kSpec);
    Exec(kBody);
    Exec(QStringLiteral("create or replace procedure pr is begin null; end;"));
    Exec(QStringLiteral("create or replace function fn return number is begin return 1; end;"));
    // A package specification brings its body along in the second tab. A body opened by its own
    // kind gets one tab and is shown in SynMemo1, like a procedure or a function.
    struct TCase {
        TObjectTypeIg Kind;
        const char* Name;
        bool TwoTabs;
        const char* Head;
    } cases[] = {
        {igPackage, "PK", true, "package pk"},
        {igProcedure, "PR", false, "procedure"},
        {igFunction, "FN", false, "function"},
        {igPackage_Body, "PK", false, "package body"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmProcWindow* w = Open(c.Kind, QString::fromLatin1(c.Name));
        EXPECT_EQ(w->PageControl1->isTabVisible(1), c.TwoTabs);
        EXPECT_EQ(w->PageControl1->tabText(0), QString::fromLatin1(c.Name));
        // Compared without regard to case, since the opened text need not repeat the CREATE line
        // as it was typed.
        EXPECT_TRUE(w->SynMemo1->Text().contains(QLatin1String(c.Head), Qt::CaseInsensitive))
            << w->SynMemo1->Text().toStdString();
        EXPECT_NE(w->TabImageIndex[0], -1);
        EXPECT_TRUE(w->DBGridErr1->isHidden());
        EXPECT_FALSE(w->FNeedSave);
        if (c.TwoTabs) {
            // The second tab has a kind of its own, the body's, held apart from the kind the
            // window was opened with.
            EXPECT_EQ(w->FObjectType2Str, QStringLiteral("PACKAGE BODY"));
            EXPECT_TRUE(w->SynMemo2->Text().contains(QLatin1String("return 1")));
            EXPECT_TRUE(w->NotFullCompile.Enabled);
        }
        w->close();
    }
    // Quoted names open the same unit.
    TFrmProcWindow* quoted = Open(igProcedure, QStringLiteral("\"PR\""), QStringLiteral("\"SCOTT\""));
    // The quotes are used to find the unit and then dropped: FObjectName holds PR, so statements
    // and lookups built from it see the plain name.
    EXPECT_EQ(quoted->FObjectName, QStringLiteral("PR"));
    EXPECT_TRUE(quoted->SynMemo1->Text().contains(QLatin1String("procedure"), Qt::CaseInsensitive));
    NoMessages();
}

TEST_F(ProcWindowTest, F5ExplainsTheSelectionWithTheUnitsOwner)
{
    Exec(QStringLiteral("create or replace procedure pr is begin null; end;"));
    TFrmProcWindow* w = Open(igProcedure, QStringLiteral("PR"));
    QStringList asked;
    // A reference to the shared route, so the assignment below redirects the program itself. The
    // old route is copied, not referenced, and the scope guard puts it back on each way out of the
    // test; otherwise the lambda would stay installed with a dangling reference to asked.
    auto& route = UObjectsOperations::Routes().NewExplainPlanWindowWithText;
    const auto previous = route;
    const auto back = qScopeGuard([&] { route = previous; });
    route = [&](const QString& text, const QString& owner) { asked << owner + u':' + text; };
    w->SynMemo1->SetText(QStringLiteral("begin\n  select 1 into n from dual;\nend;"));
    w->SynMemo1->setSelection(1, 2, 1, 28);
    w->SynMemo1->setFocus();
    QTest::keyClick(w->SynMemo1, Qt::Key_F5);
    // An INTO clause belongs to PL/SQL and not to a plain query, so it is commented out instead of
    // removed. The owner before the colon is the unit's, passed along so that unqualified names
    // can be resolved in that schema.
    EXPECT_EQ(asked, QStringList{QStringLiteral("SCOTT:select 1 /*  into n */  from dual;")});
    NoMessages();
}

TEST_F(ProcWindowTest, ABodyWithErrorsFillsOnlyItsGridWithoutAMessage)
{
    Exec(kSpec);
    Exec(kBody);
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
    // The added comment makes the specification differ from the stored one. Without it the window
    // would skip the specification, and the count of two compiles below would not hold.
    w->SynMemo1->SetText(kSpec + QStringLiteral("-- changed\n"));
    w->SynMemo2->SetText(kBadBody);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_EQ(Compiles().size(), 2) << Compiles().join(QLatin1Char('|')).toStdString();
    // The window brings the tab with the errors to the front. Errors are told by the grid alone:
    // no message box, and an empty status text where a good compile writes "Done in ...".
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    EXPECT_TRUE(w->MT_Err1->IsEmpty());
    EXPECT_FALSE(w->MT_Err2->IsEmpty());
    EXPECT_TRUE(w->DBGridErr1->isHidden());
    EXPECT_FALSE(w->DBGridErr2->isHidden());
    EXPECT_TRUE(w->HaveErrors());
    EXPECT_EQ(w->StatusText(), QString());
    // The actions must be back in their idle state after a failed compile too, or the user could
    // not try again.
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    // The compile went to the secondary session, the error list to the main one.
    int compiled = 0, listed = 0;
    // Session ids tell the two connections apart. Later entries overwrite earlier ones, so
    // compiled ends as the session of the body, the last unit sent. The value 0 stands for "not
    // found", which the first check after the loop rules out for the compile.
    for (const auto& e : Server->Log()) {
        if (e.Kind != QLatin1String("execute")) continue;
        if (e.Text.startsWith(QLatin1String("create"))) compiled = e.SessionId;
        if (e.Text.contains(QLatin1String("user_errors"))) listed = e.SessionId;
    }
    EXPECT_NE(compiled, 0);
    EXPECT_NE(compiled, listed);
    // Its row leads to the line, painted as the error line.
    w->MT_Err2->First();
    // LINE in the error list counts from 1 and the caret's Y from 0, hence line - 1 for the caret.
    // pErrorLine2 keeps the number as the list gives it, counted from 1.
    const int line = w->MT_Err2->FieldByName(QStringLiteral("LINE"))->AsInteger();
    w->JumpToError(w->DBGridErr2);
    EXPECT_EQ(w->SynMemo2->CaretPos().Y, line - 1);
    EXPECT_EQ(w->pErrorLine2, line);
    // An edit ends the error line.
    w->SynMemo2->insertAt(QStringLiteral(" "), 0, 0);
    EXPECT_EQ(w->pErrorLine2, -1);
    // A failed compile never changes the editors.
    EXPECT_EQ(w->SynMemo1->Text(), kSpec + QStringLiteral("-- changed\n"));
}

TEST_F(ProcWindowTest, AFailingSpecificationLeavesTheBodyUnsent)
{
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
    // No such package has been created here, so the test sets the kind itself and lets
    // InitCaptionInfo arrange the window for a package with both parts before the texts go in.
    w->FObjectType = igPackage;
    w->InitCaptionInfo();
    // The semicolon after "return number" is missing, so the specification is the part that fails.
    w->SynMemo1->SetText(QStringLiteral("create or replace package pk is\n  function f return number\nend pk;\n"));
    w->SynMemo2->SetText(kBody);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    // The specification goes first, and its errors stop the run. The body is good, yet it is not
    // sent, and its grid stays empty. A body depends on its specification, so errors from it would
    // only blur the real cause.
    EXPECT_EQ(Compiles().size(), 1) << Compiles().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_FALSE(w->MT_Err1->IsEmpty());
    EXPECT_TRUE(w->MT_Err2->IsEmpty());
}

TEST_F(ProcWindowTest, AnUnchangedSpecificationIsNotSentAgainAndDebugRecompilesTheBodyOnly)
{
    // LAST_DDL_TIME counts seconds: the clock stands still until the other session's change.
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 5), 10, 0, 0));
    Exec(kSpec);
    Exec(kBody);
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
    // Only the body is changed, so the specification still agrees with the database, both in its
    // text and in its DDL time.
    w->SynMemo2->SetText(kBody + QStringLiteral("-- v2\n"));
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    // ASSERT and not EXPECT, because the next line reads element 0 and would fail on an empty
    // list.
    ASSERT_EQ(Compiles().size(), 1) << Compiles().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Compiles().at(0).contains(QLatin1String("package body"), Qt::CaseInsensitive));
    EXPECT_FALSE(w->bFGMustCompileSpec);
    EXPECT_TRUE(w->StatusText().startsWith(QLatin1String("Done in "))) << w->StatusText().toStdString();
    Server->ClearLog();
    w->mAdddebuginformation1->trigger();
    NoMessages();
    // After the body alone was compiled, the debug recompile also names BODY. An ALTER PACKAGE
    // without that word would recompile the specification as well and could invalidate units that
    // depend on it.
    EXPECT_EQ(Compiles(), QStringList{QStringLiteral("ALTER PACKAGE PK COMPILE DEBUG BODY")});
    // A specification changed by another session is sent again.
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 5), 10, 0, 5));
    Exec(kSpec);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    EXPECT_EQ(Compiles().size(), 2) << Compiles().join(QLatin1Char('|')).toStdString();
}

TEST_F(ProcWindowTest, ProtectionLevelsDecideWhetherTheUnitIsSent)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is begin null; end;"));
    // Level 0 sends without a question, 1 refuses with an error window, 2 asks and obeys the
    // answer, 3 refuses without a word. The text stays the same through the loop, so the case
    // answered with Yes also shows that a procedure already compiled is sent again.
    struct TCase {
        int Level;
        int Answer;   // -1: no question
        bool Sent;
        const char* Kind;
    } cases[] = {
        {0, -1, true, ""},
        {1, -1, false, "errorwindow"},
        {2, vcl::mrNo, false, "question"},
        {2, vcl::mrYes, true, "question"},
        {3, -1, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Level);
        UMainWindow::Get()->ActiveConnectionSettings.ProtExecProgWnd = c.Level;
        // The answer has to be queued before the trigger, since the question is asked while the
        // action runs. Nothing is queued for -1, where no question is expected.
        if (c.Answer >= 0) Ui.Answer(c.Answer);
        Ui.Messages.clear();
        Server->ClearLog();
        FrmMain->actExecute->trigger();
        EXPECT_EQ(Compiles().size(), c.Sent ? 1 : 0);
        EXPECT_EQ(Ui.Messages.isEmpty() ? QString() : Ui.Messages.first().Kind, QString::fromLatin1(c.Kind));
    }
    // The level belongs to the main window's connection settings and not to the program window, so
    // it is set back to leave compiling open.
    UMainWindow::Get()->ActiveConnectionSettings.ProtExecProgWnd = 0;
}

TEST_F(ProcWindowTest, APackageIsSavedWholeFromEitherTabAndClosingAsksWhileATabHasEdits)
{
    Exec(kSpec);
    Exec(kBody);
    // The save dialog's shared forms, as the program makes them.
    std::unique_ptr<TDM_Dlg> dlg(DM_Dlg ? nullptr : (DM_Dlg = new TDM_Dlg()));
    std::unique_ptr<TDM_Pref> pref(DM_Pref ? nullptr : (DM_Pref = new TDM_Pref()));
    // Declared after the two owners and therefore run before them: the global pointers are cleared
    // first and the objects deleted next, so the globals do not point at deleted forms. A pointer
    // this test did not set is left alone.
    const auto forget = qScopeGuard([&] {
        if (dlg) DM_Dlg = nullptr;
        if (pref) DM_Pref = nullptr;
    });
    QTemporaryDir dir;
    // The edit is in the specification both times, while the save starts once from its own tab and
    // once from the body's. The second pass opens the package from the database again, which has
    // seen neither the edits nor the saved file.
    for (const int from : {0, 1}) {
        SCOPED_TRACE(from);
        TFrmProcWindow* w = Open(igPackage, QStringLiteral("PK"));
        ASSERT_TRUE(w->PageControl1->isTabVisible(1));
        // An edit in the specification only, then the save from the tab the case names.
        w->SynMemo1->insertAt(QStringLiteral("-- edited\n"), 0, 0);
        EXPECT_TRUE(w->TabNeedsSave(0));
        EXPECT_FALSE(w->TabNeedsSave(1));
        // The window's flag stands for both tabs together, while TabNeedsSave answers for one tab
        // by its index.
        EXPECT_TRUE(w->FNeedSave);
        w->PageControl1->setCurrentIndex(from);
        const QString file = dir.filePath(QStringLiteral("pk%1.sql").arg(from));
        Ui.AnswerFile(file);
        FrmMain->SaveAction->trigger();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString spec = w->SynMemo1->Text();
        const QString written = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(spec.startsWith(QStringLiteral("-- edited\n")));
        // Both parts in one file, CR LF, each ending with "/" (a comment before the CREATE does
        // not hide it), a blank line between them.
        const auto lines = [](QString s) {
            while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
            return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        };
        EXPECT_EQ(written, lines(spec) + QStringLiteral("\r\n/\r\n\r\n") + lines(w->SynMemo2->Text())
                               + QStringLiteral("\r\n/\r\n"));
        EXPECT_FALSE(w->FNeedSave);
        EXPECT_FALSE(w->TabNeedsSave(0));
        EXPECT_FALSE(w->TabNeedsSave(1));
        // An edit in the other tab than the one in front still asks at the close.
        w->SynMemo2->insertAt(QStringLiteral(" "), 0, 0);
        // Puts the unedited specification in front, so that the question at the close can come
        // only from the body's edit.
        w->PageControl1->setCurrentIndex(0);
        EXPECT_TRUE(w->TabNeedsSave(1));
        // Cancel keeps the window open with its edits, No closes it without saving. The questions
        // are then cleared, or NoMessages at the end would report them as failures.
        Ui.Answer(vcl::mrCancel);
        w->parentWidget()->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(Ui.Last().Text, QStringLiteral("Save changes?"));
        Ui.Answer(vcl::mrNo);
        w->parentWidget()->close();
        Ui.Messages.clear();
    }
    NoMessages();
}

TEST(ProcWindowTexts, CompileTextDropsOnlyATerminatorLine)
{
    // The slash goes when it stands alone on the last line after some text, together with blank
    // lines behind it; the line break before it stays. So "begin null; end;\n/\n\n" is sent as
    // "begin null; end;\n". A slash at the end of a code line is kept, being possibly an operator,
    // and so is one with nothing but a line break before it.
    const struct {
        const char* In;
        const char* Sent;
    } cases[] = {
        {"begin null; end;\r\n/", "begin null; end;\r\n"},
        {"begin null; end;\n/\n\n", "begin null; end;\n"},
        {"begin x/", "begin x/"},
        {"\n/", "\n/"},
        {"a/", "a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmProcWindow::CompileText(QString::fromLatin1(c.In)), QString::fromLatin1(c.Sent)) << c.In;
}

TEST(ProcWindowTexts, PrepareStringIgnoresTheHeaderLineBreaksAndTerminator)
{
    // The first line is dropped whole, the rest is joined without line breaks, and outer blanks
    // and a "/" line are removed. For package b, " x number;" and "end;" become "x number;end;". A
    // lone CR ends the header too, a text of one line leaves nothing, and the slash in "ab/" stays
    // because it shares its line with code.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"create or replace package a is\r\n x number;\r\nend;\r\n/", "x number;end;"},
        {"create package b is\n x number;\nend;", "x number;end;"},
        {"only one line", ""},
        {"head\rrest", "rest"},
        {"head\nab/", "ab/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmProcWindow::_PrepareString(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

TEST_F(ProcWindowTest, BreakEndsAHeldCompileAndLeavesTheWindowUsable)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is begin null; end;"));
    // The server holds the next call that matches this text. The latch and the breaker must be in
    // place before the trigger, which comes back only when the compile has ended; a break written
    // after it would be too late.
    auto latch = Server->BlockNextCall(QStringLiteral("create or replace procedure"));
    testsupport::TBreakWhenHeld breaker(latch);
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_TRUE(breaker.Broke);
    EXPECT_TRUE(breaker.BreakEnabled);
    // A cancel by the user is told in the status line and not as an error message, and the editor
    // keeps its text for another try.
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    EXPECT_EQ(w->SynMemo1->Text(), QStringLiteral("create or replace procedure pr is begin null; end;"));
}

TEST_F(ProcWindowTest, ACompileWaitsForTheSecondarySessionAndLogsItOnAsTheMainUser)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is begin null; end;"));
    Exec(QStringLiteral("create user ann identified by x"));
    // Without this privilege the new user could not log on, and Connect below would fail.
    Exec(QStringLiteral("grant create session to ann"));
    // The logon dialog's Test left the secondary session on another user.
    {
        // The secondary session is shared with the compiles, so it is changed under its lock. The
        // block ends before the compile is started, because that needs the same session.
        QMutexLocker lock(&DM->DopSessionLock());
        dac::TOraSession* s = DM->OraSessionMainDop;
        s->Disconnect();
        s->SetUsername(QStringLiteral("ann"));
        s->SetPassword(QStringLiteral("x"));
        s->Connect();
    }
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    NoMessages();
    // Before compiling, the window compares the secondary session with the main one and logs it on
    // again if the user differs. Otherwise the procedure would be created in ann's schema. Case is
    // ignored, as the two names may be written differently.
    EXPECT_EQ(DM->OraSessionMainDop->Username().toUpper(), DM->OraSessionMain->Username().toUpper());
    QString user;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("create"))) user = e.User;
    EXPECT_EQ(user.toUpper(), QStringLiteral("SCOTT"));
    EXPECT_EQ(w->FObjectOwner, QStringLiteral("SCOTT"));
}

TEST_F(ProcWindowTest, ErrorJumpsFollowThePls00323RuleAndANullPosition)
{
    TFrmProcWindow* w = Open(igUnknown, QString());
    w->FObjectType = igPackage;
    w->InitCaptionInfo();
    w->SynMemo1->SetText(QStringLiteral("a\nbb\nccc\ndddd\n"));
    w->SynMemo2->SetText(QStringLiteral("1\n22\n333\n4444\n"));
    // Leaves exactly one record in the error grid: its kind, line, position and text. JumpToError
    // then has just this row to work on.
    const auto row = [](db::TMemTableEh* t, const QVariant& line, const QVariant& pos, const QString& text) {
        t->EmptyTable();
        t->AppendRecord({QStringLiteral("ERROR"), line, pos, text});
    };
    row(w->MT_Err2, 3, 2, QStringLiteral("PLS-00323: subprogram or cursor 'F' is declared in a package specification"));
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    w->JumpToError(w->DBGridErr2);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->SynMemo1->CaretPos(), (editor::TPoint{1, 2}));
    EXPECT_EQ(w->pErrorLine1, 3);
    row(w->MT_Err2, 4, QVariant(), QStringLiteral("PLS-00103: Encountered the symbol"));
    // Column 1 is set first to show what a null position does: the jump changes the line to 4 (Y =
    // 3) and keeps the column the caret had. A reset to the line's start would give 0 instead.
    w->SynMemo2->SetCaretPos({1, 0});
    w->JumpToError(w->DBGridErr2);
    EXPECT_EQ(w->SynMemo2->CaretPos(), (editor::TPoint{1, 3}));
    EXPECT_EQ(w->pErrorLine2, 4);
}

TEST_F(ProcWindowTest, GutterClicksToggleBreakpointsOnCodeLinesOnly)
{
    Exec(QStringLiteral("create or replace procedure pr is\nbegin\n\n  null;\nend;"));
    TFrmProcWindow* w = Open(igProcedure, QStringLiteral("PR"));
    // Looks in the global list, where a breakpoint is found by the kind, owner and name of its
    // unit and its line. It does not depend on the window that set it.
    const auto has = [](int line) {
        return TGlobBreakPointsListIg::FindGlobBreakPoint(QStringLiteral("PROCEDURE"), QStringLiteral("SCOTT"),
                                                                    QStringLiteral("PR"), line);
    };
    // The line counts from 0, so 2 is the blank line and 3 holds "null;". The last argument is the
    // horizontal place of the click: 8 and 19 lie inside the breakpoint band, 2 and 20 outside it.
    w->GutterClick(w->SynMemo1, 3, 2);    // outside the band
    w->GutterClick(w->SynMemo1, 3, 20);
    EXPECT_FALSE(has(3));
    w->GutterClick(w->SynMemo1, 2, 8);    // a blank line
    EXPECT_FALSE(has(2));
    w->GutterClick(w->SynMemo1, 3, 8);
    EXPECT_TRUE(has(3));
    // The list and the editor's marker have to agree, so the marker on the line is checked along
    // with the list.
    EXPECT_TRUE(w->SynMemo1->markersAtLine(3) != 0);
    // The second click on the same line, at the band's far edge, takes the breakpoint away again.
    // It also leaves the global list without this entry.
    w->GutterClick(w->SynMemo1, 3, 19);
    EXPECT_FALSE(has(3));
}

TEST_F(ProcWindowTest, TwoWindowsCompileOneAfterTheOtherAndBreakReachesOnlyItsOwn)
{
    TFrmProcWindow* a = Open(igUnknown, QString());
    a->SynMemo1->SetText(QStringLiteral("create or replace procedure pa is begin null; end;"));
    TFrmProcWindow* b = Open(igUnknown, QString());
    b->SynMemo1->SetText(QStringLiteral("create or replace procedure pb is begin null; end;"));
    // Opening b brought it to the front, so a is made active again before its compile.
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    // The text names pa, so a's compile is held and a statement for pb would pass.
    auto latch = Server->BlockNextCall(QStringLiteral("create or replace procedure pa"));
    // While a's compile is held, b compiles (and waits for the secondary session), then b's Break.
    // A timer does not fire again while its own handler runs: b's break has a timer of its own.
    int step = 0;
    QTimer poll, breaker;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (step != 0 || !latch->IsBlocked()) return;
        step = 1;
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
        // Started before b's command, since that does not return until b is done. Its timer then
        // fires from the event loop that runs while b waits.
        breaker.start(1);
        b->RunCommand(&TFrmMDIChild::ExecuteSQL);
        // a is released only after b has returned. Until then a keeps the secondary session, so b
        // can be cancelled while waiting but cannot get its statement through.
        step = 3;
        latch->Release();
    });
    QObject::connect(&breaker, &QTimer::timeout, [&] {
        // Waits until b itself can be cancelled. The Break action works on the active window,
        // which is b at this point.
        if (step != 1 || !b->FCanBreak) return;
        step = 2;
        FrmMain->actBreak->trigger();
    });
    poll.start(1);
    a->RunCommand(&TFrmMDIChild::ExecuteSQL);
    poll.stop();
    breaker.stop();
    NoMessages();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(b->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(a->StatusText().startsWith(QLatin1String("Done in "))) << a->StatusText().toStdString();
    // The Break must not touch the call that a holds: a ends with "Done in ..." and its latch was
    // released, not broken.
    EXPECT_FALSE(latch->WasBroken());
    QStringList created;
    for (const QString& s : Server->Statements())
        if (s.startsWith(QLatin1String("create or replace procedure"))) created << s.mid(28, 2);
    EXPECT_EQ(created, QStringList{QStringLiteral("pa")});
}

TEST_F(ProcWindowTest, ATriggerOpensWithItsTextWithAndWithoutWhen)
{
    Exec(QStringLiteral("create or replace trigger t_plain before insert on t for each row\nbegin\n  :new.name := 'x';\nend;"));
    Exec(QStringLiteral("create or replace trigger t_when before update on t for each row\n"
                        "when (new.id > 0)\nbegin\n  :new.name := 'y';\nend;"));
    // The opened text is put together from parts: a CREATE line in capitals, the trigger's
    // description, the condition as "when(...)" with its own CR LF, and the body. The exact
    // comparison covers the joints, where a missing break or blank would spoil the statement.
    const struct {
        const char* Name;
        const char* Text;
    } cases[] = {
        {"T_PLAIN", "CREATE OR REPLACE TRIGGER t_plain before insert on t for each row\nbegin\n  :new.name := 'x';\nend;\n"},
        {"T_WHEN", "CREATE OR REPLACE TRIGGER t_when before update on t for each row\nwhen(new.id > 0)\r\nbegin\n"
                   "  :new.name := 'y';\nend;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmProcWindow* w = Open(igTrigger, QString::fromLatin1(c.Name));
        EXPECT_EQ(w->SynMemo1->Text(), QString::fromLatin1(c.Text));
        EXPECT_FALSE(w->PageControl1->isTabVisible(1));
        // The text as opened compiles the same trigger again.
        Server->ClearLog();
        // A round trip: the rebuilt text has to compile as it stands, and the window must still
        // know the trigger by the same name afterwards.
        FrmMain->actExecute->trigger();
        NoMessages();
        EXPECT_TRUE(w->StatusText().startsWith(QLatin1String("Done in "))) << w->StatusText().toStdString();
        EXPECT_EQ(w->FObjectName, QString::fromLatin1(c.Name));
        w->close();
    }
}

TEST(ProcWindowTexts, TheMergeOpensForChangesByOthersOrWhenMyChangesAreToBeShown)
{
    const QString loaded = QStringLiteral("create or replace procedure p is\nbegin\n  null;\nend;\n/");
    // Two questions in order. Does the database differ from what was loaded? Then mnChangedInDB,
    // whatever ShowChanges says. If not, and ShowChanges is set, does the editor differ from the
    // database? Then mnShowChanges. The last two cases have the same edited text and differ in the
    // flag alone.
    const struct {
        const char* InDB;
        const char* Edited;
        bool ShowChanges;
        TFrmProcWindow::TMergeNeed Need;
    } cases[] = {
        // Another CREATE line, line breaks and the terminator do not count.
        {"CREATE PROCEDURE p IS\r\nbegin\r\n  null;\r\nend;", "x", false, TFrmProcWindow::mnNone},
        {"create or replace procedure p is\nbegin\n  null; -- by Ann\nend;", "x", false, TFrmProcWindow::mnChangedInDB},
        {"", "x", true, TFrmProcWindow::mnNone},
        {"create or replace procedure p is\nbegin\n  null;\nend;", "create procedure p is\nbegin\n  null;\nend;", true,
         TFrmProcWindow::mnNone},
        {"create or replace procedure p is\nbegin\n  null;\nend;", "create procedure p is\nbegin\n  x;\nend;", true,
         TFrmProcWindow::mnShowChanges},
        {"create or replace procedure p is\nbegin\n  null;\nend;", "create procedure p is\nbegin\n  x;\nend;", false,
         TFrmProcWindow::mnNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFrmProcWindow::MergeNeed(loaded, QString::fromLatin1(c.InDB), QString::fromLatin1(c.Edited), c.ShowChanges),
                  c.Need)
            << c.InDB << " / " << c.Edited;
    // The texts compare as _PrepareString makes them, wherever their line breaks fall.
    const char* texts[] = {"create p is\nab\ncd\n/", "x\na\nbcd", "x\r\nab\r\ncd", "x\nabc\nd  \n", "x\nab cd",
                           "x\n\n\nabcd\r\n/", "x\nabcd/", "one line", " \n x\nabcd", "x\r\rab\rcd\r", "x\nabc", "x\nabcde"};
    // Compares each text with each, itself included, 144 pairs in all. "x\na\nbcd" and "create p
    // is\nab\ncd\n/" both come down to "abcd" and need no merge, while "x\nabc" against either of
    // them counts as changed.
    for (const char* a : texts) {
        for (const char* b : texts) {
            const QString prepA = TFrmProcWindow::_PrepareString(QString::fromLatin1(a));
            const QString prepB = TFrmProcWindow::_PrepareString(QString::fromLatin1(b));
            // The expected result is worked out from the prepared strings. A database text with
            // nothing left after its first line gives mnNone, since there is nothing to merge
            // with.
            const auto need = prepB.isEmpty() ? TFrmProcWindow::mnNone
                              : prepA != prepB ? TFrmProcWindow::mnChangedInDB
                                               : TFrmProcWindow::mnNone;
            EXPECT_EQ(TFrmProcWindow::MergeNeed(QString::fromLatin1(a), QString::fromLatin1(b), QString(), false), need)
                << a << " / " << b;
        }
    }
}

namespace {

// The program window with a compare program of its own: it records its arguments and
// leaves as merged text the database's file with a mark.
class ProcWindowMergeTest : public ProcWindowTest {
protected:
    void SetUp() override
    {
        ProcWindowTest::SetUp();
        FOldPath = qgetenv("PATH");
        // With just the temporary directory on the path, a compare program installed on the
        // machine is not found, and the tests behave alike everywhere. TearDown puts the old value
        // back because the environment belongs to the whole process.
        qputenv("PATH", QFile::encodeName(Bin.path()));
        Prefs().Set(Pref::CBCheckForUpdatesBeforeCompiling, true);
        Exec(QStringLiteral("create or replace procedure pr is\nbegin\n  null;\nend;"));
        W = Open(igProcedure, QStringLiteral("PR"));
        // Three versions now exist: the one loaded at the open, "-- mine" in the editor and, after
        // the next statement, "-- theirs" in the database. That is the state in which a compile
        // would overwrite another's work.
        W->SynMemo1->SetText(QStringLiteral("create or replace procedure pr is\nbegin\n  null; -- mine\nend;"));
        // Another session changes the unit after it was opened.
        Exec(QStringLiteral("create or replace procedure pr is\nbegin\n  null; -- theirs\nend;"));
        Server->ClearLog();
    }
    void TearDown() override
    {
        // Undoes what SetUp and AddProgram changed outside the window, before the base fixture
        // takes the rest down.
        qputenv("PATH", FOldPath);
        Prefs().Set(Pref::CBCheckForUpdatesBeforeCompiling, false);
        Prefs().Set(Pref::EFileCompareProgram, QString());
        ProcWindowTest::TearDown();
    }
    void AddProgram()
    {
        const QString path = Bin.filePath(QStringLiteral("mymerge"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script appends its first three arguments to the file "seen", each followed by a "|"
        // line, and writes the second one plus a "-- merged" line to the fourth. The commands are
        // called by absolute path because PATH names nothing but the temporary directory.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$1\" \"$2\" \"$3\"; do /bin/cat \"$a\" >> %1; echo '|' >> %1; done\n"
                               "/bin/cat \"$2\" > \"$4\"\necho '-- merged' >> \"$4\"\n")
                    .arg(Bin.filePath(QStringLiteral("seen")))
                    .toUtf8());
        // Closed before the permissions are set and the program is run: this flushes the script to
        // disk, and a file still open for writing may not be executable.
        f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Prefs().Set(Pref::EFileCompareProgram, path);
    }
    QString Sent() const
    {
        // Gives the whole text of the first procedure sent, while Compiles keeps just first lines
        // and so would lose the comments that tell the versions apart. An empty result means
        // nothing was sent.
        for (const QString& s : Server->Statements())
            if (s.startsWith(QLatin1String("create or replace procedure"))) return s;
        return QString();
    }

    // Holds the script and the file it writes, and removes them when the fixture is destroyed.
    QTemporaryDir Bin;
    QByteArray FOldPath;
    TFrmProcWindow* W = nullptr;
};

} // namespace

TEST_F(ProcWindowMergeTest, WithoutACompareProgramTheUserIsAskedBeforeTheChangeIsOverwritten)
{
    // No comes first on purpose: it leaves the database as it is, so the same question is asked
    // again for Yes. The log is not cleared between the two, which works because the refused
    // compile sends nothing.
    for (const int answer : {vcl::mrNo, vcl::mrYes}) {
        SCOPED_TRACE(answer);
        Ui.Answer(answer);
        FrmMain->actExecute->trigger();
        ASSERT_EQ(Ui.Messages.size(), 1);
        EXPECT_EQ(Ui.Messages.first().Kind, QStringLiteral("question"));
        EXPECT_TRUE(Ui.Messages.first().Text.startsWith(QLatin1String("The procedure PR was changed in the database")))
            << Ui.Messages.first().Text.toStdString();
        Ui.Messages.clear();
        EXPECT_EQ(Sent().contains(QLatin1String("-- mine")), answer == vcl::mrYes);
        EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    }
    // Compiled: the window's text is what the database holds, nothing more is asked.
    Server->ClearLog();
    // A successful compile makes the compiled text the new base for comparison. Without that the
    // window would take its own change for somebody else's and ask again.
    FrmMain->actExecute->trigger();
    NoMessages();
    EXPECT_FALSE(Sent().isEmpty());
}

TEST_F(ProcWindowMergeTest, TheMergedTextReplacesTheEditorAndIsCompiled)
{
    AddProgram();
    FrmMain->actExecute->trigger();
    NoMessages();
    // Base (as loaded), theirs (the database) and mine (the editor), in that order.
    QFile seen(Bin.filePath(QStringLiteral("seen")));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    const QStringList files = QString::fromUtf8(seen.readAll()).split(QStringLiteral("|\n"));
    // Each of the three files is followed by a separator, so the split gives four pieces, the last
    // one being what follows the final separator. Checking the size first keeps the index accesses
    // below in range.
    ASSERT_EQ(files.size(), 4);
    EXPECT_TRUE(files[0].contains(QLatin1String("null;\n")) && !files[0].contains(QLatin1String("--"))) << files[0].toStdString();
    EXPECT_TRUE(files[1].contains(QLatin1String("-- theirs"))) << files[1].toStdString();
    EXPECT_TRUE(files[2].contains(QLatin1String("-- mine"))) << files[2].toStdString();
    // The script builds its result from the database's version and the mark, so finding both in
    // the editor proves that the output file was read back. The check on Sent then shows that this
    // text was compiled and not the one from before the merge.
    EXPECT_TRUE(W->SynMemo1->Text().contains(QLatin1String("-- theirs"))) << W->SynMemo1->Text().toStdString();
    EXPECT_TRUE(W->SynMemo1->Text().contains(QLatin1String("-- merged")));
    EXPECT_TRUE(Sent().contains(QLatin1String("-- merged"))) << Sent().toStdString();
    EXPECT_TRUE(W->StatusText().startsWith(QLatin1String("Done in "))) << W->StatusText().toStdString();
}

TEST_F(ProcWindowTest, ThePreferencesChooseTheSessionAndAddDebugInformation)
{
    Exec(QStringLiteral("create or replace procedure pr is begin null; end;"));
    const struct {
        bool Background;
        bool Debug;
        const char* Recompile;
    } cases[] = {
        {true, false, nullptr},
        {false, false, nullptr},
        {true, true, "ALTER PROCEDURE PR COMPILE DEBUG"},
    };
    for (const auto& c : cases) {
        // Makes one number of the two flags for the trace: 2, 0 and 3 for the three cases.
        SCOPED_TRACE(c.Background * 2 + c.Debug);
        Prefs().Set(Pref::CBProcWindowCompileInBackground, c.Background);
        Prefs().Set(Pref::CBAddDebugInfoWhenCompiling, c.Debug);
        TFrmProcWindow* w = Open(igProcedure, QStringLiteral("PR"));
        // An edit that does not change the code. It is appended to the text as opened, so the unit
        // stays valid.
        w->SynMemo1->SetText(w->SynMemo1->Text() + QStringLiteral("\n-- again"));
        Server->ClearLog();
        FrmMain->actExecute->trigger();
        NoMessages();
        // The error list is read on the main session.
        int compiled = 0, listed = 0;
        for (const auto& e : Server->Log()) {
            if (e.Kind != QLatin1String("execute")) continue;
            if (e.Text.startsWith(QLatin1String("create"), Qt::CaseInsensitive)) compiled = e.SessionId;
            if (e.Text.contains(QLatin1String("_errors"))) listed = e.SessionId;
        }
        EXPECT_NE(compiled, 0);
        // In the background the compile has a session other than the one reading the errors;
        // otherwise both use the same one.
        EXPECT_EQ(compiled != listed, c.Background);
        EXPECT_EQ(Compiles().size(), c.Recompile ? 2 : 1) << Compiles().join(QLatin1Char('|')).toStdString();
        // The debug information is added by a second statement after the CREATE, so the order in
        // the list matters. The braces keep the EXPECT macro, which expands to an if and else,
        // from mixing with the if before it.
        if (c.Recompile) { EXPECT_EQ(Compiles().value(1), QString::fromLatin1(c.Recompile)); }
        EXPECT_TRUE(w->StatusText().startsWith(QLatin1String("Done in "))) << w->StatusText().toStdString();
        // Drops the edit mark, or the close would ask whether to save and find no answer queued.
        w->SetNeedSave(false);
        w->close();
    }
    Prefs().Set(Pref::CBProcWindowCompileInBackground, true);
    Prefs().Set(Pref::CBAddDebugInfoWhenCompiling, false);
}

namespace {

const QString kNavSpec = QStringLiteral("create or replace package nav is\n  c_max constant number := 10;\n"
                                        "  function get_a(p number) return number;\n  procedure put_b;\nend nav;\n");
// The tests rely on these line numbers, counted from 0: g_count is on 1, get_a on 3, put_b on 8
// and the "begin" of put_b on 10. A line added here shifts the carets they expect.
const QString kNavBody = QStringLiteral("create or replace package body nav is\n  g_count number;\n"
                                        "  cursor c_all is select * from t;\n"
                                        "  function get_a(p number) return number is\n    l_x number;\n  begin\n"
                                        "    return p;\n  end;\n"
                                        "  procedure put_b is\n    l_y varchar2(10);\n  begin\n    null;\n  end;\nend nav;\n");

// The tree, one node a line: its depth in blanks, its caption and its image.
QString Dump(QTreeWidget* tree)
{
    QStringList out;
    // A std::function and not auto, because the lambda calls itself by name.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int depth) {
        // Leaves out a hidden node together with its children, so the dump shows what the filter
        // lets through.
        if (n->isHidden()) return;
        out << QString(depth, QLatin1Char(' ')) + n->text(0) + QLatin1Char(':') + n->data(0, Qt::UserRole + 5).toString();
        for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out.join(QLatin1Char('|'));
}

QTreeWidgetItem* Node(QTreeWidget* tree, const QString& caption)
{
    // Searches at all depths and gives the first match, or null if there is none. Captions such as
    // "Declaration" occur several times, so it suits names that are unique in the tree.
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

} // namespace

TEST_F(ProcWindowTest, TheCodeNavigatorListsTheDeclarationsAndFollowsTheCaret)
{
    Exec(kNavSpec);
    Exec(kNavBody);
    // The navigator's settings are kept in this file between windows. Removing it first makes the
    // order of the nodes independent of an earlier run.
    QFile::remove(TFrmProcWindow::GetIniFileProcWindCodNav());
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("NAV"));
    EXPECT_FALSE(w->PanelCodeNavigator->isHidden());
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    // The navigator is built from the syntax results, so the analysis has to be complete before
    // the refresh reads them; a half-analysed text would give a shorter tree.
    w->SynMemo2->SyntResults()->AnalyzeToCompletion();
    w->RefreshCodeNavigator(w->TabSheet2, true);
    const int proc = UObjectTypes::GetObjectDefImageIndex(igProcedure, osigNormal);
    const int func = UObjectTypes::GetObjectDefImageIndex(igFunction, osigNormal);
    // The unit level's folder first; each subprogram its own folder; no parameters.
    EXPECT_EQ(Dump(w->TVCodeNavigator2),
              QStringLiteral("Declaration:0| g_count:16| c_all:-1|get_a:%1| Declaration:0|  l_x:16|put_b:%2| Declaration:0|  l_y:16")
                  .arg(func)
                  .arg(proc));
    // The caret inside put_b selects it (its folder is collapsed, so not l_y).
    w->SynMemo2->SetCaretPos({6, 10});
    // Scintilla tells of the caret's move when it updates the view.
    testsupport::WaitUntil([w] { return w->pOldLine2 == 10; });
    ASSERT_NE(w->TVCodeNavigator2->currentItem(), nullptr);
    EXPECT_EQ(w->TVCodeNavigator2->currentItem()->text(0), QStringLiteral("put_b"));
    // A click on a node puts the caret on its declaration.
    w->CodeNavigatorClick(Node(w->TVCodeNavigator2, QStringLiteral("g_count")), Qt::LeftButton);
    EXPECT_EQ(w->SynMemo2->CaretPos().Y, 1);
    // Hovering over a declaration highlights its text; over a folder, nothing.
    const QString light = QStringLiteral("StyleCodeNavigatorLight");
    // The signal is sent by hand in place of a mouse move. The highlighted range covers the whole
    // declaration without its semicolon, not just the name.
    emit w->TVCodeNavigator2->itemEntered(Node(w->TVCodeNavigator2, QStringLiteral("l_y")), 0);
    ASSERT_EQ(w->SynMemo2->UserRanges(light).size(), 1);
    EXPECT_EQ(w->SynMemo2->Text().mid(w->SynMemo2->UserRanges(light)[0].Start, w->SynMemo2->UserRanges(light)[0].Length),
              QStringLiteral("l_y varchar2(10)"));
    emit w->TVCodeNavigator2->itemEntered(w->TVCodeNavigator2->topLevelItem(0), 0);
    EXPECT_TRUE(w->SynMemo2->UserRanges(light).isEmpty());
    // The filter keeps the matches and their ancestors, expanded; emptied, all nodes collapsed.
    w->ECodeNavigatorSearch2->setText(QStringLiteral("L_"));
    EXPECT_EQ(Dump(w->TVCodeNavigator2), QStringLiteral("get_a:%1| Declaration:0|  l_x:16|put_b:%2| Declaration:0|  l_y:16")
                                             .arg(func)
                                             .arg(proc));
    EXPECT_TRUE(Node(w->TVCodeNavigator2, QStringLiteral("get_a"))->isExpanded());
    w->ECodeNavigatorSearch2->clear();
    // Eight separators mean nine nodes, the full tree of the first dump.
    EXPECT_EQ(Dump(w->TVCodeNavigator2).count(QLatin1Char('|')), 8);
    // Quotes are not typed.
    QTest::keyClicks(w->ECodeNavigatorSearch2, QStringLiteral("g'e\"t"));
    EXPECT_EQ(w->ECodeNavigatorSearch2->text(), QStringLiteral("get"));
    EXPECT_EQ(Dump(w->TVCodeNavigator2), QStringLiteral("get_a:%1").arg(func));
    w->ECodeNavigatorSearch2->clear();
    EXPECT_FALSE(Node(w->TVCodeNavigator2, QStringLiteral("get_a"))->isExpanded());
    // The specification's function leads to its definition in the body.
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    w->SynMemo1->SyntResults()->AnalyzeToCompletion();
    w->RefreshCodeNavigator(w->TabSheet1, true);
    EXPECT_EQ(Dump(w->TVCodeNavigator), QStringLiteral("Declaration:0| c_max:14|get_a:%1|put_b:%2").arg(func).arg(proc));
    w->TVCodeNavigator->setCurrentItem(Node(w->TVCodeNavigator, QStringLiteral("put_b")));
    EXPECT_TRUE(w->CodeNavigatorDblClick());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    EXPECT_EQ(w->SynMemo2->CaretPos().Y, 8);
    NoMessages();
}

TEST_F(ProcWindowTest, TheCodeNavigatorSortIsKeptForTheNextWindow)
{
    Exec(kNavSpec);
    Exec(kNavBody);
    QFile::remove(TFrmProcWindow::GetIniFileProcWindCodNav());
    TFrmProcWindow* w = Open(igPackage, QStringLiteral("NAV"));
    w->SynMemo1->SyntResults()->AnalyzeToCompletion();
    w->RefreshCodeNavigator(w->TabSheet1, true);
    w->SetCodeNavigatorSort(cnsDesc);
    // Takes the caption of the first node. In descending order put_b comes before get_a, and also
    // before the folder that led the unsorted tree.
    EXPECT_EQ(Dump(w->TVCodeNavigator).section(QLatin1Char('|'), 0, 0).section(QLatin1Char(':'), 0, 0), QStringLiteral("put_b"));
    // Each tab's tree has its own sort menu, but the order is one for the window, so both menus
    // must show the same choice.
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("miCNSortDesc"))->isChecked());
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("miCNSort2Desc"))->isChecked());
    w->close();
    TFrmProcWindow* again = Open(igPackage, QStringLiteral("NAV"));
    EXPECT_EQ(again->FCodeNavigatorSort, cnsDesc);
    // A procedure has no navigator.
    Exec(QStringLiteral("create or replace procedure pr is begin null; end;"));
    EXPECT_TRUE(Open(igProcedure, QStringLiteral("PR"))->PanelCodeNavigator->isHidden());
    // Removes the saved descending order, which a window opened by a later test would otherwise
    // pick up.
    QFile::remove(TFrmProcWindow::GetIniFileProcWindCodNav());
}

TEST(ProcWindowTexts, EachCompareProgramGetsTheThreeWayMergeInItsForm)
{
    // The program's file name decides the form. Meld wants the labels before the files and the
    // base in the middle; KDiff3 takes the base first and numbered labels after the output. An
    // unknown program gets base, theirs, mine and output as plain arguments, the order that the
    // script of ProcWindowMergeTest relies on.
    const struct {
        const char* Program;
        QStringList Args;
    } cases[] = {
        {"/usr/bin/meld", {"--label", "T", "--label", "B", "--label", "M", "--output", "/o", "/t", "/b", "/m"}},
        {"/usr/bin/kdiff3", {"/b", "/t", "/m", "-o", "/o", "--L1", "B", "--L2", "T", "--L3", "M"}},
        {"/opt/mymerge", {"/b", "/t", "/m", "/o"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UObjectsOperations::MergeArguments(QString::fromLatin1(c.Program), QStringLiteral("/b"), QStringLiteral("B"),
                                                     QStringLiteral("/t"), QStringLiteral("T"), QStringLiteral("/m"),
                                                     QStringLiteral("M"), QStringLiteral("/o")),
                  c.Args)
            << c.Program;
}

// F8 compiles the active program window after Go to Line as before it: the dialog's end leaves
// the keys with the window, and each press compiles the text the editor shows.
TEST_F(ProcWindowTest, F8AfterGoToLineCompilesTheTextShown)
{
    // Without the semicolon after "null" the procedure compiles with errors. The two texts differ
    // in this one character.
    const QString bad = QStringLiteral("create or replace procedure pr is\nbegin\n  null\nend;");
    const QString good = QStringLiteral("create or replace procedure pr is\nbegin\n  null;\nend;");
    TFrmProcWindow* w = Open(igUnknown, QString());
    FrmMain->activateWindow();
    // Key presses go to the widget with the focus, and Qt reports one only while a window of the
    // program is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    w->SynMemo1->setFocus();
    const auto goToLine = [&](const char* line) {
        // The handler is registered before the key press, because the modal dialog holds the test
        // inside keyClick until something closes it.
        Ui.OnDialog([line](QDialog* d) {
            d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"))->setCurrentText(QString::fromLatin1(line));
            d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
        });
        // Sent to whatever has the focus and not to the editor directly, so the step fails if the
        // previous compile or dialog left the focus elsewhere.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(w->SynMemo1->CaretPos().Y, QByteArray(line).toInt() - 1);
        EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")), QStringList{QString()});
        EXPECT_EQ(Ui.Last().Caption, QStringLiteral("Go to Line"));
        // The dialog itself is recorded as a message and has been checked, so it is cleared before
        // NoMessages looks at the list.
        Ui.Messages.clear();
    };
    const struct {
        const QString& Text;
        // Good and bad texts alternate, so a compile of the previous text would show at once in
        // the error grid and the status.
        const char* Line;
        bool Errors;
    } steps[] = {{bad, "3", true}, {good, "2", false}, {bad, "4", true}, {good, "1", false}};
    Server->ClearLog();
    int compiles = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Line);
        w->SynMemo1->SetText(s.Text);
        goToLine(s.Line);
        ASSERT_EQ(QApplication::focusWidget(), w->SynMemo1);
        QTest::keyClick(w->SynMemo1, Qt::Key_F8);
        NoMessages();
        // The log is cleared once before the loop and grows from then on, so the expected number
        // rises by one with each press: F8 must compile exactly once.
        EXPECT_EQ(Compiles().size(), ++compiles) << Compiles().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w->HaveErrors(), s.Errors);
        EXPECT_EQ(w->MT_Err1->IsEmpty(), !s.Errors);
        EXPECT_EQ(w->StatusText().startsWith(QLatin1String("Done")), !s.Errors) << w->StatusText().toStdString();
    }
    // Nothing queued may be left over, which shows that each registered dialog handler was used.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}
