// Runs the registered figures (all, or those whose text contains an argument)
// and prints one tab-separated line per figure.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include "Bench.h"
#include "platform/vcl/Dialogs.h"

namespace bench {

std::vector<TFigure>& Figures()
{
    static std::vector<TFigure> figures;
    return figures;
}

void Keep(qsizetype value)
{
    static volatile qsizetype sink = 0;
    sink = sink + value;
}

double GOursMb = -1, GPeerMb = -1;
double GOursMs = -1, GPeerMs = -1;
QString GNote;
int GRun = 0;

int RunIndex()
{
    return GRun;
}

void ReportNote(const QString& text)
{
    GNote = text;
}

long PeakKb()
{
    // VmHWM, not getrusage: the latter also keeps the peak of ended threads, which no reset clears.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void ResetPeakKb()
{
    // Heap freed by earlier figures goes back to the system first, or a figure reusing it
    // would show too little growth.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void ReportTime(double oursMs, double peerMs)
{
    // A negative figure keeps what the other side reported (ours and the peer report apart).
    if (oursMs >= 0) GOursMs = oursMs;
    if (peerMs >= 0) GPeerMs = peerMs;
}

void ReportMemory(double oursMb, double peerMb)
{
    if (oursMb >= 0) GOursMb = oursMb;
    if (peerMb >= 0) GPeerMb = peerMb;
}

} // namespace bench

namespace {

// No one answers a message box in a bench run: one left open would hold the run for ever
// (an import that met errors asking whether to show its log did). Each is printed and
// answered as Escape would answer it; dialogs go to the service before.
class TBenchUI : public vcl::TUIService {
public:
    TBenchUI() : FPrevious(vcl::SetUIService(this)) {}
    ~TBenchUI() override { vcl::SetUIService(FPrevious); }
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        std::fprintf(stderr, "bench: message box \"%s\" answered by Escape: %s\n", qPrintable(caption), qPrintable(text));
        switch (flags & 0xF) {
        case vcl::MB_OK: return vcl::IDOK;
        case vcl::MB_YESNO: return vcl::IDNO;
        case vcl::MB_ABORTRETRYIGNORE: return vcl::IDABORT;
        default: return vcl::IDCANCEL;
        }
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return FPrevious->InputQuery(caption, prompt, value);
    }
    bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt, const QString& title,
                           const QString& initialDir, bool saveDialog) override
    {
        return FPrevious->PromptForFileName(fileName, filter, defaultExt, title, initialDir, saveDialog);
    }
    bool PromptForFileNames(QStringList& fileNames, const QString& filter, const QString& title,
                            const QString& initialDir) override
    {
        return FPrevious->PromptForFileNames(fileNames, filter, title, initialDir);
    }
    bool SelectDirectory(const QString& caption, QString& directory) override
    {
        return FPrevious->SelectDirectory(caption, directory);
    }
    bool SelectColor(vcl::TColor& color) override { return FPrevious->SelectColor(color); }
    bool SelectFont(vcl::TFont& font) override { return FPrevious->SelectFont(font); }
    bool PrinterSetup(QPrinter& printer) override { return FPrevious->PrinterSetup(printer); }
    bool PrintDialog(QPrinter& printer) override { return FPrevious->PrintDialog(printer); }
    int ExecDialog(QDialog* dialog) override { return FPrevious->ExecDialog(dialog); }
    void Beep() override {}
    bool OpenUrl(const QUrl& url) override { return FPrevious->OpenUrl(url); }

private:
    vcl::TUIService* FPrevious;
};

// The processors of allowed, fastest first, with the time a fixed loop took on each, the calling
// thread pinned there in turn: the shorter of two passes, so that an interrupt in one does not
// make a processor look slow.
std::vector<std::pair<qint64, int>> ProcessorTimes(const cpu_set_t& allowed)
{
    std::map<int, qint64> fastest;
    for (int pass = 0; pass < 2; ++pass)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) continue;
            QElapsedTimer t;
            t.start();
            volatile quint64 sum = 0;
            for (quint64 i = 0; i < 10000000; ++i) sum = sum + i;
            const qint64 ns = t.nsecsElapsed();
            const auto at = fastest.find(cpu);
            if (at == fastest.end() || ns < at->second) fastest[cpu] = ns;
        }
    std::vector<std::pair<qint64, int>> times;
    for (const auto& [cpu, ns] : fastest) times.emplace_back(ns, cpu);
    std::sort(times.begin(), times.end());
    return times;
}

// Every thread of the process (those made later inherit the calling thread's) on the set.
void SetAllThreads(const cpu_set_t& set)
{
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(tid.toInt(), sizeof set, &set);
}

constexpr qsizetype kFastAtLeast = 4;

