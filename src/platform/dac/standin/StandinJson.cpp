// The IS JSON condition of the stand-in: the rewrite of "expr IS [NOT] JSON ..." into a call
// SQLite runs, and the function that reads a text as JSON.
//
// The reading is strict JSON syntax (RFC 8259). Oracle's default, lax syntax, accepts more
// (unquoted field names, other spellings of literals and numerals) without a complete published
// grammar: a text that is not strict JSON is FALSE under lax syntax only when a reader more
// generous than any lax one refuses it too, and refused with ORA-03001 otherwise. So is a scalar at top level without ALLOW or DISALLOW SCALARS (whether it
// is well-formed depends on the database's compatibility level) and text that is not UTF-8.

#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace dac::standin {

namespace {

// ---------------------------------------------------------------------------
// Reading a text as strict JSON

enum class TJsonText { Container, Scalar, Invalid, DuplicateKey, NotUtf8 };

class TStrictJson {
public:
    TStrictJson(const unsigned char* p, qsizetype n, bool uniqueKeys) : P(p), E(p + n), Unique(uniqueKeys) {}

    TJsonText Read()
    {
        Space();
        const bool container = P < E && (*P == '{' || *P == '[');
        const bool ok = Document();
        if (NotUtf8) return TJsonText::NotUtf8;
        if (!ok) return TJsonText::Invalid;
        if (Duplicate) return TJsonText::DuplicateKey;
        return container ? TJsonText::Container : TJsonText::Scalar;
    }

private:
    struct TFrame {
        bool Object = false;
        std::set<std::u16string> Keys;
    };

    const unsigned char* P;
    const unsigned char* E;
    bool Unique;
    bool Duplicate = false;
    bool NotUtf8 = false;
    std::vector<TFrame> Stack;   // open objects and arrays: no recursion, so no depth limit

    static bool Digit(unsigned char c) { return c >= '0' && c <= '9'; }

    void Space()
    {
        while (P < E && (*P == ' ' || *P == '\t' || *P == '\n' || *P == '\r')) ++P;
    }

    bool Literal(const char* word)
    {
        for (const char* w = word; *w; ++w, ++P)
            if (P >= E || *P != static_cast<unsigned char>(*w)) return false;
        return true;
    }

    bool Number()
    {
        if (*P == '-') ++P;
        if (P >= E) return false;
        if (*P == '0') ++P;
        else if (Digit(*P)) while (P < E && Digit(*P)) ++P;
        else return false;
        if (P < E && *P == '.') {
            ++P;
            if (P >= E || !Digit(*P)) return false;
            while (P < E && Digit(*P)) ++P;
        }
        if (P < E && (*P == 'e' || *P == 'E')) {
            ++P;
            if (P < E && (*P == '+' || *P == '-')) ++P;
            if (P >= E || !Digit(*P)) return false;
            while (P < E && Digit(*P)) ++P;
        }
        return true;
    }

