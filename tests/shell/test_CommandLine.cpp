#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

#include "shell/UCommandLine.h"
#include "core/UPreferences.h"
#include "platform/rtl/IniFiles.h"
#include "support/ScriptedUI.h"

namespace {

int gArgc = 0;
char** gArgv = nullptr;
// glibc hands the program's own arguments to every initialiser.
__attribute__((constructor)) void KeepArguments(int argc, char** argv, char**)
{
    gArgc = argc;
    gArgv = argv;
}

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
        CmdLineTargets.*(c.Target) = false;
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
    UCommandLine::InitCommandLineParameters({QStringLiteral("sessionmode=single"),
                                             QStringLiteral("oraclehome=Home2")});
    CmdLineParams.ApplyPreferenceOverlay();
    EXPECT_TRUE(Prefs().Get(Pref::RBSingleSession));
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), QStringLiteral("Home2"));

    // A read of the preferences file (and any write of the values beneath) leaves
    // the overlay in force; the file keeps the user's own values.
    rtl::TIniFile ini(QStringLiteral("unsaved.ini"));
    ini.WriteString(QStringLiteral("Oracle Connection"), QStringLiteral("RBMultiSession"), QStringLiteral("1"));
    Prefs().Read(ini);
    Prefs().Set(Pref::RBMultiSession, true);
    Prefs().Set(Pref::CBOracleHome, QString());
    EXPECT_TRUE(Prefs().Get(Pref::RBSingleSession));
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), QStringLiteral("Home2"));
    rtl::TIniFile written(QStringLiteral("unsaved.ini"));
    Prefs().Write(written);
    EXPECT_EQ(written.ReadString(QStringLiteral("Oracle Connection"), QStringLiteral("RBMultiSession"), QString()), QStringLiteral("1"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Oracle Connection"), QStringLiteral("RBSingleSession"), QString()), QStringLiteral("0"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Oracle Connection"), QStringLiteral("CBOracleHome"), QStringLiteral("?")), QString());

    // Without the switches the preferences are the user's own.
    UCommandLine::InitCommandLineParameters({});
    Prefs().Set(Pref::RBDualSession, true);
    CmdLineParams.ApplyPreferenceOverlay();
    EXPECT_TRUE(Prefs().Get(Pref::RBDualSession));
    EXPECT_EQ(Prefs().Get(Pref::CBOracleHome), QString());
}

TEST(CommandLineSecrets, ConnectPasswordsAreHiddenInTheArguments)
{
    const struct {
        const char* Arg;
        const char* Hidden;
    } cases[] = {
        {"connect=scott/tiger@orcl", "connect=scott/*****@orcl"},
        {"CONNECT=scott/tiger", "CONNECT=scott/*****"},
        {"connect=\"scott/tiger@orcl\"", "connect=\"scott/*****@orcl\""},
        {"connect=scott/\"ti@g r\"@orcl as sysdba", "connect=scott/********@orcl as sysdba"},
        {"connect=scott/ti\"ger@orcl", "connect=scott/******@orcl"},
        {"connect=scott/пароль@orcl", "connect=scott/************@orcl"},
        {"connect=scott/\xff\xfe@orcl", "connect=*************"},   // not text: the whole value
        {"connect=scott@orcl", "connect=scott@orcl"},
        {"connect=scott\"@orcl", "connect=scott\"@orcl"},
        {"connect=scott/@orcl", "connect=scott/@orcl"},
        {"connect=", "connect="},
        {"openfile=a/b@c", "openfile=a/b@c"},
        {"xconnect=a/b@c", "xconnect=a/b@c"},
        {"nologon", "nologon"},
    };
    // Our own copy of an argument vector.
    std::vector<QByteArray> buffers{QByteArray("kestrin")};
    for (const auto& c : cases) buffers.emplace_back(c.Arg);
    std::vector<char*> argv;
    for (QByteArray& b : buffers) argv.push_back(b.data());
    argv.push_back(nullptr);
    UCommandLine::HideConnectPasswords(int(argv.size() - 1), argv.data());
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(QByteArray(argv[i + 1]), QByteArray(cases[i].Hidden)) << cases[i].Arg;
    EXPECT_EQ(QByteArray(argv[0]), "kestrin");

    // The first parameter is kept hidden the same way; the logon text itself is whole.
    testsupport::TScriptedUI ui;
    const TCmdLineParams p = Parsed({"connect=scott/tiger@orcl", "nologon"});
    EXPECT_EQ(p.FirstParam, "connect=scott/*****@orcl");
    EXPECT_EQ(p.Connect, "scott/tiger@orcl");
}

// A first parameter of any length comes back whole, but for its password turned into as many "*":
// 1 MB of "u/p@" after "connect=" has the one password "p" and a database holding the rest.
TEST(CommandLineSecrets, AMegabyteFirstParameterKeepsEveryCharacterButThePassword)
{
    testsupport::TScriptedUI ui;
    const QString chain = QStringLiteral("u/p@").repeated(1 << 18);
    const struct {
        const char* What;
        QString Param;
        QString First;
    } cases[] = {
        {"a chain of logons", QStringLiteral("connect=") + chain, QStringLiteral("connect=u/*@") + chain.mid(4)},
        {"a long password", QStringLiteral("connect=u/") + QString(1 << 20, u'p') + QStringLiteral("@db"),
         QStringLiteral("connect=u/") + QString(1 << 20, u'*') + QStringLiteral("@db")},
        {"no connect switch", QStringLiteral("nosplash") + chain, QStringLiteral("nosplash") + chain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TCmdLineParams p = Parsed({c.Param, QStringLiteral("nologon")});
        ASSERT_EQ(p.FirstParam.size(), c.Param.size());
        EXPECT_TRUE(p.FirstParam == c.First);
    }
    CmdLineParams.Init();
}

TEST(CommandLineSecrets, TheProcessListShowsNoPassword)
{
    // The child: hides its own arguments and writes what the process list reads.
    const QString out = qEnvironmentVariable("KESTRIN_TEST_CMDLINE_OUT");
    if (!out.isEmpty()) {
        int argc = 0;
        while (argc < gArgc && gArgv[argc]) ++argc;
        UCommandLine::HideConnectPasswords(argc, gArgv);
        QFile proc(QStringLiteral("/proc/self/cmdline"));
        ASSERT_TRUE(proc.open(QIODevice::ReadOnly));
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(proc.readAll());
        return;
    }
    QTemporaryDir dir;
    const QString out2 = dir.filePath(QStringLiteral("cmdline"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRIN_TEST_CMDLINE_OUT"), out2);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CommandLineSecrets.TheProcessListShowsNoPassword"),
                 QStringLiteral("connect=scott/tiger@orcl"), QStringLiteral("nologon")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    QFile file(out2);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = file.readAll().split('\0');
    EXPECT_TRUE(args.contains("connect=scott/*****@orcl")) << args.join(' ').toStdString();
    EXPECT_TRUE(args.contains("nologon"));
    for (const QByteArray& a : args) EXPECT_FALSE(a.contains("tiger")) << a.toStdString();
}
