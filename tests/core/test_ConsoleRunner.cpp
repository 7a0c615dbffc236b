// The console runners the export and wrap tools use: RunCMD's output lines and
// start errors, TBatFile's lines and its run in the console window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>

#include "core/UBatFile.h"
#include "core/UConsoleOutput.h"
#include "platform/rtl/TextEncoding.h"
#include "support/Waiting.h"

namespace {

QWidget* Console()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FrmBatConsole") && w->isVisible()) return w;
    return nullptr;
}

QString ReadFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

class ConsoleRunner : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (QWidget* w = Console()) delete w;
    }
    QTemporaryDir Dir;
    QString Path(const QString& name) const { return Dir.filePath(name); }
};

} // namespace

TEST_F(ConsoleRunner, RunCMDGivesOneItemPerLineAndTheStartError)
{
    struct TCase {
        const char* CommandLine;
        unsigned Answer;
        QStringList Lines;
    } cases[] = {
        {"true", 0, {}},
        {"sh -c \"printf 'a b\\r\\nsecond\\nno end'\"", 0, {"a b", "second", "no end"}},
        // Input is closed: a program that reads it sees the end at once.
        {"sh -c \"cat; echo done\"", 0, {"done"}},
        // Standard error is not collected; the exit code is not the answer.
        {"sh -c \"echo out; echo err >&2; exit 3\"", 0, {"out"}},
        {"sh -c \"printf '\\303\\251t\\351\\n'\"", 0, {QString::fromUtf8("ét") + QChar(0xE9)}},
        {"kestrin-no-such-program --x", ENOENT, {}},
        {"./notexec", EACCES, {}},
        {"", ENOENT, {}},
    };
    QFile notExecutable(Path(QStringLiteral("notexec")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    for (const TCase& c : cases) {
        UConsoleOutput::TOutputLines out;
        out.Append(QStringLiteral("kept"));
        EXPECT_EQ(UConsoleOutput::RunCMD(QString::fromUtf8(c.CommandLine), &out, Dir.path()), c.Answer) << c.CommandLine;
        EXPECT_EQ(out.Lines(), QStringList{QStringLiteral("kept")} + c.Lines) << c.CommandLine;
    }
    // Without a list the output is read and dropped.
    EXPECT_EQ(UConsoleOutput::RunCMD(QStringLiteral("sh -c \"echo x\""), nullptr, Dir.path()), 0u);
}

TEST_F(ConsoleRunner, RunCMDReadsALargeOutputWhileTheProgramRuns)
{
    // Far more than a pipe holds: the program would block if nothing read it.
    UConsoleOutput::TOutputLines out;
    EXPECT_EQ(UConsoleOutput::RunCMD(QStringLiteral("sh -c \"seq 1 200000\""), &out, Dir.path()), 0u);
    ASSERT_EQ(out.Count(), 200000);
    EXPECT_EQ(out.Line(0), QStringLiteral("1"));
    EXPECT_EQ(out.Line(99999), QStringLiteral("100000"));
    EXPECT_EQ(out.Line(199999), QStringLiteral("200000"));
}

TEST_F(ConsoleRunner, RunCMDKeepsEveryLineOfABigOutput)
{
    // Far more bytes than the first buffer and than one read: a line longer than a read, empty
    // lines, CR LF, other characters between plain ones, and a last line without its break.
    QByteArray data;
    QStringList expected;
    const QByteArray longLine(300000, 'L');
    for (int i = 0; i < 60000; ++i) {
        QByteArray line = QByteArray::number(i) + " plain text of the line";
        if (i == 7) line = longLine;
        if (i % 1000 == 3) line.clear();
        if (i % 997 == 5) line += "\xc3\xa9";
        if (i % 991 == 6) line += "\xe9";   // not UTF-8: the line reads as Windows-1252
        expected << rtl::DecodeText(line);
        data += line;
        if (i < 59999) data += i % 2 ? "\r\n" : "\n";
    }
    QFile file(Path(QStringLiteral("big.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    UConsoleOutput::TOutputLines out;
    EXPECT_EQ(UConsoleOutput::RunCMD(QStringLiteral("cat big.txt"), &out, Dir.path()), 0u);
    ASSERT_EQ(out.Lines(), expected);
    EXPECT_EQ(out.Lines(59990, 3), expected.mid(59990, 3));
    EXPECT_EQ(out.Lines(59998, 5), expected.mid(59998));
    // A second run's lines follow the first's.
    EXPECT_EQ(UConsoleOutput::RunCMD(QStringLiteral("sh -c \"printf 'x\\r'\""), &out, Dir.path()), 0u);
    ASSERT_EQ(out.Count(), 60001);
    EXPECT_EQ(out.Line(59999), expected.last());
    EXPECT_EQ(out.Line(60000), QStringLiteral("x"));
}

TEST_F(ConsoleRunner, OutputLinesFoundFromTheirMarks)
{
    // Only every 32nd line's start is kept: each line, and each run of lines, found from the
    // mark before it, whatever the pieces the output came in (a piece ending inside a line, in
    // a CR LF, on a mark).
    QByteArray data;
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        QByteArray line = i % 7 == 3 ? QByteArray() : QByteArray::number(i) + QByteArray(i % 50, char('a' + i % 26));
        if (i % 11 == 4) line += "\xc3\xa9";
        expected << rtl::DecodeText(line);
        data += line + (i % 3 ? "\r\n" : "\n");
    }
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(31), qsizetype(97), data.size()}) {
        UConsoleOutput::TOutputLines out;
        for (qsizetype at = 0; at < data.size(); at += piece) out.AppendOutput(data.mid(at, piece));
        out.EndOutput();
        ASSERT_EQ(out.Count(), expected.size()) << piece;
        for (qsizetype i = 0; i < out.Count(); ++i) EXPECT_EQ(out.Line(i), expected[i]) << piece << " line " << i;
        for (const qsizetype from : {0, 1, 31, 32, 33, 63, 64, 95, 96, 190, 199, 200})
            for (const qsizetype n : {-1, 0, 1, 2, 33, 65})
                EXPECT_EQ(out.Lines(from, n), expected.mid(from, n)) << piece << " from " << from << " n " << n;
    }
    // A last line without its break counts once ended; Clear starts over.
    UConsoleOutput::TOutputLines out;
    out.AppendOutput("a\nb");
    EXPECT_EQ(out.Count(), 1);
    out.EndOutput();
    out.EndOutput();
    EXPECT_EQ(out.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    out.Clear();
    EXPECT_TRUE(out.IsEmpty());
    out.Append(QStringLiteral("x\ny"));
    EXPECT_EQ(out.Lines(), QStringList{QStringLiteral("x y")});
}

TEST_F(ConsoleRunner, AddExecLines)
{
    struct TCase {
        QStringList Params;
        const char* Line;
    } cases[] = {
        {{}, "exp"},
        {{"TABLES", "(A,B)", "FILE", "/tmp/d x.dmp", "LOG", ""}, "exp TABLES=(A,B) FILE=\"/tmp/d x.dmp\""},
        {{"QUERY", "where a=1", "LOG", "e.log", "", "v", "ROWS", "Y"}, "exp QUERY=\"where a=1\" LOG=\"e.log\" ROWS=Y"},
        // The quoted keys are matched with their case.
        {{"file", "f.dmp"}, "exp file=f.dmp"},
    };
    for (const TCase& c : cases) {
        TBatFile bat;
        bat.AddExec(QStringLiteral("exp"), c.Params);
        EXPECT_EQ(bat, QStringList{QString::fromUtf8(c.Line)});
    }
    TBatFile bat;
    try {
        bat.AddExec(QStringLiteral("exp"), {QStringLiteral("TABLES")});
        ADD_FAILURE() << "no error";
    } catch (const EBatFile& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("BatFile.AddExec: AParams is invalid"));
    }
    EXPECT_TRUE(bat.isEmpty());
}

TEST_F(ConsoleRunner, CreateBatFileWritesTheLinesForItsOwnerOnly)
{
    TBatFile bat;
    bat.SetFileName(Path(QStringLiteral("ExpTempBatFile.bat")));
    bat << QStringLiteral("set PASS=sécret") << QStringLiteral("exp a/b");
    bat.CreateBatFile();
    EXPECT_EQ(ReadFile(bat.FileName()), QString::fromUtf8("set PASS=sécret\nexp a/b\n"));
    EXPECT_EQ(QFile::permissions(bat.FileName()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    bat.DeleteBatFile();
    EXPECT_FALSE(QFile::exists(bat.FileName()));
    bat.DeleteBatFile();   // nothing to delete is no error
}

TEST_F(ConsoleRunner, RunGoesThroughSetDelAndProgramsAndDeletesItsFile)
{
    QFile old(Path(QStringLiteral("old.log")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    TBatFile bat;
    bat.SetFileName(Path(QStringLiteral("run.bat")));
    bat << QStringLiteral("set greeting=hello there") << QStringLiteral("del old.log")
        << QStringLiteral("sh -c \"echo $GREETING > said.txt; pwd >> said.txt\"");
    EXPECT_TRUE(bat.Run().AllStarted);
    EXPECT_EQ(ReadFile(Path(QStringLiteral("said.txt"))), QStringLiteral("hello there\n") + QDir(Dir.path()).canonicalPath() + u'\n');
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("old.log"))));
    // The last line deleted the batch file; every command ended with 0, so the console closed.
    EXPECT_FALSE(QFile::exists(bat.FileName()));
    EXPECT_EQ(Console(), nullptr);
}

TEST_F(ConsoleRunner, AFailingCommandKeepsTheConsoleWithItsStatusAndTheRunGoesOn)
{
    TBatFile bat;
    bat.SetFileName(Path(QStringLiteral("run.bat")));
    bat << QStringLiteral("sh -c \"echo first; echo problem >&2; exit 4\"") << QStringLiteral("kestrin-no-such-program")
        << QStringLiteral("sh -c \"echo after > after.txt\"");
    EXPECT_FALSE(bat.Run().AllStarted);   // a command could not be started
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("after.txt"))));
    EXPECT_FALSE(QFile::exists(bat.FileName()));
    QWidget* console = Console();
    ASSERT_NE(console, nullptr);
    const QString output = console->findChild<QPlainTextEdit*>(QStringLiteral("MemoOutput"))->toPlainText();
    EXPECT_TRUE(output.contains(QStringLiteral("first\nproblem"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Exit code 4"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Could not start \"kestrin-no-such-program\""))) << output.toStdString();
    EXPECT_EQ(console->findChild<QLabel*>(QStringLiteral("LabelStatus"))->text(),
              QStringLiteral("Finished with errors: 2 of the commands failed."));
}

