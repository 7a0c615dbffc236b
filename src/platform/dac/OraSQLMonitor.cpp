#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraSQLMonitorQueue.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace dac {

namespace OraSQLTrace {

namespace {
struct THooks {
    QMutex Lock;
    std::map<int, THook> Items;
    // The hooks in their order, made again on each change: a report takes this list as it is
    // instead of a copy of every hook.
    std::shared_ptr<const std::vector<THook>> Current = std::make_shared<const std::vector<THook>>();
    int NextId = 1;
    std::atomic<int> Count{0};

    void Changed()
    {
        auto list = std::make_shared<std::vector<THook>>();
        for (const auto& [id, hook] : Items) list->push_back(hook);
        Current = std::move(list);
        Count = int(Items.size());
    }
};
THooks& Hooks()
{
    static THooks h;
    return h;
}

QString TypeName(int code) { return OraTypeName(code); }

QString ValueText(const TOraBind& b)
{
    if (b.IsNull || !b.Value.isValid() || b.Value.isNull()) return QStringLiteral("<NULL>");
    if (b.Value.canConvert<TOraLobRef>() && b.Value.metaType() == QMetaType::fromType<TOraLobRef>())
        return QStringLiteral("<%1>").arg(TypeName(b.TypeCode));
    if (b.Value.metaType() == QMetaType::fromType<TOraCursorRef>()) return QStringLiteral("<CURSOR>");
    if (b.Value.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(b.Value.toByteArray().toHex().toUpper());
    if (b.Value.metaType().id() == QMetaType::QDateTime)
        return b.Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (db::IsCalendarValue(b.Value)) return b.Value.value<db::TCalendarValue>().ToText();
    if (b.Value.metaType().id() == QMetaType::QVariantList)
        return QStringLiteral("<ARRAY[%1]>").arg(b.Value.toList().size());
    return b.Value.toString();
}
} // namespace

int AddHook(THook hook)
{
    auto& h = Hooks();
    QMutexLocker lock(&h.Lock);
    const int id = h.NextId++;
    h.Items[id] = std::move(hook);
    h.Changed();
    return id;
}

void RemoveHook(int id)
{
    auto& h = Hooks();
    QMutexLocker lock(&h.Lock);
    h.Items.erase(id);
    h.Changed();
}

bool Active()
{
    return Hooks().Count.load() > 0;
}

void Notify(const TOraSQLTrace& trace)
{
    if (!Active()) return;
    std::shared_ptr<const std::vector<THook>> hooks;
    {
        auto& h = Hooks();
        QMutexLocker lock(&h.Lock);
        hooks = h.Current;
    }
    for (const auto& hook : *hooks) hook(trace);
}

QString BindsText(const TOraBinds& binds)
{
    QStringList lines;
    for (const auto& b : binds) {
        const char* dir = b.Direction == TOraBindDirection::Input ? "IN"
                          : b.Direction == TOraBindDirection::Output ? "OUT" : "IN/OUT";
        lines << QStringLiteral(":%1(%2,%3)=%4").arg(b.Name, TypeName(b.TypeCode),
                                                     QLatin1String(dir), ValueText(b));
    }
    return lines.join(u'\n');
}

QString MaskPasswords(const QString& text)
{
    if (!text.contains(QLatin1String("identified"), Qt::CaseInsensitive)) return text;
    static const QRegularExpression re(QStringLiteral(R"((\bIDENTIFIED\s+BY\s+)("[^"]*"?|[^\s;,]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1********"));
    return out;
}

} // namespace OraSQLTrace

namespace {
// How often the monitor's thread takes the queue while other threads keep reporting.
constexpr int kPollMs = 20;
// A batch whose texts took more room than this gives it back before it is filled again (a 10 MB
// statement is not held for the rest of the run).
constexpr qsizetype kKeptChars = 1 << 20;

QString ReportText(QStringView statement, QStringView error, bool failed, const TOraBinds& binds)
{
    // A password after IDENTIFIED BY is never shown.
    QString text = OraSQLTrace::MaskPasswords(statement.toString());
    if (failed) text = error.toString() + u'\n' + text;
    if (!binds.empty()) text += u'\n' + OraSQLTrace::BindsText(binds);
    return text;
}

// A report as its sender leaves it: its texts are copied into its batch's characters, so that
// neither thread counts references to the other's strings nor frees what the other allocated;
// the formatting waits for the monitor's thread.
struct TReport {
    qsizetype At = 0;           // in the batch's characters: the statement, then the error
    qsizetype TextLength = 0;
    qsizetype ErrorLength = 0;
    TOraBinds Binds;            // only when the flags asked for them
    unsigned Flag = 0;
    bool Failed = false;
};

// Reports in the order they were made. Senders fill one batch while the monitor's thread reads
// another; they swap whole under the queue's lock. A batch given back is filled again in place:
// its slots and characters keep their room, and what they held is let go by a sender, where it
// was allocated.
struct TBatch {
    QString Chars;
    std::vector<TReport> Reports;   // the first Count are this batch's
    size_t Count = 0;

    // On a sender, under the queue's lock.
    void Add(const TOraSQLTrace& trace, unsigned flag, TDATraceFlags flags)
    {
        if (Count == 0 && Chars.capacity() > kKeptChars) Chars = QString();
        if (Count == Reports.size()) Reports.emplace_back();
        TReport& r = Reports[Count++];
        r.Flag = flag;
        r.Failed = trace.Finished && trace.Failed;
        r.At = Chars.size();
        // Copied, never shared (appending to an empty string would share it).
        r.TextLength = trace.Text.size();
        Chars.append(trace.Text.constData(), r.TextLength);
        r.ErrorLength = r.Failed ? trace.ErrorMessage.size() : 0;
        if (r.Failed) Chars.append(trace.ErrorMessage.constData(), r.ErrorLength);
        if ((flags & tfParams) && !trace.Binds.empty())
            r.Binds = trace.Binds;
        else if (!r.Binds.empty())
            r.Binds.clear();
    }
    bool Empty() const { return Count == 0; }
    // On the monitor's thread, once read: keeps the room, frees nothing.
    void Emptied()
    {
        Count = 0;
        Chars.resize(0);
    }
    QString Text(const TReport& r) const
    {
        const QStringView chars(Chars);
        return ReportText(chars.mid(r.At, r.TextLength), chars.mid(r.At + r.TextLength, r.ErrorLength),
                          r.Failed, r.Binds);
    }
};

class TReportQueue;

// What senders share with the monitor. The first part changes rarely (activation, flags), the
// second with every report: they sit on separate cache lines, so that a sender's writes never
// evict what the monitor's thread reads, nor the other way round.
struct TQueueData {
    virtual ~TQueueData() = default;
    std::atomic<TDATraceFlags> Flags{tfQExecute | tfError | tfStmt | tfConnect | tfTransact | tfParams};
    TReportQueue* Queue = nullptr;   // the monitor's child that takes the reports
    // Under the lock.
    alignas(64) QMutex Lock;
    TOraSQLMonitor* Monitor = nullptr;
    QThread* Thread = nullptr;       // the monitor's, while active
    TBatch Filling;
    // Whether the monitor's thread will take the batch without being woken (a call on its way or
    // its poll running).
    bool Posted = false;
    // On the monitor's thread.
    virtual void Deliver(const TBatch& batch) = 0;
};

// A child of the monitor on its thread: takes the queue when woken, then every few
// milliseconds while reports keep coming.
class TReportQueue : public QObject {
public:
    TReportQueue(QObject* monitor, std::shared_ptr<TQueueData> data) : QObject(monitor), FData(std::move(data))
    {
        FPoll.setSingleShot(true);
        connect(&FPoll, &QTimer::timeout, this, [this] { Take(); });
    }
    void Take()
    {
        TBatch batch = Spare();
        {
            QMutexLocker lock(&FData->Lock);
            std::swap(batch, FData->Filling);
            // Only a poll that found nothing lets the next sender wake this thread.
            if (batch.Empty()) FData->Posted = false;
        }
        if (!batch.Empty()) FPoll.start(kPollMs);
        Deliver(std::move(batch));
    }
    // The batch being filled, taken while its lock is held (released here).
    void DeliverLocked(QMutexLocker<QMutex>& lock)
    {
        TBatch batch = Spare();
        std::swap(batch, FData->Filling);
        lock.unlock();
        Deliver(std::move(batch));
    }
    void DeliverNow()
    {
        QMutexLocker lock(&FData->Lock);
        DeliverLocked(lock);
    }
    void Drop()
    {
        QMutexLocker lock(&FData->Lock);
        FData->Filling.Emptied();
    }
    bool Waiting() const
    {
        QMutexLocker lock(&FData->Lock);
        return !FData->Filling.Empty();
    }
    static TReportQueue* Of(const QObject& monitor)
    {
        for (QObject* child : monitor.children())
            if (auto* q = dynamic_cast<TReportQueue*>(child)) return q;
        return nullptr;
    }

private:
    // A batch read before, or a new one. A handler that sends a statement itself delivers a batch
    // inside another's delivery: each takes its own.
    TBatch Spare()
    {
        if (FSpares.empty()) return {};
        TBatch b = std::move(FSpares.back());
        FSpares.pop_back();
        return b;
    }
    void Deliver(TBatch batch)
    {
        if (!batch.Empty()) FData->Deliver(batch);
        batch.Emptied();
        FSpares.push_back(std::move(batch));
    }

    std::shared_ptr<TQueueData> FData;
    QTimer FPoll;
    std::vector<TBatch> FSpares;
};
} // namespace

struct TOraSQLMonitor::TState : TQueueData {
    void Deliver(const TBatch& batch) override
    {
        for (size_t i = 0; i < batch.Count; ++i)
            if (Monitor) Monitor->Deliver(batch.Text(batch.Reports[i]), batch.Reports[i].Flag);
    }
};

TOraSQLMonitor::TOraSQLMonitor(QObject* owner) : QObject(owner), FState(std::make_shared<TState>())
{
    FState->Monitor = this;
    FState->Queue = new TReportQueue(this, FState);
}

TOraSQLMonitor::~TOraSQLMonitor()
{
    SetActive(false);
    QMutexLocker lock(&FState->Lock);
    FState->Monitor = nullptr;
}

TDATraceFlags TOraSQLMonitor::TraceFlags() const
{
    return FState->Flags.load(std::memory_order_relaxed);
}

void TOraSQLMonitor::SetTraceFlags(TDATraceFlags flags)
{
    FState->Flags.store(flags, std::memory_order_relaxed);
}

void TOraSQLMonitor::SetActive(bool value)
{
    if (value == Active()) return;
    if (!value) {
        OraSQLTrace::RemoveHook(FHookId);
        FHookId = 0;
        // Reports still waiting are dropped: the log stops at once.
        FState->Queue->Drop();
        return;
    }
    {
        QMutexLocker lock(&FState->Lock);
        FState->Thread = thread();
    }
    auto state = FState;
    FHookId = OraSQLTrace::AddHook([state](const TOraSQLTrace& trace) {
        // Statements are logged when sent; failures when their call returns. A call that
        // returned well, or a report the flags leave out, is let go before the lock every
        // sender shares.
        if (trace.Finished && !trace.Failed) return;
        const unsigned flag = trace.Finished ? unsigned(tfError) : trace.Flag;
        const TDATraceFlags flags = state->Flags.load(std::memory_order_relaxed);
        if (!(flags & flag)) return;
        QMutexLocker lock(&state->Lock);
        if (!state->Monitor) return;
        state->Filling.Add(trace, flag, flags);
        if (QThread::currentThread() == state->Thread) {
            // Those queued by other threads before it go first.
            state->Queue->DeliverLocked(lock);
            return;
        }
        if (std::exchange(state->Posted, true)) return;
        TReportQueue* queue = state->Queue;
        QMetaObject::invokeMethod(queue, [queue] { queue->Take(); }, Qt::QueuedConnection);
    });
}

QString TOraSQLMonitor::TraceText(const TOraSQLTrace& trace) const
{
    const bool failed = trace.Finished && trace.Failed;
    return ReportText(trace.Text, failed ? QStringView(trace.ErrorMessage) : QStringView(), failed,
                      (TraceFlags() & tfParams) ? trace.Binds : TOraBinds());
}

void TOraSQLMonitor::Deliver(const QString& text, unsigned flag)
{
    if (!Active()) return;   // deactivated while the report was queued
    if (OnSQL) OnSQL(this, text, flag);
}

namespace OraSQLMonitorQueue {

void DeliverNow(TOraSQLMonitor& monitor)
{
    if (TReportQueue* q = TReportQueue::Of(monitor)) q->DeliverNow();
}

bool Waiting(const TOraSQLMonitor& monitor)
{
    const TReportQueue* q = TReportQueue::Of(monitor);
    return q && q->Waiting();
}

} // namespace OraSQLMonitorQueue

} // namespace dac
