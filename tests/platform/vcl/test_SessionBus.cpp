// When the application object tells the D-Bus library where the session bus is, so that it does
// not fork to start a dbus-launch that is not there.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace {

// Exercises the choice of a fallback bus address with environments built by hand and real files in
// temporary folders. Touch makes the files, executable or not, that stand for a launcher or a bus.
// Each case then names the variables, the search path and the launcher folders, and expects either
// the address in the runtime folder or an empty string for no fallback.
void Touch(const QString& fileName, bool executable)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
}

} // namespace

TEST(SessionBusFallback, SetOnlyWhenNoBusCanBeFound)
{
    // The folders differ in one respect each: a runtime folder without a bus, one with it, and
    // launcher folders that are empty, hold a runnable file or hold one without the execute
    // permission.
    QTemporaryDir runtime, emptyFolder, launcherFolder, notExecutableFolder, socketRuntime;
    Touch(QDir(launcherFolder.path()).filePath(QStringLiteral("dbus-launch")), true);
    Touch(QDir(notExecutableFolder.path()).filePath(QStringLiteral("dbus-launch")), false);
    Touch(QDir(socketRuntime.path()).filePath(QStringLiteral("bus")), false);
    // The address names a bus file that does not exist in this folder; its absence is what makes
    // the fallback apply.
    const QString expected = QStringLiteral("unix:path=") + QDir(runtime.path()).filePath(QStringLiteral("bus"));

    struct TCase {
        const char* What;
        QString Address, Display, Runtime, Path;
        QStringList Launchers;
        QString Expected;
    };
    const QString d = QStringLiteral(":5");
    const TCase cases[] = {
        {"nothing to find", {}, d, runtime.path(), emptyFolder.path(), {emptyFolder.path()}, expected},
        {"a launcher that cannot run", {}, d, runtime.path(), notExecutableFolder.path(), {}, expected},
        {"an address is set", QStringLiteral("unix:path=/x"), d, runtime.path(), emptyFolder.path(), {}, {}},
        {"no display", {}, {}, runtime.path(), emptyFolder.path(), {}, {}},
        {"a bus in the runtime folder", {}, d, socketRuntime.path(), emptyFolder.path(), {}, {}},
        {"dbus-launch on PATH", {}, d, runtime.path(), emptyFolder.path() + QLatin1Char(':') + launcherFolder.path(), {}, {}},
        {"dbus-launch in the library's folder", {}, d, runtime.path(), emptyFolder.path(), {launcherFolder.path()}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Starts empty and not from the process's own environment, so a bus on the machine running
        // the test has no influence. An empty address or display leaves its variable unset.
        QProcessEnvironment env;
        if (!c.Address.isEmpty()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), c.Address);
        if (!c.Display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), c.Display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.Runtime);
        env.insert(QStringLiteral("PATH"), c.Path);
        EXPECT_EQ(vcl::SessionBusFallbackAddress(env, c.Launchers), c.Expected);
    }
}
