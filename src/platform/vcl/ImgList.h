#pragma once
// An image list: images of one size reached by index. Images come from a
// generator and are made when first asked for, so a list costs nothing at
// start-up.

#include <QPixmap>
#include <QSize>
#include <QVector>

#include <functional>

namespace vcl {

class TImageList {
public:
    using TGenerator = std::function<QPixmap(int index, const QSize& size)>;

    TImageList(const QSize& size, int count, TGenerator generator);

    int Count() const { return FCount; }
    QSize Size() const { return FSize; }
    // The image at index; a null pixmap outside 0..Count-1.
    QPixmap Image(int index) const;

private:
    QSize FSize;
    int FCount;
    TGenerator FGenerator;
    mutable QVector<QPixmap> FImages;
};

// A placeholder: a rounded square in a colour of its own per index with the
// index's last digits, so distinct entries look distinct.
QPixmap PlaceholderImage(int index, const QSize& size);

} // namespace vcl
