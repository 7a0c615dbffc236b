// Edits as the editor takes them from Scintilla's events before them and finishes them once
// made: whatever path an edit takes, its listeners (textChanged, linesChanged, SCN_MODIFIED),
// the line states and the dirty flag have seen it when the caller goes on, exactly once; and no
// accessibility event is made for an edit while no assistive tool listens.

#include <QAccessible>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "platform/editor/SyntaxMemo.h"

using namespace editor;
using QSB = QsciScintillaBase;

namespace {

QString States(const TSyntaxMemo& m)
{
    QString s;
    for (int i = 0; i < m.lines(); ++i) s += QLatin1Char(".MS"[m.LineState(i)]);
    return s;
}

// What an editor's listeners saw: the insertions and deletions of SCN_MODIFIED ("+2:x\n/1" is
// "x\n" inserted at byte 2, one line added), textChanged and linesChanged, and the text when
// textChanged came.
struct TSeen {
    QStringList Edits;
    int Changed = 0;
    int LinesChanged = 0;
    QString TextAtChange;

    explicit TSeen(TSyntaxMemo& m)
    {
        QObject::connect(&m, &QSB::SCN_MODIFIED, [this](int pos, int type, const char* text, int length, int added, int, int, int, int, int) {
            if (type & QSB::SC_MOD_INSERTTEXT) Edits << QStringLiteral("+%1:%2/%3").arg(pos).arg(QString::fromUtf8(text, length)).arg(added);
            if (type & QSB::SC_MOD_DELETETEXT) Edits << QStringLiteral("-%1:%2/%3").arg(pos).arg(QString::fromUtf8(text, length)).arg(added);
        });
        QObject::connect(&m, &QsciScintilla::textChanged, [this, &m] {
            ++Changed;
            TextAtChange = m.Text();
        });
        QObject::connect(&m, &QsciScintilla::linesChanged, [this] { ++LinesChanged; });
    }
};

} // namespace

