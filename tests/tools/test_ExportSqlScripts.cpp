// The SQL script export of the Export Tables window: the script's exact bytes, its blocks and
// terminators, scripts run back on the stand-in giving the same tables and rows, a break, errors,
// the zip and the clipboard.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>

#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "support/Sanitizers.h"
#include "tools/ExportTablesFixture.h"

namespace {

using testsupport::TExportTablesFixture;
using testsupport::WaitUntil;

// Saves the two statement separators around each test, since they are program-wide preferences
// that the first test changes.
class ExportSqlScripts : public TExportTablesFixture {
protected:
    void SetUp() override
    {
        TExportTablesFixture::SetUp();
        SavedDDL = Prefs().Get(Pref::CBSeparatorCharacterForDDLStatements);
        SavedDML = Prefs().Get(Pref::CBSeparatorCharacterForDMLStatements);
    }
    void TearDown() override
    {
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, SavedDDL);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, SavedDML);
        TExportTablesFixture::TearDown();
    }

    // A window on the SQL Scripts tab with the given tables selected (in this order).
    TFrmExportTables* OpenOn(const QStringList& tables)
    {
        // With several tables each one is located and then marked in the grid, and the marked rows
        // are exported. With a single table nothing is marked and the current row is the one
        // exported.
        TFrmExportTables* w = Open();
        w->PCExportTables->setCurrentWidget(w->TSSQLScripts);
        for (const QString& t : tables) {
            // Moves the grid to the table; the marking on the next line acts on the current row,
            // so the order of the two matters.
            EXPECT_TRUE(w->LocateTable(t)) << t.toStdString();
            if (tables.size() > 1) w->DBGridExportTables->SelectedRows().SetCurrentRowSelected(true);
        }
        return w;
    }
    // Starts the export and waits for its end. A failed ASSERT leaves only this helper, not the
    // calling test, which then goes on to its own checks.
    void Export(TFrmExportTables* w)
    {
        w->btnExportSQLScripts->click();
        ASSERT_TRUE(WaitExportEnd(w));
    }
    // Runs a script on the main session, statement by statement.
    static void RunScript(const QString& script)
    {
        dac::TOraScript s;
        s.SetSession(DM->OraSessionMain);
        s.SetSQL(script);
        s.Execute();
        // Makes the result permanent even when a script does not end with a commit of its own.
        DM->OraSessionMain->Commit();
    }
    // The rows of a query, each value as its text ("<null>" for none).
    static QStringList Rows(const QString& sql)
    {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        QStringList out;
        while (!q.Eof()) {
            QStringList row;
            // A missing value gets a visible mark so that it differs from an empty text; the row
            // for id 3 of EXP_S reads 3|<null>.
            for (int i = 0; i < q.Fields().Count(); ++i)
                row << (q.Fields()[i]->IsNull() ? QStringLiteral("<null>") : q.Fields()[i]->AsString());
            out << row.join(u'|');
            q.Next();
        }
        return out;
    }
    // The cast gives an int, so that counts compare with plain numbers without a mix of signed and
    // unsigned or of different widths.
    static int Count(const QByteArray& bytes, const char* what) { return int(bytes.count(what)); }

    int SavedDDL = 0, SavedDML = 0;
};

// The layout of a full script: triggers off, truncate, inserts, commit, triggers on. Each block is
// closed by an empty line, while the inserts follow each other directly and only the last has an
// empty line after it.
const QString kEmpExample = QStringLiteral(
    "Alter trigger SCOTT.EMP_BIU disable;\r\n\r\n"
    "Truncate table EMP;\r\n\r\n"
    "Insert /*+ append */ into EMP (ID, NAME)\r\nvalues (1, 'SMITH');\r\n"
    "Insert /*+ append */ into EMP (ID, NAME)\r\nvalues (2, 'JONES');\r\n\r\n"
    "Commit;\r\n\r\n"
    "Alter trigger SCOTT.EMP_BIU enable;\r\n\r\n");

