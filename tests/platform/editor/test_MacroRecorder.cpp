// The macro recorder: what a recording keeps of the user's typing and
// commands, and playing it again where the caret stands.

#include <QTest>
#include <gtest/gtest.h>

#include "platform/editor/KeyMapping.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/SyntaxMemo.h"

using namespace editor;

class MacroRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        Memo.SetText(QStringLiteral("alpha\nbeta\ngamma\ndelta\n"));
        Memo.show();
        Memo.setFocus();
        Recorder.SetSyntMemo(&Memo);
    }
    // Records: go to the line's start, type "-- ", go one line down.
    void RecordCommentLine()
    {
        Recorder.Start();
        QTest::keyClick(&Memo, Qt::Key_Home);
        QTest::keyClicks(&Memo, QStringLiteral("-- "));
        QTest::keyClick(&Memo, Qt::Key_Down);
        Recorder.Stop();
    }
    TSyntaxMemo Memo;
    TMacroRecorder Recorder;
};

TEST_F(MacroRecording, PlaysTypedTextAndMovesWhereTheCaretStands)
{
    Memo.SetCaretPos({2, 0});
    RecordCommentLine();
    ASSERT_EQ(Recorder.Count(), 1);
    EXPECT_FALSE(Recorder.IsRecording());
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("-- alpha"));
    EXPECT_EQ(Memo.CaretPos().Y, 1);

    Recorder.Play(0);
    Recorder.Play(0);
    EXPECT_EQ(Memo.LineText(1), QStringLiteral("-- beta"));
    EXPECT_EQ(Memo.LineText(2), QStringLiteral("-- gamma"));
    EXPECT_EQ(Memo.LineText(3), QStringLiteral("delta"));
    EXPECT_EQ(Memo.CaretPos().Y, 3);

    // One play is one undo step.
    Memo.undo();
    EXPECT_EQ(Memo.LineText(2), QStringLiteral("gamma"));
    EXPECT_EQ(Memo.LineText(1), QStringLiteral("-- beta"));
}

TEST_F(MacroRecording, PlaysOnAnotherEditorAndKeepsEachRecording)
{
    RecordCommentLine();
    Recorder.Start();
    QTest::keyClicks(&Memo, QStringLiteral("x"));
    Recorder.Stop();
    EXPECT_EQ(Recorder.Count(), 2);

    TSyntaxMemo other;
    other.SetText(QStringLiteral("one\ntwo\n"));
    Recorder.SetSyntMemo(&other);
    Recorder.Play(0);
    EXPECT_EQ(other.LineText(0), QStringLiteral("-- one"));
    Recorder.Delete(0);
    Recorder.Play(0);
    // The first macro left the caret at the end of the second line.
    EXPECT_EQ(other.LineText(1), QStringLiteral("twox"));
}

TEST_F(MacroRecording, CancelDropsTheRecordingAndNothingPlaysWithoutOne)
{
    Recorder.Start();
    QTest::keyClicks(&Memo, QStringLiteral("zz"));
    Recorder.Cancel();
    EXPECT_EQ(Recorder.Count(), 0);
    const QString text = Memo.Text();
    Recorder.Play(0);
    Recorder.Play(-1);
    EXPECT_EQ(Memo.Text(), text);

    // Typing after the recording ended is not recorded.
    RecordCommentLine();
    const int steps = Recorder.Macro(0).size();
    QTest::keyClicks(&Memo, QStringLiteral("more"));
    EXPECT_EQ(Recorder.Macro(0).size(), steps);
}

TEST_F(MacroRecording, AnEditorDestroyedWhileRecordingEndsTheRecording)
{
    auto* memo = new TSyntaxMemo();
    Recorder.SetSyntMemo(memo);
    Recorder.Start();
    QTest::keyClicks(memo, QStringLiteral("ab"));
    delete memo;
    EXPECT_EQ(Recorder.SyntMemo(), nullptr);
    Recorder.Stop();
    ASSERT_EQ(Recorder.Count(), 1);
    Recorder.SetSyntMemo(&Memo);
    Memo.SetCaretPos({0, 0});
    Recorder.Play(0);
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("abalpha"));
}

TEST_F(MacroRecording, TheKeyMapsMacroCommandsRecordAndPlay)
{
    const TKeyMapping map;
    TKeyDispatcher dispatcher(&Memo, &map);
    auto run = [&](const char* name) { dispatcher.ExecuteCommand(map.FindCommand(QString::fromLatin1(name))->Command); };
    // Without a recorder they do nothing.
    run("Start Macro Recording");
    EXPECT_FALSE(Recorder.IsRecording());

    dispatcher.MacroRecorder = &Recorder;
    Memo.SetCaretPos({0, 0});
    run("Start Macro Recording");
    EXPECT_TRUE(Recorder.IsRecording());
    QTest::keyClicks(&Memo, QStringLiteral("1"));
    run("Stop Macro Recording");
    run("Play Macro");
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("11alpha"));

    run("Start Macro Recording");
    QTest::keyClicks(&Memo, QStringLiteral("2"));
    run("Cancel Macro Recording");
    EXPECT_EQ(Recorder.Count(), 1);
    run("Play Macro");
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("1121alpha"));
}
