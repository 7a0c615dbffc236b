// Reading PL/SQL units: headings, declarations and statements, in one pass that binds names as
// it goes (PlsqlNames.cpp binds expressions and SQL statements).

#include "platform/dac/standin/plsql/PlsqlCompiler.h"
#include "platform/dac/standin/plsql/PlsqlStack.h"

#include <algorithm>

namespace dac::standin::plsql {

// Counts one level of recursion for the caller that holds it as a local object. Declarations and
// BlockBody create one on entry, so deeply nested source ends in a PLS-00123 error instead of
// exhausting the stack. The stack itself is tested as well, because frame sizes vary and the count
// alone is no guarantee.
TNesting::TNesting(TCompiler& c) : C(c)
{
    if (++C.Nesting > kMaxPlsqlNesting || StackNearlyFull()) throw TSyntaxError{C.I, QStringLiteral("PLS-00123: program too large (nesting)")};
}

TCompiler::TCompiler(TEngine& engine, TUnit& unit) : E(engine), U(unit), T(*unit.Toks) {}

// ---------------------------------------------------------------------------
// Tokens

bool TCompiler::AtW(const char* w, int off) const
{
    // The token off places ahead is examined without moving I. Positions past the end simply do
    // not match, so callers may look ahead freely. The word is compared with the token's Upper, so
    // w must be given in upper case.
    const int k = I + off;
    return k < N() && T[size_t(k)].Kind == TTokKind::Word && T[size_t(k)].Upper == QLatin1String(w);
}

bool TCompiler::AtS(const char* s, int off) const
{
    const int k = I + off;
    return k < N() && T[size_t(k)].Kind == TTokKind::Symbol && T[size_t(k)].Text == QLatin1String(s);
}

bool TCompiler::EatW(const char* w)
{
    if (!AtW(w)) return false;
    ++I;
    return true;
}

bool TCompiler::EatS(const char* s)
{
    if (!AtS(s)) return false;
    ++I;
    return true;
}

void TCompiler::ExpectW(const char* w)
{
    if (!EatW(w)) Syntax(QString::fromLatin1(w));
}

void TCompiler::ExpectS(const char* s)
{
    if (!EatS(s)) Syntax(QString::fromLatin1(s));
}

QString TCompiler::Ident()
{
    if (I >= N() || !T[size_t(I)].IsName()) Syntax(QStringLiteral("an identifier"));
    return T[size_t(I++)].Name();
}

void TCompiler::Syntax(const QString& expecting)
{
    QString sym = I >= N() ? QStringLiteral("end-of-file") : T[size_t(I)].Kind == TTokKind::String ? QStringLiteral("'%1'").arg(T[size_t(I)].Text)
                                                                                                    : T[size_t(I)].Kind == TTokKind::Word ? T[size_t(I)].Upper
                                                                                                                                          : T[size_t(I)].Text;
    if (I < N() && T[size_t(I)].Kind == TTokKind::Bind) sym = QLatin1Char(':') + T[size_t(I)].Text;
    QString text = QStringLiteral("PLS-00103: Encountered the symbol \"%1\" when expecting one of the following:\n\n").arg(sym);
    text += expecting.isEmpty() ? QStringLiteral("   ;") : QStringLiteral("   ") + expecting;
    throw TSyntaxError{I, text};
}

// Thrown as a syntax error, so Compile records it against the unit. SchemaType recognises the
// PLS-00999 prefix to tell such a refusal from a plain parse failure, so the two must stay in
// step.
void TCompiler::Restriction(const QString& form)
{
    throw TSyntaxError{I, QStringLiteral("PLS-00999: implementation restriction (may be temporary) %1").arg(form)};
}

void TCompiler::Refuse(const QString& form)
{
    // An anonymous block has the refusal raised to its caller as ORA-03001, which Compile lets
    // through; a stored unit gets it as a compile error instead.
    if (IsBlock) throw rtl::EOraError(QStringLiteral("ORA-03001: unimplemented feature: %1").arg(form));
    Restriction(form);
}

TSrcPos TCompiler::PosOf(int tok) const
{
    // A token index at or past the end takes the end of the last token, so errors at end of input
    // still get a place. With no tokens at all the position is 0.
    int pos = 0;
    if (tok >= 0 && tok < N()) pos = T[size_t(tok)].Pos;
    else if (!T.empty()) pos = T.back().End;
    const auto& ls = U.LineStarts;
    const auto it = std::upper_bound(ls.begin(), ls.end(), pos);
    const int line = static_cast<int>(it - ls.begin());
    return {line, pos - ls[size_t(line - 1)] + 1};
}

// Records an error and lets the parse go on, unlike Syntax and Restriction, which throw. It suits
// mistakes of meaning, such as an unknown name, after which the token position is still good.
void TCompiler::Error(int tok, const QString& text, int number)
{
    Errors.push_back({PosOf(tok), text, number});
}

void TCompiler::Ignored(int tok, bool sql)
{
    // The number 0 together with the ending "ignored" is what Compile's sort looks for to place
    // this row ahead of the error that caused it.
    Errors.push_back({PosOf(tok), sql ? QStringLiteral("PL/SQL: SQL Statement ignored") : QStringLiteral("PL/SQL: Statement ignored"), 0});
}

// Finds where an expression ends without parsing it: the index of the first stop, semicolon or
// unmatched closing parenthesis, or N() if there is none. The token found is not consumed. Stops
// inside parentheses or a CASE ... END do not count: in "f(a, b), c" with stop "," the comma at
// index 3 is passed over and 6 is returned.
int TCompiler::ExprEnd(int from, std::initializer_list<const char*> stops) const
{
    int depth = 0, cases = 0;
    for (int k = from; k < N(); ++k) {
        const TTok& t = T[size_t(k)];
        if (t.Kind == TTokKind::Symbol) {
            if (t.Text == QLatin1String("(")) ++depth;
            else if (t.Text == QLatin1String(")")) {
                if (depth == 0) return k;
                --depth;
            } else if (depth == 0 && cases == 0) {
                if (t.Text == QLatin1String(";")) return k;
                for (const char* s : stops)
                    if (t.Text == QLatin1String(s)) return k;
            }
            continue;
        }
        if (t.Kind != TTokKind::Word) continue;
        // CASE expressions may contain words and symbols that are stops outside them, so they are
        // counted like parentheses. An END with no open CASE is left to be matched as a stop.
        if (t.Upper == QLatin1String("CASE")) ++cases;
        else if (t.Upper == QLatin1String("END") && cases > 0) --cases;
        else if (depth == 0 && cases == 0)
            for (const char* s : stops)
                if (t.Upper == QLatin1String(s)) return k;
    }
    return N();
}

// ---------------------------------------------------------------------------
// Scopes

void TCompiler::PushScope()
{
    TScope s;
    // The scope remembers the frame depth it was opened in; several scopes may share one depth,
    // since only a subprogram starts a new frame.
    s.Depth = CurrentDepth;
    Scopes.push_back(std::move(s));
}

void TCompiler::PopScope() { Scopes.pop_back(); }

const TSym* TCompiler::Lookup(const QString& name) const
{
    // Searches from the innermost scope outwards, so an inner declaration hides an outer one of
    // the same name. The pointer returned belongs to its scope and must not be kept once that
    // scope is popped.
    for (auto it = Scopes.rbegin(); it != Scopes.rend(); ++it) {
        const auto f = it->Names.constFind(name);
        if (f != it->Names.constEnd()) return &f.value();
    }
    return nullptr;
}

// SlotCounter points to the counter of the frame being filled: a subprogram's Slots or a package's
// PackageSlots. It must be set before anything is declared. Leaving a scope does not give slots
// back, so sibling blocks in one frame do not overlap.
int TCompiler::NewSlot() { return (*SlotCounter)++; }

// Binds a variable in the innermost scope and returns its slot. A duplicate is reported but still
// bound, replacing the earlier one, so the parse can continue. Only the innermost scope is tested,
// as hiding an outer name is legal.
int TCompiler::AddVar(const QString& name, const TTypeRef& type, int tok, bool constant)
{
    TScope& s = Scopes.back();
    if (s.Names.contains(name)) Error(tok, QStringLiteral("PLS-00371: at most one declaration for '%1' is permitted").arg(name), 371);
    TSym sym;
    sym.Kind = TSym::K::Var;
    sym.Slot = NewSlot();
    // Depth -1 marks storage that belongs to a package rather than to a call frame; Package then
    // says which unit holds it.
    sym.Depth = s.PackageLevel ? -1 : CurrentDepth;
    sym.Type = type;
    sym.Constant = constant;
    sym.Package = s.PackageLevel ? &U : nullptr;
    s.Names.insert(name, sym);
    return sym.Slot;
}

// ---------------------------------------------------------------------------
// Types

namespace {

// Makes a new object on every call, so TypeSpec can set length, precision or NOT NULL on the
// result without touching other uses of the same built-in type.
TTypeRef Scalar(TType::K k, const char* name, int length = 0)
{
    auto t = std::make_shared<TType>();
    t->Kind = k;
    t->Name = QString::fromLatin1(name);
    t->Length = length;
    return t;
}

} // namespace

TTypeRef TCompiler::TypeSpec(QStringList* typeRef, bool* rowType, bool formal)
{
    const int at = I;
    if (I >= N() || !T[size_t(I)].IsName()) Syntax(QStringLiteral("a type"));
    // A name followed by %TYPE / %ROWTYPE, or a dotted type name.
    QStringList names;
    names << Ident();
    while (EatS(".")) names << Ident();
    // The attribute form is settled here and skips the built-in names. typeRef and rowType are
    // filled only on this path, so callers can tell a referenced type from one written out.
    if (EatS("%")) {
        const QString attr = Ident();
        if (attr != QLatin1String("TYPE") && attr != QLatin1String("ROWTYPE")) Syntax(QStringLiteral("TYPE ROWTYPE"));
        if (typeRef) *typeRef = names;
        if (rowType) *rowType = attr == QLatin1String("ROWTYPE");
        return ResolveTypeRef(names, attr == QLatin1String("ROWTYPE"), at);
    }
    const QString n = names.join(u'.');
    // Reads an optional size and stores it in the object t points to. For NUMBER(10,2) the 10 goes
    // into Length first and is then moved to Precision, and Scale becomes 2; a negative scale is
    // accepted. For VARCHAR2(20 CHAR) Length is 20 and the unit word is dropped.
    auto sized = [&](TTypeRef t) {
        if (EatS("(")) {
            if (I >= N() || T[size_t(I)].Kind != TTokKind::Number) Syntax(QStringLiteral("an integer"));
            t->Length = T[size_t(I++)].Text.toInt();
            if (t->Kind == TType::K::Number) {
                t->Precision = t->Length;
                t->Length = 0;
                if (EatS(",")) {
                    bool neg = EatS("-");
                    if (I >= N() || T[size_t(I)].Kind != TTokKind::Number) Syntax(QStringLiteral("an integer"));
                    t->Scale = T[size_t(I++)].Text.toInt() * (neg ? -1 : 1);
                }
            }
            EatW("BYTE") || EatW("CHAR");
            ExpectS(")");
        }
        return t;
    };
    static const struct { const char* Name; TType::K Kind; } scalars[] = {
        {"NUMBER", TType::K::Number}, {"NUMERIC", TType::K::Number}, {"DECIMAL", TType::K::Number}, {"DEC", TType::K::Number},
        {"FLOAT", TType::K::Number}, {"REAL", TType::K::Number}, {"BINARY_DOUBLE", TType::K::Number}, {"BINARY_FLOAT", TType::K::Number},
        {"INTEGER", TType::K::Integer}, {"INT", TType::K::Integer}, {"SMALLINT", TType::K::Integer}, {"PLS_INTEGER", TType::K::Integer},
        {"BINARY_INTEGER", TType::K::Integer}, {"NATURAL", TType::K::Integer}, {"NATURALN", TType::K::Integer},
        {"POSITIVE", TType::K::Integer}, {"POSITIVEN", TType::K::Integer}, {"SIGNTYPE", TType::K::Integer}, {"SIMPLE_INTEGER", TType::K::Integer},
        {"VARCHAR2", TType::K::Varchar}, {"VARCHAR", TType::K::Varchar}, {"NVARCHAR2", TType::K::Varchar}, {"STRING", TType::K::Varchar},
        {"LONG", TType::K::Varchar}, {"CHAR", TType::K::Char}, {"NCHAR", TType::K::Char}, {"CHARACTER", TType::K::Char},
        {"DATE", TType::K::Date}, {"TIMESTAMP", TType::K::Timestamp}, {"BOOLEAN", TType::K::Boolean},
        {"CLOB", TType::K::Clob}, {"NCLOB", TType::K::Clob}, {"BLOB", TType::K::Blob}, {"RAW", TType::K::Raw},
        {"SYS_REFCURSOR", TType::K::RefCursor}, {"ROWID", TType::K::Varchar}, {"UROWID", TType::K::Varchar},
    };
    for (const auto& s : scalars) {
        if (n != QLatin1String(s.Name)) continue;
        auto t = Scalar(s.Kind, s.Name);
        // A declared CHAR without a size holds one character. A parameter has no length of its
        // own, so the default is left out there. An explicit size read below overrides it.
        if (s.Kind == TType::K::Char && !formal) t->Length = 1;
        // LONG RAW is two words, so the second is looked for only after LONG has matched; the type
        // then changes from character to raw.
        if (n == QLatin1String("LONG") && EatW("RAW")) { t->Kind = TType::K::Raw; t->Name = QStringLiteral("LONG RAW"); }
        // The fractional precision and the time zone words are consumed so that the parse can go
        // on, but not kept: TIMESTAMP(3) WITH TIME ZONE gives the same type as plain TIMESTAMP.
        if (s.Kind == TType::K::Timestamp) {
            sized(t);
            t->Length = 0;
            if (EatW("WITH")) {
                EatW("LOCAL");
                ExpectW("TIME");
                ExpectW("ZONE");
            }
            return t;
        }
        if (s.Kind == TType::K::Varchar && n == QLatin1String("VARCHAR2") && formal && AtS("(")) Syntax(QStringLiteral(":= . ) , @ % default character"));
        sized(t);
        // The integer names that stand for a 38-digit number share one name and precision, set
        // after any size has been read.
        if (n == QLatin1String("INTEGER") || n == QLatin1String("INT") || n == QLatin1String("SMALLINT")) { t->Precision = 38; t->Name = QStringLiteral("INTEGER"); }
        // These subtypes exclude null by themselves, so a variable of such a type needs an initial
        // value just as one declared NOT NULL does; Declarations checks the flag.
        if (n.startsWith(QLatin1String("POSITIVEN")) || n.startsWith(QLatin1String("NATURALN")) || n == QLatin1String("SIMPLE_INTEGER")) t->NotNull = true;
        return t;
    }
    // These collection types are known here without a package or type source to look up. Both hold
    // strings of up to 32767; CHARARR is indexed by number like a PL/SQL table, the other is a
    // nested table.
    if (n == QLatin1String("DBMS_OUTPUT.CHARARR") || n == QLatin1String("SYS.DBMS_OUTPUT.CHARARR") || n == QLatin1String("DBMS_DEBUG_VC2COLL")
        || n == QLatin1String("SYS.DBMS_DEBUG_VC2COLL")) {
        auto t = Scalar(TType::K::Collection, n.contains(QLatin1String("CHARARR")) ? "TABLE" : "TABLE");
        t->Element = Scalar(TType::K::Varchar, "VARCHAR2", 32767);
        t->IndexBy = n.contains(QLatin1String("CHARARR"));
        return t;
    }
    if (n == QLatin1String("ORA_NAME_LIST_T") || n == QLatin1String("SYS.ORA_NAME_LIST_T")) {
        // The statement text of a system event in pieces (ORA_SQL_TXT).
        auto t = Scalar(TType::K::Collection, "ORA_NAME_LIST_T");
        t->Element = Scalar(TType::K::Varchar, "VARCHAR2", 64);
        t->IndexBy = false;
        return t;
    }
    if (names.size() == 1) {
        if (const TSym* s = Lookup(names[0]); s && s->Kind == TSym::K::Type) return s->Type;
    }
    // A two-part name can mean package.type or owner.type. The package is tried first, so it wins
    // if both exist.
    if (TTypeRef t = PackageType(names)) return t;
    if (names.size() <= 2)
        if (TTypeRef t = SchemaType(names)) return t;
    if (AtS("(")) { // an unknown sized type
        Error(at, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n), 201);
        int depth = 0;
        do {
            if (AtS("(")) ++depth;
            else if (AtS(")")) --depth;
            ++I;
        } while (I < N() && depth > 0);
    } else {
        Error(at, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n), 201);
    }
    // Kind Any marks a type that could not be resolved; its error is already recorded. SchemaType
    // rejects it as an element or attribute.
    return Scalar(TType::K::Any, "UNDEFINED");
}

