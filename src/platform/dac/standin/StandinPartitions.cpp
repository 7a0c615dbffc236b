// Partitioned tables of the stand-in session. CREATE TABLE's PARTITION BY RANGE, LIST and HASH
// (with INTERVAL, SUBPARTITION BY, templates and per-partition subpartitions) is kept in
// KS$PART_TABLES, KS$PART_KEYS and KS$PARTITIONS, which the partition views read. A table's rows
// stay in its one SQLite table, whose check maps every row to a partition and subpartition as
// Oracle does (ORA-14400 for a row that maps to none); ALTER TABLE's partition forms change the
// dictionary, delete the rows of what they drop or truncate, and make the table again for its new
// check. List partitions may take several key columns, their bounds tuples. A trigger refuses an update that moves a row to another partition while the table does not
// enable row movement (ORA-14402). A hash partition's rows are not told apart: what needs them is
// refused with ORA-03001, and hash partitions take range or list subpartitions only with the same
// bounds in each.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"

#include <QHash>

#include <algorithm>

namespace dac::standin {

using namespace ddl;

namespace {

// The physical attributes a partition or subpartition takes (KS$PARTITIONS' columns).
const QStringList& PartitionAttributes()
{
    static const QStringList names = {
        QStringLiteral("TABLESPACE_NAME"), QStringLiteral("PCT_FREE"),    QStringLiteral("PCT_USED"),     QStringLiteral("INI_TRANS"),
        QStringLiteral("MAX_TRANS"),       QStringLiteral("INITIAL_EXTENT"), QStringLiteral("NEXT_EXTENT"), QStringLiteral("MIN_EXTENTS"),
        QStringLiteral("MAX_EXTENTS"),     QStringLiteral("PCT_INCREASE"), QStringLiteral("BUFFER_POOL"), QStringLiteral("FLASH_CACHE"),
        QStringLiteral("CELL_FLASH_CACHE"), QStringLiteral("LOGGING"),    QStringLiteral("COMPRESSION"),  QStringLiteral("COMPRESS_FOR")};
    return names;
}

bool IsMaxValue(const QString& v) { return v.trimmed().compare(QLatin1String("MAXVALUE"), Qt::CaseInsensitive) == 0; }
bool IsDefault(const QString& v) { return v.trimmed().compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0; }
bool IsNull(const QString& v) { return v.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0; }

// The values of a bound as the dictionary keeps it ("10, 'A'"), split at its commas of depth 0.
QStringList BoundValues(const QString& high)
{
    if (high.trimmed().isEmpty()) return {};
    const TToks t = Tokenize(high);
    QStringList out;
    for (const auto& [a, b] : ListElements(t, 0, int(t.size()))) out << Original(high, t, a, b).trimmed();
    return out;
}

// Whether a row's keys are below a range bound, compared column by column as Oracle does: a NULL
// key is above every value and below MAXVALUE.
// keys: the key columns as the expression names them.
QString BelowBound(const QStringList& keys, const QStringList& bounds)
{
    QString expr;
    for (int i = int(keys.size()) - 1; i >= 0; --i) {
        if (i >= bounds.size() || IsMaxValue(bounds[i])) {
            expr = QStringLiteral("1 = 1");
            continue;
        }
        const QString k = keys[i], b = u'(' + bounds[i] + u')';
        expr = expr.isEmpty() ? k + QStringLiteral(" < ") + b
                              : QStringLiteral("(%1 < %2 OR (%1 = %2 AND (%3)))").arg(k, b, expr);
    }
    return expr;
}

// Whether a row's key (as the expression names it) is one of a list partition's values.
QString InList(const QString& key, const QStringList& values)
{
    QStringList plain;
    bool withNull = false;
    for (const QString& v : values) {
        if (IsDefault(v)) return QStringLiteral("1 = 1");
        if (IsNull(v)) withNull = true;
        else plain << v;
    }
    QStringList terms;
    if (!plain.isEmpty()) terms << key + QStringLiteral(" IN (") + plain.join(QStringLiteral(", ")) + u')';
    if (withNull) terms << key + QStringLiteral(" IS NULL");
    return terms.isEmpty() ? QStringLiteral("1 = 0") : u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

// A list bound of several key columns as the dictionary keeps it: its tuples, each "( v1, v2 )",
// or DEFAULT.
QStringList TupleValues(const QString& tuple)
{
    const QString t = tuple.trimmed();
    return t.startsWith(u'(') && t.endsWith(u')') ? BoundValues(t.mid(1, t.size() - 2)) : QStringList{t};
}

// Whether a row's keys (as the expression names them) are one of a list partition's tuples.
QString InTuples(const QStringList& keys, const QStringList& tuples)
{
    QStringList terms;
    for (const QString& t : tuples) {
        if (IsDefault(t)) return QStringLiteral("1 = 1");
        const QStringList values = TupleValues(t);
        QStringList parts;
        for (int i = 0; i < keys.size(); ++i)
            parts << (IsNull(values.value(i)) ? keys[i] + QStringLiteral(" IS NULL") : keys[i] + QStringLiteral(" = (") + values.value(i) + u')');
        terms << u'(' + parts.join(QStringLiteral(" AND ")) + u')';
    }
    return terms.isEmpty() ? QStringLiteral("1 = 0") : u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

// One level of a table's partitioning, read from the dictionary: its method, keys and the
// bounds of its partitions in order.
struct TLevel {
    QString Type;
    QStringList Keys;
    QStringList Names, Highs;
    QString Row;   // whose keys: "" for the table's row, "OLD." or "NEW." in a trigger

    QStringList Columns() const
    {
        QStringList out;
        for (const QString& k : Keys) out << Row + Quote(k);
        return out;
    }
    QString Member(int i) const
    {
        if (Type == QLatin1String("RANGE")) return BelowBound(Columns(), BoundValues(Highs[i]));
        if (Type == QLatin1String("LIST"))
            return Keys.size() > 1 ? InTuples(Columns(), BoundValues(Highs[i])) : InList(Columns().value(0), BoundValues(Highs[i]));
        return QStringLiteral("1 = 1");
    }
    // The 1-based position of a row's partition at this level, 0 for none.
    QString Position() const
    {
        QString s = QStringLiteral("CASE");
        for (int i = 0; i < Names.size(); ++i) s += QStringLiteral(" WHEN %1 THEN %2").arg(Member(i)).arg(i + 1);
        return s + QStringLiteral(" ELSE 0 END");
    }
    bool Total() const
    {
        if (Type == QLatin1String("HASH")) return true;
        if (Type == QLatin1String("RANGE")) return !Highs.isEmpty() && BoundValues(Highs.last()).size() > 0 && IsMaxValue(BoundValues(Highs.last()).first());
        for (const QString& h : Highs)
            if (BoundValues(h).contains(QStringLiteral("DEFAULT"), Qt::CaseInsensitive)) return true;
        return false;
    }
};

// A range bound as Oracle keeps it: a DATE column's bound in its full TO_DATE form, others as written.
QString StoredBound(const QStringList& values, const QStringList& types, const std::function<QList<QVariantList>(const QString&)>& query)
{
    QStringList out;
    for (int i = 0; i < values.size(); ++i) {
        if (types.value(i) == QLatin1String("DATE") && !IsMaxValue(values[i])) {
            const QString day = query(QStringLiteral("TO_CHAR(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(values[i])).value(0).value(0).toString();
            out << QStringLiteral("TO_DATE(' %1', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')").arg(day);
        } else {
            out << values[i];
        }
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

// ---------------------------------------------------------------------------
// Reading PARTITION BY

namespace {

// Where a partition's attributes end: at its subpartition list or SUBPARTITIONS (a STORAGE
// clause's parentheses are its own).
int AttributesEnd(const TToks& t, int from, int to)
{
    for (int k = from; k < to; ++k) {
        if (t[k].Is("SUBPARTITIONS")) return k;
        if (t[k].Kind == TTokKind::Symbol && t[k].Text == QLatin1String("(")) {
            if (k > from && (t[k - 1].Is("STORAGE") || t[k - 1].Is("PARALLEL") || t[k - 1].Is("RESULT_CACHE"))) {
                k = MatchParen(t, k);
                if (k < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                continue;
            }
            return k;
        }
    }
    return to;
}

bool StartsAttribute(const TTok& t)
{
    static const QSet<QString> words = {QStringLiteral("VALUES"),   QStringLiteral("TABLESPACE"), QStringLiteral("PCTFREE"),
                                        QStringLiteral("PCTUSED"),  QStringLiteral("INITRANS"),   QStringLiteral("MAXTRANS"),
                                        QStringLiteral("STORAGE"),  QStringLiteral("LOGGING"),    QStringLiteral("NOLOGGING"),
                                        QStringLiteral("COMPRESS"), QStringLiteral("NOCOMPRESS"), QStringLiteral("SUBPARTITIONS")};
    return t.Kind == TTokKind::Word && words.contains(t.Upper);
}

} // namespace

// One PARTITION or SUBPARTITION description [a, b) of a list.
static TPartDef ReadPartDef(const TToks& toks, int a, int b, bool sub, const QString& text,
                            const std::function<QVariantMap(const TToks&)>& physical)
{
    TPartDef d;
    TToks part(toks.begin(), toks.begin() + b);
    TCur k{part, a};
    if (!k.Eat(sub ? "SUBPARTITION" : "PARTITION"))
        Ora(sub ? QStringLiteral("ORA-14160: this physical attribute may not be specified for a table subpartition")
                : QStringLiteral("ORA-14004: missing PARTITION keyword"));
    if (!k.End() && k.Cur().IsName() && !StartsAttribute(k.Cur())) d.Name = k.Name(QStringLiteral("ORA-14006: invalid partition name"));
    if (k.Eat("VALUES")) {
        const bool less = k.Eat("LESS");
        if (less) k.Expect("THAN", QStringLiteral("ORA-14043: only one partition may be added"));
        if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = k.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        QStringList values;
        for (const auto& [x, y] : ListElements(part, k.I + 1, e)) {
            if (x >= y) Ora(QStringLiteral("ORA-14019: partition bound element must be one of: string, datetime or interval literal, number, or MAXVALUE"));
            // The keywords as Oracle shows them; values as written.
            const QString v = Original(text, part, x, y).trimmed();
            values << (IsMaxValue(v) || IsDefault(v) ? v.toUpper() : v);
        }
        d.HighValue = values.join(QStringLiteral(", "));
        // A list partition's bound is marked as such for the caller.
        if (!less) d.HighValue.prepend(u'\x01');
        k.I = e + 1;
    }
    const int end = AttributesEnd(part, k.I, b);
    if (end > k.I) {
        d.Physical = physical(TToks(part.begin() + k.I, part.begin() + end));
        for (auto i = d.Physical.constBegin(); i != d.Physical.constEnd(); ++i)
            if (!PartitionAttributes().contains(i.key()))
                Ora(sub ? QStringLiteral("ORA-14160: this physical attribute may not be specified for a table subpartition")
                        : QStringLiteral("ORA-14020: this physical attribute may not be specified for a table partition"));
    }
    k.I = end;
    if (k.Eat("SUBPARTITIONS")) {
        if (sub) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        d.SubCount = int(ReadSize(k, false));
        if (k.At("STORE") && k.At("IN", 1)) NotSupported(QStringLiteral("SUBPARTITIONS ... STORE IN"));
    }
    if (k.Sym("(")) {
        if (sub) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        const int e = k.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        for (const auto& [x, y] : ListElements(part, k.I + 1, e)) d.Subs.push_back(ReadPartDef(part, x, y, true, text, physical));
        k.I = e + 1;
    }
    if (!k.End()) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
    return d;
}

int TStandinSession::ReadPartitioning(const TToks& toks, int from, TPartitioning& out)
{
    TCur c{toks};
    c.I = from;
    c.Expect("PARTITION", QStringLiteral("ORA-00922: missing or invalid option"));
    c.Expect("BY", QStringLiteral("ORA-00922: missing or invalid option"));
    const auto physical = [this](const TToks& t) { return ReadPhysical(t, 0, QStringLiteral("TABLE"), false); };
    const auto method = [&c](QString& type, const char* what) {
        for (const char* m : {"RANGE", "LIST", "HASH"})
            if (c.Eat(m)) {
                type = QLatin1String(m);
                return;
            }
        if (!c.End() && c.Cur().Kind == TTokKind::Word) NotSupported(QStringLiteral("%1 BY %2").arg(QLatin1String(what), c.Cur().Upper));
        Ora(QStringLiteral("ORA-00922: missing or invalid option"));
    };
    const auto columns = [&c](QStringList& names) {
        if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = c.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        c.NamesUpTo(e, names);
    };
    const auto storeIn = [&] {
        if (c.At("STORE") && c.At("IN", 1)) NotSupported(QStringLiteral("STORE IN"));
    };
    method(out.Type, "PARTITION");
    columns(out.Keys);
    if (c.Eat("INTERVAL")) {
        if (out.Type != QLatin1String("RANGE")) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = c.Close();
        if (e < 0 || e == c.I + 1) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        out.Interval = Original(out.Text, toks, c.I + 1, e).trimmed();
        c.I = e + 1;
        storeIn();
    }
    if (c.At("AUTOMATIC")) NotSupported(QStringLiteral("PARTITION BY LIST ... AUTOMATIC"));
    if (c.Eat("SUBPARTITION")) {
        c.Expect("BY", QStringLiteral("ORA-00922: missing or invalid option"));
        method(out.SubType, "SUBPARTITION");
        columns(out.SubKeys);
        if (c.Eat("SUBPARTITIONS")) {
            out.SubCount = int(ReadSize(c, false));
            storeIn();
        }
        if (c.At("SUBPARTITION") && c.At("TEMPLATE", 1)) {
            c.I += 2;
            if (!c.Sym("(")) NotSupported(QStringLiteral("SUBPARTITION TEMPLATE n"));
            const int e = c.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            for (const auto& [x, y] : ListElements(toks, c.I + 1, e)) out.Template.push_back(ReadPartDef(toks, x, y, true, out.Text, physical));
            c.I = e + 1;
        }
    }
    if (c.Eat("PARTITIONS")) {
        out.Count = int(ReadSize(c, false));
        storeIn();
    }
    if (c.Sym("(")) {
        const int e = c.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        for (const auto& [x, y] : ListElements(toks, c.I + 1, e)) out.Parts.push_back(ReadPartDef(toks, x, y, false, out.Text, physical));
        c.I = e + 1;
    } else if (out.Count < 0) {
        Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    }
    return c.I;
}

// ---------------------------------------------------------------------------
// Keeping a table's partitions

namespace {

// Bounds compared as their values: -1, 0, 1. MAXVALUE is above every value.
int CompareBounds(const QStringList& a, const QStringList& b, const std::function<QList<QVariantList>(const QString&)>& query)
{
    for (int i = 0; i < a.size() && i < b.size(); ++i) {
        const bool ma = IsMaxValue(a[i]), mb = IsMaxValue(b[i]);
        if (ma && mb) continue;
        if (ma) return 1;
        if (mb) return -1;
        const auto r = query(QStringLiteral("CASE WHEN (%1) < (%2) THEN -1 WHEN (%1) = (%2) THEN 0 ELSE 1 END").arg(a[i], b[i]));
        const int v = r.isEmpty() ? 0 : r[0][0].toInt();
        if (v != 0) return v;
    }
    return 0;
}

// Whether a partition's subpartitions have the bounds another's have; always so but under hash
// partitions with range or list subpartitions.
bool SameSubBounds(const QString& type, const QString& subType, const std::vector<TPartDef>& a, const std::vector<TPartDef>& b)
{
    if (type != QLatin1String("HASH") || subType == QLatin1String("HASH")) return true;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].HighValue != b[i].HighValue) return false;
    return true;
}

} // namespace

void TStandinSession::RecordPartitioning(const QString& owner, const QString& table, TPartitioning& p)
{
    const QVariantList key{owner, table};
    QStringList tableColumns;
    for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key))
        tableColumns << r[0].toString();
    for (const QStringList* keys : {&p.Keys, &p.SubKeys})
        for (const QString& k : *keys)
            if (!tableColumns.contains(k)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(k));
    if (p.Keys.isEmpty()) Ora(QStringLiteral("ORA-00904: invalid identifier"));
    if (p.Keys.size() > 16 || p.SubKeys.size() > 16) Ora(QStringLiteral("ORA-14040: too many partitioning columns"));
    if (p.Type == QLatin1String("LIST") && p.Keys.size() > 1 && FServer->ServerVersionNumber() < 120200)
        Ora(QStringLiteral("ORA-14304: List partitioning method expects a single partitioning column"));
    if (p.SubType == QLatin1String("LIST") && p.SubKeys.size() > 1) NotSupported(QStringLiteral("SUBPARTITION BY LIST on more than one column"));
    if (!p.Interval.isEmpty() && p.Keys.size() > 1)
        Ora(QStringLiteral("ORA-14750: Range partitioned table with INTERVAL clause has more than one column"));
    if (!p.Interval.isEmpty()) TranslateExpression(Tokenize(p.Interval), Resolver());
    const auto query = [this](const QString& expr) {
        return QueryP(QStringLiteral("SELECT ") + TranslateExpression(Tokenize(expr), Resolver()));
    };
    const auto typesOf = [&](const QStringList& keys) {
        QStringList types;
        for (const QString& k : keys)
            types << QueryP(QStringLiteral("SELECT DATA_TYPE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                            {owner, table, k}).value(0).value(0).toString();
        return types;
    };

    // PARTITIONS n and SUBPARTITIONS n name what they make.
    const auto systemName = [this](const char* prefix) { return QLatin1String(prefix) + QString::number(FServer->NextGeneratedNumber()); };
    if (p.Count >= 0) {
        if (p.Type != QLatin1String("HASH") || !p.Parts.empty()) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        if (p.Count < 1) Ora(QStringLiteral("ORA-14005: missing RANGE keyword"));
        for (int i = 0; i < p.Count; ++i) p.Parts.push_back(TPartDef{});
    }
    if (p.Parts.empty()) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));

    // A level's bounds: written as the method wants, ascending for a range, each value once for a list.
    const auto checkLevel = [&](const QString& type, const QStringList& keys, std::vector<TPartDef>& parts, bool sub) {
        QStringList previous;
        QHash<QString, QString> seen;
        for (TPartDef& d : parts) {
            const bool list = d.HighValue.startsWith(u'\x01');
            if (list) d.HighValue.remove(0, 1);
            if (type == QLatin1String("HASH")) {
                if (!d.HighValue.isEmpty()) Ora(QStringLiteral("ORA-14175: a subpartition maintenance operation may not be specified"));
                continue;
            }
            if (d.HighValue.isEmpty()) {
                // A default subpartition bound: all values.
                if (!sub) Ora(QStringLiteral("ORA-14019: partition bound element must be one of: string, datetime or interval literal, number, or MAXVALUE"));
                d.HighValue = type == QLatin1String("RANGE") ? QStringList(keys.size(), QStringLiteral("MAXVALUE")).join(QStringLiteral(", "))
                                                             : QStringLiteral("DEFAULT");
                continue;
            }
            const QStringList values = BoundValues(d.HighValue);
            if (type == QLatin1String("RANGE")) {
                if (list) Ora(QStringLiteral("ORA-14311: Expecting VALUES LESS THAN or AT clause"));
                if (values.size() > keys.size()) Ora(QStringLiteral("ORA-14017: partition bound list contains too many elements"));
                if (values.size() < keys.size()) Ora(QStringLiteral("ORA-14018: partition bound list contains too few elements"));
                for (const QString& v : values)
                    if (!IsMaxValue(v)) query(v);
                if (!previous.isEmpty() && CompareBounds(previous, values, query) >= 0)
                    Ora(QStringLiteral("ORA-14037: partition bound of partition \"%1\" is too high").arg(d.Name));
                previous = values;
                d.HighValue = StoredBound(values, typesOf(keys), query);
            } else {
                if (!list) Ora(QStringLiteral("ORA-14310: VALUES LESS THAN or AT clause cannot be used with List partitioned tables"));
                if (keys.size() > 1) {
                    // Tuples "(v1, v2), (v3, v4)", one tuple written without its parentheses, or DEFAULT;
                    // kept as Oracle shows them: "( v1, v2 ), ( v3, v4 )".
                    if (values.size() == 1 && IsDefault(values[0])) {
                        d.HighValue = QStringLiteral("DEFAULT");
                        continue;
                    }
                    const bool bare = std::none_of(values.begin(), values.end(), [](const QString& v) { return v.startsWith(u'('); });
                    QList<QStringList> tuples;
                    if (bare) tuples << values;
                    else
                        for (const QString& v : values) tuples << (v.startsWith(u'(') ? TupleValues(v) : QStringList{v});
                    QStringList stored;
                    for (const QStringList& t : tuples) {
                        if (t.size() > keys.size()) Ora(QStringLiteral("ORA-14017: partition bound list contains too many elements"));
                        if (t.size() < keys.size()) Ora(QStringLiteral("ORA-14018: partition bound list contains too few elements"));
                        QStringList key;
                        for (const QString& v : t) {
                            if (IsMaxValue(v) || IsDefault(v)) Ora(QStringLiteral("ORA-14311: Expecting VALUES LESS THAN or AT clause"));
                            key << (IsNull(v) ? QStringLiteral("NULL") : query(v).value(0).value(0).toString());
                        }
                        const QString shown = QStringLiteral("( ") + t.join(QStringLiteral(", ")) + QStringLiteral(" )");
                        const QString value = key.join(u'\x1f');
                        if (seen.contains(value)) Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(shown, seen.value(value)));
                        seen.insert(value, d.Name);
                        stored << shown;
                    }
                    d.HighValue = stored.join(QStringLiteral(", "));
                    continue;
                }
                for (const QString& v : values) {
                    if (IsMaxValue(v)) Ora(QStringLiteral("ORA-14311: Expecting VALUES LESS THAN or AT clause"));
                    const QString value = IsDefault(v) ? QStringLiteral("DEFAULT") : IsNull(v) ? QStringLiteral("NULL") : query(v).value(0).value(0).toString();
                    if (IsDefault(v) && values.size() > 1) Ora(QStringLiteral("ORA-14272: only a partition with higher bound can be reused"));
                    if (seen.contains(value)) Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(v, seen.value(value)));
                    seen.insert(value, d.Name);
                }
            }
        }
    };
    for (TPartDef& d : p.Parts)
        if (d.Name.isEmpty()) d.Name = systemName("SYS_P");
    checkLevel(p.Type, p.Keys, p.Parts, false);
    for (TPartDef& t : p.Template)
        if (t.Name.isEmpty()) Ora(QStringLiteral("ORA-14006: invalid partition name"));
    {
        std::vector<TPartDef> tpl = p.Template;
        if (!tpl.empty()) checkLevel(p.SubType, p.SubKeys, tpl, true);
        p.Template = tpl;
    }
    // Each partition's subpartitions: its own, else SUBPARTITIONS n, else the template, else one
    // that takes every value.
    if (!p.SubType.isEmpty()) {
        for (TPartDef& d : p.Parts) {
            if (d.Subs.empty()) {
                const int n = d.SubCount >= 0 ? d.SubCount : p.Template.empty() ? std::max(1, p.SubCount) : 0;
                if (n > 1 && p.SubType != QLatin1String("HASH")) NotSupported(QStringLiteral("SUBPARTITIONS n of range or list subpartitions"));
                for (int i = 0; i < n; ++i) d.Subs.push_back(TPartDef{});
                if (n == 0)
                    for (const TPartDef& t : p.Template) {
                        TPartDef s = t;
                        s.Name = d.Name + u'_' + t.Name;
                        if (p.SubType == QLatin1String("LIST")) s.HighValue.prepend(u'\x01');
                        d.Subs.push_back(s);
                    }
            }
            for (TPartDef& s : d.Subs)
                if (s.Name.isEmpty()) s.Name = systemName("SYS_SUBP");
            checkLevel(p.SubType, p.SubKeys, d.Subs, true);
        }
        // Which hash partition a row is in is not known here, so its subpartition is found by bounds
        // that must be the same in every partition.
        for (const TPartDef& d : p.Parts)
            if (!SameSubBounds(p.Type, p.SubType, d.Subs, p.Parts.front().Subs))
                NotSupported(QStringLiteral("hash partitions whose range or list subpartitions differ"));
    } else {
        for (const TPartDef& d : p.Parts)
            if (!d.Subs.empty() || d.SubCount >= 0) Ora(QStringLiteral("ORA-14160: this physical attribute may not be specified for a table subpartition"));
    }
    // Names are unique among the table's partitions and subpartitions.
    QSet<QString> names;
    for (const TPartDef& d : p.Parts) {
        if (names.contains(d.Name)) Ora(QStringLiteral("ORA-14012: resulting partition name conflicts with that of an existing partition"));
        names.insert(d.Name);
    }
    for (const TPartDef& d : p.Parts)
        for (const TPartDef& s : d.Subs) {
            if (names.contains(s.Name)) Ora(QStringLiteral("ORA-14159: duplicate subpartition name"));
            names.insert(s.Name);
        }

    const int defCount = !p.Template.empty() ? int(p.Template.size()) : p.SubType.isEmpty() ? 0 : std::max(1, p.SubCount);
    FServer->Holds(TStandinServer::TRareObject::PartitionedTable);
    ExecP(QStringLiteral("INSERT INTO \"KS$PART_TABLES\"(OWNER, TABLE_NAME, PARTITIONING_TYPE, SUBPARTITIONING_TYPE, INTERVAL, DEF_SUBPARTITION_COUNT)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          {owner, table, p.Type, p.SubType.isEmpty() ? QVariant() : QVariant(p.SubType), p.Interval.isEmpty() ? QVariant() : QVariant(p.Interval),
           defCount});
    for (int level = 1; level <= 2; ++level) {
        const QStringList& keys = level == 1 ? p.Keys : p.SubKeys;
        for (int i = 0; i < keys.size(); ++i)
            ExecP(QStringLiteral("INSERT INTO \"KS$PART_KEYS\"(OWNER, NAME, LVL, COLUMN_NAME, COLUMN_POSITION) VALUES (?1, ?2, ?3, ?4, ?5)"),
                  {owner, table, level, keys[i], i + 1});
    }
    // The template is kept as subpartitions of no partition (PARTITION_NAME ''), which the views do not show.
    int templatePosition = 0;
    for (const TPartDef& t : p.Template) InsertPartition(owner, table, QString(""), t.Name, ++templatePosition, t.HighValue, t.Physical);
    int position = 0;
    for (const TPartDef& d : p.Parts) {
        InsertPartition(owner, table, d.Name, QString(), ++position, d.HighValue, d.Physical);
        int subPosition = 0;
        for (const TPartDef& s : d.Subs) InsertPartition(owner, table, d.Name, s.Name, ++subPosition, s.HighValue, s.Physical);
    }
    ExecP(QStringLiteral("INSERT OR IGNORE INTO \"KS$PHYSICAL\"(OWNER, NAME, KIND) VALUES (?1, ?2, 'TABLE')"), key);
    ExecP(QStringLiteral("UPDATE \"KS$PHYSICAL\" SET PARTITIONED = 'YES' WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE'"), key);
}

void TStandinSession::InsertPartition(const QString& owner, const QString& table, const QString& partition, const QString& subpartition,
                                      int position, const QString& high, const QVariantMap& physical)
{
    QStringList columns{QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("PARTITION_NAME"), QStringLiteral("SUBPARTITION_NAME"),
                        QStringLiteral("POSITION"), QStringLiteral("HIGH_VALUE")};
    QVariantList values{owner, table, partition, subpartition.isEmpty() ? QVariant() : QVariant(subpartition), position,
                        high.isEmpty() ? QVariant() : QVariant(high)};
    for (auto i = physical.constBegin(); i != physical.constEnd(); ++i) {
        columns << i.key();
        values << i.value();
    }
    QStringList marks;
    for (int i = 1; i <= values.size(); ++i) marks << QStringLiteral("?%1").arg(i);
    ExecP(QStringLiteral("INSERT INTO \"KS$PARTITIONS\"(%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')), values);
}

void TStandinSession::DropPartitionMeta(const QString& owner, const QString& table)
{
    const QVariantList key{owner, table};
    ExecP(QStringLiteral("DELETE FROM \"KS$PART_TABLES\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
    ExecP(QStringLiteral("DELETE FROM \"KS$PART_KEYS\" WHERE OWNER = ?1 AND NAME = ?2"), key);
    ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
}

void TStandinSession::RenamePartitionMeta(const QString& owner, const QString& table, const QString& to)
{
    const QVariantList key{owner, table, to};
    ExecP(QStringLiteral("UPDATE \"KS$PART_TABLES\" SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
    ExecP(QStringLiteral("UPDATE \"KS$PART_KEYS\" SET NAME = ?3 WHERE OWNER = ?1 AND NAME = ?2"), key);
    ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
}

// ---------------------------------------------------------------------------
// The rows of a partition

TPartLayout TStandinSession::PartitionLayout(const QString& owner, const QString& table)
{
    TPartLayout l;
    if (!FServer->MayHold(TStandinServer::TRareObject::PartitionedTable)) return l;
    const QVariantList key{owner, table};
    const auto t = QueryP(QStringLiteral("SELECT PARTITIONING_TYPE, COALESCE(SUBPARTITIONING_TYPE, ''), COALESCE(INTERVAL, '')"
                                         " FROM \"KS$PART_TABLES\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
    if (t.isEmpty()) return l;
    l.Type = t[0][0].toString();
    l.SubType = t[0][1].toString();
    l.Interval = t[0][2].toString();
    for (const auto& r : QueryP(QStringLiteral("SELECT LVL, COLUMN_NAME FROM \"KS$PART_KEYS\" WHERE OWNER = ?1 AND NAME = ?2 ORDER BY LVL, COLUMN_POSITION"), key))
        (r[0].toInt() == 1 ? l.Keys : l.SubKeys) << r[1].toString();
    for (const auto& r : QueryP(QStringLiteral("SELECT PARTITION_NAME, COALESCE(HIGH_VALUE, '') FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                               " AND SUBPARTITION_NAME IS NULL ORDER BY POSITION"), key)) {
        l.Names << r[0].toString();
        l.Highs << r[1].toString();
        l.SubNames.append(QStringList());
        l.SubHighs.append(QStringList());
    }
    for (const auto& r : QueryP(QStringLiteral("SELECT PARTITION_NAME, SUBPARTITION_NAME, COALESCE(HIGH_VALUE, '') FROM \"KS$PARTITIONS\""
                                               " WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME IS NOT NULL ORDER BY POSITION"), key)) {
        const int i = int(l.Names.indexOf(r[0].toString()));
        if (i < 0) continue;
        l.SubNames[i] << r[1].toString();
        l.SubHighs[i] << r[2].toString();
    }
    return l;
}

namespace {

TLevel Top(const TPartLayout& l, const QString& row = QString()) { return TLevel{l.Type, l.Keys, l.Names, l.Highs, row}; }
TLevel Sub(const TPartLayout& l, int i, const QString& row = QString()) { return TLevel{l.SubType, l.SubKeys, l.SubNames[i], l.SubHighs[i], row}; }

// Where a row is: its partition's position times 100000 plus its subpartition's, 0 where it maps
// to none (the partition check refuses it with ORA-14400). A hash level is not told apart.
QString Location(const TPartLayout& l, const QString& row)
{
    const TLevel top = Top(l, row);
    QString expr = QStringLiteral("CASE");
    for (int i = 0; i < l.Names.size(); ++i) {
        const QString base = QString::number((i + 1) * 100000);
        if (l.SubType.isEmpty()) {
            expr += QStringLiteral(" WHEN %1 THEN %2").arg(top.Member(i), base);
        } else {
            const QString sub = Sub(l, i, row).Position();
            expr += QStringLiteral(" WHEN %1 THEN CASE WHEN (%2) = 0 THEN 0 ELSE %3 + (%2) END").arg(top.Member(i), sub, base);
        }
    }
    return expr + QStringLiteral(" ELSE 0 END");
}

// Whether a hash level whose rows could go to more than one partition has its keys changed.
QString HashKeysChanged(const QStringList& keys)
{
    QStringList terms;
    for (const QString& k : keys) terms << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(Quote(k));
    return u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

} // namespace

QString TStandinSession::PartitionCheck(const QString& owner, const QString& table)
{
    const TPartLayout l = PartitionLayout(owner, table);
    if (l.Type.isEmpty()) return QString();
    const TLevel top = Top(l);
    bool total = top.Total();
    QString expr = QStringLiteral("CASE");
    for (int i = 0; i < l.Names.size(); ++i) {
        const TLevel sub = Sub(l, i);
        const bool subTotal = l.SubType.isEmpty() || sub.Total();
        total = total && subTotal;
        expr += QStringLiteral(" WHEN %1 THEN %2").arg(top.Member(i), subTotal ? QStringLiteral("1") : QStringLiteral("(%1) <> 0").arg(sub.Position()).prepend(QStringLiteral("CASE WHEN ")).append(QStringLiteral(" THEN 1 ELSE 0 END")));
    }
    expr += QStringLiteral(" ELSE 0 END = 1");
    if (total) return QString();
    const QString sql = TranslateExpression(Tokenize(expr), Resolver());
    return QStringLiteral("CONSTRAINT \"%1\" CHECK (%2)").arg(l.Interval.isEmpty() ? QStringLiteral("KS$PARTITION") : QStringLiteral("KS$INTERVAL"), sql);
}

QStringList TStandinSession::RowMovementTriggerSql(const QString& owner, const QString& table, bool fresh)
{
    QStringList out;
    const QString phys = PhysicalName(owner, table);
    // A table is partitioned only when made: one that is not has no such trigger to drop.
    const TPartLayout l = PartitionLayout(owner, table);
    if (l.Type.isEmpty()) return out;
    const QString trigger = Quote(phys + QStringLiteral("$ROWMOVEMENT"));
    if (!fresh) out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE' AND ROW_MOVEMENT = 'ENABLED'"),
                {owner, table}).isEmpty())
        return out;
    QStringList keys = l.Keys;
    for (const QString& k : l.SubKeys)
        if (!keys.contains(k)) keys << k;
    QStringList columns;
    for (const QString& k : keys) columns << Quote(k);
    QStringList refusals;
    const auto refuse = [&](const QString& condition, const QString& message) {
        refusals << QStringLiteral("SELECT RAISE(ABORT, '%1') WHERE %2;").arg(QString(message).replace(u'\'', QStringLiteral("''")), condition);
    };
    const QString oldAt = TranslateExpression(Tokenize(Location(l, QStringLiteral("OLD."))), Resolver());
    const QString newAt = TranslateExpression(Tokenize(Location(l, QStringLiteral("NEW."))), Resolver());
    refuse(QStringLiteral("(%1) <> 0 AND (%1) <> (%2)").arg(newAt, oldAt),
           QStringLiteral("ORA-14402: updating partition key column would cause a partition change"));
    // Which hash partition a row goes to is not known here: a change of its keys that could move
    // it is refused rather than done where Oracle might refuse it.
    const QString unknown = QStringLiteral("ORA-03001: unimplemented feature: the stand-in server does not support"
                                           " telling whether an update moves a row to another hash partition");
    if (l.Type == QLatin1String("HASH") && l.Names.size() > 1) refuse(HashKeysChanged(l.Keys), unknown);
    bool hashSubs = false;
    for (const QStringList& subs : l.SubNames) hashSubs = hashSubs || (l.SubType == QLatin1String("HASH") && subs.size() > 1);
    if (hashSubs) refuse(QStringLiteral("(%1) = (%2) AND %3").arg(newAt, oldAt, HashKeysChanged(l.SubKeys)), unknown);
    out << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW BEGIN %4 END")
               .arg(trigger, columns.join(QStringLiteral(", ")), Quote(phys), refusals.join(u' '));
    return out;
}

QString TStandinSession::PartitionRows(const TPartLayout& l, int partition, int subpartition)
{
    if (l.Type == QLatin1String("HASH") || (subpartition >= 0 && l.SubType == QLatin1String("HASH")))
        NotSupported(QStringLiteral("telling apart the rows of hash partitions"));
    QString expr = QStringLiteral("(%1) = %2").arg(Top(l).Position()).arg(partition + 1);
    if (subpartition >= 0) expr += QStringLiteral(" AND (%1) = %2").arg(Sub(l, partition).Position()).arg(subpartition + 1);
    return TranslateExpression(Tokenize(expr), Resolver());
}

// ---------------------------------------------------------------------------
// ALTER TABLE's partition forms

namespace {

[[noreturn]] void NoPartition() { Ora(QStringLiteral("ORA-02149: Specified partition does not exist")); }
[[noreturn]] void NoSubpartition() { Ora(QStringLiteral("ORA-14251: Specified subpartition does not exist")); }

} // namespace

bool TStandinSession::AlterPartitions(const QString& owner, const QString& table, const QString& text, const TToks& all, TCur& at)
{
    static const QSet<QString> verbs = {QStringLiteral("ADD"),  QStringLiteral("DROP"),  QStringLiteral("TRUNCATE"), QStringLiteral("RENAME"),
                                        QStringLiteral("SPLIT"), QStringLiteral("MERGE"), QStringLiteral("MOVE"),     QStringLiteral("MODIFY"),
                                        QStringLiteral("EXCHANGE"), QStringLiteral("COALESCE"), QStringLiteral("SET")};
    if (at.End() || !verbs.contains(at.Cur().Upper)) return false;
    const TTok& object = at.I + 1 < int(all.size()) ? all[at.I + 1] : TTok();
    const bool isPart = object.Is("PARTITION") || object.Is("PARTITIONS") || object.Is("SUBPARTITION") || object.Is("SUBPARTITIONS")
                        || (at.At("SET") && (object.Is("INTERVAL") || object.Is("SUBPARTITION")));
    if (!isPart) return false;
    const QString verb = at.Cur().Upper;
    const bool sub = object.Is("SUBPARTITION") || object.Is("SUBPARTITIONS");
    if (verb == QLatin1String("EXCHANGE") || verb == QLatin1String("COALESCE") || verb == QLatin1String("SET"))
        NotSupported(QStringLiteral("ALTER TABLE ... %1 %2").arg(verb, object.Upper));
    TPartLayout l = PartitionLayout(owner, table);
    if (l.Type.isEmpty()) Ora(QStringLiteral("ORA-14501: object is not partitioned"));
    if (l.Type == QLatin1String("LIST") && l.Keys.size() > 1 && !sub
        && (verb == QLatin1String("ADD") || verb == QLatin1String("SPLIT") || verb == QLatin1String("MERGE")
            || (verb == QLatin1String("MODIFY") && std::any_of(all.begin() + std::min(at.I + 3, int(all.size())), all.end(), [](const TTok& t) { return t.Is("VALUES"); }))))
        NotSupported(QStringLiteral("ALTER TABLE ... %1 PARTITION of a table list partitioned on several columns").arg(verb));
    if (l.Type == QLatin1String("HASH") && (l.SubType == QLatin1String("RANGE") || l.SubType == QLatin1String("LIST"))) {
        // Their subpartitions must keep the same bounds in every partition (see RecordPartitioning):
        // only forms that change no bound are run.
        bool boundsKept = verb == QLatin1String("RENAME") || verb == QLatin1String("MOVE") || verb == QLatin1String("MODIFY");
        for (int k = at.I + 3; boundsKept && k < int(all.size()); ++k)
            boundsKept = !(all[k].Is("ADD") || all[k].Is("DROP") || all[k].Is("VALUES") || all[k].Is("COALESCE"));
        if (!boundsKept)
            NotSupported(QStringLiteral("ALTER TABLE ... %1 %2 of hash partitions with %3 subpartitions").arg(verb, object.Upper, l.SubType));
    }

    // UPDATE [GLOBAL] INDEXES at the end keeps indexes usable, which they always are here.
    int end = int(all.size());
    if (end >= 2 && all[end - 1].Is("INDEXES") && all[end - 2].Is("UPDATE")) end -= 2;
    else if (end >= 3 && all[end - 1].Is("INDEXES") && all[end - 2].Is("GLOBAL") && all[end - 3].Is("UPDATE")) end -= 3;
    const TToks toks(all.begin(), all.begin() + end);
    TCur c{toks, at.I + 2};
    const QString phys = Quote(PhysicalName(owner, table));
    const QVariantList key{owner, table};
    const auto physical = [this](const TToks& t) { return ReadPhysical(t, 0, QStringLiteral("TABLE"), false); };
    const auto query = [this](const QString& expr) { return QueryP(QStringLiteral("SELECT ") + TranslateExpression(Tokenize(expr), Resolver())); };
    const auto keyTypes = [&](const QStringList& keys) {
        QStringList types;
        for (const QString& k : keys)
            types << QueryP(QStringLiteral("SELECT DATA_TYPE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                            {owner, table, k}).value(0).value(0).toString();
        return types;
    };
    const auto findPart = [&](const QString& name) {
        const int i = int(l.Names.indexOf(name));
        if (i < 0) NoPartition();
        return i;
    };
    const auto findSub = [&](const QString& name) {
        for (int i = 0; i < l.SubNames.size(); ++i)
            if (const int j = int(l.SubNames[i].indexOf(name)); j >= 0) return std::pair{i, j};
        NoSubpartition();
    };
    const auto nameTaken = [&](const QString& name) {
        if (l.Names.contains(name)) return true;
        for (const QStringList& s : l.SubNames)
            if (s.contains(name)) return true;
        return false;
    };
    const auto deleteRows = [&](int p, int s) { Exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(phys, PartitionRows(l, p, s))); };
    const auto setAttributes = [&](const QString& part, const QString& subpart, const QVariantMap& attrs) {
        for (auto i = attrs.constBegin(); i != attrs.constEnd(); ++i) {
            if (!PartitionAttributes().contains(i.key()))
                Ora(sub ? QStringLiteral("ORA-14160: this physical attribute may not be specified for a table subpartition")
                        : QStringLiteral("ORA-14020: this physical attribute may not be specified for a table partition"));
            ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET %1 = ?5 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"
                                 " AND COALESCE(SUBPARTITION_NAME, '') = ?4").arg(i.key()),
                  {owner, table, part, subpart, i.value()});
        }
    };
    const auto renumber = [&] {
        const auto rows = QueryP(QStringLiteral("SELECT PARTITION_NAME FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                                " AND SUBPARTITION_NAME IS NULL ORDER BY POSITION"), key);
        int n = 0;
        for (const auto& r : rows) {
            ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET POSITION = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"
                                 " AND SUBPARTITION_NAME IS NULL"), {owner, table, r[0], ++n});
            int m = 0;
            for (const auto& s : QueryP(QStringLiteral("SELECT SUBPARTITION_NAME FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                                       " AND PARTITION_NAME = ?3 AND SUBPARTITION_NAME IS NOT NULL ORDER BY POSITION"), {owner, table, r[0]}))
                ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET POSITION = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME = ?3"),
                      {owner, table, s[0], ++m});
        }
    };
    const auto finish = [&](bool rebuild) {
        renumber();
        if (rebuild) Rebuild(owner, table);
        TouchObject(owner, table, QStringLiteral("TABLE"));
    };
    // A list value as compared with others: what it evaluates to.
    const auto valueKey = [&](const QString& v) {
        return IsDefault(v) ? QStringLiteral("DEFAULT") : IsNull(v) ? QStringLiteral("NULL") : query(v).value(0).value(0).toString();
    };
    const auto listValues = [&](TCur& k) {
        if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = k.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        QStringList values;
        for (const auto& [x, y] : ListElements(toks, k.I + 1, e)) {
            if (x >= y) Ora(QStringLiteral("ORA-14019: partition bound element must be one of: string, datetime or interval literal, number, or MAXVALUE"));
            values << Original(text, toks, x, y).trimmed();
        }
        k.I = e + 1;
        return values;
    };
    // The partition or subpartition descriptions of an INTO or ADD list.
    const auto readDefs = [&](int from, int to, bool subs) {
        std::vector<TPartDef> defs;
        for (const auto& [x, y] : ListElements(toks, from, to)) defs.push_back(ReadPartDef(toks, x, y, subs, text, physical));
        return defs;
    };
    const auto systemName = [this](const char* prefix) { return QLatin1String(prefix) + QString::number(FServer->NextGeneratedNumber()); };
    // Values a list level already holds, to the partition holding each.
    const auto listed = [&](const QStringList& names, const QStringList& highs, int except) {
        QHash<QString, QString> out;
        for (int i = 0; i < names.size(); ++i)
            if (i != except)
                for (const QString& v : BoundValues(highs[i])) out.insert(valueKey(v), names[i]);
        return out;
    };
    // A new partition's subpartitions when none are written: the template's, else one taking every value.
    const auto templateSubs = [&](const QString& part) {
        std::vector<TPartDef> subs;
        for (const auto& r : QueryP(QStringLiteral("SELECT SUBPARTITION_NAME, HIGH_VALUE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                                   " AND PARTITION_NAME = '' ORDER BY POSITION"), key)) {
            TPartDef d;
            d.Name = part + u'_' + r[0].toString();
            d.HighValue = r[1].toString();
            subs.push_back(d);
        }
        if (!subs.empty()) return subs;
        TPartDef d;
        d.Name = systemName("SYS_SUBP");
        d.HighValue = l.SubType == QLatin1String("RANGE") ? QStringList(l.SubKeys.size(), QStringLiteral("MAXVALUE")).join(QStringLiteral(", "))
                      : l.SubType == QLatin1String("LIST") ? QStringLiteral("DEFAULT") : QString();
        subs.push_back(d);
        return subs;
    };
    const auto checkSubs = [&](std::vector<TPartDef>& subs) {
        QStringList previous;
        QSet<QString> seen;
        for (TPartDef& s : subs) {
            const bool list = s.HighValue.startsWith(u'\x01');
            if (list) s.HighValue.remove(0, 1);
            if (s.Name.isEmpty()) s.Name = systemName("SYS_SUBP");
            if (nameTaken(s.Name)) Ora(QStringLiteral("ORA-14159: duplicate subpartition name"));
            if (l.SubType == QLatin1String("HASH")) {
                if (!s.HighValue.isEmpty()) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
                continue;
            }
            if (s.HighValue.isEmpty())
                s.HighValue = l.SubType == QLatin1String("RANGE") ? QStringList(l.SubKeys.size(), QStringLiteral("MAXVALUE")).join(QStringLiteral(", "))
                                                                 : QStringLiteral("DEFAULT");
            const QStringList values = BoundValues(s.HighValue);
            if (l.SubType == QLatin1String("RANGE")) {
                if (list || values.size() != l.SubKeys.size()) Ora(QStringLiteral("ORA-14018: partition bound list contains too few elements"));
                if (!previous.isEmpty() && CompareBounds(previous, values, query) >= 0)
                    Ora(QStringLiteral("ORA-14037: partition bound of partition \"%1\" is too high").arg(s.Name));
                previous = values;
            } else {
                for (const QString& v : values) {
                    const QString k = valueKey(v);
                    if (seen.contains(k)) Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(v, s.Name));
                    seen.insert(k);
                }
            }
        }
    };
    const auto insertSubs = [&](const QString& part, const std::vector<TPartDef>& subs) {
        int n = 0;
        for (const TPartDef& s : subs) InsertPartition(owner, table, part, s.Name, ++n, s.HighValue, s.Physical);
    };
    const auto bound = [&](TCur& k) {
        // AT (values) of a range split.
        if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = k.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        QStringList values;
        for (const auto& [x, y] : ListElements(toks, k.I + 1, e)) values << Original(text, toks, x, y).trimmed();
        k.I = e + 1;
        return values;
    };
    const auto expectEnd = [&] {
        if (!c.End()) Ora(QStringLiteral("ORA-14020: this physical attribute may not be specified for a table partition"));
    };

    if (verb == QLatin1String("DROP") || verb == QLatin1String("TRUNCATE")) {
        const QString name = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        if (verb == QLatin1String("TRUNCATE"))
            while (c.Eat("DROP") || c.Eat("REUSE") || c.Eat("ALL") || c.Eat("STORAGE") || c.Eat("CASCADE")) {}
        expectEnd();
        const bool drop = verb == QLatin1String("DROP");
        if (!sub) {
            const int p = findPart(name);
            if (drop && l.Type == QLatin1String("HASH"))
                Ora(QStringLiteral("ORA-14255: table is not partitioned by Range, List, Composite Range or Composite List method"));
            if (drop && l.Names.size() == 1) Ora(QStringLiteral("ORA-14083: cannot drop the only partition of a partitioned table"));
            deleteRows(p, -1);
            if (!drop) return true;
            ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"), {owner, table, name});
        } else {
            const auto [p, s] = findSub(name);
            if (drop && l.SubType == QLatin1String("HASH"))
                Ora(QStringLiteral("ORA-14255: table is not partitioned by Range, List, Composite Range or Composite List method"));
            if (drop && l.SubNames[p].size() == 1) Ora(QStringLiteral("ORA-14629: cannot drop the only subpartition of a partition"));
            deleteRows(p, s);
            if (!drop) return true;
            ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME = ?3"), {owner, table, name});
        }
        finish(true);
        return true;
    }
    if (verb == QLatin1String("RENAME")) {
        const QString from = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
        const QString to = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        expectEnd();
        if (!sub) findPart(from);
        else findSub(from);
        if (nameTaken(to))
            Ora(sub ? QStringLiteral("ORA-14263: new subpartition name must differ from that of any other partition or subpartition of the object")
                    : QStringLiteral("ORA-14082: new partition name must differ from that of any other partition of the object"));
        if (!sub)
            ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET PARTITION_NAME = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"),
                  {owner, table, from, to});
        else
            ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET SUBPARTITION_NAME = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME = ?3"),
                  {owner, table, from, to});
        finish(false);
        return true;
    }
    if (verb == QLatin1String("MOVE")) {
        const QString name = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        if (c.At("ONLINE")) ++c.I;
        const QVariantMap attrs = c.End() ? QVariantMap() : physical(TToks(toks.begin() + c.I, toks.end()));
        if (!sub) {
            findPart(name);
            setAttributes(name, QString(), attrs);
        } else {
            const auto [p, s] = findSub(name);
            setAttributes(l.Names[p], name, attrs);
        }
        finish(false);
        return true;
    }
    if (verb == QLatin1String("ADD")) {
        if (sub) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        if (!l.Interval.isEmpty()) Ora(QStringLiteral("ORA-14760: ADD PARTITION is not permitted on Interval partitioned objects"));
        std::vector<TPartDef> defs = readDefs(at.I + 1, int(toks.size()), false);
        for (TPartDef& d : defs) {
            const bool list = d.HighValue.startsWith(u'\x01');
            if (list) d.HighValue.remove(0, 1);
            if (d.Name.isEmpty()) d.Name = systemName("SYS_P");
            if (nameTaken(d.Name)) Ora(QStringLiteral("ORA-14013: duplicate partition name"));
            const QStringList values = BoundValues(d.HighValue);
            if (l.Type == QLatin1String("RANGE")) {
                if (values.size() != l.Keys.size()) Ora(QStringLiteral("ORA-14018: partition bound list contains too few elements"));
                if (CompareBounds(BoundValues(l.Highs.last()), values, query) >= 0)
                    Ora(QStringLiteral("ORA-14074: partition bound must collate higher than that of the last partition"));
                d.HighValue = StoredBound(values, keyTypes(l.Keys), query);
            } else if (l.Type == QLatin1String("LIST")) {
                if (!list) Ora(QStringLiteral("ORA-14310: VALUES LESS THAN or AT clause cannot be used with List partitioned tables"));
                const QHash<QString, QString> have = listed(l.Names, l.Highs, -1);
                if (have.contains(QStringLiteral("DEFAULT"))) Ora(QStringLiteral("ORA-14323: cannot add partition when DEFAULT partition exists"));
                for (const QString& v : values)
                    if (have.contains(valueKey(v))) Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(v, have.value(valueKey(v))));
            } else if (!d.HighValue.isEmpty()) {
                Ora(QStringLiteral("ORA-00922: missing or invalid option"));
            }
            if (!l.SubType.isEmpty()) {
                if (d.Subs.empty() && d.SubCount > 0)
                    for (int i = 0; i < d.SubCount; ++i) d.Subs.push_back(TPartDef{});
                if (d.Subs.empty()) {
                    d.Subs = templateSubs(d.Name);
                    for (TPartDef& s : d.Subs)
                        if (l.SubType == QLatin1String("LIST")) s.HighValue.prepend(u'\x01');
                }
                checkSubs(d.Subs);
            } else if (!d.Subs.empty() || d.SubCount >= 0) {
                Ora(QStringLiteral("ORA-14160: this physical attribute may not be specified for a table subpartition"));
            }
            InsertPartition(owner, table, d.Name, QString(), l.Names.size() + 1, d.HighValue, d.Physical);
            insertSubs(d.Name, d.Subs);
            l.Names << d.Name;
            l.Highs << d.HighValue;
            QStringList subNames, subHighs;
            for (const TPartDef& s : d.Subs) {
                subNames << s.Name;
                subHighs << s.HighValue;
            }
            l.SubNames << subNames;
            l.SubHighs << subHighs;
        }
        finish(true);
        return true;
    }
    if (verb == QLatin1String("MODIFY")) {
        const QString name = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        int p = -1, s = -1;
        if (!sub) p = findPart(name);
        else std::tie(p, s) = findSub(name);
        const QString levelType = sub ? l.SubType : l.Type;
        if ((c.At("ADD") || c.At("DROP")) && c.At("VALUES", 1)) {
            const bool add = c.At("ADD");
            c.I += 2;
            const QStringList values = listValues(c);
            expectEnd();
            if (levelType != QLatin1String("LIST")) Ora(QStringLiteral("ORA-14316: table is not partitioned by List method"));
            const QStringList& names = sub ? l.SubNames[p] : l.Names;
            QStringList& highs = sub ? l.SubHighs[p] : l.Highs;
            const int index = sub ? s : p;
            QStringList mine = BoundValues(highs[index]);
            if (mine.contains(QStringLiteral("DEFAULT"), Qt::CaseInsensitive)) Ora(QStringLiteral("ORA-14314: resulting List partition(s) must contain atleast 1 value"));
            QStringList mineKeys;
            for (const QString& v : mine) mineKeys << valueKey(v);
            if (add) {
                const QHash<QString, QString> have = listed(names, highs, -1);
                for (const QString& v : values)
                    if (IsDefault(v) || have.contains(valueKey(v)))
                        Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(v, have.value(valueKey(v), name)));
                // Rows with the values in the DEFAULT partition would change partition.
                for (int i = 0; i < names.size(); ++i)
                    if (BoundValues(highs[i]).contains(QStringLiteral("DEFAULT"), Qt::CaseInsensitive)) {
                        const QString rows = sub ? PartitionRows(l, p, i) : PartitionRows(l, i, -1);
                        if (!QueryP(QStringLiteral("SELECT 1 FROM %1 WHERE (%2) AND %3 LIMIT 1")
                                        .arg(phys, rows, TranslateExpression(Tokenize(InList(sub ? l.SubKeys[0] : l.Keys[0], values)), Resolver())))
                                 .isEmpty())
                            Ora(QStringLiteral("ORA-14324: values being added already exist in DEFAULT partition"));
                    }
                mine << values;
            } else {
                QStringList keep;
                QSet<QString> dropped;
                for (const QString& v : values) {
                    if (!mineKeys.contains(valueKey(v))) Ora(QStringLiteral("ORA-14313: Value %1 does not exist in partition %2").arg(v, name));
                    dropped.insert(valueKey(v));
                }
                for (int i = 0; i < mine.size(); ++i)
                    if (!dropped.contains(mineKeys[i])) keep << mine[i];
                if (keep.isEmpty()) Ora(QStringLiteral("ORA-14314: resulting List partition(s) must contain atleast 1 value"));
                if (!QueryP(QStringLiteral("SELECT 1 FROM %1 WHERE (%2) AND %3 LIMIT 1")
                                .arg(phys, PartitionRows(l, p, s), TranslateExpression(Tokenize(InList(sub ? l.SubKeys[0] : l.Keys[0], values)), Resolver())))
                         .isEmpty())
                    Ora(QStringLiteral("ORA-14518: partition contains rows corresponding to values being dropped"));
                mine = keep;
            }
            if (!sub)
                ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET HIGH_VALUE = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"
                                     " AND SUBPARTITION_NAME IS NULL"), {owner, table, name, mine.join(QStringLiteral(", "))});
            else
                ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET HIGH_VALUE = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME = ?3"),
                      {owner, table, name, mine.join(QStringLiteral(", "))});
            finish(true);
            return true;
        }
        if (!sub && c.At("ADD") && c.At("SUBPARTITION", 1)) {
            if (l.SubType.isEmpty()) Ora(QStringLiteral("ORA-14253: table is not partitioned by Composite Range method"));
            std::vector<TPartDef> subs = readDefs(c.I + 1, int(toks.size()), true);
            for (TPartDef& d : subs) {
                const bool list = d.HighValue.startsWith(u'\x01');
                const QString high = list ? d.HighValue.mid(1) : d.HighValue;
                const QStringList values = BoundValues(high);
                if (l.SubType == QLatin1String("RANGE")) {
                    if (!l.SubHighs[p].isEmpty() && CompareBounds(BoundValues(l.SubHighs[p].last()), values, query) >= 0)
                        Ora(QStringLiteral("ORA-14074: partition bound must collate higher than that of the last partition"));
                } else if (l.SubType == QLatin1String("LIST")) {
                    const QHash<QString, QString> have = listed(l.SubNames[p], l.SubHighs[p], -1);
                    if (have.contains(QStringLiteral("DEFAULT"))) Ora(QStringLiteral("ORA-14323: cannot add partition when DEFAULT partition exists"));
                    for (const QString& v : values)
                        if (have.contains(valueKey(v))) Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(v, have.value(valueKey(v))));
                }
            }
            checkSubs(subs);
            int n = int(l.SubNames[p].size());
            for (const TPartDef& d : subs) InsertPartition(owner, table, name, d.Name, ++n, d.HighValue, d.Physical);
            finish(true);
            return true;
        }
        const QVariantMap attrs = c.End() ? QVariantMap() : physical(TToks(toks.begin() + c.I, toks.end()));
        if (attrs.isEmpty()) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        for (const char* initial : {"INITIAL_EXTENT", "MIN_EXTENTS"})
            if (attrs.contains(QLatin1String(initial))) Ora(QStringLiteral("ORA-02203: INITIAL storage options not allowed"));
        if (attrs.contains(QStringLiteral("TABLESPACE_NAME"))) Ora(QStringLiteral("ORA-14020: this physical attribute may not be specified for a table partition"));
        setAttributes(sub ? l.Names[p] : name, sub ? name : QString(), attrs);
        finish(false);
        return true;
    }
    if (verb == QLatin1String("SPLIT")) {
        const QString name = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        int p = -1, s = -1;
        if (!sub) p = findPart(name);
        else std::tie(p, s) = findSub(name);
        const QString levelType = sub ? l.SubType : l.Type;
        const QStringList& highs = sub ? l.SubHighs[p] : l.Highs;
        const int index = sub ? s : p;
        QStringList at1;
        const bool atForm = c.Eat("AT");
        if (atForm) {
            if (levelType != QLatin1String("RANGE")) Ora(QStringLiteral("ORA-14310: VALUES LESS THAN or AT clause cannot be used with List partitioned tables"));
            at1 = bound(c);
            const QStringList upper = BoundValues(highs[index]);
            if (at1.size() != upper.size()) Ora(QStringLiteral("ORA-14018: partition bound list contains too few elements"));
            const bool aboveLower = index == 0 || CompareBounds(BoundValues(highs[index - 1]), at1, query) < 0;
            if (!aboveLower || CompareBounds(at1, upper, query) >= 0)
                Ora(QStringLiteral("ORA-14080: partition cannot be split along the specified high bound"));
        } else {
            c.Expect("VALUES", QStringLiteral("ORA-00922: missing or invalid option"));
            if (levelType != QLatin1String("LIST")) Ora(QStringLiteral("ORA-14311: Expecting VALUES LESS THAN or AT clause"));
            at1 = listValues(c);
        }
        std::vector<TPartDef> into;
        if (c.Eat("INTO")) {
            if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
            const int e = c.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            into = readDefs(c.I + 1, e, sub);
            c.I = e + 1;
        } else {
            into.resize(2);
        }
        expectEnd();
        if (into.size() != 2) Ora(QStringLiteral("ORA-14011: names assigned to resulting partitions must be distinct"));
        for (TPartDef& d : into) {
            if (!d.HighValue.isEmpty()) Ora(QStringLiteral("ORA-14020: this physical attribute may not be specified for a table partition"));
            if (d.Name.isEmpty()) d.Name = systemName(sub ? "SYS_SUBP" : "SYS_P");
            if (d.Name != name && nameTaken(d.Name)) Ora(QStringLiteral("ORA-14013: duplicate partition name"));
        }
        if (into[0].Name == into[1].Name) Ora(QStringLiteral("ORA-14011: names assigned to resulting partitions must be distinct"));
        QString firstHigh = atForm ? StoredBound(at1, keyTypes(sub ? l.SubKeys : l.Keys), query) : at1.join(QStringLiteral(", "));
        QString secondHigh = highs[index];
        if (!atForm) {
            // The values named go to the first partition, the others (or DEFAULT) stay in the second.
            QStringList rest;
            QSet<QString> moved;
            const QStringList mine = BoundValues(highs[index]);
            QStringList mineKeys;
            for (const QString& v : mine) mineKeys << valueKey(v);
            const bool isDefault = mineKeys.contains(QStringLiteral("DEFAULT"));
            for (const QString& v : at1) {
                if (!isDefault && !mineKeys.contains(valueKey(v))) Ora(QStringLiteral("ORA-14313: Value %1 does not exist in partition %2").arg(v, name));
                moved.insert(valueKey(v));
            }
            if (!isDefault) {
                for (int i = 0; i < mine.size(); ++i)
                    if (!moved.contains(mineKeys[i])) rest << mine[i];
                if (rest.isEmpty()) Ora(QStringLiteral("ORA-14314: resulting List partition(s) must contain atleast 1 value"));
                secondHigh = rest.join(QStringLiteral(", "));
            } else if (!sub) {
                const QHash<QString, QString> have = listed(l.Names, l.Highs, p);
                for (const QString& v : at1)
                    if (have.contains(valueKey(v))) Ora(QStringLiteral("ORA-14312: Value %1 already exists in partition %2").arg(v, have.value(valueKey(v))));
            }
        }
        // Attributes not written are the split one's.
        const auto old = QueryP(QStringLiteral("SELECT %1 FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"
                                               " AND COALESCE(SUBPARTITION_NAME, '') = ?4").arg(PartitionAttributes().join(u',')),
                                {owner, table, sub ? l.Names[p] : name, sub ? name : QString()});
        for (TPartDef& d : into)
            for (int i = 0; i < PartitionAttributes().size(); ++i)
                if (!d.Physical.contains(PartitionAttributes()[i]) && !old.isEmpty() && !old[0][i].isNull()) d.Physical[PartitionAttributes()[i]] = old[0][i];
        if (!sub) {
            // The subpartitions go with the partition that keeps the name, copies with new names to the other.
            QList<QVariantList> subs = QueryP(QStringLiteral("SELECT SUBPARTITION_NAME, HIGH_VALUE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                                             " AND PARTITION_NAME = ?3 AND SUBPARTITION_NAME IS NOT NULL ORDER BY POSITION"),
                                              {owner, table, name});
            ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"), {owner, table, name});
            ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET POSITION = POSITION + 1 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME IS NULL"
                                 " AND POSITION > ?3"), {owner, table, p + 1});
            for (int i = 0; i < 2; ++i) {
                InsertPartition(owner, table, into[i].Name, QString(), p + 1 + i, i == 0 ? firstHigh : secondHigh, into[i].Physical);
                std::vector<TPartDef> newSubs = into[i].Subs;
                if (newSubs.empty())
                    for (const auto& r : subs) {
                        TPartDef d;
                        d.Name = into[i].Name == name ? r[0].toString() : systemName("SYS_SUBP");
                        d.HighValue = r[1].toString();
                        newSubs.push_back(d);
                    }
                for (TPartDef& d : newSubs)
                    if (d.Name.isEmpty()) d.Name = systemName("SYS_SUBP");
                insertSubs(into[i].Name, newSubs);
            }
        } else {
            ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME = ?3"), {owner, table, name});
            ExecP(QStringLiteral("UPDATE \"KS$PARTITIONS\" SET POSITION = POSITION + 1 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"
                                 " AND SUBPARTITION_NAME IS NOT NULL AND POSITION > ?4"), {owner, table, l.Names[p], s + 1});
            for (int i = 0; i < 2; ++i)
                InsertPartition(owner, table, l.Names[p], into[i].Name, s + 1 + i, i == 0 ? firstHigh : secondHigh, into[i].Physical);
        }
        finish(true);
        return true;
    }
    if (verb == QLatin1String("MERGE")) {
        const QString first = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        if (c.At("TO")) NotSupported(QStringLiteral("MERGE PARTITIONS ... TO"));
        c.ExpectSym(",", QStringLiteral("ORA-00922: missing or invalid option"));
        const QString second = c.Name(QStringLiteral("ORA-14006: invalid partition name"));
        if (c.At(",")) NotSupported(QStringLiteral("MERGE PARTITIONS of more than two"));
        TPartDef result;
        if (c.Eat("INTO")) {
            const std::vector<TPartDef> defs = readDefs(c.I, int(toks.size()), sub);
            if (defs.size() != 1) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
            result = defs[0];
            c.I = int(toks.size());
        }
        expectEnd();
        int p1 = -1, p2 = -1, s1 = -1, s2 = -1;
        if (!sub) {
            p1 = findPart(first);
            p2 = findPart(second);
        } else {
            std::tie(p1, s1) = findSub(first);
            std::tie(p2, s2) = findSub(second);
            if (p1 != p2) Ora(QStringLiteral("ORA-14274: partitions being merged are not adjacent"));
        }
        const QString levelType = sub ? l.SubType : l.Type;
        if (levelType == QLatin1String("HASH"))
            Ora(QStringLiteral("ORA-14255: table is not partitioned by Range, List, Composite Range or Composite List method"));
        const int i1 = sub ? s1 : p1, i2 = sub ? s2 : p2;
        if (i1 == i2) Ora(QStringLiteral("ORA-14274: partitions being merged are not adjacent"));
        const QStringList& highs = sub ? l.SubHighs[p1] : l.Highs;
        const int lower = std::min(i1, i2), upper = std::max(i1, i2);
        const QString lowerName = sub ? l.SubNames[p1][lower] : l.Names[lower];
        if (levelType == QLatin1String("RANGE") && upper - lower != 1) Ora(QStringLiteral("ORA-14274: partitions being merged are not adjacent"));
        if (levelType == QLatin1String("RANGE") && result.Name == lowerName)
            Ora(QStringLiteral("ORA-14275: cannot reuse lower-bound partition as resulting partition"));
        if (!result.HighValue.isEmpty()) Ora(QStringLiteral("ORA-14020: this physical attribute may not be specified for a table partition"));
        if (result.Name.isEmpty()) result.Name = systemName(sub ? "SYS_SUBP" : "SYS_P");
        if (result.Name != first && result.Name != second && nameTaken(result.Name)) Ora(QStringLiteral("ORA-14013: duplicate partition name"));
        QString high;
        if (levelType == QLatin1String("RANGE")) {
            high = highs[upper];
        } else {
            const QStringList a = BoundValues(highs[lower]), b = BoundValues(highs[upper]);
            high = a.contains(QStringLiteral("DEFAULT"), Qt::CaseInsensitive) || b.contains(QStringLiteral("DEFAULT"), Qt::CaseInsensitive)
                       ? QStringLiteral("DEFAULT") : (a + b).join(QStringLiteral(", "));
        }
        if (!sub) {
            // The merged partition takes the subpartitions of the higher one, their names kept if it keeps its name.
            const QString upperName = l.Names[upper];
            const auto subs = QueryP(QStringLiteral("SELECT SUBPARTITION_NAME, HIGH_VALUE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                                    " AND PARTITION_NAME = ?3 AND SUBPARTITION_NAME IS NOT NULL ORDER BY POSITION"),
                                     {owner, table, upperName});
            for (const QString& n : {first, second})
                ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PARTITION_NAME = ?3"), {owner, table, n});
            InsertPartition(owner, table, result.Name, QString(), lower + 1, high, result.Physical);
            std::vector<TPartDef> newSubs = result.Subs;
            if (newSubs.empty())
                for (const auto& r : subs) {
                    TPartDef d;
                    d.Name = result.Name == upperName ? r[0].toString() : systemName("SYS_SUBP");
                    d.HighValue = r[1].toString();
                    newSubs.push_back(d);
                }
            for (TPartDef& d : newSubs)
                if (d.Name.isEmpty()) d.Name = systemName("SYS_SUBP");
            insertSubs(result.Name, newSubs);
        } else {
            for (const QString& n : {first, second})
                ExecP(QStringLiteral("DELETE FROM \"KS$PARTITIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND SUBPARTITION_NAME = ?3"), {owner, table, n});
            InsertPartition(owner, table, l.Names[p1], result.Name, lower + 1, high, result.Physical);
        }
        finish(true);
        return true;
    }
    NotSupported(QStringLiteral("ALTER TABLE ... %1 %2").arg(verb, object.Upper));
}

} // namespace dac::standin
