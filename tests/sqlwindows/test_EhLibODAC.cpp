// The program's dataset features: sort texts of marker sets, the memory-table
// field for every provider type, date literals, and filters of queries and
// tables on the stand-in server (statements sent, re-runs, refusals).

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/dac/OraStandinSessionFixture.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "sqlwindows/EhLibODAC.h"
#include "support/ScriptedUI.h"

using namespace grid;
using dac::standin::TStandinAnswer;

namespace {

// Both key values of A occur twice, so the expected rows show the order of the keys as well as
// what happens to ties. With A alone, 1y stays before 1w and 2x before 2z, as they were appended.
TEST(EhLibODAC, SortTextsOfMarkerSetsAndTheLocalSortTheyGive)
{
    db::TMemTableEh table;
    table.FieldDefs().Add(QStringLiteral("A"), db::ftInteger);
    table.FieldDefs().Add(QStringLiteral("B"), db::ftString, 5);
    table.CreateDataSet();
    for (const QVariantList& r : {QVariantList{2, "x"}, QVariantList{1, "y"}, QVariantList{2, "z"}, QVariantList{1, "w"}})
        table.AppendRecord(r);
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    // BFirst tells which title is marked first, since the sort keys follow the order of marking
    // and not the order of the columns.
    struct TCase { TSortMarkerEh A; TSortMarkerEh B; bool BFirst; const char* Order; const char* Rows; };
    // smDownEh gives a plain name and so ascending order, smUpEh adds DESC. Marking B before A
    // turns "A;B DESC;" into "B DESC;A;", and the rows change from 1y 1w 2z 2x to 2z 1y 2x 1w.
    const TCase cases[] = {
        {smNoneEh, smNoneEh, false, "", "2x 1y 2z 1w"},
        {smDownEh, smNoneEh, false, "A;", "1y 1w 2x 2z"},
        {smUpEh, smNoneEh, false, "A DESC;", "2x 2z 1y 1w"},
        {smDownEh, smUpEh, false, "A;B DESC;", "1y 1w 2z 2x"},
        {smDownEh, smUpEh, true, "B DESC;A;", "2z 1y 2x 1w"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Order);
        // The marks of the last case would otherwise keep their place in the order and put their
        // keys ahead of the new ones.
        grid.ClearSortMarks();
        TColumnEh* a = grid.FieldColumns(QStringLiteral("A"));
        TColumnEh* b = grid.FieldColumns(QStringLiteral("B"));
        if (c.BFirst) {
            b->Title().SetSortMarker(c.B);
            a->Title().SetSortMarker(c.A);
        } else {
            a->Title().SetSortMarker(c.A);
            b->Title().SetSortMarker(c.B);
        }
        EhLibODAC::SortDataInODACDataSet(&grid, &table);
        // An empty marker set gives an empty index, with which the table shows the rows in the
        // order they were appended.
        EXPECT_EQ(table.IndexFieldNames(), QString::fromUtf8(c.Order));
        QStringList rows;
        for (int r = 0; r < table.ViewRowCount(); ++r)
            rows << table.RowText(r, table.Fields()[0]) + table.RowText(r, table.Fields()[1]);
        EXPECT_EQ(rows.join(u' '), QString::fromUtf8(c.Rows));
    }
}

TEST(EhLibODAC, MemoryTableFieldForEveryProviderType)
{
    TODACSQLDatasetFeaturesEh features;
    db::TDataSet provider;
    // Runs over the numbers of the enumeration instead of a list of types, so a type added later
    // is tested too, with the expectation that it is taken over unchanged.
    for (int t = 0; t < db::FieldTypeCount; ++t) {
        const auto type = db::TFieldType(t);
        SCOPED_TRACE(db::FieldTypeIdent(type).toStdString());
        const QString name = QStringLiteral("F%1").arg(t);
        db::TField* field = nullptr;
        try {
            // String types need a length, here 20. The others are created with size 0 and keep the
            // size the field reports.
            field = provider.CreateField(name, type, db::IsStringType(type) ? 20 : 0);
        } catch (const std::exception&) {
            continue;   // a type no dataset field can have
        }
        // Nine digits for both days and fractions make the day-to-second interval reach its
        // longest text of 29 characters. All the other types get 0.
        field->SetPrecision(type == db::ftOraIntervalDS ? 9 : 0);
        field->SetScale(type == db::ftOraIntervalDS ? 9 : 0);
        db::TFieldDefs defs;
        db::TFieldType expected = type;
        // Type and size of the provider's field are the default expectation. The switch below
        // names just the types that differ.
        int size = field->Size();
        bool none = false, refused = false;
        // Large objects, cursors and nested datasets all become a blob without a size, intervals
        // become strings long enough for their text, an ADT field is left out, and an unknown type
        // is an error.
        switch (type) {
        case db::ftBlob: case db::ftMemo: case db::ftCursor: case db::ftDataSet: case db::ftOraBlob:
        case db::ftOraClob: case db::ftOraBFile: case db::ftOraXML: case db::ftOraLong: case db::ftOraLongRaw:
            expected = db::ftBlob;
            size = 0;
            break;
        case db::ftADT: none = true; break;
        case db::ftOraIntervalYM: expected = db::ftString; size = 19; break;
        case db::ftOraIntervalDS: expected = db::ftString; size = 29; break;
        case db::ftUnknown: refused = true; break;
        default: break;
        }
        if (refused) {
            try {
                features.CreateAndAsignMTDateField(defs, field);
                // Reached if no exception came. The handler below takes rtl::Exception, so an
                // exception of an unrelated type would fail the test as well.
                ADD_FAILURE() << "accepted";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Kestrin Internal: Unsupported datatype for field ") + name);
            }
            continue;
        }
        features.CreateAndAsignMTDateField(defs, field);
        if (none) {
            // An ADT field gives no definition and no error, so the memory table simply lacks that
            // column.
            EXPECT_EQ(defs.Count(), 0);
            continue;
        }
        // The definition is read by index below, so exactly one must be there.
        ASSERT_EQ(defs.Count(), 1);
        EXPECT_EQ(defs[0].Name, name);
        EXPECT_EQ(defs[0].DataType, expected);
        EXPECT_EQ(defs[0].Size, size);
    }
}

TEST(EhLibODAC, StartUpInstallsTheProvidersFieldBuilderForMemoryTables)
{
    // Initialize puts the builder in place that memory tables fetch through
    // MemTableFieldBuilder(). The test calls it the same way and needs no server, because the
    // fields are made by hand.
    EhLibODAC::Initialize();
    struct TCase { bool query; db::TFieldType expected; int size; } cases[] = {
        {true, db::ftString, 29},              // our query: an interval becomes its text
        {false, db::ftOraIntervalDS, 0},       // no features: the memory table's default
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.query);
        std::unique_ptr<db::TDataSet> provider;
        if (c.query) provider = std::make_unique<dac::TOraQuery>();
        else provider = std::make_unique<db::TDataSet>();
        // Both providers get the same DAY(9) TO SECOND(9) field, so the difference in the result
        // comes from the class of the dataset alone.
        db::TField* field = provider->CreateField(QStringLiteral("I"), db::ftOraIntervalDS, 0);
        field->SetPrecision(9);
        field->SetScale(9);
        db::TFieldDefs defs;
        db::MemTableFieldBuilder()(defs, field);
        ASSERT_EQ(defs.Count(), 1);
        EXPECT_EQ(defs[0].DataType, c.expected);
        EXPECT_EQ(defs[0].Size, c.size);
    }
}

