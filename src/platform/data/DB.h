#pragma once
// The dataset family every window keeps its rows in: field types, field
// definitions, fields, parameters, the dataset with its states, navigation,
// editing, bookmarks, local filter and sort, and the data source that views
// listen to.
//
// Records are held by the base class as packed rows (TRowValues); values
// are made as QVariants when read. A descendant
// that reads from a server (the data-access layer's queries) plugs in through
// the protected hooks documented in TDataSet below; the memory table
// (MemTableEh.h) keeps everything in memory.

#include <QByteArray>
#include <QDateTime>

#include "platform/data/CalendarValue.h"
#include "platform/data/RowValues.h"
#include <QHash>
#include <QObject>
#include <QThread>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVarLengthArray>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace db {

class TDataSet;
namespace internal { class TSortKeys; }
class TDataSource;
class TField;
class TFilterExpression;

// ---------------------------------------------------------------------------
// Field types

// A value as a date and time: a calendar reading with the UTC spec (TCalendarValue::ToDateTime),
// never converted between zones; invalid for null; EConvertError for a text that is none.
QDateTime ValueAsDateTime(const QVariant& value);

enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
    ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle,
    // Oracle kinds of the data-access layer.
    ftOraRowId,         // ROWID / UROWID, text
    ftOraBFile,         // BFILE, bytes (or deferred)
    ftOraXML,           // XMLTYPE, text
    ftOraLong,          // LONG, text
    ftOraLongRaw,       // LONG RAW, bytes
    ftOraNumber,        // NUMBER kept exactly (decimal text)
    ftOraIntervalYM,    // INTERVAL YEAR TO MONTH, text
    ftOraIntervalDS,    // INTERVAL DAY TO SECOND, text
    ftOraTimeStampTZ,   // TIMESTAMP WITH (LOCAL) TIME ZONE, date-time
    ftOraRaw,           // RAW, bytes
};

constexpr int FieldTypeCount = ftOraRaw + 1;

// The type's name as memory-table files write it ("String", "AutoInc", "HugeBlob", ...).
// The Oracle kinds after ftSingle are named after the nearest classic type.
QString FieldTypeName(TFieldType type);
// The enumeration identifier ("ftString").
QString FieldTypeIdent(TFieldType type);

// How values of a type are stored in a record.
enum class TValueKind { Text, Integer, LargeInt, Boolean, Float, Decimal, DateTime, Bytes, Variant };
TValueKind ValueKindOf(TFieldType type);

bool IsStringType(TFieldType type);     // text of any kind, including memos and CLOBs
bool IsNumericType(TFieldType type);
bool IsDateTimeType(TFieldType type);
bool IsBlobType(TFieldType type);       // memos, LOBs, LONG, binaries

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsOpening };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// What an edit, post or delete error handler answers: raise the error on (daFail), end the
// action silently keeping the dataset's state (daAbort, rtl::EAbort), or try again (daRetry).
enum TDataAction { daFail, daAbort, daRetry };

// The dataset layer's errors.
class EDatabaseError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// ---------------------------------------------------------------------------
// Exact decimals. NUMBER-like values are kept as canonical decimal text
// ("-12.5", "0.001", "123456789012345678901234567890"): no digit is lost.

namespace Decimal {
// Canonical form of a decimal text ("." separator, no exponent, no redundant
// zeros); false when the text is not a number. Accepts "1e3", "+5", " 2.50 ".
bool Normalize(const QString& text, QString& canonical);
// Canonical text of a double (shortest form that reads back the same).
QString FromDouble(double value);
// -1, 0, 1; both arguments canonical.
int Compare(const QString& a, const QString& b);
// The integer nearest to a canonical decimal (halves away from zero), read from
// its digits; false when it does not fit 64 bits.
bool ToInt64(const QString& canonical, qint64& out);
// Exact arithmetic on canonical decimals, giving canonical decimals: sums, differences and
// products in full, quotients to `digits` significant digits (halves away from zero); Divide is
// false for a zero divisor.
QString Add(const QString& a, const QString& b);
QString Subtract(const QString& a, const QString& b);
QString Multiply(const QString& a, const QString& b);
bool Divide(const QString& a, const QString& b, int digits, QString& out);
// A canonical decimal rounded to `digits` significant digits (halves away from zero).
QString RoundSignificant(const QString& a, int digits);
// A canonical decimal with at most `scale` (>= 0) fraction digits: rounded half away from zero,
// or cut when truncating.
QString RoundToScale(const QString& canonical, int scale, bool truncate = false);
} // namespace Decimal

// A value a descendant loads only when it is first read (LOB content, LONG,
// cursor). The dataset stores it in the record; on first access it calls
// TDataSet::LoadDeferredValue and keeps the result in place of it.
struct TDeferredValue {
    QVariant Locator;
    bool operator==(const TDeferredValue& other) const { return Locator == other.Locator; }
};

// ---------------------------------------------------------------------------
// Records

