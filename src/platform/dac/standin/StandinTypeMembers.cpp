// The attributes and methods of an object type (CREATE TYPE ... AS OBJECT (...)), recorded in
// KS$TYPE_ATTRS and KS$TYPE_METHODS behind ALL_TYPE_ATTRS and ALL_TYPE_METHODS. Other type
// forms (collections, subtypes) have neither; their rows are simply none.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

namespace {

// The closing parenthesis of the one at i; -1 when none.
int Closing(const TToks& t, int i)
{
    int depth = 0;
    for (int k = i; k < static_cast<int>(t.size()); ++k) {
        if (t[k].Kind != TTokKind::Symbol) continue;
        if (t[k].Text == QLatin1String("(")) ++depth;
        else if (t[k].Text == QLatin1String(")") && --depth == 0) return k;
    }
    return -1;
}

struct TAttr {
    QString Name, TypeOwner, TypeName, CharUsed;
    QVariant Length, Precision, Scale;
};

// "name type[(n[,m]) [CHAR|BYTE]]" over tokens [from, to).
TAttr ReadAttr(const TToks& t, int from, int to)
{
    TAttr a;
    a.Name = t[from].Name();
    int i = from + 1;
    QStringList words;
    while (i < to && t[i].IsName()) {
        if (i + 1 < to && t[i + 1].Is(".") && !words.isEmpty()) break;
        words << t[i].Name();
        ++i;
        if (i < to && t[i].Is(".") && i + 1 < to && t[i + 1].IsName()) {
            a.TypeOwner = words.takeLast();
            ++i;
        }
    }
    a.TypeName = words.join(u' ');
    QList<int> numbers;
    QString unit;
    if (i < to && t[i].Is("(")) {
        for (++i; i < to && !t[i].Is(")"); ++i)
            if (t[i].Kind == TTokKind::Number) numbers << t[i].Text.toInt();
            else if (t[i].Is("CHAR") || t[i].Is("BYTE")) unit = t[i].Upper;
    }
    static const QStringList texts = {QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"), QStringLiteral("CHAR"),
                                      QStringLiteral("NVARCHAR2"), QStringLiteral("NCHAR"), QStringLiteral("RAW")};
    if (texts.contains(a.TypeName)) {
        a.Length = numbers.isEmpty() ? 1 : numbers[0];
        if (a.TypeName != QLatin1String("RAW"))
            a.CharUsed = unit == QLatin1String("CHAR") || a.TypeName.startsWith(u'N') ? QStringLiteral("C") : QStringLiteral("B");
    } else if (a.TypeName == QLatin1String("NUMBER") || a.TypeName == QLatin1String("FLOAT")) {
        if (!numbers.isEmpty()) a.Precision = numbers[0];
        if (numbers.size() > 1) a.Scale = numbers[1];
    } else if (a.TypeName.startsWith(QLatin1String("TIMESTAMP")) && !numbers.isEmpty()) {
        a.Scale = numbers[0];
    }
    return a;
}

} // namespace

void TStandinSession::RecordTypeMembers(const TToks& toks, int from, const QString& owner, const QString& name)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$TYPE_ATTRS\" WHERE OWNER = ?1 AND TYPE_NAME = ?2"), {owner, name});
    ExecP(QStringLiteral("DELETE FROM \"KS$TYPE_METHODS\" WHERE OWNER = ?1 AND TYPE_NAME = ?2"), {owner, name});
    int i = from;
    const int n = static_cast<int>(toks.size());
    while (i < n && !toks[i].Is("AS") && !toks[i].Is("IS") && !toks[i].Is("UNDER")) ++i;
    if (i >= n || toks[i].Is("UNDER")) return;
    if (i + 2 >= n || !toks[i + 1].Is("OBJECT") || !toks[i + 2].Is("(")) return;
    const int open = i + 2, close = Closing(toks, open);
    if (close < 0) return;
    int attrNo = 0, methodNo = 0;
    for (int start = open + 1; start < close;) {
        int end = start;
        while (end < close && !toks[end].Is(",")) end = toks[end].Is("(") ? Closing(toks, end) + 1 : end + 1;
        int k = start;
        bool method = false, isStatic = false;
        while (k < end && (toks[k].Is("MEMBER") || toks[k].Is("STATIC") || toks[k].Is("MAP") || toks[k].Is("ORDER")
                           || toks[k].Is("CONSTRUCTOR") || toks[k].Is("FINAL") || toks[k].Is("NOT")
                           || toks[k].Is("OVERRIDING") || toks[k].Is("INSTANTIABLE"))) {
            isStatic = isStatic || toks[k].Is("STATIC");
            method = true;
            ++k;
        }
        if (k < end && (toks[k].Is("FUNCTION") || toks[k].Is("PROCEDURE")) && k + 1 < end) {
            const bool function = toks[k].Is("FUNCTION");
            int parameters = isStatic ? 0 : 1;
            if (k + 2 < end && toks[k + 2].Is("(")) {
                const int c = Closing(toks, k + 2);
                if (c > k + 3) {
                    ++parameters;
                    for (int p = k + 3; p < c; p = toks[p].Is("(") ? Closing(toks, p) + 1 : p + 1)
                        if (toks[p].Is(",")) ++parameters;
                }
            }
            ExecP(QStringLiteral("INSERT INTO \"KS$TYPE_METHODS\"(OWNER, TYPE_NAME, METHOD_NAME, METHOD_NO, METHOD_TYPE,"
                                 " PARAMETERS, RESULTS) VALUES (?1, ?2, ?3, ?4, 'PUBLIC', ?5, ?6)"),
                  {owner, name, toks[k + 1].Name(), ++methodNo, parameters, function ? 1 : 0});
        } else if (!method && k < end && toks[k].IsName() && !toks[k].Is("PRAGMA")) {
            const TAttr a = ReadAttr(toks, k, end);
            ExecP(QStringLiteral("INSERT INTO \"KS$TYPE_ATTRS\"(OWNER, TYPE_NAME, ATTR_NAME, ATTR_TYPE_OWNER, ATTR_TYPE_NAME,"
                                 " LENGTH, PRECISION, SCALE, ATTR_NO, CHAR_USED) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
                  {owner, name, a.Name, a.TypeOwner.isEmpty() ? QVariant() : QVariant(a.TypeOwner), a.TypeName, a.Length,
                   a.Precision, a.Scale, ++attrNo, a.CharUsed.isEmpty() ? QVariant() : QVariant(a.CharUsed)});
        }
        start = end + 1;
    }
}

} // namespace dac::standin
