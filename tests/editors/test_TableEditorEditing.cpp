// Editing the table editor's lists: the pages' tool bars, the new rows' defaults, the deferrable
// rule, the storage dialog and texts, the index sizes, the pick lists read from the stand-in's
// dictionary, the pickers and the table name's menu.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UFrmTextEditor.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UFrmStorageParameters.h"
#include "editors/UFrmVisibleDataTypesList.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "support/SQLWindowFixture.h"

namespace {

// Test text is written as UTF-8 literals and decoded here, so expectations and field values meet
// the code under test as QString. A null pointer would give a null string, which compares equal to
// an empty one.
QString L(const char* s)
{
    return QString::fromUtf8(s);
}

// The larger unit is taken only when the size exceeds 1024 of the smaller one, so the exact powers
// stay below: 1024 shows as "1024 b" and 1048576 as "1024 KB", while 1536 / 1024 gives "1.5 KB".
// One byte past 1073741824 moves on to GB, and the tiny fraction is rounded away to "1 GB". An
// empty size gives an empty text, not "0 b".
TEST(TableEditorTexts, IndexSizesShowWithTheirUnit)
{
    const struct {
        const char* Bytes;
        const char* Shown;
    } cases[] = {
        {"500", "500 b"},         {"1024", "1024 b"},       {"1536", "1.5 KB"},     {"1048576", "1024 KB"},
        {"1073741824", "1024 MB"}, {"1073741825", "1 GB"},  {"3221225472", "3 GB"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TFrmEditorTable::IndexSizeText(L(c.Bytes)), L(c.Shown)) << c.Bytes;
}

// Runs StorageText on a memory table that carries the storage fields by name, so no editor or
// session is needed. The one table serves each case in turn.
TEST(TableEditorTexts, StorageTextsOfPartitionsAndIndexes)
{
    db::TMemTableEh t;
    // The fields are strings, sizes too, so StorageText has to work the numbers out of text.
    // Partitions use MIN_EXTENT and MAX_EXTENT in these cases and the index case uses MAX_EXTENTS,
    // so both spellings are defined.
    for (const char* f : {"TABLESPACE_NAME", "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT", "MIN_EXTENT",
                          "MAX_EXTENT", "MIN_EXTENTS", "MAX_EXTENTS"})
        t.FieldDefs().Add(L(f), db::ftString, 40);
    t.CreateDataSet();
    // The flag decides about pctused: the second case holds PCT_USED 40 with false and the text
    // leaves it out, the third has it with true and prints "pctused 40". Sizes are shortened where
    // they divide evenly, 65536 / 1024 = 64K and 1048576 = 1M, and 2147483645 becomes "unlimited".
    // A plain tablespace name is lowered, while "Data 1" keeps its case and gets quotes. Fields
    // without a value drop their clause, and a row with no values gives no text at all.
    const struct {
        std::initializer_list<std::pair<const char*, const char*>> Values;
        bool Partition;
        const char* Text;
    } cases[] = {
        {{{"TABLESPACE_NAME", "USERS"}, {"PCT_FREE", "10"}, {"INITIAL_EXTENT", "65536"}, {"NEXT_EXTENT", "1048576"}, {"MAX_EXTENT", "2147483645"}},
         true,
         "tablespace users pctfree 10 storage ( initial 64K next 1M maxextents unlimited )"},
        {{{"TABLESPACE_NAME", "USERS"}, {"PCT_FREE", "10"}, {"PCT_USED", "40"}, {"INITIAL_EXTENT", "65536"}, {"NEXT_EXTENT", "1048576"}},
         false,
         "tablespace users pctfree 10 storage ( initial 64K next 1M )"},
        {{{"TABLESPACE_NAME", "Data 1"}, {"INI_TRANS", "2"}, {"MAX_TRANS", "255"}, {"PCT_USED", "40"}, {"MIN_EXTENT", "1"}},
         true,
         "tablespace \"Data 1\" pctused 40 initrans 2 maxtrans 255 storage ( minextents 1 )"},
        {{{"MAX_EXTENTS", "100"}}, false, "storage ( maxextents 100 )"},
        {{}, false, ""},
    };
    for (const auto& c : cases) {
        // Clearing the rows but keeping the fields matters here: a value left from the case before
        // would add a clause that the expected text does not have.
        t.EmptyTable();
        t.Append();
        for (const auto& [f, v] : c.Values) t.FieldByName(L(f))->SetAsString(L(v));
        t.Post();
        EXPECT_EQ(TFrmEditorTable::StorageText(&t, c.Partition), L(c.Text));
    }
}

// Covers the tie between the two constraint fields: a constraint that starts deferred has to be
// deferrable. The handler is called through real field changes on a small memory table, not
// directly.
TEST(TableEditorTexts, TheDeferrableRule)
{
    db::TMemTableEh t;
    t.FieldDefs().Add(L("DEFERRABLE"), db::ftString, 14);
    t.FieldDefs().Add(L("DEFERRED"), db::ftString, 9);
    t.CreateDataSet();
    // Both fields carry the handler because the rule works in both directions: a change to either
    // one can force the other.
    for (const char* f : {"DEFERRABLE", "DEFERRED"}) t.FieldByName(L(f))->OnChange = [](db::TField* s) { TFrmEditorTable::SetDEFERRABLE_DEFERRED(s); };
    // In the first case DEFERRED on a row that is not deferrable raises DEFERRABLE with it. In the
    // second, NOT DEFERRABLE pulls DEFERRED back to IMMEDIATE. The last two already agree after
    // the single change, and check that the other field is then left as it was.
    const struct {
        const char *Deferrable, *Deferred, *Field, *Value, *NewDeferrable, *NewDeferred;
    } cases[] = {
        {"NOT DEFERRABLE", "IMMEDIATE", "DEFERRED", "DEFERRED", "DEFERRABLE", "DEFERRED"},
        {"DEFERRABLE", "DEFERRED", "DEFERRABLE", "NOT DEFERRABLE", "NOT DEFERRABLE", "IMMEDIATE"},
        {"DEFERRABLE", "IMMEDIATE", "DEFERRED", "DEFERRED", "DEFERRABLE", "DEFERRED"},
        {"DEFERRABLE", "IMMEDIATE", "DEFERRABLE", "NOT DEFERRABLE", "NOT DEFERRABLE", "IMMEDIATE"},
    };
    for (const auto& c : cases) {
        t.EmptyTable();
        // Each starting pair obeys the rule itself, so what the checks find comes from the one
        // change made after Edit.
        t.AppendRecord({L(c.Deferrable), L(c.Deferred)});
        t.Edit();
        t.FieldByName(L(c.Field))->SetAsString(L(c.Value));
        t.Post();
        EXPECT_EQ(t.FieldByName(L("DEFERRABLE"))->AsString(), L(c.NewDeferrable)) << c.Field << " " << c.Value;
        EXPECT_EQ(t.FieldByName(L("DEFERRED"))->AsString(), L(c.NewDeferred)) << c.Field << " " << c.Value;
    }
}

class TableEditorEditingTest : public testsupport::TSQLWindowFixture {
protected:
    // The base comes first, since the statements below need its session. The routes are copied
    // before one is replaced, otherwise TearDown would put the replacement back.
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        // Opening an editor reports the object to the recent list; an empty function takes that
        // call, so the tests leave the list alone.
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        TFrmEditorTable::Register();
        // The order counts: the user comes before its table, and orders before its index. The
        // tables are chosen for the checks that follow: hr.employees has a primary key and a
        // two-column unique key for the referenced column lists, "MixedCase" needs quotes, and
        // orders has one plain index. The role is there for the grantee list.
        for (const char* sql : {"create user hr identified by hr", "create table hr.employees (id number primary key, code varchar2(10), "
                                                                  "version number, constraint emp_uk unique (code, version))",
                                "create table \"MixedCase\" (id number)", "create table orders (id number primary key, note varchar2(10))",
                                "create index orders_note on orders (note)", "create role clerk"})
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    }
    // Undoes SetUp in reverse. The routes are shared by the whole process, and some tests put in
    // lambdas that refer to their own local variables, so the saved set must be back before
    // anything else can call them.
    void TearDown() override
    {
        UObjectEditors::UnregisterEditorClass(igTable);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    // Opens an editor and waits until its data is loaded, since bLoadDataComplete turns true some
    // time after the call returns. An existing table is looked up under SCOTT; a new one gets no
    // owner. The result is null when no table editor came back, so callers check it before use.
    TFrmEditorTable* Open(const QString& name, bool isNew)
    {
        auto* e = dynamic_cast<TFrmEditorTable*>(
            UObjectEditors::OpenObjectEditor(igTable, isNew ? QString() : QStringLiteral("SCOTT"), name, QString(), isNew, false, QString()));
        // EXPECT is used and not ASSERT because the fatal form returns without a value, which does
        // not compile in a function that returns one. A load that times out is therefore recorded
        // as a failure, yet the editor is still returned.
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // Gives each shown row as one string of its field texts, in the order asked for and joined by
    // a bar. Rows are read by number, without moving through the table here, so the current row a
    // test depends on is not changed by this loop. A field without a value leaves an empty part,
    // as in "65536|1048576|".
    static QStringList Rows(db::TMemTableEh* t, const QStringList& fields)
    {
        QStringList out;
        for (int r = 0; r < t->ViewRowCount(); ++r) {
            QStringList row;
            for (const QString& f : fields) row << t->RowText(r, t->FieldByName(f), false);
            out << row.join(u'|');
        }
        return out;
    }
    // The routes as they stood before the test, kept by value so that later changes to the shared
    // set do not reach this copy.
    UObjectsOperations::TRoutes Saved;
};

// Walks a new table through its tool bars: the defaults of the added rows, the tick that pulls
// another along, and the dropping of one row, of the last row, of none and of several. Most steps
// build on the rows left by the step before, so their order matters.
TEST_F(TableEditorEditingTest, ANewTablesToolBarsAddRowsWithTheirDefaultsAndDropThem)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->tbEditTableMergePartition->isVisible());
    // The column is shown here because the table is new; for an existing table the same column is
    // hidden.
    EXPECT_TRUE(e->DBGridIndexes->FindFieldColumn(L("PARTITIONED"))->Visible());
    EXPECT_EQ(e->tbEditTableAddColumn->toolTip(), L("Add Column"));
    EXPECT_EQ(e->tbEditTableDelColumn->toolTip(), L("Drop Column"));
    // The action leaves the new row in insert state, so the test can fill in a name and has to
    // post the row itself. The other three values of the row checked below are the defaults.
    e->tbEditTableAddColumn->trigger();
    e->MT_Columns->FieldByName(L("COLUMN_NAME"))->SetAsString(L("ID"));
    e->MT_Columns->Post();
    EXPECT_EQ(Rows(e->MT_Columns, {"COLUMN_NAME", "NULLABLE", "HIDDEN_COLUMN", "VIRTUAL_COLUMN"}), QStringList({"ID|Y|NO|NO"}));
    // The first key is primary, the next a foreign key.
    e->tbEditTableAddKey->trigger();
    e->MT_Keys->Post();
    e->tbEditTableAddKey->trigger();
    e->MT_Keys->Post();
    e->tbEditTableAddCheck->trigger();
    e->MT_Checks->Post();
    // The index row takes its owner from this box, so the text must be set before the row is
    // added. The trailing space shows that the owner is trimmed: the row is expected to hold
    // "SCOTT".
    e->CBOwner->setEditText(L("SCOTT "));
    e->tbEditTableAddIndex->trigger();
    e->MT_Indexes->Post();
    // A row is inserted before the current one.
    EXPECT_EQ(Rows(e->MT_Keys, {"CONSTRAINT_TYPE", "STATUS", "DEFERRABLE", "DEFERRED"}),
              QStringList({"R|ENABLED|NOT DEFERRABLE|IMMEDIATE", "P|ENABLED|NOT DEFERRABLE|IMMEDIATE"}));
    EXPECT_EQ(Rows(e->MT_Checks, {"STATUS", "DEFERRABLE", "DEFERRED"}), QStringList({"ENABLED|NOT DEFERRABLE|IMMEDIATE"}));
    EXPECT_EQ(Rows(e->MT_Indexes, {"OWNER", "Type", "COMPRESSION", "PARTITIONED"}), QStringList({"SCOTT|NORMAL|DISABLED|NO"}));
    // Ticking "Deferred" in the grid ticks "Deferrable".
    grid::TColumnEh* deferred = e->DBGridKeys->FindFieldColumn(L("DEFERRED"));
    // The foreign key was inserted in front, so First makes it the current row, the same row that
    // index 0 below addresses in the model.
    e->MT_Keys->First();
    QAbstractItemModel* m = e->DBGridKeys->model();
    // Setting the check state through the grid's model takes the path of a user's tick and brings
    // in the deferrable rule. The row began as NOT DEFERRABLE and IMMEDIATE, and both fields have
    // to change.
    EXPECT_TRUE(m->setData(m->index(0, e->DBGridKeys->ModelColumnOf(deferred)), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(Rows(e->MT_Keys, {"DEFERRABLE", "DEFERRED"}).first(), L("DEFERRABLE|DEFERRED"));
    // No keeps the rows; Yes drops the current one; an empty list asks nothing.
    for (const auto& [answer, left] : {std::pair{vcl::mrNo, 2}, std::pair{vcl::mrYes, 1}, std::pair{vcl::mrYes, 0}}) {
        Ui.Answer(answer);
        e->tbEditTableDelKey->trigger();
        EXPECT_EQ(e->MT_Keys->RecordCount(), left);
    }
    // No answer is queued for this call, and the count of questions stays at three, one for each
    // pass of the loop.
    e->tbEditTableDelKey->trigger();
    EXPECT_EQ(Ui.Texts(L("question")), QStringList(3, L("Do you really want to delete selected record(s)?")));
    // Selected rows go together.
    for (QAction* a : {e->tbEditTableAddPrivilege.Get(), e->tbEditTableAddPrivilege.Get(), e->tbEditTableAddPrivilege.Get()}) {
        a->trigger();
        e->MT_Privileges->Post();
    }
    // Rows 0 and 2 are selected and row 1 is not, so a single Yes has to remove two rows that do
    // not touch and leave 3 - 2 = 1.
    e->MT_Privileges->MoveToRow(0);
    e->DBGridPrivileges->SelectedRows().SetCurrentRowSelected(true);
    e->MT_Privileges->MoveToRow(2);
    e->DBGridPrivileges->SelectedRows().SetCurrentRowSelected(true);
    Ui.Answer(vcl::mrYes);
    e->tbEditTableDelPrivilege->trigger();
    EXPECT_EQ(e->MT_Privileges->RecordCount(), 1);
    // One answer was queued for the two selected rows. None left over, with one row remaining,
    // shows that the question was asked once for the whole selection.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    // The new table still holds rows that were not applied, so closing it asks; No lets it go
    // without them.
    Ui.Answer(vcl::mrNo);
    e->close();
}

// Repeats the same add, refuse and drop on each page from a table of actions, so that a button
// wired to the wrong list is noticed. The second half does a drop on a loaded table, where the
// script has to follow.
TEST_F(TableEditorEditingTest, EveryPagesToolBarAddsARowAndDropsItAfterAsking)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    const struct {
        const char* Page;
        QAction *Add, *Drop;
        db::TMemTableEh* Table;
    } pages[] = {
        {"columns", e->tbEditTableAddColumn, e->tbEditTableDelColumn, e->MT_Columns},
        {"keys", e->tbEditTableAddKey, e->tbEditTableDelKey, e->MT_Keys},
        {"checks", e->tbEditTableAddCheck, e->tbEditTableDelCheck, e->MT_Checks},
        {"indexes", e->tbEditTableAddIndex, e->tbEditTableDelIndex, e->MT_Indexes},
        {"privileges", e->tbEditTableAddPrivilege, e->tbEditTableDelPrivilege, e->MT_Privileges},
        {"partitions", e->tbEditTableAddPartition, e->tbEditTableDelPartition, e->MT_Part},
        {"subpartitions", e->tbEditTableAddSubpartition, e->tbEditTableDelSubpartition, e->MT_Subpart},
        {"external locations", e->tbEditTableExternalLocationsAdd, e->tbEditTableExternalLocationsDel, e->MT_ExternalLoc},
    };
    for (const auto& p : pages) {
        p.Add->trigger();
        // An ASSERT, since posting a row that was not opened for insert would make the remaining
        // checks of this page meaningless. The page name in the message tells which row of the
        // table failed.
        ASSERT_EQ(p.Table->State(), db::dsInsert) << p.Page;
        p.Table->Post();
        ASSERT_EQ(p.Table->RecordCount(), 1) << p.Page;
        Ui.Answer(vcl::mrNo);
        p.Drop->trigger();
        EXPECT_EQ(p.Table->RecordCount(), 1) << p.Page;
        Ui.Answer(vcl::mrYes);
        p.Drop->trigger();
        EXPECT_EQ(p.Table->RecordCount(), 0) << p.Page;
    }
    // Each page asks twice, once for the No and once for the Yes, so eight pages give sixteen
    // questions with the same text.
    EXPECT_EQ(Ui.Texts(L("question")), QStringList(2 * int(std::size(pages)), L("Do you really want to delete selected record(s)?")));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    // Switching the close query off lets the editor close without a question, so no answer has to
    // be queued for it.
    e->HasCloseQuery = false;
    e->close();
    // A loaded row dropped stays in the snapshot, so the script knows to drop it.
    TFrmEditorTable* o = Open(L("ORDERS"), false);
    ASSERT_NE(o, nullptr);
    // The drop works on the current row when nothing is selected, so the row for NOTE must be
    // found first.
    ASSERT_TRUE(o->MT_Columns->Locate(L("COLUMN_NAME"), L("NOTE")));
    Ui.Answer(vcl::mrYes);
    o->tbEditTableDelColumn->trigger();
    EXPECT_EQ(Rows(o->MT_Columns, {"COLUMN_NAME"}), QStringList({L("ID")}));
    // MT_Columns is the list being edited and MT_Columns1 the columns as they were loaded. NOTE is
    // missing from the first and still in the second, and that difference is what tells the script
    // about the drop.
    EXPECT_EQ(Rows(o->MT_Columns1, {"COLUMN_NAME"}), QStringList({L("ID"), L("NOTE")}));
    o->GenerateSQL2();
    // The pattern accepts both ways of writing it, "drop column NOTE" and "drop (NOTE", over any
    // white space and in any case. The word boundary at the end keeps a longer name that begins
    // with NOTE from matching.
    EXPECT_TRUE(o->SMSQLWin->Text().contains(QRegularExpression(L("drop\\s+(column\\s+|\\(\\s*)NOTE\\b"), QRegularExpression::CaseInsensitiveOption)))
        << o->SMSQLWin->Text().toStdString();
    o->HasCloseQuery = false;
    o->close();
}

TEST_F(TableEditorEditingTest, AnExistingTableShowsItsListsAndTriggersAsked)
{
    TFrmEditorTable* e = Open(L("ORDERS"), false);
    ASSERT_NE(e, nullptr);
    // An existing table is edited too: its ALTER script writes the changes.
    EXPECT_TRUE(e->tbEditTableAddColumn->isEnabled());
    EXPECT_TRUE(e->MT_Indexes->CanModify());
    EXPECT_FALSE(e->DBGridIndexes->FindFieldColumn(L("PARTITIONED"))->Visible());
    // Without a trigger there is nothing to open.
    e->tbEditTableOpenTrigger->trigger();
    EXPECT_EQ(Ui.Texts(L("errorwindow")), QStringList({L("Trigger is not selected")}));
    e->close();
}

// The stand-in has no segments views: its answers are scripted here, as Oracle gives them.
TEST_F(TableEditorEditingTest, IndexSizesAreAskedByDictionaryNamesOfTheOwner)
{
    DM->OraSessionMain->ExecSQL(L("create index \"Mixed_Ix\" on orders (id, note)"));
    // Builds a reply in the shape the editor reads: the segment name, then the summed bytes as a
    // number column.
    const auto answer = [](const QList<QVariantList>& rows) {
        return dac::standin::TStandinAnswer::Query({{L("SEGMENT_NAME")}, {L("SUM(BYTES)"), L("NUMBER")}}, rows);
    };
    TFrmEditorTable* e = Open(L("ORDERS"), false);
    ASSERT_NE(e, nullptr);
    grid::TColumnEh* size = e->DBGridIndexes->FindFieldColumn(L("INDEX_SIZE_ALT"));
    EXPECT_FALSE(size->Visible());
    EXPECT_EQ(size->Title().Caption(), L("Size"));
    int scripted = Server->OnMatch(L("user_segments"), answer({{L("ORDERS_NOTE"), 1536}, {L("Mixed_Ix"), 1073741825}}));
    // The log is emptied just before the click, so the statements read afterwards come from the
    // click and not from loading the editor.
    Server->ClearLog();
    e->tbEditTableShowIndexSizeClick();
    Server->RemoveHandler(scripted);
    // The own table's segments, every index named as the dictionary spells it.
    const QString asked = Server->Statements().join(u'\n');
    EXPECT_TRUE(asked.contains(L("from user_segments where segment_name in(")) ) << asked.toStdString();
    EXPECT_TRUE(asked.contains(L("'Mixed_Ix'"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(L("'ORDERS_NOTE'"))) << asked.toStdString();
    EXPECT_TRUE(size->Visible());
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("ORDERS_NOTE")));
    // The field keeps the plain byte count and only its display text carries the unit: 1536 is
    // stored and "1.5 KB" is shown.
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->AsString(), L("1536"));
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->DisplayText(), L("1.5 KB"));
    // The list holds this name with its quotes, while the server is asked for Mixed_Ix and answers
    // without them. The size reaches the row only if the two spellings are matched up.
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("\"Mixed_Ix\"")));
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->DisplayText(), L("1 GB"));
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty());

    // Another user's table: DBA_SEGMENTS with the owner.
    e->CBOwner->setEditText(L("O'Hara"));
    scripted = Server->OnMatch(L("dba_segments"), answer({{L("ORDERS_NOTE"), 500}}));
    Server->ClearLog();
    e->tbEditTableShowIndexSizeClick();
    Server->RemoveHandler(scripted);
    EXPECT_TRUE(Server->Statements().join(u'\n').contains(L("from dba_segments where segment_name in(")));
    EXPECT_TRUE(Server->Statements().join(u'\n').contains(L("and owner = 'O''Hara'")));
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("ORDERS_NOTE")));
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->DisplayText(), L("500 b"));

    // Without the right to read it: the privilege message, and the sizes stay as they were.
    scripted = Server->OnMatch(L("dba_segments"), dac::standin::TStandinAnswer::Error(942, L("table or view does not exist")));
    e->tbEditTableShowIndexSizeClick();
    Server->RemoveHandler(scripted);
    EXPECT_EQ(Ui.Texts(L("errorwindow")), QStringList({L("You need SELECT privilege on DBA_SEGMENTS view to get this information.")}));
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->DisplayText(), L("500 b"));
    e->close();
}

