#pragma once
// Greyed copies of images for disabled tool buttons.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>

namespace UDisabledImages {

// The grey of a colour: ((red + green + blue) div 3) div 2 + 96 in every channel.
QColor ConvertColor(const QColor& color);
// Every pixel of the image replaced by its grey (alpha kept).
void ConvertColors(QImage& image);

// A greyed copy of every image, in the same order and of the given size. Each is
// drawn over the key colour first; every pixel whose grey equals the key colour's
// grey becomes transparent.
QList<QPixmap> CreateDisabledImageList(const QList<QPixmap>& ImageList, const QSize& ImageSize);

} // namespace UDisabledImages
