// The object editor base and the routing that opens objects in editors and program windows,
// against a named stand-in: a test editor of views round-trips its DDL through the server.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/TestViewEditor.h"
#include "editors/UObjectEditors.h"
#include "plsql/UFrmProcWindow.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "support/SQLWindowFixture.h"

using namespace UObjectsOperations;
using testsupport::TTestViewEditor;

namespace {

// Each test starts with a view V over t, igView and igTable both opened by TTestViewEditor, and
// Refreshed and Recent noting what the routes were told. The routes and the editor registrations
// are shared beyond one test, so what SetUp changes there TearDown has to put back.
class ObjectEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: Exec and Server, used below, need the session it brings.
        TSQLWindowFixture::SetUp();
        // A copy, taken before the two routes below are replaced. Their lambdas hold this
        // fixture's address and must not stay installed after it is gone.
        Saved = Routes();
        // Tables get the view editor as well, so a part of a table can be opened and its hint read
        // without a real table editor.
        for (TObjectTypeIg kind : {igView, igTable})
            UObjectEditors::RegisterEditorClass(kind, [](QWidget* owner, const QString& caption) {
                return new TTestViewEditor(owner, caption);
            });
        Routes().RefreshObjectType = [this](TObjectTypeIg kind) { Refreshed << kind; };
        Routes().AddIntoRecentObjects = [this](TObjectTypeIg kind, const QString& owner, const QString& name) {
            Recent << QStringLiteral("%1;%2;%3").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name);
        };
        Exec(QStringLiteral("create view v as select id, name from t"));
        // Otherwise the create statement above would show up in every later Ddl() reading.
        Server->ClearLog();
    }
    void TearDown() override
    {
        for (TObjectTypeIg kind : {igView, igTable}) UObjectEditors::UnregisterEditorClass(kind);
        Routes() = Saved;
        // CaptionsFollowTheKindAndTheNamingRule turns this on; resetting it here holds even when
        // that test stops early, and keeps owner prefixes out of the next test's captions.
        Prefs().Set(Pref::CBAlwaysAddOwner, false);
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Opens the view (or a new one) and waits for its load.
    TTestViewEditor* Open(const QString& name, bool isNew = false)
    {
        // A new object goes in without an owner; an existing one is looked for under SCOTT. The
        // cast gives null when the kind opened some other class, which the check below reports.
        auto* e = dynamic_cast<TTestViewEditor*>(
            UObjectEditors::OpenObjectEditor(igView, isNew ? QString() : QStringLiteral("SCOTT"), name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        // The load finishes after OpenObjectEditor returns, so a form read earlier could still be
        // empty.
        if (e) { EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; })); }
        return e;
    }
    // Counts windows of any sort, so tests compare it with a count taken beforehand rather than
    // with a fixed number.
    int Windows() const { return FrmMain->MdiArea()->subWindowList().size(); }
    // The statements the server ran that change the schema.
    QStringList Ddl() const
    {
        QStringList out;
        for (const QString& s : Server->Statements()) {
            // Leading comment lines are stripped for the test of the first word alone; the list
            // keeps them. "-- again", newline, "create table a1" is thus found to be a create and
            // listed as "-- again create table a1". A comment with no newline after it becomes
            // empty and ends the loop.
            QString head = s;
            while (head.startsWith(QLatin1String("--"))) head = head.section(u'\n', 1);
            // Drops, queries and blocks are left out. The simplified() call folds line breaks and
            // runs of spaces, so expected texts fit on one line.
            if (head.startsWith(QLatin1String("create"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("alter"), Qt::CaseInsensitive))
                out << s.simplified();
        }
        return out;
    }
    // Empty when no error window was shown, which is how tests check for success.
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    // Whether a closed window has gone (its deferred deletion done).
    static bool Gone(const QPointer<TTestViewEditor>& w)
    {
        // The pointer is captured by value and turns null when the window is destroyed. Qt holds
        // deleteLater back until control returns to the right event loop, so each poll sends those
        // events by hand.
        return testsupport::WaitUntil([w] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !w;
        });
    }
    // Lines count from 0, and a marker of any kind is enough.
    static bool Marked(TTestViewEditor* e, int line) { return e->SMSQLWin->markersAtLine(line) != 0; }

    UObjectsOperations::TRoutes Saved;
    QList<TObjectTypeIg> Refreshed;
    QStringList Recent;
};

} // namespace

