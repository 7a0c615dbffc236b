// The update check against a test server: the version rule, the server's bad
// answers, the silent start-up check, the modal menu check, and the download
// with its progress, its abort and the exit it leads to.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "shell/UCheckForUpdates.h"
#include "shell/UFrmCheckForUpdates.h"
#include "support/ScriptedUI.h"
#include "support/Waiting.h"

#include "ShellFixture.h"
#include "UpdateServer.h"

using namespace UCheckForUpdates;
using shelltest::TUpdateServer;

namespace {

const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "all_proxy", "ALL_PROXY"};

// Sets an environment variable for the life of the object.
class TEnvScope {
public:
    TEnvScope(const char* name, const QByteArray& value) : FName(name), FWasSet(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TEnvScope()
    {
        if (FWasSet) qputenv(FName, FOld);
        else qunsetenv(FName);
    }

private:
    const char* FName;
    bool FWasSet;
    QByteArray FOld;
};

class UpdateCheck : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        for (const char* name : kProxyVariables) FProxies.push_back(std::make_unique<TEnvScope>(name, QByteArray()));
        for (const char* name : kProxyVariables) qunsetenv(name);
        FUrl = std::make_unique<TEnvScope>("KESTRIN_UPDATE_URL", Server.Url().toUtf8());
        FTemp = std::make_unique<TEnvScope>("TMPDIR", Temp.path().toUtf8());
        FOwnVersion = Program_Version;
    }
    void TearDown() override
    {
        if (FrmMain) TShellFixture::TearDown();
        else delete FrmCheckForUpdates;
        UFrmRestoreWindows::SetExitSavingAvailable(false);
        SetRequestTimeout(30000);
        Program_Version = FOwnVersion;
        FTemp.reset();
        FUrl.reset();
        FProxies.clear();
    }

    // The dialog alone, as the menu shows it.
    void MakeDialog() { FrmCheckForUpdates = new TFrmCheckForUpdates(); }

    struct TShown {
        QString Result;
        bool Download = false;
        bool Changelog = false;
        bool Modal = false;
    };
    TShown Read() const
    {
        const TFrmCheckForUpdates* f = FrmCheckForUpdates;
        return {f->LabelCheckResult->text(), f->btnDownloadAndInstall->isVisible() && f->btnDownloadAndInstall->isEnabled(),
                f->LabelChangelog->isVisible(), f->isModal()};
    }
    // Help, "Check Online Updates": what the modal dialog shows once the check ended.
    TShown MenuCheck()
    {
        TShown shown;
        Ui.OnDialog([&](QDialog* d) {
            EXPECT_TRUE(testsupport::WaitUntil([&] { return !FrmCheckForUpdates->ProgressBar1->isVisible(); }));
            shown = Read();
            d->done(vcl::mrCancel);
        });
        FrmCheckForUpdates->CheckOnlineUpdates();
        return shown;
    }

    TUpdateServer Server;
    QTemporaryDir Temp;
    testsupport::TScriptedUI Ui;

private:
    std::vector<std::unique_ptr<TEnvScope>> FProxies;
    std::unique_ptr<TEnvScope> FUrl;
    std::unique_ptr<TEnvScope> FTemp;
    QString FOwnVersion;
};

} // namespace

TEST_F(UpdateCheck, VersionRule)
{
    struct TCase {
        const char* Own;
        const char* Published;
        bool Newer;
    } cases[] = {
        {"1.61.207", "1.61.207", false}, {"1.61.207", "1.62.0", true}, {"1.61.207", "2.0.0", true},
        {"1.62.5", "1.61.207", false},   {"1.61.207", "1.61.208", true}, {"1.61.207", "", false},
    };
    for (const TCase& c : cases) {
        Program_Version = QString::fromLatin1(c.Own);
        EXPECT_EQ(ChechUpdXMLOnNewVersion(QString::fromLatin1(c.Published)), c.Newer) << c.Own << " " << c.Published;
    }
    Program_Version = QStringLiteral("1.61.207");
    for (const char* bad : {"1.62", "1.x.0", "1.62.0.1", "v1.62.0"})
        EXPECT_THROW(ChechUpdXMLOnNewVersion(QString::fromLatin1(bad)), rtl::EConvertError) << bad;
    EXPECT_EQ(GetUpdVersionInf(QStringLiteral("<a><lastversion>1.62.0</lastversion><lastversion>9.9.9</lastversion>")),
              QStringLiteral("1.62.0"));
    EXPECT_EQ(GetUpdVersionInf(QStringLiteral("<a><version>1.62.0</version></a>")), QString());
}

