// The stand-in server: any statement, run on a fresh server as a user's session runs it,
// ends with an answer or an Oracle error and leaves the session usable. A statement still
// running after a few seconds (an endless recursive WITH) is broken, as the user's Break does.
#include "FuzzSupport.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace dac;

constexpr int kFetchRows = 100;
constexpr int kFetches = 20;
constexpr auto kBreakAfter = std::chrono::seconds(3);

// Breaks the session's call once the time is up, unless ended before.
class TWatchdog {
public:
    explicit TWatchdog(IOraConnection& c) : FThread([this, &c] {
        std::unique_lock lock(FMutex);
        if (!FDone.wait_for(lock, kBreakAfter, [this] { return FEnded; })) c.Break();
    }) {}
    ~TWatchdog()
    {
        {
            const std::lock_guard lock(FMutex);
            FEnded = true;
        }
        FDone.notify_one();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FEnded = false;
    std::thread FThread;
};

void Run(IOraConnection& c, const QString& sql)
{
    auto st = c.Prepare(sql);
    TOraBinds binds;
    st->Execute(binds);
    std::vector<TOraRow> rows;
    for (int i = 0; i < kFetches && !st->Columns().empty() && !st->Eof(); ++i) {
        rows.clear();
        st->Fetch(kFetchRows, rows);
    }
}

// SYS.DUAL: a statement may make a DUAL of the user's own, as Oracle lets it.
QVariant FortyTwo(IOraConnection& c)
{
    auto st = c.Prepare(QStringLiteral("select 41 + 1 from sys.dual"));
    TOraBinds binds;
    st->Execute(binds);
    std::vector<TOraRow> rows;
    st->Fetch(1, rows);
    return rows.empty() || rows[0].empty() ? QVariant() : rows[0][0];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QStringLiteral("fuzz");
    auto server = standin::TStandinServer::Create(name);
    {
        const QString connect = QStringLiteral("standin:") + name;
        std::unique_ptr<IOraConnection> c = OraDriverFor(connect)->Attach(connect);
        TOraLogon logon;
        logon.UserName = QStringLiteral("scott");
        logon.Password = QStringLiteral("tiger");
        c->BeginSession(logon);
        {
            TWatchdog watchdog(*c);
            try {
                Run(*c, fuzz::Text(data, size));
            } catch (const rtl::Exception&) {
                // Oracle's error (ORA-01013 after the break): the statement's own answer.
            }
        }
        c->Reset();   // a break that came after the statement ended is not left pending
        FUZZ_CHECK(FortyTwo(*c).toInt() == 42);
    }
    standin::TStandinServer::Destroy(name);
    return 0;
}
