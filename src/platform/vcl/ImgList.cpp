/*
 * Images are made by a generator the first time an index is asked for and then kept in data the
 * list shares with its icons. An icon's engine holds the shared data of its list, and of the
 * greyed list when one is given, so a paint goes from the engine through TData::Image to the
 * generator. Questions about size and nullness are answered from the data alone, without making an
 * image.
 */
#include "platform/vcl/ImgList.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vcl {

// Draws one image of a list, asking the list for it at the first paint.
class TImageListIconEngine : public QIconEngine {
public:
    TImageListIconEngine(std::shared_ptr<TImageList::TData> normal, std::shared_ptr<TImageList::TData> disabled,
                         int index)
        : FNormal(std::move(normal)), FDisabled(std::move(disabled)), FIndex(index)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap image;
        // The greyed list checks the index against its own count, so a shorter one gives a null
        // pixmap here rather than the normal image.
        if (mode == QIcon::Disabled && FDisabled) {
            image = FDisabled->Image(FIndex);
        } else {
            image = FNormal->Image(FIndex);
            if (mode == QIcon::Disabled && !image.isNull()) {
                if (FGreyed.isNull()) {
                    QStyleOption option;
                    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
                    // The style comes from the running QApplication; without one the image is kept
                    // ungreyed.
                    FGreyed = app ? app->style()->generatedIconPixmap(QIcon::Disabled, image, &option) : image;
                }
                image = FGreyed;
            }
        }
        if (image.isNull() || image.size() == size) return image;
        // A view that asks for another size gets the image centred, never stretched.
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter p(&out);
        // Too big an image is shrunk in proportion, a smaller one keeps its size: 16x16 asked for
        // at 24x24 lands at (4, 4).
        const QPixmap fitted = image.width() > size.width() || image.height() > size.height()
                                   ? image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : image;
        p.drawPixmap((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
        return out;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // A 16x16 list asked for 32x32 answers 16x16.
        return FNormal->Size.boundedTo(size);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {FNormal->Size}; }
    // Answered without making the image, so laying a control out does not load it.
    bool isNull() override { return FIndex < 0 || FIndex >= FNormal->Count; }
    QString key() const override { return QStringLiteral("TImageList"); }
    // The copy shares the lists' images but makes its own greyed one again.
    QIconEngine* clone() const override { return new TImageListIconEngine(FNormal, FDisabled, FIndex); }

private:
    std::shared_ptr<TImageList::TData> FNormal;
    std::shared_ptr<TImageList::TData> FDisabled;
    int FIndex;
    QPixmap FGreyed;   // the style's greyed image, made at the first disabled paint
};

TImageList::TImageList(const QSize& size, int count, TGenerator generator)
    : FData(std::make_shared<TData>(TData{size, count, std::move(generator), {}}))
{
}

QPixmap TImageList::TData::Image(int index)
{
    if (index < 0 || index >= Count) return QPixmap();
    if (Images.isEmpty()) Images.resize(Count);
    QPixmap& image = Images[index];
    // A null result is not remembered as made, so the generator is asked again at the next call.
    if (image.isNull()) image = Generator(index, Size);
    return image;
}

QPixmap TImageList::Image(int index) const
{
    return FData->Image(index);
}

QIcon TImageList::Icon(int index, const TImageList* disabled) const
{
    if (index < 0 || index >= FData->Count) return QIcon();
    return QIcon(new TImageListIconEngine(FData, disabled ? disabled->FData : nullptr, index));
}

} // namespace vcl
