#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraSQLMonitorQueue.h"

#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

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

// A report as its sender leaves it: the texts are shared, not copied; the formatting waits for
// the monitor's thread.
struct TReport {
    QString Text;
    QString ErrorMessage;
    TOraBinds Binds;            // only when the flags asked for them
    unsigned Flag = 0;
    bool Failed = false;
};

QString ReportText(const TReport& r)
{
    // A password after IDENTIFIED BY is never shown.
    QString text = OraSQLTrace::MaskPasswords(r.Text);
    if (r.Failed) text = r.ErrorMessage + u'\n' + text;
    if (!r.Binds.empty()) text += u'\n' + OraSQLTrace::BindsText(r.Binds);
    return text;
}

class TReportQueue;

// What senders share with the monitor: the reports waiting for its thread, in the order they
// were made, and whether that thread will take them without being woken (a call on its way or
// its poll running).
struct TQueueData {
    virtual ~TQueueData() = default;
    QMutex Lock;
    TOraSQLMonitor* Monitor = nullptr;
    TReportQueue* Queue = nullptr;   // the monitor's child that takes the reports
    std::vector<TReport> Queued;
    bool Posted = false;
    // On the monitor's thread.
    virtual void Deliver(std::vector<TReport>& batch) = 0;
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
        std::vector<TReport> batch;
        {
            QMutexLocker lock(&FData->Lock);
            batch.swap(FData->Queued);
            // Only a poll that found nothing lets the next sender wake this thread.
            if (batch.empty()) FData->Posted = false;
        }
        if (batch.empty()) return;
        FPoll.start(kPollMs);
        FData->Deliver(batch);
    }
    void DeliverNow()
    {
        std::vector<TReport> batch;
        {
            QMutexLocker lock(&FData->Lock);
            batch.swap(FData->Queued);
        }
        FData->Deliver(batch);
    }
    bool Waiting() const
    {
        QMutexLocker lock(&FData->Lock);
        return !FData->Queued.empty();
    }
    static TReportQueue* Of(const QObject& monitor)
    {
        for (QObject* child : monitor.children())
            if (auto* q = dynamic_cast<TReportQueue*>(child)) return q;
        return nullptr;
    }

private:
    std::shared_ptr<TQueueData> FData;
    QTimer FPoll;
};
} // namespace

struct TOraSQLMonitor::TState : TQueueData {
    void Deliver(std::vector<TReport>& batch) override
    {
        for (const TReport& r : batch)
            if (Monitor) Monitor->Deliver(ReportText(r), r.Flag);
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

void TOraSQLMonitor::SetActive(bool value)
{
    if (value == Active()) return;
    if (!value) {
        OraSQLTrace::RemoveHook(FHookId);
        FHookId = 0;
        // Reports still waiting are dropped: the log stops at once.
        std::vector<TReport> dropped;
        QMutexLocker lock(&FState->Lock);
        dropped.swap(FState->Queued);
        return;
    }
    auto state = FState;
    FHookId = OraSQLTrace::AddHook([state](const TOraSQLTrace& trace) {
        // Statements are logged when sent; failures when their call returns. A call that
        // returned well is let go before the lock every sender shares.
        if (trace.Finished && !trace.Failed) return;
        TReport r;
        r.Flag = trace.Finished ? unsigned(tfError) : trace.Flag;
        QMutexLocker lock(&state->Lock);
        TOraSQLMonitor* mon = state->Monitor;
        if (!mon) return;
        const TDATraceFlags flags = mon->FTraceFlags;
        if (!(flags & r.Flag)) return;
        r.Text = trace.Text;
        r.Failed = trace.Finished && trace.Failed;
        if (r.Failed) r.ErrorMessage = trace.ErrorMessage;
        if (flags & tfParams) r.Binds = trace.Binds;
        state->Queued.push_back(std::move(r));
        if (QThread::currentThread() == mon->thread()) {
            // Those queued by other threads before it go first.
            std::vector<TReport> batch;
            batch.swap(state->Queued);
            lock.unlock();
            state->Deliver(batch);
            return;
        }
        if (std::exchange(state->Posted, true)) return;
        TReportQueue* queue = state->Queue;
        QMetaObject::invokeMethod(queue, [queue] { queue->Take(); }, Qt::QueuedConnection);
    });
}

QString TOraSQLMonitor::TraceText(const TOraSQLTrace& trace) const
{
    TReport r;
    r.Text = trace.Text;
    r.Failed = trace.Finished && trace.Failed;
    r.ErrorMessage = trace.ErrorMessage;
    if (FTraceFlags & tfParams) r.Binds = trace.Binds;
    return ReportText(r);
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
