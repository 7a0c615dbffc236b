// What every script window shares, seen on the SQL window and a second kind of script
// window: DBMS_OUTPUT lines whole, the comment buttons, editor keys and zoom, and the
// change into another kind of window.

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UPreferences.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Graphics.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

namespace {

// A second kind of script window: one editor; it never enables the comment buttons.
class TSecondKindWindow : public TFrmMDIChildWithScript {
public:
    explicit TSecondKindWindow(QWidget* owner) : TFrmMDIChildWithScript(owner)
    {
        sWindowCaptionFull = QStringLiteral("Second - ");
        sWindowCaptionShort = QStringLiteral("2 - ");
        auto* layout = new QVBoxLayout(this);
        Memo = new editor::TSyntaxMemo(this);
        Memo->setObjectName(QStringLiteral("SecondMemo"));
        layout->addWidget(Memo);
        FormCreate();
        InitSynMemoEvents(Memo, true);
    }
    QString WindowClassName() const override { return QStringLiteral("TSecondKindWindow"); }
    editor::TSyntaxMemo* Memo;
};

class ScriptWindowBase : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // The editor keys of the preferences.
        DM_Pref = new TDM_Pref();
        UFrmMDIChildWithScript::RegisterScriptWindowClass(QStringLiteral("TSecondKindWindow"), QStringLiteral("Second Window"),
                                                          [](QWidget* owner) { return new TSecondKindWindow(owner); });
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
    }
    void TearDown() override
    {
        UFrmMDIChildWithScript::UnregisterScriptWindowClass(QStringLiteral("TSecondKindWindow"));
        Prefs().Reset();
        TSQLWindowFixture::TearDown();
        delete DM_Pref;
        DM_Pref = nullptr;
    }

    // Runs a block whose call writes these DBMS_OUTPUT lines, with the Output ticked.
    void RunWithOutput(const QStringList& lines)
    {
        TStandinAnswer answer = TStandinAnswer::Done();
        answer.Output = lines;
        const int id = Server->On(QStringLiteral("begin produce; end;"), answer);
        W->CBOutputEnabled->setChecked(true);
        W->SMSQLWin->SetText(QStringLiteral("begin produce; end;"));
        Server->ClearLog();
        FrmMain->actExecute->trigger();
        Server->RemoveHandler(id);
    }

    int OutputCalls() const
    {
        int calls = 0;
        for (const QString& s : Server->Statements())
            if (s.contains(QLatin1String("get_lines"))) ++calls;
        return calls;
    }

    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(ScriptWindowBase, DBMSOutputLinesArriveWholeOnceAndInOrder)
{
    testsupport::AnswerDBMSOutputBlock(*Server);
    QStringList twelve, wide, many;
    for (int i = 1; i <= 12; ++i) twelve << QStringLiteral("line %1").arg(i);
    for (int i = 0; i < 3; ++i) wide << QString(10000, QChar(0x00E9 + i));   // 20,000 bytes each
    for (int i = 0; i < 40; ++i) many << QString(32767, QChar(u'a' + i % 26));
    const struct {
        const char* Name;
        QStringList Lines;
    } cases[] = {
        {"twelve short lines", twelve},
        {"empty lines between others", {"a", "", "", "b", ""}},
        {"one line of 32767 bytes", {QString(32767, u'x')}},
        {"lines of 10,000 two-byte characters", wide},
        {"forty lines of 32767 bytes", many},
    };
    for (const auto& c : cases) {
        W->SMOutput->SetText(QString());
        Ui.Messages.clear();
        RunWithOutput(c.Lines);
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.Name;
        EXPECT_TRUE(W->SMOutput->Text().split(u'\n') == c.Lines) << c.Name;
        qint64 bytes = 0;
        for (const QString& l : c.Lines) bytes += l.toUtf8().size() + 1;
        EXPECT_LE(OutputCalls(), bytes / 32768 + 1) << c.Name;
        for (int line = 0; line < W->SMOutput->lines(); ++line)
            ASSERT_EQ(W->SMOutput->LineState(line), editor::lsNormal) << c.Name;
    }
}

TEST_F(ScriptWindowBase, AFailingOutputCallShowsTheServerTextKeepsTheLinesReadAndTheWindowUsable)
{
    int calls = 0;
    Server->OnMatch(QStringLiteral("sys\\.dbms_output\\.get_lines"), [&calls](const TStandinCall& c) {
        if (++calls == 2) return TStandinAnswer::Error(6502, QStringLiteral("PL/SQL: numeric or value error"));
        return testsupport::DBMSOutputAnswer(c);
    });
    QStringList lines;
    for (int i = 0; i < 10; ++i) lines << QString(32767, QChar(u'a' + i));   // more than one call holds
    RunWithOutput(lines + QStringList{QStringLiteral("the rest")});
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-06502")));
    EXPECT_TRUE(W->SMOutput->Text().split(u'\n') == lines);
    EXPECT_TRUE(W->FCanExecute);
    W->SMSQLWin->SetText(QStringLiteral("select * from t"));
    FrmMain->actExecute->trigger();
    EXPECT_EQ(W->StatusText(), QStringLiteral("1 row selected"));
}