// The verb follows the flags (Create for new, View for read only, otherwise Edit), then come the
// kind's text and the name. An owner is prefixed when it is not the session's own: HR.EMPLOYEES,
// but plain EMP for SCOTT.
TEST_F(ObjectEditorTest, CaptionsFollowTheKindAndTheNamingRule)
{
    // Three rows need care. The mixed case name Emp comes out quoted, with the link after the
    // closing quote. A view's caption stops after the kind although V is passed. A package member
    // has no kind text, which leaves two spaces in "Edit  PK".
    const struct {
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
        const char* Link;
        bool New, ReadOnly, Program;
        const char* Caption;
    } cases[] = {
        {igTable, "SCOTT", "EMP", "", false, false, false, "Edit table EMP"},
        {igTable, "HR", "EMPLOYEES", "", false, false, false, "Edit table HR.EMPLOYEES"},
        {igTable, "SCOTT", "Emp", "@LNK", false, true, false, "View table \"Emp\"@LNK"},
        {igRole, "", "DBA", "", false, true, false, "View role DBA"},
        {igView, "SCOTT", "V", "", false, false, false, "Edit view "},
        {igSequence, "", "", "", true, false, false, "Create sequence "},
        {igPackageProcFunc, "SCOTT", "PK", "", false, false, true, "Edit  PK"},
        {igProcedure, "HR", "P", "", false, false, true, "Edit procedure HR.P"},
    };
    for (const auto& c : cases) {
        const QString owner = QLatin1String(c.Owner), name = QLatin1String(c.Name), link = QLatin1String(c.Link);
        // Program windows and object editors build their captions with separate functions, so each
        // row says which one it tests.
        const QString caption = c.Program ? ScriptEditorCaption(c.Kind, owner, name, link, c.New, c.ReadOnly)
                                          : ObjectEditorCaption(c.Kind, owner, name, link, c.New, c.ReadOnly);
        EXPECT_EQ(caption, QLatin1String(c.Caption)) << c.Caption;
    }
    // With the preference on, the session's own schema is written out too: the first row's EMP
    // becomes SCOTT.EMP.
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    EXPECT_EQ(ObjectEditorCaption(igTable, QStringLiteral("SCOTT"), QStringLiteral("EMP"), {}, false, false),
              QStringLiteral("Edit table SCOTT.EMP"));
}

