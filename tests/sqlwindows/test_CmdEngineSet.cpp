// SET and SHOW of the command window, as tables: each option's values, the field it sets and the
// exact message of a refusal; SHOW's answers and rewrites; the status panels' colours.

#include <QLabel>
#include <gtest/gtest.h>

#include "CmdEngineFixture.h"
#include "platform/vcl/Graphics.h"

using cmdtest::TCmdEngineFixture;

namespace {

class CmdEngineSet : public TCmdEngineFixture {
protected:
    // An option's field as text.
    QString Field(const QString& name) const
    {
        const TCmdEngine& e = *Engine;
        auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        if (name == u"FArraySize") return QString::number(e.FArraySize) + u'/' + QString::number(Output->FetchRows());
        if (name == u"FAutoCommit") return QString::number(e.FAutoCommit) + u'/' + QString::number(e.FAutoCommitCounter);
        if (name == u"FColsep") return u'[' + e.FColsep + u']' + QString::number(e.FSpaceCount);
        if (name == u"FEcho") return b(e.FEcho);
        if (name == u"FTiming") return b(e.FTiming);
        if (name == u"FTermOut") return b(e.FTermOut);
        if (name == u"FFeedBack") return QString::number(e.FFeedBack);
        if (name == u"FAutoPrint") return b(e.FAutoPrint);
        if (name == u"FHeading") return b(e.FHeading);
        if (name == u"FNullStr") return e.FNullStr;
        if (name == u"FSuffix") return e.FSuffix;
        if (name == u"FUnderline") return e.FUnderline;
        if (name == u"FBlockTerminator") return e.FBlockTerminator;
        if (name == u"FDefine") return e.FDefine;
        if (name == u"FServerOutput") return b(e.FServerOutput) + u'/' + QString::number(e.FServerOutputSize);
        if (name == u"AutotraceCmd")
            return b(e.AutotraceCmd.Enabled) + u',' + b(e.AutotraceCmd.TraceOnly) + u',' + b(e.AutotraceCmd.Explain) + u','
                   + b(e.AutotraceCmd.Statistics);
        ADD_FAILURE() << "no field " << name.toStdString();
        return QString();
    }
};

struct TSetCase {
    const char* Cmd;
    const char* Field;
    const char* Value;     // the field after the command
    const char* Message;   // the red line; empty: none
};

TEST_F(CmdEngineSet, SetTable)
{
    const TSetCase cases[] = {
        {"set", "FArraySize", "25/15", "SET command requires an argument."},
        {"set arraysize 0", "FArraySize", "25/15", "arraysize option 0 out of range (1 through 5000)"},
        {"set arraysize 5001", "FArraySize", "25/15", "arraysize option 5001 out of range (1 through 5000)"},
        {"set arraysize many", "FArraySize", "25/15", "arraysize option not a valid number"},
        {"set arraysize", "FArraySize", "25/15", "arraysize option not a valid number"},
        {"set arraysize 5 6", "FArraySize", "25/15", "arraysize option not a valid number"},
        {"set array 5000", "FArraySize", "5000/5000", ""},
        {"set autocommit on", "FAutoCommit", "0/0", ""},
        {"set auto 1", "FAutoCommit", "1/0", ""},
        {"set autocommit 3", "FAutoCommit", "3/0", ""},
        {"set autocommit imm", "FAutoCommit", "0/0", ""},
        {"set autocommit off", "FAutoCommit", "-1/0", ""},
        {"set autocommit sometimes", "FAutoCommit", "-1/0", "autocommit option not a valid"},
        {"set autocommit 2000000001", "FAutoCommit", "-1/0", "autocommit option not a valid"},
        {"set autocommit", "FAutoCommit", "-1/0",
         "Usage: SET AUTOCOMMIT [ON | OFF | IMM[EDIATE] | number between 0 and 2000000000]"},
        {"set colsep '|'", "FColsep", "[|]-1", ""},
        {"set colsep ' | '", "FColsep", "[ | ]-1", ""},
        {"set colsep \"::\"", "FColsep", "[::]-1", ""},
        {"set colsep off", "FColsep", "[]-1", ""},
        {"set colsep", "FColsep", "[]-1", "Usage: SET COLSEP { \" \" | text}"},
        {"set space 3", "FColsep", "[   ]3", ""},
        {"set space", "FColsep", "[]0", ""},
        {"set space 11", "FColsep", "[]0", "space must be set number between 0 and 10"},
        {"set space 1 2", "FColsep", "[]0", "space must be set only one value"},
        {"set echo on", "FEcho", "true", ""},
        {"set echo maybe", "FEcho", "true", "echo must be set ON or OFF"},
        {"set timing on", "FTiming", "true", ""},
        {"set timi off", "FTiming", "false", ""},
        {"set timing", "FTiming", "false", "timing must be set ON or OFF"},
        {"set termout off", "FTermOut", "false", ""},
        {"set term on", "FTermOut", "true", ""},
        {"set term on off", "FTermOut", "true", "termout must be set ON or OFF"},
        {"set feedback on", "FFeedBack", "1", ""},
        {"set feed off", "FFeedBack", "-1", ""},
        {"set feedback 10", "FFeedBack", "10", ""},
        {"set feedback 50001", "FFeedBack", "10", "feedback must be set ON or OFF or number between 0 and 50000"},
        {"set autoprint on", "FAutoPrint", "true", ""},
        {"set autop x", "FAutoPrint", "true", "autoprint must be set ON or OFF"},
        {"set heading off", "FHeading", "false", ""},
        {"set hea on", "FHeading", "true", ""},
        {"set heading", "FHeading", "true", "heading must be set ON or OFF"},
        {"set null (null)", "FNullStr", "(null)", ""},
        {"set null 'N A'", "FNullStr", "'N A'", ""},
        {"set null a b", "FNullStr", "'N A'", "null must be set only one value"},
        {"set suffix txt", "FSuffix", "txt", ""},
        {"set suf", "FSuffix", "txt", "suffix must be set only one value"},
        {"set underline =", "FUnderline", "=", ""},
        {"set underline off", "FUnderline", "", ""},
        {"set und on", "FUnderline", "-", ""},
        {"set underline", "FUnderline", "-", "string expected but not found"},
        {"set underline ab", "FUnderline", "-", "string \"ab\" is too long. maximum size is 1 character."},
        {"set underline a b", "FUnderline", "-", "underline must be set only one value"},
        {"set blockterminator /", "FBlockTerminator", "/", ""},
        {"set blo a", "FBlockTerminator", "/", "blockterminator character cannot be alphanumeric or whitespace"},
        {"set blo '", "FBlockTerminator", "/", "blockterminator character cannot be alphanumeric or whitespace"},
        {"set blockterminator a b", "FBlockTerminator", "/", "blockterminator must be set only one value"},
        {"set blo on", "FBlockTerminator", ".", ""},
        {"set define off", "FDefine", "", ""},
        {"set def ^", "FDefine", "^", ""},
        {"set define on", "FDefine", "&", ""},
        {"set define", "FDefine", "&", "string expected but not found"},
        {"set autotrace on", "AutotraceCmd", "true,false,true,true", ""},
        {"set autot on explain", "AutotraceCmd", "true,false,true,false", ""},
        {"set autotrace traceonly statistics", "AutotraceCmd", "true,true,false,true", ""},
        {"set autotrace trace exp stat", "AutotraceCmd", "true,true,true,true", ""},
        {"set autotrace off", "AutotraceCmd", "false,false,false,false", ""},
        {"set autotrace", "AutotraceCmd", "false,false,false,false",
         "Usage: SET AUTOT[RACE] {OFF | ON | TRACE[ONLY]} [EXP[LAIN]] [STAT[ISTICS]]"},
        {"set autotrace on plan", "AutotraceCmd", "false,false,false,false",
         "Usage: SET AUTOT[RACE] {OFF | ON | TRACE[ONLY]} [EXP[LAIN]] [STAT[ISTICS]]"},
        {"set serveroutput on size unlimited", "FServerOutput", "true/-1", ""},
        {"set serverout off", "FServerOutput", "false/-1", ""},
        {"set serveroutput on size 20000", "FServerOutput", "true/20000", ""},
        {"set serveroutput on size", "FServerOutput", "true/20000", "serveroutput must be set [ON | OFF] [SIZE n | unlimited]"},
        {"set serveroutput maybe", "FServerOutput", "true/20000", "serveroutput must be set [ON | OFF] [SIZE n | unlimited]"},
        {"set linesize 200", "FFeedBack", "10", ""},
        {"set pagesize 0", "FFeedBack", "10", ""},
        {"set scan off", "FFeedBack", "10", ""},
        {"set Wibble 1", "FFeedBack", "10", "Unknown SET option \"Wibble 1\""},
    };
    for (const TSetCase& c : cases) {
        Console->ClearUserRanges(QStringLiteral("StyleRedLine"));
        QString cmd = QString::fromLatin1(c.Cmd);
        bool handled = false;
        Command(cmd, handled);
        EXPECT_TRUE(handled) << c.Cmd;
        EXPECT_EQ(Field(QString::fromLatin1(c.Field)).toStdString(), c.Value) << c.Cmd;
        const QString message = QString::fromLatin1(c.Message);
        EXPECT_EQ(RedTexts(), message.isEmpty() ? QStringList() : QStringList{message}) << c.Cmd;
    }
}

TEST_F(CmdEngineSet, SetTransactionGoesToTheServer)
{
    Server->ClearLog();
    Run(QStringLiteral("set transaction read only"));
    bool sent = false;
    for (const auto& e : Server->Log())
        if (e.Kind == QStringLiteral("execute") && e.Text.startsWith(QLatin1String("set transaction read only"))) sent = true;
    EXPECT_TRUE(sent);
    Run(QStringLiteral("rollback;"));
}

TEST_F(CmdEngineSet, AutocommitCommitsAfterEveryNthStatement)
{
    auto commits = [this] {
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Kind == QStringLiteral("commit") && e.SessionId == Server->Log().last().SessionId) ++n;
        return n;
    };
    Run(QStringLiteral("set autocommit 3"));
    Server->ClearLog();
    Run(QStringLiteral("insert into t values (2, 'b');\ninsert into t values (3, 'c');"));
    EXPECT_EQ(commits(), 0);
    Run(QStringLiteral("select * from t;"));
    EXPECT_EQ(commits(), 1);
    Run(QStringLiteral("set autocommit 1"));
    Server->ClearLog();
    Run(QStringLiteral("insert into t values (4, 'd');"));
    EXPECT_EQ(commits(), 1);
    // A refused value still resets the counter.
    Run(QStringLiteral("set autocommit 5\ninsert into t values (5, 'e');\nset autocommit bad"));
    EXPECT_EQ(Engine->FAutoCommitCounter, 0);
    EXPECT_EQ(Engine->FAutoCommit, 5);
}