// One record as the dataset holds it. Values are indexed by TField::Index()
// (data and calculated fields alike).
// A value a descendant keeps with some records (e.g. the ROWID of a row): a pointer's room in
// every record, the QVariant only in those that have one.
class TRecordExtra {
public:
    TRecordExtra() = default;
    TRecordExtra(const TRecordExtra& other) : FValue(other.FValue ? new QVariant(*other.FValue) : nullptr) {}
    TRecordExtra(TRecordExtra&&) noexcept = default;
    TRecordExtra& operator=(const TRecordExtra& other)
    {
        if (this != &other) FValue.reset(other.FValue ? new QVariant(*other.FValue) : nullptr);
        return *this;
    }
    TRecordExtra& operator=(TRecordExtra&&) noexcept = default;
    TRecordExtra& operator=(const QVariant& value)
    {
        FValue.reset(value.isValid() ? new QVariant(value) : nullptr);
        return *this;
    }
    bool isValid() const { return FValue != nullptr; }
    QVariant value() const { return FValue ? *FValue : QVariant(); }
    QString toString() const { return FValue ? FValue->toString() : QString(); }
    int toInt() const { return FValue ? FValue->toInt() : 0; }

private:
    std::unique_ptr<QVariant> FValue;
};

// A record costs 24 bytes besides its values (a million fetched rows are held by the query and
// again by a page's memory table): the id, the status and the arena flag share one word.
struct TRecordData {
    TRowValues Values;                      // packed; see RowValues.h
    quint64 Id : 61 = 0;                    // identity; bookmarks refer to it
    TUpdateStatus Status : 2 = usUnmodified;
    bool InArena : 1 = false;               // placed in the dataset's row arena (a fetched row)
    TRecordExtra Extra;                     // for descendants (e.g. the ROWID of the row)
};
static_assert(sizeof(TRecordData) == 24, "a record's id, status and arena flag share one word");

// Owns a held record: deletes it, or only destroys one placed in the row arena, whose memory
// goes with the arena.
struct TRecordDelete {
    TRecordDelete() = default;
    TRecordDelete(std::default_delete<TRecordData>) {}
    void operator()(TRecordData* record) const
    {
        if (record->InArena) record->~TRecordData();
        else delete record;
    }
};
using TRecordPtr = std::unique_ptr<TRecordData, TRecordDelete>;

// The records a dataset holds, in their natural order, and owned by it. They lie in a deque of
// plain pointers: a record taken out of the middle moves the others as blocks of memory (a
// deque of owning pointers moves them one by one, which made deleting 1,000 selected rows of
// 100,000 cost a tenth of a second in moves alone). A deque grows by blocks without moving what
// it holds: a million rows never stop the fetch to copy the list into one twice its size.
class TRecordList {
public:
    using const_iterator = std::deque<TRecordData*>::const_iterator;

    TRecordList() = default;
    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;
    ~TRecordList() { clear(); }

    size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    TRecordData* operator[](size_t i) const { return FItems[i]; }
    TRecordData* back() const { return FItems.back(); }
    const_iterator begin() const { return FItems.cbegin(); }
    const_iterator end() const { return FItems.cend(); }

    void push_back(TRecordPtr record)
    {
        FItems.push_back(record.get());
        record.release();
    }
    void insert(const_iterator at, TRecordPtr record)
    {
        FItems.insert(at, record.get());
        record.release();
    }
    void erase(const_iterator at)
    {
        TRecordData* record = *at;
        FItems.erase(at);
        TRecordDelete()(record);
    }
    void erase(const_iterator first, const_iterator last)
    {
        for (auto it = first; it != last; ++it) TRecordDelete()(*it);
        FItems.erase(first, last);
    }
    void clear() { erase(begin(), end()); }
    // Erases every record doomed answers true for, moving each record kept once (erasing them
    // one by one moves the rest of the list each time); returns the number erased.
    template <typename Doomed>
    size_t EraseIf(Doomed doomed)
    {
        auto out = FItems.begin();
        for (auto it = FItems.begin(); it != FItems.end(); ++it) {
            if (doomed(*it)) TRecordDelete()(*it);
            else *out++ = *it;
        }
        const size_t erased = size_t(FItems.end() - out);
        FItems.erase(out, FItems.end());
        return erased;
    }
    // The same records in another order (order holds each record of the list once).
    void Reorder(const std::vector<TRecordData*>& order) { FItems.assign(order.begin(), order.end()); }

private:
    std::deque<TRecordData*> FItems;
};

// A position in a dataset that survives sorting and filtering.
struct TBookmark {
    quint64 Id = 0;
    bool IsValid() const { return Id != 0; }
    bool operator==(const TBookmark& o) const { return Id == o.Id; }
    bool operator!=(const TBookmark& o) const { return Id != o.Id; }
};
inline size_t qHash(const TBookmark& b, size_t seed = 0) { return ::qHash(b.Id, seed); }

// ---------------------------------------------------------------------------
// Field definitions

class TFieldDef {
public:
    TFieldDef() = default;
    TFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false)
        : Name(name), DataType(type), Size(size), Required(required) {}

    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Required = false;
};

