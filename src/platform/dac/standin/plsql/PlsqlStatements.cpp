// Reading PL/SQL statements, package bodies and triggers (the compiler's second half of parsing).

#include "platform/dac/standin/plsql/PlsqlCompiler.h"

namespace dac::standin::plsql {

// Compiles a package body on top of its compiled specification: the header is read, the
// specification's scope goes under the body's own, the declarations and the optional
// initialization block follow, and last comes the check that what the specification declares is
// defined. The name read from the source serves the error message alone; the specification is
// looked up by U.Owner and U.Name.
void TCompiler::CompilePackageBody()
{
    ExpectW("PACKAGE");
    ExpectW("BODY");
    const int nameAt = I;
    QString name = Ident();
    if (EatS(".")) name = Ident();
    if (!EatW("IS")) ExpectW("AS");
    TUnit* spec = E.Unit(U.Owner, U.Name, QStringLiteral("PACKAGE"));
    // Without a compiled specification there is no scope to build on, so two errors are recorded
    // and the rest of the source stays unread.
    if (!spec || !spec->SpecScope) {
        Error(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 201);
        Error(0, QStringLiteral("PL/SQL: Compilation unit analysis terminated"), 0);
        return;
    }
    Use(spec->Owner, spec->Name, QStringLiteral("PACKAGE"));
    U.SpecUnit = spec;
    // The body goes on counting where the specification stopped: if that used 3 slots, the counter
    // starts at 3 here, so variables of the body don't fall on those of the specification.
    // SlotCounter points into U, so the total stays with the unit.
    U.PackageSlots = spec->PackageSlots;
    SlotCounter = &U.PackageSlots;
    // The specification's names first; the body's own declarations in a scope above them.
    Scopes.push_back(*spec->SpecScope);
    PushScope();
    Scopes.back().PackageLevel = true;
    // The body's definitions of the specification's subprograms are found through its scope.
    for (auto it = Scopes.front().Names.begin(); it != Scopes.front().Names.end(); ++it)
        Scopes.back().Names.insert(it.key(), it.value());
    U.Body = std::make_unique<TBlock>();
    Declarations(*U.Body, true);
    // The initialization part is compiled as a subprogram of its own. Current and SlotCounter are
    // switched to it so its locals count in its own frame, not among the package's slots, and both
    // are put back afterwards.
    if (AtW("BEGIN")) {
        TSubprogram* savedCurrent = Current;
        U.Main = std::make_unique<TSubprogram>();
        U.Main->Unit = &U;
        U.Main->Name = QStringLiteral("<init>");
        Current = U.Main.get();
        int* savedCounter = SlotCounter;
        SlotCounter = &U.Main->Slots;
        U.Main->Body = std::make_unique<TBlock>();
        PushScope();
        BlockBody(*U.Main->Body);
        PopScope();
        SlotCounter = savedCounter;
        Current = savedCurrent;
    } else {
        // Without an initialization part nothing has read the closing END yet, so it is taken
        // here.
        ExpectW("END");
    }
    // The package name after END may be left out; when present it is skipped without being
    // compared to the header.
    if (I < N() && T[size_t(I)].IsName()) ++I;
    EatS(";");
    EatS("/");
    if (I < N()) Syntax(QStringLiteral("end-of-file"));
    // Every subprogram of the specification needs its body.
    for (const auto& sp : spec->Spec->Subprograms)
        if (!sp->Definition || sp->Definition->Unit != &U) {
            // A definition whose Unit isn't this one may still be in the body's list, so the list
            // is searched by pointer before the subprogram is reported.
            bool defined = false;
            for (const auto& b : U.Body->Subprograms)
                if (b.get() == sp->Definition) defined = true;
            if (!defined) {
                const TSrcPos p = sp->Pos;
                // Pushed directly rather than through Error, which takes a token index of this
                // source: the position here is a line and column of the specification.
                Errors.push_back({{p.Line, p.Col}, QStringLiteral("PLS-00323: subprogram or cursor '%1' is declared in a package specification and must be defined in the package body").arg(sp->Name), 323});
            }
        }
}

// Reads the trigger header in source order: name, timing, events, then for a trigger on a table
// its ON clause and options, and hands the rest to CompileTriggerBody. The order matters, as the
// body's WHEN check needs the RowLevel that CompileTriggerTable sets.
void TCompiler::CompileTrigger()
{
    InTrigger = true;
    ExpectW("TRIGGER");
    QString name = Ident();
    if (EatS(".")) name = Ident();
    if (EatW("BEFORE")) U.Timing = QStringLiteral("BEFORE");
    else if (EatW("AFTER")) U.Timing = QStringLiteral("AFTER");
    // An INSTEAD OF trigger compiles; the stand-in never fires one (DML on its view is refused).
    else if (AtW("INSTEAD") && AtW("OF", 1)) { I += 2; U.Timing = QStringLiteral("INSTEAD OF"); }
    else if (AtW("FOR")) Restriction(QStringLiteral("compound triggers"));
    else Syntax(QStringLiteral("BEFORE AFTER"));
    // The first event word decides the kind of trigger for good: after a system event the list
    // takes system events alone, and INSERT, UPDATE or DELETE among them is a syntax error.
    if (IsSystemEventWord(I < N() ? T[size_t(I)].Upper : QString())) {
        // A trigger on events of the database or a schema: no table, no rows.
        U.SystemEvent = true;
        for (;;) {
            if (I >= N() || !IsSystemEventWord(T[size_t(I)].Upper)) Syntax(QStringLiteral("an event"));
            U.Events << T[size_t(I++)].Upper;
            if (!EatW("OR")) break;
        }
        ExpectW("ON");
        if (!EatW("DATABASE")) {
            // The schema may be qualified. With ON HR.SCHEMA the token after HR is a dot, so the
            // owner and the dot are consumed before SCHEMA is expected; with plain ON SCHEMA the
            // look-ahead finds no dot. The owner's name is not kept.
            if (I + 1 < N() && T[size_t(I + 1)].Text == QLatin1String(".")) {
                Ident();
                ExpectS(".");
            }
            ExpectW("SCHEMA");
        }
    } else for (;;) {
        if (EatW("INSERT")) U.Events << QStringLiteral("INSERT");
        else if (EatW("DELETE")) U.Events << QStringLiteral("DELETE");
        else if (EatW("UPDATE")) {
            // The columns of OF are added to one list for the whole trigger. UPDATE without OF
            // adds none.
            U.Events << QStringLiteral("UPDATE");
            if (EatW("OF")) {
                U.UpdateColumns << Ident();
                while (EatS(",")) U.UpdateColumns << Ident();
            }
        } else {
            Syntax(QStringLiteral("INSERT UPDATE DELETE"));
        }
        if (!EatW("OR")) break;
    }
    // A system event trigger has no table and no rows, so REFERENCING, FOR EACH and WHEN are
    // turned down here, before CompileTriggerBody could accept a WHEN.
    if (!U.SystemEvent) CompileTriggerTable();
    else if (AtW("REFERENCING") || (AtW("FOR") && AtW("EACH", 1)) || AtW("WHEN"))
        Syntax(QStringLiteral("declare begin"));
    CompileTriggerBody();
}

// Finds the table of the trigger and reads the REFERENCING and FOR EACH ROW options. The name in
// the source is resolved first, but a row for this trigger in KS$TRIGGERS wins over it.
void TCompiler::CompileTriggerTable()
{
    ExpectW("ON");
    QString towner, table = Ident();
    if (EatS(".")) { towner = table; table = Ident(); }
    const TNameResolver r = E.Host().Resolver();
    QString phys = r.Table(towner, table);
    // The table the trigger is on, which follows a rename of it.
    const auto kept = E.Host().Query(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME FROM \"KS$TRIGGERS\" WHERE OWNER = ?1 AND TRIGGER_NAME = ?2"),
                                     {U.Owner, U.Name});
    if (!kept.isEmpty()) phys = kept[0].value(0).toString() + u'.' + kept[0].value(1).toString();
    // phys has the form OWNER.TABLE and is split at the first dot: A.B.C gives owner A and table
    // B.C, since the second section runs to the end of the string.
    U.TableOwner = phys.section(u'.', 0, 0);
    U.Table = phys.section(u'.', 1);
    U.TableColumns = r.Columns(phys);
    // The dependency is recorded only when the table yielded columns, so a name that resolves to
    // nothing does not enter Uses.
    if (!U.TableColumns.isEmpty()) {
        U.Uses.insert(U.TableOwner + u'\n' + U.Table + QStringLiteral("\nTABLE"));
    }
    if (EatW("REFERENCING")) {
        // The aliases may come in either order. PARENT is accepted and its alias read past, but
        // not stored.
        while (AtW("NEW") || AtW("OLD") || AtW("PARENT")) {
            const QString which = T[size_t(I++)].Upper;
            EatW("AS");
            const QString alias = Ident();
            if (which == QLatin1String("NEW")) U.NewName = alias;
            else if (which == QLatin1String("OLD")) U.OldName = alias;
        }
    }
    if (AtW("FOR") && AtW("EACH", 1) && AtW("ROW", 2)) {
        I += 3;
        U.RowLevel = true;
    }
}