// Follows the pick lists that are filled when their column or grid is entered, and how the list of
// referenced columns depends on the table named in the same row.
TEST_F(TableEditorEditingTest, ReferencedTablesColumnsAndGranteesComeFromTheDictionary)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    e->PCEditTable->SetActivePage(e->TSKeys);
    e->tbEditTableAddKey->trigger();
    e->MT_Keys->Post();
    // The second key is a foreign key by default and stays the current row, so the table name and
    // the lists below belong to it.
    e->tbEditTableAddKey->trigger();
    e->MT_Keys->FieldByName(L("R_TABLE"))->SetAsString(L("hr.employees"));
    e->MT_Keys->Post();
    grid::TColumnEh* rTable = e->DBGridKeys->FindFieldColumn(L("R_TABLE"));
    // Selecting the column is what fills its pick list, so the list is read after this and not
    // before.
    ASSERT_TRUE(e->DBGridKeys->SetSelectedColumn(rTable));
    const QStringList tables = rTable->PickList();
    // The user's own tables first, then the others' with their owner.
    ASSERT_GE(tables.size(), 3);
    // Plain names are offered in lower case and a name that needs quotes keeps them. The table t
    // is not made by this fixture's SetUp; it is already there when the statements run.
    EXPECT_EQ(tables.mid(0, 3), QStringList({L("\"MixedCase\""), L("orders"), L("t")}));
    EXPECT_TRUE(tables.contains(L("hr.employees")));
    grid::TColumnEh* refColumns = e->DBGridKeys->FindFieldColumn(L("RefColumns"));
    ASSERT_TRUE(e->DBGridKeys->SetSelectedColumn(refColumns));
    // Each line stands for one key that can be referenced: the primary key gives ID, and the
    // unique key gives both its columns on one line. The row keeps the same lines in
    // RefColumnsMemory, separated by line feeds.
    EXPECT_EQ(refColumns->PickList(), QStringList({L("ID"), L("CODE, VERSION")}));
    EXPECT_EQ(e->MT_Keys->FieldByName(L("RefColumnsMemory"))->AsString(), L("ID\nCODE, VERSION"));
    // Another table forgets the kept lines and asks again.
    e->DBGridKeys->SetSelectedColumn(rTable);
    // Edit is called only from browse state, because selecting a column may have left the row open
    // already.
    if (e->MT_Keys->State() == db::dsBrowse) e->MT_Keys->Edit();
    e->MT_Keys->FieldByName(L("R_TABLE"))->SetAsString(L("orders"));
    e->MT_Keys->Post();
    EXPECT_TRUE(e->MT_Keys->FieldByName(L("RefColumnsMemory"))->AsString().isEmpty());
    e->DBGridKeys->SetSelectedColumn(refColumns);
    EXPECT_EQ(refColumns->PickList(), QStringList({L("ID")}));
    // A quoted name with a dot is one name; a table that does not exist offers nothing.
    DM->OraSessionMain->ExecSQL(L("create table \"My.Tab\" (k number, constraint my_tab_pk primary key (k))"));
    // The table that does not exist stands between two that do, so its empty list shows that the
    // lines of the former table are dropped, and the last case shows that they are found again. It
    // also puts an owner before the quoted name: only the dot outside the quotes separates.
    for (const auto& [table, lines] : {std::pair{L("\"My.Tab\""), QStringList({L("K")})}, std::pair{L("nosuch"), QStringList()},
                                       std::pair{L("scott.\"My.Tab\""), QStringList({L("K")})}}) {
        e->DBGridKeys->SetSelectedColumn(rTable);
        if (e->MT_Keys->State() == db::dsBrowse) e->MT_Keys->Edit();
        e->MT_Keys->FieldByName(L("R_TABLE"))->SetAsString(table);
        e->MT_Keys->Post();
        e->DBGridKeys->SetSelectedColumn(refColumns);
        EXPECT_EQ(refColumns->PickList(), lines) << table.toStdString();
    }
    // The referencing cells of a primary key are grey, a foreign key's are not (the foreign key
    // was inserted before the primary one).
    QAbstractItemModel* m = e->DBGridKeys->model();
    const int col = e->DBGridKeys->ModelColumnOf(rTable);
    // A cell without a colour of its own gives an invalid background. Row 0 is the foreign key and
    // row 1 the primary key, where the referencing cells do not apply.
    EXPECT_FALSE(m->data(m->index(0, col), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(m->data(m->index(1, col), Qt::BackgroundRole).isValid());
    // Grantees: users and roles, sorted.
    e->PCEditTable->SetActivePage(e->TSPrivileges);
    e->DBGridPrivileges->setFocus();
    // The enter handler is called directly, so the list is filled even where the window system
    // delivers no focus event to the test.
    e->DBGridPrivilegesEnter();
    const QStringList grantees = e->DBGridPrivileges->FindFieldColumn(L("GRANTEE"))->PickList();
    EXPECT_TRUE(grantees.contains(L("hr")));
    EXPECT_TRUE(grantees.contains(L("clerk")));
    QStringList sorted = grantees;
    sorted.sort();
    EXPECT_EQ(grantees, sorted);
    // The new table's rows are not kept.
    Ui.Answer(vcl::mrNo);
    e->close();
}

// Checks the sizes in both directions, the "Unlimited" box, the upper limit of a size, and the
// defaults a tablespace brings. One dialog object is run twice after the loop, so the second run
// starts with the values the first one left.
TEST_F(TableEditorEditingTest, TheStorageDialogBothWays)
{
    // The unit is the power of 1024 chosen in the box. A size moves up while it divides evenly:
    // 65536 / 1024 = 64 gives unit 1, and 3221225472 is 3 * 1024^3, so "3" with unit 3. 1000 does
    // not divide and stays in bytes. Zero shows as an empty box with unit 1.
    const struct {
        qint64 Bytes;
        const char* Text;
        int Unit;
    } cases[] = {{65536, "64", 1}, {3221225472LL, "3", 3}, {1099511627776LL, "1", 4}, {1000, "1000", 0}, {0, "", 1}, {1048576, "1", 2}};
    for (const auto& c : cases) {
        TFrmStorageParameters d;
        TFrmStorageParameters::ShowSize(c.Bytes, d.EInitialExtent, d.CBInitialExtentSize);
        EXPECT_EQ(d.EInitialExtent->text(), L(c.Text));
        EXPECT_EQ(d.CBInitialExtentSize->currentIndex(), c.Unit);
        // The start values differ from the results: -1 can be no size, so the 0 expected for the
        // empty box proves that ReadSize wrote it. An empty box counts as a success with the empty
        // flag set, not as an error.
        qint64 back = -1;
        bool empty = false;
        EXPECT_TRUE(TFrmStorageParameters::ReadSize(d.EInitialExtent, d.CBInitialExtentSize, back, empty));
        EXPECT_EQ(empty, c.Bytes == 0);
        EXPECT_EQ(back, c.Bytes);
    }
    TFrmStorageParameters d;
    // This value stands for "no limit", as in the storage texts above: it ticks the box and leaves
    // the edit empty, and MaxExtentText gives the same value back.
    d.ShowMaxExtent(L("2147483645"));
    EXPECT_TRUE(d.CBMaxExtentUnlimited->isChecked());
    EXPECT_TRUE(d.EMaxExtent->text().isEmpty());
    EXPECT_EQ(d.MaxExtentText(), L("2147483645"));
    // Real key strokes are used so that the edit's input check takes part: the x is refused and
    // "12" remains. Typing also unticks "Unlimited", and ticking it again clears the number.
    QTest::keyClicks(d.EMaxExtent, L("12x"));
    EXPECT_FALSE(d.CBMaxExtentUnlimited->isChecked());
    EXPECT_EQ(d.EMaxExtent->text(), L("12"));
    d.CBMaxExtentUnlimited->click();
    EXPECT_TRUE(d.EMaxExtent->text().isEmpty());
    // A size past 2^63-1 bytes is refused, naming its box; the dialog stays open.
    Ui.OnDialog([&](QDialog* dlg) {
        d.ENextExtent->setText(L("8388608"));
        d.CBNextExtentSize->setCurrentIndex(4);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(Ui.Texts(L("errorwindow")), QStringList({L("The size in \"Next Extent\" is too large.")}));
        d.ENextExtent->setText(L("8388607"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&d), vcl::mrOk);
    // A tablespace chosen while the dialog shows brings its defaults; an unknown name nothing.
    Ui.OnDialog([&](QDialog*) {
        // An unknown name must leave the boxes alone, so 8388607 from the first run is still
        // there. After that "temp" in lower case finds its tablespace and brings 1 MB, and USERS
        // replaces those values with 64 KB and no limit.
        d.CBTablespace->setEditText(L("nowhere"));
        EXPECT_EQ(d.ENextExtent->text(), L("8388607"));
        d.CBTablespace->setEditText(L("temp"));
        EXPECT_EQ(d.EInitialExtent->text(), L("1"));
        EXPECT_EQ(d.CBInitialExtentSize->currentText(), L("MB"));
        EXPECT_EQ(d.ENextExtent->text(), L("1"));
        EXPECT_EQ(d.EMinExtent->text(), L("1"));
        EXPECT_FALSE(d.CBMaxExtentUnlimited->isChecked());
        d.CBTablespace->setEditText(L("USERS"));
        EXPECT_EQ(d.EInitialExtent->text(), L("64"));
        EXPECT_EQ(d.CBInitialExtentSize->currentText(), L("KB"));
        EXPECT_TRUE(d.CBMaxExtentUnlimited->isChecked());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&d), vcl::mrCancel);
}

// Follows an index row through the two dialogs its cells open, storage and columns, and checks
// what each writes back to the row.
TEST_F(TableEditorEditingTest, AnIndexsStorageIsEditedInTheDialogAndItsColumnsPicked)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    for (const char* name : {"ID", "CODE"}) {
        e->tbEditTableAddColumn->trigger();
        e->MT_Columns->FieldByName(L("COLUMN_NAME"))->SetAsString(L(name));
        e->MT_Columns->Post();
    }
    e->tbEditTableAddIndex->trigger();
    e->MT_Indexes->FieldByName(L("INDEX_NAME"))->SetAsString(L("T_I"));
    e->MT_Indexes->Post();
    // The function is queued before the cell's button is pressed, since the button call returns
    // only after the dialog is closed.
    Ui.OnDialog([](QDialog* d) {
        auto* s = qobject_cast<TFrmStorageParameters*>(d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->windowTitle(), L("Storage parameters"));
        // Oracle takes no PCTUSED for an index, so the box is locked when the dialog is opened
        // from the index list.
        EXPECT_TRUE(s->EPctUsed->isReadOnly());
        // The tablespace has to be chosen first because it fills in its own defaults, which would
        // overwrite values set earlier. The initial 64K in the expected text comes from USERS,
        // while 1 with unit 2 makes the next extent 1048576. Unticking "Unlimited" leaves the
        // maximum empty.
        s->CBTablespace->setEditText(L("USERS"));
        s->EPctFree->setText(L("10"));
        s->ENextExtent->setText(L("1"));
        s->CBNextExtentSize->setCurrentIndex(2);
        s->CBMaxExtentUnlimited->setChecked(false);
        QTest::mouseClick(s->btnOK, Qt::LeftButton);
    });
    // Calls the handler behind the cell's edit button, which works on the current index row.
    e->DBGridIndexes->FindFieldColumn(L("StorageInfo"))->OnEditButtonClick(nullptr);
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("StorageInfo"))->AsString(),
              L("tablespace users pctfree 10 storage ( initial 64K next 1M minextents 1 )"));
    EXPECT_EQ(Rows(e->MT_Indexes, {"INITIAL_EXTENT", "NEXT_EXTENT", "MAX_EXTENTS"}), QStringList({L("65536|1048576|")}));
    // The columns from the picker.
    Ui.OnDialog([](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), L("Select index columns"));
        QTest::mouseClick(p->bMoveAllToRight, Qt::LeftButton);
        QTest::mouseClick(p->btnOK, Qt::LeftButton);
    });
    e->DBGridIndexes->FindFieldColumn(L("COLUMNS"))->OnEditButtonClick(nullptr);
    // CODE was inserted before ID.
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("COLUMNS"))->AsString(), L("CODE, ID"));
    Ui.Answer(vcl::mrNo);
    e->close();
}

