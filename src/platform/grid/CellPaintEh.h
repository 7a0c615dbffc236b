#pragma once

// A grid cell's default look drawn with its text laid out once.
//
// The style draws an item view's cell by laying its text out three times: to size the text's
// rectangle, to find whether it must be elided, and to draw it. For the cells most grids show
// (one line of text that fits, no check box or icon, not the focused or edited cell) and the
// style the application runs with, the rectangle is the cell's and the text is drawn as laid
// out, so one layout gives the same pixels. A check box cell without text is drawn as the style
// draws it without the layout of its text, its indicator put in place as a picture kept per size,
// state, colours and the colour below. Any other cell, or another style, is drawn by the style
// itself.

class QPainter;
class QStyle;
class QStyleOptionViewItem;

namespace grid {

// Whether the style draws item view cells as the one-layout path does: the application's
// style (Fusion, directly or under the application's icon proxy) and no style sheet.
bool PaintsCellTextOnce(const QStyle* style);

// Draws the cell as the option's widget's style would, with one layout of its text; false
// (nothing drawn) when the cell or the style is not one it draws, for the style to draw.
bool PaintCellOnce(QPainter* painter, const QStyleOptionViewItem& option);

// The cell drawn: with one layout where that gives the style's pixels, by the style otherwise.
void PaintCell(QPainter* painter, const QStyleOptionViewItem& option);

} // namespace grid
