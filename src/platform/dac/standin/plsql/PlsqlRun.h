#pragma once
// The PL/SQL interpreter of the stand-in: one TRun per call of the client (an anonymous block, a
// trigger's firing), frames per subprogram call, values in the forms SQLite keeps them.

#include "platform/dac/standin/plsql/PlsqlEngine.h"

#include <array>
#include <chrono>
#include <map>
#include <span>

namespace dac::standin::plsql {

// How deep SQL may call PL/SQL that runs SQL again: past it ORA-00036.
constexpr int kMaxSqlRecursion = 50;

struct TFrame {
    std::vector<TValue> Slots;
    TFrame* Parent = nullptr;   // the frame of the enclosing subprogram (nested subprograms)
    TSubprogram* Sp = nullptr;
    int Line = 0;
    TValue Result;
};

// A frame on the debugged call's stack for as long as it runs.
struct TDebugFrame {
    TDebugFrame(TEngine& e, TFrame& f) : E(e), On(e.Debugged() != nullptr)
    {
        if (On) E.DebugEnter(f);
    }
    ~TDebugFrame()
    {
        if (On) E.DebugLeave();
    }
    TDebugFrame(const TDebugFrame&) = delete;
    TDebugFrame& operator=(const TDebugFrame&) = delete;
    TEngine& E;
    bool On;
};

struct TCursorState {
    std::shared_ptr<TRowSource> Rows;
    bool Open = false;
    qint64 Count = 0;
    int Found = -1;   // -1 before the first fetch
    bool RowidLast = false;   // its rows end with their ROWID, kept apart for WHERE CURRENT OF
    QVariant Rowid;           // ... of the row fetched last
};

// A DBMS_PROFILER run: per unit and line, how often a statement ran and how long it took.
struct TProfiler {
    qint64 RunId = 0;
    std::chrono::steady_clock::time_point Started, Last;
    struct TLine {
        qint64 Occur = 0, Total = 0, Min = -1, Max = 0;
    };
    struct TUnitData {
        QString Type, Owner, Name;
        std::map<int, TLine> Lines;
    };
    std::vector<TUnitData> Units;
    std::map<QString, size_t> UnitIndex;
    TLine* Current = nullptr;
    bool Paused = false;
    // The unit and line counted last: a loop's statements find theirs without a look-up by name.
    const void* LastUnit = nullptr;
    size_t LastIndex = 0;
    int LastLine = -1;
    TLine* LastData = nullptr;
};

// How a statement list ended.
struct TFlow {
    enum class K { Normal, Exit, Continue, Return } Kind = K::Normal;
    QString Label;
};

class TRun {
public:
    TRun(TEngine& engine, TOraBinds* binds, TUnit* unit);
    ~TRun();

    // Runs an anonymous block's main part; raises TPlError.
    void RunMain(TFrame& frame);
    void WriteBackBinds();
    TFlow RunBody(const TBlock& b, TFrame& f) { return RunBlock(b, f); }
    void DeclarePackage(const TBlock& b, std::vector<TValue>& state, TFrame& f);
    // A call of a subprogram with its arguments by formal (OUT ones come back in args).
    TValue Invoke(TSubprogram* sp, std::vector<TValue>& args, const std::vector<char>& given, TFrame* caller, const TSrcPos& at);
    // The package's state, initialised on first use.
    std::vector<TValue>& Package(TUnit* spec);

    TEngine& E;
    TOraBinds* Binds;
    TUnit* Unit;
    std::vector<TValue> BindValues;
    std::vector<char> BindRead, BindWritten;
    TFrame* Current = nullptr;
    std::vector<TPlError> Handling;       // SQLCODE / SQLERRM
    qint64 SqlRowCount = 0;
    int SqlFound = -1;
    int SqlDepth = 0;
    std::unique_ptr<TPlError> Pending;    // an error raised inside SQLite's call of a function
    // Trigger rows
    std::vector<QVariant>* New = nullptr;
    std::vector<QVariant>* Old = nullptr;
    QString Event;
    QStringList ChangedColumns;
    int Steps = 0;