// Replaces the routes with recorders, so the test sees which drops and refreshes the menu asks for
// while no table is really dropped.
TEST_F(TableEditorEditingTest, TheNamesMenuDropsAfterAskingAndOnlyWhenRouted)
{
    TFrmEditorTable* e = Open(L("ORDERS"), false);
    ASSERT_NE(e, nullptr);
    QStringList dropped, refreshed;
    UObjectsOperations::Routes().DropObject = [&](TObjectTypeIg, const QString& owner, const QString& name, const QString&, bool purge) {
        dropped << owner + u'.' + name + (purge ? L(" purge") : QString());
        return true;
    };
    UObjectsOperations::Routes().RefreshObjectType = [&](TObjectTypeIg kind) { refreshed << QString::number(int(kind)); };
    // "Drop with purge" shows where the server has a recycle bin, as the menu check says.
    for (const bool purge : {false, true}) {
        UObjectsOperations::Routes().CheckMenuItem = [purge](const QString& check, TObjectTypeIg kind) {
            return check == QLatin1String("DropWithPurge") && kind == igTable && purge;
        };
        emit e->PM_TableName->aboutToShow();
        EXPECT_EQ(e->tnDropWithPurge1->isVisible(), purge);
    }
    EXPECT_TRUE(e->tnDrop1->isEnabled());
    // These items follow their routes, which the fixture may or may not have filled in, so the
    // expectation is taken from the routes and not fixed.
    EXPECT_EQ(e->tnRename1->isEnabled(), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::RenameObject));
    EXPECT_EQ(e->tnCopyObject1->isEnabled(), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::CopyObject));
    Ui.Answer(vcl::mrNo);
    e->tnDrop1->trigger();
    Ui.Answer(vcl::mrYes);
    e->tnDropWithPurge1->trigger();
    EXPECT_EQ(Ui.Texts(L("question")), QStringList({L("Drop table ORDERS?"), L("Drop table ORDERS with purge?")}));
    // The plain drop was answered with No, so only the purge one reached the route. The refresh
    // belongs to a drop that was carried out, which is why it appears once.
    EXPECT_EQ(dropped, QStringList({L("SCOTT.ORDERS purge")}));
    EXPECT_EQ(refreshed, QStringList({QString::number(int(igTable))}));
    // The connection's drop protection refuses after the question.
    ASSERT_NE(UMainWindow::Get(), nullptr);
    // The setting belongs to the main window and not to this editor, so the old level is put back
    // right after the action and before the results are checked.
    const int level = UMainWindow::Get()->ActiveConnectionSettings.ProtDropCmd;
    UMainWindow::Get()->ActiveConnectionSettings.ProtDropCmd = 1;
    // The question comes before the protection check, so a Yes is still needed here. The list of
    // drops must be the same as before.
    Ui.Answer(vcl::mrYes);
    e->tnDrop1->trigger();
    UMainWindow::Get()->ActiveConnectionSettings.ProtDropCmd = level;
    EXPECT_EQ(Ui.Texts(L("errorwindow")), QStringList({L("It was protection level set for Drop command execution for this connection.")}));
    EXPECT_EQ(dropped, QStringList({L("SCOTT.ORDERS purge")}));
    // Another owner is named in the question.
    e->CBOwner->setEditText(L("HR"));
    Ui.Answer(vcl::mrNo);
    e->tnDrop1->trigger();
    EXPECT_EQ(Ui.Texts(L("question")).last(), L("Drop table HR.ORDERS?"));
    // With the routes empty, the next showing of the menu has to disable the items that depend on
    // them. TearDown brings the routes back.
    UObjectsOperations::Routes().DropObject = nullptr;
    UObjectsOperations::Routes().RenameObject = nullptr;
    UObjectsOperations::Routes().CopyObject = nullptr;
    emit e->PM_TableName->aboutToShow();
    EXPECT_FALSE(e->tnDrop1->isEnabled());
    EXPECT_FALSE(e->tnRename1->isEnabled());
    EXPECT_FALSE(e->tnCopyWithData1->isEnabled());
    e->close();
}

} // namespace

