// Binding the names of PL/SQL expressions and SQL statements: variables, parameters, fields,
// collection elements and methods, cursor attributes and binds become parameters of a SQLite
// expression (prepared once, at compile); calls of PL/SQL functions become KS_PLCALL calls.

#include "platform/dac/standin/plsql/PlsqlArith.h"
#include "platform/dac/standin/plsql/PlsqlCompiler.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin::plsql {

namespace {

// The number is the parameter's index in the list that Translate fills. ParamOf and Expr read it
// back by cutting off the first four characters, so KS$P12 gives 12; the prefix and those cuts
// have to change together.
QString ParamName(int n) { return QStringLiteral("KS$P%1").arg(n); }

TTok ParamTok(int n)
{
    TTok t;
    t.Kind = TTokKind::Bind;
    t.Text = t.Upper = ParamName(n);
    return t;
}

// Words that Translate leaves in a PL/SQL expression as they stand instead of reporting PLS-00201.
// It asks only after Reference and FunctionCallAt have found nothing, so a declared variable of
// the same name is bound first.
bool IsPseudo(const QString& w)
{
    static const QSet<QString> words = {
        QStringLiteral("SYSDATE"), QStringLiteral("SYSTIMESTAMP"), QStringLiteral("USER"), QStringLiteral("UID"), QStringLiteral("ROWNUM"),
        QStringLiteral("LEVEL"), QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"),
        QStringLiteral("SESSIONTIMEZONE"), QStringLiteral("DBTIMEZONE"), QStringLiteral("ROWID"), QStringLiteral("NULL"),
    };
    return words.contains(w) || IsOraEventName(w);
}

// SUBSTR ( KS$Pn , m [, n] ) with whole, unsigned literals.
void SubstrForm(const TToks& t, TExpr& e)
{
    const size_t n = t.size();
    // SUBSTR ( KS$P0 , 3 ) is 6 tokens and SUBSTR ( KS$P0 , 3 , 5 ) is 8. The size test stands
    // first because the later tests index up to t[4] and t[n - 1] without checking.
    if ((n != 6 && n != 8) || t[0].Kind != TTokKind::Word || t[0].Upper != QLatin1String("SUBSTR") || t[1].Text != QLatin1String("(")
        || t[2].Kind != TTokKind::Bind || !t[2].Upper.startsWith(QLatin1String("KS$P")) || t[3].Text != QLatin1String(",")
        || t[4].Kind != TTokKind::Number || t[n - 1].Text != QLatin1String(")"))
        return;
    if (n == 8 && (t[5].Text != QLatin1String(",") || t[6].Kind != TTokKind::Number)) return;
    bool ok = false;
    // A number that is not a whole 64-bit integer, such as 1.5, fails here and leaves the
    // expression without the short form.
    const qint64 pos = t[4].Text.toLongLong(&ok);
    if (!ok) return;
    // -1 means that no length was given. It cannot clash with a written length, since the literals
    // taken here carry no sign.
    qint64 len = -1;
    if (n == 8) {
        len = t[6].Text.toLongLong(&ok);
        if (!ok) return;
    }
    // The fields are set only after both numbers have been read, so the expression has either the
    // complete form or none of it. Expr skips TextForm once Substr is set.
    e.Substr = true;
    e.SubstrPos = pos;
    e.SubstrLen = len;
}

// A parameter token's index, or -1.
int ParamOf(const TTok& t, size_t count)
{
    // Both the prefix and the range are checked: with three parameters KS$P2 gives 2, while KS$P3
    // gives -1. Callers can therefore index the list with any result that is not negative.
    if (t.Kind != TTokKind::Bind || !t.Upper.startsWith(QLatin1String("KS$P"))) return -1;
    bool ok = false;
    const int n = t.Upper.mid(4).toInt(&ok);
    return ok && n >= 0 && size_t(n) < count ? n : -1;
}

// One argument of a text call: a plain reference, a non-empty text literal (texts only), or an
// integer's native form; null when it is none of them.
TExprRef TextArg(const TToks& t, const std::vector<TRef>& params, bool text)
{
    auto a = std::make_shared<TExpr>();
    if (t.size() == 1) {
        // The reference is copied out of the list by its index. This is right only while the list
        // is in the order Translate filled, so Expr runs TextForm before it reorders Params.
        if (const int n = ParamOf(t[0], params.size()); n >= 0) {
            a->Fast = TExpr::TFast::Ref;
            a->Params.push_back(params[size_t(n)]);
            return a;
        }
        // An empty literal is turned away and, as text is set, also skips the native form below.
        // The result is null, and the caller then keeps the plain SQL form.
        if (text && t[0].Kind == TTokKind::String && !t[0].Text.isEmpty()) {
            a->Fast = TExpr::TFast::Literal;
            a->Literal = t[0].Text;
            a->LiteralBytes = PlainTextBytes(a->Literal);
            return a;
        }
    }
    if (!text && BuildNative(t, params, *a)) return a;
    return nullptr;
}

// INSTR ( KS$Pn , text [, integer] ), SUBSTR ( KS$Pn , integer [, integer] ) and REPLACE ( KS$Pn , text [, text] ),
// of the rewritten tokens.
void TextForm(const TToks& t, const std::vector<TRef>& params, TExpr& e)
{
    const size_t n = t.size();
    // Six tokens are the least a call with two arguments can have: name, parenthesis, argument,
    // comma, argument, parenthesis.
    if (n < 6 || t[0].Kind != TTokKind::Word || t[1].Text != QLatin1String("(") || t[n - 1].Text != QLatin1String(")")) return;
    const bool instr = t[0].Upper == QLatin1String("INSTR"), replace = t[0].Upper == QLatin1String("REPLACE");
    if (!instr && !replace && t[0].Upper != QLatin1String("SUBSTR")) return;
    // The arguments are split at commas outside inner parentheses. The list starts with one empty
    // argument and each such comma opens another, so a missing argument shows up as an empty entry
    // and is refused below.
    std::vector<TToks> args(1);
    int depth = 0;
    for (size_t i = 2; i + 1 < n; ++i) {
        // A text literal may itself consist of a comma or a parenthesis. Only tokens of other
        // kinds count as punctuation.
        const bool symbol = t[i].Kind != TTokKind::String;
        if (symbol && t[i].Text == QLatin1String("(")) ++depth;
        else if (symbol && t[i].Text == QLatin1String(")")) --depth;
        if (depth == 0 && symbol && t[i].Text == QLatin1String(",")) {
            args.emplace_back();
            continue;
        }
        // The depth falls below zero when the call closes before the last token, as in SUBSTR(a,
        // 1) || (b). The tokens are then more than one call, and the form does not apply.
        if (depth < 0) return;
        args.back().push_back(t[i]);
    }
    if (depth != 0 || args.size() < 2 || args.size() > 3 || args[0].size() != 1 || ParamOf(args[0][0], params.size()) < 0) return;
    std::vector<TExprRef> parts;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].empty()) return;
        // The flag says which positions take text: the second argument of INSTR, and the second
        // and third of REPLACE. Other positions take an integer, and the first has already been
        // proved to be a plain parameter.
        TExprRef a = TextArg(args[i], params, (instr && i == 1) || (replace && i > 0));
        if (!a) return;
        parts.push_back(std::move(a));
    }
    // The expression is changed only here, when each argument has been accepted. An early return
    // above leaves it to the prepared SQL.
    e.TextFn = instr ? TExpr::TTextFn::Instr : replace ? TExpr::TTextFn::Replace : TExpr::TTextFn::Substr;
    e.TextArgs = std::move(parts);
}

