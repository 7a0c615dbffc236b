// Session restore on the program's shared forms: the restore file the backups write, the offer
// after a crash with its reconnect, a session kept on exit, hand-edited and damaged files, and
// two running copies sharing the settings folder.

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

#include <functional>

#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "framework/UFrmWindowList.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/TextEncoding.h"
#include "support/TwoCopies.h"
#include "support/FileBytes.h"

#include "RestoreFixture.h"

using dac::standin::TStandinServer;
using restoretest::TElement;
using restoretest::TRestoreFixture;

namespace {

QStringList ListCaptions(QDialog* d)
{
    QStringList r;
    auto* list = d->findChild<QListWidget*>(QStringLiteral("ListBoxRestoreWindows"));
    for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
    return r;
}

void Click(QDialog* d, const char* button)
{
    d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

} // namespace

TEST_F(TRestoreFixture, BackupKeepsTheWindowsWorthKeeping)
{
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::CheckRestoreWindows();   // nothing to offer; the start-up check ends
    const struct {
        const char* Name;
        QStringList Texts;
        QStringList Saved;   // empty: no file
    } cases[] = {
        {"one empty of two", {"select 1 from dual", ""}, {"select 1 from dual"}},
        {"only empty windows", {"", ""}, {}},
        {"no window", {}, {}},
        {"line feeds become CR LF", {"a\nb\r\nc"}, {"a\r\nb\r\nc"}},
    };
    for (const auto& c : cases) {
        WriteFile({TElement()});   // an older file
        for (const QString& t : c.Texts) Sql(t);
        Backup();
        if (c.Saved.isEmpty()) {
            EXPECT_FALSE(RestoreFileExists()) << c.Name;
        } else {
            auto doc = ReadFile();
            EXPECT_EQ(Values(*doc, "script1"), c.Saved) << c.Name;
            EXPECT_EQ(Values(*doc, "class"), QStringList(c.Saved.size(), QStringLiteral("SQL Window"))) << c.Name;
            EXPECT_EQ(doc->Root()->NodeByName(QStringLiteral("app_id"))->Value, QString::number(::getpid()));
            EXPECT_EQ(doc->Root()->NodeByName(QStringLiteral("saved_session"))->Value, QStringLiteral("0"));
        }
        EXPECT_EQ(TemporaryFiles(), QStringList()) << c.Name;
        CloseAll();
    }
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Texts().join('|').toStdString();
}

TEST_F(TRestoreFixture, FileListsTheWindowsInWindowListOrderWithTheirState)
{
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::CheckRestoreWindows();
    TFrmSQLWindow* a = Sql(QStringLiteral("text a"), QStringLiteral("first"));
    TFrmSQLWindow* b = Sql(QStringLiteral("text b"));
    Sql(QStringLiteral("text c"));
    a->FPanelColor = 255;
    b->FileInfo->SetFileName(QStringLiteral("/tmp/b.sql"));
    // The z-order puts a on top; the window list keeps the creation order.
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    Backup();
    auto doc = ReadFile();
    EXPECT_EQ(Values(*doc, "script1"), QStringList({"text a", "text b", "text c"}));
    EXPECT_EQ(Values(*doc, "panelcolor"), QStringList({"255", "-1", "-1"}));
    EXPECT_EQ(Values(*doc, "script_file_name"), QStringList({"", "/tmp/b.sql", ""}));
    EXPECT_EQ(Values(*doc, "caption").value(0), a->windowTitle());

    // Restoring recreates them in that order, with colour and file binding.
    Crash();
    ui.OnDialog([](QDialog* d) { Click(d, "btnRestore"); });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), QStringList({"text a", "text b", "text c"}));
    EXPECT_EQ(SqlWindows().at(0)->FPanelColor, 255);
    EXPECT_EQ(SqlWindows().at(1)->ScriptFileName(), QStringLiteral("/tmp/b.sql"));
    // The file that served is replaced by a backup of the restored windows.
    UFrmRestoreWindows::WaitForBackups();
    EXPECT_EQ(Values(*ReadFile(), "script1"), Texts());
}