namespace {

// Goes in through the main window's action and not through the helper, so it also covers the
// wiring of that action. The editor is then found as the widget of the active MDI window.
TEST_F(TableEditorEditingTest, FileNewTableOpensANewTableEditor)
{
    QAction* a = FrmMain->findChild<QAction*>(QStringLiteral("NewTable"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    auto* e = qobject_cast<TFrmEditorTable*>(FrmMain->MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->tbEditTableAddColumn->isEnabled());
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty());
    e->close();
}

} // namespace

namespace {

// A table made with the tool bars, lists and dialogs alone is applied, and a second editor loads
// what the first showed.
TEST_F(TableEditorEditingTest, ATableMadeByToolBarsListsAndDialogsLoadsAsItWasMade)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    e->ETableName->setText(L("RT2"));
    // The row must already be in insert or edit state, as this only sets the field; the callers
    // add or edit before it and post after.
    const auto setText = [](db::TDataSet* t, const char* field, const QString& v) { t->FieldByName(L(field))->SetAsString(v); };
    for (const auto& [name, type] : {std::pair{"ID", "number"}, std::pair{"CODE", "varchar2(10)"}}) {
        e->tbEditTableAddColumn->trigger();
        setText(e->MT_Columns, "COLUMN_NAME", L(name));
        setText(e->MT_Columns, "Type", L(type));
        e->MT_Columns->Post();
    }
    // Queues the reply for a column picker that moves everything over. The text passed in decides
    // only which column is current before the move: its first name, CODE. The loop ends when the
    // left list is empty, so the button has to take rows away on each pass.
    const auto pickAll = [this](const QString& expected) {
        Ui.OnDialog([expected](QDialog* d) {
            auto* p = qobject_cast<TFrmSelectColumns*>(d);
            ASSERT_NE(p, nullptr);
            while (p->MT_AllCol->RecordCount() > 0) {
                p->MT_AllCol->Locate(L("COLUMN_NAME"), expected.section(u',', 0, 0).trimmed());
                QTest::mouseClick(p->bMoveAllToRight, Qt::LeftButton);
            }
            QTest::mouseClick(p->btnOK, Qt::LeftButton);
        });
    };
    // Keys: a primary key, a foreign key to another user's table from the lists, a deferrable
    // unique key.
    e->PCEditTable->SetActivePage(e->TSKeys);
    // A new key is inserted before the current row and stays current after Post, so the buttons
    // and lists used next act on the key just added. The type is set outright, in place of the
    // default that depends on which key comes first.
    const auto addKey = [&](const char* name, const char* type) {
        e->tbEditTableAddKey->trigger();
        setText(e->MT_Keys, "CONSTRAINT_NAME", L(name));
        setText(e->MT_Keys, "CONSTRAINT_TYPE", L(type));
        e->MT_Keys->Post();
    };
    // For the primary key only ID is moved, with the button for a single column, so the key does
    // not take in CODE.
    addKey("RT2_PK", "P");
    Ui.OnDialog([](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->MT_AllCol->Locate(L("COLUMN_NAME"), L("ID")));
        QTest::mouseClick(p->bMoveToRight, Qt::LeftButton);
        QTest::mouseClick(p->btnOK, Qt::LeftButton);
    });
    e->DBGridKeys->FindFieldColumn(L("COLUMNS"))->OnEditButtonClick(nullptr);
    addKey("RT2_FK", "R");
    Ui.OnDialog([](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->MT_AllCol->Locate(L("COLUMN_NAME"), L("ID")));
        QTest::mouseClick(p->bMoveToRight, Qt::LeftButton);
        QTest::mouseClick(p->btnOK, Qt::LeftButton);
    });
    e->DBGridKeys->FindFieldColumn(L("COLUMNS"))->OnEditButtonClick(nullptr);
    grid::TColumnEh* rTable = e->DBGridKeys->FindFieldColumn(L("R_TABLE"));
    grid::TColumnEh* refColumns = e->DBGridKeys->FindFieldColumn(L("RefColumns"));
    // The lists are filled on selection, and the one for the referenced columns depends on the
    // table in the same row. R_TABLE must therefore be written and posted before RefColumns is
    // selected.
    ASSERT_TRUE(e->DBGridKeys->SetSelectedColumn(rTable));
    ASSERT_TRUE(rTable->PickList().contains(L("hr.employees")));
    e->MT_Keys->Edit();
    setText(e->MT_Keys, "R_TABLE", L("hr.employees"));
    e->MT_Keys->Post();
    ASSERT_TRUE(e->DBGridKeys->SetSelectedColumn(refColumns));
    // value(0) gives an empty string when the list is empty, so a missing list fails this check
    // where an index would run past the end.
    ASSERT_EQ(refColumns->PickList().value(0), L("ID"));
    e->MT_Keys->Edit();
    setText(e->MT_Keys, "RefColumns", refColumns->PickList().value(0));
    e->MT_Keys->Post();
    addKey("RT2_UK", "U");
    Ui.OnDialog([](QDialog* d) {
        auto* p = qobject_cast<TFrmSelectColumns*>(d);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->MT_AllCol->Locate(L("COLUMN_NAME"), L("CODE")));
        QTest::mouseClick(p->bMoveToRight, Qt::LeftButton);
        QTest::mouseClick(p->btnOK, Qt::LeftButton);
    });
    e->DBGridKeys->FindFieldColumn(L("COLUMNS"))->OnEditButtonClick(nullptr);
    // Deferrable (the stand-in refuses INITIALLY DEFERRED with ORA-03001).
    e->MT_Keys->Edit();
    setText(e->MT_Keys, "DEFERRABLE", L("DEFERRABLE"));
    e->MT_Keys->Post();
    // An index with its storage from the dialog.
    e->tbEditTableAddIndex->trigger();
    setText(e->MT_Indexes, "INDEX_NAME", L("RT2_CODE_ID"));
    e->MT_Indexes->Post();
    // The reply is queued here and used by the button in the next statement. CODE was inserted
    // before ID, so the index is built over the two columns in that order.
    pickAll(L("CODE"));
    e->DBGridIndexes->FindFieldColumn(L("COLUMNS"))->OnEditButtonClick(nullptr);
    Ui.OnDialog([](QDialog* d) {
        auto* s = qobject_cast<TFrmStorageParameters*>(d);
        ASSERT_NE(s, nullptr);
        // The tablespace goes first again, as its defaults would overwrite what follows. The next
        // extent is 2 with unit 2, that is 2 * 1048576 = 2097152 bytes.
        s->CBTablespace->setEditText(L("USERS"));
        s->EPctFree->setText(L("20"));
        s->EInitialTrans->setText(L("3"));
        // What the server reports when none is given.
        s->EMaxTrans->setText(L("255"));
        s->ENextExtent->setText(L("2"));
        s->CBNextExtentSize->setCurrentIndex(2);
        QTest::mouseClick(s->btnOK, Qt::LeftButton);
    });
    e->DBGridIndexes->FindFieldColumn(L("StorageInfo"))->OnEditButtonClick(nullptr);
    // A grant to a grantee picked from the list.
    e->DBGridPrivilegesEnter();
    ASSERT_TRUE(e->DBGridPrivileges->FindFieldColumn(L("GRANTEE"))->PickList().contains(L("hr")));
    e->tbEditTableAddPrivilege->trigger();
    setText(e->MT_Privileges, "GRANTEE", L("hr"));
    setText(e->MT_Privileges, "Select", L("YES"));
    e->MT_Privileges->Post();

    const QStringList keyFields{"CONSTRAINT_NAME", "CONSTRAINT_TYPE", "COLUMNS", "R_TABLE", "RefColumns", "STATUS", "DEFERRABLE", "DEFERRED"};
    const QStringList indexFields{"INDEX_NAME", "Type", "COLUMNS", "TABLESPACE_NAME", "PCT_FREE", "INI_TRANS", "NEXT_EXTENT", "StorageInfo"};
    const QStringList privilegeFields{"GRANTEE", "Select", "Insert"};
    // Names typed in lower case can come back in upper case, and the loaded rows can come in
    // another order than they were added. Upper case and sorting on both sides leave just the
    // contents to compare.
    const auto upper = [](QStringList rows) {
        for (QString& r : rows) r = r.toUpper();
        rows.sort();
        return rows;
    };
    // The rows are noted before Apply, so they show what was made by hand and not what the editor
    // reads back afterwards.
    const QStringList keys = upper(Rows(e->MT_Keys, keyFields));
    const QStringList indexes = upper(Rows(e->MT_Indexes, indexFields));
    const QStringList privileges = upper(Rows(e->MT_Privileges, privilegeFields));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // The message lists every text shown so far, which is where a refusal by the server can be
    // read when this fails.
    ASSERT_TRUE(e->ApplySucceeded()) << Ui.Texts().join(u'\n').toStdString();
    e->close();

    TFrmEditorTable* again = Open(L("RT2"), false);
    ASSERT_NE(again, nullptr);
    // The rows are joined into one text on both sides so that a failure prints the two lists in
    // readable form.
    EXPECT_EQ(upper(Rows(again->MT_Keys, keyFields)).join(u'\n').toStdString(), keys.join(u'\n').toStdString());
    QStringList loadedIndexes = upper(Rows(again->MT_Indexes, indexFields));
    // The keys' own indexes come back too.
    loadedIndexes.erase(std::remove_if(loadedIndexes.begin(), loadedIndexes.end(), [](const QString& r) { return !r.startsWith(L("RT2_CODE_ID")); }),
                        loadedIndexes.end());
    EXPECT_EQ(loadedIndexes.join(u'\n').toStdString(), indexes.join(u'\n').toStdString());
    EXPECT_EQ(upper(Rows(again->MT_Privileges, privilegeFields)).join(u'\n').toStdString(), privileges.join(u'\n').toStdString());
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    again->close();
}

} // namespace