// Compiles what follows the header: the ordering and enabling clauses, the WHEN condition and the
// block. The trigger becomes the unit's Main subprogram, and its scope is opened before WHEN so
// that the condition and the block share it.
void TCompiler::CompileTriggerBody()
{
    if (AtW("FOLLOWS") || AtW("PRECEDES")) {
        ++I;
        Ident();
        while (EatS(".") || EatS(",")) Ident();
    }
    // The short circuit takes at most one of the two words; after ENABLE, DISABLE is not tried.
    EatW("ENABLE") || EatW("DISABLE");
    U.Main = std::make_unique<TSubprogram>();
    TSubprogram* s = U.Main.get();
    s->Unit = &U;
    s->Body = std::make_unique<TBlock>();
    Current = s;
    SlotCounter = &s->Slots;
    PushScope();
    if (EatW("WHEN")) {
        if (!U.RowLevel) Error(I - 1, QStringLiteral("ORA-04077: WHEN clause cannot be used with table level triggers"), 4077);
        ExpectS("(");
        const int end = ExprEnd(I, {});
        // WhenFrom and WhenTo hold the condition as a half-open token range: WhenTo is the index
        // of the closing parenthesis, not part of the condition.
        U.WhenFrom = I;
        U.WhenTo = end;
        // InWhen is set just around this one Expr call, because the block that follows must be
        // compiled with it off.
        InWhen = true;
        U.When = Expr(I, end);
        InWhen = false;
        I = end;
        ExpectS(")");
    }
    if (AtW("CALL")) Restriction(QStringLiteral("CALL in a trigger"));
    if (AtW("COMPOUND")) Restriction(QStringLiteral("compound triggers"));
    // A trigger's lines count from its block (DECLARE or BEGIN), as Oracle numbers them.
    U.BodyLine = PosOf(I).Line;
    if (EatW("DECLARE")) Declarations(*s->Body, false);
    BlockBody(*s->Body);
    if (I < N() && T[size_t(I)].IsName() && !AtW("END")) ++I;
    EatS(";");
    EatS("/");
    if (I < N()) Syntax(QStringLiteral("end-of-file"));
    PopScope();
}

