#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shell/UCommandLine.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"

namespace {

struct TParseCase {
    const char* Name;
    QStringList Params;
    // Expected fields; the rest keep their initial values.
    std::function<void(TCmdLineParams&)> Expect;
};

TCmdLineParams Parsed(const QStringList& params)
{
    UCommandLine::InitCommandLineParameters(params);
    return CmdLineParams;
}

void ExpectSame(const TCmdLineParams& a, const TCmdLineParams& b, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(a.NoLogon, b.NoLogon);
    EXPECT_EQ(a.NoSplash, b.NoSplash);
    EXPECT_EQ(a.ShowConnectionList, b.ShowConnectionList);
    EXPECT_EQ(a.ReadOnly, b.ReadOnly);
    EXPECT_EQ(a.FullScreen, b.FullScreen);
    EXPECT_EQ(a.ShowInvalidObjects, b.ShowInvalidObjects);
    EXPECT_EQ(a.ShowSessions, b.ShowSessions);
    EXPECT_EQ(a.SessionMode, b.SessionMode);
    EXPECT_EQ(a.Connect, b.Connect);
    EXPECT_EQ(a.OracleHome, b.OracleHome);
    EXPECT_EQ(a.PrefFile, b.PrefFile);
    EXPECT_EQ(a.CommandFile, b.CommandFile);
    EXPECT_EQ(a.OpenObject, b.OpenObject);
    EXPECT_EQ(a.QueryObject, b.QueryObject);
    EXPECT_EQ(a.OpenFile, b.OpenFile);
}

} // namespace

