// Binding calls (callee, overload, actuals by formal) and SQL statements inside PL/SQL (their
// tables, INTO targets, and the PL/SQL names that become binds).

#include "platform/dac/standin/plsql/PlsqlCompiler.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin::plsql {

// Binds PL/SQL calls to subprograms and compiles the SQL statements embedded in a block. CallAt
// reads a dotted name, ResolveCallee finds the subprograms it can mean, and BindCall picks one
// overload and compiles the actuals. Sql first gathers the statement's table and column names with
// SqlColumns, so that Translate can tell them from PL/SQL names, then has SQLite prepare the
// result as a check; QueryRowType reads a row's shape from a statement so compiled. Positions are
// indexes into the tokens T, and a range leaves out its end.
bool TCompiler::ResolveCallee(const QStringList& name, int tok, std::vector<TSubprogram*>& candidates, QString& builtin, bool& reported)
{
    Q_UNUSED(builtin);
    reported = false;
    auto fromScope = [&](const TScope& scope, const QString& member) {
        const auto f = scope.Names.constFind(member);
        if (f == scope.Names.constEnd() || f->Kind != TSym::K::Subprograms) return false;
        candidates = f->Subprograms;
        return true;
    };
    auto fromPackage = [&](const QString& owner, const QString& pkg, const QString& member, int memberTok) {
        // While a package's own body is being compiled, its name leads to the specification the
        // unit already holds instead of asking the engine for it.
        TUnit* p = (pkg == U.Name && owner == U.Owner && U.SpecUnit) ? U.SpecUnit : E.Unit(owner, pkg, QStringLiteral("PACKAGE"));
        if (!p || !p->SpecScope) return false;
        // A package only SYS may run is not there for a user without EXECUTE on it.
        if (owner == QLatin1String("SYS") && pkg == QLatin1String("DBMS_SYSTEM") && !E.MayExecute(owner, pkg)) return false;
        // The dependency is recorded before the member is looked up, so a unit that fails on a
        // missing member still depends on the package.
        Use(p->Owner, p->Name, QStringLiteral("PACKAGE"));
        if (!fromScope(*p->SpecScope, member)) {
            // Only a name absent from the specification is an error. One that is there but is no
            // subprogram, such as a constant, returns false quietly, so the caller can read it as
            // something else.
            const auto f = p->SpecScope->Names.constFind(member);
            if (f == p->SpecScope->Names.constEnd()) {
                Error(memberTok, QStringLiteral("PLS-00302: component '%1' must be declared").arg(member), 302);
                reported = true;
            }
            return false;
        }
        return true;
    };
    auto standalone = [&](const QString& owner, const QString& unit) {
        for (const char* type : {"PROCEDURE", "FUNCTION"}) {
            // Only a unit with a compiled Main can be called. A standalone unit has no overloads,
            // so it is the sole candidate.
            if (TUnit* u = E.Unit(owner, unit, QString::fromLatin1(type)); u && u->Main) {
                Use(u->Owner, u->Name, QString::fromLatin1(type));
                candidates = {u->Main.get()};
                return true;
            }
        }
        return false;
    };
    const QString schema = E.Host().Schema();
    auto invalid = [&](const QString& owner, const QString& unit, std::initializer_list<const char*> types, int at) {
        // Asked only after the normal lookup has failed, to report an object that exists but is
        // invalid as such and not as undeclared.
        for (const char* t : types)
            if (E.IsInvalid(owner, unit, QString::fromLatin1(t))) {
                Error(at, QStringLiteral("PLS-00905: object %1.%2 is invalid").arg(owner, unit), 905);
                reported = true;
                return true;
            }
        return false;
    };
    if (name.size() == 1) {
        // A declared name hides the schema's objects. If it is a variable the search stops here,
        // even when a standalone procedure has the same name.
        if (const TSym* s = Lookup(name[0]); s) {
            if (s->Kind == TSym::K::Subprograms) {
                candidates = s->Subprograms;
                return true;
            }
            return false;
        }
        if (standalone(schema, name[0])) return true;
        if (invalid(schema, name[0], {"PROCEDURE", "FUNCTION"}, tok)) return false;
        // STANDARD's procedures (RAISE_APPLICATION_ERROR)
        if (TUnit* st = E.Unit(QStringLiteral("SYS"), QStringLiteral("STANDARD"), QStringLiteral("PACKAGE")); st && st->SpecScope)
            return fromScope(*st->SpecScope, name[0]);
        return false;
    }
    if (name.size() == 2) {
        // If the first name is a declared variable, the dotted name is a field of it and not a
        // call. An unknown name or a package goes on.
        if (const TSym* s = Lookup(name[0]); s && s->Kind != TSym::K::Package) return false;
        // The order decides which object wins: a package of the current schema, then one of SYS,
        // then the standalone unit owner.name. The member's token is two after the first name,
        // past the dot. Once an error is reported the search stops, which is why the result is the
        // negation of that flag.
        if (fromPackage(schema, name[0], name[1], tok + 2) || reported) return !reported;
        if (invalid(schema, name[0], {"PACKAGE"}, tok)) return false;
        if (fromPackage(QStringLiteral("SYS"), name[0], name[1], tok + 2) || reported) return !reported;
        if (standalone(name[0], name[1])) return true;
        invalid(name[0], name[1], {"PROCEDURE", "FUNCTION"}, tok);
        return false;
    }
    // Read as owner, package and member. The member is the fifth token, hence the offset of 4.
    if (name.size() == 3) return fromPackage(name[0], name[1], name[2], tok + 4);
    return false;
}

