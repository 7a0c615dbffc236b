// The file watcher of a script window and the logon dialog: snapshots, what another
// program's change makes the watcher do, the change dialog, and the file compare
// program its Differences button starts.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/UDM_Dlg.h"
#include "core/UFileNotificationSimple.h"
#include "core/UFrmFileChanged.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "support/FileBytes.h"
#include "support/ScriptedUI.h"
#include "support/Waiting.h"

using testsupport::ReadBytes;
using testsupport::TScriptedUI;
using testsupport::WriteBytes;

namespace {

// Plays the window that owns the watched files. Tests set the two flags to choose its answers and
// read Reloads to see what the watcher asked for.
struct TFakeOwner : TFileInfoOwner {
    QStringList Reloads;
    bool Unsaved = false;
    bool Body = false;
    void ReloadWatchedFile(int index, const QString& file) override
    {
        // Index 0 is the main file and 1 the body file. Only the file name is kept, because the
        // folder is a temporary one with a different path in each run.
        Reloads << QString::number(index) + QLatin1Char(':') + QFileInfo(file).fileName();
    }
    bool HasWatchedFile2() const override { return Body; }
    bool HasUnsavedText() const override { return Unsaved; }
    // The index is part of the text, so a test can see which editor was asked for its contents.
    QString WatchedEditorText(int index) const override { return QStringLiteral("text of editor %1").arg(index); }
};

// Another program touches the file: the same bytes, the time one nanosecond later.
void Touch(const QString& file)
{
    struct stat st {};
    // An ASSERT in a helper ends only the helper; the calling test records the failure and goes
    // on.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    // The nanoseconds must stay below 1000000000, so 999999999 plus one becomes 0 and carries into
    // the seconds. A step this small is noticed only if the watcher compares the full time and not
    // whole seconds.
    if (++times[1].tv_nsec == 1000000000) times[1].tv_nsec = 0, ++times[1].tv_sec;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

// Answers the change dialog with a button; records the message it showed.
void AnswerChangeDialog(TScriptedUI& ui, const char* button, QStringList* shown = nullptr)
{
    // The answer has to be set up before the check that opens the dialog, and each call serves one
    // dialog. The lambda keeps the two pointers, so the button name and the list must still exist
    // when the dialog appears; callers pass literals and locals of the test.
    ui.OnDialog([button, shown](QDialog* d) {
        auto* dialog = qobject_cast<TFrmFileChanged*>(d);
        ASSERT_TRUE(dialog);
        if (shown) *shown << dialog->LabelMsg->text();
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    });
}

class FileWatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        File = Dir.filePath(QStringLiteral("report.sql"));
        // Written before SetFileName, so that the first snapshot is of an existing file.
        WriteBytes(File, "select 1 from dual;\n");
        Info.SetFileName(File);
    }
    int Dialogs() const { return int(Ui.Texts(QStringLiteral("dialog")).size()); }

    TScriptedUI Ui;
    QTemporaryDir Dir;
    QString File;
    TFakeOwner Owner;
    // Holds a pointer to Owner, so it has to be declared after it.
    TFileInfo Info{&Owner};
};

} // namespace

TEST_F(FileWatcher, TheProgramsOwnWritesAreNeverReported)
{
    Info.CheckForChange();
    WriteBytes(File, "select 2 from dual;\n");
    // Takes a new snapshot after the program's own write. Without this call the next check would
    // find the file changed and open the dialog.
    Info.FalseChanged();
    Info.CheckForChange();
    // Binding to another name takes its snapshot too.
    const QString other = Dir.filePath(QStringLiteral("other.sql"));
    // The file is there before the name is bound, so the snapshot covers these bytes.
    WriteBytes(other, "x");
    Info.SetFileName(other);
    Info.CheckForChange();
    EXPECT_EQ(Dialogs(), 0);
    EXPECT_TRUE(Owner.Reloads.isEmpty());
}

TEST_F(FileWatcher, ATouchAsksOnceAndYesReloads)
{
    Touch(File);
    QStringList shown;
    AnswerChangeDialog(Ui, "btnNo", &shown);
    Info.CheckForChange();
    EXPECT_EQ(shown, QStringList{QStringLiteral("report.sql timestamp has changed.")});
    // "No" reloads nothing, yet the new state counts as seen, which is why the next check stays
    // quiet.
    EXPECT_TRUE(Owner.Reloads.isEmpty());
    Info.CheckForChange();   // the same change is not reported again
    EXPECT_EQ(Dialogs(), 1);
    // Turning a reload down does not switch the watching off.
    EXPECT_TRUE(Info.FMonitoring);

    // A later change is a new one and asks again in spite of the earlier "No".
    WriteBytes(File, "select 3 from dual;\n");
    AnswerChangeDialog(Ui, "btnYes");
    Info.CheckForChange();
    EXPECT_EQ(Owner.Reloads, QStringList{QStringLiteral("0:report.sql")});
}

