// The materialized view and materialized view log editors against a named stand-in: their scripts
// as tables of form states, loads from the server and from handler rows, the index diff, the
// query's validation, and round trips (the script run, the object read back by another editor).

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/UEditorControls.h"
#include "editors/UFrmMatViewEditor.h"
#include "editors/UFrmMatViewLogEditor.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UFrmStorageParameters.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UNotBuiltCommands.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCol;
using namespace UObjectsOperations;

namespace {

// TearDown goes through this list to unregister editor classes. A kind that SetUp registers but
// that is left out here would stay registered after the test ends.
const TObjectTypeIg kKinds[] = {igSequence, igDirectory, igLibrary, igDatabase_Link, igSynonym, igRole, igMaterialized_View,
                                igMaterialized_View_Log};

// Base of the tests below. It gives them a server with a small EMP table, registered editor
// classes and helpers to open, fill, read and close an editor. Routes, preferences and the
// registered classes are shared by the process, so what a test changes in them has to be put back
// in TearDown.
class MatViewEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The whole route table is copied before the first change. TearDown assigns the copy back,
        // so a test may replace OpenObjectEditor, DropObject or another route without restoring it
        // itself.
        Saved = Routes();
        // These two routes become empty functions, so an editor that reports a recent object or
        // asks for a refresh of a kind during a test has no effect beyond itself.
        Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchemaObjectEditors::Register();
        // Later checks depend on this table. The pickers expect EMPNO, ENAME, SAL in this order,
        // EMPNO is the primary key that the log tests count on, and the validation test expects
        // exactly one row to remain.
        Exec(QStringLiteral("create table emp (empno number(4) primary key, ename varchar2(20), sal number(7,2))"));
        Exec(QStringLiteral("insert into emp values (7369, 'SMITH', 800)"));
        Exec(QStringLiteral("commit"));
        // Drops the statements of the setup, so that tests which look through the log don't find
        // the ones above.
        Server->ClearLog();
    }
    void TearDown() override
    {
        // The clean-up for the shared state runs before the base TearDown. The preferences are
        // reset here because the tests that switch on the owner prefix or the slash terminator
        // leave them switched on.
        for (TObjectTypeIg kind : kKinds) UObjectEditors::UnregisterEditorClass(kind);
        Routes() = Saved;
        Terminators(false);
        Prefs().Set(Pref::CBAlwaysAddOwner, false);
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Runs a query through the main data module and gives the result as text, so a count is
    // compared as "1" and not as a number. Tests use it to ask the dictionary directly, without
    // relying on an editor's own loading.
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    // Sets the terminator for DDL and DML together: 0 ends statements with a semicolon, 1 with a
    // slash on a line of its own. Expected must be given the same flag, or the compared texts
    // differ.
    static void Terminators(bool slash)
    {
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, slash ? 1 : 0);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, slash ? 1 : 0);
    }
    // Puts the terminator in place of {D}, so one expected script serves both settings. "from
    // emp{D}" becomes "from emp;" or "from emp", CR LF and "/". The line break before the slash is
    // CR LF, while the lines inside the scripts end in a plain LF.
    static QString Expected(const char* text, bool slash)
    {
        return QString::fromLatin1(text).replace(QStringLiteral("{D}"), slash ? QStringLiteral("\r\n/") : QStringLiteral(";"));
    }
    template <class T>
    T* Open(TObjectTypeIg kind, const QString& owner, const QString& name, bool isNew = false)
    {
        // Goes through the same entry that opens editors by kind, then casts to the class the test
        // wants. A null result is reported with EXPECT, because the ASSERT macros can't be used in
        // a function that returns a value. Callers therefore check the pointer again with
        // ASSERT_NE before using it.
        auto* e = dynamic_cast<T*>(UObjectEditors::OpenObjectEditor(kind, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            // Loading may still be going on when the editor is returned. Reading its controls
            // before bLoadDataComplete is set could show values from before the load.
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // A hidden editor (no owner) of an existing object, loaded.
    template <class T>
    std::unique_ptr<T> Hidden(TObjectTypeIg kind, const QString& owner, const QString& name)
    {
        // The editor is created with a null owner, so the unique_ptr is what deletes it. Owner,
        // name and kind are filled in by hand before LoadData, since no OpenObjectEditor call has
        // done so here.
        std::unique_ptr<T> e(dynamic_cast<T*>(UObjectEditors::GetObjectEditorFrm(kind, QString(), nullptr)));
        e->ObjectOwner = owner;
        e->ObjectName = name;
        e->ft = kind;
        e->LoadData(true);
        EXPECT_TRUE(testsupport::WaitUntil([&e] { return e->bLoadDataComplete; }));
        return e;
    }
    // Reads the script by switching to SQL mode and then clicking again to return to the form, so
    // a test can go on editing or call this twice. If the click doesn't switch the mode, the
    // result is "(no SQL mode)", which fails a comparison with a readable text instead of
    // comparing a stale script.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        // A click on the button, shown or not (a hidden editor is never shown).
        e->bSQLMode->click();
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) e->bSQLMode->click();
        return text;
    }
    // The ALTER script of an existing view, or empty when nothing changed.
    static QString AlterScript(TFrmMatViewEditor* e)
    {
        // Posting comes first, so that a grid row still being edited counts as changed. The text
        // is read from SMSQLWin without entering SQL mode, so it's what the two calls here left
        // there. An empty result stands for "no change", which lets the tests compare it with an
        // empty string.
        e->PostMemTables();
        return e->DataOnFormIsChanged() ? e->SMSQLWin->Text() : QString();
    }
    // Presses Apply and waits until the editor reports a completed load, so the controls can be
    // read afterwards. It doesn't judge the outcome: a refused statement also returns from here,
    // and callers look at ErrorText to tell the two apart.
    void Apply(TFrmTemplateObjectEditor* e)
    {
        e->bApply->click();
        EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // Switched off first, so that closing an editor with unsaved changes doesn't ask a
        // question. The sub window around the editor is closed, not the editor widget. An editor
        // without such a parent is left as it is.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // Joins the texts of the recorded error windows, and is empty when there were none. The record
    // grows through a test, so one that provokes an error and later expects silence has to clear
    // Ui.Messages in between.
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    // Writes the given fields into the current row as one Edit and Post. It doesn't search, so the
    // cursor must already be on the right row: after Locate, or right after the add command, which
    // leaves the new row current.
    static void SetRow(db::TMemTableEh* t, std::initializer_list<std::pair<const char*, QString>> values)
    {
        t->Edit();
        for (const auto& [field, value] : values) t->FieldByName(QLatin1String(field))->SetAsString(value);
        t->Post();
    }
    // Finds an index by its exact, case-sensitive name and leaves the table's cursor on it, so a
    // following SetRow, Delete or field read works on that row. When nothing matches, the cursor
    // ends behind the last row and the result is false.
    static bool Locate(db::TMemTableEh* t, const QString& name)
    {
        for (t->First(); !t->Eof(); t->Next())
            if (t->FieldByName(QStringLiteral("INDEX_NAME"))->AsString() == name) return true;
        return false;
    }
    // The routes as they were before SetUp changed them.
    UObjectsOperations::TRoutes Saved;
};

// ---------------------------------------------------------------------------------------------
// The CREATE script

TEST_F(MatViewEditorTest, CreateScriptsFollowTheFormState)
{
    // Each case starts from a new editor whose query is "select * from emp;", makes its changes
    // and compares the whole script. Comparing whole texts also pins the order of the clauses and
    // proves that nothing extra is written. The first case changes nothing and shows the least a
    // script contains.
    const struct {
        const char* Name;
        // Runs after the query has been set, so a case may replace the query as well as change
        // controls.
        std::function<void(TFrmMatViewEditor*)> Edit;
        const char* Script;
    } cases[] = {
        {"the five lines", [](TFrmMatViewEditor*) {}, "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"pctfree default in any case", [](TFrmMatViewEditor* e) { e->CBPercentFree->setEditText(QStringLiteral("DEFAULT")); },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"pctfree empty", [](TFrmMatViewEditor* e) { e->CBPercentFree->setEditText(QString()); },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"pctfree 10 and a tablespace",
         [](TFrmMatViewEditor* e) {
             // The percentage is set first and the tablespace second, yet TABLESPACE precedes
             // PCTFREE in the script: the order of the clauses is fixed and doesn't follow the
             // order of the edits.
             e->CBPercentFree->setEditText(QStringLiteral("10"));
             e->CBAttributesTablespace->setEditText(QStringLiteral("USERS"));
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nTABLESPACE USERS\nPCTFREE 10\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"attributes left out",
         [](TFrmMatViewEditor* e) {
             // The value 10 is set and still has to be missing from the script, because the
             // include box decides for the physical attributes as a group.
             e->CBPercentFree->setEditText(QStringLiteral("10"));
             e->CBIncludePhysicalAttributesToScript->setChecked(false);
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"parallel without degree",
         [](TFrmMatViewEditor* e) {
             // A ticked parallel box with an empty degree is written as NOPARALLEL, and the
             // instances value of 1 doesn't change that.
             e->CBParallel->setChecked(true);
             e->CBParallelDegree->setEditText(QString());
             e->CBParallelInstances->setEditText(QStringLiteral("1"));
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nNOPARALLEL\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"parallel 4",
         [](TFrmMatViewEditor* e) {
             // The opposite gap: with degree 4 and no instances, the missing number is filled in
             // as 1, giving PARALLEL ( DEGREE 4 INSTANCES 1 ).
             e->CBParallel->setChecked(true);
             e->CBParallelDegree->setEditText(QStringLiteral("4"));
             e->CBParallelInstances->setEditText(QString());
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nPARALLEL ( DEGREE 4 INSTANCES 1 )\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"logging, cache, deferred, using index, for update, rewrite",
         [](TFrmMatViewEditor* e) {
             // Ticks one box from each part of the script, to show where its clause goes. LOGGING
             // and CACHE come before BUILD, USING INDEX lies between BUILD and the refresh line,
             // and FOR UPDATE and the rewrite clause follow the refresh line.
             e->CBLogging->setChecked(true);
             e->CBCache->setChecked(true);
             e->CBBuildDeferred->setChecked(true);
             e->CBUsingIndex->setChecked(true);
             e->CBForUpdate->setChecked(true);
             e->CBEnableQueryRewrite->setChecked(true);
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nLOGGING\nCACHE\nBUILD DEFERRED\nUSING INDEX\nNEVER REFRESH\nFOR UPDATE\nENABLE QUERY REWRITE\nAS\n"
         "select * from emp{D}"},
        {"a query ending in ;;", [](TFrmMatViewEditor* e) { e->SMQuery->SetText(QStringLiteral("select * from emp;;\n  ")); },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp;{D}"},
        {"a query ending in /", [](TFrmMatViewEditor* e) { e->SMQuery->SetText(QStringLiteral("select * from emp\n/")); },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp\n{D}"},
        {"Newer ignores the refresh options",
         [](TFrmMatViewEditor* e) {
             // The refresh mode isn't touched, so it keeps the "Newer" of a new editor. That item
             // is written as NEVER REFRESH, which can't be combined with ON COMMIT, WITH or NEXT,
             // so the ticked options have to be left out.
             e->CBOnCommit->setChecked(true);
             e->CBRefreshInfoWith->setChecked(true);
             e->CBRefreshInfoNext->setChecked(true);
             e->MemoRefreshInfoNext->setPlainText(QStringLiteral("sysdate + 1"));
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"complete on demand with rowid, trusted, next",
         [](TFrmMatViewEditor* e) {
             // The mode's list text goes into the script as it stands, hence "Complete" and not
             // "COMPLETE". The box for WITH has to be ticked before the row id choice counts.
             e->CBRefreshMode->setCurrentText(QStringLiteral("Complete"));
             e->CBOnDemand->setChecked(true);
             e->CBRefreshInfoWith->setChecked(true);
             e->RBRowid->setChecked(true);
             e->CBUsingTrustedConstraints->setChecked(true);
             e->CBRefreshInfoNext->setChecked(true);
             e->MemoRefreshInfoNext->setPlainText(QStringLiteral("sysdate + 1"));
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nREFRESH Complete ON DEMAND\nWITH ROWID\n  USING TRUSTED CONSTRAINTS\n"
         "NEXT sysdate + 1\nAS\nselect * from emp{D}"},
        {"start with a date",
         [](TFrmMatViewEditor* e) {
             // With only the date ticked, the literal and its mask carry no time: 5 March 2024
             // becomes '05-03-2024' with 'dd-mm-yyyy'. Day and month differ here, so a swapped
             // order would be noticed.
             e->CBRefreshMode->setCurrentText(QStringLiteral("Force"));
             e->CBStartWithDate->setChecked(true);
             e->DateTimePickerStartWith->setDate(QDate(2024, 3, 5));
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nREFRESH Force\nSTART WITH TO_DATE('05-03-2024','dd-mm-yyyy')\nAS\n"
         "select * from emp{D}"},
        {"start with a date and time",
         [](TFrmMatViewEditor* e) {
             // Ticking the time as well extends both the literal and the mask. The hour 13 proves
             // that the 24-hour form is used on both sides.
             e->CBRefreshMode->setCurrentText(QStringLiteral("Fast"));
             e->CBOnCommit->setChecked(true);
             e->CBStartWithDate->setChecked(true);
             e->DateTimePickerStartWith->setDate(QDate(2024, 3, 5));
             e->CBStartWithTime->setChecked(true);
             e->DateTimePickerStartWithTime->setTime(QTime(13, 45, 10));
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nREFRESH Fast ON COMMIT\n"
         "START WITH TO_DATE('05-03-2024 13:45:10','dd-mm-yyyy hh24:mi:ss')\nAS\nselect * from emp{D}"},
        {"prebuilt: no physical clause and no index",
         [](TFrmMatViewEditor* e) {
             // A view on a prebuilt table takes over a table that already has its storage.
             // PCTFREE, LOGGING, the BUILD line and the index row are all filled in or present by
             // default here, and none of them may reach the script.
             e->CBPercentFree->setEditText(QStringLiteral("10"));
             e->CBLogging->setChecked(true);
             e->CBOnPrebuildTable->setChecked(true);
             e->CBWithReducedPrecision->setChecked(true);
             e->tbEditTableAddIndex->trigger();
             SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_IX"}, {"COLUMNS", "ename"}});
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nON PREBUILT TABLE WITH REDUCED PRECISION\nNEVER REFRESH\nAS\nselect * from emp{D}"},
        {"comment and indexes",
         [](TFrmMatViewEditor* e) {
             // The quote in the comment is doubled inside the SQL literal. Index columns come out
             // in upper case, including DESC and the function call. A row with compression enabled
             // but no prefix length gives a bare "compress". Every statement gets its own
             // terminator, which is why {D} appears four times.
             e->EMViewComment->setText(QStringLiteral("It's new"));
             e->tbEditTableAddIndex->trigger();
             SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_UK"}, {"Type", "UNIQUE"}, {"COLUMNS", "empno desc"}});
             e->tbEditTableAddIndex->trigger();
             SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_IX"}, {"COLUMNS", "ename, upper(ename)"}, {"COMPRESSION", "ENABLED"}});
         },
         "CREATE MATERIALIZED VIEW SCOTT.MV_EMP\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp{D}\n\n"
         "comment on materialized view SCOTT.MV_EMP is 'It''s new'{D}\n\n-- Add indexes\n"
         "create unique index SCOTT.MV_EMP_UK on SCOTT.MV_EMP (EMPNO DESC){D}\n"
         "create index SCOTT.MV_EMP_IX on SCOTT.MV_EMP (ENAME, UPPER(ENAME))\n  compress{D}"},
    };
    // Pairs of list item and clause. The item for plain COMPRESS is a single space, not an empty
    // string, and findText needs the exact text to select it.
    const char* const compress[][2] = {{" ", "COMPRESS"}, {"Basic", "COMPRESS BASIC"}, {"OLTP", "COMPRESS FOR OLTP"},
                                       {"Archive High", "COMPRESS FOR ARCHIVE HIGH"}, {"Archive Low", "COMPRESS FOR ARCHIVE LOW"},
                                       {"Query High", "COMPRESS FOR QUERY HIGH"}, {"Query Low", "COMPRESS FOR QUERY LOW"}};
    // Makes the scripts name SCOTT before the view and its indexes. With the preference off, the
    // script of the same view starts with the bare name, as the load test further down shows.
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            // A new editor for each case keeps the ticks of one case from showing up in the next
            // one's script.
            auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"), true);
            ASSERT_NE(e, nullptr);
            // The semicolon must be taken off before the terminator is added, or the script would
            // end in two. One semicolon is removed and no more: the case with ";;" and trailing
            // blanks keeps one, followed by the terminator. In the case ending in "/", the slash
            // goes and the line break before it stays.
            e->SMQuery->SetText(QStringLiteral("select * from emp;"));
            c.Edit(e);
            EXPECT_EQ(Script(e), Expected(c.Script, slash)) << c.Name;
            Close(e);
        }
        for (const auto& [item, clause] : compress) {
            auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"), true);
            ASSERT_NE(e, nullptr);
            e->SMQuery->SetText(QStringLiteral("select * from emp"));
            e->CBCompress->setChecked(true);
            e->CBCompressList->setCurrentIndex(e->CBCompressList->findText(QLatin1String(item)));
            EXPECT_EQ(Script(e), QStringLiteral("CREATE MATERIALIZED VIEW SCOTT.MV_EMP\n%1\nBUILD IMMEDIATE\nNEVER REFRESH\nAS\nselect * from emp")
                                         .arg(QLatin1String(clause))
                                     + (slash ? QStringLiteral("\r\n/") : QStringLiteral(";")))
                << item;
            Close(e);
        }
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// Checks the links between the controls of a new, nameless view. The boxes are set by code, which
// sends the same toggled signals as a click, so the order of the steps matters: each check sees
// the state left by the earlier ones.
TEST_F(MatViewEditorTest, ControlRulesAndNumberBoxes)
{
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle().left(6), QStringLiteral("Create"));
    // isVisibleTo asks whether the panel would show if the editor did, so the answer doesn't
    // depend on the editor being on screen.
    EXPECT_FALSE(e->PanelLastRefresh->isVisibleTo(e));
    EXPECT_EQ(e->CBRefreshMode->currentText(), QStringLiteral("Newer"));
    EXPECT_EQ(e->CBOwner->currentText(), QStringLiteral("SCOTT"));
    // Each rule: the box clicked, then what the others show.
    e->CBBuildDeferred->setChecked(true);
    // Deferred building and a prebuilt table exclude each other in both directions: the box ticked
    // last wins and clears the other. Reduced precision is open for input only while the prebuilt
    // box is ticked.
    e->CBOnPrebuildTable->setChecked(true);
    EXPECT_FALSE(e->CBBuildDeferred->isChecked());
    EXPECT_TRUE(e->CBWithReducedPrecision->isEnabled());
    e->CBBuildDeferred->setChecked(true);
    EXPECT_FALSE(e->CBOnPrebuildTable->isChecked());
    EXPECT_FALSE(e->CBWithReducedPrecision->isEnabled());
    EXPECT_FALSE(e->CBParallelDegree->isEnabled());
    e->CBParallel->setChecked(true);
    EXPECT_TRUE(e->CBParallelDegree->isEnabled());
    EXPECT_TRUE(e->CBParallelInstances->isEnabled());
    EXPECT_FALSE(e->CBCompressList->isEnabled());
    e->CBCompress->setChecked(true);
    EXPECT_TRUE(e->CBCompressList->isEnabled());
    e->CBOnCommit->setChecked(true);
    // The same last-one-wins rule holds for commit and demand. It's tried both ways, because a
    // link in one direction would still allow a script with both.
    e->CBOnDemand->setChecked(true);
    EXPECT_FALSE(e->CBOnCommit->isChecked());
    e->CBOnCommit->setChecked(true);
    EXPECT_FALSE(e->CBOnDemand->isChecked());
    EXPECT_FALSE(e->RBRowid->isEnabled());
    // Ticking WITH opens the choice between primary key and row id. Primary key is already
    // selected, so the clause has a value from the start.
    e->CBRefreshInfoWith->setChecked(true);
    EXPECT_TRUE(e->RBRowid->isEnabled());
    EXPECT_TRUE(e->RBPrimaryKey->isChecked());
    e->CBStartWithDate->setChecked(true);
    EXPECT_TRUE(e->DateTimePickerStartWith->isEnabled());
    e->CBStartWithTime->setChecked(true);
    EXPECT_TRUE(e->DateTimePickerStartWithTime->isEnabled());
    // Unticking the date also clears and disables the time. START WITH is built around a date, so
    // a time left ticked would have nothing to belong to.
    e->CBStartWithDate->setChecked(false);
    EXPECT_FALSE(e->CBStartWithTime->isChecked());
    EXPECT_FALSE(e->DateTimePickerStartWithTime->isEnabled());
    e->CBRefreshInfoNext->setChecked(true);
    EXPECT_TRUE(e->MemoRefreshInfoNext->isEnabled());
    EXPECT_FALSE(e->CBEnableRowMovement->isEnabled());
    // Letters typed into the number boxes are dropped.
    e->show();
    // The typed "4a2x" leaves "42": digits are taken in order and the letters are dropped one by
    // one, not the whole input. The editor has been shown before this, since a hidden widget can't
    // take the focus.
    for (QComboBox* box : {e->CBParallelDegree, e->CBPercentFree}) {
        box->setEditText(QString());
        box->setFocus();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("4a2x"));
        EXPECT_EQ(box->currentText(), QStringLiteral("42")) << box->objectName().toStdString();
    }
    // Validate: an empty query.
    e->SMQuery->SetText(QStringLiteral("  \n"));
    // Blanks and line breaks alone count as an empty query. The handler is called directly, so its
    // exception reaches EXPECT_THROW without passing through a Qt signal. It both records an error
    // window and throws, and both are checked.
    EXPECT_THROW(e->tbValidateClick(), rtl::Exception);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("Query is empty."))) << ErrorText().toStdString();
}

// Follows validation through its three results: a query that parses, one that the server rejects
// at a position, and a text that isn't a query. The order is deliberate, since the last part also
// checks that the mark of the second is gone.
TEST_F(MatViewEditorTest, ValidateMarksTheErrorOrSaysTheQueryParsed)
{
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_NEW"), true);
    ASSERT_NE(e, nullptr);
    e->SMQuery->SetText(QStringLiteral("select empno from emp"));
    Server->ClearLog();
    e->tbValidateClick();
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Query parsed OK."))) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(ErrorText().isEmpty());
    // Parsed, not run: no row was fetched.
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("select empno from emp")).size() <= 1);

    e->SMQuery->SetText(QStringLiteral("select nosuch from emp"));
    // The server's ORA-00904, an unknown column name, is passed on behind a heading of the
    // editor's own. The heading is matched together with its CR LF line breaks.
    EXPECT_THROW(e->tbValidateClick(), rtl::Exception);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("Error in query:\r\n\r\nORA-00904"))) << ErrorText().toStdString();
    // The error leaves a single marked range in the query text, kept under its own style name so
    // that it can be found and removed separately from other highlighting.
    const auto marks = e->SMQuery->UserRanges(QStringLiteral("StyleSQLTextError"));
    ASSERT_EQ(marks.size(), 1);

    // Not a query: never handed to the server, which would run it.
    Ui.Messages.clear();
    Server->ClearLog();
    e->SMQuery->SetText(QStringLiteral("drop table emp"));
    EXPECT_THROW(e->tbValidateClick(), rtl::Exception);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("SELECT or WITH"))) << ErrorText().toStdString();
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("drop table")).isEmpty());
    // The mark left by the previous query has to be gone and no new one set, because this refusal
    // comes from the editor and has no position from the server.
    EXPECT_TRUE(e->SMQuery->UserRanges(QStringLiteral("StyleSQLTextError")).isEmpty());
    // Asks the server itself whether the table survived. The one row from SetUp is still there, so
    // the DROP had no effect.
    EXPECT_EQ(One(QStringLiteral("select count(*) from emp")), QStringLiteral("1"));
    // An offset past the text marks nothing.
    e->PaintErrorPosition(1000);
    EXPECT_TRUE(e->SMQuery->UserRanges(QStringLiteral("StyleSQLTextError")).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Loads

TEST_F(MatViewEditorTest, AnExistingViewLoadsHowItIsBuiltStoredAndRefreshed)
{
    // The clauses in this statement are the source of the values checked below: "deferred" ticks
    // the build box, "nologging" leaves the logging box empty, "compress for query high" selects
    // the item "Query High". START WITH is left out, so the date box has to stay unticked.
    Exec(QStringLiteral("create materialized view mv_emp tablespace users pctfree 5 nologging compress for query high cache"
                        " parallel ( degree 4 instances 1 ) build deferred refresh complete on demand with rowid for update"
                        " enable query rewrite as select empno, ename from emp"));
    Exec(QStringLiteral("comment on materialized view mv_emp is 'Staff'"));
    // One index has a descending column and the other a function call. Neither is a plain column
    // name, so the loader has to rebuild the text the user would type.
    Exec(QStringLiteral("create index mv_emp_ix on mv_emp (ename desc, empno)"));
    Exec(QStringLiteral("create bitmap index mv_emp_bx on mv_emp (upper(ename))"));
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_TRUE(e->PanelLastRefresh->isVisibleTo(e));
    EXPECT_TRUE(e->CBBuildDeferred->isChecked());
    EXPECT_FALSE(e->CBOnPrebuildTable->isChecked());
    EXPECT_TRUE(e->CBForUpdate->isChecked());
    EXPECT_TRUE(e->CBEnableQueryRewrite->isChecked());
    EXPECT_EQ(e->CBRefreshMode->currentText(), QStringLiteral("Complete"));
    EXPECT_TRUE(e->CBOnDemand->isChecked());
    EXPECT_TRUE(e->CBRefreshInfoWith->isChecked());
    EXPECT_TRUE(e->RBRowid->isChecked());
    EXPECT_FALSE(e->CBStartWithDate->isChecked());
    EXPECT_TRUE(e->CBParallel->isChecked());
    EXPECT_EQ(e->CBParallelDegree->currentText(), QStringLiteral("4"));
    EXPECT_EQ(e->CBParallelInstances->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(e->CBCompress->isChecked());
    EXPECT_EQ(e->CBCompressList->currentText(), QStringLiteral("Query High"));
    EXPECT_TRUE(e->CBCache->isChecked());
    EXPECT_FALSE(e->CBLogging->isChecked());
    EXPECT_FALSE(e->CBEnableRowMovement->isChecked());
    EXPECT_EQ(e->CBPercentFree->currentText(), QStringLiteral("5"));
    EXPECT_EQ(e->CBAttributesTablespace->currentText(), QStringLiteral("USERS"));
    EXPECT_EQ(e->EMViewComment->text(), QStringLiteral("Staff"));
    EXPECT_EQ(e->SMQuery->Text(), QStringLiteral("select empno, ename from emp"));
    // Owner and name name the existing view; its build and refresh have no ALTER here.
    EXPECT_TRUE(UEditorControls::IsFixed(e->ETableName));
    EXPECT_TRUE(e->SMQuery->isReadOnly());
    ASSERT_TRUE(Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX")));
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("COLUMNS"))->AsString(), QStringLiteral("ENAME DESC, EMPNO"));
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("Type"))->AsString(), QStringLiteral("NORMAL"));
    // The index was created without storage settings, so this text is built from what the server
    // reports for it. Sizes are shortened to a unit, 65536 bytes to 64K, and the largest extent
    // count is shown as "unlimited".
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("StorageInfo"))->AsString(),
              QStringLiteral("tablespace users pctfree 10 initrans 2 maxtrans 255 storage ( initial 64K next 1M minextents 1 maxextents unlimited )"));
    ASSERT_TRUE(Locate(e->MT_Indexes, QStringLiteral("MV_EMP_BX")));
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("COLUMNS"))->AsString(), QStringLiteral("UPPER(ENAME)"));
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("Type"))->AsString(), QStringLiteral("BITMAP"));
    // Unchanged: Apply sends nothing; SQL shows the CREATE script.
    EXPECT_EQ(AlterScript(e), QString());
    EXPECT_TRUE(Script(e).startsWith(QLatin1String("CREATE MATERIALIZED VIEW MV_EMP\nTABLESPACE USERS\nPCTFREE 5\n")));
    Server->ClearLog();
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    // The pattern is anchored to the start of the statement, so the queries an editor sends while
    // loading don't count even if one of these words occurs inside them.
    EXPECT_TRUE(Server->Statements().filter(QRegularExpression(QStringLiteral("^(create|alter|comment|drop)"), QRegularExpression::CaseInsensitiveOption)).isEmpty())
        << Server->Statements().join(u'\n').toStdString();

    // A missing view: said, then new.
    auto* missing = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("NOPE"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Materialized view NOPE not found in database"))) << Ui.Texts().join(u'\n').toStdString();
    // The editor was asked for an existing view and turns itself into one for a new object, so it
    // stays usable instead of holding a half-loaded form.
    EXPECT_TRUE(missing->bNewObject);
}

