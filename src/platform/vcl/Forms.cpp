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

#include <QLibraryInfo>
#include <QProcessEnvironment>

#include <dirent.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {
TApplication* g_application = nullptr;
TCursor g_cursor = crDefault;
}

namespace {

// A start-up job run on another core than the GUI thread's, when the process may use another:
// a new thread is often placed on its maker's core, and the GUI thread then waited there for
// the scheduler's first slice (about 4 ms) while other cores were idle.
class TBesideJob {
public:
    void Start(std::function<void()> work)
    {
        FWork = std::move(work);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        cpu_set_t allowed;
        const int here = sched_getcpu();
        if (here >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_ISSET(here, &allowed)
            && CPU_COUNT(&allowed) > 1) {
            CPU_CLR(here, &allowed);
            pthread_attr_setaffinity_np(&attr, sizeof allowed, &allowed);
        }
        FStarted = pthread_create(&FThread, &attr, &TBesideJob::Run, &FWork) == 0;
        pthread_attr_destroy(&attr);
        if (!FStarted) FWork();   // no thread to be had: the work is done here, as it would be anyway
    }
    bool Started() const { return FStarted; }
    void Join()
    {
        if (FStarted) pthread_join(FThread, nullptr);
        FStarted = false;
    }

private:
    static void* Run(void* work)
    {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    }

    pthread_t FThread{};
    bool FStarted = false;
    std::function<void()> FWork;
};

// Reading the font configuration (fonts.conf and what it includes, and the font caches) is
// about a quarter of the work before the first window shows, and needs nothing of Qt. It runs
// beside the application's own set-up, so Qt's first font finds the configuration loaded.
// Fontconfig publishes a loaded configuration atomically: a Qt call racing this one loads its
// own and one of the two is kept, so the race costs time, never correctness.
TBesideJob g_fontConfigLoad;
TBesideJob g_pluginPreload;
TBesideJob g_imageFormatsLoad;

// The plugins and libraries Qt loads before the first window shows, in the order it needs them:
// the display's, the cursor library, the input method's, and every image format's (the style's
// first icon has its format told by its content, which asks each format plugin). Loading and
// relocating them is a tenth of the start-up; done beside it, Qt's own loads find them in place.
// A plugin Qt ends up not using stays loaded unused, as Qt's own plugins do.
void PreloadPlugins(const QByteArray& folder, bool compose)
{
    const auto load = [](const QByteArray& file) { (void)dlopen(file.constData(), RTLD_LAZY | RTLD_LOCAL); };
    load(folder + "/platforms/libqxcb.so");
    load("libXcursor.so.1");
    if (compose) load(folder + "/platforminputcontexts/libcomposeplatforminputcontextplugin.so");
    const QByteArray formats = folder + "/imageformats";
    DIR* dir = opendir(formats.constData());
    if (!dir) return;
    std::vector<QByteArray> files;
    while (const dirent* e = readdir(dir))
        if (QByteArrayView(e->d_name).endsWith(".so")) files.push_back(formats + '/' + e->d_name);
    closedir(dir);
    for (const QByteArray& file : files) {
        load(file);
        // The loader's lock goes to whoever takes it first: back to back, these loads kept the
        // GUI thread from its own (the cursor library, the input method) for 5 ms.
        usleep(100);
    }
}

// Runs before QApplication is made; hands argc on.
int& PrepareEnvironment(int& argc)
{
    if (!g_fontConfigLoad.Started()) g_fontConfigLoad.Start([] { FcInit(); });
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!g_pluginPreload.Started()) {
        const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"));
        const bool display = !env.value(QStringLiteral("DISPLAY")).isEmpty()
                             && (platform.isEmpty() || platform == QLatin1String("xcb"));
        // Only a real display is worth it: the test platforms load little and start often.
        if (display) {
            const QString inputMethod = env.value(QStringLiteral("QT_IM_MODULE"));
            const bool compose = inputMethod.isEmpty() || inputMethod == QLatin1String("compose");
            const QByteArray folder = QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath));
            g_pluginPreload.Start([folder, compose] { PreloadPlugins(folder, compose); });
        }
    }
    const QString address = SessionBusFallbackAddress(env, {QStringLiteral("/usr/bin")});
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
    // The first picture read (a dock's title buttons, the toolbar's extension arrow) lists and
    // makes every image format plugin first (on a display their libraries are already being
    // loaded, see PreloadPlugins); the list is shared and guarded, so it is made beside the
    // start-up.
    if (!g_imageFormatsLoad.Started())
        g_imageFormatsLoad.Start([] {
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
    g_imageFormatsLoad.Join();
    g_pluginPreload.Join();
    g_fontConfigLoad.Join();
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