TEST_F(ConsoleRunner, AWaitedRunAnswersTheExitCodesAndAConsoleClosedMidRun)
{
    TBatFile bat;
    bat.SetFileName(Path(QStringLiteral("run.bat")));
    bat << QStringLiteral("sh -c \"exit 0\"") << QStringLiteral("sh -c \"exit 3\"");
    TBatRun run = bat.Run();
    EXPECT_TRUE(run.AllStarted);
    EXPECT_FALSE(run.Cancelled);
    EXPECT_EQ(run.ExitCodes, (QList<int>{0, 3}));
    while (QWidget* w = Console()) delete w;

    // Closing the console stops the program it runs; the lines after it never run.
    TBatFile slow;
    slow.SetFileName(Path(QStringLiteral("slow.bat")));
    slow.FDeleteAfterRun = false;
    slow << QStringLiteral("sh -c \"echo started; sleep 30\"") << QStringLiteral("sh -c \"echo x > after.txt\"");
    QTimer::singleShot(0, [&] {
        testsupport::WaitUntil([&] {
            QWidget* c = Console();
            return c && c->findChild<QPlainTextEdit*>(QStringLiteral("MemoOutput"))->toPlainText().contains(QStringLiteral("started"));
        });
        if (QWidget* c = Console()) c->close();
    });
    run = slow.Run();
    EXPECT_TRUE(run.Cancelled);
    EXPECT_TRUE(run.ExitCodes.isEmpty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("after.txt"))));
}

TEST_F(ConsoleRunner, ExecReturnsAtOnceAndTheConsoleRunsOn)
{
    TBatFile bat;
    bat.SetFileName(Path(QStringLiteral("run.bat")));
    bat.FWaitAfterRun = false;
    bat << QStringLiteral("sh -c \"sleep 0.2; echo x > done.txt\"");
    EXPECT_TRUE(bat.Run().AllStarted);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("done.txt"))));
    EXPECT_NE(Console(), nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(bat.FileName()) == false && Console() == nullptr; }));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("done.txt"))));
}
