#pragma once
// Parameters and macros of the data-access components.
//
// A parameter (TOraParam) is a ":name" bind of the statement, typed (the dataset layer's field
// types), with a direction (input, output, input-output, result), a size and a null state; CLOB,
// BLOB and cursor values come back from output parameters. A macro (TMacro) is an "&name" of the
// text that is replaced on the client by its value before the statement is sent.

#include "platform/dac/OraDriver.h"
#include "platform/data/DB.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace dac {

class TOraSession;

class TOraParam : public db::TParam {
public:
    explicit TOraParam(db::TParams* owner = nullptr, const QString& name = QString(),
                       db::TParamType paramType = db::ptUnknown);

    // Bind in the national character set (NCHAR, NVARCHAR2, NCLOB).
    bool National() const { return FNational; }
    void SetNational(bool v) { FNational = v; }

    // Array binds (array DML): Length items; 1 is a plain value.
    int Length() const { return FLength; }
    void SetLength(int value);
    QVariant ItemValue(int index) const;        // index from 1
    void SetItemValue(int index, const QVariant& value);
    void SetItemAsString(int index, const QString& value) { SetItemValue(index, value); }
    QString ItemAsString(int index) const { return ItemValue(index).toString(); }
    const QVariantList& Items() const { return FItems; }

    // LOB and cursor values.
    // An output CLOB or BLOB arrives with its content as the value; the locator stays
    // available for reading in parts or writing.
    TOraLobRef AsLob() const { return FLob; }
    QString AsClob() const { return AsString(); }
    QByteArray AsBlob() const { return Value().toByteArray(); }
    void SetAsClob(const QString& v);
    void SetAsBlob(const QByteArray& v);
    // An output cursor (a ref cursor of PL/SQL): an executed statement that a dataset opens
    // with TOraDataSet::SetCursor.
    TOraCursorRef AsCursor() const;
    void SetAsCursor(const TOraCursorRef& cursor);

    // An output collection of scalars (a nested table or VARRAY type, "SCHEMA.NAME"): bound
    // as that type; its value after execution is the list of its elements (a QVariantList, or a
    // TOraTextList from a driver that keeps texts so; AsCollection gives the list). Empty: none.
    const QString& CollectionTypeName() const { return FCollectionType; }
    void SetCollectionTypeName(const QString& v) { FCollectionType = v; }
    QVariantList AsCollection() const { return Value().toList(); }

    void Clear() override;
    void Assign(const db::TParam& source) override;

    // For the layer: the bind of this parameter, and taking its output back.
    // plsql: the statement is a PL/SQL block, where a parameter of unknown direction is
    // bound input-output.
    TOraBind MakeBind(bool plsql) const;
    void TakeOutput(const TOraBind& bind, const std::function<QVariant(const TOraLobRef&)>& readLob);

    // The Oracle type a field type is bound as.
    static int OraTypeOf(db::TFieldType type, const QVariant& value);
    // The field type an Oracle type reads into (for output parameters of unknown type).
    static db::TFieldType FieldTypeOf(int oraType);

private:
    bool FNational = false;
    int FLength = 1;
    QVariantList FItems;
    TOraLobRef FLob;
    QString FCollectionType;
};

class TOraParams : public db::TParams {
public:
    TOraParam* Items(int i) const { return static_cast<TOraParam*>(db::TParams::Items(i)); }
    TOraParam* operator[](int i) const { return Items(i); }
    TOraParam* FindParam(const QString& name) const
    {
        return static_cast<TOraParam*>(db::TParams::FindParam(name));
    }
    TOraParam* ParamByName(const QString& name) const
    {
        return static_cast<TOraParam*>(db::TParams::ParamByName(name));
    }
    TOraParam* CreateParam(db::TFieldType type, const QString& name, db::TParamType paramType)
    {
        return static_cast<TOraParam*>(db::TParams::CreateParam(type, name, paramType));
    }

    // Makes the list hold exactly the given names, in this order; a parameter whose name was
    // already there (compared without regard to case) keeps its type, direction, size and value.
    void SetNames(const QStringList& names);

protected:
    db::TParam* CreateParamObject(const QString& name, db::TParamType paramType) override;
};

// An "&name" macro.
class TMacro {
public:
    explicit TMacro(const QString& name = QString()) : FName(name) {}
    const QString& Name() const { return FName; }
    QString Value() const { return FValue; }
    void SetValue(const QString& v) { FValue = v; }
    QString AsString() const { return FValue; }
    void SetAsString(const QString& v) { FValue = v; }
    // An inactive macro expands to nothing.
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    void Clear() { FValue.clear(); }

private:
    QString FName;
    QString FValue;
    bool FActive = true;
};

class TMacros {
public:
    int Count() const { return int(FItems.size()); }
    TMacro* Items(int i) const { return FItems.at(size_t(i)).get(); }
    TMacro* operator[](int i) const { return Items(i); }
    TMacro* FindMacro(const QString& name) const;       // without regard to case; null if none
    TMacro* MacroByName(const QString& name) const;     // raises "Macro 'X' not found"
    TMacro* Add(const QString& name);
    void Clear() { FItems.clear(); }
    // Makes the list hold exactly the given names, keeping the values of names already there.
    void SetNames(const QStringList& names);
    // The text with its macros replaced by their values (unset and inactive ones by nothing).
    QString Expand(const QString& sql) const;

private:
    std::vector<std::unique_ptr<TMacro>> FItems;
};

// The SQL text of a component with the parameters and macros read from it.
class TOraSqlText {
public:
    QString SQL() const { return FSQL; }
    // The text as sent: macros replaced.
    QString FinalSQL() const { return FMacros.Expand(FSQL); }
    // Whether a new text's parameters are read from it. Default on.
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool v) { FParamCheck = v; }
    TOraParams& Params() { return FParams; }
    const TOraParams& Params() const { return FParams; }
    int ParamCount() const { return FParams.Count(); }
    TOraParam* ParamByName(const QString& name) const { return FParams.ParamByName(name); }
    TOraParam* FindParam(const QString& name) const { return FParams.FindParam(name); }
    TMacros& Macros() { return FMacros; }
    TMacro* MacroByName(const QString& name) const { return FMacros.MacroByName(name); }
    TMacro* FindMacro(const QString& name) const { return FMacros.FindMacro(name); }

protected:
    ~TOraSqlText() = default;   // a part of components, never held on its own
    // Keeps the text; with readNames also takes its parameters (under ParamCheck) and macros
    // (those of the same names keep their settings).
    void KeepSQL(const QString& text, bool readNames);
    // Binds of the parameters sql names, in its order (names without a parameter are left out).
    TOraBinds BindParams(const QString& sql, bool plsql) const;
    // Takes the values of the output binds back into their parameters.
    void TakeOutputParams(const TOraBinds& binds, const std::function<QVariant(const TOraLobRef&)>& readLob);

private:
    QString FSQL;
    bool FParamCheck = true;
    TOraParams FParams;
    TMacros FMacros;
};

} // namespace dac
