#include "platform/dac/OraAlerter.h"

#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SecureMemory.h"
#include "platform/rtl/SysUtils.h"

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace dac {

namespace {

// One receive and the items of the message it got, each as text on a line of its own.
const char* const kPipeBlock = R"(declare
  st integer;
  t integer;
  v varchar2(4000);
  n number;
  d date;
  r raw(4000);
  m varchar2(32767);
  c integer := 0;
begin
  st := dbms_pipe.receive_message(:pipe, :timeout);
  if st = 0 then
    loop
      t := dbms_pipe.next_item_type;
      exit when t = 0;
      if t = 6 then
        dbms_pipe.unpack_message(n);
        v := to_char(n);
      elsif t = 12 then
        dbms_pipe.unpack_message(d);
        v := to_char(d);
      elsif t = 23 then
        dbms_pipe.unpack_message_raw(r);
        v := rawtohex(r);
      else
        dbms_pipe.unpack_message(v);
      end if;
      if c > 0 then
        m := m || chr(10);
      end if;
      m := m || v;
      c := c + 1;
    end loop;
  end if;
  :status := st;
  :message := m;
end;)";

void Param(TOraSQL& sql, const char* name, db::TFieldType type, db::TParamType dir, int size = 0)
{
    TOraParam* p = sql.ParamByName(QString::fromLatin1(name));
    p->SetDataType(type);
    p->SetParamType(dir);
    if (size) p->SetSize(size);
}

} // namespace

struct TOraAlerter::TState {
    std::mutex Lock;
    std::condition_variable Changed;
    std::atomic<bool> Stopping{false};
    TOraSession* Listening = nullptr;   // the worker's session while it has one
    bool Ended = false;
    // Logon and what to listen for, copied at the start.
    QString User, Password, Server, Home, DateFormat;
    bool Direct = false;
    TConnectMode Mode = cmNormal;
    TAlerterEventType Type = TAlerterEventType::etAlert;
    QStringList Names;
    int Interval = 1;
};

TOraAlerter::TOraAlerter(QObject* owner) : QObject(owner) {}

TOraAlerter::~TOraAlerter() { Stop(); }

bool TOraAlerter::Active() const
{
    if (!FState) return false;
    std::lock_guard<std::mutex> l(FState->Lock);
    return !FState->Ended;
}

QStringList TOraAlerter::SplitNames(const QString& events)
{
    QStringList names;
    for (const QString& part : events.split(u','))
        if (const QString n = part.trimmed(); !n.isEmpty()) names << n;
    return names;
}

void TOraAlerter::Start()
{
    if (Active()) return;
    Stop();
    if (!FSession) throw rtl::Exception(QStringLiteral("The alerter has no session"));
    const QStringList names = SplitNames(FEvents);
    if (names.isEmpty()) throw rtl::Exception(QStringLiteral("The alerter has no event names"));
    auto state = std::make_shared<TState>();
    state->User = FSession->Username();
    state->Password = FSession->Password();
    state->Server = FSession->Server();
    state->Home = FSession->HomeName();
    state->DateFormat = FSession->DateFormat();
    state->Direct = FSession->Direct();
    state->Mode = FSession->ConnectMode();
    state->Type = FEventType;
    state->Names = names;
    state->Interval = FInterval;
    FState = state;
    FThread = std::thread([this, state] { Listen(state); });
}

void TOraAlerter::Stop()
{
    if (!FState) return;
    {
        std::lock_guard<std::mutex> l(FState->Lock);
        FState->Stopping = true;
        // The session stays while the lock is held: the worker frees it only under the lock.
        if (FState->Listening) FState->Listening->BreakExec();
        FState->Changed.notify_all();
    }
    if (FThread.joinable()) FThread.join();
    rtl::Wipe(FState->Password);
    FState.reset();
}

