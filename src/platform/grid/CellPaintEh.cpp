#include "platform/grid/CellPaintEh.h"

#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vcl/StyleIcons.h"

namespace grid {

namespace {

const QStyle* StyleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// A line break of any kind makes a text of several lines, which the style may cut and elide
// line by line.
bool HasLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return true;
    return false;
}

// A check box cell's indicator as the style draws it, kept as a picture: Fusion's indicator is a
// gradient, an antialiased outline and mark, about 40,000 instructions a cell, the same for every
// cell of one size, state, colours and background. Its outline's edges blend with what lies
// below, so a picture is made over the one colour found below the indicator and put in place
// only over that colour: it then holds the pixels the style draws there.
struct TCheckKey {
    QSize Size;
    int State = 0;
    int Direction = 0;
    int Dpi = 0;
    QImage::Format Format = QImage::Format_Invalid;
    QRgb Below = 0;
    QRgb Colors[5] = {};
    bool operator==(const TCheckKey& o) const
    {
        return Size == o.Size && State == o.State && Direction == o.Direction && Dpi == o.Dpi && Format == o.Format && Below == o.Below
               && std::equal(std::begin(Colors), std::end(Colors), std::begin(o.Colors));
    }
};

struct TCheckPicture {
    TCheckKey Key;
    QImage Picture;
};

const QPalette::ColorRole kCheckRoles[5] = {QPalette::Base, QPalette::Window, QPalette::WindowText, QPalette::Text, QPalette::Highlight};

// The indicator's option as the style makes it from the cell's.
QStyleOptionViewItem CheckOption(const QStyleOptionViewItem& cell, const QRect& rect)
{
    QStyleOptionViewItem o(cell);
    o.rect = rect;
    o.state = o.state & ~QStyle::State_HasFocus;
    switch (cell.checkState) {
    case Qt::Unchecked: o.state |= QStyle::State_Off; break;
    case Qt::PartiallyChecked: o.state |= QStyle::State_NoChange; break;
    case Qt::Checked: o.state |= QStyle::State_On; break;
    }
    return o;
}

// The picture the painter paints into when it is an image (a widget's backing store, a picture
// drawn into) and puts what is drawn at a whole pixel as drawn: no scaling, a translation by
// whole pixels, full opacity, source over.
const QImage* ImageAsDrawn(QPainter* painter)
{
    QPaintEngine* engine = painter->paintEngine();
    QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(target);
    const QImage::Format f = image->format();
    if (image->devicePixelRatio() != 1.0
        || (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32))
        return nullptr;
    if (painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) return nullptr;
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return nullptr;
    return image;
}

// The one opaque colour of every pixel of the image in Device, if any.
bool UniformBelow(const QImage& image, const QRect& device, QRgb& color)
{
    if (!image.rect().contains(device)) return false;
    color = reinterpret_cast<const QRgb*>(image.constScanLine(device.top()))[device.left()];
    if (qAlpha(color) != 255) return false;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = device.left(); x <= device.right(); ++x)
            if (line[x] != color) return false;
    }
    return true;
}

const QImage& KeptCheckPicture(const QStyle* style, const QStyleOptionViewItem& check, const QWidget* widget, QImage::Format format, QRgb below)
{
    static std::vector<TCheckPicture> kept;
    TCheckKey key;
    key.Size = check.rect.size();
    key.State = int(check.state);
    key.Direction = int(check.direction);
    key.Dpi = check.fontMetrics.fontDpi();
    key.Format = format;
    key.Below = below;
    for (int i = 0; i < 5; ++i) key.Colors[i] = check.palette.color(kCheckRoles[i]).rgba();
    for (const TCheckPicture& k : kept)
        if (k.Key == key) return k.Picture;
    // Few sizes, states, palettes and backgrounds meet in a session; a theme change or a zoom
    // makes others.
    if (kept.size() >= 64) kept.clear();
    QStyleOptionViewItem atCorner(check);
    atCorner.rect.moveTopLeft(QPoint(0, 0));
    QImage picture(atCorner.rect.size(), format);
    picture.fill(QColor::fromRgba(below));
    {
        QPainter p(&picture);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &atCorner, &p, widget);
    }
    kept.push_back({key, picture});
    return kept.back().Picture;
}

