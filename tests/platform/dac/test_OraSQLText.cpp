// Client-side reading of statement texts: parameters, macros and statement kinds.

#include <gtest/gtest.h>

#include "platform/dac/OraDriver.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSQLText.h"

using namespace dac;

namespace {

// A statement and the bind names expected from it, in order of first appearance, without the colon
// or any quotes.
struct TParamCase {
    const char* sql;
    QStringList names;
};

class SqlParamNamesTest : public ::testing::TestWithParam<TParamCase> {};

TEST_P(SqlParamNamesTest, FindsBindsOutsideQuotesAndComments)
{
    // The lists are compared exactly, so the order and the spelling of the names count, not just
    // which names were found.
    EXPECT_EQ(SqlParamNames(QString::fromUtf8(GetParam().sql)), GetParam().names);
}

// For ":x, :X, :x2" the first spelling x stands for both of the first two, and x2 is a name of its
// own. A quoted name loses its quotes but keeps its blank and its case, and an empty quoted name
// gives no parameter. Alternative-quoted and national literals hide their colons just as plain
// ones do.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlParamNamesTest,
    ::testing::Values(
        TParamCase{"select * from t where a = :a and b = :B", {"a", "B"}},
        TParamCase{"select :x, :X, :x2 from dual", {"x", "x2"}},                       // once, any case
        TParamCase{"select 'a:b', \"c:d\" from t where e = :e", {"e"}},
        TParamCase{"select q'[x :no]' , n':no2' from t where f = :f", {"f"}},
        TParamCase{"select 1 -- :no\nfrom t /* :no2 */ where g = :g", {"g"}},
        TParamCase{"begin :r := f(:p1); v := 1; end;", {"r", "p1"}},                    // := is no bind
        TParamCase{"update t set a = :1, b = :\"Mixed Name\"", {"1", "Mixed Name"}},
        TParamCase{"select to_char(d, 'hh24:mi:ss') from t", {}},
        TParamCase{"create or replace trigger trg before insert on t for each row\n"
                   "begin :new.id := :old.id; end;", {}},                                 // DDL: no binds
        TParamCase{"select sysdate from dual where :\"\" is null", {}}));

struct TMacroCase {
    const char* sql;
    const char* expanded;   // with p = "X", DBLink = "@LNK", view_objects = "all_objects"; q unset
};

class ExpandMacrosTest : public ::testing::TestWithParam<TMacroCase> {};

TEST_P(ExpandMacrosTest, ReplacesMacrosOnTheClient)
{
    TMacros macros;
    QStringList names;
    // The macro list comes from the text itself, so a case has only the macros it mentions; the
    // look-ups below return null for the others and skip them.
    for (const auto& m : FindSqlMacros(QString::fromUtf8(GetParam().sql))) names << m.Name;
    macros.SetNames(names);
    if (auto* m = macros.FindMacro(QStringLiteral("p"))) m->SetValue(QStringLiteral("X"));
    // Looked up as dblink although the text says &DBLink, and VIEW_OBJECTS below for
    // &view_objects: finding a macro must not depend on case.
    if (auto* m = macros.FindMacro(QStringLiteral("dblink"))) m->SetValue(QStringLiteral("@LNK"));
    if (auto* m = macros.FindMacro(QStringLiteral("VIEW_OBJECTS"))) m->SetValue(QStringLiteral("all_objects"));
    EXPECT_EQ(macros.Expand(QString::fromUtf8(GetParam().sql)), QString::fromUtf8(GetParam().expanded));
}

// The value goes in exactly where the macro stood, with no blank added or taken away:
// "all_objects&DBLink o" joins the link to the name, and the unset &q leaves the blanks on both
// its sides. Literals, quoted names and comments pass through untouched. One macro serves both &p
// and &P.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandMacrosTest,
    ::testing::Values(
        TMacroCase{"select * from t where a &p", "select * from t where a X"},
        TMacroCase{"select * from sys.&view_objects", "select * from sys.all_objects"},   // inside a name
        TMacroCase{"select * from all_objects&DBLink o", "select * from all_objects@LNK o"},
        TMacroCase{"select * from t &q order by 1", "select * from t  order by 1"},       // unset: nothing
        TMacroCase{"select 'a&p', \"b&p\" /* &p */ from t -- &p", "select 'a&p', \"b&p\" /* &p */ from t -- &p"},
        TMacroCase{"select &p, &P from dual", "select X, X from dual"}));

