// What the code assistant reads of the stand-in: an object type's attributes and methods
// (ALL_TYPE_ATTRS, ALL_TYPE_METHODS) and the identifier ORA-00904 names.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinTypeMembers : public TStandinFixture {};

TEST_F(StandinTypeMembers, ObjectTypesRecordTheirAttributesAndMethods)
{
    Run({"create or replace type point as object (x number(5,2), label varchar2(20 char), born date,"
         " member function dist(p point) return number, static procedure reset, map member function key return number)",
         "create or replace type names as table of varchar2(30)"});
    const TResult attrs = Query(*Conn, QStringLiteral(
        "select attr_name, attr_type_name, length, precision, scale, char_used, attr_no from sys.all_type_attrs"
        " where owner = :o and type_name = :n order by attr_name"),
        {In("o", QStringLiteral("SCOTT")), In("n", QStringLiteral("POINT"))});
    ASSERT_EQ(attrs.Rows.size(), 3);
    EXPECT_EQ(attrs.Rows[0], (QVariantList{"BORN", "DATE", QVariant(), QVariant(), QVariant(), QVariant(), "3"}));
    EXPECT_EQ(attrs.Rows[1], (QVariantList{"LABEL", "VARCHAR2", "20", QVariant(), QVariant(), "C", "2"}));
    EXPECT_EQ(attrs.Rows[2], (QVariantList{"X", "NUMBER", QVariant(), "5", "2", QVariant(), "1"}));
    const TResult methods = Query(*Conn, QStringLiteral(
        "select method_name, results, parameters from user_type_methods where type_name = 'POINT' order by method_no"));
    EXPECT_EQ(methods.Rows, (QList<QVariantList>{{"DIST", "1", "2"}, {"RESET", "0", "0"}, {"KEY", "1", "1"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_type_attrs where type_name = 'NAMES'")), QVariant(QStringLiteral("0")));

    Run({"create or replace type point as object (y number)"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select attr_name from user_type_attrs where type_name = 'POINT'")).Rows,
              (QList<QVariantList>{{"Y"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_type_methods")), QVariant(QStringLiteral("0")));
    Run({"drop type point"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_type_attrs")), QVariant(QStringLiteral("0")));
}

TEST_F(StandinTypeMembers, InvalidIdentifierNamedAsTheDatabaseKnowsIt)
{
    Run({"create table emp (empno number, ename varchar2(10))"});
    struct Case {
        const char* sql;
        const char* name;
    } cases[] = {
        {"select empno from emp where empno = v_no", "\"V_NO\""},
        {"select empno from emp where empno = V_No and ename <> 'v_no'", "\"V_NO\""},
        {"select empno from emp where empno = \"v_No\"", "\"v_No\""},
        {"select e.nosuch from emp e", "\"E\".\"NOSUCH\""},
    };
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.sql), &message), 904) << c.sql;
        EXPECT_EQ(message, QStringLiteral("ORA-00904: %1: invalid identifier").arg(QString::fromUtf8(c.name))) << c.sql;
    }
}

} // namespace
