// The helpers on the data-access components: session binding of a form's components and the
// Safe, OpenIfClose, OpenRefresh and MinSQL helpers.

#include <gtest/gtest.h>

#include "FakeOraDriver.h"
#include "core/TextsStore.h"
#include "core/UFunc_OraHelpers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "support/ScriptedUI.h"

using namespace dac;
using fake::TFakeServer;

namespace {

// Each test gets a fresh fixture. SetUp names the server but does not connect, so the first Open
// in a test has to bring up the connection itself.
class OraHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name given here is the part after "fake:" in the session's server string; change the
        // two together.
        server = TFakeServer::Create(QStringLiteral("helpers"));
        session.SetServer(QStringLiteral("fake:helpers"));
        server->On(QStringLiteral("select a from t"), TFakeServer::Query({QStringLiteral("A")}, {{QStringLiteral("1")}}));
        fake::TAnswer failing;
        failing.Error = QStringLiteral("ORA-00942: table or view does not exist");
        server->On(QStringLiteral("select a from missing"), failing);
    }
    std::shared_ptr<TFakeServer> server;
    TOraSession session;
    testsupport::TScriptedUI ui;
};

TEST_F(OraHelpersTest, SetSessionBindsOwnedComponentsExceptIgnoredDataSets)
{
    TOraSession old;
    QObject form;
    auto* q = new TOraQuery(&form);
    auto* r = new TOraQuery(&form);
    auto* script = new TOraScript(&form);
    auto* sql = new TOraSQL(&form);
    auto* frame = new QObject(&form);
    auto* nested = new TOraQuery(frame);
    // The data sets start on another session, so a binding that was left alone reads as old and
    // cannot be confused with one that was never set.
    for (TOraDataSet* ds : {q, r, nested}) ds->SetSession(&old);

    // Two different reasons keep a data set on old: q is in the ignore list, while nested hangs
    // below frame and is not a direct child of the form.
    TComponentHelper::SetSession(&form, &session, {q});

    EXPECT_EQ(q->Session(), &old);
    EXPECT_EQ(r->Session(), &session);
    EXPECT_EQ(script->Session(), &session);
    EXPECT_EQ(sql->Session(), &session);
    EXPECT_EQ(nested->Session(), &old);
    // Rebinding also moves the registration: r leaves the list of the session it had and joins
    // that of the new one.
    EXPECT_TRUE(session.DataSets().contains(r));
    EXPECT_FALSE(old.DataSets().contains(r));
}

TEST_F(OraHelpersTest, OpenSafeShowsTheErrorAndAbortsTheCaller)
{
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select a from missing"));
    bool nextStatementRan = false;
    // Just EAbort is caught. The database error itself must not come through, since OpenSafe has
    // already shown it and raises the silent exception in its place to stop the caller.
    try {
        TOraDataSetHelper::OpenSafe(&q);
        nextStatementRan = true;
    } catch (const rtl::EAbort&) {
    }
    EXPECT_FALSE(nextStatementRan);
    ASSERT_EQ(ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("errorwindow"))[0].startsWith(QStringLiteral("ORA-00942")));
}

TEST_F(OraHelpersTest, OpenIfCloseAndOpenRefreshRunTheQueryAsNeeded)
{
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select a from t"));
    TOraDataSetHelper::OpenIfClose(&q);
    TOraDataSetHelper::OpenIfClose(&q);
    // The second OpenIfClose found the query active and sent nothing, so two calls make one
    // execute.
    EXPECT_EQ(server->Count(QStringLiteral("execute select a from t")), 1);
    TOraDataSetHelper::OpenRefresh(&q);
    EXPECT_EQ(server->Count(QStringLiteral("execute select a from t")), 2);
    q.Close();
    // On a closed query OpenRefresh opens it, which is the third execute; on the open one above it
    // ran the statement again.
    TOraDataSetHelper::OpenRefresh(&q);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(server->Count(QStringLiteral("execute select a from t")), 3);
}

TEST_F(OraHelpersTest, MinSQLKeepsParametersAndMacros)
{
    TOraQuery q;
    // The line comment has to go before the line breaks do: joined to one line, "-- note" would
    // swallow the from and where parts, and with them :b and &more.
    q.SetSQL(QStringLiteral("select a -- note\n  from t\n where b = :b &more"));
    // Set before minimising, so the value survives only if replacing the text keeps the parameters
    // whose names are still in it.
    q.ParamByName(QStringLiteral("b"))->SetAsInteger(3);
    TOraDataSetHelper::MinSQL(&q);
    EXPECT_FALSE(q.SQL().contains(u'\n'));
    EXPECT_FALSE(q.SQL().contains(QStringLiteral("note")));
    EXPECT_EQ(q.ParamByName(QStringLiteral("b"))->AsInteger(), 3);
    EXPECT_NE(q.FindMacro(QStringLiteral("more")), nullptr);

    const QString block = QStringLiteral("begin\n  p(:a);   -- x\nend;");
    TOraSQL sql;
    sql.SetSQL(block);
    TOraSQLHelper::MinSQL(&sql);
    EXPECT_EQ(sql.SQL(), TTextsStoreEh::MinimizeSQL(block));
    EXPECT_NE(sql.FindParam(QStringLiteral("a")), nullptr);
}

} // namespace
