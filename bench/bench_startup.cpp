// Start-up: from starting the program to its main window being mapped (ours shows a
// splash before it, which does not count), on a virtual X server, against DB Browser for
// SQLite's first window; memory is each program's peak resident size at that moment.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "Bench.h"

namespace {

constexpr int kDisplay = 97;

// One virtual X server for the figure, started on first use.
QString Display()
{
    static QProcess* xvfb = [] {
        auto* p = new QProcess;
        p->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(kDisplay), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        p->waitForStarted();
        QElapsedTimer limit;
        limit.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(kDisplay);
        while (!QFile::exists(socket) && limit.elapsed() < 10000) QThread::yieldCurrentThread();
        return p;
    }();
    bench::Keep(xvfb->processId());
    return QStringLiteral(":%1").arg(kDisplay);
}

double PeakMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Whether the process has a mapped window, with a title matching name when one is given.
bool WindowShown(qint64 pid, const QString& display, const QString& name)
{
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    x.setProcessEnvironment(env);
    QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)};
    // All conditions at once (xdotool joins them with "or" otherwise).
    if (!name.isEmpty()) args << QStringLiteral("--all") << QStringLiteral("--name") << name;
    x.start(QStringLiteral("xdotool"), args);
    x.waitForFinished(5000);
    return !x.readAllStandardOutput().trimmed().isEmpty();
}

// Starts program, waits (at most 30 s) for its first mapped window (titled to match name when
// given), returns its peak memory.
double StartUntilShown(const QString& program, const QStringList& args, const QString& name = QString())
{
    const QString display = Display();
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QStringLiteral("/dev/null"));
    p.setStandardErrorFile(QStringLiteral("/dev/null"));
    p.start(program, args);
    if (!p.waitForStarted()) return 0;
    QElapsedTimer limit;
    limit.start();
    while (!WindowShown(p.processId(), display, name) && limit.elapsed() < 30000 && p.state() == QProcess::Running) {}
    const double mb = PeakMb(p.processId());
    p.kill();
    p.waitForFinished();
    return mb;
}

QString Kestrin() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/kestrin")); }

const bench::TRegister rStart("start-up to the main window (peer: DB Browser for SQLite; memory: peak resident size)",
                              [] { bench::ReportMemory(StartUntilShown(Kestrin(), {}, QStringLiteral("^Kestrin for Oracle - ")), -1); },
                              [] { bench::ReportMemory(-1, StartUntilShown(QStringLiteral("sqlitebrowser"), {})); });

} // namespace