// Puts the figure's threads where it asks (TProcessors), timing the processors now: which run
// fast changes over minutes. Returns the processors chosen ("3", "0,1,2"), empty when the figure
// runs anywhere; count is how many were timed.
QString PlaceFigure(int processors, const cpu_set_t& allowed, int& count)
{
    if (processors == bench::kAnyProcessor) return {};
    const std::vector<std::pair<qint64, int>> times = ProcessorTimes(allowed);
    if (times.empty()) return {};
    count = int(times.size());
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    QList<int> cpus;
    for (const auto& [ns, cpu] : times) {
        // Within a quarter of the fastest: a processor that fast runs the code as fast. A side on
        // several threads gets at least kFastAtLeast, the fastest, so that its threads are not
        // crowded on fewer processors than they keep busy.
        const bool fast = ns <= times.front().first * 5 / 4 || cpus.size() < kFastAtLeast;
        if (processors == bench::kOneProcessor ? cpu != times.front().second : !fast) continue;
        CPU_SET(cpu, &chosen);
        cpus << cpu;
    }
    std::sort(cpus.begin(), cpus.end());
    QStringList names;
    for (int cpu : cpus) names << QString::number(cpu);
    if (processors == bench::kOneProcessor) pthread_setaffinity_np(pthread_self(), sizeof chosen, &chosen);
    else SetAllThreads(chosen);
    return names.join(u',');
}

double Ms(const std::function<void()>& f)
{
    // A timed run starts with the event loop idle, as a user's action does: what the preparation
    // or the other side's run left posted (the main window's first paint among them) is not
    // this run's work.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Temporary files of the run (the stand-in's databases of servers kept to the end, peers'
    // copies) live in a folder of its own that goes with the run.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "No temporary folder for the run: %s\n", qPrintable(temp.errorString()));
        return 1;
    }
    qputenv("TMPDIR", temp.path().toUtf8());
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // Some figures run windows' parts, which need the widget application; no screen is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBenchUI ui;
    const QStringList wanted = app.arguments().mid(1);
    std::printf("what\tours\tpeer\tratio\tmemory\n");
    for (const bench::TFigure& f : bench::Figures()) {
        if (!wanted.isEmpty() && std::none_of(wanted.begin(), wanted.end(), [&](const QString& w) { return f.What.contains(w); }))
            continue;
        bench::GNote.clear();
        if (f.Prepare) f.Prepare();
        cpu_set_t allowed;
        const bool placing = f.Processors != bench::kAnyProcessor && pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0;
        // The processors each run was placed on.
        QStringList where;
        int timed = 0;
        if (placing) where << PlaceFigure(f.Processors, allowed, timed);
        f.Peer();   // warm-up: files cached, code paged in
        // Several runs alternate the two sides, each side's figure its fastest run: a run of tens
        // of milliseconds can fall into a moment the processor runs slower, which measures the
        // machine. The memory is the first run's.
        double ours = -1, peer = -1, memoryMb = -1, peerMb = -1;
        for (int run = 0; run < f.Runs; ++run) {
            bench::GRun = run;
            if (run > 0) {
                if (f.Finish) f.Finish();
                if (f.Prepare) f.Prepare();
                if (placing) where << PlaceFigure(f.Processors, allowed, timed);
            }
            bench::GOursMb = bench::GPeerMb = -1;
            bench::GOursMs = bench::GPeerMs = -1;
            // Both timed runs start with the heap given back, as the memory figure needs for ours:
            // otherwise only ours pays for faulting its memory in again.
            malloc_trim(0);
            double peerRun = Ms(f.Peer);
            bench::ResetPeakKb();
            const long before = bench::PeakKb();
            double oursRun = Ms(f.Ours);
            if (bench::GOursMs >= 0) oursRun = bench::GOursMs;
            if (bench::GPeerMs >= 0) peerRun = bench::GPeerMs;
            ours = run == 0 ? oursRun : std::min(ours, oursRun);
            peer = run == 0 ? peerRun : std::min(peer, peerRun);
            if (run == 0) {
                memoryMb = bench::GOursMb >= 0 ? bench::GOursMb : double(bench::PeakKb() - before) / 1024.0;
                peerMb = bench::GPeerMb;
            }
        }
        if (placing) SetAllThreads(allowed);
        const QString peerMemory = peerMb >= 0 ? QStringLiteral(" (peer %1 MB)").arg(peerMb, 0, 'f', 1) : QString();
        const QString note = bench::GNote.isEmpty() ? QString() : QLatin1Char('\t') + bench::GNote;
        QString runs = f.Runs > 1 ? QStringLiteral("\tbest of %1 alternated runs").arg(f.Runs) : QString();
        if (placing)
            runs += (runs.isEmpty() ? QStringLiteral("\t") : QStringLiteral(", "))
                    + QStringLiteral("each on the processors then fastest of %1: %2").arg(timed).arg(where.join(QStringLiteral("; ")));
        std::printf("%s\t%.1f ms\t%.1f ms\t%.2f\t%.1f MB%s%s%s\n", qPrintable(f.What), ours, peer,
                    peer > 0 ? ours / peer : 0.0, memoryMb, qPrintable(peerMemory), qPrintable(note), qPrintable(runs));
        std::fflush(stdout);
        if (f.Finish) f.Finish();
    }
    return 0;
}