class TFieldDefs {
public:
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    TFieldDef& AddFieldDef();
    TFieldDef& Items(int i) { return FItems.at(size_t(i)); }
    const TFieldDef& Items(int i) const { return FItems.at(size_t(i)); }
    TFieldDef& operator[](int i) { return Items(i); }
    const TFieldDef& operator[](int i) const { return Items(i); }
    int IndexOf(const QString& name) const;                 // ignores case; -1 when absent
    TFieldDef* Find(const QString& name);                   // nullptr when absent
    void Delete(int i) { FItems.erase(FItems.begin() + i); }

private:
    std::vector<TFieldDef> FItems;
};

// ---------------------------------------------------------------------------
// Fields

class TField {
public:
    // Fields are made by TDataSet::CreateField (or from the field definitions
    // on open) and owned by their dataset.
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType dataType, int size, TFieldKind kind);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    const QString& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkInternalCalc; }
    // Position among the dataset's fields, 0-based.
    int Index() const { return FIndex; }
    // 1-based number among the data fields; 0 for calculated fields.
    int FieldNo() const { return FFieldNo; }

    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int v) { FPrecision = v; }
    int Scale() const { return FScale; }
    void SetScale(int v) { FScale = v; }
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // The caption of views; the field name until set.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& v);
    // Width in characters; from the size for text fields until set.
    int DisplayWidth() const;
    void SetDisplayWidth(int v) { FDisplayWidth = v; }
    // Numbers: Delphi-style pattern ("0.00", "#,##0.###"); dates: a date pattern ("dd.mm.yyyy hh:nn").
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& v);
    int Alignment() const;   // Qt::Alignment of the value in views (numbers right)
    bool IsBlob() const { return IsBlobType(FDataType); }
    bool CanModify() const;

    // The value of the dataset's active record.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }
    // The value before the current edit began (the stored record's value).
    QVariant OldValue() const;

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    void SetAsString(const QString& v);
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsBytes(const QByteArray& v) { SetValue(v); }

    // Text for views (with the display format) and for editing.
    QString DisplayText() const;
    // What a view paints for a value of this field without reading it: a
    // placeholder ("(CLOB)", "(BLOB)", "(LONG)", "(CURSOR)", ...) for values that
    // are read from the server on demand; empty for other types.
    QString Placeholder() const;
    QString Text() const;
    void SetText(const QString& text) { SetAsString(text); }

    // Texts of any stored value of this field (used for other rows by views).
    virtual QString ValueToText(const QVariant& value, bool display) const;
    // Converts a value to this field's storage form (see TValueKind); null stays
    // null, an empty text becomes null for non-text fields. Raises EConvertError.
    virtual QVariant ConvertValue(const QVariant& value) const;

    // Events (assignable and detachable).
    std::function<void(TField* sender, QString& text, bool displayText)> OnGetText;
    std::function<void(TField* sender, const QString& text)> OnSetText;
    std::function<void(TField* sender)> OnChange;
    std::function<void(TField* sender)> OnValidate;

    // Free user slot.
    QVariant Tag;

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    QString FFieldName;
    TFieldType FDataType;
    TFieldKind FFieldKind;
    int FIndex = -1;
    int FFieldNo = 0;
    int FSize = 0;
    int FPrecision = 0;
    int FScale = 0;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FVisible = true;
    bool FDefault = false;    // made from the field definitions; removed on close
    QString FDisplayLabel;
    int FDisplayWidth = 0;
    QString FDisplayFormat;
};

// The dataset's field list.
class TFields {
public:
    int Count() const { return int(FItems.size()); }
    TField* operator[](int i) const { return FItems.at(size_t(i)); }
    TField* Fields(int i) const { return FItems.at(size_t(i)); }
    TField* FindField(const QString& name) const;           // ignores case
    TField* FieldByName(const QString& name) const;         // raises "Field 'X' not found"
    int IndexOf(const TField* field) const;
    std::vector<TField*>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TField*>::const_iterator end() const { return FItems.end(); }

private:
    friend class TDataSet;
    std::vector<TField*> FItems;
};

// ---------------------------------------------------------------------------
// Parameters

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParams;

class TParam {
public:
    explicit TParam(TParams* owner = nullptr, const QString& name = QString(), TParamType paramType = ptUnknown);
    virtual ~TParam();

    TParams* Collection() const { return FOwner; }
    const QString& Name() const { return FName; }
    virtual void SetName(const QString& v) { FName = v; }
    TFieldType DataType() const { return FDataType; }
    virtual void SetDataType(TFieldType v) { FDataType = v; }
    TParamType ParamType() const { return FParamType; }
    virtual void SetParamType(TParamType v) { FParamType = v; }
    int Size() const { return FSize; }
    virtual void SetSize(int v) { FSize = v; }