TEST_F(TRestoreFixture, BaseCaptionIsWhatFollowsTheFirstDash)
{
    testsupport::TScriptedUI ui;
    const struct {
        const char* Caption;
        const char* Title;
    } cases[] = {
        {"SQL Window - /home/u/a.sql", "SQL Window - /home/u/a.sql"},
        {"no dash at all", "SQL Window - New"},
        {"SQL Window - a - b", "SQL Window - a - b"},
    };
    QList<TElement> elements;
    for (const auto& c : cases) {
        TElement e;
        e.Caption = QString::fromLatin1(c.Caption);
        elements << e;
    }
    WriteFile(elements);
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(ListCaptions(d), QStringList({"SQL Window - /home/u/a.sql", "no dash at all", "SQL Window - a - b"}));
        Click(d, "btnRestore");
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    const QList<TFrmSQLWindow*> windows = SqlWindows();
    ASSERT_EQ(windows.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(windows.at(i)->windowTitle(), QString::fromLatin1(cases[i].Title)) << i;
}

TEST_F(TRestoreFixture, AnotherRunningCopysFileIsNeitherOfferedNorTouched)
{
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::WriterRunning = [](qint64 pid) { return pid == 4242; };
    WriteFile({TElement()}, QStringLiteral("4242"));
    const QByteArray before = rtl::LoadFileBytes(UFrmRestoreWindows::GetRestoreFileName());
    UFrmRestoreWindows::CheckRestoreWindows();   // no dialog: the scripted UI would fail on one
    Sql(QStringLiteral("select 2 from dual"));
    Backup();
    UFrmRestoreWindows::DeleteRestoreFile();
    EXPECT_EQ(rtl::LoadFileBytes(UFrmRestoreWindows::GetRestoreFileName()), before);
    EXPECT_EQ(TemporaryFiles(), QStringList());
    EXPECT_EQ(SqlWindows().size(), 1);

    // Once that copy has ended, its file is offered.
    UFrmRestoreWindows::WriterRunning = [](qint64) { return false; };
    ui.OnDialog([](QDialog* d) { Click(d, "btnRestore"); });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), QStringList({"select 2 from dual", "select 1 from dual"}));
    EXPECT_EQ(ui.Messages.size(), 1);   // the offer
}

TEST(RestoreWriter, OwnProcessAndDeadProcessesAreNoRunningWriter)
{
    EXPECT_FALSE(UFrmRestoreWindows::WriterRunning(::getpid()));
    EXPECT_FALSE(UFrmRestoreWindows::WriterRunning(0x7ffffff0));
    // A live process that runs another program (the test's parent, a shell or ctest).
    EXPECT_FALSE(UFrmRestoreWindows::WriterRunning(::getppid()));
}

// ---------------------------------------------------------------------------------------------
// Crash, offer, reconnect

class RestoreWithConnection : public TRestoreFixture {
protected:
    void SetUp() override
    {
        server = TStandinServer::Create(QStringLiteral("restore"));
        server->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        QFile::remove(TSavedConnections::GetXMLFileName());
        TRestoreFixture::SetUp();
    }
    void TearDown() override
    {
        TRestoreFixture::TearDown();
        TStandinServer::Destroy(QStringLiteral("restore"));
        QFile::remove(TSavedConnections::GetXMLFileName());
    }
    int SaveRow(const QString& password)
    {
        db::TMemTableEh* t = FrmConnections->MT_Connections;
        if (!t->Active()) FrmConnections->LoadMT();
        t->Append();
        t->FieldByName("username")->SetAsString(QStringLiteral("SCOTT"));
        t->FieldByName("password")->SetAsString(password);
        t->FieldByName("database")->SetAsString(QStringLiteral("standin:restore"));
        t->FieldByName("mode")->SetAsString(QStringLiteral("as Normal"));
        t->FieldByName("ConnType")->SetAsInteger(0);
        t->Post();
        FrmConnections->SaveMT();
        return t->FieldByName("ID")->AsInteger();
    }
    // A crash after a backup of two windows on that saved connection.
    void CrashWithWindows(int id)
    {
        UFrmRestoreWindows::CheckRestoreWindows();
        FrmConnections->CurrentDBConnectionID = id;
        Sql(QStringLiteral("select * from emp"));
        Sql(QStringLiteral("select * from dept"));
        Backup();
        Crash();
    }
    int Logons(const QString& outcome = QStringLiteral("OK")) const
    {
        int n = 0;
        for (const auto& e : server->Log()) n += e.Kind == QStringLiteral("logon") && e.Outcome.startsWith(outcome);
        return n;
    }
    std::shared_ptr<TStandinServer> server;
};