// Solid brushes only: a pattern or gradient brush in the palette draws by position.
bool SolidColors(const QPalette& pal)
{
    for (const QPalette::ColorRole r : kCheckRoles)
        if (pal.brush(r).style() != Qt::SolidPattern) return false;
    return true;
}

// A check box cell without text or icon, drawn as the style draws it: its panel, then its
// indicator, put in place as a picture over one colour.
bool PaintCheckCellOnce(QPainter* painter, const QStyleOptionViewItem& option, const QStyle* style)
{
    if ((option.features & ~QStyleOptionViewItem::Alternate) != QStyleOptionViewItem::HasCheckIndicator || !option.text.isEmpty()
        || !option.icon.isNull())
        return false;
    const QWidget* widget = option.widget;
    const QStyleOptionViewItem check =
        CheckOption(option, style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget));
    painter->save();
    // As the style: clipped to the cell within any clip already set.
    const QRegion clip = painter->hasClipping() ? (painter->clipRegion() & option.rect) : QRegion(option.rect);
    painter->setClipRegion(clip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    const QImage* image = SolidColors(option.palette) && !check.rect.isEmpty() ? ImageAsDrawn(painter) : nullptr;
    QRgb below = 0;
    if (image && UniformBelow(*image, painter->deviceTransform().mapRect(check.rect), below))
        painter->drawImage(check.rect.topLeft(), KeptCheckPicture(style, check, widget, image->format(), below));
    else
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    painter->restore();
    return true;
}

} // namespace

bool PaintsCellTextOnce(const QStyle* style)
{
    // The icon proxy draws nothing itself; a style sheet's style, a proxy of another kind or
    // another style may draw cells as they like.
    if (style && style->metaObject() == &vcl::TStyleIcons::staticMetaObject)
        style = static_cast<const vcl::TStyleIcons*>(style)->baseStyle();
    return style && std::strcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}

bool PaintCellOnce(QPainter* painter, const QStyleOptionViewItem& option)
{
    // The focus frame drawn over the cell and an editor's frame are the style's to draw.
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    if (option.features & QStyleOptionViewItem::HasCheckIndicator) {
        const QStyle* style = StyleOf(option);
        return PaintsCellTextOnce(style) && PaintCheckCellOnce(painter, option, style);
    }
    // The parts the style places around the text and wrapped text are the style's to draw.
    if (option.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText)) return false;
    // Without the decoration shown as selected the style sizes the text's rectangle to the
    // text (another layout); tables show it selected, so the text takes the whole cell.
    if (!option.showDecorationSelected) return false;
    if (option.decorationPosition != QStyleOptionViewItem::Left && option.decorationPosition != QStyleOptionViewItem::Right)
        return false;
    const QStyle* style = StyleOf(option);
    if (!PaintsCellTextOnce(style)) return false;
    if (HasLineBreak(option.text)) return false;

    const QWidget* widget = option.widget;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(option.text, option.font);
    QPointF at;
    if (!option.text.isEmpty()) {
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return false;
        }
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        const bool oneLine = !layout.createLine().isValid();
        layout.endLayout();
        // A text that does not fit is elided by the style: drawn from another layout.
        if (!oneLine || line.textStart() != 0 || line.textLength() != option.text.size()
            || line.naturalTextWidth() > textRect.width())
            return false;
        // The text's block placed in the rectangle by the vertical alignment; the style draws
        // nothing of a line wholly above the rectangle.
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                                 layout.boundingRect().size().toSize(), textRect);
        if (line.height() + placed.top() <= textRect.top()) return false;
        at = QPointF(textRect.x(), placed.top());
    }

    painter->save();
    // As the style: clipped to the cell within any clip already set.
    const QRegion clip = painter->hasClipping() ? (painter->clipRegion() & option.rect) : QRegion(option.rect);
    painter->setClipRegion(clip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    if (!option.text.isEmpty()) {
        QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) group = QPalette::Inactive;
        painter->setPen(option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(painter, at);
    }
    painter->restore();
    return true;
}

void PaintCell(QPainter* painter, const QStyleOptionViewItem& option)
{
    if (PaintCellOnce(painter, option)) return;
    const QWidget* widget = option.widget;
    StyleOf(option)->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
}

} // namespace grid
