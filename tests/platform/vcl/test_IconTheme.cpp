// A standard icon looked up at its first drawing draws as the style's own.

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <gtest/gtest.h>

#include "platform/vcl/IconTheme.h"

// Compares an icon that is looked up late with the one the style returns directly, by pixels in
// normal and disabled mode and by actual size.
TEST(DeferredStandardIcon, DrawsTheStylesIconAndCopiesShareIt)
{
    for (QStyle::StandardPixmap which : {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown, QStyle::SP_DialogSaveButton}) {
        const QIcon deferred = vcl::DeferredStandardIcon(which);
        EXPECT_FALSE(deferred.isNull()) << which;
        // The copy is taken before anything has been drawn, so it has to reach the style's icon
        // through what it shares with the original.
        const QIcon copy = deferred;
        const QIcon plain = QApplication::style()->standardIcon(which);
        EXPECT_EQ(copy.pixmap(QSize(16, 16)).toImage(), plain.pixmap(QSize(16, 16)).toImage()) << which;
        EXPECT_EQ(deferred.pixmap(QSize(16, 16), QIcon::Disabled).toImage(),
                  plain.pixmap(QSize(16, 16), QIcon::Disabled).toImage()) << which;
        EXPECT_EQ(deferred.actualSize(QSize(16, 16)), plain.actualSize(QSize(16, 16))) << which;
    }
}
