// DBMS_ALERT and DBMS_PIPE across the sessions of one stand-in server: alerts reach the
// registered sessions only when the signalling transaction commits, pipe messages carry their
// typed items from one session to another, waits end at their event, timeout or a break, and the
// forms not modelled are refused.

#include "test_StandinFixture.h"
#include "support/Waiting.h"

#include <atomic>

using namespace standintest;

namespace {

class StandinMessaging : public TStandinFixture {
protected:
    // WAITANY with a timeout in seconds: "status|name|message".
    static QString WaitAny(IOraConnection& c, const QString& timeout = QStringLiteral("0"))
    {
        TOraBinds binds{Out(QStringLiteral("n")), Out(QStringLiteral("m")), Out(QStringLiteral("s"), OraType::NUMBER)};
        Exec(c, QStringLiteral("begin dbms_alert.waitany(:n, :m, :s, %1); end;").arg(timeout), &binds);
        auto text = [](const TOraBind& b) { return b.IsNull ? QStringLiteral("<null>") : Plain(b.Value).toString(); };
        return text(binds[2]) + u'|' + text(binds[0]) + u'|' + text(binds[1]);
    }
    // A block's output bind :r as text.
    static QString R(IOraConnection& c, const QString& block)
    {
        TOraBinds binds{Out(QStringLiteral("r"))};
        Exec(c, block, &binds);
        return binds[0].IsNull ? QStringLiteral("<null>") : Plain(binds[0].Value).toString();
    }
};

TEST_F(StandinMessaging, AlertsReachRegisteredSessionsWhenTheSignalCommits)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    auto third = Logon();
    Exec(*Conn, QStringLiteral("begin dbms_alert.register('stock'); end;"));
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");
    // A wait with nothing signalled ends at its timeout (a fraction of a second here).
    EXPECT_EQ(WaitAny(*Conn, QStringLiteral("0.05")), "1|<null>|<null>");

    // Not before the commit, never after a rollback.
    Exec(*other, QStringLiteral("begin dbms_alert.signal('STOCK', 'first'); end;"));
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");
    Exec(*other, QStringLiteral("rollback"));
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");
    // A block that fails takes its signal back with its other changes.
    EXPECT_EQ(Code([&] { Exec(*other, QStringLiteral("begin dbms_alert.signal('stock', 'lost'); raise_application_error(-20001, 'no'); end;")); }),
              20001);
    Exec(*other, QStringLiteral("commit"));
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");

    // Committed: the registered session gets the latest message once; others get nothing.
    Exec(*other, QStringLiteral("begin dbms_alert.signal('stock', 'first'); dbms_alert.signal('stock', 'second'); end;"));
    Exec(*other, QStringLiteral("commit"));
    EXPECT_EQ(WaitAny(*Conn), "0|STOCK|second");
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");
    QString message;
    EXPECT_EQ(Code([&] { WaitAny(*third); }, &message), 20000);
    EXPECT_TRUE(message.startsWith("ORA-20000: ORU-10024: there are no alerts registered")) << message.toStdString();

    // WAITONE of a registered name; a removed name is no longer signalled.
    Exec(*Conn, QStringLiteral("begin dbms_alert.register('price'); end;"));
    Exec(*other, QStringLiteral("begin dbms_alert.signal('price', 'p'); dbms_alert.signal('stock', 's'); commit; end;"));
    EXPECT_EQ(R(*Conn, QStringLiteral("declare m varchar2(1800); s integer; begin dbms_alert.waitone('PRICE', m, s, 0); :r := s || m; end;")),
              "0p");
    Exec(*Conn, QStringLiteral("begin dbms_alert.remove('stock'); end;"));
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");
    // A message of 1800 characters arrives whole.
    const QString longMessage(1800, u'x');
    Exec(*other, QStringLiteral("begin dbms_alert.signal('price', '%1'); commit; end;").arg(longMessage));
    EXPECT_EQ(WaitAny(*Conn), "0|PRICE|" + longMessage);
}

TEST_F(StandinMessaging, AWaitEndsAtTheCommitOrABreak)
{
    auto other = Logon();
    Exec(*Conn, QStringLiteral("begin dbms_alert.register('go'); end;"));
    QString got;
    testsupport::TWorker waiter([&] { got = WaitAny(*Conn, QStringLiteral("600")); });
    Exec(*other, QStringLiteral("begin dbms_alert.signal('go', 'now'); end;"));
    Exec(*other, QStringLiteral("commit"));
    waiter.Join();
    EXPECT_EQ(got, "0|GO|now");

    // A break ends the wait with ORA-01013; the session stays usable.
    std::atomic<int> code{-1};
    testsupport::TWorker broken([&] { code = Code([&] { WaitAny(*Conn, QStringLiteral("600")); }); });
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        Conn->Break();
        QThread::msleep(5);
        return code != -1;
    }));
    broken.Join();
    EXPECT_EQ(code, 1013);
    Conn->Reset();
    EXPECT_EQ(WaitAny(*Conn), "1|<null>|<null>");
}

