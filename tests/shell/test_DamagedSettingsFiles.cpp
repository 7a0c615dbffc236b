// Every file of the settings folder read at start-up, damaged: the program
// starts, one message after the main window names the file and its kept copy,
// and nothing that was valid is written over.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

#include "core/UDM_Pref.h"
#include "core/UFrmConnections.h"
#include "core/UFunc_Files.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextEncoding.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"
#include "support/ScriptedUI.h"

#include "ShellFixture.h"

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up in the tests as a failed
// comparison and not as an error of its own.
QByteArray ReadBytes(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT ends this helper alone; the calling test is marked as failed but runs on. It also
// requires the function to return void.
void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Finds the copies by the name the program gives them, the full file name followed by .damaged-
// and some ending, and returns them with their path.
QStringList Copies(const QString& fileName)
{
    const QFileInfo fi(fileName);
    QStringList copies;
    for (const QString& n : fi.dir().entryList({fi.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        copies << fi.dir().filePath(n);
    return copies;
}

enum class TDamage { Cut, RandomBytes, WrongEncoding };

// Makes the three kinds of damage from a valid file. The random bytes are seeded from the file
// name, so files with different names get different junk.
QByteArray Damaged(const QString& name, const QByteArray& valid, TDamage damage)
{
    switch (damage) {
    // For an ini file the search starts before the final line break and finds the one ahead of the
    // last line. Four bytes from there are kept, the break and three characters:
    // "[a]\nkey=1\nname=2\n" ends in "nam". Other files lose their last 30 bytes and with them the
    // end of the markup.
    case TDamage::Cut:
        // An ini file cut between two lines is a shorter valid file: cut inside a key.
        if (name.endsWith(QStringLiteral(".ini"))) return valid.left(valid.lastIndexOf('\n', valid.size() - 2) + 4);
        return valid.chopped(30);
    case TDamage::RandomBytes: {
        QByteArray bytes(4096, Qt::Uninitialized);
        QRandomGenerator random(quint32(qHash(name)));
        for (char& c : bytes) c = char(random.bounded(256));
        return bytes;
    }
    case TDamage::WrongEncoding:   // UTF-16 without byte-order mark
        // Plain letters become two bytes, one of them zero, so the text is intact but cannot be
        // read as the encoding it had before.
        return QStringEncoder(QStringEncoder::Utf16LE).encode(rtl::DecodeText(valid));
    }
    return {};
}

// SetUp does not start the program, because the damaged files have to be in the folder before the
// start reads them. Each test starts it itself, some of them several times.
class TDamagedSettingsFiles : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        Settings = UFunc::GetProgramSettingsDir();
        QDir(Settings).removeRecursively();
        QDir().mkpath(Settings);
        // Called for its effect: it takes away reports left by earlier tests, which would
        // otherwise turn up in this test's message.
        rtl::TakeDamagedFiles();
    }
    void TearDown() override
    {
        // The program's forms go first, so that whatever they still write is removed with the
        // folder.
        shelltest::TShellFixture::TearDown();
        QDir(Settings).removeRecursively();
        QDir().mkpath(Settings);
    }

    // Starts without logon and waits for the start-up continuation.
    bool StartAndContinue()
    {
        UProgram::CreateSharedForms({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        // The spy needs the timer of the main window and must be listening before the window is
        // shown. If the timer has fired during show already, waiting for another signal would run
        // into the five seconds, hence the check for an empty spy first.
        QSignalSpy spy(FrmMain->TimerStartUp, &QTimer::timeout);
        FrmMain->show();
        return !spy.isEmpty() || spy.wait(5000);
    }

    void AddConnection(const QString& user)
    {
        db::TMemTableEh* t = FrmConnections->MT_Connections;
        t->Append();
        t->FieldByName("username")->SetAsString(user);
        t->FieldByName("database")->SetAsString(QStringLiteral("db1"));
        t->FieldByName("mode")->SetAsString(QStringLiteral("as Normal"));
        t->Post();
        FrmConnections->SaveMT();
    }

    // The files one run of the program writes: preferences, side files, three saved logons.
    std::map<QString, QByteArray> MakeValidFiles()
    {
        testsupport::TScriptedUI ui;
        EXPECT_TRUE(StartAndContinue());
        // Nothing was edited in this run, so the change is marked by hand before saving; the first
        // test insists on finding MT_Objects.xml.
        DM_Pref->mt_objects_changes = true;
        UFrmPreferences::SavePreferences(UFrmPreferences::GetPreferencesFileName());
        for (const char* user : {"scott", "hr", "sys"}) AddConnection(QString::fromLatin1(user));
        // The forms are freed before the files are read, so that anything written at the end of
        // the program is included.
        UProgram::FreeSharedForms();
        std::map<QString, QByteArray> files;
        for (const QString& n : QDir(Settings).entryList(QDir::Files)) files[n] = ReadBytes(Settings + n);
        return files;
    }

    // File names are appended directly, so this path has to end with a separator.
    QString Settings;
};

} // namespace

// Five files times three kinds of damage make 15 starts, each from a freshly written folder, so
// that exactly one copy and one message can be expected.
TEST_F(TDamagedSettingsFiles, EachFileDamagedThreeWaysIsKeptAsideAndToldAfterTheWindowShows)
{
    const std::map<QString, QByteArray> valid = MakeValidFiles();
    const char* names[] = {"default.ini", "MT_HotKeys.xml", "MT_Objects.xml", "MT_FilesExtAndPaths.xml", "connections.xml"};
    for (const char* n : names) ASSERT_TRUE(valid.count(QString::fromLatin1(n))) << n;
    const struct {
        const char* Name;
        TDamage Damage;
    } damages[] = {{"cut", TDamage::Cut}, {"random bytes", TDamage::RandomBytes}, {"wrong encoding", TDamage::WrongEncoding}};

    for (const char* n : names) {
        for (const auto& d : damages) {
            const QString name = QString::fromLatin1(n);
            SCOPED_TRACE(name.toStdString() + ", " + d.Name);
            QDir(Settings).removeRecursively();
            QDir().mkpath(Settings);
            for (const auto& [file, bytes] : valid) WriteBytes(Settings + file, bytes);
            const QString file = Settings + name;
            const QByteArray damaged = Damaged(name, valid.at(name), d.Damage);
            WriteBytes(file, damaged);

            testsupport::TScriptedUI ui;
            // StartAndContinue is not used here because the test has to look at the messages
            // between creating the forms and showing the window.
            UProgram::CreateSharedForms({QStringLiteral("nosplash"), QStringLiteral("nologon")});
            EXPECT_TRUE(ui.Messages.isEmpty()) << "told before the main window: " << ui.Texts().join('|').toStdString();
            QSignalSpy spy(FrmMain->TimerStartUp, &QTimer::timeout);
            FrmMain->show();
            ASSERT_TRUE(!spy.isEmpty() || spy.wait(5000));
            EXPECT_TRUE(FrmMain->isVisible());

            const QStringList copies = Copies(file);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(ReadBytes(copies[0]), damaged);
            // The copy holds what the original held, in the case of connections.xml the saved
            // logons, so neither the group nor others may read it.
            EXPECT_EQ(QFile::permissions(copies[0]) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
            ASSERT_EQ(ui.Messages.size(), 1) << ui.Texts().join('|').toStdString();
            EXPECT_EQ(ui.Last().Kind, QStringLiteral("warning"));
            EXPECT_TRUE(ui.Last().Text.contains(file) && ui.Last().Text.contains(copies[0])) << ui.Last().Text.toStdString();
            for (const auto& [other, bytes] : valid)
                if (other != name) { EXPECT_EQ(ReadBytes(Settings + other), bytes) << other.toStdString() << " was written over"; }
            if (name == QStringLiteral("default.ini")) {
                // Its readable lines stay, the junk is gone and is not kept aside again.
                EXPECT_EQ(rtl::TIniFile(file).JunkLines(), 0);
                EXPECT_TRUE(rtl::TakeDamagedFiles().isEmpty());
            }
            UProgram::FreeSharedForms();
        }
    }
}

// Follows one file through a start, a save and a later reading. Three whole rows are lost to the
// program when the closing tag is missing, so the kept copy is the one place that still has them.
TEST_F(TDamagedSettingsFiles, ADamagedConnectionsFileIsNeverSavedOverWithoutItsCopy)
{
    QByteArray cut;
    {
        testsupport::TScriptedUI ui;
        ASSERT_TRUE(StartAndContinue());
        for (const char* user : {"scott", "hr", "sys"}) AddConnection(QString::fromLatin1(user));
        UProgram::FreeSharedForms();
        const QByteArray whole = ReadBytes(Settings + QStringLiteral("connections.xml"));
        cut = whole.left(whole.lastIndexOf("</memtableeh>"));   // the closing tag cut, 3 rows inside
    }
    const QString file = Settings + QStringLiteral("connections.xml");
    WriteBytes(file, cut);

    testsupport::TScriptedUI ui;
    ASSERT_TRUE(StartAndContinue());
    ASSERT_EQ(ui.Messages.size(), 1);
    QStringList copies = Copies(file);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadBytes(copies[0]), cut);
    // The table starts empty: the rows before the cut are not taken over, although they are
    // complete.
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 0);
    // The first saved logon writes its own row beside the kept copy.
    AddConnection(QStringLiteral("new"));
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 1);
    EXPECT_EQ(ReadBytes(copies[0]), cut);
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // Damaged while the program runs: the dialog's next reading keeps it aside
    // too, says so once it has finished, and keeps the rows it had.
    WriteBytes(file, cut);
    FrmConnections->LoadMT();
    // Still 1 right after the reading, because the message is put off until the event loop runs.
    // processEvents then lets it appear.
    EXPECT_EQ(ui.Messages.size(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.Messages.size(), 2);
    copies = Copies(file);
    // The second copy needs a name of its own; reusing the first one's would overwrite it.
    ASSERT_EQ(copies.size(), 2);
    for (const QString& c : copies) EXPECT_EQ(ReadBytes(c), cut);
    EXPECT_TRUE(ui.Last().Text.contains(file)) << ui.Last().Text.toStdString();
    // The 1 row is the one added above. A failed reading at run time must not empty the table,
    // since the next save would write that loss to the file.
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 1);
}

TEST_F(TDamagedSettingsFiles, SeveralDamagedFilesAreToldInOneMessage)
{
    const std::map<QString, QByteArray> valid = MakeValidFiles();
    for (const auto& [file, bytes] : valid) WriteBytes(Settings + file, bytes);
    for (const char* n : {"MT_HotKeys.xml", "MT_FilesExtAndPaths.xml"})
        WriteBytes(Settings + QString::fromLatin1(n), valid.at(QString::fromLatin1(n)).chopped(30));
    testsupport::TScriptedUI ui;
    ASSERT_TRUE(StartAndContinue());
    ASSERT_EQ(ui.Messages.size(), 1);
    for (const char* n : {"MT_HotKeys.xml", "MT_FilesExtAndPaths.xml"})
        EXPECT_TRUE(ui.Last().Text.contains(Settings + QString::fromLatin1(n))) << n;
    // The hot keys went on with their defaults.
    EXPECT_GT(DM_Pref->MT_HotKeys->RecordCount(), 0);
}

// This file is a plain list of names, so damage shows in characters that do not belong in a name.
// One bad line is enough for the whole file to be put aside.
TEST_F(TDamagedSettingsFiles, ADamagedToolbarFileIsKeptAsideNamedAndTheDefaultToolbarShows)
{
    QByteArray random(2048, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : random) c = char(generator.bounded(256));
    // The length 29 is given because the text has a NUL in it and would otherwise end there: 12
    // bytes for the first line, then 7, the NUL, 7 and the line break.
    const struct {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"random bytes", random},
        {"a NUL inside a name", QByteArray("ToolBarNew\r\nToolBar\0Execute\r\n", 29)},
        {"a line of markup among names", "ToolBarNew\r\n<ToolBarExecute>\r\nToolBarCommit\r\n"},
    };
    const QString file = Settings + QStringLiteral("ToolbarButtons.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(file, c.Bytes);
        testsupport::TScriptedUI ui;
        ASSERT_TRUE(StartAndContinue());
        const QStringList copies = Copies(file);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(ReadBytes(copies[0]), c.Bytes);
        // The damaged file is moved away and not written anew, unlike default.ini, whose readable
        // lines are kept.
        EXPECT_FALSE(QFile::exists(file));
        ASSERT_EQ(ui.Messages.size(), 1) << ui.Texts().join('|').toStdString();
        EXPECT_TRUE(ui.Last().Text.contains(file) && ui.Last().Text.contains(copies[0])) << ui.Last().Text.toStdString();
        // The toolbar of a first start.
        QWidget* panel = FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu"));
        // Visibility is asked relative to the panel, so the result does not depend on whether the
        // window itself is on screen. Separators are left out, as they are not toolbars with a
        // name of their own.
        for (const QString& name : UMainToolbar::DefListToolbar()) {
            if (name != UMainToolbar::kSeparatorName) {
                EXPECT_TRUE(UMainToolbar::GetToolBarByName(name)->isVisibleTo(panel)) << name.toStdString();
            }
        }
        EXPECT_EQ(panel->findChildren<QWidget*>(UMainToolbar::kSeparatorLineName).size(), 5);
        UProgram::FreeSharedForms();
        // Removed so that the next round again finds exactly one copy.
        QFile::remove(copies[0]);
    }
}