// Covers refresh settings by giving the editor prepared dictionary rows. The view itself is
// created for real, so the queries that the handler doesn't match still find an object of this
// name.
TEST_F(MatViewEditorTest, FastCommitAndScheduledViewsLoadFromTheirRows)
{
    Exec(QStringLiteral("create materialized view mv_emp as select empno from emp"));
    // The values of the rows below are matched to these columns by position. A column added,
    // removed or moved here needs the same change in all three rows.
    const QList<TStandinCol> cols = {{"NAME"}, {"TABLE_NAME"}, {"UPDATABLE"}, {"REFRESH_METHOD"}, {"TYPE"}, {"NEXT"}, {"QUERY"},
                                     {"REFRESH_MODE"}, {"PREBUILT"}, {"REWRITE_ENABLED"}, {"BUILD_MODE"}, {"LAST_REFRESH", "DATE"},
                                     {"START_WITH", "DATE"}, {"ERROR", "NUMBER"}};
    const struct {
        QVariantList Row;
        std::function<void(TFrmMatViewEditor*)> Check;
    } cases[] = {
        {{"MV_EMP", "MV_EMP", "NO", "PRIMARY KEY", "FAST", QVariant(), "select empno from emp", "COMMIT", "NO", "N", "IMMEDIATE", QVariant(),
          QVariant(), 0},
         [](TFrmMatViewEditor* e) {
             // FAST comes from the TYPE column and the commit box from REFRESH_MODE. A null
             // START_WITH leaves the date unticked.
             EXPECT_EQ(e->CBRefreshMode->currentText(), QStringLiteral("Fast"));
             EXPECT_TRUE(e->CBOnCommit->isChecked());
             EXPECT_FALSE(e->CBOnDemand->isChecked());
             EXPECT_TRUE(e->RBPrimaryKey->isChecked());
             EXPECT_FALSE(e->CBStartWithDate->isChecked());
         }},
        {{"MV_EMP", "MV_EMP", "NO", "ROWID", "FORCE", "sysdate + 1", "select empno from emp", "DEMAND", "YES", "N", "PREBUILT", QVariant(),
          QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10)), 0},
         [](TFrmMatViewEditor* e) {
             // START_WITH holds one date with a time, and the form splits it over two controls: 5
             // March 2024 goes to the date box and 13:45:10 to the time box. A filled NEXT column
             // ticks its box and supplies the expression.
             EXPECT_EQ(e->CBRefreshMode->currentText(), QStringLiteral("Force"));
             EXPECT_TRUE(e->CBOnPrebuildTable->isChecked());
             EXPECT_TRUE(e->CBStartWithDate->isChecked());
             EXPECT_EQ(e->DateTimePickerStartWith->date(), QDate(2024, 3, 5));
             EXPECT_TRUE(e->CBStartWithTime->isChecked());
             EXPECT_EQ(e->DateTimePickerStartWithTime->time(), QTime(13, 45, 10));
             EXPECT_TRUE(e->CBRefreshInfoNext->isChecked());
             EXPECT_EQ(e->MemoRefreshInfoNext->toPlainText(), QStringLiteral("sysdate + 1"));
         }},
        {{"MV_EMP", "MV_EMP", "NO", "PRIMARY KEY", "NEVER", QVariant(), "select empno from emp", "NEVER", "NO", "N", "IMMEDIATE", QVariant(),
          QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 0},
         [](TFrmMatViewEditor* e) {
             // NEVER in the row is shown as the item "Newer", the same item that writes NEVER
             // REFRESH. The time here is midnight, which is taken as "no time given", so the date
             // is ticked and the time isn't.
             EXPECT_EQ(e->CBRefreshMode->currentText(), QStringLiteral("Newer"));
             EXPECT_TRUE(e->CBStartWithDate->isChecked());
             EXPECT_FALSE(e->CBStartWithTime->isChecked());
         }},
    };
    for (const auto& c : cases) {
        // Answers the editor's main query with the prepared row. The pattern is a regular
        // expression, so the dot is escaped and the table alias is part of the match: rewording
        // that query in the editor would make this handler miss it.
        const int handler = Server->OnMatch(QStringLiteral("sys\\.all_snapshots s"), TStandinAnswer::Query(std::vector<TStandinCol>(cols.begin(), cols.end()), {c.Row}));
        auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"));
        ASSERT_NE(e, nullptr);
        c.Check(e);
        Close(e);
        // The handler has to go before the next case adds its own with the same pattern.
        Server->RemoveHandler(handler);
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Indexes

TEST_F(MatViewEditorTest, IndexChangesBecomeTheirStatements)
{
    Exec(QStringLiteral("create materialized view mv_emp as select empno, ename, sal from emp"));
    Exec(QStringLiteral("create index mv_emp_ix on mv_emp (ename)"));
    Exec(QStringLiteral("create unique index mv_emp_uk on mv_emp (empno)"));
    // Changes in the index grid and the statements they turn into. A new name gives a rename, and
    // changed storage or compression a rebuild. Other columns or another type give a drop and a
    // create, since Oracle can't change those in an existing index. The recreated index repeats
    // the storage that was loaded, so it isn't lost with the drop.
    const struct {
        const char* Name;
        std::function<void(TFrmMatViewEditor*)> Edit;
        const char* Script;
    } cases[] = {
        {"rename", [](TFrmMatViewEditor* e) { Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX")); SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_IX2"}}); },
         "-- Modify indexes\nalter index MV_EMP_IX rename to MV_EMP_IX2;\n\n"},
        {"rename and compress",
         [](TFrmMatViewEditor* e) {
             // The rename is written first, so the rebuild after it has to use the new name
             // MV_EMP_IX2. In the other order it would need the old one.
             Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX"));
             SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_IX2"}, {"COMPRESSION", "ENABLED"}, {"PREFIX_LENGTH", "1"}});
         },
         "-- Modify indexes\nalter index MV_EMP_IX rename to MV_EMP_IX2;\nalter index MV_EMP_IX2 rebuild compress 1;\n\n"},
        {"columns changed",
         [](TFrmMatViewEditor* e) { Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX")); SetRow(e->MT_Indexes, {{"COLUMNS", "ename, sal"}}); },
         "-- Modify indexes\ndrop index MV_EMP_IX;\ncreate index MV_EMP_IX on MV_EMP (ENAME, SAL)\n  tablespace USERS\n  pctfree 10\n  initrans 2\n"
         "  maxtrans 255\n  storage\n  (\n    initial 64K\n    next 1M\n    minextents 1\n    maxextents unlimited\n  );\n\n"},
        {"type changed", [](TFrmMatViewEditor* e) { Locate(e->MT_Indexes, QStringLiteral("MV_EMP_UK")); SetRow(e->MT_Indexes, {{"Type", "NORMAL"}}); },
         "-- Modify indexes\ndrop index MV_EMP_UK;\ncreate index MV_EMP_UK on MV_EMP (EMPNO)\n  tablespace USERS\n  pctfree 10\n  initrans 2\n"
         "  maxtrans 255\n  storage\n  (\n    initial 64K\n    next 1M\n    minextents 1\n    maxextents unlimited\n  );\n\n"},
        {"storage only",
         [](TFrmMatViewEditor* e) {
             // Only the three changed settings are written, not the whole storage of the row. The
             // extent is held in bytes and written with a unit: 131072 / 1024 = 128, so "initial
             // 128K".
             Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX"));
             SetRow(e->MT_Indexes, {{"TABLESPACE_NAME", "SYSAUX"}, {"PCT_FREE", "20"}, {"INITIAL_EXTENT", "131072"}});
         },
         "-- Modify indexes\nalter index MV_EMP_IX rebuild tablespace SYSAUX pctfree 20 storage ( initial 128K );\n\n"},
        {"added then removed",
         [](TFrmMatViewEditor* e) {
             // A row that was added and deleted before saving is unknown to the server. The two
             // edits cancel out, and a DROP for it would fail.
             e->tbEditTableAddIndex->trigger();
             SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_NEW"}, {"COLUMNS", "sal"}});
             e->MT_Indexes->Delete();
         },
         ""},
        {"dropped", [](TFrmMatViewEditor* e) { Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX")); e->MT_Indexes->Delete(); },
         "-- Drop indexes\ndrop index MV_EMP_IX;\n\n"},
        {"added with a comment",
         [](TFrmMatViewEditor* e) {
             // An index added by hand carries no storage values, so its CREATE has no storage
             // part, unlike the recreated ones above.
             e->tbEditTableAddIndex->trigger();
             SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_EMP_SAL"}, {"COLUMNS", "sal"}});
             e->EMViewComment->setText(QStringLiteral("Pay"));
         },
         "-- Add indexes\ncreate index MV_EMP_SAL on MV_EMP (SAL);\n\n\n-- Modify table comment\ncomment on table SCOTT.MV_EMP is 'Pay';\n\n"},
    };
    // The scripts are compared but not run, so both indexes are still in their first state when
    // the next case loads them.
    for (const auto& c : cases) {
        auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"));
        ASSERT_NE(e, nullptr);
        c.Edit(e);
        EXPECT_EQ(AlterScript(e), QLatin1String(c.Script)) << c.Name;
        Close(e);
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(MatViewEditorTest, AViewMadeInTheEditorLoadsEqualInAnotherAndItsIndexChangesApply)
{
    // Fills the form, applies it and compares what a second editor reads from the server. That the
    // first editor shows its own values proves little, since they may be what was typed. The
    // second half does the same for changes to the indexes.
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_RT"), true);
    ASSERT_NE(e, nullptr);
    e->SMQuery->SetText(QStringLiteral("select empno, ename, sal from emp"));
    e->CBAttributesTablespace->setEditText(QStringLiteral("USERS"));
    e->CBPercentFree->setEditText(QStringLiteral("5"));
    e->CBLogging->setChecked(true);
    e->CBCompress->setChecked(true);
    e->CBCompressList->setCurrentIndex(e->CBCompressList->findText(QStringLiteral("Archive Low")));
    e->CBCache->setChecked(true);
    e->CBParallel->setChecked(true);
    e->CBParallelDegree->setEditText(QStringLiteral("4"));
    e->CBParallelInstances->setEditText(QStringLiteral("1"));
    e->CBRefreshMode->setCurrentText(QStringLiteral("Complete"));
    e->CBOnDemand->setChecked(true);
    e->CBRefreshInfoWith->setChecked(true);
    e->RBPrimaryKey->setChecked(true);
    e->CBForUpdate->setChecked(true);
    e->CBEnableQueryRewrite->setChecked(true);
    e->EMViewComment->setText(QStringLiteral("Round trip"));
    e->tbEditTableAddIndex->trigger();
    // The grid keeps sizes as plain numbers in text fields. They reappear below in short form:
    // 131072 as 128K, 1048576 as 1M, and 2147483645 extents as "unlimited".
    SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_RT_IX"}, {"COLUMNS", "ename, sal desc"}, {"TABLESPACE_NAME", "USERS"}, {"PCT_FREE", "20"},
                           {"INI_TRANS", "4"}, {"MAX_TRANS", "255"}, {"INITIAL_EXTENT", "131072"}, {"NEXT_EXTENT", "1048576"},
                           {"MIN_EXTENTS", "1"}, {"MAX_EXTENTS", "2147483645"}, {"COMPRESSION", "ENABLED"}, {"PREFIX_LENGTH", "1"}});
    e->MT_Indexes->Edit();
    // The summary is computed from the current row, so the numbers have to be posted first. SetRow
    // writes just the fields it's given and doesn't update this one.
    e->MT_Indexes->FieldByName(QStringLiteral("StorageInfo"))->SetAsString(e->StorageInfoText());
    e->MT_Indexes->Post();
    Apply(e);
    // On failure the message also prints the script that was sent, since the Oracle error alone
    // seldom tells which statement was refused.
    ASSERT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString() << e->SMSQLWin->Text().toStdString();
    // After a successful Apply, the editor treats the view as existing, so the next changes are
    // compared with the stored state instead of producing another CREATE.
    EXPECT_FALSE(e->bNewObject);
    EXPECT_EQ(One(QStringLiteral("select comments from user_mview_comments where mview_name = 'MV_RT'")), QStringLiteral("Round trip"));

    auto other = Hidden<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_RT"));
    // Turns the form into a list of strings, with ticks as "0" or "1", so that one comparison
    // covers it and a failure shows which position differs. The expected list below has to keep
    // the same order.
    const auto form = [](TFrmMatViewEditor* f) {
        return QStringList{f->CBAttributesTablespace->currentText(), f->CBPercentFree->currentText(), QString::number(f->CBLogging->isChecked()),
                           QString::number(f->CBCompress->isChecked()), f->CBCompressList->currentText(), QString::number(f->CBCache->isChecked()),
                           f->CBParallelDegree->currentText(), f->CBParallelInstances->currentText(), f->CBRefreshMode->currentText(),
                           QString::number(f->CBOnDemand->isChecked()), QString::number(f->RBPrimaryKey->isChecked()),
                           QString::number(f->CBForUpdate->isChecked()), QString::number(f->CBEnableQueryRewrite->isChecked()),
                           f->EMViewComment->text(), f->SMQuery->Text()};
    };
    EXPECT_EQ(form(other.get()), (QStringList{"USERS", "5", "1", "1", "Archive Low", "1", "4", "1", "Complete", "1", "1", "1", "1", "Round trip",
                                              "select empno, ename, sal from emp"}));
    ASSERT_TRUE(Locate(other->MT_Indexes, QStringLiteral("MV_RT_IX")));
    EXPECT_EQ(other->MT_Indexes->FieldByName(QStringLiteral("COLUMNS"))->AsString(), QStringLiteral("ENAME, SAL DESC"));
    EXPECT_EQ(other->MT_Indexes->FieldByName(QStringLiteral("StorageInfo"))->AsString(),
              QStringLiteral("tablespace users pctfree 20 initrans 4 maxtrans 255 storage ( initial 128K next 1M minextents 1 maxextents unlimited )"));
    // Both editors now show loaded data, so their scripts must match as well. This also covers
    // clauses that the list above doesn't contain.
    EXPECT_EQ(Script(e), Script(other.get()));

    // Renamed, recompressed, one dropped, one added: the ALTER script applied, loaded equal.
    Exec(QStringLiteral("create index mv_rt_ix2 on mv_rt (empno)"));
    // The second index was created behind the back of the open editor. It has to be closed and
    // opened again, or its grid wouldn't have the row that is deleted below.
    Close(e);
    e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_RT"));
    ASSERT_NE(e, nullptr);
    Locate(e->MT_Indexes, QStringLiteral("MV_RT_IX"));
    // Switching compression off also needs an empty prefix length, as the loaded row still has the
    // 1 from the first half.
    SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_RT_IXR"}, {"COMPRESSION", "DISABLED"}, {"PREFIX_LENGTH", ""}});
    Locate(e->MT_Indexes, QStringLiteral("MV_RT_IX2"));
    e->MT_Indexes->Delete();
    e->tbEditTableAddIndex->trigger();
    SetRow(e->MT_Indexes, {{"INDEX_NAME", "MV_RT_SAL"}, {"COLUMNS", "sal"}, {"Type", "UNIQUE"}});
    Apply(e);
    ASSERT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString() << e->SMSQLWin->Text().toStdString();
    auto again = Hidden<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_RT"));
    // Collects six fields of each row in grid order. Equal lists mean equal values, an equal
    // number of indexes and the same order in both editors.
    const auto indexes = [](TFrmMatViewEditor* f) {
        QStringList rows;
        for (f->MT_Indexes->First(); !f->MT_Indexes->Eof(); f->MT_Indexes->Next())
            for (const char* field : {"INDEX_NAME", "Type", "COLUMNS", "COMPRESSION", "PREFIX_LENGTH", "StorageInfo"})
                rows << f->MT_Indexes->FieldByName(QLatin1String(field))->AsString();
        return rows;
    };
    EXPECT_EQ(indexes(e), indexes(again.get()));
    // Two indexes before the change, one renamed, one dropped and one added, leaves two. The next
    // query asks for their names, so the count can't be right by accident.
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_indexes where table_name = 'MV_RT'")), QStringLiteral("2"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_indexes where table_name = 'MV_RT' and compression = 'DISABLED'"
                                 " and index_name in ('MV_RT_IXR', 'MV_RT_SAL')")),
              QStringLiteral("2"));
    // The applied state has become the new starting point. If the editor still compared with the
    // old one, the same changes would be offered a second time.
    EXPECT_EQ(AlterScript(e), QString());
}

