#pragma once
// The PL/SQL compiler of the stand-in: one pass over a unit's tokens, as PL/SQL declares every
// name before its use. Declarations enter scopes as they are read; each expression and SQL
// statement is bound to its names as soon as it is read. Syntax errors end the compile
// (PLS-00103); name errors are recorded and the statement is ignored, as Oracle reports them.

#include "platform/dac/standin/plsql/PlsqlEngine.h"

#include <QHash>

namespace dac::standin::plsql {

// How deep blocks, statements and expressions may nest in a unit: past it the unit does not
// compile (the parser recurses once per level).
constexpr int kMaxPlsqlNesting = 200;

struct TSym {
    enum class K { Var, Cursor, Exception, Type, Subprograms, Package };
    K Kind = K::Var;
    int Slot = -1;
    int Depth = 0;          // nesting depth of the subprogram whose frame holds it; -1: package level
    TTypeRef Type;
    bool Constant = false;
    bool Out = false;       // an OUT parameter (may be written)
    TCursorDecl* Cursor = nullptr;
    TExceptionDecl* Exception = nullptr;
    std::vector<TSubprogram*> Subprograms;
    TUnit* Package = nullptr;
};

struct TScope {
    QHash<QString, TSym> Names;
    int Depth = 0;
    bool PackageLevel = false;
};

struct TSyntaxError {
    int Tok = 0;
    QString Text;
};

class TCompiler {
public:
    TCompiler(TEngine& engine, TUnit& unit);
    // Compiles the whole unit; the errors, sorted, are in Errors.
    void Compile();
    std::vector<TCompileError> Errors;
    void Ignored(int tok, bool sql = false);

    // Looks a name up through the scopes (innermost first).
    const TSym* Lookup(const QString& name) const;

private:
    // ---- tokens (PlsqlParse.cpp)
    int N() const { return static_cast<int>(T.size()); }
    bool AtW(const char* w, int off = 0) const;
    bool AtS(const char* s, int off = 0) const;
    bool EatW(const char* w);
    bool EatS(const char* s);
    void ExpectW(const char* w);
    void ExpectS(const char* s);
    QString Ident();               // a name; PLS-00103 when none
    [[noreturn]] void Syntax(const QString& expecting = QString());
    [[noreturn]] void Restriction(const QString& form);
    // A form the interpreter does not run: ORA-03001 naming it for a block, PLS-00999 in a stored unit.
    [[noreturn]] void Refuse(const QString& form);
    TSrcPos PosOf(int tok) const;
    void Error(int tok, const QString& text, int number);
    // The end of an expression starting at I: the first token at depth 0 that is one of stops.
    int ExprEnd(int from, std::initializer_list<const char*> stops) const;

    // ---- declarations and statements (PlsqlParse.cpp)
    void CompileSubprogramUnit();
    void CompilePackageSpec();
    void CompilePackageBody();
    void CompileTrigger();
    void CompileTriggerTable();
    void CompileTriggerBody();
    void CompileAnonymous();
    std::unique_ptr<TSubprogram> SubprogramHeading(bool isFunction);
    void Params(TSubprogram& sp);
    TTypeRef TypeSpec(QStringList* typeRef = nullptr, bool* rowType = nullptr, bool formal = false);
    TTypeRef ResolveTypeRef(const QStringList& names, bool rowType, int tok);
    // The declared type of a physical table's or view's column; null when the dictionary has none.
    TTypeRef ColumnTypeSpec(const QString& physical, const QString& column);
    // A type declared in a package's specification (pkg.type, owner.pkg.type); null when there is none.
    TTypeRef PackageType(const QStringList& names);
    // A collection or object type made by CREATE TYPE (name or owner.name); null when there is
    // none. A form the interpreter does not run (methods, subtypes) is refused naming it.
    TTypeRef SchemaType(const QStringList& names);
    void Declarations(TBlock& b, bool packageLevel);
    void TypeDecl(TBlock& b);
    void CursorDecl(TBlock& b, bool packageLevel);
    void SubprogramDecl(TBlock& b, bool packageLevel);
    void BlockBody(TBlock& b);     // BEGIN ... [EXCEPTION ...] END
    void Statements(TStmts& out, std::initializer_list<const char*> ends);
    std::unique_ptr<TStmt> Statement();
    std::unique_ptr<TStmt> IfStmt();
    std::unique_ptr<TStmt> CaseStmt();
    std::unique_ptr<TStmt> LoopStmt(const QString& label);
    std::unique_ptr<TStmt> ForStmt(const QString& label);
    std::unique_ptr<TStmt> SqlStatement(TStmtKind kind);
    std::unique_ptr<TStmt> NameStatement();   // assignment or call
    std::unique_ptr<TStmt> OpenStmt();
    std::unique_ptr<TStmt> FetchStmt();
    // The statement works on the cursor sym names; its actual parameters, when it has any.
    void SetCursor(TStmt& s, const TSym& sym);
    void CursorArgs(TStmt& s);
    // "LOOP statements END LOOP [label];" of every loop, EXIT and CONTINUE allowed inside.
    void LoopBody(TStmt& s);
    std::unique_ptr<TStmt> ExecuteImmediate();
    std::unique_ptr<TStmt> RaiseStmt();
    void Handlers(TBlock& b);
    int AddVar(const QString& name, const TTypeRef& type, int tok, bool constant = false);
    int NewSlot();
    void PushScope();
    void PopScope();