TTypeRef TCompiler::PackageType(const QStringList& names)
{
    // Only package.type and owner.package.type can name a type in a package; without an owner the
    // current schema is used.
    if (names.size() < 2 || names.size() > 3) return nullptr;
    const QString pkgName = names[names.size() - 2];
    const QString owner = names.size() == 3 ? names[0] : E.Host().Schema();
    TUnit* p = E.Unit(owner, pkgName, QStringLiteral("PACKAGE"));
    if (!p || !p->Spec) return nullptr;
    // Types are searched in the specification alone. The dependency is recorded only when the type
    // is found, so a failed guess at a package leaves no trace in the unit's uses.
    for (const auto& [tn, tt] : p->Spec->Types)
        if (tn == names.back()) {
            Use(p->Owner, p->Name, QStringLiteral("PACKAGE"));
            return tt;
        }
    return nullptr;
}

// Resolves a stored type by reading its source and parsing it with a second compiler of its own.
// Null means there is no such type or no usable one, and TypeSpec then reports the name as
// undeclared. Forms that are recognised but not supported throw instead.
TTypeRef TCompiler::SchemaType(const QStringList& names)
{
    const QString owner = names.size() == 2 ? names[0] : E.Host().Schema();
    const QString name = names.back();
    const QString key = owner + u'.' + name;
    if (auto it = SchemaTypes.constFind(key); it != SchemaTypes.constEnd()) return *it;
    // The null entry goes in before the source is parsed. A type that refers to itself then finds
    // null rather than recursing without end, and a type that fails is not read again by this
    // compiler. It is replaced only on success.
    SchemaTypes.insert(key, nullptr);
    QString source;
    for (const QVariantList& row : E.Host().Query(QStringLiteral("SELECT TEXT FROM \"KS$SOURCE\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'TYPE' ORDER BY LINE"),
                                                  {owner, name}))
        source += row.value(0).toString();
    if (source.isEmpty()) return nullptr;
    TUnit tmp;
    try {
        tmp.Toks = std::make_shared<const TToks>(Tokenize(source));
    } catch (const rtl::EOraError&) {
        return nullptr;
    }
    // The text is treated as a single line. PosOf needs at least one line start, and the positions
    // of the nested errors are not shown; only whether there are any matters.
    tmp.LineStarts = {0};
    // TYPE name [FORCE] [AUTHID ...] AS|IS TABLE OF element | VARRAY (n) OF element | OBJECT (attributes)
    TCompiler c(E, tmp);
    c.Scopes.push_back({});
    c.SchemaTypes = SchemaTypes;   // a type of itself is none
    // Carried over so that a refusal inside a nested type is raised in the same form as one made
    // directly by this compiler.
    c.IsBlock = IsBlock;
    auto t = std::make_shared<TType>();
    t->Kind = TType::K::Collection;
    QString unsupported;
    try {
        c.ExpectW("TYPE");
        c.Ident();
        if (c.EatS(".")) c.Ident();
        while (c.I < c.N() && !c.AtW("AS") && !c.AtW("IS") && !c.AtW("UNDER")) ++c.I;
        if (c.AtW("UNDER")) {
            unsupported = QStringLiteral("object subtypes (UNDER)");
        } else {
            if (!c.EatW("AS")) c.ExpectW("IS");
            if (c.EatW("OBJECT")) {
                // Its attributes; methods need the type's body, which PL/SQL here does not run.
                t->Kind = TType::K::Record;
                // Object tells a schema object type from a PL/SQL record, which has the same kind.
                // The check at the end of this method accepts records as elements or attributes
                // only with this flag.
                t->Object = true;
                t->Name = QStringLiteral("OBJECT");
                c.ExpectS("(");
                do {
                    if (c.AtW("MEMBER") || c.AtW("STATIC") || c.AtW("MAP") || c.AtW("ORDER") || c.AtW("CONSTRUCTOR") || c.AtW("FINAL")
                        || c.AtW("NOT") || c.AtW("OVERRIDING") || c.AtW("INSTANTIABLE")) {
                        // The reason is kept rather than thrown at once, so that the dependencies
                        // found so far are recorded before the type is refused. The rest of the
                        // source is not read.
                        unsupported = QStringLiteral("methods of object types");
                        break;
                    }
                    const QString attr = c.Ident();
                    t->Fields.emplace_back(attr, c.TypeSpec());
                } while (c.EatS(","));
            } else if (c.EatW("TABLE")) {
                t->Name = QStringLiteral("TABLE");
                c.ExpectW("OF");
                t->Element = c.TypeSpec();
            } else {
                if (c.EatW("VARYING")) c.ExpectW("ARRAY");
                else c.ExpectW("VARRAY");
                t->Name = QStringLiteral("VARRAY");
                c.ExpectS("(");
                if (c.I >= c.N() || c.T[size_t(c.I)].Kind != TTokKind::Number) return nullptr;
                // Limit is the greatest number of elements of a VARRAY; for a nested table it is
                // left unset.
                t->Limit = c.T[size_t(c.I++)].Text.toInt();
                c.ExpectS(")");
                c.ExpectW("OF");
                t->Element = c.TypeSpec();
            }
        }
    } catch (const TSyntaxError& x) {
        // A form refused inside an attribute's or element's type is refused here.
        if (x.Text.startsWith(QLatin1String("PLS-00999"))) throw TSyntaxError{I, x.Text};
        // A refusal has been thrown on with this compiler's I, since the nested token index means
        // nothing in the outer source. Any other syntax error in the stored source just leaves the
        // type unresolved.
        return nullptr;
    }
    // What the type's source uses, the unit being compiled uses too, so the nested list is merged.
    // Each entry is owner, name and kind separated by line feeds. This must come before Refuse,
    // which throws.
    for (const QString& used : tmp.Uses) Use(used.section(u'\n', 0, 0), used.section(u'\n', 1, 1), used.section(u'\n', 2));
    Use(owner, name, QStringLiteral("TYPE"));
    if (!unsupported.isEmpty()) Refuse(QStringLiteral("%1 (%2)").arg(unsupported, key));
    if (!c.Errors.empty()) return nullptr;
    auto usable = [](const TTypeRef& e) {
        // Elements and attributes: scalars, objects, and collections inside objects.
        return e && e->Kind != TType::K::Any && (e->Kind != TType::K::Record || e->Object);
    };
    // A collection directly inside a collection is turned away, as is any element that is null,
    // undefined or a plain record. An object may still have a collection among its attributes.
    if (t->Kind == TType::K::Collection && (!usable(t->Element) || t->Element->Kind == TType::K::Collection)) return nullptr;
    for (const auto& [field, type] : t->Fields)
        if (!usable(type)) return nullptr;
    // Replaces the null placeholder, so later mentions of the type share this one object.
    SchemaTypes.insert(key, t);
    return t;
}