TEST_F(MatViewEditorTest, DropAsksAndOpenTableOpensTheContainer)
{
    Exec(QStringLiteral("create materialized view mv_emp as select empno from emp"));
    Exec(QStringLiteral("create index mv_emp_ix on mv_emp (empno)"));
    QStringList opened, dropped;
    // Records the call as text instead of opening an editor. The last number is the "is new" flag,
    // so the expected 0 means that an existing object is opened.
    Routes().OpenObjectEditor = [&opened](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&, bool isNew, bool,
                                          const QString&) { opened << QStringLiteral("%1 %2 %3 %4").arg(kind).arg(owner, name).arg(isNew); };
    // Reports success without dropping anything, so the test can look at the request alone and the
    // view remains.
    Routes().DropObject = [&dropped](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&, bool) {
        dropped << QStringLiteral("%1 %2 %3").arg(kind).arg(owner, name);
        return true;
    };
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"));
    ASSERT_NE(e, nullptr);
    // The mouse click below is sent to a button in this window, so the window is shown first.
    e->show();
    QTest::mouseClick(e->SpeedButton1, Qt::LeftButton);
    // The button asks for a table of the same owner and name: the rows of a materialized view are
    // stored in a table with the view's name.
    EXPECT_EQ(opened, QStringList{QStringLiteral("%1 SCOTT MV_EMP 0").arg(igTable)});
    // The index commands run at once.
    e->mtableEditorAnalyzeIndex->trigger();
    e->mtableEditorRebuildIndex->trigger();
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Index analyzed"))) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("Index rebuilded"))) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    // Sizes from the user's segments, as the Size column shows them.
    Server->OnMatch(QStringLiteral("from user_segments"),
                    TStandinAnswer::Query({{"SEGMENT_NAME"}, {"SUM(BYTES)", "NUMBER"}}, {{"MV_EMP_IX", 1048577}}));
    e->tbEditTableShowIndexSize->trigger();
    ASSERT_TRUE(Locate(e->MT_Indexes, QStringLiteral("MV_EMP_IX")));
    // The answer is 1048577 bytes, one more than a megabyte, and is shown without decimals as 1
    // MB.
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("INDEX_SIZE_ALT"))->AsString(), QStringLiteral("1 MB"));
    // A size moves to the next unit when it's above the limit, not when it reaches it: 1024 stays
    // "1024 b" and 1025 becomes "1 KB". A fraction is kept if it's large enough to show: 1536 *
    // 1024 bytes divided by 1048576 is 1.5.
    for (const auto& [bytes, text] : {std::pair{qint64(1024), "1024 b"}, {qint64(1025), "1 KB"}, {qint64(1073741825), "1 GB"},
                                      {qint64(1536) * 1024, "1.5 MB"}})
        EXPECT_EQ(TFrmMatViewEditor::SizeText(bytes), QLatin1String(text)) << bytes;
    // The answer has to be set before the command is triggered, since the question is asked while
    // trigger() runs. After "no", the drop route must not have been called.
    Ui.Answer(vcl::IDNO);
    e->tnDrop1->trigger();
    EXPECT_TRUE(dropped.isEmpty());
    // Checked with ASSERT because last() on an empty list isn't allowed.
    ASSERT_FALSE(Ui.Messages.isEmpty());
    EXPECT_EQ(Ui.Messages.last().Text, QStringLiteral("Drop materialized view MV_EMP?"));
    Ui.Answer(vcl::IDYES);
    e->tnDrop1->trigger();
    EXPECT_EQ(dropped, QStringList{QStringLiteral("%1 SCOTT MV_EMP").arg(igMaterialized_View)});
}