// Whether [a, b) is one operand with no operator of its own: a token, a parenthesised
// expression, or a name (a bind) with fields, attributes, subscripts and call arguments.
bool Primary(const TToks& t, int a, int b)
{
    if (b - a == 1) return t[size_t(a)].Kind != TTokKind::Symbol;
    // The opening parenthesis must close at the very last token. (a + b) passes, but (a) + (b)
    // closes early and is not one operand.
    if (IsSym(t, a, "(")) return MatchParen(t, a) == b - 1;
    if (t[size_t(a)].Kind != TTokKind::Bind && !t[size_t(a)].IsName()) return false;
    // A keyword cannot start a longer operand, which keeps out forms such as CASE ... END and NOT
    // x.
    if (t[size_t(a)].Kind == TTokKind::Word && Keywords().contains(t[size_t(a)].Upper)) return false;
    int k = a + 1;
    while (k < b) {
        // Each turn takes one suffix: a dot or percent sign with its name, or a whole
        // parenthesised list. For t(3).f the first turn passes the closing parenthesis, the second
        // passes f, and the range is used up. In a * b the star matches neither, so the answer is
        // false.
        if ((IsSym(t, k, ".") || IsSym(t, k, "%")) && k + 1 < b && t[size_t(k + 1)].IsName()) {
            k += 2;
        } else if (IsSym(t, k, "(")) {
            const int close = MatchParen(t, k);
            if (close < 0 || close >= b) return false;
            k = close + 1;
        } else {
            return false;
        }
    }
    return true;
}

// An unknown type (null) counts as not composite.
bool Composite(const TTypeRef& t)
{
    return t && (t->Kind == TType::K::Record || t->Kind == TType::K::Collection);
}

} // namespace

// Records that the unit being compiled depends on another, as owner, name and type joined by
// newlines. The type is left out of the self test, so a package body does not list its own
// specification.
void TCompiler::Use(const QString& owner, const QString& name, const QString& type)
{
    if (owner == U.Owner && name == U.Name) return;
    U.Uses.insert(owner + u'\n' + name + u'\n' + type);
}

TTypeRef TCompiler::RefType(const TRef& r) const { return r.Type; }