// Sets found when the name has a callee and k to the token after the call. A null result with
// found set means that an error was reported. When a function is wanted and nothing matches, there
// is no error and k is left alone, so the caller can try the name as a variable or a column.
std::shared_ptr<TCallSite> TCompiler::CallAt(int i, int to, int& k, bool wantFunction, bool& found)
{
    found = false;
    QStringList name;
    int m = i;
    if (m >= to || !T[size_t(m)].IsName()) return nullptr;
    name << T[size_t(m)].Name();
    ++m;
    while (m + 1 < to && T[size_t(m)].Text == QLatin1String(".") && T[size_t(m + 1)].IsName() && name.size() < 3) {
        name << T[size_t(m + 1)].Name();
        m += 2;
    }
    std::vector<TSubprogram*> candidates;
    QString builtin;
    bool reported = false;
    // The longest dotted prefix that names a callee.
    int used = name.size();
    // Longer prefixes go first. For pkg.func.field the three names are tried as
    // owner.package.member, then pkg.func matches and .field is left to the caller. A reported
    // error ends the search, since a shorter prefix would only add a misleading one.
    while (used > 0) {
        const QStringList part = name.mid(0, used);
        if (ResolveCallee(part, i, candidates, builtin, reported)) break;
        if (reported) {
            k = m;
            return nullptr;
        }
        --used;
        candidates.clear();
    }
    if (used == 0) {
        if (!wantFunction) {
            Error(i, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.join(u'.')), 201);
            k = m;
        }
        return nullptr;
    }
    // Each name but the last is followed by a dot, so used names take 2 * used - 1 tokens. With i
    // = 10 and two names, the tokens are 10 to 12 and m becomes 13.
    m = i + used * 2 - 1;
    found = true;
    int open = -1, close = -1;
    // The parentheses may be missing for a call without arguments; open and close then stay -1 and
    // BindCall sees no actuals.
    if (m < to && T[size_t(m)].Text == QLatin1String("(")) {
        open = m;
        close = ExprEnd(m + 1, {});
        if (close >= to) {
            I = to;
            Syntax(QStringLiteral(")"));
        }
        m = close + 1;
    }
    k = m;
    // In an expression only functions; as a statement only procedures.
    std::vector<TSubprogram*> kind;
    for (TSubprogram* c : candidates)
        if (c->IsFunction == wantFunction) kind.push_back(c);
    // The name was found but only as the other kind, which gives a more precise message than an
    // undeclared identifier.
    if (kind.empty()) {
        Error(i, wantFunction ? QStringLiteral("PLS-00222: no function with name '%1' exists in this scope").arg(name.mid(0, used).last())
                              : QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(name.mid(0, used).last()),
              wantFunction ? 222 : 221);
        return nullptr;
    }
    return BindCall(kind, builtin, i, name.mid(0, used).last(), open, close);
}

std::shared_ptr<TCallSite> TCompiler::FunctionCallAt(int i, int to, int& k, bool& found)
{
    // An answer already worked out for exactly this range is returned as it is, so the actuals are
    // not compiled again.
    if (KnownCall.From == i && KnownCall.To == to) {
        k = KnownCall.After;
        found = KnownCall.Found;
        return KnownCall.Site;
    }
    return CallAt(i, to, k, true, found);
}