TEST_F(MatViewEditorTest, TheDataPageShowsTheRowsAndTheQueryGoesToAPlanWindow)
{
    Exec(QStringLiteral("create materialized view mv_emp as select empno, ename from emp"));
    QStringList explained;
    Routes().NewExplainPlanWindowWithText = [&explained](const QString& text, const QString&) { explained << text; };
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_EMP"));
    ASSERT_NE(e, nullptr);
    e->show();
    Server->ClearLog();
    e->PCMatView->SetActivePage(e->TSData);
    // The change handler is called by hand after the page is set, so the test doesn't depend on
    // the page control raising it for a change made by code.
    e->PCMatViewChange();
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    // The button panel is hidden on the data page and comes back on the query page. isVisible can
    // be used here because the editor has been shown.
    EXPECT_FALSE(e->PanelButtons->isVisible());
    // The row id is selected along with the columns, which needs the alias t, because Oracle
    // doesn't accept a bare * next to another item.
    EXPECT_FALSE(Server->Statements().filter(QStringLiteral("select t.*, t.rowid from SCOTT.MV_EMP t")).isEmpty())
        << Server->Statements().join(u'\n').toStdString();
    e->PCMatView->SetActivePage(e->TSQuery);
    e->PCMatViewChange();
    EXPECT_TRUE(e->PanelButtons->isVisible());
    e->tbExplPlanWnd->trigger();
    // The route gets the plain query text, without the CREATE part around it and without a
    // terminator.
    EXPECT_EQ(explained, QStringList{QStringLiteral("select empno, ename from emp")});
}

