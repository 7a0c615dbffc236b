/*
 * Turns a picture about its centre by an angle in radians, clockwise when positive because y grows
 * downwards, and replaces it with the result.
 */
#include "core/URotateBitmap.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace URotateBitmap {

void RotateBitmap(QImage& Bitmap, float Angle, bool AdjustSize, const QColor& BkColor)
{
    if (Bitmap.isNull() || Bitmap.width() == 0 || Bitmap.height() == 0) return;
    const double c = std::cos(Angle), s = std::sin(Angle);
    const double W = Bitmap.width(), H = Bitmap.height();

    int W2 = Bitmap.width(), H2 = Bitmap.height();
    if (AdjustSize) {
        // The box around the turned picture: 100 by 40 at a quarter turn gives 40 by 100. Without
        // AdjustSize the corners are cut off.
        W2 = int(std::lround(W * std::abs(c) + H * std::abs(s)));
        H2 = int(std::lround(W * std::abs(s) + H * std::abs(c)));
    }
    // Places the source's top left corner so that both centres coincide; in that example it lands
    // at (40, 0).
    const double x0 = (W2 - W * c + H * s) / 2;
    const double y0 = (H2 - W * s - H * c) / 2;

    // The work picture keeps the source's transparency; a transparent background
    // needs an alpha channel.
    const bool needAlpha = Bitmap.hasAlphaChannel() || !BkColor.isValid() || BkColor.alpha() < 255;
    QImage work(qMax(W2, 1), qMax(H2, 1), needAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    work.fill(BkColor.isValid() ? BkColor : QColor(Qt::transparent));

    // The corners as a parallelogram copy maps them.
    const QPointF ul(std::lround(x0), std::lround(y0));
    const QPointF ur(std::lround(x0 + W * c), std::lround(y0 + W * s));
    const QPointF ll(std::lround(x0 - H * s), std::lround(y0 + H * c));
    // Dividing by W and H makes the rounded corners exact.
    const QTransform t((ur.x() - ul.x()) / W, (ur.y() - ul.y()) / W, (ll.x() - ul.x()) / H,
                       (ll.y() - ul.y()) / H, ul.x(), ul.y());
    QPainter p(&work);
    p.setTransform(t);
    p.drawImage(QPointF(0, 0), Bitmap);
    p.end();

    // Only an opaque result returns to the source's format.
    if (!needAlpha && Bitmap.format() != work.format()) work = work.convertToFormat(Bitmap.format());
    Bitmap = work;
}

} // namespace URotateBitmap