// Reads the longest reference that starts at i. On true, ref is filled and k stands after the last
// token taken; an error may have been reported all the same. On false nothing was reported and ref
// and k are untouched, so the caller can try the name as something else. With write set, targets
// that may not be assigned are reported too.
bool TCompiler::Reference(int i, int to, TRef& ref, int& k, bool write)
{
    if (i >= to) return false;
    const TTok& t = T[size_t(i)];
    // A trigger's WHEN names the rows without colons.
    const bool whenRow = InWhen && t.Kind == TTokKind::Word && (t.Upper == U.NewName || t.Upper == U.OldName);
    if (t.Kind == TTokKind::Bind || whenRow) {
        // Inside a trigger the only binds are the old and new rows, and each must be followed by a
        // dot and a column of the table. Any other bind is PLS-00049.
        if (InTrigger) {
            const bool isNew = t.Upper == U.NewName, isOld = t.Upper == U.OldName;
            if ((isNew || isOld) && i + 2 < to && T[size_t(i + 1)].Text == QLatin1String(".") && T[size_t(i + 2)].IsName()) {
                const QString col = T[size_t(i + 2)].Name();
                const int idx = U.TableColumns.indexOf(col);
                if (idx < 0) {
                    Error(i, QStringLiteral("PLS-00049: bad bind variable '%1.%2'").arg(t.Upper, col), 49);
                    // SqlCode together with a reported error marks a reference that could not be
                    // resolved. Translate recognises the pair and adds no parameter for it.
                    ref.Kind = TRef::K::SqlCode;
                } else {
                    ref.Kind = isNew ? TRef::K::TriggerNew : TRef::K::TriggerOld;
                    ref.Slot = idx;
                    // An old value can never be assigned. A new value can be assigned only when
                    // the timing is neither AFTER nor INSTEAD OF.
                    if (write && (isOld || U.Timing == QLatin1String("AFTER") || U.Timing == QLatin1String("INSTEAD OF")))
                        Error(i, isOld ? QStringLiteral("PLS-00049: bad bind variable '%1.%2'").arg(t.Upper, col)
                                       : QStringLiteral("ORA-04084: cannot change NEW values for this trigger type"), isOld ? 49 : 4084);
                }
                k = i + 3;
                return true;
            }
            Error(i, QStringLiteral("PLS-00049: bad bind variable '%1'").arg(t.Upper), 49);
            ref.Kind = TRef::K::SqlCode;
            k = i + 1;
            return true;
        }
        ref.Kind = TRef::K::Bind;
        // Binds are numbered by first appearance in the unit and a repeated name shares its slot:
        // :A, :B, :A gives 0, 1, 0.
        int slot = U.Binds.indexOf(t.Upper);
        if (slot < 0) {
            U.Binds << t.Upper;
            slot = U.Binds.size() - 1;
        }
        ref.Slot = slot;
        k = i + 1;
        return true;
    }
    if (!t.IsName()) return false;
    const QString name = t.Name();
    const TSym* sym = Lookup(name);
    // pkg.variable, owner.pkg.variable
    if (!sym || sym->Kind == TSym::K::Package) {
        if (i + 2 < to && T[size_t(i + 1)].Text == QLatin1String(".") && T[size_t(i + 2)].IsName()) {
            // The first name is taken as a package of the current schema, and as an owner only
            // when three names follow one another and no such package exists. For A.B.C, m ends at
            // B if package A is found; otherwise the owner is A, the package B, and m ends at C.
            QString owner = E.Host().Schema(), pkg = name;
            int m = i + 2;
            if (i + 4 < to && T[size_t(i + 3)].Text == QLatin1String(".") && T[size_t(i + 4)].IsName()
                && !E.Unit(owner, pkg, QStringLiteral("PACKAGE"))) {
                owner = name;
                pkg = T[size_t(i + 2)].Name();
                m = i + 4;
            }
            // A package body takes its own specification from SpecUnit. Other packages are looked
            // up by owner and name.
            TUnit* p = pkg == U.Name && (U.Type == QLatin1String("PACKAGE BODY")) && U.SpecUnit ? U.SpecUnit : E.Unit(owner, pkg, QStringLiteral("PACKAGE"));
            // A built-in package's constants (DBMS_STATS.AUTO_SAMPLE_SIZE), as its public synonym finds them.
            if (!p && m == i + 2) p = E.Unit(QStringLiteral("SYS"), pkg, QStringLiteral("PACKAGE"));
            if (p && p->SpecScope) {
                // Only variables and cursors of the specification are references. For its
                // functions and types the result is false, so that Translate can go on to try a
                // call.
                const auto f = p->SpecScope->Names.constFind(T[size_t(m)].Name());
                if (f != p->SpecScope->Names.constEnd() && (f->Kind == TSym::K::Var || f->Kind == TSym::K::Cursor)) {
                    Use(p->Owner, p->Name, QStringLiteral("PACKAGE"));
                    if (f->Kind == TSym::K::Cursor) {
                        if (m + 2 < to && T[size_t(m + 1)].Text == QLatin1String("%")) {
                            ref.Kind = TRef::K::CursorAttr;
                            ref.Slot = f->Slot;
                            ref.Package = p;
                            // A package's cursor has no scope to climb to, which -1 marks. The
                            // branch for declared cursors below uses the same mark.
                            ref.Up = -1;
                            ref.Attr = T[size_t(m + 2)].Upper;
                            k = m + 3;
                            return true;
                        }
                        return false;
                    }
                    ref.Kind = TRef::K::Package;
                    ref.Package = p;
                    ref.Slot = f->Slot;
                    ref.Type = f->Type;
                    k = m + 1;
                    // A package variable can have fields, elements and methods just as a local one
                    // can, so it joins the same loop. The jump passes over the code that would
                    // fill ref from sym.
                    goto below;
                }
            }
        }
        // Reached only when SQL is not declared as something other than a package. SQL%ROWCOUNT
        // gives the attribute ROWCOUNT and takes three tokens.
        if (name == QLatin1String("SQL") && i + 2 < to && T[size_t(i + 1)].Text == QLatin1String("%")) {
            ref.Kind = TRef::K::SqlAttr;
            ref.Attr = T[size_t(i + 2)].Upper;
            k = i + 3;
            return true;
        }
        return false;
    }
    if (sym->Kind == TSym::K::Cursor) {
        if (i + 2 < to && T[size_t(i + 1)].Text == QLatin1String("%")) {
            ref.Kind = TRef::K::CursorAttr;
            ref.Slot = sym->Slot;
            ref.Package = sym->Package;
            // A negative depth marks a symbol of a package. Otherwise Up is the number of scopes
            // between here and the declaration: at depth 3, a cursor declared at depth 1 gives 2.
            ref.Up = sym->Depth < 0 ? -1 : CurrentDepth - sym->Depth;
            ref.Attr = T[size_t(i + 2)].Upper;
            k = i + 3;
            return true;
        }
        return false;
    }
    // Types and subprograms are not references; the caller tries them as calls.
    if (sym->Kind != TSym::K::Var) return false;
    // The error does not stop the reading. The reference is still completed, so later errors in
    // the same statement can be found too.
    if (write && sym->Constant)
        Error(i, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(name), 363);
    ref.Kind = sym->Depth < 0 ? TRef::K::Package : TRef::K::Local;
    ref.Package = sym->Package;
    ref.Slot = sym->Slot;
    ref.Up = sym->Depth < 0 ? 0 : CurrentDepth - sym->Depth;
    ref.Type = sym->Type;
    k = i + 1;
below:
    // Fields, elements and methods.
    while (k < to) {
        // This is an alias, not a copy: it follows ref.Type as each suffix changes it. A null
        // type, left by an undeclared one, ends the loop and leaves any remaining suffix to the
        // caller.
        const TTypeRef& ty = ref.Type;
        if (!ty) break;
        // Only the kind and the attribute change for a cursor variable. Slot, Up and Package go on
        // naming the variable that holds the cursor.
        if (T[size_t(k)].Text == QLatin1String("%") && k + 1 < to && ty->Kind == TType::K::RefCursor) {
            ref.Kind = TRef::K::CursorAttr;
            ref.Attr = T[size_t(k + 1)].Upper;
            k += 2;
            return true;
        }
        if (T[size_t(k)].Kind == TTokKind::Symbol && T[size_t(k)].Text == QLatin1String(".") && k + 1 < to && T[size_t(k + 1)].IsName()) {
            const QString f = T[size_t(k + 1)].Name();
            if (ty->Kind == TType::K::Record) {
                // The index goes to Path before a subscript has been read and to ElementPath after
                // one. In r.list(2).name the field list is in Path, 2 is the subscript, and name
                // is in ElementPath.
                const int idx = ty->FieldIndex(f);
                if (idx < 0) {
                    Error(k + 1, QStringLiteral("PLS-00302: component '%1' must be declared").arg(f), 302);
                    ref.Type = nullptr;
                    k += 2;
                    return true;
                }
                (ref.Index ? ref.ElementPath : ref.Path).push_back(idx);
                ref.Type = ty->Fields[size_t(idx)].second;
                k += 2;
                continue;
            }
            if (ty->Kind == TType::K::Collection) {
                static const QStringList methods = {QStringLiteral("COUNT"), QStringLiteral("FIRST"), QStringLiteral("LAST"), QStringLiteral("EXISTS"),
                                                    QStringLiteral("NEXT"), QStringLiteral("PRIOR"), QStringLiteral("LIMIT"), QStringLiteral("DELETE"),
                                                    QStringLiteral("EXTEND"), QStringLiteral("TRIM")};
                if (!methods.contains(f)) {
                    Error(k + 1, QStringLiteral("PLS-00302: component '%1' must be declared").arg(f), 302);
                    k += 2;
                    return true;
                }
                ref.Method = f;
                // EXTEND and LIMIT read the collection's own limit.
                ref.Limit = ty->Limit;
                k += 2;
                // The argument is optional. With empty parentheses Index is not set by the method,
                // as if none had been written, but the closing parenthesis is still passed.
                if (k < to && T[size_t(k)].Text == QLatin1String("(")) {
                    const int close = ExprEnd(k + 1, {});
                    if (close > k + 1) ref.Index = Expr(k + 1, close);
                    k = close + 1;
                }
                // A method ends the reference, and its result is given no type. Expr then adds no
                // conversion for it when it is compared.
                ref.Type = nullptr;
                return true;
            }
            break;
        }
        // A reference holds one subscript. At a second parenthesis the loop ends, and the tokens
        // from there on are the caller's to deal with.
        if (T[size_t(k)].Kind == TTokKind::Symbol && T[size_t(k)].Text == QLatin1String("(") && ty->Kind == TType::K::Collection && !ref.Index) {
            const int close = ExprEnd(k + 1, {});
            ref.Index = Expr(k + 1, close);
            ref.IndexBy = ty->IndexBy;
            ref.Limit = ty->Limit;
            ref.ElementType = ty->Element;
            ref.Type = ty->Element;   // last: ty is ref.Type
            k = close + 1;
            continue;
        }
        break;
    }
    return true;
}

