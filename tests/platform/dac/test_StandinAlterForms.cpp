// ALTER of views and stored units: COMPILE (and a trigger's ENABLE and DISABLE) run; every other
// form is refused with ORA-03001 naming it, never accepted and forgotten.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

struct TAlterCase {
    const char* Name;
    const char* Statement;
    int Code;
    const char* Expected;
};

const std::vector<const char*> kObjects = {
    "create table t (a number)", "create view v as select a from t",
    "create or replace procedure p is begin null; end;", "create or replace function f return number is begin return 1; end;",
    "create or replace package pk is procedure q; end;",
    "create or replace trigger tr before insert on t for each row begin null; end;"};

const TAlterCase AlterCases[] = {
    {"ViewCompiles", "alter view v compile", 0, ""},
    {"TriggerDisables", "alter trigger tr disable", 0, ""},
    {"ViewReadOnly", "alter view v read only", 3001, "ALTER VIEW ... READ ONLY"},
    {"ViewConstraint", "alter view v add constraint c unique (a) disable novalidate", 3001, "ALTER VIEW ... ADD CONSTRAINT"},
    {"ProcedureEditionable", "alter procedure p editionable", 3001, "ALTER PROCEDURE ... EDITIONABLE"},
    {"FunctionNoneditionable", "alter function f noneditionable", 3001, "ALTER FUNCTION ... NONEDITIONABLE"},
    {"PackageEditionable", "alter package pk editionable", 3001, "ALTER PACKAGE ... EDITIONABLE"},
    {"TriggerRename", "alter trigger tr rename to tr2", 3001, "ALTER TRIGGER ... RENAME TO"},
};

class StandinAlterForms : public TStandinFixture, public ::testing::WithParamInterface<TAlterCase> {};

TEST_P(StandinAlterForms, RunOrAreRefusedByName)
{
    const auto& c = GetParam();
    for (const char* sql : kObjects) {
        QString message;
        ASSERT_EQ(CodeOf(QString::fromUtf8(sql), &message), 0) << sql << "\n" << message.toStdString();
    }
    QString message;
    EXPECT_EQ(CodeOf(QString::fromUtf8(c.Statement), &message), c.Code) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.Expected))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinAlterForms, ::testing::ValuesIn(AlterCases),
                         [](const ::testing::TestParamInfo<TAlterCase>& i) { return std::string(i.param.Name); });

} // namespace
