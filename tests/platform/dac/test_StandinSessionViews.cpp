// The stand-in's v$session names each session's current and previous statement by the ids of
// the statement cache, and v$sqltext_with_newlines gives a cached text in 64-character pieces.

#include "test_StandinFixture.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <optional>
#include <pwd.h>
#include <unistd.h>

using namespace standintest;

namespace {

class StandinSessionViews : public TStandinFixture {
protected:
    static int Sid(IOraConnection& c)
    {
        return Query(c, QStringLiteral("select sys_context('USERENV', 'SID') from dual")).At(0, 0).toInt();
    }
    // SQL_ID, SQL_ADDRESS, SQL_HASH_VALUE, PREV_SQL_ID, PREV_SQL_ADDR, PREV_HASH_VALUE of a session.
    QVariantList Statements(int sid)
    {
        TOraBinds b{In("sid", sid, OraType::NUMBER)};
        const TResult r = Query(*Conn, QStringLiteral("select sql_id, rawtohex(sql_address), sql_hash_value, prev_sql_id,"
                                                      " rawtohex(prev_sql_addr), prev_hash_value from v$session where sid = :sid"),
                                b);
        return r.Rows.value(0);
    }
};

TEST_F(StandinSessionViews, HashValuesAreDerivedFromTheTextAsOracleDoes)
{
    const TStandinSqlIds ids = SqlIdsOf(QStringLiteral("select * from dual"));
    EXPECT_EQ(ids.SqlId, QStringLiteral("a5ks9fhw2v9s1"));
    EXPECT_EQ(ids.HashValue, 942515969u);
    EXPECT_EQ(ids.Address.size(), 16);
}

TEST_F(StandinSessionViews, SessionsNameTheirCurrentAndPreviousStatements)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(*other);
    const QString first = QStringLiteral("select sys_context('USERENV', 'SID') from dual");
    const QString second = QStringLiteral("select 1 from dual");
    Query(*other, second);
    const TStandinSqlIds now = SqlIdsOf(second), before = SqlIdsOf(first);
    EXPECT_EQ(Statements(sid), (QVariantList{now.SqlId, now.Address, qint64(now.HashValue), before.SqlId, before.Address,
                                             qint64(before.HashValue)}));
    // A session that has sent nothing names none.
    auto idle = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    const int idleSid = Query(*Conn, QStringLiteral("select max(sid) from v$session")).At(0, 0).toInt();
    EXPECT_GT(idleSid, sid);
    const QVariantList none = Statements(idleSid);
    ASSERT_EQ(none.size(), 6);
    for (const QVariant& v : none) EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
}

TEST_F(StandinSessionViews, CachedTextsComeInPiecesOf64Characters)
{
    QString text = QStringLiteral("select 'x' c0");
    for (int i = 1; i < 12; ++i) text += QStringLiteral(",\n 'piece %1' c%1").arg(i);
    text += QStringLiteral(" from dual");
    Query(*Conn, text);
    const TStandinSqlIds ids = SqlIdsOf(text);
    TOraBinds b{In("a", ids.Address), In("h", QString::number(ids.HashValue))};
    const TResult r = Query(*Conn, QStringLiteral("select piece, sql_text, sql_id from v$sqltext_with_newlines"
                                                  " where address = hextoraw(:a) and hash_value = :h order by piece"),
                            b);
    ASSERT_EQ(r.Rows.size(), (text.size() + 63) / 64);
    QString joined;
    for (int i = 0; i < r.Rows.size(); ++i) {
        EXPECT_EQ(r.At(i, 0).toInt(), i);
        EXPECT_LE(r.At(i, 1).toString().size(), 64);
        EXPECT_EQ(r.At(i, 2).toString(), ids.SqlId);
        joined += r.At(i, 1).toString();
    }
    EXPECT_EQ(joined, text);
    // An address no statement has: no rows.
    TOraBinds none{In("a", QStringLiteral("00000000000000FF")), In("h", QStringLiteral("1"))};
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select sql_text from v$sqltext_with_newlines"
                                            " where address = hextoraw(:a) and hash_value = :h"),
                      none)
                    .Rows.isEmpty());
}

} // namespace

// v$open_cursor: a session's statements, the one it runs open and those before it cached, the
// latest first; a statement run again is not listed twice.
TEST_F(StandinSessionViews, OpenCursorsAreTheSessionsCachedStatements)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(*other);
    Query(*other, QStringLiteral("select 1 from dual"));
    Query(*other, QStringLiteral("select 2 from dual"));
    Query(*other, QStringLiteral("select 1 from dual"));
    TOraBinds b{In("sid", sid, OraType::NUMBER)};
    const TResult r = Query(*Conn, QStringLiteral("select sql_text, cursor_type, sql_id, user_name from v$open_cursor where sid = :sid"), b);
    ASSERT_EQ(r.Rows.size(), 3);
    EXPECT_EQ(r.At(0, 0).toString(), QStringLiteral("select 1 from dual"));
    EXPECT_EQ(r.At(0, 1).toString(), QStringLiteral("OPEN"));
    EXPECT_EQ(r.At(0, 2).toString(), SqlIdsOf(QStringLiteral("select 1 from dual")).SqlId);
    EXPECT_EQ(r.At(0, 3).toString(), QStringLiteral("HR"));
    EXPECT_EQ(r.At(1, 0).toString(), QStringLiteral("select 2 from dual"));
    EXPECT_EQ(r.At(1, 1).toString(), QStringLiteral("SESSION CURSOR CACHED"));
    // A text is cut to 60 characters, as the view's column is.
    const QString longText = QStringLiteral("select '%1' from dual").arg(QString(80, u'x'));
    Query(*other, longText);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select sql_text from v$open_cursor where sid = :sid"), b).At(0, 0).toString(), longText.left(60));
}

