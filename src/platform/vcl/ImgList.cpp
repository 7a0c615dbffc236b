#include "platform/vcl/ImgList.h"

#include <QColor>
#include <QFont>
#include <QPainter>

namespace vcl {

TImageList::TImageList(const QSize& size, int count, TGenerator generator)
    : FSize(size), FCount(count), FGenerator(std::move(generator))
{
}

QPixmap TImageList::Image(int index) const
{
    if (index < 0 || index >= FCount) return QPixmap();
    if (FImages.isEmpty()) FImages.resize(FCount);
    QPixmap& image = FImages[index];
    if (image.isNull()) image = FGenerator(index, FSize);
    return image;
}

QPixmap PlaceholderImage(int index, const QSize& size)
{
    QPixmap pix(size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Golden-angle hues keep neighbouring indices apart.
    const QColor colour = QColor::fromHsv((index * 137) % 360, 150, 200);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 3, 3);
    QFont f = p.font();
    f.setPixelSize(qMax(6, size.height() / 2));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pix.rect(), Qt::AlignCenter, QString::number(index % 100));
    return pix;
}

} // namespace vcl