TEST_F(ObjectEditorTest, KindsOpenAsTheirEditorTypeSays)
{
    // The editor type belongs to the kind and does not tell whether such an editor exists:
    // igProfile is an object editor here, yet OpensInWindow refuses it below.
    const struct { TObjectTypeIg Kind; TObjectEditorTypeIg Type; } cases[] = {
        {igTable, oetObjectEditor}, {igColumn, oetObjectEditor}, {igProfile, oetObjectEditor},
        {igPackageProcFunc, oetScriptEditor}, {igType_Body, oetScriptEditor}, {igType_Header, oetUnknown},
        {igTables, oetUnknown}, {igColumnComment, oetUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(GetObjectEditorType(c.Kind), c.Type) << c.Kind;
    // Open follows what this build has: a registered class, a routed program window.
    EXPECT_TRUE(OpensInWindow(igView));
    // The fixture registers no class for an index; it opens through its table's editor, as
    // SubObjectsOpenTheirTableWithAHint shows.
    EXPECT_TRUE(OpensInWindow(igIndex));
    EXPECT_FALSE(OpensInWindow(igProfile));   // no profile editor yet
    EXPECT_TRUE(OpensInWindow(igPackage));
    EXPECT_TRUE(QueriesInWindow(igView));
    EXPECT_FALSE(QueriesInWindow(igSequence));
}

TEST_F(ObjectEditorTest, SubObjectsOpenTheirTableWithAHint)
{
    // Func carries the table in three shapes: OWNER.TABLE for a column, index or table comment,
    // OWNER.TABLE.COLUMN for a column comment, and a bare table for a constraint, whose owner
    // comes separately. From SCOTT.DEPT.LOC come the table SCOTT;DEPT and the hint COLUMN_LOC; the
    // name X plays no part.
    const struct {
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
        const char* Func;
        const char* Table;
        const char* Hint;
    } cases[] = {
        {igColumn, "", "SAL", "SCOTT.EMP", "SCOTT;EMP", "COLUMN_SAL"},
        {igColumnComment, "", "X", "SCOTT.DEPT.LOC", "SCOTT;DEPT", "COLUMN_LOC"},
        {igConstraint, "SCOTT", "PK_EMPLOYEES", "P_EMPLOYEES", "SCOTT;EMPLOYEES", "CONSTRAINT_PK_EMPLOYEES"},
        {igIndex, "", "I_EMP", "HR.EMP", "HR;EMP", "INDEX_I_EMP"},
        {igTableComment, "", "EMP", "SCOTT.EMP", "SCOTT;EMP", "TABLE_EMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hint);
        // The recent list is compared whole at the end of the round, so the previous round's entry
        // has to go.
        Recent.clear();
        EXPECT_TRUE(GlobOpenObjectEditor(c.Kind, QLatin1String(c.Owner), QLatin1String(c.Name), QLatin1String(c.Func), {}, false));
        const QString table = QLatin1String(c.Table);
        // The window is looked up as igTable, whatever kind was asked for, because a part has no
        // window of its own.
        auto* e = qobject_cast<TFrmTemplateObjectEditor*>(
            FindSameObjectWindow(table.section(u';', 0, 0), table.section(u';', 1), {}, igTable));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ft, igTable);
        EXPECT_EQ(e->ObjectOwner + u';' + e->ObjectName, QLatin1String(c.Table));
        // SCOTT.EMP is opened by two rows and its window is used again, so the newest hint is the
        // one that belongs to this row. With an empty list value() gives an empty string, and the
        // comparison fails instead of reading out of range.
        EXPECT_EQ(dynamic_cast<TTestViewEditor*>(e)->Hints.value(dynamic_cast<TTestViewEditor*>(e)->Hints.size() - 1), QLatin1String(c.Hint));
        // The recent list gets the table, not the part.
        EXPECT_EQ(Recent, QStringList{QStringLiteral("TABLE;") + QLatin1String(c.Table)});
    }
}

TEST_F(ObjectEditorTest, WhatCannotOpenSaysSoAndOpensNothing)
{
    const int before = Windows();
    // A type header has no editor type, so the call just returns false, without an exception.
    EXPECT_FALSE(GlobOpenObjectEditor(igType_Header, QStringLiteral("SCOTT"), QStringLiteral("T"), {}, {}, false));
    // A profile has an editor type but no registered class, and that case is an exception naming
    // the kind.
    try {
        GlobOpenObjectEditor(igProfile, {}, QStringLiteral("DEFAULT"), {}, {}, false);
        ADD_FAILURE() << "a profile opened";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("At now moment we don't have editor for profile"));
    }
    EXPECT_EQ(Windows(), before);
    EXPECT_TRUE(Recent.isEmpty());
    // Disconnecting comes last, since nothing can be opened afterwards. A view is tried because
    // its class is registered, which leaves the lost connection as the reason for the refusal.
    DM->OraSessionMain->Disconnect();
    EXPECT_FALSE(GlobOpenObjectEditor(igView, QStringLiteral("SCOTT"), QStringLiteral("V"), {}, {}, false));
    EXPECT_EQ(ErrorText(), QStringLiteral("You haven't connected to database"));
    EXPECT_EQ(Windows(), before);
}

// A window is matched by owner, name, link and kind. Opening a match again must give back the same
// pointer and bring it to the front, not load a second copy.
TEST_F(ObjectEditorTest, TheSameObjectReactivatesItsWindow)
{
    TTestViewEditor* v = Open(QStringLiteral("V"));
    TTestViewEditor* mixed = Open(QStringLiteral("Mixed"));
    const int before = Windows();
    // Plain and quoted names, again: the same windows come to the front.
    EXPECT_EQ(Open(QStringLiteral("V")), v);
    EXPECT_EQ(FrmMain->MdiArea()->activeSubWindow()->widget(), v);
    EXPECT_EQ(Open(QStringLiteral("Mixed")), mixed);
    // Bare Mixed and quoted "Mixed" are one object: the editor keeps the quoted form as its
    // ObjectName, and both spellings lead to it.
    EXPECT_EQ(Open(QStringLiteral("\"Mixed\"")), mixed);
    EXPECT_EQ(mixed->ObjectName, QStringLiteral("\"Mixed\""));
    EXPECT_EQ(Windows(), before);
    // Another link is another object.
    auto* other = UObjectEditors::OpenObjectEditor(igView, QStringLiteral("SCOTT"), QStringLiteral("V"), QStringLiteral("@L"), false,
                                                   false, QString());
    EXPECT_NE(other, v);
    EXPECT_EQ(Windows(), before + 1);
    // Only the identity matters here, but the load is waited for so that it does not run on into
    // TearDown.
    EXPECT_TRUE(testsupport::WaitUntil([other] { return other->bLoadDataComplete; }));
    Ui.Messages.clear();
}

TEST_F(ObjectEditorTest, AProgramUnitOpensOnceOnItsMember)
{
    Exec(QStringLiteral("create or replace package pk is\n  c_max constant number := 10;\n  procedure p;\n  function f return number;\nend pk;"));
    Exec(QStringLiteral("create or replace package body pk is\n  procedure p is begin null; end;\n"
                        "  function f return number is begin return c_max; end;\nend pk;"));
    Exec(QStringLiteral("create or replace procedure solo is\nbegin\n  null;\nend;"));
    const struct { TObjectTypeIg Kind; const char* Name; const char* Func; int Line; int Tab; int CaretLine; } cases[] = {
        {igPackageProcFunc, "PK", "P", -1, 1, 1},
        {igPackageProcFunc, "PK", "F", -1, 1, 2},
        {igPackageProcFunc, "PK", "C_MAX", -1, 0, 1},
        {igProcedure, "SOLO", "", 2, 0, 1},
    };
    TFrmProcWindow* first = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Func);
        TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(c.Kind, QStringLiteral("SCOTT"), QLatin1String(c.Name), QLatin1String(c.Func),
                                                             {}, false, false, c.Line, false);
        ASSERT_NE(w, nullptr);
        if (c.Kind == igPackageProcFunc) {
            if (!first) first = w;
            // The package's one window, whichever member.
            EXPECT_EQ(w, first);
            // The window was asked for a member but holds the whole package, which is why the next
            // member can find it again.
            EXPECT_EQ(w->FObjectType, igPackage);
        }
        EXPECT_EQ(w->PageControl1->currentIndex(), c.Tab);
        EXPECT_EQ(w->GetActiveSynMemo()->CaretPos().Y, c.CaretLine);
    }
    // The body asked for whole comes to the same window, on its body page.
    first->PageControl1->setCurrentIndex(0);
    TFrmProcWindow* body = UFrmProcWindow::OpenScriptEditor(igPackage_Body, QStringLiteral("SCOTT"), QStringLiteral("PK"), {}, {},
                                                            false, false, -1, true);
    EXPECT_EQ(body, first);
    EXPECT_EQ(body->PageControl1->currentIndex(), 1);
    // A member's caption has no kind text.
    EXPECT_EQ(ScriptEditorCaption(igPackageProcFunc, QStringLiteral("SCOTT"), QStringLiteral("PK"), {}, false, false),
              QStringLiteral("Edit  PK"));
    EXPECT_TRUE(first->windowTitle().endsWith(TFrmMDIChild::PanelCaptionText(QStringLiteral("Edit  PK"))))
        << first->windowTitle().toStdString();
}