// Reads an assignment target that must fill the whole of [from, to). A TRef comes back even after
// an error has been reported, so the reference is usable only if the error list has not grown.
TRef TCompiler::Target(int from, int to)
{
    TRef r;
    int k = from;
    if (!Reference(from, to, r, k, true)) {
        if (from < to && T[size_t(from)].IsName())
            Error(from, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(T[size_t(from)].Name()), 201);
        else
            Error(from, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(from < to ? T[size_t(from)].Text : QStringLiteral(";")), 103);
        r.Kind = TRef::K::SqlCode;
        return r;
    }
    if (k != to) {
        I = k;
        Syntax(QStringLiteral(":= . ( @ % ;"));
    }
    // Cursor attributes and collection methods are values to be read. Reference accepts them even
    // with write set, so they are turned away here.
    if (r.Kind == TRef::K::CursorAttr || r.Kind == TRef::K::SqlAttr || !r.Method.isEmpty())
        Error(from, QStringLiteral("PLS-00363: expression '%1' cannot be used as an assignment target").arg(JoinTokens(T, from, to)), 363);
    return r;
}

// Copies the tokens of [from, to) to out, putting a parameter in place of each PL/SQL reference
// and KS_PLCALL in place of each PL/SQL call. A parameter token is always made from the size of
// params just before its reference is added, so its number is its index. The order of the tests
// decides what a name means: literals and keywords, then columns, then references, then calls,
// then names left to SQL.
void TCompiler::Translate(int from, int to, TToks& out, std::vector<TRef>& params, bool inSql, const QSet<QString>* columns)
{
    TNesting level(*this);
    for (int k = from; k < to;) {
        const TTok& t = T[size_t(k)];
        // A name after a dot belongs to what stands before it, which was copied as it is. Without
        // this test, a variable called name would replace the column in e.name.
        const bool afterDot = k > from && T[size_t(k - 1)].Kind == TTokKind::Symbol && T[size_t(k - 1)].Text == QLatin1String(".");
        if (afterDot || (t.Kind != TTokKind::Bind && !t.IsName())) {
            out.push_back(t);
            ++k;
            continue;
        }
        const bool call = k + 1 < to && T[size_t(k + 1)].Text == QLatin1String("(");
        if (t.Kind == TTokKind::Word) {
            // Truth values become the numbers SQLite uses for them.
            if (t.Upper == QLatin1String("TRUE") || t.Upper == QLatin1String("FALSE")) {
                out.push_back(NumTok(t.Upper == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0")));
                ++k;
                continue;
            }
            // The trigger's event tests become parameters. For UPDATING('SAL') the column's name
            // is kept in Method, in upper case. A declaration of the same name takes precedence.
            if (InTrigger && (t.Upper == QLatin1String("INSERTING") || t.Upper == QLatin1String("UPDATING") || t.Upper == QLatin1String("DELETING"))
                && !Lookup(t.Upper)) {
                TRef r;
                r.Kind = TRef::K::SqlAttr;
                r.Attr = t.Upper;
                ++k;
                if (k < to && T[size_t(k)].Text == QLatin1String("(")) {
                    const int close = ExprEnd(k + 1, {});
                    if (close > k + 1 && T[size_t(k + 1)].Kind == TTokKind::String) r.Method = T[size_t(k + 1)].Text.toUpper();
                    k = close + 1;
                }
                out.push_back(ParamTok(static_cast<int>(params.size())));
                params.push_back(r);
                continue;
            }
            if ((t.Upper == QLatin1String("SQLCODE") || t.Upper == QLatin1String("SQLERRM")) && !Lookup(t.Upper)) {
                TRef r;
                r.Kind = t.Upper == QLatin1String("SQLCODE") ? TRef::K::SqlCode : TRef::K::SqlErrm;
                ++k;
                if (r.Kind == TRef::K::SqlErrm && k < to && T[size_t(k)].Text == QLatin1String("(")) {
                    const int close = ExprEnd(k + 1, {});
                    // SQLERRM(n) compiles its argument as an expression of its own and keeps it in
                    // Index; without an argument Index stays null.
                    r.Index = Expr(k + 1, close);
                    k = close + 1;
                }
                if (inSql) Error(k - 1, QStringLiteral("PLS-00204: function or pseudo-column '%1' may be used inside a SQL statement only").arg(t.Upper), 204);
                out.push_back(ParamTok(static_cast<int>(params.size())));
                params.push_back(r);
                continue;
            }
            // DATE '...', TIMESTAMP '...' and INTERVAL '...' are typed literals the SQL reads
            // as such, not a name to bind.
            if ((t.Upper == QLatin1String("DATE") || t.Upper == QLatin1String("TIMESTAMP") || t.Upper == QLatin1String("INTERVAL"))
                && k + 1 < to && T[size_t(k + 1)].Kind == TTokKind::String && !Lookup(t.Upper)) {
                out.push_back(t);
                out.push_back(T[size_t(k + 1)]);
                k += 2;
                // An interval's qualifier: DAY(2) TO SECOND(3) and the like.
                static const QSet<QString> units = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
                                                    QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND"),
                                                    QStringLiteral("TO")};
                while (t.Upper == QLatin1String("INTERVAL") && k < to && T[size_t(k)].Kind == TTokKind::Word
                       && units.contains(T[size_t(k)].Upper)) {
                    out.push_back(T[size_t(k++)]);
                    // Only the form with a single number in parentheses is taken as part of the
                    // qualifier. In DAY(2) TO SECOND(3) the loop copies DAY, its three tokens, TO,
                    // SECOND and its three tokens, then ends at the first token that is not a
                    // unit.
                    if (k + 2 < to && T[size_t(k)].Text == QLatin1String("(") && T[size_t(k + 1)].Kind == TTokKind::Number
                        && T[size_t(k + 2)].Text == QLatin1String(")")) {
                        for (int e = k + 3; k < e; ++k) out.push_back(T[size_t(k)]);
                    }
                }
                continue;
            }
            if (Keywords().contains(t.Upper) && !Lookup(t.Upper)) {
                out.push_back(t);
                ++k;
                continue;
            }
        }
        // Inside a SQL statement a column wins over a PL/SQL variable of the same name, as in
        // Oracle. A name followed by a parenthesis is not a column and goes on to the tests below.
        if (inSql && columns && t.IsName() && !call && columns->contains(t.Name()) && !(t.Kind == TTokKind::Word && Lookup(t.Name()) && !columns->contains(t.Name()))) {
            out.push_back(t);
            ++k;
            continue;
        }
        // INSERT INTO name and MERGE INTO name: a table or view, never a variable or a call.
        if (inSql && k >= from + 2 && T[size_t(k - 1)].Is("INTO") && (T[size_t(k - 2)].Is("INSERT") || T[size_t(k - 2)].Is("MERGE"))) {
            out.push_back(t);
            ++k;
            continue;
        }
        TRef r;
        int end = k;
        // The count tells a name that merely was not found from one that was found and reported as
        // wrong.
        const size_t errs = Errors.size();
        // A declared subprogram followed by a parenthesis goes straight to the call handling
        // below; everything else is tried as a reference first.
        if (!(call && t.IsName() && Lookup(t.Name()) && Lookup(t.Name())->Kind == TSym::K::Subprograms) && Reference(k, to, r, end, false)) {
            // An unresolved reference leaves neither a token nor a parameter, so the numbering
            // stays in step. The gap in out does no harm in Expr, which stops when errors have
            // been added.
            if (Errors.size() == errs || r.Kind != TRef::K::SqlCode) {
                out.push_back(ParamTok(static_cast<int>(params.size())));
                params.push_back(r);
            }
            k = end;
            continue;
        }
        if (t.Kind == TTokKind::Bind) {
            out.push_back(t);
            ++k;
            continue;
        }
        bool found = false;
        int after = k;
        auto site = FunctionCallAt(k, to, after, found);
        if (found) {
            // A record or collection cannot pass through a SQLite value, so nothing may be
            // selected from such a result inside a larger expression.
            if (site && site->Target && Composite(site->Target->Return) && after < to && (IsSym(T, after, ".") || IsSym(T, after, "(")))
                Refuse(QStringLiteral("a method, element or attribute of a function's result"));
            if (site) {
                U.Sites.push_back(site);
                out.push_back(WordTok(QStringLiteral("KS_PLCALL")));
                out.push_back(SymTok(QStringLiteral("(")));
                // The first argument is the registered number of the call site, from which
                // KS_PLCALL knows what to run. If the site gets number 7, f(a, 3) becomes
                // KS_PLCALL ( 7 , ( KS$P0 ) , ( 3 ) ).
                out.push_back(NumTok(QString::number(E.RegisterSite(site))));
                for (size_t a = 0; a < site->Actuals.size(); ++a) {
                    out.push_back(SymTok(QStringLiteral(",")));
                    const TExprRef& x = site->Actuals[a];
                    // An actual that was not given still takes its place as NULL, so the ones
                    // after it keep their positions.
                    if (!x) {
                        out.push_back(WordTok(QStringLiteral("NULL")));
                        continue;
                    }
                    // The actual's own tokens, bound again here: it is evaluated inside this expression.
                    out.push_back(SymTok(QStringLiteral("(")));
                    // The nested call adds to the same params list, so the numbers run on through
                    // the whole expression. The parentheses around it keep the actual's operators
                    // together.
                    Translate(x->From, x->To, out, params, inSql, columns);
                    out.push_back(SymTok(QStringLiteral(")")));
                }
                out.push_back(SymTok(QStringLiteral(")")));
                // Default arguments are the callee's: the site marks which were given.
            }
            k = after;
            continue;
        }
        if (Errors.size() > errs) { // CallAt reported (PLS-00302, PLS-00306)
            // The position moves on by at least one token even when the call's end is unknown;
            // otherwise the loop would stay at this name for ever.
            k = after > k ? after : k + 1;
            continue;
        }
        // In a SQL statement an unknown name may be a table, a column or an SQL function and is
        // left to SQLite. In a PL/SQL expression only a pseudo-column or a call of a known SQL
        // function may stay.
        if (inSql || IsPseudo(t.Upper) || (call && E.SqlFunctionExists(t.Upper))) {
            out.push_back(t);
            ++k;
            continue;
        }
        // a dotted name that is no PL/SQL name: in SQL it may be a column
        QString shown = t.Name();
        // The whole dotted name is gathered and passed over, so A.B.C gives one error with its
        // full name instead of one for each part. NULL takes its place in the output.
        int m = k + 1;
        while (m + 1 < to && T[size_t(m)].Text == QLatin1String(".") && T[size_t(m + 1)].IsName()) {
            shown += u'.' + T[size_t(m + 1)].Name();
            m += 2;
        }
        Error(k, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(shown), 201);
        out.push_back(WordTok(QStringLiteral("NULL")));
        k = m;
    }
}

// Walks the tokens with one question in mind: is an operand or an operator due next? In a + * b
// the plus makes an operand due, and the star is reported as the symbol found instead. It looks
// for missing operands only and returns silently at anything it does not follow.
void TCompiler::CheckOperands(int from, int to)
{
    // Where an operator has no operand after it, the parser stops at the symbol it found there.
    static const QSet<QString> binary = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"),
                                         QStringLiteral("||"), QStringLiteral("**"), QStringLiteral("="), QStringLiteral("<>"),
                                         QStringLiteral("!="), QStringLiteral("^="), QStringLiteral("~="), QStringLiteral("<"),
                                         QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
    static const QSet<QString> binaryWords = {QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("LIKE"), QStringLiteral("MOD")};
    bool operand = true;   // an operand is expected next
    // One entry for each open parenthesis: true where it follows an operand, as in a call or
    // subscript, false where it groups an expression.
    std::vector<bool> calls;
    for (int k = from; k < to; ++k) {
        const TTok& t = T[size_t(k)];
        if (t.Kind == TTokKind::Word && (t.Upper == QLatin1String("CASE") || t.Upper == QLatin1String("SELECT"))) return;   // left to the rest
        if (operand) {
            // Signs and NOT may stand before an operand, so an operand is still due after them.
            if (t.Kind == TTokKind::Symbol && (t.Text == QLatin1String("-") || t.Text == QLatin1String("+"))) continue;
            if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("NOT")) continue;
            if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String("(")) { calls.push_back(false); continue; }
            // Empty parentheses are allowed only directly after an operand, as in f(). A grouping
            // () falls through to the syntax error.
            if (t.Kind == TTokKind::Symbol && t.Text == QLatin1String(")") && !calls.empty() && calls.back() && IsSym(T, k - 1, "(")) {
                calls.pop_back();
                operand = false;
                continue;
            }
            if (t.Kind == TTokKind::Symbol) {
                I = k;
                Syntax(QStringLiteral("( - + case mod new not null <an identifier> <a double-quoted delimited-identifier> <a bind variable> <a number> <a single-quoted SQL string>"));
            }
            operand = false;
            continue;
        }
        if (t.Kind == TTokKind::Symbol) {
            // A comma, a dot and a percent sign also need something after them, so they are
            // treated like binary operators.
            if (binary.contains(t.Text) || t.Text == QLatin1String(",") || t.Text == QLatin1String(".") || t.Text == QLatin1String("%")) operand = true;
            else if (t.Text == QLatin1String("(")) { calls.push_back(true); operand = true; }
            else if (t.Text == QLatin1String(")")) { if (!calls.empty()) calls.pop_back(); }
            else return;
            continue;
        }
        if (t.Kind == TTokKind::Word && binaryWords.contains(t.Upper)) { operand = true; continue; }
        return;   // IS NULL, IN, BETWEEN, a typed literal...: not checked here
    }
    // The range ended while an operand was still due, as in a +. The error is placed at the token
    // after the range, which is where the operand is missing.
    if (operand && to > from) {
        I = to;
        Syntax(QStringLiteral("( - + case mod new not null <an identifier> <a double-quoted delimited-identifier> <a bind variable> <a number> <a single-quoted SQL string>"));
    }
}

