// Collection and cursor columns through the OCI driver against the fake client library: nested
// tables and VARRAYs of scalars arrive as the stand-in delivers them (TOraCollectionRef, null
// collections and null elements as invalid values), across fetch batches, with the object cache's
// instances and type pins given back; describe and define failures name the column and type.

#include <gtest/gtest.h>

#include "platform/dac/OraCollection.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraNestedTable.h"
#include "platform/dac/oci/OciApi.h"
#include "OciFakeFixture.h"

using namespace dac;
using namespace ocitest;
using db::TCalendarValue;

namespace {

// Values for the collection argument of Type; 0 there registers a type that is no collection, as
// the tests do with ADDRESS.
constexpr int kTable = oci::OCI_TYPECODE_TABLE;
constexpr int kVarray = oci::OCI_TYPECODE_VARRAY;

// Scripts the column as a plain NAMED_TYPE. It is the driver that must look the type up and report
// NAMED_COLLECTION when it turns out to be one.
fakeoci::TColumn CollCol(const QString& name, const QString& type)
{
    fakeoci::TColumn c = Col(name, OraType::NAMED_TYPE, 2000);
    c.SchemaName = QStringLiteral("HR");
    c.TypeName = type;
    return c;
}

// Registers a type under "HR." plus its name, the same schema CollCol gives its columns, and
// replaces an entry of that name. It takes Fake()->Lock itself, so a test that holds the lock
// closes that scope before calling it.
void Type(const QString& name, int collection, int element, int size, int precision = 0, int scale = 0,
          bool national = false)
{
    fakeoci::TType t;
    t.Collection = collection;
    t.Element = element;
    t.Size = size;
    t.Precision = precision;
    t.Scale = scale;
    t.National = national;
    std::lock_guard l(Fake()->Lock);
    Fake()->Types[QStringLiteral("HR.") + name] = t;
}

// The elements of a collection value as text ("<null>" for a null element); "<null collection>"
// for a null value.
QStringList Elements(const QVariant& v)
{
    // A null collection becomes a list with one marker, which keeps it apart from an empty
    // collection, whose list has no items.
    if (!v.isValid()) return {QStringLiteral("<null collection>")};
    const TOraCollectionRef coll = v.value<TOraCollectionRef>();
    // value() gives an empty reference when the variant holds some other type; the marker then
    // shows in the comparison instead of a null pointer being followed.
    if (!coll) return {QStringLiteral("<not a collection>")};
    QStringList out;
    for (const QVariant& item : coll->Items) {
        // Dates and bytes are turned into text by hand: ToText gives the calendar form, and hex
        // keeps zero bytes visible, so 00 FF reads as "00ff".
        if (!item.isValid()) out << QStringLiteral("<null>");
        else if (item.metaType() == QMetaType::fromType<TCalendarValue>())
            out << item.value<TCalendarValue>().ToText();
        else if (item.typeId() == QMetaType::QByteArray) out << QString::fromLatin1(item.toByteArray().toHex());
        else out << item.toString();
    }
    return out;
}

// Scripts one query with a nested table of numbers and a VARRAY of names, which the tests below
// run through the driver or a dataset.
class OciCollectionTest : public OciDriverTest {
protected:
    void SetUp() override
    {
        OciDriverTest::SetUp();
        Type(QStringLiteral("NUM_LIST"), kTable, oci::OCI_TYPECODE_NUMBER, 22);
        Type(QStringLiteral("NAME_LIST"), kVarray, oci::OCI_TYPECODE_VARCHAR2, 10);
        fakeoci::TAnswer a;
        a.Columns = {Col(QStringLiteral("ID"), OraType::NUMBER, 22), CollCol(QStringLiteral("NUMS"), QStringLiteral("NUM_LIST")),
                     CollCol(QStringLiteral("NAMES"), QStringLiteral("NAME_LIST"))};
        // Row 1 has a null element between two numbers. Rows 2 and 3 swap null and empty between
        // the two columns, so each column is seen in both states.
        a.Rows = {{QStringLiteral("1"), QVariantList{QStringLiteral("1.5"), QVariant(), QStringLiteral("2")},
                   QVariantList{QStringLiteral("a"), QStringLiteral("Grüße")}},
                  {QStringLiteral("2"), QVariant(), QVariantList{}},
                  {QStringLiteral("3"), QVariantList{}, QVariant()}};
        Script(kSql, a);
    }

