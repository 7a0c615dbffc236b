// Cursor and collection columns through the data-access layer on the stand-in: a handler's
// CURSOR and collection columns read as ftCursor and ftDataSet fields, a cursor value opened by
// another dataset, a collection's elements as the rows of a TOraNestedTable, and the forms the
// stand-in does not run refused with ORA-03001.

#include <gtest/gtest.h>

#include "OraStandinSessionFixture.h"
#include "platform/dac/OraNestedTable.h"
#include "platform/dac/standin/StandinAnswerValues.h"

using namespace dac;
using dac::standin::TStandinAnswer;

namespace {

class OraCollections : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override {}
    void SetUp() override
    {
        TOraStandinSessionTest::SetUp();
        server->On(QStringLiteral("select id, c, nums, names from t"), [](const standin::TStandinCall&) {
            return TStandinAnswer::Query(
                {{"ID", "NUMBER"}, {"C", "REF CURSOR"}, {"NUMS", "HR.NUM_LIST TABLE OF NUMBER"},
                 {"NAMES", "VARRAY(3) OF VARCHAR2(10)"}},
                {{1, standin::AnswerCursor({{"N", "NUMBER"}}, {{10}, {20}, {30}}), QVariantList{1.5, QVariant(), 2},
                  QVariantList{QStringLiteral("a")}},
                 {2, standin::AnswerCursor({{"N", "NUMBER"}}, {}), QVariant(), QVariantList{}}});
        });
    }
};

} // namespace

TEST_F(OraCollections, CursorAndCollectionColumnsReadAsCursorAndDataSetFields)
{
    auto q = Query(QStringLiteral("select id, c, nums, names from t"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("C"))->DataType(), db::ftCursor);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NUMS"))->DataType(), db::ftDataSet);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAMES"))->DataType(), db::ftDataSet);

    // The first row's cursor, opened by another dataset, reads its own rows.
    TOraQuery rows;
    rows.SetSession(&session);
    rows.SetCursor(q->FieldByName(QStringLiteral("C"))->Value().value<TOraCursorRef>());
    rows.Open();
    rows.FetchAll();
    ASSERT_EQ(rows.RecordCount(), 3);
    rows.Last();
    EXPECT_EQ(rows.Fields()[0]->AsString(), QStringLiteral("30"));

    // A collection's elements in order, as COLUMN_VALUE of the element's field type.
    struct TCase {
        int row;
        const char* field;
        db::TFieldType type;
        QStringList values;   // "<null>" for a null element
    };
    const TCase cases[] = {
        {1, "NUMS", db::ftOraNumber, {"1.5", "<null>", "2"}},
        {1, "NAMES", db::ftString, {"a"}},
        {2, "NUMS", db::ftString, {}},       // a null collection: no rows, a text column
        {2, "NAMES", db::ftString, {}},      // an empty one
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of row " + std::to_string(c.row));
        q->SetRecNo(c.row);
        TOraNestedTable nested;
        nested.SetDataSetField(q->FieldByName(QString::fromUtf8(c.field)));
        nested.Open();
        ASSERT_EQ(nested.Fields().Count(), 1);
        db::TField* value = nested.FieldByName(QStringLiteral("COLUMN_VALUE"));
        if (!c.values.isEmpty()) { EXPECT_EQ(value->DataType(), c.type); }
        QStringList got;
        for (nested.First(); !nested.Eof(); nested.Next())
            got << (value->IsNull() ? QStringLiteral("<null>") : value->AsString());
        EXPECT_EQ(got, c.values);
        EXPECT_FALSE(nested.CanModify());
    }
    // A field that holds no collection is refused.
    TOraNestedTable nested;
    EXPECT_THROW(nested.SetDataSetField(q->FieldByName(QStringLiteral("ID"))), db::EDatabaseError);
    // Opening and reading the collections made no round trip after the query's.
    EXPECT_EQ(Count(QStringLiteral("execute")), 1);
}

TEST_F(OraCollections, CursorExpressionsAndCollectionValuesInSqlAreRefusedNamingTheForm)
{
    const struct {
        const char* sql;
        const char* form;
    } cases[] = {
        {"select cursor(select 1 from dual) c from dual", "CURSOR expressions"},
        {"select sys.odcinumberlist(1, 2) from dual", "collection values (ODCINUMBERLIST)"},
        {"select cast(multiset(select 1 from dual) as num_list) from dual", "MULTISET expressions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            Query(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no error";
        } catch (const rtl::EOraError& e) {
            EXPECT_EQ(e.Code(), 3001);
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.form))) << e.Message().toStdString();
        }
    }
}
