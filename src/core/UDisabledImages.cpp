/*
 * Makes grey button images with transparent surroundings by painting each picture over an opaque
 * key colour, greying the result and cutting out the pixels that end up in the key's grey.
 */
#include "core/UDisabledImages.h"

#include <QImage>
#include <QPainter>

namespace UDisabledImages {

namespace {
// The key colour 0x167D of the original image lists: red 0x7D, green 0x16, blue 0.
const QColor kKeyColor(0x7D, 0x16, 0x00);
}

QColor ConvertColor(const QColor& color)
{
    // Black gives 96 and white 223. The key colour gives (125 + 22 + 0) / 3 = 49, then 49 / 2 =
    // 24, then 120.
    const int g = ((color.red() + color.green() + color.blue()) / 3) / 2 + 96;
    return QColor(g, g, g, color.alpha());
}

void ConvertColors(QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, ConvertColor(image.pixelColor(x, y)));
}

QList<QPixmap> CreateDisabledImageList(const QList<QPixmap>& ImageList, const QSize& ImageSize)
{
    const QColor keyGrey = ConvertColor(kKeyColor);
    QList<QPixmap> result;
    result.reserve(ImageList.size());
    for (const QPixmap& pix : ImageList) {
        QImage work(ImageSize, QImage::Format_ARGB32);
        work.fill(kKeyColor);
        {
            // The inner block ends the painter before the pixels are rewritten.
            QPainter p(&work);
            p.drawPixmap(0, 0, pix);
        }
        ConvertColors(work);
        // The channels are equal by now, so red alone decides; sums from 144 to 149 all give 120.
        for (int y = 0; y < work.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
            for (int x = 0; x < work.width(); ++x)
                if (qRed(line[x]) == keyGrey.red()) line[x] = qRgba(0, 0, 0, 0);
        }
        result.append(QPixmap::fromImage(work));
    }
    return result;
}

} // namespace UDisabledImages