// ---------------------------------------------------------------------------------------------
// Logs

TEST_F(MatViewEditorTest, LogScriptsFollowTheForm)
{
    // The expected scripts name the master table with its owner SH, which needs this preference.
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    const struct {
        const char* Name;
        std::function<void(TFrmMatViewLogEditor*)> Edit;
        const char* Script;
    } cases[] = {
        {"the example",
         [](TFrmMatViewLogEditor* e) {
             // The column list is attached to the last WITH item, here SEQUENCE. Ticking the new
             // values box is enough for INCLUDING, which is its preset choice.
             e->CBRowid->setChecked(true);
             e->CBSequence->setChecked(true);
             e->EColumns->setText(QStringLiteral("AMOUNT, TIME_ID"));
             e->CBNewValues->setChecked(true);
         },
         "CREATE MATERIALIZED VIEW LOG ON SH.SALES\nNOCACHE\nLOGGING\nNOPARALLEL\nWITH ROWID, SEQUENCE(AMOUNT, TIME_ID)\nINCLUDING NEW VALUES{D}"},
        {"no WITH", [](TFrmMatViewLogEditor* e) { e->CBLogging->setChecked(false); e->CBCache->setChecked(true); },
         "CREATE MATERIALIZED VIEW LOG ON SH.SALES\nCACHE\nNOLOGGING\nNOPARALLEL{D}"},
        {"columns only, excluding", [](TFrmMatViewLogEditor* e) {
             // With no other WITH option ticked, the columns stand alone in brackets. With neither
             // options nor columns, as in the case before, the WITH line is left out.
             e->EColumns->setText(QStringLiteral("AMOUNT"));
             e->CBNewValues->setChecked(true);
             e->RBExcluding->setChecked(true);
         },
         "CREATE MATERIALIZED VIEW LOG ON SH.SALES\nNOCACHE\nLOGGING\nNOPARALLEL\nWITH (AMOUNT)\nEXCLUDING NEW VALUES{D}"},
        {"object id and primary key, parallel as typed", [](TFrmMatViewLogEditor* e) {
             // PRIMARY KEY is written before OBJECT ID although it's ticked second. Degree and
             // instances are taken as typed, so the word DEFAULT passes through as a degree.
             e->CBObjectID->setChecked(true);
             e->CBPrimaryKey->setChecked(true);
             e->CBParallel->setChecked(true);
             e->EDegree->setText(QStringLiteral("DEFAULT"));
             e->EInstances->setText(QStringLiteral("2"));
         },
         "CREATE MATERIALIZED VIEW LOG ON SH.SALES\nNOCACHE\nLOGGING\nPARALLEL ( DEGREE DEFAULT INSTANCES 2 )\nWITH PRIMARY KEY, OBJECT ID{D}"},
    };
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            auto* e = Open<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SH"), QString(), true);
            ASSERT_NE(e, nullptr);
            e->ETableName->setText(QStringLiteral("SALES"));
            // The choice between including and excluding stays closed until the new values box is
            // ticked, so it's checked before the case makes its changes.
            EXPECT_FALSE(e->RBIncluding->isEnabled());
            c.Edit(e);
            EXPECT_EQ(Script(e), Expected(c.Script, slash)) << c.Name;
            // Looking at the script mustn't turn the editor into one for an existing log, so the
            // master's name has to stay open for input.
            EXPECT_FALSE(UEditorControls::IsFixed(e->ETableName));
            Close(e);
        }
    }
}

