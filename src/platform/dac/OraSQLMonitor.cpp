#include "platform/dac/OraSQLMonitor.h"

#include <QMutex>
#include <QRegularExpression>
#include <QThread>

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

struct TOraSQLMonitor::TState {
    QMutex Lock;
    TOraSQLMonitor* Monitor = nullptr;
    // Reports from other threads waiting for the monitor's thread, and whether a call to hand
    // them over is on its way: a sender by the thousand wakes that thread once a batch.
    std::vector<std::pair<QString, unsigned>> Queued;
    bool Posted = false;
};

TOraSQLMonitor::TOraSQLMonitor(QObject* owner) : QObject(owner), FState(std::make_shared<TState>())
{
    FState->Monitor = this;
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
        return;
    }
    auto state = FState;
    FHookId = OraSQLTrace::AddHook([state](const TOraSQLTrace& trace) {
        // Statements are logged when sent; failures when their call returns. A call that
        // returned well is let go before the lock every sender shares.
        if (trace.Finished && !trace.Failed) return;
        const unsigned flag = trace.Finished ? unsigned(tfError) : trace.Flag;
        QMutexLocker lock(&state->Lock);
        TOraSQLMonitor* mon = state->Monitor;
        if (!mon) return;
        if (!(mon->FTraceFlags & flag)) return;
        QString text = mon->TraceText(trace);
        if (QThread::currentThread() == mon->thread()) {
            lock.unlock();
            mon->Deliver(text, flag);
            return;
        }
        state->Queued.emplace_back(std::move(text), flag);
        if (std::exchange(state->Posted, true)) return;
        QMetaObject::invokeMethod(mon, [state] {
            std::vector<std::pair<QString, unsigned>> batch;
            {
                QMutexLocker lock(&state->Lock);
                batch.swap(state->Queued);
                state->Posted = false;
            }
            for (auto& [text, flag] : batch)
                if (state->Monitor) state->Monitor->Deliver(text, flag);
        }, Qt::QueuedConnection);
    });
}

QString TOraSQLMonitor::TraceText(const TOraSQLTrace& trace) const
{
    // A password after IDENTIFIED BY is never shown.
    QString text = OraSQLTrace::MaskPasswords(trace.Text);
    if (trace.Finished && trace.Failed)
        text = trace.ErrorMessage + QStringLiteral("\n") + text;
    if ((FTraceFlags & tfParams) && !trace.Binds.empty())
        text += QStringLiteral("\n") + OraSQLTrace::BindsText(trace.Binds);
    return text;
}

void TOraSQLMonitor::Deliver(const QString& text, unsigned flag)
{
    if (!Active()) return;   // deactivated while the report was queued
    if (OnSQL) OnSQL(this, text, flag);
}

} // namespace dac
