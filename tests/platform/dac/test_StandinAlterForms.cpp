// ALTER of views and stored units: COMPILE (and a trigger's ENABLE and DISABLE) run; every other
// form is refused with ORA-03001 naming it, never accepted and forgotten. So are a table's
// external-table forms (no table here is external), and a partition form of a table that is not
// partitioned is ORA-14501.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// One ALTER statement and the answer it must get. The test compares the code exactly but looks for
// the text only as a part of the message, so a row can give just the words that matter.
struct TAlterCase {
    const char* Name;
    const char* Statement;
    // The bare ORA number, 0 when the statement must run: 3001 stands for ORA-03001.
    int Code;
    const char* Expected;
};

// Run in this order for each case, because the view and the trigger both need table t to exist.
// The names t, v, p, f, pk and tr are the ones the cases alter, so renaming one here means
// changing its cases too.
const std::vector<const char*> kObjects = {
    "create table t (a number)", "create view v as select a from t",
    "create or replace procedure p is begin null; end;", "create or replace function f return number is begin return 1; end;",
    "create or replace package pk is procedure q; end;",
    "create or replace trigger tr before insert on t for each row begin null; end;"};

// Table t is created without partitions, and the partition and subpartition names in these
// statements are never defined. Those cases therefore expect ORA-14501 about the table itself, not
// an error about an unknown partition.
const TAlterCase AlterCases[] = {
    {"ViewCompiles", "alter view v compile", 0, ""},
    {"TriggerDisables", "alter trigger tr disable", 0, ""},
    {"ViewReadOnly", "alter view v read only", 3001, "ALTER VIEW ... READ ONLY"},
    {"ViewConstraintEnabled", "alter view v add constraint c unique (a)", 3001, "DISABLE NOVALIDATE"},
    {"ProcedureEditionable", "alter procedure p editionable", 3001, "ALTER PROCEDURE ... EDITIONABLE"},
    {"FunctionNoneditionable", "alter function f noneditionable", 3001, "ALTER FUNCTION ... NONEDITIONABLE"},
    {"PackageEditionable", "alter package pk editionable", 3001, "ALTER PACKAGE ... EDITIONABLE"},
    {"TriggerRename", "alter trigger tr rename to tr2", 3001, "ALTER TRIGGER ... RENAME TO"},
    {"TableAddPartition", "alter table t add partition p2 values less than (10)", 14501, "ORA-14501: object is not partitioned"},
    {"TableDropPartition", "alter table t drop partition p1", 14501, "ORA-14501: object is not partitioned"},
    {"TableRenamePartition", "alter table t rename partition p1 to p2", 14501, "ORA-14501: object is not partitioned"},
    {"TableRenameSubpartition", "alter table t rename subpartition s1 to s2", 14501, "ORA-14501: object is not partitioned"},
    {"TableAddSubpartition", "alter table t modify partition p1 add subpartition s1", 14501, "ORA-14501: object is not partitioned"},
    {"TableDropSubpartition", "alter table t drop subpartition s1", 14501, "ORA-14501: object is not partitioned"},
    {"TableSplitPartition", "alter table t split partition p1 at (5) into (partition p1a, partition p1b)", 14501, "ORA-14501: object is not partitioned"},
    {"TableDefaultDirectory", "alter table t default directory d", 3001, "ALTER TABLE ... DEFAULT"},
    {"TableLocation", "alter table t location (d:'x.txt')", 3001, "ALTER TABLE ... LOCATION"},
    {"TableRejectLimit", "alter table t reject limit unlimited", 3001, "ALTER TABLE ... REJECT"},
    {"TableProjectColumn", "alter table t project column all", 3001, "ALTER TABLE ... PROJECT"},
};

class StandinAlterForms : public TStandinFixture, public ::testing::WithParamInterface<TAlterCase> {};

TEST_P(StandinAlterForms, RunOrAreRefusedByName)
{
    const auto& c = GetParam();
    for (const char* sql : kObjects) {
        QString message;
        // An ASSERT ends the test at the first object that can't be created; otherwise the ALTER
        // below could fail for want of its object and blur the cause.
        ASSERT_EQ(CodeOf(QString::fromUtf8(sql), &message), 0) << sql << "\n" << message.toStdString();
    }
    QString message;
    EXPECT_EQ(CodeOf(QString::fromUtf8(c.Statement), &message), c.Code) << message.toStdString();
    // Many cases share code 3001, so the text shows which form was refused: "alter view v read
    // only" must give 3001 and also mention "ALTER VIEW ... READ ONLY".
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.Expected))) << message.toStdString();
}

// Name becomes part of the test's name, so googletest needs it unique in the table and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StandinAlterForms, ::testing::ValuesIn(AlterCases),
                         [](const ::testing::TestParamInfo<TAlterCase>& i) { return std::string(i.param.Name); });

} // namespace
