// "Bind params" as the user meets it in a SQL window: which groups show, what
// each type sends to the server, the refusals that keep it open, and the values
// it offers again.

#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmBindVariables.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"
#include "support/Waiting.h"

namespace {

class BindParamsTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
    }

    // Runs a statement whose dialog is answered by `fill` (which presses a button).
    void Run(const QString& text, std::function<void(TFrmBindVariables*)> fill)
    {
        Ui.OnDialog([fill](QDialog* d) { fill(qobject_cast<TFrmBindVariables*>(d)); });
        Server->ClearLog();
        W->SMSQLWin->SetText(text);
        FrmMain->actExecute->trigger();
        testsupport::WaitUntil([this] { return !W->FrmQuerySelectResult->RunOwnsPage(); });
    }

    // The binds of the logged statement that begins with `start` (empty when not sent).
    QVariantMap Sent(const QString& start) const
    {
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.startsWith(start)) return e.Binds;
        return {{QStringLiteral("<not sent>"), true}};
    }

    static void Set(db::TMemTableEh* t, int row, const QString& field, const QVariant& value)
    {
        t->SetRecNo(row);
        t->Edit();
        t->FieldByName(field)->SetValue(value);
        t->Post();
    }

    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(BindParamsTest, TheGroupsShownFollowTheStatementAndCancelSendsNothing)
{
    struct Case { const char* Sql; bool Params, Macros; } cases[] = {
        {"select * from t where id = :id", true, false},
        {"select * from &tab", false, true},
        {"select * from &tab where id = :id and name = :name", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        bool params = false, macros = false;
        int paramHeight = 0, macroHeight = 0;
        QString title;
        Run(QString::fromLatin1(c.Sql), [&](TFrmBindVariables* f) {
            title = f->windowTitle();
            params = f->GBParameters->isVisible();
            macros = f->GBMacros->isVisible();
            paramHeight = f->GBParameters->height();
            macroHeight = f->GBMacros->height();
            f->btnCancel->click();
        });
        EXPECT_EQ(title, QStringLiteral("Bind params"));
        EXPECT_EQ(params, c.Params);
        EXPECT_EQ(macros, c.Macros);
        if (c.Params && c.Macros) { EXPECT_LE(std::abs(paramHeight - macroHeight), 2); }
        for (const auto& e : Server->Log()) EXPECT_NE(e.Kind, QStringLiteral("execute")) << e.Text.toStdString();
    }
}

TEST_F(BindParamsTest, EachTypeSendsItsValue)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table b (v varchar2(4000))"));
    const QString date = QDate(2024, 3, 5).toString(rtl::DelphiToQtDateFormat(rtl::FormatSettings().ShortDateFormat));
    const QString big(100000, u'x');
    struct Case { int Type; QString Text; QVariant Expected; } cases[] = {
        {0, QStringLiteral("12345678901234567890123"), QStringLiteral("12345678901234567890123")},
        {0, QStringLiteral("  nUlL "), QVariant()},
        {0, QString(), QVariant()},
        {0, QStringLiteral("word"), QStringLiteral("word")},
        {0, big, big},
        {1, QStringLiteral("42"), 42},
        {2, QStringLiteral("9007199254740993"), qint64(9007199254740993LL)},
        {3, QStringLiteral("2.5"), 2.5},
        {6, QStringLiteral("007"), QStringLiteral("007")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.left(40).toStdString());
        Run(QStringLiteral("insert into b values (:v)"), [&](TFrmBindVariables* f) {
            Set(f->MT_Parameters, 1, QStringLiteral("DataType"), c.Type);
            Set(f->MT_Parameters, 1, QStringLiteral("Value"), c.Text);
            f->btnOK->click();
        });
        const QVariant sent = Sent(QStringLiteral("insert into b")).value(QStringLiteral("V"), QStringLiteral("<none>"));
        if (!c.Expected.isValid()) {
            EXPECT_TRUE(sent.isNull()) << sent.toString().toStdString();
        } else if (c.Type == 0 && c.Text.startsWith(u'1')) {
            EXPECT_EQ(sent.toString(), c.Expected.toString());   // every digit kept
        } else {
            EXPECT_EQ(sent.toString(), c.Expected.toString());
        }
        const dac::TOraParam* p = W->FrmQuerySelectResult->ACustomSmartQuery->ParamByName(QStringLiteral("v"));
        EXPECT_EQ(p->AsString().size(), c.Text.trimmed().toUpper() == QLatin1String("NULL") ? 0 : c.Text.size());
        if (p->DataType() == db::ftString) { EXPECT_EQ(p->Size(), 16777216); }
        if (c.Type == 0 && c.Text.startsWith(u'1')) { EXPECT_NE(p->DataType(), db::ftFloat); }
    }
    // An "Auto" date in the program's format is sent as a date.
    Run(QStringLiteral("insert into b values (:v)"), [&](TFrmBindVariables* f) {
        Set(f->MT_Parameters, 1, QStringLiteral("Value"), date);
        f->btnOK->click();
    });
    EXPECT_EQ(db::ValueAsDateTime(Sent(QStringLiteral("insert into b")).value(QStringLiteral("V"))).date(), QDate(2024, 3, 5));
}

TEST_F(BindParamsTest, AValueNotOfItsTypeKeepsTheDialogOpen)
{
    struct Case { int Type; const char* Text; const char* Message; } cases[] = {
        {1, "1.5", "Parameter id have no Integer value data type."},
        {2, "abc", "Parameter id have no LargeInt value data type."},
        {3, "NULL", "Parameter id have no Float value data type."},
        {4, "31.31.31", "Parameter id have no Date value data type."},
        {5, "", "Parameter id have no DateTime value data type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Ui.Messages.clear();
        bool openAfterOK = false;
        Run(QStringLiteral("select * from t where id = :id"), [&](TFrmBindVariables* f) {
            Set(f->MT_Parameters, 1, QStringLiteral("DataType"), c.Type);
            Set(f->MT_Parameters, 1, QStringLiteral("Value"), QString::fromLatin1(c.Text));
            f->btnOK->click();
            openAfterOK = f->isVisible();
            f->btnCancel->click();
        });
        EXPECT_TRUE(openAfterOK);
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QString::fromLatin1(c.Message)});
        EXPECT_TRUE(Sent(QStringLiteral("select")).contains(QStringLiteral("<not sent>")));
    }
}

TEST_F(BindParamsTest, ValuesGivenBeforeAreOfferedAgainAndClearAllEmpties)
{
    for (const char* v : {"10", "20", "10"}) {
        Run(QStringLiteral("select * from t where id = :id"), [&](TFrmBindVariables* f) {
            Set(f->MT_Parameters, 1, QStringLiteral("Value"), QString::fromLatin1(v));
            f->btnOK->click();
        });
    }
    QStringList offered, afterClear;
    QString macroAfterClear = QStringLiteral("<unset>");
    Run(QStringLiteral("select * from &tab where id = :id"), [&](TFrmBindVariables* f) {
        offered = f->DBGridParameters->FindFieldColumn(QStringLiteral("Value"))->PickList();
        Set(f->MT_Macros, 1, QStringLiteral("Value"), QStringLiteral("t"));
        f->btnClearAll->click();
        afterClear << f->MT_Parameters->FieldByName(QStringLiteral("Value"))->AsString();
        macroAfterClear = f->MT_Macros->FieldByName(QStringLiteral("Value"))->AsString();
        f->btnCancel->click();
    });
    EXPECT_EQ(offered, (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(afterClear, QStringList{QStringLiteral("NULL")});
    EXPECT_EQ(macroAfterClear, QString());
}
