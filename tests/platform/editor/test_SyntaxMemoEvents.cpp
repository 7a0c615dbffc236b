// The editor's line states (changed since the load, saved since) and the drag events
// that windows take over.

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/editor/SyntaxMemo.h"

using namespace editor;

namespace {

// The states of all lines as one letter each: '.' normal, 'M' modified, 'S' saved.
QString States(const TSyntaxMemo& m)
{
    QString s;
    for (int i = 0; i < m.lines(); ++i) s += QLatin1Char(".MS"[m.LineState(i)]);
    return s;
}

} // namespace

TEST(SyntaxMemoLineStates, MarkTheLinesAnEditTouchesAndFollowLoadSaveAndReset)
{
    TSyntaxMemo m;
    m.SetText(QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_EQ(States(m), QStringLiteral("....."));   // a load marks nothing

    m.SetCaretPos({1, 1});
    m.SetSelText(QStringLiteral("x"));
    EXPECT_EQ(States(m), QStringLiteral(".M..."));
    // Two new lines after c: c and both new lines are changed; d and e only moved.
    m.SetCaretPos({1, 2});
    m.SetSelText(QStringLiteral("1\n2\n"));
    EXPECT_EQ(m.Text(), QStringLiteral("a\nbx\nc1\n2\n\nd\ne"));
    EXPECT_EQ(States(m), QStringLiteral(".MMMM.."));

    m.MarkLinesSaved();
    EXPECT_EQ(States(m), QStringLiteral(".SSSS.."));
    // A saved line edited again is changed; a deleted line break joins two lines.
    m.SetCaretPos({1, 2});
    m.SetSelText(QStringLiteral("y"));
    m.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 1L, 1L);   // the break after "a"
    EXPECT_EQ(m.Text(), QStringLiteral("abx\ncy1\n2\n\nd\ne"));
    EXPECT_EQ(States(m), QStringLiteral("MMSS.."));
    // A whole line added above marked lines: they move with their text, and only the
    // new line is changed; removing it again changes nothing else.
    m.SetCaretPos({0, 2});
    m.SetSelText(QStringLiteral("top\n"));
    EXPECT_EQ(States(m), QStringLiteral("MMMSS.."));
    m.ResetLineStates();
    EXPECT_EQ(States(m), QStringLiteral("......."));
    m.undo();
    EXPECT_EQ(m.Text(), QStringLiteral("abx\ncy1\n2\n\nd\ne"));
    EXPECT_EQ(States(m), QStringLiteral("......"));
}

TEST(SyntaxMemoLineStates, AnEditorThatTracksNoneMarksNoLineAndShowsNoBand)
{
    TSyntaxMemo m;
    m.SetText(QStringLiteral("a\nb"));
    m.SetCaretPos({1, 0});
    m.SetSelText(QStringLiteral("x"));
    EXPECT_EQ(States(m), QStringLiteral("M."));
    m.SetTracksLineStates(false);
    EXPECT_FALSE(m.TracksLineStates());
    EXPECT_EQ(States(m), QStringLiteral(".."));
    EXPECT_EQ(m.marginWidth(TSyntaxMemo::LineStateMargin), 0);
    m.append(QStringLiteral("\nc\nd"));
    m.SetCaretPos({0, 0});
    m.SetSelText(QStringLiteral("y"));
    EXPECT_EQ(States(m), QStringLiteral("...."));
    m.SetTracksLineStates(true);
    m.SetSelText(QStringLiteral("z"));
    EXPECT_EQ(States(m), QStringLiteral("M..."));
    EXPECT_GT(m.marginWidth(TSyntaxMemo::LineStateMargin), 0);
}