    static int Hex(unsigned char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // One UTF-8 sequence at P (its first byte >= 0x80), appended to key as UTF-16 when given.
    bool Utf8(std::u16string* key)
    {
        const unsigned char c = *P;
        int more = 0;
        char32_t cp = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF) { more = 1; cp = c & 0x1F; min = 0x80; }
        else if (c >= 0xE0 && c <= 0xEF) { more = 2; cp = c & 0x0F; min = 0x800; }
        else if (c >= 0xF0 && c <= 0xF4) { more = 3; cp = c & 0x07; min = 0x10000; }
        else return false;
        if (E - P <= more) return false;
        for (int k = 1; k <= more; ++k) {
            if ((P[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (P[k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        P += more + 1;
        if (key) {
            if (cp >= 0x10000) {
                key->push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
                key->push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                key->push_back(char16_t(cp));
            }
        }
        return true;
    }

    // A string at P (the opening quote); its value as UTF-16 in key when given.
    bool String(std::u16string* key)
    {
        ++P;
        while (P < E) {
            const unsigned char c = *P;
            if (c == '"') { ++P; return true; }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!Utf8(key)) { NotUtf8 = true; return false; }
                continue;
            }
            ++P;
            if (c != '\\') {
                if (key) key->push_back(char16_t(c));
                continue;
            }
            if (P >= E) return false;
            const unsigned char x = *P++;
            char16_t unit = 0;
            switch (x) {
            case '"': case '\\': case '/': unit = x; break;
            case 'b': unit = '\b'; break;
            case 'f': unit = '\f'; break;
            case 'n': unit = '\n'; break;
            case 'r': unit = '\r'; break;
            case 't': unit = '\t'; break;
            case 'u': {
                if (E - P < 4) return false;
                int v = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = Hex(P[k]);
                    if (h < 0) return false;
                    v = v * 16 + h;
                }
                P += 4;
                unit = char16_t(v);
                break;
            }
            default: return false;
            }
            if (key) key->push_back(unit);
        }
        return false;
    }

    // A member's name and its colon, in the innermost object.
    bool Member()
    {
        Space();
        if (P >= E || *P != '"') return false;
        std::u16string key;
        if (!String(Unique ? &key : nullptr)) return false;
        if (Unique && !Stack.back().Keys.insert(std::move(key)).second) Duplicate = true;
        Space();
        if (P >= E || *P != ':') return false;
        ++P;
        return true;
    }

    bool Document()
    {
        bool wantValue = true;
        for (;;) {
            Space();
            if (wantValue) {
                if (P >= E) return false;
                const unsigned char c = *P;
                if (c == '{' || c == '[') {
                    ++P;
                    Stack.push_back(TFrame{c == '{', {}});
                    Space();
                    if (P < E && *P == (c == '{' ? '}' : ']')) {
                        ++P;
                        Stack.pop_back();
                        wantValue = false;
                    } else if (c == '{' && !Member()) {
                        return false;
                    }
                    continue;
                }
                if (c == '"') { if (!String(nullptr)) return false; }
                else if (c == '-' || Digit(c)) { if (!Number()) return false; }
                else if (c == 't') { if (!Literal("true")) return false; }
                else if (c == 'f') { if (!Literal("false")) return false; }
                else if (c == 'n') { if (!Literal("null")) return false; }
                else return false;
                wantValue = false;
                continue;
            }
            if (Stack.empty()) return P == E;
            if (P >= E) return false;
            const bool object = Stack.back().Object;
            if (*P == ',') {
                ++P;
                if (object && !Member()) return false;
                wantValue = true;
            } else if (*P == (object ? '}' : ']')) {
                ++P;
                Stack.pop_back();
            } else {
                return false;
            }
        }
    }
};

// ---------------------------------------------------------------------------
// Whether a text could be JSON under any lax reading

// A reader more generous than Oracle's lax syntax can be: values are objects, arrays, strings in
// double or single quotes (any escapes and characters inside) and words (letters, digits, "_",
// "$", "+", "-", ".", any byte of a multi-byte character), field names strings or words, trailing
// commas allowed. A text it refuses is no JSON under lax syntax either (a bare phrase, a cut
// document, unbalanced brackets), so IS JSON is FALSE for it; one it takes and strict JSON does
// not is a question of lax syntax the stand-in leaves unanswered.
class TGenerousJson {
public:
    TGenerousJson(const unsigned char* p, qsizetype n) : P(p), E(p + n) {}

    bool Read()
    {
        if (!Value()) return false;
        while (!Stack.empty()) {
            Space();
            if (P >= E) return false;
            const bool object = Stack.back();
            if (*P == ',') {
                ++P;
                Space();
                if (P < E && *P == (object ? '}' : ']')) continue;   // a trailing comma
                if (object && !Member()) return false;
                if (!Value()) return false;
            } else if (*P == (object ? '}' : ']')) {
                ++P;
                Stack.pop_back();
            } else {
                return false;
            }
        }
        Space();
        return P == E;
    }

private:
    const unsigned char* P;
    const unsigned char* E;
    std::vector<bool> Stack;   // open containers: true for an object

    static bool WordByte(unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '+' || c == '-'
               || c == '.' || c >= 0x80;
    }
    void Space()
    {
        for (;;) {
            if (P < E && (*P == ' ' || (*P >= '\t' && *P <= '\r'))) ++P;
            else if (E - P >= 2 && P[0] == 0xC2 && P[1] == 0xA0) P += 2;   // no-break space
            else return;
        }
    }
    bool Quoted()
    {
        const unsigned char q = *P++;
        while (P < E && *P != q) P += *P == '\\' && E - P > 1 ? 2 : 1;
        if (P >= E) return false;
        ++P;
        return true;
    }
    bool Scalar()
    {
        if (P >= E) return false;
        if (*P == '"' || *P == '\'') return Quoted();
        if (!WordByte(*P)) return false;
        while (P < E && WordByte(*P) && !(E - P >= 2 && P[0] == 0xC2 && P[1] == 0xA0)) ++P;
        return true;
    }
    bool Member()
    {
        Space();
        if (!Scalar()) return false;
        Space();
        if (P >= E || *P != ':') return false;
        ++P;
        return true;
    }
    // One value: a scalar, or the opening of a container (whose first member or element is read).
    bool Value()
    {
        for (;;) {
            Space();
            if (P >= E) return false;
            if (*P != '{' && *P != '[') return Scalar();
            const bool object = *P == '{';
            ++P;
            Stack.push_back(object);
            Space();
            if (P < E && *P == (object ? '}' : ']')) {
                ++P;
                Stack.pop_back();
                return true;
            }
            if (object && !Member()) return false;
        }
    }
};

// KS_IS_JSON(value, strict, scalars, uniqueKeys): 1 or 0; NULL for NULL or an empty value.
// scalars: 0 not said, 1 ALLOW SCALARS, 2 DISALLOW SCALARS.
void FnIsJson(sqlite3_context* c, int, sqlite3_value** a)
{
    try {
        const int type = sqlite3_value_type(a[0]);
        if (type == SQLITE_NULL) { sqlite3_result_null(c); return; }
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) NotSupported(QStringLiteral("the IS JSON condition on a number"));
        const bool strict = sqlite3_value_int(a[1]) != 0;
        const int scalars = sqlite3_value_int(a[2]);
        const bool unique = sqlite3_value_int(a[3]) != 0;
        const auto* p = static_cast<const unsigned char*>(type == SQLITE_BLOB ? sqlite3_value_blob(a[0]) : sqlite3_value_text(a[0]));
        const int n = sqlite3_value_bytes(a[0]);
        if (n == 0) { sqlite3_result_null(c); return; }
        // Oracle detects UTF-16 and UTF-32 in binary JSON and may skip a byte-order mark; neither is read here.
        bool zero = false;
        for (int k = 0; k < n && k < 4; ++k) zero = zero || p[k] == 0;
        if (zero || (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF))
            NotSupported(QStringLiteral("the IS JSON condition on JSON not in UTF-8 or with a byte-order mark"));
        switch (TStrictJson(p, n, unique).Read()) {
        case TJsonText::Container: sqlite3_result_int(c, 1); return;
        case TJsonText::DuplicateKey: sqlite3_result_int(c, 0); return;
        case TJsonText::NotUtf8: NotSupported(QStringLiteral("the IS JSON condition on text that is not UTF-8"));
        case TJsonText::Scalar:
            if (scalars == 0) NotSupported(QStringLiteral("the IS JSON condition on a scalar value without ALLOW or DISALLOW SCALARS"));
            sqlite3_result_int(c, scalars == 1 ? 1 : 0);
            return;
        case TJsonText::Invalid:
            if (!strict && TGenerousJson(p, n).Read())
                NotSupported(QStringLiteral("the IS JSON condition with lax syntax on text that is not strict JSON"));
            sqlite3_result_int(c, 0);
            return;
        }
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), m.size());
    }
}

// ---------------------------------------------------------------------------
// The rewrite

// Where the operand of the condition whose IS is at i begins; -1 when it is not one value.
int OperandStart(const TToks& s, int i)
{
    int j = i - 1;
    if (j < 0) return -1;
    int start = -1;
    if (IsSym(s, j, ")")) {
        int depth = 0;
        for (int k = j; k >= 0; --k) {
            if (IsSym(s, k, ")")) ++depth;
            else if (IsSym(s, k, "(") && --depth == 0) { start = k; break; }
        }
        if (start < 0) return -1;
        if (start > 0 && s[start - 1].IsName() && !(s[start - 1].IsWord() && Keywords().contains(s[start - 1].Upper))) --start;
    } else if (IsWordAt(s, j, "END")) {
        int depth = 0;
        for (int k = j; k >= 0; --k) {
            if (IsWordAt(s, k, "END")) ++depth;
            else if (IsWordAt(s, k, "CASE") && --depth == 0) { start = k; break; }
        }
        if (start < 0) return -1;
        return start;
    } else if (s[j].IsName() || s[j].Kind == TTokKind::String || s[j].Kind == TTokKind::Bind) {
        start = j;
    } else {
        return -1;
    }
    while (start >= 2 && IsSym(s, start - 1, ".") && s[start - 2].IsName()) start -= 2;
    // An operator before the value would make the operand an expression the rewrite does not take whole.
    if (start > 0 && s[start - 1].Kind == TTokKind::Symbol && !IsSym(s, start - 1, "(") && !IsSym(s, start - 1, ",")) return -1;
    return start;
}

// ---------------------------------------------------------------------------
// JSON_TABLE

// A path of the subset JSON_TABLE runs here: "$", then ".name", ."quoted name" or "[n]" steps;
// a row path may end in "[*]". False for any other path (filters, wildcards elsewhere, ...).
struct TPathStep {
    QString Field;   // a member's name, or empty for an index
    int Index = -1;
};

bool ParseJsonPath(const QString& path, bool rowPath, std::vector<TPathStep>& steps, bool& each)
{
    steps.clear();
    each = false;
    const QString p = path.trimmed();
    if (!p.startsWith(u'$')) return false;
    int k = 1;
    while (k < p.size()) {
        if (each) return false;
        if (p[k] == u'.') {
            ++k;
            TPathStep step;
            if (k < p.size() && p[k] == u'"') {
                const int end = int(p.indexOf(u'"', k + 1));
                if (end < 0) return false;
                step.Field = p.mid(k + 1, end - k - 1);
                if (step.Field.contains(u'\\')) return false;
                k = end + 1;
            } else {
                const int start = k;
                while (k < p.size() && (p[k].isLetterOrNumber() || p[k] == u'_' || p[k] == u'$')) ++k;
                if (k == start || p[start].isDigit()) return false;
                step.Field = p.mid(start, k - start);
            }
            steps.push_back(step);
        } else if (p[k] == u'[') {
            const int end = int(p.indexOf(u']', k));
            if (end < 0) return false;
            const QString inside = p.mid(k + 1, end - k - 1).trimmed();
            if (inside == QLatin1String("*")) {
                if (!rowPath) return false;
                each = true;
            } else {
                bool ok = false;
                const int n = inside.toInt(&ok);
                if (!ok || n < 0 || inside.startsWith(u'+')) return false;
                TPathStep step;
                step.Index = n;
                steps.push_back(step);
            }
            k = end + 1;
        } else {
            return false;
        }
    }
    return true;
}

// JSON text read in place: the document's bytes stay as written (members in their order, numbers
// with their digits), so a FORMAT JSON column gives the text Oracle gives. Every reader below
// runs over text the strict reader accepted and Minified() cleared of blanks.
using TSlice = std::pair<qsizetype, qsizetype>;   // [begin, end) of one value

QByteArray Minified(const unsigned char* p, qsizetype n)
{
    QByteArray out;
    out.reserve(n);
    bool inString = false;
    for (qsizetype k = 0; k < n; ++k) {
        const char c = char(p[k]);
        if (inString) {
            out += c;
            if (c == '\\' && k + 1 < n) out += char(p[++k]);
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// The end of the value starting at k.
qsizetype ValueEnd(const QByteArray& s, qsizetype k)
{
    int depth = 0;
    bool inString = false;
    for (; k < s.size(); ++k) {
        const char c = s[k];
        if (inString) {
            if (c == '\\') ++k;
            else if (c == '"') {
                inString = false;
                if (depth == 0) return k + 1;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth <= 0) return depth < 0 ? k : k + 1;
        } else if (depth == 0 && c == ',') {
            return k;
        }
    }
    return k;
}

// A scalar's value as QJsonValue reads it (a string unescaped, a number as a double).
QJsonValue ScalarValue(const QByteArray& s, TSlice v)
{
    const QJsonDocument d = QJsonDocument::fromJson('[' + s.mid(v.first, v.second - v.first) + ']');
    return d.isArray() && !d.array().isEmpty() ? d.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

bool SameKey(const QByteArray& s, TSlice key, const QByteArray& field)
{
    const QByteArrayView inside(s.constData() + key.first + 1, key.second - key.first - 2);
    if (!inside.contains('\\')) return inside == field;
    return ScalarValue(s, key).toString().toUtf8() == field;
}

// The value a path leads to from v, read in lax mode: an index of 0 on a value that is no array
// is the value itself. False when the path leads nowhere.
bool Follow(const QByteArray& s, TSlice v, const std::vector<TPathStep>& steps, TSlice& out)
{
    for (const TPathStep& step : steps) {
        if (v.first >= v.second) return false;
        const char open = s[v.first];
        if (!step.Field.isNull() && step.Index < 0) {
            if (open != '{') return false;
            const QByteArray field = step.Field.toUtf8();
            bool found = false;
            for (qsizetype k = v.first + 1; k < v.second - 1 && !found;) {
                const TSlice key{k, ValueEnd(s, k)};
                const TSlice value{key.second + 1, ValueEnd(s, key.second + 1)};
                if (SameKey(s, key, field)) {
                    v = value;
                    found = true;
                }
                k = value.second + 1;
            }
            if (!found) return false;
        } else if (open == '[') {
            int index = 0;
            bool found = false;
            for (qsizetype k = v.first + 1; k < v.second - 1 && !found; ++index) {
                const TSlice element{k, ValueEnd(s, k)};
                if (index == step.Index) {
                    v = element;
                    found = true;
                }
                k = element.second + 1;
            }
            if (!found) return false;
        } else if (step.Index != 0) {
            return false;
        }
    }
    out = v;
    return true;
}

std::vector<TSlice> Elements(const QByteArray& s, TSlice v)
{
    std::vector<TSlice> out;
    for (qsizetype k = v.first + 1; k < v.second - 1;) {
        const TSlice element{k, ValueEnd(s, k)};
        out.push_back(element);
        k = element.second + 1;
    }
    return out;
}

// A document's text as JSON, without its blanks: false when it is none (JSON_TABLE's NULL ON
// ERROR gives no rows); ORA-03001 where only lax syntax could read it.
bool ReadDocument(sqlite3_value* doc, QByteArray& out)
{
    const int type = sqlite3_value_type(doc);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(doc)));
        return true;
    }
    const auto* p = static_cast<const unsigned char*>(type == SQLITE_BLOB ? sqlite3_value_blob(doc) : sqlite3_value_text(doc));
    const int n = sqlite3_value_bytes(doc);
    if (n == 0) return false;
    switch (TStrictJson(p, n, false).Read()) {
    case TJsonText::Container: case TJsonText::Scalar: case TJsonText::DuplicateKey: break;
    case TJsonText::NotUtf8: NotSupported(QStringLiteral("JSON_TABLE over text that is not UTF-8"));
    case TJsonText::Invalid:
        if (TGenerousJson(p, n).Read()) NotSupported(QStringLiteral("JSON_TABLE over a document in lax JSON syntax"));
        return false;
    }
    out = Minified(p, n);
    return !out.isEmpty();
}

QString ArgText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// The row paths of a JSON_TABLE: its own, then each NESTED PATH with the path it is nested in.
struct TRowNode {
    int Parent = -1;
    std::vector<TPathStep> Steps;
    bool Each = false;
    std::vector<int> Children;
};

// One row of the table: for each row path, its item and that item's number, or none where the
// path gave no item to this row.
struct TRowEntry {
    int Ordinal = 0;
    TSlice Item{0, 0};
};
using TTableRow = std::vector<std::optional<TRowEntry>>;

class TRowMaker {
public:
    TRowMaker(const QByteArray& doc, const std::vector<TRowNode>& nodes) : Doc(doc), Nodes(nodes) {}

    // Each item of a row path gives rows with its nested paths: those of sibling paths one after
    // the other (a union), the item alone when none gives any (an outer join).
    std::vector<TTableRow> Rows(int node, TSlice from) const
    {
        std::vector<TTableRow> out;
        TSlice item;
        if (!Follow(Doc, from, Nodes[size_t(node)].Steps, item)) return out;
        std::vector<TSlice> items;
        if (Nodes[size_t(node)].Each && Doc[item.first] == '[') items = Elements(Doc, item);
        else items.push_back(item);
        for (size_t k = 0; k < items.size(); ++k) {
            std::vector<TTableRow> nested;
            for (int child : Nodes[size_t(node)].Children) {
                std::vector<TTableRow> rows = Rows(child, items[k]);
                nested.insert(nested.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
            }
            if (nested.empty()) nested.push_back(TTableRow(Nodes.size()));
            for (TTableRow& row : nested) {
                row[size_t(node)] = TRowEntry{int(k) + 1, items[k]};
                out.push_back(std::move(row));
            }
        }
        return out;
    }

private:
    const QByteArray& Doc;
    const std::vector<TRowNode>& Nodes;
};

// KS_JSON_ROWS(document, row path [, parent, nested path]...): the table's rows as a JSON array
// for json_each; each row an array with, for each row path, [number, item] or null.
void FnJsonRows(sqlite3_context* c, int argc, sqlite3_value** a)
{
    try {
        if (sqlite3_value_type(a[0]) == SQLITE_NULL) { sqlite3_result_null(c); return; }
        std::vector<TRowNode> nodes(1);
        if (!ParseJsonPath(ArgText(a[1]), true, nodes[0].Steps, nodes[0].Each)) NotSupported(QStringLiteral("this JSON_TABLE row path"));
        for (int k = 2; k + 1 < argc; k += 2) {
            TRowNode node;
            node.Parent = sqlite3_value_int(a[k]);
            if (node.Parent < 0 || node.Parent >= int(nodes.size())) NotSupported(QStringLiteral("this JSON_TABLE row path"));
            if (!ParseJsonPath(ArgText(a[k + 1]), true, node.Steps, node.Each)) NotSupported(QStringLiteral("this JSON_TABLE row path"));
            nodes[size_t(node.Parent)].Children.push_back(int(nodes.size()));
            nodes.push_back(std::move(node));
        }
        QByteArray doc;
        if (!ReadDocument(a[0], doc)) { sqlite3_result_null(c); return; }
        const std::vector<TTableRow> rows = TRowMaker(doc, nodes).Rows(0, TSlice{0, doc.size()});
        QByteArray text = "[";
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r > 0) text += ',';
            text += '[';
            for (size_t n = 0; n < rows[r].size(); ++n) {
                if (n > 0) text += ',';
                const auto& e = rows[r][n];
                if (!e) {
                    text += "null";
                    continue;
                }
                text += '[' + QByteArray::number(e->Ordinal) + ',';
                text.append(doc.constData() + e->Item.first, e->Item.second - e->Item.first);
                text += ']';
            }
            text += ']';
        }
        text += ']';
        sqlite3_result_text(c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), m.size());
    }
}

