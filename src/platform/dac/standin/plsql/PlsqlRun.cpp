// Running compiled PL/SQL: statements, blocks with their handlers, calls, cursors and the SQL
// statements inside them.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/plsql/PlsqlDebugValues.h"
#include "platform/dac/standin/plsql/PlsqlStack.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace dac::standin::plsql {

// Prepares one run of a compiled unit: the bind variables get a value and two flags each, all
// indexed by their position in the unit's Binds, so the three vectors must keep one length.
// Without a unit they are empty. From there RunMain runs a frame's block, Exec and ExecOne walk
// its statements, and SQL goes to the engine's host with values from SqlBinds. Flow such as EXIT
// and RETURN travels back as a TFlow, errors travel as TPlError, and WriteBackBinds hands changed
// bind values to the caller's list.
TRun::TRun(TEngine& engine, TOraBinds* binds, TUnit* unit) : E(engine), Binds(binds), Unit(unit)
{
    const size_t n = unit ? size_t(unit->Binds.size()) : 0;
    BindValues.resize(n);
    BindRead.assign(n, 0);
    BindWritten.assign(n, 0);
}

TRun::~TRun() = default;

// Gives the live variables of a package, held by the engine and not by this run, so changes
// through the reference last beyond it. A package without state raises ORA-06508 here, and callers
// never see a null.
std::vector<TValue>& TRun::Package(TUnit* spec)
{
    std::vector<TValue>* state = E.PackageState(spec);
    if (!state) Raise(6508, QStringLiteral("ORA-06508: PL/SQL: could not find program unit being called: \"%1.%2\"").arg(spec->Owner, spec->Name));
    return *state;
}

// Copies bind values out to the caller's list, but only those flagged in BindWritten, so a bind
// the block merely read keeps what the caller gave it. Names are compared without regard to case.
// With no list there is nothing to do.
void TRun::WriteBackBinds()
{
    if (!Binds) return;
    for (size_t s = 0; s < BindValues.size(); ++s) {
        if (!BindWritten[s]) continue;
        const TValue& v = BindValues[s];
        const QString& name = Unit->Binds[int(s)];
        // A collection is set straight on each bind of that name as a list of its elements, past
        // SetOut.
        if (v.Coll || dac::CarriesElements(v.V)) {
            const QVariant list = v.Coll ? v.Coll->Carried() : v.V;
            for (TOraBind& b : *Binds)
                if (b.Name.compare(name, Qt::CaseInsensitive) == 0) {
                    b.Value = list;
                    b.IsNull = false;
                }
        } else if (v.Cursor) {
            // A cursor variable is passed on only when it has a result set; otherwise the caller's
            // bind is left alone.
            if (v.Cursor->Rows) E.Host().SetOut(*Binds, name, QVariant::fromValue<TOraCursorRef>(E.Host().CursorFor(v.Cursor->Rows)));
        } else if (IsNumberDigits(v.V)) {
            // A number beyond SQLite's exact ones travels as its digits, never as bytes.
            bool raw = false;
            for (const TOraBind& b : *Binds)
                if (b.Name.compare(name, Qt::CaseInsensitive) == 0)
                    raw = b.TypeCode == OraType::RAW || b.TypeCode == OraType::LONG_RAW || b.TypeCode == OraType::BLOB;
            // A bind declared as RAW, LONG RAW or BLOB takes the bytes as they are; for other
            // types the number becomes text.
            E.Host().SetOut(*Binds, name, raw ? v.V : QVariant(ValueText(v.V)));
        } else {
            E.Host().SetOut(*Binds, name, v.V);
        }
    }
}

// Runs a frame's block with Current pointing at it, and puts the former frame back on a normal end
// and on a PL/SQL error, so nested runs can share one TRun. On an error it adds one ORA-06512
// entry and throws on; since inner calls add theirs first, the stack reads from the innermost
// outwards.
void TRun::RunMain(TFrame& frame)
{
    TFrame* saved = Current;
    Current = &frame;
    try {
        TDebugFrame debug(E, frame);
        RunBlock(*frame.Sp->Body, frame);
    } catch (TPlError& e) {
        Current = saved;
        if (frame.Sp->Unit && frame.Sp->Unit->Type.isEmpty()) e.Stack << QStringLiteral("ORA-06512: at line %1").arg(frame.Line);
        else if (frame.Sp->Unit)
            e.Stack << QStringLiteral("ORA-06512: at \"%1.%2\", line %3").arg(frame.Sp->Unit->Owner, frame.Sp->Unit->Name).arg(frame.Line - frame.Sp->Unit->BodyLine + 1);
        throw;
    }
    Current = saved;
}

// Fills the block's slots in the order of the source, so a default may use a variable declared
// before it. It runs on each entry to the block, so a block inside a loop starts with fresh values
// every time.
void TRun::Declare(const TBlock& b, TFrame& f)
{
    for (const auto& [kind, index] : b.Order) {
        if (kind == 'V') {
            const TVarDecl& v = *b.Vars[size_t(index)];
            // Set before the default is evaluated, so that an error in it is reported at the
            // declaration.
            f.Line = v.Pos.Line;
            TValue value = v.Default ? Convert(Eval(*v.Default, f), v.Type) : Initial(v.Type);
            if (v.Default && value.IsNull() && v.Type) value = Convert(std::move(value), v.Type);
            f.Slots[size_t(v.Slot)] = std::move(value);
        } else {
            // Clears a cursor left in the slot by an earlier entry; the block starts with it
            // closed.
            f.Slots[size_t(b.Cursors[size_t(index)]->Slot)] = TValue();
        }
    }
}

