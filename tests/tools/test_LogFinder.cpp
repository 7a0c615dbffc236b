// The log finder: files of the tests' own in a temporary folder searched through the dialog, its
// limits and start point, Stop and close during a scan, the refusals, and the result buttons.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "platform/editor/SyntaxMemo.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmLogFinder.h"

namespace {

// Fixture for driving the real dialog the way a user does: each test writes its own files into a
// temporary folder, fills the widgets by object name, clicks bFind and reads the status bar and
// the result memo. The scan runs in a worker whose end reaches the dialog through the event loop,
// so a test has to wait between Find and reading results. Members are destroyed in reverse order,
// so the dialog goes before the folder it searched and before the scripted UI.
class LogFinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs without a
        // folder to write in.
        ASSERT_TRUE(dir.isValid());
        dlg = std::make_unique<TFrmLogFinder>();
        dlg->show();
    }
    void TearDown() override { dlg.reset(); }

    // Widgets are looked up by object name, so renaming one in the dialog breaks these tests at
    // run time, not at build time. The name is logged with the failure to show which lookup
    // missed.
    template <class T> T* W(const char* name) const
    {
        T* w = dlg->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Returns the full path for Find. The QFile closes as it goes out of scope, so the bytes are
    // flushed before a scan can open the file. Bytes are written exactly as given, with no
    // line-end conversion.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Lines "row <i>" with " hit" at every lines of i % every == 0, LF ends.
    static QByteArray Rows(int count, int every)
    {
        QByteArray b;
        for (int i = 0; i < count; ++i) {
            b += "row " + QByteArray::number(i);
            // An interval of 0 gives no hits at all, and the test before the modulo keeps it from
            // dividing by zero. Rows(20000, 100) has hits at 0, 100, up to 19900, which is 200.
            if (every > 0 && i % every == 0) b += " hit";
            b += '\n';
        }
        return b;
    }
    // Call it only while bFind reads "Find": during a scan the same button reads "Stop", and the
    // click would end the running search instead of starting one.
    void Find(const QString& path, const QString& text)
    {
        W<QLineEdit>("EPathToLogFile")->setText(path);
        W<QComboBox>("CBLogFinderText")->setCurrentText(text);
        QTest::mouseClick(W<QPushButton>("bFind"), Qt::LeftButton);
    }
    // The end of a run is recognised by the button's caption going back to "Find". That does not
    // work after a click on Stop, which restores the caption before the worker has ended.
    void WaitDone()
    {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return W<QPushButton>("bFind")->text() == "Find"; }, 20000));
    }
    QString Status() const { return W<QStatusBar>("SBLogFinder")->currentMessage(); }
    // The memo joins its lines with CR LF whatever breaks the searched file had, so expected
    // results are written with "\r\n".
    QString Result() const { return W<editor::TSyntaxMemo>("SMLogResult")->Text(); }
    // Sets the text even when its box is off, so a test can show that the number of an unchecked
    // limit is ignored.
    void Limits(bool mbOn, const QString& mb, bool rowsOn, const QString& rows, bool resOn, const QString& res)
    {
        W<QCheckBox>("CBMBSizeLimit")->setChecked(mbOn);
        W<QLineEdit>("EMbLimit")->setText(mb);
        W<QCheckBox>("CBLogRowsLimit")->setChecked(rowsOn);
        W<QLineEdit>("ELogRowsLimit")->setText(rows);
        W<QCheckBox>("CBResultRowsLimit")->setChecked(resOn);
        W<QLineEdit>("EResultRowsLimit")->setText(res);
    }

    testsupport::TScriptedUI ui;
    QTemporaryDir dir;
    std::unique_ptr<TFrmLogFinder> dlg;
};