TEST_F(ObjectEditorTest, ANewViewIsCreatedReadBackAndTheBrowserRefreshed)
{
    // A new object has neither owner nor name; the name is typed into the form below.
    TTestViewEditor* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->windowTitle().endsWith(TFrmMDIChild::PanelCaptionText(QStringLiteral("Create view "))))
        << e->windowTitle().toStdString();
    e->EName->setText(QStringLiteral("V2"));
    e->MText->setPlainText(QStringLiteral("select id from t"));
    // Drops the calls made while opening, so the list compared below is Apply's alone.
    e->Calls.clear();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_EQ(Ddl(), QStringList{QStringLiteral("create view V2 as select id from t")});
    // The editor stops being new as soon as the create succeeds, so that the next Apply alters the
    // view.
    EXPECT_FALSE(e->bNewObject);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // The reload reads back what the form showed.
    EXPECT_EQ(e->MText->toPlainText(), QStringLiteral("select id from t"));
    EXPECT_EQ(e->ObjectNameLD, QStringLiteral("V2"));
    EXPECT_EQ(Refreshed, QList<TObjectTypeIg>{igView});
    // The order is the contract for derived editors: the check comes before anything changes, the
    // form is disabled while the script is generated, the generated text is handed over after
    // that, and the reload follows a successful run.
    EXPECT_EQ(e->Calls, (QStringList{"CheckBeforeGenerateSQL", "DisableFormControls", "GenerateSQL", "EnableFormControls",
                                     "AfterSetGeneratedSQL", "LoadData"}));
    EXPECT_TRUE(ErrorText().isEmpty());
    // Opened again, it is the same editor.
    EXPECT_EQ(Open(QStringLiteral("V2")), e);
}