// ---------------------------------------------------------------------------
// Statements

void TCompiler::Statements(TStmts& out, std::initializer_list<const char*> ends)
{
    // Reads statements until one of the words in ends comes up, and leaves that word for the
    // caller to consume. The words are tested before a statement is read, so an empty list is
    // accepted. Nested lists come back here through Statement, and each holds its own TNesting
    // object until it returns.
    TNesting level(*this);
    for (;;) {
        if (I >= N()) Syntax(QStringLiteral("end"));
        bool atEnd = false;
        for (const char* e : ends)
            if (AtW(e)) atEnd = true;
        if (atEnd) return;
        // A long unit compiles in steps a break or the call timeout can end.
        if ((++Compiled & 63) == 0) E.Host().CheckBreak();
        out.push_back(Statement());
    }
}

// Reads one statement, from its labels to its semicolon, choosing the reader by the first words.
// The keywords are tried before names, so what reaches NameStatement is an assignment, a method of
// a collection or a call.
std::unique_ptr<TStmt> TCompiler::Statement()
{
    QString label;
    // The label brackets arrive as pairs of single < and > tokens. When several labels stand in a
    // row the last one is kept, and it is passed on to loops alone.
    while (AtS("<") && AtS("<", 1)) {
        I += 2;
        label = Ident();
        ExpectS(">");
        ExpectS(">");
    }
    // Taken after the labels, so the statement's position is that of its first word.
    const int at = I;
    const size_t errorsBefore = Errors.size();
    std::unique_ptr<TStmt> s;
    // The returns below all pass through here, so the individual readers need not set Pos and Tok
    // themselves.
    auto done = [&](std::unique_ptr<TStmt> st) {
        st->Pos = PosOf(at);
        st->Tok = at;
        return st;
    };
    if (AtW("DECLARE") || AtW("BEGIN")) {
        s = std::make_unique<TStmt>();
        s->Kind = TStmt::K::Block;
        s->Block = std::make_unique<TBlock>();
        PushScope();
        if (EatW("DECLARE")) Declarations(*s->Block, false);
        BlockBody(*s->Block);
        PopScope();
        if (I < N() && T[size_t(I)].IsName() && !AtW("END") && !AtS(";")) ++I;
        ExpectS(";");
        return done(std::move(s));
    }
    if (AtW("IF")) return done(IfStmt());
    if (AtW("CASE")) return done(CaseStmt());
    if (AtW("LOOP") || AtW("WHILE")) return done(LoopStmt(label));
    if (AtW("FOR")) return done(ForStmt(label));
    if (AtW("FORALL")) Restriction(QStringLiteral("FORALL"));
    if (AtW("GOTO")) Restriction(QStringLiteral("GOTO"));
    if (AtW("PIPE")) Restriction(QStringLiteral("PIPE ROW"));
    if (AtS("$")) Restriction(QStringLiteral("conditional compilation"));
    s = std::make_unique<TStmt>();
    // A NULL statement keeps the Kind a new TStmt starts with.
    if (EatW("NULL")) {
        ExpectS(";");
        return done(std::move(s));
    }
    if (AtW("EXIT") || AtW("CONTINUE")) {
        s->Kind = AtW("EXIT") ? TStmt::K::Exit : TStmt::K::Continue;
        ++I;
        if (!InLoop) Error(at, s->Kind == TStmt::K::Exit ? QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop")
                                                         : QStringLiteral("PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop"), 376);
        // WHEN is a name token as well, so it has to be excluded or EXIT WHEN x would take WHEN
        // for a loop label.
        if (I < N() && T[size_t(I)].IsName() && !AtW("WHEN")) s->ExitLabel = Ident();
        if (EatW("WHEN")) {
            const int end = ExprEnd(I, {});
            s->Value = Expr(I, end);
            I = end;
        }
        ExpectS(";");
        if (Errors.size() > errorsBefore) Ignored(at);
        return done(std::move(s));
    }
    if (EatW("RETURN")) {
        s->Kind = TStmt::K::Return;
        const bool fn = Current && Current->IsFunction;
        if (!AtS(";")) {
            const int end = ExprEnd(I, {});
            if (!fn) Error(at, QStringLiteral("PLS-00372: In a procedure, RETURN statement cannot contain an expression"), 372);
            s->Value = Expr(I, end, fn ? Current->Return : nullptr);
            I = end;
        } else if (fn) {
            Error(at, QStringLiteral("PLS-00503: RETURN <value> statement required for this return from function"), 503);
        }
        ExpectS(";");
        return done(std::move(s));
    }
    if (AtW("RAISE")) return done(RaiseStmt());
    if (AtW("OPEN")) return done(OpenStmt());
    if (AtW("FETCH")) return done(FetchStmt());
    if (AtW("CLOSE")) {
        ++I;
        s->Kind = TStmt::K::Close;
        const int cat = I;
        const QString name = Ident();
        const TSym* sym = Lookup(name);
        if (sym && sym->Kind == TSym::K::Cursor) {
            SetCursor(*s, *sym);
        } else {
            I = cat;
            int k = 0;
            if (!Reference(cat, N(), s->CursorRef, k, false)) Error(cat, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 201);
            else I = k;
        }
        ExpectS(";");
        if (Errors.size() > errorsBefore) Ignored(at);
        return done(std::move(s));
    }
    // Both words are needed, so a procedure named EXECUTE can still be called through
    // NameStatement.
    if (AtW("EXECUTE") && AtW("IMMEDIATE", 1)) return done(ExecuteImmediate());
    if (AtW("COMMIT")) {
        ++I;
        s->Kind = TStmt::K::Commit;
        EatW("WORK");
        ExpectS(";");
        return done(std::move(s));
    }
    if (AtW("ROLLBACK")) {
        ++I;
        s->Kind = TStmt::K::Rollback;
        EatW("WORK");
        // Name is filled only for a rollback to a savepoint, which tells it from a rollback of the
        // whole transaction.
        if (EatW("TO")) {
            EatW("SAVEPOINT");
            s->Name = Ident();
        }
        ExpectS(";");
        return done(std::move(s));
    }
    if (AtW("SAVEPOINT")) {
        ++I;
        s->Kind = TStmt::K::Savepoint;
        s->Name = Ident();
        ExpectS(";");
        return done(std::move(s));
    }
    static const struct { const char* Word; TStmtKind Kind; } sql[] = {
        {"SELECT", TStmtKind::Select}, {"WITH", TStmtKind::Select}, {"INSERT", TStmtKind::Insert}, {"UPDATE", TStmtKind::Update},
        {"DELETE", TStmtKind::Delete}, {"MERGE", TStmtKind::Merge}, {"LOCK", TStmtKind::LockTable},
    };
    for (const auto& k : sql)
        if (AtW(k.Word)) return done(SqlStatement(k.Kind));
    if (AtS("(") && AtW("SELECT", 1)) return done(SqlStatement(TStmtKind::Select));
    // A bind variable can begin a statement too, as in :x := 1;
    if (I < N() && (T[size_t(I)].IsName() || T[size_t(I)].Kind == TTokKind::Bind)) {
        auto st = NameStatement();
        if (Errors.size() > errorsBefore) Ignored(at);
        return done(std::move(st));
    }
    Syntax(QStringLiteral("begin case declare exit for goto if loop mod null pragma raise return select update while with"));
}