// A collection's constructor spanning [from, to): type(elements), of a declared type, one made by
// CREATE TYPE (owner.type too) or SYS's text list; open: its "(".
TTypeRef TCompiler::ConstructorType(int from, int to, int& open)
{
    // If the first token is not a name, the list holds an empty string, which the test below
    // refuses. The token is read unchecked, so the range must not be empty; Expr deals with that
    // case first.
    QStringList names{T[size_t(from)].IsName() ? T[size_t(from)].Name() : QString()};
    open = from + 1;
    while (open + 1 < to && T[size_t(open)].Text == QLatin1String(".") && T[size_t(open + 1)].IsName()) {
        names << T[size_t(open + 1)].Name();
        open += 2;
    }
    // The parenthesis after the name must close at the last token of the range. In t(1) || t(2) it
    // closes earlier, so this is an expression and not a constructor.
    if (names[0].isEmpty() || names.size() > 3 || to - open < 2 || T[size_t(open)].Text != QLatin1String("(")
        || T[size_t(to - 1)].Text != QLatin1String(")") || ExprEnd(open + 1, {}) != to - 1)
        return nullptr;
    // The type is built here, as a table of VARCHAR2(32767). Written without an owner it counts
    // only if nothing of that name is declared; with one, the name must begin with SYS.
    if (names.back() == QLatin1String("DBMS_DEBUG_VC2COLL") && (names.size() == 1 ? !Lookup(names[0]) : names[0] == QLatin1String("SYS"))) {
        auto type = std::make_shared<TType>();
        type->Kind = TType::K::Collection;
        type->Name = QStringLiteral("TABLE");
        type->Element = std::make_shared<TType>();
        type->Element->Kind = TType::K::Varchar;
        type->Element->Name = QStringLiteral("VARCHAR2");
        type->Element->Length = 32767;
        return type;
    }
    const TSym* s = Lookup(names[0]);
    // A declared name settles the matter. If it is anything but a collection type the answer is
    // null, and no schema type of the same name is looked for.
    if (names.size() == 1 && s) return s->Kind == TSym::K::Type && s->Type && s->Type->Kind == TType::K::Collection ? s->Type : nullptr;
    if (s && s->Kind != TSym::K::Package) return nullptr;   // a variable's member
    // A collection type of a package (its function otherwise), or one made by CREATE TYPE.
    if (const TTypeRef t = PackageType(names)) return t->Kind == TType::K::Collection && !t->IndexBy ? t : nullptr;
    return names.size() <= 2 ? SchemaType(names) : nullptr;
}