// The kinds of JSON_TABLE columns and their FORMAT JSON wrappers.
enum TJsonColumnKind { jcValue, jcOrdinality, jcExists, jcQuery };
enum TJsonWrapper { jwNone, jwAlways, jwConditional };
enum TJsonScalars { jsUnsaid, jsAllow, jsDisallow };

// A value for a VARCHAR2(length) or NUMBER(p, scale) column from a JSON scalar; NULL where
// Oracle's NULL ON ERROR gives NULL (a text too long, no number).
void ResultScalar(sqlite3_context* c, const QJsonValue& v, const QString& type, qint64 length, qint64 scale)
{
    if (v.isNull() || v.isUndefined() || v.isObject() || v.isArray()) { sqlite3_result_null(c); return; }
    if (type == QLatin1String("VARCHAR2")) {
        QString text;
        if (v.isString()) text = v.toString();
        else if (v.isBool()) text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (v.isDouble()) {
            const double d = v.toDouble();
            text = d == std::floor(d) && std::fabs(d) < 9.0e15 ? NumberText(qint64(d)) : NumberText(d);
        }
        if (text.toUtf8().size() > length) { sqlite3_result_null(c); return; }
        fn::ResultText(c, text);
        return;
    }
    // NUMBER(p, s): a number, or a text that is one.
    double d = 0;
    if (v.isDouble()) d = v.toDouble();
    else if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok) { sqlite3_result_null(c); return; }
    } else {
        sqlite3_result_null(c);
        return;
    }
    if (scale >= 0 && scale <= 15) {
        const double f = std::pow(10.0, double(scale));
        d = std::round(d * f) / f;   // half away from zero, as NUMBER(p, s) rounds
    }
    if (d == std::floor(d) && std::fabs(d) < 9.0e15) sqlite3_result_int64(c, qint64(d));
    else sqlite3_result_double(c, d);
}

