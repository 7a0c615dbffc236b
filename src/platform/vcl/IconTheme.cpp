#include "platform/vcl/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>

#include <mutex>

namespace vcl {

namespace {

QIcon Named(const char* name)
{
    if (!name) return QIcon();
    const QString text = QString::fromLatin1(name);
    if (text.startsWith(QLatin1String(":/"))) return QFileInfo::exists(text) ? QIcon(text) : QIcon();
    return QIcon::fromTheme(text);
}

// The icon at exactly this size (a theme may hold only larger or smaller ones).
QPixmap Render(const QIcon& icon, const QSize& size, QIcon::Mode mode)
{
    const int side = qMin(size.width(), size.height());
    QPixmap pix = icon.pixmap(QSize(side, side), 1.0, mode);
    if (!pix.isNull() && (pix.width() > side || pix.height() > side))
        pix = pix.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pix;
}

} // namespace

void UseIconTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(dir)) paths << dir;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QString::fromLatin1(kIconTheme));
        QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackIconTheme));
    });
}

bool IconThemeInstalled()
{
    UseIconTheme();
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(kIconTheme) + QStringLiteral("/index.theme"))))
            return true;
    return false;
}

QPixmap ThemePicture(const TThemePicture& picture, const QSize& size)
{
    UseIconTheme();
    QIcon base = Named(picture.Name);
    if (base.isNull()) base = Named(picture.Fallback);
    if (base.isNull()) return QPixmap();
    const QPixmap basePix = Render(base, size, picture.Greyed ? QIcon::Disabled : QIcon::Normal);
    if (basePix.isNull()) return QPixmap();
    QPixmap out(size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap((size.width() - basePix.width()) / 2, (size.height() - basePix.height()) / 2, basePix);
    const QIcon overlay = Named(picture.Overlay);
    if (!overlay.isNull()) {
        // About three fifths of the picture, in its bottom-right corner.
        const int side = qMax(6, qMin(size.width(), size.height()) * 5 / 8);
        const QPixmap emblem = Render(overlay, QSize(side, side), QIcon::Normal);
        p.drawPixmap(size.width() - emblem.width(), size.height() - emblem.height(), emblem);
    }
    return out;
}

} // namespace vcl
