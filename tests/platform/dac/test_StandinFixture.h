#pragma once
// A fresh named stand-in server per test, reached through the driver
// interface the data-access layer uses, and small helpers to run statements.

#include <QUuid>
#include <vector>
#include <gtest/gtest.h>

#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/rtl/SysUtils.h"

namespace standintest {

using namespace dac;
using namespace dac::standin;

struct TResult {
    std::vector<TOraColumn> Columns;
    QList<QVariantList> Rows;   // LOBs read into QString / QByteArray

    QStringList Names() const
    {
        QStringList n;
        for (const auto& c : Columns) n << c.Name;
        return n;
    }
    QVariant At(int row, int col) const { return Rows.value(row).value(col); }
};

inline QVariant Plain(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<TOraLobRef>()) {
        auto lob = v.value<TOraLobRef>();
        if (lob->TypeCode() == OraType::CLOB) return lob->ReadText(0, lob->Length());
        return lob->ReadBytes(0, lob->Length());
    }
    return v;
}

class TStandinFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Server = TStandinServer::Create(Name);
        Conn = Logon();
    }

    void TearDown() override
    {
        Conn.reset();
        TStandinServer::Destroy(Name);
        Server.reset();
    }

    QString Connect() const { return QStringLiteral("standin:") + Name; }

    // Runs statements one by one on the fixture's session; the first failure fails the test
    // with its text.
    void Run(std::initializer_list<const char*> statements)
    {
        for (const char* sql : statements) {
            QString message;
            const int code = Code([&] { Exec(*Conn, QString::fromUtf8(sql)); }, &message);
            ASSERT_EQ(code, 0) << sql << "\n" << message.toStdString();
        }
    }
    int CodeOf(const QString& sql, QString* message = nullptr) { return Code([&] { Exec(*Conn, sql); }, message); }
    QVariant Value(const QString& sql) { return Query(*Conn, sql).At(0, 0); }

    std::unique_ptr<IOraConnection> Attach() const { return OraDriverFor(Connect())->Attach(Connect()); }

    std::unique_ptr<IOraConnection> Logon(const QString& user = QStringLiteral("scott"), const QString& password = QStringLiteral("tiger")) const
    {
        auto c = Attach();
        TOraLogon l;
        l.UserName = user;
        l.Password = password;
        c->BeginSession(l);
        return c;
    }

    static TOraBind In(const QString& name, const QVariant& value, int type = OraType::VARCHAR2)
    {
        TOraBind b;
        b.Name = name;
        b.TypeCode = type;
        b.Value = value;
        b.IsNull = !value.isValid() || value.isNull();
        return b;
    }

    static TOraBind Out(const QString& name, int type = OraType::VARCHAR2)
    {
        TOraBind b;
        b.Name = name;
        b.TypeCode = type;
        b.Direction = TOraBindDirection::Output;
        return b;
    }

    static qint64 Exec(IOraConnection& c, const QString& sql, TOraBinds binds = {})
    {
        auto st = c.Prepare(sql);
        st->Execute(binds);
        return st->RowsProcessed();
    }

    static qint64 Exec(IOraConnection& c, const QString& sql, TOraBinds* binds)
    {
        auto st = c.Prepare(sql);
        st->Execute(*binds);
        return st->RowsProcessed();
    }

    static TResult Query(IOraConnection& c, const QString& sql, TOraBinds binds = {})
    {
        auto st = c.Prepare(sql);
        st->Execute(binds);
        TResult r;
        r.Columns = st->Columns();
        std::vector<TOraRow> rows;
        while (!st->Eof()) st->Fetch(100, rows);
        for (const auto& row : rows) {
            QVariantList l;
            for (const auto& v : row) l << Plain(v);
            r.Rows << l;
        }
        return r;
    }

    // The Oracle code a call fails with; 0 when it succeeds.
    template <class F>
    static int Code(F&& f, QString* message = nullptr)
    {
        try {
            f();
        } catch (const rtl::EOraError& e) {
            if (message) *message = e.Message();
            return e.Code();
        }
        return 0;
    }

    // A case of a table of answers: its DDL runs, then the statement gives the first value of its
    // first row (code 0) or fails with the code and a message that is, or holds, the expected text.
    enum class TMessage { Exact, Holds };
    void ExpectAnswer(const std::vector<const char*>& ddl, const char* statement, int expectedCode, const char* expected, TMessage match)
    {
        for (const char* sql : ddl) {
            QString message;
            ASSERT_EQ(CodeOf(QString::fromUtf8(sql), &message), 0) << sql << "\n" << message.toStdString();
        }
        QString message;
        QVariant value;
        const int code = Code([&] { value = Query(*Conn, QString::fromUtf8(statement)).At(0, 0); }, &message);
        EXPECT_EQ(code, expectedCode) << statement << "\n" << message.toStdString();
        if (expectedCode == 0) EXPECT_EQ(value.toString(), QString::fromUtf8(expected)) << statement;
        else if (match == TMessage::Exact) EXPECT_EQ(message, QString::fromUtf8(expected));
        else EXPECT_TRUE(message.contains(QString::fromUtf8(expected))) << message.toStdString();
    }

    QString Name;
    std::shared_ptr<TStandinServer> Server;
    std::unique_ptr<IOraConnection> Conn;
};

} // namespace standintest