// Texts alike (one length, one character apart at the start, the end, across the places read
// together, or in its high byte only) are each their own cursor and their own v$sql row; a text
// run again moves to the front of v$open_cursor and adds to its row's executions.
TEST_F(StandinSessionViews, TextsAlikeAreEachTheirOwnCursorAndStatement)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(*other);
    const QStringList values = {QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("abcd"), QStringLiteral("abce"),
                                QStringLiteral("bbcd"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgi"), QStringLiteral("abcdefghi"),
                                QStringLiteral("abcd\u0165fgh") /* 'e' in its low byte */, QStringLiteral("abcdefghijklmnopq")};
    const auto text = [](const QString& v) { return QStringLiteral("select '%1' from dual").arg(v); };
    // Each once, then again backwards, then every other one.
    QStringList runs;
    for (const QString& v : values) runs << text(v);
    for (auto v = values.crbegin(); v != values.crend(); ++v) runs << text(*v);
    for (int i = 0; i < values.size(); i += 2) runs << text(values[i]);
    QStringList expected;   // the latest first
    QHash<QString, qint64> executions;
    for (const QString& sql : runs) {
        Query(*other, sql);
        expected.removeAll(sql);
        expected.prepend(sql);
        ++executions[sql];
    }
    TOraBinds b{In("sid", sid, OraType::NUMBER)};
    QStringList cursors;
    for (const QVariantList& row : Query(*Conn, QStringLiteral("select sql_text from v$open_cursor where sid = :sid"), b).Rows)
        if (executions.contains(row.value(0).toString())) cursors << row.value(0).toString();
    EXPECT_EQ(cursors, expected);
    QHash<QString, qint64> counted;
    for (const TStandinStatementFigures& f : Server->Workload().Statements())
        if (executions.contains(f.Text)) {
            EXPECT_FALSE(counted.contains(f.Text)) << "listed twice: " << f.Text.toStdString();
            counted[f.Text] += f.Executions;
        }
    EXPECT_EQ(counted, executions);
}

// DBMS_SYSTEM.SET_EV of event 10046 sets another session's trace columns; only a user SYS granted
// EXECUTE on it may call it (PLS-00201 otherwise, as the package is not there for the others).
TEST_F(StandinSessionViews, TraceLevelsShowInTheSessionsTraceColumns)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(*other);
    const QString block = QStringLiteral("begin DBMS_System.Set_Ev(%1, 1, 10046, %2, ''); end;");
    QString message;
    EXPECT_EQ(CodeOf(block.arg(sid).arg(1), &message), 6550);
    EXPECT_TRUE(message.contains(QLatin1String("PLS-00201"))) << message.toStdString();
    EXPECT_EQ(CodeOf(QStringLiteral("grant execute on sys.dbms_system to scott"), &message), 1031);
    auto sys = Logon(QStringLiteral("sys"), QStringLiteral("change_on_install"));
    Exec(*sys, QStringLiteral("grant execute on sys.dbms_system to scott"));
    const struct {
        int Level;
        const char *Trace, *Waits, *Binds;
    } cases[] = {{1, "ENABLED", "FALSE", "FALSE"}, {4, "ENABLED", "FALSE", "TRUE"}, {8, "ENABLED", "TRUE", "FALSE"},
                 {12, "ENABLED", "TRUE", "TRUE"}, {0, "DISABLED", "FALSE", "FALSE"}};
    for (const auto& c : cases) {
        Exec(*Conn, block.arg(sid).arg(c.Level));
        const TResult r = Query(*Conn, QStringLiteral("select sql_trace, sql_trace_waits, sql_trace_binds from v$session where sid = %1").arg(sid));
        EXPECT_EQ(r.Rows.value(0), (QVariantList{QString::fromLatin1(c.Trace), QString::fromLatin1(c.Waits), QString::fromLatin1(c.Binds)}))
            << c.Level;
    }
    // A pair no session has, and an event or level the stand-in does not trace.
    EXPECT_EQ(CodeOf(block.arg(sid).arg(1).replace(QStringLiteral(", 1, 10046"), QStringLiteral(", 7, 10046")), &message), 30);
    EXPECT_EQ(CodeOf(block.arg(sid).arg(1).replace(QStringLiteral("10046"), QStringLiteral("10053")), &message), 3001);
    EXPECT_EQ(CodeOf(block.arg(sid).arg(2), &message), 3001);
    // ALTER SESSION SET SQL_TRACE sets the session's own.
    Exec(*other, QStringLiteral("alter session set sql_trace = true"));
    EXPECT_EQ(Value(QStringLiteral("select sql_trace from v$session where sid = %1").arg(sid)).toString(), QStringLiteral("ENABLED"));
    // The client program is this process.
    EXPECT_EQ(Value(QStringLiteral("select process from v$session where sid = %1").arg(sid)).toString(),
              QString::number(QCoreApplication::applicationPid()));
}

// The client's OSUSER is the account of its user id, as Oracle's client reports it: a process
// started without USER or LOGNAME in its environment (a service, cron) still names it.
TEST_F(StandinSessionViews, TheClientsOsUserIsItsAccountWithoutUserInTheEnvironment)
{
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const QString account = QString::fromLocal8Bit(pw->pw_name);
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : {"USER", "LOGNAME"}) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    const auto restore = qScopeGuard([&saved] {
        for (const auto& [name, value] : saved)
            if (value) qputenv(name, *value);
    });
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    const int sid = Sid(*other);
    EXPECT_EQ(Value(QStringLiteral("select osuser from v$session where sid = %1").arg(sid)).toString(), account);
    EXPECT_EQ(Query(*other, QStringLiteral("select sys_context('USERENV', 'OS_USER') from dual")).At(0, 0).toString(), account);
}
