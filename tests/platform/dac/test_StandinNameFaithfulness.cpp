// Views whose base columns change and names in quotes, as Oracle treats them: a table of
// DDL, the statement that follows it, and Oracle's answer (an error code and words of its
// message, or the first value of the statement's first row).

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// Runs a table of SQL cases as separate tests, each building a small schema and then checking what
// one statement answers. A row travels from NameCases through ValuesIn to GetParam, and the single
// test body hands its fields to ExpectAnswer. The rows cover views whose base columns or tables
// change, quoted names in queries and in DDL, words that SQLite reserves, and columns that differ
// only in case. Rows reuse short object names such as t, v and q, so a row relies on starting
// without objects left by another.
struct TNameCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits only. GoogleTest rejects a duplicate or a name with other characters when
    // it registers the tests.
    const char* Name;
    // Run in the order given, before Statement. Inserts and updates belong here too: the trigger
    // case creates its table, adds a row, creates the trigger and then fires it with an update.
    // The list is empty where Statement needs no schema or is itself the CREATE TABLE under test.
    std::vector<const char*> Ddl;
    // The one statement whose outcome is judged, which may be a query, DML or DDL. A statement
    // expected to fail goes here, while one whose after-effect matters goes in Ddl: compiling a
    // view whose column is gone is a Ddl step, and Statement then reads the status it left behind.
    const char* Statement;
    int Code;              // 0: the statement runs
    // For an error this may be a fragment, and the letter case inside it matters: an unquoted id
    // must be reported as "ID", because it was folded to upper case, while a quoted "id" is
    // reported as written. For a query that runs, an empty string is the expected text of a null,
    // as in the row that selects null under an alias.
    const char* Expected;  // words of the message, or the first value it gives
};