// Splits the argument list into actuals, keeps the candidates whose formals they fit, ranks those
// by the kinds of the arguments, and compiles the actuals for the winner only. Testing a candidate
// reads tokens and symbols, so the losing ones leave no compiled expressions behind.
std::shared_ptr<TCallSite> TCompiler::BindCall(const std::vector<TSubprogram*>& candidates, const QString& builtin, int nameTok,
                                               const QString& shownName, int argsOpen, int argsClose)
{
    Q_UNUSED(builtin);
    // The actuals as written: [name =>] expression
    struct TActual {
        QString Name;
        int From, To;
    };
    std::vector<TActual> actuals;
    // Empty parentheses have the closing one right after the opening one and give no actuals.
    if (argsOpen >= 0 && argsClose > argsOpen + 1) {
        int k = argsOpen + 1;
        for (;;) {
            const int end = ExprEnd(k, {","});
            TActual a{QString(), k, end};
            // In the named form the expression starts after the arrow, two tokens on.
            if (end - k >= 2 && T[size_t(k)].IsName() && T[size_t(k + 1)].Text == QLatin1String("=>")) {
                a.Name = T[size_t(k)].Name();
                a.From = k + 2;
            }
            // Catches an empty actual, as in f(a,,b) or f(x =>).
            if (a.From >= a.To) {
                I = a.From;
                Syntax(QStringLiteral("an expression"));
            }
            actuals.push_back(a);
            if (end >= argsClose) break;
            k = end + 1;
        }
    }
    // The candidate whose formals the actuals fit: no formal twice, every formal without a default given.
    auto fits = [&](const TSubprogram& sp, std::vector<int>& byFormal) {
        // Holds the index of the actual for each formal, or -1 where none is given. With formals
        // a, b DEFAULT and c, the call p(1, c => 2) gives 0, -1, 1.
        byFormal.assign(sp.Params.size(), -1);
        size_t pos = 0;
        for (size_t a = 0; a < actuals.size(); ++a) {
            int f = -1;
            if (actuals[a].Name.isEmpty()) {
                f = static_cast<int>(pos++);
            } else {
                for (size_t p = 0; p < sp.Params.size(); ++p)
                    if (sp.Params[p].Name == actuals[a].Name) f = static_cast<int>(p);
            }
            // Refuses an unknown name, more positional actuals than formals, and a formal given
            // twice, by position and by name for instance.
            if (f < 0 || f >= static_cast<int>(sp.Params.size()) || byFormal[size_t(f)] >= 0) return false;
            byFormal[size_t(f)] = static_cast<int>(a);
        }
        for (size_t p = 0; p < sp.Params.size(); ++p)
            if (byFormal[p] < 0 && !sp.Params[p].Default) return false;
        // A record or collection formal takes a variable of such a type or a collection's
        // constructor, a scalar one anything else (overloads that differ so: a frame number
        // against a program's handle).
        for (size_t p = 0; p < sp.Params.size(); ++p) {
            // An omitted formal uses its default, and one without a known type cannot rule a
            // candidate out.
            if (byFormal[p] < 0 || !sp.Params[p].Type) continue;
            const TActual& a = actuals[size_t(byFormal[p])];
            const bool formalComposite = sp.Params[p].Type->Kind == TType::K::Record || sp.Params[p].Type->Kind == TType::K::Collection;
            bool actualComposite = false;
            if (a.To - a.From == 1 && T[size_t(a.From)].IsName())
                if (const TSym* s = Lookup(T[size_t(a.From)].Name()); s && s->Kind == TSym::K::Var && s->Type)
                    actualComposite = s->Type->Kind == TType::K::Record || s->Type->Kind == TType::K::Collection;
            int open = 0;
            if (!actualComposite && a.To - a.From >= 3 && ConstructorType(a.From, a.To, open)) actualComposite = true;
            // Asked last and only for a composite formal, since for a scalar one the answer is not
            // needed.
            if (!actualComposite && formalComposite && CallsCompositeFunction(a.From, a.To)) actualComposite = true;
            // NULL and a host's bind (a collection the client binds) go either way.
            const bool either = a.To - a.From == 1 && (T[size_t(a.From)].Is("NULL") || T[size_t(a.From)].Kind == TTokKind::Bind);
            if (formalComposite != actualComposite && !either) return false;
        }
        return true;
    };
    // Overloads told apart by the kinds of their arguments (text, number, date, boolean): the
    // candidate whose formals match the most actuals of a known kind wins, the first on a tie.
    enum class Family { Unknown, Text, Number, Date, Boolean, Binary };
    // Kinds outside these families, records and collections among them, give Unknown, which never
    // adds to a candidate's score.
    auto familyOf = [](TType::K k) {
        switch (k) {
        case TType::K::Varchar: case TType::K::Char: case TType::K::Clob: return Family::Text;
        case TType::K::Blob: case TType::K::Raw: return Family::Binary;
        case TType::K::Number: case TType::K::Integer: return Family::Number;
        case TType::K::Date: case TType::K::Timestamp: return Family::Date;
        case TType::K::Boolean: return Family::Boolean;
        default: return Family::Unknown;
        }
    };
    // The kind of value an actual gives, read from its tokens as the compiler knows them: a
    // literal, a variable or a record's field, a built-in's result, an operator's.
    auto familyOfType = [&](const TTypeRef& t) { return t ? familyOf(t->Kind) : Family::Unknown; };
    // The lambda receives itself as self so that it can recurse into operands and first arguments.
    // Unknown is the answer whenever the tokens do not settle the kind; it never excludes a
    // candidate, it only adds nothing.
    auto rangeFamily = [&](auto& self, int from, int to) -> Family {
        // Strips parentheses around the whole range only. In (a) + (b) the first one closes before
        // the last token, so nothing is removed.
        while (to - from >= 2 && T[size_t(from)].Text == QLatin1String("(") && T[size_t(from)].Kind == TTokKind::Symbol
               && ExprEnd(from + 1, {}) == to - 1) {
            ++from;
            --to;
        }
        const int n = to - from;
        if (n <= 0) return Family::Unknown;
        const TTok& first = T[size_t(from)];
        // The conditions inside a CASE would otherwise be taken for comparisons and make the whole
        // expression a BOOLEAN.
        if (first.Is("CASE")) return Family::Unknown;
        // The operators outside parentheses: comparisons make a BOOLEAN, || a text; + - * / ** a
        // number, or a date when one side is a date (date - date is a number).
        bool compare = false, concat = false, arith = false, minus = false;
        std::vector<std::pair<int, int>> operands;
        int depth = 0, opStart = from;
        // Starts as true so that a leading minus counts as a sign. In 2 * -3 the minus follows an
        // operator and is a sign as well.
        bool afterOperator = true;
        for (int k = from; k < to; ++k) {
            const TTok& t = T[size_t(k)];
            if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String("(")) { ++depth; afterOperator = false; continue; }
            if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String(")")) { --depth; continue; }
            if (depth > 0) continue;
            if (t.Kind == TTokKind::Word && (t.Is("AND") || t.Is("OR") || t.Is("NOT") || t.Is("IS") || t.Is("LIKE") || t.Is("BETWEEN") || t.Is("IN")))
                compare = true;
            if (t.Kind != TTokKind::Symbol) { afterOperator = false; continue; }
            const QString& x = t.Text;
            if (x == QLatin1String("=") || x == QLatin1String("<>") || x == QLatin1String("!=") || x == QLatin1String("<")
                || x == QLatin1String(">") || x == QLatin1String("<=") || x == QLatin1String(">=") || x == QLatin1String("^=")
                || x == QLatin1String("~="))
                compare = true;
            else if (x == QLatin1String("||"))
                concat = true;
            else if (x == QLatin1String("+") || x == QLatin1String("-") || x == QLatin1String("*") || x == QLatin1String("/")
                     || x == QLatin1String("**")) {
                if (afterOperator) continue;   // a sign
                arith = true;
                if (x == QLatin1String("-")) minus = true;
                // Only + and - divide the expression into operands, so SYSDATE + 1/24 is split
                // into SYSDATE and 1/24 and the division stays inside its operand.
                if (x == QLatin1String("+") || x == QLatin1String("-")) {
                    operands.emplace_back(opStart, k);
                    opStart = k + 1;
                }
            }
            afterOperator = true;
        }
        // The order matters: a comparison outside parentheses makes the whole a BOOLEAN even when
        // || or + stands beside it, as in a || b = c.
        if (compare) return Family::Boolean;
        if (concat) return Family::Text;
        if (arith) {
            // Only + and - can take a date; without them it is a number.
            if (operands.empty()) return Family::Number;
            // The last operand has no operator after it, so it is added here.
            operands.emplace_back(opStart, to);
            int dates = 0;
            for (const auto& [f, t] : operands)
                if (self(self, f, t) == Family::Date) ++dates;
            // SYSDATE + 1 has one date and is a date; SYSDATE - hired has two dates and a minus,
            // and is a number.
            return dates == 1 || (dates == 2 && !minus) ? Family::Date : Family::Number;
        }
        // Reached only when no binary operator was found, so the sign applies to all that follows
        // and does not change its kind.
        if ((first.Is("-") || first.Is("+")) && n > 1) return self(self, from + 1, to);
        if (n == 1 && first.Kind == TTokKind::String) return Family::Text;
        if (n == 1 && first.Kind == TTokKind::Number) return Family::Number;
        if (n == 1 && (first.Is("TRUE") || first.Is("FALSE"))) return Family::Boolean;
        if (n == 1 && (first.Is("SYSDATE") || first.Is("SYSTIMESTAMP") || first.Is("CURRENT_DATE"))) return Family::Date;
        if (n == 2 && (first.Is("DATE") || first.Is("TIMESTAMP")) && T[size_t(from + 1)].Kind == TTokKind::String) return Family::Date;
        if (!first.IsName()) return Family::Unknown;
        // Declared names are looked up before the lists of built-ins below, so a local function
        // called LENGTH is judged by its own return type.
        const TSym* sym = Lookup(first.Name());
        // A variable, a record's fields below it.
        if (sym && sym->Kind == TSym::K::Var && sym->Type) {
            TTypeRef t = sym->Type;
            int k = from + 1;
            // An index in parentheses selects an element, so the walk goes on with the element's
            // type: tab(i).name ends at the type of the field name.
            if (k < to && T[size_t(k)].Text == QLatin1String("(") && t->Kind == TType::K::Collection) {
                k = ExprEnd(k + 1, {}) + 1;
                t = t->Element;
            }
            while (t && k + 1 < to && T[size_t(k)].Text == QLatin1String(".") && T[size_t(k + 1)].IsName() && t->Kind == TType::K::Record) {
                const int f = t->FieldIndex(T[size_t(k + 1)].Name());
                t = f >= 0 ? t->Fields[size_t(f)].second : nullptr;
                k += 2;
            }
            // Tokens left over mean that the walk did not understand the whole expression, so no
            // kind is claimed.
            return k == to ? familyOfType(t) : Family::Unknown;
        }
        // A call of a built-in function, or of subprograms that all give one kind.
        if (n < 3 || T[size_t(from + 1)].Text != QLatin1String("(") || ExprEnd(from + 2, {}) != to - 1) return Family::Unknown;
        if (sym && sym->Kind == TSym::K::Subprograms) {
            // Overloads count only when they all return the same family. A procedure among them
            // has no return type and makes the answer Unknown.
            Family all = Family::Unknown;
            for (const TSubprogram* c : sym->Subprograms) {
                const Family f = familyOfType(c->Return);
                if (f == Family::Unknown || (all != Family::Unknown && f != all)) return Family::Unknown;
                all = f;
            }
            return all;
        }
        if (sym) return Family::Unknown;
        static const QSet<QString> texts = {
            QStringLiteral("TO_CHAR"), QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("INITCAP"), QStringLiteral("SUBSTR"),
            QStringLiteral("REPLACE"), QStringLiteral("TRIM"), QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("LPAD"),
            QStringLiteral("RPAD"), QStringLiteral("CONCAT"), QStringLiteral("CHR"), QStringLiteral("TRANSLATE"), QStringLiteral("SQLERRM")};
        static const QSet<QString> numbers = {
            QStringLiteral("TO_NUMBER"), QStringLiteral("LENGTH"), QStringLiteral("INSTR"), QStringLiteral("ABS"), QStringLiteral("MOD"),
            QStringLiteral("FLOOR"), QStringLiteral("CEIL"), QStringLiteral("POWER"), QStringLiteral("SQRT"), QStringLiteral("SIGN"),
            QStringLiteral("ASCII"), QStringLiteral("REMAINDER"), QStringLiteral("EXP"), QStringLiteral("LN"), QStringLiteral("LOG"),
            QStringLiteral("MONTHS_BETWEEN")};
        static const QSet<QString> dates = {QStringLiteral("TO_DATE"), QStringLiteral("TO_TIMESTAMP"), QStringLiteral("ADD_MONTHS"),
                                            QStringLiteral("LAST_DAY"), QStringLiteral("NEXT_DAY")};
        // These give the kind of their first argument.
        static const QSet<QString> likeFirst = {QStringLiteral("NVL"), QStringLiteral("COALESCE"), QStringLiteral("GREATEST"),
                                                QStringLiteral("LEAST"), QStringLiteral("ROUND"), QStringLiteral("TRUNC")};
        const QString& f = first.Upper;
        // A quoted identifier is never one of the built-ins below, even with the same letters.
        if (first.Kind != TTokKind::Word) return Family::Unknown;
        if (texts.contains(f)) return Family::Text;
        if (numbers.contains(f)) return Family::Number;
        if (dates.contains(f)) return Family::Date;
        if (likeFirst.contains(f)) {
            const Family a = self(self, from + 2, ExprEnd(from + 2, {","}));
            // ROUND and TRUNC give a date only for a date, and otherwise a number even when the
            // argument is text or unknown. The other functions pass on their first argument's
            // kind, Unknown included.
            return (f == QLatin1String("ROUND") || f == QLatin1String("TRUNC")) && a != Family::Date ? Family::Number : a;
        }
        return Family::Unknown;
    };
    auto actualFamily = [&](const TActual& a) { return rangeFamily(rangeFamily, a.From, a.To); };
    // Worked out once, because an actual's kind does not depend on the candidate.
    std::vector<Family> families;
    for (const TActual& a : actuals) families.push_back(actualFamily(a));
    TSubprogram* chosen = nullptr;
    std::vector<int> byFormal;
    // Starts below zero so that a fitting candidate with no matching kinds, score 0, can still be
    // chosen.
    int best = -1;
    for (TSubprogram* c : candidates) {
        std::vector<int> map;
        if (!fits(*c, map)) continue;
        int score = 0;
        for (size_t p = 0; p < map.size(); ++p) {
            if (map[p] < 0) continue;
            const Family f = families[size_t(map[p])];
            if (f != Family::Unknown && c->Params[p].Type && familyOf(c->Params[p].Type->Kind) == f) ++score;
        }
        // An equal score does not replace the earlier candidate. For p(5) with overloads taking
        // VARCHAR2 and NUMBER, the first scores 0, the second 1, and the second wins.
        if (score <= best) continue;
        best = score;
        chosen = c;
        byFormal = map;
    }
    if (!chosen) {
        Error(nameTok, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(shownName), 306);
        return nullptr;
    }
    auto site = std::make_shared<TCallSite>();
    site->Target = chosen;
    site->Pos = PosOf(nameTok);
    // All three lists are indexed by formal, not by the order in the call. An omitted formal keeps
    // an empty entry and HasTarget false.
    site->Actuals.resize(chosen->Params.size());
    site->OutTargets.resize(chosen->Params.size());
    site->HasTarget.assign(chosen->Params.size(), false);
    for (size_t p = 0; p < chosen->Params.size(); ++p) {
        if (byFormal[p] < 0) continue;
        const TActual& a = actuals[size_t(byFormal[p])];
        // An OUT actual must be something that can be assigned to, and its old value is not read.
        // IN OUT needs both the target and the value. An IN actual is compiled with the formal's
        // type at hand.
        if (chosen->Params[p].Mode != TParam::TMode::In) {
            site->OutTargets[p] = Target(a.From, a.To);
            site->HasTarget[p] = true;
            if (chosen->Params[p].Mode == TParam::TMode::InOut) site->Actuals[p] = Expr(a.From, a.To);
        } else {
            site->Actuals[p] = Expr(a.From, a.To, chosen->Params[p].Type);
        }
    }
    return site;
}

