/*
 * Checks the program's start and its end: which shared forms are created and in what order, what
 * the first show opens, when a logon is offered and which messages appear. Start-up has two
 * stages: the forms are created and the main window shown, then the rest runs when TimerStartUp
 * fires. Tests that care about this order look at the recorded messages before that timeout and
 * again after it. The stages share global state: the form pointers, the parsed CmdLineParams, and
 * CmdLineTargets, which says which requests have a window to serve them. A test that changes
 * CmdLineTargets puts it back, since it outlives the forms.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "platform/dac/standin/StandinServer.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmPreferences.h"
#include "shell/UFrmSplash.h"
#include "sqlwindows/UFrmBindVariables.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "browser/UFrmObjects.h"
#include "editors/UFrmFilterUsers.h"
#include <QLineEdit>
#include "platform/data/MemTableEh.h"
#include <QLabel>
#include "support/ScriptedUI.h"

#include "ShellFixture.h"

using shelltest::TShellFixture;

namespace {

// Waits for the timeout that runs the second stage of the start. The spy sees only what is emitted
// after its creation, so call this straight after Start(), before anything else runs the event
// loop; a timeout already past would be missed. spy.wait() runs the loop itself and gives false
// when 5000 ms pass without the signal.
bool WaitForContinuation()
{
    QSignalSpy spy(FrmMain->TimerStartUp, &QTimer::timeout);
    return !spy.isEmpty() || spy.wait(5000);
}

} // namespace

TEST_F(TShellFixture, SharedFormsAreCreatedOnceInTheirOrder)
{
    testsupport::TScriptedUI ui;
    // The returned list keeps the order of creation. It is compared as a whole, so a form that is
    // added, missing or moved makes the comparison fail.
    const QList<QObject*> created = UProgram::CreateSharedForms({QStringLiteral("nosplash")});
    QStringList names;
    for (QObject* o : created) names << o->objectName();
    // The preferences dialog, the bind dialog, the grid export settings, the user filter and
    // the statistics chooser are made at their first use, not here.
    EXPECT_EQ(names, QStringList({"FrmMain", "FrmSplash", "DM_Dlg", "DM", "DM_SPR", "DM_Pref",
                                  "FrmConnections", "FrmWindowList", "FrmObjects", "FrmConnList", "FrmFiles",
                                  "FrmSQLStatementsHistory", "FrmCheckForUpdates",
                                  "FrmVisibleDataTypesList"}));
    EXPECT_EQ(created.first(), FrmMain);
    EXPECT_EQ(created.at(3), DM);
    EXPECT_EQ(FrmPreferences, nullptr);
    EXPECT_EQ(FrmBindVariables, nullptr);
    EXPECT_EQ(FrmGridExportSettings, nullptr);
    EXPECT_EQ(FrmFilterUsers, nullptr);
    EXPECT_EQ(FrmSelectParamsForStatistics, nullptr);
    // First use makes them, once; the object browser's default owners come from the filter's file.
    const QString defaultUsers = UFrmObjects::UsersFilter().DefaultUsers();
    ASSERT_NE(FrmFilterUsers, nullptr);
    EXPECT_EQ(defaultUsers, FrmFilterUsers->EDefualtUser->text());
    // Reading the default users has already made this form, so Form() must hand back that same one
    // and not a second.
    EXPECT_EQ(UFrmFilterUsers::Form(), FrmFilterUsers);
    // EXPECT_EQ takes its arguments by reference, so the global is read after Form() has set it,
    // whichever argument is evaluated first.
    EXPECT_EQ(UFrmSelectParamsForStatistics::Form(), FrmSelectParamsForStatistics);
    ASSERT_NE(FrmSelectParamsForStatistics, nullptr);
    EXPECT_TRUE(FrmSelectParamsForStatistics->MT_StatisticsParamsSaved->Active());
    EXPECT_FALSE(created.contains(FrmFilterUsers));
    // The version is known before the splash shows it.
    EXPECT_FALSE(Program_Version.isEmpty());
    EXPECT_EQ(FrmSplash->Label_Version->text(), QStringLiteral("Version: ") + Program_Version);
    EXPECT_FALSE(FrmSplash->isVisible());
    // Nothing is shown to the user but the main window.
    for (QObject* o : created)
        if (auto* w = qobject_cast<QWidget*>(o)) { EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString(); }

    // Freeing also resets the pointers of the forms made at first use, although they are not in
    // the list CreateSharedForms returned. A later start then finds them null and can make them
    // anew.
    UProgram::FreeSharedForms();
    EXPECT_EQ(FrmMain, nullptr);
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(FrmPreferences, nullptr);
    EXPECT_EQ(FrmSplash, nullptr);
    EXPECT_EQ(FrmFilterUsers, nullptr);
    EXPECT_EQ(FrmSelectParamsForStatistics, nullptr);
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(TShellFixture, QuietStartTouchesNoDatabase)
{
    testsupport::TScriptedUI ui;
    const QString standinFile = dac::standin::TStandinServer::DefaultDatabaseFile();
    // Noted before the start, because an earlier run may have left the file. The check is that
    // starting neither creates nor removes it.
    const bool existed = QFileInfo::exists(standinFile);
    // The logon dialog is offered by default; the user closes it.
    ui.AnswerDialog(vcl::mrCancel);
    // The answer is queued before this call because the dialog comes up during the continuation,
    // while the test itself is inside the wait.
    Start({});
    // The start window (a SQL window by default) may add its own caption.
    EXPECT_TRUE(FrmMain->windowTitle().startsWith(QStringLiteral("Kestrin for Oracle - Not logged on")))
        << FrmMain->windowTitle().toStdString();
    ASSERT_TRUE(WaitForContinuation());
    for (auto* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
        EXPECT_FALSE(s->Connected());
    EXPECT_EQ(QFileInfo::exists(standinFile), existed);
    // Exactly one record is expected, the logon dialog. value(0) below gives a default record if
    // there is none, so the check fails without an out-of-range access.
    EXPECT_EQ(ui.Texts(), QStringList{QString()});
    EXPECT_EQ(ui.Messages.value(0).Caption, QStringLiteral("Connection"));
}

TEST_F(TShellFixture, StartWindowFollowsThePreferenceUnlessParametersWereGiven)
{
    testsupport::TScriptedUI ui;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Index is the value stored for CBStartWindow. The first five rows map each value to the
    // action it triggers. The last two use index 1, which alone would open a SQL window, and check
    // that a file name or a switch holds it back.
    const struct {
        int Index;
        QStringList Params;
        const char* Action;   // nullptr: none
    } cases[] = {
        {0, {}, nullptr},
        {1, {}, "NewSQLWindowAction"},
        {2, {}, "NewCommandWindowAction"},
        {3, {}, "NewTestWindowAction"},
        {4, {}, "NewExplainPlanWindowAction"},
        {1, {file.fileName()}, nullptr},
        {1, {QStringLiteral("nologon")}, nullptr},
    };
    for (const auto& c : cases) {
        UProgram::CreateSharedForms(c.Params);
        // Set before show(), because the first show triggers the action. It does so within the
        // call, which is why the list can be read right after it.
        Prefs().Set(Pref::CBStartWindow, c.Index);
        QStringList triggered;
        // The lambdas refer to this round's list. FreeSharedForms() ends the round and takes the
        // actions away before the list goes out of scope.
        for (QAction* a : {FrmMain->NewSQLWindowAction, FrmMain->NewCommandWindowAction,
                           FrmMain->NewTestWindowAction, FrmMain->NewExplainPlanWindowAction})
            QObject::connect(a, &QAction::triggered, [&triggered, a] { triggered << a->objectName(); });
        FrmMain->show();
        EXPECT_EQ(triggered, c.Action ? QStringList{QString::fromLatin1(c.Action)} : QStringList())
            << "index " << c.Index << " params " << c.Params.join(' ').toStdString();
        // A second show (after a minimise, say) opens nothing more.
        FrmMain->hide();
        FrmMain->show();
        EXPECT_LE(triggered.size(), 1);
        UProgram::FreeSharedForms();
    }
}

TEST(StartupContinuation, LogonChoiceAsTable)
{
    using L = TStartupLogon;
    // Rows with two conditions fix which one wins. nologon beats showconnectionlist=no, so both
    // together give None. showconnectionlist=no beats the preference, so the plain box comes even
    // with the preference off. Connected and Preference are passed on directly, while Params go
    // through the parser first.
    const struct {
        const char* Name;
        QStringList Params;
        bool Connected;
        bool Preference;
        L Expected;
    } cases[] = {
        {"no switches", {}, false, true, L::ConnectionsDialog},
        {"preference off", {}, false, false, L::None},
        {"already connected", {}, true, true, L::None},
        {"nologon", {"nologon"}, false, true, L::None},
        {"showconnectionlist=no", {"showconnectionlist=no"}, false, true, L::PlainLogonBox},
        {"showconnectionlist=no, preference off", {"showconnectionlist=no"}, false, false, L::PlainLogonBox},
        {"showconnectionlist=no and nologon", {"showconnectionlist=no", "nologon"}, false, true, L::None},
        {"connect=", {"connect=a/b@c"}, false, true, L::None},
        // A file to open holds back the logon offer.
        {"openfile=", {"openfile=/no/such.sql"}, false, true, L::None},
        // So does a command file to run.
        {"commandfile=", {"commandfile=/no/such.sql"}, false, true, L::None},
    };
    testsupport::TScriptedUI ui;
    for (const auto& c : cases) {
        UCommandLine::InitCommandLineParameters(c.Params);
        EXPECT_EQ(TFrmMain::StartupLogonChoice(c.Connected, CmdLineParams.NoLogon,
                                               CmdLineParams.ShowConnectionList, c.Preference),
                  c.Expected)
            << c.Name;
    }
    // A bare existing file name suppresses the logon once files open.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    for (bool opens : {false, true}) {
        // Set before the parameters are parsed, so that the flag is in force both while the file
        // name is parsed and when the choice is made. With false the file cannot be opened and the
        // connections dialog is still offered; with true there is none.
        CmdLineTargets.OpenFile = opens;
        UCommandLine::InitCommandLineParameters({file.fileName()});
        EXPECT_EQ(TFrmMain::StartupLogonChoice(false, CmdLineParams.NoLogon, CmdLineParams.ShowConnectionList, true),
                  opens ? L::None : L::ConnectionsDialog);
    }
    CmdLineTargets = TCmdLineTargets();
    UCommandLine::InitCommandLineParameters({});
}

TEST_F(TShellFixture, RequestsWithoutTheirWindowAreSaidOnceAfterTheWindowShowsAndTheLogonIsOffered)
{
    testsupport::TScriptedUI ui;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Every request as if its window were missing.
    CmdLineTargets.OpenFile = false;
    CmdLineTargets.CommandFile = false;
    CmdLineTargets.OpenObject = false;
    CmdLineTargets.QueryObject = false;
    CmdLineTargets.InvalidObjects = false;
    CmdLineTargets.Sessions = false;
    // With no window to serve them, the file and the command file do not hold back the logon, so
    // its dialog comes up and needs an answer.
    ui.AnswerDialog(vcl::mrCancel);   // the logon dialog
    Start({QStringLiteral("nosplash"), file.fileName(), QStringLiteral("commandfile=") + file.fileName(),
           QStringLiteral("openobject=SCOTT.EMP"), QStringLiteral("queryobject=dept"),
           QStringLiteral("showinvalidobjects"), QStringLiteral("showsessions")});
    // The window is shown but the timer has not fired, so nothing may have been said yet.
    EXPECT_TRUE(ui.Messages.isEmpty());
    ASSERT_TRUE(WaitForContinuation());
    ASSERT_EQ(ui.Messages.size(), 2) << ui.Texts().join('|').toStdString();
    EXPECT_EQ(ui.Messages.at(0).Kind, QStringLiteral("information"));
    const QString f = u'"' + file.fileName() + u'"';
    // One message gathers all six requests, a line for each. Names stand in quotes as they were
    // typed, so "dept" stays in lower case.
    EXPECT_EQ(ui.Messages.at(0).Text, QStringLiteral("This version cannot yet do what the command line asks for:\r\n"
                                                     "- open the file ") + f + QStringLiteral("\r\n"
                                                     "- run the file ") + f + QStringLiteral(" in a command window\r\n"
                                                     "- open the object \"SCOTT.EMP\" in its editor\r\n"
                                                     "- query the rows of \"dept\"\r\n"
                                                     "- show the invalid objects\r\n"
                                                     "- show the sessions"));
    EXPECT_EQ(ui.Messages.at(1).Caption, QStringLiteral("Connection"));
    // Shows that the queued cancel was used up, and so that the logon dialog was really answered.
    EXPECT_EQ(ui.PendingAnswers(), 0);
    CmdLineTargets = TCmdLineTargets();
    UCommandLine::InitCommandLineParameters({});
}

TEST(FormStateStore, WindowsKeepTheirPlacementInPropStorageIni)
{
    testsupport::TScriptedUI ui;
    TFrmMain main;
    EXPECT_EQ(main.IniPropStorageEh.IniFileName, UFunc::GetProgramSettingsDir() + QStringLiteral("PropStorage.ini"));
    QWidget w;
    w.setObjectName(QStringLiteral("FrmStateTest"));
    w.setGeometry(40, 50, 300, 200);
    main.IniPropStorageEh.SaveForm(&w);
    // Carries the same object name as the first widget, which ties it to what was saved for that
    // one. It starts at 100 by 100, so a size of 300 by 200 can only come from the stored state.
    QWidget other;
    other.setObjectName(QStringLiteral("FrmStateTest"));
    other.setGeometry(0, 0, 100, 100);
    main.IniPropStorageEh.RestoreForm(&other);
    EXPECT_EQ(other.size(), QSize(300, 200));
    QFile::remove(main.IniPropStorageEh.IniFileName);
}

TEST_F(TShellFixture, ASettingsFolderThatCannotBeMadeIsReportedOnceAfterTheWindowShows)
{
    testsupport::TScriptedUI ui;
    const QString dir = UFunc::GetProgramSettingsDir();
    QDir(dir).removeRecursively();
    QString path = dir;
    // The folder's path ends with a separator, since file names are appended to it directly.
    // Without that last character it can name a plain file, which then stands where the folder
    // would have to be made.
    path.chop(1);
    {
        QFile blocker(path);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // nologon keeps the logon dialog away, so the one message expected below is the error about
    // the folder.
    Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Last().Text.toStdString();
    ASSERT_TRUE(WaitForContinuation());
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, QStringLiteral("error"));
    EXPECT_TRUE(ui.Last().Text.contains(path)) << ui.Last().Text.toStdString();
    EXPECT_TRUE(FrmMain->isVisible());
    // The blocking file has to go before a folder of the same name can be made. The folder comes
    // back empty, ready for the tests that write settings later.
    QFile::remove(path);
    QDir().mkpath(dir);
}
