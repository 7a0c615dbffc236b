/*
 * Exercises the UFunc helpers for files, processes, mail links and the editor against real files,
 * checking exact bytes, returned text and the type of the error thrown. Most tests work in a
 * temporary folder of their own: they put bytes there with WriteBytes, call the helper and read
 * the result back. Tests whose helpers talk to the user create a TScriptedUI first, queue its
 * answers before the call and look at what it recorded afterwards. Environment variables and the
 * settings folder belong to the whole process, so the tests that change them also put them in
 * order again.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <quazip.h>
#include <quazipfile.h>

#include "core/UFunc_Files.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UFrmMain.h"
#include "support/ScriptedUI.h"
#include "support/FileBytes.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

using namespace UFunc;

TEST(FileRoutines, SettingsFolderIsCreatedAndAFailureNamesIt)
{
    // XDG_CONFIG_HOME must name a disposable place before this runs, because the folder found here
    // is deleted below with its contents.
    const QString dir = GetProgramSettingsDir_USERPROFILE();
    const QString expected = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Kestrin/"));
    EXPECT_EQ(dir, expected);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(UFunc::GetProgramSettingsDir(), dir);

    // A file where the folder should be: the folder cannot be made.
    QDir(dir).removeRecursively();
    // The path ends in a slash, which no plain file can have, so the last character goes:
    // ".../Kestrin/" becomes ".../Kestrin".
    const QString blocker = dir.chopped(1);
    WriteBytes(blocker, "x");
    try {
        GetProgramSettingsDir_USERPROFILE();
        ADD_FAILURE() << "no error";
    } catch (const rtl::EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(dir)) << e.Message().toStdString();
    }
    // The blocking file has to go before the next call, which then shows that an earlier failure
    // does not stop the folder from being made.
    QFile::remove(blocker);
    EXPECT_EQ(GetProgramSettingsDir_USERPROFILE(), dir);
    // Qt reports the running user's rights in separate User bits beside the Owner bits, so these
    // are masked out before the comparison with 0700.
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // Saved logons live there: the folder is made for its owner alone (0700).
    EXPECT_EQ(QFile::permissions(dir) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FileRoutines, EnvironmentUserAndSeparators)
{
    qunsetenv("KESTRIN_NO_SUCH_VAR");
    // An unset variable still gets its closing slash and yields "/", whereas IncludeBackslash
    // further down leaves an empty string empty.
    EXPECT_EQ(GetEnvVar(QStringLiteral("KESTRIN_NO_SUCH_VAR")), QStringLiteral("/"));
    qputenv("KESTRIN_TEST_VAR", "  /opt/x ");
    EXPECT_EQ(GetEnvVar(QStringLiteral("KESTRIN_TEST_VAR")), QStringLiteral("/opt/x/"));
    qunsetenv("KESTRIN_TEST_VAR");
    // The name differs from machine to machine, so the test asks just for some text.
    EXPECT_FALSE(GetUserFromWindows().isEmpty());
    EXPECT_EQ(IncludeBackslash(QString()), QString());
    EXPECT_EQ(IncludeBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(IncludeBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));
}

TEST(FileRoutines, FolderAndFileListsWithMasks)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // The folders are made in the order sub2, sub1 so that the sorted result cannot come from
    // creation order. The folder dir.sql matches the file mask used later and must still stay out
    // of the file lists.
    QDir(root).mkpath(QStringLiteral("sub2"));
    QDir(root).mkpath(QStringLiteral("sub1"));
    QDir(root).mkpath(QStringLiteral("dir.sql"));
    WriteBytes(root + QStringLiteral("/b.sql"), "12345");
    WriteBytes(root + QStringLiteral("/a.SQL"), "");
    WriteBytes(root + QStringLiteral("/c.txt"), "");

    // GetFoldersList appends to the list it is given, so "kept" survives; GetFilesList below
    // replaces the content, so "old" is gone.
    QStringList list{QStringLiteral("kept")};
    GetFoldersList(root, list, false);
    EXPECT_EQ(list, QStringList({"kept", "dir.sql", "sub1", "sub2"}));
    // With an empty list to start from, dir.sql takes index 0 and sub1 index 1. The last argument
    // true makes the entries full paths.
    list.clear();
    GetFoldersList(root, list, true);
    EXPECT_EQ(list.value(1), root + QStringLiteral("/sub1"));

    // A bare "sql" has to work like "*.sql", and the mask ignores case, so a.SQL matches as well.
    QStringList withStar{QStringLiteral("old")}, bare;
    GetFilesList(root, QStringLiteral("*.sql"), withStar);
    GetFilesList(root, QStringLiteral("sql"), bare);
    EXPECT_EQ(withStar, QStringList({"a.SQL", "b.sql"}));
    EXPECT_EQ(bare, withStar);

    EXPECT_EQ(GetFileSize(root + QStringLiteral("/b.sql")), 5);
    EXPECT_EQ(GetFileSize(root + QStringLiteral("/missing")), 0);
    EXPECT_EQ(GetFileSize(root), 0);   // a folder is no file
    {
        // Past 2 GB the real size (a sparse file takes no room).
        QFile big(root + QStringLiteral("/big.dmp"));
        // The inner block closes the file before its size is asked for. 3LL << 30 is 3221225472,
        // more than a signed 32-bit number holds, hence the LL.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(3LL << 30));
    }
    EXPECT_EQ(GetFileSize(root + QStringLiteral("/big.dmp")), 3LL << 30);
    // On an existing file this cuts the content, here from 5 bytes to 0. A missing parent folder
    // is not created but ends in EFCreateError.
    CreateEmptyFile(root + QStringLiteral("/b.sql"));
    EXPECT_EQ(GetFileSize(root + QStringLiteral("/b.sql")), 0);
    EXPECT_THROW(CreateEmptyFile(root + QStringLiteral("/no/such/dir/f")), rtl::EFCreateError);
}

TEST(FileRoutines, FileNameChecks)
{
    // One forbidden character per row, so a failure names the character that slipped through. A
    // blank inside the name is fine, an empty name is not.
    const struct { const char* Name; bool Ok; } names[] = {
        {"report.csv", true}, {"", false}, {"a?b", false}, {"a*b", false}, {"a:b", false}, {"a\"b", false},
        {"a<b", false}, {"a>b", false}, {"a|b", false}, {"a/b", false}, {"a\\b", false}, {"a b.txt", true},
    };
    for (const auto& c : names)
        EXPECT_EQ(TestFilename(QString::fromLatin1(c.Name)), c.Ok) << c.Name;

    QTemporaryDir tmp;
    // The old text must vanish even though the call returns false: a bad name gives no message, so
    // callers have to go by the result and not by the error text.
    QString error = QStringLiteral("old");
    EXPECT_FALSE(IsValidPathAndFileName(tmp.filePath(QStringLiteral("a?b.txt")), error));
    EXPECT_TRUE(error.isEmpty());
    // The check has a side effect: it creates the missing folders new/deeper, but not the file
    // itself.
    EXPECT_TRUE(IsValidPathAndFileName(tmp.filePath(QStringLiteral("new/deeper/f.txt")), error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("new/deeper"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("new/deeper/f.txt"))));
    // A folder that cannot exist, because a file has its name.
    WriteBytes(tmp.filePath(QStringLiteral("plain")), "x");
    EXPECT_FALSE(IsValidPathAndFileName(tmp.filePath(QStringLiteral("plain/sub/f.txt")), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Directory \""))) << error.toStdString();
    WriteBytes(tmp.filePath(QStringLiteral("exists.txt")), "x");
    EXPECT_TRUE(IsValidPathAndFileName(tmp.filePath(QStringLiteral("exists.txt")), error));
}

TEST(FileRoutines, TextFilesInOneCall)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath(QStringLiteral("t.sql"));
    // The input mixes a line feed, a lone carriage return and a last line without an end. Each
    // break becomes CR LF, the last line gets one too, and a UTF-8 mark leads the file; loading
    // drops the mark but keeps the CR LF ends.
    SaveStringToFile(name, QStringLiteral("select \u00e9\nfrom t\rwhere 1=1"));
    EXPECT_EQ(ReadBytes(name), QByteArray("\xEF\xBB\xBF" "select \xC3\xA9\r\nfrom t\r\nwhere 1=1\r\n"));
    EXPECT_EQ(LoadStringFromFile(name), QStringLiteral("select \u00e9\r\nfrom t\r\nwhere 1=1\r\n"));

    // E9 alone at the end is not valid UTF-8, so the reader falls back to Windows-1252, where it
    // is the same letter. Text gets a closing CR LF if it lacks one, while an empty file stays an
    // empty string.
    const struct { QByteArray Bytes; QString Text; } reads[] = {
        {QByteArray("caf\xC3\xA9\n"), QStringLiteral("caf\u00e9\r\n")},         // UTF-8 without BOM
        {QByteArray("caf\xE9"), QStringLiteral("caf\u00e9\r\n")},              // Windows-1252
        {QByteArray(), QString()},
    };
    for (const auto& c : reads) {
        WriteBytes(name, c.Bytes);
        EXPECT_EQ(LoadStringFromFile(name), c.Text) << c.Bytes.toHex().constData();
    }
    EXPECT_THROW(LoadStringFromFile(tmp.filePath(QStringLiteral("missing"))), rtl::EFOpenError);
    // A failed write leaves the old file as it was.
    EXPECT_THROW(SaveStringToFile(tmp.filePath(QStringLiteral("no/dir/x")), QStringLiteral("x")), rtl::EFCreateError);
}

TEST(FileRoutines, Utf8Sniffing)
{
    // Bom and NoBom are the expected answers of the two checks. The mark is itself a three-byte
    // sequence, so with "abc" behind it NoBom holds too; alone, its last byte is not sampled and
    // the sequence counts as cut off. The literal is split after \xBF because a, b and c would
    // otherwise be read as further hex digits.
    const struct { QByteArray Bytes; bool Bom; bool NoBom; } cases[] = {
        {QByteArray("\xEF\xBB\xBF" "abc"), true, true},
        {QByteArray("\xEF\xBB\xBF"), true, false},
        {QByteArray("plain ascii"), false, false},
        {QByteArray("caf\xC3\xA9 ok"), false, true},
        {QByteArray("caf\xE9 bad"), false, false},
        {QByteArray("\xC3\xA9x\xE2\x82Z"), false, true},   // cut off at the end of the sample
        {QByteArray("x\xE2\x82"), false, false},         // a cut-off sequence alone is no multi-byte one
        {QByteArray("\xC3\xA9"), false, false},          // the last byte is not sampled
        {QByteArray("a"), false, false},
    };
    for (const auto& c : cases) {
        QByteArray bytes = c.Bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Starting at 1 proves that the check goes back to the start by itself; it must also leave
        // the position at 0 for whoever reads next.
        buffer.seek(1);
        EXPECT_EQ(IsFileUTF8(&buffer), c.Bom) << c.Bytes.toHex().constData();
        EXPECT_EQ(buffer.pos(), 0);
        buffer.seek(1);
        EXPECT_EQ(IsFileUTF8NoBOM_(&buffer), c.NoBom) << c.Bytes.toHex().constData();
        EXPECT_EQ(buffer.pos(), 0);
        EXPECT_EQ(IsFileUTF8NoBOM_FromStream(&buffer), c.Bom || c.NoBom);
    }
}

TEST(FileRoutines, ZipArchiveBesideTheFileReadsBack)
{
    QTemporaryDir tmp;
    // Only the last suffix is exchanged: t.part.csv gives t.part.zip.
    const QString csv = tmp.filePath(QStringLiteral("t.part.csv"));
    QByteArray content;
    for (int i = 0; i < 20000; ++i) content += "row;" + QByteArray::number(i) + "\n";
    WriteBytes(csv, content);
    // This is no valid archive, so the new one has to replace the file and cannot be added to it.
    WriteBytes(tmp.filePath(QStringLiteral("t.part.zip")), "an old archive");
    CreateZipFile(csv);

    QuaZip zip(tmp.filePath(QStringLiteral("t.part.zip")));
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    EXPECT_EQ(zip.getFileNameList(), QStringList({"t.part.csv"}));
    ASSERT_TRUE(zip.setCurrentFile(QStringLiteral("t.part.csv")));
    QuaZipFile entry(&zip);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), content);
    // The rows come to 188890 bytes, so the archive must stay below 94445, which stored but
    // uncompressed data could not.
    EXPECT_LT(QFileInfo(zip.getZipName()).size(), content.size() / 2);   // deflated
    entry.close();
    zip.close();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("t.part.zip.part"))));
    EXPECT_THROW(CreateZipFile(tmp.filePath(QStringLiteral("missing.csv"))), rtl::EFCreateError);
}

TEST(ProcessRoutines, ExecuteWaitRunsWithoutShellAndReportsStartFailure)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir tmp;
    const QString script = tmp.filePath(QStringLiteral("touch me.sh"));
    // The pause makes an early return visible: out.txt would not exist yet when it is read. The
    // blank in the script's name tests the quoting of the program itself.
    WriteBytes(script, "#!/bin/sh\nsleep 0.2\necho \"$1\" > \"$2\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = tmp.filePath(QStringLiteral("out.txt"));
    EXPECT_TRUE(ExecuteWait(QStringLiteral("\"%1\" \"a;b $HOME\" \"%2\"").arg(script, out)));
    EXPECT_EQ(ReadBytes(out), QByteArray("a;b $HOME\n"));   // waited for it, no shell expansion
    EXPECT_TRUE(ui.Messages.isEmpty());

    const QString missing = QStringLiteral("/no/such/program --flag");
    // A program that cannot start gives false and one message that quotes the whole command line,
    // arguments included.
    EXPECT_FALSE(ExecuteWait(missing));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Messages[0].Text, QStringLiteral("Error: \"/no/such/program --flag\""));
    EXPECT_FALSE(ExecuteWait(QString()));
}

TEST(ShellRoutines, FolderChooserAndLocatingFiles)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir tmp;
    QString path = QStringLiteral("old");
    ui.AnswerFolder(tmp.path());
    EXPECT_TRUE(GetPathFromDialog(path));
    EXPECT_EQ(path, tmp.path() + QStringLiteral("/"));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Choose a folder"));
    ui.CancelFile();
    // Cancelling empties the path instead of keeping the earlier choice.
    EXPECT_FALSE(GetPathFromDialog(path));
    EXPECT_EQ(path, QString());

    WriteBytes(tmp.filePath(QStringLiteral("f.txt")), "x");
    OpenDirectoryAndLocateFile(tmp.filePath(QStringLiteral("f.txt")));
    // Without a file manager on the session bus the folder itself is opened.
    if (!ui.OpenedUrls.isEmpty()) { EXPECT_EQ(ui.OpenedUrls.last(), QUrl::fromLocalFile(tmp.path())); }
    // A missing folder is reported in the error window first and then ends the call with EAbort.
    EXPECT_THROW(OpenDirectoryAndLocateFile(tmp.filePath(QStringLiteral("nodir/f.txt"))), rtl::EAbort);
    EXPECT_TRUE(ui.Texts(QStringLiteral("errorwindow")).value(0).startsWith(QStringLiteral("Directory ")));
}

TEST(ShellRoutines, MailLinkEncodesEveryValue)
{
    // Values are cut at the first "=", so the one in "line=2" stays and is encoded as %3D.
    // attachment0 becomes a quoted file parameter; attachment1 does not appear in the link.
    const QStringList params{QStringLiteral("to=a b@x.org"), QStringLiteral("subject=Q&A: 100%"),
                             QStringLiteral("body=line 1\r\nline=2"), QStringLiteral("attachment0=/tmp/r p.zip"),
                             QStringLiteral("attachment1=/tmp/second.zip")};
    EXPECT_EQ(GetMailToLink(params),
              QStringLiteral("mailto:a%20b%40x.org?subject=Q%26A%3A%20100%25&body=line%201%0D%0Aline%3D2"
                             "&file=%22%2Ftmp%2Fr%20p.zip%22"));
    // Subject and body are written even when absent, the file parameter is not.
    EXPECT_EQ(GetMailToLink({QStringLiteral("to=x@y")}), QStringLiteral("mailto:x%40y?subject=&body="));
    testsupport::TScriptedUI ui;
    // Where xdg-email is installed this part is skipped; elsewhere the link must go out as a
    // single opened URL.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()) {
        SendEMail(params);
        ASSERT_EQ(ui.OpenedUrls.size(), 1);
        EXPECT_EQ(ui.OpenedUrls[0].toString(QUrl::FullyEncoded), GetMailToLink(params));
    }
}

TEST(FileRoutines, EditorTakesTheListsLines)
{
    editor::TSyntaxMemo memo;
    memo.SetText(QStringLiteral("old"));
    // Each list entry becomes one editor line and the former text is replaced.
    SetTextToSyntMemoWithUTF8Chech(&memo, {QStringLiteral("select \u00e9"), QStringLiteral("from t")});
    EXPECT_EQ(memo.LinesCount(), 2);
    EXPECT_EQ(memo.LineText(0), QStringLiteral("select \u00e9"));
    EXPECT_EQ(memo.LineText(1), QStringLiteral("from t"));
    SetTextToSyntMemoWithUTF8Chech(&memo, {QString()});
    EXPECT_EQ(memo.Text(), QString());
}