// ---------------------------------------------------------------------------
// SQL statements

QSet<QString> TCompiler::SqlColumns(int from, int to, bool& missing)
{
    // The tables the statement names (after FROM, JOIN, INTO, UPDATE, USING and in FROM lists),
    // their columns and aliases: these names are SQL's, not PL/SQL's.
    missing = false;
    QSet<QString> names;
    const TNameResolver r = E.Host().Resolver();
    // Commas separate tables only within a FROM clause. The words tested below end it, so ORDER BY
    // a, b does not make b a table.
    bool fromList = false;
    int depth = 0;
    for (int k = from; k < to; ++k) {
        const TTok& t = T[size_t(k)];
        if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String("(")) { ++depth; continue; }
        if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String(")")) { --depth; continue; }
        // INTO is followed by a table only in INSERT and MERGE; in a SELECT it is followed by
        // PL/SQL targets.
        const bool intro = t.Is("FROM") || t.Is("JOIN") || t.Is("UPDATE") || t.Is("USING")
                           || (t.Is("INTO") && k > from && (T[size_t(from)].Is("INSERT") || T[size_t(from)].Is("MERGE")));
        if (t.Is("FROM")) fromList = true;
        else if (t.IsWord() && (t.Is("WHERE") || t.Is("GROUP") || t.Is("ORDER") || t.Is("CONNECT") || t.Is("START") || t.Is("SET")
                                || t.Is("VALUES") || t.Is("UNION") || t.Is("MINUS") || t.Is("INTERSECT") || t.Is("ON")))
            fromList = false;
        const bool listItem = fromList && t.Kind == TTokKind::Symbol && t.Text == QLatin1String(",");
        if (!intro && !listItem) continue;
        int n = k + 1;
        // A parenthesis here opens a subquery or an inline view, whose own FROM the loop meets
        // later.
        if (n >= to || !T[size_t(n)].IsName()) continue;
        if (T[size_t(n)].Is("SELECT") || T[size_t(n)].Is("WITH")) continue;
        if (t.Is("UPDATE") && T[size_t(n)].Is("SET")) continue;   // MERGE's WHEN MATCHED THEN UPDATE SET
        QString owner, name = T[size_t(n)].Name();
        int last = n;
        if (n + 2 < to && T[size_t(n + 1)].Text == QLatin1String(".") && T[size_t(n + 2)].IsName()) {
            owner = name;
            name = T[size_t(n + 2)].Name();
            last = n + 2;
        }
        // INTO is exempt because in INSERT INTO t (a, b) the parenthesis opens a column list.
        if (last + 1 < to && T[size_t(last + 1)].Text == QLatin1String("(") && !t.Is("INTO")) continue;   // a table function
        if (name == QLatin1String("DUAL")) continue;
        const QString phys = r.Table(owner, name);
        // The scan goes on after a missing table, so one pass reports all of them. The flag tells
        // Sql to leave out the later steps.
        if (phys.isEmpty() || r.DataObjectId(phys) == -2) {
            Error(n, QStringLiteral("PL/SQL: ORA-00942: table or view does not exist"), 942);
            missing = true;
            continue;
        }
        Use(phys.section(u'.', 0, 0), phys.section(u'.', 1), QStringLiteral("TABLE"));
        // A name reached through a synonym depends on the synonym too, as Oracle records it.
        if (owner.isEmpty() && phys != U.Owner + u'.' + name) {
            // Only an unqualified name that did not resolve to the unit's own schema gets here.
            // The owner's own synonym sorts before the public one.
            const QList<QVariantList> syn = E.Host().Query(
                QStringLiteral("SELECT OWNER FROM \"KS$SYNONYMS\" WHERE SYNONYM_NAME = ?1 AND OWNER IN (?2, 'PUBLIC')"
                               " ORDER BY CASE OWNER WHEN 'PUBLIC' THEN 1 ELSE 0 END"),
                {name, U.Owner});
            if (!syn.isEmpty()) Use(syn.first().value(0).toString(), name, QStringLiteral("SYNONYM"));
        }
        for (const QString& c : r.Columns(phys)) names.insert(c);
        names.insert(name);
        // An alias can stand directly after the table. The keyword test keeps WHERE in FROM emp
        // WHERE from being taken for one.
        if (last + 1 < to && T[size_t(last + 1)].IsName() && !Keywords().contains(T[size_t(last + 1)].Upper)) names.insert(T[size_t(last + 1)].Name());
        if (last + 2 < to && T[size_t(last + 1)].Is("AS") && T[size_t(last + 2)].IsName()) names.insert(T[size_t(last + 2)].Name());
    }
    return names;
}

