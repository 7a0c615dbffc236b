// Values of the interpreter: evaluating expressions (plain references and literals directly,
// the rest on their prepared SQLite statement), reading and writing references, conversions
// on assignment with Oracle's value errors.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/data/DB.h"
#include "platform/data/RowValues.h"
#include "platform/rtl/SysUtils.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {
QVariant NaturalValue(sqlite3_stmt* st, int i);
}

namespace dac::standin::plsql {

TExpr::~TExpr()
{
    if (St) sqlite3_finalize(St);
}

TSqlStmt::~TSqlStmt()
{
    if (Prepared) sqlite3_finalize(Prepared);
}

void BindNatural(sqlite3_stmt* st, int idx, const QVariant& v)
{
    if (IsNullValue(v)) { sqlite3_bind_null(st, idx); return; }
    switch (TypeOf(v)) {
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt: case QMetaType::ULongLong:
        sqlite3_bind_int64(st, idx, v.toLongLong());
        return;
    case QMetaType::Bool: sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0); return;
    case QMetaType::Double: sqlite3_bind_double(st, idx, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    default: break;
    }
    if (db::IsCalendarValue(v)) {
        const QByteArray t = CalendarStorageText(v.value<db::TCalendarValue>()).toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray t = v.toString().toUtf8();
    if (t.isEmpty()) sqlite3_bind_null(st, idx);
    else sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
}

QString ValueText(const QVariant& v)
{
    if (IsNullValue(v)) return QString();
    switch (TypeOf(v)) {
    case QMetaType::LongLong: case QMetaType::Int: return NumberText(v.toLongLong());
    case QMetaType::Double: return OracleNumberText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return IsNumberDigits(v) ? OracleNumberText(QString::fromLatin1(b)) : QString::fromLatin1(b.toHex().toUpper());
    }
    default: return v.toString();
    }
}

bool IsNumberDigits(const QVariant& v)
{
    if (TypeOf(v) != QMetaType::QByteArray) return false;
    const QByteArray b = v.toByteArray();
    if (b.isEmpty()) return false;
    for (const char c : b)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    return true;
}

bool ValueEquals(const QVariant& a, const QVariant& b)
{
    const bool an = TypeOf(a) == QMetaType::LongLong || TypeOf(a) == QMetaType::Double || TypeOf(a) == QMetaType::Int;
    const bool bn = TypeOf(b) == QMetaType::LongLong || TypeOf(b) == QMetaType::Double || TypeOf(b) == QMetaType::Int;
    if (an && bn) return a.toDouble() == b.toDouble();
    return ValueText(a) == ValueText(b);
}

namespace {

// Whether a text is a date's or a timestamp's stored form (LooksLikeDate, LooksLikeTimestamp),
// each text first told by its head without the calls: every such form is 19 letters or more, an
// ASCII digit first.
inline bool StoredCalendarText(const QString& s)
{
    if (s.size() < 19 || s.front() < u'0' || s.front() > u'9') return false;
    return LooksLikeDate(s) || LooksLikeTimestamp(s);
}

// Room for a number's letters.
using TNumberLetters = char16_t[db::kDecimalChars];

// The text SQL's SUBSTR takes of a value SQLite keeps, as StandinFunctions computes it: a number's
// text, a date or a timestamp in the session's format, a text as it is (made in storage where it
// is not the value's own, a number's in letters where they are given and its form allows); an
// empty view for NULL or ''. False for a blob.
bool SubstrSource(const QVariant& v, const TFunctionContext& session, QString& storage, QStringView& text,
                  TNumberLetters* letters = nullptr)
{
    text = QStringView();
    if (IsNullValue(v)) return true;
    if (TypeOf(v) == QMetaType::QString) {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isEmpty()) return true;
        if (!StoredCalendarText(s)) {
            text = s;
            return true;
        }
        storage = SessionText(s, session);
    } else if (TypeOf(v) == QMetaType::LongLong) {
        // A loop's NUMBER cells: the letters written where they are wanted, no text made.
        if (letters) {
            text = QStringView(*letters, db::DecimalLetters(*static_cast<const qint64*>(v.constData()), 0, *letters));
            return true;
        }
        storage = NumberText(v.toLongLong());
    } else if (TypeOf(v) == QMetaType::Double) {
        if (letters) {
            if (const int n = OracleNumberLetters(*static_cast<const double*>(v.constData()), *letters); n >= 0) {
                text = QStringView(*letters, n);
                return true;
            }
        }
        storage = OracleNumberText(v.toDouble());
    } else if (db::IsCalendarValue(v)) {
        storage = SessionText(v.value<db::TCalendarValue>(), session);
    } else {
        return false;
    }
    text = storage;
    return true;
}

// SUBSTR(text, pos, len) of a text's letters (len < 0: to the end); empty for NULL.
QStringView SubstrView(QStringView s, qint64 pos, qint64 len)
{
    const qint64 size = s.size();
    if (pos == 0) pos = 1;
    if (pos < 1 || pos > size || len == 0) return {};
    return len < 0 || pos - 1 + len >= size ? s.mid(qsizetype(pos - 1)) : s.mid(qsizetype(pos - 1), qsizetype(len));
}

// SQL's SUBSTR of a text or a number SQLite keeps as letters: the text read (whole, in storage
// where it is not v's own) and the part cut from it (empty: NULL). False for a blob, and for a
// cut through a surrogate pair, SQLite's to answer (its UTF-8 has no half letters).
bool SubstrCut(const QVariant& v, qint64 pos, qint64 len, const TFunctionContext& session, QString& storage, QStringView& whole,
               QStringView& part)
{
    if (!SubstrSource(v, session, storage, whole)) return false;
    part = SubstrView(whole, pos, len);
    return part.isEmpty() || !(part.front().isLowSurrogate() || part.back().isHighSurrogate());
}

// The value of SubstrCut's part.
QVariant SubstrValue(const QVariant& v, const QString& storage, QStringView whole, QStringView part)
{
    if (part.isEmpty()) return QVariant();
    if (part.size() == whole.size()) return storage.isNull() ? v : QVariant(storage);   // the whole text, shared
    return part.toString();
}

// SQL's SUBSTR of a text or a number SQLite keeps; false where SubstrCut is.
bool SubstrOf(const QVariant& v, qint64 pos, qint64 len, const TFunctionContext& session, QVariant& out)
{
    QString storage;
    QStringView whole, part;
    if (!SubstrCut(v, pos, len, session, storage, whole, part)) return false;
    out = SubstrValue(v, storage, whole, part);
    return true;
}

// Whether a text holds half a surrogate pair (SQLite's UTF-8 has no such letter).
bool HasLoneSurrogate(QStringView s)
{
    // Blocks of four ASCII letters passed at once (Utf8Length's way).
    const char16_t* p = s.utf16();
    const char16_t* const e = p + s.size();
    while (p != e) {
        if (e - p >= 4) {
            quint64 block;
            std::memcpy(&block, p, sizeof block);
            if ((block & 0xFF80FF80FF80FF80ull) == 0) {
                p += 4;
                continue;
            }
        }
        if (QChar::isHighSurrogate(*p) && e - p > 1 && QChar::isLowSurrogate(p[1])) p += 2;
        else if (QChar::isSurrogate(*p)) return true;
        else ++p;
    }
    return false;
}

// The text FnConcat reads of a value bound as BindNatural binds it (a number's letters written
// where they are wanted); an empty view for NULL or ''. False for a value whose text it leaves
// to SQLite: a blob, NaN, half a surrogate pair, a kind BindNatural turns into text its own way.
bool ConcatSource(const QVariant& v, const TFunctionContext& session, QString& storage, QStringView& text, TNumberLetters& letters)
{
    text = QStringView();
    if (IsNullValue(v)) return true;
    switch (TypeOf(v)) {
    case QMetaType::LongLong: case QMetaType::Int:
        text = QStringView(letters, db::DecimalLetters(v.toLongLong(), 0, letters));
        return true;
    case QMetaType::Bool:
        text = v.toBool() ? u"1" : u"0";
        return true;
    case QMetaType::Double: {
        const double d = *static_cast<const double*>(v.constData());
        if (std::isnan(d)) return false;
        if (const int n = OracleNumberLetters(d, letters); n >= 0) text = QStringView(letters, n);
        else text = storage = OracleNumberText(d);
        return true;
    }
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isEmpty()) return true;
        if (HasLoneSurrogate(s)) return false;
        if (StoredCalendarText(s)) text = storage = SessionText(s, session);
        else text = s;
        return true;
    }
    default: break;
    }
    if (!db::IsCalendarValue(v)) return false;
    text = storage = SessionText(CalendarStorageText(v.value<db::TCalendarValue>()), session);
    return true;
}

} // namespace

