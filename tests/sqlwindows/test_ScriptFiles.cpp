// A SQL window and its script file: saving through the dialog, the questions on the
// way, what the written file keeps, the close question, opening in the right coding,
// and the watch of the file at activation.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFrmFileChanged.h"
#include "support/FileBytes.h"
#include "support/SQLWindowFixture.h"

using namespace testsupport;

namespace {

class ScriptFiles : public TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        DM_Dlg = new TDM_Dlg();
        DM_Pref = new TDM_Pref();
        Scripts = Folder.filePath(QStringLiteral("scripts"));
        QDir().mkpath(Scripts);
    }
    void TearDown() override
    {
        TSQLWindowFixture::TearDown();
        delete DM_Pref;
        delete DM_Dlg;
    }
    QString ScriptFile(const QString& name) const { return QDir(Scripts).filePath(name); }
    // A window bound to a file that holds the bytes.
    TFrmSQLWindow* OpenFile(const QString& file, const QByteArray& bytes)
    {
        WriteBytes(file, bytes);
        TFrmSQLWindow* w = OpenWindow();
        if (w) w->LoadFromFile(file);
        return w;
    }
    QString Scripts;
};

void Touch(const QString& file)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ++times[1].tv_sec;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

} // namespace

TEST_F(ScriptFiles, ANewWindowSavesWhereItsKindSaysAndIsNamedAfterTheFile)
{
    db::TMemTableEh* kinds = DM_Pref->MT_FilesExtAndPaths;
    ASSERT_TRUE(kinds->Locate(QStringLiteral("ID"), 1));
    kinds->Edit();
    kinds->FieldByName(QStringLiteral("Path"))->SetAsString(Scripts);
    kinds->Post();
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    w->SMSQLWin->SetText(QStringLiteral("select 1 from dual;\n"));
    EXPECT_TRUE(w->FNeedSave);
    const QString file = ScriptFile(QStringLiteral("report.sql"));
    Ui.AnswerFile(file);
    EXPECT_TRUE(w->SaveTextToFile(false));
    vcl::TSaveDialog* d = DM_Dlg->SaveDialog1;
    EXPECT_EQ(d->DefaultExt, QStringLiteral("sql"));
    EXPECT_EQ(d->Filter, QStringLiteral("sql|*.sql|txt|*.txt|any|*.*"));
    EXPECT_EQ(d->InitialDir, Scripts);
    EXPECT_EQ(ReadBytes(file), QByteArray("select 1 from dual;\n"));
    EXPECT_EQ(w->FileInfo->FFileName, file);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("SQL Window - ") + file)) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->pLWindow->text().endsWith(QStringLiteral("SQL Window - report.sql")))
        << w->pLWindow->text().toStdString();
    EXPECT_FALSE(w->FNeedSave);
    // Saving again writes without a dialog.
    w->SMSQLWin->SetText(QStringLiteral("select 2 from dual;\n"));
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_EQ(ReadBytes(file), QByteArray("select 2 from dual;\n"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(ScriptFiles, AFileIsReplacedOnlyAfterAQuestion)
{
    const QString file = ScriptFile(QStringLiteral("old.sql"));
    WriteBytes(file, "old");
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    w->SMSQLWin->SetText(QStringLiteral("new"));
    Ui.AnswerFile(file);
    Ui.Answer(vcl::mrNo);
    EXPECT_FALSE(w->SaveTextToFile(true));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("The file ") + file + QStringLiteral(" already exists.\r\nReplace the existing file?"));
    EXPECT_EQ(ReadBytes(file), QByteArray("old"));
    EXPECT_TRUE(w->FNeedSave);
    EXPECT_TRUE(w->FileInfo->FFileName.isEmpty());
    Ui.CancelFile();
    EXPECT_FALSE(w->SaveTextToFile(true));
}

TEST_F(ScriptFiles, TheWrittenFileKeepsPermissionsLinkAndBackup)
{
    const QString target = ScriptFile(QStringLiteral("target.sql"));
    WriteBytes(target, "first");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString link = ScriptFile(QStringLiteral("link.sql"));
    ASSERT_TRUE(QFile::link(target, link));
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    w->LoadFromFile(link);
    w->SMSQLWin->SetText(QStringLiteral("second"));
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), QByteArray("second"));
    const auto unixBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                          | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                          | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(target) & unixBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // The previous version is kept beside the link, under the link's name.
    EXPECT_EQ(ReadBytes(ScriptFile(QStringLiteral("link.~sql"))), QByteArray("first"));
    EXPECT_EQ(QDir(Scripts).entryList(QDir::Files | QDir::System).size(), 3);   // no temporary file left
}