// Builds the statement's token list with PL/SQL names turned into binds, the binds' references in
// Params and the targets in Into, then checks the result with SQLite. Bad columns and tables go to
// the error list, and the statement object is still returned.
std::shared_ptr<TSqlStmt> TCompiler::Sql(int from, int to, bool allowInto)
{
    auto s = std::make_shared<TSqlStmt>();
    s->From = from;
    s->To = to;
    s->Pos = PosOf(from);
    if (from < to) {
        const TTok& t0 = T[size_t(from)];
        s->Kind = t0.Is("SELECT") || t0.Is("WITH") || t0.Text == QLatin1String("(") ? TStmtKind::Select
                  : t0.Is("INSERT") ? TStmtKind::Insert : t0.Is("UPDATE") ? TStmtKind::Update : t0.Is("DELETE") ? TStmtKind::Delete
                  : t0.Is("MERGE") ? TStmtKind::Merge : TStmtKind::Other;
    }
    const size_t errorsBefore = Errors.size();
    // The method returns from several places, so a destructor does this step: if any error was
    // added since the start, the statement is marked as ignored once, on whichever way out.
    struct TIgnored {
        TCompiler& C;
        size_t Before;
        int At;
        ~TIgnored()
        {
            if (C.Errors.size() > Before) C.Ignored(At, true);
        }
    } ignored{*this, errorsBefore, from};
    bool missing = false;
    const QSet<QString> columns = SqlColumns(from, to, missing);
    // SELECT ... INTO targets FROM: the targets leave the statement.
    int intoFrom = -1, intoTo = -1, returningInto = -1;
    int depth = 0;
    for (int k = from; k < to; ++k) {
        const TTok& t = T[size_t(k)];
        if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String("(")) ++depth;
        else if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String(")")) --depth;
        else if (depth == 0 && t.Is("BULK")) Restriction(QStringLiteral("BULK COLLECT"));
        else if (depth == 0 && t.Is("INTO") && s->Kind == TStmtKind::Select && intoFrom < 0) {
            // For SELECT a INTO x FROM t the tokens are 0 to 5, intoFrom is 3 and intoTo is 4.
            // Tokens 0 and 1 and then 4 and 5 are translated, which leaves SELECT a FROM t.
            intoFrom = k + 1;
            intoTo = ExprEnd(k + 1, {"FROM"});
        } else if (depth == 0 && (t.Is("RETURNING") || t.Is("RETURN")) && s->Kind != TStmtKind::Select) {
            // The position of the INTO itself; without one it is the end of the statement, and the
            // test further down then treats it as having no targets.
            returningInto = ExprEnd(k + 1, {"INTO"});
        }
    }
    if (intoFrom >= 0 && !allowInto) {
        I = intoFrom - 1;
        Syntax(QStringLiteral("FROM"));
    }
    TToks out;
    // The column set goes along so that a name which is both a column and a PL/SQL variable can be
    // read as the column.
    auto translate = [&](int a, int b) { Translate(a, b, out, s->Params, true, &columns); };
    auto targets = [&](int a, int b) {
        int k = a;
        while (k < b) {
            const int e = ExprEnd(k, {","});
            s->Into.push_back(Target(k, std::min(e, b)));
            k = e + 1;
        }
    };
    // Without its tables the statement can be neither translated nor prepared, so Toks stays
    // empty, which QueryRowType tests for.
    if (missing) return s;
    if (intoFrom >= 0) {
        translate(from, intoFrom - 1);
        targets(intoFrom, intoTo);
        translate(intoTo, to);
        // A single record target takes the whole row, and the flag tells it from a single scalar.
        if (s->Into.size() == 1 && s->Into[0].Type && s->Into[0].Type->Kind == TType::K::Record) s->IntoRecord = true;
    } else if (returningInto >= 0 && returningInto < to) {
        // Unlike in a SELECT, the INTO stays in the statement. Its targets are replaced by binds
        // KS$O0, KS$O1 and so on, numbered by their place in Into.
        translate(from, returningInto + 1);
        const size_t first = s->Into.size();
        targets(returningInto + 1, to);
        for (size_t n = first; n < s->Into.size(); ++n) {
            TTok b;
            b.Kind = TTokKind::Bind;
            b.Text = b.Upper = QStringLiteral("KS$O%1").arg(n);
            if (n > first) out.push_back(SymTok(QStringLiteral(",")));
            out.push_back(b);
        }
        s->Returning = true;
    } else {
        // INSERT ... VALUES record, UPDATE ... SET ROW = record, WHERE CURRENT OF cursor.
        int done = from;
        int d = 0;
        for (int k = from; k < to; ++k) {
            if (IsSym(T, k, "(")) ++d;
            else if (IsSym(T, k, ")")) --d;
            if (d != 0) continue;
            // VALUES with a parenthesis is the ordinary list; without one it can only be followed
            // by a record.
            const bool values = s->Kind == TStmtKind::Insert && T[size_t(k)].Is("VALUES") && k + 1 < to && !IsSym(T, k + 1, "(");
            const bool setRow = s->Kind == TStmtKind::Update && T[size_t(k)].Is("SET") && IsWordAt(T, k + 1, "ROW") && IsSym(T, k + 2, "=");
            if (values || setRow) {
                const int at = values ? k + 1 : k + 3;
                TRef rec;
                int end = at;
                // Anything that is not a plain record reference is left in place for the ordinary
                // translation.
                if (!Reference(at, to, rec, end, false) || !rec.Type || rec.Type->Kind != TType::K::Record || !rec.Method.isEmpty()) continue;
                translate(done, k + 1);
                if (values) out.push_back(SymTok(QStringLiteral("(")));
                // One bind per field, in the record's order. With fields ID and NAME and no
                // earlier binds, VALUES r becomes VALUES (KS$P0, KS$P1), and SET ROW = r becomes
                // SET "ID" = KS$P0, "NAME" = KS$P1.
                for (size_t f = 0; f < rec.Type->Fields.size(); ++f) {
                    if (f > 0) out.push_back(SymTok(QStringLiteral(",")));
                    if (setRow) {
                        TTok col;
                        col.Kind = TTokKind::QuotedIdent;
                        col.Text = col.Upper = rec.Type->Fields[f].first;
                        out.push_back(col);
                        out.push_back(SymTok(QStringLiteral("=")));
                    }
                    // Each bind refers to the same record with one more step to the field. The
                    // step goes into ElementPath when the record is an element of a collection,
                    // since it then applies after the index.
                    TRef field = rec;
                    (field.Index ? field.ElementPath : field.Path).push_back(static_cast<int>(f));
                    field.Type = rec.Type->Fields[f].second;
                    TTok p;
                    p.Kind = TTokKind::Bind;
                    // The number in the name is the index the field gets in Params, so the name
                    // must be made before the push below.
                    p.Text = p.Upper = QStringLiteral("KS$P%1").arg(s->Params.size());
                    out.push_back(p);
                    s->Params.push_back(field);
                }
                if (values) out.push_back(SymTok(QStringLiteral(")")));
                done = k = end;
                // The loop's own increment brings k back to the first token after the record.
                --k;
                continue;
            }
            // CURRENT OF c becomes ROWID = KS$Pn, where the bind is an attribute of the cursor
            // that gives the ROWID of its row.
            if (T[size_t(k)].Is("CURRENT") && IsWordAt(T, k + 1, "OF") && k + 2 < to && T[size_t(k + 2)].IsName()) {
                const TSym* sym = Lookup(T[size_t(k + 2)].Name());
                if (!sym || sym->Kind != TSym::K::Cursor) continue;
                if (!sym->Cursor || !sym->Cursor->KeepsRowid)
                    Error(k + 2, QStringLiteral("PLS-00404: cursor '%1' must be declared with FOR UPDATE to use with CURRENT OF").arg(T[size_t(k + 2)].Name()), 404);
                translate(done, k);
                TRef r;
                r.Kind = TRef::K::CursorAttr;
                r.Slot = sym->Slot;
                r.Package = sym->Package;
                // The number of levels between here and the cursor's declaration: 2 for a cursor
                // of depth 1 seen from depth 3. A negative depth is passed on as -1.
                r.Up = sym->Depth < 0 ? -1 : CurrentDepth - sym->Depth;
                r.Attr = QStringLiteral("ROWID");
                out.push_back(WordTok(QStringLiteral("ROWID")));
                out.push_back(SymTok(QStringLiteral("=")));
                TTok p;
                p.Kind = TTokKind::Bind;
                p.Text = p.Upper = QStringLiteral("KS$P%1").arg(s->Params.size());
                out.push_back(p);
                s->Params.push_back(r);
                // Skips the three tokens CURRENT, OF and the cursor's name; k moves by two because
                // the loop adds one.
                done = k + 3;
                k += 2;
            }
        }
        translate(done, to);
    }
    s->Toks = std::move(out);
    // MERGE is split into the statements SQLite runs only when it runs; its tables are checked above.
    if (s->Kind == TStmtKind::Merge) return s;
    // An INSERT of literals and variables in a shape the session keeps is checked by that shape's
    // statement: a block's many INSERTs of one table, each with its own literals, prepare one.
    if (s->Kind == TStmtKind::Insert && !s->Returning && E.Host().KeepsInsertShape(s->Toks)) {
        // Tells the later stages that this statement was not prepared here.
        s->Shaped = true;
        return s;
    }
    // Checked as SQLite would run it, so a missing column is a compile error.
    try {
        const TTranslated tr = TranslateDml(s->Toks, E.Host().Resolver());
        const QByteArray sql = tr.Sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        // The statement is only prepared and never stepped, so the check needs no bind values and
        // changes no data.
        if (sqlite3_prepare_v2(E.Host().Db(), sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) {
            QString msg = QString::fromUtf8(sqlite3_errmsg(E.Host().Db()));
            if (msg.startsWith(QLatin1String("no such column: "))) {
                // The prefix is 16 characters long. What follows may be qualified, so e.SALX is
                // cut to SALX, the form a token's name has.
                const QString col = msg.mid(16).section(u'.', -1).remove(u'"');
                // The error points at the first token with that name, or at the start of the
                // statement when none matches.
                int at = from;
                for (int k = from; k < to; ++k)
                    if (T[size_t(k)].IsName() && T[size_t(k)].Name() == col) { at = k; break; }
                Error(at, QStringLiteral("PL/SQL: ORA-00904: \"%1\": invalid identifier").arg(col), 904);
            } else if (!msg.startsWith(QLatin1String("no such function"))) {
                // SQLite's complaint as the session words it for a statement (ORA-00947, ...).
                QString text = QStringLiteral("ORA-00900: invalid SQL statement");
                // RaiseSqlite is called for its exception alone, whose first line becomes the
                // message. From ORA-00947: ... the five characters after the dash give the code
                // 947.
                try {
                    E.Host().RaiseSqlite(SQLITE_ERROR, tr.Sql);
                } catch (const rtl::EOraError& x) {
                    text = x.Message().section(u'\n', 0, 0);
                }
                Error(from, QStringLiteral("PL/SQL: ") + text, text.mid(4, 5).toInt());
            }
        } else if (st && !s->Returning && (s->Kind == TStmtKind::Insert || s->Kind == TStmtKind::Update || s->Kind == TStmtKind::Delete)) {
            // The host takes over the prepared statement. The pointer is cleared so that the
            // finalize below, which does nothing for null, does not destroy it.
            E.Host().KeepChecked(st);
            st = nullptr;
        }
        sqlite3_finalize(st);
    } catch (const rtl::EOraError& e) {
        // ORA-03001 marks a feature that is not supported, and it is not made a compile error
        // here.
        if (e.Code() != 3001) Error(from, QStringLiteral("PL/SQL: ") + e.Message().section(u'\n', 0, 0), e.Code());
    }
    return s;
}