TEST_F(RestoreWithConnection, SavedPasswordLogsOnAndTheWindowsComeBack)
{
    testsupport::TScriptedUI ui;
    const int id = SaveRow(UFunc::CodePassw(QStringLiteral("tiger")));
    CrashWithWindows(id);
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Restore Last Session"));
        auto* box = d->findChild<QCheckBox*>(QStringLiteral("CBRestoreConnection"));
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(box->text(), QStringLiteral("Restore connection SCOTT@standin:restore"));
        EXPECT_FALSE(d->findChild<QLabel*>(QStringLiteral("LabelDateAndTimeRecoveryFail"))->text().isEmpty());
        EXPECT_EQ(ListCaptions(d).size(), 2);
        Click(d, "btnRestore");
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_GE(Logons(), 1);
    EXPECT_EQ(Logons(QStringLiteral("ORA-")), 0);
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(Texts(), QStringList({"select * from emp", "select * from dept"}));
}

TEST_F(RestoreWithConnection, WithoutSavedPasswordThePromptAsks)
{
    testsupport::TScriptedUI ui;
    // Cipher text that fails its checks counts as no saved password.
    QString damaged = UFunc::CodePassw(QStringLiteral("tiger"));
    damaged[8] = damaged[8] == u'A' ? u'B' : u'A';
    QString check;
    ASSERT_FALSE(UFunc::TryDecodePassw(damaged, check));
    for (const QString& stored : {QString(), damaged}) {
        const int id = SaveRow(stored);
        CrashWithWindows(id);
        ui.OnDialog([&ui](QDialog* d) {
            ui.OnDialog([](QDialog* prompt) {
                prompt->findChild<QLineEdit*>(QStringLiteral("EPassword"))->setText(QStringLiteral("tiger"));
                prompt->done(vcl::mrOk);
            });
            Click(d, "btnRestore");
        });
        UFrmRestoreWindows::CheckRestoreWindows();
        EXPECT_TRUE(DM->OraSessionMain->Connected()) << stored.toStdString();
        EXPECT_EQ(SqlWindows().size(), 2);
        Free();
        // The restored session's own backup is not this round's.
        UFrmRestoreWindows::WaitForBackups();
        QFile::remove(UFrmRestoreWindows::GetRestoreFileName());
        Start();
    }
    EXPECT_EQ(Logons(QStringLiteral("ORA-")), 0);
    EXPECT_EQ(ui.PendingAnswers(), 0);
}

TEST_F(RestoreWithConnection, FailedLogonKeepsTheDialogAndCloseAsks)
{
    testsupport::TScriptedUI ui;
    const int id = SaveRow(QStringLiteral("wrong"));
    CrashWithWindows(id);
    ui.OnDialog([&ui](QDialog* d) {
        Click(d, "btnRestore");
        EXPECT_TRUE(d->isVisible());
        // No keeps it open; Yes closes without restoring.
        ui.Answer(vcl::mrNo);
        Click(d, "btnClose");
        EXPECT_TRUE(d->isVisible());
        ui.Answer(vcl::mrYes);
        Click(d, "btnClose");
        EXPECT_FALSE(d->isVisible());
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Logons(), 0);
    EXPECT_EQ(Logons(QStringLiteral("ORA-01017")), 1);
    EXPECT_TRUE(SqlWindows().isEmpty());
    EXPECT_TRUE(RestoreFileExists());
    EXPECT_EQ(ui.Texts(QStringLiteral("question")), QStringList({"Close Restore window?", "Close Restore window?"}));
}

TEST_F(RestoreWithConnection, UnknownConnectionHidesTheCheckBox)
{
    testsupport::TScriptedUI ui;
    WriteFile({TElement()}, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("987"));
    ui.OnDialog([](QDialog* d) {
        EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("CBRestoreConnection"))->isHidden());
        Click(d, "btnRestore");
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), QStringList({"select 1 from dual"}));
    EXPECT_EQ(Logons(), 0);
}

