// The ER diagram on a stand-in server: drops carrying the object tree's drag data become boxes
// of columns and keys, foreign keys between boxes become lines that follow the boxes, and the
// box menu reaches the object routes. The line geometry is checked as a table of cases.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QImage>
#include <QRegularExpression>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "platform/data/DB.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UERDiagramLines.h"
#include "tools/UFrmERDiagramTable.h"
#include "tools/UFrmErDiagram.h"

namespace {

using UObjectsOperations::Routes;
using UERDiagramLines::Compute;
using UERDiagramLines::TLineInput;

// ---------------------------------------------------------------------------------------------
// Geometry

struct TGeometryCase {
    const char* What;
    // From is the referencing box and To the referenced one, each given as left, top, width and
    // height.
    QRect From, To;
    // Row 0 lies 34 below the top of the box and each further row 16 lower, so row 1 is at 50 and
    // row 2 at 66.
    int FromRow, ToRow;
    // The order is part of the check: three lines of the fork at the referencing box, the stub at
    // the referenced box, then the line that joins them. The joining line runs between points 22
    // pixels outside the boxes.
    QList<QLine> Segments;
    // The top left corner of the name, centred on the middle of the joining line. In the first
    // case that is 122 + (278 - 122) / 2 - 40 / 2 = 180 across and 50 - 10 / 2 = 45 down.
    QPoint NamePoint;
};

TEST(ERDiagramLines, TheEndsSidesStubsAndNameFollowTheBoxes)
{
    const QSize name(40, 10);
    const TGeometryCase cases[] = {
        // The referenced box to the right: the fork leaves F's right edge, the stub enters T's left.
        {"right", QRect(0, 0, 100, 200), QRect(300, 0, 100, 200), 1, 1,
         {QLine(122, 51, 100, 51), QLine(122, 51, 100, 43), QLine(124, 51, 100, 59), QLine(278, 50, 300, 50),
          QLine(122, 50, 278, 50)},
         QPoint(122 + 78 - 20, 50 - 5)},
        // Moved across to the left: both sides switch.
        {"left", QRect(300, 0, 100, 200), QRect(0, 0, 100, 200), 2, 1,
         {QLine(278, 67, 300, 67), QLine(278, 67, 300, 59), QLine(280, 67, 300, 75), QLine(122, 50, 100, 50),
          QLine(278, 66, 122, 50)},
         QPoint(278 - 78 - 20, 66 - 8 - 5)},
        // Overlapping boxes with equal left edges: the tie keeps both left edges.
        {"tie", QRect(50, 0, 100, 200), QRect(50, 100, 100, 200), 0, 0,
         {QLine(28, 35, 50, 35), QLine(28, 35, 50, 27), QLine(30, 35, 50, 43), QLine(28, 134, 50, 134),
          QLine(28, 34, 28, 134)},
         QPoint(28 - 20, 34 + 50 - 5)},
        // A row beyond a short box's height goes to the caption bar (top + 13); row 0 at 34.
        {"caption", QRect(0, 10, 100, 60), QRect(300, 20, 100, 200), 5, 0,
         {QLine(122, 24, 100, 24), QLine(122, 24, 100, 16), QLine(124, 24, 100, 32), QLine(278, 54, 300, 54),
          QLine(122, 23, 278, 54)},
         QPoint(122 + 78 - 20, 23 + 15 - 5)},
        // Truncating division of odd spans toward zero.
        {"odd", QRect(0, 0, 100, 200), QRect(301, 0, 100, 200), 1, 2,
         {QLine(122, 51, 100, 51), QLine(122, 51, 100, 43), QLine(124, 51, 100, 59), QLine(279, 66, 301, 66),
          QLine(122, 50, 279, 66)},
         QPoint(122 + 78 - 20, 50 + 8 - 5)},
    };
    for (const TGeometryCase& c : cases) {
        // Row height, band and caption middle are left at their defaults, on which the numbers in
        // the table rest. In the window tests, Geometry() takes them from the box instead.
        TLineInput in;
        in.From = c.From;
        in.To = c.To;
        in.FromRow = c.FromRow;
        in.ToRow = c.ToRow;
        in.NameSize = name;
        const UERDiagramLines::TLineGeometry g = Compute(in);
        EXPECT_EQ(g.Segments, c.Segments) << c.What;
        EXPECT_EQ(g.NamePoint, c.NamePoint) << c.What;
    }
    // A name's odd width and an odd negative span: (-155) / 2 is -77, 41 / 2 is 20.
    TLineInput in;
    in.From = QRect(300, 0, 100, 200);
    in.To = QRect(1, 0, 100, 200);
    in.FromRow = 1;
    in.ToRow = 1;
    in.NameSize = QSize(41, 11);
    // The referenced box's end is at 1 + 100 + 22 = 123, so the span is 123 - 278 = -155. Rounding
    // down would give -78 and put the name one pixel further left than the expected 181.
    EXPECT_EQ(Compute(in).NamePoint, QPoint(278 - 77 - 20, 50 - 5));
}

// ---------------------------------------------------------------------------------------------
// The window

struct TDragged {
    QString Type, Owner, Name;
};

// The fixture plays the object tree's part. Drop() stores the tables in Selected and sends drag
// events to the drawing area; the window then calls the DragDropOnERDiagram route, which hands the
// tables back through InitErDiagramTableData. The dictionary is read on a worker, so boxes and
// lines can be checked once Loading() has turned false. The expected geometry is computed again
// from the boxes and compared with the pixels drawn.
class ERDiagram : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("erd"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        // Routes() is one shared set of functions, so the previous entry is kept here and put back
        // in TearDown().
        SavedDrop = Routes().DragDropOnERDiagram;
        // The browser's part of a drop: the selected nodes go back to the diagram as three lists.
        Routes().DragDropOnERDiagram = [this](QWidget* diagram) {
            // Three parallel lists: the same index in each describes one table. With nothing
            // selected, the diagram is not called at all.
            QStringList types, owners, names;
            for (const TDragged& d : Selected) {
                types << d.Type;
                owners << d.Owner;
                names << d.Name;
            }
            if (!types.isEmpty()) Routes().InitErDiagramTableData(diagram, types, owners, names);
        };
        W = testsupport::OpenNewWindow<TFrmErDiagram>(FrmMain->findChild<QAction*>(QStringLiteral("ERDiagram1")));
        ASSERT_NE(W, nullptr);
    }
    void TearDown() override
    {
        // A read still running would report to a window that is being destroyed. The test that
        // closes the window itself sets W to null and so skips the wait.
        if (W) { ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->Loading(); })); }
        // The replaced route captures this fixture and must not outlive it.
        Routes().DragDropOnERDiagram = SavedDrop;
        // An answer left over means that a question the test expected was never asked.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        testsupport::DestroyShellForms(Name);
    }

    void Run(std::initializer_list<const char*> statements)
    {
        for (const char* s : statements) UDM::ExecuteSQLCommandDM(QString::fromUtf8(s));
    }
    void Demo()
    {
        // One relation: the second column of ORDERS refers to the first of CUSTOMERS. The line
        // tests therefore expect "ORDERS.2>CUSTOMERS.1".
        Run({"create table customers (customer_id number(6) constraint customers_pk primary key, name varchar2(100) not null,"
             " city varchar2(60))",
             "create table orders (order_id number(8) constraint orders_pk primary key, customer_id number(6) not null"
             " constraint orders_customers_fk references customers (customer_id), amount number(10,2))"});
    }
    // Drags the tables from the tree onto the diagram and waits for their boxes.
    void Drop(const QList<TDragged>& tables)
    {
        // Set before the events are sent, because the route reads it while the drop is being
        // handled.
        Selected = tables;
        QMimeData mime;
        // The format name is what makes the drag acceptable. Which tables are meant comes from
        // Selected, not from these bytes.
        mime.setData(QLatin1String(UObjectsOperations::ObjectTreeDragType()), QByteArray("nodes"));
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W->PBErDiag, &enter);
        // The events are sent directly, so Qt does not hold back a drop after a refused enter;
        // this check keeps that rule. A failure leaves just this helper and not the calling test.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W->PBErDiag, &drop);
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->Loading(); }));
    }
    // The name is given in upper case, as Oracle's dictionary stores names created without quotes.
    static TDragged Table(const char* name) { return {QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QLatin1String(name)}; }

    QList<TFrmERDiagramObj*> Boxes(const QString& caption) const
    {
        // Searches the widgets and not the window's own list, and skips invisible ones: a box
        // taken off the diagram may still exist until its deferred deletion.
        QList<TFrmERDiagramObj*> out;
        for (auto* b : W->SBDiagram->findChildren<TFrmERDiagramObj*>())
            if (b->windowTitle() == caption && b->isVisible()) out << b;
        return out;
    }
    TFrmERDiagramObj* Box(const QString& caption) const
    {
        const auto all = Boxes(caption);
        // None or several is a failure, but the test goes on with the first box or with null, so
        // callers check the pointer before they use it.
        EXPECT_EQ(all.size(), 1) << caption.toStdString();
        return all.value(0);
    }
    // Each row's Key, Column, Datatype and Nullable, "|"-joined.
    static QStringList Rows(TFrmERDiagramObj* b)
    {
        // The first column of CUSTOMERS, for example, becomes "PK|CUSTOMER_ID|NUMBER(6)|N"; a
        // column outside the key begins with the bare separator.
        QStringList out;
        db::TMemTableEh* t = b->MT_Table;
        for (t->First(); !t->Eof(); t->Next())
            out << QStringList{t->FieldByName(QStringLiteral("Key"))->AsString(), t->FieldByName(QStringLiteral("Column"))->AsString(),
                               t->FieldByName(QStringLiteral("Datatype"))->AsString(),
                               t->FieldByName(QStringLiteral("Nullable"))->AsBoolean() ? QStringLiteral("Y") : QStringLiteral("N")}
                       .join(QLatin1Char('|'));
        // Reading moved the cursor to the end; this returns it to the first row.
        t->First();
        return out;
    }
    // "FROM.ROW>TO.ROW NAME" for each line.
    QStringList LineTexts() const
    {
        // Row positions count from one here, so ORDERS.2 is the second column of ORDERS.
        QStringList out;
        for (const auto& l : W->Lines())
            out << QStringLiteral("%1.%2>%3.%4 %5")
                       .arg(l->FromPoint->FName)
                       .arg(l->FromColumnPosition)
                       .arg(l->ToPoint->FName)
                       .arg(l->ToColumnPosition)
                       .arg(l->KeyName);
        return out;
    }
    QList<dac::standin::TStandinLogEntry> Sent(const QString& pattern) const
    {
        QList<dac::standin::TStandinLogEntry> out;
        // Looks at executed statements alone, and without regard to case, so a test can count how
        // often a dictionary view was queried since the last ClearLog().
        const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && re.match(e.Text).hasMatch()) out << e;
        return out;
    }
    UERDiagramLines::TLineGeometry Geometry(const TLineERDiag& l) const
    {
        // Computed from where the boxes stand now, so it has to be called again after a move. The
        // measures of the referencing box serve for both ends, and the name is measured in the
        // drawing area's font.
        TLineInput in;
        in.From = l.FromPoint->geometry();
        in.To = l.ToPoint->geometry();
        in.FromRow = l.FromColumnPosition;
        in.ToRow = l.ToColumnPosition;
        in.RowHeight = l.FromPoint->RowHeight();
        in.Band = l.FromPoint->BandHeight();
        in.CaptionMiddle = l.FromPoint->CaptionMiddle();
        const QFontMetrics fm(W->PBErDiag->font());
        in.NameSize = QSize(fm.horizontalAdvance(l.KeyName), fm.height());
        return Compute(in);
    }
    QImage Render() const
    {
        QImage img(W->PBErDiag->size(), QImage::Format_RGB32);
        // Filled with white first, so that a red or dark pixel can only come from the drawing.
        img.fill(Qt::white);
        W->PBErDiag->render(&img);
        return img;
    }
    // The limits leave some room for red that is blended a little with the background.
    static bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
    static bool RedNear(const QImage& img, QPoint p)
    {
        // A block of three by three pixels allows for one pixel of rounding. Points outside the
        // image are skipped, since pixel() must not be asked for them.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (img.rect().contains(p + QPoint(dx, dy)) && Red(img.pixel(p + QPoint(dx, dy)))) return true;
        return false;
    }
    // Sample points of the segments that lie outside every box are red; red lies nowhere else.
    void ExpectDrawn(bool lines, bool names)
    {
        const QImage img = Render();
        QList<QLine> all;
        QList<QRect> boxes;
        // Each box is widened by two pixels on every side, so that its edge is not mistaken for a
        // part of a line.
        for (auto* b : W->Boxes()) boxes << b->geometry().adjusted(-2, -2, 2, 2);
        const auto covered = [&boxes](QPoint p) {
            for (const QRect& r : boxes)
                if (r.contains(p)) return true;
            return false;
        };
        // Counts the points really compared. If boxes covered them all, the check would otherwise
        // pass without having looked at anything.
        int sampled = 0;
        for (const auto& l : W->Lines()) {
            const UERDiagramLines::TLineGeometry g = Geometry(*l);
            all << g.Segments;
            for (const QLine& s : g.Segments)
                for (int k = 1; k < 8; ++k) {
                    // Seven points inside each segment, the ends left out. From (122, 50) to (278,
                    // 50), k = 4 gives (200, 50).
                    const QPoint p = s.p1() + (s.p2() - s.p1()) * k / 8;
                    if (covered(p)) continue;
                    ++sampled;
                    // Works both ways: with the lines switched off, the same points must not be
                    // red.
                    EXPECT_EQ(RedNear(img, p), lines) << l->KeyName.toStdString() << " at " << p.x() << "," << p.y();
                }
            // The name's box holds text (dark pixels) exactly when names are shown.
            const QFontMetrics fm(W->PBErDiag->font());
            const QRect nameBox(g.NamePoint, QSize(fm.horizontalAdvance(l->KeyName), fm.height()));
            // Red pixels are not counted, because the line runs through the middle of its own
            // name. A name needs both switches: it must vanish when the lines are off.
            int dark = 0;
            for (int x = nameBox.left(); x <= nameBox.right(); ++x)
                for (int y = nameBox.top(); y <= nameBox.bottom(); ++y)
                    if (img.rect().contains(x, y) && !covered(QPoint(x, y)) && qGray(img.pixel(x, y)) < 100 && !Red(img.pixel(x, y)))
                        ++dark;
            EXPECT_EQ(dark > 0, lines && names) << l->KeyName.toStdString();
        }
        if (lines && !W->Lines().empty()) { EXPECT_GT(sampled, 0); }
        const auto nearLine = [&all](QPoint p) {
            for (const QLine& s : all) {
                const QPointF a = s.p1(), b = s.p2();
                const QPointF d = b - a;
                const double len2 = QPointF::dotProduct(d, d);
                // The nearest point of the segment, with t held between its ends. For a segment
                // from (0, 0) to (10, 0) and the point (12, 0), t is 1.2 and becomes 1, the
                // distance is 2, and the point counts as near. A segment of no length would divide
                // by zero, hence the test on len2.
                const double t = len2 == 0 ? 0 : std::clamp(QPointF::dotProduct(QPointF(p) - a, d) / len2, 0.0, 1.0);
                const QPointF q = a + d * t;
                if (QLineF(q, QPointF(p)).length() <= 3) return true;
            }
            return false;
        };
        // The reverse check over the whole image: red away from a line and outside the boxes is an
        // error, and with lines off any red outside the boxes is.
        int stray = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (Red(img.pixel(x, y)) && !covered(QPoint(x, y)) && !(lines && nearLine(QPoint(x, y)))) ++stray;
        EXPECT_EQ(stray, 0);
    }

    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    testsupport::TScriptedUI Ui;
    std::function<void(QWidget*)> SavedDrop;
    QList<TDragged> Selected;
    TFrmErDiagram* W = nullptr;
};

