// The IS JSON condition of the stand-in: the rewrite of "expr IS [NOT] JSON ..." into a call
// SQLite runs, and the function that reads a text as JSON.
//
// The reading is strict JSON syntax (RFC 8259). Oracle's default, lax syntax, accepts more
// (unquoted field names, other spellings of literals and numerals) without a complete published
// grammar, so a text that is not strict JSON under lax syntax is refused with ORA-03001 rather
// than answered FALSE. So is a scalar at top level without ALLOW or DISALLOW SCALARS (whether it
// is well-formed depends on the database's compatibility level) and text that is not UTF-8.

#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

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
            if (!strict) NotSupported(QStringLiteral("the IS JSON condition with lax syntax on text that is not strict JSON"));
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

void RegisterJsonFunctions(sqlite3* db)
{
    // Deterministic, so that a CHECK constraint may call it.
    sqlite3_create_function_v2(db, "KS_IS_JSON", 4, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, FnIsJson,
                               nullptr, nullptr, nullptr);
}

} // namespace dac::standin