TEST_F(RestoreWithConnection, SessionKeptOnExitComesBackWithoutAQuestion)
{
    testsupport::TScriptedUI ui;
    const int id = SaveRow(UFunc::CodePassw(QStringLiteral("tiger")));
    UFrmRestoreWindows::CheckRestoreWindows();
    FrmConnections->CurrentDBConnectionID = id;
    Sql(QStringLiteral("select 'kept' from dual"));
    Prefs().Set(Pref::RBSaveSessionWithoutSaveDialog, true);
    FrmMain->close();
    ASSERT_TRUE(RestoreFileExists());
    EXPECT_EQ(ReadFile()->Root()->NodeByName(QStringLiteral("saved_session"))->Value, QStringLiteral("-1"));
    Free();
    Start();
    FrmConnections->CurrentDBConnectionID = 0;
    UFrmRestoreWindows::CheckRestoreWindows();   // no dialog
    EXPECT_EQ(Texts(), QStringList({"select 'kept' from dual"}));
    // The connection is offered to the logon that follows, not made here.
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, id);
    EXPECT_EQ(Logons(), 0);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Texts().join('|').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Regressions and bad input

TEST_F(TRestoreFixture, BackupDueDuringTheOfferWaitsForItsEnd)
{
    testsupport::TScriptedUI ui;
    WriteFile({TElement()});
    ui.OnDialog([](QDialog* d) {
        // The timer fires while the offer is open and finds no window worth saving.
        UFrmRestoreWindows::SaveBackupWindowsForRestore(false);
        UFrmRestoreWindows::WaitForBackups();
        EXPECT_TRUE(RestoreFileExists());
        Click(d, "btnRestore");
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), QStringList({"select 1 from dual"}));
    // The backup due meanwhile followed once the check had ended.
    UFrmRestoreWindows::WaitForBackups();
    ASSERT_TRUE(RestoreFileExists());
    EXPECT_EQ(Values(*ReadFile(), "script1"), QStringList({"select 1 from dual"}));
}

TEST_F(TRestoreFixture, EventLoopTurnsWhileTheFileIsRead)
{
    // A file of many megabytes is read aside: what was due meanwhile runs before the first
    // window comes back, not only once it is back.
    testsupport::TScriptedUI ui;
    WriteFile({TElement(), TElement()}, QStringLiteral("1"), QStringLiteral("-1"));
    qsizetype windowsAtTurn = -1;
    QTimer::singleShot(0, [&] { windowsAtTurn = SqlWindows().size(); });
    UFrmRestoreWindows::CheckRestoreWindows();   // kept on exit: no dialog
    EXPECT_EQ(windowsAtTurn, 0);
    EXPECT_EQ(Texts(), QStringList({"select 1 from dual", "select 1 from dual"}));
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Texts().join('|').toStdString();
}

TEST_F(TRestoreFixture, BadPanelColourTakesTheDefaultAmongFiveWindows)
{
    testsupport::TScriptedUI ui;
    QList<TElement> elements;
    const QStringList colours = {"10", "20", "abc", "40", "50"};
    for (int i = 0; i < 5; ++i) {
        TElement e;
        e.PanelColor = colours.at(i);
        e.Script1 = QStringLiteral("text %1").arg(i);
        elements << e;
    }
    WriteFile(elements);
    ui.OnDialog([](QDialog* d) { Click(d, "btnRestore"); });
    UFrmRestoreWindows::CheckRestoreWindows();
    QList<int> restored;
    for (TFrmSQLWindow* w : SqlWindows()) restored << w->FPanelColor;
    EXPECT_EQ(restored, QList<int>({10, 20, -1, 40, 50}));
    EXPECT_EQ(Texts().size(), 5);
    EXPECT_EQ(ui.Messages.size(), 1);   // the offer
}

TEST_F(TRestoreFixture, TextsComeBackAsTheyWere)
{
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::CheckRestoreWindows();
    const QStringList texts = {QStringLiteral("select '</kestrin_script1><kestrin_window>' from dual"),
                               QStringLiteral("select 'Привет, 世界 😀' from dual"),
                               QStringLiteral("select '&amp; <b>' from dual")};
    for (const QString& t : texts) Sql(t);
    // An editor holding bytes that are no UTF-8 keeps the text it shows.
    const QByteArray stray = "select '\xe9t\xc3' from dual";
    Sql(QStringLiteral("x"))->SMSQLWin->SetTextUtf8(stray);
    Backup();
    // The backup, written a piece at a time, holds the bytes the tree writes of what it read.
    const QString copy = UFrmRestoreWindows::GetRestoreFileName() + QStringLiteral(".tree");
    ReadFile()->SaveToFile(copy);
    EXPECT_EQ(rtl::LoadFileBytes(copy), rtl::LoadFileBytes(UFrmRestoreWindows::GetRestoreFileName()));
    QFile::remove(copy);
    Crash();
    ui.OnDialog([](QDialog* d) { Click(d, "btnRestore"); });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), texts + QStringList{QString::fromUtf8(stray)});
}