// Turns the type text of a table column into a type by running TypeSpec on it: NUMBER(10,2) gives
// precision 10 and scale 2. Null means the column has no known type, which ResolveTypeRef reports
// as a missing component for %TYPE.
TTypeRef TCompiler::ColumnTypeSpec(const QString& physical, const QString& column)
{
    const QString ot = E.Host().Resolver().ColumnType(physical, column);
    if (ot.isEmpty()) return nullptr;
    TUnit tmp;
    tmp.Toks = std::make_shared<const TToks>(Tokenize(ot));
    tmp.LineStarts = {0};
    TCompiler c(E, tmp);
    c.Scopes.push_back({});
    try {
        // formal must be false here: with true, a text such as VARCHAR2(30) would be rejected as a
        // sized parameter.
        return c.TypeSpec(nullptr, nullptr, false);
    } catch (const TSyntaxError&) {
        // Text that does not parse as a type falls back to a wide string rather than failing the
        // unit, whose own source is not at fault.
        return Scalar(TType::K::Varchar, "VARCHAR2", 4000);
    }
}

// Resolves name%TYPE and name%ROWTYPE, first against declarations in scope and then against
// tables, so a local name hides a table. The result may be the very object another declaration
// uses, so a caller that wants to change it must copy it first.
TTypeRef TCompiler::ResolveTypeRef(const QStringList& names, bool rowType, int tok)
{
    const QString shown = names.join(u'.');
    if (!rowType || names.size() == 1) {
        // a variable's type, or a cursor's row type
        if (names.size() == 1 || !rowType) {
            if (const TSym* s = Lookup(names[0])) {
                // A cursor in scope has a row type once its query has been read; without one the
                // search falls through to the tables.
                if (names.size() == 1 && rowType && s->Kind == TSym::K::Cursor && s->Cursor) {
                    if (s->Cursor->RowType) return s->Cursor->RowType;
                }
                if (names.size() == 1 && !rowType && s->Kind == TSym::K::Var) return s->Type;
                // record.field%TYPE takes the field's type. If the record has no such field, the
                // name is still tried as table.column.
                if (names.size() == 2 && !rowType && s->Kind == TSym::K::Var && s->Type && s->Type->Kind == TType::K::Record) {
                    const int f = s->Type->FieldIndex(names[1]);
                    if (f >= 0) return s->Type->Fields[size_t(f)].second;
                }
            }
        }
    }
    // table%ROWTYPE, table.column%TYPE, owner.table...
    const TNameResolver r = E.Host().Resolver();
    // Gives the table's full name, or an empty string if it is unknown or its data object id is
    // -2; both are treated as no such table.
    auto physical = [&](const QString& owner, const QString& name) -> QString {
        const QString p = r.Table(owner, name);
        if (p.isEmpty() || r.DataObjectId(p) == -2) return QString();
        return p;
    };
    auto columnType = [&](const QString& phys, const QString& col) { return ColumnTypeSpec(phys, col); };
    if (rowType) {
        const QString owner = names.size() == 2 ? names[0] : QString();
        const QString phys = physical(owner, names.back());
        if (!phys.isEmpty()) {
            auto t = std::make_shared<TType>();
            t->Kind = TType::K::Record;
            t->Name = QStringLiteral("PL/SQL RECORD");
            // One field per column, in the order the resolver lists them, so the record can be
            // matched to a row by position.
            for (const QString& col : r.Columns(phys)) t->Fields.emplace_back(col, columnType(phys, col));
            Use(phys.section(u'.', 0, 0), phys.section(u'.', 1), QStringLiteral("TABLE"));
            return t;
        }
    } else if (names.size() >= 2) {
        // The last name is the column and the one before it the table; the owner is given only
        // with three names, as in owner.table.column%TYPE.
        const QString owner = names.size() == 3 ? names[0] : QString();
        const QString phys = physical(owner, names[names.size() - 2]);
        if (!phys.isEmpty()) {
            if (auto t = columnType(phys, names.back())) {
                Use(phys.section(u'.', 0, 0), phys.section(u'.', 1), QStringLiteral("TABLE"));
                return t;
            }
            // The table exists but the column does not, so the message names the missing component
            // instead of calling the whole name undeclared.
            Error(tok, QStringLiteral("PLS-00302: component '%1' must be declared").arg(names.back()), 302);
            return Scalar(TType::K::Any, "UNDEFINED");
        }
    }
    Error(tok, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(shown), 201);
    return Scalar(TType::K::Any, "UNDEFINED");
}

