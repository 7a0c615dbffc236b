// The stand-in's PL/SQL compiler: any text as a procedure's body compiles (VALID or INVALID
// with its errors) and never crashes or recurses past its nesting limit. Compile only: nothing
// the input says is run.
#include "FuzzSupport.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::unique_ptr<dac::IOraConnection>& Connection()
{
    static std::unique_ptr<dac::IOraConnection> c;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    dac::standin::RegisterStandinDriver();
    static auto server = dac::standin::TStandinServer::Create(QStringLiteral("fuzz"));
    auto c = dac::OraDriverFor(QStringLiteral("standin:fuzz"))->Attach(QStringLiteral("standin:fuzz"));
    dac::TOraLogon l;
    l.UserName = QStringLiteral("scott");
    l.Password = QStringLiteral("tiger");
    c->BeginSession(l);
    Connection() = std::move(c);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString body = fuzz::Text(data, size);
    for (const QString& head : {QStringLiteral("create or replace procedure fz is\n"), QStringLiteral("create or replace package body fz is\n")}) {
        try {
            auto st = Connection()->Prepare(head + body);
            dac::TOraBinds none;
            st->Execute(none);
        } catch (const rtl::EOraError&) {
            // refused: fine
        }
    }
    return 0;
}