    virtual QVariant Value() const { return FValue; }
    // Sets the value; an unknown data type is taken from the value.
    virtual void SetValue(const QVariant& v);
    virtual bool IsNull() const;
    virtual void Clear();
    // Bound: a value was assigned (even null) since the last Clear.
    bool Bound() const { return FBound; }
    void SetBound(bool v) { FBound = v; }

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    void SetAsString(const QString& v);
    void SetAsInteger(int v);
    void SetAsLargeInt(qint64 v);
    void SetAsFloat(double v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsBoolean(bool v);
    void SetAsMemo(const QString& v);

    // Copies name, type, kind, size and value.
    virtual void Assign(const TParam& source);

protected:
    TParams* FOwner;
    QString FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType;
    int FSize = 0;
    QVariant FValue;
    bool FBound = false;
};

class TParams {
public:
    TParams() = default;
    virtual ~TParams();
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    int Count() const { return int(FItems.size()); }
    TParam* Items(int i) const { return FItems.at(size_t(i)).get(); }
    TParam* operator[](int i) const { return Items(i); }
    // Adds a parameter made by CreateParamObject.
    TParam* CreateParam(TFieldType type, const QString& name, TParamType paramType);
    TParam* Add(const QString& name) { return CreateParam(ftUnknown, name, ptUnknown); }
    TParam* FindParam(const QString& name) const;           // ignores case
    TParam* ParamByName(const QString& name) const;         // raises "Parameter 'X' not found"
    void Remove(TParam* param);
    void Clear();
    // Values of same-named parameters of another list.
    void AssignValues(const TParams& source);
    // The value of a named parameter (raises when there is none).
    QVariant ParamValues(const QString& name) const { return ParamByName(name)->Value(); }

protected:
    // Descendant lists make their own parameter class.
    virtual TParam* CreateParamObject(const QString& name, TParamType paramType);

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

// ---------------------------------------------------------------------------
// Dataset

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
    using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

    // --- structure
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FindField(const QString& name) const { return FFields.FindField(name); }
    TField* FieldByName(const QString& name) const { return FFields.FieldByName(name); }
    QStringList FieldNames() const;
    // Defines a field in code (only while closed). Such fields stay across
    // Close/Open; fields made from the definitions on open are removed on close.
    TField* CreateField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    // Removes every field (only while closed).
    void ClearFields();
    // The value of a named field of the active record.
    QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }
    void SetFieldValues(const QString& name, const QVariant& v) { FieldByName(name)->SetValue(v); }

    // --- state
    bool Active() const { return FActive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    bool Modified() const { return FModified; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    virtual bool CanModify() const { return !FReadOnly; }
    // Whether a data field can take values; descendants refuse fields they cannot
    // write back (TField::CanModify asks it).
    virtual bool CanModifyField(const TField* field) const;
    // Raises "Cannot perform this operation on a closed dataset"; also checks the
    // thread rule below.
    void CheckActive() const;

    // --- threads
    // A dataset that a view shows (a data source is attached) changes only on the
    // view's thread: open, close, fetch, navigation and edits elsewhere raise.
    // A worker opens or fetches a dataset with no view attached; the view
    // attaches on its own thread afterwards.
    bool HasViews() const { return FViews > 0; }
    void CheckViewThread() const;
    void CheckInactive() const;

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const;
    // 1-based; 0 when there is no record, -1 when closed. Setting fetches as needed.
    int RecNo() const;
    void SetRecNo(int value);
    // Records held so far (visible through the filter); the whole table once all are fetched.
    int RecordCount() const;

    // --- bookmarks (stable across sorting and filtering)
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void GotoBookmark(const TBookmark& bookmark);   // raises "Record not found"
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Order of two bookmarks in the current view: -1, 0, 1 (invalid ones first).
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    void FreeBookmark(TBookmark&) {}

    // --- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Deletes in one pass every record of the view for which doomed answers true (the fields
    // read the record asked about, as a filter handler's do): the rows kept move once, not once
    // for each row deleted before them. Every row is fetched first and a pending edit posted.
    // Each record deleted goes through InternalDelete (a driven table resolves it there), but
    // no delete or scroll event fires, as for EmptyTable. The current record stays when it is
    // kept, else the next row kept takes its place. When doomed raises, nothing is deleted;
    // when InternalDelete raises, the records it went through before go and the error goes
    // on. Returns the number of records deleted.
    int DeleteRecords(const std::function<bool()>& doomed);
    // Posts a pending edit when something was changed, cancels it otherwise.
    void CheckBrowseMode();
    void AppendRecord(const QVariantList& values);
    void InsertRecord(const QVariantList& values);
    // Re-reads the data (descendants) and keeps the position as far as possible.
    void Refresh();
    // Re-reads the current record through InternalRefreshRecord.
    void RefreshRecord();
    // Moves the records, in the order the view shows them, to stand before the record before
    // (after the last record when it is not valid, or is one of them); bookmarks keep their
    // records. A sort in force is made the records' own order first and dropped, so the order
    // the user saw is the order that stays. Posts a pending edit first.
    void MoveRecords(const std::vector<TBookmark>& records, const TBookmark& before);

    // --- searching
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // --- local filter
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& text);     // parses now; raises EDatabaseError on bad text
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions v);
    TFilterRecordEvent OnFilterRecord;
    // Re-applies the filter after OnFilterRecord's conditions changed.
    void RefilterRecords();