// KS_JSON_COLUMN(row, row path, kind, column path, type, length, scale, wrapper, scalars): one
// column of one row of KS_JSON_ROWS. NULL where the row has no item of the column's row path,
// and where Oracle's NULL ON ERROR and NULL ON EMPTY give NULL.
void FnJsonColumn(sqlite3_context* c, int, sqlite3_value** a)
{
    try {
        const QByteArray row(reinterpret_cast<const char*>(sqlite3_value_text(a[0])), sqlite3_value_bytes(a[0]));
        TSlice entry;
        if (row.isEmpty() || !Follow(row, TSlice{0, row.size()}, {TPathStep{QString(), sqlite3_value_int(a[1])}}, entry)
            || row[entry.first] != '[') {
            sqlite3_result_null(c);
            return;
        }
        const qsizetype comma = row.indexOf(',', entry.first);
        const TSlice item{comma + 1, entry.second - 1};
        const int kind = sqlite3_value_int(a[2]);
        if (kind == jcOrdinality) {
            sqlite3_result_int64(c, row.mid(entry.first + 1, comma - entry.first - 1).toLongLong());
            return;
        }
        std::vector<TPathStep> steps;
        bool each = false;
        if (!ParseJsonPath(ArgText(a[3]), false, steps, each)) NotSupported(QStringLiteral("this JSON_TABLE column path"));
        const QString type = ArgText(a[4]);
        const qint64 length = sqlite3_value_int64(a[5]);
        TSlice v;
        const bool found = Follow(row, item, steps, v);
        if (kind == jcExists) {
            if (type == QLatin1String("VARCHAR2")) ResultScalar(c, QJsonValue(found), type, length, -1);
            else sqlite3_result_int(c, found ? 1 : 0);
            return;
        }
        if (!found) { sqlite3_result_null(c); return; }
        const bool container = row[v.first] == '{' || row[v.first] == '[';
        if (kind == jcValue) {
            if (container) sqlite3_result_null(c);
            else ResultScalar(c, ScalarValue(row, v), type, length, sqlite3_value_int64(a[6]));
            return;
        }
        // FORMAT JSON: the value's JSON text, wrapped in an array as the wrapper clause says.
        QByteArray text = row.mid(v.first, v.second - v.first);
        const int wrapper = sqlite3_value_int(a[7]);
        if (wrapper == jwAlways || (wrapper == jwConditional && !container)) {
            text = '[' + text + ']';
        } else if (!container) {
            // Whether a scalar is returned alone depends on the release unless the column says.
            const int scalars = sqlite3_value_int(a[8]);
            if (scalars == jsUnsaid) NotSupported(QStringLiteral("a JSON_TABLE FORMAT JSON column giving a scalar without ALLOW or DISALLOW SCALARS"));
            if (scalars == jsDisallow) { sqlite3_result_null(c); return; }
        }
        if (text.size() > length) { sqlite3_result_null(c); return; }
        sqlite3_result_text(c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), m.size());
    }
}

} // namespace