// Declares the block's variables, runs its body and, on an error, runs the first handler that
// matches. A handler's body runs outside the try, so an error in it goes to the enclosing block
// and not to a sibling handler.
TFlow TRun::RunBlock(const TBlock& b, TFrame& f)
{
    const int depth = ++E.Depth();
    // Lowers the depth again on every way out, including an error in Declare or in a handler.
    struct TLeave {
        std::atomic<int>& D;
        ~TLeave() { --D; }
    } leave{E.Depth()};
    Q_UNUSED(depth);
    if (StackNearlyFull()) Raise(6500);
    // An error while declaring is the enclosing block's to handle, not this one's.
    Declare(b, f);
    try {
        return Exec(b.Body, f);
    } catch (TPlError& e) {
        // An error already marked as seen is not reported to the debugger again while it passes
        // outwards through further blocks.
        if (E.Debugged() && !e.DebugSeen) E.DebugError(f, e);
        for (const THandler& h : b.Handlers) {
            // An exception matches by identity or by number with either sign, so one declared with
            // -20001 catches error 20001. Code 1 is what user-defined exceptions without a number
            // of their own share, so for those identity alone counts; otherwise one of them would
            // catch another.
            bool match = h.Others;
            for (const TExceptionDecl* x : h.Exceptions)
                if (x == e.Exception || (x->Code != 1 && x->Code == -e.Code) || (x->Code != 1 && x->Code == e.Code)) match = true;
            // Handlers given by number obey the same rule: number 1 does not catch a user-defined
            // exception that carries code 1.
            for (int c : h.Codes)
                if (c == e.Code && !(e.Exception && e.Code == 1)) match = true;
            if (e.Code == 1013 || e.Code == 3156) match = false;   // a break ends the call whatever the handlers
            if (!match) continue;
            // Kept while the handler runs, so that a bare RAISE finds it. It is a stack because a
            // handler may contain blocks with handlers of their own, and TPop removes the entry
            // even if the handler throws.
            Handling.push_back(e);
            struct TPop {
                std::vector<TPlError>& H;
                ~TPop() { H.pop_back(); }
            } pop{Handling};
            return Exec(h.Body, f);
        }
        throw;
    }
}

TFlow TRun::Exec(const TStmts& list, TFrame& f)
{
    // Nested statements and calls take native stack: past what it holds, a storage error. The
    // statements of one list lie at one depth, so one look serves them all.
    if (StackNearlyFull()) Raise(6500);
    for (const auto& s : list) {
        const TFlow r = ExecOne(*s, f);
        // EXIT, CONTINUE and RETURN stop the list here and are passed up until a loop or the end
        // of the subprogram takes them.
        if (r.Kind != TFlow::K::Normal) return r;
    }
    return {};
}

// Runs LOOP and WHILE, which differ only in the test before each pass. It ends by a false
// condition, an EXIT meant for it, a RETURN or an error.
TFlow TRun::Loop(const TStmt& s, TFrame& f)
{
    for (;;) {
        // Every pass (a CONTINUE too) lets a break or the call timeout end the loop.
        if ((++Steps & 63) == 0) {
            try {
                E.Host().CheckBreak();
            } catch (const rtl::EOraError& x) {
                // The host's error is turned into a PL/SQL one, the only kind RunBlock catches.
                throw ErrorOf(x);
            }
        }
        if (s.Kind == TStmt::K::While && !Cond(*s.Value, f)) return {};
        const TFlow r = Exec(s.Body, f);
        if (r.Kind == TFlow::K::Exit) {
            // An EXIT without a label, or with this loop's label, ends here. Another label belongs
            // to an outer loop, so the flow is returned unchanged for that loop to compare.
            if (r.Label.isEmpty() || r.Label == s.Label) return {};
            return r;
        }
        if (r.Kind == TFlow::K::Continue) {
            if (r.Label.isEmpty() || r.Label == s.Label) continue;
            return r;
        }
        if (r.Kind == TFlow::K::Return) return r;
    }
}

