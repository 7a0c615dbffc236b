// DESCRIBE in the command window: the column list from the real dictionary views of the
// stand-in, laid out in widths taken from the longest values.

#include <QDialog>
#include <gtest/gtest.h>

#include "CmdEngineFixture.h"
#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

using cmdtest::TCmdEngineFixture;

namespace {

class CmdEngineDescribe : public TCmdEngineFixture {};

TEST_F(CmdEngineDescribe, TableWithDefaultsNotNullAndLongComments)
{
    auto* s = DM->OraSessionMain;
    s->ExecSQL(QStringLiteral("create table dsc (id number(10) not null, name varchar2(30) default 'none' ,"
                              " amount number(8,2), note varchar2(5))"));
    s->ExecSQL(QStringLiteral("comment on column dsc.id is 'The key of the row'"));
    s->ExecSQL(QStringLiteral("comment on column dsc.amount is 'Sum'"));
    const QStringList lines = Run(QStringLiteral("desc dsc"));
    // Comments: the underline as long as the longest comment, rows padded to 8 only.
    const QStringList expected{
        QStringLiteral("Name   Type         Nullable Default Comments"),
        QStringLiteral("------ ------------ -------- ------- ------------------ "),
        QStringLiteral("ID     NUMBER(10)   N                The key of the row "),
        QStringLiteral("NAME   VARCHAR2(30) Y        'none'           "),
        QStringLiteral("AMOUNT NUMBER(8,2)  Y                Sum      "),
        QStringLiteral("NOTE   VARCHAR2(5)  Y                         "),
        QString(),
        QStringLiteral("SQL> "),
    };
    EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected) << lines.join(u'|').toStdString();
    // The output query is left as the run needs it.
    EXPECT_FALSE(Output->Active());
    EXPECT_TRUE(Output->UniDirectional());
}

struct TDescribeCase {
    const char* Settings;
    QStringList Expected;
};

TEST_F(CmdEngineDescribe, ViewAndTheHeadingOptions)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create view dv as select id, name from t"));
    const TDescribeCase cases[] = {
        {"", {QStringLiteral("Name Type         Nullable Default Comments"),
              QStringLiteral("---- ------------ -------- ------- -------- "),
              QStringLiteral("ID   NUMBER       Y                         "),
              QStringLiteral("NAME VARCHAR2(20) Y                         ")}},
        {"set colsep |\n", {QStringLiteral("Name|Type        |Nullable|Default|Comments"),
                            QStringLiteral("----|------------|--------|-------|--------|"),
                            QStringLiteral("ID  |NUMBER      |Y       |       |        |"),
                            QStringLiteral("NAME|VARCHAR2(20)|Y       |       |        |")}},
        {"set colsep ' '\nset underline off\n",
         {QStringLiteral("Name Type         Nullable Default Comments"),
          QStringLiteral("ID   NUMBER       Y                         "),
          QStringLiteral("NAME VARCHAR2(20) Y                         ")}},
        {"set heading off\n", {QStringLiteral("ID   NUMBER       Y                         "),
                               QStringLiteral("NAME VARCHAR2(20) Y                         ")}},
    };
    for (const TDescribeCase& c : cases) {
        const QStringList lines = Run(QString::fromLatin1(c.Settings) + QStringLiteral("desc dv"));
        QStringList expected = c.Expected;
        expected << QString() << QStringLiteral("SQL> ");
        EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected)
            << c.Settings << lines.join(u'|').toStdString();
    }
}

TEST_F(CmdEngineDescribe, AFailingDictionaryQueryShowsTheErrorWindowAndPrintsNothing)
{
    Server->OnMatch(QStringLiteral("sys\\.all_tab_columns"),
                    dac::standin::TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    const QStringList lines = Run(QStringLiteral("desc t"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    Ui.Messages.clear();
    EXPECT_FALSE(lines.join(u'\n').contains(QLatin1String("Name"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(Output->Active());
    EXPECT_TRUE(Output->UniDirectional());
}

} // namespace
