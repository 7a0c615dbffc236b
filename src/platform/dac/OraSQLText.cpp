#include "platform/dac/OraSQLText.h"

#include <QSet>

#include "platform/dac/OraDriver.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/rtl/SysUtils.h"

namespace dac {

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Walks the text outside quotes and comments and reports each ":name" / "&name".
void ScanSql(const QString& sql, bool params, bool macros,
             const std::function<void(const TSqlToken&, QChar kind)>& found)
{
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (const int end = TOraScriptParser::CommentEnd(sql, i); end >= 0) {
            i = end;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'n' || c == u'N' || c == u'q' || c == u'Q') {
            const int end = TOraScriptParser::QuotedEnd(sql, i);
            if (end > i) { i = end; continue; }
        }
        if (IsNameChar(c)) {
            // Skip a whole word so that "q" or "n" inside a name never opens a quote.
            while (i < n && IsNameChar(sql[i])) ++i;
            continue;
        }
        if (params && c == u':' && i + 1 < n) {
            const QChar next = sql[i + 1];
            if (next == u'"') {
                const int end = sql.indexOf(u'"', i + 2);
                if (end > i + 2) {
                    found({sql.mid(i + 2, end - i - 2), i, end + 1 - i}, u':');
                    i = end + 1;
                    continue;
                }
            } else if (IsNameChar(next)) {
                int j = i + 1;
                while (j < n && IsNameChar(sql[j])) ++j;
                found({sql.mid(i + 1, j - i - 1), i, j - i}, u':');
                i = j;
                continue;
            }
        }
        if (macros && c == u'&' && i + 1 < n && IsNameChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            found({sql.mid(i + 1, j - i - 1), i, j - i}, u'&');
            i = j;
            continue;
        }
        ++i;
    }
}

} // namespace

bool IsDdlSqlCode(int code)
{
    switch (code) {
    case SqlCode::Unknown: case 2: case SqlCode::Insert: case SqlCode::Select: case SqlCode::Update:
    case SqlCode::Delete: case 27: case SqlCode::SetTransaction: case SqlCode::PlSqlBlock:
    case 35: case SqlCode::Commit: case SqlCode::Rollback: case SqlCode::Savepoint: case 90:
    case SqlCode::Call: case SqlCode::Merge:
        return false;
    default:
        return true;
    }
}

QList<TSqlToken> FindSqlParams(const QString& sql)
{
    QList<TSqlToken> result;
    if (IsDdlSqlCode(SqlFunctionCodeOf(sql))) return result;
    ScanSql(sql, true, false, [&](const TSqlToken& t, QChar) { result << t; });
    return result;
}

QStringList SqlParamNames(const QString& sql)
{
    QStringList names;
    QSet<QString> seen;
    for (const auto& t : FindSqlParams(sql)) {
        const QString key = rtl::CaseInsensitiveKey(t.Name);
        if (seen.contains(key)) continue;
        seen.insert(key);
        names << t.Name;
    }
    return names;
}

QList<TSqlToken> FindSqlMacros(const QString& sql)
{
    QList<TSqlToken> result;
    ScanSql(sql, false, true, [&](const TSqlToken& t, QChar) { result << t; });
    return result;
}

QString ExpandSqlMacros(const QString& sql, const std::function<QString(const QString&)>& valueOf)
{
    const auto macros = FindSqlMacros(sql);
    if (macros.isEmpty()) return sql;
    QString out;
    int last = 0;
    for (const auto& m : macros) {
        out += QStringView(sql).mid(last, m.Pos - last);
        out += valueOf(m.Name);
        last = m.Pos + m.Length;
    }
    out += QStringView(sql).mid(last);
    return out;
}

QString SqlStringLiteral(const QString& text)
{
    QString q = text;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

} // namespace dac