qsizetype PlainTextBytes(const QVariant& literal)
{
    if (TypeOf(literal) != QMetaType::QString) return -1;
    const QString& s = *static_cast<const QString*>(literal.constData());
    if (s.isEmpty() || HasLoneSurrogate(s) || StoredCalendarText(s)) return -1;
    return fn::Utf8Length(s);
}

// ---------------------------------------------------------------------------
// Errors

[[noreturn]] void TRun::Raise(int code, const QString& message)
{
    TPlError e;
    e.Code = code;
    e.Message = message;
    if (e.Message.isEmpty()) e.Message = ErrorText(code);
    if (e.Message.isEmpty()) e.Message = QStringLiteral("ORA-%1: ").arg(code, 5, 10, QLatin1Char('0'));
    throw e;
}

TPlError TRun::ErrorOf(const rtl::EOraError& x)
{
    TPlError e;
    e.Code = x.Code();
    e.Message = x.Message();
    return e;
}

// ---------------------------------------------------------------------------
// References


TValue* TRun::Slot(const TRef& r, TFrame& f, bool create)
{
    TValue* v = Holder(r, f, create);
    if (!v || !r.Index || !r.Method.isEmpty() || r.Kind == TRef::K::TriggerNew || r.Kind == TRef::K::TriggerOld) return v;
    const QVariant k = ElementKey(*v, r, f);
    return ElementSlot(*v, r, k, create);
}

void TRun::ReadBind(size_t s)
{
    BindRead[s] = 1;
    const QString& name = Unit->Binds[qsizetype(s)];
    for (const TOraBind& b : *Binds)
        if (b.Name.compare(name, Qt::CaseInsensitive) == 0 || (b.Name.startsWith(u':') && b.Name.mid(1).compare(name, Qt::CaseInsensitive) == 0)) {
            if (dac::CarriesElements(b.Value)) {
                BindValues[s].Coll = TCollection::FromCarried(b.Value);
            } else if (b.Direction != TOraBindDirection::Output) {
                BindValues[s].V = E.Host().NaturalOf(b);
            }
            break;
        }
}

void TRun::ElementsOfBind(TValue& v)
{
    if (!dac::CarriesElements(v.V)) return;
    v.Coll = TCollection::FromCarried(v.V);
    v.V = QVariant();
}

TValue* TRun::Holder(const TRef& r, TFrame& f, bool create)
{
    TValue* v = nullptr;
    switch (r.Kind) {
    case TRef::K::Local: {
        TFrame& fr = FrameUp(f, r.Up);
        if (r.Slot < 0 || r.Slot >= static_cast<int>(fr.Slots.size())) Raise(6501);
        v = &fr.Slots[size_t(r.Slot)];
        break;
    }
    case TRef::K::Package: {
        std::vector<TValue>& p = Package(r.Package);
        if (r.Slot < 0 || r.Slot >= static_cast<int>(p.size())) Raise(6501);
        v = &p[size_t(r.Slot)];
        break;
    }
    case TRef::K::Bind: v = &BindHolder(size_t(r.Slot)); break;
    case TRef::K::TriggerNew:
    case TRef::K::TriggerOld: {
        static thread_local TValue scratch;
        std::vector<QVariant>* row = r.Kind == TRef::K::TriggerNew ? New : Old;
        scratch = TValue();
        if (row && r.Slot < static_cast<int>(row->size())) scratch.V = (*row)[size_t(r.Slot)];
        return &scratch;
    }
    default: return nullptr;
    }
    for (int field : r.Path) {
        if (!v->Fields) {
            if (!create) return nullptr;
            Raise(6530, QStringLiteral("ORA-06530: Reference to uninitialized composite"));
        }
        v = &(*v->Fields)[size_t(field)];
    }
    return v;
}

QVariant TRun::ElementKey(const TValue& holder, const TRef& r, TFrame& f)
{
    if (!holder.Coll) Raise(6531);
    // A loop's index, a plain local holding a whole number, is its own key (KeyOf's answer),
    // read where it lies.
    const TExpr& index = *r.Index;
    if (index.Fast == TExpr::TFast::Ref && PlainLocal(index.Params[0])) {
        const TValue& v = LocalSlot(index.Params[0], f);
        if (!v.Fields && !v.Coll && TypeOf(v.V) == QMetaType::LongLong) return v.V;
    }
    const TValue key = Eval(index, f);
    if (key.IsNull()) Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: NULL index table key value"));
    return TCollection::KeyOf(key.V);
}

TValue* TRun::ElementSlot(TValue& holder, const TRef& r, const QVariant& k, bool create)
{
    TValue* v = holder.Coll->Find(k);
    if (!v) {
        // Only an associative array gains elements by assignment; a nested table or varray
        // has the places EXTEND made, and one DELETE(n) left is filled again.
        const qint64 n = k.toLongLong();
        const bool deleted = !r.IndexBy && n >= 1 && n <= holder.Coll->Size();
        if (!r.IndexBy && !deleted) {
            if (r.Limit > 0 && (n < 1 || n > r.Limit)) Raise(6532);
            Raise(6533);
        }
        if (!create) Raise(1403);
        v = &holder.Coll->Element(k);
    }
    for (int field : r.ElementPath) {
        if (!v->Fields) {
            if (!create) return nullptr;
            *v = Initial(r.ElementType);
            if (!v->Fields) Raise(6530, QStringLiteral("ORA-06530: Reference to uninitialized composite"));
        }
        v = &(*v->Fields)[size_t(field)];
    }
    return v;
}

TCursorState& TRun::CursorOf(const TRef& r, TFrame& f)
{
    TRef slotRef = r;
    slotRef.Kind = r.Package && r.Up < 0 ? TRef::K::Package : r.Kind == TRef::K::CursorAttr ? (r.Package ? TRef::K::Package : TRef::K::Local) : r.Kind;
    if (slotRef.Up < 0) slotRef.Up = 0;
    slotRef.Path = r.Path;
    slotRef.Attr.clear();
    TValue* v = Slot(slotRef, f, true);
    if (!v) Raise(1001);
    if (!v->Cursor) v->Cursor = std::make_shared<TCursorState>();
    return *v->Cursor;
}