TEST_F(ObjectEditorTest, AnAlterRunsWithoutRefreshingTheBrowser)
{
    TTestViewEditor* e = Open(QStringLiteral("V"));
    EXPECT_EQ(e->MText->toPlainText(), QStringLiteral("select id, name from t"));
    Server->ClearLog();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    // The script ends in a semicolon, but the statement reaches the server without it.
    EXPECT_EQ(Ddl(), QStringList{QStringLiteral("alter view V compile")});
    // An alter leaves the set of views as it was, so the browser's folders need no reload.
    EXPECT_TRUE(Refreshed.isEmpty());
    EXPECT_TRUE(ErrorText().isEmpty());
}

TEST_F(ObjectEditorTest, AFormTheServerCannotRunStaysAFailure)
{
    // A new view's script that the server refuses, and an ALTER it cannot run.
    TTestViewEditor* fresh = Open(QString(), true);
    fresh->EName->setText(QStringLiteral("V3"));
    // The table t has no column nope, so the server refuses the create.
    fresh->MText->setPlainText(QStringLiteral("select nope from t"));
    QTest::mouseClick(fresh->bApply, Qt::LeftButton);
    // Still new: a refused create must not turn the form into an editor of a view that does not
    // exist.
    EXPECT_TRUE(fresh->bNewObject);
    EXPECT_TRUE(fresh->ErrorInScript);
    EXPECT_TRUE(fresh->Calls.contains(QStringLiteral("ErrorApplyScenario")));
    // The first failure's text has to go, because the checks below look at how ErrorText begins
    // and ends.
    Ui.Messages.clear();

    TTestViewEditor* e = Open(QStringLiteral("V"));
    // Takes the place of "compile" in the alter that the test editor generates.
    e->AlterClause = QStringLiteral("read only");
    e->Calls.clear();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().startsWith(QLatin1String("ORA-03001: ")));
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ALTER VIEW ... READ ONLY")));
    // The message comes first, then a blank line and the statement that failed, with CR LF line
    // ends.
    EXPECT_TRUE(ErrorText().endsWith(QLatin1String("\r\n\r\nalter view V read only")));
    EXPECT_EQ(e->ErrorInScriptStartLine, 0);
    EXPECT_TRUE(Marked(e, 0));
    // A reload here would overwrite what the user typed, so a failed Apply must not start one.
    EXPECT_FALSE(e->Calls.contains(QStringLiteral("LoadData")));
    EXPECT_TRUE(e->Calls.contains(QStringLiteral("ErrorApplyScenario")));
    EXPECT_TRUE(Refreshed.isEmpty());
}

TEST_F(ObjectEditorTest, SqlModeRunsTheTextAsEditedAndStopsAtTheFailingStatement)
{
    TTestViewEditor* e = Open(QStringLiteral("V"));
    // Entering SQL mode generates the script from the form and shows the text in place of the
    // form.
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_TRUE(e->bSQLCodeMode);
    EXPECT_EQ(e->bSQLMode->text(), QStringLiteral("***SQL***"));
    EXPECT_FALSE(e->bRefresh->isEnabled());
    EXPECT_FALSE(e->UIObjectControl->isVisible());
    EXPECT_EQ(e->SMSQLWin->Text(), QStringLiteral("alter view V compile;\n"));
    e->SMSQLWin->SetText(QStringLiteral("create table a1 (x number);\n-- again\ncreate table a1\n  (x number);\ncreate table a3 (x number);\n"));
    Server->ClearLog();
    e->Calls.clear();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    // The first ran, the second failed, the third never went.
    EXPECT_EQ(Ddl(), (QStringList{"create table a1 (x number)", "-- again create table a1 (x number)"}));
    EXPECT_EQ(e->ErrorInScriptStartLine, 1);
    EXPECT_EQ(e->ErrorInScriptEndLine, 3);
    // The comment line is marked along with the statement it precedes.
    for (int line : {1, 2, 3}) EXPECT_TRUE(Marked(e, line)) << line;
    EXPECT_FALSE(Marked(e, 0));
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-00955")));
    // The message quotes the statement without its leading comment, although the marks include
    // that line.
    EXPECT_TRUE(ErrorText().endsWith(QLatin1String("\r\n\r\ncreate table a1\r\n  (x number)"))) << ErrorText().toStdString();
    // Neither the check nor the generator runs in SQL mode; either would put the form's script in
    // place of the edited text.
    EXPECT_EQ(e->Calls, (QStringList{"AfterSetGeneratedSQL", "ErrorApplyScenario"}));
    EXPECT_TRUE(e->bSQLCodeMode);
    // Editing clears the marks.
    e->SMSQLWin->SetText(QStringLiteral("create table a3 (x number);\n"));
    EXPECT_EQ(e->ErrorInScriptStartLine, -1);
    EXPECT_FALSE(Marked(e, 1));
    // This succeeds because the a3 statement was never sent the first time. Success also leaves
    // SQL mode, which the failure above did not.
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_FALSE(e->bSQLCodeMode);
    EXPECT_EQ(e->bSQLMode->text(), QStringLiteral("SQL"));
    // The script creates: the browser's folders of the kind reload.
    EXPECT_EQ(Refreshed, QList<TObjectTypeIg>{igView});
}