    // --- local sort: "NAME;ID DESC" (also "NAME, ID DESC"; ASC/DESC, case-insensitive names)
    const QString& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString& value);

    // --- fetching (descendants that read rows in pages)
    int FetchRows() const { return FFetchRows; }
    void SetFetchRows(int v) { FFetchRows = v > 0 ? v : 1; }
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool v);
    bool IsFetchedAll() const { return !FActive || FCursorExhausted; }
    // Reads the rest of the rows now.
    void FetchAll();
    // Reads one more page; returns the number of rows added.
    int FetchMore();
    // Loads now, on the calling thread, every value of the fetched records that is read on
    // demand (LoadDeferredValue): whoever reads the rows later talks to no server.
    void LoadDeferredValues();

    // --- controls
    // While disabled, views hear nothing of any change (open and close included);
    // the last EnableControls tells them everything at once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- events (assignable, detachable)
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
    // A pending edit or insert is about to be ended by a move, close or refresh
    // (which post a modified record, else cancel it); the handler may post or
    // cancel it itself first.
    TDataSetNotifyEvent OnCheckBrowseMode;
    // Calculated fields are computed again on every field change while editing.
    bool AutoCalcFields = true;
    // An error (other than the silent abort) raised by Edit, Post or Delete, before it goes on;
    // the handler chooses what happens with Action (daFail by default). A refused post or
    // delete leaves the record as it was before the call (in edit or insert state with the
    // values set), so daAbort keeps what the user typed.
    using TDataSetErrorEvent = std::function<void(TDataSet* dataSet, const rtl::Exception& error, TDataAction& action)>;
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

    // --- access to any row of the current view (for views; does not move)
    // row is 0-based in the view. The current row shows the edit buffer while editing.
    int ViewRowCount() const { return ViewSize(); }
    // Sorting and filtering a shown dataset of at least ViewWorkerRows() records runs on a worker
    // while the calling (main) thread goes on with its events other than user input; meanwhile
    // ViewBusy() is true, the dataset may be neither read nor changed (changes raise), and
    // ViewBusyChanged tells the views. 0: never on a worker.
    static void SetViewWorkerRows(int rows);
    static int ViewWorkerRows();
    bool ViewBusy() const { return FViewBusy; }
    int CurrentRow() const { return FCurrent; }          // -1 when none
    QVariant RowValue(int row, const TField* field) const;
    // The first count stored values of a view row as they lie in its packed block (see
    // TRowValues::cells), for writers that format many rows without a QVariant each; a value
    // that is no plain form (a deferred value among them) is TCellView::Other, for RowValue.
    void RowCells(int row, TCellView* cells, int count) const;
    QString RowText(int row, const TField* field, bool display = true) const;
    TBookmark RowBookmark(int row) const;
    int RowOfBookmark(const TBookmark& bookmark) const;   // -1 when not visible
    // Makes a row of the view current (what a grid calls): a pending edit is
    // posted or cancelled first, scroll events fire when the record changes.
    void MoveToRow(int row);

signals:
    void ActiveChanged(bool active);
    void StateChanged(int state);
    // The current row of the view moved (0-based; -1 none).
    void CurrentChanged(int row);
    // Rows of the view are about to appear or go (not sent for rows fetched
    // at the end); RowsInserted / RowsRemoved follow once they did.
    void RowsAboutToBeInserted(int first, int count);
    void RowsAboutToBeRemoved(int first, int count);
    void RowsInserted(int first, int count);
    void RowsRemoved(int first, int count);
    // Values of one row changed (post, refresh of a record, a field set while editing).
    void RowChanged(int row);
    // A field of the active record was set while editing.
    void FieldChanged(db::TField* field);
    // Anything may have changed: rows, order, fields (open, close, sort, filter,
    // refresh, EnableControls).
    void DataSetReset();
    // The view is being sorted or filtered on a worker (true), or that ended (false).
    void ViewBusyChanged(bool busy);