TValue TRun::Read(const TRef& r, TFrame& f)
{
    TValue out;
    switch (r.Kind) {
    case TRef::K::SqlCode: {
        if (Handling.empty()) out.V = QVariant::fromValue<qint64>(0);
        else {
            const TPlError& e = Handling.back();
            out.V = QVariant::fromValue<qint64>(e.Code == 1 && e.Exception ? 1 : e.Code == 1403 ? 100 : -e.Code);
        }
        return out;
    }
    case TRef::K::SqlErrm: {
        if (r.Index) {
            const TValue c = Eval(*r.Index, f);
            if (c.IsNull()) return out;
            out.V = SqlErrmText(c.V.toLongLong());
            return out;
        }
        if (Handling.empty()) out.V = QStringLiteral("ORA-0000: normal, successful completion");
        else if (Handling.back().Exception && Handling.back().Code == 1) out.V = QStringLiteral("User-Defined Exception");
        else out.V = Handling.back().Message.section(u'\n', 0, 0);
        return out;
    }
    case TRef::K::SqlAttr: {
        if (r.Attr == QLatin1String("ROWCOUNT")) out.V = QVariant::fromValue<qint64>(SqlRowCount);
        else if (r.Attr == QLatin1String("FOUND")) { if (SqlFound >= 0) out.V = QVariant::fromValue<qint64>(SqlFound); }
        else if (r.Attr == QLatin1String("NOTFOUND")) { if (SqlFound >= 0) out.V = QVariant::fromValue<qint64>(1 - SqlFound); }
        else if (r.Attr == QLatin1String("ISOPEN")) out.V = QVariant::fromValue<qint64>(0);
        else if (r.Attr == QLatin1String("INSERTING") || r.Attr == QLatin1String("DELETING")) out.V = QVariant::fromValue<qint64>(Event == r.Attr.left(6) ? 1 : 0);
        else if (r.Attr == QLatin1String("UPDATING"))
            out.V = QVariant::fromValue<qint64>(Event == QLatin1String("UPDATE") && (r.Method.isEmpty() || ChangedColumns.contains(r.Method)) ? 1 : 0);
        return out;
    }
    case TRef::K::CursorAttr: {
        TCursorState& c = CursorOf(r, f);
        if (r.Attr == QLatin1String("ISOPEN")) { out.V = QVariant::fromValue<qint64>(c.Open ? 1 : 0); return out; }
        if (!c.Open) Raise(1001);
        if (r.Attr == QLatin1String("ROWID")) {
            // WHERE CURRENT OF: the row fetched last (none yet: no row matches).
            out.V = c.Rowid;
            return out;
        }
        if (r.Attr == QLatin1String("ROWCOUNT")) out.V = QVariant::fromValue<qint64>(c.Count);
        else if (r.Attr == QLatin1String("FOUND")) { if (c.Found >= 0) out.V = QVariant::fromValue<qint64>(c.Found); }
        else if (r.Attr == QLatin1String("NOTFOUND")) { if (c.Found >= 0) out.V = QVariant::fromValue<qint64>(1 - c.Found); }
        return out;
    }
    default: break;
    }
    if (!r.Method.isEmpty()) {
        TRef base = r;
        base.Method.clear();
        base.Index.reset();
        TValue* v = Slot(base, f, false);
        if (!v || !v->Coll) {
            if (r.Method == QLatin1String("EXISTS")) { out.V = QVariant::fromValue<qint64>(0); return out; }
            Raise(6531);
        }
        const TCollection& items = *v->Coll;
        if (r.Method == QLatin1String("COUNT")) out.V = QVariant::fromValue<qint64>(items.Count());
        else if (r.Method == QLatin1String("FIRST")) out.V = items.First();
        else if (r.Method == QLatin1String("LAST")) out.V = items.Last();
        else if (r.Method == QLatin1String("LIMIT")) { if (r.Limit) out.V = QVariant::fromValue<qint64>(r.Limit); }
        else if (r.Index) {
            const QVariant k = TCollection::KeyOf(Eval(*r.Index, f).V);
            if (r.Method == QLatin1String("EXISTS")) out.V = QVariant::fromValue<qint64>(items.Find(k) ? 1 : 0);
            else if (r.Method == QLatin1String("NEXT")) out.V = items.Next(k);
            else if (r.Method == QLatin1String("PRIOR")) out.V = items.Prior(k);
        }
        return out;
    }
    if (TValue* v = Slot(r, f, false)) return *v;
    return out;
}

namespace {

// Whether a type is of a scalar kind.
bool ScalarType(const TTypeRef& t)
{
    if (!t) return false;
    switch (t->Kind) {
    case TType::K::Record: case TType::K::Collection: case TType::K::RefCursor: case TType::K::Any: return false;
    default: return true;
    }
}

// Whether x is a scalar of a kind no list carrier or LOB hides in, going to a type of a scalar
// kind: Convert's answer for it is ConvertScalar's, kept as a scalar.
bool ScalarInto(const QVariant& x, const TTypeRef& t)
{
    if (!ScalarType(t)) return false;
    switch (TypeOf(x)) {
    case QMetaType::UnknownType: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::QString: return true;
    default: return false;
    }
}

// Whether an exact NUMBER-kind type holds every 64-bit whole number (no precision, or 19 whole
// digits or more: a 64-bit integer stays below 10^19), so that CheckWholeNumber has nothing to
// check. (Inline: a loop's counters and positions are stored through it.)
Q_ALWAYS_INLINE bool HoldsAnyWholeNumber(const TType& t, TType::TNumberForm form)
{
    return form == TType::TNumberForm::Exact && !(t.Precision > 0 && t.Scale >= 0 && t.Precision - t.Scale < 19);
}

// A whole number written over the whole number a scalar variable holds, where QVariant keeps it
// (a loop's counters and positions): no value made or dropped. False, nothing done, when the
// variable holds anything else.
Q_ALWAYS_INLINE bool OverwriteInteger(TValue& slot, qint64 n)
{
    QVariant::Private& d = slot.V.data_ptr();
    if (d.is_shared || d.is_null || TypeOf(slot.V) != QMetaType::LongLong || slot.Fields || slot.Coll || slot.Cursor) return false;
    *static_cast<qint64*>(const_cast<void*>(d.storage())) = n;
    return true;
}

} // namespace

void TRun::StoreLocal(const TRef& r, QVariant&& x, TFrame& f)
{
    // Converted where it is and moved in, no value made between (Assign's answer for it).
    TValue& slot = LocalSlot(r, f);
    ConvertScalar(x, *r.Type);
    if (TypeOf(x) == QMetaType::LongLong && OverwriteInteger(slot, *static_cast<const qint64*>(x.constData()))) return;
    slot.V = std::move(x);
    if (slot.Fields) slot.Fields.reset();
    if (slot.Coll) slot.Coll.reset();
    if (slot.Cursor) slot.Cursor.reset();
}

bool TRun::AssignSubstrText(const TRef& r, const TExpr& e, TFrame& f)
{
    // The text read where it lies, as TextCall reads a local or a host bind.
    const TRef& source = e.TextArgs[0]->Params[0];
    const TValue* held = PlainLocal(source)  ? &LocalSlot(source, f)
                         : PlainBind(source) ? &BindHolder(size_t(source.Slot))
                         : source.Kind == TRef::K::Bind && !source.Index && source.Method.isEmpty() ? Slot(source, f, false)
                                                                                                    : nullptr;
    if (!held || held->Coll || held->Fields) return false;
    QString storage;
    QStringView whole, part;
    if (!SubstrPart(e, f, held->V, storage, whole, part)) return false;
    StoreText(r, part, f);
    return true;
}

void TRun::StoreText(const TRef& r, QStringView text, TFrame& f)
{
    TValue& slot = LocalSlot(r, f);
    const TType& t = *r.Type;
    // ConvertScalar's answers for a text or NULL going to a VARCHAR2.
    if (text.isEmpty()) {
        if (t.NotNull) Raise(6502);
        slot.V = QVariant();
    } else if (t.Length > 0 && text.size() > t.Length) {
        Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character string buffer too small"));
    } else {
        // Written over the text the variable holds where it has room (nothing else holds it);
        // the letters may lie in that text itself (x := SUBSTR(x, ...)): moved, not copied.
        QVariant::Private& d = slot.V.data_ptr();
        QString* own = !d.is_shared && !d.is_null && TypeOf(slot.V) == QMetaType::QString
                           ? static_cast<QString*>(const_cast<void*>(d.storage()))
                           : nullptr;
        if (own && own->isDetached() && !own->isNull() && text.size() <= own->size() + own->data_ptr().freeSpaceAtEnd()) {
            std::memmove(own->data(), text.data(), size_t(text.size()) * sizeof(QChar));
            own->resize(text.size());
        } else {
            slot.V = QVariant(text.toString());
        }
    }
    if (slot.Fields) slot.Fields.reset();
    if (slot.Coll) slot.Coll.reset();
    if (slot.Cursor) slot.Cursor.reset();
}

void TRun::StoreInteger(const TRef& r, qint64 n, TFrame& f)
{
    const TType& t = *r.Type;
    const TType::TNumberForm form = t.NumberForm();
    if ((t.Kind != TType::K::Number && t.Kind != TType::K::Integer) || form == TType::TNumberForm::Float) {
        StoreLocal(r, QVariant(qlonglong(n)), f);
        return;
    }
    TValue& slot = LocalSlot(r, f);
    if (!HoldsAnyWholeNumber(t, form)) CheckWholeNumber(n, t);
    if (OverwriteInteger(slot, n)) return;
    slot.V = QVariant(qlonglong(n));
    if (slot.Fields) slot.Fields.reset();
    if (slot.Coll) slot.Coll.reset();
    if (slot.Cursor) slot.Cursor.reset();
}