TEST_F(StandinMessaging, PipeMessagesCarryTheirItemsBetweenSessions)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    EXPECT_EQ(R(*other, QStringLiteral("begin :r := dbms_pipe.receive_message('jobs', 0); end;")), "1");
    EXPECT_EQ(R(*other, QStringLiteral("begin :r := dbms_pipe.receive_message('jobs', 1); end;")), "1");
    EXPECT_EQ(R(*Conn, QStringLiteral("begin dbms_pipe.pack_message('hello'); dbms_pipe.pack_message(42.5);\n"
                                       "  dbms_pipe.pack_message(to_date('2026-03-04 05:06:07', 'YYYY-MM-DD HH24:MI:SS'));\n"
                                       "  dbms_pipe.pack_message_raw(hextoraw('00FF10'));\n"
                                       "  :r := dbms_pipe.send_message('jobs'); end;")),
              "0");
    const QString read = R(*other, QStringLiteral(
        "declare s integer; v varchar2(100); n number; d date; x raw(10); t varchar2(100);\n"
        "begin s := dbms_pipe.receive_message('JOBS', 0);\n"
        "  t := s || ':' || dbms_pipe.next_item_type; dbms_pipe.unpack_message(v); t := t || ' ' || v;\n"
        "  t := t || ' ' || dbms_pipe.next_item_type; dbms_pipe.unpack_message(n); t := t || ' ' || to_char(n);\n"
        "  t := t || ' ' || dbms_pipe.next_item_type; dbms_pipe.unpack_message(d); t := t || ' ' || to_char(d, 'YYYY-MM-DD HH24:MI:SS');\n"
        "  t := t || ' ' || dbms_pipe.next_item_type; dbms_pipe.unpack_message_raw(x); t := t || ' ' || rawtohex(x);\n"
        "  :r := t || ' ' || dbms_pipe.next_item_type; end;"));
    EXPECT_EQ(read, "0:9 hello 6 42.5 12 2026-03-04 05:06:07 23 00FF10 0");
    // The pipe is empty again; unpacking past the items or as another type fails as Oracle's does.
    EXPECT_EQ(R(*other, QStringLiteral("begin :r := dbms_pipe.receive_message('jobs', 0); end;")), "1");
    QString message;
    EXPECT_EQ(Code([&] { Exec(*other, QStringLiteral("declare v varchar2(10); begin dbms_pipe.unpack_message(v); end;")); }, &message), 6556);
    Exec(*Conn, QStringLiteral("declare s integer; begin dbms_pipe.pack_message(1); s := dbms_pipe.send_message('jobs'); end;"));
    EXPECT_EQ(Code([&] {
                  Exec(*other, QStringLiteral("declare s integer; v varchar2(10); begin s := dbms_pipe.receive_message('jobs'); "
                                              "dbms_pipe.unpack_message(v); end;"));
              },
                   &message),
              6559);
    EXPECT_TRUE(message.startsWith("ORA-06559: wrong datatype requested, 9, actual datatype is 6")) << message.toStdString();

    // Messages queue in order; a receiver waiting on a worker wakes at the send.
    QString waited;
    testsupport::TWorker receiver([&] {
        waited = R(*other, QStringLiteral("declare s integer; v varchar2(10); begin s := dbms_pipe.receive_message('later', 600); "
                                          "dbms_pipe.unpack_message(v); :r := s || v; end;"));
    });
    Exec(*Conn, QStringLiteral("declare s integer; begin dbms_pipe.pack_message('a'); s := dbms_pipe.send_message('later');"
                               " dbms_pipe.pack_message('b'); s := dbms_pipe.send_message('later'); end;"));
    receiver.Join();
    EXPECT_EQ(waited, "0a");
    EXPECT_EQ(R(*other, QStringLiteral("declare s integer; v varchar2(10); begin s := dbms_pipe.receive_message('later', 0); "
                                       "dbms_pipe.unpack_message(v); :r := s || v; end;")),
              "0b");
}

TEST_F(StandinMessaging, LimitsAndFormsNotModelled)
{
    const struct {
        const char* Block;
        int Code;
        const char* Message;
    } cases[] = {
        {"declare i integer; begin for i in 1 .. 500 loop dbms_pipe.pack_message('0123456789'); end loop; end;", 6558,
         "ORA-06558: buffer in dbms_pipe package is full. No more items allowed"},
        {"declare s integer; begin s := dbms_pipe.create_pipe('p'); end;", 3001,
         "ORA-03001: unimplemented feature: DBMS_PIPE.CREATE_PIPE (private pipes)"},
        {"declare m varchar2(10); s integer; begin dbms_alert.waitone('never', m, s, 0); end;", 3001,
         "ORA-03001: unimplemented feature: DBMS_ALERT.WAITONE of an alert the session has not registered"},
        {"begin dbms_alert.register('a234567890123456789012345678901'); end;", 3001,
         "ORA-03001: unimplemented feature: DBMS_ALERT.REGISTER of a name longer than 30 bytes"},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Block), &message), c.Code) << c.Block;
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.Message))) << message.toStdString();
    }
    // A send that finds the pipe full waits for room until its timeout.
    EXPECT_EQ(R(*Conn, QStringLiteral("declare s integer; begin dbms_pipe.reset_buffer; dbms_pipe.pack_message(rpad('x', 3000, 'x')); s := dbms_pipe.send_message('full', 0, 4000);"
                                       " dbms_pipe.pack_message(rpad('y', 3000, 'y')); :r := s || dbms_pipe.send_message('full', 0, 4000); end;")),
              "01");
}

} // namespace