// Runs six settings through one window and compares each file in full. The expected texts also fix
// the order of the blocks and the empty lines between them.
TEST_F(ExportSqlScripts, ScriptsOfTheBlocksAndTerminatorsAreExact)
{
    Exec(QStringLiteral("create table emp (id number(5), name varchar2(20))"));
    Exec(QStringLiteral("insert into emp values (1, 'SMITH')"));
    Exec(QStringLiteral("insert into emp values (2, 'JONES')"));
    // The trigger gives EMP something to disable; EXP_EMPTY has neither triggers nor rows, so its
    // script must lack those parts even though the option is on.
    Exec(QStringLiteral("create or replace trigger emp_biu before insert on emp for each row begin null; end;"));
    Exec(QStringLiteral("create table exp_empty (id number(5))"));
    // Commit is the number of rows between commits, and 0 leaves only the closing one. With 1 and
    // two rows there are three commits: after SMITH, after JONES and the closing one, which has an
    // additional empty line before it.
    const struct {
        const char* Name;
        const char* Table;
        bool Triggers, Drop, Truncate, Delete;
        int Commit;
        const char* Hints;
        // The condition goes into the delete as well as the row query: with id = 2 the script
        // deletes and inserts only JONES.
        const char* Where;
        int Separator;   // 0: ";", 1: "/"
        QString Expected;
    } cases[] = {
        {"the example", "EMP", true, false, true, false, 0, "append", "", 0, kEmpExample},
        {"hint in comment marks", "EMP", true, false, true, false, 0, "--+ append", "", 0, kEmpExample},
        {"slash terminators", "EMP", true, false, false, false, 0, "", "", 1,
         QStringLiteral("Alter trigger SCOTT.EMP_BIU disable\r\n/\r\n\r\n"
                        "Insert into EMP (ID, NAME)\r\nvalues (1, 'SMITH')\r\n/\r\n"
                        "Insert into EMP (ID, NAME)\r\nvalues (2, 'JONES')\r\n/\r\n\r\n"
                        "Commit\r\n/\r\n\r\n"
                        "Alter trigger SCOTT.EMP_BIU enable\r\n/\r\n\r\n")},
        {"commit every row count's divisor: two commit blocks at the end", "EMP", false, false, false, false, 1, "", "", 0,
         QStringLiteral("Insert into EMP (ID, NAME)\r\nvalues (1, 'SMITH');\r\n\r\nCommit;\r\n\r\n"
                        "Insert into EMP (ID, NAME)\r\nvalues (2, 'JONES');\r\n\r\nCommit;\r\n\r\n\r\nCommit;\r\n\r\n")},
        {"a where clause in the delete and the query", "EMP", false, false, false, true, 0, "/*+ no_append */", "id = 2", 0,
         QStringLiteral("Delete from EMP where id = 2;\r\n\r\n"
                        "Insert /*+ no_append */ into EMP (ID, NAME)\r\nvalues (2, 'JONES');\r\n\r\nCommit;\r\n\r\n")},
        {"an empty table: its blocks, no insert, no commit", "EXP_EMPTY", true, true, true, true, 0, "", "", 0,
         QStringLiteral("Drop table EXP_EMPTY cascade constraints;\r\n\r\n"
                        "Truncate table EXP_EMPTY;\r\n\r\nDelete from EXP_EMPTY;\r\n\r\n")},
    };
    TFrmExportTables* w = OpenOn({QStringLiteral("EMP")});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The window stays open over all cases, so the table has to be chosen again each time.
        ASSERT_TRUE(w->LocateTable(QLatin1String(c.Table)));
        // A file of its own for each case, s1.sql to s6.sql, so no overwrite question arises and
        // no old content can pass for new.
        const QString file = File(QStringLiteral("s%1.sql").arg(++n));
        // Both separators are set alike, so that the whole script has one kind of terminator. The
        // slash stands on a line of its own after the statement.
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, c.Separator);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, c.Separator);
        w->ESQLScriptOutputFile->setText(file);
        w->CBSQLScriptsDisableTriggers->setChecked(c.Triggers);
        w->CBSQLScriptsDropTables->setChecked(c.Drop);
        w->CBSQLScriptsTruncateTables->setChecked(c.Truncate);
        w->CBSQLScriptsDeleteRecords->setChecked(c.Delete);
        w->SESQLScriptCommitEvery->setValue(c.Commit);
        w->CBSQLHints->setEditText(QLatin1String(c.Hints));
        w->ESQLScriptWhere->setText(QLatin1String(c.Where));
        Export(w);
        EXPECT_EQ(QString::fromUtf8(FileBytes(file)), c.Expected);
        EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("Export finished!")});
        // The check above compares the whole list of messages, so the next case must begin with an
        // empty one.
        Ui.Messages.clear();
        // When the export is over, the window is back on the tab it was started from and the row
        // counter is blank.
        EXPECT_EQ(w->PCExportTables->currentWidget(), w->TSSQLScripts);
        EXPECT_TRUE(w->LabelRecExporting->text().isEmpty());
    }
}