TEST(EhLibODAC, IntervalTextsAreNeverCut)
{
    db::TDataSet provider;
    struct TCase { db::TFieldType Type; int Precision; int Scale; int Length; };
    int n = 0;
    // The length is sign, day digits, a blank, 8 characters of time, a dot and the fraction
    // digits, but at least 19. Precision 9 with scale 6 gives 1 + 9 + 1 + 8 + 1 + 6 = 26, and 4
    // with 3 would be 18 and is raised to 19.
    for (const TCase& c : {TCase{db::ftOraIntervalDS, 0, 0, 19}, TCase{db::ftOraIntervalDS, 2, 6, 19},
                           TCase{db::ftOraIntervalDS, 9, 9, 29}, TCase{db::ftOraIntervalDS, 4, 3, 19},
                           TCase{db::ftOraIntervalDS, 9, 6, 26}, TCase{db::ftOraIntervalYM, 9, 0, 19}}) {
        // The counter gives each field a name of its own, as all of them are created in the same
        // dataset.
        db::TField* f = provider.CreateField(QStringLiteral("I%1").arg(n++), c.Type);
        f->SetPrecision(c.Precision);
        f->SetScale(c.Scale);
        EXPECT_EQ(EhLibODAC::IntervalTextLength(f), c.Length) << c.Precision << "," << c.Scale;
    }
    // The longest value of DAY(9) TO SECOND(9) fits.
    EXPECT_EQ(QStringLiteral("+999999999 23:59:59.999999999").size(), 29);
}