TToks RewriteIsJson(const TToks& in)
{
    TToks s = in;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        if (!IsWordAt(s, i, "IS")) continue;
        const bool negated = IsWordAt(s, i + 1, "NOT");
        int k = i + (negated ? 2 : 1);
        if (!IsWordAt(s, k, "JSON")) continue;
        ++k;
        int strict = 0, scalars = 0, unique = 0;
        for (;;) {
            if (IsWordAt(s, k, "FORMAT") && IsWordAt(s, k + 1, "JSON")) k += 2;
            else if (IsWordAt(s, k, "STRICT")) { strict = 1; ++k; }
            else if (IsWordAt(s, k, "LAX")) { strict = 0; ++k; }
            else if (IsSym(s, k, "(") && (IsWordAt(s, k + 1, "STRICT") || IsWordAt(s, k + 1, "LAX")) && IsSym(s, k + 2, ")")) {
                strict = IsWordAt(s, k + 1, "STRICT") ? 1 : 0;
                k += 3;
            }
            else if (IsWordAt(s, k, "ALLOW") && IsWordAt(s, k + 1, "SCALARS")) { scalars = 1; k += 2; }
            else if (IsWordAt(s, k, "DISALLOW") && IsWordAt(s, k + 1, "SCALARS")) { scalars = 2; k += 2; }
            else if (IsWordAt(s, k, "WITH") && IsWordAt(s, k + 1, "UNIQUE") && IsWordAt(s, k + 2, "KEYS")) { unique = 1; k += 3; }
            else if (IsWordAt(s, k, "WITHOUT") && IsWordAt(s, k + 1, "UNIQUE") && IsWordAt(s, k + 2, "KEYS")) { unique = 0; k += 3; }
            else break;
        }
        for (const char* w : {"VALIDATE", "USING", "OBJECT", "ARRAY", "SCALAR"})
            if (IsWordAt(s, k, w)) NotSupported(QStringLiteral("IS JSON %1").arg(s[k].Upper));
        if (IsSym(s, k, "(")) NotSupported(QStringLiteral("IS JSON with this list of modifiers"));
        const int start = OperandStart(s, i);
        if (start < 0) NotSupported(QStringLiteral("the IS JSON condition on this expression"));
        TToks call = {SymTok(QStringLiteral("(")), WordTok(QStringLiteral("KS_IS_JSON")), SymTok(QStringLiteral("("))};
        call.insert(call.end(), s.begin() + start, s.begin() + i);
        for (const int flag : {strict, scalars, unique}) {
            call.push_back(SymTok(QStringLiteral(",")));
            call.push_back(NumTok(QString::number(flag)));
        }
        call.push_back(SymTok(QStringLiteral(")")));
        call.push_back(SymTok(QStringLiteral("=")));
        call.push_back(NumTok(negated ? QStringLiteral("0") : QStringLiteral("1")));
        call.push_back(SymTok(QStringLiteral(")")));
        s.erase(s.begin() + start, s.begin() + k);
        s.insert(s.begin() + start, call.begin(), call.end());
        i = start + static_cast<int>(call.size()) - 1;
    }
    return s;
}