TEST_F(UpdateCheck, MenuCheckAgainstTheServersAnswers)
{
    MakeDialog();
    SetRequestTimeout(300);
    const TUpdateServer::TAnswer stall{200, {}, {}, true, -1};
    const TUpdateServer::TAnswer redirect{302, "moved", "/download/moved.xml", false, -1};
    const auto file = [](const QByteArray& body) { return TUpdateServer::TAnswer{200, body, {}, false, -1}; };
    const QString latest = QStringLiteral("You have the latest version.");
    const QString none = QStringLiteral("Could not connect to server.");
    struct TCase {
        const char* Name;
        const char* Own;
        TUpdateServer::TAnswer Answer;
        QString Result;
        bool Download;
    } cases[] = {
        {"same", "1.61.207", file("<lastversion>1.61.207</lastversion>"), latest, false},
        {"newer", "1.61.207", file("<lastversion>1.62.0</lastversion>"), QStringLiteral("Available new version 1.62.0"), true},
        {"major", "1.61.207", file("\xEF\xBB\xBF<u><lastversion>2.0.0</lastversion></u>"), QStringLiteral("Available new version 2.0.0"), true},
        {"older", "1.62.5", file("<lastversion>1.61.207</lastversion>"), latest, false},
        {"404", "1.61.207", {404, "<lastversion>9.0.0</lastversion>", {}, false, -1}, none, false},
        {"500", "1.61.207", {500, "<lastversion>9.0.0</lastversion>", {}, false, -1}, none, false},
        {"redirect", "1.61.207", redirect, QStringLiteral("Available new version 1.70.0"), true},
        {"stall", "1.61.207", stall, none, false},
        {"no tag", "1.61.207", file("<updates>1.62.0</updates>"), none, false},
        {"two numbers", "1.61.207", file("<lastversion>1.62</lastversion>"), none, false},
        {"letters", "1.61.207", file("<lastversion>one.two.three</lastversion>"), none, false},
    };
    Server.Set(QStringLiteral("/download/moved.xml"), file("<lastversion>1.70.0</lastversion>"));
    for (const TCase& c : cases) {
        Program_Version = QString::fromLatin1(c.Own);
        Server.Set(QStringLiteral("/download/updates.xml"), c.Answer);
        const int before = Server.Requests(QStringLiteral("/download/updates.xml"));
        const TShown shown = MenuCheck();
        EXPECT_EQ(Server.Requests(QStringLiteral("/download/updates.xml")), before + 1) << c.Name;
        EXPECT_EQ(shown.Result, c.Result) << c.Name;
        EXPECT_EQ(shown.Download, c.Download) << c.Name;
        EXPECT_EQ(shown.Changelog, c.Download) << c.Name;
        EXPECT_TRUE(shown.Modal) << c.Name;
    }
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(UpdateCheck, ChangeLogAndSiteOpenOnTheServer)
{
    MakeDialog();
    FrmCheckForUpdates->LabelChangelog->linkActivated(QStringLiteral("changelog"));
    FrmCheckForUpdates->LabelLink->linkActivated(QStringLiteral("site"));
    EXPECT_EQ(Ui.OpenedUrls, QList<QUrl>({QUrl(Server.Url() + QStringLiteral("/download/changelog.txt")), QUrl(Server.Url() + u'/')}));
}

TEST_F(UpdateCheck, ProxyComesFromTheEnvironment)
{
    QString host;
    int port = 0;
    EXPECT_FALSE(GetProxyData(host, port));
    {
        TEnvScope proxy("http_proxy", "http://proxyhost:8080");
        EXPECT_TRUE(GetProxyData(host, port));
        EXPECT_EQ(host, QStringLiteral("proxyhost"));
        EXPECT_EQ(port, 8080);
        TEnvScope except("no_proxy", "127.0.0.1");
        EXPECT_FALSE(GetProxyData(host, port));
    }
}

TEST_F(UpdateCheck, WithoutAServerNothingIsAskedAndTheHelpItemIsHidden)
{
    TEnvScope empty("KESTRIN_UPDATE_URL", "");
    Server.SetVersion("9.0.0");
    Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
    EXPECT_FALSE(FrmMain->findChild<QAction*>(QStringLiteral("CheckOnlineUpdates1"))->isVisible());
    EXPECT_TRUE(testsupport::WaitUntil([] { return !FrmMain->TimerStartUp->isActive(); }));
    CheckForUpdates();
    QTest::qWait(100);
    EXPECT_TRUE(Server.Methods.isEmpty());
    EXPECT_FALSE(FrmCheckForUpdates->isVisible());
}

TEST_F(UpdateCheck, StartUpCheckIsSilentUnlessANewerVersionExists)
{
    int requests = 0;
    for (const char* version : {"0.0.1", "bad", "1.70.0"}) {
        Server.SetVersion(version);
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        Program_Version = QStringLiteral("1.61.207");
        EXPECT_TRUE(FrmMain->findChild<QAction*>(QStringLiteral("CheckOnlineUpdates1"))->isVisible());
        ++requests;
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Server.Requests(QStringLiteral("/download/updates.xml")) == requests; }));
        EXPECT_TRUE(testsupport::WaitUntil([] { return CheckForUpdatesThread == nullptr; }));
        const bool newer = QByteArray(version) == "1.70.0";
        EXPECT_EQ(FrmCheckForUpdates->isVisible(), newer) << version;
        EXPECT_TRUE(Ui.Messages.isEmpty()) << version;
        if (newer) {
            // Shown by itself, not modal, and kept in front.
            EXPECT_FALSE(FrmCheckForUpdates->isModal());
            EXPECT_EQ(Read().Result, QStringLiteral("Available new version 1.70.0"));
            EXPECT_TRUE(Read().Download);
            EXPECT_TRUE(FrmCheckForUpdates->TimerStayOnTop->isActive());
            EXPECT_EQ(FrmCheckForUpdates->TimerStayOnTop->interval(), 3000);
            FrmCheckForUpdates->btnClose->click();
            EXPECT_FALSE(FrmCheckForUpdates->TimerStayOnTop->isActive());
        }
        TShellFixture::TearDown();
    }
}

