// The stand-in's v$session names each session's current and previous statement by the ids of
// the statement cache, and v$sqltext_with_newlines gives a cached text in 64-character pieces.

#include "test_StandinFixture.h"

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