TEST(EhLibODAC, DateLiteralsUseAFixedMask)
{
    struct TCase { db::TCalendarValue Value; const char* Literal; };
    // A date without a time gets 00:00:00. The 500000000 nanoseconds become .5 without trailing
    // zeros, and a zero fraction drops the FF part of the mask. An offset of -150 minutes is
    // written -02:30. A named region uses TZR and keeps the time as given, even 02:30 on the day
    // when Berlin's clocks skip that hour.
    const TCase cases[] = {
        {db::TCalendarValue::FromDate(QDate(2024, 1, 31), 13, 45, 0),
         "TO_DATE('2024-01-31 13:45:00','YYYY-MM-DD HH24:MI:SS')"},
        {db::TCalendarValue::FromDate(QDate(1999, 12, 5)), "TO_DATE('1999-12-05 00:00:00','YYYY-MM-DD HH24:MI:SS')"},
        {db::TCalendarValue::FromTimestamp(QDate(2024, 1, 31), 1, 2, 3, 500000000, 6),
         "TO_TIMESTAMP('2024-01-31 01:02:03.5','YYYY-MM-DD HH24:MI:SS.FF')"},
        {db::TCalendarValue::FromTimestamp(QDate(2024, 1, 31), 1, 2, 3, 0, 6, db::TCalendarValue::ckTimestampTz)
             .WithOffset(-150),
         "TO_TIMESTAMP_TZ('2024-01-31 01:02:03 -02:30','YYYY-MM-DD HH24:MI:SS TZH:TZM')"},
        {db::TCalendarValue::FromTimestamp(QDate(2024, 3, 31), 2, 30, 0, 0, 0, db::TCalendarValue::ckTimestampTz)
             .WithRegion(QStringLiteral("Europe/Berlin")),
         "TO_TIMESTAMP_TZ('2024-03-31 02:30:00 Europe/Berlin','YYYY-MM-DD HH24:MI:SS TZR')"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EhLibODAC::DateValueToODACSQLStringProc(nullptr, QVariant::fromValue(c.Value)).toStdString(), c.Literal);
    // A plain string in the variant is not a calendar value and raises an error, so it cannot slip
    // into a statement unconverted.
    EXPECT_THROW(EhLibODAC::DateValueToODACSQLStringProc(nullptr, QStringLiteral("no date")), db::EDatabaseError);
    // The driver name does not depend on the dataset, so a null one is accepted.
    EXPECT_EQ(EhLibODAC::ODACDataSetDriverName(nullptr), QStringLiteral("ORACLE"));
}

// --- on the stand-in server ------------------------------------------------------------------

class ServerFilterTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        session.ExecSQL(QStringLiteral("create table emp (id number(9) primary key, name varchar2(30), hired date)"));
        // Every third name contains a quote, doubled here for the SQL text: row 6 is O'Neil6,
        // hired on 2024-01-06 at 10:00. The day is padded to two digits to suit the mask.
        for (int i = 1; i <= 12; ++i)
            session.ExecSQL(QStringLiteral("insert into emp values (%1, '%2', TO_DATE('2024-01-%3 10:00:00','YYYY-MM-DD HH24:MI:SS'))")
                                .arg(i)
                                .arg(i % 3 == 0 ? QStringLiteral("O''Neil%1").arg(i) : QStringLiteral("N%1").arg(i))
                                .arg(i, 2, 10, QLatin1Char('0')));
    }
    // Three rows to a fetch leave the cursor open with nine rows still to come, which the tests
    // use to see whether it survives. The log is cleared last, so the opening statement is not
    // counted.
    void SetUp() override
    {
        standintest::TOraStandinSessionTest::SetUp();
        EhLibODAC::Initialize();
        Q = Query(QStringLiteral("select e.rowid, e.* from emp e order by id"), false);
        Q->SetFetchRows(3);
        Q->Open();
        Source.SetDataSet(Q.get());
        Grid.SetDataSource(&Source);
        Grid.STFilter().SetLocal(false);
        server->ClearLog();
    }
    // Lists the rows in the view, which are those fetched so far. A test that wants the whole
    // result calls FetchAll first.
    QStringList Ids()
    {
        QStringList out;
        for (int r = 0; r < Q->ViewRowCount(); ++r) out << Q->RowText(r, Q->FieldByName(QStringLiteral("ID")));
        return out;
    }
    // The select statements in the server's log since it was last cleared, oldest first.
    QStringList Selects() const { return Sent(QStringLiteral("select")); }

    // Members are destroyed in reverse order, so the grid and the data source are gone before the
    // query they refer to.
    std::unique_ptr<dac::TOraQuery> Q;
    db::TDataSource Source;
    TDBGridEh Grid;
};

