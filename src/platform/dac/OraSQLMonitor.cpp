#include "platform/dac/OraSQLMonitor.h"

#include <QMutex>
#include <QRegularExpression>
#include <QThread>

#include <map>

namespace dac {

namespace OraSQLTrace {

namespace {
struct THooks {
    QMutex Lock;
    std::map<int, THook> Items;
    int NextId = 1;
    std::atomic<int> Count{0};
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
    h.Count = int(h.Items.size());
    return id;
}

void RemoveHook(int id)
{
    auto& h = Hooks();
    QMutexLocker lock(&h.Lock);
    h.Items.erase(id);
    h.Count = int(h.Items.size());
}

bool Active()
{
    return Hooks().Count.load() > 0;
}

void Notify(const TOraSQLTrace& trace)
{
    if (!Active()) return;
    std::vector<THook> copy;
    {
        auto& h = Hooks();
        QMutexLocker lock(&h.Lock);
        for (const auto& [id, hook] : h.Items) copy.push_back(hook);
    }
    for (const auto& hook : copy) hook(trace);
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

} // namespace OraSQLTrace

struct TOraSQLMonitor::TState {
    QMutex Lock;
    TOraSQLMonitor* Monitor = nullptr;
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
        QMutexLocker lock(&state->Lock);
        TOraSQLMonitor* mon = state->Monitor;
        if (!mon) return;
        // Statements are logged when sent; failures when their call returns.
        unsigned flag = trace.Flag;
        if (trace.Finished) {
            if (!trace.Failed) return;
            flag = tfError;
        }
        if (!(mon->FTraceFlags & flag)) return;
        const QString text = mon->TraceText(trace);
        if (QThread::currentThread() == mon->thread()) {
            lock.unlock();
            mon->Deliver(text, flag);
        } else {
            QMetaObject::invokeMethod(mon, [mon, text, flag] { mon->Deliver(text, flag); },
                                      Qt::QueuedConnection);
        }
    });
}

QString TOraSQLMonitor::TraceText(const TOraSQLTrace& trace) const
{
    // A password after IDENTIFIED BY (users, roles, database links) is never shown.
    static const QRegularExpression password(QStringLiteral("(\\bidentified\\s+by\\s+)(\"[^\"]*\"|[^\\s;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString text = QString(trace.Text).replace(password, QStringLiteral("\\1********"));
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