TEST_F(ObjectEditorTest, AnEmptyScriptRunsNothingAndReloads)
{
    TTestViewEditor* e = Open(QStringLiteral("V"));
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    e->SMSQLWin->SetText(QString());
    Server->ClearLog();
    e->Calls.clear();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(Ddl().isEmpty());
    // Nothing to run counts as success, so the form is read again from the server.
    EXPECT_TRUE(e->Calls.contains(QStringLiteral("LoadData")));
    EXPECT_TRUE(ErrorText().isEmpty());
}

TEST_F(ObjectEditorTest, AFailingCheckChangesNothing)
{
    TTestViewEditor* e = Open(QStringLiteral("V"));
    // Makes the test editor's check before generating fail.
    e->RefuseGenerate = true;
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    // SQL mode needs a generated script, so a failed check keeps the form in view. Apply below
    // stops at the same check, before anything is sent.
    EXPECT_FALSE(e->bSQLCodeMode);
    EXPECT_TRUE(e->UIObjectControl->isVisible());
    Server->ClearLog();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(Ddl().isEmpty());
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("The view needs a name"));
    Ui.Messages.clear();
}

// Yes applies first, No skips that, and Cancel leaves the form alone. After No, Refresh reloads
// and Close closes.
TEST_F(ObjectEditorTest, RefreshAndCloseAskAboutChanges)
{
    // Answer, then whether the form was reloaded (Refresh) or the window closed (Close).
    const struct { bool Close; int Answer; bool Fails; bool Reloaded; bool Closed; int Alters; } cases[] = {
        {false, vcl::IDYES, false, true, false, 1},  {false, vcl::IDNO, false, true, false, 0},
        {false, vcl::IDCANCEL, false, false, false, 0}, {false, vcl::IDYES, true, false, false, 1},
        {true, vcl::IDYES, false, true, false, 1},    {true, vcl::IDNO, false, false, true, 0},
        {true, vcl::IDCANCEL, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Close << ' ' << c.Answer << ' ' << c.Fails);
        // Each round ends with the window closed, so this opens a new editor and no edit is
        // carried over.
        TTestViewEditor* e = Open(QStringLiteral("V"));
        // Without a change there would be no question to answer.
        e->MText->setPlainText(QStringLiteral("select id from t"));
        if (c.Fails) e->AlterClause = QStringLiteral("read only");
        e->Calls.clear();
        Server->ClearLog();
        Ui.Messages.clear();
        // The answer is set before the click, because the question comes up while the click is
        // still being handled.
        Ui.Answer(c.Answer);
        QPointer<TTestViewEditor> alive(e);
        if (c.Close) QTest::mouseClick(e->bClose, Qt::LeftButton);
        else QTest::mouseClick(e->bRefresh, Qt::LeftButton);
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{QStringLiteral("Save changes?")});
        EXPECT_EQ(Ddl().size(), c.Alters);
        if (c.Closed) {
            // From here e points to a destroyed window, so the round must end without using it.
            EXPECT_TRUE(Gone(alive));
            continue;
        }
        ASSERT_TRUE(alive);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Calls.contains(QStringLiteral("LoadData")), c.Reloaded);
        if (c.Fails) {
            // Edits and marks stay.
            EXPECT_EQ(e->MText->toPlainText(), QStringLiteral("select id from t"));
            EXPECT_TRUE(Marked(e, 0));
        }
        // A reload may still be running, and the window is closed next.
        ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        // The Cancel and failing rows still have unsaved edits; without this the cleanup would ask
        // about them again.
        e->HasCloseQuery = false;
        qobject_cast<QMdiSubWindow*>(e->parentWidget())->close();
        EXPECT_TRUE(Gone(alive));
    }
    Ui.Messages.clear();
}