// Conds and Branches grow together, so Conds[i] guards Branches[i]. IF a THEN .. ELSIF b THEN ..
// ELSE .. END IF gives two of each, with the last part in Else and HasElse set.
std::unique_ptr<TStmt> TCompiler::IfStmt()
{
    auto s = std::make_unique<TStmt>();
    s->Kind = TStmt::K::If;
    const int at = I;
    ExpectW("IF");
    const size_t before = Errors.size();
    for (;;) {
        const int end = ExprEnd(I, {"THEN"});
        // An empty condition, as in IF THEN, is caught before Expr is given an empty range.
        if (end == I) Syntax(QStringLiteral("an expression"));
        s->Conds.push_back(Expr(I, end));
        I = end;
        ExpectW("THEN");
        s->Branches.emplace_back();
        Statements(s->Branches.back(), {"ELSIF", "ELSE", "END"});
        if (!EatW("ELSIF")) break;
    }
    if (Errors.size() > before) Ignored(at);
    if (EatW("ELSE")) {
        s->HasElse = true;
        Statements(s->Else, {"END"});
    }
    ExpectW("END");
    ExpectW("IF");
    ExpectS(";");
    return s;
}

std::unique_ptr<TStmt> TCompiler::CaseStmt()
{
    auto s = std::make_unique<TStmt>();
    s->Kind = TStmt::K::Case;
    ExpectW("CASE");
    // An expression before the first WHEN makes this a simple CASE, whose operand goes into Value;
    // a searched CASE leaves Value unset and its WHEN parts are conditions.
    if (!AtW("WHEN")) {
        const int end = ExprEnd(I, {"WHEN"});
        s->Value = Expr(I, end);
        I = end;
    }
    while (EatW("WHEN")) {
        const int end = ExprEnd(I, {"THEN"});
        s->Conds.push_back(Expr(I, end));
        I = end;
        ExpectW("THEN");
        s->Branches.emplace_back();
        Statements(s->Branches.back(), {"WHEN", "ELSE", "END"});
    }
    if (s->Conds.empty()) Syntax(QStringLiteral("WHEN"));
    if (EatW("ELSE")) {
        // HasElse keeps an empty ELSE apart from a missing one. In PL/SQL the difference counts: a
        // CASE statement without ELSE raises CASE_NOT_FOUND when nothing matches.
        s->HasElse = true;
        Statements(s->Else, {"END"});
    }
    ExpectW("END");
    ExpectW("CASE");
    if (I < N() && T[size_t(I)].IsName()) ++I;
    ExpectS(";");
    return s;
}

