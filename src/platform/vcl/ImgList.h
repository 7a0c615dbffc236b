#pragma once
// An image list: images of one size reached by index. Images come from a
// generator and are made when first asked for, so a list costs nothing at
// start-up; its icons ask for their image only when first drawn.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QVector>

#include <functional>
#include <memory>

namespace vcl {

class TImageList {
public:
    using TGenerator = std::function<QPixmap(int index, const QSize& size)>;

    TImageList(const QSize& size, int count, TGenerator generator);

    int Count() const { return FData->Count; }
    QSize Size() const { return FData->Size; }
    // The image at index; a null pixmap outside 0..Count-1.
    QPixmap Image(int index) const;
    // The image at index as an icon that is made only when first drawn. A
    // disabled control draws the image at the same index of disabled when one is
    // given (the list's greyed copy), else the style's greyed image. The icon
    // keeps the lists' images alive, so it may outlive the lists.
    QIcon Icon(int index, const TImageList* disabled = nullptr) const;

private:
    struct TData {
        QSize Size;
        int Count;
        TGenerator Generator;
        QVector<QPixmap> Images;
        QPixmap Image(int index);
    };
    std::shared_ptr<TData> FData;

    friend class TImageListIconEngine;
};

} // namespace vcl