namespace {

// Gathers the smaller links between controls: cells and a button that open the text editor, a pick
// list taken from another grid, and boxes that untick when a number is given.
TEST_F(TableEditorEditingTest, TextEditorsPartitionsListAndTheUnlimitedBoxes)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    e->tbEditTableAddColumn->trigger();
    e->MT_Columns->FieldByName(L("COLUMN_NAME"))->SetAsString(L("ID"));
    e->MT_Columns->Post();
    // A column's comment and default, and the table's comment, in the plain text editor.
    for (const char* field : {"COMMENTS", "DATA_DEFAULT"}) {
        Ui.OnDialog([](QDialog* d) {
            auto* t = qobject_cast<TFrmTextEditor*>(d);
            ASSERT_NE(t, nullptr);
            t->Memo1->setPlainText(L("two\nlines"));
            QTest::mouseClick(t->bOK, Qt::LeftButton);
        });
        e->DBGridColumns->FindFieldColumn(L(field))->OnEditButtonClick(nullptr);
        EXPECT_EQ(e->MT_Columns->FieldByName(L(field))->AsString(), L("two\nlines")) << field;
    }
    Ui.OnDialog([](QDialog* d) {
        auto* t = qobject_cast<TFrmTextEditor*>(d);
        ASSERT_NE(t, nullptr);
        t->Memo1->setPlainText(L("The table"));
        QTest::mouseClick(t->bOK, Qt::LeftButton);
    });
    QTest::mouseClick(e->bTableComment, Qt::LeftButton);
    EXPECT_EQ(e->ETableComment->text(), L("The table"));
    // The subpartitions' partition list follows the partitions grid.
    for (const char* name : {"P1", "P2"}) {
        e->tbEditTableAddPartition->trigger();
        e->MT_Part->FieldByName(L("PARTITION_NAME"))->SetAsString(L(name));
        e->MT_Part->Post();
    }
    // The partition names are collected when the subpartitions grid is entered, so the handler is
    // called after both partitions are posted. P2 was inserted before P1 and therefore comes
    // first.
    e->DBGridSubpartitionsEnter();
    EXPECT_EQ(e->DBGridSubpartitions->FindFieldColumn(L("PARTITION_NAME"))->PickList(), QStringList({L("P2"), L("P1")}));
    // A maximum typed unticks "Unlimited", here and on the External page.
    e->CBMaxExtentUnlimited->setChecked(true);
    e->EMaxExtent->setText(L("9"));
    EXPECT_FALSE(e->CBMaxExtentUnlimited->isChecked());
    e->CBExternalRejectLimitUnlimited->setChecked(true);
    e->EExternalRejectLimit->setText(L("5"));
    EXPECT_FALSE(e->CBExternalRejectLimitUnlimited->isChecked());
    Ui.Answer(vcl::mrNo);
    e->close();
}

} // namespace