namespace {

// The end of a dotted name at from followed by its arguments in parentheses, if any.
int CallEnd(const TToks& t, int from, int to)
{
    int k = from + 1;
    while (k + 1 < to && IsSym(t, k, ".") && t[size_t(k + 1)].IsName()) k += 2;
    if (k < to && IsSym(t, k, "(")) {
        const int close = MatchParen(t, k);
        // An unclosed parenthesis gives a position past the range, so a caller that compares the
        // result with to sees that the call does not fill it.
        return close < 0 ? to + 1 : close + 1;
    }
    return k;
}

} // namespace

// Only answers a question: whether [from, to) is a single call by name of a function that returns
// a record or collection. Nothing is compiled, and errors met while resolving the name are
// dropped.
bool TCompiler::CallsCompositeFunction(int from, int to)
{
    if (from >= to || !T[size_t(from)].IsName() || CallEnd(T, from, to) != to) return false;
    // A variable, type or cursor of that name hides any function, so the search ends here.
    if (const TSym* sym = Lookup(T[size_t(from)].Name()); sym && sym->Kind != TSym::K::Subprograms && sym->Kind != TSym::K::Package) return false;
    QStringList name{T[size_t(from)].Name()};
    for (int k = from + 1; k + 1 < to && IsSym(T, k, ".") && T[size_t(k + 1)].IsName() && name.size() < 3; k += 2) name << T[size_t(k + 1)].Name();
    const size_t errs = Errors.size();
    bool any = false;
    // The longest name is tried first and then shortened: p.f.x, p.f, p. The first that resolves
    // decides, as the parts after it may select from the function's result. A name that was
    // resolved and reported as wrong ends the search.
    for (qsizetype used = name.size(); used > 0 && !any; --used) {
        std::vector<TSubprogram*> candidates;
        QString builtin;
        bool reported = false;
        if (!ResolveCallee(name.mid(0, used), from, candidates, builtin, reported)) {
            if (reported) break;
            continue;
        }
        for (const TSubprogram* c : candidates) any = any || (c->IsFunction && Composite(c->Return));
        break;
    }
    Errors.resize(errs);
    return any;
}