TEST_F(FileWatcher, AutoReloadOnlyWithoutUnsavedChanges)
{
    Prefs().Set(Pref::CBAutoReloadUpdatedFileWithoutDialog, true);
    Touch(File);
    Info.CheckForChange();
    EXPECT_EQ(Dialogs(), 0);
    EXPECT_EQ(Owner.Reloads, QStringList{QStringLiteral("0:report.sql")});

    // Unsaved text outweighs the preference: a silent reload would throw the user's edits away, so
    // the dialog comes back.
    Owner.Unsaved = true;
    Touch(File);
    AnswerChangeDialog(Ui, "btnNo");
    Info.CheckForChange();
    EXPECT_EQ(Dialogs(), 1);
    // Still the one reload from the first half, since this time the answer was "No".
    EXPECT_EQ(Owner.Reloads.size(), 1);
}

TEST_F(FileWatcher, ADeletionIsSaidOnceAndARecreationAsks)
{
    ASSERT_TRUE(QFile::remove(File));
    // Two checks, one message: the first one records that the file is missing, and the second sees
    // nothing new.
    Info.CheckForChange();
    Info.CheckForChange();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("File to watch doesn't exist")});
    // A folder in the file's place is no file either.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("report.sql")));
    // The folder has the watched name, but the state still counts as missing, so no second message
    // appears.
    Info.CheckForChange();
    // The folder must go before the file can be written under the same name.
    ASSERT_TRUE(QDir(Dir.path()).rmdir(QStringLiteral("report.sql")));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);

    // From missing to present is a change like any other: the dialog asks, and "Yes" reloads.
    WriteBytes(File, "again");
    AnswerChangeDialog(Ui, "btnYes");
    Info.CheckForChange();
    EXPECT_EQ(Owner.Reloads, QStringList{QStringLiteral("0:report.sql")});
}

TEST_F(FileWatcher, HeadIsAskedBeforeBody)
{
    Owner.Body = true;
    const QString body = Dir.filePath(QStringLiteral("report.bdy"));
    WriteBytes(body, "body");
    Info.SetFileName2(body);
    // The body is touched first on purpose. The head is still asked first, so the order comes from
    // the watcher and not from the times of the changes.
    Touch(body);
    Touch(File);
    QStringList shown;
    AnswerChangeDialog(Ui, "btnYes", &shown);
    AnswerChangeDialog(Ui, "btnYes", &shown);
    // A single check handles both files and opens one dialog after the other, using up the two
    // answers.
    Info.CheckForChange();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("report.sql timestamp has changed."),
                                  QStringLiteral("report.bdy timestamp has changed.")}));
    EXPECT_EQ(Owner.Reloads, (QStringList{QStringLiteral("0:report.sql"), QStringLiteral("1:report.bdy")}));
    // Only a window with a body file of its own reloads one.
    Owner.Body = false;
    // The body has changed again, but the owner now says it has none, so the count of reloads
    // stays at 2.
    Touch(body);
    Info.CheckForChange();
    EXPECT_EQ(Owner.Reloads.size(), 2);
}

TEST_F(FileWatcher, NoCheckWhileAFileDialogIsOpen)
{
    Touch(File);
    // A flag shared by the whole program. It is cleared before the first expectation, so a failure
    // there cannot leave it set for other tests.
    UDM_Dlg::vFilesDialogShowing = true;
    Info.CheckForChange();
    UDM_Dlg::vFilesDialogShowing = false;
    EXPECT_EQ(Dialogs(), 0);
    AnswerChangeDialog(Ui, "btnNo");
    // The skipped check took no snapshot, so the change was not lost and is reported now.
    Info.CheckForChange();
    EXPECT_EQ(Dialogs(), 1);
}

TEST_F(FileWatcher, OneActivationIsOneStatusCall)
{
    // The counter runs on through the whole process, so only the difference counts. With one file
    // bound, a check may look at the disk once.
    const qint64 before = UFileNotificationSimple::SnapshotCount();
    Info.CheckForChange();
    EXPECT_EQ(UFileNotificationSimple::SnapshotCount() - before, 1);
}

