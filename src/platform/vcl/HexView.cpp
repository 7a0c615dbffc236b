/*
 * Draws and edits a byte array as hex and characters. Positions are held as byte offsets rather
 * than rows, so a change of width leaves the caret on its byte. Keys and mouse move the caret
 * through MoveCaret; typed digits and deletions change the bytes and end in Edited, which
 * refreshes layout, scroll position and picture before it emits Changed. RowText, painting and hit
 * testing repeat the same column arithmetic, so a change to the row format must be made in all of
 * them.
 */
#include "platform/vcl/HexView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vcl {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr int OffsetChars = 12;   // "0x" and ten digits
constexpr int Margin = 4;

// Offset column, blank, then per byte "hh " and one character each.
int RowChars(int bytesPerRow) { return OffsetChars + 2 + bytesPerRow * 3 + 1 + bytesPerRow; }

} // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Columns are found by multiplying one character width, so the font has to be fixed-pitch.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    UpdateLayout();
}

THexView::~THexView() = default;

void THexView::SetData(const QByteArray& data)
{
    FData = data;
    FCaret = 0;
    FAnchor = -1;
    FLowNibble = false;
    FModified = false;
    verticalScrollBar()->setValue(0);
    UpdateLayout();
    viewport()->update();
}

void THexView::SetBytesPerRow(int value)
{
    // At least 1, because the value becomes a divisor and UpdateLayout's doubling would never get
    // away from 0.
    FMinBytesPerRow = std::max(1, value);
    UpdateLayout();
}

qreal THexView::CharWidth() const
{
    // Fractional: a row is one string, and rounding would drift off the columns across it.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QString(16, QLatin1Char('0'))) / 16);
}

int THexView::RowHeight() const { return fontMetrics().height(); }

int THexView::VisibleRows() const
{
    return std::max(1, (viewport()->height() - RowHeight() - Margin) / RowHeight());
}

// The extra row gives the caret a place after the last byte: 32 bytes at 16 per row make three
// rows, the last one empty.
qsizetype THexView::RowCount() const { return FData.size() / FBytesPerRow + 1; }

void THexView::UpdateLayout()
{
    const qreal charWidth = CharWidth();
    const int fit = int((viewport()->width() - 2 * Margin) / charWidth);
    // The row doubles from its minimum while the doubled row still fits: 16 bytes take 79
    // characters, 32 take 143 and 64 take 271, so room for 150 gives 32. When even the minimum is
    // too wide, the horizontal bar covers the rest.
    int perRow = FMinBytesPerRow;
    while (RowChars(perRow * 2) <= fit) perRow *= 2;
    FBytesPerRow = perRow;
    // RowCount depends on the new FBytesPerRow, so the range is set after it. The scroll bar
    // counts rows in an int, hence the cap.
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(RowCount() - 1, INT_MAX)));
    verticalScrollBar()->setPageStep(VisibleRows());
    horizontalScrollBar()->setRange(0, std::max(0, int(RowChars(FBytesPerRow) * charWidth) - viewport()->width() + 2 * Margin));
}

QString THexView::RowText(qsizetype row) const
{
    const qsizetype start = row * FBytesPerRow;
    QString s(RowChars(FBytesPerRow), QLatin1Char(' '));
    QChar* p = s.data();
    p[0] = QLatin1Char('0');
    p[1] = QLatin1Char('x');
    // Highest digit first: i = 0 shifts by 36 bits and i = 9 by none, so start 16 gives
    // 0x0000000010.
    for (int i = 0; i < 10; ++i) p[2 + i] = QLatin1Char(HexDigits[(quint64(start) >> (4 * (9 - i))) & 0xF]);
    const int hexAt = OffsetChars + 2;
    const int charAt = hexAt + FBytesPerRow * 3 + 1;
    const qsizetype n = std::clamp<qsizetype>(FData.size() - start, 0, FBytesPerRow);
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(FData.at(start + i));
        p[hexAt + 3 * i] = QLatin1Char(HexDigits[b >> 4]);
        p[hexAt + 3 * i + 1] = QLatin1Char(HexDigits[b & 0xF]);
        p[charAt + i] = (b >= 0x20 && b < 0x7F) ? QLatin1Char(char(b)) : QLatin1Char('.');
    }
    return s;
}

void THexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int h = RowHeight();
    const qreal cw = CharWidth();
    const qreal x0 = Margin - horizontalScrollBar()->value();
    const int hexAt = OffsetChars + 2;
    const int charAt = hexAt + FBytesPerRow * 3 + 1;
    // Ruler: the column of each byte within its row.
    painter.fillRect(QRect(0, 0, viewport()->width(), h + 2), palette().button());
    painter.setPen(palette().buttonText().color());
    QString ruler(RowChars(FBytesPerRow), QLatin1Char(' '));
    for (int i = 0; i < FBytesPerRow; ++i) {
        ruler[hexAt + 3 * i] = QLatin1Char(HexDigits[(i >> 4) & 0xF]);
        ruler[hexAt + 3 * i + 1] = QLatin1Char(HexDigits[i & 0xF]);
        ruler[charAt + i] = QLatin1Char(HexDigits[i & 0xF]);
    }
    painter.drawText(QPointF(x0, fontMetrics().ascent() + 1), ruler);

    const qsizetype first = verticalScrollBar()->value();
    const int rows = std::min<qsizetype>(VisibleRows() + 1, RowCount() - first);
    FPaintedFirst = first;
    FPaintedCount = std::max(0, rows);
    const qsizetype selStart = SelStart(), selEnd = selStart + SelLength();
    const QColor grid = palette().mid().color();
    for (int r = 0; r < rows; ++r) {
        const qsizetype row = first + r;
        const int y = h + Margin + r * h;
        const qsizetype start = row * FBytesPerRow;
        // Selection and caret behind the text.
        for (int i = 0; i < FBytesPerRow; ++i) {
            const qsizetype at = start + i;
            // The offset equal to the size still passes, since the caret may stand there.
            if (at > FData.size()) break;
            const bool selected = at >= selStart && at < selEnd;
            if (selected || at == FCaret) {
                const QBrush brush = selected ? palette().highlight() : palette().alternateBase();
                painter.fillRect(QRectF(x0 + (hexAt + 3 * i) * cw, y, 2 * cw, h), brush);
                painter.fillRect(QRectF(x0 + (charAt + i) * cw, y, cw, h), brush);
            }
            if (at == FCaret && hasFocus() && !selected)
                painter.fillRect(QRectF(x0 + (hexAt + 3 * i + (FLowNibble ? 1 : 0)) * cw, y + h - 2, cw, 2),
                                 palette().text());
        }
        painter.setPen(palette().text().color());
        painter.drawText(QPointF(x0, y + fontMetrics().ascent()), RowText(row));
        painter.setPen(grid);
        painter.drawLine(QPointF(x0, y + h - 1), QPointF(x0 + RowChars(FBytesPerRow) * cw, y + h - 1));
    }
    painter.setPen(grid);
    for (const qreal x : {x0 + (OffsetChars + 1) * cw, x0 + (charAt - 1) * cw + cw / 2})
        painter.drawLine(QPointF(x, 0), QPointF(x, viewport()->height()));
}

void THexView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateLayout();
}

// The selection runs from the lower to the higher of anchor and caret, the higher one excluded:
// anchor 10 and caret 4 give start 4 and length 6.
qsizetype THexView::SelStart() const { return FAnchor < 0 ? FCaret : std::min(FAnchor, FCaret); }

qsizetype THexView::SelLength() const { return FAnchor < 0 ? 0 : std::abs(FAnchor - FCaret); }

void THexView::SetSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, FData.size());
    // Uses the start already clamped: in 100 bytes, start 90 with length 50 becomes length 10, and
    // the caret lands on 100.
    length = std::clamp<qsizetype>(length, 0, FData.size() - start);
    FAnchor = length ? start : -1;
    FCaret = start + length;
    viewport()->update();
}

void THexView::ClearSelection()
{
    FAnchor = -1;
    viewport()->update();
}

void THexView::SetCaretOffset(qsizetype offset) { MoveCaret(offset, false); }

void THexView::MoveCaret(qsizetype offset, bool select)
{
    offset = std::clamp<qsizetype>(offset, 0, FData.size());
    // The anchor is taken from the old caret, before it moves: Shift+Right from 5 gives anchor 5,
    // caret 6 and one selected byte. Further moves with Shift keep that anchor.
    if (select && FAnchor < 0) FAnchor = FCaret;
    if (!select) FAnchor = -1;
    FCaret = offset;
    FLowNibble = false;
    EnsureCaretVisible();
    viewport()->update();
}

void THexView::EnsureCaretVisible()
{
    const qsizetype row = FCaret / FBytesPerRow;
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) bar->setValue(int(row));
    else if (row >= bar->value() + VisibleRows()) bar->setValue(int(row - VisibleRows() + 1));
}