namespace {

// Two editors are open at once, because the types chosen in the setup called from one of them must
// reach the other too.
TEST_F(TableEditorEditingTest, TheTypeColumnOffersTheVisibleTypesAndItsSetupChangesEveryOpenEditor)
{
    // The program makes the shared list at start-up; this test makes its own and frees it.
    ASSERT_EQ(FrmVisibleDataTypesList, nullptr);
    const QString file = TFrmVisibleDataTypesList::FileName();
    // A file left by an earlier run would carry its own choice of visible types, so it is removed
    // before the list is made. It is removed again at the end, so that the choice made here does
    // not outlive the test.
    QFile::remove(file);
    // Made before the editors are opened, since their type columns take the pick list from it.
    FrmVisibleDataTypesList = new TFrmVisibleDataTypesList();
    TFrmEditorTable* a = Open(QString(), true);
    TFrmEditorTable* b = Open(QString(), true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    QStringList visible;
    FrmVisibleDataTypesList->LoadTableDataTypes(visible);
    EXPECT_EQ(a->DBGridColumns->FindFieldColumn(L("Type"))->PickList(), visible);
    EXPECT_TRUE(visible.contains(L("number")));
    // Unticks one type and confirms. The function works through the shared pointer because the
    // dialog shown is that same object.
    Ui.OnDialog([](QDialog*) {
        ASSERT_TRUE(FrmVisibleDataTypesList->MT_ColumnTypes->Locate(L("NAME"), L("number")));
        FrmVisibleDataTypesList->MT_ColumnTypes->Edit();
        FrmVisibleDataTypesList->MT_ColumnTypes->FieldByName(L("CH"))->SetAsBoolean(false);
        FrmVisibleDataTypesList->MT_ColumnTypes->Post();
        QTest::mouseClick(FrmVisibleDataTypesList->btnOK, Qt::LeftButton);
    });
    a->PopupMenuColumnTypesList->findChild<QAction*>(L("miColumnTypesSetup"))->trigger();
    for (TFrmEditorTable* e : {a, b}) {
        const QStringList offered = e->DBGridColumns->FindFieldColumn(L("Type"))->PickList();
        EXPECT_FALSE(offered.contains(L("number")));
        // A second type that was not touched must still be offered; without this check an emptied
        // list would pass as well.
        EXPECT_TRUE(offered.contains(L("varchar2()")));
    }
    QFile::remove(file);
    // The shared pointer has to read null again afterwards, which is also what the check at the
    // start of this test relies on. Both editors are still open at this point and are closed
    // without the list.
    delete FrmVisibleDataTypesList;
    EXPECT_EQ(FrmVisibleDataTypesList, nullptr);
    a->close();
    b->close();
}

} // namespace

namespace {

// With an empty owner the table name stands alone after "on". The body line holds two spaces,
// ready for the first statement.
TEST(TableEditorTexts, TheTriggerTemplateNamesTheOwnerOnlyWhenNeeded)
{
    EXPECT_EQ(UObjectsOperations::CreateTriggerTemplate(QString(), L("ORDERS")).toStdString(),
              "CREATE OR REPLACE TRIGGER NEW_TRIGGER\n  before insert or update or delete\n  on ORDERS\n  for each row\nbegin\n  \nend;");
}

// The button depends on a route: with it a program window opens with the template, without it the
// button is disabled.
TEST_F(TableEditorEditingTest, AddTriggerOpensAProgramWindowWithTheTemplate)
{
    TFrmEditorTable* e = Open(L("ORDERS"), false);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->tbEditTableAddTrigger->isEnabled());
    e->tbEditTableAddTrigger->trigger();
    QWidget* w = FrmMain->MdiArea()->activeSubWindow()->widget();
    ASSERT_NE(w, nullptr);
    // The class is compared by its meta-object name, so the test needs no header of the program
    // window.
    EXPECT_STREQ(w->metaObject()->className(), "TFrmProcWindow");
    auto* memo = w->findChild<editor::TSyntaxMemo*>(L("SynMemo1"));
    ASSERT_NE(memo, nullptr);
    // The memo may end its lines with CR LF while the template uses LF alone, so both are split
    // into lines before they are compared. The expected template is given the owner SCOTT.
    EXPECT_EQ(memo->Text().split(QRegularExpression(L("\r?\n"))),
              UObjectsOperations::CreateTriggerTemplate(L("SCOTT"), L("ORDERS")).split(u'\n'));
    EXPECT_TRUE(memo->Text().startsWith(L("CREATE OR REPLACE TRIGGER NEW_TRIGGER")));
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    w->close();
    // Without the program windows' route the button is there, disabled.
    UObjectsOperations::Routes().OpenNewUnitWithText = nullptr;
    e->LoadData(false);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_FALSE(e->tbEditTableAddTrigger->isEnabled());
    e->close();
}

} // namespace

