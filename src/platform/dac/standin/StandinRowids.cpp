// ROWIDs: their text, the functions that make and read it, and the rewriting
// of the ROWID pseudo column. A reference names the table its query block (or
// an enclosing one, or the DML statement's target) reads, so its text carries
// that table's data object number.

#include "platform/dac/standin/StandinRowids.h"

#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>

namespace dac::standin {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int RowBits = 10, BlockBits = 36, FileBits = 18;

// The place of a byte in Oracle's ROWID order: the alphabet first, every other byte after it.
const std::array<int, 256>& Ranks()
{
    static const std::array<int, 256> r = [] {
        std::array<int, 256> a{};
        for (int b = 0; b < 256; ++b) a[b] = 64 + b;
        for (int i = 0; i < 64; ++i) a[static_cast<unsigned char>(Alphabet[i])] = i;
        return a;
    }();
    return r;
}

void Put(quint64 value, int digits, char* out)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = Alphabet[value & 63];
        value >>= 6;
    }
}

bool Get(const char* text, int digits, quint64& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int r = Ranks()[static_cast<unsigned char>(text[i])];
        if (r >= 64) return false;
        value = value << 6 | quint64(r);
    }
    return true;
}

[[noreturn]] void InvalidRowid() { throw rtl::EOraError(1410, QStringLiteral("ORA-01410: invalid ROWID")); }

template <void (*F)(sqlite3_context*, sqlite3_value**)>
void Safe(sqlite3_context* c, int, sqlite3_value** argv)
{
    try {
        F(c, argv);
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), m.size());
    }
}

// The text of a value that must be a ROWID; nullptr for NULL. Raises ORA-01410 for anything else.
const char* RowidArgument(sqlite3_value* v, qint64& object, qint64& rowid)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return nullptr;
    if (sqlite3_value_type(v) != SQLITE_TEXT) InvalidRowid();
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!ReadRowid(text, sqlite3_value_bytes(v), object, rowid)) InvalidRowid();
    return text;
}

void FnRowid(sqlite3_context* c, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) { sqlite3_result_null(c); return; }
    char text[RowidLength];
    WriteRowid(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), text);
    sqlite3_result_text(c, text, RowidLength, SQLITE_TRANSIENT);
}

void FnRowidNum(sqlite3_context* c, sqlite3_value** argv)
{
    qint64 object = 0, rowid = 0;
    // Another table's ROWID finds no row here.
    if (!RowidArgument(argv[1], object, rowid) || object != sqlite3_value_int64(argv[0])) { sqlite3_result_null(c); return; }
    sqlite3_result_int64(c, rowid);
}

void FnCharToRowid(sqlite3_context* c, sqlite3_value** argv)
{
    qint64 object = 0, rowid = 0;
    if (const char* text = RowidArgument(argv[0], object, rowid)) sqlite3_result_text(c, text, RowidLength, SQLITE_TRANSIENT);
    else sqlite3_result_null(c);
}

void FnRowidToChar(sqlite3_context* c, sqlite3_value** argv) { sqlite3_result_value(c, argv[0]); }

int CompareRowids(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return Ranks()[a[i]] - Ranks()[b[i]];
    return n1 - n2;
}

} // namespace

void WriteRowid(qint64 dataObjectId, qint64 sqliteRowid, char* out)
{
    // SQLite counts rows from 1, Oracle's rows in a block from 0.
    const quint64 n = quint64(sqliteRowid) - 1;
    Put(quint64(dataObjectId) & 0xFFFFFFFFu, 6, out);
    Put(((n >> (RowBits + BlockBits)) + 1) & ((quint64(1) << FileBits) - 1), 3, out + 6);
    Put((n >> RowBits) & ((quint64(1) << BlockBits) - 1), 6, out + 9);
    Put(n & ((1u << RowBits) - 1), 3, out + 15);
}

QString RowidText(qint64 dataObjectId, qint64 sqliteRowid)
{
    char text[RowidLength];
    WriteRowid(dataObjectId, sqliteRowid, text);
    return QString::fromLatin1(text, RowidLength);
}

bool ReadRowid(const char* text, qsizetype size, qint64& dataObjectId, qint64& sqliteRowid)
{
    quint64 object = 0, file = 0, block = 0, row = 0;
    if (size != RowidLength || !Get(text, 6, object) || !Get(text + 6, 3, file) || !Get(text + 9, 6, block) || !Get(text + 15, 3, row))
        return false;
    if (object > 0xFFFFFFFFu || row >= (1u << RowBits)) return false;
    const quint64 high = (file - 1) & ((quint64(1) << FileBits) - 1);
    dataObjectId = qint64(object);
    sqliteRowid = qint64(((high << (RowBits + BlockBits)) | (block << RowBits) | row) + 1);
    return true;
}

void RegisterRowidFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "KS_ROWID", 2, flags, nullptr, Safe<FnRowid>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_ROWID_NUM", 2, flags, nullptr, Safe<FnRowidNum>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "CHARTOROWID", 1, flags, nullptr, Safe<FnCharToRowid>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ROWIDTOCHAR", 1, flags, nullptr, Safe<FnRowidToChar>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ROWIDTONCHAR", 1, flags, nullptr, Safe<FnRowidToChar>, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "KS_ROWID", SQLITE_UTF8, nullptr, CompareRowids, nullptr);
}