    const QString kSql = QStringLiteral("select id, nums, names from t");
};

} // namespace

// Follows one statement through execute, describe and fetch. The column types are already resolved
// after Execute, while the object defines wait for the first Fetch.
TEST_F(OciCollectionTest, NestedTablesAndVarraysArriveAsTheDriverContractSays)
{
    auto conn = Connection();
    auto st = conn->Prepare(kSql);
    TOraBinds none;
    st->Execute(none);
    const auto cols = st->Columns();
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[1].TypeCode, OraType::NAMED_COLLECTION);
    EXPECT_EQ(cols[1].TypeName, QStringLiteral("NUM_LIST"));
    EXPECT_EQ(cols[1].SchemaName, QStringLiteral("HR"));
    EXPECT_EQ(cols[2].TypeCode, OraType::NAMED_COLLECTION);
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIDefineObject")), QStringList());   // defined at the fetch
    std::vector<TOraRow> rows;
    EXPECT_EQ(st->Fetch(10, rows), 3);
    // One define for each collection column, in column order; the fetch of three rows does not
    // repeat them.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIDefineObject")),
              (QStringList{QStringLiteral("OCIDefineObject HR.NUM_LIST"), QStringLiteral("OCIDefineObject HR.NAME_LIST")}));

    // Rows and columns count from 0 here, so column 1 is NUMS and column 2 is NAMES.
    const struct {
        size_t row, column;
        QStringList elements;
    } cases[] = {
        {0, 1, {"1.5", "<null>", "2"}},
        {0, 2, {"a", "Grüße"}},
        {1, 1, {"<null collection>"}},
        {1, 2, {}},                       // empty, not null
        {2, 1, {}},
        {2, 2, {"<null collection>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(Elements(rows[c.row][c.column]), c.elements);
    }
    // Each value carries its element column, named as Oracle names it.
    const TOraColumn nums = rows[0][1].value<TOraCollectionRef>()->Element;
    EXPECT_EQ(nums.Name, QStringLiteral("COLUMN_VALUE"));
    EXPECT_EQ(nums.TypeCode, OraType::NUMBER);
    const TOraColumn names = rows[0][2].value<TOraCollectionRef>()->Element;
    EXPECT_EQ(names.TypeCode, OraType::VARCHAR2);
    EXPECT_EQ(names.TypeName, QStringLiteral("VARCHAR2"));
    // The size comes from the registered NAME_LIST type, not from the 2000 that CollCol gives the
    // column.
    EXPECT_EQ(names.Size, 10);
}

// A collection column becomes an ftDataSet field, and a TOraNestedTable pointed at that field
// lists the current record's elements as rows with the single field COLUMN_VALUE.
TEST_F(OciCollectionTest, ADataSetReadsThemAsCollectionFieldsForTheNestedTable)
{
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(kSql);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NUMS"))->DataType(), db::ftDataSet);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAMES"))->DataType(), db::ftDataSet);
    // The type is that of COLUMN_VALUE and can change with the record: NUMS is ftOraNumber in row
    // 1, but ftString in row 2, where the collection is null and brings no element type. NAMES of
    // row 2 is empty rather than null and gives no rows either.
    const struct {
        int row;
        const char* field;
        db::TFieldType type;
        QStringList values;
    } cases[] = {
        {1, "NUMS", db::ftOraNumber, {"1.5", "<null>", "2"}},
        {1, "NAMES", db::ftString, {"a", "Grüße"}},
        {2, "NUMS", db::ftString, {}},        // null: no rows under a text heading
        {2, "NAMES", db::ftString, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of row " + std::to_string(c.row));
        // Record numbers count from 1, unlike the row indexes of the driver tests above.
        q.SetRecNo(c.row);
        // A new nested table for each case, so neither fields nor rows carry over from the record
        // before.
        TOraNestedTable nested;
        nested.SetDataSetField(q.FieldByName(QString::fromUtf8(c.field)));
        nested.Open();
        db::TField* value = nested.FieldByName(QStringLiteral("COLUMN_VALUE"));
        EXPECT_EQ(value->DataType(), c.type);
        QStringList got;
        for (nested.First(); !nested.Eof(); nested.Next())
            got << (value->IsNull() ? QStringLiteral("<null>") : value->AsString());
        EXPECT_EQ(got, c.values);
    }
    // Closing the query must itself give back instances and pins, as the session is still
    // connected when the counts are read.
    q.Close();
    EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
    EXPECT_EQ(Fake()->Pins, 0);
    EXPECT_EQ(Fake()->BadFrees, 0);
}

