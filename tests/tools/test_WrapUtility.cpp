// The wrap utility: a fake `wrap` on the test's search path (it prints its success line or the
// wrapper's error marker, or neither), the temporary folder gone after each run, the missing
// program named, Execute of either side on the stand-in, the Execute action's focus rule and
// drops from the object tree by kind.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmWrapUtility.h"

namespace {

// The fake program: writes the input, under a first line naming NLS_LANG, to the output; the
// input's folder goes into the log file.
const char* const kFakeWrap = R"SH(#!/bin/sh
for a in "$@"; do
  case "$a" in
    iname=*) in="${a#iname=}" ;;
    oname=*) out="${a#oname=}" ;;
  esac
done
dirname "$in" >> "$WRAP_TEST_LOG"
if grep -q BADWRAP "$in"; then
  echo "PL/SQL Wrapper: Release 19.0.0.0.0"
  echo
  echo "PL/SQL Wrapper error: line 1: syntax error at BADWRAP  "
  exit 1
fi
if grep -q SILENT "$in"; then
  echo "nothing done"
  exit 3
fi
echo "PL/SQL Wrapper: Release 19.0.0.0.0"
echo "Processing $in to $out"
{ echo "-- wrapped ($NLS_LANG)"; cat "$in"; } > "$out"
)SH";