// A load is held at a semaphore so that commands can be given in the middle of it. Refresh is
// turned away with a message, while Apply and Close wait for the load and then go on.
TEST_F(ObjectEditorTest, CommandsDuringALoadWaitOrAreRefused)
{
    // Starts without a permit, so each held load needs one release. It is shared because the
    // editor and the timers' lambdas both keep it.
    auto hold = std::make_shared<QSemaphore>();
    auto* e = dynamic_cast<TTestViewEditor*>(
        UObjectEditors::OpenObjectEditor(igView, QStringLiteral("SCOTT"), QStringLiteral("V"), {}, false, false, {}));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // Set after the first load, which would otherwise never finish.
    e->Hold = hold;
    e->LoadData(false);
    EXPECT_FALSE(e->bLoadDataComplete);
    QTest::mouseClick(e->bRefresh, Qt::LeftButton);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("Please wait a moment while all data will be load")});
    // Apply waits for the load (released from the event loop it waits in), then applies.
    QTimer::singleShot(0, [hold] { hold->release(); });
    Server->ClearLog();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_EQ(Ddl(), QStringList{QStringLiteral("alter view V compile")});
    // Apply's own reload waits for the server too.
    EXPECT_FALSE(e->bLoadDataComplete);
    // The first permit was used up by the load Apply waited for, so Apply's reload needs its own.
    hold->release();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // Closing during a load waits for it, then closes (nothing changed: no question).
    e->LoadData(false);
    QTimer::singleShot(0, [hold] { hold->release(); });
    QPointer<TTestViewEditor> alive(e);
    QTest::mouseClick(e->bClose, Qt::LeftButton);
    EXPECT_TRUE(Gone(alive));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("question")).isEmpty());
    Ui.Messages.clear();
}

TEST_F(ObjectEditorTest, TheSqlButtonStandsByThePanelsWidth)
{
    TTestViewEditor* e = Open(QStringLiteral("V"));
    // The button's left edge follows the panel's right edge: 100 away at widths 700 and 800, and
    // 99 away at 494, where it stands at 395.
    for (const auto& [width, left] : {std::pair{494, 395}, std::pair{700, 600}, std::pair{800, 700}}) {
        e->PanelButtons->setFixedWidth(width);
        // Called directly, so the place is worked out for the new width before it is read.
        e->FormResize();
        EXPECT_EQ(e->bSQLMode->x(), left) << width;
    }
}

TEST_F(ObjectEditorTest, TheScriptIsSavedAsSqlAndCopied)
{
    // The shared save dialog, as the program makes it.
    std::unique_ptr<TDM_Dlg> dlg(DM_Dlg ? nullptr : (DM_Dlg = new TDM_Dlg()));
    // Declared after dlg, so it runs before dlg deletes the object, and DM_Dlg never points to a
    // deleted dialog. A dialog that already existed is left in place.
    const auto forget = qScopeGuard([&] {
        if (dlg) DM_Dlg = nullptr;
    });
    TTestViewEditor* e = Open(QStringLiteral("V"));
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    QTemporaryDir dir;
    // A name without an extension gets .sql; one that already ends in it is kept, in upper case
    // too, so VIEW.SQL does not become VIEW.SQL.sql.
    const struct { const char* Chosen; const char* Written; } cases[] = {{"view", "view.sql"}, {"VIEW.SQL", "VIEW.SQL"}};
    for (const auto& c : cases) {
        Ui.AnswerFile(dir.filePath(QLatin1String(c.Chosen)));
        e->tbSaveSQLCode->trigger();
        QFile f(dir.filePath(QLatin1String(c.Written)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.Written;
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("alter view V compile;\n"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("VIEW.SQL.sql"))));
    e->tbSQLCodeToClipboard->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alter view V compile;\n"));
    // The clipboard belongs to the whole application and would carry the text into later tests.
    QGuiApplication::clipboard()->clear();
    // A command window gets the script on its editor page, and goes with the editor.
    ASSERT_TRUE(e->tbSQLCodeToCommandWindow->isEnabled());
    e->tbSQLCodeToCommandWindow->trigger();
    auto* cmd = qobject_cast<TFrmCommandWindow*>(FrmMain->MdiArea()->subWindowList().last()->widget());
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->PCCmdWnd->currentWidget(), cmd->TSEditor);
    EXPECT_EQ(cmd->SMSQLWin->Text(), QStringLiteral("alter view V compile;\n"));
    EXPECT_TRUE(cmd->windowTitle().endsWith(QLatin1String("Command Window")));
    QPointer<TFrmCommandWindow> command(cmd);
    e->HasCloseQuery = false;
    // Deleting the editor's MDI window takes the editor with it, and the command window must
    // follow.
    delete e->parentWidget();
    EXPECT_TRUE(testsupport::WaitUntil([command] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !command;
    }));
    Ui.Messages.clear();
}