bool TRun::AssignDirect(const TRef& r, const TExpr& e, TFrame& f)
{
    if (!PlainLocal(r) || !ScalarType(r.Type)) return false;
    QVariant x;
    qint64 n = 0;
    switch (e.Fast) {
    case TExpr::TFast::None:
        if (e.TextFn == TExpr::TTextFn::Substr && !e.Substr && r.Type->Kind == TType::K::Varchar && AssignSubstrText(r, e, f)) return true;
        if (ComputedInteger(e, f, n, x)) {
            StoreInteger(r, n, f);
            return true;
        }
        break;
    case TExpr::TFast::Literal:
    case TExpr::TFast::Ref: {
        // A literal, or a plain local's scalar read where it lies (reading one runs nothing).
        const QVariant* from = &e.Literal;
        if (e.Fast == TExpr::TFast::Ref) {
            if (!PlainLocal(e.Params[0])) return false;
            const TValue& v = LocalSlot(e.Params[0], f);
            if (v.Fields || v.Coll || v.Cursor) return false;
            from = &v.V;
        }
        if (TypeOf(*from) == QMetaType::LongLong) {
            StoreInteger(r, *static_cast<const qint64*>(from->constData()), f);
            return true;
        }
        if (!ScalarInto(*from, r.Type)) return false;
        x = *from;
        break;
    }
    default: return false;
    }
    if (ScalarInto(x, r.Type)) {
        StoreLocal(r, std::move(x), f);
    } else {
        TValue v;
        v.V = std::move(x);
        Assign(r, std::move(v), f);
    }
    return true;
}

void TRun::Assign(const TRef& r, TValue v, TFrame& f)
{
    if (r.Kind == TRef::K::TriggerNew) {
        if (New && r.Slot < static_cast<int>(New->size())) (*New)[size_t(r.Slot)] = v.V;
        return;
    }
    if (!r.Method.isEmpty()) Raise(6502);
    if (PlainLocal(r) && !v.Fields && !v.Coll && !v.Cursor && ScalarInto(v.V, r.Type)) {
        StoreLocal(r, std::move(v.V), f);
        return;
    }
    TValue* slot = nullptr;
    TValue converted;
    bool isConverted = false;
    if (r.Index && r.Kind != TRef::K::TriggerOld) {
        TValue* holder = Holder(r, f, true);
        if (!holder) Raise(6502);
        // An index of whole-number arithmetic (p(i + 1) in a loop) is the key Eval would make of
        // it, worked out without the value between.
        const TExpr& index = *r.Index;
        qint64 whole = 0;
        const bool native = holder->Coll && index.Fast == TExpr::TFast::None && !index.Substr && !index.Native.empty()
                            && Native(index, f, whole);
        const QVariant k = native ? QVariant::fromValue<qint64>(whole) : ElementKey(*holder, r, f);
        if (r.ElementPath.empty() && holder->Coll->Listed(k)) {
            // A scalar into a collection kept as its values' list stays there.
            converted = Convert(std::move(v), r.Type);
            isConverted = true;
            if (!converted.Fields && !converted.Coll && !converted.Cursor && !dac::CarriesElements(converted.V)) {
                holder->Coll->SetScalar(k, std::move(converted.V));
                if (r.Kind == TRef::K::Bind) BindWritten[size_t(r.Slot)] = 1;
                return;
            }
        }
        slot = ElementSlot(*holder, r, k, true);
    } else {
        slot = Slot(r, f, true);
    }
    if (!slot) Raise(6502);
    if (!isConverted) converted = Convert(std::move(v), r.Type);
    const bool wholeBind = r.Kind == TRef::K::Bind && r.Path.empty() && !r.Index;
    if (dac::CarriesElements(converted.V)) {
        // A collection carried as the client's list: anything but a host bind holds a collection.
        if (!wholeBind) {
            converted.Coll = TCollection::FromCarried(converted.V);
            converted.V = QVariant();
        }
    } else if (converted.Coll && wholeBind && converted.Coll->ScalarsFromOne()) {
        // Going to the client: its list is the copy (WriteBackBinds hands it over as it is).
        converted.V = converted.Coll->Carried();
        converted.Coll.reset();
    } else {
        // Records and collections are values: an assignment copies them, unless nothing else
        // holds the one assigned (a constructor's, a function's result, an OUT argument).
        if (converted.Fields && converted.Fields.use_count() > 1) converted.Fields = std::make_shared<std::vector<TValue>>(*converted.Fields);
        if (converted.Coll && converted.Coll.use_count() > 1) converted.Coll = std::make_shared<TCollection>(*converted.Coll);
    }
    *slot = std::move(converted);
    if (r.Kind == TRef::K::Bind) BindWritten[size_t(r.Slot)] = 1;
}

bool TRun::AssignSubstrElement(const TRef& r, const TExpr& e, TFrame& f)
{
    // A query's rows copied into a text collection (the debugger's dataset viewer) take one such
    // assignment per cell: no value, key or copied text made between the cell and the list.
    if ((r.Kind != TRef::K::Local && r.Kind != TRef::K::Package) || !r.Index || !r.Method.isEmpty() || !r.ElementPath.empty()
        || !r.Type || r.Type->Kind != TType::K::Varchar)
        return false;
    const TExpr& index = *r.Index;
    if (index.Fast != TExpr::TFast::None || index.Substr || index.Native.empty()) return false;
    const TRef& source = e.Params[0];
    if ((source.Kind != TRef::K::Local && source.Kind != TRef::K::Package) || source.Index || !source.Method.isEmpty()) return false;
    // The value first, as Eval reads it before Assign finds the place; held (a shared copy) so
    // that whatever finding the place runs (a package's initialisation) cannot take its text away.
    const TValue* v = Slot(source, f, false);
    if (v && (v->Fields || v->Coll || v->Cursor)) return false;
    const QVariant value = v ? v->V : QVariant();
    QString storage;
    QStringView whole;
    TNumberLetters letters;
    if (!SubstrSource(value, E.Host().Functions(), storage, whole, &letters)) return false;
    const QStringView text = SubstrView(whole, e.SubstrPos, e.SubstrLen);
    // NULL into NOT NULL, a text too long: Convert's errors.
    if (text.isEmpty() ? r.Type->NotNull : r.Type->Length > 0 && text.size() > r.Type->Length) return false;
    TValue* holder = Holder(r, f, true);
    qint64 key = 0;
    if (!holder || !holder->Coll || !Native(index, f, key)) return false;
    return holder->Coll->SetText(key, text);
}

