#pragma once
// The application object and the screen: exceptions that leave an event handler
// are caught here and handed to one handler, as the program expects of its
// message loop; the silent abort ends an action without a word.

#include <QApplication>
#include <QProcessEnvironment>
#include <functional>

#include "platform/rtl/SysUtils.h"

namespace vcl {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The caption of default message boxes and the task-bar title.
    QString Title() const { return FTitle; }
    void SetTitle(const QString& title);

    // Installed by the main window; without it ShowException is used.
    using TExceptionEvent = std::function<void(QObject* sender, const rtl::Exception& e)>;
    TExceptionEvent OnException;

    // Routes an exception as an unhandled one: EAbort is swallowed, others reach
    // OnException or the default handler. Raised on another thread, it is handed to the
    // GUI thread and handled there.
    void HandleException(QObject* sender, std::exception_ptr error);

    // The default handler: a message box with the message, titled with the application title.
    void ShowException(const rtl::Exception& e);

    // Waits for the loads the start-up runs beside it (fonts, plugins, picture formats). They read the
    // environment, so whoever changes it afterwards (setenv is not safe beside getenv) waits first.
    static void WaitForStartUpLoads();

private:
    QString FTitle;
};

TApplication* Application();

// The session bus address the application object puts in the environment before Qt looks for
// the bus (the menu bar's global-menu check and the accessibility bridge do at the first
// windows): with no address set, an X display, no bus socket in the runtime folder and no
// dbus-launch (in launcherFolders, then on PATH), the D-Bus library would fork only to fail
// to start dbus-launch. The address names the standard socket, so the lookup fails at once as
// it would have, and finds a bus started there later. Empty when the environment's own lookup
// must stay.
QString SessionBusFallbackAddress(const QProcessEnvironment& env, const QStringList& launcherFolders);

// Runs a callable as an event handler would run: exceptions go to the application.
template <typename F>
void RunHandled(QObject* sender, F&& f)
{
    try {
        f();
    } catch (...) {
        if (Application()) Application()->HandleException(sender, std::current_exception());
        else throw;
    }
}

enum TCursor { crDefault = 0, crHourGlass = -11, crSQLWait = -17, crArrow = -2 };

// Screen.Cursor of the original platform: the cursor shown over every window.
TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

} // namespace vcl