TEST_F(MatViewEditorTest, ALogLoadsEqualAndItsHiddenEditorsScriptMakesItAgain)
{
    auto* e = Open<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SCOTT"), QString(), true);
    ASSERT_NE(e, nullptr);
    e->ETableName->setText(QStringLiteral("EMP"));
    e->CBCache->setChecked(true);
    e->CBParallel->setChecked(true);
    e->EDegree->setText(QStringLiteral("2"));
    e->EInstances->setText(QStringLiteral("1"));
    e->CBRowid->setChecked(true);
    e->CBSequence->setChecked(true);
    e->EColumns->setText(QStringLiteral("ENAME, SAL"));
    e->CBNewValues->setChecked(true);
    // Taken before Apply, so it's the script of the typed form. It's then compared with the
    // scripts of the reloaded editor and of the hidden one.
    const QString made = Script(e);
    Apply(e);
    ASSERT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_FALSE(e->bNewObject);
    EXPECT_TRUE(UEditorControls::IsFixed(e->ETableName));
    // The server chose this name for the log table. The form didn't contain it before, so it can
    // only come from the reload.
    EXPECT_EQ(e->EMVLTableName->text(), QStringLiteral("MLOG$_EMP"));
    EXPECT_EQ(Script(e), made);
    // Joins the columns into one string, so that two states of the log can be compared at once.
    // The expected text reads as the table name followed by YES, NO, NO, YES, YES, YES for row
    // ids, primary key, object id, filter columns, sequence and new values.
    const QString row = QStringLiteral("select log_table || rowids || primary_key || object_id || filter_columns || sequence || include_new_values"
                                       " from all_mview_logs where master = 'EMP'");
    const QString before = One(row);
    EXPECT_EQ(before, QStringLiteral("MLOG$_EMPYESNONOYESYESYES"));

    // Applied again it is refused, and the refusal marked.
    Apply(e);
    // The second Apply sends the CREATE again, and ORA-12000 is the server saying that the master
    // already has a log. The messages are cleared afterwards, because a later check expects no
    // errors.
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-12000"))) << ErrorText().toStdString();
    Ui.Messages.clear();

    // The hidden editor's script, run after a drop, gives the same row.
    auto hidden = Hidden<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SCOTT"), QStringLiteral("EMP"));
    const QString ddl = Script(hidden.get());
    EXPECT_EQ(ddl, made);
    Exec(QStringLiteral("drop materialized view log on emp"));
    // Cuts off the final semicolon. It separates statements in a script and isn't part of the SQL
    // sent to the server. One character is enough because the terminator is set to the semicolon
    // in this test.
    Exec(ddl.chopped(1));
    EXPECT_EQ(One(row), before);

    // Without DBA rights the filter columns come from the log table, less the log's and the key's.
    Server->OnMatch(QStringLiteral("dba_mview_log_filter_cols"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    auto fallback = Hidden<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SCOTT"), QStringLiteral("EMP"));
    EXPECT_EQ(fallback->EColumns->text(), QStringLiteral("ENAME, SAL"));
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();

    auto missing = Hidden<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SCOTT"), QStringLiteral("NOPE"));
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("MV Log NOPE not found in database")));
    EXPECT_TRUE(missing->bNewObject);
}