namespace {

struct TJsonColumn {
    QString Name;
    int Node = 0;   // the row path it reads: 0 the table's, then the NESTED PATHs in their order
    int Kind = jcValue;
    QString Type, Path;
    qint64 Length = 0, Scale = -1;
    int Wrapper = jwNone, Scalars = jsUnsaid;
};

struct TJsonNested {
    int Parent = 0;
    QString Path;
};

void CheckColumnPath(const QString& path, bool rowPath)
{
    std::vector<TPathStep> steps;
    bool each = false;
    if (!ParseJsonPath(path, rowPath, steps, each))
        NotSupported((rowPath ? QStringLiteral("the JSON_TABLE row path '%1'") : QStringLiteral("the JSON_TABLE column path '%1'")).arg(path));
}

// The column definitions of tokens [from, to) of the COLUMNS clause of row path `node`.
void ReadJsonColumns(const TToks& t, int from, int to, int node, std::vector<TJsonNested>& nested, std::vector<TJsonColumn>& columns)
{
    int depth = 0, start = from;
    for (int j = from; j <= to; ++j) {
        if (j < to && IsSym(t, j, "(")) { ++depth; continue; }
        if (j < to && IsSym(t, j, ")")) { --depth; continue; }
        if (j < to && !(depth == 0 && IsSym(t, j, ","))) continue;
        // One column definition [start, j).
        int m = start;
        start = j + 1;
        if (m >= j || !t[m].IsName()) throw rtl::EOraError(QStringLiteral("ORA-00904: : invalid identifier"));
        if (IsWordAt(t, m, "NESTED") && !IsWordAt(t, m + 1, "FOR")) {
            if (IsWordAt(t, ++m, "PATH")) ++m;
            if (m >= j || t[m].Kind != TTokKind::String) NotSupported(QStringLiteral("JSON_TABLE ... NESTED without a path literal"));
            CheckColumnPath(t[m].Text, true);
            const int child = int(nested.size()) + 1;
            nested.push_back(TJsonNested{node, t[m].Text});
            ++m;
            if (!IsWordAt(t, m, "COLUMNS") || !IsSym(t, m + 1, "(") || MatchParen(t, m + 1) != j - 1)
                NotSupported(QStringLiteral("JSON_TABLE ... NESTED PATH ... %1").arg(m < j ? t[m].Upper : QString()));
            ReadJsonColumns(t, m + 2, j - 1, child, nested, columns);
            continue;
        }
        TJsonColumn col;
        col.Node = node;
        col.Name = t[m++].Name();
        if (IsWordAt(t, m, "FOR") && IsWordAt(t, m + 1, "ORDINALITY") && m + 2 == j) {
            col.Kind = jcOrdinality;
        } else {
            if (m >= j) NotSupported(QStringLiteral("JSON_TABLE columns without a type"));
            const QString type = t[m].Upper;
            ++m;
            if (type == QLatin1String("VARCHAR2")) {
                col.Type = type;
                col.Length = 4000;
                if (IsSym(t, m, "(")) {
                    if (t[m + 1].Kind != TTokKind::Number) throw rtl::EOraError(QStringLiteral("ORA-00910: specified length too long for its datatype"));
                    col.Length = t[m + 1].Text.toLongLong();
                    m += 2;
                    if (IsWordAt(t, m, "BYTE")) ++m;
                    if (IsWordAt(t, m, "CHAR")) NotSupported(QStringLiteral("JSON_TABLE columns of a length in characters"));
                    if (!IsSym(t, m, ")")) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
                    ++m;
                }
            } else if (type == QLatin1String("NUMBER") || type == QLatin1String("INTEGER")) {
                col.Type = QStringLiteral("NUMBER");
                if (type == QLatin1String("INTEGER")) col.Scale = 0;
                if (type == QLatin1String("NUMBER") && IsSym(t, m, "(")) {
                    const int e = MatchParen(t, m);
                    if (e < 0) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
                    col.Scale = IsSym(t, m + 2, ",") ? t[m + 3].Text.toLongLong() : 0;
                    m = e + 1;
                }
            } else {
                NotSupported(QStringLiteral("JSON_TABLE columns of type %1").arg(type));
            }
            if (IsWordAt(t, m, "FORMAT") && IsWordAt(t, m + 1, "JSON")) {
                // A JSON_QUERY column: the value's own JSON text.
                if (col.Type != QLatin1String("VARCHAR2")) NotSupported(QStringLiteral("JSON_TABLE FORMAT JSON columns of type %1").arg(col.Type));
                col.Kind = jcQuery;
                m += 2;
                if ((IsWordAt(t, m, "ALLOW") || IsWordAt(t, m, "DISALLOW")) && IsWordAt(t, m + 1, "SCALARS")) {
                    col.Scalars = IsWordAt(t, m, "ALLOW") ? jsAllow : jsDisallow;
                    m += 2;
                }
                if (IsWordAt(t, m, "WITHOUT")) {
                    ++m;
                    if (IsWordAt(t, m, "ARRAY")) ++m;
                    if (!IsWordAt(t, m++, "WRAPPER")) NotSupported(QStringLiteral("JSON_TABLE columns ... WITHOUT without WRAPPER"));
                } else if (IsWordAt(t, m, "WITH")) {
                    ++m;
                    col.Wrapper = jwAlways;
                    if (IsWordAt(t, m, "CONDITIONAL")) col.Wrapper = jwConditional;
                    if (IsWordAt(t, m, "CONDITIONAL") || IsWordAt(t, m, "UNCONDITIONAL")) ++m;
                    if (IsWordAt(t, m, "ARRAY")) ++m;
                    if (!IsWordAt(t, m++, "WRAPPER")) NotSupported(QStringLiteral("JSON_TABLE columns ... WITH without WRAPPER"));
                }
            } else if (IsWordAt(t, m, "EXISTS")) {
                col.Kind = jcExists;
                ++m;
            } else if (IsWordAt(t, m, "FORMAT")) {
                NotSupported(QStringLiteral("JSON_TABLE columns FORMAT %1").arg(m + 1 < j ? t[m + 1].Upper : QString()));
            }
            if (!IsWordAt(t, m, "PATH") || m + 1 >= j || t[m + 1].Kind != TTokKind::String)
                NotSupported(QStringLiteral("JSON_TABLE columns without a PATH"));
            col.Path = t[m + 1].Text;
            CheckColumnPath(col.Path, false);
            m += 2;
            // The default error handling, said aloud: NULL (FALSE for EXISTS) on error and on empty.
            const char* quiet = col.Kind == jcExists ? "FALSE" : "NULL";
            while (m < j && IsWordAt(t, m, quiet) && IsWordAt(t, m + 1, "ON")
                   && (IsWordAt(t, m + 2, "ERROR") || (col.Kind != jcExists && IsWordAt(t, m + 2, "EMPTY"))))
                m += 3;
            if (m != j) NotSupported(QStringLiteral("JSON_TABLE columns ... %1").arg(t[m].Upper));
        }
        for (const TJsonColumn& other : columns)
            if (other.Name == col.Name) throw rtl::EOraError(QStringLiteral("ORA-00957: duplicate column name"));
        columns.push_back(col);
    }
}

} // namespace