    TValue Eval(const TExpr& e, TFrame& f);
    // Eval's value of an expression with no plain form of its own (TExpr::TFast::None): the
    // interpreter's SUBSTR, text calls and integer form, else SQLite's; always a scalar.
    QVariant Computed(const TExpr& e, TFrame& f);
    // The same, a whole number of the integer form given in n (true) and any other value in out.
    // letters: the caller takes the value only as its letters (an append's operand), so that a
    // REPLACE leaving a whole number as it was may answer by that number.
    bool ComputedInteger(const TExpr& e, TFrame& f, qint64& n, QVariant& out, bool letters = false);
    // An expression on its SQLite statement, its parameters the values given (else its references').
    TValue Step(const TExpr& e, TFrame& f, std::span<const QVariant> given = {});
    bool Cond(const TExpr& e, TFrame& f);
    // A condition's value as IF takes it: NULL is false.
    static bool Truth(const TValue& v);
    TValue Read(const TRef& r, TFrame& f);
    void Assign(const TRef& r, TValue v, TFrame& f);
    // target := e for a plain local of a scalar type and an e Computed answers: its value made
    // and converted into the variable without a TValue between; false, nothing evaluated, for
    // any other target or form.
    bool AssignDirect(const TRef& r, const TExpr& e, TFrame& f);
    // A scalar of a kind ScalarInto takes into a plain local of a scalar type, as Assign does it.
    void StoreLocal(const TRef& r, QVariant&& x, TFrame& f);
    // The same for a whole number, written over the one the variable holds where it can be.
    void StoreInteger(const TRef& r, qint64 n, TFrame& f);
    // The same for a text (empty: NULL) into a VARCHAR2, written over the text it holds where
    // that has room.
    void StoreText(const TRef& r, QStringView text, TFrame& f);
    // target := SUBSTR(text, m[, n]) (TExpr::TextFn) into a plain local VARCHAR2: the part cut
    // where the text lies and stored by StoreText; false, nothing stored, for what TextCall
    // leaves to SQLite or reads as a copy (AssignDirect then takes it the general way).
    bool AssignSubstrText(const TRef& r, const TExpr& e, TFrame& f);
    // coll(i) := SUBSTR(x, m, n) into a collection kept as a list of texts, the letters copied
    // from where they lie, with the answer Assign gives; false, nothing done: a form it leaves
    // to Eval and Assign (they then raise any error).
    bool AssignSubstrElement(const TRef& r, const TExpr& e, TFrame& f);
    // target := target || a || b ... (TStmt::Append): the operands evaluated once, their texts
    // appended to the target's where it lies, with the answer and errors of Eval and Assign.
    void AppendInPlace(const TStmt& s, TFrame& f);
    TValue Convert(TValue v, const TTypeRef& type);
    // Convert's work on a scalar x (composite: x is a record's or collection's, never NULL):
    // false when x is NULL and the type a record or collection, whose initial value it takes.
    bool ConvertScalar(QVariant& x, const TType& type, bool composite = false);
    // ConvertScalar's checks of a whole number going to a NUMBER-kind type held exactly or in
    // 32 bits (not binary floating point): ORA-01426 or ORA-06502 where it does not fit.
    void CheckWholeNumber(qint64 n, const TType& type);
    TValue Initial(const TTypeRef& type);
    [[noreturn]] void Raise(int code, const QString& message = QString());
    TPlError ErrorOf(const rtl::EOraError& e);

private:
    TFlow Exec(const TStmts& list, TFrame& f);
    TFlow ExecOne(const TStmt& s, TFrame& f);
    TFlow RunBlock(const TBlock& b, TFrame& f);
    void Declare(const TBlock& b, TFrame& f);
    TFlow Loop(const TStmt& s, TFrame& f);
    TFlow ForCursor(const TStmt& s, TFrame& f);
    void RunSql(const TSqlStmt& s, TFrame& f);
    TOraBinds SqlBinds(const TSqlStmt& s, TFrame& f);
    // A collection's elements as the JSON array TABLE() reads (ORA-03001 for those it has no form for).
    QString ElementsJson(const TValue& v);
    TValue Call(const TCallSite& site, TFrame& f);
    // Call's direct form for a site (TCallSite::TDirect), told once; and GET_VALUE called by it,
    // answering as Invoke does.
    static TCallSite::TDirect DirectOf(const TCallSite& site);
    TValue DebugGetValue(const TCallSite& site, TFrame& f);
    void OpenCursor(TCursorState& c, const TCursorDecl* decl, const TSqlStmt* sql, const std::vector<TExprRef>& args, TFrame& f);
    bool FetchRow(TCursorState& c, TValue& row, int fields);
    void ExecuteImmediate(const TStmt& s, TFrame& f);
    TValue* Slot(const TRef& r, TFrame& f, bool create);
    // A plain local variable (no element, no method), read or written where it lies.
    static bool PlainLocal(const TRef& r) { return r.Kind == TRef::K::Local && r.Path.empty() && !r.Index && r.Method.isEmpty(); }
    // (Inline, forced: every statement reads its locals through these.)
    Q_ALWAYS_INLINE TValue& LocalSlot(const TRef& r, TFrame& f)
    {
        TFrame& fr = FrameUp(f, r.Up);
        if (r.Slot < 0 || r.Slot >= static_cast<int>(fr.Slots.size())) Raise(6501);
        return fr.Slots[size_t(r.Slot)];
    }
    // A host bind whole (no element, field or method), and its value as Holder finds it: read
    // from the client at its first use; a collection waiting as the client's list (Assign) is
    // one again. (Inline: the batch's text calls read the names' list each time.)
    static bool PlainBind(const TRef& r) { return r.Kind == TRef::K::Bind && r.Path.empty() && !r.Index && r.Method.isEmpty(); }
    Q_ALWAYS_INLINE TValue& BindHolder(size_t s)
    {
        if (!BindRead[s]) ReadBind(s);
        TValue& v = BindValues[s];
        // (The scalars a bind holds are told apart first, without the call.)
        const int type = TypeOf(v.V);
        const bool scalar = type == QMetaType::UnknownType || type == QMetaType::LongLong || type == QMetaType::QString || type == QMetaType::Double;
        if (!scalar) ElementsOfBind(v);
        return v;
    }
    void ReadBind(size_t s);
    void ElementsOfBind(TValue& v);   // (a bind's value of another kind: a list made a collection)
    // Slot in steps for a collection element: the variable or field holding the collection, the
    // element's key, and the element at that key.
    TValue* Holder(const TRef& r, TFrame& f, bool create);
    QVariant ElementKey(const TValue& holder, const TRef& r, TFrame& f);
    TValue* ElementSlot(TValue& holder, const TRef& r, const QVariant& key, bool create);
    // An expression's integer form; false when a value it reads is no 64-bit integer or a NUMBER
    // result leaves 64 bits (SQLite evaluates the expression then).
    bool Native(const TExpr& e, TFrame& f, qint64& out);
    bool IntegerArg(const TExpr& a, TFrame& f, qint64& out);
    // How a text call was answered: not (SQLite must), by a value in out, or by a whole number
    // (INSTR's position; with letters, REPLACE's of a whole number it leaves as it was) in at.
    enum class TTextAnswer { None, Value, Integer };
    TTextAnswer TextCall(const TExpr& e, TFrame& f, QVariant& out, qint64& at, bool letters = false);
    // TextCall's SUBSTR of the value whole: the text read (in storage where it is not whole's
    // own) and the part cut from it (empty: NULL); false where SQLite must answer.
    bool SubstrPart(const TExpr& e, TFrame& f, const QVariant& whole, QString& storage, QStringView& text, QStringView& part);
    TTextAnswer ReplaceCall(const TExpr& e, const QVariant& whole, TFrame& f, QVariant& out, qint64& at, bool letters);
    TCursorState& CursorOf(const TRef& r, TFrame& f);
    static TFrame& FrameUp(TFrame& f, int up)
    {
        TFrame* p = &f;
        for (int i = 0; i < up && p->Parent; ++i) p = p->Parent;
        return *p;
    }
    // The UTF-8 length of the texts appended to last (held: their letters cannot change or go
    // while held, so that a text found here by its letters' place is the one measured).
    struct TAppended {
        QString Text;
        qsizetype Bytes = 0;
    };
    std::array<TAppended, 4> Appended;
    size_t NextAppended = 0;
};

// A value bound to a SQLite parameter / read from a SQLite column.
QString ValueText(const QVariant& v);
// "ORA-nnnnn: text" of an error the stand-in raises, as Oracle words it without details; empty
// for a code it does not know.
QString ErrorText(int code);
// SQLERRM(code): the text for any code, as Oracle gives it.
QString SqlErrmText(qint64 code);
// Whether a blob is a number kept as its digits.
bool IsNumberDigits(const QVariant& v);
bool ValueEquals(const QVariant& a, const QVariant& b);

} // namespace dac::standin::plsql