// Pins the starting state that other tests lean on: several never choose a start point and so run
// with "from end".
TEST_F(LogFinder, StartsWithItsDefaults)
{
    EXPECT_EQ(dlg->windowTitle(), "Log Finder");
    EXPECT_TRUE(W<QLineEdit>("EPathToLogFile")->text().isEmpty());
    EXPECT_TRUE(W<QComboBox>("CBLogFinderText")->currentText().isEmpty());
    EXPECT_FALSE(W<QCheckBox>("CBTextForFindCaseSensitive")->isChecked());
    EXPECT_EQ(W<QPushButton>("bFind")->text(), "Find");
    EXPECT_TRUE(W<QRadioButton>("RBFromEnd")->isChecked());
    EXPECT_TRUE(W<QCheckBox>("CBMBSizeLimit")->isChecked());
    EXPECT_EQ(W<QLineEdit>("EMbLimit")->text(), "50");
    EXPECT_TRUE(W<QCheckBox>("CBLogRowsLimit")->isChecked());
    EXPECT_EQ(W<QLineEdit>("ELogRowsLimit")->text(), "10000");
    EXPECT_TRUE(W<QCheckBox>("CBResultRowsLimit")->isChecked());
    EXPECT_EQ(W<QLineEdit>("EResultRowsLimit")->text(), "1000");
    EXPECT_EQ(W<QPushButton>("BSaveResultToFile")->text(), "Save result to file");
    EXPECT_EQ(W<QPushButton>("BCopyResultToClipboard")->text(), "Copy to clipboard");
    EXPECT_EQ(W<QPushButton>("BClearResult")->text(), "Clear result");
    EXPECT_GE(dlg->minimumWidth(), 500);
    EXPECT_GE(dlg->minimumHeight(), 300);
    // Digits only in the limits.
    QLineEdit* rows = W<QLineEdit>("ELogRowsLimit");
    rows->clear();
    // Sent as key presses because QLineEdit does not apply a validator to setText, which the other
    // tests use to put in values directly.
    QTest::keyClicks(rows, "1a2-3");
    EXPECT_EQ(rows->text(), "123");
}