// The gutter's line states follow the file: none after opening, the edited line
// modified, then saved once the file is written.
TEST_F(ScriptFiles, LineStatesFollowOpeningEditingAndSaving)
{
    TFrmSQLWindow* w = OpenFile(ScriptFile(QStringLiteral("states.sql")), "select 1 from dual;\nselect 2 from dual;\n");
    ASSERT_TRUE(w);
    editor::TSyntaxMemo* m = w->SMSQLWin;
    EXPECT_EQ(m->LineState(0), editor::lsNormal);
    EXPECT_EQ(m->LineState(1), editor::lsNormal);
    m->SetCaretPos({0, 1});
    m->SetSelText(QStringLiteral("-- "));
    EXPECT_EQ(m->LineState(0), editor::lsNormal);
    EXPECT_EQ(m->LineState(1), editor::lsModified);
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_EQ(m->LineState(1), editor::lsSaved);
    EXPECT_EQ(ReadBytes(ScriptFile(QStringLiteral("states.sql"))), QByteArray("select 1 from dual;\n-- select 2 from dual;\n"));
}

TEST_F(ScriptFiles, AWindowOfAFileKeepsTheFileNameInItsCaptionsAfterARun)
{
    // Three scripts that begin alike used to read alike after a run.
    const QString file = ScriptFile(QStringLiteral("copyright.sql"));
    TFrmSQLWindow* w = OpenFile(file, "rem rem Copyright (c)\nselect 1 from dual;\n");
    ASSERT_TRUE(w);
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(WaitUntil([w] { return w->FCanExecute; }));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("SQL Window - ") + file)) << w->windowTitle().toStdString();
    ASSERT_NE(w->pLWindow, nullptr);
    EXPECT_TRUE(w->pLWindow->text().endsWith(QStringLiteral("copyright.sql"))) << w->pLWindow->text().toStdString();
    // A window without a file still shows what it ran.
    TFrmSQLWindow* untitled = OpenWindow();
    ASSERT_TRUE(untitled);
    untitled->SMSQLWin->SetText(QStringLiteral("select 2 from dual"));
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(WaitUntil([untitled] { return untitled->FCanExecute; }));
    EXPECT_TRUE(untitled->pLWindow->text().endsWith(QStringLiteral("select 2 from dual")))
        << untitled->pLWindow->text().toStdString();
    untitled->SetNeedSave(false);
}

TEST_F(ScriptFiles, AFailedWriteLeavesTheOldFileAndStopsTheClose)
{
    const QString file = ScriptFile(QStringLiteral("locked.sql"));
    TFrmSQLWindow* w = OpenFile(file, "old");
    ASSERT_TRUE(w);
    w->SMSQLWin->SetText(QStringLiteral("new"));
    // A read-only file (the owner of every file may write it anyway).
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        EXPECT_FALSE(w->SaveTextToFile(false));
        EXPECT_EQ(ReadBytes(file), QByteArray("old"));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // A removed folder.
    ASSERT_TRUE(QDir(Scripts).removeRecursively());
    const qsizetype errors = Ui.Texts(QStringLiteral("errorwindow")).size();
    Ui.Answer(vcl::mrYes);   // "Save changes?"
    w->parentWidget()->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), errors + 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).last().startsWith(QStringLiteral("Cannot create file")));
    EXPECT_TRUE(w->FNeedSave);
    w->SetNeedSave(false);
}

TEST_F(ScriptFiles, TheCloseQuestion)
{
    // An untitled window of blanks asks nothing.
    TFrmSQLWindow* blank = OpenWindow();
    ASSERT_TRUE(blank);
    blank->SMSQLWin->SetText(QStringLiteral("  \r\n\t\n"));
    EXPECT_TRUE(blank->FNeedSave);
    blank->parentWidget()->close();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("question")).isEmpty());

    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    w->SMSQLWin->SetText(QStringLiteral("select 1 from dual"));
    Ui.Answer(vcl::mrCancel);
    w->parentWidget()->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("Save changes?"));
    // Yes with the dialog cancelled keeps the window too.
    Ui.Answer(vcl::mrYes);
    Ui.CancelFile();
    w->parentWidget()->close();
    EXPECT_TRUE(w->isVisible());
    Ui.Answer(vcl::mrNo);
    w->parentWidget()->close();
    EXPECT_TRUE(WaitUntil([this] { return FrmMain->MdiArea()->subWindowList().isEmpty(); }));
}

