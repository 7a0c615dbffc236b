#pragma once
// A session of the data-access layer on a fresh named stand-in server per test, with the
// schema the test class creates, and small helpers to look at what the server saw.

#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

namespace standintest {

class TOraStandinSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = QStringLiteral("s") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        server = dac::standin::TStandinServer::Create(Name);
        Connect(session);
        session.SetAutoCommit(false);
        CreateSchema();
        session.Commit();
        server->ClearLog();
    }
    void TearDown() override
    {
        session.Disconnect();
        dac::standin::TStandinServer::Destroy(Name);
    }
    // Tables and rows of the test class, made through session.
    virtual void CreateSchema() = 0;

    QString ServerString() const { return QStringLiteral("standin:") + Name; }
    void Connect(dac::TOraSession& s) const
    {
        s.SetUsername(QStringLiteral("scott"));
        s.SetPassword(QStringLiteral("tiger"));
        s.SetServer(ServerString());
        s.Connect();
    }
    int Count(const QString& kind) const
    {
        int n = 0;
        for (const auto& e : server->Log()) if (e.Kind == kind) ++n;
        return n;
    }
    // Statements sent that begin with prefix.
    QStringList Sent(const QString& prefix) const
    {
        return server->Statements().filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }
    // A query of the session on sql; opened unless told otherwise.
    std::unique_ptr<dac::TOraQuery> Query(const QString& sql, bool open = true)
    {
        auto q = std::make_unique<dac::TOraQuery>();
        q->SetSession(&session);
        q->SetSQL(sql);
        if (open) q->Open();
        return q;
    }
    QString Scalar(const QString& sql) { return Query(sql)->Fields()[0]->AsString(); }

    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> server;
    dac::TOraSession session;
};

} // namespace standintest
