// The name resolution block of the main data module: its parameters from a word,
// and what it answers for each kind of name.

#include "support/DictionaryFixture.h"

#include "platform/dac/OraSQL.h"

namespace {

class WhatTheWord : public testsupport::TDictionaryFixture {
protected:
    QString Param(const char* name) const { return DM->OraSQLWhatTheWord->ParamByName(QString::fromLatin1(name))->AsString(); }

    // Executes the block for a word ("=" in front: the name passed as it is, as for a
    // member of the edited package); "code o p p2" of its answer.
    std::string Resolve(const char* word)
    {
        QString name = QString::fromUtf8(word), member;
        if (name.startsWith(u'=')) {
            const QString q = name.mid(1);
            DM->OraSQLWhatTheWordSetParams(name, member);
            DM->OraSQLWhatTheWord->ParamByName(QStringLiteral("q"))->SetAsString(q);
        } else {
            DM->OraSQLWhatTheWordSetParams(name, member);
        }
        DM->OraSQLWhatTheWord->Execute();
        const QVariant t = DM->OraSQLWhatTheWord->ParamByName(QStringLiteral("t"))->Value();
        return QStringLiteral("%1 %2 %3 %4")
            .arg(t.isNull() || !t.isValid() ? QStringLiteral("null") : QString::number(t.toInt()), Param("o"), Param("p"), Param("p2"))
            .toStdString();
    }
};

TEST_F(WhatTheWord, SetParamsSplitsTheWord)
{
    DM->User = QStringLiteral("SCOTT");
    DM_SPR->UsersList = QStringList{QStringLiteral("SCOTT"), QStringLiteral("HR")};
    const struct {
        const char* Word;
        const char* Name;     // AName after the call (q)
        const char* Member;
        const char* Q2;
        const char* U;
        const char* U2;
    } cases[] = {
        {" emp ", "EMP", "", "EMP", "EMP", "SCOTT"},
        {"\"Mixed\"", "\"Mixed\"", "", "Mixed", "\"Mixed\"", "SCOTT"},
        {"hr.pkg.proc", "HR.PKG", "PROC", "PKG.PROC", "HR", "HR"},
        {"scott.pkg.proc", "PKG", "PROC", "PKG.PROC", "SCOTT", "SCOTT"},
        {"pkg.proc", "PKG", "PROC", "PROC", "PKG", "PKG"},
        {"pkg.proc.more", "PKG", "PROC", "PROC.MORE", "PKG", "PKG"},
        {"hr.emp", "HR.EMP", "", "EMP", "HR", "HR"},
        {"hr.\"Emp\"", "HR.\"Emp\"", "", "Emp", "HR", "HR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        DM->OraSQLWhatTheWord->ParamByName(QStringLiteral("o"))->SetAsString(QStringLiteral("stale"));
        QString name = QString::fromUtf8(c.Word), member;
        DM->OraSQLWhatTheWordSetParams(name, member);
        EXPECT_EQ(name.toStdString(), c.Name);
        EXPECT_EQ(member.toStdString(), c.Member);
        EXPECT_EQ(Param("q").toStdString(), c.Name);
        EXPECT_EQ(Param("q2").toStdString(), c.Q2);
        EXPECT_EQ(Param("u").toStdString(), c.U);
        EXPECT_EQ(Param("u2").toStdString(), c.U2);
        EXPECT_TRUE(Param("o").isEmpty());
    }
}

TEST_F(WhatTheWord, TheBlockAnswersWithTheKindOfTheName)
{
    ConnectMain();
    Run({"create table emp (empno number constraint emp_pk primary key, ename varchar2(30) constraint emp_name_ck check (ename is not null))",
         "create index emp_name_ix on emp (ename)",
         "create materialized view emp_mv as select empno from emp",
         "create sequence emp_seq",
         "create or replace package pk is type num_tab is table of number; function nums return num_tab;"
         " function one return number; procedure p(a number); end;",
         "create or replace package body pk is function nums return num_tab is begin return num_tab(1); end;"
         " function one return number is begin return 1; end; procedure p(a number) is begin null; end; end;",
         "create or replace function f1 return number is begin return 1; end;",
         "create synonym gone for nosuch_table",
         "create role app_role", "create user ann"});
    DM_SPR->QUsers->Open();
    Server->ClearLog();
    const struct {
        const char* Word;
        const char* Answer;
    } cases[] = {
        {"emp", "2 SCOTT EMP "},
        {"emp_mv", "93 SCOTT EMP_MV "},   // the resolution reports its container, a table
        {"emp_seq", "6 SCOTT EMP_SEQ "},
        {"f1", "8 SCOTT  F1"},            // a top-level unit comes back as part2
        {"pk", "9 SCOTT PK "},
        {"pk.p", "9 SCOTT PK "},          // the member is split off before the block
        {"=PK.P", "97 SCOTT PK P"},
        {"=SCOTT.PK.ONE", "97 SCOTT PK ONE"},
        {"=PK.NUMS", "98 SCOTT PK NUMS"},
        {"=PK.NOSUCH", "9 SCOTT PK NOSUCH"},
        {"app_role", "96  APP_ROLE "},
        {"emp_name_ix", "94  EMP "},
        {"emp_pk", "94  EMP "},           // a key's index has its name, and indexes come first
        {"emp_name_ck", "95  EMP C"},
        {"gone", "92   "},
        {"ann", "99   "},
        {"nothing_here", "null   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Resolve(c.Word), c.Answer);
    }
    // One round trip a word, the name and the owners going as binds.
    const auto log = Server->Log();
    int executes = 0;
    for (const auto& e : log)
        if (e.Kind == QLatin1String("execute")) {
            ++executes;
            EXPECT_TRUE(e.Text.contains(QLatin1String("name_resolve")));
            EXPECT_TRUE(e.Binds.contains(QStringLiteral("Q")));
        }
    EXPECT_EQ(executes, int(std::size(cases)));
    EXPECT_EQ(log.back().Binds.value(QStringLiteral("Q")).toString(), QStringLiteral("NOTHING_HERE"));
}

} // namespace
