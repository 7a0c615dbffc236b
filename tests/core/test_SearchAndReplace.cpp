// "Search & Replace Text" on an editor with the PL/SQL highlighter, driven by its buttons:
// options on one text, the scope from the selection, counts, histories, transparency, the
// bad input; and the Go to Line dialog with its key and history.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFrmGoToLine.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/ScriptedUI.h"

namespace {

const QString kText = QStringLiteral(
    "select v_total, V_TOTAL$x from dual;\n"     // 0
    "-- v_total of caf\u00e9 \U0001F600 v_total\n"  // 1
    "update t set v_total = v_total + 1;\n"      // 2
    "commit;\n");                                // 3

class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Memo.resize(600, 300);
        Memo.SetSyntAnalyzer(UDM::CreateSyntAnalyzerPLSQL(&Memo));
        Memo.SetText(kText);
        Memo.show();
        UFrmSearchAndReplaceText::ReCreateSearchWindow(nullptr, &Memo);
        F = FrmSearchAndReplaceText;
        ASSERT_TRUE(F);
    }
    void TearDown() override { delete FrmSearchAndReplaceText.data(); }

    void Set(const char* text, bool caseSensitive = false, bool whole = false, bool regExp = false)
    {
        F->cbSearchText->setCurrentText(QString::fromUtf8(text));
        F->cbSearchCaseSensitive->setChecked(caseSensitive);
        F->cbSearchWholeWords->setChecked(whole);
        F->cbRegularExpression->setChecked(regExp);
    }
    QString State() const { return F->LabelState->isVisible() ? F->LabelState->text() : QString(); }
    bool StateIsRed() const { return F->LabelState->styleSheet().contains(QStringLiteral("red")); }
    void Select(int from, int to)
    {
        Memo.SendScintilla(QsciScintillaBase::SCI_SETSEL, Memo.CharToBytePos(from), Memo.CharToBytePos(to));
    }
    QStringList History(QComboBox* c) const
    {
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return items;
    }

    testsupport::TScriptedUI Ui;
    editor::TSyntaxMemo Memo;
    TFrmSearchAndReplaceText* F = nullptr;
};

} // namespace

TEST_F(SearchWindow, OptionsAsATable)
{
    const struct {
        const char* Text;
        bool Case, Whole, RegExp;
        int Found;
    } cases[] = {
        {"v_total", false, false, false, 6}, {"v_total", true, false, false, 5},  {"v_total", false, true, false, 5},
        {"V_TOTAL", true, true, false, 0},   {"v_total\\$", false, false, true, 1}, {"caf\u00e9 \\S+", true, false, true, 1},
        {"V_TOTAL$X", false, true, false, 1},
    };
    for (const auto& c : cases) {
        Set(c.Text, c.Case, c.Whole, c.RegExp);
        F->bSearchAll->click();
        EXPECT_EQ(State(), QStringLiteral("%1 item(s)\nfound").arg(c.Found)) << c.Text;
        EXPECT_FALSE(StateIsRed());
    }
    EXPECT_EQ(Memo.Text(), kText);
}

TEST_F(SearchWindow, SearchSelectsOccurrencesInTurnAndCycles)
{
    Set("v_total", true, true);
    const auto selStart = [this] { return Memo.ByteToCharPos(Memo.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)); };
    QList<int> starts;
    for (int i = 0; i < 5; ++i) {
        F->bSearchNext->click();
        starts << selStart();
        EXPECT_EQ(Memo.SelText(), QStringLiteral("v_total"));
    }
    QList<int> expected;
    const QRegularExpression word(QStringLiteral("(?<![\\w$#])v_total(?![\\w$#])"));
    for (auto it = word.globalMatch(kText); it.hasNext();) expected << int(it.next().capturedStart());
    EXPECT_EQ(starts, expected);
    // Without Cycle the end is the end.
    F->CBCycle->setChecked(false);
    F->bSearchNext->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("Search string 'v_total' not found.")});
    F->CBCycle->setChecked(true);
    F->bSearchNext->click();
    EXPECT_EQ(selStart(), expected.first());
    // Backward from the first: with Cycle, the last one.
    F->rbDirectionBackward->setChecked(true);
    F->bSearchNext->click();
    EXPECT_EQ(selStart(), expected.last());
    F->bSearchNext->click();
    EXPECT_EQ(selStart(), expected[3]);
}