void TRun::AppendInPlace(const TStmt& s, TFrame& f)
{
    const TRef& r = s.Target;
    // The target's place first, as Eval reads it before its operands' functions run.
    TValue* slot = PlainLocal(r) ? &LocalSlot(r, f) : Holder(r, f, true);
    if (!slot) Raise(6502);
    const size_t count = s.Append.size() + 1;
    // Each operand's value: a literal's and a plain local's (other than the target, which grows
    // below) read where they lie; no operand runs PL/SQL, so none changes them meanwhile. The
    // others' values are kept in values (room made first: the pointers to them stay), but for a
    // whole number of the integer form (LENGTH, INSTR's position, a sum), whose letters are
    // written as ConcatSource writes a whole number's, without a value between.
    struct TPart {
        QString Storage;
        QStringView Text;
        qsizetype Bytes = -1;   // its UTF-8 length when known (a plain text literal's, a whole number's)
        qint64 Whole = 0;       // the whole number whose letters Text holds (operand null)
        TNumberLetters Letters;
    };
    QVarLengthArray<TPart, 8> parts(static_cast<qsizetype>(count));
    QVarLengthArray<QVariant, 8> values;
    values.reserve(static_cast<qsizetype>(count));
    QVarLengthArray<const QVariant*, 8> operands(static_cast<qsizetype>(count));
    for (size_t i = 1; i < count; ++i) {
        const TExpr& e = *s.Append[i - 1];
        if (e.Fast == TExpr::TFast::Literal) {
            operands[qsizetype(i)] = &e.Literal;
            continue;
        }
        if (e.Fast == TExpr::TFast::Ref && PlainLocal(e.Params[0])) {
            const TValue& v = LocalSlot(e.Params[0], f);
            if (&v != slot && !v.Coll && !v.Fields) {
                operands[qsizetype(i)] = &v.V;
                continue;
            }
        }
        if (e.Fast == TExpr::TFast::None) {
            // (Computed's answer: the whole number, or any other value in place.)
            QVariant& computed = values.emplace_back();
            TPart& p = parts[qsizetype(i)];
            if (ComputedInteger(e, f, p.Whole, computed, true)) {
                p.Text = QStringView(p.Letters, db::DecimalLetters(p.Whole, 0, p.Letters));
                p.Bytes = p.Text.size();   // ASCII
                operands[qsizetype(i)] = nullptr;
                continue;
            }
        } else {
            TValue v = Eval(e, f);
            // A record or collection takes part as a value that is not NULL, as Eval binds it.
            values.append(v.Coll || v.Fields ? QVariant::fromValue<qint64>(1) : std::move(v.V));
        }
        operands[qsizetype(i)] = &values.back();
    }
    const TFunctionContext& session = E.Host().Functions();
    // The target's letters and UTF-8 length, measured once while it grows here.
    const bool composite = slot->Fields || slot->Coll || slot->Cursor;
    const QVariant& current = slot->V;
    const bool text = !composite && TypeOf(current) == QMetaType::QString;
    bool simple = !composite && (text || IsNullValue(current));
    QStringView target;
    qsizetype targetBytes = 0;
    TAppended* memo = nullptr;
    if (simple && text) {
        const QString& t = *static_cast<const QString*>(current.constData());
        target = t;
        simple = !StoredCalendarText(t);
    }
    if (simple && !target.isEmpty()) {
        for (TAppended& a : Appended)
            if (a.Text.constData() == target.constData() && a.Text.size() == target.size()) memo = &a;
        if (memo) {
            targetBytes = memo->Bytes;
        } else {
            simple = !HasLoneSurrogate(target);
            targetBytes = fn::Utf8Length(target);
        }
    }
    for (size_t i = 1; i < count && simple; ++i) {
        TPart& p = parts[qsizetype(i)];
        const TExpr& e = *s.Append[i - 1];
        if (e.Fast == TExpr::TFast::Literal && e.LiteralBytes >= 0) {
            p.Text = *static_cast<const QString*>(e.Literal.constData());
            p.Bytes = e.LiteralBytes;
            continue;
        }
        if (!operands[qsizetype(i)]) continue;   // a whole number's letters, written above
        simple = ConcatSource(*operands[qsizetype(i)], session, p.Storage, p.Text, p.Letters);
    }
    if (!simple) {
        // SQLite's concatenation of the values read, as the whole expression's.
        QVarLengthArray<QVariant, 8> given(static_cast<qsizetype>(count));
        given[0] = slot->Fields || slot->Coll ? QVariant::fromValue<qint64>(1) : slot->V;
        for (size_t i = 1; i < count; ++i)
            given[qsizetype(i)] = operands[qsizetype(i)] ? *operands[qsizetype(i)] : QVariant(qlonglong(parts[qsizetype(i)].Whole));
        Assign(r, Step(*s.AppendSql, f, std::span<const QVariant>(given.constData(), count)), f);
        return;
    }
    // FnConcat's measure (PL/SQL's VARCHAR2 holds 32767 bytes; an operand past that is a CLOB's
    // text, and so is a CLOB variable's), then Convert's.
    constexpr qsizetype limit = 32767;
    const bool clobTarget = r.Type->Kind == TType::K::Clob;
    bool clob = clobTarget || targetBytes > limit;
    qsizetype bytes = targetBytes, chars = target.size();
    const QString tooLong = QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character string buffer too small");
    if (!clob && bytes > limit) Raise(6502, tooLong);
    for (size_t i = 1; i < count; ++i) {
        const QStringView part = parts[qsizetype(i)].Text;
        if (part.isEmpty()) continue;
        const qsizetype n = parts[qsizetype(i)].Bytes >= 0 ? parts[qsizetype(i)].Bytes : fn::Utf8Length(part);
        clob = clob || n > limit;
        bytes += n;
        if (!clob && bytes > limit) Raise(6502, tooLong);
        if (clob && chars + part.size() > fn::kMaxClobChars) {
            try {
                NotSupported(QStringLiteral("texts longer than %1 characters").arg(fn::kMaxClobChars));
            } catch (const rtl::EOraError& x) {
                throw ErrorOf(x);
            }
        }
        chars += part.size();
    }
    if (chars == 0 ? r.Type->NotNull : r.Type->Kind == TType::K::Varchar && r.Type->Length > 0 && chars > r.Type->Length)
        Raise(6502, chars == 0 ? QString() : tooLong);
    // The variable's own text grows: let go of the one held for it, so that it is the only holder.
    if (memo) memo->Text = QString();
    if (QVariant::Private& d = slot->V.data_ptr(); text && !d.is_shared) {
        // Appended where QVariant keeps it: no value made or dropped.
        QString& own = *static_cast<QString*>(const_cast<void*>(d.storage()));
        for (size_t i = 1; i < count; ++i) own.append(parts[qsizetype(i)].Text);
        if (own.isEmpty()) {
            slot->V = QVariant();
            return;
        }
    } else {
        QString grown = text ? std::move(*static_cast<QString*>(slot->V.data())) : QString();
        for (size_t i = 1; i < count; ++i) grown.append(parts[qsizetype(i)].Text);
        if (grown.isEmpty()) {
            slot->V = QVariant();
            return;
        }
        slot->V = QVariant(std::move(grown));
    }
    if (!memo) {
        memo = &Appended[NextAppended];
        NextAppended = (NextAppended + 1) % Appended.size();
    }
    memo->Text = *static_cast<const QString*>(slot->V.constData());
    memo->Bytes = bytes;
}

TValue TRun::Initial(const TTypeRef& t)
{
    TValue v;
    if (!t) return v;
    if (t->Kind == TType::K::Record && !t->Object) {
        v.Fields = std::make_shared<std::vector<TValue>>();
        for (size_t i = 0; i < t->Fields.size(); ++i) {
            const auto& d = i < t->FieldDefaults.size() ? t->FieldDefaults[i] : nullptr;
            v.Fields->push_back(d && Current ? Convert(Eval(*d, *Current), t->Fields[i].second) : Initial(t->Fields[i].second));
        }
    } else if (t->Kind == TType::K::Collection && t->IndexBy) {
        v.Coll = std::make_shared<TCollection>();
    } else if (t->Kind == TType::K::RefCursor) {
        v.Cursor = std::make_shared<TCursorState>();
    }
    return v;
}

TValue TRun::Convert(TValue v, const TTypeRef& t)
{
    if (!t) return v;
    if (!ConvertScalar(v.V, *t, v.Fields || v.Coll || v.Cursor)) return Initial(t);
    return v;
}

namespace {

// 10^n for the whole digits a NUMBER(p, s) may have (pow's own answers: each is exact).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double PowerOfTen(int n)
{
    return n >= 0 && n < int(std::size(kPowersOfTen)) ? kPowersOfTen[n] : std::pow(10.0, n);
}

} // namespace

void TRun::CheckWholeNumber(qint64 n, const TType& t)
{
    if (t.NumberForm() == TType::TNumberForm::Int32) {
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            Raise(1426, QStringLiteral("ORA-01426: numeric overflow"));
        return;
    }
    if (!HoldsAnyWholeNumber(t, TType::TNumberForm::Exact) && std::fabs(double(n)) >= PowerOfTen(t.Precision - t.Scale))
        Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: number precision too large"));
}