TEST_F(ObjectEditorTest, AnEditorWithoutItsFormSaysSo)
{
    Ui.Messages.clear();
    // The last argument leaves out the form that an editor normally sets up, and the constructor
    // reports it.
    auto* e = new TTestViewEditor(FrmMain, QStringLiteral("Edit view "), false);
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("UIObjectControl not assigned")));
    e->HasCloseQuery = false;
    delete e->parentWidget();
    Ui.Messages.clear();
    // A hidden editor connects nothing; one with owner connects at once.
    TTestViewEditor hidden(nullptr, QString());
    // The editor without an owner has no connection to make, whereas the one opened in the main
    // window connects as it is created.
    EXPECT_EQ(hidden.ConnectOnCreateFormTOE(), cftNone);
    EXPECT_EQ(Open(QStringLiteral("V"))->ConnectOnCreateFormTOE(), cftImmediately);
    Ui.Messages.clear();
}

namespace {

// Hands three steps to an overlapped load, the second failing, and tells when they are handed.
class TOverlappedEditor : public TTestViewEditor {
public:
    using TTestViewEditor::TTestViewEditor;
    // The lambdas keep references to the arguments and outlive this call, so the caller's
    // variables must last until Done is set.
    void Run(QSemaphore& Handed, QStringList& Ran, QString& Error, bool& Done)
    {
        StartSteppedLoad(
            [&Handed, &Ran, &Error](const TInvoke& invoke) {
                try {
                    invoke([&Ran] { Ran << QStringLiteral("first"); });
                    invoke([&Ran] {
                        Ran << QStringLiteral("second");
                        throw rtl::Exception(QStringLiteral("the second step failed"));
                    });
                    // Handed over although the second step throws: the worker does not wait for
                    // the steps and cannot know of it yet.
                    invoke([&Ran] { Ran << QStringLiteral("third"); });
                    // Released between the last step and the closing call, so the test can look
                    // while the worker has handed over everything.
                    Handed.release();
                    // The empty call waits until the handed steps have run, then raises the error
                    // of the one that failed.
                    invoke({});
                } catch (const rtl::Exception& e) {
                    Error = e.Message();
                }
            },
            [&Done] { Done = true; }, true);
    }
};

} // namespace

// An overlapped load's worker hands its steps without waiting for them to run here; they run in
// the order handed, one a pass of the event loop (what was posted meanwhile runs between them),
// and the worker's last hand raises a step's error, so the load reports it.
TEST_F(ObjectEditorTest, AnOverlappedLoadsWorkerHandsItsStepsWithoutWaitingAndRaisesTheirErrorAtTheEnd)
{
    TOverlappedEditor e(nullptr, QString());
    QSemaphore handed;
    QStringList ran;
    QString error;
    bool done = false;
    e.Run(handed, ran, error, done);
    // Every step is handed while this thread has run none of them.
    EXPECT_TRUE(handed.tryAcquire(1, 5000));
    EXPECT_TRUE(ran.isEmpty());
    // Posted after the three steps were handed, yet expected right after the first, which shows
    // that the steps leave the event loop free between them.
    QMetaObject::invokeMethod(qApp, [&ran] { ran << QStringLiteral("posted meanwhile"); }, Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::WaitUntil([&done] { return done; }));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("posted meanwhile"), QStringLiteral("second"),
                                QStringLiteral("third")}));
    // The third step ran in spite of the second one's error, and the error still reached the
    // worker.
    EXPECT_EQ(error, QStringLiteral("the second step failed"));
}