TEST_F(LogFinder, FilesAndLimits)
{
    // In the 510-byte second line NEEDLE takes bytes 252 to 257, so it straddles offset 255. In
    // cut, the 1048575 leading bytes put 0xC3 at the last offset of the first 1048576-byte block
    // and 0xA9 at the start of the next; the text is found only if the two halves are joined
    // before decoding.
    QByteArray longLines = QByteArray(255, 'a') + "\n" + QByteArray(252, 'b') + "NEEDLE" + QByteArray(252, 'c') + "\n"
                           + QByteArray(510, 'd') + "\nNEEDLE after\n";
    // A two-byte character cut by the scan's 1 MB block.
    QByteArray cut = QByteArray((1 << 20) - 1, 'x') + "\xC3\xA9TAIL\n";
    // The status counts matches and matching lines apart: five lines of "ab ab" give 10 and 5. The
    // NUL case passes its length, 8, because a plain C string would end at the NUL, and the
    // literal after \x9F is split so that the following "e" is not read as another hex digit.
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Text;
        bool CaseSensitive;
        bool MbOn, RowsOn, ResOn;
        QString Mb, Rows, Res;
        QString ExpectedResult;   // empty: not checked
        QString ExpectedStatus;
    } cases[] = {
        {"defaults stop at 10000 lines", Rows(20000, 100), "hit", false, true, true, true, "50", "10000", "1000", {},
         "Matches: 100   Result lines: 100"},
        {"result limit 5, two on a line", QByteArray("ab ab\n").repeated(20), "ab", false, true, true, true, "50",
         "10000", "5", "ab ab\r\nab ab\r\nab ab\r\nab ab\r\nab ab\r\n", "Matches: 10   Result lines: 5"},
        {"no limits", Rows(20000, 100), "HIT", false, false, false, false, "50", "10000", "1000", {},
         "Matches: 200   Result lines: 200"},
        {"case sensitive", "Hit\nhit\nHIT hit\n", "hit", true, true, true, true, "50", "10000", "1000",
         "hit\r\nHIT hit\r\n", "Matches: 2   Result lines: 2"},
        {"lines of 255 and 510 bytes, a text across a piece", longLines, "needle", false, true, true, true, "50",
         "10000", "1000", QString::fromLatin1(QByteArray(252, 'b') + "NEEDLE" + QByteArray(252, 'c')) + "\r\nNEEDLE after\r\n",
         "Matches: 2   Result lines: 2"},
        {"CR LF, LF, CR and blank lines", "one\r\ntwo\n\nthree\rfour\r\n\r\n\n", "o", true, true, true, true, "50",
         "10000", "1000", "one\r\ntwo\r\nfour\r\n", "Matches: 3   Result lines: 3"},
        {"no final break", "first\nlast hit", "hit", false, true, true, true, "50", "10000", "1000", "last hit\r\n",
         "Matches: 1   Result lines: 1"},
        {"a character across the block", cut, QStringLiteral("\u00C9tail"), false, false, false, false, "", "", "", {},
         "Matches: 1   Result lines: 1"},
        {"stray bytes as Windows-1252", "caf\xE9 ok\ncafe\n", QStringLiteral("caf\u00E9"), true, true, true, true,
         "50", "10000", "1000", QStringLiteral("caf\u00E9 ok\r\n"), "Matches: 1   Result lines: 1"},
        {"NUL bytes are text, shown as their symbol", QByteArray("a\0b hit\n", 8) + "miss\nhit\n", "hit", false, true,
         true, true, "50", "10000", "1000", QStringLiteral("a\u2400b hit\r\nhit\r\n"), "Matches: 2   Result lines: 2"},
        {"empty text matches nothing", "a\nb\n", "", false, true, true, true, "50", "10000", "1000", "",
         "Matches: 0   Result lines: 0"},
        {"non-ASCII text case-insensitively", "Stra\xC3\x9F" "e\n\xC3\x84rger \xC3\xA4rger\n", QStringLiteral("\u00E4RGER"),
         false, true, true, true, "50", "10000", "1000", QStringLiteral("\u00C4rger \u00E4rger\r\n"),
         "Matches: 2   Result lines: 1"},
    };
    W<QRadioButton>("RBFromBeginning")->setChecked(true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        W<QCheckBox>("CBTextForFindCaseSensitive")->setChecked(c.CaseSensitive);
        Limits(c.MbOn, c.Mb, c.RowsOn, c.Rows, c.ResOn, c.Res);
        Find(Write(QStringLiteral("f%1.log").arg(n++), c.Bytes), c.Text);
        // Holds even for files of a few bytes, since the end of the run is handled only once the
        // test lets events through.
        EXPECT_EQ(W<QPushButton>("bFind")->text(), "Stop");
        WaitDone();
        EXPECT_EQ(Status(), c.ExpectedStatus);
        // Null and empty differ here: {} gives a null string and skips the check, while "" is
        // empty but not null, so the case with an empty search text does verify that the memo is
        // empty.
        if (!c.ExpectedResult.isNull()) {
            EXPECT_EQ(Result(), c.ExpectedResult);
        }
    }
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(LogFinder, EndStartsAtTheFirstLineOfTheLastMegabytes)
{
    // 30000 lines of 100 bytes; the last 1048576 bytes begin inside line 19514.
    QByteArray b;
    for (int i = 0; i < 30000; ++i) {
        QByteArray line = QByteArray::number(i).rightJustified(8, '0') + (i % 1000 == 0 || i == 19514 ? " hit" : "");
        b += line.leftJustified(99, '.') + '\n';
    }
    const QString path = Write(QStringLiteral("end.log"), b);
    Limits(true, "1", false, "", false, "");
    W<QRadioButton>("RBFromEnd")->setChecked(true);
    Find(path, "hit");
    WaitDone();
    EXPECT_EQ(Status(), "Matches: 10   Result lines: 10");
    EXPECT_TRUE(Result().startsWith("00020000 hit"));
    // From the beginning the same limit reads the first lines.
    W<QRadioButton>("RBFromBeginning")->setChecked(true);
    Find(path, "hit");
    WaitDone();
    EXPECT_TRUE(Result().startsWith("00000000 hit"));
    // "end" without a size limit reads the whole file.
    W<QRadioButton>("RBFromEnd")->setChecked(true);
    Limits(false, "1", false, "", false, "");
    Find(path, "hit");
    WaitDone();
    EXPECT_EQ(Status(), "Matches: 31   Result lines: 31");

    // The last megabyte beginning exactly at a line: that line is the first one read.
    QByteArray exact;
    for (int i = 0; i < 2048; ++i)
        exact += (QByteArray::number(i) + (i == 1023 || i == 1024 ? " hit" : "")).leftJustified(1023, '.') + '\n';
    Limits(true, "1", false, "", false, "");
    Find(Write(QStringLiteral("exact.log"), exact), "hit");
    WaitDone();
    EXPECT_EQ(Status(), "Matches: 1   Result lines: 1");
    EXPECT_TRUE(Result().startsWith("1024 hit"));
}

