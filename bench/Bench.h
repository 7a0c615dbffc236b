#pragma once
// The benchmark registry. A figure measures our code against a peer doing the
// comparable work on the same machine in the same run, and is printed as one
// line: what, ours, peer, ratio (ours / peer), memory (growth of the peak
// resident size while ours ran). A source file adds figures with
//   static const bench::TRegister r("what", ours, peer);
// where ours and peer are callables run once each after one warm-up run of the
// peer; an optional fourth callable makes the figure's data first, untimed, and a fifth
// puts back after it what the figures share. A figure whose two sides each run on one thread
// may ask for both to run on the fastest processor, one on several threads for the fast ones
// (TProcessors). A figure whose runs last tens of milliseconds may ask for several runs, the two
// sides alternated, each side's time its fastest.

#include "support/PaintCounter.h"
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace dac { class TOraSession; }

namespace bench {

struct TFigure {
    QString What;
    std::function<void()> Ours;
    std::function<void()> Peer;
    std::function<void()> Prepare;
    std::function<void()> Finish;   // after ours, untimed: puts back what later figures share
    // Where both sides run (TProcessors).
    int Processors = 0;
    // Runs of each side, alternated (Finish and Prepare between them); each side's time is its
    // fastest run, the memory the first run's.
    int Runs = 1;
};

// The machine's processors need not run at one speed (on the virtual machines here some run two
// to three times slower than the others, which ones changing over minutes), and a side compared
// with one on faster processors measures the processors. Timed again before each run:
//   kOneProcessor    both sides on the fastest processor (a side on one thread; the peer's
//                    program inherits it);
//   kFastProcessors  every thread of both sides on the processors about as fast as the fastest,
//                    at least four (a side on several threads).
enum TProcessors { kAnyProcessor, kOneProcessor, kFastProcessors };

std::vector<TFigure>& Figures();

struct TRegister {
    TRegister(const char* what, std::function<void()> ours, std::function<void()> peer,
              std::function<void()> prepare = {}, std::function<void()> finish = {}, TProcessors processors = kAnyProcessor,
              int runs = 1)
    {
        Figures().push_back({QString::fromUtf8(what), std::move(ours), std::move(peer), std::move(prepare), std::move(finish),
                             int(processors), runs});
    }
};

// The big rows shared by the figures: a stand-in session whose table T holds
// kBigRows rows of five columns (NUMBER, VARCHAR2(30), DATE, NUMBER(10,2),
// VARCHAR2(100)) and T10K the first 10,000; the peer's sqlite3 copy of n such
// rows; a peer program run with its output to /dev/null (or outFile).
constexpr int kBigRows = 1000000;
dac::TOraSession& BigSession();
// Makes such a table of kBigRows rows on the session, committed.
void MakeBigTable(dac::TOraSession& session, const QString& table);
QString PeerDatabase(const char* name, int n);
void RunPeer(const QString& program, const QStringList& args, const QString& outFile = QString());
QString TempPath(const char* name);

// The peak resident size of this process in KiB since the last ResetPeakKb (the kernel's
// high-water mark, which ResetPeakKb sets back to the current size, so a figure's growth is
// not hidden by the peak of a figure run before it).
long PeakKb();
void ResetPeakKb();

// Keeps a result alive so the work is not optimised away.
void Keep(qsizetype value);

// For figures whose work runs in another process: the peak resident size of
// ours and of the peer, printed in place of the measured growth.
void ReportMemory(double oursMb, double peerMb);

// For figures that time their work themselves (a program started in another process, timed
// to its window's map, not to its end): the durations of ours and of the peer, in ms,
// printed in place of the times of the callables.
void ReportTime(double oursMs, double peerMs);

// Figures that are no durations (a longest stall, calls per statement): a text
// printed after the figure's line, from the run of ours.
void ReportNote(const QString& text);
// Which of the figure's runs is running, from 0 (a note may sum up the runs).
int RunIndex();

using testsupport::TPaintCounter;

} // namespace bench
