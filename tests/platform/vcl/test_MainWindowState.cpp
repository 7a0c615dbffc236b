// A main window's saved layout checked before Qt restores it: every arrangement a window saves
// passes, and damaged or foreign states are refused with a reason, never handed on.

#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/vcl/MainWindowState.h"

namespace {

// Feeds the state checker from two sources: layouts saved by a real QMainWindow, and byte strings
// that are damaged copies of one or are written by hand. TWindow builds and saves the real ones;
// TBytes and DockState write the others field by field. An empty answer from the checker means the
// state is accepted, otherwise the answer is the reason for refusal. These two lists are the names
// the checker is told the program has, and TWindow builds its docks from the first, so they must
// agree with the window.
const QStringList kDocks = {"D1", "D2", "D3", "D4", "D5"};
const QStringList kToolbars = {"Bar"};

// A window with the five docks and the toolbar, arranged by the caller.
struct TWindow {
    QMainWindow Main;
    QList<QDockWidget*> Docks;
    QToolBar* Bar;
    TWindow()
    {
        Main.setCentralWidget(new QLabel(QStringLiteral("centre")));
        for (const QString& name : kDocks) {
            auto* d = new QDockWidget(name, &Main);
            // QMainWindow identifies docks and toolbars in a saved state by object name, so
            // without this line the state could not be matched to kDocks.
            d->setObjectName(name);
            d->setWidget(new QLabel(name));
            Main.addDockWidget(Qt::LeftDockWidgetArea, d, Qt::Vertical);
            Docks << d;
        }
        Bar = Main.addToolBar(QStringLiteral("Bar"));
        Bar->setObjectName(QStringLiteral("Bar"));
        Bar->addAction(QStringLiteral("a"));
        Main.resize(800, 600);
    }
    QByteArray Save(int version = 1)
    {
        Main.show();
        // The window must be on screen before its layout is saved. EXPECT is used because ASSERT
        // returns without a value and would not compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Main));
        return Main.saveState(version);
    }
};

// The bytes of a state written as the main window writes it.
class TBytes {
public:
    // The stream version fixes how values are encoded, so the bytes do not change with the Qt
    // release the test is built against.
    TBytes() : FStream(&FBytes, QIODevice::WriteOnly) { FStream.setVersion(QDataStream::Qt_5_0); }
    template <class T>
    TBytes& operator<<(const T& v)
    {
        FStream << v;
        return *this;
    }
    TBytes& B(int v) { return *this << quint8(v); }
    QByteArray Bytes() const { return FBytes; }

private:
    // Must stay declared before FStream, which is constructed with a pointer to it and has to be
    // destroyed first.
    QByteArray FBytes;
    QDataStream FStream;
};

// The head and one left area holding one group of the given docks (visible, docked), then the
// central size and corners.
QByteArray DockState(int groupMarker, qint32 tab, qint32 count, const QStringList& names, qint32 version = 1)
{
    TBytes b;
    b << qint32(0xff) << version;
    // One area follows: its position 0, then its size, 250 by 600.
    b.B(0xfd) << qint32(1) << qint32(0) << qint32(250) << qint32(600);
    b.B(groupMarker);
    // The index of the tab in front is present for the tab marker 0xfa alone; a row (0xfc) goes
    // straight on to its direction.
    if (groupMarker == 0xfa) b << tab;
    // The count is written as given and not taken from names, so a case can claim 0x7fffffff docks
    // and supply one.
    b.B(Qt::Vertical) << count;
    for (const QString& n : names) {
        b.B(0xfb) << n;
        b.B(1) << qint32(0) << qint32(100) << qint32(10) << qint32(10);
    }
    b << qint32(500) << qint32(600);
    for (int c : {Qt::TopDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea, Qt::BottomDockWidgetArea})
        b << qint32(c);
    return b.Bytes();
}

} // namespace