    // ---- names, expressions and SQL (PlsqlNames.cpp)
    TExprRef Expr(int from, int to, TTypeRef want = nullptr);
    // s: target := [from, to) of the form `target || a || b ...` into a VARCHAR2 or CLOB
    // variable, each operand after the target a reference, a literal or a call of a built-in
    // function (no operator of its own, no PL/SQL function that could change the target): its
    // operands compiled one by one (TStmt::Append).
    void AppendForm(TStmt& s, int from, int to);
    // [from, to) as one call of a function SQLite cannot evaluate (its result, or a parameter, a
    // record or collection, or a parameter OUT); null when it is none (no errors are left then).
    std::shared_ptr<TCallSite> CompositeCall(int from, int to);
    // Whether [from, to) calls a function whose result is a record or collection.
    bool CallsCompositeFunction(int from, int to);
    // The type whose constructor [from, to) calls, with open at its "("; null when it is no constructor.
    TTypeRef ConstructorType(int from, int to, int& open);
    // PLS-00103 at the symbol where an operator's operand is missing.
    void CheckOperands(int from, int to);
    // Appends the SQL form of tokens [from, to) to out; references become binds.
    void Translate(int from, int to, TToks& out, std::vector<TRef>& params, bool inSql, const QSet<QString>* columns);
    // A reference starting at i (a name or a bind); k: after it. false when the name is no variable.
    bool Reference(int i, int to, TRef& ref, int& k, bool write);
    // A call at i of a subprogram (local, package member, stored); k: after its arguments.
    std::shared_ptr<TCallSite> CallAt(int i, int to, int& k, bool wantFunction, bool& found);
    // CallAt for a function, taking the call an assignment's value has just bound (KnownCall).
    std::shared_ptr<TCallSite> FunctionCallAt(int i, int to, int& k, bool& found);
    bool ResolveCallee(const QStringList& name, int tok, std::vector<TSubprogram*>& candidates, QString& builtin, bool& reported);
    std::shared_ptr<TCallSite> BindCall(const std::vector<TSubprogram*>& candidates, const QString& builtin, int nameTok,
                                        const QString& shownName, int argsOpen, int argsClose);
    std::shared_ptr<TSqlStmt> Sql(int from, int to, bool allowInto);
    QSet<QString> SqlColumns(int from, int to, bool& missing);
    TRef Target(int from, int to);
    TTypeRef RefType(const TRef& r) const;
    TTypeRef QueryRowType(const std::shared_ptr<TSqlStmt>& sql);
    void Use(const QString& owner, const QString& name, const QString& type);

    TEngine& E;
    TUnit& U;
    const TToks& T;
    int I = 0;
    int Nesting = 0;
    int Compiled = 0;   // statements so far
    std::vector<TScope> Scopes;
    TSubprogram* Current = nullptr;    // whose frame new variables go to
    int CurrentDepth = 0;
    int* SlotCounter = nullptr;
    bool InLoop = false;
    bool InHandler = false;
    bool InTrigger = false;
    bool InWhen = false;
    bool IsBlock = false;
    int Hosts = 0;
    QStringList HostNames;
    QHash<QString, TTypeRef> SchemaTypes;   // looked up once a compile, found or not
    // The function call that is an assignment's whole value, bound without errors as the
    // statement is told from a call of DBMS_DEBUG or DBMS_PIPE: the value's compile binds it
    // again otherwise (as a composite's call, then in its SQL), with the same answer.
    struct TKnownCall {
        int From = -1, To = -1, After = 0;
        bool Found = false;
        std::shared_ptr<TCallSite> Site;
    } KnownCall;
    friend struct TNesting;
};

// Counts a level of nesting; past kMaxPlsqlNesting the unit does not compile.
struct TNesting {
    explicit TNesting(TCompiler& c);
    ~TNesting() { --C.Nesting; }
    TCompiler& C;
};

} // namespace dac::standin::plsql