TEST_F(TRestoreFixture, LargeTextsWaitForTheWritersBlocksAndComeBackInOrder)
{
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::CheckRestoreWindows();
    // More texts than the writer's blocks hold at once, one a block, and one larger than a
    // block; among them a lone line feed and markup, at the end of a large text.
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << QStringLiteral("select %1, 'Gr\u00fc\u00dfe' from dual;\r\n").arg(i).repeated(90000);
    texts[2] += QStringLiteral("\n</kestrin_script1>");
    texts << QStringLiteral("x\r\n").repeated(2000000);
    for (const QString& t : texts) Sql(t);
    UFrmRestoreWindows::SaveBackupWindowsForRestore(false);
    // Taken a turn at a time as blocks come back: the event loop turns meanwhile.
    QDeadlineTimer limit(60000);
    while (!RestoreFileExists() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(RestoreFileExists());
    UFrmRestoreWindows::WaitForBackups();
    const QString copy = UFrmRestoreWindows::GetRestoreFileName() + QStringLiteral(".tree");
    ReadFile()->SaveToFile(copy);
    EXPECT_TRUE(rtl::LoadFileBytes(copy) == rtl::LoadFileBytes(UFrmRestoreWindows::GetRestoreFileName()));
    QFile::remove(copy);
    Crash();
    ui.OnDialog([](QDialog* d) { Click(d, "btnRestore"); });
    UFrmRestoreWindows::CheckRestoreWindows();
    texts[2].replace(QStringLiteral("\n</kestrin"), QStringLiteral("\r\n</kestrin"));   // a lone line feed is kept as CR LF
    EXPECT_TRUE(Texts() == texts);
}

TEST_F(TRestoreFixture, HandEditedFileRestoresWhatItCanAndNamesTheRest)
{
    testsupport::TScriptedUI ui;
    TElement noClass;
    noClass.Class = QString();
    noClass.Script1 = QStringLiteral("no class");
    TElement noCaption;
    noCaption.Caption = QString();
    noCaption.Script1 = QStringLiteral("no caption");
    TElement noScript;
    noScript.Caption = QStringLiteral("SQL Window - lost");
    noScript.Script1 = QString();
    // A kind this program does not know (a later version's): its texts go to a SQL window.
    TElement program;
    program.Class = QStringLiteral("Report Window");
    program.Caption = QStringLiteral("PROCEDURE - SCOTT.P");
    program.Script1 = QStringLiteral("create procedure p");
    program.Script2 = QStringLiteral("begin null; end;");
    WriteFile({noClass, noCaption, noScript, program}, QStringLiteral("not a number"), QStringLiteral("maybe"),
              QStringLiteral("x"), QString());
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("LabelDateAndTimeRecoveryFail"))->text(), QStringLiteral("unknown"));
        EXPECT_EQ(ListCaptions(d), QStringList({"SQL Window - New", "New", "SQL Window - lost", "PROCEDURE - SCOTT.P"}));
        Click(d, "btnRestore");
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), QStringList({"no class", "no caption", "create procedure p\r\n/\r\nbegin null; end;"}));
    EXPECT_EQ(SqlWindows().at(2)->windowTitle(), QStringLiteral("SQL Window - SCOTT.P"));
    ASSERT_EQ(ui.Messages.size(), 2) << ui.Texts().join('|').toStdString();
    EXPECT_EQ(ui.Messages.at(1).Text, QStringLiteral("These windows of the last session could not be restored:\r\n"
                                                     "- window 3 \"SQL Window - lost\": it holds no text"));
    // The file that served is replaced by a backup of the restored windows.
    UFrmRestoreWindows::WaitForBackups();
    EXPECT_EQ(Values(*ReadFile(), "script1"), Texts());
}