bool TRun::ConvertScalar(QVariant& x, const TType& t, bool composite)
{
    const int type = TypeOf(x);
    const bool number = t.Kind == TType::K::Number || t.Kind == TType::K::Integer;
    // The commonest assignments, a whole number into a number or a text into a text, decided
    // without the general path's steps; each answers as that path does.
    if (type == QMetaType::LongLong && number) {
        const qint64 n = *static_cast<const qint64*>(x.constData());
        if (t.NumberForm() == TType::TNumberForm::Float) x = QVariant(double(n));
        else CheckWholeNumber(n, t);
        return true;
    }
    if (type == QMetaType::QString && t.Kind == TType::K::Varchar && !static_cast<const QString*>(x.constData())->isEmpty()) {
        const QString& text = *static_cast<const QString*>(x.constData());
        if (t.Length > 0 && text.size() > t.Length)
            Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character string buffer too small"));
        return true;
    }
    // A LOB a query gave (a CLOB or BLOB column): the variable holds what it holds.
    if (type == qMetaTypeId<TOraLobRef>()) {
        const TOraLobRef lob = x.value<TOraLobRef>();
        if (!lob) x = QVariant();
        else if (lob->TypeCode() == OraType::CLOB) x = lob->ReadText(0, lob->Length());
        else x = lob->ReadBytes(0, lob->Length());
    }
    if (!composite && IsNullValue(x)) {
        if (t.NotNull) Raise(6502);
        if (t.Kind == TType::K::Record || t.Kind == TType::K::Collection) return false;
        x = QVariant();
        return true;
    }
    switch (t.Kind) {
    case TType::K::Number:
    case TType::K::Integer: {
        if (TypeOf(x) == QMetaType::QString) {
            const QString canonical = ExactNumberText(x.toString());
            if (canonical.isEmpty())
                Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character to number conversion error"));
            x = ExactNumberValue(canonical);
        } else if (TypeOf(x) == QMetaType::Bool) {
            x = QVariant::fromValue<qint64>(x.toBool() ? 1 : 0);
        }
        const TType::TNumberForm form = t.NumberForm();
        // Binary floating point: the one kind that is not exact.
        if (form == TType::TNumberForm::Float) {
            if (TypeOf(x) == QMetaType::QByteArray) x = QString::fromLatin1(x.toByteArray()).toDouble();
            else if (TypeOf(x) != QMetaType::Double) x = x.toDouble();
            return true;
        }
        if (form == TType::TNumberForm::Int32) {
            // PLS_INTEGER, BINARY_INTEGER and their subtypes hold 32 bits.
            qint64 n = 0;
            bool fits = true;
            if (TypeOf(x) == QMetaType::Double) {
                const double d = x.toDouble();
                fits = d > -3e9 && d < 3e9;
                if (fits) n = std::llround(d);
            } else if (TypeOf(x) == QMetaType::QByteArray) {
                fits = false;
            } else {
                n = x.toLongLong();
            }
            if (!fits || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                Raise(1426, QStringLiteral("ORA-01426: numeric overflow"));
            x = QVariant::fromValue<qint64>(n);
            return true;
        }
        if (TypeOf(x) == QMetaType::QByteArray) {
            // A number beyond what SQLite keeps exactly: its digits, to the type's scale.
            QString canonical = QString::fromLatin1(x.toByteArray());
            if (t.Precision > 0 && t.Scale >= 0) {
                canonical = db::Decimal::RoundToScale(canonical, t.Scale);
                QString whole = canonical.section(u'.', 0, 0);
                if (whole.startsWith(u'-')) whole.remove(0, 1);
                if (whole != QLatin1String("0") && whole.size() > t.Precision - t.Scale)
                    Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: number precision too large"));
            }
            x = ExactNumberValue(canonical);
            return true;
        }
        if (t.Kind == TType::K::Integer && TypeOf(x) == QMetaType::Double) x = QVariant::fromValue<qint64>(std::llround(x.toDouble()));
        if (t.Kind == TType::K::Number && t.Precision > 0 && TypeOf(x) == QMetaType::Double && t.Scale >= 0) {
            const double scale = std::pow(10.0, t.Scale);
            x = std::round(x.toDouble() * scale) / scale;
            if (t.Scale == 0) x = QVariant::fromValue<qint64>(qRound64(x.toDouble()));
        }
        // A 64-bit integer stays below 10^19: a type of 19 whole digits or more holds any.
        const bool holdsAnyInteger = TypeOf(x) == QMetaType::LongLong && t.Precision - t.Scale >= 19;
        if (t.Precision > 0 && t.Scale >= 0 && !holdsAnyInteger && (TypeOf(x) == QMetaType::LongLong || TypeOf(x) == QMetaType::Double)) {
            if (std::fabs(x.toDouble()) >= PowerOfTen(t.Precision - t.Scale))
                Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: number precision too large"));
        }
        return true;
    }
    case TType::K::Varchar:
    case TType::K::Char: {
        if (TypeOf(x) != QMetaType::QString) x = ValueText(x);
        // Read in place: a loop assigns every row's texts.
        const QString& text = *static_cast<const QString*>(x.constData());
        if (t.Length > 0 && text.size() > t.Length)
            Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character string buffer too small"));
        if (t.Kind == TType::K::Char && t.Length > text.size()) x = text.leftJustified(t.Length, u' ');
        return true;
    }
    case TType::K::Boolean:
        x = QVariant::fromValue<qint64>(x.toLongLong() != 0 ? 1 : 0);
        return true;
    default: return true;
    }
}

// ---------------------------------------------------------------------------
// Expressions

bool TRun::Native(const TExpr& e, TFrame& f, qint64& out)
{
    // The nodes lie children first, each after the nodes it reads, in the order a walk from the
    // root (the last) reaches them: taken in turn, each once (an IN list's left side is read
    // once for all its values), they answer and fail at the node the walk would.
    using K = TExpr::TNode::K;
    // A node that reads no other: a literal, or a reference's value, NULL-ness or length.
    const auto anyLeaf = [&](const TExpr::TNode& node, qint64& result) {
        if (node.Kind == K::Literal) {
            result = node.Value;
            return true;
        }
        // A plain local variable (a loop's index) read where it lies, by the place the node keeps.
        const TValue* v = nullptr;
        if (node.Plain) {
            TFrame& fr = FrameUp(f, node.Up);
            if (node.Slot >= 0 && size_t(node.Slot) < fr.Slots.size()) v = &fr.Slots[size_t(node.Slot)];
        }
        if (!v) v = Slot(e.NativeRefs[size_t(node.Ref)], f, false);
        const QVariant* x = v && !v->Fields && !v->Coll ? &v->V : nullptr;
        if (node.Kind == K::Ref) {
            if (!x || TypeOf(*x) != QMetaType::LongLong) return false;
            result = *static_cast<const qint64*>(x->constData());
            return true;
        }
        const bool none = !v || (!v->Fields && !v->Coll && IsNullValue(*x));
        if (node.Kind == K::IsNull) {
            // NULL as SQLite has it bound (BindNatural): '' and NaN too; a record or collection is not.
            bool null = none;
            if (!none && x) {
                switch (TypeOf(*x)) {
                case QMetaType::QString: null = static_cast<const QString*>(x->constData())->isEmpty(); break;
                case QMetaType::LongLong: case QMetaType::Int: break;
                case QMetaType::Double: null = std::isnan(*static_cast<const double*>(x->constData())); break;
                default: return false;
                }
            }
            result = null != (node.Value != 0);
            return true;
        }
        // LENGTH of a text as FnLength counts it (UTF-16 units); NULL, dates and the rest are SQLite's.
        if (none || !x || TypeOf(*x) != QMetaType::QString) return false;
        const QString& s = *static_cast<const QString*>(x->constData());
        if (s.isEmpty() || StoredCalendarText(s) || HasLoneSurrogate(s)) return false;
        result = s.size();
        return true;
    };
    // The same, a literal and a whole number in a plain local of this frame taken inline (most
    // of the leaves a condition reads); the rest as above.
    const auto leaf = [&](const TExpr::TNode& node, qint64& result) __attribute__((always_inline)) {
        if (node.Kind == K::Literal) {
            result = node.Value;
            return true;
        }
        if (node.Kind == K::Ref && node.Plain && node.Up == 0 && node.Slot >= 0 && size_t(node.Slot) < f.Slots.size()) {
            const TValue& v = f.Slots[size_t(node.Slot)];
            if (TypeOf(v.V) == QMetaType::LongLong && !v.Fields && !v.Coll) {
                result = *static_cast<const qint64*>(v.V.constData());
                return true;
            }
        }
        return anyLeaf(node, result);
    };
    // A node that reads others, on their values a (and b).
    const auto apply = [&](const TExpr::TNode& node, qint64 a, qint64 b, qint64& result) __attribute__((always_inline)) {
        switch (node.Kind) {
        case K::Not: result = a == 0; return true;
        case K::Neg:
            if (a == std::numeric_limits<qint64>::min()) return false;
            result = -a;
            return true;
        case K::Add: return !__builtin_add_overflow(a, b, &result);
        case K::Sub: return !__builtin_sub_overflow(a, b, &result);
        case K::Mul: return !__builtin_mul_overflow(a, b, &result);
        case K::IntAdd: case K::IntSub: case K::IntMul: {
            if (a < std::numeric_limits<qint32>::min() || a > std::numeric_limits<qint32>::max() || b < std::numeric_limits<qint32>::min()
                || b > std::numeric_limits<qint32>::max())
                return false;
            const qint64 r = node.Kind == K::IntAdd ? a + b : node.Kind == K::IntSub ? a - b : a * b;
            if (node.Value == 0) result = qint64(qint32(quint32(quint64(r))));   // SIMPLE_INTEGER wraps
            else if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max()) Raise(1426);
            else result = r;
            return true;
        }
        case K::Mod:
            // Oracle's MOD: the dividend's sign; MOD(a, 0) is a.
            if (b == 0) result = a;
            else if (b == -1) result = 0;
            else result = a % b;
            return true;
        case K::Eq: result = a == b; return true;
        case K::Ne: result = a != b; return true;
        case K::Lt: result = a < b; return true;
        case K::Le: result = a <= b; return true;
        case K::Gt: result = a > b; return true;
        case K::Ge: result = a >= b; return true;
        case K::And: result = a != 0 && b != 0; return true;
        case K::Or: result = a != 0 || b != 0; return true;
        default: return false;
        }
    };
    const TExpr::TNode* const nodes = e.Native.data();
    // The commonest shapes (told when built) taken in the same order without the walk's steps.
    if (e.NativeShape == TExpr::TNativeShape::Leaf) return leaf(nodes[0], out);
    if (e.NativeShape == TExpr::TNativeShape::Pair) {
        qint64 a = 0, b = 0;
        return leaf(nodes[0], a) && leaf(nodes[1], b) && apply(nodes[2], a, b, out);
    }
    const size_t count = e.Native.size();
    if (count == 0) return false;
    QVarLengthArray<qint64, 32> held(static_cast<qsizetype>(count));
    qint64* const values = held.data();
    for (size_t n = 0; n < count; ++n) {
        const TExpr::TNode& node = nodes[n];
        if (node.Leaf()) {
            if (!leaf(node, values[n])) return false;
        } else if (!apply(node, node.A >= 0 ? values[node.A] : 0, node.B >= 0 ? values[node.B] : 0, values[n])) {
            return false;
        }
    }
    out = values[count - 1];
    return true;
}