TEST(SyntaxMemoEvents, ADragTakenByAHandlerIsDroppedThroughItTheRestAsText)
{
    TSyntaxMemo m;
    m.SetText(QStringLiteral("abc"));
    m.resize(300, 200);
    m.show();
    int dropped = 0;
    QObject::connect(&m, &TSyntaxMemo::DragOver, [](QDragMoveEvent* e, bool& accept) {
        accept = e->mimeData()->hasFormat(QStringLiteral("application/x-test-object"));
    });
    QObject::connect(&m, &TSyntaxMemo::DragDrop, [&dropped](QDropEvent*, bool& handled) {
        ++dropped;
        handled = true;
    });
    const auto drop = [&m](QMimeData* data) {
        const QPoint at(50, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m.viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m.viewport(), &drop);
        return enter.isAccepted();
    };
    QMimeData object;
    object.setData(QStringLiteral("application/x-test-object"), "T");
    EXPECT_TRUE(drop(&object));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(m.Text(), QStringLiteral("abc"));
    QMimeData text;
    text.setText(QStringLiteral("zz"));
    drop(&text);
    EXPECT_EQ(dropped, 1);
    EXPECT_TRUE(m.Text().contains(QLatin1String("zz")));
}

TEST(SyntaxMemoLineStates, ReplacedLinesKeepTheirMarkersAndOnlyTheChangedOnesAreMarked)
{
    TSyntaxMemo m;
    m.SetText(QStringLiteral("a\nb\nc\nd"));
    m.markerDefine(QsciScintilla::Circle, 5);
    m.markerAdd(2, 5);
    m.SetCaretPos({0, 3});
    m.SetSelText(QStringLiteral("x"));
    m.MarkLinesSaved();   // d saved
    m.ReplaceLines(0, 3, QByteArray("a\n--b\n--c\nxd"), {1, 2});
    EXPECT_EQ(m.Text(), QStringLiteral("a\n--b\n--c\nxd"));
    EXPECT_EQ(States(m), QStringLiteral(".MMS"));
    EXPECT_TRUE(m.markersAtLine(2) & (1u << 5));
    EXPECT_FALSE(m.markersAtLine(0) & (1u << 5));
    m.undo();
    EXPECT_EQ(m.Text(), QStringLiteral("a\nb\nc\nxd"));
}

// Bookmarks are markers found again by their handles: replacing lines, undoing and redoing it
// keep every marker on its line under the same handle, whether marked lines change or not.
TEST(SyntaxMemoLineStates, ReplacedLinesKeepMarkerHandlesThroughUndoAndRedo)
{
    struct TCase {
        const char* name;
        QList<int> marked;
    };
    const TCase cases[] = {
        {"first, inner and last lines", {0, 2, 5}},
        {"neighbouring lines", {3, 4}},
        {"an unchanged line", {1}},
    };
    const QString before = QStringLiteral("x0\nx1 y\nx2\nx3\nw\nx5");
    const QByteArray after("y0\nx1 y\ny2\ny3\nw\ny5");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSyntaxMemo m;
        m.SetText(QString(before).remove(QLatin1Char('w')));
        m.SetCaretPos({0, 4});
        m.SetSelText(QStringLiteral("w"));
        m.MarkLinesSaved();   // a saved line stays saved
        m.markerDefine(QsciScintilla::Circle, 5);
        QList<int> handles;
        for (int line : c.marked) handles << m.markerAdd(line, 5);
        const auto lines = [&] {
            QList<int> at;
            for (int h : handles) at << m.markerLine(h);
            return at;
        };
        m.ReplaceLines(0, 5, after, {0, 2, 3, 5});
        EXPECT_EQ(m.Text(), QString::fromUtf8(after));
        EXPECT_EQ(lines(), c.marked);
        EXPECT_EQ(States(m), QStringLiteral("M.MMSM"));
        m.undo();
        EXPECT_EQ(m.Text(), before);
        EXPECT_EQ(lines(), c.marked);
        m.redo();
        EXPECT_EQ(m.Text(), QString::fromUtf8(after));
        EXPECT_EQ(lines(), c.marked);
    }
}