TEST_F(TRestoreFixture, DamagedFileIsKeptAsideAndStartUpGoesOn)
{
    testsupport::TScriptedUI ui;
    rtl::TakeDamagedFiles();
    WriteFile({TElement()});
    const QString name = UFrmRestoreWindows::GetRestoreFileName();
    QByteArray bytes = rtl::LoadFileBytes(name);
    bytes.chop(bytes.size() / 3);
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_TRUE(SqlWindows().isEmpty());
    EXPECT_FALSE(QFile::exists(name));
    const QList<rtl::TDamagedFile> damaged = rtl::TakeDamagedFiles();
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged.at(0).FileName, name);
    EXPECT_EQ(rtl::LoadFileBytes(damaged.at(0).KeptAs), bytes);
    QFile::remove(damaged.at(0).KeptAs);
    // Backups go on afterwards.
    Sql(QStringLiteral("select 3 from dual"));
    Backup();
    EXPECT_TRUE(RestoreFileExists());
}

// ---------------------------------------------------------------------------------------------
// Two running copies on one settings folder

TEST_F(TRestoreFixture, SessionAnotherRunKeptIsNeitherOverwrittenNorDeleted)
{
    // Copy A exited keeping its session while this copy runs; what this copy does never
    // touches A's file, and the next start brings back both sessions.
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::CheckRestoreWindows();
    TElement fromA;
    fromA.Script1 = QStringLiteral("select 'a' from dual");
    WriteFile({fromA}, QStringLiteral("4242"), QStringLiteral("-1"));
    const QString plain = UFrmRestoreWindows::GetRestoreFileName();
    const QByteArray before = rtl::LoadFileBytes(plain);
    const struct {
        const char* Name;
        std::function<void()> Act;
    } steps[] = {
        {"backup with a window", [&] { Sql(QStringLiteral("select 'b' from dual")); Backup(); }},
        {"backup without a window", [&] { CloseAll(); Backup(); }},
        {"exit without keeping", [&] { UFrmRestoreWindows::DeleteRestoreFile(); }},
        {"exit keeping", [&] {
             Sql(QStringLiteral("select 'b' from dual"));
             Prefs().Set(Pref::RBSaveSessionWithoutSaveDialog, true);
             FrmMain->close();
         }},
    };
    for (const auto& step : steps) {
        step.Act();
        EXPECT_EQ(rtl::LoadFileBytes(plain), before) << step.Name;
    }
    EXPECT_NE(UFrmRestoreWindows::OwnRestoreFileName(), plain);
    EXPECT_EQ(UFrmRestoreWindows::RestoreFileNames().size(), 2);
    Free();
    Start();
    UFrmRestoreWindows::CheckRestoreWindows();   // both kept: no dialog
    QStringList texts = Texts();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"select 'a' from dual", "select 'b' from dual"}));
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Texts().join('|').toStdString();
}

TEST_F(TRestoreFixture, EverySessionLeftIsOfferedWithItsTimeAndWindows)
{
    testsupport::TScriptedUI ui;
    TElement a;
    a.Script1 = QStringLiteral("text a");
    a.Caption = QStringLiteral("SQL Window - a.sql");
    TElement b;
    b.Script1 = QStringLiteral("text b");
    b.Caption = QStringLiteral("SQL Window - b.sql");
    const QString other = UFrmRestoreWindows::GetRestoreFileName().chopped(4) + QStringLiteral("-77.xml");
    WriteFile({a}, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("01.02.2026 10:11:12"));
    WriteFile({b}, QStringLiteral("77"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("03.02.2026 08:00:00"), other);
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("LabelDateAndTimeRecoveryFail"))->text(),
                  QStringLiteral("01.02.2026 10:11:12, 03.02.2026 08:00:00"));
        EXPECT_EQ(ListCaptions(d), QStringList({"Session of 01.02.2026 10:11:12:", "    SQL Window - a.sql",
                                                "Session of 03.02.2026 08:00:00:", "    SQL Window - b.sql"}));
        Click(d, "btnRestore");
    });
    UFrmRestoreWindows::CheckRestoreWindows();
    EXPECT_EQ(Texts(), QStringList({"text a", "text b"}));
    // Both served; the restored windows are this run's backup.
    UFrmRestoreWindows::WaitForBackups();
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(Values(*ReadFile(), "script1"), Texts());
}

// Two program processes: this test binary runs twice as the copies.
namespace {

const char* const kCopyDir = "KESTRIN_TEST_RESTORE_COPY_DIR";
const char* const kCopyName = "KESTRIN_TEST_RESTORE_COPY_NAME";

QString Signal(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name + QStringLiteral(".signal"));
}