TEST_F(SearchWindow, ScopeComesFromTheSelection)
{
    const int line2 = int(kText.indexOf(QStringLiteral("update")));
    const int line3 = int(kText.indexOf(QStringLiteral("commit")));
    // Three lines: Selection; within one line: Global; two adjacent lines: as it was.
    Select(0, line2 + 3);
    UFrmSearchAndReplaceText::CreateSearchWindow(nullptr, &Memo);
    EXPECT_TRUE(F->rbScopeSelection->isChecked());
    Select(line3 - 3, line3 + 2);
    UFrmSearchAndReplaceText::CreateSearchWindow(nullptr, &Memo);
    EXPECT_TRUE(F->rbScopeSelection->isChecked());
    Select(2, 5);
    UFrmSearchAndReplaceText::CreateSearchWindow(nullptr, &Memo);
    EXPECT_TRUE(F->rbScopeGlobal->isChecked());
    Select(line2 - 3, line2 + 2);
    UFrmSearchAndReplaceText::CreateSearchWindow(nullptr, &Memo);
    EXPECT_TRUE(F->rbScopeGlobal->isChecked());

    // Counting and searching stay within the selection it started from.
    Select(line2, line3);
    F->rbScopeSelection->setChecked(true);
    Set("v_total", false, true);
    F->bSearchAll->click();
    EXPECT_EQ(State(), QStringLiteral("2 item(s)\nfound"));
    F->bSearchNext->click();
    F->bSearchNext->click();
    F->bSearchNext->click();   // cycles within the selection
    EXPECT_EQ(Memo.CaretPos().Y, 2);
    F->bReplaceAll->click();
    EXPECT_EQ(State(), QStringLiteral("2 item(s)\nreplaced"));
    EXPECT_EQ(Memo.LineText(1), kText.section(u'\n', 1, 1));

    // No selection: said in red, nothing searched.
    Memo.SetCaretPos({0, 0});
    F->rbScopeSelection->setChecked(true);
    F->bSearchAll->click();
    EXPECT_EQ(State(), QStringLiteral("there is no selected text"));
    EXPECT_TRUE(StateIsRed());
}

TEST_F(SearchWindow, ReplaceTakesTheSelectedOccurrenceAndReplaceAllIsOneUndoStep)
{
    Set("V_TOTAL", false, true);
    F->cbReplaceText->setCurrentText(QStringLiteral("sum"));
    const int second = int(kText.indexOf(QStringLiteral("v_total of")));
    Select(second, second + 7);
    F->bReplace->click();
    EXPECT_TRUE(Memo.LineText(1).startsWith(QStringLiteral("-- sum of")));
    EXPECT_EQ(Memo.SelText(), QStringLiteral("v_total"));   // the next one is shown
    EXPECT_EQ(Memo.CaretPos().Y, 1);
    Memo.undo();
    EXPECT_EQ(Memo.Text(), kText);

    F->bReplaceAll->click();
    EXPECT_EQ(State(), QStringLiteral("5 item(s)\nreplaced"));
    EXPECT_FALSE(Memo.Text().contains(QStringLiteral("v_total ")));
    // The regular expression reads the highlighter's copy, which follows the edits.
    Set("sum \\+", false, false, true);
    F->bSearchAll->click();
    EXPECT_EQ(State(), QStringLiteral("1 item(s)\nfound"));
    Memo.undo();
    EXPECT_EQ(Memo.Text(), kText);
}