void THexView::Edited()
{
    FModified = true;
    // The scroll range must grow first, or the bar would cut off the value set to reach a caret on
    // a new last row.
    UpdateLayout();
    EnsureCaretVisible();
    viewport()->update();
    emit Changed();
}

void THexView::RemoveRange(qsizetype start, qsizetype length)
{
    // Delete at the end of the data stops here, without setting the modified flag or emitting
    // Changed.
    if (length <= 0 || start >= FData.size()) return;
    FData.remove(start, length);
    FAnchor = -1;
    FCaret = start;
    FLowNibble = false;
    Edited();
}

void THexView::TypeNibble(int value)
{
    // RemoveRange also resets the nibble, so the digit starts a new byte. It runs Edited itself,
    // so replacing a selection emits Changed twice.
    if (SelLength()) RemoveRange(SelStart(), SelLength());
    if (!FLowNibble) {
        // The first digit is the high half: in insert mode, typing A then 5 adds the byte A0, then
        // turns it into A5. Overwriting 3C goes through AC to A5. At the end of the data a byte is
        // added in either mode.
        if (FInsertMode || FCaret >= FData.size()) FData.insert(FCaret, char(value << 4));
        else FData[FCaret] = char((uchar(FData.at(FCaret)) & 0x0F) | (value << 4));
        FLowNibble = true;
    } else {
        FData[FCaret] = char((uchar(FData.at(FCaret)) & 0xF0) | value);
        FLowNibble = false;
        ++FCaret;
    }
    Edited();
}

void THexView::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const qsizetype page = qsizetype(VisibleRows()) * FBytesPerRow;
    switch (e->key()) {
    case Qt::Key_Left: MoveCaret(FCaret - 1, shift); return;
    case Qt::Key_Right: MoveCaret(FCaret + 1, shift); return;
    case Qt::Key_Up: MoveCaret(FCaret - FBytesPerRow, shift); return;
    case Qt::Key_Down: MoveCaret(FCaret + FBytesPerRow, shift); return;
    case Qt::Key_PageUp: MoveCaret(FCaret - page, shift); return;
    case Qt::Key_PageDown: MoveCaret(FCaret + page, shift); return;
    case Qt::Key_Home:
        // With 16 per row, caret 37 goes to 32; End goes to 47, or to the data size if that is
        // less.
        MoveCaret(e->modifiers() & Qt::ControlModifier ? 0 : FCaret - FCaret % FBytesPerRow, shift);
        return;
    case Qt::Key_End:
        MoveCaret(e->modifiers() & Qt::ControlModifier ? FData.size()
                                                       : std::min(FData.size(), FCaret - FCaret % FBytesPerRow + FBytesPerRow - 1),
                  shift);
        return;
    case Qt::Key_Insert: FInsertMode = !FInsertMode; return;
    default: break;
    }
    // Movement and selection are handled above this test, so they still work in a read-only view.
    if (FReadOnly) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        if (SelLength()) RemoveRange(SelStart(), SelLength());
        else RemoveRange(FCaret, 1);
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        if (SelLength()) RemoveRange(SelStart(), SelLength());
        else if (FCaret > 0) RemoveRange(FCaret - 1, 1);
        return;
    }
    const QString t = e->text();
    if (t.size() == 1) {
        const int v = QStringLiteral("0123456789abcdef").indexOf(t.at(0).toLower());
        if (v >= 0) {
            TypeNibble(v);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void THexView::mousePressEvent(QMouseEvent* e)
{
    const int col = int((e->position().x() - Margin + horizontalScrollBar()->value()) / CharWidth());
    const int r = (int(e->position().y()) - RowHeight() - Margin) / RowHeight();
    if (r < 0) return;
    const int hexAt = OffsetChars + 2;
    const int charAt = hexAt + FBytesPerRow * 3 + 1;
    int i = -1;
    // The blank after a pair belongs to its byte: with pairs from column 14, columns 14 to 16 give
    // byte 0 and 17 gives byte 1.
    if (col >= hexAt && col < charAt - 1) i = (col - hexAt) / 3;
    else if (col >= charAt && col < charAt + FBytesPerRow) i = col - charAt;
    if (i < 0) return;
    MoveCaret((verticalScrollBar()->value() + r) * FBytesPerRow + i, e->modifiers() & Qt::ShiftModifier);
}

} // namespace vcl
