#pragma once
// The compiled form of PL/SQL in the stand-in: what the parser makes of a unit or an anonymous
// block (declarations, statements, expressions as token ranges) and what the compiler adds to it
// (each name bound to a slot, each expression turned into a SQLite expression prepared once).

#include "platform/dac/OraTextList.h"
#include "platform/dac/standin/StandinSql.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace dac::standin::plsql {

struct TSubprogram;
struct TBlock;
struct TCursorDecl;
struct TExceptionDecl;
struct TUnit;

// A place in a unit's source (1-based line and column).
struct TSrcPos {
    int Line = 0;
    int Col = 0;
};

// A value's type id read where QVariant keeps it (QVariant::typeId is a call into Qt, and the
// interpreter asks it of every value it reads). The type's own record holds its id once it has
// one (every built-in type from the start); Qt is asked only for a type not yet registered.
// (Forced inline: the compiler kept Qt's inline reading as a call of its own.)
Q_ALWAYS_INLINE int TypeOf(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    const QtPrivate::QMetaTypeInterface* type = d.typeInterface();
    if (!type) return QMetaType::UnknownType;
    if (const int id = type->typeId.loadRelaxed()) return id;
    return d.typeId();
}

// Whether a value is SQL's NULL as `!isValid() || isNull()` tells it, read where QVariant keeps
// it: the scalars the interpreter holds are answered without the calls into Qt (only a
// pointer's value is asked of Qt, the one kind whose null-ness is in its contents).
Q_ALWAYS_INLINE bool IsNullValue(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null) return true;
    switch (TypeOf(v)) {
    case QMetaType::UnknownType: return true;
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Double: case QMetaType::QString: case QMetaType::QByteArray:
    case QMetaType::Bool: return false;
    default: return v.isNull();
    }
}

// A declared type.
struct TType {
    enum class K { Number, Integer, Varchar, Char, Date, Timestamp, Boolean, Clob, Blob, Raw, Record, Collection, RefCursor, Any };
    K Kind = K::Varchar;
    int Length = 0;        // VARCHAR2, CHAR, RAW: 0 for no limit given
    int Precision = -1;    // NUMBER(p,s)
    int Scale = 0;
    bool NotNull = false;
    QString Name;          // as declared, for all_arguments ("VARCHAR2", "NUMBER", "PL/SQL RECORD")
    std::vector<std::pair<QString, std::shared_ptr<TType>>> Fields;   // records
    std::vector<std::shared_ptr<struct TExpr>> FieldDefaults;         // ... their defaults (null: none)
    std::shared_ptr<TType> Element;   // collections
    bool IndexBy = false;             // associative array
    bool StringKeys = false;          // INDEX BY VARCHAR2
    int Limit = 0;                    // VARRAY(n)
    bool Object = false;              // an object type (a record with a constructor): NULL until one is made
    // How a number assigned to a NUMBER-kind type is held, told by its name: as a binary
    // floating point (BINARY_DOUBLE, BINARY_FLOAT), in 32 bits (PLS_INTEGER, BINARY_INTEGER and
    // their subtypes) or exactly (NUMBER, INTEGER, ...). Worked out at the first assignment, when
    // the type is final, and not copied with it (a copy may be given another name).
    enum class TNumberForm : signed char { Unknown = -1, Exact, Float, Int32 };
    struct TFormMemo {
        mutable std::atomic<TNumberForm> Value{TNumberForm::Unknown};
        TFormMemo() = default;
        TFormMemo(const TFormMemo&) {}
        TFormMemo& operator=(const TFormMemo&)
        {
            Value.store(TNumberForm::Unknown, std::memory_order_relaxed);
            return *this;
        }
    };
    TFormMemo NumberFormMemo;
    TNumberForm NumberForm() const
    {
        TNumberForm form = NumberFormMemo.Value.load(std::memory_order_relaxed);
        if (form != TNumberForm::Unknown) return form;
        if (Name == QLatin1String("BINARY_DOUBLE") || Name == QLatin1String("BINARY_FLOAT")) form = TNumberForm::Float;
        else if (Kind == K::Integer && Name != QLatin1String("INTEGER")) form = TNumberForm::Int32;
        else form = TNumberForm::Exact;
        NumberFormMemo.Value.store(form, std::memory_order_relaxed);
        return form;
    }
    int FieldIndex(const QString& name) const
    {
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i].first == name) return static_cast<int>(i);
        return -1;
    }
};
using TTypeRef = std::shared_ptr<TType>;