TEST_F(ExportSqlScripts, TheDefaultsOfTheTab)
{
    TFrmExportTables* w = Open();
    // All seven options start unchecked, so the other tests only switch on what they need and
    // otherwise get plain inserts and a commit.
    for (QCheckBox* c : {w->CBSQLScriptsDropTables, w->CBSQLScriptsCreateTables, w->CBSQLScriptsTruncateTables,
                         w->CBSQLScriptsDeleteRecords, w->CBSQLScriptsDisableTriggers, w->CBSQLScriptsZipFile, w->CBSQLToClipboard})
        EXPECT_FALSE(c->isChecked()) << c->text().toStdString();
    // With this default, tables of up to 4999 rows get only the closing commit. Tests with 1500
    // rows rely on that when they count commits.
    EXPECT_EQ(w->SESQLScriptCommitEvery->value(), 5000);
    EXPECT_EQ(w->SESQLScriptCommitEvery->maximum(), 999999999);
    EXPECT_EQ(w->CBSQLHints->currentText(), QString());
    // The list offers four entries while the edit text starts empty, so no hint is written unless
    // one is chosen.
    EXPECT_EQ(w->CBSQLHints->count(), 4);
    EXPECT_EQ(w->ESQLScriptWhere->placeholderText(), QStringLiteral("Example: 1 = 1 and ID = 100"));
}

