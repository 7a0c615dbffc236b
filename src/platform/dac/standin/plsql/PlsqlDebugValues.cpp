// DBMS_DEBUG's questions to a stopped target: GET_VALUE, GET_INDEXES and SET_VALUE of a variable
// (of a frame, or of a package by its PROGRAM_INFO), PRINT_BACKTRACE and EXECUTE. SET_VALUE and
// EXECUTE run statements in the target's session, so they run on the target's own thread as a
// request (TEngine::DebugRequest); the reads look at the still frames from the debugger's thread
// under the target's lock (TEngine::DebugRead), so a batch of values costs no hand-over each.
// Only units with debug information show their values.

#include "platform/dac/standin/plsql/PlsqlDebugValues.h"
#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"

#include <QHash>

#include <optional>

namespace dac::standin::plsql {

// A variable found: where its value is and its type.
struct TPlace {
    TValue* Value = nullptr;
    TTypeRef Type;
};

namespace {

constexpr int kBogusFrame = 1, kNoDebugInfo = 2, kNoSuchObject = 3, kUnknownType = 4, kIllegalValue = 5, kIllegalNull = 6,
              kValueMalformed = 7, kNameIncomplete = 11, kIndexedTable = 18, kIllegalIndex = 19, kCommunication = 29, kNullValue = 32, kNullCollection = 40;

void FindIn(const TStmts& list, const QString& name, TFrame& f, TPlace& out);

void FindInBlock(const TBlock& b, const QString& name, TFrame& f, TPlace& out)
{
    for (const auto& v : b.Vars)
        if (!out.Value && v->Name == name && v->Slot >= 0 && v->Slot < static_cast<int>(f.Slots.size())) out = {&f.Slots[size_t(v->Slot)], v->Type};
    if (!out.Value) FindIn(b.Body, name, f, out);
    for (const THandler& h : b.Handlers)
        if (!out.Value) FindIn(h.Body, name, f, out);
}

void FindIn(const TStmts& list, const QString& name, TFrame& f, TPlace& out)
{
    for (const auto& s : list) {
        if (out.Value) return;
        if (s->Kind == TStmt::K::ForNum && s->LoopVar == name && s->LoopSlot >= 0 && s->LoopSlot < static_cast<int>(f.Slots.size())) {
            auto t = std::make_shared<TType>();
            t->Kind = TType::K::Integer;
            out = {&f.Slots[size_t(s->LoopSlot)], t};
            return;
        }
        if (s->Block) FindInBlock(*s->Block, name, f, out);
        for (const auto& b : s->Branches) FindIn(b, name, f, out);
        FindIn(s->Else, name, f, out);
        FindIn(s->Body, name, f, out);
    }
}

// The package-level variable of that name in a package's state.
void FindInPackage(const TBlock* b, const QString& name, std::vector<TValue>& state, TPlace& out)
{
    if (!b || out.Value) return;
    for (const auto& v : b->Vars)
        if (!out.Value && v->Name == name && v->Slot >= 0 && v->Slot < static_cast<int>(state.size())) out = {&state[size_t(v->Slot)], v->Type};
}

// One step of the path after the variable: ".field", "(index)" with its key as the interpreter
// keys a subscript of that text, or what is no step.
struct TStep {
    enum class K { Field, Element, Bad } Kind = K::Bad;
    QString Field;
    QVariant Key;
    bool Quoted = false;   // a VARCHAR2-keyed table takes only a string literal
};
using TPath = std::vector<TStep>;

// The steps of toks from i on, read once for a name asked again; the reading stops at the first
// that is no step.
TPath PathOf(const TToks& toks, int i)
{
    TPath path;
    const int n = static_cast<int>(toks.size());
    while (i < n) {
        const TTok& t = toks[size_t(i)];
        TStep step;
        if (t.Text == QLatin1String(".") && i + 1 < n && toks[size_t(i + 1)].IsName()) {
            step.Kind = TStep::K::Field;
            step.Field = toks[size_t(i + 1)].Name();
            i += 2;
        } else if (t.Text == QLatin1String("(") && i + 2 < n && toks[size_t(i + 2)].Text == QLatin1String(")")) {
            const TTok& k = toks[size_t(i + 1)];
            step.Kind = TStep::K::Element;
            step.Key = TCollection::KeyOf(k.Text);
            step.Quoted = k.Kind == TTokKind::String;
            i += 3;
        } else {
            path.push_back(step);
            break;
        }
        path.push_back(std::move(step));
    }
    return path;
}

// Follows the path after the variable; a code when the way is not there.
int Walk(const TPath& path, TPlace& p)
{
    for (const TStep& step : path) {
        if (step.Kind == TStep::K::Field) {
            if (!p.Type || p.Type->Kind != TType::K::Record || !p.Value->Fields) return kNoSuchObject;
            const int k = p.Type->FieldIndex(step.Field);
            if (k < 0 || k >= static_cast<int>(p.Value->Fields->size())) return kNoSuchObject;
            p = {&(*p.Value->Fields)[size_t(k)], p.Type->Fields[size_t(k)].second};
        } else if (step.Kind == TStep::K::Element) {
            if (!p.Type || p.Type->Kind != TType::K::Collection) return kNoSuchObject;
            if (!p.Value->Coll) return kNullCollection;
            if (p.Type->StringKeys && !step.Quoted) return kIllegalIndex;
            TValue* element = p.Value->Coll->Find(step.Key);
            if (!element) return kIllegalIndex;
            p = {element, p.Type->Element};
        } else {
            return kNoSuchObject;
        }
    }
    return 0;
}

// A date shows in the format asked, else in the session's date format, as TO_CHAR shows it.
void Shown(const TValue& v, const TTypeRef& t, const QString& format, TEngine& e, TDebugShown& out)
{
    if (t && t->Kind == TType::K::Boolean) {
        out.Text = v.V.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return;
    }
    // A whole number's letters are its ValueText (and no date's stored form).
    if (TypeOf(v.V) == QMetaType::LongLong) {
        out.Count = db::DecimalLetters(*static_cast<const qint64*>(v.V.constData()), 0, out.Letters);
        return;
    }
    out.Text = ValueText(v.V);
    if (t && t->Kind == TType::K::Date && LooksLikeDate(out.Text))
        out.Text = FormatOraDate(ParseCalendarText(out.Text), format.isEmpty() ? e.Host().NlsDateFormat() : format);
    else if (t && t->Kind == TType::K::Timestamp && !format.isEmpty() && LooksLikeTimestamp(out.Text))
        out.Text = FormatOraDate(ParseCalendarText(out.Text), format);
}

} // namespace

TValue DebugRecord(const TTypeRef& type, const std::function<QVariant(const QString& field)>& value)
{
    TValue r;
    r.Fields = std::make_shared<std::vector<TValue>>();
    if (!type) return r;
    for (const auto& [name, ft] : type->Fields) {
        TValue f;
        f.V = value(name);
        r.Fields->push_back(f);
    }
    return r;
}

QVariant DebugField(const TValue& record, const TTypeRef& type, const char* field)
{
    if (!type || !record.Fields) return {};
    const int i = type->FieldIndex(QString::fromLatin1(field));
    return i >= 0 && i < static_cast<int>(record.Fields->size()) ? (*record.Fields)[size_t(i)].V : QVariant();
}

namespace {

QVariant Int(int n) { return QVariant::fromValue<qint64>(n); }

// A whole-number argument: the interpreter passes one as a 64-bit integer, read without a
// conversion; anything else converts as QVariant does.
int WholeArg(const QVariant& v) { return v.typeId() == QMetaType::LongLong ? int(*static_cast<const qint64*>(v.constData())) : v.toInt(); }
QVariant Str(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

TValue ProgramInfo(const TTypeRef& type, int ns, const QString& owner, const QString& name, int line, int libunit, const QString& entry)
{
    return DebugRecord(type, [&](const QString& f) -> QVariant {
        if (f == QLatin1String("NAMESPACE")) return Int(ns);
        if (f == QLatin1String("NAME")) return Str(name);
        if (f == QLatin1String("OWNER")) return Str(owner);
        if (f == QLatin1String("LINE#")) return Int(line);
        if (f == QLatin1String("LIBUNITTYPE")) return Int(libunit);
        if (f == QLatin1String("ENTRYPOINTNAME")) return Str(entry);
        return {};
    });
}

} // namespace

TValue DebugRuntimeInfo(const TDebugStop& stop, const TTypeRef& type)
{
    TValue r = DebugRecord(type, [&](const QString& f) -> QVariant {
        if (f == QLatin1String("LINE#")) return Int(stop.Line);
        if (f == QLatin1String("TERMINATED")) return Int(stop.Terminated);
        if (f == QLatin1String("BREAKPOINT")) return Int(stop.Breakpoint);
        if (f == QLatin1String("STACKDEPTH")) return Int(stop.StackDepth);
        if (f == QLatin1String("INTERPRETERDEPTH")) return Int(-1);
        if (f == QLatin1String("REASON")) return Int(stop.Reason);
        return {};
    });
    const int p = type ? type->FieldIndex(QStringLiteral("PROGRAM")) : -1;
    if (p >= 0)
        (*r.Fields)[size_t(p)] = ProgramInfo(type->Fields[size_t(p)].second, stop.Namespace, stop.Owner, stop.Name, stop.Line, stop.LibunitType, stop.Entry);
    return r;
}

// What a name is in a frame's chain, as the search finds it: its tokens, and the frame and
// slot of the variable it starts with (Holder null: not a variable of the frames), or a code.
struct TDebugName {
    int Frame = 0;
    QString Text;   // as asked
    QString Base;   // the variable's name
    TPath Path;     // the steps after it
    int Rc = 0;
    TFrame* Holder = nullptr;
    int Slot = -1;
    TTypeRef Type;
};

// A watch refresh asks the same names at each stop: what they are in the frames holds while the
// same frames stay on the stack (their subprograms and slots stay) and no statement ran in the
// target as a request. Only the frames' part is kept; package variables are looked up each time
// (the run may have reset its packages' state between stops).
// A refresh asks its names in the same order at every stop, so the name after the one asked
// last is compared first, and only a name out of that order is looked for by its hash.
struct TDebugNames {
    qint64 FramesMoved = -1, Done = -1;
    std::vector<TDebugName> Names;   // in the order first asked
    QHash<std::pair<int, QString>, size_t> Index;
    size_t Next = 0;
};

namespace {

// The name read and looked up in frame `frame`'s chain of d.
TDebugName FrameName(TDebugRun& d, const QString& text, int frame)
{
    TDebugName r;
    TToks toks;
    try {
        toks = Tokenize(text.trimmed());
    } catch (const rtl::EOraError&) {
        r.Rc = kNoSuchObject;
        return r;
    }
    if (toks.empty() || !toks[0].IsName()) {
        r.Rc = kNoSuchObject;
        return r;
    }
    r.Base = toks[0].Name();
    r.Path = PathOf(toks, 1);
    const int n = static_cast<int>(d.Frames.size());
    if (frame < 0 || frame >= n) {
        r.Rc = kBogusFrame;
        return r;
    }
    TFrame* f = d.Frames[size_t(n - 1 - frame)];
    if (!f->Sp || !f->Sp->Unit || !f->Sp->Unit->Debug) {
        r.Rc = kNoDebugInfo;
        return r;
    }
    const QString& base = r.Base;
    TPlace p;
    for (TFrame* s = f; s && !p.Value; s = s->Parent) {
        for (const TParam& prm : s->Sp->Params)
            if (!p.Value && prm.Name == base && prm.Slot >= 0) p = {&s->Slots[size_t(prm.Slot)], prm.Type};
        if (!p.Value && s->Sp->Body) FindInBlock(*s->Sp->Body, base, *s, p);
        if (p.Value) {
            r.Holder = s;
            r.Slot = static_cast<int>(p.Value - s->Slots.data());
            r.Type = p.Type;
        }
    }
    return r;
}

} // namespace

int TEngine::DebugLocate(TDebugRun& d, const QString& text, int frame, const TValue* handle, const TTypeRef& handleType, TPlace& p,
                         bool remember)
{
    if (handle) {
        TToks toks;
        try {
            toks = Tokenize(text.trimmed());
        } catch (const rtl::EOraError&) {
            return kNoSuchObject;
        }
        if (toks.empty() || !toks[0].IsName()) return kNoSuchObject;
        const QString base = toks[0].Name();
        const QString owner = ValueText(DebugField(*handle, handleType, "OWNER")).toUpper();
        const QString pkg = ValueText(DebugField(*handle, handleType, "NAME")).toUpper();
        TUnit* spec = Unit(owner.isEmpty() ? FHost.Schema() : owner, pkg, QStringLiteral("PACKAGE"));
        if (!spec) return kNoSuchObject;
        const auto state = FPackages.find(spec->Owner + u'.' + spec->Name);
        if (state == FPackages.end()) return kNoSuchObject;
        TUnit* body = spec->BodyUnit.get();
        if (!spec->Debug && !(body && body->Debug)) return kNoDebugInfo;
        FindInPackage(body ? body->Body.get() : nullptr, base, state->second.second, p);
        FindInPackage(spec->Spec.get(), base, state->second.second, p);
        if (!p.Value) return kNoSuchObject;
        return Walk(PathOf(toks, 1), p);
    }
    std::optional<TDebugName> looked;   // (made only for a name not kept)
    const TDebugName* name = nullptr;
    if (remember && d.T) {
        if (!d.Names) d.Names = std::make_shared<TDebugNames>();
        TDebugNames& kept = *d.Names;
        // A debugger asking ever new names at one stop keeps a bounded list.
        constexpr qsizetype kMostNames = 100000;
        if (kept.FramesMoved != d.FramesMoved || kept.Done != d.T->DoneSeq || kept.Names.size() >= size_t(kMostNames)) {
            kept.Names.clear();
            kept.Index.clear();
            kept.Next = 0;
            kept.FramesMoved = d.FramesMoved;
            kept.Done = d.T->DoneSeq;
        }
        size_t i = kept.Next;
        if (i >= kept.Names.size() || kept.Names[i].Frame != frame || kept.Names[i].Text != text) {
            const std::pair<int, QString> key(frame, text);
            const auto it = kept.Index.constFind(key);
            if (it != kept.Index.cend()) {
                i = *it;
            } else {
                i = kept.Names.size();
                kept.Names.push_back(FrameName(d, text, frame));
                kept.Names.back().Frame = frame;
                kept.Names.back().Text = text;
                kept.Index.insert(key, i);
            }
        }
        kept.Next = i + 1;
        name = &kept.Names[i];
    } else {
        looked = FrameName(d, text, frame);
        name = &*looked;
    }
    if (name->Rc != 0) return name->Rc;
    if (name->Holder) {
        if (name->Slot < 0 || name->Slot >= static_cast<int>(name->Holder->Slots.size())) return kNoSuchObject;
        p = {&name->Holder->Slots[size_t(name->Slot)], name->Type};
    } else {
        // A package member's frame sees its package's variables.
        const TFrame* f = d.Frames[d.Frames.size() - 1 - size_t(frame)];
        TUnit* u = f->Sp->Unit;
        TUnit* spec = u->Type == QLatin1String("PACKAGE BODY") ? u->SpecUnit : u->Type == QLatin1String("PACKAGE") ? u : nullptr;
        if (spec) {
            const auto state = FPackages.find(spec->Owner + u'.' + spec->Name);
            if (state != FPackages.end()) {
                FindInPackage(spec->BodyUnit ? spec->BodyUnit->Body.get() : nullptr, name->Base, state->second.second, p);
                FindInPackage(spec->Spec.get(), name->Base, state->second.second, p);
            }
        }
    }
    if (!p.Value) return kNoSuchObject;
    return Walk(name->Path, p);
}

int TEngine::DebugGetValue(const QVariant& variable, const QVariant& frame, const TValue* handle, const TTypeRef& handleType,
                           const QVariant& format, TDebugShown& shown)
{
    // (The name read where it lies when it is a text, as the batch passes it.)
    QString storage;
    const QString& name = TypeOf(variable) == QMetaType::QString ? *static_cast<const QString*>(variable.constData()) : (storage = ValueText(variable));
    const int frameNo = handle ? 0 : WholeArg(frame);
    const QString shownFormat = ValueText(format);
    int rc = kCommunication;
    DebugRead([&](TDebugRun& d) {
        TPlace p;
        int code = d.E->DebugLocate(d, name, frameNo, handle, handleType, p, true);
        if (code == 0) {
            if (p.Type && p.Type->Kind == TType::K::Collection) code = p.Value->Coll ? kIndexedTable : kNullCollection;
            else if (p.Type && (p.Type->Kind == TType::K::Record || p.Type->Kind == TType::K::RefCursor)) code = kUnknownType;
            else if (p.Value->IsNull()) code = kNullValue;
            else {
                try {
                    Shown(*p.Value, p.Type, shownFormat, *d.E, shown);
                } catch (const rtl::EOraError&) {
                    code = kIllegalValue;   // a format that is no date format
                }
            }
        }
        rc = code;
    });
    return rc;
}

TValue TEngine::DbmsDebugValues(const TSubprogram& sp, std::vector<TValue>& args)
{
    const QString& name = sp.Name;
    const bool byHandle = sp.Params.size() > 1 && sp.Params[1].Name == QLatin1String("HANDLE");
    if (name == QLatin1String("GET_VALUE")) {
        TDebugShown shown;
        const int rc = DebugGetValue(args[0].V, byHandle ? QVariant() : args[1].V, byHandle ? &args[1] : nullptr, sp.Params[1].Type,
                                     args.size() > 3 ? args[3].V : QVariant(), shown);
        args[2] = TValue();
        if (rc == 0) args[2].V = std::move(shown).ToText();
        return TValue::Integer(rc);
    }
    if (name == QLatin1String("GET_INDEXES")) {
        const QString variable = ValueText(args[0].V);
        const int frame = WholeArg(args[1].V);
        const TValue& handle = args[2];
        const TTypeRef& handleType = sp.Params[2].Type;
        const bool program = !ValueText(DebugField(handle, handleType, "NAME")).isEmpty();
        int rc = kCommunication;
        TValue entries;
        entries.Coll = std::make_shared<TCollection>();
        DebugRead([&](TDebugRun& d) {
            TPlace p;
            int code = d.E->DebugLocate(d, variable, frame, program ? &handle : nullptr, handleType, p, true);
            if (code == 0 && (!p.Type || p.Type->Kind != TType::K::Collection)) code = kUnknownType;
            if (code == 0 && !p.Value->Coll) code = kNullCollection;
            if (code == 0) p.Value->Coll->ForEach([&](const QVariant& k, const TValue&) { entries.Coll->Append().V = k; });
            rc = code;
        });
        args[3] = std::move(entries);
        return TValue::Integer(rc);
    }
    if (name == QLatin1String("SET_VALUE")) {
        const QString statement = ValueText(args[1].V).trimmed();
        const int frame = byHandle ? 0 : args[0].V.toInt();
        const TValue handle = args[0];
        const TTypeRef handleType = sp.Params[0].Type;
        auto result = std::make_shared<int>(kCommunication);
        DebugRequest([=, this](TDebugRun& d) {
            const int assign = statement.indexOf(QLatin1String(":="));
            QString rhs = statement.mid(assign + 2).trimmed();
            while (rhs.endsWith(u';')) rhs.chop(1);
            if (assign <= 0 || rhs.isEmpty()) {
                *result = kValueMalformed;
                return;
            }
            TPlace p;
            int rc = d.E->DebugLocate(d, statement.left(assign), frame, byHandle ? &handle : nullptr, handleType, p);
            // A whole record or collection is no scalar: its name is incomplete.
            if (rc == 0 && p.Type && (p.Type->Kind == TType::K::Collection || p.Type->Kind == TType::K::Record)) rc = kNameIncomplete;
            if (rc != 0) {
                *result = rc;
                return;
            }
            // The value as SQL computes it in this session, then converted as an assignment would.
            TValue v;
            try {
                TOraBinds none;
                std::shared_ptr<TRowSource> rows;
                d.E->Host().RunStatement(QStringLiteral("select ") + rhs + QStringLiteral(" from dual"), none, &rows);
                std::vector<TOraRow> got;
                if (rows) {
                    rows->Fetch(1, got);
                    rows->Close();
                }
                if (!got.empty() && !got[0].empty()) v.V = got[0][0];
            } catch (const rtl::EOraError&) {
                *result = kValueMalformed;
                return;
            }
            if (v.V.isValid() && !v.V.isNull() && v.V.typeId() == QMetaType::QString && v.V.toString().isEmpty()) v.V = QVariant();
            if (v.IsNull() && p.Type && p.Type->NotNull) {
                *result = kIllegalNull;
                return;
            }
            try {
                *p.Value = d.E->Running() ? d.E->Running()->Convert(v, p.Type) : v;
            } catch (const TPlError&) {
                *result = kIllegalValue;
                return;
            }
            *result = 0;
        });
        return TValue::Integer(*result);
    }
    if (name == QLatin1String("PRINT_BACKTRACE")) {
        const TTypeRef type = sp.Params[0].Type;
        const bool table = type && type->Kind == TType::K::Collection;
        auto result = std::make_shared<std::pair<QStringList, TValue>>();
        result->second.Coll = std::make_shared<TCollection>();
        DebugRead([&](TDebugRun& d) {
            const int n = static_cast<int>(d.Frames.size());
            for (int i = 0; i < n; ++i) {
                const TFrame& f = *d.Frames[size_t(i)];
                const TUnit* u = f.Sp ? f.Sp->Unit : nullptr;
                if (!u) continue;
                const int line = DebugShownLine(*u, f.Line);
                const bool anonymous = u->Type.isEmpty();
                const QString entry = f.Sp->Name.isEmpty() ? u->Name : f.Sp->Name;
                if (table)
                    result->second.Coll->Element(QVariant::fromValue<qint64>(i + 1)) =
                        ProgramInfo(type->Element, DebugNamespace(*u), anonymous ? QString() : u->Owner, anonymous ? QString() : u->Name, line,
                                    DebugLibunitType(u->Type), anonymous ? QString() : entry);
                // The listing, innermost first; a member's line names it after its unit.
                const QString what = anonymous ? QStringLiteral("anonymous block") : entry == u->Name ? QString() : u'.' + entry;
                result->first.prepend(QStringLiteral("%1 [Line %2]").arg(what).arg(line));
            }
        });
        if (table) args[0] = result->second;
        else args[0] = TValue::Text(result->first.join(u'\n'));
        return {};
    }
    if (name == QLatin1String("EXECUTE")) {
        const QString what = ValueText(args[0].V);
        const bool bindResults = args[2].V.toInt() == 1;
        auto result = std::make_shared<std::pair<QString, QVariant>>(QStringLiteral("ORA-01013: the target is not stopped"), QVariantList());
        DebugRequest([=, this](TDebugRun& d) {
            TOraBinds binds;
            if (bindResults) {
                TOraBind b;
                b.Name = QStringLiteral("1");
                b.Direction = TOraBindDirection::InputOutput;
                b.TypeCode = OraType::VARCHAR2;
                b.IsNull = true;
                binds.push_back(b);
            }
            try {
                std::shared_ptr<TRowSource> rows;
                d.E->Host().RunStatement(what, binds, &rows);
                if (rows) rows->Close();
                result->first.clear();
                if (bindResults) result->second = CarriesElements(binds[0].Value) ? binds[0].Value : QVariant(QVariantList());
            } catch (const rtl::EOraError& e) {
                result->first = e.Message();
            }
        });
        // The rows stay the list the target's bind gave (see TValue): a host bind takes it as it is.
        TValue coll;
        coll.V = result->second;
        if (bindResults) args[3] = std::move(coll);
        args[4] = TValue::Text(result->first);
        return {};
    }
    TPlError e;
    e.Code = 3001;
    e.Message = QStringLiteral("ORA-03001: unimplemented feature: DBMS_DEBUG.%1").arg(name);
    throw e;
}

} // namespace dac::standin::plsql