namespace {

// A refused dictionary query must show its error once and leave an empty pick list, with the
// editor still usable.
TEST_F(TableEditorEditingTest, AFailingListQueryIsShownAndTheListStays)
{
    TFrmEditorTable* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    e->PCEditTable->SetActivePage(e->TSKeys);
    e->tbEditTableAddKey->trigger();
    e->MT_Keys->Post();
    // The query is shared through DM_SPR and may still be open with rows from before. Closing it
    // makes the selection below ask the server, which is when the scripted error is met.
    DM_SPR->QTablesForFK->Close();
    const int refused = Server->OnMatch(L("from sys.all_tables t"), dac::standin::TStandinAnswer::Error(942, L("table or view does not exist")));
    grid::TColumnEh* rTable = e->DBGridKeys->FindFieldColumn(L("R_TABLE"));
    e->DBGridKeys->SetSelectedColumn(rTable);
    Server->RemoveHandler(refused);
    EXPECT_TRUE(rTable->PickList().isEmpty());
    ASSERT_EQ(Ui.Texts(L("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).first().contains(L("ORA-00942")));
    Ui.Answer(vcl::mrNo);
    e->close();
}

} // namespace

namespace {

TEST_F(TableEditorEditingTest, TheStandInsSegmentsGiveTheSizesOfOwnAndOtherUsersIndexes)
{
    DM->OraSessionMain->ExecSQL(L("create index \"Mixed_Ix\" on orders (id, note)"));
    DM->OraSessionMain->ExecSQL(L("create index hr.emp_code on hr.employees (code)"));
    // Rows enough for more than one page of the index.
    DM->OraSessionMain->ExecSQL(L("insert into orders select level, 'n' || level from dual connect by level <= 3000"));
    // Returns the first field of the first row as text, or an empty string when nothing is found.
    // The checks for emptiness below therefore mean that the segment exists.
    const auto bytes = [](const QString& sql) {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
    };
    const QString note = bytes(L("select bytes from user_segments where segment_name = 'ORDERS_NOTE' and segment_type = 'INDEX'"));
    const QString mixed = bytes(L("select bytes from user_segments where segment_name = 'Mixed_Ix'"));
    const QString code = bytes(L("select bytes from dba_segments where owner = 'HR' and segment_name = 'EMP_CODE'"));
    ASSERT_FALSE(note.isEmpty());
    ASSERT_FALSE(mixed.isEmpty());
    ASSERT_FALSE(code.isEmpty());
    // An index that held on to one page would report no more than 4096 bytes.
    EXPECT_GT(note.toLongLong(), 4096);
    EXPECT_EQ(bytes(L("select count(*) from user_segments where segment_name = 'ORDERS' and segment_type = 'TABLE'")), L("1"));
    TFrmEditorTable* e = Open(L("ORDERS"), false);
    ASSERT_NE(e, nullptr);
    e->tbEditTableShowIndexSizeClick();
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("ORDERS_NOTE")));
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->AsString(), note);
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("\"Mixed_Ix\"")));
    EXPECT_EQ(e->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->AsString(), mixed);
    e->close();
    // The fixture's Open looks existing tables up under SCOTT, so the editor for another owner is
    // opened and waited for here by hand.
    auto* hr = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, L("HR"), L("EMPLOYEES"), QString(), false, false, QString()));
    ASSERT_NE(hr, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([hr] { return hr->bLoadDataComplete; }));
    // The owner is HR, so the size has to come from DBA_SEGMENTS, the view the expected value was
    // read from above.
    hr->tbEditTableShowIndexSizeClick();
    ASSERT_TRUE(hr->MT_Indexes->Locate(L("INDEX_NAME"), L("EMP_CODE")));
    EXPECT_EQ(hr->MT_Indexes->FieldByName(L("INDEX_SIZE_ALT"))->AsString(), code);
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    hr->close();
}

} // namespace