TEST_F(ServerFilterTest, AConditionRunsTheQueryAgainOnceAndClearingRunsItWithout)
{
    // The percent sign turns the text into a LIKE condition, and the quote is doubled when the
    // literal is written. The conditions of the two columns are joined with AND.
    Grid.STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("O'Neil%"));
    Grid.STFilter().SetExpressionText(QStringLiteral("HIRED"), QStringLiteral("> 2024-01-05 00:00:00"));
    Grid.ApplyFilter();
    EXPECT_TRUE(EhLibODAC::FFilterChanged);
    const QString condition = QStringLiteral(
        R"("NAME" LIKE 'O''Neil%' AND "HIRED" > TO_DATE('2024-01-05 00:00:00','YYYY-MM-DD HH24:MI:SS'))");
    EXPECT_EQ(Q->FilterSQL(), condition);
    ASSERT_EQ(Selects().size(), 1);
    // The query is wrapped as a subquery and its text stays as it was. The closing bracket has a
    // line of its own, so a trailing line comment in the query could not swallow it.
    EXPECT_EQ(Selects()[0], QStringLiteral("select * from (\nselect e.rowid, e.* from emp e order by id\n) where ") + condition);
    Q->FetchAll();
    // Row 3 also has a matching name but was hired on 3 January, before the limit. Row 5 is late
    // enough but is named N5.
    EXPECT_EQ(Ids(), (QStringList{"6", "9", "12"}));

    // The same condition again: nothing is sent.
    server->ClearLog();
    Grid.ApplyFilter();
    // The flag tells whether the last ApplyFilter changed anything, so it goes back to false when
    // the condition is the same.
    EXPECT_FALSE(EhLibODAC::FFilterChanged);
    EXPECT_TRUE(Selects().isEmpty());

    // Edits still go back to the table through the query's own text.
    Q->First();
    Q->Edit();
    Q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("O'Neil six"));
    Q->Post();
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 6")), QStringLiteral("O'Neil six"));

    // Cleared: the query as written, from its first page.
    server->ClearLog();
    Grid.STFilter().Clear();
    Grid.ApplyFilter();
    EXPECT_TRUE(EhLibODAC::FFilterChanged);
    ASSERT_EQ(Selects().size(), 1);
    EXPECT_EQ(Selects()[0], QStringLiteral("select e.rowid, e.* from emp e order by id"));
    // Three rows, which is one fetch: the query was started again and not read to the end.
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "3"}));
}

TEST_F(ServerFilterTest, ARefusedConditionLeavesTheCursorAndTheRows)
{
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "3"}));
    // One condition calls an unknown function and the other names an unknown column. Neither may
    // leave a trace, so the second is tried on the state the first one left.
    for (const char* refused : {"NO_SUCH_FUNCTION(\"ID\") = 1", "\"NOPE\" = 1"}) {
        SCOPED_TRACE(refused);
        EXPECT_ANY_THROW(Q->SetFilterSQL(QString::fromUtf8(refused)));
    }
    EXPECT_EQ(Q->FilterSQL(), QString());
    EXPECT_TRUE(Q->Active());
    // The rest comes from the same cursor: no row twice, none lost.
    Q->FetchAll();
    // A restarted cursor would bring rows 1 to 3 a second time, and a lost one would leave the
    // list at three. Twelve ids that begin 1, 2, 3, 4 rule out both.
    EXPECT_EQ(Ids().size(), 12);
    EXPECT_EQ(Ids().mid(0, 4), (QStringList{"1", "2", "3", "4"}));
    // Set while closed: no statement until it opens.
    Q->Close();
    server->ClearLog();
    // On a closed query the condition is just stored. The next Open sends it along.
    Q->SetFilterSQL(QStringLiteral("\"ID\" <= 2"));
    EXPECT_TRUE(Selects().isEmpty());
    Q->Open();
    EXPECT_EQ(Ids(), (QStringList{"1", "2"}));
}