// Seven rows are read three at a time, so the instances behind the fetch array are filled again
// and again; each row must show its own elements and nothing left from an earlier batch.
TEST_F(OciCollectionTest, FetchBatchesReuseTheirInstancesAndGiveThemBack)
{
    fakeoci::TAnswer a;
    a.Columns = {CollCol(QStringLiteral("A"), QStringLiteral("NUM_LIST")), CollCol(QStringLiteral("B"), QStringLiteral("NUM_LIST"))};
    for (int r = 0; r < 7; ++r) {
        QVariantList items;
        // Row r holds r + 1 numbers from r * 10 on, so row 2 gives 20, 21, 22. Both the length and
        // the values tell which row a list belongs to.
        for (int i = 0; i <= r; ++i) items << QString::number(r * 10 + i);
        // Row 4 is null in B and sits in the second place of its batch, where row 1 had the list
        // "-1"; a stale instance or null mark would bring that list back.
        a.Rows.push_back({items, r == 4 ? QVariant() : QVariant(QVariantList{QString::number(-r)})});
    }
    Script(QStringLiteral("select a, b from many"), a);
    {
        auto conn = Connection();
        auto st = conn->Prepare(QStringLiteral("select a, b from many"));
        TOraBinds none;
        st->Execute(none);
        std::vector<TOraRow> rows;
        int batches = 0;
        while (!st->Eof() && st->Fetch(3, rows) > 0) ++batches;
        // Batches of 3, 3 and 1. Eof is asked first, so the end found by the short batch saves a
        // fourth fetch.
        EXPECT_EQ(batches, 3);
        ASSERT_EQ(rows.size(), 7u);
        for (int r = 0; r < 7; ++r) {
            SCOPED_TRACE(r);
            const QStringList got = Elements(rows[size_t(r)][0]);
            ASSERT_EQ(got.size(), r + 1);
            EXPECT_EQ(got.first(), QString::number(r * 10));
            EXPECT_EQ(got.last(), QString::number(r * 10 + r));
            EXPECT_EQ(Elements(rows[size_t(r)][1]),
                      r == 4 ? QStringList{QStringLiteral("<null collection>")} : QStringList{QString::number(-r)});
        }
        // One instance per row of the fetch array and column, kept across the batches; the
        // type looked up once for both columns and pinned while the statement lasts.
        EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 6);
        EXPECT_EQ(Fake()->Count(QStringLiteral("OCITypeByName")), 1);
        EXPECT_EQ(Fake()->Pins, 1);
    }
    // The block has ended, so the statement and then the connection are gone, and with them the
    // instances, the describe handles and the type's pin.
    EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
    EXPECT_EQ(Fake()->Live[oci::OCI_HTYPE_DESCRIBE], 0);
    EXPECT_EQ(Fake()->Pins, 0);
    EXPECT_EQ(Fake()->BadFrees, 0);
}