// Triggers are disabled and enabled around each table's own block, not once around the whole
// script. Quoted names keep their quotes.
TEST_F(ExportSqlScripts, TriggersOfSeveralTablesAreEachTablesOwnAndEndEnabled)
{
    Exec(QStringLiteral("create table exp_t1 (id number(5))"));
    Exec(QStringLiteral("create table exp_t2 (id number(5))"));
    Exec(QStringLiteral("insert into exp_t1 values (1)"));
    Exec(QStringLiteral("create or replace trigger exp_t1_a before insert on exp_t1 for each row begin null; end;"));
    Exec(QStringLiteral("create or replace trigger \"Exp_t1_b\" before insert on exp_t1 for each row begin null; end;"));
    Exec(QStringLiteral("create or replace trigger exp_t2_a before insert on exp_t2 for each row begin null; end;"));
    // EXP_S comes from the fixture and has no triggers, so its part begins directly with the
    // truncate.
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_T1"), QStringLiteral("EXP_T2"), QStringLiteral("EXP_S")});
    const QString file = File(QStringLiteral("t.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsDisableTriggers->setChecked(true);
    w->CBSQLScriptsTruncateTables->setChecked(true);
    Export(w);
    const QString script = QString::fromUtf8(FileBytes(file));
    // Only the beginning is compared; the inserts of EXP_S follow. EXP_T2 has no rows and so gets
    // neither insert nor commit, but its trigger is still enabled again.
    EXPECT_TRUE(script.startsWith(QStringLiteral(
        "Alter trigger SCOTT.EXP_T1_A disable;\r\nAlter trigger SCOTT.\"Exp_t1_b\" disable;\r\n\r\nTruncate table EXP_T1;\r\n\r\n"
        "Insert into EXP_T1 (ID)\r\nvalues (1);\r\n\r\nCommit;\r\n\r\n"
        "Alter trigger SCOTT.EXP_T1_A enable;\r\nAlter trigger SCOTT.\"Exp_t1_b\" enable;\r\n\r\n"
        "Alter trigger SCOTT.EXP_T2_A disable;\r\n\r\nTruncate table EXP_T2;\r\n\r\n"
        "Alter trigger SCOTT.EXP_T2_A enable;\r\n\r\nTruncate table EXP_S;\r\n\r\n")))
        << script.toStdString();
    // Run back on a target holding the same tables and triggers: the rows, and triggers enabled.
    Exec(QStringLiteral("alter trigger exp_t1_a disable"));
    // EXP_T1_A was switched off after the export, so the ENABLED read back below is the work of
    // the script.
    RunScript(script);
    EXPECT_EQ(Rows(QStringLiteral("select id from exp_t1")), QStringList{QStringLiteral("1")});
    // Upper case sorts before lower case here: EXP_T2_A comes before Exp_t1_b, because X precedes
    // x in the character set.
    EXPECT_EQ(Rows(QStringLiteral("select trigger_name, status from user_triggers order by 1")),
              (QStringList{QStringLiteral("EXP_T1_A|ENABLED"), QStringLiteral("EXP_T2_A|ENABLED"), QStringLiteral("Exp_t1_b|ENABLED")}));
    // Three rows and not six: the script's truncate removed the old ones before the inserts.
    EXPECT_EQ(Rows(QStringLiteral("select id, n from exp_s order by id")),
              (QStringList{QStringLiteral("1|1.5"), QStringLiteral("2|-999.99"), QStringLiteral("3|<null>")}));
}

// The strongest check of the literals: 3000 rows of many column types are exported, the table is
// dropped and rebuilt by the script, and rows and column descriptions must equal those read
// before.
TEST_F(ExportSqlScripts, DropAndCreateScriptRunBackGivesTheSameTablesAndRows)
{
    // The table's DDL as the table editor hands it over: LF line ends, two at the end.
    const QString createText = QStringLiteral(
        "create table \"Mixed_Kinds\" (id number(38) primary key, amount number(5,2), txt varchar2(200), d date,\n"
        "  ts timestamp(9), tz timestamp(6) with time zone, ym interval year(2) to month, ds interval day(2) to second(6),\n"
        "  r raw(16), doc clob, constraint mixed_amount_ck check (amount > -1000));\n\n"
        "create index mixed_txt_ix on \"Mixed_Kinds\" (txt);\n\n"
        "comment on table \"Mixed_Kinds\" is 'Every kind the export writes';\n\n");
    // Cuts the text into the create table, the index and the comment, and runs them one by one.
    // The piece after the last separator is empty and is skipped.
    for (const QString& statement : createText.split(QStringLiteral(";\n\n"), Qt::SkipEmptyParts)) Exec(statement);
    // The ids exceed a 64-bit integer, so a detour through a machine number would show. The
    // amounts run from -499.25 to 499.75 and fit number(5,2). Each mod puts nulls at another
    // rhythm, and the texts hold an apostrophe and both CR LF and a lone LF.
    Exec(QStringLiteral(
        "begin for i in 1 .. 3000 loop insert into \"Mixed_Kinds\" values (i * 100000000000000000000 + i, "
        "case when mod(i, 7) = 0 then null else mod(i, 1000) - 499.25 end, "
        "case when mod(i, 5) = 0 then null when mod(i, 5) = 1 then 'O''Brien ' || i || chr(13) || chr(10) || 'next' "
        "else 'line ' || i || chr(10) || 'x' end, "
        "case when mod(i, 3) = 0 then null else to_date('2024-01-01 10:20:30', 'yyyy-mm-dd hh24:mi:ss') + i end, "
        "to_timestamp('2024-02-03 04:05:06.123456789', 'yyyy-mm-dd hh24:mi:ss.ff9'), "
        "to_timestamp_tz('2024-02-03 04:05:06.5 +02:00', 'yyyy-mm-dd hh24:mi:ss.ff tzh:tzm'), "
        "to_yminterval('1-' || mod(i, 12)), to_dsinterval('3 04:05:06.25'), "
        "case when mod(i, 4) = 0 then null else hextoraw('0A0B0C') end, 'doc ' || i); end loop; end;"));
    // Holds a copy of the program-wide routes and puts it back when the test ends, also when an
    // ASSERT leaves early. The lambda set below refers to local variables, so it must not stay in
    // place after the test.
    struct TRoute {
        UObjectsOperations::TRoutes Saved = UObjectsOperations::Routes();
        ~TRoute() { UObjectsOperations::Routes() = Saved; }
    } route;
    QStringList asked;
    UObjectsOperations::Routes().GetDDLForObj = [&](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&) {
        // Notes the object kind, the owner and name, and a 1 when the call comes on the main
        // thread.
        asked << QStringLiteral("%1 %2.%3 %4").arg(int(kind)).arg(owner, name).arg(QThread::currentThread() == qApp->thread());
        return createText;
    };
    TFrmExportTables* w = OpenOn({QStringLiteral("Mixed_Kinds")});
    EXPECT_TRUE(w->CBSQLScriptsCreateTables->isEnabled());
    // The clob is missing from the query because the script leaves it out, so it could not match
    // afterwards. The raw value is compared as hex text.
    const QString select = QStringLiteral("select id, amount, txt, d, ts, tz, ym, ds, rawtohex(r) from \"Mixed_Kinds\" order by id");
    const QString columns = QStringLiteral(
        "select column_name, data_type, data_precision, data_scale, nullable from user_tab_columns where table_name = "
        "'Mixed_Kinds' order by column_id");
    // Read before the export, since running the script drops the table these come from.
    const QStringList rows = Rows(select), described = Rows(columns);
    // Ensures that the comparison at the end is not one of two empty lists.
    ASSERT_EQ(rows.size(), 3000);
    const QString file = File(QStringLiteral("mixed.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsDropTables->setChecked(true);
    w->CBSQLScriptsCreateTables->setChecked(true);
    // Three full thousands give three commits and the end gives a fourth, even though no row
    // follows the third.
    w->SESQLScriptCommitEvery->setValue(1000);
    Export(w);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("Export finished!")});
    // One request for the one table, with the final 1 showing that the DDL was asked for on the
    // main thread while the export works in its own.
    EXPECT_EQ(asked, QStringList{QString::number(int(igTable)) + QStringLiteral(" SCOTT.Mixed_Kinds 1")});
    const QByteArray bytes = FileBytes(file);
    // These three bytes are the UTF-8 byte order mark, which must not stand before the first
    // statement.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Equal counts mean that no lone LF is left, although the DDL was handed over with LF ends and
    // the data holds some.
    EXPECT_EQ(Count(bytes, "\n"), Count(bytes, "\r\n"));   // every line ends with CR LF
    EXPECT_TRUE(bytes.startsWith("Drop table \"Mixed_Kinds\" cascade constraints;\r\n\r\ncreate table \"Mixed_Kinds\" ("));
    EXPECT_EQ(Count(bytes, "Insert into \"Mixed_Kinds\" (ID, AMOUNT, TXT, D, TS, TZ, YM, DS, R)\r\nvalues ("), 3000);
    EXPECT_EQ(Count(bytes, "\r\nCommit;\r\n"), 4);   // after 1000, 2000, 3000 and the last row
    // A column whose type has no literal is named in a comment, so a reader of the script can see
    // that data is missing.
    EXPECT_TRUE(bytes.contains("-- Columns of \"Mixed_Kinds\" left out (no literal for their type): DOC\r\n"));
    // For i = 1 the remainder by 5 is 1, which gives the O'Brien text. Its line break is written
    // as chr calls, so the value does not depend on the line ends of the file.
    EXPECT_TRUE(bytes.contains("'O''Brien 1'||chr(13)||chr(10)||'next'"));
    EXPECT_TRUE(bytes.contains("hextoraw('0A0B0C')"));
    EXPECT_TRUE(bytes.contains("to_yminterval('"));
    EXPECT_TRUE(bytes.contains("to_dsinterval('"));
    // Drops the table and builds it again from the script, so the comparisons below read only what
    // the script wrote.
    RunScript(QString::fromUtf8(bytes));
    EXPECT_EQ(Rows(select), rows);
    EXPECT_EQ(Rows(columns), described);
    // The rows come back without their documents, as the script's comment announced.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from \"Mixed_Kinds\" where doc is null")), QStringList{QStringLiteral("3000")});
    // The name filter leaves out the index of the unnamed primary key, whose name is given by the
    // database.
    EXPECT_EQ(Rows(QStringLiteral("select index_name from user_indexes where table_name = 'Mixed_Kinds' and index_name like 'MIXED%'")),
              QStringList{QStringLiteral("MIXED_TXT_IX")});
}

// Unlike the test before, this one leaves the DDL route alone and so covers the text the program
// itself makes, comments included.
TEST_F(ExportSqlScripts, CreateTablesWritesTheTableEditorsScriptAndItRunsBack)
{
    Exec(QStringLiteral("create table exp_c (id number(5) constraint exp_c_pk primary key, name varchar2(20) not null,"
                        " note varchar2(30) default 'none')"));
    Exec(QStringLiteral("comment on table exp_c is 'Two rows'"));
    Exec(QStringLiteral("insert into exp_c values (1, 'A', 'first')"));
    // The null goes into a column with a default. If the script left the column out for this row,
    // the default 'none' would appear on the way back and the rows would differ.
    Exec(QStringLiteral("insert into exp_c values (2, 'B', null)"));
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_C")});
    // The table editor makes the table's DDL.
    EXPECT_TRUE(w->CBSQLScriptsCreateTables->isEnabled());
    // The tool tip is empty while the option can be used; the next test expects a text when it
    // cannot.
    EXPECT_TRUE(w->CBSQLScriptsCreateTables->toolTip().isEmpty());
    const QString select = QStringLiteral("select id, name, note from exp_c order by id");
    // Includes the length and the default, which the script must carry over together with the
    // types.
    const QString columns = QStringLiteral("select column_name, data_type, data_precision, data_length, nullable, data_default"
                                           " from user_tab_columns where table_name = 'EXP_C' order by column_id");
    const QStringList rows = Rows(select), described = Rows(columns);
    const QString file = File(QStringLiteral("create.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsDropTables->setChecked(true);
    w->CBSQLScriptsCreateTables->setChecked(true);
    Export(w);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("Export finished!")});
    const QByteArray bytes = FileBytes(file);
    EXPECT_TRUE(bytes.startsWith("Drop table EXP_C cascade constraints;\r\n\r\n-- Create table\r\ncreate table EXP_C\r\n(\r\n"))
        << bytes.left(200).toStdString();
    EXPECT_EQ(Count(bytes, "\n"), Count(bytes, "\r\n"));
    RunScript(QString::fromUtf8(bytes));
    EXPECT_EQ(Rows(select), rows);
    EXPECT_EQ(Rows(columns), described);
    // P stands for a primary key; finding it by name shows that the constraint kept its own name.
    EXPECT_EQ(Rows(QStringLiteral("select constraint_type from user_constraints where constraint_name = 'EXP_C_PK'")),
              QStringList{QStringLiteral("P")});
    EXPECT_EQ(Rows(QStringLiteral("select comments from user_tab_comments where table_name = 'EXP_C'")), QStringList{QStringLiteral("Two rows")});
}

// Without a DDL route the option would have nothing to write, so the box is disabled and its tool
// tip has a text.
TEST_F(ExportSqlScripts, CreateTablesIsDisabledWhileNothingMakesTheDDL)
{
    struct TRoute {
        UObjectsOperations::TRoutes Saved = UObjectsOperations::Routes();
        ~TRoute() { UObjectsOperations::Routes() = Saved; }
    } route;
    // Cleared before the window is opened, because the state of the check box is read right after
    // opening.
    UObjectsOperations::Routes().GetDDLForObj = nullptr;
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_S")});
    EXPECT_FALSE(w->CBSQLScriptsCreateTables->isEnabled());
    EXPECT_FALSE(w->CBSQLScriptsCreateTables->toolTip().isEmpty());
}

TEST_F(ExportSqlScripts, AnEmptyDDLIsAnErrorNotAMissingTable)
{
    struct TRoute {
        UObjectsOperations::TRoutes Saved = UObjectsOperations::Routes();
        ~TRoute() { UObjectsOperations::Routes() = Saved; }
    } route;
    // The route exists, so the option can be checked, but it delivers nothing.
    UObjectsOperations::Routes().GetDDLForObj = [](TObjectTypeIg, const QString&, const QString&, const QString&) { return QString(); };
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_S")});
    const QString file = File(QStringLiteral("e.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsDropTables->setChecked(true);
    w->CBSQLScriptsCreateTables->setChecked(true);
    Export(w);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("The DDL of table EXP_S could not be made.")});
    // The drop must not reach the file without its create: such a script would remove the table
    // and not bring it back.
    EXPECT_FALSE(FileBytes(file).contains("Drop table"));
}

// The table has a row, yet no insert is possible since neither column has a literal. The delete is
// still written, and with no insert there is no commit.
TEST_F(ExportSqlScripts, ATableOfLobsAloneGetsTheCommentAndNoInsert)
{
    Exec(QStringLiteral("create table exp_lobs (doc clob, pic blob)"));
    Exec(QStringLiteral("insert into exp_lobs values ('text', hextoraw('00'))"));
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_LOBS")});
    const QString file = File(QStringLiteral("lobs.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsDeleteRecords->setChecked(true);
    Export(w);
    EXPECT_EQ(QString::fromUtf8(FileBytes(file)),
              QStringLiteral("Delete from EXP_LOBS;\r\n\r\n-- No column of EXP_LOBS can be written as a literal: DOC, PIC\r\n\r\n"));
}

// Holds the fetches of the second table at two points, so that the break falls at a known place:
// the whole first table and one round trip of the second are in, the third has not been started.
TEST_F(ExportSqlScripts, BreakDuringTheSecondOfThreeTablesKeepsWhatWasWritten)
{
    // 1500 rows are more than one round trip of 1000, which makes a second fetch necessary for
    // each table.
    for (const char* t : {"exp_b1", "exp_b2", "exp_b3"}) {
        Exec(QStringLiteral("create table %1 (id number(9), txt varchar2(20))").arg(QLatin1String(t)));
        Exec(QStringLiteral("begin for i in 1 .. 1500 loop insert into %1 values (i, 'row ' || i); end loop; end;").arg(QLatin1String(t)));
    }
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_B1"), QStringLiteral("EXP_B2"), QStringLiteral("EXP_B3")});
    const QString file = File(QStringLiteral("b.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsZipFile->setChecked(false);
    // The pattern picks the row query of EXP_B2 and ignores case; the fetches of EXP_B1 run
    // through unhindered.
    auto first = Server->BlockNextFetch(QStringLiteral("(?i)from EXP_B2"));
    w->btnExportSQLScripts->click();
    ASSERT_TRUE(first->WaitUntilBlocked());
    // The second block is set while the first still holds. Set after the release, it could miss
    // the next fetch and the export would run on.
    auto held = Server->BlockNextFetch(QStringLiteral("(?i)from EXP_B2"));
    first->Release();
    ASSERT_TRUE(held->WaitUntilBlocked());
    // The labels are updated through the window's event loop, so they are waited for and not read
    // at once.
    EXPECT_TRUE(WaitUntil([&] { return w->LabelInfExporting->text() == QStringLiteral("Export table EXP_B2 in SQL file: ") + file; }));
    EXPECT_TRUE(WaitUntil([&] { return w->LabelRecExporting->text() == QStringLiteral("1000 rows exported..."); }));
    // The break comes while the worker is held in a fetch, and the export has to end although the
    // test never releases that block itself.
    w->bBreak->click();
    ASSERT_TRUE(WaitExportEnd(w));
    const QByteArray bytes = FileBytes(file);
    // The first table is complete with 1500 rows; together with the 1000 of the second this makes
    // the 2500 in the message.
    EXPECT_EQ(Count(bytes, "Insert into EXP_B1 "), 1500);
    EXPECT_EQ(Count(bytes, "Insert into EXP_B2 "), 1000);   // the first round trip's rows
    EXPECT_EQ(Count(bytes, "EXP_B3"), 0);
    // Only the first table gets its closing commit. The second is cut off before its own, so the
    // file ends directly with its last insert.
    EXPECT_EQ(Count(bytes, "Commit;"), 1);
    EXPECT_TRUE(bytes.endsWith("values (1000, 'row 1000');\r\n"));
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("Export cancelled.\r\n2500 rows were written to the file.")});
}

// The same condition is used for both tables, but only EXP_F1 has the column flag, so the first
// query works and the second is refused.
TEST_F(ExportSqlScripts, ARefusedRowQueryStopsAndTheFileKeepsWhatWasAppended)
{
    Exec(QStringLiteral("create table exp_f1 (id number(9), flag number(1))"));
    Exec(QStringLiteral("create table exp_f2 (id number(9))"));
    Exec(QStringLiteral("begin for i in 1 .. 1500 loop insert into exp_f1 values (i, 1); end loop; end;"));
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_F1"), QStringLiteral("EXP_F2")});
    const QString file = File(QStringLiteral("f.sql"));
    w->ESQLScriptOutputFile->setText(file);
    // Checked so that the missing zip at the end shows the effect of the error and not of the
    // option.
    w->CBSQLScriptsZipFile->setChecked(true);
    w->ESQLScriptWhere->setText(QStringLiteral("flag = 1"));
    Export(w);
    const QString error = Ui.Texts(QStringLiteral("errorwindow")).join(u'|');
    EXPECT_TRUE(error.contains(QStringLiteral("ORA-00904"))) << error.toStdString();
    // The message contains the refused statement with the condition, so the user sees which table
    // it was.
    EXPECT_TRUE(error.contains(QStringLiteral("select * from EXP_F2 where flag = 1"))) << error.toStdString();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());
    const QByteArray bytes = FileBytes(file);
    // The file holds one buffer's worth of the 1500 inserts. Those still in memory when the second
    // query failed were not written.
    EXPECT_EQ(Count(bytes, "Insert into EXP_F1 "), TSQLExportThread::kBufferEntries);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("f.zip"))));
}

