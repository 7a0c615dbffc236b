// Start-up: from starting the program to its main window being mapped (ours shows a
// splash before it, which does not count), on a virtual X server, against DB Browser for
// SQLite's first top-level window; memory is each program's peak resident size at that
// moment. The map is seen by watching the X server's root window, so nothing polls the
// programs while they start; they are started with posix_spawn (no copy of the benchmark's
// own, by then large, page tables), and ending and reaping them is not timed. Ours and the
// peer start in turn, several times each (KESTRIN_BENCH_STARTUP_RUNS, 5 by default): the
// medians are the figure, the ranges its note.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "Bench.h"

namespace {

constexpr int kLimitMs = 30000;

// A program started with posix_spawn, so starting it does not copy this process's page tables
// (large after the big figures) as a fork would; its output goes to /dev/null, and reportFd,
// when given, becomes its descriptor 3. Killed and reaped at the end.
class TChild {
public:
    TChild(const QString& program, const QStringList& args, const QStringList& environment, int reportFd = -1)
    {
        std::vector<QByteArray> env;
        for (const QString& e : environment) env.push_back(e.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (const QString& a : args) words.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (reportFd >= 0) posix_spawn_file_actions_adddup2(&actions, reportFd, 3);
        if (posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) FPid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TChild()
    {
        if (FPid <= 0) return;
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return FPid; }
    // Whether it still runs (an ended one is left unreaped, so its /proc entry stays readable).
    bool Running() const
    {
        siginfo_t info{};
        return FPid > 0 && waitid(P_PID, FPid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

private:
    pid_t FPid = 0;
};

// One virtual X server for the figure, started on first use on a display number it picks
// itself (-displayfd), so a server another program runs is never shared; empty when it
// cannot start.
QString Display()
{
    static const QString display = [] {
        int report[2];
        if (pipe(report) != 0) return QString();
        auto* xvfb = new TChild(QStringLiteral("Xvfb"),
                                {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                                QProcessEnvironment::systemEnvironment().toStringList(), report[1]);
        close(report[1]);
        // The number comes once the server accepts connections.
        QByteArray number;
        pollfd p{report[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(report[0], &c, 1) == 1 && c != '\n') number += c;
        close(report[0]);
        static std::unique_ptr<TChild> keep(xvfb);
        return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
    }();
    return display;
}

double PeakMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Watches the top-level windows of one X display: every map of a child of the root, and the
// title changes of windows created there, so a window that gets its title after its map
// still counts from the moment the title matches.
class TMapWatcher {
public:
    explicit TMapWatcher(const QString& display)
    {
        FConn = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(FConn)) return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConn, FRoot, XCB_CW_EVENT_MASK, &mask);
        FPidAtom = Atom("_NET_WM_PID");
        FNameAtom = Atom("_NET_WM_NAME");
        FUtf8Atom = Atom("UTF8_STRING");
        FReady = true;
    }
    ~TMapWatcher() { xcb_disconnect(FConn); }
    TMapWatcher(const TMapWatcher&) = delete;
    TMapWatcher& operator=(const TMapWatcher&) = delete;

    // Waits until a top-level window of process pid (not an override-redirect popup) is mapped
    // with a title matching title (any title when it is empty); returns the clock's reading
    // when that happened, or -1 when the process ends or the time limit passes first.
    double WaitForMap(const QElapsedTimer& clock, const TChild& child, const QRegularExpression& title)
    {
        if (!FReady) return -1;
        const qint64 pid = child.Pid();
        std::set<xcb_window_t> mappedUntitled;
        const int fd = xcb_get_file_descriptor(FConn);
        while (clock.elapsed() < kLimitMs && child.Running()) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(FConn)) {
                const double at = double(clock.nsecsElapsed()) / 1e6;
                const double found = Handle(e, pid, title, mappedUntitled) ? at : -1;
                std::free(e);
                if (found >= 0) return found;
            }
            if (xcb_connection_has_error(FConn)) return -1;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
        }
        return -1;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(FConn, xcb_intern_atom(FConn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }

    QByteArray Property(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(FConn, xcb_get_property(FConn, 0, w, property, type, 0, 1024), nullptr);
        QByteArray value;
        if (r && r->type != XCB_ATOM_NONE)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return value;
    }

    bool Matches(xcb_window_t w, qint64 pid, const QRegularExpression& title)
    {
        const QByteArray pidValue = Property(w, FPidAtom, XCB_ATOM_CARDINAL);
        if (pidValue.size() != 4 || *reinterpret_cast<const uint32_t*>(pidValue.constData()) != uint32_t(pid)) return false;
        if (title.pattern().isEmpty()) return true;
        QByteArray name = Property(w, FNameAtom, FUtf8Atom);
        if (name.isEmpty()) name = Property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return title.match(QString::fromUtf8(name)).hasMatch();
    }

    bool Handle(xcb_generic_event_t* e, qint64 pid, const QRegularExpression& title, std::set<xcb_window_t>& mappedUntitled)
    {
        switch (e->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_create_notify_event_t*>(e);
            if (c->parent != FRoot || c->override_redirect) return false;
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(FConn, c->window, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(FConn);
            return false;
        }
        case XCB_MAP_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            if (m->event != FRoot || m->override_redirect) return false;
            if (Matches(m->window, pid, title)) return true;
            mappedUntitled.insert(m->window);
            return false;
        }
        case XCB_UNMAP_NOTIFY:
            mappedUntitled.erase(reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window);
            return false;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->atom != FNameAtom && p->atom != XCB_ATOM_WM_NAME && p->atom != FPidAtom) return false;
            return mappedUntitled.count(p->window) && Matches(p->window, pid, title);
        }
        default:
            return false;
        }
    }

    xcb_connection_t* FConn = nullptr;
    xcb_window_t FRoot = 0;
    xcb_atom_t FPidAtom = XCB_ATOM_NONE, FNameAtom = XCB_ATOM_NONE, FUtf8Atom = XCB_ATOM_NONE;
    bool FReady = false;
};

struct TStart {
    double Ms = -1;
    double PeakMb = 0;
};

// Starts program and times it to its first top-level window mapped with a title matching
// title (any when empty); the peak memory is read at that moment, before the program ends.
TStart StartUntilShown(const QString& program, const QString& title = QString())
{
    const QString display = Display();
    if (display.isEmpty()) return TStart();
    const QRegularExpression titleRe(title);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    const QStringList environment = env.toStringList();
    TMapWatcher watcher(display);
    QElapsedTimer clock;
    clock.start();
    TChild child(program, {}, environment);
    TStart result;
    if (child.Pid() <= 0) return result;
    result.Ms = watcher.WaitForMap(clock, child, titleRe);
    result.PeakMb = PeakMb(child.Pid());
    return result;
}

QString Kestrin() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/kestrin")); }
const QString kMainTitle = QStringLiteral("^Kestrin for Oracle - ");
const QString kPeer = QStringLiteral("sqlitebrowser");

double Median(std::vector<double> v)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString Range(std::vector<double> v, int precision)
{
    if (v.empty()) return QStringLiteral("-");
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1 to %2").arg(*lo, 0, 'f', precision).arg(*hi, 0, 'f', precision);
}

// Ours and the peer in turn (which one goes first alternates too); a run that did not reach
// its window counts as a failed figure, not as a fast one.
void Alternate()
{
    const int asked = qEnvironmentVariableIntValue("KESTRIN_BENCH_STARTUP_RUNS");
    const int runs = asked > 0 ? asked : 5;
    std::vector<double> ours, peer, oursMb, peerMb, ratios;
    for (int i = 0; i < runs; ++i) {
        TStart o, q;
        if (i % 2) {
            q = StartUntilShown(kPeer);
            o = StartUntilShown(Kestrin(), kMainTitle);
        } else {
            o = StartUntilShown(Kestrin(), kMainTitle);
            q = StartUntilShown(kPeer);
        }
        if (o.Ms < 0 || q.Ms < 0) continue;
        ours.push_back(o.Ms);
        peer.push_back(q.Ms);
        oursMb.push_back(o.PeakMb);
        peerMb.push_back(q.PeakMb);
        ratios.push_back(o.Ms / q.Ms);
    }
    bench::ReportTime(std::max(0.0, Median(ours)), std::max(0.0, Median(peer)));
    bench::ReportMemory(Median(oursMb), Median(peerMb));
    bench::ReportNote(QStringLiteral("%1 of %2 runs: ours %3 ms, peer %4 ms, ratio %5")
                          .arg(ours.size())
                          .arg(runs)
                          .arg(Range(ours, 0), Range(peer, 0), Range(ratios, 2)));
}

const bench::TRegister rStart("start-up to the main window (peer: DB Browser for SQLite; memory: peak resident size)",
                              Alternate, [] {},
                              [] {
                                  // Files cached and code paged in for both programs.
                                  StartUntilShown(Kestrin(), kMainTitle);
                                  StartUntilShown(kPeer);
                              });

} // namespace