void TOraAlerter::Post(const std::shared_ptr<TState>& state, std::function<void()> fn)
{
    // Dropped when the alerter has gone, or stopped or started again meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, state, fn = std::move(fn)] {
            if (FState == state && !state->Stopping) fn();
        },
        Qt::QueuedConnection);
}

void TOraAlerter::Listen(const std::shared_ptr<TState>& state)
{
    auto session = std::make_unique<TOraSession>();
    session->SetUsername(state->User);
    session->SetPassword(state->Password);
    session->SetServer(state->Server);
    session->SetHomeName(state->Home);
    session->SetDirect(state->Direct);
    session->SetConnectMode(state->Mode);
    if (!state->DateFormat.isEmpty()) session->SetDateFormat(state->DateFormat);
    {
        std::lock_guard<std::mutex> l(state->Lock);
        state->Listening = session.get();
    }
    bool started = false;
    auto end = [&](const QString& error) {
        {
            std::lock_guard<std::mutex> l(state->Lock);
            state->Ended = true;
        }
        if (state->Stopping) return;
        Post(state, [this, started, error] {
            if (started && OnError) OnError(this, error);
            else if (!started && OnStart) OnStart(this, error);
        });
    };
    try {
        if (!state->Stopping) {
            session->Connect();
            const bool alerts = state->Type == TAlerterEventType::etAlert;
            TOraSQL sql;
            sql.SetSession(session.get());
            sql.SetAutoCommit(false);
            TOraSession::TRun run(session.get(), &sql);
            if (alerts) {
                sql.SetSQL(QStringLiteral("begin dbms_alert.register(:name); end;"));
                Param(sql, "name", db::ftString, db::ptInput);
                for (const QString& name : state->Names) {
                    sql.ParamByName(QStringLiteral("name"))->SetAsString(name);
                    sql.Execute();
                }
                sql.SetSQL(QStringLiteral("begin dbms_alert.waitany(:name, :message, :status, :timeout); end;"));
                Param(sql, "name", db::ftString, db::ptOutput, 128);
                Param(sql, "message", db::ftString, db::ptOutput, 4000);
            } else {
                sql.SetSQL(QString::fromLatin1(kPipeBlock));
                Param(sql, "pipe", db::ftString, db::ptInput);
                Param(sql, "message", db::ftString, db::ptOutput, 32767);
            }
            Param(sql, "status", db::ftFloat, db::ptOutput);
            Param(sql, "timeout", db::ftFloat, db::ptInput);
            started = true;
            Post(state, [this] {
                if (OnStart) OnStart(this, QString());
            });
            // One pipe is waited on; several are looked at in turn, then the interval passes.
            const bool several = !alerts && state->Names.size() > 1;
            sql.ParamByName(QStringLiteral("timeout"))->SetAsFloat(several ? 0 : state->Interval);
            while (!state->Stopping) {
                bool got = false;
                for (const QString& name : alerts ? QStringList{QString()} : state->Names) {
                    if (!alerts) sql.ParamByName(QStringLiteral("pipe"))->SetAsString(name);
                    sql.Execute();
                    if (sql.ParamByName(QStringLiteral("status"))->AsInteger() != 0) continue;
                    got = true;
                    const QString event = alerts ? sql.ParamByName(QStringLiteral("name"))->AsString() : name;
                    const QString message = sql.ParamByName(QStringLiteral("message"))->AsString();
                    Post(state, [this, event, message] {
                        if (OnEvent) OnEvent(this, event, message);
                    });
                }
                if (several && !got) {
                    std::unique_lock<std::mutex> l(state->Lock);
                    state->Changed.wait_for(l, std::chrono::seconds(state->Interval), [&] { return state->Stopping.load(); });
                }
            }
        }
        end(QString());
    } catch (const rtl::Exception& e) {
        end(e.Message());
    }
    {
        std::lock_guard<std::mutex> l(state->Lock);
        state->Listening = nullptr;
    }
    try {
        // Its registrations end with the session.
        session->Disconnect();
    } catch (const rtl::Exception&) {
    }
    session.reset();
}

} // namespace dac