TEST_F(ServerFilterTest, ACellTheServerRefusesIsReportedAndChangesNothing)
{
    testsupport::TScriptedUI ui;
    // The pattern ends with $, so it refuses the condition = 7 and lets the condition = 8 at the
    // end of the test through.
    server->OnMatch(QStringLiteral("where \"ID\" = 7$"), TStandinAnswer::Error(1722, QStringLiteral("invalid number")));
    EXPECT_FALSE(Grid.STFilter().UserSetExpressionText(QStringLiteral("ID"), QStringLiteral("7")));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].Text.contains(QStringLiteral("ORA-01722"))) << ui.Messages[0].Text.toStdString();
    // The text the user entered is taken back as well, so the filter cell and the condition in
    // force still agree.
    EXPECT_EQ(Grid.STFilter().ExpressionText(QStringLiteral("ID")), QString());
    EXPECT_EQ(Q->FilterSQL(), QString());
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "3"}));
    // A text that does not parse: reported, nothing sent.
    server->ClearLog();
    // ID is a numeric column, and "seven" is no number. The failure is noticed before a statement
    // is built, hence a second message and an empty log.
    EXPECT_FALSE(Grid.STFilter().UserSetExpressionText(QStringLiteral("ID"), QStringLiteral("> seven")));
    EXPECT_EQ(ui.Messages.size(), 2);
    EXPECT_TRUE(Selects().isEmpty());
    // The two failures have left nothing behind that keeps a valid condition from working.
    EXPECT_TRUE(Grid.STFilter().UserSetExpressionText(QStringLiteral("ID"), QStringLiteral("8")));
    EXPECT_EQ(Ids(), QStringList{"8"});
}

TEST_F(ServerFilterTest, LocalModeFiltersTheFetchedRowsOnly)
{
    Grid.STFilter().SetLocal(true);
    Grid.STFilter().SetExpressionText(QStringLiteral("ID"), QStringLiteral(">= 2"));
    Grid.ApplyFilter();
    EXPECT_TRUE(Selects().isEmpty());
    EXPECT_EQ(Q->FilterSQL(), QString());
    // Three rows have been fetched, and the filter hides the first of them. No statement is sent,
    // so the query's own condition stays empty.
    EXPECT_EQ(Ids().mid(0, 2), (QStringList{"2", "3"}));
    Grid.ApplyFilter();
    // In local mode the flag stays false, because no condition of the query was changed.
    EXPECT_FALSE(EhLibODAC::FFilterChanged);
}

TEST_F(ServerFilterTest, TablesTakeOrderAndConditionAndOpenAgain)
{
    dac::TOraTable table;
    table.SetSession(&session);
    table.SetTableName(QStringLiteral("emp"));
    table.Open();
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    grid.FieldColumns(QStringLiteral("NAME"))->Title().SetSortMarker(smUpEh);
    grid.FieldColumns(QStringLiteral("ID"))->Title().SetSortMarker(smDownEh);
    grid.ApplySorting();
    // The order of marking decides the order of the keys. smUpEh adds DESC, and smDownEh leaves
    // the plain name.
    EXPECT_EQ(table.OrderFields(), QStringLiteral(R"("NAME" DESC,"ID")"));
    EXPECT_TRUE(table.Active());
    // Names are compared as text, so in descending order O'Neil9 comes first and O'Neil12 last
    // among the O'Neil names, and all of them before the N names.
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("O'Neil9"));
    grid.STFilter().SetLocal(false);
    grid.STFilter().SetExpressionText(QStringLiteral("ID"), QStringLiteral("< 3"));
    grid.ApplyFilter();
    EXPECT_EQ(table.FilterSQL(), QStringLiteral(R"("ID" < 3)"));
    EXPECT_TRUE(table.Active());
    table.FetchAll();
    // Ids 1 and 2 satisfy the condition. The table was opened again with the order still set.
    EXPECT_EQ(table.RecordCount(), 2);
}

// --- sorting a grid over a query on the server ------------------------------------------------