// Returns a call site when the whole range is one call that SQLite cannot carry: a composite
// result, a composite parameter, or a parameter of a mode other than IN. For other ranges it
// returns null with the errors removed, and Expr compiles them through Translate.
std::shared_ptr<TCallSite> TCompiler::CompositeCall(int from, int to)
{
    if (from >= to || !T[size_t(from)].IsName() || CallEnd(T, from, to) != to) return nullptr;
    if (const TSym* sym = Lookup(T[size_t(from)].Name()); sym && sym->Kind != TSym::K::Subprograms && sym->Kind != TSym::K::Package) return nullptr;
    const size_t errs = Errors.size();
    const int at = I;
    int k = from;
    bool found = false;
    std::shared_ptr<TCallSite> site;
    try {
        site = FunctionCallAt(from, to, k, found);
    } catch (const TSyntaxError& x) {
        // PLS-00999 is passed on to the caller and not dropped with the other syntax errors.
        if (x.Text.startsWith(QLatin1String("PLS-00999"))) throw;
        // Reported where the expression is compiled the usual way.
        I = at;
        Errors.resize(errs);
        return nullptr;
    }
    bool composite = false;
    // The call must end exactly at to. One composite parameter is enough, even if the function
    // returns a plain number.
    if (site && k == to && site->Target) {
        composite = Composite(site->Target->Return);
        for (const TParam& p : site->Target->Params) composite = composite || p.Mode != TParam::TMode::In || Composite(p.Type);
    }
    if (composite && Errors.size() == errs) return site;
    Errors.resize(errs);
    return nullptr;
}

// Finds the form s := s || a || b and prepares the appended operands one by one, with a statement
// to join them. The statement's value must have been compiled already, since the tests read it.
// Where the form does not fit, the function returns with s unchanged and the whole expression
// stays in use.
void TCompiler::AppendForm(TStmt& s, int from, int to)
{
    const TRef& r = s.Target;
    const TExpr& whole = *s.Value;
    // Only a whole VARCHAR2 or CLOB variable qualifies, local or of a package; a field, an element
    // or a bind does not.
    if ((r.Kind != TRef::K::Local && r.Kind != TRef::K::Package) || !r.Path.empty() || r.Index || !r.Method.isEmpty() || !r.Type
        || (r.Type->Kind != TType::K::Varchar && r.Type->Kind != TType::K::Clob))
        return;
    // A PL/SQL function among the operands could change the target between its reading and the
    // append; SQLite reads it first.
    if (whole.Fast != TExpr::TFast::None || !whole.St || whole.Site || whole.Sql.contains(QLatin1String("KS_PLCALL"))) return;
    std::vector<std::pair<int, int>> pieces;
    // Cuts the expression at each || outside parentheses. s || f(a || b) || 'x' gives three
    // pieces: s, f(a || b) and 'x'.
    int depth = 0, start = from;
    for (int k = from; k < to; ++k) {
        if (IsSym(T, k, "(")) ++depth;
        else if (IsSym(T, k, ")")) --depth;
        else if (depth == 0 && IsSym(T, k, "||")) {
            pieces.emplace_back(start, k);
            start = k + 1;
        }
    }
    pieces.emplace_back(start, to);
    // One KS_CONCAT call takes a run of at most 100 operands.
    if (pieces.size() < 2 || pieces.size() > 100) return;
    const int targetLength = s.TargetTo - s.TargetFrom;
    // The first piece must be the target itself, token for token. Upper is compared, so the letter
    // case of an unquoted name does not matter.
    if (pieces[0].second - pieces[0].first != targetLength) return;
    for (int i = 0; i < targetLength; ++i) {
        const TTok& a = T[size_t(pieces[0].first + i)];
        const TTok& b = T[size_t(s.TargetFrom + i)];
        if (a.Kind != b.Kind || a.Upper != b.Upper) return;
    }
    // Each appended piece must be a single operand. In s || a + b the plus may apply to the text
    // joined so far and not to a alone, so a + b cannot be evaluated separately.
    for (size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].first >= pieces[i].second || !Primary(T, pieces[i].first, pieces[i].second)) return;
    const size_t errs = Errors.size();
    std::vector<TExprRef> operands;
    for (size_t i = 1; i < pieces.size(); ++i) operands.push_back(Expr(pieces[i].first, pieces[i].second));
    // Compiling the pieces was only an attempt. Its errors are removed, because the whole
    // expression has already been compiled without this form.
    if (Errors.size() != errs) {
        Errors.resize(errs);
        return;
    }
    // What SQLite evaluates once per statement (SYSDATE, a sequence's NEXTVAL) must be read in
    // one statement, as in the whole expression: one operand at most goes to SQLite.
    if (std::count_if(operands.begin(), operands.end(), [](const TExprRef& o) { return o->Fast == TExpr::TFast::None; }) > 1) return;
    auto concat = std::make_shared<TExpr>();
    concat->From = from;
    concat->To = to;
    concat->Pos = whole.Pos;
    // There is one placeholder for each piece, the target included: s || a || b gives SELECT
    // KS_CONCAT(?1, ?2, ?3).
    concat->Sql = QStringLiteral("SELECT KS_CONCAT(?1");
    for (size_t i = 2; i <= pieces.size(); ++i) concat->Sql += QStringLiteral(", ?%1").arg(i);
    concat->Sql += u')';
    const QByteArray sql = concat->Sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(E.ExpressionDb(), sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    concat->St = st;
    U.Exprs.push_back(concat);
    // The statement is given its append form last, when the joining SQL has been prepared, so both
    // parts are set or neither is.
    s.Append = std::move(operands);
    s.AppendSql = std::move(concat);
}