// Runs one statement and returns how to go on. Errors of the host are turned into TPlError at the
// bottom, so that handlers can match an SQL error like any other.
TFlow TRun::ExecOne(const TStmt& s, TFrame& f)
{
    // Kept up to date for every statement, because RunMain takes the line of its error entry from
    // here.
    f.Line = s.Pos.Line;
    if (E.Profiling() && f.Sp) E.Line(f.Sp->Unit, s.Pos.Line);
    try {
        if (E.Debugged()) E.DebugLine(f, s.Pos.Line);
        switch (s.Kind) {
        case TStmt::K::Null: return {};
        case TStmt::K::Assign:
            // The special forms are tried first and say by their result whether they did the work;
            // if none did, the value is evaluated in full and assigned. A new shortcut must leave
            // the target untouched when it declines.
            if (s.Value->Substr && AssignSubstrElement(s.Target, *s.Value, f)) return {};
            if (!s.Append.empty()) {
                AppendInPlace(s, f);
                return {};
            }
            if (AssignDirect(s.Target, *s.Value, f)) return {};
            Assign(s.Target, Eval(*s.Value, f), f);
            return {};
        case TStmt::K::If:
            // Conditions are evaluated in order and only until one holds, so later ones with side
            // effects do not run.
            for (size_t i = 0; i < s.Conds.size(); ++i)
                if (Cond(*s.Conds[i], f)) return Exec(s.Branches[i], f);
            // (Most IFs have no ELSE: nothing to run, no stack to look at.)
            return s.Else.empty() ? TFlow{} : Exec(s.Else, f);
        case TStmt::K::Case: {
            TValue sel;
            // The selector is evaluated once. A NULL on either side equals nothing, so CASE NULL
            // WHEN NULL goes to the ELSE.
            if (s.Value) sel = Eval(*s.Value, f);
            for (size_t i = 0; i < s.Conds.size(); ++i) {
                if (s.Value) {
                    const TValue w = Eval(*s.Conds[i], f);
                    if (!sel.IsNull() && !w.IsNull() && ValueEquals(sel.V, w.V)) return Exec(s.Branches[i], f);
                } else if (Cond(*s.Conds[i], f)) {
                    return Exec(s.Branches[i], f);
                }
            }
            // Without an ELSE, no match is ORA-06592; an ELSE that is present but empty is not.
            if (!s.HasElse) Raise(6592);
            return Exec(s.Else, f);
        }
        case TStmt::K::Loop:
        case TStmt::K::While: return Loop(s, f);
        case TStmt::K::ForNum: {
            // Both bounds are evaluated once, before the first pass, so changing their variables
            // inside the loop does not alter the number of passes.
            const TValue lo = Eval(*s.Low, f), hi = Eval(*s.High, f);
            if (lo.IsNull() || hi.IsNull()) Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error"));
            // The loop counter is a PLS_INTEGER.
            const double dlo = lo.V.typeId() == QMetaType::QByteArray ? ValueText(lo.V).toDouble() : lo.V.toDouble();
            const double dhi = hi.V.typeId() == QMetaType::QByteArray ? ValueText(hi.V).toDouble() : hi.V.toDouble();
            // Written as a negated comparison so that NaN is refused as well. Magnitudes of
            // 2147483648 and above raise ORA-01426.
            if (!(std::fabs(dlo) < 2147483648.0) || !(std::fabs(dhi) < 2147483648.0)) Raise(1426);
            // Halves round away from zero, so 1.5 .. 3.4 runs for 2 and 3. The counter has 64
            // bits, so stepping past 2147483647 can't overflow.
            const qint64 a = std::llround(dlo), b = std::llround(dhi);
            // REVERSE starts at the high bound and counts down, while the bounds keep their
            // written order. If the low bound is above the high one, the body does not run in
            // either direction.
            for (qint64 i = s.Reverse ? b : a; s.Reverse ? i >= a : i <= b; i += s.Reverse ? -1 : 1) {
                // The slot is written anew from i on each pass, so the counter does not depend on
                // what the body leaves there.
                f.Slots[size_t(s.LoopSlot)].V = QVariant(qlonglong(i));
                const TFlow r = Exec(s.Body, f);
                if (r.Kind == TFlow::K::Exit) {
                    if (r.Label.isEmpty() || r.Label == s.Label) break;
                    return r;
                }
                if (r.Kind == TFlow::K::Continue && !(r.Label.isEmpty() || r.Label == s.Label)) return r;
                if (r.Kind == TFlow::K::Return) return r;
                if ((++Steps & 63) == 0) {
                    try {
                        E.Host().CheckBreak();
                    } catch (const rtl::EOraError& x) {
                        throw ErrorOf(x);
                    }
                }
            }
            return {};
        }
        case TStmt::K::ForCursor: return ForCursor(s, f);
        case TStmt::K::Exit:
        case TStmt::K::Continue:
            // With a WHEN condition that does not hold, the statement does nothing and the list
            // goes on.
            if (s.Value && !Cond(*s.Value, f)) return {};
            return {s.Kind == TStmt::K::Exit ? TFlow::K::Exit : TFlow::K::Continue, s.ExitLabel};
        case TStmt::K::Block: return RunBlock(*s.Block, f);
        case TStmt::K::Sql: RunSql(*s.Sql, f); return {};
        case TStmt::K::Call:
            if (s.AssignResult) {
                TValue r = Call(*s.Site, f);
                // A whole number into a plain local of a NUMBER kind: stored as AssignDirect stores
                // one (a debugger's batch takes a code so at each value it reads).
                if (TypeOf(r.V) == QMetaType::LongLong && !r.Fields && !r.Coll && !r.Cursor && PlainLocal(s.Target) && s.Target.Type
                    && (s.Target.Type->Kind == TType::K::Number || s.Target.Type->Kind == TType::K::Integer)) {
                    // The conversion and the general Assign are skipped for this common case,
                    // which is why the test insists on a bare whole number.
                    StoreInteger(s.Target, *static_cast<const qint64*>(r.V.constData()), f);
                    return {};
                }
                Assign(s.Target, s.Target.Type ? Convert(std::move(r), s.Target.Type) : std::move(r), f);
            } else {
                Call(*s.Site, f);
            }
            return {};
        case TStmt::K::Raise: {
            if (s.Exception) {
                TPlError e;
                e.Exception = s.Exception;
                // The sign is dropped, because a TPlError carries its number positive: an
                // exception declared with -20001 is thrown as 20001.
                e.Code = s.Exception->Code < 0 ? -s.Exception->Code : s.Exception->Code;
                // A code other than 1 is padded to five digits, so 1403 gives "ORA-01403: ".
                e.Message = e.Code == 1 ? QStringLiteral("ORA-06510: PL/SQL: unhandled user-defined exception")
                                        : QStringLiteral("ORA-%1: ").arg(e.Code, 5, 10, QLatin1Char('0'));
                throw e;
            }
            if (s.RaiseCode) Raise(s.RaiseCode);
            // A bare RAISE throws the error being handled again, and outside a handler there is
            // none, which is ORA-06501. The copy starts with an empty stack, so its trace begins
            // at this statement.
            if (Handling.empty()) Raise(6501);
            TPlError again = Handling.back();
            again.Stack.clear();
            throw again;
        }
        case TStmt::K::Return:
            // The result waits in the frame, converted to the declared type, while the Return flow
            // unwinds the enclosing blocks and loops.
            if (s.Value) f.Result = Convert(Eval(*s.Value, f), f.Sp ? f.Sp->Return : nullptr);
            return {TFlow::K::Return, QString()};
        case TStmt::K::Open: {
            TCursorState& c = CursorOf(s.CursorRef, f);
            // A cursor must be closed before it is opened again; this is tested before arguments
            // are evaluated.
            if (c.Open) Raise(6511);
            OpenCursor(c, s.Cursor, s.Cursor ? s.Cursor->Query : nullptr, s.Args, f);
            return {};
        }
        case TStmt::K::OpenFor: {
            TValue* v = Slot(s.CursorRef, f, true);
            if (!v) Raise(1001);
            // A new state is made rather than the old one reused, so another variable sharing the
            // earlier cursor keeps it. It is attached only after the query has opened, so a failed
            // OPEN leaves the variable as it was.
            auto c = std::make_shared<TCursorState>();
            if (s.Sql) {
                TOraBinds binds = SqlBinds(*s.Sql, f);
                c->Rows = E.Host().OpenQuery(s.Sql->Toks, binds);
            } else {
                const QString text = ValueText(Eval(*s.Value, f).V);
                TOraBinds binds;
                const TToks toks = Tokenize(text);
                QStringList names;
                // Each placeholder name is listed once, at its first appearance, and the USING
                // values are matched to that list by position.
                for (const TTok& t : toks)
                    if (t.Kind == TTokKind::Bind && !names.contains(t.Upper)) names << t.Upper;
                for (size_t i = 0; i < s.Using.size() && i < size_t(names.size()); ++i) {
                    TOraBind b;
                    b.Name = names[int(i)];
                    b.Value = Eval(*s.Using[i], f).V;
                    b.IsNull = !b.Value.isValid() || b.Value.isNull();
                    b.TypeCode = b.Value.typeId() == QMetaType::QString ? OraType::VARCHAR2 : OraType::NUMBER;
                    binds.push_back(b);
                }
                c->Rows = E.Host().OpenQuery(toks, binds);
            }
            c->Open = true;
            v->Cursor = c;
            // Marks the bind as changed, so that WriteBackBinds passes the cursor to the caller.
            if (s.CursorRef.Kind == TRef::K::Bind) BindWritten[size_t(s.CursorRef.Slot)] = 1;
            return {};
        }
        case TStmt::K::Fetch: {
            TCursorState& c = CursorOf(s.CursorRef, f);
            if (!c.Open) Raise(1001);
            TValue row;
            const bool got = FetchRow(c, row, -1);
            // With no row left, the INTO targets keep their values; that the fetch failed shows in
            // the cursor's Found.
            if (!got) return {};
            // A single record takes the whole row. Otherwise columns go to targets by position,
            // and a target beyond the last column becomes NULL.
            if (s.Into.size() == 1 && s.Into[0].Type && s.Into[0].Type->Kind == TType::K::Record) {
                Assign(s.Into[0], row, f);
            } else {
                for (size_t i = 0; i < s.Into.size(); ++i)
                    Assign(s.Into[i], i < row.Fields->size() ? (*row.Fields)[i] : TValue(), f);
            }
            return {};
        }
        case TStmt::K::Close: {
            TCursorState& c = CursorOf(s.CursorRef, f);
            if (!c.Open) Raise(1001);
            if (c.Rows) c.Rows->Close();
            // Resetting the whole state clears the counters too, and a second CLOSE or a FETCH
            // then raises ORA-01001.
            c = TCursorState();
            return {};
        }
        case TStmt::K::ExecImmediate: ExecuteImmediate(s, f); return {};
        case TStmt::K::Method: {
            // The reference is stripped of method and index so that Slot finds the collection
            // itself and not one of its elements.
            TRef base = s.Target;
            base.Method.clear();
            base.Index.reset();
            TValue* v = Slot(base, f, true);
            if (!v || !v->Coll) Raise(6531);
            TCollection& items = *v->Coll;
            const QVariant arg = s.Target.Index ? Eval(*s.Target.Index, f).V : QVariant();
            // -1 stands for "no argument", which EXTEND and TRIM take as one element.
            const qint64 n = s.Target.Index ? arg.toLongLong() : -1;
            if (s.Target.Method == QLatin1String("EXTEND")) {
                const qint64 add = n < 0 ? 1 : n;
                // Tested before growing: with a limit of 10 and 9 elements, EXTEND(2) raises
                // ORA-06532 and adds nothing. A limit of 0 means none.
                if (s.Target.Limit > 0 && items.Size() + add > s.Target.Limit) Raise(6532);
                items.Extend(add);
            } else if (s.Target.Method == QLatin1String("TRIM")) {
                const qint64 count = n < 0 ? 1 : n;
                // Asking for more than there is raises ORA-06533 before the first element is
                // removed.
                if (count > items.Size()) Raise(6533);
                for (qint64 i = 0; i < count; ++i) items.Trim();
            } else if (!s.Target.Index) {
                // DELETE without an argument empties the collection; with a NULL key it does
                // nothing.
                items.Clear();
            } else if (arg.isValid() && !arg.isNull()) {
                // DELETE(key): a text key, or a whole one below zero, is a key like any other.
                items.Erase(TCollection::KeyOf(arg));
            }
            return {};
        }
        case TStmt::K::Commit: E.Host().EndTransaction(true); return {};
        case TStmt::K::Rollback:
            // Without a name the whole transaction is rolled back, otherwise only what came after
            // that savepoint.
            if (s.Name.isEmpty()) E.Host().EndTransaction(false);
            else E.Host().RollbackTo(s.Name);
            return {};
        case TStmt::K::Savepoint: E.Host().Savepoint(s.Name); return {};
        }
    } catch (const rtl::EOraError& x) {
        throw ErrorOf(x);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Cursors and SQL

QString TRun::ElementsJson(const TValue& v)
{
    QJsonArray items;
    auto add = [&](const QVariant& x) {
        switch (x.typeId()) {
        case QMetaType::LongLong: items.append(x.toLongLong()); return;
        case QMetaType::Double: items.append(x.toDouble()); return;
        case QMetaType::QString: items.append(x.toString()); return;
        default: break;
        }
        if (!x.isValid() || x.isNull()) {
            items.append(QJsonValue());
            return;
        }
        // Binary values and numbers beyond what SQLite keeps exactly have no JSON form.
        Raise(3001, QStringLiteral("ORA-03001: unimplemented feature: TABLE() of a collection of %1")
                        .arg(IsNumberDigits(x) ? QStringLiteral("numbers beyond 64-bit integers and doubles") : QStringLiteral("binary values")));
    };
    if (v.Coll) {
        v.Coll->ForEach([&](const QVariant&, const TValue& e) {
            if (e.Fields || e.Coll || e.Cursor)
                Raise(3001, QStringLiteral("ORA-03001: unimplemented feature: TABLE() of a collection of records, objects or collections"));
            add(e.V);
        });
    } else {
        for (const QVariant& x : v.V.toList()) add(x);
    }
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// Builds the binds for a statement: the current values of its parameters first, then one output
// bind for each RETURNING target. Values are read at this moment, so a cursor's parameters must be
// in their slots before it is called.
TOraBinds TRun::SqlBinds(const TSqlStmt& s, TFrame& f)
{
    TOraBinds binds;
    binds.reserve(s.Params.size() + s.Into.size());
    // The names KS$P0, KS$P1 and so on are made at the first run and kept on the statement, so
    // later runs only read them.
    if (s.ParamNames.size() != static_cast<qsizetype>(s.Params.size()))
        for (size_t i = size_t(s.ParamNames.size()); i < s.Params.size(); ++i) const_cast<TSqlStmt&>(s).ParamNames << QStringLiteral("KS$P%1").arg(i);
    for (size_t i = 0; i < s.Params.size(); ++i) {
        const TValue v = Read(s.Params[i], f);
        TOraBind b;
        b.Name = s.ParamNames[qsizetype(i)];
        if (v.Coll || dac::CarriesElements(v.V)) {
            // A collection reaches SQL only in TABLE(): the JSON array of its elements.
            const TTypeRef& type = s.Params[i].Type;
            // Refused by declared type, so an empty collection of records fails just like a filled
            // one; ElementsJson would see only elements that exist.
            if (type && type->Element && (type->Element->Kind == TType::K::Record || type->Element->Kind == TType::K::Collection))
                Raise(3001, QStringLiteral("ORA-03001: unimplemented feature: TABLE() of a collection of records, objects or collections"));
            b.Value = ElementsJson(v);
            b.IsNull = false;
            b.TypeCode = OraType::VARCHAR2;
            binds.push_back(std::move(b));
            continue;
        }
        b.Value = v.V;
        b.IsNull = v.IsNull();
        // the natural value goes to SQLite as it is
        b.TypeCode = v.V.typeId() == QMetaType::QByteArray ? OraType::RAW
                     : (v.V.typeId() == QMetaType::LongLong || v.V.typeId() == QMetaType::Double) ? OraType::NUMBER : OraType::VARCHAR2;
        // A DATE or TIMESTAMP variable's stored text says its type, which a text column stores by the session's format.
        if (const TTypeRef& type = s.Params[i].Type; type && b.TypeCode == OraType::VARCHAR2) {
            if (type->Kind == TType::K::Date) b.TypeCode = OraType::DATE;
            else if (type->Kind == TType::K::Timestamp && !type->Name.contains(QLatin1String("ZONE"), Qt::CaseInsensitive)) b.TypeCode = OraType::TIMESTAMP;
        }
        binds.push_back(std::move(b));
    }
    if (s.Returning)
        for (size_t i = 0; i < s.Into.size(); ++i) {
            TOraBind b;
            // RunSql looks these outputs up by the same name to fill the INTO targets.
            b.Name = QStringLiteral("KS$O%1").arg(i);
            b.Direction = TOraBindDirection::Output;
            b.TypeCode = OraType::VARCHAR2;
            binds.push_back(std::move(b));
        }
    return binds;
}

void TRun::OpenCursor(TCursorState& c, const TCursorDecl* decl, const TSqlStmt* sql, const std::vector<TExprRef>& args, TFrame& f)
{
    // A cursor without a query can't be opened.
    if (!sql) Raise(1001);
    if (decl) {
        // The cursor's parameters live in its declaring frame (or the package).
        for (size_t i = 0; i < decl->Params.size(); ++i) {
            // The actual argument comes first, then the declared default, then NULL.
            TValue v = i < args.size() ? Eval(*args[i], f) : decl->Params[i].Default ? Eval(*decl->Params[i].Default, f) : TValue();
            TRef r;
            r.Kind = TRef::K::Local;
            r.Slot = decl->Params[i].Slot;
            TValue* slot = nullptr;
            if (decl->Slot >= 0 && decl->Slot < static_cast<int>(f.Slots.size()) && r.Slot < static_cast<int>(f.Slots.size())) slot = &f.Slots[size_t(r.Slot)];
            if (slot) *slot = Convert(std::move(v), decl->Params[i].Type);
        }
    }
    // This has to follow the loop above, since the query reads its parameters from the slots just
    // filled.
    TOraBinds binds = SqlBinds(*sql, f);
    c.Rows = E.Host().OpenQuery(sql->Toks, binds);
    c.Open = true;
    c.Count = 0;
    // Found has three states: -1 before the first fetch, 1 after a row, 0 after a fetch that found
    // none.
    c.Found = -1;
    // For a cursor that keeps the row's id, the query's last column is that id, which FetchRow
    // takes off the record.
    c.RowidLast = decl && decl->KeepsRowid;
    c.Rowid = QVariant();
}

bool TRun::FetchRow(TCursorState& c, TValue& row, int fields)
{
    Q_UNUSED(fields);
    // The record is made once and its fields are overwritten row by row (a field's text in place
    // where nothing else holds it), unless a copy of it is still held elsewhere. A fetch that
    // finds no row leaves it as it was.
    std::vector<TValue>* values = row.Fields && row.Fields.use_count() == 1 ? row.Fields.get() : nullptr;
    const int n = !c.Rows ? -1 : c.Rows->FetchOver([&row, &values](size_t i) -> QVariant& {
        if (!values) {
            row.Fields = std::make_shared<std::vector<TValue>>();
            values = row.Fields.get();
        }
        if (i >= values->size()) values->resize(i + 1);
        TValue& x = (*values)[i];
        // A field that held a record, collection or cursor before is emptied first, so that
        // nothing of it stays beside the new plain value.
        if (x.Fields || x.Coll || x.Cursor) x = TValue();
        return x.V;
    });
    // A cursor without a result set ends here too. Count is not raised, so it stays at the number
    // of rows fetched.
    if (n < 0) {
        c.Found = 0;
        return false;
    }
    c.Found = 1;
    ++c.Count;
    if (!values) {
        row.Fields = std::make_shared<std::vector<TValue>>();
        values = row.Fields.get();
    }
    // Drops fields left from a longer earlier row, so the record has exactly this row's columns.
    values->resize(size_t(n));
    // The id moves into the cursor and leaves the record: a query of three columns comes back as
    // four, and the program sees three.
    if (c.RowidLast && n > 0) {
        c.Rowid = std::move(values->back().V);
        values->pop_back();
    }
    return true;
}

// Opens a cursor, fetches each row into the loop's slot and runs the body. A declared cursor uses
// its own state, so the body can read its attributes, while a query written in the loop uses a
// local one.
TFlow TRun::ForCursor(const TStmt& s, TFrame& f)
{
    TCursorState local;
    TCursorState* c = &local;
    if (s.Cursor) {
        c = &CursorOf(s.CursorRef, f);
        if (c->Open) Raise(6511);
    }
    OpenCursor(*c, s.Cursor, s.Cursor ? s.Cursor->Query : s.Sql.get(), s.Args, f);
    // Closes and resets the cursor on every way out: last row, EXIT, RETURN or an error in the
    // body. The cursor can then be opened again.
    struct TClose {
        TCursorState* C;
        ~TClose()
        {
            if (C->Rows) C->Rows->Close();
            *C = TCursorState();
        }
    } close{c};
    for (;;) {
        if (!FetchRow(*c, f.Slots[size_t(s.LoopSlot)], -1)) return {};
        const TFlow r = Exec(s.Body, f);
        if (r.Kind == TFlow::K::Exit) {
            if (r.Label.isEmpty() || r.Label == s.Label) return {};
            return r;
        }
        if (r.Kind == TFlow::K::Continue && !(r.Label.isEmpty() || r.Label == s.Label)) return r;
        if (r.Kind == TFlow::K::Return) return r;
    }
}

// Runs an SQL statement of the block by the route that suits it, and records the row count and
// found state. SELECT INTO is handled first, then statements without a found state, then the ways
// of running DML.
void TRun::RunSql(const TSqlStmt& s, TFrame& f)
{
    TOraBinds binds = SqlBinds(s, f);
    if (s.Kind == TStmtKind::Select) {
        auto rows = E.Host().OpenQuery(s.Toks, binds);
        std::vector<TOraRow> got;
        // Two rows are enough to tell one from many, so a large result is not read through. The
        // loop asks again because a fetch may bring fewer than requested.
        while (got.size() < 2 && rows->Fetch(2 - int(got.size()), got) > 0) {}
        rows->Close();
        if (got.empty()) {
            // The state is set before raising, so a handler that reads it sees this statement and
            // not the one before.
            SqlFound = 0;
            SqlRowCount = 0;
            Raise(1403);
        }
        if (got.size() > 1) {
            SqlRowCount = 2;
            Raise(1422);
        }
        SqlFound = 1;
        SqlRowCount = 1;
        if (s.IntoRecord) {
            TValue row;
            row.Fields = std::make_shared<std::vector<TValue>>();
            // Each field as its column's type, as a cursor's record holds it.
            for (size_t i = 0; i < got[0].size(); ++i) {
                TValue x;
                x.V = i < rows->Columns.size() ? PlsqlValueForColumn(std::move(got[0][i]), rows->Columns[i]) : std::move(got[0][i]);
                row.Fields->push_back(std::move(x));
            }
            Assign(s.Into[0], row, f);
            return;
        }
        for (size_t i = 0; i < s.Into.size(); ++i) {
            TValue x;
            if (i < got[0].size()) x.V = got[0][i];
            Assign(s.Into[i], x, f);
        }
        return;
    }
    if (s.Kind == TStmtKind::LockTable || s.Kind == TStmtKind::Other) {
        SqlRowCount = E.Host().RunStatement(JoinTokens(s.Toks), binds, nullptr);
        // These set only the row count; the found state keeps what an earlier statement left.
        return;
    }
    // One of a shape the session keeps: its statement, with this one's literals bound.
    if (s.Shaped) {
        SqlRowCount = E.Host().RunDml(s.Toks, binds);
        SqlFound = SqlRowCount > 0 ? 1 : 0;
        return;
    }
    // The statement prepared once while its unit stays compiled (SQLite prepares it again for
    // DDL on what it does not name).
    if (!s.Returning && (s.Kind == TStmtKind::Insert || s.Kind == TStmtKind::Update || s.Kind == TStmtKind::Delete)) {
        auto& cached = const_cast<TSqlStmt&>(s);
        const int generation = E.StatementGeneration(f.Sp ? f.Sp->Unit : nullptr);
        // A changed generation means the kept statement no longer counts, so it is finalized
        // before a new one is prepared. The generation is recorded even if preparing gives null,
        // so that it is not tried again on every run; such a statement goes the general way below.
        if (cached.PreparedGeneration != generation) {
            if (cached.Prepared) sqlite3_finalize(cached.Prepared);
            cached.Prepared = nullptr;
            cached.Prepared = E.Host().PrepareDml(s.Toks, cached.PreparedBinds, cached.Table);
            cached.PreparedGeneration = generation;
        }
        if (cached.Prepared) {
            SqlRowCount = E.Host().RunPreparedDml(cached.Prepared, cached.PreparedBinds, binds, cached.Table);
            SqlFound = SqlRowCount > 0 ? 1 : 0;
            return;
        }
    }
    SqlRowCount = E.Host().RunDml(s.Toks, binds);
    SqlFound = SqlRowCount > 0 ? 1 : 0;
    // Each output is found by its name, not its position, since the parameters come before it in
    // the list. A NULL output clears its target.
    if (s.Returning)
        for (size_t i = 0; i < s.Into.size(); ++i)
            for (const TOraBind& b : binds)
                if (b.Name == QStringLiteral("KS$O%1").arg(i)) {
                    TValue x;
                    x.V = b.IsNull ? QVariant() : b.Value;
                    Assign(s.Into[i], x, f);
                }
}

// Runs a statement known only at run time. It is tokenized to find its placeholders, USING
// supplies them by position, and then it is either a query with INTO or a statement that may hand
// values back.
void TRun::ExecuteImmediate(const TStmt& s, TFrame& f)
{
    QString text = ValueText(Eval(*s.Value, f).V).trimmed();
    const TToks toks = Tokenize(text);
    QStringList names;
    for (const TTok& t : toks)
        if (t.Kind == TTokKind::Bind && !names.contains(t.Upper)) names << t.Upper;
    // The number of different names must equal the number of USING items, so a name that appears
    // twice in the text takes one item.
    if (names.size() < static_cast<int>(s.Using.size()) || (names.size() > static_cast<int>(s.Using.size())))
        if (names.size() != static_cast<int>(s.Using.size())) Raise(1008, QStringLiteral("ORA-01008: not all variables bound"));
    TOraBinds binds;
    for (size_t i = 0; i < s.Using.size(); ++i) {
        TOraBind b;
        b.Name = names[int(i)];
        if (s.UsingOut[i]) {
            b.Direction = TOraBindDirection::InputOutput;
            b.TypeCode = OraType::VARCHAR2;
        } else {
            const TValue v = Eval(*s.Using[i], f);
            b.Value = v.V;
            b.IsNull = v.IsNull();
            b.TypeCode = v.V.typeId() == QMetaType::LongLong || v.V.typeId() == QMetaType::Double ? OraType::NUMBER : OraType::VARCHAR2;
        }
        binds.push_back(b);
    }
    if (!s.Into.empty()) {
        const TStmtInfo info = ClassifyStatement(toks);
        // INTO needs a query, and this is checked before anything is run.
        if (info.Kind != TStmtKind::Select) Raise(3001, QStringLiteral("ORA-03001: unimplemented feature: EXECUTE IMMEDIATE ... INTO of a statement that is no query"));
        auto rows = E.Host().OpenQuery(toks, binds);
        std::vector<TOraRow> got;
        while (got.size() < 2 && rows->Fetch(2 - int(got.size()), got) > 0) {}
        rows->Close();
        // No row and more than one row are errors, as for a static SELECT INTO.
        if (got.empty()) Raise(1403);
        if (got.size() > 1) Raise(1422);
        for (size_t i = 0; i < s.Into.size(); ++i) {
            TValue x;
            if (i < got[0].size()) x.V = got[0][i];
            Assign(s.Into[i], x, f);
        }
        SqlRowCount = 1;
        return;
    }
    SqlRowCount = E.Host().RunStatement(text, binds, nullptr);
    // binds follows the order of USING, so one index serves both. An OUT item is expected to be a
    // plain reference, held in Params[0].
    for (size_t i = 0; i < s.Using.size(); ++i)
        if (s.UsingOut[i]) {
            TValue x;
            x.V = binds[i].IsNull ? QVariant() : binds[i].Value;
            Assign(s.Using[i]->Params[0], x, f);
        }
}

// ---------------------------------------------------------------------------
// Calls

TCallSite::TDirect TRun::DirectOf(const TCallSite& site)
{
    const TSubprogram* sp = site.Target;
    // A built-in has no body, and nothing defines one later.
    if (!sp || sp->Body || sp->Definition || !sp->Unit || sp->Unit->Owner != QLatin1String("SYS")) return TCallSite::TDirect::None;
    // An IN argument that reading runs nothing for: a literal or a plain local, read where it lies.
    const auto inPlace = [&](size_t p) {
        const TExpr* e = site.Actuals[p].get();
        return e && (e->Fast == TExpr::TFast::Literal || (e->Fast == TExpr::TFast::Ref && e->Params.size() == 1 && PlainLocal(e->Params[0])));
    };
    if (sp->Unit->Name == QLatin1String("DBMS_DEBUG") && sp->Name == QLatin1String("GET_VALUE") && sp->Params.size() == 4
        && sp->Params[1].Name != QLatin1String("HANDLE") && sp->Params[2].Mode == TParam::TMode::Out && site.Actuals.size() == 4
        && inPlace(0) && inPlace(1) && inPlace(3) && site.HasTarget[2])
        return TCallSite::TDirect::DebugGetValue;
    return TCallSite::TDirect::None;
}

// Does GET_VALUE without argument vectors or a call to Invoke: the inputs are references into
// literals and local slots. The output is stored only after the engine has read them, because it
// may be the same local as an input.
TValue TRun::DebugGetValue(const TCallSite& site, TFrame& f)
{
    const auto in = [&](const TExpr& e) -> const QVariant& { return e.Fast == TExpr::TFast::Literal ? e.Literal : LocalSlot(e.Params[0], f).V; };
    const QVariant& variable = in(*site.Actuals[0]);
    const QVariant& frame = in(*site.Actuals[1]);
    const QVariant& format = in(*site.Actuals[3]);
    if (StackNearlyFull()) Raise(6500);
    TDebugShown shown;
    const int rc = E.DebugGetValue(variable, frame, nullptr, nullptr, format, shown);
    // Copy-out: the value's text, or NULL; a VARCHAR2 local takes it where it lies, as Assign
    // would take the text.
    const TRef& out = site.OutTargets[2];
    // Text goes straight into a VARCHAR2 local, and a failed lookup stores NULL. A successful but
    // empty text takes the general Assign instead.
    if (PlainLocal(out) && out.Type && out.Type->Kind == TType::K::Varchar && (rc != 0 || !shown.View().isEmpty())) {
        StoreText(out, rc == 0 ? shown.View() : QStringView(), f);
    } else {
        TValue v;
        if (rc == 0) v.V = std::move(shown).ToText();
        Assign(out, std::move(v), f);
    }
    return TValue::Integer(rc);
}

// Evaluates the arguments, has Invoke run the subprogram and copies the results back to the
// caller's variables. The site must be resolved, with its Actuals, HasTarget and OutTargets
// matching the parameters one for one.
TValue TRun::Call(const TCallSite& site, TFrame& f)
{
    if (site.Direct == TCallSite::TDirect::Unknown) site.Direct = DirectOf(site);
    if (site.Direct == TCallSite::TDirect::DebugGetValue) return DebugGetValue(site, f);
    TSubprogram* sp = site.Target;
    std::vector<TValue> args(sp->Params.size());
    for (size_t p = 0; p < sp->Params.size(); ++p) {
        if (site.Actuals[p]) args[p] = Eval(*site.Actuals[p], f);
        else if (site.HasTarget[p] && sp->Params[p].Mode == TParam::TMode::InOut) args[p] = Read(site.OutTargets[p], f);
    }
    std::vector<char> given(sp->Params.size());
    // Tells Invoke which parameters the call supplied, because an omitted one and one passed as
    // NULL look the same in the values.
    for (size_t p = 0; p < sp->Params.size(); ++p) given[p] = site.Actuals[p] || site.HasTarget[p];
    std::vector<TValue> io = std::move(args);
    TValue result = Invoke(sp, io, given, &f, site.Pos);
    // Copy-out: only after a normal return.
    for (size_t p = 0; p < sp->Params.size(); ++p)
        if (site.HasTarget[p] && sp->Params[p].Mode != TParam::TMode::In) Assign(site.OutTargets[p], std::move(io[p]), f);
    return result;
}

} // namespace dac::standin::plsql
