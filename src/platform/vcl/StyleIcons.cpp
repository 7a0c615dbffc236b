#include "platform/vcl/StyleIcons.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QStyleOption>
#include <QWidget>

namespace vcl {

namespace {

// The icons the style draws from its own pictures whatever the widget, its palette or state, or
// the program's icon. The title bar's menu button and the tool bar extension arrows are read from
// picture files, each read asking every image format plugin.
bool Kept(QStyle::StandardPixmap which)
{
    switch (which) {
    case QStyle::SP_TitleBarMenuButton:
    case QStyle::SP_ToolBarHorizontalExtensionButton:
    case QStyle::SP_ToolBarVerticalExtensionButton:
    case QStyle::SP_TitleBarMinButton:
    case QStyle::SP_TitleBarMaxButton:
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_TitleBarNormalButton:
    case QStyle::SP_TitleBarShadeButton:
    case QStyle::SP_TitleBarUnshadeButton:
    case QStyle::SP_TitleBarContextHelpButton:
    case QStyle::SP_DockWidgetCloseButton:
        return true;
    default:
        return false;
    }
}

} // namespace

struct TStyleIcons::TCache {
    // Per direction; emptied when the icon theme changes.
    QHash<int, QIcon> Icons[2];
    QString Theme;
};

TStyleIcons::TStyleIcons() : FCache(new TCache) {}

TStyleIcons::~TStyleIcons()
{
    delete FCache;
}

QIcon TStyleIcons::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (!Kept(standardIcon)) return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The direction as the style reads it.
    const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const QString theme = QIcon::themeName();
    if (theme != FCache->Theme) {
        FCache->Icons[0].clear();
        FCache->Icons[1].clear();
        FCache->Theme = theme;
    }
    QHash<int, QIcon>& icons = FCache->Icons[rtl ? 1 : 0];
    const auto found = icons.constFind(int(standardIcon));
    if (found != icons.constEnd()) return *found;
    const QIcon icon = QProxyStyle::standardIcon(standardIcon, option, widget);
    icons.insert(int(standardIcon), icon);
    return icon;
}

} // namespace vcl