// ---------------------------------------------------------------------------
// Units

void TCompiler::Compile()
{
    // Dispatches on the unit's type and gathers whatever goes wrong into Errors. A syntax error
    // that gets this far ends the parse, while errors recorded by Error do not, so one compile can
    // report several.
    try {
        if (U.Type == QLatin1String("PROCEDURE") || U.Type == QLatin1String("FUNCTION")) CompileSubprogramUnit();
        else if (U.Type == QLatin1String("PACKAGE")) CompilePackageSpec();
        else if (U.Type == QLatin1String("PACKAGE BODY")) CompilePackageBody();
        else if (U.Type == QLatin1String("TRIGGER")) CompileTrigger();
        else CompileAnonymous();
    } catch (const TSyntaxError& e) {
        // The number is cut out of the message: from "PLS-00103: ..." five characters at offset 4
        // are "00103", giving 103. Every TSyntaxError text must therefore start with such a
        // prefix.
        Error(e.Tok, e.Text, e.Text.mid(4, 5).toInt());
    } catch (const rtl::EOraError& e) {
        if (e.Code() == 1013 || e.Code() == 3156) throw;   // a break ends the compile
        if (e.Code() == 3001) throw;   // a form the stand-in refuses (a call of a wrapped unit) is named as such
        // ORA-03095 of the tokenizer and the like: the unit does not compile.
        Error(I, QStringLiteral("PLS-00123: program too large (%1)").arg(e.Message()), 123);
    }
    if (U.Type == QLatin1String("TRIGGER"))
        for (TCompileError& e : Errors)
            if (e.Pos.Line >= U.BodyLine) e.Pos.Line -= U.BodyLine - 1;
    // By place; at one place the statement's "ignored" row comes before the error that caused it.
    auto ignored = [](const TCompileError& e) { return e.Number == 0 && e.Text.endsWith(QLatin1String("ignored")); };
    // A stable sort keeps errors at the same place in the order they were found, apart from the
    // "ignored" rows moved ahead.
    std::stable_sort(Errors.begin(), Errors.end(), [&](const TCompileError& a, const TCompileError& b) {
        if (a.Pos.Line != b.Pos.Line) return a.Pos.Line < b.Pos.Line;
        if (a.Pos.Col != b.Pos.Col) return a.Pos.Col < b.Pos.Col;
        return ignored(a) && !ignored(b);
    });
}

