/*
 * Makes theme pictures at an exact size, with an optional emblem, and standard icons that are made
 * only when first drawn or measured. ThemePicture looks up a name, then its fallback, and composes
 * the rendered layers on a transparent pixmap. The theme lookups depend on process-wide QIcon
 * settings that UseIconTheme makes once, so the functions that read them call it first. The
 * deferred icons stand apart: their engine asks the application style, and copies share one state.
 */
#include "platform/vcl/IconTheme.h"

#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace vcl {

namespace {

QIcon Named(const char* name)
{
    if (!name) return QIcon();
    const QString text = QString::fromLatin1(name);
    // A resource path is tested for existence, so a missing file gives a null icon and
    // ThemePicture can go on to the fallback.
    if (text.startsWith(QLatin1String(":/"))) return QFileInfo::exists(text) ? QIcon(text) : QIcon();
    return QIcon::fromTheme(text);
}

// The icon at exactly this size (a theme may hold only larger or smaller ones).
QPixmap Render(const QIcon& icon, const QSize& size, QIcon::Mode mode)
{
    const int side = qMin(size.width(), size.height());
    QPixmap pix = icon.pixmap(QSize(side, side), 1.0, mode);
    // Only shrinks: for side 16 a 22-pixel picture is scaled down, while a 12-pixel one is
    // returned as it is for the caller to place.
    if (!pix.isNull() && (pix.width() > side || pix.height() > side))
        pix = pix.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pix;
}

// Stands for an icon made at its first use; copies share the one made.
class TDeferredIconEngine : public QIconEngine {
public:
    struct TState {
        QStyle::StandardPixmap Which;
        QIcon Icon;
        bool Made = false;
    };
    explicit TDeferredIconEngine(std::shared_ptr<TState> state) : FState(std::move(state)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // A standard icon always has a picture (the style draws its own when the theme lacks one).
    bool isNull() override { return FState->Made && FState->Icon.isNull(); }
    // Asking for the name does not make the icon; the name stays empty until a first use has made
    // it.
    QString iconName() override { return FState->Made ? FState->Icon.name() : QString(); }
    QString key() const override { return QStringLiteral("KestrinDeferredIcon"); }
    // The clone gets the same state, so an icon made through one copy serves the others.
    QIconEngine* clone() const override { return new TDeferredIconEngine(FState); }

private:
    const QIcon& Icon()
    {
        if (!FState->Made) {
            // Set before the style is asked, so the style is asked at most once for all copies.
            FState->Made = true;
            if (QStyle* style = QApplication::style()) FState->Icon = style->standardIcon(FState->Which);
        }
        return FState->Icon;
    }
    std::shared_ptr<TState> FState;
};

} // namespace

QIcon DeferredStandardIcon(QStyle::StandardPixmap icon)
{
    auto state = std::make_shared<TDeferredIconEngine::TState>();
    state->Which = icon;
    return QIcon(new TDeferredIconEngine(std::move(state)));
}

void UseIconTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(dir)) paths << dir;
        // The folders found were appended after the existing paths, which therefore keep
        // precedence.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QString::fromLatin1(kIconTheme));
        QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackIconTheme));
    });
}

bool IconThemeInstalled()
{
    UseIconTheme();
    // Looks for the main theme only; a fallback theme being present does not count.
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
    // Centred, since Render may return a picture smaller than the size asked for.
    p.drawPixmap((size.width() - basePix.width()) / 2, (size.height() - basePix.height()) / 2, basePix);
    const QIcon overlay = Named(picture.Overlay);
    if (!overlay.isNull()) {
        // About three fifths of the picture, in its bottom-right corner.
        const int side = qMax(6, qMin(size.width(), size.height()) * 5 / 8);
        // The side is 20 for a 32-pixel picture and 10 for 16, but 6 for 8. The emblem is drawn in
        // normal mode even over a greyed picture.
        const QPixmap emblem = Render(overlay, QSize(side, side), QIcon::Normal);
        p.drawPixmap(size.width() - emblem.width(), size.height() - emblem.height(), emblem);
    }
    return out;
}

} // namespace vcl