TEST(FileWatcherSnapshot, FileChangedAsTheLogonDialogAsksIt)
{
    QTemporaryDir dir;
    const QString tns = dir.filePath(QStringLiteral("tnsnames.ora"));
    // No owner here: FileChanged only answers whether the file differs and needs no window to
    // reload.
    TFileInfo info;
    EXPECT_FALSE(info.FileChanged());   // no file named
    info.SetFileName(tns);
    // The file does not exist, and did not when it was named, so nothing has changed.
    EXPECT_FALSE(info.FileChanged());
    WriteBytes(tns, "A=(DESCRIPTION=)");
    EXPECT_TRUE(info.FileChanged());
    // Asking takes a new snapshot, so each change is answered with true only once.
    EXPECT_FALSE(info.FileChanged());
    Touch(tns);
    info.FMonitoring = false;
    // With monitoring off the answer is false and the snapshot stays old, so the touch still shows
    // once monitoring is on again.
    EXPECT_FALSE(info.FileChanged());
    info.FMonitoring = true;
    EXPECT_TRUE(info.FileChanged());
}

// ---- the file compare program

namespace {

// A folder on PATH (the only one) holding test scripts that record their arguments
// and the files they were given.
class FileCompare : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replacing PATH hides any meld or kdiff3 installed on the machine. Each test starts
        // without a compare program and adds the ones it needs.
        FOldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(Bin.path()));
    }
    void TearDown() override { qputenv("PATH", FOldPath); }

    // A program that writes its arguments, one a line, to "<name>.args", and the
    // contents of the files among them to "<name>.files".
    QString AddProgram(const QString& name, const QString& folder = QString())
    {
        const QString path = QDir(folder.isEmpty() ? Bin.path() : folder).filePath(name);
        // The arguments are written to a ".part" file and renamed, so ".args" appears complete or
        // not at all. It comes after ".files", so waiting for ".args" covers both. cat and mv have
        // full paths because PATH holds only the test folder; the remaining commands are built
        // into the shell. The echo puts a line break after each file's contents.
        WriteBytes(path, QStringLiteral("#!/bin/sh\n"
                                        "out=%1/%2\n"
                                        "for a in \"$@\"; do [ -f \"$a\" ] && /bin/cat \"$a\" >> \"$out.files\" && echo >> \"$out.files\"; done\n"
                                        "printf '%s\\n' \"$@\" > \"$out.part\"\n"
                                        "/bin/mv \"$out.part\" \"$out.args\"\n")
                                 .arg(Out.path(), name)
                                 .toUtf8());
        // Without the execute permission the script could not be started.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // The arguments the program was started with (after waiting for it).
    QStringList Arguments(const QString& name)
    {
        const QString args = Out.filePath(name + QStringLiteral(".args"));
        // A single item in place of the arguments, so the size checks in the tests stop with a
        // readable failure.
        if (!testsupport::WaitUntil([&] { return QFile::exists(args); })) return {QStringLiteral("not started")};
        QStringList lines = QString::fromUtf8(ReadBytes(args)).split(QLatin1Char('\n'));
        // The output ends with a line break, so the split leaves an empty item at the end.
        lines.removeLast();
        return lines;
    }
    // Call it after Arguments, which waits until the script has finished writing.
    QString Files(const QString& name) { return QString::fromUtf8(ReadBytes(Out.filePath(name + QStringLiteral(".files")))); }

    TScriptedUI Ui;
    QTemporaryDir Bin;
    QTemporaryDir Out;
    QByteArray FOldPath;
};

} // namespace

TEST_F(FileCompare, TheFinderTakesThePreferenceElseMeldElseKdiff3)
{
    QString error;
    EXPECT_EQ(UObjectsOperations::FindFileCompareProgram(&error), QString());
    EXPECT_EQ(error, QStringLiteral("No file compare program found. Name one in Tools, Preferences, Program Window, "
                                    "or install meld or kdiff3."));
    // Programs are added one at a time to show the ranking: kdiff3 is taken while it is alone, and
    // loses to meld as soon as both are there.
    const QString kdiff3 = AddProgram(QStringLiteral("kdiff3"));
    EXPECT_EQ(UObjectsOperations::FindFileCompareProgram(), kdiff3);
    const QString meld = AddProgram(QStringLiteral("meld"));
    EXPECT_EQ(UObjectsOperations::FindFileCompareProgram(), meld);
    // A name on PATH, or a path.
    const QString mine = AddProgram(QStringLiteral("mycompare"));
    // A bare name is looked up on PATH and comes back as the full path, the same result as naming
    // the path itself.
    Prefs().Set(Pref::EFileCompareProgram, QStringLiteral("mycompare"));
    EXPECT_EQ(UObjectsOperations::FindFileCompareProgram(), mine);
    Prefs().Set(Pref::EFileCompareProgram, mine);
    EXPECT_EQ(UObjectsOperations::FindFileCompareProgram(), mine);
    // A named program that is missing is said so, even with meld at hand.
    const QString missing = Bin.filePath(QStringLiteral("nocompare"));
    Prefs().Set(Pref::EFileCompareProgram, missing);
    EXPECT_EQ(UObjectsOperations::FindFileCompareProgram(&error), QString());
    EXPECT_EQ(error, QStringLiteral("File \"%1\" not found.").arg(missing));
}

