#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleOption>

#include "platform/vcl/StyleIcons.h"

// The kept icons are the style's own, made once per direction: an arrow kept for one direction
// and handed out for the other would point the wrong way, and a kept menu button that the style
// drew from the program's icon would stay the old one when the program's icon is set.
TEST(StyleIcons, KeptIconsAreTheStylesOwnMadeOncePerDirection)
{
    vcl::TStyleIcons style;
    const QStyle::StandardPixmap kept[] = {
        QStyle::SP_TitleBarMenuButton,   QStyle::SP_TitleBarMinButton,  QStyle::SP_TitleBarMaxButton,
        QStyle::SP_TitleBarCloseButton,  QStyle::SP_TitleBarNormalButton, QStyle::SP_DockWidgetCloseButton,
        QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton};
    const auto option = [](Qt::LayoutDirection direction) {
        QStyleOption o;
        o.direction = direction;
        return o;
    };
    for (QStyle::StandardPixmap which : kept)
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const QStyleOption o = option(direction);
            EXPECT_EQ(style.standardIcon(which, &o).cacheKey(), style.standardIcon(which, &o).cacheKey()) << which;
        }
    QPixmap own(16, 16);
    own.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(own));
    for (QStyle::StandardPixmap which : kept)
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const QStyleOption o = option(direction);
            EXPECT_EQ(style.standardIcon(which, &o).pixmap(16).toImage(),
                      style.baseStyle()->standardIcon(which, &o).pixmap(16).toImage())
                << which << " " << direction;
        }
    QApplication::setWindowIcon(QIcon());
}