TEST_F(LogFinder, LimitsReachTheWorkerAsCounts)
{
    const QString path = Write(QStringLiteral("small.log"), "x\n");
    // 5000 MB is 5242880000 bytes, more than 32 bits hold, so the product has to be computed in 64
    // bits. An empty field gives 0 although its box is checked.
    struct Case { QString Mb; qint64 Bytes; QString Rows; int RowsLimit; } cases[] = {
        {"5000", 5000LL * 1048576, "7", 7}, {"", 0, "", 0}, {"2147483647", 2147483647LL * 1048576, "2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mb.toStdString());
        Limits(true, c.Mb, true, c.Rows, false, "3");
        Find(path, "x");
        // The worker can be inspected here because its pointer is cleared only when the end of the
        // run is processed, which WaitDone allows later.
        ASSERT_NE(dlg->LogFileFinderThread, nullptr);
        EXPECT_EQ(dlg->LogFileFinderThread->BytesRowsLimit, c.Bytes);
        EXPECT_EQ(dlg->LogFileFinderThread->LogRowsLimit, c.RowsLimit);
        // An unchecked box hands over 0, not the 3 in its field.
        EXPECT_EQ(dlg->LogFileFinderThread->ResultRowsLimit, 0);
        WaitDone();
    }
}

TEST_F(LogFinder, RefusalsAndReadFailure)
{
    const QString file = Write(QStringLiteral("a.log"), "a\n");
    // 2147483648 is one more than the largest value LimitsReachTheWorkerAsCounts expects to be
    // accepted. 4294967296 is 2 to the 32nd and would turn into 0 if cut to 32 bits. A folder gets
    // the same message as a missing file.
    struct Case { QString Path; const char* Edit; QString Value; QString Message; } cases[] = {
        {dir.path(), nullptr, {}, "File not found."},
        {dir.filePath("missing.log"), nullptr, {}, "File not found."},
        {file, "EMbLimit", "2147483648", "Limit is too large."},
        {file, "ELogRowsLimit", "99999999999", "Limit is too large."},
        {file, "EResultRowsLimit", "4294967296", "Limit is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        Limits(true, "50", true, "10000", true, "1000");
        if (c.Edit) W<QLineEdit>(c.Edit)->setText(c.Value);
        ui.Messages.clear();
        Find(c.Path, "a");
        EXPECT_EQ(ui.Texts(), QStringList{c.Message});
        // A refusal comes before any worker exists, so the button never leaves "Find" and there is
        // nothing to wait for.
        EXPECT_EQ(dlg->LogFileFinderThread, nullptr);
        EXPECT_EQ(W<QPushButton>("bFind")->text(), "Find");
    }
    // A file that opens but cannot be read: the error in the status bar, the old result kept.
    Limits(true, "50", true, "10000", true, "1000");
    Find(file, "a");
    WaitDone();
    ASSERT_EQ(Result(), "a\r\n");
    ui.Messages.clear();
    // Reading from the beginning asks Linux for address 0 of the process, which is not mapped, so
    // the open succeeds and the read fails.
    W<QRadioButton>("RBFromBeginning")->setChecked(true);
    Find(QStringLiteral("/proc/self/mem"), "a");
    WaitDone();
    EXPECT_TRUE(Status().startsWith("ERROR: ")) << Status().toStdString();
    // "ERROR: " is 7 characters long, so a reason must follow it.
    EXPECT_GT(Status().size(), 7);
    EXPECT_EQ(Result(), "a\r\n");
    EXPECT_TRUE(ui.Messages.isEmpty());
}

// A file whose every line is decoded (a text with another character, ignoring case): long enough
// that the scan is still going when the test acts right after "Find".
QByteArray SlowFile()
{
    // C4 80 is U+0100 in UTF-8. Each line is 12 bytes, 36000000 in all, and holds one match for
    // the search text used. Callers switch the row limits off, since 10000 rows would end the scan
    // early.
    return QByteArray("\xC4\x80 hit line\n").repeated(3000000);
}

TEST_F(LogFinder, StopShowsTheMatchesFoundSoFar)
{
    Limits(false, "", false, "", false, "");
    Find(Write(QStringLiteral("slow.log"), SlowFile()), QStringLiteral("\u0100 HIT"));
    QPushButton* find = W<QPushButton>("bFind");
    ASSERT_EQ(find->text(), "Stop");
    QTest::mouseClick(find, Qt::LeftButton);
    // Caption and status change within the click itself, while the worker may still be running.
    EXPECT_EQ(find->text(), "Find");
    EXPECT_EQ(Status(), "Search was terminated.");
    // Waits on the pointer because the caption already reads "Find". When the worker's end
    // arrives, the counts replace the termination message.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return dlg->LogFileFinderThread == nullptr; }));
    const QString status = Status();
    ASSERT_TRUE(status.startsWith("Matches: ")) << status.toStdString();
    // The second space-separated field is the number: "Matches: 42   Result lines: 42" gives 42.
    // Fewer than 3000000 shows that the scan was cut short.
    const int matches = status.section(' ', 1, 1).toInt();
    EXPECT_LT(matches, 3000000);
    EXPECT_EQ(status, QStringLiteral("Matches: %1   Result lines: %1").arg(matches));
}

TEST_F(LogFinder, ClosingDuringAScanStopsTheWorker)
{
    Limits(false, "", false, "", false, "");
    Find(Write(QStringLiteral("slow.log"), SlowFile()), QStringLiteral("\u0100 HIT"));
    ASSERT_NE(dlg->LogFileFinderThread, nullptr);
    // Unlike Stop, closing has to be finished with the worker by the time it returns, so the
    // pointer is checked at once, without waiting.
    dlg->reject();
    EXPECT_EQ(dlg->LogFileFinderThread, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(W<QPushButton>("bFind")->text(), "Find");
    // The worker's queued end finds no run to finish.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_TRUE(Result().isEmpty());
}

TEST_F(LogFinder, ResultButtonsEllipsisAndTimer)
{
    Find(Write(QStringLiteral("b.log"), "one hit\ntwo\nthree hit\n"), "hit");
    WaitDone();
    ASSERT_EQ(Result(), "one hit\r\nthree hit\r\n");

    const QString saved = dir.filePath("saved.txt");
    // The answer is queued before the click, because the file name is asked for while the click is
    // being handled.
    ui.AnswerFile(saved);
    QTest::mouseClick(W<QPushButton>("BSaveResultToFile"), Qt::LeftButton);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("one hit\r\nthree hit\r\n"));

    QClipboard* clip = QGuiApplication::clipboard();
    // The clipboard is shared with the rest of the desktop session, so its text is put back
    // afterwards.
    const QString before = clip->text();
    QTest::mouseClick(W<QPushButton>("BCopyResultToClipboard"), Qt::LeftButton);
    EXPECT_EQ(clip->text(), "one hit\r\nthree hit\r\n");
    clip->setText(before);

    QTest::mouseClick(W<QPushButton>("BClearResult"), Qt::LeftButton);
    EXPECT_TRUE(Result().isEmpty());

    const QString chosen = dir.filePath("b.log");
    ui.AnswerFile(chosen);
    // The field still holds the path of b.log from the search above. Overwriting it makes sure the
    // final comparison passes only if the button put the chosen path in.
    W<QLineEdit>("EPathToLogFile")->setText(dir.path());
    QTest::mouseClick(W<QToolButton>("EPathToLogFileButton"), Qt::LeftButton);
    EXPECT_EQ(W<QLineEdit>("EPathToLogFile")->text(), chosen);
    EXPECT_EQ(ui.PendingAnswers(), 0);

    // Calls the tick handler directly, so the elapsed-time text is checked without waiting for a
    // real second.
    dlg->TimerLogFinderExecuteTimer();
    EXPECT_EQ(Status(), "1 seconds");
}

// Uses no fixture, since here the application's own menu action has to create the dialog.
TEST(LogFinderMenu, ToolsLogFinderOpensTheDialogModally)
{
    const QString server = testsupport::UniqueServerName(QStringLiteral("logfinder"));
    testsupport::CreateShellForms(server, QString());
    {
        testsupport::TScriptedUI ui;
        QAction* action = FrmMain->findChild<QAction*>(QStringLiteral("LogFinder1"));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), "Log Finder");
        EXPECT_TRUE(action->isEnabled());
        QString title, find;
        // Must be registered before the trigger: a modal dialog keeps trigger() from returning
        // until it is closed, and the reject() in this handler is what closes it. The texts are
        // copied out so they can be checked once the dialog is gone.
        ui.OnDialog([&](QDialog* d) {
            title = d->windowTitle();
            if (auto* b = d->findChild<QPushButton*>(QStringLiteral("bFind"))) find = b->text();
            d->reject();
        });
        action->trigger();
        EXPECT_EQ(title, "Log Finder");
        EXPECT_EQ(find, "Find");
        EXPECT_EQ(ui.PendingAnswers(), 0);
    }
    testsupport::DestroyShellForms(server);
}

} // namespace