// Here the rows can be read but the file cannot be written; the error must name the file, and
// neither the success message nor a zip may follow.
TEST_F(ExportSqlScripts, AWriteErrorIsReportedAndMakesNoZip)
{
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_S")});
    const QString file = File(QStringLiteral("w.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsZipFile->setChecked(true);
    // While the rows are read, a folder takes the file's name: the script cannot be written.
    auto held = Server->BlockNextFetch(QStringLiteral("(?i)from EXP_S"));
    w->btnExportSQLScripts->click();
    // Once the fetch is held, the checks at the start are behind it and can no longer notice the
    // folder made next.
    ASSERT_TRUE(held->WaitUntilBlocked());
    // This succeeds only if the file does not exist yet, so it also shows that the worker has not
    // created it before the first rows arrive.
    ASSERT_TRUE(QDir().mkdir(file));
    held->Release();
    ASSERT_TRUE(WaitExportEnd(w));
    const QString error = Ui.Texts(QStringLiteral("errorwindow")).join(u'|');
    EXPECT_TRUE(error.contains(QStringLiteral("Cannot write file \"") + file)) << error.toStdString();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("w.zip"))));
}

TEST_F(ExportSqlScripts, TheScriptIsZippedBesideTheFile)
{
    SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER();
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_S")});
    const QString file = File(QStringLiteral("z.sql"));
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLScriptsZipFile->setChecked(true);
    Export(w);
    // The zip takes the place of the extension: z.sql gives z.zip.
    const QString zip = File(QStringLiteral("z.zip"));
    ASSERT_TRUE(QFile::exists(zip));
    const QByteArray bytes = FileBytes(file);
    // The first row has double quotes, a comma and a line break in its text. The quotes and the
    // comma stay as they are, and the break becomes chr calls.
    EXPECT_TRUE(bytes.startsWith("Insert into EXP_S (ID, TXT, N)\r\nvalues (1, 'He said \"hi\"; a,b'||chr(13)||chr(10)||'Z"));
    // Unpacked to standard output, the zip must give the file's bytes unchanged.
    EXPECT_EQ(Run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip}).toUtf8(), bytes);
}