// Many rows come in pairs that differ in one detail, so that a failure shows which rule broke:
// dropping b invalidates a view that reads a and b, but leaves a view that reads only a valid.
// Invalidity also passes through views, so w turns INVALID although it reads only a, because the v
// beneath it reads b. In the compile case the row (1, 2) survives renaming b to c and back, so
// reading b through the compiled view gives 2. The recreated table needs no explicit compile: the
// view reads the new row and gives 7.
const TNameCase NameCases[] = {
    // A view over a column that is dropped or renamed is INVALID and cannot be read.
    {"DroppedColumnMakesTheViewInvalid",
     {"create table t (a number, b number)", "create view v as select a, b from t", "alter table t drop column b"},
     "select status from user_objects where object_name = 'V'", 0, "INVALID"},
    {"QueryOnViewOverDroppedColumn",
     {"create table t (a number, b number)", "create view v as select a, b from t", "alter table t drop column b"},
     "select * from v", 4063, "ORA-04063: view \"SCOTT.V\" has errors"},
    {"RenamedColumnMakesTheViewInvalid",
     {"create table t (a number, b number)", "create view v as select a, b from t", "alter table t rename column b to c"},
     "select status from user_objects where object_name = 'V'", 0, "INVALID"},
    {"QueryOnViewOverRenamedColumn",
     {"create table t (a number, b number)", "create view v as select a, b from t", "alter table t rename column b to c"},
     "select a from v", 4063, "ORA-04063: view \"SCOTT.V\" has errors"},
    {"ViewOverTheViewIsInvalidToo",
     {"create table t (a number, b number)", "create view v as select a, b from t", "create view w as select a from v",
      "alter table t drop column b"},
     "select status from user_objects where object_name = 'W'", 0, "INVALID"},
    {"ViewOverDroppedTable",
     {"create table t (a number)", "create view v as select a from t", "drop table t"},
     "select * from v", 4063, "ORA-04063: view \"SCOTT.V\" has errors"},
    {"ViewReadingInSubqueryIsInvalid",
     {"create table t (a number, b number)", "create table u (x number)",
      "create view v as select x from u where x in (select b from t)", "alter table t drop column b"},
     "select status from user_objects where object_name = 'V'", 0, "INVALID"},
    // A column the view does not read changes nothing.
    {"DroppingAnotherColumnKeepsTheViewValid",
     {"create table t (a number, b number)", "insert into t values (1, 2)", "create view v as select a from t", "alter table t drop column b"},
     "select a from v", 0, "1"},
    // ALTER VIEW ... COMPILE and CREATE OR REPLACE make it VALID when its query compiles again.
    {"CompileAfterTheColumnIsBack",
     {"create table t (a number, b number)", "insert into t values (1, 2)", "create view v as select a, b from t",
      "alter table t rename column b to c", "alter table t rename column c to b", "alter view v compile"},
     "select b from v", 0, "2"},
    {"CompileAfterTheColumnIsBackIsValid",
     {"create table t (a number, b number)", "create view v as select a, b from t", "alter table t rename column b to c",
      "alter table t rename column c to b", "alter view v compile"},
     "select status from user_objects where object_name = 'V'", 0, "VALID"},
    {"CompileWhileTheColumnIsGoneStaysInvalid",
     {"create table t (a number, b number)", "create view v as select a, b from t", "alter table t drop column b", "alter view v compile"},
     "select status from user_objects where object_name = 'V'", 0, "INVALID"},
    {"ReplacedViewIsValid",
     {"create table t (a number, b number)", "insert into t values (1, 2)", "create view v as select a, b from t",
      "alter table t rename column b to c", "create or replace view v as select a, c from t"},
     "select c from v", 0, "2"},
    {"RecreatedTableMakesTheViewValid",
     {"create table t (a number)", "create view v (x) as select a from t", "drop table t", "create table t (a number)",
      "insert into t values (7)"},
     "select x from v", 0, "7"},
    {"RenamedViewKeepsItsColumns",
     {"create table t (a number)", "insert into t values (3)", "create view v (x) as select a from t", "rename v to v2"},
     "select x from v2", 0, "3"},

    // A quoted name keeps its case: "Id" is not ID.
    {"MixedCaseColumnIsNotFoundUnquoted", {"create table q (\"Id\" number)"}, "select Id from q", 904, "ORA-00904: \"ID\": invalid identifier"},
    {"MixedCaseColumnIsNotFoundUpperCase", {"create table q (\"Id\" number)"}, "select ID from q", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInWhere", {"create table q (\"Id\" number, x number)"}, "select x from q where id = 1", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnQualified", {"create table q (\"Id\" number)"}, "select q.id from q", 904, "invalid identifier"},
    {"MixedCaseColumnInInsert", {"create table q (\"Id\" number)"}, "insert into q (id) values (1)", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInUpdate", {"create table q (\"Id\" number)"}, "update q set id = 1", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnQuoted", {"create table q (\"Id\" number)", "insert into q values (5)"}, "select \"Id\" from q", 0, "5"},
    {"UpperCaseColumnQuotedLowerCase", {"create table q (id number)"}, "select \"id\" from q", 904, "\"id\": invalid identifier"},
    {"UpperCaseColumnQuotedUpperCase", {"create table q (id number)", "insert into q values (6)"}, "select \"ID\" from q", 0, "6"},
    {"QuotedAliasMayDifferInCase", {"create table q (id number)", "insert into q values (8)"},
     "select id \"id\" from q order by \"id\"", 0, "8"},
    {"MixedCaseTableIsNotFoundUnquoted", {"create table \"Mixed\" (x number)"}, "select * from mixed", 942, "ORA-00942"},
    {"MixedCaseTableQuoted", {"create table \"Mixed\" (x number)", "insert into \"Mixed\" values (4)"}, "select x from \"Mixed\"", 0, "4"},
    // Column lists and conditions of DDL find a quoted name only as it is spelled.
    {"MixedCaseColumnInAPrimaryKey", {}, "create table q (\"Id\" number, constraint qk primary key (id))", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAnAddedUniqueKey", {"create table q (\"Id\" number)"}, "alter table q add constraint qk unique (id)", 904,
     "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAForeignKey", {"create table p (\"Id\" number primary key)", "create table c (pid number)"},
     "alter table c add constraint cf foreign key (pid) references p (id)", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAnIndex", {"create table q (\"Id\" number)"}, "create index qi on q (id)", 904, "\"ID\": invalid identifier"},
    {"LowerCaseQuotedNameOfAnUpperCaseColumnInAnIndex", {"create table q (id number)"}, "create index qi on q (\"id\")", 904,
     "\"id\": invalid identifier"},
    {"MixedCaseColumnInAnExpressionIndex", {"create table q (\"Id\" number)"}, "create index qi on q (id + 1)", 904,
     "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAColumnCheck", {}, "create table q (\"Id\" number check (id > 0))", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAnAddedCheck", {"create table q (\"Id\" number)"}, "alter table q add constraint qc check (id > 0)", 904,
     "\"ID\": invalid identifier"},
    {"MixedCaseColumnModified", {"create table q (\"Id\" number)"}, "alter table q modify (id number(5))", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnDropped", {"create table q (\"Id\" number, x number)"}, "alter table q drop column id", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnRenamed", {"create table q (\"Id\" number)"}, "alter table q rename column id to x", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnCommented", {"create table q (\"Id\" number)"}, "comment on column q.id is 'x'", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAView", {"create table q (\"Id\" number)"}, "create view v as select id from q", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAnInlineForeignKey", {"create table p (\"Id\" number primary key)"},
     "create table c (pid number references p (id))", 904, "\"ID\": invalid identifier"},
    {"MixedCaseColumnInAnAddedPrimaryKey", {"create table q (\"Id\" number)"}, "alter table q add primary key (id)", 904,
     "\"ID\": invalid identifier"},
    {"MixedCaseColumnInATriggersUpdateOf", {"create table q (\"Id\" number)"},
     "create trigger qt before update of id on q for each row begin null; end;", 904, "\"ID\": invalid identifier"},
    {"UnknownColumnInATriggersUpdateOf", {"create table q (x number)"},
     "create trigger qt before update of zz on q for each row begin null; end;", 904, "\"ZZ\": invalid identifier"},
    {"TriggerOnAQuotedColumnFiresOnItsUpdate", {"create table q (\"Id\" number, n number)", "insert into q values (1, 0)",
                                                "create trigger qt before update of \"Id\" on q for each row begin :new.n := 9; end;",
                                                "update q set \"Id\" = 2"},
     "select n from q", 0, "9"},
    {"MixedCaseColumnQuotedInDdlRuns", {"create table q (\"Id\" number, constraint qk primary key (\"Id\") , check (\"Id\" > 0))",
                                        "create index qi on q (\"Id\" + 1)", "comment on column q.\"Id\" is 'x'", "insert into q values (3)"},
     "select \"Id\" from q", 0, "3"},
    // Words SQLite keeps for itself are plain names to Oracle.
    {"AliasNamedNothingOfANull", {}, "select null nothing from dual", 0, ""},
    {"AliasNamedNothing", {}, "select x.nothing from (select 7 nothing from dual) x", 0, "7"},
    {"AliasNamedIsnullIsNoOperator", {}, "select 5 isnull from dual", 0, "5"},
    {"AliasNamedNotnullIsNoOperator", {}, "select 5 notnull from dual", 0, "5"},
    {"ColumnsNamedIndexedAndNothing", {"create table k (indexed number, nothing number)", "insert into k values (1, 2)"},
     "select indexed + nothing from k where nothing = 2", 0, "3"},
    // Columns whose names differ only in case are distinct in Oracle; the stand-in's tables
    // cannot hold both and say so.
    {"CaseVariantColumnsInCreate", {}, "create table q (\"ID\" number, \"Id\" number)", 3001, "differ only in case (\"Id\")"},
    {"CaseVariantOfAnUnquotedColumn", {}, "create table q (id number, \"Id\" number)", 3001, "differ only in case"},
    {"CaseVariantColumnAdded", {"create table q (\"Id\" number)"}, "alter table q add (\"ID\" number)", 3001, "differ only in case (\"ID\")"},
    {"CaseVariantColumnRenamed", {"create table q (\"Id\" number, x number)"}, "alter table q rename column x to \"ID\"", 3001,
     "differ only in case"},
    {"CaseVariantColumnsOfAQuery", {}, "create table q as select 1 \"A\", 2 \"a\" from dual", 3001, "differ only in case"},
    {"EqualColumnsAreStillDuplicates", {}, "create table q (a number, a number)", 957, "ORA-00957"},
};