// Compiles a standalone procedure or function. Two scopes are used: the outer holds only the
// unit's own name, the inner the parameters and locals, so a local may carry the name of the unit
// without being a duplicate.
void TCompiler::CompileSubprogramUnit()
{
    const bool fn = EatW("FUNCTION");
    if (!fn) ExpectW("PROCEDURE");
    PushScope();
    Scopes.back().PackageLevel = true;   // nothing is declared here; a frame of its own follows
    auto sp = SubprogramHeading(fn);
    sp->Unit = &U;
    // The unit's own name is visible in its body (recursion).
    TSym self;
    self.Kind = TSym::K::Subprograms;
    // The raw pointer stays good when sp is moved into U.Main below, because the move hands over
    // the object without relocating it.
    self.Subprograms.push_back(sp.get());
    Scopes.back().Names.insert(sp->Name, self);
    if (!EatW("IS")) ExpectW("AS");
    if (AtW("LANGUAGE") || AtW("EXTERNAL")) Restriction(QStringLiteral("external procedures"));
    U.Main = std::move(sp);
    TSubprogram* s = U.Main.get();
    s->Body = std::make_unique<TBlock>();
    Current = s;
    // Set before the parameters are bound, so they take the first slots of the frame in the order
    // they are written, ahead of any local.
    SlotCounter = &s->Slots;
    CurrentDepth = 0;
    PushScope();
    for (TParam& p : s->Params) {
        TSym sym;
        sym.Slot = p.Slot = NewSlot();
        sym.Type = p.Type;
        // An IN parameter is bound as a constant, so the body cannot be allowed to assign to it.
        sym.Constant = p.Mode == TParam::TMode::In;
        Scopes.back().Names.insert(p.Name, sym);
    }
    Declarations(*s->Body, false);
    BlockBody(*s->Body);
    // BlockBody stops behind END. The optional name after it is skipped without being compared
    // with the heading; the semicolon and a closing slash are optional too, but nothing may follow
    // them.
    if (I < N() && T[size_t(I)].IsName() && !AtW("END")) ++I;   // END name
    EatS(";");
    EatS("/");
    if (I < N()) Syntax(QStringLiteral("end-of-file"));
    PopScope();
    PopScope();
}

std::unique_ptr<TSubprogram> TCompiler::SubprogramHeading(bool isFunction)
{
    auto sp = std::make_unique<TSubprogram>();
    sp->IsFunction = isFunction;
    sp->Pos = PosOf(I);
    QString first = Ident();
    // In owner.name only the name is kept.
    if (EatS(".")) first = Ident();   // owner.name
    sp->Name = first;
    Params(*sp);
    if (isFunction) {
        ExpectW("RETURN");
        sp->ReturnTok = I;
        sp->Return = TypeSpec(&sp->ReturnTypeRef, &sp->ReturnRowType, true);
    }
    while (AtW("AUTHID") || AtW("DETERMINISTIC") || AtW("PARALLEL_ENABLE") || AtW("RESULT_CACHE") || AtW("PIPELINED") || AtW("ACCESSIBLE")) {
        if (AtW("PIPELINED")) Restriction(QStringLiteral("PIPELINED functions"));
        // AUTHID is followed by one more word, such as DEFINER, which is skipped with it; the
        // other clauses are taken as a single word.
        if (EatW("AUTHID")) { ++I; continue; }
        ++I;
    }
    return sp;
}

void TCompiler::Params(TSubprogram& sp)
{
    // No parenthesis means no parameters. An empty pair is an error, since a name is expected
    // straight after the opening one.
    if (!EatS("(")) return;
    for (;;) {
        TParam p;
        p.Pos = PosOf(I);
        p.Name = Ident();
        if (EatW("IN")) {
            // IN alone leaves the mode at its default; IN OUT is made from two tokens, so OUT must
            // be tested inside the IN branch.
            if (EatW("OUT")) p.Mode = TParam::TMode::InOut;
        } else if (EatW("OUT")) {
            p.Mode = TParam::TMode::Out;
        }
        if (EatW("NOCOPY")) p.NoCopy = true;
        p.TypeTok = I;
        p.Type = TypeSpec(&p.TypeRef, &p.RowType, true);
        if (EatS(":=") || EatW("DEFAULT")) {
            const int end = ExprEnd(I, {",", ")"});
            p.Default = Expr(I, end, p.Type);
            I = end;
        }
        for (const TParam& q : sp.Params)
            if (q.Name == p.Name) Error(I, QStringLiteral("PLS-00410: duplicate fields in RECORD,TABLE or argument list are not permitted"), 410);
        sp.Params.push_back(std::move(p));
        if (EatS(",")) continue;
        ExpectS(")");
        break;
    }
}

void TCompiler::CompileAnonymous()
{
    // Set before anything is parsed, because it decides whether Refuse raises ORA-03001 or records
    // a compile error.
    IsBlock = true;
    U.Main = std::make_unique<TSubprogram>();
    TSubprogram* s = U.Main.get();
    s->Unit = &U;
    s->Body = std::make_unique<TBlock>();
    Current = s;
    SlotCounter = &s->Slots;
    // There is no heading and no name to bind, so one scope is enough for the block's declarations
    // and body.
    PushScope();
    if (EatW("DECLARE")) Declarations(*s->Body, false);
    BlockBody(*s->Body);
    if (I < N() && T[size_t(I)].IsName() && !AtW("END")) ++I;
    EatS(";");
    EatS("/");
    if (I < N()) Syntax(QStringLiteral("end-of-file"));
    PopScope();
}

// ---------------------------------------------------------------------------
// Declarations