// Each case replaces through the button and one undo gives the text back exactly, the
// highlighter's copy following both ways.
TEST_F(SearchWindow, ReplaceAllCasesAndTheirUndo)
{
    const int line2 = int(kText.indexOf(QStringLiteral("update")));
    const int line3 = int(kText.indexOf(QStringLiteral("commit")));
    const struct {
        const char* Text;
        bool Case, Whole, RegExp;
        const char* With;
        int From, To;   // the selection taken as the scope; -1: the whole text
        int Count;
        const char* Lines;   // the text after, without the last line break
    } cases[] = {
        {"v_total", false, true, false, "sum", -1, -1, 5,
         "select sum, V_TOTAL$x from dual;\n-- sum of caf\u00e9 \U0001F600 sum\nupdate t set sum = sum + 1;\ncommit;"},
        {"V_TOTAL", true, false, false, "\u00e9", -1, -1, 1,
         "select v_total, \u00e9$x from dual;\n-- v_total of caf\u00e9 \U0001F600 v_total\nupdate t set v_total = v_total + 1;\ncommit;"},
        // Groups, a character of two bytes among them.
        {"(\\w+)\\$(\\w)|caf(\\S)", false, false, true, "\\2_\\1[\\3]", -1, -1, 2,
         "select v_total, x_V_TOTAL[] from dual;\n-- v_total of _[\u00e9] \U0001F600 v_total\nupdate t set v_total = v_total + 1;\ncommit;"},
        // Empty matches: one at each line start.
        {"^", false, false, true, "> ", -1, -1, 4,
         "> select v_total, V_TOTAL$x from dual;\n> -- v_total of caf\u00e9 \U0001F600 v_total\n> update t set v_total = v_total + 1;\n> commit;"},
        // Only within the selection.
        {"v_total", false, true, false, "x", line2, line3, 2,
         "select v_total, V_TOTAL$x from dual;\n-- v_total of caf\u00e9 \U0001F600 v_total\nupdate t set x = x + 1;\ncommit;"},
        // Line breaks go: one edit of the lines.
        {";\\n(?=commit)", false, false, true, "; ", -1, -1, 1,
         "select v_total, V_TOTAL$x from dual;\n-- v_total of caf\u00e9 \U0001F600 v_total\nupdate t set v_total = v_total + 1; commit;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Set(c.Text, c.Case, c.Whole, c.RegExp);
        F->cbReplaceText->setCurrentText(QString::fromUtf8(c.With));
        if (c.From >= 0) {
            Select(c.From, c.To);
            F->rbScopeSelection->setChecked(true);
        } else {
            Memo.SetCaretPos({0, 0});
            F->rbScopeGlobal->setChecked(true);
        }
        F->bReplaceAll->click();
        EXPECT_EQ(State(), QStringLiteral("%1 item(s)\nreplaced").arg(c.Count));
        EXPECT_EQ(Memo.Text(), QString::fromUtf8(c.Lines) + u'\n');
        EXPECT_EQ(Memo.SyntResults()->Text(), Memo.Text());
        Memo.undo();
        EXPECT_EQ(Memo.Text(), kText);
        EXPECT_EQ(Memo.SyntResults()->Text(), kText);
        EXPECT_FALSE(Memo.isUndoAvailable());
    }
}

// Scripts past the highlighter's full refresh and past what it lexes again at once: the
// analysis after Replace All, its undo and redo is that of the text; a marker stays on its
// line, only lines with an occurrence are marked changed.
TEST_F(SearchWindow, ReplaceAllOnLongScriptsKeepsAnalysisAndMarkers)
{
    const auto script = [](int lines, const QString& word) {
        QString s;
        for (int i = 0; i < lines; ++i)
            s += i % 3 == 0 ? QStringLiteral("begin null; end; -- row %1\n").arg(i)
                            : QStringLiteral("  %1 := %1 + %2; /* %3 */\n").arg(word).arg(i).arg(i % 7);
        return s;
    };
    const auto sameAnalysis = [this](const QString& text) {
        editor::TSyntResults* r = Memo.SyntResults();
        r->AnalyzeToCompletion();
        editor::TSyntResults fresh(Memo.SyntAnalyzer(), nullptr);
        fresh.SetText(text);
        fresh.AnalyzeToCompletion();
        ASSERT_EQ(r->Text(), text);
        ASSERT_EQ(r->LineCount(), fresh.LineCount());
        ASSERT_EQ(r->TokenCount(), fresh.TokenCount());
        ASSERT_EQ(r->RangeCount(), fresh.RangeCount());
        for (int k = 0; k < r->TokenCount(); ++k) {
            ASSERT_EQ(r->Token(k).Start, fresh.Token(k).Start) << k;
            ASSERT_EQ(r->Token(k).Length, fresh.Token(k).Length) << k;
            ASSERT_EQ(r->Token(k).Format, fresh.Token(k).Format) << k;
        }
        for (int l = 0; l < r->LineCount(); l += 97) ASSERT_EQ(r->FoldLevel(l), fresh.FoldLevel(l)) << l;
    };
    for (int lines : {300, 12000}) {
        SCOPED_TRACE(lines);
        const QString before = script(lines, QStringLiteral("v_total"));
        const QString after = script(lines, QStringLiteral("sum_\u00e9"));
        Memo.SetText(before);
        Memo.SyntResults()->AnalyzeToCompletion();
        Memo.SendScintilla(QsciScintillaBase::SCI_MARKERADD, long(lines / 2), 1L);
        // A caret among the replaced lines stays on its line.
        Memo.SetCaretPos({4, lines / 2 + 1});
        Set("v_total", true, true);
        F->cbReplaceText->setCurrentText(QStringLiteral("sum_\u00e9"));
        F->rbScopeGlobal->setChecked(true);
        F->bReplaceAll->click();
        EXPECT_EQ(State(), QStringLiteral("%1 item(s)\nreplaced").arg(2 * (lines - (lines + 2) / 3)));
        EXPECT_EQ(Memo.Text(), after);
        sameAnalysis(after);
        EXPECT_TRUE(Memo.markersAtLine(lines / 2) & (1 << 1));
        EXPECT_EQ(Memo.CaretPos(), (editor::TPoint{4, lines / 2 + 1}));
        EXPECT_EQ(Memo.LineState(1), editor::lsModified);
        EXPECT_EQ(Memo.LineState(3), editor::lsNormal);

        Memo.undo();
        EXPECT_EQ(Memo.Text(), before);
        sameAnalysis(before);
        EXPECT_FALSE(Memo.isUndoAvailable());
        Memo.redo();
        EXPECT_EQ(Memo.Text(), after);
        sameAnalysis(after);
    }
}

TEST_F(SearchWindow, BadInput)
{
    // An invalid expression: its error in red, nothing searched or replaced.
    Set("v_(total", false, false, true);
    F->bReplaceAll->click();
    EXPECT_TRUE(StateIsRed());
    EXPECT_TRUE(State().contains(QStringLiteral("offset"))) << State().toStdString();
    F->bSearchNext->click();
    EXPECT_TRUE(StateIsRed());
    EXPECT_EQ(Memo.Text(), kText);
    EXPECT_TRUE(Ui.Messages.isEmpty());

    // A read-only editor replaces nothing.
    Memo.SetReadOnly(true);
    Set("v_total");
    F->bReplaceAll->click();
    EXPECT_EQ(State(), QStringLiteral("0 item(s)\nreplaced"));
    F->bReplace->click();
    EXPECT_EQ(State(), QStringLiteral("0 item(s)\nreplaced"));
    EXPECT_EQ(Memo.Text(), kText);
    Memo.SetReadOnly(false);

    // Ctrl+V outside the combos: the first line goes to the search combo, the clipboard stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("first line\nsecond line"));
    F->CBCycle->setFocus();
    QTest::keyClick(F, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(F->cbSearchText->currentText(), QStringLiteral("first line"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));

    // No editor at all: the action ends silently.
    delete FrmSearchAndReplaceText.data();
    UFrmSearchAndReplaceText::CreateSearchWindow(nullptr, nullptr);
    F = FrmSearchAndReplaceText;
    Set("v_total");
    F->bSearchAll->click();
    EXPECT_FALSE(F->LabelState->isVisible());
}

TEST_F(SearchWindow, HistoriesKeepThirtyNewestFirst)
{
    F->cbSearchText->clear();
    F->cbReplaceText->clear();
    Set("v_total");
    F->bSearchAll->click();
    F->bSearchAll->click();
    EXPECT_EQ(History(F->cbSearchText), QStringList{QStringLiteral("v_total")});
    for (int i = 1; i <= 31; ++i) {
        Set(QStringLiteral("word%1").arg(i).toUtf8().constData());
        F->cbReplaceText->setCurrentText(QStringLiteral("with%1").arg(i));
        F->bReplaceAll->click();
    }
    const QStringList search = History(F->cbSearchText);
    ASSERT_EQ(search.size(), 30);
    EXPECT_EQ(search.first(), QStringLiteral("word31"));
    EXPECT_EQ(search.last(), QStringLiteral("word2"));
    EXPECT_EQ(History(F->cbReplaceText).size(), 30);
    // Searching never touches the replace history.
    Set("word5");
    F->bSearchAll->click();
    EXPECT_EQ(History(F->cbSearchText).first(), QStringLiteral("word5"));
    EXPECT_EQ(History(F->cbSearchText).size(), 30);
    EXPECT_EQ(History(F->cbReplaceText).first(), QStringLiteral("with31"));

    // The accessors: ten entries joined by CR LF.
    const QString ten = F->GetReplaceTextHistory();
    EXPECT_EQ(ten.split(QStringLiteral("\r\n")).size(), 10);
    EXPECT_TRUE(ten.startsWith(QStringLiteral("with31\r\nwith30\r\n")));
    F->SetReplaceTextHistory(QStringLiteral("a\r\nb"));
    EXPECT_EQ(History(F->cbReplaceText), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    F->SetReplaceText(QStringLiteral("c"));
    EXPECT_EQ(F->GetReplaceText(), QStringLiteral("c"));
}

TEST_F(SearchWindow, TransparencyWithLooseOnlyWhileAnotherWindowIsActive)
{
    const struct {
        int Level;
        bool Loose;
        bool Active;
        int Alpha;
    } cases[] = {
        {0, false, false, 255}, {1, false, true, 210}, {5, false, true, 50},
        {5, true, true, 255},   {5, true, false, 50},  {3, true, false, 130},
    };
    QWidget other;
    other.show();
    for (const auto& c : cases) {
        F->TrackBarTransparency->setValue(c.Level);
        F->cbLoose->setChecked(c.Loose);
        QApplication::setActiveWindow(c.Active ? static_cast<QWidget*>(F) : &other);
        F->UpdTransparency();
        EXPECT_EQ(F->isActiveWindow(), c.Active);
        EXPECT_NEAR(F->windowOpacity(), c.Alpha / 255.0, 0.01) << c.Level << c.Loose << c.Active;
        EXPECT_EQ(F->AlphaBlend, c.Alpha != 255);
    }
}

// ---------------------------------------------------------------------------------------------
// Go to Line

namespace {

class GoToLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        UFrmGoToLine::LastFindNum.clear();
        UFrmGoToLine::ItemsFindNum.clear();
        Memo.SetText(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
        Memo.show();
    }
    // Types the keys into the next dialog's combo and clicks Go.
    void QueueGo(const QString& keys)
    {
        Ui.OnDialog([keys](QDialog* d) {
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"));
            combo->lineEdit()->clear();
            QTest::keyClicks(combo->lineEdit(), keys);
            d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
        });
    }
    void Go(const QString& keys)
    {
        QueueGo(keys);
        UFrmGoToLine::ShowGoToLineDlg(&Memo);
    }
    testsupport::TScriptedUI Ui;
    editor::TSyntaxMemo Memo;
};

} // namespace

TEST_F(GoToLine, GoesToTheLineClampedAndDropsLetters)
{
    const struct {
        const char* Keys;
        int Line;
    } cases[] = {{"3", 2}, {"a4b", 3}, {"99", 4}, {"0", 0}, {"99999999999999999999", 4}};
    for (const auto& c : cases) {
        Memo.SetCaretPos({2, 1});
        Go(QString::fromLatin1(c.Keys));
        EXPECT_EQ(Memo.CaretPos(), (editor::TPoint{0, c.Line})) << c.Keys;
    }
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
}

TEST_F(GoToLine, NoNumberIsSaidAndTheDialogStays)
{
    Memo.SetCaretPos({1, 1});
    bool stayed = false;
    Ui.OnDialog([&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"));
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("abc"));
        EXPECT_EQ(combo->currentText(), QString());
        d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
        stayed = d->isVisible();
        d->reject();
    });
    EXPECT_FALSE(UFrmGoToLine::ShowGoToLineDlg(&Memo));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Please, enter new line number.")});
    EXPECT_EQ(Memo.CaretPos(), (editor::TPoint{1, 1}));
}

TEST_F(GoToLine, KeepsTenNumbersNewestFirst)
{
    for (int n = 1; n <= 11; ++n) Go(QString::number(n));
    Go(QStringLiteral("5"));   // kept already: stays in its place
    EXPECT_EQ(UFrmGoToLine::LastFindNum, QStringLiteral("5"));
    const QStringList items = UFrmGoToLine::ItemsFindNum.split(u'\n');
    EXPECT_EQ(items, QStringList({"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    // The next dialog starts with them.
    Ui.OnDialog([](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"));
        EXPECT_EQ(combo->count(), 10);
        EXPECT_EQ(combo->currentText(), QStringLiteral("5"));
        d->reject();
    });
    UFrmGoToLine::ShowGoToLineDlg(&Memo);
}

TEST_F(GoToLine, CtrlGOrAltGOpensItForAVisibleEditor)
{
    const struct {
        Qt::KeyboardModifiers Mods;
        bool Visible;
        bool Opens;
    } cases[] = {
        {Qt::ControlModifier, true, true},
        {Qt::AltModifier, true, true},
        {Qt::ControlModifier | Qt::ShiftModifier, true, false},
        {Qt::NoModifier, true, false},
        {Qt::ControlModifier, false, false},
    };
    for (const auto& c : cases) {
        Memo.setVisible(c.Visible);
        Memo.SetCaretPos({0, 0});
        if (c.Opens) QueueGo(QStringLiteral("2"));   // for the dialog the key opens
        int key = Qt::Key_G;
        UFrmGoToLine::ShowGoToLineDialog(key, c.Mods, &Memo);
        EXPECT_EQ(key, c.Opens ? 0 : int(Qt::Key_G));
        EXPECT_EQ(Memo.CaretPos().Y, c.Opens ? 1 : 0);
    }
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}
