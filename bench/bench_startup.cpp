// Start-up: from starting the program to its first window being mapped, on a
// virtual X server, against DB Browser for SQLite; memory is each program's
// peak resident size at that moment.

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

bool WindowShown(qint64 pid, const QString& display)
{
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    x.setProcessEnvironment(env);
    x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    x.waitForFinished(5000);
    return !x.readAllStandardOutput().trimmed().isEmpty();
}

// Starts program, waits (at most 30 s) for its first mapped window, returns its peak memory.
double StartUntilShown(const QString& program, const QStringList& args)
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
    while (!WindowShown(p.processId(), display) && limit.elapsed() < 30000 && p.state() == QProcess::Running) {}
    const double mb = PeakMb(p.processId());
    p.kill();
    p.waitForFinished();
    return mb;
}

QString Kestrin() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/kestrin")); }

const bench::TRegister rStart("start-up to the main window (peer: DB Browser for SQLite; memory: peak resident size)",
                              [] { bench::ReportMemory(StartUntilShown(Kestrin(), {}), -1); },
                              [] { bench::ReportMemory(-1, StartUntilShown(QStringLiteral("sqlitebrowser"), {})); });

} // namespace