// A value of the interpreter: a scalar (invalid QVariant: NULL), a record's fields, a
// collection's elements or an open cursor. A collection on its way to the client (assigned to a
// host bind, or the rows DBMS_DEBUG.EXECUTE hands back) may be carried as the QVariantList of its
// elements' values, the form the bind takes, in V: one pass instead of a copy of every element;
// it becomes a collection again where anything but a host bind receives or reads it.
struct TCollection;
struct TCursorState;
struct TValue {
    QVariant V;
    std::shared_ptr<std::vector<TValue>> Fields;   // records
    std::shared_ptr<TCollection> Coll;             // collections; null: atomically NULL
    std::shared_ptr<TCursorState> Cursor;          // REF CURSOR variables
    bool IsNull() const { return !Fields && !Coll && !Cursor && IsNullValue(V); }
    // A whole number, and a text ('' is NULL in PL/SQL), as the built-in packages give them back.
    static TValue Integer(qint64 n)
    {
        TValue v;
        v.V = QVariant::fromValue<qint64>(n);
        return v;
    }
    static TValue Text(const QString& s)
    {
        TValue v;
        if (!s.isEmpty()) v.V = s;
        return v;
    }
};

// A collection's elements by key, in key order: whole-number keys before any other, those by
// value, the others by their text. While the keys are one run of whole numbers with no gap (a
// nested table or varray filled by EXTEND, an associative array filled from 1 up) the elements
// lie in blocks by position, found without a search and added after the last without moving the
// others; a key that breaks the run (a gap, a text key) moves them into a tree once. A pointer to
// an element stays valid until that element goes, the tree takes the elements, or the first
// elements' dropped places are given back.
// Until an element is asked for by reference, elements keyed 1 to n that only EXTEND and
// assignments of scalars made lie in one list of their values, the form a host bind carries:
// a collection filled for the client is handed over without a copy, and takes 32 bytes an
// element instead of a whole value's 80. While those values are NULL or texts the list is a
// TOraTextList (a few bytes an element besides its letters, no allocation each); the first
// value of another kind turns it into a QVariantList. The first reference moves them into the
// blocks once.
class TCollection {
public:
    TCollection() = default;
    TCollection(const TCollection& other);
    TCollection& operator=(const TCollection& other);
    ~TCollection();