// Reads from LOOP to the semicolon after END LOOP, for all three loop forms. InLoop is restored
// rather than cleared, so an EXIT after an inner loop is still legal in the outer one.
void TCompiler::LoopBody(TStmt& s)
{
    ExpectW("LOOP");
    const bool saved = InLoop;
    InLoop = true;
    Statements(s.Body, {"END"});
    InLoop = saved;
    ExpectW("END");
    ExpectW("LOOP");
    if (I < N() && T[size_t(I)].IsName()) ++I;
    ExpectS(";");
}

std::unique_ptr<TStmt> TCompiler::LoopStmt(const QString& label)
{
    auto s = std::make_unique<TStmt>();
    s->Label = label;
    s->Kind = TStmt::K::Loop;
    if (EatW("WHILE")) {
        s->Kind = TStmt::K::While;
        const int end = ExprEnd(I, {"LOOP"});
        s->Value = Expr(I, end);
        I = end;
    }
    LoopBody(*s);
    return s;
}

// Reads both FOR loops: over a number range and over a cursor or query. The loop variable gets a
// scope of its own, and AddVar runs only after the range or query is compiled, so in FOR i IN
// i..10 the i of the range is an outer one.
std::unique_ptr<TStmt> TCompiler::ForStmt(const QString& label)
{
    auto s = std::make_unique<TStmt>();
    s->Label = label;
    ExpectW("FOR");
    const int varAt = I;
    s->LoopVar = Ident();
    ExpectW("IN");
    PushScope();
    if (EatW("REVERSE")) s->Reverse = true;
    const int rangeEnd = ExprEnd(I, {"..", "LOOP"});
    // The dots are looked for before the parenthesis is, so (a)..b is a range and not a query. For
    // 1..10 LOOP with 1 at token 20, rangeEnd is 21, the upper bound starts at 22 and hi is 23.
    if (AtS("..", rangeEnd - I) || (rangeEnd < N() && T[size_t(rangeEnd)].Text == QLatin1String(".."))) {
        s->Kind = TStmt::K::ForNum;
        s->Low = Expr(I, rangeEnd);
        I = rangeEnd + 1;
        const int hi = ExprEnd(I, {"LOOP"});
        s->High = Expr(I, hi);
        I = hi;
        auto it = std::make_shared<TType>();
        it->Kind = TType::K::Integer;
        it->Name = QStringLiteral("PLS_INTEGER");
        s->LoopSlot = AddVar(s->LoopVar, it, varAt, true);
    } else {
        s->Kind = TStmt::K::ForCursor;
        TTypeRef row;
        if (AtS("(")) {
            // The query lies between the parentheses: it starts at I + 1, and close must be the
            // matching parenthesis, which ExpectS then takes.
            const int close = ExprEnd(I + 1, {});
            s->Sql = Sql(I + 1, close, false);
            row = QueryRowType(s->Sql);
            I = close;
            ExpectS(")");
        } else {
            const int cat = I;
            const QString name = Ident();
            const TSym* sym = Lookup(name);
            if (!sym || sym->Kind != TSym::K::Cursor) {
                Error(cat, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 201);
                // The loop variable is still declared after the error, with a type of kind Any, so
                // the body can be compiled with its name known.
                row = std::make_shared<TType>();
                row->Kind = TType::K::Any;
            } else {
                SetCursor(*s, *sym);
                row = sym->Cursor->RowType;
            }
            CursorArgs(*s);
        }
        s->LoopSlot = AddVar(s->LoopVar, row ? row : std::make_shared<TType>(), varAt, true);
    }
    LoopBody(*s);
    PopScope();
    return s;
}