TEST(SyntaxMemoEdits, EveryPathHasFinishedItsEditWhenTheCallerGoesOn)
{
    struct TCase {
        const char* name;
        std::function<void(TSyntaxMemo&)> edit;
        QStringList edits;
        const char* text;
        const char* states;
        int linesChanged;
    };
    const TCase cases[] = {
        {"the editor's SendScintilla", [](TSyntaxMemo& m) { m.SendScintilla(QSB::SCI_INSERTTEXT, uintptr_t(2), "x\n"); },
         {"+2:x\n/1"}, "a\nx\nb\nc", ".M..", 1},
        {"QsciScintillaBase's own call, then a query",
         [](TSyntaxMemo& m) {
             static_cast<QSB&>(m).SendScintilla(QSB::SCI_DELETERANGE, 2UL, 2L);
             (void)m.CaretPos();
         },
         {"-2:b\n/-1"}, "a\nc", "..", 1},
        {"typed keys",
         [](TSyntaxMemo& m) {
             m.SetCaretPos({1, 1});
             QTest::keyClicks(&m, QStringLiteral("yz"));
         },
         {"+3:y/0", "+4:z/0"}, "a\nbyz\nc", ".M.", 0},
        {"insert", [](TSyntaxMemo& m) { m.insert(QStringLiteral("q")); }, {"+0:q/0"}, "qa\nb\nc", "M..", 0},
        {"replaceSelectedText",
         [](TSyntaxMemo& m) {
             m.SendScintilla(QSB::SCI_SETSEL, 2L, 5L);
             m.replaceSelectedText(QStringLiteral("B"));
         },
         {"-2:b\nc/-1", "+2:B/0"}, "a\nB", ".M", 1},
        {"a command of two edits in one undo step",
         [](TSyntaxMemo& m) {
             m.beginUndoAction();
             m.SendScintilla(QSB::SCI_INSERTTEXT, uintptr_t(0), "0\n");
             m.SendScintilla(QSB::SCI_SETTARGETRANGE, 4L, 5L);
             m.SendScintilla(QSB::SCI_REPLACETARGET, long(2), "B2");
             m.endUndoAction();
         },
         {"+0:0\n/1", "-4:b/0", "+4:B2/0"}, "0\na\nB2\nc", "M.M.", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSyntaxMemo m;
        m.SetText(QStringLiteral("a\nb\nc"));
        m.setModified(false);
        TSeen seen(m);
        c.edit(m);
        // Seen before any query of ours (but the one the case makes) and before the event loop.
        EXPECT_EQ(seen.Edits, c.edits);
        EXPECT_EQ(seen.Changed, c.edits.size());
        EXPECT_EQ(seen.LinesChanged, c.linesChanged);
        EXPECT_EQ(seen.TextAtChange, QString::fromUtf8(c.text));   // told after the edit was made
        EXPECT_EQ(m.Text(), QString::fromUtf8(c.text));
        EXPECT_EQ(States(m), QString::fromUtf8(c.states));
        EXPECT_TRUE(m.isModified());
        // Nothing is told twice when the event loop runs.
        QCoreApplication::processEvents();
        EXPECT_EQ(seen.Edits.size(), c.edits.size());
    }
}

TEST(SyntaxMemoEdits, UndoAndRedoAreToldStepByStepAndReachTheSavePoint)
{
    TSyntaxMemo m;
    m.SetText(QStringLiteral("a\nb\nc"));
    m.SendScintilla(QSB::SCI_SETSAVEPOINT);
    m.beginUndoAction();
    m.SendScintilla(QSB::SCI_INSERTTEXT, uintptr_t(0), "0\n");
    m.SendScintilla(QSB::SCI_DELETERANGE, 4UL, 2L);
    m.endUndoAction();
    EXPECT_EQ(m.Text(), QStringLiteral("0\na\nc"));
    TSeen seen(m);
    QList<bool> modified;
    QObject::connect(&m, &QsciScintilla::modificationChanged, [&modified](bool on) { modified << on; });

    m.undo();
    EXPECT_EQ(seen.Edits, QStringList({"+4:b\n/1", "-0:0\n/-1"}));
    EXPECT_EQ(seen.Changed, 2);
    EXPECT_EQ(seen.TextAtChange, QStringLiteral("a\nb\nc"));
    EXPECT_FALSE(m.isModified());
    EXPECT_EQ(modified, QList<bool>({false}));
    // The restored line is marked; the removed line's mark stays on the line before it (Scintilla
    // gathers a removed line's markers there), as with Scintilla's own events.
    EXPECT_EQ(States(m), QStringLiteral("MM."));

    seen.Edits.clear();
    static_cast<QsciScintilla&>(m).redo();
    EXPECT_EQ(seen.Edits, QStringList({"+0:0\n/1", "-4:b\n/-1"}));
    EXPECT_EQ(seen.TextAtChange, QStringLiteral("0\na\nc"));
    EXPECT_TRUE(m.isModified());
    EXPECT_EQ(modified, QList<bool>({false, true}));
}

TEST(SyntaxMemoEdits, AnEditMakesNoAccessibilityEventWhileNoToolListens)
{
    static int textEvents = 0;
    textEvents = 0;
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
        if (e->type() == QAccessible::TextInserted || e->type() == QAccessible::TextRemoved || e->type() == QAccessible::TextUpdated)
            ++textEvents;
    });
    {
        TSyntaxMemo m;
        m.SetText(QStringLiteral("abc\ndef"));
        m.SendScintilla(QSB::SCI_INSERTTEXT, uintptr_t(4), "x");
        m.SendScintilla(QSB::SCI_DELETERANGE, 0UL, 2L);
        m.undo();
        EXPECT_EQ(m.Text(), QStringLiteral("abc\nxdef"));
    }
    QAccessible::installUpdateHandler(previous);
    EXPECT_EQ(textEvents, 0);
}