TEST(CommandLine, SwitchesAsTable)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("Script One.sql"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    const TParseCase cases[] = {
        {"nothing", {}, [](TCmdLineParams&) {}},
        {"nologon", {"nologon"}, [](TCmdLineParams& p) { p.NoLogon = true; p.ShowConnectionList = false; }},
        {"longer word starting with nologon", {"NOLOGONPLEASE"},
         [](TCmdLineParams& p) { p.NoLogon = true; p.ShowConnectionList = false; }},
        {"slash is no switch", {"/nologon"}, [](TCmdLineParams&) {}},
        {"hyphen is no switch", {"-nologon"}, [](TCmdLineParams&) {}},
        {"nosplash", {"nosplash"}, [](TCmdLineParams& p) { p.NoSplash = true; }},
        {"readonly fullscreen", {"readonly", "FullScreen"},
         [](TCmdLineParams& p) { p.ReadOnly = true; p.FullScreen = true; }},
        {"invalid objects and sessions", {"showinvalidobjects", "showsessions"},
         [](TCmdLineParams& p) { p.ShowInvalidObjects = true; p.ShowSessions = true; }},
        {"session mode DUAL in capitals", {"SESSIONMODE=DUAL"}, [](TCmdLineParams& p) { p.SessionMode = 2; }},
        {"session mode 1", {"sessionmode=1"}, [](TCmdLineParams& p) { p.SessionMode = 1; }},
        {"session mode multi", {"sessionmode=multi"}, [](TCmdLineParams& p) { p.SessionMode = 3; }},
        {"session mode 4 changes nothing", {"sessionmode=4"}, [](TCmdLineParams&) {}},
        {"later switch overrides", {"sessionmode=single", "sessionmode=3"},
         [](TCmdLineParams& p) { p.SessionMode = 3; }},
        {"showconnectionlist alone", {"showconnectionlist"}, [](TCmdLineParams&) {}},
        {"showconnectionlist=No", {"showconnectionlist=No"},
         [](TCmdLineParams& p) { p.ShowConnectionList = false; }},
        {"showconnectionlist=n", {"showconnectionlist=n"},
         [](TCmdLineParams& p) { p.ShowConnectionList = false; }},
        {"showconnectionlist=yes", {"showconnectionlist=yes"}, [](TCmdLineParams&) {}},
        {"connect keeps case", {"connect=Scott/Tiger@ORCL"},
         [](TCmdLineParams& p) {
             p.Connect = QStringLiteral("Scott/Tiger@ORCL");
             p.ShowConnectionList = false;
             p.NoLogon = true;
         }},
        {"oracle home", {"OracleHome=OraClient19Home1"},
         [](TCmdLineParams& p) { p.OracleHome = QStringLiteral("OraClient19Home1"); }},
        {"open and query object", {"openobject=SCOTT.EMP", "queryobject=Dept"},
         [](TCmdLineParams& p) {
             p.OpenObject = QStringLiteral("SCOTT.EMP");
             p.QueryObject = QStringLiteral("Dept");
         }},
        {"bare missing file is ignored", {"/no/such/file.sql"}, [](TCmdLineParams&) {}},
    };
    for (const TParseCase& c : cases) {
        TCmdLineParams expected;
        expected.Init();
        c.Expect(expected);
        ExpectSame(Parsed(c.Params), expected, c.Name);
    }
    EXPECT_TRUE(ui.Messages.isEmpty());

    // A bare existing file is taken; while files do not open yet it leaves the
    // logon offer alone, and once they do it suppresses every logon offer.
    for (bool opens : {false, true}) {
        CmdLineTargets.OpenFile = opens;
        TCmdLineParams p = Parsed({existing});
        EXPECT_EQ(p.OpenFile, existing);
        EXPECT_EQ(p.NoLogon, opens);
        EXPECT_TRUE(p.ShowConnectionList);
        EXPECT_EQ(p.FirstParam, existing);
        EXPECT_EQ(p.UnbuiltRequests().size(), opens ? 0 : 1);
    }
    CmdLineTargets = TCmdLineTargets();
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST(CommandLine, RequestsWithoutTheirWindowAreNamedAndHoldNothingBack)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("run.sql"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString Param;
        QString Line;
        bool TCmdLineTargets::*Target;
        bool NoLogonOnceBuilt;
    } cases[] = {
        {file, "open the file \"" + file + "\"", &TCmdLineTargets::OpenFile, true},
        {"openfile=" + file, "open the file \"" + file + "\"", &TCmdLineTargets::OpenFile, true},
        {"commandfile=" + file, "run the file \"" + file + "\" in a command window", &TCmdLineTargets::CommandFile, true},
        {"openobject=scott.emp", "open the object \"scott.emp\" in its editor", &TCmdLineTargets::OpenObject, false},
        {"queryobject=Dept", "query the rows of \"Dept\"", &TCmdLineTargets::QueryObject, false},
        {"showinvalidobjects", "show the invalid objects", &TCmdLineTargets::InvalidObjects, false},
        {"showsessions", "show the sessions", &TCmdLineTargets::Sessions, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Param.toStdString());
        CmdLineTargets = TCmdLineTargets();
        TCmdLineParams p = Parsed({c.Param});
        EXPECT_EQ(p.UnbuiltRequests(), QStringList{c.Line});
        EXPECT_FALSE(p.NoLogon);
        // Built, the request is carried out as the switch says and named no more.
        CmdLineTargets.*(c.Target) = true;
        p = Parsed({c.Param});
        EXPECT_TRUE(p.UnbuiltRequests().isEmpty());
        EXPECT_EQ(p.NoLogon, c.NoLogonOnceBuilt);
    }
    CmdLineTargets = TCmdLineTargets();
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST(CommandLine, MissingFilesAreReportedAndKept)
{
    testsupport::TScriptedUI ui;
    const struct {
        QString Param;
        QString TCmdLineParams::*Field;
    } cases[] = {
        {QStringLiteral("preffile=/no/such/prefs.ini"), &TCmdLineParams::PrefFile},
        {QStringLiteral("commandfile=/no/such/run.sql"), &TCmdLineParams::CommandFile},
        {QStringLiteral("openfile=/no/such/open.sql"), &TCmdLineParams::OpenFile},
    };
    for (const auto& c : cases) {
        ui.Messages.clear();
        TCmdLineParams p = Parsed({c.Param});
        const QString value = c.Param.section(QLatin1Char('='), 1);
        EXPECT_EQ(p.*(c.Field), value) << c.Param.toStdString();
        ASSERT_EQ(ui.Messages.size(), 1) << c.Param.toStdString();
        EXPECT_EQ(ui.Last().Kind, QStringLiteral("error"));
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Error"));
        EXPECT_EQ(ui.Last().Text, QStringLiteral("File not found.\r\n") + value);
    }
}

TEST(CommandLine, SessionModeAndOracleHomeHoldAfterPreferencesAreReadAgain)
{
    testsupport::TScriptedUI ui;
    TFrmPreferences prefs;
    FrmPreferences = &prefs;
    UCommandLine::InitCommandLineParameters({QStringLiteral("sessionmode=single"),
                                             QStringLiteral("oraclehome=Home2")});
    CmdLineParams.ApplyPreferenceOverlay();
    EXPECT_TRUE(prefs.RBSingleSession->isChecked());
    EXPECT_EQ(prefs.CBOracleHome->currentText(), QStringLiteral("Home2"));

    // A reload of the preferences puts the file's values back; the overlay wins again.
    prefs.RBMultiSession->setChecked(true);
    prefs.CBOracleHome->setCurrentText(QString());
    CmdLineParams.ApplyPreferenceOverlay();
    EXPECT_TRUE(prefs.RBSingleSession->isChecked());
    EXPECT_EQ(prefs.CBOracleHome->currentText(), QStringLiteral("Home2"));

    // Without the switches the preferences stay as they are.
    UCommandLine::InitCommandLineParameters({});
    prefs.RBDualSession->setChecked(true);
    CmdLineParams.ApplyPreferenceOverlay();
    EXPECT_TRUE(prefs.RBDualSession->isChecked());
    EXPECT_EQ(prefs.CBOracleHome->currentText(), QStringLiteral("Home2"));
    FrmPreferences = nullptr;
}