    qint64 Count() const { return FSparse ? qint64(FSparse->size()) : FCount; }
    bool Empty() const { return Count() == 0; }
    // The element at key; null when there is none.
    TValue* Find(const QVariant& key);
    const TValue* Find(const QVariant& key) const { return const_cast<TCollection*>(this)->Find(key); }
    // The element at key, added (NULL) when there is none.
    TValue& Element(const QVariant& key);
    // Whether the elements are a list holding one at key; and the element at key set to a
    // scalar in that list (false, nothing changed: no such element in a list).
    bool Listed(const QVariant& key) const;
    bool SetScalar(const QVariant& key, QVariant&& value);
    // The same for a text ('' is NULL) into a list of texts, from where its letters lie; false,
    // nothing changed: no such element in a list of texts, or a text too long for one.
    bool SetText(qint64 key, QStringView text);
    // A NULL element after the last key or deleted place (key 1 in an empty collection), as a
    // constructor or EXTEND adds them.
    TValue& Append();
    // count NULL elements after the last key or deleted place, as EXTEND(count) adds them.
    void Extend(qint64 count);
    // The places of a nested table or varray: its elements and the ones DELETE(n) left, which
    // EXTEND counts and an assignment may fill again.
    qint64 Size() const { return std::max(FSize, LastWhole()); }
    // The first and last keys, the key after and before key (invalid: none).
    QVariant First() const;
    QVariant Last() const;
    QVariant Next(const QVariant& key) const;
    QVariant Prior(const QVariant& key) const;
    // Drops the element at key (none: nothing happens), keeping its place.
    void Erase(const QVariant& key);
    // TRIM: drops the last place, an element or one DELETE(n) left (false: there is none).
    bool Trim();
    // Drops every element and place.
    void Clear();
    // Each key and element in key order.
    template <class F>
    void ForEach(F&& f) const
    {
        if (FSparse) {
            for (const auto& [k, v] : *FSparse) f(k, v);
            return;
        }
        if (FListed) {
            TValue v;
            for (qint64 i = 0; i < FCount; ++i) {
                v.V = FTextual ? FTexts.value(qsizetype(i)) : FList.at(qsizetype(i));
                f(QVariant::fromValue<qint64>(FBase + i), std::as_const(v));
            }
            return;
        }
        for (qint64 i = 0; i < FCount; ++i) f(QVariant::fromValue<qint64>(FBase + i), At(FStart + i));
    }
    // The elements' values in key order, as a host bind carries a collection; and a collection
    // of those values keyed from 1.
    QVariantList Values() const;
    // The same as a host bind's value: the list the collection keeps (a TOraTextList or a
    // QVariantList), else Values().
    QVariant Carried() const;
    // A collection of a bind's values (dac::CarriesElements) keyed from 1: a TOraTextList is
    // kept as it is.
    static std::shared_ptr<TCollection> FromCarried(const QVariant& values);
    // Whether Values gives back the same collection: scalar elements keyed 1 to n (records,
    // nested collections and other keys would be lost on the way).
    bool ScalarsFromOne() const;
    static std::shared_ptr<TCollection> FromValues(const QVariantList& values);
    static bool KeyLess(const QVariant& a, const QVariant& b);
    // The key a subscript's value stands for: a whole number for a number (rounded) or a text
    // of one, else the value as it is.
    static QVariant KeyOf(const QVariant& value);

private:
    using TTree = std::map<QVariant, TValue, bool (*)(const QVariant&, const QVariant&)>;
    // Position p lies in block b of kFirstBlock << b places: blocks double, so that growing by
    // one is a new block now and then and never a move.
    static constexpr qint64 kFirstBlock = 8;
    // The place of a position, its element (positions below FBuilt hold one), and the element
    // made there if it is the first position without one.
    TValue* Address(qint64 position) const;
    TValue& At(qint64 position) const;
    TValue& Place(qint64 position);
    void Grow();
    // The list's elements moved into the blocks (nothing when they lie there already).
    void Unlist();
    void ToTree();
    void Reset();
    void EraseLast();
    TValue& PushBack();
    qint64 LastWhole() const;
    qint64 Capacity() const { return kFirstBlock * ((qint64(1) << FBlocks.size()) - 1); }

    // The run: keys FBase .. FBase + FCount - 1 at positions FStart .. FStart + FCount - 1.
    struct TFreeBlock {
        size_t Mapped = 0;   // the bytes of a block mapped on its own; 0: from the heap
        void operator()(TValue* block) const;
    };
    static constexpr size_t kMappedBlockBytes = 256 * 1024;
    // Places 0 .. FBuilt - 1 hold elements (some left NULL by a dropped last or first
    // element); those after are bare memory.
    std::vector<std::unique_ptr<TValue, TFreeBlock>> FBlocks;
    qint64 FBuilt = 0;
    qint64 FBase = 1, FStart = 0, FCount = 0;
    std::unique_ptr<TTree> FSparse;   // the keys that are no run
    // The run kept as the list of its values, keys 1 .. FCount (FBase 1, FStart 0, no block).
    bool FListed = true;
    bool FTextual = true;   // the list is FTexts (else FList)
    QVariantList FList;
    dac::TOraTextList FTexts;
    void Detext();
    static constexpr qsizetype kListGrowsEightfold = 4096;
    qint64 FSize = 0;                 // the highest place made since the last Clear or Trim
};