namespace {

// The start-up check found 1.62.0 and showed the dialog by itself.
class UpdateDownload : public UpdateCheck {
protected:
    void SetUp() override
    {
        UpdateCheck::SetUp();
        Server.SetVersion("1.62.0");
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        Program_Version = QStringLiteral("1.61.207");
        ASSERT_TRUE(testsupport::WaitUntil([] { return FrmCheckForUpdates->btnDownloadAndInstall->isVisible(); }));
        Setup = QByteArray(3 * 1048576, 'k');
    }
    QString SavedSetup() const { return QDir(Temp.path()).filePath(QStringLiteral("Kestrin64_Setup.deb")); }
    void SetSetup(qint64 sendOnly)
    {
        Server.Set(QStringLiteral("/download/Kestrin64_Setup.deb"), {200, Setup, {}, false, sendOnly});
    }
    QByteArray Setup;
};

} // namespace

TEST_F(UpdateDownload, ProgressAndClosingStopTheDownloadAndKeepTheProgram)
{
    SetSetup(1048576);
    FrmCheckForUpdates->btnDownloadAndInstall->click();
    EXPECT_FALSE(FrmCheckForUpdates->btnDownloadAndInstall->isEnabled());
    EXPECT_FALSE(FrmCheckForUpdates->LabelChangelog->isVisible());
    // The server sends the first megabyte and stalls: wait for all of it (the label reads
    // "1.0mb" from 973 KB on, the bar goes on).
    EXPECT_TRUE(testsupport::WaitUntil([] { return FrmCheckForUpdates->ProgressBar1->value() == 1024; }))
        << FrmCheckForUpdates->ProgressBar1->value();
    EXPECT_EQ(FrmCheckForUpdates->LabelCheckResult->text(), QLatin1String("Downloading (1.0mb / 3.0mb)"));
    EXPECT_EQ(FrmCheckForUpdates->ProgressBar1->maximum(), 3072);
    EXPECT_EQ(Server.Methods, QStringList({"GET /download/updates.xml", "HEAD /download/Kestrin64_Setup.deb",
                                           "GET /download/Kestrin64_Setup.deb"}));
    FrmCheckForUpdates->btnClose->click();
    EXPECT_TRUE(testsupport::WaitUntil([] { return FrmCheckForUpdates->pHTTPSend == nullptr; }));
    QTest::qWait(50);
    EXPECT_TRUE(FrmMain->isVisible());
    EXPECT_FALSE(FrmMain->FCloseProg);
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    EXPECT_FALSE(QFile::exists(SavedSetup()));
    EXPECT_EQ(FrmCheckForUpdates->LabelCheckResult->text(), QString());
    EXPECT_FALSE(FrmCheckForUpdates->btnDownloadAndInstall->isEnabled());
}