protected:
    // ===== Hooks for descendants =====
    //
    // A descendant closes itself in its own destructor: the base destructor
    // cannot call the hooks any more and only drops the rows.
    //
    // Opening: SetActive(true) fires BeforeOpen, calls InternalOpen(), makes the
    // fields from FieldDefs unless fields were defined in code, fetches the first
    // page through FetchRecords, goes to the first record, fires AfterOpen and
    // AfterScroll. An exception from InternalOpen leaves the dataset closed.
    //
    // InternalOpen: define FieldDefs (or check them) and prepare the cursor.
    // Call SetCursorExhausted(false) when rows are to be fetched; the base sets
    // the cursor exhausted before InternalOpen, so a dataset that fetches
    // nothing is complete as it is.
    virtual void InternalOpen();
    // Closing: BeforeClose, a pending edit is dropped, InternalClose(), rows and
    // default fields are released, AfterClose.
    virtual void InternalClose();
    // Reads up to maxCount more rows by calling AppendFetchedRow for each and
    // returns how many were added; calls SetCursorExhausted(true) when the
    // cursor has no more rows. The base calls it on open, when navigation,
    // RecNo, Last, Locate, sorting or views need more rows, and from FetchAll.
    // The default fetches nothing.
    virtual int FetchRecords(int maxCount);
    // Writes an edited (isInsert false) or new record back before the base
    // commits it. The record's values may be changed here (e.g. re-read after
    // writing); EditOriginal() gives the values before an edit. An exception
    // keeps the dataset in its edit state with the buffer intact.
    virtual void InternalPost(TRecordData& record, bool isInsert);
    // Removes a record from the source before the base drops it.
    virtual void InternalDelete(TRecordData& record);
    // Re-reads one record's values in place.
    virtual void InternalRefreshRecord(TRecordData& record);
    // Refresh: by default does nothing (the data is where it is). A descendant
    // re-executes here, typically ClearRecords() and SetCursorExhausted(false);
    // the base then fetches again and goes back to the old record number.
    virtual void InternalRefresh();
    // After InternalRefresh: the id of the record to make current again (oldId: the current
    // record's, found again only when it survived; else the old record number is kept).
    virtual quint64 RefreshedCurrentId(quint64 oldId) { return oldId; }
    // Initialises a new record before OnNewRecord (e.g. default values).
    virtual void InternalInitRecord(TRecordData& record);
    // Loads a value stored as TDeferredValue on its first read.
    virtual QVariant LoadDeferredValue(const TField* field, const TRecordData& record, const QVariant& locator);
    // Edit is starting on the current record (after BeforeEdit, before the
    // buffer is made): e.g. lock the row. An exception keeps the browse state.
    virtual void InternalEdit(TRecordData& record);
    // A view shaped beyond filter and sort (a memory table's tree mode): while ViewShaped holds,
    // every rebuild of the view hands the filtered and sorted records to ShapeView, which may
    // reorder them and leave some out; records posted or fetched meanwhile make it rebuild.
    virtual bool ViewShaped() const { return false; }
    virtual void ShapeView(std::vector<TRecordData*>& view) { Q_UNUSED(view); }
    // For shaping: a record's value of a field, and the record at a view row (nullptr outside it).
    QVariant RecordValue(const TField* field, TRecordData* record) const { return ReadValue(field, record); }
    TRecordData* ViewRecord(int row) const { return row >= 0 && row < ViewSize() ? ViewAt(row) : nullptr; }
    // Shapes the view again (ShapeView's outcome changed), keeping the current record when it
    // stays in the view, else going to fallback (when given and shown); views are reset.
    void ReshapeView(const TRecordData* fallback = nullptr);

    // Helpers for descendants.
    // Appends a fetched row: values in FieldDefs order (or data-field order when
    // there are no definitions); missing ones are null. Values are converted to
    // the fields' storage form (TDeferredValue is kept). Filter and calculated
    // fields are applied; views are told. Returns the stored record.
    TRecordData* AppendFetchedRow(const QVariantList& values);
    // Appends the record at the view row of source as AppendFetchedRow would store its values,
    // reading source's packed row where it lies instead of a copy (this dataset then keeps
    // source's row storage alive until its own records are cleared). Only for the same fields,
    // in the same order and of the same types as source's, with no calculated field; returns
    // nullptr, adding nothing, when the row cannot be shared (source editing, values boxed,
    // a row not in source's storage): the caller appends the values instead.
    TRecordData* AppendSharedRow(const TDataSet& source, int row);
    // The same for a driver that hands cells in typed form, without a QVariant each:
    // BeginFetchedRow, one Fetched* call per value in FieldDefs order, EndFetchedRow. The
    // values are packed straight into the record's storage as AppendFetchedRow would store
    // them; a value the typed forms do not fit the field goes through its ConvertValue. An
    // exception between the calls leaves a row to drop with AbandonFetchedRow.
    void BeginFetchedRow();
    void FetchedNull();
    void FetchedDecimal(qint64 mantissa, int scale);   // mantissa * 10^-scale, exact
    void FetchedText(const char* utf8, qsizetype size);
    void FetchedDate(qint32 julianDay, int secondOfDay);   // a DATE reading
    void FetchedValue(const QVariant& value);
    TRecordData* EndFetchedRow();
    void AbandonFetchedRow();
    // Whether the typed fetch path packs the values of every data field in place: the data
    // fields come first, in the order of FieldDefs, and a forward-only cursor does not drop rows.
    bool FetchPacksInPlace() const;
    // During a bulk append: ends a row packed with BeginFetchedRow and the Fetched* calls as a
    // new record posted as Post posts an insert, but without any event: required fields are
    // checked (Post's error), InternalPost runs and calculated fields are computed; the record
    // is held as inserted and takes its place in the view when the bulk append ends. Only
    // where FetchPacksInPlace holds.
    TRecordData* EndPostedRow();
    // During a bulk append where EndPostedRow may be used: the record at the view row of source
    // posted as EndPostedRow posts a new one, its values read where they lie in source's storage
    // (as AppendSharedRow shares them; this dataset keeps that storage alive), or a copy of its
    // whole block where they do not, instead of packed again value by value. Only for the same
    // data fields as source's, in the same order, of the same types and sizes, none calculated;
    // false, adding nothing, where source is editing or the fields differ.
    bool SharePostedRow(const TDataSet& source, int row);
    void SetCursorExhausted(bool v) { FCursorExhausted = v; }
    bool CursorExhausted() const { return FCursorExhausted; }
    // Drops every held row (during InternalRefresh or InternalOpen).
    void ClearRecords();
    // Bulk appending: between BeginBulkAppend and EndBulkAppend records are
    // added with Append and Post as usual (their record events fire), but a
    // sorted or filtered view is rebuilt once at the end instead of on every
    // Post. EndBulkAppend keeps what was appended, drops it (a pending insert
    // is dropped too) or keeps it in place of the records held before.
    enum class TBulkEnd { Keep, Drop, Replace };
    void BeginBulkAppend();
    void EndBulkAppend(TBulkEnd how);
    // Makes fields from FieldDefs (the base calls it on open when there are none).
    void CreateFieldsFromDefs();
    // The record fields read and write now (edit buffer, calc/filter record, current).
    TRecordData* ActiveRecord() const;
    // The stored values of the record being edited (nullptr while inserting).
    const TRecordData* EditOriginal() const;
    // Whether a field was set since the current edit or insert began (by the
    // user or code; a value read or loaded does not count).
    bool FieldModified(const TField* field) const;
    // Closes without firing the Before/After events or telling views (for
    // destructors, whose owners may be gone already).
    void CloseSilently();
    // All held records in their natural (fetch) order, whatever sort or filter (a record being
    // inserted among them, at its place).
    const TRecordList& AllRecords() const { return FRecords; }
    // Whether a record passes Filter/OnFilterRecord.
    bool RecordMatchesFilter(TRecordData* record);
    void SetState(TDataSetState state);
    // Rebuilds the view after the held records were changed wholesale (filter
    // and sort applied again), keeps the current record when it is still there,
    // else goes to the first, and resets the views.
    void Resync();
    // Makes the field object for a definition; descendants may return their own class.
    virtual TField* CreateFieldObject(const TFieldDef& def, TFieldKind kind);