std::unique_ptr<TStmt> TCompiler::SqlStatement(TStmtKind kind)
{
    auto s = std::make_unique<TStmt>();
    s->Kind = TStmt::K::Sql;
    const int end = ExprEnd(I, {});
    const size_t before = Errors.size();
    // The last argument is true for a statement and false where the query feeds a cursor, as in
    // ForStmt and OpenStmt; a SELECT statement must have an INTO, which is checked next.
    s->Sql = Sql(I, end, true);
    s->Sql->Kind = kind;
    // The missing INTO is reported only if Sql added no error of its own, since a query that
    // failed may have an empty Into for that reason.
    if (kind == TStmtKind::Select && s->Sql->Into.empty() && Errors.size() == before) {
        Error(I, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"), 428);
        Ignored(I, true);
    }
    I = end;
    ExpectS(";");
    return s;
}

// Tries three readings in turn: an assignment if := is found, then a method of a collection, then
// a call. The trials may record errors that don't belong to the final reading, so Errors is cut
// back to its earlier size when one is given up.
std::unique_ptr<TStmt> TCompiler::NameStatement()
{
    auto s = std::make_unique<TStmt>();
    const int at = I;
    const int end = ExprEnd(I, {":="});
    if (end < N() && T[size_t(end)].Text == QLatin1String(":=")) {
        s->Kind = TStmt::K::Assign;
        s->Target = Target(at, end);
        s->TargetFrom = at;
        s->TargetTo = end;
        I = end + 1;
        const int vend = ExprEnd(I, {});
        if (vend == I) Syntax(QStringLiteral("an expression"));
        // target := f(...) of DBMS_DEBUG or DBMS_PIPE: a call whose result is assigned.
        if (T[size_t(I)].IsName() && (I + 1 == vend || T[size_t(I + 1)].Text == QLatin1String(".") || T[size_t(I + 1)].Text == QLatin1String("("))) {
            const TSym* sym = Lookup(T[size_t(I)].Name());
            if (!sym || sym->Kind == TSym::K::Subprograms || sym->Kind == TSym::K::Package) {
                const size_t errs = Errors.size();
                int k = I;
                bool found = false;
                auto site = CallAt(I, vend, k, true, found);
                // DBMS_DEBUG's and DBMS_PIPE's functions wait for other sessions: never inside a SQLite statement.
                bool special = site && k == vend && site->Target && site->Target->Unit && site->Target->Unit->Owner == QLatin1String("SYS")
                               && (site->Target->Unit->Name == QLatin1String("DBMS_DEBUG") || site->Target->Unit->Name == QLatin1String("DBMS_PIPE"));
                // The call must be the whole right side. With x := DBMS_PIPE.F(p) k reaches vend
                // and the statement becomes a Call with AssignResult; with DBMS_PIPE.F(p) + 1 it
                // stops at the plus and the ordinary path through Expr is taken.
                if (special && Errors.size() == errs) {
                    s->Kind = TStmt::K::Call;
                    s->SiteOwned = site;
                    s->Site = site.get();
                    s->AssignResult = true;
                    I = vend;
                    ExpectS(";");
                    return s;
                }
                // The outcome of a trial without errors is kept in KnownCall while Expr compiles
                // the same tokens. Errors of a failed trial are dropped, as Expr reads the right
                // side again.
                if (Errors.size() == errs) KnownCall = {I, vend, k, found, site};
                Errors.resize(errs);
            }
        }
        // Clears KnownCall on leaving the block, by return or by exception, so that token
        // positions noted for this assignment don't outlive it.
        struct TForget {
            TKnownCall& Call;
            ~TForget() { Call = TKnownCall(); }
        } forget{KnownCall};
        s->Value = Expr(I, vend, RefType(s->Target));
        AppendForm(*s, I, vend);
        I = vend;
        ExpectS(";");
        return s;
    }
    // A collection's method: v.EXTEND[(n)], v.DELETE[(i)], v.TRIM[(n)]
    {
        TRef r;
        int k = at;
        const size_t errs = Errors.size();
        // It is a method only if Reference consumed everything up to the semicolon and found a
        // method name; otherwise the tokens are read again from at as a call.
        if (Reference(at, end, r, k, false) && k == end && !r.Method.isEmpty()) {
            if (r.Method != QLatin1String("EXTEND") && r.Method != QLatin1String("DELETE") && r.Method != QLatin1String("TRIM")) {
                Error(at, QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(r.Method), 221);
            }
            s->Kind = TStmt::K::Method;
            s->Target = r;
            I = end;
            ExpectS(";");
            return s;
        }
        Errors.resize(errs);
    }
    // A call: name[.name...][(arguments)];
    s->Kind = TStmt::K::Call;
    int k = at;
    bool found = false;
    s->SiteOwned = CallAt(at, end, k, false, found);
    s->Site = s->SiteOwned.get();
    if (found && k != end) {
        I = k;
        Syntax(QStringLiteral(":= . ( @ % ;"));
    }
    I = end;
    ExpectS(";");
    return s;
}

std::unique_ptr<TStmt> TCompiler::RaiseStmt()
{
    auto s = std::make_unique<TStmt>();
    s->Kind = TStmt::K::Raise;
    const int at = I;
    ExpectW("RAISE");
    // RAISE without a name raises the current exception again, which exists only inside a handler.
    if (EatS(";")) {
        if (!InHandler) Error(at, QStringLiteral("PLS-00367: a RAISE statement with no exception name must be inside an exception handler"), 367);
        return s;
    }
    const int nameAt = I;
    QStringList names;
    names << Ident();
    while (EatS(".")) names << Ident();
    // A single name is looked up in scope first, so a declared exception hides a predefined one of
    // the same name.
    const TSym* sym = names.size() == 1 ? Lookup(names[0]) : nullptr;
    if (sym && sym->Kind == TSym::K::Exception) {
        s->Exception = sym->Exception;
    } else {
        static const struct { const char* Name; int Code; } predefined[] = {
            {"NO_DATA_FOUND", 1403}, {"TOO_MANY_ROWS", 1422}, {"ZERO_DIVIDE", 1476}, {"VALUE_ERROR", 6502}, {"INVALID_NUMBER", 1722},
            {"DUP_VAL_ON_INDEX", 1}, {"CURSOR_ALREADY_OPEN", 6511}, {"INVALID_CURSOR", 1001}, {"PROGRAM_ERROR", 6501},
            {"STORAGE_ERROR", 6500}, {"COLLECTION_IS_NULL", 6531}, {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"CASE_NOT_FOUND", 6592},
        };
        // Only the last part of the name is compared, so STANDARD.NO_DATA_FOUND gives 1403 just as
        // the bare name does. A RaiseCode of 0 means no match.
        for (const auto& p : predefined)
            if (names.back() == QLatin1String(p.Name)) s->RaiseCode = p.Code;
        if (!s->RaiseCode && names.size() >= 2) {
            // PAY.TOO_LOW is sought in package PAY of the current schema, HR.PAY.TOO_LOW in
            // package PAY of HR: the package is the last name but one in both.
            const QString owner = names.size() == 3 ? names[0] : E.Host().Schema();
            if (TUnit* p = E.Unit(owner, names[names.size() - 2], QStringLiteral("PACKAGE")); p && p->Spec)
                for (const auto& ex : p->Spec->Exceptions)
                    if (ex->Name == names.back()) s->Exception = ex.get();
        }
        if (!s->RaiseCode && !s->Exception) {
            Error(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(names.join(u'.')), 201);
            Ignored(at);
        }
    }
    ExpectS(";");
    return s;
}

// Opens either a declared cursor, with its arguments, or a cursor variable FOR a query, with
// optional USING values.
std::unique_ptr<TStmt> TCompiler::OpenStmt()
{
    auto s = std::make_unique<TStmt>();
    const int at = I;
    ExpectW("OPEN");
    const size_t before = Errors.size();
    const int nameAt = I;
    const TSym* sym = I < N() && T[size_t(I)].IsName() ? Lookup(T[size_t(I)].Name()) : nullptr;
    if (sym && sym->Kind == TSym::K::Cursor) {
        ++I;
        s->Kind = TStmt::K::Open;
        SetCursor(*s, *sym);
        CursorArgs(*s);
        ExpectS(";");
        return s;
    }
    s->Kind = TStmt::K::OpenFor;
    const int forAt = ExprEnd(I, {"FOR"});
    int k = 0;
    if (!Reference(nameAt, forAt, s->CursorRef, k, true)) {
        Error(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(nameAt < N() ? T[size_t(nameAt)].Name() : QString()), 201);
    }
    I = forAt;
    ExpectW("FOR");
    const int end = ExprEnd(I, {"USING"});
    // A query written in place is compiled now as SQL; otherwise the text is an expression whose
    // value is the query at run time.
    if (AtW("SELECT") || AtW("WITH") || AtS("(")) {
        s->Sql = Sql(I, end, false);
    } else {
        s->Value = Expr(I, end);   // a dynamic query
    }
    I = end;
    if (EatW("USING")) {
        for (;;) {
            EatW("IN");
            const int e = ExprEnd(I, {","});
            s->Using.push_back(Expr(I, e));
            // OPEN takes no OUT binds, so a 0 is added for each value to keep UsingOut as long as
            // Using.
            s->UsingOut.push_back(0);
            I = e;
            if (!EatS(",")) break;
        }
    }
    ExpectS(";");
    if (Errors.size() > before) Ignored(at);
    return s;
}

// Turns a cursor symbol into a reference. A negative Depth marks a package cursor; otherwise Up is
// how many levels out it was declared: used at depth 3 and declared at depth 1, it gives 2, and 0
// in its own level.
void TCompiler::SetCursor(TStmt& s, const TSym& sym)
{
    s.Cursor = sym.Cursor;
    s.CursorRef.Kind = sym.Depth < 0 ? TRef::K::Package : TRef::K::Local;
    s.CursorRef.Slot = sym.Slot;
    s.CursorRef.Up = sym.Depth < 0 ? 0 : CurrentDepth - sym.Depth;
    s.CursorRef.Package = sym.Package;
}

// The argument list is optional, and empty parentheses are accepted: the loop is not entered and
// the closing one is taken at the end.
void TCompiler::CursorArgs(TStmt& s)
{
    if (!EatS("(")) return;
    while (!AtS(")")) {
        const int end = ExprEnd(I, {","});
        s.Args.push_back(Expr(I, end));
        I = end;
        if (!EatS(",")) break;
    }
    ExpectS(")");
}

std::unique_ptr<TStmt> TCompiler::FetchStmt()
{
    auto s = std::make_unique<TStmt>();
    s->Kind = TStmt::K::Fetch;
    const int at = I;
    ExpectW("FETCH");
    const size_t before = Errors.size();
    const int nameAt = I;
    const TSym* sym = I < N() && T[size_t(I)].IsName() ? Lookup(T[size_t(I)].Name()) : nullptr;
    if (sym && sym->Kind == TSym::K::Cursor) {
        ++I;
        SetCursor(*s, *sym);
    } else {
        int k = 0;
        // Stopping at BULK as well as INTO keeps it out of the cursor's reference, so the check
        // below can name BULK COLLECT as the restriction.
        const int into = ExprEnd(I, {"INTO", "BULK"});
        if (!Reference(nameAt, into, s->CursorRef, k, false))
            Error(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(nameAt < N() ? T[size_t(nameAt)].Name() : QString()), 201);
        I = into;
    }
    if (AtW("BULK")) Restriction(QStringLiteral("BULK COLLECT"));
    ExpectW("INTO");
    for (;;) {
        const int e = ExprEnd(I, {","});
        s->Into.push_back(Target(I, e));
        I = e;
        if (!EatS(",")) break;
    }
    ExpectS(";");
    if (Errors.size() > before) Ignored(at);
    return s;
}

std::unique_ptr<TStmt> TCompiler::ExecuteImmediate()
{
    auto s = std::make_unique<TStmt>();
    s->Kind = TStmt::K::ExecImmediate;
    const int at = I;
    // Statement has checked both words, so they are skipped unseen; a new caller must make the
    // same check.
    I += 2;
    const size_t before = Errors.size();
    // RETURNING, RETURN and BULK end the expression although they are not supported, so that they
    // are refused by name and not as a broken expression.
    const int end = ExprEnd(I, {"INTO", "USING", "BULK", "RETURNING", "RETURN"});
    s->Value = Expr(I, end);
    I = end;
    if (AtW("BULK")) Restriction(QStringLiteral("BULK COLLECT"));
    if (AtW("RETURNING") || AtW("RETURN")) Restriction(QStringLiteral("EXECUTE IMMEDIATE ... RETURNING"));
    if (EatW("INTO")) {
        for (;;) {
            const int e = ExprEnd(I, {",", "USING"});
            s->Into.push_back(Target(I, e));
            I = e;
            if (!EatS(",")) break;
        }
    }
    if (EatW("USING")) {
        for (;;) {
            // IN is the default and gives 0; OUT and IN OUT both give 1. USING a, OUT b fills
            // UsingOut with 0 and 1, in step with Using.
            int out = 0;
            if (EatW("IN")) {
                if (EatW("OUT")) out = 1;
            } else if (EatW("OUT")) {
                out = 1;
            }
            const int e = ExprEnd(I, {","});
            if (out) {
                // An OUT bind has to be something that can be assigned to, so it is read by
                // Target. The reference is then wrapped in an expression of kind Ref, with the
                // target as its first parameter, so that Using can hold it beside the IN values.
                TRef r = Target(I, e);
                auto x = std::make_shared<TExpr>();
                x->Fast = TExpr::TFast::Ref;
                x->Params.push_back(r);
                s->Using.push_back(x);
            } else {
                s->Using.push_back(Expr(I, e));
            }
            s->UsingOut.push_back(out);
            I = e;
            if (!EatS(",")) break;
        }
    }
    ExpectS(";");
    if (Errors.size() > before) Ignored(at);
    return s;
}

} // namespace dac::standin::plsql