TEST_F(CmdEngineSet, ServerOutputBindsTheSizeOnlyForOldServers)
{
    auto enableBind = [this]() -> QVariant {
        for (const auto& e : Server->Log())
            if (e.Kind == QStringLiteral("execute") && e.Text.contains(QLatin1String("dbms_output.enable")))
                return e.Binds.value(QStringLiteral("S"), QStringLiteral("absent"));
        return QStringLiteral("not sent");
    };
    Server->ClearLog();
    Run(QStringLiteral("set serveroutput on size 5000"));
    EXPECT_FALSE(enableBind().isValid()) << enableBind().toString().toStdString();
    Server->ClearLog();
    Run(QStringLiteral("set serveroutput off"));
    EXPECT_EQ(enableBind(), QVariant(QStringLiteral("not sent")));
    Server->SetServerVersion(QStringLiteral("9.2.0.1.0"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    Server->ClearLog();
    Run(QStringLiteral("set serveroutput on size 5000"));
    EXPECT_EQ(enableBind().toInt(), 5000);
    Server->ClearLog();
    Run(QStringLiteral("set serveroutput on size unlimited"));
    EXPECT_FALSE(enableBind().isValid());
}

TEST_F(CmdEngineSet, PanelsShowTheirOptionBlackWhenOnGreyWhenOff)
{
    const struct {
        const char* Cmd;
        const char* Panel;
        bool On;
    } cases[] = {
        {"set timing on", "PanelTiming", true}, {"set timing off", "PanelTiming", false},
        {"set echo on", "PanelEcho", true},     {"set echo off", "PanelEcho", false},
        {"set heading off", "PanelHeading", false}, {"set heading on", "PanelHeading", true},
        {"set termout off", "PanelTermout", false}, {"set termout on", "PanelTermout", true},
    };
    for (const auto& c : cases) {
        Run(QString::fromLatin1(c.Cmd));
        auto* panel = W->findChild<QLabel*>(QString::fromLatin1(c.Panel));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->palette().color(QPalette::WindowText), c.On ? QColor(0, 0, 0) : QColor(160, 160, 164)) << c.Cmd;
        EXPECT_EQ(panel->property("captionColor").toInt(), c.On ? 0 : 10789024) << c.Cmd;
    }
    // A refused value leaves the panel as it was.
    Run(QStringLiteral("set timing maybe"));
    EXPECT_EQ(W->findChild<QLabel*>(QStringLiteral("PanelTiming"))->palette().color(QPalette::WindowText), QColor(160, 160, 164));
}

struct TShowCase {
    const char* Cmd;
    bool Handled;
    const char* Text;   // the line written, or the rewritten command
    bool Red;
};

TEST_F(CmdEngineSet, ShowTable)
{
    Engine->ShowLastErr = 942;
    const TShowCase cases[] = {
        {"show", true, "", false},
        {"show user", true, "USER is \"SCOTT\"", false},
        {"SHOW USER", true, "USER is \"SCOTT\"", false},
        {"show parameters", false, "select name, type, value from sys.v_$parameter order by 1;", false},
        {"show parameter Opt", false, "select name, type, value from sys.v_$parameter where name like '%Opt%' order by 1;", false},
        {"show parameters a'b", false, "select name, type, value from sys.v_$parameter where name like '%a''b%' order by 1;", false},
        {"show parameter", true, "Unsupported command \"parameter\"", true},
        {"show spool", true, "spool OFF", false},
        {"show spoo", true, "spool OFF", false},
        {"show sqlcode", true, "sqlcode 942", false},
        {"show sga", false, "SELECT * FROM v$sga;", false},
        {"show recyclebin", false, "SELECT * FROM SYS.USER_RECYCLEBIN;", false},
        {"show Errors", true, "Unsupported command \"Errors\"", true},
    };
    for (const TShowCase& c : cases) {
        Console->ClearUserRanges(QStringLiteral("StyleRedLine"));
        QString cmd = QString::fromLatin1(c.Cmd);
        bool handled = false;
        const QStringList added = Command(cmd, handled);
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(handled, c.Handled) << c.Cmd;
        if (c.Handled)
            EXPECT_EQ(added.value(0), text) << c.Cmd;
        else
            EXPECT_EQ(cmd, text) << c.Cmd;
        EXPECT_EQ(RedTexts(), c.Red ? QStringList{text} : QStringList()) << c.Cmd;
    }
}

TEST_F(CmdEngineSet, ShowParameterPrintsTheRowsAndSgaIsRefused)
{
    QStringList lines = Run(QStringLiteral("show parameter optimizer"));
    EXPECT_TRUE(lines.filter(QStringLiteral("optimizer_mode")).size() == 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(RedTexts().isEmpty());
    lines = Run(QStringLiteral("show parameter x' or '1'='1"));
    EXPECT_TRUE(RedTexts().isEmpty()) << RedTexts().join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("no rows selected"))) << lines.join(u'|').toStdString();
    Run(QStringLiteral("show sga"));
    EXPECT_EQ(RedTexts(), QStringList{QStringLiteral("ORA-00942: table or view does not exist")});
}

TEST_F(CmdEngineSet, ShowWithoutAConnectionSaysSo)
{
    W->OraSession1->Disconnect();
    QString cmd = QStringLiteral("show user");
    bool handled = false;
    EXPECT_EQ(Command(cmd, handled), QStringList{QStringLiteral("Not logged on")});
    EXPECT_TRUE(handled);
    EXPECT_TRUE(RedTexts().isEmpty());
}

} // namespace