// A signal with the copy's process id, whole when it appears.
void Raise(const QString& file)
{
    testsupport::WriteBytes(file + QStringLiteral(".tmp"), QByteArray::number(qint64(::getpid())));
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".tmp"), file));
}

void WaitFor(const QString& file)
{
    for (int waited = 0; !QFile::exists(file); waited += 10) {
        ASSERT_LT(waited, 60000) << file.toStdString();
        QThread::msleep(10);
    }
}

class RestoreCopies : public TRestoreFixture {
protected:
    void SetUp() override {}
    void TearDown() override
    {
        Free();
        UFrmRestoreWindows::WaitForBackups();
        UFunc::SetProgramDir(QString());
        UFrmRestoreWindows::WriterRunning = [](qint64) { return false; };
    }
};

} // namespace

// One copy: run only by RestoreCopies.EachCopysSessionAndRecentFileReachTheNextStart.
TEST_F(RestoreCopies, DISABLED_OneCopy)
{
    const QString dir = qEnvironmentVariable(kCopyDir);
    const QString name = qEnvironmentVariable(kCopyName);
    ASSERT_FALSE(dir.isEmpty() || name.isEmpty());
    UFunc::SetProgramDir(dir);   // portable: the settings folder is dir
    testsupport::TScriptedUI ui;
    Start();
    UFrmRestoreWindows::CheckRestoreWindows();
    Sql(QStringLiteral("select 'from %1' from dual").arg(name));
    Backup();
    Raise(Signal(dir, name + QStringLiteral(".ready")));
    if (name == QLatin1String("A")) {
        // B's Reopen list was read at its start, before A adds a file.
        WaitFor(Signal(dir, QStringLiteral("B.ready")));
        FrmMain->AddReOpenFile(QDir(dir).filePath(QStringLiteral("a.sql")));
        Prefs().Set(Pref::RBSaveSessionWithoutSaveDialog, true);
        FrmMain->close();
        Raise(Signal(dir, QStringLiteral("A.done")));
        return;
    }
    // B works on once A has ended: a backup with its window, one without, then it keeps its own.
    WaitFor(Signal(dir, QStringLiteral("A.done")));
    const qint64 a = testsupport::ReadBytes(Signal(dir, QStringLiteral("A.done"))).toLongLong();
    for (int waited = 0; UFrmRestoreWindows::WriterRunning(a); waited += 10) {
        ASSERT_LT(waited, 60000);
        QThread::msleep(10);
    }
    Backup();
    CloseAll();
    Backup();
    Sql(QStringLiteral("select 'from B' from dual"));
    FrmMain->AddReOpenFile(QDir(dir).filePath(QStringLiteral("b.sql")));
    Prefs().Set(Pref::RBSaveSessionWithoutSaveDialog, true);
    FrmMain->close();
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Texts().join('|').toStdString();
}

TEST_F(RestoreCopies, EachCopysSessionAndRecentFileReachTheNextStart)
{
    QTemporaryDir dir;
    for (const char* file : {"portable.ini", "a.sql", "b.sql", "old.sql"})
        testsupport::WriteBytes(QDir(dir.path()).filePath(QString::fromLatin1(file)), QByteArray());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    testsupport::WriteBytes(QDir(dir.path()).filePath(QStringLiteral("ReOpenFiles.dat")),
                            (QDir(folder).filePath(QStringLiteral("old.sql")) + QStringLiteral("\r\n")).toUtf8());
    testsupport::RunTwoCopies(dir.path(), kCopyDir, kCopyName, QStringLiteral("RestoreCopies.DISABLED_OneCopy"), 180000);
    // The next start brings back both kept sessions without a question.
    UFunc::SetProgramDir(dir.path());
    testsupport::TScriptedUI ui;
    UFrmRestoreWindows::WriterRunning = [](qint64) { return false; };
    Start();
    UFrmRestoreWindows::CheckRestoreWindows();
    QStringList texts = Texts();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"select 'from A' from dual", "select 'from B' from dual"}));
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Texts().join('|').toStdString();
    QStringList reopen;
    for (QAction* a : FrmMain->Reopen1->actions()) reopen << QFileInfo(a->text()).fileName();
    EXPECT_EQ(reopen, QStringList({"b.sql", "a.sql", "old.sql"}));
    // Done with the folder before it goes: the restored windows' backup is written into it.
    Free();
    UFrmRestoreWindows::WaitForBackups();
}