// Registers a type for each element kind and fetches one row of it, then checks both the converted
// elements and the element column that the value carries.
TEST_F(OciCollectionTest, ElementsOfEveryScalarKindAreConvertedAsColumnsAre)
{
    // typecode is what the type lookup reports and elementType what the driver must make of it.
    // The two differ for NVARCHAR2, which becomes VARCHAR2 with National set. The second and third
    // cases have a scale of 6, so the stamp's ".5" reads back as ".500000".
    const struct {
        const char* type;
        int typecode, size, precision, scale;
        bool national;
        QVariantList elements;
        int elementType;
        QStringList expected;
    } cases[] = {
        {"DATES", oci::OCI_TYPECODE_DATE, 7, 0, 0, false, {QStringLiteral("2024-02-29 13:14:15"), QVariant()},
         OraType::DATE, {"2024-02-29 13:14:15", "<null>"}},
        {"STAMPS", oci::OCI_TYPECODE_TIMESTAMP_TZ, 13, 0, 6, false, {QStringLiteral("2024-01-02 03:04:05.5 -03:30")},
         OraType::TIMESTAMP_TZ, {"2024-01-02 03:04:05.500000 -03:30"}},
        {"SPANS", oci::OCI_TYPECODE_INTERVAL_DS, 11, 2, 6, false, {QStringLiteral("+01 02:03:04.500000")},
         OraType::INTERVAL_DS, {"+01 02:03:04.500000"}},
        {"RAWS", oci::OCI_TYPECODE_RAW, 4, 0, 0, false, {QByteArray("\x00\xff", 2)}, OraType::RAW, {"00ff"}},
        {"DOUBLES", oci::OCI_TYPECODE_BDOUBLE, 8, 0, 0, false, {0.25}, OraType::BINARY_DOUBLE, {"0.25"}},
        {"NNAMES", oci::OCI_TYPECODE_NVARCHAR2, 40, 0, 0, true, {QStringLiteral("Ωμέγα")}, OraType::VARCHAR2, {"Ωμέγα"}},
        {"BIGS", oci::OCI_TYPECODE_NUMBER, 22, 38, 0, false, {QStringLiteral("12345678901234567890123456789012345678")},
         OraType::NUMBER, {"12345678901234567890123456789012345678"}},
    };
    auto conn = Connection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QString type = QString::fromLatin1(c.type);
        Type(type, kTable, c.typecode, c.size, c.precision, c.scale, c.national);
        fakeoci::TAnswer a;
        a.Columns = {CollCol(QStringLiteral("V"), type)};
        // The outer braces are the row list, the inner ones a row with one cell: the whole element
        // list is the value of column V.
        a.Rows = {{c.elements}};
        const QString sql = QStringLiteral("select v from ") + type;
        Script(sql, a);
        auto st = conn->Prepare(sql);
        TOraBinds none;
        st->Execute(none);
        std::vector<TOraRow> rows;
        ASSERT_EQ(st->Fetch(5, rows), 1);
        EXPECT_EQ(Elements(rows[0][0]), c.expected);
        const TOraColumn e = rows[0][0].value<TOraCollectionRef>()->Element;
        EXPECT_EQ(e.TypeCode, c.elementType);
        EXPECT_EQ(e.National, c.national);
    }
}

// Fails once at the type lookup and once at the define. Each time the error must keep Oracle's
// code and name the column, and no handle, pin or instance may remain.
TEST_F(OciCollectionTest, DescribeAndDefineFailuresNameTheColumnAndTypeAndLeaveNothingBehind)
{
    auto conn = Connection();
    // The type cannot be looked up (dropped, or not granted).
    {
        std::lock_guard l(Fake()->Lock);
        Fake()->Types.erase(QStringLiteral("HR.NAME_LIST"));
    }
    // Prepare, Execute and the statement's lifetime all lie within the try, so by the time the
    // counts are checked below, the statement has been destroyed by the unwinding.
    try {
        auto st = conn->Prepare(kSql);
        TOraBinds none;
        st->Execute(none);
        // ADD_FAILURE records the missing error but does not leave the test, so the counts below
        // are still checked.
        ADD_FAILURE() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 4043);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-04043: object HR.NAME_LIST does not exist")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("type HR.NAME_LIST of column NAMES"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Fake()->Live[oci::OCI_HTYPE_DESCRIBE], 0);
    EXPECT_EQ(Fake()->Pins, 0);

    // The define is refused.
    Type(QStringLiteral("NAME_LIST"), kVarray, oci::OCI_TYPECODE_VARCHAR2, 10);
    {
        std::lock_guard l(Fake()->Lock);
        // Makes the object define fail with this code. NAME_LIST is registered again just before,
        // so the lookup succeeds this time and the error can only come from the define.
        Fake()->DefineObjectError = 22303;
    }
    try {
        auto st = conn->Prepare(kSql);
        TOraBinds none;
        st->Execute(none);
        std::vector<TOraRow> rows;
        // The defines are made at the fetch, so without this call the refusal would not be met.
        // NUMS is the first collection column and therefore the one named.
        st->Fetch(10, rows);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 22303);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("column NUMS of type NUM_LIST"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
    EXPECT_EQ(Fake()->Pins, 0);
    EXPECT_EQ(Fake()->BadFrees, 0);
}

// Finding out that a type is no collection takes the same lookup, but its pin is not kept. It must
// be gone while the statement is still alive, unlike a collection's pin, which lasts as long as
// the statement.
TEST_F(OciCollectionTest, AnObjectTypeColumnStaysANamedTypeAndItsPinGoes)
{
    Type(QStringLiteral("ADDRESS"), 0, 0, 0);
    fakeoci::TAnswer a;
    a.Columns = {CollCol(QStringLiteral("ADDR"), QStringLiteral("ADDRESS"))};
    Script(QStringLiteral("select addr from people"), a);
    auto conn = Connection();
    auto st = conn->Prepare(QStringLiteral("select addr from people"));
    // Describe is enough here: the statement is not executed and the answer needs no rows.
    const auto cols = st->Describe();
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].TypeCode, OraType::NAMED_TYPE);
    EXPECT_EQ(cols[0].TypeName, QStringLiteral("ADDRESS"));
    EXPECT_EQ(Fake()->Pins, 0);
}