TEST(MacrosTest, InactiveMacroExpandsToNothingAndUnknownNameRaises)
{
    TMacros macros;
    macros.SetNames({QStringLiteral("w")});
    macros.MacroByName(QStringLiteral("W"))->SetValue(QStringLiteral("where 1=0"));
    // The value stays assigned but is not used while the macro is inactive. The expected text
    // therefore ends with the blank that stood before &w.
    macros.MacroByName(QStringLiteral("w"))->SetActive(false);
    EXPECT_EQ(macros.Expand(QStringLiteral("select 1 from dual &w")), QStringLiteral("select 1 from dual "));
    // MacroByName raises for a name that is not in the list, where FindMacro gives null and leaves
    // the check to the caller.
    EXPECT_THROW(macros.MacroByName(QStringLiteral("other")), db::EDatabaseError);
}

TEST(ParamsTest, RenamingTheTextKeepsSettingsOfParametersThatStay)
{
    TOraParams params;
    params.SetNames({QStringLiteral("a"), QStringLiteral("b")});
    params.ParamByName(QStringLiteral("a"))->SetAsInteger(7);
    params.ParamByName(QStringLiteral("b"))->SetParamType(db::ptOutput);
    // The second list matches the first without regard to case: b stays as the same parameter
    // under its new spelling B, moves from index 1 to 0 and keeps its output type. a is dropped
    // with its value, and c starts new.
    params.SetNames({QStringLiteral("B"), QStringLiteral("c")});
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0]->Name(), QStringLiteral("B"));
    EXPECT_EQ(params[0]->ParamType(), db::ptOutput);
    EXPECT_EQ(params[1]->Name(), QStringLiteral("c"));
    EXPECT_EQ(params.FindParam(QStringLiteral("a")), nullptr);
}

// A statement and the number its kind maps to; 0 means that the leading words name no known kind.
struct TKindCase {
    const char* sql;
    int code;
};

class SqlFunctionCodeTest : public ::testing::TestWithParam<TKindCase> {};

TEST_P(SqlFunctionCodeTest, ClassifiesByLeadingWords)
{
    // The text is added to the message because a failure would otherwise show two numbers and not
    // the statement.
    EXPECT_EQ(SqlFunctionCodeOf(QString::fromUtf8(GetParam().sql)), GetParam().code) << GetParam().sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlFunctionCodeTest,
    ::testing::Values(
        TKindCase{"insert into t values (1)", 3},
        TKindCase{"  -- note\n/* c */ (select 1 from dual)", 4},
        TKindCase{"-- old Mac line end\rupdate t set a = 1", 5},
        TKindCase{"WITH a AS (select 1 x from dual) select * from a", 4},
        TKindCase{"update t set a = 1", 5},
        TKindCase{"delete t", 9},
        TKindCase{"merge into t using s on (1=1) when matched then update set a=1", 189},
        TKindCase{"declare x number; begin null; end;", 34},
        TKindCase{"<<blk>> begin null; end;", 34},
        TKindCase{"set transaction read only", 33},
        TKindCase{"create global temporary table g (a number)", 1},
        TKindCase{"alter table t add b number", 26},
        TKindCase{"drop table t purge", 8},
        TKindCase{"create or replace editionable procedure p is begin null; end;", 24},
        TKindCase{"create or replace package body pk is end;", 97},
        TKindCase{"CREATE OR REPLACE PACKAGE pk is end;", 94},
        TKindCase{"create or replace force view v as select 1 x from dual", 10},
        TKindCase{"create unique index i on t(a)", 20},
        TKindCase{"create public synonym s for t", 30},
        TKindCase{"create materialized view log on t", 71},
        TKindCase{"create materialized view mv as select 1 x from dual", 74},
        TKindCase{"create or replace type body tp is end;", 81},
        TKindCase{"create or replace and compile java source named j as class j {}", 160},
        TKindCase{"drop package body pk", 99},
        TKindCase{"alter session set nls_date_format = 'dd.mm.yyyy'", 52},
        TKindCase{"truncate table t", 85},
        TKindCase{"comment on table t is 'x'", 38},
        TKindCase{"grant select on t to u", 28},
        TKindCase{"commit", 54},
        TKindCase{"analyze index i compute statistics", 63},
        TKindCase{"explain plan for select 1 from dual", 27},
        TKindCase{"call p()", 170},
        TKindCase{"", 0},
        TKindCase{"exec p", 0},
        // The first word alone, in any case, against words that only begin like one.
        TKindCase{"InSeRt into t values (1)", 3},
        TKindCase{"\xc4\xb1nsert into t values (1)", 3},   // a dotless i upper-cases to I
        TKindCase{"insertx into t values (1)", 0},
        TKindCase{"inser into t", 0},
        TKindCase{"select1 from dual", 0},
        TKindCase{"((select 1 from dual))", 4},
        TKindCase{"rollback to savepoint s", 55},
        TKindCase{"disassociate statistics from columns t.a", 169},
        TKindCase{"\"INSERT\" into t", 0},
        TKindCase{"< select", 0}));

} // namespace