TEST_F(ERDiagram, TwoRelatedTablesBecomeTwoBoxesAndOneNamedLineThatFollowsAMovedBox)
{
    Demo();
    EXPECT_TRUE(W->windowTitle().endsWith(QLatin1String("ER-Diagram Window"))) << W->windowTitle().toStdString();
    EXPECT_TRUE(W->findChild<QCheckBox*>(QStringLiteral("CBRelations"))->isChecked());
    EXPECT_TRUE(W->findChild<QCheckBox*>(QStringLiteral("CBFKNames"))->isChecked());
    // Drops the statements of the setup from the log, so that the counts below belong to this drop
    // alone.
    Server->ClearLog();
    Drop({Table("CUSTOMERS"), Table("ORDERS")});

    TFrmERDiagramObj* customers = Box(QStringLiteral("SCOTT.CUSTOMERS"));
    TFrmERDiagramObj* orders = Box(QStringLiteral("SCOTT.ORDERS"));
    ASSERT_TRUE(customers && orders);
    EXPECT_EQ(Rows(customers), (QStringList{"PK|CUSTOMER_ID|NUMBER(6)|N", "|NAME|VARCHAR2(100)|N", "|CITY|VARCHAR2(60)|Y"}));
    EXPECT_EQ(Rows(orders), (QStringList{"PK|ORDER_ID|NUMBER(8)|N", "|CUSTOMER_ID|NUMBER(6)|N", "|AMOUNT|NUMBER(10,2)|Y"}));
    EXPECT_EQ(customers->pos(), QPoint(0, 0));
    EXPECT_EQ(orders->pos(), QPoint(20, 20));
    // No comments: no Comment column; the box is as wide as its columns.
    grid::TDBGridEh* g = customers->DBGridTable;
    EXPECT_FALSE(g->FieldColumns(QStringLiteral("Comment"))->Visible());
    int width = 0;
    for (const auto& c : g->Columns())
        if (c->Visible()) width += c->Width() + 1;
    EXPECT_EQ(customers->widget()->width(), std::min(width, 275));
    EXPECT_EQ(customers->widget()->height(), width > 274 ? 235 + 18 : 235);
    EXPECT_EQ(LineTexts(), QStringList{"ORDERS.2>CUSTOMERS.1 ORDERS_CUSTOMERS_FK"});

    // Three statements, the tables bound.
    const auto columns = Sent(QStringLiteral("all_tab_columns"));
    ASSERT_EQ(columns.size(), 1);
    // Both tables go into one statement as numbered pairs of owner and name; the second pair must
    // carry the table that was dropped second.
    EXPECT_TRUE(columns[0].Text.contains(QLatin1String("(c.owner, c.table_name) in ((:o1, :n1), (:o2, :n2))")));
    EXPECT_EQ(columns[0].Binds.value(QStringLiteral("O2")).toString(), QStringLiteral("SCOTT"));
    EXPECT_EQ(columns[0].Binds.value(QStringLiteral("N2")).toString(), QStringLiteral("ORDERS"));
    EXPECT_EQ(Sent(QStringLiteral("sys.all_constraints t")).size(), 1);
    EXPECT_EQ(Sent(QStringLiteral("all_cons_columns")).size(), 1);

    // Moving the referenced box across to the left of the referencing one: the ends follow.
    const UERDiagramLines::TLineGeometry before = Geometry(*W->Lines().front());
    customers->move(420, 150);
    QCoreApplication::processEvents();
    const UERDiagramLines::TLineGeometry after = Geometry(*W->Lines().front());
    EXPECT_NE(before.ToEnd, after.ToEnd);
    // CUSTOMERS now begins at 420, so the line meets its left edge, 22 pixels before it at 398.
    // The key is in row 1: one row height plus the band below the top at 150.
    EXPECT_EQ(after.ToEnd, QPoint(420 - 22, 150 + customers->RowHeight() + customers->BandHeight()));
    ExpectDrawn(true, true);
}