TEST_F(ScriptWindowBase, ChangeWindowToMovesTheTextPlacementAndTheSaveQuestion)
{
    W->ChangeWindowToMDIChild1Popup();
    const auto visible = [this](const char* kind) {
        QAction* a = W->ChangeWindowToMDIChild1->findChild<QAction*>(QLatin1String(kind));
        return a && a->isVisible();
    };
    EXPECT_FALSE(visible("TFrmSQLWindow"));       // its own kind
    EXPECT_TRUE(visible("TFrmCommandWindow"));
    EXPECT_TRUE(visible("TSecondKindWindow"));

    FrmMain->MdiArea()->addSubWindow(new QWidget)->show();   // a second window: no longer maximised
    auto* sub = qobject_cast<QMdiSubWindow*>(W->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->setGeometry(12, 24, 420, 310);
    W->SMSQLWin->SetText(QStringLiteral("select 1\nfrom dual"));
    W->SMSQLWin->SetCaretPos({8, 0});
    W->SMSQLWin->SetSelText(QStringLiteral(" x"));
    W->SetNeedSave(true);
    TFrmMDIChildWithScript* changed = W->ChangeWindowTo(QStringLiteral("TSecondKindWindow"));
    W = nullptr;
    auto* second = dynamic_cast<TSecondKindWindow*>(changed);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(FrmMain->MdiArea()->subWindowList().contains(sub));   // the old window closed
    EXPECT_EQ(second->Memo->Text(), QStringLiteral("select 1 x\nfrom dual"));
    EXPECT_EQ(second->Memo->LineState(0), editor::lsNormal);
    EXPECT_TRUE(second->FNeedSave);
    auto* newSub = qobject_cast<QMdiSubWindow*>(second->parentWidget());
    ASSERT_NE(newSub, nullptr);
    EXPECT_EQ(newSub->geometry(), QRect(12, 24, 420, 310));
    EXPECT_TRUE(Ui.Messages.isEmpty());

    // And back into a SQL window.
    auto* sql = dynamic_cast<TFrmSQLWindow*>(second->ChangeWindowTo(QStringLiteral("TFrmSQLWindow")));
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([sql] { return !sql->SessionConnectRunning(); }));
    EXPECT_EQ(sql->SMSQLWin->Text(), QStringLiteral("select 1 x\nfrom dual"));
    EXPECT_TRUE(sql->FNeedSave);

    // The moved text is the new editor's own: analysed, marked where edited, and undo does
    // not lead back to an empty editor.
    editor::TSyntaxMemo* m = sql->SMSQLWin;
    ASSERT_NE(m->SyntResults(), nullptr);
    m->SyntResults()->AnalyzeToCompletion();
    ASSERT_GT(m->SyntResults()->TokenCount(), 0);
    EXPECT_EQ(m->SyntResults()->TokenText(0), QStringLiteral("select"));
    EXPECT_FALSE(m->isUndoAvailable());
    m->SetCaretPos({0, 1});
    m->SetSelText(QStringLiteral("-- "));
    EXPECT_EQ(m->Text(), QStringLiteral("select 1 x\n-- from dual"));
    EXPECT_EQ(m->LineState(0), editor::lsNormal);
    EXPECT_EQ(m->LineState(1), editor::lsModified);
    m->SyntResults()->AnalyzeToCompletion();
    EXPECT_EQ(m->SyntResults()->TokenText(m->SyntResults()->TokenCount() - 1), QStringLiteral("-- from dual"));
}

TEST_F(ScriptWindowBase, ChangeWindowToIsRefusedWhileTheWindowExecutes)
{
    W->SMSQLWin->SetText(QStringLiteral("select * from t"));
    const int windows = FrmMain->MdiArea()->subWindowList().size();
    auto latch = Server->BlockNextCall(QStringLiteral("from t"));
    TFrmMDIChildWithScript* changed = W;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!latch->IsBlocked()) return;
        poll.stop();
        changed = W->ChangeWindowTo(QStringLiteral("TSecondKindWindow"));
        latch->Release();
    });
    poll.start(1);
    FrmMain->actExecute->trigger();
    EXPECT_EQ(changed, nullptr);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Script is still executing.\r\nPlease break executing before change window.")});
    EXPECT_EQ(FrmMain->MdiArea()->subWindowList().size(), windows);
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("select * from t"));
    EXPECT_EQ(W->StatusText(), QStringLiteral("1 row selected"));
}