void TCompiler::Declarations(TBlock& b, bool packageLevel)
{
    // Reads declarations until BEGIN or END, which is left for the caller. Each name is bound as
    // soon as its declaration is complete, so later declarations can use earlier ones but not the
    // other way round.
    TNesting level(*this);
    while (I < N() && !AtW("BEGIN") && !AtW("END")) {
        const int at = I;
        if (AtW("PRAGMA")) {
            ++I;
            const QString what = Ident();
            if (what == QLatin1String("EXCEPTION_INIT")) {
                ExpectS("(");
                const QString name = Ident();
                ExpectS(",");
                const bool neg = EatS("-");
                if (I >= N() || T[size_t(I)].Kind != TTokKind::Number) Syntax(QStringLiteral("an integer"));
                const int code = T[size_t(I++)].Text.toInt() * (neg ? -1 : 1);
                ExpectS(")");
                // The exception must already be declared and visible, since names are bound in a
                // single pass.
                const TSym* s = Lookup(name);
                if (!s || s->Kind != TSym::K::Exception) Error(at, QStringLiteral("PLS-00109: unknown exception name '%1' in PRAGMA EXCEPTION_INIT").arg(name), 109);
                else s->Exception->Code = code;
            } else if (what == QLatin1String("AUTONOMOUS_TRANSACTION")) {
                I = at;
                Restriction(QStringLiteral("autonomous transactions"));
            } else if (what == QLatin1String("SERIALLY_REUSABLE") || what == QLatin1String("RESTRICT_REFERENCES") || what == QLatin1String("INLINE")) {
                if (EatS("(")) { while (I < N() && !AtS(")")) ++I; ExpectS(")"); }
            } else {
                I = at;
                Restriction(QStringLiteral("PRAGMA %1").arg(what));
            }
            ExpectS(";");
            continue;
        }
        if (AtW("TYPE") || AtW("SUBTYPE")) { TypeDecl(b); continue; }
        if (AtW("CURSOR")) { CursorDecl(b, packageLevel); continue; }
        if (AtW("PROCEDURE") || AtW("FUNCTION")) { SubprogramDecl(b, packageLevel); continue; }
        if (AtS("$")) Restriction(QStringLiteral("conditional compilation"));
        const QString name = Ident();
        if (EatW("EXCEPTION")) {
            auto ex = std::make_unique<TExceptionDecl>();
            ex->Name = name;
            ex->Pos = PosOf(at);
            TSym s;
            s.Kind = TSym::K::Exception;
            // The symbol and any handlers refer to the declaration by raw pointer. The block owns
            // it through a unique_ptr, so the address stays the same when the vector grows.
            s.Exception = ex.get();
            Scopes.back().Names.insert(name, s);
            b.Exceptions.push_back(std::move(ex));
            ExpectS(";");
            continue;
        }
        auto v = std::make_unique<TVarDecl>();
        v->Name = name;
        v->Pos = PosOf(at);
        v->Constant = EatW("CONSTANT");
        v->TypeTok = I;
        v->Type = TypeSpec(&v->TypeRef, &v->RowType, false);
        if (EatW("NOT")) {
            ExpectW("NULL");
            // The type may be shared with a named type or, through %TYPE, with another variable.
            // It is copied first, or NOT NULL would spread to those as well.
            v->Type = std::make_shared<TType>(*v->Type);
            v->Type->NotNull = true;
        }
        if (EatS(":=") || EatW("DEFAULT")) {
            const int end = ExprEnd(I, {});
            // The initial value is bound before AddVar makes the name known, so an expression that
            // mentions the same name finds an outer declaration, not the variable itself.
            v->Default = Expr(I, end, v->Type);
            I = end;
        } else if (v->Constant || (v->Type && v->Type->NotNull)) {
            Error(at, QStringLiteral("PLS-00218: a variable declared NOT NULL must have an initialization assignment"), 218);
        }
        ExpectS(";");
        v->Slot = AddVar(name, v->Type, at, v->Constant);
        // Variables and cursors are kept in separate lists; Order records how they were
        // interleaved in the source, as a letter and an index into the matching list.
        b.Order.emplace_back('V', static_cast<int>(b.Vars.size()));
        b.Vars.push_back(std::move(v));
    }
}

// Builds the type completely and binds its name only after the semicolon, so a type cannot mention
// itself. A duplicate name is reported and the later declaration takes its place.
void TCompiler::TypeDecl(TBlock& b)
{
    const bool sub = EatW("SUBTYPE");
    if (!sub) ExpectW("TYPE");
    const int at = I;
    const QString name = Ident();
    ExpectW("IS");
    TTypeRef t;
    if (sub) {
        // A subtype starts as a copy of its base with the same limits, so adding NOT NULL leaves
        // the base unchanged.
        t = std::make_shared<TType>(*TypeSpec());
        if (EatW("NOT")) { ExpectW("NULL"); t->NotNull = true; }
    } else if (EatW("RECORD")) {
        t = std::make_shared<TType>();
        t->Kind = TType::K::Record;
        t->Name = QStringLiteral("PL/SQL RECORD");
        ExpectS("(");
        for (;;) {
            const QString f = Ident();
            auto ft = TypeSpec();
            if (EatW("NOT")) {
                ExpectW("NULL");
                ft = std::make_shared<TType>(*ft);
                ft->NotNull = true;
            }
            TExprRef fieldDefault;
            if (EatS(":=") || EatW("DEFAULT")) {
                const int end = ExprEnd(I, {",", ")"});
                fieldDefault = Expr(I, end, ft);
                I = end;
            }
            t->Fields.emplace_back(f, ft);
            // FieldDefaults runs parallel to Fields, so an entry is added even for a field without
            // a default; otherwise the indexes would no longer match.
            t->FieldDefaults.push_back(fieldDefault);
            if (EatS(",")) continue;
            ExpectS(")");
            break;
        }
    } else if (AtW("TABLE") || AtW("VARRAY") || AtW("VARYING")) {
        t = std::make_shared<TType>();
        t->Kind = TType::K::Collection;
        if (EatW("TABLE")) {
            t->Name = QStringLiteral("TABLE");
        } else {
            if (EatW("VARYING")) ExpectW("ARRAY");
            else ExpectW("VARRAY");
            t->Name = QStringLiteral("VARRAY");
            ExpectS("(");
            if (I >= N() || T[size_t(I)].Kind != TTokKind::Number) Syntax(QStringLiteral("an integer"));
            t->Limit = T[size_t(I++)].Text.toInt();
            ExpectS(")");
        }
        ExpectW("OF");
        t->Element = TypeSpec();
        if (EatW("NOT")) {
            ExpectW("NULL");
            t->Element = std::make_shared<TType>(*t->Element);
            t->Element->NotNull = true;
        }
        if (EatW("INDEX")) {
            ExpectW("BY");
            // The key type only decides between string and number keys: INDEX BY VARCHAR2(30) sets
            // StringKeys, INDEX BY PLS_INTEGER does not. Its length is not kept.
            auto k = TypeSpec();
            t->IndexBy = true;
            t->StringKeys = k->Kind == TType::K::Varchar || k->Kind == TType::K::Char;
            t->Name = QStringLiteral("PL/SQL TABLE");
        }
    } else if (EatW("REF")) {
        ExpectW("CURSOR");
        t = Scalar(TType::K::RefCursor, "REF CURSOR");
        // The return type is checked by parsing it and then dropped, so strongly and weakly typed
        // cursor references end up as the same type.
        if (EatW("RETURN")) TypeSpec();
    } else if (AtW("OBJECT")) {
        Restriction(QStringLiteral("object types"));
    } else {
        Syntax(QStringLiteral("RECORD TABLE VARRAY REF"));
    }
    ExpectS(";");
    TSym s;
    s.Kind = TSym::K::Type;
    s.Type = t;
    if (Scopes.back().Names.contains(name)) Error(at, QStringLiteral("PLS-00371: at most one declaration for '%1' is permitted").arg(name), 371);
    Scopes.back().Names.insert(name, s);
    // Besides the scope, the block keeps its types by name; for a package specification this is
    // the list PackageType searches from other units.
    b.Types.emplace_back(name, t);
}