// A shown grid bound directly to a query, sorting on the server (local sort off).
class ServerSortTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        session.ExecSQL(QStringLiteral("create table staff (id number(9) primary key, name varchar2(30), dept number(4), notes clob)"));
        // One name is in lower case, which shows the difference between the server's binary order
        // and the local one. Several people share a department, so a sort by DEPT alone leaves
        // ties.
        const char* names[] = {"Carol", "alice", "Eve", "Bob", "Dave", "Frank"};
        const int depts[] = {20, 10, 20, 10, 30, 10};
        for (int i = 0; i < 6; ++i)
            session.ExecSQL(QStringLiteral("insert into staff values (%1, '%2', %3, 'note %1')").arg(i + 1).arg(QString::fromLatin1(names[i])).arg(depts[i]));
    }
    void SetUp() override
    {
        standintest::TOraStandinSessionTest::SetUp();
        EhLibODAC::Initialize();
        Source.SetDataSet(nullptr);
        Grid = std::make_unique<TDBGridEh>();
        Grid->resize(600, 300);
        Grid->SetOptionsEh(dghAutoSortMarking | dghMultiSortMarking);
        Grid->SetSortLocal(false);
        Grid->SetDataSource(&Source);
        // The tests click on the titles, and the sections need a layout before their positions can
        // be asked for.
        Grid->show();
    }
    void OpenQuery(const QString& sql)
    {
        // The data source lets go of the old query first, because the assignment to Q destroys it
        // and would leave the source with a dangling pointer.
        Source.SetDataSet(nullptr);
        Q = Query(sql, false);
        Q->Open();
        Source.SetDataSet(Q.get());
        // The statement that opened the query is dropped from the log, so the counts in the tests
        // start at the first click.
        server->ClearLog();
    }
    void ClickTitle(const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QHeaderView* titles = Grid->horizontalHeader();
        // The header knows columns by the model's index and not by field name. A field without a
        // column gives a negative index, which is stopped here before a point is worked out from
        // it.
        const int logical = Grid->ModelColumnOf(Grid->FindFieldColumn(field));
        ASSERT_GE(logical, 0) << field.toStdString();
        // The middle of the title, clear of the borders between sections, where a press would
        // resize a column.
        const QPoint at(titles->sectionViewportPosition(logical) + titles->sectionSize(logical) / 2, titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, mods, at);
    }
    // The ids as the grid shows them, top down.
    QString Shown()
    {
        // Fetches the rest first, since the model has no rows that were not fetched. The ids are
        // then read as text from the model, so this checks what the user sees and not just what
        // the query holds.
        Q->FetchAll();
        const int column = Grid->ModelColumnOf(Grid->FindFieldColumn(QStringLiteral("ID")));
        QStringList out;
        for (int r = 0; r < Grid->model()->rowCount(); ++r) out << Grid->model()->index(r, column).data().toString();
        return out.join(u' ');
    }
    QStringList Selects() const { return Sent(QStringLiteral("select")); }

    std::unique_ptr<dac::TOraQuery> Q;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
};