// ---------------------------------------------------------------------------------------------
// The index grid's column picker and storage dialog; the log's column picker

TEST_F(MatViewEditorTest, TheIndexGridPicksColumnsAndEditsStorageInDialogs)
{
    Exec(QStringLiteral("create materialized view mv_pick as select empno, ename, sal from emp"));
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_PICK"));
    ASSERT_NE(e, nullptr);
    e->tbEditTableAddIndex->trigger();
    // The add command leaves the new row in edit state, so the field can be set without calling
    // Edit first. Posting it makes it the current row for the pickers.
    e->MT_Indexes->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(QStringLiteral("MV_PICK_IX"));
    e->MT_Indexes->Post();
    // Starts at -1, which no row count can be, so a picker that didn't open isn't mistaken for one
    // that offered nothing.
    int offered = -1;
    // The reaction is set before the dialog is opened. The dialog is modal, so the click that
    // opens it returns only after these steps have closed it.
    Ui.OnDialog([&offered](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Select index columns"));
        offered = p->MT_AllCol->RecordCount();
        QTest::mouseClick(p->bMoveAllToRight, Qt::LeftButton);
        QTest::mouseClick(p->btnOK, Qt::LeftButton);
    });
    // Calls the handler of the grid column's button directly, which avoids having to find the
    // button's place on the screen. It works on the current index row.
    e->DBGridIndexes->FindFieldColumn(QStringLiteral("COLUMNS"))->OnEditButtonClick(nullptr);
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("COLUMNS"))->AsString(), QStringLiteral("EMPNO, ENAME, SAL"));
    // The storage dialog fills the row; Cancel changes nothing.
    Ui.OnDialog([](QDialog* d) {
        auto* s = qobject_cast<TFrmStorageParameters*>(d);
        ASSERT_NE(s, nullptr);
        QTest::mouseClick(s->btnCancel, Qt::LeftButton);
    });
    e->DBGridIndexes->FindFieldColumn(QStringLiteral("StorageInfo"))->OnEditButtonClick(nullptr);
    // The row had no storage before, so the empty text shows that Cancel wrote nothing.
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("StorageInfo"))->AsString(), QString());
    Ui.OnDialog([](QDialog* d) {
        auto* s = qobject_cast<TFrmStorageParameters*>(d);
        ASSERT_NE(s, nullptr);
        s->CBTablespace->setEditText(QStringLiteral("USERS"));
        s->EPctFree->setText(QStringLiteral("20"));
        s->EInitialTrans->setText(QStringLiteral("4"));
        s->EMaxTrans->setText(QStringLiteral("255"));
        s->EInitialExtent->setText(QStringLiteral("128"));
        // Number and unit are separate controls. Unit 1 makes 128 into 131072, which is 128 *
        // 1024, and unit 2 makes the 1 of the next extent into 1M. The unlimited box is stored as
        // the number 2147483645.
        s->CBInitialExtentSize->setCurrentIndex(1);
        s->ENextExtent->setText(QStringLiteral("1"));
        s->CBNextExtentSize->setCurrentIndex(2);
        s->EMinExtent->setText(QStringLiteral("1"));
        s->CBMaxExtentUnlimited->setChecked(true);
        QTest::mouseClick(s->btnOK, Qt::LeftButton);
    });
    e->DBGridIndexes->FindFieldColumn(QStringLiteral("StorageInfo"))->OnEditButtonClick(nullptr);
    const QString storage =
        QStringLiteral("tablespace users pctfree 20 initrans 4 maxtrans 255 storage ( initial 128K next 1M minextents 1 maxextents unlimited )");
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("StorageInfo"))->AsString(), storage);
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("INITIAL_EXTENT"))->AsString(), QStringLiteral("131072"));
    EXPECT_EQ(e->MT_Indexes->FieldByName(QStringLiteral("MAX_EXTENTS"))->AsString(), QStringLiteral("2147483645"));
    // Applied and read again by another editor: the same columns and storage.
    Apply(e);
    ASSERT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString() << e->SMSQLWin->Text().toStdString();
    auto other = Hidden<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_PICK"));
    ASSERT_TRUE(Locate(other->MT_Indexes, QStringLiteral("MV_PICK_IX")));
    EXPECT_EQ(other->MT_Indexes->FieldByName(QStringLiteral("COLUMNS"))->AsString(), QStringLiteral("EMPNO, ENAME, SAL"));
    EXPECT_EQ(other->MT_Indexes->FieldByName(QStringLiteral("StorageInfo"))->AsString().toStdString(), storage.toStdString());
    Close(e);
}