// Compiles [from, to) by the first way that fits: a constructor, a call with composite values, a
// single reference, a literal, and otherwise a prepared SQLite statement, with native or text
// forms beside it where they apply. After an ordinary error the expression is still returned but
// may have no statement, so the caller has to look at Errors.
TExprRef TCompiler::Expr(int from, int to, TTypeRef want)
{
    Q_UNUSED(want);
    auto e = std::make_shared<TExpr>();
    e->From = from;
    e->To = to;
    e->Pos = PosOf(from);
    if (from >= to) {
        I = from;
        Syntax(QStringLiteral("an expression"));
    }
    int open = 0;
    if (const TTypeRef type = ConstructorType(from, to, open)) {
        e->Fast = TExpr::TFast::Constructor;
        e->Type = type;
        int k = open + 1;
        // Each element or attribute is compiled as an expression of its own, up to the next comma.
        // With t() the loop does not run and the collection is empty.
        while (k < to - 1) {
            const int end = ExprEnd(k, {","});
            const size_t n = e->Items.size();
            e->Items.push_back(Expr(k, end, type->Object ? (n < type->Fields.size() ? type->Fields[n].second : nullptr) : type->Element));
            k = end + 1;
        }
        // An object's constructor takes every attribute, in order.
        if ((type->Limit > 0 && static_cast<int>(e->Items.size()) > type->Limit) || (type->Object && e->Items.size() != type->Fields.size()))
            Error(from, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(T[size_t(open - 1)].Name()), 306);
        U.Exprs.push_back(e);
        return e;
    }
    // This comes before Translate, which would turn the call into KS_PLCALL, and that cannot carry
    // a record or collection.
    if (auto site = CompositeCall(from, to)) {
        e->Fast = TExpr::TFast::Call;
        e->Site = std::move(site);
        e->Type = e->Site->Target->Return;
        U.Exprs.push_back(e);
        return e;
    }
    CheckOperands(from, to);
    TToks out;
    const size_t errs = Errors.size();
    Translate(from, to, out, e->Params, false, nullptr);
    U.Exprs.push_back(e);
    // Tokens with errors in them are not sent on to the SQL translation, which would only report
    // the same fault again in other words.
    if (Errors.size() > errs) return e;
    // An expression that is just one reference is read directly, without a statement. It is the
    // only one bound, so it is Params[0].
    if (out.size() == 1 && out[0].Kind == TTokKind::Bind && out[0].Upper.startsWith(QLatin1String("KS$P"))) {
        e->Fast = TExpr::TFast::Ref;
        e->Type = e->Params[0].Type;
        return e;
    }
    if (out.size() == 1 && (out[0].Kind == TTokKind::String || out[0].Kind == TTokKind::Number || out[0].Is("NULL"))) {
        e->Fast = TExpr::TFast::Literal;
        if (out[0].Kind == TTokKind::String) {
            // For an empty text Literal stays unset, which makes it null, as Oracle treats an
            // empty string.
            if (!out[0].Text.isEmpty()) e->Literal = out[0].Text;
            e->LiteralBytes = PlainTextBytes(e->Literal);
            return e;
        }
        if (out[0].Kind == TTokKind::Number) {
            bool ok = false;
            const qint64 n = out[0].Text.toLongLong(&ok);
            if (ok) {
                e->Literal = QVariant::fromValue<qint64>(n);
                return e;
            }
            // A number that does not fit a 64-bit integer, 1.5 for example, is not kept as a
            // literal here. It goes on to be prepared as SQL.
            e->Fast = TExpr::TFast::None;
        } else {
            return e;
        }
    }
    SubstrForm(out, *e);
    QStringList names;
    try {
        const TToks rewritten = RewritePlsqlArithmetic(out, e->Params);
        // The result is not tested: whether or not a native or text form was found, the SQL below
        // is prepared as well. These steps need the parameter numbers of the tokens to match
        // Params, so they come before the reordering.
        BuildNative(rewritten, e->Params, *e);
        if (!e->Substr) TextForm(rewritten, e->Params, *e);
        // A variable's declared type decides the conversions of its comparisons, as in Oracle.
        TNameResolver resolver = E.Host().Resolver();
        resolver.BindType = [&](const QString& bind) -> QString {
            bool ok = false;
            // For a name without the prefix ok stays false, and the answer is that the type is
            // unknown. The same answer is given for a parameter without a type, such as the result
            // of a collection method.
            const size_t k = size_t(bind.startsWith(QLatin1String("KS$P")) ? bind.mid(4).toInt(&ok) : 0);
            if (!ok || k >= e->Params.size() || !e->Params[k].Type) return {};
            switch (e->Params[k].Type->Kind) {
            case TType::K::Number: case TType::K::Integer: return QStringLiteral("NUMBER");
            case TType::K::Varchar: case TType::K::Char: return QStringLiteral("VARCHAR2");
            case TType::K::Date: return QStringLiteral("DATE");
            default: return {};
            }
        };
        e->Sql = QStringLiteral("SELECT ") + TranslateExpression(rewritten, resolver, &names);
    } catch (const rtl::EOraError& x) {
        // Only the first line of the message is kept, and the error is placed at the start of the
        // expression.
        Error(from, x.Message().section(u'\n', 0, 0), x.Code());
        return e;
    }
    std::vector<TRef> ordered;
    // The translation lists the names in the order it uses them, and Params is rebuilt to match.
    // If the names are KS$P1, KS$P0, the old second reference becomes the first. From here on the
    // number in a token is no longer an index into Params.
    for (const QString& n : names) ordered.push_back(e->Params[size_t(n.mid(4).toInt())]);
    e->Params = std::move(ordered);
    const QByteArray sql = e->Sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // Apart from the tables where it names none, so that DDL leaves it prepared.
    if (sqlite3* own = E.ExpressionDb(); own != E.Host().Db() && sqlite3_prepare_v2(own, sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK)
        st = nullptr;
    // The second attempt, on the host's own connection, runs when the first gave no statement or
    // was passed over because both connections are the same. Only its failure is reported.
    if (!st && sqlite3_prepare_v2(E.Host().Db(), sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) {
        // SQLite's own words are turned into Oracle errors. In "no such function: FOO" the part
        // from the fourth word on is FOO, which goes into PLS-00201 without any double quotes.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(E.Host().Db()));
        if (msg.startsWith(QLatin1String("no such function: ")) || msg.startsWith(QLatin1String("no such column: ")))
            Error(from, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(msg.section(u' ', 3).remove(u'"')), 201);
        else
            Error(from, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(T[size_t(from)].Text), 103);
        return e;
    }
    e->St = st;
    return e;
}

} // namespace dac::standin::plsql
