#pragma once
// The application's style with its title-bar, dock-button and tool bar extension icons kept once
// made. The style builds each of them from an inline picture or a picture file at every request,
// and every MDI window, dock widget, dock title layout, menu bar and tool bar asks again (about
// seventy times before the main window first shows); the pictures never change for a direction
// and icon theme, so the first one made is handed out after. Everything else is the style's own.

#include <QProxyStyle>

namespace vcl {

class TStyleIcons : public QProxyStyle {
    Q_OBJECT
public:
    TStyleIcons();
    ~TStyleIcons() override;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    struct TCache;
    TCache* FCache;
};

} // namespace vcl