// Each test gets a connected shell and one wrap window. The run's traces sit in Bin: the fake
// program in a sub-folder and its log beside it, so both go when the fixture is destroyed. W is a
// plain pointer that the fixture never deletes, and it must not be used after TearDown has
// destroyed the forms.
class WrapUtility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Bin.isValid());
        SavedPath = qgetenv("PATH");
        // The fake is a separate process and learns the log's place only from its environment, so
        // the variable has to be set before the first wrap run.
        qputenv("WRAP_TEST_LOG", Log().toUtf8());
        Name = testsupport::UniqueServerName(QStringLiteral("wrap"));
        Server = testsupport::CreateShellForms(Name, Programs.path());
        FrmMain->show();
        DM->OraSessionMain->Connect();
        // Connecting can leave a background load running; the window is opened only once that has
        // ended.
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        W = testsupport::OpenNewWindow<TFrmWrapUtility>(FrmMain->findChild<QAction*>(QStringLiteral("WrapUtility1")));
        ASSERT_NE(W, nullptr);
    }
    void TearDown() override
    {
        testsupport::DestroyShellForms(Name);
        // The environment belongs to the whole process, so a search path left at the fake's folder
        // would reach the tests that run after this one.
        qputenv("PATH", SavedPath);
        qunsetenv("WRAP_TEST_LOG");
    }

    QString Log() const { return Bin.filePath(QStringLiteral("wrap.log")); }
    // The search path holds the fake alone (or nothing).
    void UseFake(bool present)
    {
        // Two sub-folders let a test switch between a present and an absent program without
        // deleting anything: "without" is created but stays empty.
        const QString dir = Bin.filePath(present ? QStringLiteral("with") : QStringLiteral("without"));
        QDir().mkpath(dir);
        if (present) {
            QFile f(QDir(dir).filePath(QStringLiteral("wrap")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kFakeWrap);
            // The file is closed before anything runs it, because the content must be flushed and
            // a file still open for writing may be refused for execution. The owner's execute
            // right set next is needed for the search to accept it as a program.
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The old search path is replaced, not extended, so a wrap program installed on the
        // developer's own path cannot be picked up. The test folder stands first.
        qputenv("PATH", dir.toUtf8() + ":/bin:/usr/bin");
        // The fake's own tools are found through /bin; a real wrap is nowhere there.
        ASSERT_TRUE(!present || !TFrmWrapUtility::FindWrapProgram().isEmpty());
    }
    // Gives one entry for each start of the fake, in order, since the script appends its input's
    // folder before it does anything else with the text. No log file means the fake was never
    // started, and the list is then empty.
    QStringList Folders() const
    {
        QFile f(Log());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Bin;
    QTemporaryDir Programs;
    QByteArray SavedPath;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    TFrmWrapUtility* W = nullptr;
};

} // namespace

TEST_F(WrapUtility, TheWrappedTextIsLoadedAndTheRunLeavesNoFile)
{
    UseFake(true);
    // The umlaut and the Greek letters take more than one byte in UTF-8, so a wrong encoding on
    // the way to the program or back would show up in the comparison.
    const QString input = QStringLiteral("create or replace procedure wr_p is\nbegin\n  null; -- Zürich Ωμέγα\nend;");
    W->SynMemoOriginal->SetText(input);
    W->tbWrap->trigger();
    EXPECT_EQ(Ui.Messages.size(), 0) << Ui.Texts().join(u'\n').toStdString();
    // The first line repeats the NLS_LANG that the fake found in its environment, which proves
    // that the window sets it for the run.
    EXPECT_EQ(W->SynMemoWrap->Text(), QStringLiteral("-- wrapped (.AL32UTF8)\n") + input);
    EXPECT_TRUE(W->tbWrap->isEnabled());
    // Each run has a folder of its own, gone afterwards.
    W->tbWrap->trigger();
    const QStringList folders = Folders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_NE(folders[0], folders[1]);
    for (const QString& f : folders) {
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        // The parent of each logged folder must be the temporary folder itself: for /tmp/abc,
        // absolutePath gives /tmp. This works although the folder no longer exists, as only the
        // path text is taken apart.
        EXPECT_EQ(QDir::cleanPath(QFileInfo(f).absolutePath()), QDir::cleanPath(QDir::tempPath()));
    }
}

TEST_F(WrapUtility, WhatTheProgramSaysOtherwiseIsShown)
{
    struct TCase {
        const char* Input;
        bool Present;
        QString Message;
    };
    // The first row prints a banner, a blank line and the error line with two trailing spaces;
    // only the error line is expected, trimmed. The second has neither marker nor output file, so
    // the exit code 3 and the printed text are shown instead. The third finds no program. The
    // fourth has the fake at hand, yet the blank text is refused before it is started.
    const TCase cases[] = {
        {"create procedure BADWRAP is begin null; end;", true, "PL/SQL Wrapper error: line 1: syntax error at BADWRAP"},
        {"select 1 from dual -- SILENT", true,
         "The wrap program ended with exit code 3 without wrapping the text.\nnothing done"},
        {"select 1 from dual", false,
         "The wrap program was not found on the search path (it comes with an Oracle Database home, bin/wrap)."},
        {" \n\t\n ", true, "Input text is empty"},
    };
    for (const TCase& c : cases) {
        UseFake(c.Present);
        // The log starts afresh for each row, so the check after the loop sees the last row alone.
        // The blank input must therefore stay last.
        QFile::remove(Log());
        W->SynMemoWrap->SetText(QStringLiteral("old"));
        W->SynMemoOriginal->SetText(QString::fromUtf8(c.Input));
        Ui.Messages.clear();
        W->tbWrap->trigger();
        EXPECT_EQ(Ui.Texts(), QStringList{c.Message}) << c.Input;
        // The old wrapped text is gone after every kind of failure, so it cannot be mistaken for
        // the result of the current input.
        EXPECT_EQ(W->SynMemoWrap->Text(), QString()) << c.Input;
        for (const QString& f : Folders()) EXPECT_FALSE(QFileInfo::exists(f)) << c.Input;
    }
    // Blank input starts nothing.
    EXPECT_TRUE(Folders().isEmpty());
}

TEST_F(WrapUtility, EitherSideRunsOnTheMainSessionWithItsStatusTexts)
{
    struct TCase {
        bool Input;
        const char* Text;
        QString Status;
        QString Message;
    };
    // The third row is a wrapped unit whose body holds slashes and equals signs and which ends
    // with a slash on its own line; it must still run as one statement. The blank rows report by
    // message and leave the status empty, while the failing insert sets both.
    const TCase cases[] = {
        {true, "create table wr_in (id number)", "Input text was executed.", ""},
        {false, "create table wr_out (id number)", "Wrapped text was executed.", ""},
        {false, "create or replace procedure wr_w wrapped \na000000\n1\nabcd\n7\n2f 6d\nAbCdEf0123+/==\n\n/\n", "Wrapped text was executed.", ""},
        {true, "   \n", "", "Input text is empty"},
        {false, "", "", "Wrapped text is empty"},
        {false, "insert into wr_missing values (1)", "Wrapped text was executed with errors.",
         "ORA-00942: table or view does not exist"},
    };
    for (const TCase& c : cases) {
        Ui.Messages.clear();
        // Without this reset, the first blank row would still show "Wrapped text was executed."
        // from the row before it.
        W->SetStatusBarStatus(QString());
        (c.Input ? W->SynMemoOriginal : W->SynMemoWrap)->SetText(QString::fromUtf8(c.Text));
        (c.Input ? W->tbExecuteForInputText : W->tbExecuteForWrapText)->trigger();
        EXPECT_EQ(W->StatusText(), c.Status) << c.Text;
        if (c.Message.isEmpty()) EXPECT_TRUE(Ui.Messages.isEmpty()) << c.Text;
        else {
            // This stops the test before Messages[0] is read from an empty list.
            ASSERT_EQ(Ui.Messages.size(), 1) << c.Text;
            EXPECT_TRUE(Ui.Messages[0].Text.startsWith(c.Message)) << Ui.Messages[0].Text.toStdString();
        }
    }
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    // One table comes from each side, so a count of 2 shows that both sides really reached the
    // main session. The names are in capitals because Oracle stores unquoted names that way.
    q.SetSQL(QStringLiteral("select count(*) n from user_tables where table_name in ('WR_IN', 'WR_OUT')"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("N"))->AsInteger(), 2);
    q.Close();
    q.SetSQL(QStringLiteral("select status from user_objects where object_name = 'WR_W'"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("VALID"));
}

TEST_F(WrapUtility, TheExecuteCommandRunsTheSideThatHasTheFocus)
{
    W->SynMemoOriginal->SetText(QStringLiteral("create table wr_focus_in (id number)"));
    W->SynMemoWrap->SetText(QStringLiteral("create table wr_focus_out (id number)"));
    W->tbClearAll->trigger();
    EXPECT_TRUE(W->SynMemoOriginal->Text().isEmpty());
    EXPECT_TRUE(W->SynMemoWrap->Text().isEmpty());
    // Only the wrapped side is filled again, so running the wrong side would bring a message about
    // empty text instead of the expected status.
    W->SynMemoWrap->SetText(QStringLiteral("create table wr_focus_out (id number)"));
    // Focus is moved without naming either editor. The Execute action stays enabled in that state
    // and answers with a request to choose a script.
    W->PanelOriginal->setFocus();
    W->setFocus();
    ASSERT_TRUE(FrmMain->actExecute->isEnabled());
    FrmMain->actExecute->trigger();
    EXPECT_EQ(Ui.Texts(), QStringList{"Please set focus to script for execute"});
    Ui.Messages.clear();
    W->SynMemoWrap->setFocus();
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
    EXPECT_EQ(W->StatusText(), QStringLiteral("Wrapped text was executed."));
    // After the run the window is back in its idle state: it can execute again and has nothing to
    // break.
    EXPECT_TRUE(W->FCanExecute);
    EXPECT_FALSE(W->FCanBreak);
}

TEST_F(WrapUtility, TheInputTakesTheDDLOfADraggedStoredUnitOnly)
{
    // The routes are shared by the whole program. They are copied here and put back at the end,
    // because the lambdas set below would outlive this test, and one of them refers to its local
    // list.
    const UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    QList<UObjectsOperations::TObjectIdentity> dragged;
    // The returned text spells out kind, owner and name, so the editor's content tells which
    // dragged node was chosen.
    UObjectsOperations::Routes().GetDDLForObj = [](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&) {
        return QStringLiteral("DDL %1 %2.%3").arg(int(kind)).arg(owner, name);
    };
    // Plays a drag in its two steps: the move asks for acceptance, and the drop follows only if it
    // was given. The flag is false before the question, so a handler that sets nothing counts as a
    // refusal. The payload names no object; the nodes come from the DraggedObjects route.
    const auto drop = [&](bool& accepted) {
        QMimeData mime;
        mime.setData(QLatin1String(UObjectsOperations::ObjectTreeDragType()), QByteArray("x"));
        QDragMoveEvent over(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        accepted = false;
        emit W->SynMemoOriginal->DragOver(&over, accepted);
        if (!accepted) return;
        QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        bool handled = false;
        emit W->SynMemoOriginal->DragDrop(&ev, handled);
        EXPECT_TRUE(handled);
    };
    // No browser tells the dragged nodes yet: refused.
    UObjectsOperations::Routes().DraggedObjects = nullptr;
    bool accepted = true;
    W->SynMemoOriginal->SetText(QStringLiteral("before"));
    drop(accepted);
    EXPECT_FALSE(accepted);
    // The list is captured by reference, so assigning it in the loop changes what the next drag
    // reports.
    UObjectsOperations::Routes().DraggedObjects = [&dragged](const QMimeData*) { return dragged; };
    struct TCase {
        QList<UObjectsOperations::TObjectIdentity> Nodes;
        bool Accepted;
        QString Text;
    };
    // A type header and a table are refused and leave the text alone. In the mixed drag the table
    // is passed over and the trigger behind it is taken, so the result is the DDL of HR.TRG only.
    // An accepted drop replaces the whole text.
    const TCase cases[] = {
        {{{igType_Header, "SCOTT", "T_SPEC", ""}}, false, "before"},
        {{{igTable, "SCOTT", "EMP", ""}}, false, "before"},
        {{{igPackage_Header, "SCOTT", "PKG", ""}}, true, QStringLiteral("DDL %1 SCOTT.PKG").arg(int(igPackage_Header))},
        {{{igTable, "SCOTT", "EMP", ""}, {igTrigger, "HR", "TRG", ""}}, true, QStringLiteral("DDL %1 HR.TRG").arg(int(igTrigger))},
        {{{igType_Body, "SCOTT", "T", ""}}, true, QStringLiteral("DDL %1 SCOTT.T").arg(int(igType_Body))},
    };
    for (const TCase& c : cases) {
        dragged = c.Nodes;
        W->SynMemoOriginal->SetText(QStringLiteral("before"));
        drop(accepted);
        EXPECT_EQ(accepted, c.Accepted) << c.Text.toStdString();
        EXPECT_EQ(W->SynMemoOriginal->Text(), c.Text);
    }
    UObjectsOperations::Routes() = saved;
}

TEST_F(WrapUtility, FilesAndTheClipboardTakeEitherSidesText)
{
    const QString file = Bin.filePath(QStringLiteral("in.sql"));
    W->SynMemoOriginal->SetText(QStringLiteral("create procedure p is begin null; end;"));
    // The file name is queued before the trigger, since the command asks for it while it runs.
    // Saving from one side and opening the same file into the other checks both commands in one
    // round trip.
    Ui.AnswerFile(file);
    W->tbSaveForInputText->trigger();
    Ui.AnswerFile(file);
    W->tbOpenForWrapText->trigger();
    EXPECT_EQ(W->SynMemoWrap->Text(), QStringLiteral("create procedure p is begin null; end;"));
    // Copy: the selection when there is one, else the whole text.
    W->tbCopyForWrapText->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), W->SynMemoWrap->Text());
    W->SynMemoWrap->setSelection(0, 0, 0, 16);
    W->tbCopyForWrapText->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("create procedure"));
    // The input side still holds the full statement, so it is emptied first and the pasted words
    // are then its whole content.
    W->tbClearForInputText->trigger();
    W->tbPasteForInputText->trigger();
    EXPECT_EQ(W->SynMemoOriginal->Text(), QStringLiteral("create procedure"));
    QGuiApplication::clipboard()->clear();
    // Both queued file names must have been used, one by the save and one by the open.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}