TEST(MainWindowState, EveryArrangementAWindowSavesPasses)
{
    const struct {
        const char* What;
        std::function<void(TWindow&)> Arrange;
    } cases[] = {
        {"all in one column", [](TWindow&) {}},
        {"tabs with the second in front",
         [](TWindow& w) {
             w.Main.tabifyDockWidget(w.Docks[0], w.Docks[1]);
             w.Main.tabifyDockWidget(w.Docks[0], w.Docks[2]);
             w.Docks[1]->raise();
         }},
        {"both sides, one hidden",
         [](TWindow& w) {
             w.Main.addDockWidget(Qt::RightDockWidgetArea, w.Docks[3]);
             w.Main.addDockWidget(Qt::BottomDockWidgetArea, w.Docks[4]);
             w.Docks[2]->hide();
         }},
        {"a column split in two",
         [](TWindow& w) { w.Main.splitDockWidget(w.Docks[0], w.Docks[1], Qt::Horizontal); }},
        {"a floating dock and a hidden toolbar on the left",
         [](TWindow& w) {
             w.Docks[4]->setFloating(true);
             // A negative position is legal for a floating window, so the checker must not refuse
             // it.
             w.Docks[4]->move(-40, 30);
             w.Main.addToolBar(Qt::LeftToolBarArea, w.Bar);
             w.Bar->hide();
         }},
    };
    for (const auto& c : cases) {
        TWindow w;
        c.Arrange(w);
        const QByteArray state = w.Save();
        EXPECT_EQ(vcl::CheckMainWindowState(state, 1, kDocks, kToolbars), QString()) << c.What;
    }
}

TEST(MainWindowState, DamagedOrForeignStatesAreRefused)
{
    TWindow w;
    w.Main.tabifyDockWidget(w.Docks[0], w.Docks[1]);
    const QByteArray good = w.Save();
    ASSERT_EQ(vcl::CheckMainWindowState(good, 1, kDocks, kToolbars), QString());
    // QDataStream writes a QString as big-endian UTF-16, so "D2" is the bytes 0, 'D', 0, '2'. The
    // length 4 is given because the literal contains zero bytes. Offset d2 + 3 is then the digit,
    // and cutting at d2 + 2 leaves half of the name.
    const qsizetype d2 = good.indexOf(QByteArray("\0D\0002", 4));
    ASSERT_GT(d2, 0);
    QByteArray renamed = good;
    renamed[d2 + 3] = '9';
    QByteArray twice = good;
    twice[d2 + 3] = '1';
    QByteArray flipped = good;
    flipped[8] = char(0x11);   // the first part's marker, after the marker and version
    // The handwritten form must pass undamaged first; otherwise the refusals below could come from
    // a mistake in DockState and not from the fault each case plants.
    const QByteArray hand = DockState(0xfc, 0, 2, {"D1", "D2"});
    ASSERT_EQ(vcl::CheckMainWindowState(hand, 1, kDocks, kToolbars), QString());

    const struct {
        const char* What;
        QByteArray State;
        const char* Why;
    } cases[] = {
        {"no bytes", QByteArray(), "it is cut off"},
        {"cut inside a name", good.left(d2 + 2), "it is cut off"},
        {"another version", good, "it is a layout of another version"},
        {"a byte left over", good + QByteArray(1, '\0'), "it holds a part of no known kind"},
        {"a dock the program lacks", renamed, "it names the panel \"D9\", which the program does not have"},
        {"a dock twice", twice, "it names the panel \"D1\" twice"},
        {"a part of no known kind", flipped, "it holds a part of no known kind"},
        {"an empty group", DockState(0xfc, 0, 0, {}), "it counts 0 docks in a group"},
        {"a count far beyond the bytes", DockState(0xfc, 0, 0x7fffffff, {"D1"}), "it counts 2147483647 docks in a group"},
        {"the tab in front beyond the tabs", DockState(0xfa, 2, 2, {"D1", "D2"}), "its tab in front is not among its tabs"},
        {"a group that is neither", DockState(0x33, 0, 1, {"D1"}), "a group of docks is neither a row nor tabs"},
        {"a toolbar the program lacks",
         hand + (TBytes().B(0xfc) << qint32(1) << qint32(0) << qint32(1) << QStringLiteral("Other")).Bytes(),
         "it names the toolbar \"Other\", which the program does not have"},
    };
    for (const auto& c : cases) {
        // The state was saved as version 1, so asking for 2 makes the one mismatch. The view
        // compares the text; comparing the bare pointers would not.
        const int version = QByteArrayView(c.What) == "another version" ? 2 : 1;
        EXPECT_EQ(vcl::CheckMainWindowState(c.State, version, kDocks, kToolbars), QString::fromLatin1(c.Why)) << c.What;
    }
}