TEST_F(ServerSortTest, MarkersBecomeTheOrderOfTheStatementSent)
{
    struct TClick { const char* Field; bool Ctrl; };
    struct TCase {
        const char* Name;
        const char* Sql;
        const char* Condition;   // a server filter set before sorting
        std::vector<TClick> Clicks;
        const char* Sent;
        const char* Rows;
    };
    // Keys are sent as places in the select list. In the last case ID_1 is the second column
    // called id, so a name would be ambiguous, but place 3 is not. In the comment case the new
    // order is put ahead of the trailing comment, where it still takes effect.
    const TCase cases[] = {
        {"one marker", "select id, name, dept from staff", "", {{"NAME", false}},
         "select id, name, dept from staff\norder by 2", "4 1 5 3 6 2"},   // binary order: "alice" last
        // The second click on a title marks it descending (smUpEh).
        {"two markers, the second descending", "select id, name, dept from staff", "",
         {{"DEPT", false}, {"ID", true}, {"ID", true}},
         "select id, name, dept from staff\norder by 3, 1 DESC", "6 4 2 3 1 5"},
        {"the query's own order replaced", "select id, name, dept from staff order by id desc", "", {{"DEPT", false}},
         "select id, name, dept from staff order by 3", nullptr},
        {"orders in a subquery, a literal and a comment stay",
         "select * from (select id, name, dept from staff order by id) where name <> 'order by x' -- order by id", "",
         {{"NAME", false}, {"NAME", false}},
         "select * from (select id, name, dept from staff order by id) where name <> 'order by x'\norder by 2 DESC -- order by id",
         "2 6 3 5 1 4"},
        {"with a server filter", "select id, name, dept from staff order by id", "\"DEPT\" = 10", {{"NAME", false}},
         "select * from (\nselect id, name, dept from staff order by id\n) where \"DEPT\" = 10\norder by 2", "4 6 2"},
        {"an expression and a repeated name", "select s.name || '!' shout, s.id, d.id from staff s, staff d where d.id = 7 - s.id", "",
         {{"ID_1", false}},
         "select s.name || '!' shout, s.id, d.id from staff s, staff d where d.id = 7 - s.id\norder by 3", "6 5 4 3 2 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenQuery(QString::fromUtf8(c.Sql));
        // The first character is tested, so the empty text means no filter. Setting a filter runs
        // the query again, and that statement is dropped from the log so the clicks can be
        // counted.
        if (*c.Condition) {
            Q->SetFilterSQL(QString::fromUtf8(c.Condition));
            server->ClearLog();
        }
        // The rows before sorting, kept to compare with once the markers are gone.
        const QString original = Shown();
        for (const TClick& k : c.Clicks) ClickTitle(QString::fromUtf8(k.Field), k.Ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_FALSE(Selects().isEmpty());
        EXPECT_EQ(Selects().last().toStdString(), c.Sent);
        EXPECT_EQ(Selects().size(), int(c.Clicks.size()));   // one run per click
        // A null Rows skips the comparison: sorting by DEPT alone leaves people of the same
        // department in no fixed order.
        if (c.Rows) {
            EXPECT_EQ(Shown().toStdString(), c.Rows);
        }
        EXPECT_EQ(Q->SQL(), QString::fromUtf8(c.Sql));   // the text itself is not changed
        // No markers: the query's own statement and order again.
        server->ClearLog();
        Grid->ClearSortMarks();
        Grid->ApplySorting();
        EXPECT_EQ(Q->OrderSQL(), QString());
        ASSERT_EQ(Selects().size(), 1);
        // Clearing the markers removes the order and nothing else, so in the filter case the
        // wrapped statement with its condition is expected.
        EXPECT_EQ(Selects()[0], Q->FilterSQL().isEmpty() ? QString::fromUtf8(c.Sql)
                                                         : QStringLiteral("select * from (\n%1\n) where %2").arg(QString::fromUtf8(c.Sql), Q->FilterSQL()));
        EXPECT_EQ(Shown(), original);
    }
}

TEST_F(ServerSortTest, LocalSortSendsNothing)
{
    OpenQuery(QStringLiteral("select id, name, dept from staff"));
    // Switched on after opening, so the clicks sort the rows already in the client.
    Grid->SetSortLocal(true);
    ClickTitle(QStringLiteral("DEPT"));
    ClickTitle(QStringLiteral("NAME"), Qt::ControlModifier);
    EXPECT_TRUE(Selects().isEmpty());
    EXPECT_EQ(Q->OrderSQL(), QString());
    EXPECT_EQ(Q->IndexFieldNames(), QStringLiteral("DEPT;NAME;"));
    // Within department 10 the row of alice comes before Bob and Frank, so the local sort ignores
    // case. The server's binary order would put alice last.
    EXPECT_EQ(Shown(), QStringLiteral("2 4 6 1 3 5"));
}

TEST_F(ServerSortTest, AnOrderTheServerRefusesIsShownAndChangesNothing)
{
    testsupport::TScriptedUI ui;
    OpenQuery(QStringLiteral("select id, name, notes from staff order by id"));
    // Two rows to a fetch. The query is closed and opened again so that the new size applies from
    // its first page.
    Q->SetFetchRows(2);
    Q->Close();
    Q->Open();
    ClickTitle(QStringLiteral("NAME"));
    server->ClearLog();
    const QString before = Shown().left(3);
    // NOTES is a clob, and the server refuses to sort by one. Ctrl adds it to the existing NAME
    // marker, so there is a valid order to fall back to.
    ClickTitle(QStringLiteral("NOTES"), Qt::ControlModifier);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].Text.contains(QStringLiteral("ORA-00932"))) << ui.Messages[0].Text.toStdString();
    EXPECT_TRUE(Selects().isEmpty());
    EXPECT_TRUE(Q->Active());
    // The order in force is still the accepted one, place 2 for NAME. The marker set just on NOTES
    // has been taken back, so the titles match the rows.
    EXPECT_EQ(Q->OrderSQL(), QStringLiteral("2"));
    EXPECT_EQ(Grid->SortMarkedColumnsOrder(), QStringLiteral("NAME"));
    EXPECT_EQ(Grid->FieldColumns(QStringLiteral("NOTES"))->Title().SortMarker(), smNoneEh);
    // The rest of the rows come from the same cursor.
    EXPECT_EQ(Shown(), QStringLiteral("4 1 5 3 6 2"));
    EXPECT_EQ(before, QStringLiteral("4 1"));
}

TEST_F(ServerSortTest, AnOrderSetWhileClosedWaitsForTheOpenAndANewTextClearsIt)
{
    OpenQuery(QStringLiteral("select id, name from staff"));
    Q->Close();
    // The order is kept with the closed query, and no statement goes out until Open.
    Q->SetOrderSQL(QStringLiteral("2 DESC"));
    EXPECT_TRUE(Selects().isEmpty());
    Q->Open();
    ASSERT_EQ(Selects().size(), 1);
    EXPECT_EQ(Selects()[0], QStringLiteral("select id, name from staff\norder by 2 DESC"));
    EXPECT_EQ(Shown(), QStringLiteral("2 6 3 5 1 4"));
    // Places belong to the old select list.
    Q->SetSQL(QStringLiteral("select name from staff where id = 1"));
    // Place 2 would point behind the single column of the new text, so the old order cannot be
    // carried over.
    EXPECT_EQ(Q->OrderSQL(), QString());
    server->ClearLog();
    Q->Open();
    EXPECT_EQ(Selects(), QStringList{QStringLiteral("select name from staff where id = 1")});
    // A block that opens a cursor has no select list to order.
    Q->SetSQL(QStringLiteral("begin open :c for select id from staff; end;"));
    // The refusal comes at once and not at the next Open, and it leaves the order empty.
    EXPECT_THROW(Q->SetOrderSQL(QStringLiteral("1")), db::EDatabaseError);
    EXPECT_EQ(Q->OrderSQL(), QString());
}