TEST_F(ScriptWindowBase, TheCommentButtonsFollowTheActiveWindowAndActOnIt)
{
    QMdiSubWindow* sqlSub = FrmMain->MdiArea()->activeSubWindow();
    EXPECT_TRUE(FrmMain->tbSelectionComment->isEnabled());
    EXPECT_TRUE(FrmMain->tbSelectionUnComment->isEnabled());
    auto* second = new TSecondKindWindow(FrmMain);
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    EXPECT_FALSE(FrmMain->tbSelectionComment->isEnabled());
    EXPECT_FALSE(FrmMain->tbSelectionUnComment->isEnabled());
    FrmMain->MdiArea()->setActiveSubWindow(sqlSub);
    EXPECT_TRUE(FrmMain->tbSelectionComment->isEnabled());

    W->SMSQLWin->SetText(QStringLiteral("select 1"));
    W->SMSQLWin->SelectAll();
    FrmMain->tbSelectionComment->click();
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("/*select 1*/"));
    FrmMain->tbSelectionUnComment->click();
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("select 1"));
    // The text menu offers the same commands.
    W->SMSQLWin->SelectAll();
    W->PMForText->findChild<QAction*>(QStringLiteral("CommentMDIChild1"))->trigger();
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("/*select 1*/"));

    second->close();
    Ui.Answer(vcl::IDNO);   // "Save changes?" of the typed text: closed unsaved
    for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList()) s->close();
    EXPECT_FALSE(FrmMain->tbSelectionComment->isEnabled());
    W = nullptr;
}

TEST_F(ScriptWindowBase, EditorKeysStylesAndZoomInAFocusedEditor)
{
    editor::TSyntaxMemo* m = W->SMSQLWin;
    for (const char* style : {"StyleGotoWordInit", "StyleSelectBlock", "StyleBg", "StyleColorMark", "StyleSQLTextError"})
        EXPECT_TRUE(m->HasUserStyle(QLatin1String(style))) << style;
    ASSERT_NE(W->KeyDispatcherOf(m), nullptr);
    ASSERT_NE(W->KeyDispatcherOf(W->SMOutput), nullptr);
    m->setFocus();

    // A two-stroke key of the map, and a key the user gave a command.
    m->SetText(QStringLiteral("abc"));
    m->SelectAll();
    QTest::keyClick(m, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(m, Qt::Key_N);
    EXPECT_EQ(m->Text(), QStringLiteral("ABC"));
    for (editor::TKeyCommand& c : DM_Pref->SyntKeyMapping1->Commands())
        if (c.Name == QLatin1String("Selection Lower Case")) c.Keys = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)};
    m->SelectAll();
    QTest::keyClick(m, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m->Text(), QStringLiteral("abc"));

    // Ctrl+numpad minus toggles line comments both ways.
    m->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    m->SetText(QStringLiteral("a\n  b"));
    m->SelectAll();
    QTest::keyClick(m, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(m->Text(), QStringLiteral("--a\n--  b"));
    QTest::keyClick(m, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(m->Text(), QStringLiteral("a\n  b"));

    // Zoom between 5 and 32 points, back to the preferences' size, only while allowed.
    const auto size = [m] { return m->Font().pointSize() > 0 ? m->Font().pointSize() : m->Font().pixelSize(); };
    const QFont preferred = vcl::FontToQFont(Prefs().Font(pfSynMemoDemo));
    const int defaultSize = preferred.pointSize() > 0 ? preferred.pointSize() : preferred.pixelSize();
    Prefs().Set(Pref::CBUIEditorScrollText, true);
    for (int i = 0; i < 40; ++i) QTest::keyClick(m, Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(size(), 32);
    for (int i = 0; i < 40; ++i) QTest::keyClick(m, Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(size(), 5);
    QTest::keyClick(m, Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(size(), defaultSize);
    QWheelEvent wheel(QPointF(20, 20), m->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m->viewport(), &wheel);
    EXPECT_EQ(size(), defaultSize + 1);
    Prefs().Set(Pref::CBUIEditorScrollText, false);
    QTest::keyClick(m, Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    QCoreApplication::sendEvent(m->viewport(), &wheel);
    EXPECT_EQ(size(), defaultSize + 1);
    EXPECT_EQ(m->Text(), QStringLiteral("a\n  b"));   // no key reached the text
}