void TCompiler::CursorDecl(TBlock& b, bool packageLevel)
{
    ExpectW("CURSOR");
    const int at = I;
    auto c = std::make_unique<TCursorDecl>();
    c->Name = Ident();
    c->Pos = PosOf(at);
    c->Slot = NewSlot();
    // The parameters get a scope of their own so that they are visible only to the defaults and
    // the query. No new frame is started, so their slots come from the enclosing one.
    PushScope();
    if (EatS("(")) {
        for (;;) {
            TParam p;
            p.Pos = PosOf(I);
            p.Name = Ident();
            EatW("IN");
            p.Type = TypeSpec(nullptr, nullptr, true);
            if (EatS(":=") || EatW("DEFAULT")) {
                const int end = ExprEnd(I, {",", ")"});
                p.Default = Expr(I, end, p.Type);
                I = end;
            }
            TSym sym;
            sym.Slot = p.Slot = NewSlot();
            sym.Depth = packageLevel ? -1 : CurrentDepth;
            sym.Package = packageLevel ? &U : nullptr;
            sym.Type = p.Type;
            sym.Constant = true;
            Scopes.back().Names.insert(p.Name, sym);
            c->Params.push_back(std::move(p));
            if (EatS(",")) continue;
            ExpectS(")");
            break;
        }
    }
    // The declared return type is parsed but not kept; the row type is taken from the query
    // itself.
    if (EatW("RETURN")) TypeSpec();
    // Without IS this is a declaration only, and Query stays null; that null is how a later
    // definition recognises the cursor it completes.
    if (EatW("IS")) {
        const int end = ExprEnd(I, {});
        c->QueryFrom = I;
        c->QueryTo = end;
        c->QueryOwned = Sql(I, end, false);
        c->Query = c->QueryOwned.get();
        // The row type is worked out before ROWID is added to the tokens below, so the extra
        // column does not show up as a field of the cursor's record.
        c->RowType = QueryRowType(c->QueryOwned);
        // FOR UPDATE: its rows carry their ROWID too, for WHERE CURRENT OF.
        TToks& q = c->QueryOwned->Toks;
        // Only a FROM outside parentheses is the query's own. In SELECT (SELECT MAX(x) FROM a) m
        // FROM t FOR UPDATE the first FROM is at depth 1 and is skipped.
        int depth = 0, fromAt = -1;
        bool forUpdate = false;
        for (int k = 0; k < static_cast<int>(q.size()); ++k) {
            if (IsSym(q, k, "(")) ++depth;
            else if (IsSym(q, k, ")")) --depth;
            else if (depth == 0 && fromAt < 0 && IsWordAt(q, k, "FROM")) fromAt = k;
            else if (depth == 0 && IsWordAt(q, k, "FOR") && IsWordAt(q, k + 1, "UPDATE")) forUpdate = true;
        }
        if (forUpdate && fromAt > 0) {
            // Placed just before FROM, which makes ROWID the last selected column. It is done
            // after the loop because inserting shifts the indexes the loop counts on.
            q.insert(q.begin() + fromAt, {SymTok(QStringLiteral(",")), WordTok(QStringLiteral("ROWID"))});
            c->KeepsRowid = true;
        }
        I = end;
    }
    ExpectS(";");
    PopScope();
    TSym s;
    s.Kind = TSym::K::Cursor;
    s.Cursor = c.get();
    s.Slot = c->Slot;
    s.Depth = packageLevel ? -1 : CurrentDepth;
    s.Package = packageLevel ? &U : nullptr;
    // A cursor declared in a specification and defined in the body is one cursor.
    if (const auto it = Scopes.back().Names.find(c->Name); it != Scopes.back().Names.end() && it->Kind == TSym::K::Cursor && it->Cursor && !it->Cursor->Query) {
        *it->Cursor = std::move(*c);
        // The earlier object has been overwritten in place, so symbols that point to it now see
        // the query. It is already listed in its block and must not be added again.
        return;
    }
    Scopes.back().Names.insert(c->Name, s);
    b.Order.emplace_back('C', static_cast<int>(b.Cursors.size()));
    b.Cursors.push_back(std::move(c));
}

void TCompiler::SubprogramDecl(TBlock& b, bool packageLevel)
{
    const bool fn = EatW("FUNCTION");
    if (!fn) ExpectW("PROCEDURE");
    const int at = I;
    auto sp = SubprogramHeading(fn);
    sp->Unit = &U;
    TSubprogram* raw = sp.get();
    // Overloads share a name; a definition completes its earlier declaration.
    TSym* sym = nullptr;
    // Only the innermost scope is searched: a subprogram of the same name further out is hidden,
    // not overloaded. If the name belongs to something else, the error is recorded and a new
    // symbol takes the name over.
    if (auto it = Scopes.back().Names.find(sp->Name); it != Scopes.back().Names.end()) {
        if (it->Kind != TSym::K::Subprograms) Error(at, QStringLiteral("PLS-00371: at most one declaration for '%1' is permitted").arg(sp->Name), 371);
        else sym = &it.value();
    }
    if (!sym) {
        TSym s;
        s.Kind = TSym::K::Subprograms;
        s.Depth = packageLevel ? -1 : CurrentDepth;
        sym = &Scopes.back().Names.insert(sp->Name, s).value();
    }
    // Two headings match if parameter names, modes and kinds of type agree in order. Thus p(a
    // NUMBER) and p(a DATE) are overloads, while a difference only in length or default is not
    // seen as one.
    auto sameHeading = [](const TSubprogram& a, const TSubprogram& c) {
        if (a.IsFunction != c.IsFunction || a.Params.size() != c.Params.size()) return false;
        for (size_t i = 0; i < a.Params.size(); ++i)
            if (a.Params[i].Name != c.Params[i].Name || a.Params[i].Mode != c.Params[i].Mode || a.Params[i].Type->Kind != c.Params[i].Type->Kind) return false;
        return true;
    };
    TSubprogram* declared = nullptr;
    // Looks for a matching declaration that has no definition from this unit yet. One left by
    // another unit does not count, so a newly compiled body can take over the declarations of its
    // specification.
    for (TSubprogram* d : sym->Subprograms)
        if (!d->Body && (!d->Definition || d->Definition->Unit != &U) && sameHeading(*d, *raw)) declared = d;
    // A semicolon right after the heading makes this a declaration. The object is stored in the
    // block even when an earlier one matches, but only a new heading becomes a candidate for
    // calls.
    if (EatS(";")) {
        if (!declared) sym->Subprograms.push_back(raw);
        b.Subprograms.push_back(std::move(sp));
        return;
    }
    if (!EatW("IS")) ExpectW("AS");
    if (AtW("LANGUAGE") || AtW("EXTERNAL")) Restriction(QStringLiteral("external procedures"));
    // A definition is attached to its declaration instead of being added beside it, so a call
    // finds one candidate and not two equal ones. This is done before the body is read, which lets
    // the subprogram call itself.
    if (declared) declared->Definition = raw;
    else sym->Subprograms.push_back(raw);
    // The body: a frame of its own.
    TSubprogram* savedCurrent = Current;
    // The parser's position in the enclosing subprogram is set aside while the nested body is
    // read, and put back at the end so that further declarations get slots in the right frame.
    int* savedCounter = SlotCounter;
    const int savedDepth = CurrentDepth;
    const bool savedLoop = InLoop, savedHandler = InHandler;
    Current = raw;
    SlotCounter = &raw->Slots;
    // A packaged subprogram starts at depth 0 like a standalone one; one declared inside a
    // subprogram is one deeper, so a local function in a depth 0 procedure has depth 1.
    CurrentDepth = packageLevel ? 0 : savedDepth + 1;
    raw->Depth = CurrentDepth;
    // A loop or handler around the declaration does not enclose the code of the nested body, so
    // both flags start out clear.
    InLoop = InHandler = false;
    raw->Body = std::make_unique<TBlock>();
    PushScope();
    for (TParam& p : raw->Params) {
        TSym s;
        s.Slot = p.Slot = NewSlot();
        s.Depth = CurrentDepth;
        s.Type = p.Type;
        s.Constant = p.Mode == TParam::TMode::In;
        Scopes.back().Names.insert(p.Name, s);
    }
    Declarations(*raw->Body, false);
    BlockBody(*raw->Body);
    if (I < N() && T[size_t(I)].IsName() && !AtW("END")) ++I;
    ExpectS(";");
    PopScope();
    Current = savedCurrent;
    SlotCounter = savedCounter;
    CurrentDepth = savedDepth;
    InLoop = savedLoop;
    InHandler = savedHandler;
    b.Subprograms.push_back(std::move(sp));
}