// A text call's integer argument while it is a 64-bit integer.
bool TRun::IntegerArg(const TExpr& a, TFrame& f, qint64& out)
{
    if (a.Fast == TExpr::TFast::Ref && PlainLocal(a.Params[0])) {
        // Read where it lies: a plain local's reading runs nothing.
        const TValue& v = LocalSlot(a.Params[0], f);
        if (v.Coll || v.Fields || TypeOf(v.V) != QMetaType::LongLong) return false;
        out = *static_cast<const qint64*>(v.V.constData());
        return true;
    }
    if (a.Fast == TExpr::TFast::Ref) {
        const TValue v = Read(a.Params[0], f);
        if (v.Coll || v.Fields || TypeOf(v.V) != QMetaType::LongLong) return false;
        out = *static_cast<const qint64*>(v.V.constData());
        return true;
    }
    return !a.Native.empty() && Native(a, f, out);
}

// INSTR, SUBSTR and REPLACE on the text in place, answering what StandinFunctions answers; None
// where SQLite must (an integer that is not a 64-bit one or NULL, a negative start, INSTR's start
// below 1, a value that is not a text, a blob, a cut through a surrogate pair).
TRun::TTextAnswer TRun::TextCall(const TExpr& e, TFrame& f, QVariant& out, qint64& at, bool letters)
{
    // A local or a host bind, or an element of one, is read where it lies (the batch's text is
    // long and read each iteration; an index list's elements are read one by one): the other
    // arguments read locals, binds or packages, and no package's initialisation reaches either
    // (nor the collection an element lies in). Any other reference is copied as Read gives it.
    // (No value is made for what is read in place: each made and dropped is a few calls into Qt.)
    const TRef& text = e.TextArgs[0]->Params[0];
    std::optional<TValue> copied;
    const TValue* held = nullptr;
    if (PlainLocal(text)) held = &LocalSlot(text, f);
    else if (PlainBind(text)) held = &BindHolder(size_t(text.Slot));
    else if ((text.Kind == TRef::K::Local || text.Kind == TRef::K::Bind) && text.Method.isEmpty()) held = Slot(text, f, false);
    else held = &copied.emplace(Read(text, f));
    if (!held) held = &copied.emplace();
    const TValue& whole = *held;
    if (whole.Coll || whole.Fields) return TTextAnswer::None;
    const TFunctionContext& session = E.Host().Functions();
    if (e.TextFn == TExpr::TTextFn::Substr) {
        QString storage;
        QStringView letters, part;
        if (!SubstrPart(e, f, whole.V, storage, letters, part)) return TTextAnswer::None;
        out = SubstrValue(whole.V, storage, letters, part);
        return TTextAnswer::Value;
    }
    if (e.TextFn == TExpr::TTextFn::Replace) return ReplaceCall(e, whole.V, f, out, at, letters);
    const TExpr& needleArg = *e.TextArgs[1];
    std::optional<TValue> needle;
    if (needleArg.Fast != TExpr::TFast::Literal) needle.emplace(Read(needleArg.Params[0], f));
    const QVariant& sub = needle ? needle->V : needleArg.Literal;
    qint64 pos = 1;
    if (e.TextArgs.size() > 2 && !IntegerArg(*e.TextArgs[2], f, pos)) return TTextAnswer::None;
    const auto textOrNull = [](const QVariant& v) { return IsNullValue(v) || TypeOf(v) == QMetaType::QString; };
    if ((needle && (needle->Coll || needle->Fields)) || !textOrNull(whole.V) || !textOrNull(sub)) return TTextAnswer::None;
    QString hayStorage, subStorage;
    QStringView hay, part;
    SubstrSource(whole.V, session, hayStorage, hay);
    if (!needle && needleArg.LiteralBytes >= 0) part = *static_cast<const QString*>(sub.constData());   // a plain text literal, as it is
    else SubstrSource(sub, session, subStorage, part);
    if (hay.isEmpty() || part.isEmpty()) {
        out = QVariant();
        return TTextAnswer::Value;
    }
    if (pos < 1 || pos > std::numeric_limits<int>::max()) return TTextAnswer::None;
    const qsizetype found = hay.indexOf(part, qsizetype(pos - 1));
    at = found < 0 ? 0 : found + 1;
    return TTextAnswer::Integer;
}

bool TRun::SubstrPart(const TExpr& e, TFrame& f, const QVariant& whole, QString& storage, QStringView& text, QStringView& part)
{
    qint64 pos = 0, len = -1;
    if (!IntegerArg(*e.TextArgs[1], f, pos) || pos < 0) return false;
    if (e.TextArgs.size() > 2) {
        if (!IntegerArg(*e.TextArgs[2], f, len)) return false;
        if (len < 1) {
            text = part = QStringView();
            return TypeOf(whole) != QMetaType::QByteArray;
        }
        if (len > std::numeric_limits<int>::max()) len = -1;   // past any text: to its end
    }
    return SubstrCut(whole, pos, len, E.Host().Functions(), storage, text, part);
}