// What a name in an expression or a statement stands for.
struct TRef {
    enum class K { Local, Package, Bind, TriggerNew, TriggerOld, SqlCode, SqlErrm, CursorAttr, SqlAttr };
    K Kind = K::Local;
    int Up = 0;          // Local: frames up the static chain
    int Slot = -1;       // Local / Package: the variable; Bind: the host bind's index
    TUnit* Package = nullptr;
    std::vector<int> Path;   // record fields below the variable
    QString Attr;            // CursorAttr / SqlAttr: FOUND, NOTFOUND, ISOPEN, ROWCOUNT
    std::shared_ptr<struct TExpr> Index;   // collection element: l(i)
    std::vector<int> ElementPath;          // ... and record fields below the element: l(i).f
    std::shared_ptr<struct TType> ElementType;
    bool IndexBy = true;                   // ... of an associative array (else a nested table or varray)
    int Limit = 0;
    QString Method;          // collection method: COUNT, FIRST, LAST, EXISTS, NEXT, PRIOR
    TTypeRef Type;
};

// An expression: the tokens it was written with, and once compiled, the SQLite expression with a
// parameter per reference (prepared at first use by each session).
struct TExpr {
    int From = 0, To = 0;   // the unit's tokens [From, To)
    TSrcPos Pos;
    // Compiled:
    QString Sql;                       // "SELECT <expression>"
    std::vector<TRef> Params;          // one per "?N", in order
    std::vector<int> HostBinds;        // parameters that are host binds (their name), for anonymous blocks
    // A plain reference or literal skips SQLite, and so does a call whose result or arguments
    // are records or collections (SQLite passes scalars only).
    enum class TFast { None, Ref, Literal, Constructor, Call } Fast = TFast::None;
    std::vector<std::shared_ptr<TExpr>> Items;   // a collection constructor's elements
    std::shared_ptr<struct TCallSite> Site;      // Call
    QVariant Literal;
    // A text literal that is read as it is wherever a text is wanted (no date's stored form, no
    // half surrogate pair): its UTF-8 length, told once when compiled; -1 for any other literal.
    qsizetype LiteralBytes = -1;
    TTypeRef Type;                     // when the expression is a plain reference, its type
    // The same expression as integer operations the interpreter does itself while every value
    // it reads is a 64-bit integer (each node after those it reads, the last node the root);
    // SQLite evaluates it otherwise.
    struct TNode {
        // IsNull and Length read a plain reference's value of any kind (IsNull: IS NULL, or IS
        // NOT NULL with Value 1; Length: a text's); And, Or and Not take conditions' 0 and 1.
        // (The leaves, the nodes that read no other, come first: one comparison tells them.)
        enum class K { Ref, Literal, IsNull, Length, Add, Sub, Mul, IntAdd, IntSub, IntMul, Neg, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not } Kind = K::Literal;
        bool Leaf() const { return Kind <= K::Length; }
        int A = -1, B = -1;     // operands (nodes)
        qint64 Value = 0;       // Literal; Int*: 1 checked (ORA-01426 beyond 32 bits), 0 wraps
        int Ref = -1;           // Ref, IsNull, Length: an index into NativeRefs
        // ... and when that is a plain local (no record field), its place, told once when built:
        // the walk reads it without looking at the reference.
        bool Plain = false;
        int Up = 0, Slot = -1;
    };
    std::vector<TNode> Native;
    std::vector<TRef> NativeRefs;
    // The commonest shapes, told when built: one leaf (`k`, `x IS NULL`), or two leaves and an
    // operation on them (`k = 0`, `k2 - k1`, `LENGTH(v) > 0`); any other is walked node by node.
    enum class TNativeShape { Walk, Leaf, Pair } NativeShape = TNativeShape::Walk;
    // SUBSTR(reference, m[, n]) with whole-number literals: taken by the interpreter itself when
    // the reference holds a text or an integer (a query's rows copied into a text collection
    // take one per cell); SQLite evaluates it otherwise. SubstrLen < 0: no length given.
    bool Substr = false;
    qint64 SubstrPos = 0, SubstrLen = -1;
    // INSTR(reference, reference or literal[, start]) and SUBSTR(reference, start[, length]) whose
    // integers are references, literals or native forms: the interpreter reads the text where it
    // lies (a loop walking a long text stays linear) while the values allow; SQLite otherwise.
    // TextArgs: one per argument (a Ref, a Literal, or a Native form).
    // REPLACE(reference, text[, text]) too, its texts references or literals.
    enum class TTextFn { None, Instr, Substr, Replace } TextFn = TTextFn::None;
    std::vector<std::shared_ptr<TExpr>> TextArgs;
    sqlite3_stmt* St = nullptr;        // prepared at compile (units are compiled per session)
    TExpr() = default;
    TExpr(const TExpr&) = delete;
    TExpr& operator=(const TExpr&) = delete;
    ~TExpr();
};
using TExprRef = std::shared_ptr<TExpr>;