// Gives the record type of a query's row, with one field per result column. A null or untranslated
// statement, or one that does not prepare, gives a record without fields and no error; Sql has
// already reported what it found.
TTypeRef TCompiler::QueryRowType(const std::shared_ptr<TSqlStmt>& sql)
{
    auto t = std::make_shared<TType>();
    t->Kind = TType::K::Record;
    t->Name = QStringLiteral("PL/SQL RECORD");
    if (!sql || sql->Toks.empty()) return t;
    try {
        const TTranslated tr = TranslateDml(sql->Toks, E.Host().Resolver());
        const QByteArray text = tr.Sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(E.Host().Db(), text.constData(), text.size(), &st, nullptr) == SQLITE_OK) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // A column read as it is has its table's type (an overload is chosen by it);
                // anything else takes what the row gives.
                TTypeRef ft;
                // SQLite gives null for both names when the column is an expression, and such a
                // column takes the type Any below.
                const char* table = sqlite3_column_table_name(st, c);
                const char* origin = sqlite3_column_origin_name(st, c);
                if (table && origin) ft = ColumnTypeSpec(QString::fromUtf8(table), QString::fromUtf8(origin));
                if (!ft) {
                    ft = std::make_shared<TType>();
                    ft->Kind = TType::K::Any;
                }
                // Names are put in upper case, as unquoted PL/SQL names are, so that a field can
                // be found by its name.
                t->Fields.emplace_back(QString::fromUtf8(sqlite3_column_name(st, c)).toUpper(), ft);
            }
        }
        // Reached after a failed prepare too; the statement is null then and the call does
        // nothing.
        sqlite3_finalize(st);
    } catch (const rtl::EOraError&) {
    }
    return t;
}

} // namespace dac::standin::plsql