TEST_F(UpdateDownload, TheSetupGoesToTheOpenerAndTheExitAsksAboutUnsavedWork)
{
    SetSetup(-1);
    UFrmRestoreWindows::SetExitSavingAvailable(true);
    Prefs().Set(Pref::RBShowSaveDialogForEveryScriptWindow, true);
    AddWindow(QStringLiteral("W1"))->CancelSave = true;
    FrmCheckForUpdates->btnDownloadAndInstall->click();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Ui.OpenedUrls.isEmpty(); }));
    EXPECT_EQ(Ui.OpenedUrls, QList<QUrl>{QUrl::fromLocalFile(SavedSetup())});
    QFile saved(SavedSetup());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == Setup);
    // The exit asked the unsaved window, which refused: the program goes on.
    EXPECT_EQ(Log, QStringList{QStringLiteral("save W1")});
    EXPECT_TRUE(FrmMain->isVisible());
    EXPECT_FALSE(FrmCheckForUpdates->isVisible());
}

TEST_F(UpdateDownload, AFailedDownloadLeavesTheProgramRunning)
{
    Server.Set(QStringLiteral("/download/Kestrin64_Setup.deb"), {500, "error page", {}, false, -1});
    FrmCheckForUpdates->btnDownloadAndInstall->click();
    EXPECT_TRUE(testsupport::WaitUntil([] { return FrmCheckForUpdates->LabelChangelog->isVisible(); }));
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
    EXPECT_FALSE(QFile::exists(SavedSetup()));
    EXPECT_TRUE(FrmMain->isVisible());
    EXPECT_TRUE(FrmCheckForUpdates->isVisible());
    EXPECT_FALSE(FrmCheckForUpdates->btnDownloadAndInstall->isEnabled());
}

TEST_F(UpdateDownload, TheProgramEndingDuringADownloadLeavesNothingBehind)
{
    SetSetup(1048576);
    FrmCheckForUpdates->btnDownloadAndInstall->click();
    ASSERT_TRUE(testsupport::WaitUntil([] { return FrmCheckForUpdates->Download == 1048576; }));
    TShellFixture::TearDown();
    QTest::qWait(50);
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
}