// Reads from BEGIN through END. The name and semicolon behind END are left to the caller, because
// the rules for them differ between blocks and units.
void TCompiler::BlockBody(TBlock& b)
{
    TNesting level(*this);
    b.Pos = PosOf(I);
    ExpectW("BEGIN");
    b.HasBegin = true;
    Statements(b.Body, {"EXCEPTION", "END"});
    // PL/SQL wants at least one statement between BEGIN and EXCEPTION or END, if only NULL, so an
    // empty body is a syntax error at the token reached.
    if (b.Body.empty()) Syntax(QStringLiteral("begin case declare exit for goto if loop mod null pragma raise return select update while with"));
    if (EatW("EXCEPTION")) Handlers(b);
    ExpectW("END");
}

void TCompiler::Handlers(TBlock& b)
{
    // The old value is restored at the end rather than cleared, since this block may itself lie
    // inside a handler of an outer block.
    const bool saved = InHandler;
    InHandler = true;
    while (EatW("WHEN")) {
        THandler h;
        // One handler may list several exceptions joined by OR. Declared ones are collected as
        // pointers, predefined ones as error numbers, and OTHERS as a flag.
        for (;;) {
            const int at = I;
            if (EatW("OTHERS")) {
                h.Others = true;
            } else {
                QStringList names;
                names << Ident();
                while (EatS(".")) names << Ident();
                const QString name = names.join(u'.');
                h.Names << name;
                h.NamePos.push_back(PosOf(at));
                // Only a simple name can be declared in scope. It is tried before the predefined
                // names, so a local exception called NO_DATA_FOUND hides the built-in one.
                const TSym* s = names.size() == 1 ? Lookup(names[0]) : nullptr;
                if (s && s->Kind == TSym::K::Exception) {
                    h.Exceptions.push_back(s->Exception);
                } else {
                    // Predefined exceptions are stored as positive error numbers, ZERO_DIVIDE as
                    // 1476 for example. They match either alone or with the prefix STANDARD.
                    static const struct { const char* Name; int Code; } predefined[] = {
                        {"NO_DATA_FOUND", 1403}, {"TOO_MANY_ROWS", 1422}, {"ZERO_DIVIDE", 1476}, {"VALUE_ERROR", 6502},
                        {"INVALID_NUMBER", 1722}, {"DUP_VAL_ON_INDEX", 1}, {"CURSOR_ALREADY_OPEN", 6511}, {"INVALID_CURSOR", 1001},
                        {"COLLECTION_IS_NULL", 6531}, {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"SUBSCRIPT_OUTSIDE_LIMIT", 6532},
                        {"STORAGE_ERROR", 6500}, {"PROGRAM_ERROR", 6501}, {"LOGIN_DENIED", 1017}, {"NOT_LOGGED_ON", 1012},
                        {"TIMEOUT_ON_RESOURCE", 51}, {"ROWTYPE_MISMATCH", 6504}, {"CASE_NOT_FOUND", 6592}, {"ACCESS_INTO_NULL", 6530},
                        {"SELF_IS_NULL", 30625}, {"SYS_INVALID_ROWID", 1410},
                    };
                    bool found = false;
                    const QString last = names.back();
                    if (names.size() == 1 || (names.size() == 2 && names[0] == QLatin1String("STANDARD")))
                        for (const auto& p : predefined)
                            if (last == QLatin1String(p.Name)) { h.Codes.push_back(p.Code); found = true; }
                    if (!found && names.size() >= 2) {
                        // pkg.exception
                        const QString owner = names.size() == 3 ? names[0] : E.Host().Schema();
                        // The exception stays owned by the other package's specification; the
                        // handler only points to it.
                        if (TUnit* p = E.Unit(owner, names[names.size() - 2], QStringLiteral("PACKAGE")); p && p->Spec)
                            for (const auto& ex : p->Spec->Exceptions)
                                if (ex->Name == last) { h.Exceptions.push_back(ex.get()); found = true; }
                    }
                    // The handler is kept and its statements are still read, so errors inside them
                    // are reported in the same compile.
                    if (!found) Error(at, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 201);
                }
            }
            if (!EatW("OR")) break;
        }
        ExpectW("THEN");
        Statements(h.Body, {"WHEN", "END"});
        b.Handlers.push_back(std::move(h));
    }
    InHandler = saved;
}

// ---------------------------------------------------------------------------
// Packages and triggers

void TCompiler::CompilePackageSpec()
{
    // Compiles a specification, which holds declarations but no bodies of code. Declarations also
    // stops at BEGIN, and the END expected after it then turns a BEGIN into a syntax error.
    ExpectW("PACKAGE");
    QString name = Ident();
    if (EatS(".")) name = Ident();
    while (EatW("AUTHID")) ++I;
    if (!EatW("IS")) ExpectW("AS");
    U.Spec = std::make_unique<TBlock>();
    // Variables and cursors of a package take slots from the unit itself, not from a call frame,
    // as they outlive any single call.
    SlotCounter = &U.PackageSlots;
    PushScope();
    // This makes AddVar mark the variables as package storage; it must be set before Declarations
    // runs.
    Scopes.back().PackageLevel = true;
    Declarations(*U.Spec, true);
    ExpectW("END");
    if (I < N() && T[size_t(I)].IsName()) ++I;
    EatS(";");
    EatS("/");
    if (I < N()) Syntax(QStringLiteral("end-of-file"));
    // The specification's scope is what a body and callers see.
    U.SpecScope = std::make_shared<TScope>(Scopes.back());
    // The scope has to be copied out before this, since popping destroys it. On a syntax error the
    // copy is never reached, so SpecScope is not set by that compile.
    PopScope();
}

} // namespace dac::standin::plsql