TEST_F(ExportSqlScripts, ToTheClipboardLeavesTheFileAlone)
{
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_S")});
    const QString file = File(QStringLiteral("keep.sql"));
    {
        // The inner block closes the file before the export starts, so that "old" is really on
        // disk.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    w->ESQLScriptOutputFile->setText(file);
    w->CBSQLToClipboard->setChecked(true);
    // File name and zip are both set on purpose: with the clipboard chosen, neither may have an
    // effect.
    w->CBSQLScriptsZipFile->setChecked(true);
    w->ESQLScriptWhere->setText(QStringLiteral("id = 2"));
    Export(w);
    // The clipboard gets the same text a file would, with CR LF ends and the closing commit. Only
    // the row with id 2 passes the condition.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Insert into EXP_S (ID, TXT, N)\r\nvalues (2, 'tab\there x', -999.99);\r\n\r\nCommit;\r\n\r\n"));
    EXPECT_EQ(FileBytes(file), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("keep.zip"))));
}

// No output file has been entered, so the click is answered with an error and no export is running
// afterwards. There is nothing to wait for, hence the direct click instead of the helper.
TEST_F(ExportSqlScripts, StartErrorsStartNothing)
{
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_S")});
    w->btnExportSQLScripts->click();
    EXPECT_FALSE(w->Exporting());
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please choose the file for saving.")});
}