void RewriteJsonTables(TToks& t)
{
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (!IsWordAt(t, i, "JSON_TABLE") || !IsSym(t, i + 1, "(") || IsSym(t, i - 1, ".")) continue;
        const int close = MatchParen(t, i + 1);
        if (close < 0) return;
        // The document, up to the first comma at this depth.
        int k = i + 2, depth = 0;
        for (; k < close; ++k) {
            if (IsSym(t, k, "(")) ++depth;
            else if (IsSym(t, k, ")")) --depth;
            else if (depth == 0 && IsSym(t, k, ",")) break;
        }
        int docEnd = k;
        if (docEnd - 2 > i + 2 && IsWordAt(t, docEnd - 2, "FORMAT") && IsWordAt(t, docEnd - 1, "JSON")) docEnd -= 2;
        if (docEnd <= i + 2 || k >= close) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
        ++k;
        if (k >= close || t[k].Kind != TTokKind::String) NotSupported(QStringLiteral("JSON_TABLE without a row path literal"));
        const QString rowPath = t[k].Text;
        CheckColumnPath(rowPath, true);
        ++k;
        if (IsWordAt(t, k, "NULL") && IsWordAt(t, k + 1, "ON") && IsWordAt(t, k + 2, "ERROR")) k += 3;
        if (!IsWordAt(t, k, "COLUMNS")) NotSupported(QStringLiteral("JSON_TABLE ... %1").arg(k < close ? t[k].Upper : QString()));
        ++k;
        const bool paren = IsSym(t, k, "(");
        const int colsEnd = paren ? MatchParen(t, k) : close;
        if (paren && colsEnd != close - 1) NotSupported(QStringLiteral("JSON_TABLE ... after its COLUMNS"));
        if (paren) ++k;
        std::vector<TJsonNested> nested;
        std::vector<TJsonColumn> columns;
        ReadJsonColumns(t, k, colsEnd, 0, nested, columns);
        // The alias names the row source; its columns are read through it.
        int a = close + 1;
        if (IsWordAt(t, a, "AS")) ++a;
        if (a >= int(t.size()) || !t[a].IsName() || (t[a].IsWord() && Keywords().contains(t[a].Upper)))
            NotSupported(QStringLiteral("JSON_TABLE without an alias"));
        const QString alias = t[a].Name();
        TToks call = {WordTok(QStringLiteral("JSON_EACH")), SymTok(QStringLiteral("(")), WordTok(QStringLiteral("KS_JSON_ROWS")),
                      SymTok(QStringLiteral("("))};
        call.insert(call.end(), t.begin() + i + 2, t.begin() + docEnd);
        call.insert(call.end(), {SymTok(QStringLiteral(",")), StrTok(rowPath)});
        for (const TJsonNested& n : nested)
            call.insert(call.end(), {SymTok(QStringLiteral(",")), NumTok(QString::number(n.Parent)), SymTok(QStringLiteral(",")), StrTok(n.Path)});
        call.insert(call.end(), {SymTok(QStringLiteral(")")), SymTok(QStringLiteral(")"))});
        t.erase(t.begin() + i, t.begin() + close + 1);
        t.insert(t.begin() + i, call.begin(), call.end());
        const int aliasAt = i + int(call.size()) + (a - close - 1);

        // A select item that is a reference alone keeps the column's name as its heading.
        std::set<int> headed;
        for (int sel = 0; sel < int(t.size()); ++sel) {
            if (!IsWordAt(t, sel, "SELECT")) continue;
            int j = sel + 1, itemStart = j, d = 0;
            if (IsWordAt(t, j, "DISTINCT") || IsWordAt(t, j, "UNIQUE") || IsWordAt(t, j, "ALL")) itemStart = ++j;
            for (; j < int(t.size()); ++j) {
                if (IsSym(t, j, "(")) ++d;
                else if (IsSym(t, j, ")")) { if (d-- == 0) break; }
                const bool end = d == 0 && (IsSym(t, j, ",") || IsWordAt(t, j, "FROM") || IsWordAt(t, j, "INTO"));
                if (!end) continue;
                if (j - itemStart == 3 && t[itemStart].IsName() && t[itemStart].Name() == alias && IsSym(t, itemStart + 1, ".")) headed.insert(itemStart);
                if (!IsSym(t, j, ",")) break;
                itemStart = j + 1;
            }
        }

        // Every reference alias.column, anywhere in the statement.
        TToks out;
        out.reserve(t.size());
        for (int r = 0; r < int(t.size()); ++r) {
            const bool qualified = r + 2 < int(t.size()) && r != aliasAt && t[r].IsName() && t[r].Name() == alias && IsSym(t, r + 1, ".")
                                   && t[r + 2].IsName() && !IsSym(t, r - 1, ".");
            const TJsonColumn* col = nullptr;
            if (qualified)
                for (const TJsonColumn& c : columns)
                    if (c.Name == t[r + 2].Name()) col = &c;
            if (!col) {
                if (r != aliasAt && t[r].IsName() && !IsSym(t, r - 1, ".") && !IsSym(t, r + 1, ".") && !IsSym(t, r + 1, "(")
                    && !(r > 0 && (IsValueEnd(t[r - 1]) || IsWordAt(t, r - 1, "AS"))))
                    for (const TJsonColumn& c : columns)
                        if (c.Name == t[r].Name()) NotSupported(QStringLiteral("JSON_TABLE columns named without the alias %1").arg(alias));
                out.push_back(t[r]);
                continue;
            }
            TToks repl;
            const bool cast = col->Kind != jcOrdinality;
            if (cast) repl = {WordTok(QStringLiteral("CAST")), SymTok(QStringLiteral("("))};
            repl.insert(repl.end(), {WordTok(QStringLiteral("KS_JSON_COLUMN")), SymTok(QStringLiteral("(")), NameTok(alias), SymTok(QStringLiteral(".")),
                                     NameTok(QStringLiteral("value"))});
            for (const qint64 n : {qint64(col->Node), qint64(col->Kind)}) repl.insert(repl.end(), {SymTok(QStringLiteral(",")), NumTok(QString::number(n))});
            repl.insert(repl.end(), {SymTok(QStringLiteral(",")), StrTok(col->Path), SymTok(QStringLiteral(",")), StrTok(col->Type)});
            for (const qint64 n : {col->Length, col->Scale, qint64(col->Wrapper), qint64(col->Scalars)})
                repl.insert(repl.end(), {SymTok(QStringLiteral(",")), NumTok(QString::number(n))});
            repl.push_back(SymTok(QStringLiteral(")")));
            if (cast) {
                // The column's type, which the describe reads from the cast.
                repl.push_back(WordTok(QStringLiteral("AS")));
                if (col->Type == QLatin1String("VARCHAR2"))
                    repl.insert(repl.end(), {WordTok(QStringLiteral("VARCHAR2")), SymTok(QStringLiteral("(")),
                                             NumTok(QString::number(col->Length)), SymTok(QStringLiteral(")"))});
                else
                    repl.push_back(WordTok(QStringLiteral("NUMBER")));
                repl.push_back(SymTok(QStringLiteral(")")));
            }
            if (headed.count(r)) repl.insert(repl.end(), {WordTok(QStringLiteral("AS")), NameTok(col->Name)});
            out.insert(out.end(), repl.begin(), repl.end());
            r += 2;
        }
        t = std::move(out);
    }
}

void RegisterJsonFunctions(sqlite3* db)
{
    // Deterministic, so that a CHECK constraint may call it.
    sqlite3_create_function_v2(db, "KS_IS_JSON", 4, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, FnIsJson,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_JSON_ROWS", -1, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, FnJsonRows,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_JSON_COLUMN", 9, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, FnJsonColumn,
                               nullptr, nullptr, nullptr);
}

} // namespace dac::standin