// What the picker offers, its left-hand column names, when the button is clicked (Cancel).
QStringList Offered(testsupport::TScriptedUI& ui, const std::function<void()>& click)
{
    // Returns what was offered as a list, so three results stay apart: columns, an empty list for
    // a picker without columns, and "(no picker)" when none was opened.
    QStringList offered;
    bool asked = false;
    ui.OnDialog([&offered, &asked](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        QString shown;
        // Gathers the labels before the type is checked. If a message box appears instead of the
        // picker, the failure then shows its class and its text.
        for (const QLabel* l : d->findChildren<QLabel*>()) shown += l->text() + u' ';
        ASSERT_NE(p, nullptr) << d->metaObject()->className() << ": " << shown.toStdString();
        asked = true;
        for (p->MT_AllCol->First(); !p->MT_AllCol->Eof(); p->MT_AllCol->Next())
            offered << p->MT_AllCol->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        QTest::mouseClick(p->btnCancel, Qt::LeftButton);
    });
    click();
    // The flag is set inside the dialog's reaction, so it's still false if no dialog came or if it
    // was of another class.
    if (!asked) return {QStringLiteral("(no picker)")};
    return offered;
}

// Opens the editor the way a user does, through the menu action, so it covers the link from the
// command to the editor that Open skips.
TEST_F(MatViewEditorTest, FileNewObjectWindowMaterializedViewOpensAnEmptyEditor)
{
    QAction* a = FrmMain->findChild<QAction*>(QStringLiteral("NewMaterializedView"));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(UNotBuiltCommands::IsNotBuilt(a));
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    // The action doesn't return the editor, so it's taken from the sub window that is active after
    // the trigger. It may still be loading, hence the wait below.
    QMdiSubWindow* sub = FrmMain->MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* e = qobject_cast<TFrmMatViewEditor*>(sub->widget());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->SMQuery->Text().isEmpty());
    EXPECT_EQ(e->MT_Indexes->RecordCount(), 0);
    Close(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// Creating an index needs the columns of a view that doesn't exist yet, so they come from
// describing the query. The log is used to prove that the query is described at most once per text
// and isn't executed.
TEST_F(MatViewEditorTest, ANewViewsPickerOffersTheColumnsOfItsQueryDescribedNotRun)
{
    auto* e = Open<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("SCOTT"), QStringLiteral("MV_NEW"), true);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->bNewObject);
    e->tbEditTableAddIndex->trigger();
    e->MT_Indexes->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(QStringLiteral("MV_NEW_IX"));
    e->MT_Indexes->Post();
    const auto pick = [this, e] { return Offered(Ui, [e] { e->DBGridIndexes->FindFieldColumn(QStringLiteral("COLUMNS"))->OnEditButtonClick(nullptr); }); };
    // The cases run in order on one editor and depend on each other: the repeated query expects no
    // describe call because the case before it has read the same text. In the third query, an
    // alias replaces the column's name with or without AS.
    struct TCase {
        const char* Query;
        QStringList Offered;
        int Describes;   // describe calls sent for it
    } cases[] = {
        // No query, or a text that is no query (the server would run DDL as it parses it): nothing asked.
        {"", {}, 0},
        {"create table t_picked (x number)", {}, 0},
        {"select empno, ename as name, sal * 12 annual from emp", {"EMPNO", "NAME", "ANNUAL"}, 1},
        // The same text again: the columns already read.
        {"select empno, ename as name, sal * 12 annual from emp", {"EMPNO", "NAME", "ANNUAL"}, 0},
        {"with e as (select * from emp) select e.sal, e.\"ENAME\" from e", {"SAL", "ENAME"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Query);
        e->SMQuery->SetText(QString::fromLatin1(c.Query));
        // Remembers the length of the log, so just the entries made by this pick are counted while
        // the earlier ones stay available.
        const qsizetype mark = Server->Log().size();
        EXPECT_EQ(pick(), c.Offered);
        int describes = 0, executes = 0;
        const auto log = Server->Log();
        for (qsizetype i = mark; i < log.size(); ++i) {
            describes += log[i].Kind == QLatin1String("describe") ? 1 : 0;
            executes += log[i].Kind == QLatin1String("execute") ? 1 : 0;
        }
        EXPECT_EQ(describes, c.Describes);
        // An executed query could run long or lock something while the user merely wants a list of
        // columns.
        EXPECT_EQ(executes, 0);
    }
    // Oracle carries out DDL while parsing it, so a describe call alone would have created this
    // table.
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_tables where table_name = 'T_PICKED'")), QStringLiteral("0"));
    // A query the server refuses shows its error and no picker; fixed, the picker comes.
    e->SMQuery->SetText(QStringLiteral("select nosuch from emp"));
    // Called without Offered, because no dialog is expected here. The exception has to reach
    // EXPECT_THROW, and the error window is checked after it.
    EXPECT_THROW(e->DBGridIndexes->FindFieldColumn(QStringLiteral("COLUMNS"))->OnEditButtonClick(nullptr), rtl::Exception);
    EXPECT_TRUE(ErrorText().contains(QStringLiteral("ORA-00904"))) << ErrorText().toStdString();
    e->SMQuery->SetText(QStringLiteral("select ename from emp"));
    // The failed attempt must not be remembered as the answer, so a valid text brings the picker
    // back with its column.
    EXPECT_EQ(pick(), QStringList{QStringLiteral("ENAME")});
    Close(e);
}

// Follows the picker of a new log as the master is typed, changed and mistyped. The column list
// depends on the current text of the name box and not on the one that was read first.
TEST_F(MatViewEditorTest, ANewLogsPickerOffersTheColumnsOfTheMasterChosen)
{
    Exec(QStringLiteral("create table dept (deptno number(2) primary key, dname varchar2(14))"));
    auto* e = Open<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SCOTT"), QString(), true);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->bNewObject);
    const auto pick = [this, e] { return Offered(Ui, [e] { QTest::mouseClick(e->bColumns, Qt::LeftButton); }); };
    // With no master named, the picker still opens and is empty. If it didn't open, the result
    // would be "(no picker)" and not an empty list.
    EXPECT_EQ(pick(), QStringList{});
    // Typed in lower case, the name still finds EMP, which the dictionary holds in upper case.
    e->ETableName->setText(QStringLiteral("emp"));
    EXPECT_EQ(pick(), (QStringList{"EMPNO", "ENAME", "SAL"}));
    // Another master: its columns; the same one again reads nothing more.
    e->ETableName->setText(QStringLiteral("DEPT"));
    EXPECT_EQ(pick(), (QStringList{"DEPTNO", "DNAME"}));
    const qsizetype mark = Server->Log().size();
    EXPECT_EQ(pick(), (QStringList{"DEPTNO", "DNAME"}));
    // The log has the same length as before the second pick, so the columns came from what was
    // already read.
    EXPECT_EQ(Server->Log().size(), mark);
    // A master that is not there offers nothing.
    e->ETableName->setText(QStringLiteral("NOPE"));
    EXPECT_EQ(pick(), QStringList{});
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    Close(e);
}

TEST_F(MatViewEditorTest, TheLogsColumnsArePickedFromTheMastersColumns)
{
    // The log is created without filter columns, so the column box has to be empty at first and
    // what it holds later comes from the picker.
    Exec(QStringLiteral("create materialized view log on emp with rowid"));
    auto* e = Open<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("SCOTT"), QStringLiteral("EMP"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EColumns->text(), QString());
    QStringList offered;
    Ui.OnDialog([&offered](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        ASSERT_NE(p, nullptr);
        for (p->MT_AllCol->First(); !p->MT_AllCol->Eof(); p->MT_AllCol->Next())
            offered << p->MT_AllCol->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        QTest::mouseClick(p->bMoveAllToRight, Qt::LeftButton);
        QTest::mouseClick(p->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(e->bColumns, Qt::LeftButton);
    // The list includes the primary key column EMPNO. The picker offers the master's columns as
    // they are, in table order.
    EXPECT_EQ(offered, (QStringList{"EMPNO", "ENAME", "SAL"}));
    EXPECT_EQ(e->EColumns->text(), QStringLiteral("EMPNO, ENAME, SAL"));
    // With row id as the last WITH option, the picked columns follow it directly in brackets.
    EXPECT_TRUE(Script(e).contains(QStringLiteral("WITH ROWID(EMPNO, ENAME, SAL)"))) << Script(e).toStdString();
    // A read-only box opens no picker.
    e->EColumns->setReadOnly(true);
    QTest::mouseClick(e->bColumns, Qt::LeftButton);
    // No reaction to a dialog is set for this click, and the text must be the same as before it.
    EXPECT_EQ(e->EColumns->text(), QStringLiteral("EMPNO, ENAME, SAL"));
    Close(e);
}

} // namespace