private:
    friend class TField;
    friend class TDataSource;

    void DoClose(bool silent);
    void DoEdit();
    void DoPost();
    void DoDelete();
    // Runs an edit, post or delete through its error event.
    void WithErrorEvent(const TDataSetErrorEvent& event, void (TDataSet::*action)());
    void AttachView(const QObject* view);
    void DetachView();

    QVariant GetFieldData(const TField* field) const;
    QVariant ReadValue(const TField* field, TRecordData* record) const;
    void SetFieldData(TField* field, const QVariant& value);
    void BindFields();
    void CalculateFields(TRecordData* record);
    void RebuildView(quint64 keepId);
    // The view: the records themselves while neither sorted nor filtered, else FViewList.
    int ViewSize() const { return int(FHasView ? FViewList.size() : FRecords.size()); }
    TRecordData* ViewAt(int row) const { return FHasView ? FViewList[size_t(row)] : FRecords[size_t(row)]; }
    TRecordData* CurrentRecord() const { return FCurrent >= 0 && FCurrent < ViewSize() ? ViewAt(FCurrent) : nullptr; }
    // Removes the record at a view row from the view and the records.
    void EraseViewRow(int row);
    void MergeFetched();                        // sorts a fetched page into the sorted view
    // The records that pass the filter, in the sort's order (may run on a worker: reads only).
    // keepRow: the row of the record keepId in it, or -1.
    std::vector<TRecordData*> ComputeView(quint64 keepId, int& keepRow);
    bool ViewFitsWorker() const;
    std::vector<TRecordData*> ComputeViewOnWorker(quint64 keepId, int& keepRow);
    internal::TSortKeys SortKeys() const;      // the comparison of the sort in force
    bool EnsureRows(int count);                 // fetches until the view has count rows or the cursor ends
    bool FetchPage();
    void MoveTo(int row, bool events);
    void DoScrollTo(int row);
    void DropEdit();
    void BeginInsertAppend(bool append);
    void PostRecordValues(const QVariantList& values);   // fills the new record and posts it, or cancels
    int LocateRow(const QString& keyFields, const QVariant& keyValues, TLocateOptions options);
    // The index Locate keeps once the same fields are located twice running: the records by a
    // hash of their text values of those fields, case folded (so it serves either case
    // option); other fields' values are left out of the hash and checked on the records it
    // gives. Entries name records by id: one whose record went is passed over. Posts, deletes,
    // fetched rows and a refreshed record keep it in step; wholesale changes drop it.
    struct TLocateIndex {
        std::vector<int> Fields;                          // field indexes, in the located order
        std::unordered_multimap<size_t, quint64> Ids;     // key hash -> record id
    };
    // The index for the located fields (built when they were located the time before), or
    // nullptr: a walk then finds the row.
    const TLocateIndex* LocateIndexFor(const std::vector<TField*>& fields);
    size_t LocateHash(const TRecordData* record) const;   // the record's key hash in the index
    void IndexRecord(const TRecordData* record);          // a new record, or one whose key changed
    void UnindexRecord(const TRecordData* record, size_t hash);
    void ReindexRecord(const TRecordData* record, size_t oldHash);
    void ParseSort();
    void NotifyReset();
    void NotifyCurrent();
    void NotifyRowsAboutToBeInserted(int first, int count);
    void NotifyRowsAboutToBeRemoved(int first, int count);
    void NotifyRowsInserted(int first, int count);
    void NotifyRowsRemoved(int first, int count);
    void NotifyRowChanged(int row);
    void NotifyField(TField* field);
    void NotifyState();
    void NotifyActive();                        // open or close, as one change
    void Fire(const TDataSetNotifyEvent& event);
    quint64 NextRecordId() { return ++FLastId; }
    TRecordData* NewRecord();
    TRecordData* AddFetchedRecord(TRecordPtr record);   // a fetched record into the view
    TRecordData* AddPostedRow(TRowValues values);       // EndPostedRow's record of the values
    int NextFetchedField();                         // the field of the next typed cell; -1: none
    void FetchedConverted(int field, const QVariant& value);
    void BindFetchKinds();
    void EnsureFieldsBound();
    void ResolveSort();
    void CheckFilterFields() const;
    void RemoveDefaultFields();
    TField* AddFieldObject(TField* field);

    TFieldDefs FFieldDefs;
    TFields FFields;
    std::vector<int> FFetchMap;                             // FieldDefs index -> field index
    // The fetched rows' storage (declared before the records, so it goes after them); shared
    // with datasets whose records read its rows, so it is replaced, not cleared, while they do.
    std::shared_ptr<TRowArena> FRowArena = std::make_shared<TRowArena>();
    // The storage of the records held when a bulk append began: the appended rows go into a
    // storage of their own, so that the records a replacing bulk append drops take theirs along.
    std::shared_ptr<TRowArena> FBulkArena;
    // Other datasets' row storage this dataset's records read (AppendSharedRow).
    std::vector<std::shared_ptr<const TRowArena>> FSharedArenas;
    // The typed fetch path: the row being packed, and the fields' kinds per FieldDefs index.
    enum class TFetchKind : unsigned char { Skip, Text, Decimal, Integer, LargeInt, DateTime, Other };
    std::vector<TFetchKind> FFetchKinds;
    bool FFetchInPlace = false;                             // FieldDefs index i is field i for all
    bool FFetchPacking = false;                             // the row goes into FRowArena
    int FFetchColumn = 0;
    QVarLengthArray<QVariant, 32> FFetchValues;             // the row when not packed in place
    TRecordList FRecords;   // natural order
    // The sorted and filtered view, kept only while a sort or filter is in force (FHasView):
    // else the view is FRecords itself, and a million rows cost one list, not two.
    std::vector<TRecordData*> FViewList;
    bool FHasView = false;
    bool FViewBusy = false;                                 // a worker computes the view
    mutable QHash<quint64, int> FRowOfId;                   // record id -> view row, checked on use
    TRecordData* FInsertRecord = nullptr;                   // the new record while inserting (held in FRecords)
    std::unique_ptr<TRecordData> FEditBuffer;               // copy of the current record while editing
    TRecordData* FCalcRecord = nullptr;                     // while calculating or filtering
    int FCurrent = -1;
    int FInsertRow = -1;
    bool FActive = false;
    TDataSetState FState = dsInactive;
    bool FModified = false;
    bool FReadOnly = false;
    bool FEof = true;
    bool FBof = true;
    bool FCursorExhausted = true;
    bool FUniDirectional = false;
    int FFetchRows = 25;
    int FDisableCount = 0;
    bool FPendingReset = false;
    bool FNotifiedActive = false;                           // what views were last told
    std::vector<bool> FChangedFields;                       // fields set during the edit or insert
    int FViews = 0;                                         // attached data sources
    const QThread* FViewThread = nullptr;
    bool FFieldsBound = false;
    bool FInFetch = false;
    int FMergeFrom = -1;                                    // first view row of a page not merged yet
    bool FBulk = false;                                     // between BeginBulkAppend and EndBulkAppend
    // The source whose fields SharePostedRow found alike in this bulk append: its rows are not
    // checked field by field again.
    const TDataSet* FBulkShareSource = nullptr;
    size_t FBulkMark = 0;                                   // records held when the bulk append began
    quint64 FBulkCurrentId = 0;                             // the current record then
    int FRecNoOffset = 0;                                   // records dropped by a unidirectional cursor
    quint64 FInsertPrevId = 0;                              // current record before Insert/Append
    quint64 FLastId = 0;
    QString FFilter;
    std::shared_ptr<TFilterExpression> FFilterExpr;
    std::vector<std::pair<QString, TField*>> FFilterFields;  // the filter's names resolved
    bool FFiltered = false;
    TFilterOptions FFilterOptions = 0;
    QString FIndexFieldNames;
    struct TSortKey { int FieldIndex; bool Descending; };
    std::vector<TSortKey> FSortKeys;
    std::vector<std::pair<QString, bool>> FSortSpec;
    std::unique_ptr<TLocateIndex> FLocateIndex;
    std::vector<int> FLastLocateFields;                     // the fields the last Locate without index looked at
};

// ---------------------------------------------------------------------------
// Data source: what views and controls connect to.

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TDataSetState State() const;

signals:
    // The data or the current record changed; field is set when one field of
    // the active record changed while editing, else nullptr.
    void OnDataChange(db::TDataSource* sender, db::TField* field);
    void OnStateChange(db::TDataSource* sender);
    // The dataset was set or replaced.
    void DataSetChanged();

private:
    QPointer<TDataSet> FDataSet;
    bool FEnabled = true;
    QList<QMetaObject::Connection> FConnections;
};

} // namespace db

Q_DECLARE_METATYPE(db::TDeferredValue)
