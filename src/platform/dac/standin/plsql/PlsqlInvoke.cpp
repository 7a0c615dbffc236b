// Calling subprograms (frames, parameters by mode, copy-out after a normal return, the
// "ORA-06512: at" lines of an error leaving a unit) and the built-in packages' bodies.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/plsql/PlsqlStack.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/rtl/SysUtils.h"

namespace dac::standin::plsql {

// Gives a package's variables their starting values in declaration order, so a default is
// evaluated after the variables declared before it have been stored in state. Entries of another
// kind in the order list hold no value and are passed over.
void TRun::DeclarePackage(const TBlock& b, std::vector<TValue>& state, TFrame& f)
{
    for (const auto& [kind, index] : b.Order) {
        if (kind == 'V') {
            const TVarDecl& v = *b.Vars[size_t(index)];
            TValue value = v.Default ? Convert(Eval(*v.Default, f), v.Type) : Initial(v.Type);
            // The default has already been evaluated here, so its side effects and errors happen
            // even when the slot lies outside state and the value is dropped.
            if (v.Slot >= 0 && v.Slot < static_cast<int>(state.size())) state[size_t(v.Slot)] = std::move(value);
        }
    }
}

// Follows a declaration to its definition, then either runs a SYS subprogram in the engine or
// builds a frame and runs the body. args holds one entry per formal and is both input and output:
// results for OUT and IN OUT formals are written back into it. given tells which entries the
// caller really supplied; the others are filled from the formal's default where it has one.
TValue TRun::Invoke(TSubprogram* sp, std::vector<TValue>& args, const std::vector<char>& given, TFrame* caller, const TSrcPos& at)
{
    Q_UNUSED(at);
    // Comes before any frame is built, because each nested PL/SQL call also nests calls in C++.
    // Without it a runaway recursion would exhaust the native stack instead of ending in an error
    // that PL/SQL can report.
    if (StackNearlyFull()) Raise(6500);
    while (!sp->Body && sp->Definition) sp = sp->Definition;
    // Read after the definitions were followed, so it is the unit that holds the body rather than
    // the one that declared the subprogram. The package state and the error lines below depend on
    // that.
    TUnit* unit = sp->Unit;
    // No body means either a built-in package, told by owner SYS and the unit's name, or a
    // subprogram that cannot be run. A SYS package with no branch here falls through to the two
    // errors at the end of this block.
    if (!sp->Body) {
        if (unit && unit->Owner == QLatin1String("SYS")) {
            const QString& pkg = unit->Name;
            const QString& name = sp->Name;
            if (pkg == QLatin1String("STANDARD") && name == QLatin1String("RAISE_APPLICATION_ERROR")) {
                const qint64 num = args[0].V.toLongLong();
                // The accepted range is -20999 to -20000, both ends included. A NULL number reads
                // as 0 and is refused too.
                if (num < -20999 || num > -20000)
                    Raise(21000, QStringLiteral("ORA-21000: error number argument to raise_application_error of %1 is out of range").arg(num));
                TPlError e;
                // The code is kept positive and the message carries it in five digits: -20001 with
                // the text "no stock" becomes Code 20001 and "ORA-20001: no stock".
                e.Code = int(-num);
                e.Message = QStringLiteral("ORA-%1: %2").arg(-num, 5, 10, QLatin1Char('0')).arg(ValueText(args[1].V));
                throw e;
            }
            if (pkg == QLatin1String("STANDARD") && name == QLatin1String("ORA_SQL_TXT")) {
                // The statement of the system event in pieces of at most 64 characters; 0 and no
                // pieces outside one (and for LOGON / LOGOFF).
                const TSystemEvent* ev = E.Host().Functions().Event;
                const QString text = ev ? ev->SqlText : QString();
                auto coll = std::make_shared<TCollection>();
                // A statement of 150 characters gives pieces of 64, 64 and 22, and the function
                // returns 3.
                for (qsizetype at = 0; at < text.size(); at += 64) coll->Append().V = text.mid(at, 64);
                args[0] = TValue();
                if (!coll->Empty()) args[0].Coll = coll;
                return TValue::Integer(coll->Count());
            }
            if (pkg == QLatin1String("DBMS_OUTPUT")) {
                // A built-in gets no frame of its own, so defaults are evaluated in Current, which
                // is still the frame that was running when the call was made.
                for (size_t p = 0; p < sp->Params.size(); ++p)
                    if (!given[p] && sp->Params[p].Default) args[p] = Eval(*sp->Params[p].Default, *Current);
                E.DbmsOutput(name, args);
                return {};
            }
            if (pkg == QLatin1String("DBMS_DEBUG")) {
                for (size_t p = 0; p < sp->Params.size(); ++p)
                    if (!given[p] && sp->Params[p].Default) args[p] = Eval(*sp->Params[p].Default, *Current);
                return E.DbmsDebug(*sp, args);
            }
            if (pkg == QLatin1String("DBMS_PROFILER") || pkg == QLatin1String("DBMS_UTILITY") || pkg == QLatin1String("DBMS_STATS") || pkg == QLatin1String("DBMS_SYSTEM")
                || pkg == QLatin1String("DBMS_WORKLOAD_REPOSITORY") || pkg == QLatin1String("DBMS_METADATA")
                || pkg == QLatin1String("DBMS_ERRLOG")) {
                for (size_t p = 0; p < sp->Params.size(); ++p)
                    if (!given[p] && sp->Params[p].Default) args[p] = Eval(*sp->Params[p].Default, *Current);
                return E.Builtin(pkg, name, args);
            }
            if (pkg == QLatin1String("DBMS_SCHEDULER")) {
                // Filled in the same order as args, so the name at an index belongs to the
                // argument at that index.
                QStringList formals;
                for (size_t p = 0; p < sp->Params.size(); ++p) {
                    const TParam& formal = sp->Params[p];
                    if (!given[p] && formal.Default) args[p] = Eval(*formal.Default, *Current);
                    args[p] = Convert(args[p], formal.Type);
                    formals << formal.Name;
                }
                E.DbmsScheduler(name, formals, args);
                return {};
            }
            if (pkg == QLatin1String("DBMS_AQADM")) {
                for (size_t p = 0; p < sp->Params.size(); ++p) {
                    const TParam& formal = sp->Params[p];
                    if (!given[p] && formal.Default) args[p] = Eval(*formal.Default, *Current);
                    args[p] = Convert(args[p], formal.Type);
                }
                E.DbmsAqadm(name, args);
                return {};
            }
            if (pkg == QLatin1String("DBMS_JOB")) {
                for (size_t p = 0; p < sp->Params.size(); ++p) {
                    const TParam& formal = sp->Params[p];
                    if (!given[p] && formal.Default) args[p] = Eval(*formal.Default, *Current);
                    // Only values that go in are converted. What the caller's variable held before
                    // the call has no meaning for an OUT formal, so it is left as it is.
                    if (formal.Mode != TParam::TMode::Out) args[p] = Convert(args[p], formal.Type);
                }
                return E.DbmsJob(name, args);
            }
            if (pkg == QLatin1String("DBMS_ALERT") || pkg == QLatin1String("DBMS_PIPE")) {
                for (size_t p = 0; p < sp->Params.size(); ++p) {
                    const TParam& formal = sp->Params[p];
                    if (!given[p] && formal.Default) args[p] = Eval(*formal.Default, *Current);
                    if (formal.Mode != TParam::TMode::Out) args[p] = Convert(args[p], formal.Type);
                }
                return E.DbmsMessaging(*sp, args);
            }
            if (pkg == QLatin1String("DBMS_LOB")) {
                // A temporary CLOB is its text, a temporary BLOB its bytes: empty, not NULL, once
                // created. Opening and closing change nothing here.
                const bool blob = !sp->Params.empty() && sp->Params[0].Type && sp->Params[0].Type->Kind == TType::K::Blob;
                // IsNull alone is not enough, because an empty LOB may count as null in PL/SQL
                // while its V still holds an empty text or byte array. Only a value whose V is
                // unset as well is refused.
                const auto invalid = [&](const TValue& v) {
                    if (v.IsNull() && !(v.V.isValid() && !v.V.isNull()))
                        Raise(22275, QStringLiteral("ORA-22275: invalid LOB locator specified"));
                };
                if (name == QLatin1String("CREATETEMPORARY")) {
                    args[0] = TValue();
                    // An empty but non-null value is what sets a created LOB apart from one never
                    // created. With V left unset, the next OPEN or APPEND would raise ORA-22275.
                    if (blob) args[0].V = QByteArray("");
                    else args[0].V = QString(QLatin1String(""));
                } else if (name == QLatin1String("OPEN") || name == QLatin1String("CLOSE")) {
                    invalid(args[0]);
                } else if (name == QLatin1String("APPEND")) {
                    invalid(args[0]);
                    invalid(args[1]);
                    if (blob) args[0].V = args[0].V.toByteArray() + args[1].V.toByteArray();
                    else args[0].V = ValueText(args[0].V) + ValueText(args[1].V);
                } else if (name == QLatin1String("FREETEMPORARY")) {
                    // Leaves V unset, so using the locator again in OPEN, CLOSE or APPEND raises
                    // ORA-22275 until CREATETEMPORARY is called.
                    args[0] = TValue();
                } else if (name == QLatin1String("WRITEAPPEND")) {
                    invalid(args[0]);
                    // The amount must lie between 1 and the buffer's length, in bytes for a BLOB
                    // and in characters for a CLOB. With the buffer "abcde", 3 appends "abc",
                    // while 0, 6 or a NULL amount raises ORA-21560.
                    const qint64 amount = args[1].V.toLongLong();
                    if (blob) {
                        const QByteArray buffer = args[2].V.toByteArray();
                        if (amount < 1 || amount > buffer.size())
                            Raise(21560, QStringLiteral("ORA-21560: argument 2 is null, invalid, or out of range"));
                        args[0].V = args[0].V.toByteArray() + buffer.left(amount);
                    } else {
                        const QString buffer = ValueText(args[2].V);
                        if (amount < 1 || amount > buffer.size())
                            Raise(21560, QStringLiteral("ORA-21560: argument 2 is null, invalid, or out of range"));
                        args[0].V = ValueText(args[0].V) + buffer.left(amount);
                    }
                } else if (name == QLatin1String("GETLENGTH") || name == QLatin1String("SUBSTR") || name == QLatin1String("INSTR")
                           || name == QLatin1String("COMPARE")) {
                    // The functions SQL calls too (lob::): a LOB is its text or bytes (an empty one is not
                    // NULL), an argument left out its default.
                    QVariantList in;
                    // Every formal adds exactly one entry to the list, given or not, which is what
                    // lets the calls below pick their arguments by fixed index.
                    for (size_t p = 0; p < sp->Params.size(); ++p) {
                        const TParam& formal = sp->Params[p];
                        TValue a = !given[p] && formal.Default ? Eval(*formal.Default, *Current) : args[p];
                        a = Convert(a, formal.Type);
                        // True for an empty LOB as well as for an ordinary value. What remains is
                        // a real NULL, passed on as an unset QVariant so that it stays different
                        // from a LOB of length 0.
                        const bool value = !a.IsNull() || (a.V.isValid() && !a.V.isNull());
                        QVariant v;
                        if (value && formal.Type && (formal.Type->Kind == TType::K::Blob || formal.Type->Kind == TType::K::Raw))
                            v = a.V.toByteArray();
                        else if (value && formal.Type && formal.Type->Kind == TType::K::Clob)
                            v = ValueText(a.V);
                        else if (value)
                            v = a.V;
                        in << v;
                    }
                    QVariant out;
                    if (name == QLatin1String("GETLENGTH")) out = lob::GetLength(in[0]);
                    else if (name == QLatin1String("SUBSTR")) out = lob::Substr(in[0], in[1], in[2]);
                    else if (name == QLatin1String("INSTR")) out = lob::Instr(in[0], in[1], in[2], in[3]);
                    else out = lob::Compare(in[0], in[1], in[2], in[3], in[4]);
                    TValue r;
                    // '' is NULL in PL/SQL, as an empty RAW is.
                    if (out.isValid() && !(out.typeId() == QMetaType::QString && out.toString().isEmpty())
                        && !(out.typeId() == QMetaType::QByteArray && out.toByteArray().isEmpty()))
                        r.V = out;
                    return r;
                } else if (name == QLatin1String("CONVERTTOCLOB")) {
                    // The BLOB's bytes from SRC_OFFSET, AMOUNT of them, read in the database character set
                    // (AL32UTF8) and written into the CLOB at DEST_OFFSET; both offsets move past them.
                    invalid(args[0]);
                    const QByteArray src = args[1].V.toByteArray();
                    const qint64 amount = args[2].V.toLongLong();
                    const qint64 destOffset = args[3].V.toLongLong();
                    const qint64 srcOffset = args[4].V.toLongLong();
                    if (amount < 0 || destOffset < 1 || srcOffset < 1)
                        Raise(21560, QStringLiteral("ORA-21560: argument is null, invalid, or out of range"));
                    const QString text = QString::fromUtf8(src.mid(srcOffset - 1, amount));
                    QString dest = ValueText(args[0].V);
                    // A destination shorter than the offset is filled with spaces first: "abc"
                    // with offset 6 becomes five characters long, and "hello" then gives "abc
                    // hello".
                    if (dest.size() < destOffset - 1) dest += QString(destOffset - 1 - dest.size(), QChar(u' '));
                    // The text overwrites what stood there and does not push it along: "XY"
                    // written at offset 3 into "abcdef" gives "abXYef".
                    dest = dest.left(destOffset - 1) + text + dest.mid(destOffset - 1 + text.size());
                    args[0].V = dest;
                    // The destination offset moves by characters and the source offset by bytes,
                    // so a two-byte character advances them by 1 and 2. The source moves by no
                    // more than the bytes left: from offset 4 in a BLOB of 10 bytes, an amount of
                    // 100 ends at 11.
                    args[3].V = QVariant::fromValue<qint64>(destOffset + text.size());
                    args[4].V = QVariant::fromValue<qint64>(srcOffset + std::min<qint64>(amount, src.size() - (srcOffset - 1)));
                    args[7].V = QVariant::fromValue<qint64>(0);
                }
                return {};
            }
            if (pkg == QLatin1String("UTL_RAW")) {
                TValue r;
                // NULL in gives NULL out for every function here, LENGTH included, so this test
                // has to come before the length is taken.
                if (args[0].IsNull()) return r;
                if (name == QLatin1String("LENGTH")) return TValue::Integer(args[0].V.toByteArray().size());
                // The text's bytes in the database character set; a PL/SQL VARCHAR2 holds at
                // most 32767 of them, so the RAW does too.
                const QByteArray bytes = ValueText(args[0].V).toUtf8();
                // The limit counts UTF-8 bytes, not characters: 20000 two-byte characters make
                // 40000 bytes and are refused.
                if (bytes.size() > 32767)
                    Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: raw variable length too long"));
                if (!bytes.isEmpty()) r.V = bytes;
                return r;
            }
            if (pkg == QLatin1String("DBMS_TRANSACTION")) {
                TValue r;
                if (name == QLatin1String("LOCAL_TRANSACTION_ID")) {
                    const QString id = E.Host().Functions().LocalTransactionId();
                    if (!id.isEmpty()) r.V = id;
                } else if (name == QLatin1String("COMMIT")) {
                    E.Host().EndTransaction(true);
                } else if (name == QLatin1String("ROLLBACK")) {
                    E.Host().EndTransaction(false);
                } else if (name == QLatin1String("SAVEPOINT")) {
                    // Upper case here and in ROLLBACK_SAVEPOINT makes the name independent of how
                    // the caller wrote it, so "sp1" and "SP1" mean the same savepoint.
                    E.Host().Savepoint(ValueText(args[0].V).toUpper());
                } else if (name == QLatin1String("ROLLBACK_SAVEPOINT")) {
                    E.Host().RollbackTo(ValueText(args[0].V).toUpper());
                }
                return r;
            }
        }
        // A package specification that was never led to a definition has no usable body, which
        // gets an error naming the package. Any other subprogram without a body gets the general
        // ORA-06508.
        if (unit && unit->Type == QLatin1String("PACKAGE"))
            Raise(4063, QStringLiteral("ORA-04063: package body \"%1.%2\" has errors").arg(unit->Owner, unit->Name));
        Raise(6508, QStringLiteral("ORA-06508: PL/SQL: could not find program unit being called"));
    }
    // A package member: the package's state first.
    if (unit && unit->Type == QLatin1String("PACKAGE BODY") && unit->SpecUnit) Package(unit->SpecUnit);
    TFrame fr;
    fr.Sp = sp;
    fr.Slots.resize(size_t(sp->Slots));
    fr.Line = sp->Pos.Line;
    // A nested subprogram needs the frame of the subprogram enclosing it, which is not always its
    // caller. The walk skips frames at the same depth or deeper: when a subprogram at depth 2
    // calls itself, the caller's frame is passed over and its parent at depth 1 is taken.
    if (sp->Depth > 0) {
        TFrame* p = caller;
        while (p && p->Sp && p->Sp->Depth >= sp->Depth) p = p->Parent;
        fr.Parent = p;
    }
    for (size_t p = 0; p < sp->Params.size(); ++p) {
        const TParam& formal = sp->Params[p];
        TValue& slot = fr.Slots[size_t(formal.Slot)];
        switch (formal.Mode) {
        case TParam::TMode::In:
            // A default is evaluated in the new frame, where the formals before this one already
            // have their values. An argument that was given is converted to the formal's type
            // instead.
            if (given[p]) slot = Convert(args[p], formal.Type);
            else if (formal.Default) slot = Convert(Eval(*formal.Default, fr), formal.Type);
            break;
        // The body starts from the type's initial value and does not see what the caller's
        // variable held.
        case TParam::TMode::Out: slot = Initial(formal.Type); break;
        case TParam::TMode::InOut: slot = Convert(args[p], formal.Type); break;
        }
        // Records and collections are held by shared pointer, so the slot may still point to the
        // caller's object. Without a copy the body would write straight into it, and the changes
        // would stay even if the call ended in an error.
        if (slot.Fields) slot.Fields = std::make_shared<std::vector<TValue>>(*slot.Fields);
        if (slot.Coll) slot.Coll = std::make_shared<TCollection>(*slot.Coll);
    }
    // Kept so that both ways out, the handler and the normal return, put the caller's frame back
    // before anything else is evaluated in Current.
    TFrame* saved = Current;
    Current = &fr;
    TFlow flow;
    try {
        // Declared inside the try block so that it is destroyed before the handler runs, while
        // Current still points to this frame.
        TDebugFrame debug(E, fr);
        flow = RunBody(*sp->Body, fr);
    } catch (TPlError& e) {
        Current = saved;
        // Each call the error leaves adds one line, so the stack reads from the innermost call
        // outwards. A unit without a type is an anonymous block and has no name to show; a stored
        // one is shown by its unit's name, not the subprogram's.
        if (unit && unit->Type.isEmpty()) e.Stack << QStringLiteral("ORA-06512: at line %1").arg(fr.Line);
        else if (unit) e.Stack << QStringLiteral("ORA-06512: at \"%1.%2\", line %3").arg(unit->Owner, unit->Name).arg(fr.Line);
        throw;
    }
    Current = saved;
    // Tested before the copy-out, so a function that ends without RETURN leaves the caller's
    // arguments as they were.
    if (sp->IsFunction && flow.Kind != TFlow::K::Return) Raise(6503);
    for (size_t p = 0; p < sp->Params.size(); ++p)
        if (sp->Params[p].Mode != TParam::TMode::In) args[p] = std::move(fr.Slots[size_t(sp->Params[p].Slot)]);
    // Result is a member of the frame, not a local variable, so it would be copied without the
    // explicit move. For a procedure it is simply the empty value.
    return std::move(fr.Result);
}

// ---------------------------------------------------------------------------
// DBMS_OUTPUT

QStringList TEngine::TakeOutputLines(qint64 max)
{
    // Set even when nothing is returned. If five lines wait and max is 3, the other two can still
    // be read, but the next PUT, PUT_LINE or NEW_LINE discards them.
    FOutReadSinceWrite = true;
    QStringList out;
    while (!FOutLines.isEmpty() && out.size() < max) {
        const QString first = FOutLines.takeFirst();
        FOutBytes -= first.toUtf8().size();
        out << first;
    }
    return out;
}

// A line that arrives while output is disabled is lost, as it is with PUT_LINE.
void TEngine::AddOutputLine(const QString& line)
{
    if (FOutEnabled) FOutLines << line;
}

// Runs one DBMS_OUTPUT procedure by name, with its results left in args. Text from PUT gathers in
// FOutPartial and counts towards the limit only once PUT_LINE or NEW_LINE turns it into a line.
void TEngine::DbmsOutput(const QString& proc, std::vector<TValue>& args, std::vector<TTypeRef>* types)
{
    Q_UNUSED(types);
    // After a read, lines not read are dropped by the next write.
    auto beforeWrite = [&]() {
        if (FOutReadSinceWrite) {
            FOutLines.clear();
            FOutBytes = 0;
            FOutReadSinceWrite = false;
        }
    };
    auto addLine = [&](const QString& line) {
        // The test comes before the line is stored, so a line that does not fit is not kept. With
        // a limit of 2000 and 1990 bytes held, a line of 10 bytes fits and one of 11 raises the
        // error. A limit of 0 switches the test off.
        if (FOutLimit > 0 && FOutBytes + line.toUtf8().size() > FOutLimit) {
            TPlError e;
            e.Code = 20000;
            e.Message = QStringLiteral("ORA-20000: ORU-10027: buffer overflow, limit of %1 bytes").arg(FOutLimit);
            throw e;
        }
        FOutBytes += line.toUtf8().size();
        FOutLines << line;
    };
    if (proc == QLatin1String("ENABLE")) {
        const QVariant v = args[0].V;
        // Other sizes are brought into range without an error: 500 becomes 2000 and 5000000
        // becomes 1000000. Lines already waiting are kept.
        if (!v.isValid() || v.isNull()) FOutLimit = 0;   // unlimited
        else FOutLimit = std::clamp<qint64>(v.toLongLong(), 2000, 1000000);
        FOutEnabled = true;
        return;
    }
    if (proc == QLatin1String("DISABLE")) {
        FOutEnabled = false;
        FOutLines.clear();
        FOutPartial.clear();
        FOutBytes = 0;
        return;
    }
    if (proc == QLatin1String("PUT") || proc == QLatin1String("PUT_LINE")) {
        const QString value = ValueText(args[0].V);
        if (!FOutEnabled) return;
        beforeWrite();
        if (proc == QLatin1String("PUT")) {
            FOutPartial += value;
        } else {
            const QString line = FOutPartial + value;
            // Cleared before addLine, which may throw. Otherwise the text of a line that
            // overflowed would turn up again at the front of the next one.
            FOutPartial.clear();
            addLine(line);
        }
        return;
    }
    if (proc == QLatin1String("NEW_LINE")) {
        if (!FOutEnabled) return;
        beforeWrite();
        // With nothing gathered by PUT this adds an empty line.
        const QString line = FOutPartial;
        FOutPartial.clear();
        addLine(line);
        return;
    }
    if (proc == QLatin1String("GET_LINE")) {
        FOutReadSinceWrite = true;
        if (FOutLines.isEmpty()) {
            args[0] = TValue();
            // Status 1 means no line was there and 0 that one was returned. The caller has to go
            // by the status, since an empty line also comes back as empty text.
            args[1].V = QVariant::fromValue<qint64>(1);
            return;
        }
        const QString first = FOutLines.takeFirst();
        FOutBytes -= first.toUtf8().size();
        args[0].V = first;
        args[1].V = QVariant::fromValue<qint64>(0);
        return;
    }
    if (proc == QLatin1String("GET_LINES")) {
        // The count is the number wanted on entry and the number delivered on return: asking for
        // 10 with 4 waiting gives 4 lines and sets it to 4. NULL asks for all of them.
        const qint64 want = args[1].IsNull() ? FOutLines.size() : args[1].V.toLongLong();
        auto coll = std::make_shared<TCollection>();
        for (const QString& line : TakeOutputLines(want)) coll->Append().V = line;
        args[0] = TValue();
        args[0].Coll = coll;
        args[1].V = QVariant::fromValue<qint64>(coll->Count());
        return;
    }
}

} // namespace dac::standin::plsql