// TExpr::LiteralBytes of a literal's value.
qsizetype PlainTextBytes(const QVariant& literal);

struct TVarDecl {
    QString Name;
    TSrcPos Pos;
    TTypeRef Type;
    TExprRef Default;
    bool Constant = false;
    int Slot = -1;
    // %TYPE / %ROWTYPE: resolved at compile
    QStringList TypeRef;   // the name before %TYPE / %ROWTYPE
    bool RowType = false;
    int TypeTok = -1;
};

struct TParam {
    QString Name;
    TSrcPos Pos;
    enum class TMode { In, Out, InOut } Mode = TMode::In;
    TTypeRef Type;
    TExprRef Default;
    bool NoCopy = false;
    int Slot = -1;
    QStringList TypeRef;
    bool RowType = false;
    int TypeTok = -1;
};

struct TCursorDecl {
    QString Name;
    TSrcPos Pos;
    std::vector<TParam> Params;
    int QueryFrom = -1, QueryTo = -1;   // the query's tokens
    struct TSqlStmt* Query = nullptr;    // compiled
    std::shared_ptr<struct TSqlStmt> QueryOwned;
    int Slot = -1;                      // the cursor's state
    int ParamSlot0 = -1;
    TTypeRef RowType;
    bool KeepsRowid = false;            // FOR UPDATE: its rows carry their ROWID last (WHERE CURRENT OF)
};

struct TExceptionDecl {
    QString Name;
    int Code = 1;          // EXCEPTION_INIT's code; 1 for a user exception
    TSrcPos Pos;
};

// A SQL statement inside PL/SQL: its tokens with PL/SQL names as binds.
struct TSqlStmt {
    TStmtKind Kind = TStmtKind::Unknown;
    int From = 0, To = 0;
    TSrcPos Pos;
    TToks Toks;                       // compiled: references as binds "KS$Pn"
    std::vector<TRef> Params;         // what "KS$Pn" stands for
    std::vector<TRef> Into;           // SELECT INTO / RETURNING INTO targets
    bool IntoRecord = false;
    bool Returning = false;
    QStringList ParamNames;           // "KS$Pn", made once
    bool Shaped = false;              // an INSERT of a shape the session keeps prepared: run through RunDml
    // DML prepared once while its unit stays compiled (TEngine::StatementGeneration; null: it runs the long way).
    sqlite3_stmt* Prepared = nullptr;
    QStringList PreparedBinds;
    QString Table;
    int PreparedGeneration = -1;
    TSqlStmt() = default;
    TSqlStmt(const TSqlStmt&) = delete;
    TSqlStmt& operator=(const TSqlStmt&) = delete;
    ~TSqlStmt();
};