// Adds nothing of its own and only joins the shared fixture with a parameter. WithParamInterface
// is used and not TestWithParam, because the fixture already brings the GoogleTest base class and
// a second copy of it would make the class ambiguous.
class StandinNameFaithfulness : public TStandinFixture, public ::testing::WithParamInterface<TNameCase> {};

// Runs once for each row of NameCases, each time with a newly constructed fixture object, so that
// a row can be run alone or in a different order. Nothing may be kept here for the next row.
TEST_P(StandinNameFaithfulness, GivesOraclesAnswer)
{
    // A reference is enough, since GoogleTest owns the parameter and keeps it alive for the whole
    // test.
    const auto& c = GetParam();
    // The expected text has to be looked for inside the message and not just at its start. Several
    // rows give only the words after the error number, such as "differ only in case", and a match
    // from the beginning would fail them although the right error was raised.
    ExpectAnswer(c.Ddl, c.Statement, c.Code, c.Expected, TMessage::Holds);
}

// Rows are picked up from the array itself, so a new case needs only a new row. The lambda
// replaces the default numeric suffix with the row's Name, which gives full names like
// Cases/StandinNameFaithfulness.GivesOraclesAnswer/QueryOnViewOverDroppedColumn. A single row can
// then be selected with a filter, and its name stays the same when rows are inserted before it.
INSTANTIATE_TEST_SUITE_P(Cases, StandinNameFaithfulness, ::testing::ValuesIn(NameCases),
                         [](const ::testing::TestParamInfo<TNameCase>& i) { return std::string(i.param.Name); });

} // namespace