// The window is closed while the worker is held at the first rows, after the create block. Closing
// has to break the export and must not leave a worker behind a window that is gone.
TEST_F(ExportSqlScripts, ClosingTheWindowDuringTheCreateBlockBreaksAndWaits)
{
    Exec(QStringLiteral("create table exp_big (id number, txt varchar2(20))"));
    Exec(QStringLiteral("begin for i in 1 .. 2500 loop insert into exp_big values (i, 'row ' || i); end loop; end;"));
    struct TRoute {
        UObjectsOperations::TRoutes Saved = UObjectsOperations::Routes();
        ~TRoute() { UObjectsOperations::Routes() = Saved; }
    } route;
    // The text ends in LF twice; the file shows it with CR LF.
    UObjectsOperations::Routes().GetDDLForObj = [](TObjectTypeIg, const QString&, const QString&, const QString&) {
        return QStringLiteral("create table exp_big (id number, txt varchar2(20));\n\n");
    };
    TFrmExportTables* w = OpenOn({QStringLiteral("EXP_BIG")});
    w->ESQLScriptOutputFile->setText(File(QStringLiteral("close.sql")));
    w->CBSQLScriptsCreateTables->setChecked(true);
    // Stops the worker after the DDL and before any row. The worker needs this thread for the DDL,
    // so the wait below polls IsBlocked while events go on being handled.
    auto held = Server->BlockNextFetch(QStringLiteral("(?i)from EXP_BIG"));
    w->btnExportSQLScripts->click();
    // The window's thread serves the DDL meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return held->IsBlocked(); }));
    // The close asks a question first, and the yes has to be ready before it appears.
    Ui.Answer(vcl::IDYES);
    // Closing may delete the window. This pointer then turns null, whereas the plain one would be
    // left dangling.
    QPointer<TFrmExportTables> alive = w;
    w->parentWidget()->close();
    // The window may go only after the worker has ended, which can be later than the close call,
    // so the test waits until no child window is visible.
    ASSERT_TRUE(WaitUntil([] {
        for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList())
            if (s->isVisible()) return false;
        return true;
    }));
    // Either the window has been deleted, or it still exists and no longer exports.
    EXPECT_TRUE(!alive || !alive->Exporting());
    // The table's DDL was served while the worker waited; the break kept it.
    const QByteArray bytes = FileBytes(File(QStringLiteral("close.sql")));
    // Two line ends come from the DDL itself and the third is the empty line that closes the
    // block.
    EXPECT_TRUE(bytes.startsWith("create table exp_big (id number, txt varchar2(20));\r\n\r\n\r\n")) << bytes.left(200).toStdString();
    // The break came before the first rows, so the table never reached its commit.
    EXPECT_EQ(Count(bytes, "Commit;"), 0);
}

} // namespace