// A statement.
struct TStmt {
    enum class K {
        Null, Assign, If, Case, Loop, While, ForNum, ForCursor, Exit, Continue, Block, Sql, Call,
        Raise, Return, Open, OpenFor, Fetch, Close, ExecImmediate, Commit, Rollback, Savepoint, Method
    };
    K Kind = K::Null;
    TSrcPos Pos;
    int Tok = 0;
    QString Label;                         // loops: <<label>>
    // Assign: Target := Value; Return: Value; Raise: Exception (or re-raise); Exit/Continue: When
    TRef Target;
    int TargetFrom = -1, TargetTo = -1;
    TExprRef Value;
    // Assign of `target || a || b ...` to a VARCHAR2 or CLOB variable: the operands after the
    // target, each evaluated once and appended to the variable's text where it lies (a loop
    // growing a text stays linear); AppendSql concatenates the target's and operands' values
    // given to it as the whole expression does, for values whose text the interpreter leaves
    // to SQLite.
    std::vector<TExprRef> Append;
    TExprRef AppendSql;
    // If: Conds[i] -> Branches[i], Else; Case: Value selector (simple case), Conds, Branches, Else
    std::vector<TExprRef> Conds;
    std::vector<std::vector<std::unique_ptr<TStmt>>> Branches;
    std::vector<std::unique_ptr<TStmt>> Else;
    bool HasElse = false;
    // Loops
    std::vector<std::unique_ptr<TStmt>> Body;
    QString LoopVar;
    int LoopSlot = -1;
    TExprRef Low, High;
    bool Reverse = false;
    QString ExitLabel;
    // cursor FOR: a declared cursor (with arguments) or a query in parentheses
    QString CursorName;
    int CursorFrom = -1, CursorTo = -1;     // "(select ...)" or "c(args)"
    TCursorDecl* Cursor = nullptr;
    std::vector<TExprRef> Args;             // cursor / OPEN arguments, call arguments (in formal order after compile)
    std::shared_ptr<TSqlStmt> Sql;
    // Block
    std::unique_ptr<TBlock> Block;
    // Call
    std::vector<QString> ArgNames;          // as written ("" for positional)
    int CallFrom = -1, CallTo = -1;         // the name's tokens
    struct TCallSite* Site = nullptr;
    bool AssignResult = false;              // a function's call whose result goes to Target
    std::shared_ptr<struct TCallSite> SiteOwned;
    // Raise
    TExceptionDecl* Exception = nullptr;
    int RaiseCode = 0;                      // predefined exceptions
    // Fetch / Open
    std::vector<TRef> Into;
    TRef CursorRef;                          // OPEN FOR / FETCH / CLOSE of a REF CURSOR variable
    // EXECUTE IMMEDIATE
    std::vector<TExprRef> Using;
    std::vector<int> UsingOut;               // 1 where the USING argument is OUT / IN OUT
    // SAVEPOINT / ROLLBACK TO
    QString Name;
};
using TStmts = std::vector<std::unique_ptr<TStmt>>;

struct THandler {
    std::vector<TExceptionDecl*> Exceptions;   // empty with Others
    std::vector<int> Codes;                    // predefined ones
    QStringList Names;
    std::vector<TSrcPos> NamePos;
    bool Others = false;
    TStmts Body;
};

struct TBlock {
    TSrcPos Pos;
    std::vector<std::unique_ptr<TVarDecl>> Vars;
    std::vector<std::unique_ptr<TCursorDecl>> Cursors;
    std::vector<std::unique_ptr<TExceptionDecl>> Exceptions;
    std::vector<std::pair<QString, TTypeRef>> Types;
    std::vector<std::unique_ptr<TSubprogram>> Subprograms;
    TStmts Body;
    std::vector<THandler> Handlers;
    bool HasBegin = false;
    // Declaration order, for evaluation: 'V' var, 'C' cursor
    std::vector<std::pair<char, int>> Order;
};