TEST_F(OciCollectionTest, InstancesOfAnEndedSessionAreNotFreedAgain)
{
    // The session ends and another begins on the same connection, or the connection goes: the
    // cache's instances and pins went with the session, and a statement dropped later leaves them.
    for (const bool detach : {false, true}) {
        SCOPED_TRACE(detach ? "detached" : "new session");
        // Declared outside the inner block so that the statement can outlive the connection in the
        // detached case.
        std::unique_ptr<IOraStatement> st;
        {
            auto conn = Connection();
            st = conn->Prepare(kSql);
            TOraBinds none;
            st->Execute(none);
            std::vector<TOraRow> rows;
            EXPECT_EQ(st->Fetch(10, rows), 3);
            // Shows that there are instances to lose; without them the zero counts below would
            // prove nothing.
            EXPECT_GT(Fake()->Live[fakeoci::kLiveCollections], 0);
            if (!detach) {
                conn->EndSession();
                TOraLogon logon;
                logon.UserName = QStringLiteral("scott");
                logon.Password = QStringLiteral("tiger");
                conn->BeginSession(logon);
                // Ending the session has already removed the instances, while the old statement
                // still exists and a new session is running.
                EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
                // The statement is dropped inside the new session. It must notice that its
                // instances belonged to the old one, or the free would count in BadFrees.
                st.reset();
            }
        }
        // In the detached case the connection has just gone out of scope and the statement has
        // not, so the zero is the work of the connection alone.
        EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
        EXPECT_EQ(Fake()->Pins, 0);
        // Drops the statement without its connection in the detached case; in the other case it is
        // already empty and nothing happens.
        st.reset();
        EXPECT_EQ(Fake()->BadFrees, 0);
    }
}