TEST_F(ScriptFiles, TheAnsiQuestion)
{
    const QString file = ScriptFile(QStringLiteral("ansi.sql"));
    TFrmSQLWindow* w = OpenFile(file, "old");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SMSQLWin->TextCoding(), editor::tcAnsi);
    w->SMSQLWin->SetText(QStringLiteral("select 'Ω' from dual"));
    Ui.Answer(vcl::mrNo);
    EXPECT_FALSE(w->SaveTextToFile(false));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("The text holds characters that ANSI cannot store. Save as UTF-8?"));
    EXPECT_EQ(ReadBytes(file), QByteArray("old"));
    Ui.Answer(vcl::mrYes);
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_EQ(w->SMSQLWin->TextCoding(), editor::tcUTF8);
    EXPECT_EQ(ReadBytes(file), QByteArray("\xEF\xBB\xBF" "select 'Ω' from dual"));
}

TEST_F(ScriptFiles, BrokenBytesAskAtTheFirstSave)
{
    const QString file = ScriptFile(QStringLiteral("broken.sql"));
    TFrmSQLWindow* w = OpenFile(file, "\xEF\xBB\xBF" "a\xFF");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("a\uFFFD"));
    Ui.Answer(vcl::mrNo);
    EXPECT_FALSE(w->SaveTextToFile(false));
    EXPECT_EQ(ReadBytes(file), QByteArray("\xEF\xBB\xBF" "a\xFF"));
    Ui.Answer(vcl::mrYes);
    EXPECT_TRUE(w->SaveTextToFile(false));
    EXPECT_TRUE(w->SaveTextToFile(false));   // asked once
    EXPECT_EQ(ReadBytes(file), QByteArray("\xEF\xBB\xBF" "a\xEF\xBF\xBD"));
}

TEST_F(ScriptFiles, Utf8IsFoundWhereverItsFirstCharacterStands)
{
    QByteArray bytes(40000, 'x');
    bytes += "-- Größe\n";
    const QString file = ScriptFile(QStringLiteral("late.sql"));
    TFrmSQLWindow* w = OpenFile(file, bytes);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SMSQLWin->TextCoding(), editor::tcUTF8);
    EXPECT_TRUE(w->SMSQLWin->Text().endsWith(QStringLiteral("-- Größe\n")));
    EXPECT_FALSE(w->FNeedSave);
    EXPECT_TRUE(w->windowTitle().endsWith(file));
    // Detection off: the default coding, ANSI.
    Prefs().Set(Pref::CBEncodingAutodetect, false);
    TFrmSQLWindow* ansi = OpenFile(file, bytes);
    ASSERT_TRUE(ansi);
    EXPECT_EQ(ansi->SMSQLWin->TextCoding(), editor::tcAnsi);
    EXPECT_TRUE(ansi->SMSQLWin->Text().endsWith(QStringLiteral("-- GrÃ¶ÃŸe\n")));
}

TEST_F(ScriptFiles, ActivationAsksAboutAChangeButNeverAboutTheWindowsOwnSave)
{
    const QString file = ScriptFile(QStringLiteral("watched.sql"));
    TFrmSQLWindow* w = OpenFile(file, "select 1 from dual;\n");
    ASSERT_TRUE(w);
    TFrmSQLWindow* other = OpenWindow();
    ASSERT_TRUE(other);
    w->SMSQLWin->SetText(QStringLiteral("select 2 from dual;\n"));
    EXPECT_TRUE(w->SaveTextToFile(false));
    auto activate = [](TFrmSQLWindow* win) {
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(win->parentWidget()));
    };
    activate(w);
    activate(other);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("dialog")).isEmpty());

    WriteBytes(file, "select 3 from dual;\n");
    Touch(file);
    Ui.OnDialog([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("btnYes"))->click(); });
    activate(w);
    EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")), QStringList{QStringLiteral("watched.sql timestamp has changed.")});
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select 3 from dual;\n"));
    EXPECT_FALSE(w->FNeedSave);

    // Auto reload takes a clean window's file without a question, and asks for a modified one.
    Prefs().Set(Pref::CBAutoReloadUpdatedFileWithoutDialog, true);
    activate(other);
    WriteBytes(file, "select 4 from dual;\n");
    Touch(file);
    activate(w);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select 4 from dual;\n"));
    activate(other);
    w->SMSQLWin->SetText(QStringLiteral("mine"));
    Touch(file);
    Ui.OnDialog([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("btnNo"))->click(); });
    activate(w);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("mine"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 2);
    w->SetNeedSave(false);
}