struct TSubprogram {
    QString Name;
    TSrcPos Pos;
    bool IsFunction = false;
    std::vector<TParam> Params;
    TTypeRef Return;
    QStringList ReturnTypeRef;
    bool ReturnRowType = false;
    int ReturnTok = -1;
    std::unique_ptr<TBlock> Body;   // null: a declaration only (specification, forward)
    TSubprogram* Definition = nullptr;   // a declaration's body
    int Slots = 0;                  // frame size
    int Overload = 0;               // all_arguments' OVERLOAD (0: none)
    int SubprogramId = 0;
    int Depth = 0;                  // nesting: 0 for a unit's or a package's own
    TUnit* Unit = nullptr;
};

// A call of a subprogram, resolved at compile: the callee and, per formal, the actual's
// expression (null: the default).
struct TCallSite {
    TSubprogram* Target = nullptr;
    QString Builtin;                    // "DBMS_OUTPUT.PUT_LINE", ... when no PL/SQL callee
    std::vector<TExprRef> Actuals;      // by formal
    std::vector<TRef> OutTargets;       // OUT / IN OUT actuals, by formal
    std::vector<bool> HasTarget;
    TSrcPos Pos;
    int Given = -1;                     // a site SQL made: its first Given formals have actuals
    std::vector<TSubprogram*> Alternatives;   // ... and the overloads with as many
    // A built-in the interpreter calls without its argument lists, its arguments read where
    // they lie (TRun::Call tells it at the site's first run): not told yet, none, or
    // DBMS_DEBUG.GET_VALUE of a frame.
    enum class TDirect : unsigned char { Unknown, None, DebugGetValue };
    mutable TDirect Direct = TDirect::Unknown;
};

// A compiled unit: procedure, function, package (specification and body), trigger, or anonymous block.
struct TUnit {
    QString Owner, Name, Type;   // "PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "TRIGGER", "" for a block
    QString Source;
    // Shared, not copied: a block's are the tokens its session read the statement into.
    std::shared_ptr<const TToks> Toks;
    std::vector<int> LineStarts;
    bool Debug = false;
    // Procedure / function / trigger body / anonymous block
    std::unique_ptr<TSubprogram> Main;
    // Package specification: its declarations and the scope its body and callers see; the body
    // (a unit of its own) defines its subprograms and holds the initialisation part.
    std::unique_ptr<TBlock> Spec;
    std::shared_ptr<struct TScope> SpecScope;
    std::shared_ptr<TUnit> BodyUnit;
    TUnit* SpecUnit = nullptr;       // a body's specification
    std::unique_ptr<TBlock> Body;
    int PackageSlots = 0;
    qint64 Stamp = 0;
    QStringList Binds;               // an anonymous block's host binds, by slot
    bool Valid = false;
    int Running = 0;                 // calls of it running now
    // Trigger
    QString Timing;              // BEFORE / AFTER
    QStringList Events;          // INSERT / UPDATE / DELETE, or the system events (CREATE, LOGON, ...)
    bool SystemEvent = false;    // on events of the database or a schema
    QStringList UpdateColumns;
    bool RowLevel = false;
    QString TableOwner, Table;
    QString NewName = QStringLiteral("NEW"), OldName = QStringLiteral("OLD");
    int BodyLine = 1;            // the line its block starts on
    TExprRef When;
    int WhenFrom = -1, WhenTo = -1;
    QStringList TableColumns;
    // what it uses (all_dependencies)
    QSet<QString> Uses;   // "OWNER\nNAME\nTYPE"
    std::vector<std::shared_ptr<TCallSite>> Sites;
    std::vector<std::shared_ptr<TExpr>> Exprs;
    // The schema generation it was compiled in, and the latest one whose DDL named nothing it
    // names (PlsqlEngine); the names it has and uses, gathered when DDL first asks.
    int CompiledGeneration = -1;
    int Generation = -1;
    QSet<QString> Mentions;
};

// A compile error at Oracle's line and position.
struct TCompileError {
    TSrcPos Pos;
    QString Text;
    int Number = 0;
};

} // namespace dac::standin::plsql