// ---------------------------------------------------------------------------
// The pseudo column

namespace {

// A table a ROWID reference may name: its alias (or name) and physical table (empty: a subquery).
using TTables = QList<QPair<QString, QString>>;

class TRowidRewriter {
public:
    TRowidRewriter(TToks& toks, const TNameResolver& resolver) : T(toks), R(resolver) {}

    void Run()
    {
        // From the back, so that an operand holding another reference is already rewritten.
        for (int i = Size() - 1; i >= 0; --i) {
            if (!IsWordAt(T, i, "ROWID") || IsWordAt(T, i - 1, "AS")) continue;
            int a = i;
            QString qualifier;
            if (IsSym(T, i - 1, ".")) {
                if (i < 2 || !T[i - 2].IsName()) continue;
                a = i - 2;
                qualifier = T[a].Name();
                if (IsSym(T, a - 1, ".") && a >= 2 && T[a - 2].IsName()) a -= 2;   // owner.table.rowid
            }
            i = Rewrite(a, i, qualifier);
        }
    }

private:
    int Size() const { return static_cast<int>(T.size()); }

    // Rewrites the reference [a, last]; gives where the scan goes on.
    int Rewrite(int a, int last, const QString& qualifier)
    {
        const QString object = QString::number(DataObject(a, qualifier));
        TToks ref;
        if (!qualifier.isEmpty()) ref = {T[last - 2], SymTok(QStringLiteral("."))};
        ref.push_back(WordTok(QStringLiteral("_ROWID_")));
        // "ROWID = operand" (or "operand = ROWID" for a bind or a literal) finds the row by its SQLite rowid.
        int from = -1, to = -1, opA = -1, opB = -1;
        if (IsSym(T, last + 1, "=") && StartsCondition(a - 1)) {
            opA = last + 2;
            opB = OperandEnd(opA);
            if (opB > opA && EndsCondition(opB)) { from = a; to = opB; }
        } else if (IsSym(T, a - 1, "=") && a >= 2 && (T[a - 2].Kind == TTokKind::Bind || T[a - 2].Kind == TTokKind::String)
                   && StartsCondition(a - 3) && EndsCondition(last + 1)) {
            opA = a - 2;
            opB = a - 1;
            from = a - 2;
            to = last + 1;
        }
        TToks repl;
        if (from >= 0) {
            repl = ref;
            repl.insert(repl.end(), {SymTok(QStringLiteral("=")), WordTok(QStringLiteral("KS_ROWID_NUM")), SymTok(QStringLiteral("(")),
                                     NumTok(object), SymTok(QStringLiteral(","))});
            repl.insert(repl.end(), T.begin() + opA, T.begin() + opB);
            repl.push_back(SymTok(QStringLiteral(")")));
        } else {
            from = a;
            to = last + 1;
            repl = {SymTok(QStringLiteral("(")), WordTok(QStringLiteral("KS_ROWID")), SymTok(QStringLiteral("(")), NumTok(object),
                    SymTok(QStringLiteral(","))};
            repl.insert(repl.end(), ref.begin(), ref.end());
            repl.insert(repl.end(), {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("COLLATE")), WordTok(QStringLiteral("KS_ROWID")),
                                     SymTok(QStringLiteral(")"))});
        }
        T.erase(T.begin() + from, T.begin() + to);
        T.insert(T.begin() + from, repl.begin(), repl.end());
        return from;
    }

    // Whether a comparison may start after the token at i (a whole condition, not part of an expression).
    bool StartsCondition(int i) const { return i < 0 || IsSym(T, i, "(") || (T[i].Kind == TTokKind::Word && Keywords().contains(T[i].Upper)); }
    bool EndsCondition(int i) const { return i >= Size() || IsSym(T, i, ")") || (T[i].Kind == TTokKind::Word && Keywords().contains(T[i].Upper)); }

    // The end of a simple operand at i (a bind, a literal, a name, a call, a parenthesis); i when there is none.
    int OperandEnd(int i) const
    {
        if (i >= Size()) return i;
        const TTok& t = T[i];
        if (t.Kind == TTokKind::Bind || t.Kind == TTokKind::String || t.Kind == TTokKind::Number) return i + 1;
        if (IsSym(T, i, "(")) { const int c = MatchParen(T, i); return c < 0 ? i : c + 1; }
        if (!t.IsName() || (t.IsWord() && Keywords().contains(t.Upper))) return i;
        int e = i + 1;
        while (IsSym(T, e, ".") && e + 1 < Size() && T[e + 1].IsName()) e += 2;
        if (IsSym(T, e, "(") && !(IsSym(T, e + 1, "+") && IsSym(T, e + 2, ")"))) {
            const int c = MatchParen(T, e);
            return c < 0 ? i : c + 1;
        }
        return e;
    }

