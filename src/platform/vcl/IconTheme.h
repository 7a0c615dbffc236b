#pragma once
// Pictures from the desktop's icon themes, by their freedesktop names: the one
// way the program's image lists get their images.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QStyle>

namespace vcl {

// A picture: a theme icon's name, the name tried when the themes lack it, and
// an optional emblem drawn small over its bottom-right corner. A name beginning
// ":/" is a picture of the program's own resources. Greyed draws the base as a
// disabled control would (a disabled object).
struct TThemePicture {
    const char* Name;
    const char* Fallback = nullptr;
    const char* Overlay = nullptr;
    bool Greyed = false;
};

// The theme the pictures come from, and the one looked in when it lacks a name.
inline constexpr const char* kIconTheme = "breeze";
inline constexpr const char* kFallbackIconTheme = "Adwaita";

// Points Qt's icon lookup at the themes; done once, at the first picture drawn.
void UseIconTheme();
// Whether kIconTheme is installed on the theme search path.
bool IconThemeInstalled();
// The picture centred on a transparent image of the given size; a null pixmap
// when neither name is found.
QPixmap ThemePicture(const TThemePicture& picture, const QSize& size);

// The application style's standard icon, looked up when it is first drawn or measured
// rather than now: Qt reads the icon theme's index at the first themed icon, a cost a
// window made before the main window shows need not pay then.
QIcon DeferredStandardIcon(QStyle::StandardPixmap icon);

} // namespace vcl