// --- a result page's memory table fed by a driver from the query ------------------------------

class MemTableServerFilterTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        // Odd ids are named Nodd and even ones Neven, 30 rows of each. Either half is more than
        // one fetch of 25, so a filtered result still needs a second one.
        session.ExecSQL(QStringLiteral("create table t60 (id number(9) primary key, name varchar2(30))"));
        for (int i = 1; i <= 60; ++i)
            session.ExecSQL(QStringLiteral("insert into t60 (id, name) values (%1, 'N%2')").arg(i).arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even")));
    }
    // Rows travel from the query through the driver into the memory table, and from there through
    // the data source to the grid. The provider is set before the table opens, as opening it loads
    // the first rows.
    void SetUp() override
    {
        standintest::TOraStandinSessionTest::SetUp();
        EhLibODAC::Initialize();
        Q = Query(QStringLiteral("select * from t60 order by id"), false);
        Q->SetFetchRows(25);
        Driver.SetProviderDataSet(Q.get());
        Table.SetDataDriver(&Driver);
        Table.Open();
        Source.SetDataSet(&Table);
        Grid.SetDataSource(&Source);
        Grid.STFilter().SetLocal(false);
        server->ClearLog();
    }
    // Counts fetches since the log was last cleared, which shows whether a reload reads one page
    // or the whole result.
    int Fetches() const { return Count(QStringLiteral("fetch")); }
    QStringList Selects() const { return Sent(QStringLiteral("select")); }

    std::unique_ptr<dac::TOraQuery> Q;
    db::TDataSetDriverEh Driver;
    db::TMemTableEh Table;
    db::TDataSource Source;
    TDBGridEh Grid;
};

TEST_F(MemTableServerFilterTest, AChangedConditionReloadsOneFetchAndTheSameConditionNothing)
{
    // One fetch of the 60 rows has reached the memory table.
    EXPECT_EQ(Table.RecordCount(), 25);
    // A text without an operator or percent sign becomes an equality condition.
    Grid.STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("Nodd"));
    Grid.ApplyFilter();
    ASSERT_EQ(Selects().size(), 1);
    EXPECT_TRUE(Selects()[0].endsWith(QStringLiteral(R"(where "NAME" = 'Nodd')")));
    EXPECT_EQ(Fetches(), 1);   // the reload reads the provider's first fetch only
    // Again one page, now of the 30 matching rows. FetchAll then brings the other five.
    EXPECT_EQ(Table.RecordCount(), 25);
    EXPECT_EQ(Table.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    Table.FetchAll();
    EXPECT_EQ(Table.RecordCount(), 30);

    server->ClearLog();
    Grid.ApplyFilter();
    EXPECT_TRUE(Selects().isEmpty());
    // The table keeps all 30 rows. A reload would have taken it back to 25.
    EXPECT_EQ(Table.RecordCount(), 30);

    Grid.STFilter().Clear();
    Grid.ApplyFilter();
    ASSERT_EQ(Selects().size(), 1);
    EXPECT_EQ(Selects()[0], QStringLiteral("select * from t60 order by id"));
    EXPECT_EQ(Fetches(), 1);
    // Clearing counts as a change, so the table is loaded afresh from the first page of the
    // unfiltered query.
    EXPECT_EQ(Table.RecordCount(), 25);
}

TEST_F(MemTableServerFilterTest, WithoutDriverItIsAnErrorWithoutProviderNothing)
{
    db::TMemTableEh plain;
    plain.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    plain.CreateDataSet();
    TMY_MTEDatasetFeaturesEh features;
    TDBGridEh grid;
    grid.STFilter().SetLocal(false);
    try {
        // The feature object is called directly, with the filter set to run on the server. This
        // table was filled from field definitions and has no driver to pass a condition to.
        features.ApplyFilter(&grid, &plain, false);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "MemTableEh.DataDriver is empty");
    }
    // The table is closed before its driver loses the provider. With a driver but no provider
    // there is nothing to filter, and that is accepted without an error.
    Table.Close();
    Driver.SetProviderDataSet(nullptr);
    EXPECT_NO_THROW(features.ApplyFilter(&Grid, &Table, false));
}

} // namespace
