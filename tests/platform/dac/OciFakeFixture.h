#pragma once
// The fake client library from the tests' side: its script and record, and a fixture whose
// session reaches it through the OCI driver (the home holding the fake's lib folder).

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <thread>

#include "platform/dac/OraSession.h"
#include "platform/dac/fakeoci/FakeOci.h"

namespace ocitest {

using namespace dac;


inline const QString kHome = QStringLiteral(KESTRIN_FAKE_OCI_HOME);

inline fakeoci::TFakeOci* Fake()
{
    static fakeoci::TFakeOci* fake = [] {
        void* h = dlopen(KESTRIN_FAKE_OCI_HOME "/lib/libclntsh.so", RTLD_NOW | RTLD_LOCAL);
        if (!h) return static_cast<fakeoci::TFakeOci*>(nullptr);
        auto fn = reinterpret_cast<fakeoci::TFakeOci* (*)()>(dlsym(h, "KestrinFakeOci"));
        return fn ? fn() : nullptr;
    }();
    return fake;
}

inline fakeoci::TColumn Col(const QString& name, int type, int size = 0, int precision = 0, int scale = 0)
{
    fakeoci::TColumn c;
    c.Name = name;
    c.Type = type;
    c.Size = size;
    c.Precision = precision;
    c.Scale = scale;
    return c;
}

inline void Script(const QString& sql, const fakeoci::TAnswer& a)
{
    std::lock_guard l(Fake()->Lock);
    Fake()->Answers[sql] = a;
}

// Waits (at most 5 s) until cond holds.
template <typename Cond>
bool WaitFor(Cond cond)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

class OciDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Fake(), nullptr) << "the fake client library was not built";
        Fake()->Clear();
        session.SetHomeName(kHome);
        session.SetServer(QStringLiteral("ORCL"));
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
    }
    void TearDown() override { session.Disconnect(); }

    // A connection straight from the driver, with a session begun.
    std::unique_ptr<IOraConnection> Connection()
    {
        auto conn = OraDriverFor(QStringLiteral("ORCL"), kHome)->Attach(QStringLiteral("ORCL"));
        TOraLogon logon;
        logon.UserName = QStringLiteral("scott");
        logon.Password = QStringLiteral("tiger");
        conn->BeginSession(logon);
        return conn;
    }

    TOraSession session;
};

} // namespace ocitest
