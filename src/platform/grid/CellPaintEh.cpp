#include "platform/grid/CellPaintEh.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QTextOption>
#include <cstring>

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
    // The parts the style places around the text, the focus frame drawn over it, an editor's
    // frame and wrapped text are the style's to draw.
    if (option.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText))
        return false;
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) return false;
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