TEST_F(FileCompare, EachProgramGetsItsArguments)
{
    struct TCase { const char* Name; QStringList Args; };
    // The form depends on the file name of the program: meld takes the labels before the files,
    // kdiff3 after them, and another program gets the two paths and no labels. Nothing is started,
    // so these paths need not exist.
    const TCase cases[] = {
        {"meld", {"--label", "Application edition", "--label", "File edition", "/t/a.tmp", "/f/report.sql"}},
        {"kdiff3", {"/t/a.tmp", "/f/report.sql", "--L1", "Application edition", "--L2", "File edition"}},
        {"mycompare", {"/t/a.tmp", "/f/report.sql"}},
    };
    for (const TCase& c : cases) {
        const QString program = Bin.filePath(QLatin1String(c.Name));
        const QStringList args = UObjectsOperations::FileCompareArguments(program, QStringLiteral("/t/a.tmp"),
                                                                          QStringLiteral("Application edition"),
                                                                          QStringLiteral("/f/report.sql"),
                                                                          QStringLiteral("File edition"));
        EXPECT_EQ(args, c.Args) << c.Name;
    }
}

TEST_F(FileCompare, TheTextGoesToAnOwnerOnlyFileBesideTheFile)
{
    AddProgram(QStringLiteral("kdiff3"));
    const QString file = Out.filePath(QStringLiteral("report.sql"));
    WriteBytes(file, "file text");
    EXPECT_TRUE(UObjectsOperations::ShowMergeWindow2(QStringLiteral("Application edition"), QStringLiteral("File edition"),
                                                     QStringLiteral("window text Ж"), QString(), file));
    const QStringList args = Arguments(QStringLiteral("kdiff3"));
    // ASSERT and not EXPECT, because the lines below index into the list.
    ASSERT_EQ(args.size(), 6);
    // The first argument is the temporary file, whose name the test cannot know, so the comparison
    // starts at the second.
    EXPECT_EQ(args.mid(1), (QStringList{file, QStringLiteral("--L1"), QStringLiteral("Application edition"),
                                        QStringLiteral("--L2"), QStringLiteral("File edition")}));
    // The Cyrillic letter shows that the window text is written as UTF-8.
    EXPECT_EQ(Files(QStringLiteral("kdiff3")), QStringLiteral("window text Ж\nfile text\n"));
    // In Qt's permission flags 0x0070 is the group and 0x0007 everybody else, so the mask leaves
    // out the owner's bits.
    EXPECT_EQ(QFile::permissions(args[0]) & 0x0077, QFileDevice::Permissions());   // nobody but the owner
    // The file outlives the call because the compare program still has to read it, so the test
    // removes it.
    QFile::remove(args[0]);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(FileCompare, DifferencesKeepsTheChangeDialogOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.sql"));
    WriteBytes(file, "file text");
    TFakeOwner owner;
    TFileInfo info(&owner);
    // Presses Differences, checks that the dialog is still open, then gives the final answer. The
    // result is true for "Yes" and false for "No".
    auto differences = [&](const char* answer) {
        Ui.OnDialog([answer](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("btnDiff"))->click();
            EXPECT_TRUE(d->isVisible());
            d->findChild<QPushButton*>(QLatin1String(answer))->click();
        });
        return info.ShowDialogFileChanged(file, 1);
    };
    // None found: said, and the question is still there.
    EXPECT_TRUE(differences("btnYes"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{QStringLiteral("No file compare program found. Name one in Tools, Preferences, Program "
                                         "Window, or install meld or kdiff3.")});
    // Added only now, so that the first round finds no program and the second one does.
    AddProgram(QStringLiteral("meld"));
    EXPECT_FALSE(differences("btnNo"));
    const QStringList args = Arguments(QStringLiteral("meld"));
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args.mid(0, 4), (QStringList{QStringLiteral("--label"), QStringLiteral("Application edition"),
                                           QStringLiteral("--label"), QStringLiteral("File edition")}));
    EXPECT_EQ(args[5], file);
    // The 1 passed to ShowDialogFileChanged reaches the owner: the text compared with the file is
    // that of editor 1.
    EXPECT_EQ(Files(QStringLiteral("meld")), QStringLiteral("text of editor 1\nfile text\n"));
    QFile::remove(args[4]);
}
