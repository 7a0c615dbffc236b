// A cell drawn with its text laid out once gives the style's own pixels.

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/data/MemTableEh.h"
#include "platform/grid/CellPaintEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

// The first pixel where two pictures differ, or an empty text.
QString FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                return QStringLiteral("at %1,%2: %3 against %4").arg(col).arg(row).arg(x.pixel(col, row), 8, 16).arg(y.pixel(col, row), 8, 16);
    return QString();
}

// The style other than the application's in nothing but its kind: the same Fusion under a
// plain proxy, which the one-layout path leaves to the style.
std::unique_ptr<QProxyStyle> StyleDrawnCells()
{
    return std::make_unique<QProxyStyle>(QStyleFactory::create(QStringLiteral("Fusion")));
}

const QString kLong = QStringLiteral("A text far longer than its column, which the style elides at its end");
const QString kArabic = QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
const QString kHebrewMixed = QString::fromUtf8("abc \u05e9\u05dc\u05d5\u05dd 123");
const QString kCjk = QString::fromUtf8("\u6f22\u5b57\u30c6\u30ad\u30b9\u30c8");
const QString kMarks = QString::fromUtf8("e\u0301te\u0301 cafe\u0301 \u1ec7");

struct TCellCase {
    const char* Name;
    QString Text;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    QStyle::State State = QStyle::State_Enabled | QStyle::State_Active;
    QSize Size{120, 24};
    int PointSize = 0;        // 0: the widget's font
    bool ClipSet = false;     // the painter already clipped to part of the cell
    bool OneLayout = true;    // drawn by the one-layout path (else left to the style)
};

} // namespace