    // The data object number of the table a reference at pos names.
    qint64 DataObject(int pos, const QString& qualifier)
    {
        QString physical;
        if (!Find(pos, qualifier, physical)) {
            if (qualifier.isEmpty()) throw rtl::EOraError(904, QStringLiteral("ORA-00904: \"ROWID\": invalid identifier"));
            throw rtl::EOraError(904, QStringLiteral("ORA-00904: \"%1\".\"ROWID\": invalid identifier").arg(qualifier));
        }
        if (physical.isEmpty()) NotSupported(QStringLiteral("the ROWID of a subquery"));
        const qint64 id = R.DataObjectId ? R.DataObjectId(physical) : 0;
        if (id == -1) NotSupported(QStringLiteral("the ROWID of a view"));
        return id < 0 ? 0 : id;   // no such table: the statement fails on its name
    }

    // The query blocks around pos from the innermost out, then the DML statement's target.
    bool Find(int pos, const QString& qualifier, QString& physical)
    {
        int p = pos;
        for (;;) {
            // The parenthesis around p and the last SELECT of its depth before pos.
            int open = -1, depth = 0;
            for (int k = p - 1; k >= 0; --k) {
                if (IsSym(T, k, ")")) ++depth;
                else if (IsSym(T, k, "(")) { if (depth == 0) { open = k; break; } --depth; }
            }
            const int end = open < 0 ? Size() : std::max(MatchParen(T, open), open + 1);
            int sel = -1;
            depth = 0;
            for (int k = open + 1; k < pos; ++k) {
                if (IsSym(T, k, "(")) ++depth;
                else if (IsSym(T, k, ")")) --depth;
                else if (depth == 0 && IsWordAt(T, k, "SELECT")) sel = k;
            }
            if (sel >= 0) {
                const int from = DepthZeroFrom(sel + 1, end);
                if (from >= 0 && Match(FromListTables(T, from, end, R), qualifier, physical)) return true;
            }
            if (open < 0) break;
            p = open;
        }
        return Match(Targets(), qualifier, physical);
    }

    int DepthZeroFrom(int from, int end) const
    {
        int depth = 0;
        for (int k = from; k < end; ++k) {
            if (IsSym(T, k, "(")) ++depth;
            else if (IsSym(T, k, ")")) --depth;
            else if (depth == 0 && IsWordAt(T, k, "FROM")) return k;
            else if (depth == 0 && (IsWordAt(T, k, "UNION") || IsWordAt(T, k, "INTERSECT") || IsWordAt(T, k, "MINUS") || IsWordAt(T, k, "EXCEPT")))
                return -1;
        }
        return -1;
    }

    static bool Match(const TTables& tables, const QString& qualifier, QString& physical)
    {
        if (qualifier.isEmpty()) {
            if (tables.size() > 1) throw rtl::EOraError(918, QStringLiteral("ORA-00918: column ambiguously defined"));
            if (tables.isEmpty()) return false;
            physical = tables[0].second;
            return true;
        }
        for (const auto& [alias, table] : tables)
            if (alias == qualifier) { physical = table; return true; }
        return false;
    }

    // The tables an UPDATE, DELETE, INSERT or MERGE writes (and a MERGE's source).
    TTables Targets() const
    {
        TTables out;
        int k = 1;
        if (IsWordAt(T, 0, "DELETE") && IsWordAt(T, 1, "FROM")) ++k;
        else if (IsWordAt(T, 0, "INSERT") || IsWordAt(T, 0, "MERGE")) { if (!IsWordAt(T, 1, "INTO")) return out; ++k; }
        else if (!IsWordAt(T, 0, "UPDATE") && !IsWordAt(T, 0, "DELETE")) return out;
        k = Target(k, out);
        if (IsWordAt(T, 0, "MERGE") && IsWordAt(T, k, "USING")) Target(k + 1, out);
        return out;
    }

    int Target(int k, TTables& out) const
    {
        if (k >= Size() || !T[k].IsName()) return k;
        QString owner, name = T[k].Name();
        if (IsSym(T, k + 1, ".") && k + 2 < Size() && T[k + 2].IsName()) { owner = name; name = T[k + 2].Name(); k += 2; }
        ++k;
        QString alias = name;
        if (k < Size() && (T[k].Kind == TTokKind::QuotedIdent || (T[k].IsWord() && !Keywords().contains(T[k].Upper) && T[k].Upper != QLatin1String("RETURN")
                                                                 && T[k].Upper != QLatin1String("LOG"))))
            alias = T[k++].Name();
        out << qMakePair(alias, R.Table ? R.Table(owner, name) : PhysicalName(owner, name));
        return k;
    }

    TToks& T;
    const TNameResolver& R;
};

} // namespace

void RewriteRowids(TToks& toks, const TNameResolver& resolver)
{
    bool any = false;
    for (const TTok& t : toks) any = any || (t.Kind == TTokKind::Word && t.Upper == QLatin1String("ROWID"));
    if (!any) return;
    TRowidRewriter(toks, resolver).Run();
}

} // namespace dac::standin
