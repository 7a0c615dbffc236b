#include "platform/vcl/Forms.h"
#include "platform/vcl/StyleIcons.h"

#include "platform/vcl/Dialogs.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThread>

#include <fontconfig/fontconfig.h>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {
TApplication* g_application = nullptr;
TCursor g_cursor = crDefault;
}

namespace {

// Reading the font configuration (fonts.conf and what it includes, and the font caches) is
// about a quarter of the work before the first window shows, and needs nothing of Qt. It runs
// beside the application's own set-up, so Qt's first font finds the configuration loaded.
// Fontconfig publishes a loaded configuration atomically: a Qt call racing this one loads its
// own and one of the two is kept, so the race costs time, never correctness.
std::thread g_fontConfigLoad;
std::thread g_imageFormatsLoad;

// Runs before QApplication is made; hands argc on.
int& PrepareEnvironment(int& argc)
{
    if (!g_fontConfigLoad.joinable()) g_fontConfigLoad = std::thread([] { FcInit(); });
    const QString address = SessionBusFallbackAddress(QProcessEnvironment::systemEnvironment(), {QStringLiteral("/usr/bin")});
    if (!address.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(address));
    return argc;
}

} // namespace

QString SessionBusFallbackAddress(const QProcessEnvironment& env, const QStringList& launcherFolders)
{
    if (!env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty()) return QString();
    // Without a display the library does not try to start a bus.
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) return QString();
    QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty()) runtime = QStringLiteral("/run/user/%1").arg(::getuid());
    const QString socket = QDir(runtime).filePath(QStringLiteral("bus"));
    if (QFileInfo::exists(socket)) return QString();
    QStringList folders = launcherFolders;
    folders += env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QFileInfo launcher(QDir(folder).filePath(QStringLiteral("dbus-launch")));
        if (launcher.isFile() && launcher.isExecutable()) return QString();
    }
    return QStringLiteral("unix:path=") + socket;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(PrepareEnvironment(argc), argv)
{
    g_application = this;
    // The style's title-bar and dock-button icons are made once (see StyleIcons.h).
    setStyle(new TStyleIcons);
    // The first picture read (a dock's title buttons, the toolbar's extension arrow) lists the
    // image format plugins first, a sixth of the work before the window shows; the list is
    // shared and guarded, so it is made beside the start-up.
    if (!g_imageFormatsLoad.joinable())
        g_imageFormatsLoad = std::thread([] {
            QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/up-16.png"));
            (void)reader.format();
        });
}

TApplication::~TApplication()
{
    WaitForStartUpLoads();
    if (g_application == this) g_application = nullptr;
}

void TApplication::WaitForStartUpLoads()
{
    if (g_imageFormatsLoad.joinable()) g_imageFormatsLoad.join();
    if (g_fontConfigLoad.joinable()) g_fontConfigLoad.join();
}

TApplication* Application()
{
    return g_application;
}

void TApplication::SetTitle(const QString& title)
{
    FTitle = title;
    setApplicationDisplayName(title);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return false;
    }
}

void TApplication::HandleException(QObject* sender, std::exception_ptr error)
{
    if (QThread::currentThread() != thread()) {
        // Windows live on the GUI thread: an error raised on a worker is shown there.
        QMetaObject::invokeMethod(this, [this, from = QPointer<QObject>(sender), error] {
            HandleException(from.data(), error);
        }, Qt::QueuedConnection);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const rtl::EAbort&) {
        // the silent abort: the action simply ends
    } catch (const rtl::Exception& e) {
        if (OnException) OnException(sender, e);
        else ShowException(e);
    } catch (const std::exception& e) {
        const rtl::Exception wrapped(QString::fromUtf8(e.what()));
        if (OnException) OnException(sender, wrapped);
        else ShowException(wrapped);
    } catch (...) {
        const rtl::Exception wrapped(QStringLiteral("Unknown exception"));
        if (OnException) OnException(sender, wrapped);
        else ShowException(wrapped);
    }
}

void TApplication::ShowException(const rtl::Exception& e)
{
    QString msg = e.Message();
    if (!msg.isEmpty() && !msg.endsWith(u'.')) msg += u'.';
    UI().MessageBox(msg, FTitle, MB_OK | MB_ICONERROR);
}

TCursor ScreenCursor()
{
    return g_cursor;
}

void SetScreenCursor(TCursor cursor)
{
    if (cursor == g_cursor) return;
    if (g_cursor != crDefault && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    g_cursor = cursor;
    if (cursor == crHourGlass || cursor == crSQLWait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (cursor == crArrow)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

} // namespace vcl