// Each cell is drawn by the style and by the one-layout path at an offset in a picture of its
// own; the pictures are the same pixel for pixel, and the path takes the cells it should.
TEST(CellPaint, ACellDrawnWithOneLayoutHasTheStylesPixels)
{
    // The widget the cells belong to, with the application's style; its options are the grid's.
    struct TOptionsOfGrid : TDBGridEh {
        using TDBGridEh::initViewItemOption;
    } grid;
    ASSERT_TRUE(PaintsCellTextOnce(grid.style()));
    const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
    const std::vector<TCellCase> cases = {
        {"short text, left", QStringLiteral("Short")},
        {"right aligned number", QStringLiteral("12345.678"), Qt::AlignRight | Qt::AlignVCenter},
        {"centred", QStringLiteral("mid"), Qt::AlignHCenter | Qt::AlignVCenter},
        {"top aligned", QStringLiteral("top"), Qt::AlignLeft | Qt::AlignTop},
        {"bottom aligned", QStringLiteral("bottom"), Qt::AlignLeft | Qt::AlignBottom},
        {"leading and trailing spaces", QStringLiteral("  padded  ")},
        {"a tab", QStringLiteral("a\tb")},
        {"empty", QString()},
        {"elided", kLong, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {120, 24}, 0, false, false},
        {"elided, right aligned", kLong, Qt::AlignRight | Qt::AlignVCenter, Qt::LeftToRight, on, {120, 24}, 0, false, false},
        {"just fits", QStringLiteral("WWWW"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {0, 24}},
        {"one pixel short", QStringLiteral("WWWW"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {-1, 24}, 0, false, false},
        {"several lines", QStringLiteral("one") + QChar::LineSeparator + QStringLiteral("two"), Qt::AlignLeft | Qt::AlignVCenter,
         Qt::LeftToRight, on, {120, 40}, 0, false, false},
        {"a newline", QStringLiteral("one\ntwo"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {120, 24}, 0, false, false},
        {"right to left, Arabic", kArabic, Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft},
        {"right to left, right aligned", QStringLiteral("42"), Qt::AlignRight | Qt::AlignVCenter, Qt::RightToLeft},
        {"Arabic in a left to right cell", kArabic},
        {"Hebrew among Latin and digits", kHebrewMixed},
        {"Chinese and Japanese", kCjk},
        {"combining marks", kMarks},
        {"selected", QStringLiteral("chosen"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on | QStyle::State_Selected},
        {"selected, window inactive", QStringLiteral("chosen"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight,
         QStyle::State_Enabled | QStyle::State_Selected},
        {"disabled", QStringLiteral("greyed"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, QStyle::State_Active},
        {"disabled and selected", QStringLiteral("greyed"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight,
         QStyle::State_Active | QStyle::State_Selected},
        {"focused: the style's frame", QStringLiteral("current"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight,
         on | QStyle::State_HasFocus | QStyle::State_Selected, {120, 24}, 0, false, false},
        {"large font in a low row", QStringLiteral("Tall"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {120, 12}, 24},
        {"large font, bottom aligned, low row", QStringLiteral("Tally gj"), Qt::AlignLeft | Qt::AlignBottom, Qt::LeftToRight, on,
         {120, 8}, 24},
        {"small font", QStringLiteral("small print"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {120, 24}, 6},
        {"clip already set", QStringLiteral("clipped text"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {120, 24}, 0, true},
        {"no room at all", QStringLiteral("x"), Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, on, {4, 24}, 0, false, false},
    };
    const QStyle* style = grid.style();
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    for (const TCellCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStyleOptionViewItem option;
        grid.initViewItemOption(&option);
        option.state = c.State;
        option.direction = c.Direction;
        option.features = c.Text.isNull() ? QStyleOptionViewItem::None : QStyleOptionViewItem::HasDisplay;
        option.text = c.Text;
        option.displayAlignment = c.Alignment;
        option.font = grid.font();
        if (c.PointSize > 0) option.font.setPointSize(c.PointSize);
        option.fontMetrics = QFontMetrics(option.font);
        QSize size = c.Size;
        // Widths of 0 and -1: the text's own width and a pixel less, with the margins.
        if (size.width() <= 0)
            size.setWidth(int(std::ceil(QFontMetricsF(option.font).horizontalAdvance(c.Text))) + margin + size.width());
        option.rect = QRect(QPoint(7, 5), size);
        QImage byStyle(size + QSize(14, 10), QImage::Format_ARGB32_Premultiplied);
        byStyle.fill(Qt::white);
        QImage once = byStyle;
        bool drewOnce = false;
        for (QImage* image : {&byStyle, &once}) {
            QPainter painter(image);
            if (c.ClipSet) painter.setClipRect(option.rect.adjusted(10, 3, -10, -3));
            if (image == &byStyle)
                style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &grid);
            else if (!(drewOnce = PaintCellOnce(&painter, option)))
                PaintCell(&painter, option);
        }
        EXPECT_EQ(drewOnce, c.OneLayout);
        EXPECT_EQ(FirstDifference(once, byStyle), QString());
        // Something was drawn at all (the text or the selection), so equal pictures say something.
        if (!c.Text.isEmpty() && size.width() > margin) {
            QImage blank(byStyle.size(), byStyle.format());
            blank.fill(Qt::white);
            EXPECT_NE(FirstDifference(once, blank), QString());
        }
    }

    // A style sheet or another style draws its own cells.
    const auto other = StyleDrawnCells();
    EXPECT_FALSE(PaintsCellTextOnce(other.get()));
    EXPECT_FALSE(PaintsCellTextOnce(nullptr));
}

namespace {

// A shown grid over rows of texts of every kind, and a style its path leaves alone; each case
// of the test below makes its own.
struct TGridOfTexts {
    TGridOfTexts()
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 100);
        Table.FieldDefs().Add(QStringLiteral("AMOUNT"), db::ftFloat);
        Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftString, 100);
        Table.CreateDataSet();
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Alice"), 12.5, QStringLiteral("fits")},
            {2, kLong, 1234567.25, kLong},
            {3, kArabic, -3.0, kHebrewMixed},
            {4, kCjk, 0.0, kMarks},
            {5, QStringLiteral("two\nlines"), 7.75, QVariant()},
            {6, QString(), QVariant(), QStringLiteral("  spaced  ")},
        };
        for (const QVariantList& r : rows) Table.AppendRecord(r);
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->resize(520, 240);
        Grid->SetDataSource(&Source);
        Grid->FindFieldColumn(QStringLiteral("NAME"))->SetWidth(110);
        Grid->FindFieldColumn(QStringLiteral("NOTE"))->SetWidth(140);
        Grid->show();
        Shown = QTest::qWaitForWindowExposed(Grid.get());
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<QProxyStyle> Other = StyleDrawnCells();
    std::unique_ptr<TDBGridEh> Grid;   // goes first: it may be using the style
    bool Shown = false;
};

} // namespace

// The grid drawn by its path and, under the other style, by the style: the same pixels, the
// titles, indicator and frame included.
TEST(CellPaint, AGridPaintedByItsPathEqualsTheStylesPaint)
{
    struct TGridCase {
        const char* Name;
        std::function<void(TDBGridEh*)> Change;
    };
    const std::vector<TGridCase> cases = {
        {"as made", [](TDBGridEh*) {}},
        {"right to left", [](TDBGridEh* g) { g->setLayoutDirection(Qt::RightToLeft); }},
        {"disabled", [](TDBGridEh* g) { g->setEnabled(false); }},
        {"rows selected, the current row marked",
         [](TDBGridEh* g) {
             g->SetOptions(g->Options() | dgRowSelect | dgMultiSelect);
             g->selectRow(1);
             g->setCurrentIndex(g->model()->index(3, 1));
         }},
        {"the focused current cell", [](TDBGridEh* g) {
             g->setFocus();
             g->setCurrentIndex(g->model()->index(2, 1));
         }},
        {"a larger font", [](TDBGridEh* g) {
             QFont f = g->font();
             f.setPointSize(f.pointSize() + 5);
             g->setFont(f);
         }},
        {"cells' own fonts and colours", [](TDBGridEh* g) {
             g->OnGetCellParams = [](TDBGridEh*, TGridCellParamsEh& p) {
                 if (p.Row % 2) p.Font.setBold(true);
                 if (p.Row == 2) p.Background = QColor(200, 230, 255);
                 if (p.Row == 3) p.FontColor = QColor(160, 0, 0);
             };
         }},
        {"narrow columns", [](TDBGridEh* g) {
             for (const char* f : {"NAME", "AMOUNT", "NOTE"}) g->FindFieldColumn(QLatin1String(f))->SetWidth(36);
         }},
        {"right and centre aligned columns", [](TDBGridEh* g) {
             g->FindFieldColumn(QStringLiteral("NAME"))->SetAlignment(Qt::AlignRight);
             g->FindFieldColumn(QStringLiteral("NOTE"))->SetAlignment(Qt::AlignHCenter);
         }},
    };
    for (const TGridCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGridOfTexts t;
        ASSERT_TRUE(t.Shown);
        ASSERT_TRUE(PaintsCellTextOnce(t.Grid->style()));
        c.Change(t.Grid.get());
        QApplication::processEvents();
        const QImage once = t.Grid->grab().toImage();
        t.Grid->setStyle(t.Other.get());
        ASSERT_FALSE(PaintsCellTextOnce(t.Grid->style()));
        QApplication::processEvents();
        const QImage byStyle = t.Grid->grab().toImage();
        EXPECT_EQ(FirstDifference(once, byStyle), QString());
    }
}

namespace {

// The backgrounds a check box cell is drawn on: one colour (its indicator put in place as a
// picture made over that colour) or a different colour at every pixel (drawn by the style).
enum class TBelow { White, Dark, Mottled };

void FillBelow(QImage& image, TBelow below)
{
    if (below == TBelow::White) image.fill(Qt::white);
    if (below == TBelow::Dark) image.fill(QColor(30, 40, 50));
    if (below != TBelow::Mottled) return;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 13 + y * 29) % 256, (x * 7 + y * 53) % 256));
}

struct TCheckCase {
    std::string Name;
    Qt::CheckState Check;
    QStyle::State State = QStyle::State_Enabled | QStyle::State_Active;
    QSize Size{60, 22};
    std::function<void(QStyleOptionViewItem&, QPainter&)> Change = nullptr;
    bool ByPath = true;   // drawn by the path (else left to the style)
};

} // namespace

// Each check box cell is drawn by the style and by the path at 32 places in a picture, on one
// colour and on a mottled background; the pictures are the same pixel for pixel, and the path
// takes the cells it should.
TEST(CellPaint, ACheckBoxCellPutInPlaceHasTheStylesPixels)
{
    struct TOptionsOfGrid : TDBGridEh {
        using TDBGridEh::initViewItemOption;
    } grid;
    ASSERT_TRUE(PaintsCellTextOnce(grid.style()));
    const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
    const QSize size{60, 22};
    std::vector<TCheckCase> cases;
    for (const auto& [check, name] : std::initializer_list<std::pair<Qt::CheckState, const char*>>{
             {Qt::Checked, "checked"}, {Qt::Unchecked, "unchecked"}, {Qt::PartiallyChecked, "partially"}}) {
        const std::string n(name);
        const auto label = [n](const char* what) { return n + ", " + what; };
        cases.push_back({label("enabled"), check});
        cases.push_back({label("disabled"), check, QStyle::State_Active});
        cases.push_back({label("selected"), check, on | QStyle::State_Selected});
        cases.push_back({label("selected, window inactive"), check, QStyle::State_Enabled | QStyle::State_Selected});
        cases.push_back({label("disabled and selected"), check, QStyle::State_Active | QStyle::State_Selected});
        cases.push_back({label("the current row's tint"), check, on, size, [](QStyleOptionViewItem& o, QPainter&) {
                             QColor c = o.palette.color(QPalette::Highlight);
                             c.setAlpha(60);
                             o.backgroundBrush = c;
                         }});
        cases.push_back({label("a cell colour"), check, on, size,
                         [](QStyleOptionViewItem& o, QPainter&) { o.backgroundBrush = QColor(200, 230, 255); }});
        cases.push_back({label("alternate row"), check, on, size,
                         [](QStyleOptionViewItem& o, QPainter&) { o.features |= QStyleOptionViewItem::Alternate; }});
        cases.push_back({label("right to left"), check, on, size, [](QStyleOptionViewItem& o, QPainter&) { o.direction = Qt::RightToLeft; }});
        cases.push_back({label("narrower than the box"), check, on, {9, 22}});
        cases.push_back({label("lower than the box"), check, on, {60, 7}});
        cases.push_back({label("the focused cell: the style's frame"), check, on | QStyle::State_HasFocus, size, nullptr, false});
        cases.push_back({label("with a text"), check, on, size,
                         [](QStyleOptionViewItem& o, QPainter&) {
                             o.features |= QStyleOptionViewItem::HasDisplay;
                             o.text = QStringLiteral("Yes");
                         },
                         false});
        cases.push_back({label("a patterned base"), check, on, size,
                         [](QStyleOptionViewItem& o, QPainter&) { o.palette.setBrush(QPalette::Base, QBrush(Qt::white, Qt::Dense4Pattern)); }});
        cases.push_back({label("half opaque painter"), check, on, size, [](QStyleOptionViewItem&, QPainter& p) { p.setOpacity(0.5); }});
        cases.push_back({label("scaled painter"), check, on, size, [](QStyleOptionViewItem&, QPainter& p) { p.scale(1.5, 1.5); }});
    }
    const QStyle* style = grid.style();
    int byPath = 0;
    for (const TCheckCase& c : cases)
        for (const TBelow below : {TBelow::White, TBelow::Dark, TBelow::Mottled}) {
        SCOPED_TRACE(c.Name + (below == TBelow::White ? ", on white" : below == TBelow::Dark ? ", on a dark colour" : ", mottled"));
        for (int at = 0; at < 32; ++at) {
            QStyleOptionViewItem option;
            grid.initViewItemOption(&option);
            option.state = c.State;
            option.features = QStyleOptionViewItem::HasCheckIndicator;
            option.checkState = c.Check;
            option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            option.font = grid.font();
            option.fontMetrics = QFontMetrics(option.font);
            // Every offset within a few pixels across and a row's height down.
            option.rect = QRect(QPoint(3 + at % 4, 2 + at / 4 * 3), c.Size);
            QImage byStyle(c.Size + QSize(12, 20), QImage::Format_ARGB32_Premultiplied);
            FillBelow(byStyle, below);
            QImage once = byStyle;
            bool drewOnce = false;
            for (QImage* image : {&byStyle, &once}) {
                QPainter painter(image);
                QStyleOptionViewItem o(option);
                if (c.Change) c.Change(o, painter);
                if (image == &byStyle)
                    style->drawControl(QStyle::CE_ItemViewItem, &o, &painter, &grid);
                else if (!(drewOnce = PaintCellOnce(&painter, o)))
                    PaintCell(&painter, o);
            }
            EXPECT_EQ(drewOnce, c.ByPath) << "at " << at;
            byPath += drewOnce;
            EXPECT_EQ(FirstDifference(once, byStyle), QString()) << "at " << at;
            if (::testing::Test::HasFailure()) return;
        }
        }
    EXPECT_GT(byPath, 0);
}

namespace {

// A shown grid with check box columns (a boolean field and a text field with check keys).
struct TGridOfChecks {
    TGridOfChecks()
    {
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 40);
        Table.FieldDefs().Add(QStringLiteral("FLAG"), db::ftBoolean);
        Table.FieldDefs().Add(QStringLiteral("NULLABLE"), db::ftString, 1);
        Table.CreateDataSet();
        for (int i = 0; i < 12; ++i)
            Table.AppendRecord({QStringLiteral("row %1").arg(i), i % 3 == 0 ? QVariant() : QVariant(i % 2 == 0),
                                i % 2 ? QStringLiteral("Y") : QStringLiteral("N")});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->resize(360, 300);
        Grid->SetDataSource(&Source);
        Grid->FindFieldColumn(QStringLiteral("NULLABLE"))->SetCheckboxKeys(QStringLiteral("Y"), QStringLiteral("N"));
        Grid->show();
        Shown = QTest::qWaitForWindowExposed(Grid.get());
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<QProxyStyle> Other = StyleDrawnCells();
    std::unique_ptr<TDBGridEh> Grid;   // goes first: it may be using the style
    bool Shown = false;
};

} // namespace

// A grid of check box columns drawn by its path and, under the other style, by the style: the same
// pixels in every state the grid gives its cells.
TEST(CellPaint, AGridOfCheckBoxesPaintedByItsPathEqualsTheStylesPaint)
{
    struct TGridCase {
        const char* Name;
        std::function<void(TDBGridEh*)> Change;
    };
    const std::vector<TGridCase> cases = {
        {"as made", [](TDBGridEh*) {}},
        {"read-only", [](TDBGridEh* g) { g->SetReadOnly(true); }},
        {"a read-only column", [](TDBGridEh* g) { g->FindFieldColumn(QStringLiteral("FLAG"))->SetReadOnly(true); }},
        {"disabled", [](TDBGridEh* g) { g->setEnabled(false); }},
        {"right to left", [](TDBGridEh* g) { g->setLayoutDirection(Qt::RightToLeft); }},
        {"rows selected, the current row marked",
         [](TDBGridEh* g) {
             g->SetOptions(g->Options() | dgRowSelect | dgMultiSelect);
             g->selectRow(1);
             g->selectRow(4);
             g->setCurrentIndex(g->model()->index(3, 1));
         }},
        {"the focused current check cell", [](TDBGridEh* g) {
             g->setFocus();
             g->setCurrentIndex(g->model()->index(2, 1));
         }},
        {"alternating rows", [](TDBGridEh* g) { g->setAlternatingRowColors(true); }},
        {"cells' own colours", [](TDBGridEh* g) {
             g->OnGetCellParams = [](TDBGridEh*, TGridCellParamsEh& p) {
                 if (p.Row == 2) p.Background = QColor(200, 230, 255);
                 if (p.Row == 5) p.Background = QColor(40, 40, 40);
             };
         }},
        {"narrow check columns", [](TDBGridEh* g) {
             for (const char* f : {"FLAG", "NULLABLE"}) g->FindFieldColumn(QLatin1String(f))->SetWidth(10);
         }},
    };
    for (const TGridCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGridOfChecks t;
        ASSERT_TRUE(t.Shown);
        ASSERT_TRUE(PaintsCellTextOnce(t.Grid->style()));
        c.Change(t.Grid.get());
        QApplication::processEvents();
        // Rendered into pictures, as into the window's backing store (the indicators are put in
        // place over the colour they find there).
        const auto rendered = [&t] {
            QImage image(t.Grid->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            t.Grid->render(&image);
            return image;
        };
        const QImage once = rendered();
        t.Grid->setStyle(t.Other.get());
        ASSERT_FALSE(PaintsCellTextOnce(t.Grid->style()));
        QApplication::processEvents();
        const QImage byStyle = rendered();
        EXPECT_EQ(FirstDifference(once, byStyle), QString());
    }
}