TEST_F(ERDiagram, OnlyTheObjectTreesDragsAreTaken)
{
    QMimeData text;
    text.setText(QStringLiteral("customers"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W->PBErDiag, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // A table is selected on purpose. With an empty selection, a drop taken by mistake would load
    // nothing either, and the checks below could not tell the difference.
    Selected = {Table("CUSTOMERS")};
    QCoreApplication::sendEvent(W->PBErDiag, &drop);
    EXPECT_FALSE(W->Loading());
    EXPECT_TRUE(W->Boxes().empty());
}

// The read runs on a worker: the window answers while the session is held, and closing it then
// leaves the read to end on its own.
TEST_F(ERDiagram, AWindowClosedDuringAReadIsLeftAlone)
{
    Demo();
    // "held" tells the test that the query has been reached, and "release" lets it go on. The
    // handler refers to both, so they must live until the read has ended.
    QSemaphore held, release;
    Server->OnMatch(QStringLiteral("all_tab_columns"), [&](const dac::standin::TStandinCall&) {
        held.release();
        release.acquire();
        return dac::standin::TStandinAnswer::Error(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    });
    Selected = {Table("CUSTOMERS")};
    // The route is called directly because Drop() would wait for the end of the read. If the read
    // ran on this thread, the call would not return, as the query waits for a release that comes
    // later in the test.
    Routes().DragDropOnERDiagram(W);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return held.available() > 0; }));
    EXPECT_TRUE(W->Loading());
    // The click is made near the left edge, where the check box has its mark. It must take effect
    // while the read is still held.
    QTest::mouseClick(W->CBFKNames, Qt::LeftButton, {}, QPoint(5, W->CBFKNames->height() / 2));
    EXPECT_FALSE(W->ShowFKNames());
    QPointer<TFrmErDiagram> window(W);
    W->parentWidget()->close();
    ASSERT_TRUE(testsupport::WaitUntil([] { return FrmMain->MdiArea()->subWindowList().isEmpty(); }));
    // Objects given to deleteLater() are not removed by ordinary event processing at this level;
    // this call carries out the deletion, so that the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The window is gone, so TearDown() must not ask it whether it is loading.
    W = nullptr;
    // Let go only now, so that the failed read comes back when its window no longer exists.
    release.release();
    // Waits until the session is free again, which means the worker has finished and no longer
    // needs the semaphores of this test. The error it received must not open an error window.
    EXPECT_TRUE(testsupport::WaitUntil([] { return DM->OraSessionMain->InTransactionIfIdle().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList());
}

TEST_F(ERDiagram, TheSwitchesShowAndHideLinesAndNames)
{
    Demo();
    Drop({Table("CUSTOMERS"), Table("ORDERS")});
    // Moved clear of CUSTOMERS, so that parts of the line and its name lie outside the boxes,
    // where ExpectDrawn() can look for them.
    Box(QStringLiteral("SCOTT.ORDERS"))->move(400, 60);
    auto* relations = W->findChild<QCheckBox*>(QStringLiteral("CBRelations"));
    auto* names = W->findChild<QCheckBox*>(QStringLiteral("CBFKNames"));
    QTest::mouseClick(names, Qt::LeftButton, {}, QPoint(5, names->height() / 2));
    EXPECT_FALSE(W->ShowFKNames());
    ExpectDrawn(true, false);
    QTest::mouseClick(relations, Qt::LeftButton, {}, QPoint(5, relations->height() / 2));
    EXPECT_FALSE(W->ShowRelations());
    // The names were switched off first. Both are then clicked on again, and the full drawing must
    // return without another drop.
    ExpectDrawn(false, false);
    QTest::mouseClick(relations, Qt::LeftButton, {}, QPoint(5, relations->height() / 2));
    QTest::mouseClick(names, Qt::LeftButton, {}, QPoint(5, names->height() / 2));
    ExpectDrawn(true, true);
}

TEST_F(ERDiagram, CompositeKeysCommentsAndEmptyBoxes)
{
    // A key of two columns is numbered "PK 1" and "PK 2" in the order of the constraint, whereas a
    // key of one column shows a plain "PK".
    Run({"create table parts (maker varchar2(10), code number(4), label varchar2(20), constraint parts_pk primary key (maker, code))",
         "comment on column parts.label is 'Shown on the shelf'"});
    Drop({Table("PARTS"), Table("NO_SUCH_TABLE")});
    TFrmERDiagramObj* parts = Box(QStringLiteral("SCOTT.PARTS"));
    TFrmERDiagramObj* none = Box(QStringLiteral("SCOTT.NO_SUCH_TABLE"));
    ASSERT_TRUE(parts && none);
    EXPECT_EQ(Rows(parts), (QStringList{"PK 1|MAKER|VARCHAR2(10)|N", "PK 2|CODE|NUMBER(4)|N", "|LABEL|VARCHAR2(20)|Y"}));
    // A comment shows the Comment column, which makes the box wider than its cap: a scroll bar's height more.
    EXPECT_TRUE(parts->DBGridTable->FieldColumns(QStringLiteral("Comment"))->Visible());
    EXPECT_EQ(parts->widget()->width(), 275);
    EXPECT_EQ(parts->widget()->height(), 235 + 18);
    // No visible columns: a box 30 pixels high, no lines.
    EXPECT_EQ(Rows(none), QStringList());
    EXPECT_EQ(none->widget()->height(), 30);
    EXPECT_EQ(none->pos(), QPoint(20, 20));
    EXPECT_TRUE(W->Lines().empty());
}

TEST_F(ERDiagram, EitherOrderOfDropsGivesOneLineWithBothRows)
{
    Demo();
    // The foreign key is found whether its referencing or its referenced table arrives second.
    // After the first drop there is no line, as the other box is missing.
    for (const bool referencedFirst : {true, false}) {
        SCOPED_TRACE(referencedFirst);
        Drop({Table(referencedFirst ? "CUSTOMERS" : "ORDERS")});
        EXPECT_TRUE(W->Lines().empty());
        Drop({Table(referencedFirst ? "ORDERS" : "CUSTOMERS")});
        EXPECT_EQ(LineTexts(), QStringList{"ORDERS.2>CUSTOMERS.1 ORDERS_CUSTOMERS_FK"});
        // Each drop starts its cascade at the top left.
        EXPECT_EQ(Box(QStringLiteral("SCOTT.ORDERS"))->pos(), QPoint(0, 0));
        // Clear empties the diagram.
        QTest::mouseClick(W->btnClear, Qt::LeftButton);
        EXPECT_TRUE(W->Boxes().empty());
        EXPECT_TRUE(W->Lines().empty());
        // Clear takes the boxes out of the window's list at once, and the widgets go with this
        // deferred deletion. The second round then starts without leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(W->SBDiagram->findChildren<TFrmERDiagramObj*>().isEmpty());
    }
}

TEST_F(ERDiagram, SelfReferencesKeysOnUniqueConstraintsAndOddNames)
{
    // Three kinds of relation at once: a table that refers to itself, a key that refers to a
    // unique constraint and not to a primary key, and quoted names with small letters and an
    // apostrophe, which must pass through the queries unchanged.
    Run({"create table staff (id number constraint staff_pk primary key, boss number constraint staff_boss_fk references staff (id))",
         "create table \"Mixed\" (code varchar2(5) constraint \"Mixed_uk\" unique, note varchar2(5))",
         "create table \"O'Brien\" (id number, mixed_code varchar2(5) constraint obrien_fk references \"Mixed\" (code))"});
    Drop({Table("STAFF"), {QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QStringLiteral("Mixed")},
          {QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QStringLiteral("O'Brien")}});
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList());
    QStringList lines = LineTexts();
    // Sorted because the order in which the lines were added is not part of the check.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"O'Brien.2>Mixed.1 OBRIEN_FK", "STAFF.2>STAFF.1 STAFF_BOSS_FK"}));
    TFrmERDiagramObj* staff = Box(QStringLiteral("SCOTT.STAFF"));
    ASSERT_NE(staff, nullptr);
    // A self-reference: both stubs on one box.
    const auto self = std::find_if(W->Lines().begin(), W->Lines().end(), [](const auto& l) { return l->FromPoint == l->ToPoint; });
    ASSERT_NE(self, W->Lines().end());
    const UERDiagramLines::TLineGeometry g = Geometry(**self);
    // With one box at both ends the left edges are equal, and the tie keeps both ends on the left
    // side, 22 pixels out.
    EXPECT_EQ(g.FromEnd.x(), g.ToEnd.x());
    EXPECT_EQ(g.FromEnd.x(), staff->x() - 22);
    EXPECT_EQ(Rows(Box(QStringLiteral("SCOTT.O'Brien"))), (QStringList{"|ID|NUMBER|Y", "|MIXED_CODE|VARCHAR2(5)|Y"}));
}

TEST_F(ERDiagram, ATwiceDroppedTableGetsASecondBoxAndLine)
{
    Demo();
    Drop({Table("CUSTOMERS"), Table("ORDERS")});
    Drop({Table("CUSTOMERS")});
    EXPECT_EQ(Boxes(QStringLiteral("SCOTT.CUSTOMERS")).size(), 2);
    // The ORDERS box that was already there is joined to the new CUSTOMERS box as well. Both texts
    // are the same, so the comparison below checks that the lines lead to different boxes.
    EXPECT_EQ(LineTexts(), (QStringList{"ORDERS.2>CUSTOMERS.1 ORDERS_CUSTOMERS_FK", "ORDERS.2>CUSTOMERS.1 ORDERS_CUSTOMERS_FK"}));
    EXPECT_NE(W->Lines()[0]->ToPoint, W->Lines()[1]->ToPoint);
}

TEST_F(ERDiagram, HideTakesTheBoxAndItsLinesOff)
{
    Demo();
    Drop({Table("CUSTOMERS"), Table("ORDERS")});
    TFrmERDiagramObj* customers = Box(QStringLiteral("SCOTT.CUSTOMERS"));
    ASSERT_NE(customers, nullptr);
    // Prepares the menu as opening it would, before the item is triggered.
    customers->PopupMenuObjPopup();
    customers->erdCHide1->trigger();
    EXPECT_EQ(W->Boxes().size(), 1u);
    EXPECT_TRUE(W->Lines().empty());
    EXPECT_TRUE(Boxes(QStringLiteral("SCOTT.CUSTOMERS")).isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(W->SBDiagram->findChildren<TFrmERDiagramObj*>().size(), 1);
    // No line is left, so this checks that the area was redrawn without the old one: any red
    // outside the box would count as stray.
    ExpectDrawn(true, true);
}

TEST_F(ERDiagram, AFailingDictionaryQueryAddsNothingAndIsShown)
{
    Demo();
    // Only statements naming all_constraints fail. The diagram must still stay empty, without
    // boxes made from the columns alone, and the error must be shown once.
    Server->OnMatch(QStringLiteral("all_constraints"),
                    dac::standin::TStandinAnswer::Error(942, QStringLiteral("ORA-00942: table or view does not exist")));
    Drop({Table("CUSTOMERS"), Table("ORDERS")});
    EXPECT_TRUE(W->Boxes().empty());
    EXPECT_TRUE(W->SBDiagram->findChildren<TFrmERDiagramObj*>().isEmpty());
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-00942")));
}

TEST_F(ERDiagram, AThousandAndOneTablesTakeTwoStatementsPerQuery)
{
    QList<TDragged> tables;
    // Just the first and the last table exist. T0 falls into the first statement and T1000 into
    // the second, so filled rows in both boxes show that each batch reached the right box; T1 in
    // between stays empty.
    Run({"create table t0 (id number)", "create table t1000 (id number)"});
    for (int i = 0; i < 1001; ++i) tables << TDragged{QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QStringLiteral("T%1").arg(i)};
    Server->ClearLog();
    Drop(tables);
    EXPECT_EQ(Sent(QStringLiteral("all_tab_columns")).size(), 2);
    EXPECT_EQ(Sent(QStringLiteral("sys.all_constraints t")).size(), 2);
    EXPECT_EQ(W->Boxes().size(), 1001u);
    EXPECT_EQ(Rows(W->Boxes().front()), QStringList{"|ID|NUMBER|Y"});
    EXPECT_EQ(Rows(W->Boxes()[1]), QStringList());
    EXPECT_EQ(Rows(W->Boxes().back()), QStringList{"|ID|NUMBER|Y"});
    EXPECT_EQ(W->Boxes().back()->windowTitle(), QStringLiteral("SCOTT.T1000"));
}

// The box menu: each item calls its route with the box's kind, owner and name.
TEST_F(ERDiagram, TheBoxMenuCallsTheObjectRoutes)
{
    Run({"create or replace view v_emp as select 1 as id from dual"});
    Drop({{QStringLiteral("VIEW"), QStringLiteral("SCOTT"), QStringLiteral("V_EMP")}});
    TFrmERDiagramObj* box = Box(QStringLiteral("SCOTT.V_EMP"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Rows(box), QStringList{"|ID|NUMBER|Y"});
    // The whole set of routes is kept, because the replacements refer to variables of this test
    // and must be gone before it returns.
    const UObjectsOperations::TRoutes saved = Routes();
    QStringList calls;
    bool dropResult = true;
    Routes().QueryObject = [&](TObjectTypeIg k, const QString& o, const QString& n, bool, const QString&, const QString&) {
        calls << QStringLiteral("query %1 %2.%3").arg(UObjectTypes::GetObjectTypeAsTextUpper(k), o, n);
    };
    Routes().GlobOpenObjectEditor = [&](TObjectTypeIg k, const QString& o, const QString& n, const QString&, const QString&, bool) {
        calls << QStringLiteral("edit %1 %2.%3").arg(UObjectTypes::GetObjectTypeAsTextUpper(k), o, n);
        return true;
    };
    Routes().ShowLinksObjectsFor = [&](const QString& o, const QString& n) { calls << QStringLiteral("links %1.%2").arg(o, n); };
    Routes().DropObject = [&](TObjectTypeIg k, const QString& o, const QString& n, const QString&, bool purge) {
        // An ordinary drop ends with a blank, because the purge part is empty; the expected texts
        // contain that blank.
        calls << QStringLiteral("drop %1 %2.%3 %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(k), o, n, purge ? QStringLiteral("purge") : QString());
        return dropResult;
    };
    Routes().RefreshObjectType = [&](TObjectTypeIg k) { calls << QStringLiteral("refresh %1").arg(UObjectTypes::GetObjectTypeAsTextUpper(k)); };
    bool purgeAllowed = true;
    Routes().CheckMenuItem = [&](const QString& check, TObjectTypeIg) { return check == QLatin1String("DropWithPurge") && purgeAllowed; };

    struct TCase {
        QAction* Item;
        int Answer;   // 0: no question
        QStringList Calls;
    };
    const TCase cases[] = {
        {box->erdQuery1, 0, {"query VIEW SCOTT.V_EMP"}},
        {box->erdEdit1, 0, {"edit VIEW SCOTT.V_EMP"}},
        {box->erdLinks1, 0, {"links SCOTT.V_EMP"}},
        {box->erdDrop1, vcl::IDNO, {}},
        {box->erdDrop1, vcl::IDYES, {"drop VIEW SCOTT.V_EMP ", "refresh VIEW"}},
        {box->erdDropWithPurge1, vcl::IDYES, {"drop VIEW SCOTT.V_EMP purge", "refresh VIEW"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Item->objectName().toStdString());
        calls.clear();
        box->PopupMenuObjPopup();
        ASSERT_TRUE(c.Item->isEnabled() && c.Item->isVisible());
        const int questions = Ui.Texts(QStringLiteral("question")).size();
        // Queued before the item is triggered, since the question is asked and answered within
        // that call.
        if (c.Answer) Ui.Answer(c.Answer);
        c.Item->trigger();
        EXPECT_EQ(calls, c.Calls);
        if (c.Answer) {
            ASSERT_EQ(Ui.Texts(QStringLiteral("question")).size(), questions + 1);
            EXPECT_EQ(Ui.Texts(QStringLiteral("question")).last(),
                      c.Item == box->erdDrop1 ? QStringLiteral("Drop view V_EMP?") : QStringLiteral("Drop view V_EMP with purge?"));
        }
    }
    // A failed drop refreshes nothing; the box stays in every case.
    dropResult = false;
    calls.clear();
    Ui.Answer(vcl::IDYES);
    box->erdDrop1->trigger();
    // No "refresh" follows, because the drop route returned false.
    EXPECT_EQ(calls, QStringList{"drop VIEW SCOTT.V_EMP "});
    EXPECT_EQ(W->Boxes().size(), 1u);
    // The drop protection refusing.
    dropResult = true;
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 1;
    calls.clear();
    Ui.Answer(vcl::IDYES);
    box->erdDrop1->trigger();
    // The question was answered with Yes, yet neither the drop nor the refresh route may be
    // reached.
    EXPECT_EQ(calls, QStringList());
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 0;
    // "Drop with purge" hidden where the kind does not take it; commands whose route nobody fills disabled.
    purgeAllowed = false;
    // The menu looks at the routes when it opens, so it is prepared again after these are emptied.
    // Edit still has its route and stays enabled.
    Routes().QueryObject = nullptr;
    Routes().DropObject = nullptr;
    box->PopupMenuObjPopup();
    EXPECT_FALSE(box->erdDropWithPurge1->isVisible());
    EXPECT_FALSE(box->erdQuery1->isEnabled());
    EXPECT_FALSE(box->erdDrop1->isEnabled());
    EXPECT_TRUE(box->erdEdit1->isEnabled());
    Routes() = saved;
}

} // namespace