// REPLACE of a text with texts as FnReplace answers it, while every value is a text (no date's
// stored form, no half surrogate pair) or a whole number and the result is short of any limit;
// false otherwise.
TRun::TTextAnswer TRun::ReplaceCall(const TExpr& e, const QVariant& whole, TFrame& f, QVariant& out, qint64& at, bool letters)
{
    // The largest text whose UTF-8 cannot pass PL/SQL's 32767 bytes.
    constexpr qsizetype kSafe = 32767 / 3;
    const auto text = [](const QVariant& v, QString& s) {
        if (IsNullValue(v)) return true;
        // An index list's elements: whole numbers, in their letters.
        if (TypeOf(v) == QMetaType::LongLong || TypeOf(v) == QMetaType::Int) {
            s = NumberText(v.toLongLong());
            return true;
        }
        if (TypeOf(v) != QMetaType::QString) return false;
        s = *static_cast<const QString*>(v.constData());
        return !StoredCalendarText(s) && !HasLoneSurrogate(s);
    };
    const auto arg = [&](size_t i, QString& s) {
        if (i >= e.TextArgs.size()) return true;
        const TExpr& a = *e.TextArgs[i];
        if (a.Fast == TExpr::TFast::Literal && a.LiteralBytes >= 0) {
            s = *static_cast<const QString*>(a.Literal.constData());
            return true;
        }
        if (a.Fast == TExpr::TFast::Literal) return text(a.Literal, s);
        const TValue v = Read(a.Params[0], f);
        return !v.Coll && !v.Fields && text(v.V, s);
    };
    QString s, what, to;
    // A whole number whose letters alone are wanted (an index list's element appended) is read
    // in the letters ConcatSource writes for it, no text made: left as it was, it answers as
    // that number.
    const int type = TypeOf(whole);
    const bool number = letters && (type == QMetaType::LongLong || type == QMetaType::Int) && !IsNullValue(whole);
    TNumberLetters digits;
    QStringView subject;
    if (number) subject = QStringView(digits, db::DecimalLetters(whole.toLongLong(), 0, digits));
    else if (text(whole, s)) subject = s;
    else return TTextAnswer::None;
    if (!arg(1, what) || !arg(2, to) || subject.size() > kSafe) return TTextAnswer::None;
    if (subject.isEmpty()) {
        out = QVariant();
        return TTextAnswer::Value;
    }
    if (what.isEmpty() || !subject.contains(what)) {
        if (number) {
            at = whole.toLongLong();
            return TTextAnswer::Integer;
        }
        out = s;
        return TTextAnswer::Value;
    }
    QString replaced = number ? subject.toString() : s;
    replaced.replace(what, to);
    if (replaced.size() > kSafe) return TTextAnswer::None;
    out = replaced.isEmpty() ? QVariant() : QVariant(replaced);
    return TTextAnswer::Value;
}

TValue TRun::Eval(const TExpr& e, TFrame& f)
{
    switch (e.Fast) {
    case TExpr::TFast::Literal: {
        TValue v;
        v.V = e.Literal;
        return v;
    }
    case TExpr::TFast::Ref: return Read(e.Params[0], f);
    case TExpr::TFast::Constructor: {
        TValue v;
        if (e.Type->Object) {
            v.Fields = std::make_shared<std::vector<TValue>>();
            for (size_t i = 0; i < e.Items.size(); ++i) v.Fields->push_back(Convert(Eval(*e.Items[i], f), e.Type->Fields[i].second));
            return v;
        }
        v.Coll = std::make_shared<TCollection>();
        for (const auto& item : e.Items) v.Coll->Append() = Convert(Eval(*item, f), e.Type->Element);
        return v;
    }
    case TExpr::TFast::Call: return Call(*e.Site, f);
    case TExpr::TFast::None: break;
    }
    TValue v;
    v.V = Computed(e, f);
    return v;
}

QVariant TRun::Computed(const TExpr& e, TFrame& f)
{
    QVariant out;
    qint64 n = 0;
    if (ComputedInteger(e, f, n, out)) return QVariant(qlonglong(n));   // fromValue<qint64>'s value, made inline
    return out;
}

bool TRun::ComputedInteger(const TExpr& e, TFrame& f, qint64& n, QVariant& out, bool letters)
{
    if (e.Substr && SubstrOf(Read(e.Params[0], f).V, e.SubstrPos, e.SubstrLen, E.Host().Functions(), out)) return false;
    if (e.TextFn != TExpr::TTextFn::None) {
        switch (TextCall(e, f, out, n, letters)) {
        case TTextAnswer::Integer: return true;
        case TTextAnswer::Value: return false;
        case TTextAnswer::None: break;
        }
    }
    if (!e.Native.empty() && Native(e, f, n)) return true;
    // SQLite answers a scalar.
    out = std::move(Step(e, f).V);
    return false;
}

TValue TRun::Step(const TExpr& e, TFrame& f, std::span<const QVariant> given)
{
    if (!e.St) Raise(6508, QStringLiteral("ORA-06508: PL/SQL: could not find program unit being called"));
    // A statement in use (a function evaluating the same expression again) gets a copy.
    sqlite3_stmt* st = e.St;
    sqlite3* const db = sqlite3_db_handle(st);
    const bool busy = sqlite3_stmt_busy(st);
    if (busy) {
        const QByteArray sql = e.Sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) Raise(6500);
    }
    struct TDone {
        sqlite3_stmt* St;
        bool Own;
        ~TDone()
        {
            if (Own) sqlite3_finalize(St);
            else sqlite3_reset(St);
        }
    } done{st, busy};
    for (size_t i = 0; i < given.size(); ++i) BindNatural(st, static_cast<int>(i) + 1, given[i]);
    for (size_t i = 0; i < e.Params.size(); ++i) {
        const TValue v = Read(e.Params[i], f);
        // A record or collection takes part as a value that is not NULL (IS NULL of one that is set).
        BindNatural(st, static_cast<int>(i) + 1, v.Coll || v.Fields ? QVariant::fromValue<qint64>(1) : v.V);
    }
    TFrame* saved = Current;
    Current = &f;
    TFunctionContext& fn = E.Host().Functions();
    const bool plsql = fn.PlSql;
    fn.PlSql = true;
    const int rc = sqlite3_step(st);
    fn.PlSql = plsql;
    Current = saved;
    if (Pending) {
        TPlError p = std::move(*Pending);
        Pending.reset();
        throw p;
    }
    TValue out;
    if (rc == SQLITE_ROW) {
        out.V = NaturalValue(st, 0);
        return out;
    }
    if (rc == SQLITE_DONE) return out;
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (msg.startsWith(QLatin1String("ORA-"))) {
        const int code = msg.mid(4, 5).toInt();
        // SQL's invalid number is PL/SQL's value error when an expression converts a text.
        if (code == 1722) Raise(6502, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character to number conversion error"));
        Raise(code, msg);
    }
    try {
        E.Host().RaiseSqlite(rc, e.Sql, db);
    } catch (const rtl::EOraError& x) {
        throw ErrorOf(x);
    }
    // Never a value made up for a step that failed.
    Raise(600, QStringLiteral("ORA-00600: internal error code, arguments: [%1]").arg(msg));
}

bool TRun::Cond(const TExpr& e, TFrame& f)
{
    // A condition of the interpreter's integer form answers without a value; when it cannot
    // (a value it reads is no whole number) SQLite's answer, as Eval would give it.
    if (e.Fast == TExpr::TFast::None && !e.Substr && e.TextFn == TExpr::TTextFn::None && !e.Native.empty()) {
        qint64 n = 0;
        if (Native(e, f, n)) return n != 0;
        return Truth(Step(e, f));
    }
    return Truth(Eval(e, f));
}

bool TRun::Truth(const TValue& v)
{
    if (v.IsNull()) return false;
    if (TypeOf(v.V) == QMetaType::QString) return v.V.toString() == QLatin1String("1");
    // The interpreter's own conditions answer 0 or 1 as a whole number: no conversion for those.
    if (TypeOf(v.V) == QMetaType::LongLong) return *static_cast<const qint64*>(v.V.constData()) != 0;
    return v.V.toDouble() != 0;
}

} // namespace dac::standin::plsql