// Each row's cursor must be a result set of its own, with its own columns and end of data,
// readable after the outer fetch has finished.
TEST_F(OciDriverTest, CursorColumnsGiveACursorPerRowThatFetchesItsOwnRows)
{
    fakeoci::TAnswer outer;
    outer.Columns = {Col(QStringLiteral("ID"), OraType::NUMBER, 22), Col(QStringLiteral("C"), OraType::CURSOR)};
    // The text in column C is the key of another scripted answer: row 1's cursor gives the rows
    // scripted as "three rows", row 2's those of "no rows".
    outer.Rows = {{QStringLiteral("1"), QStringLiteral("three rows")}, {QStringLiteral("2"), QStringLiteral("no rows")}};
    Script(QStringLiteral("select id, cursor(select x from y) c from t"), outer);
    fakeoci::TAnswer three;
    three.Columns = {Col(QStringLiteral("X"), OraType::NUMBER, 22)};
    three.Rows = {{QStringLiteral("10")}, {QStringLiteral("20")}, {QStringLiteral("30")}};
    Script(QStringLiteral("three rows"), three);
    fakeoci::TAnswer none;
    // A result with columns but no rows, so an empty cursor can still be asked for its column X.
    none.Columns = three.Columns;
    Script(QStringLiteral("no rows"), none);

    auto conn = Connection();
    auto st = conn->Prepare(QStringLiteral("select id, cursor(select x from y) c from t"));
    TOraBinds binds;
    st->Execute(binds);
    EXPECT_EQ(st->Columns().at(1).TypeCode, OraType::CURSOR);
    std::vector<TOraRow> rows;
    ASSERT_EQ(st->Fetch(10, rows), 2);
    const struct {
        size_t row;
        QStringList values;
    } cases[] = {{0, {"10", "20", "30"}}, {1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const TOraCursorRef cursor = rows[c.row][1].value<TOraCursorRef>();
        ASSERT_TRUE(cursor);
        // Holds for the cursor without rows too: being able to fetch does not mean that there is
        // something to fetch.
        EXPECT_TRUE(CursorCanFetch(cursor));
        EXPECT_EQ(cursor->Columns().at(0).Name, QStringLiteral("X"));
        std::vector<TOraRow> inner;
        // inner gathers the rows of all the calls; three rows in twos arrive as 2 and 1.
        while (!cursor->Eof() && cursor->Fetch(2, inner) > 0) {}
        QStringList got;
        for (const TOraRow& r : inner) got << r[0].toString();
        EXPECT_EQ(got, c.values);
        EXPECT_TRUE(cursor->Eof());
    }
}

// An output collection is bound as an object instance, and after Execute its elements are copied
// into the bind's value. The second half checks which collection binds are refused.
TEST_F(OciCollectionTest, ACollectionOutputBindIsAnInstanceReadAsItsElementsAndFreed)
{
    Type(QStringLiteral("VC_LIST"), kTable, oci::OCI_TYPECODE_VARCHAR2, 1000);
    const QString block = QStringLiteral("begin sys.dbms_debug.execute(:sql, -1, 1, :coll, :errm); end;");
    // Out is what the fake server assigns, the other two what the bind must show afterwards. Empty
    // and null both give an empty list, so only the Null flag tells the last two cases apart.
    const struct {
        QVariant Out;
        bool Null;
        QVariantList Items;
    } cases[] = {
        {QVariantList{QStringLiteral("2"), QVariant(), QStringLiteral("x")}, false, {QStringLiteral("2"), QVariant(), QStringLiteral("x")}},
        {QVariantList{}, false, {}},
        {QVariant(), true, {}},
    };
    auto conn = Connection();
    for (const auto& c : cases) {
        fakeoci::TAnswer a;
        a.Out[QStringLiteral("COLL")] = c.Out;
        Script(block, a);
        TOraBind sql;
        sql.Name = QStringLiteral("sql");
        sql.Value = QStringLiteral("select 1 from dual");
        sql.IsNull = false;
        TOraBind coll;
        coll.Name = QStringLiteral("coll");
        coll.Direction = TOraBindDirection::Output;
        coll.TypeCode = OraType::NAMED_COLLECTION;
        // Schema and name together, the same key under which Type registers it.
        coll.TypeName = QStringLiteral("HR.VC_LIST");
        TOraBind errm;
        errm.Name = QStringLiteral("errm");
        errm.Direction = TOraBindDirection::InputOutput;
        // The results are read from this list, as binds[1], and not from the coll variable it was
        // built from.
        TOraBinds binds{sql, coll, errm};
        // The statement is a temporary that ends with this line, so the elements compared below
        // must already be independent of the instance it freed.
        conn->Prepare(block)->Execute(binds);
        EXPECT_EQ(binds[1].IsNull, c.Null);
        EXPECT_EQ(binds[1].Value.toList(), c.Items);
        EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
    }
    // One object bind per case, counted before the refused binds below are tried.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIBindObject")).size(), 3);
    // A type that is no collection, and an input collection, are refused.
    Type(QStringLiteral("ADDRESS"), 0, 0, 0);
    for (const char* type : {"HR.ADDRESS", "HR.VC_LIST"}) {
        TOraBind coll;
        coll.Name = QStringLiteral("coll");
        coll.TypeCode = OraType::NAMED_COLLECTION;
        coll.TypeName = QLatin1String(type);
        // Each case is wrong in one respect only: ADDRESS has the right direction but is no
        // collection, while VC_LIST is a collection but is bound as input.
        coll.Direction = QLatin1String(type) == QLatin1String("HR.ADDRESS") ? TOraBindDirection::Output : TOraBindDirection::Input;
        TOraBinds binds{coll};
        try {
            conn->Prepare(QStringLiteral("begin :coll := null; end;"))->Execute(binds);
            ADD_FAILURE() << type;
        } catch (const rtl::EOraError& e) {
            EXPECT_EQ(e.Code(), 3001) << e.Message().toStdString();
        }
    }
    // The connection is still open here, so both the finished and the refused binds must have
    // cleaned up by themselves, without a session end to do it for them.
    EXPECT_EQ(Fake()->Live[fakeoci::kLiveCollections], 0);
    EXPECT_EQ(Fake()->Pins, 0);
    EXPECT_EQ(Fake()->BadFrees, 0);
}
