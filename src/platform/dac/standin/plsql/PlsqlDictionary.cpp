// What the dictionary says of compiled units: the objects a unit uses (ALL_DEPENDENCIES), the
// arguments of its subprograms (ALL_ARGUMENTS) and the subprograms themselves (ALL_PROCEDURES);
// and a unit that does not compile at its use (PLS-00905 to its callers).

#include "platform/dac/standin/plsql/PlsqlCompiler.h"
#include "platform/dac/standin/StandinFunctions.h"

namespace dac::standin::plsql {

namespace {

// The type as ALL_ARGUMENTS names it.
QString ArgumentType(const TTypeRef& t)
{
    // A missing type gives a null string, which row() below stores as a NULL DATA_TYPE; the
    // placeholder row of a procedure without parameters comes this way.
    if (!t) return QString();
    switch (t->Kind) {
    // The kind alone does not tell the binary floating types from NUMBER, so the name decides:
    // BINARY_DOUBLE keeps its name, while another Number type is listed as NUMBER.
    case TType::K::Number: return t->Name == QLatin1String("BINARY_DOUBLE") || t->Name == QLatin1String("BINARY_FLOAT") ? t->Name : QStringLiteral("NUMBER");
    case TType::K::Integer:
        // INTEGER is a subtype of NUMBER in Oracle and is listed so; the other types of this kind
        // are listed as BINARY_INTEGER.
        return t->Name == QLatin1String("INTEGER") ? QStringLiteral("NUMBER") : QStringLiteral("BINARY_INTEGER");
    case TType::K::Varchar: return t->Name == QLatin1String("ROWID") ? t->Name : t->Name == QLatin1String("LONG") ? t->Name : QStringLiteral("VARCHAR2");
    case TType::K::Char: return QStringLiteral("CHAR");
    case TType::K::Date: return QStringLiteral("DATE");
    case TType::K::Timestamp: return QStringLiteral("TIMESTAMP");
    case TType::K::Boolean: return QStringLiteral("PL/SQL BOOLEAN");
    case TType::K::Clob: return QStringLiteral("CLOB");
    case TType::K::Blob: return QStringLiteral("BLOB");
    case TType::K::Raw: return QStringLiteral("RAW");
    case TType::K::Record: return QStringLiteral("PL/SQL RECORD");
    // IndexBy is tested before Limit: an associative array is a PL/SQL TABLE, a bounded collection
    // a VARRAY, and what has neither is a nested TABLE.
    case TType::K::Collection: return t->IndexBy ? QStringLiteral("PL/SQL TABLE") : t->Limit ? QStringLiteral("VARRAY") : QStringLiteral("TABLE");
    case TType::K::RefCursor: return QStringLiteral("REF CURSOR");
    case TType::K::Any: return QString();
    }
    return QString();
}

} // namespace

// Replaces the dictionary rows of one unit by deleting the old ones first, so recording it twice
// leaves one set. CompileUnitHere calls it also when the compile had errors; the rows then show
// whatever was parsed.
void TEngine::RecordUnit(const TUnit& u)
{
    const QString owner = u.Owner, name = u.Name, type = u.Type;
    FHost.Exec(QStringLiteral("DELETE FROM \"KS$DEPENDENCIES\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3"), {owner, name, type});
    for (const QString& used : u.Uses) {
        // An entry of Uses is owner, name and type joined by line feeds, as in
        // "SYS\nDBMS_OUTPUT\nPACKAGE". The three parts are indexed without a test, so whoever
        // fills Uses must keep that form.
        const QStringList parts = used.split(u'\n');
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$DEPENDENCIES\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, 'HARD')"), {owner, name, type, parts[0], parts[1], parts[2]});
    }
    // A package body's dependency on its specification, as Oracle records it.
    if (type == QLatin1String("PACKAGE BODY") && !u.Uses.contains(owner + u'\n' + name + QStringLiteral("\nPACKAGE")))
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$DEPENDENCIES\" VALUES (?1, ?2, ?3, ?1, ?2, 'PACKAGE', NULL, 'HARD')"), {owner, name, type});
    // A package body or a trigger has dependencies but lists no subprograms, so it is done here.
    if (type != QLatin1String("PROCEDURE") && type != QLatin1String("FUNCTION") && type != QLatin1String("PACKAGE")) return;
    const bool package = type == QLatin1String("PACKAGE");
    FHost.Exec(QStringLiteral("DELETE FROM \"KS$ARGUMENTS\" WHERE OWNER = ?1 AND %1 = ?2").arg(package ? QStringLiteral("PACKAGE_NAME") : QStringLiteral("OBJECT_NAME")),
               {owner, name});
    FHost.Exec(QStringLiteral("DELETE FROM \"KS$PROCEDURES\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"), {owner, name, type});
    std::vector<const TSubprogram*> subprograms;
    if (package && u.Spec) {
        for (const auto& sp : u.Spec->Subprograms) subprograms.push_back(sp.get());
        // The row of the package itself has number 0 and no procedure name; its subprograms count
        // from 1. A standalone procedure or function has one row, with number 1.
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$PROCEDURES\" VALUES (?1, ?2, NULL, 0, NULL, ?3)"), {owner, name, type});
    } else if (u.Main) {
        subprograms.push_back(u.Main.get());
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$PROCEDURES\" VALUES (?1, ?2, NULL, 1, NULL, ?3)"), {owner, name, type});
    }
    int id = 0;
    for (const TSubprogram* sp : subprograms) {
        ++id;
        // Overloads are numbered in their order; a name of its own has none.
        int overload = 0, count = 0;
        // The loop counts the subprograms of this name and notes where sp stands among them. For
        // P, Q, P the two P get overloads 1 and 2 with ids 1 and 3, and Q gets NULL because its
        // count is 1.
        for (const TSubprogram* other : subprograms)
            if (other->Name == sp->Name) {
                ++count;
                if (other == sp) overload = count;
            }
        const QVariant overloadText = count > 1 ? QVariant(QString::number(overload)) : QVariant();
        if (package)
            FHost.Exec(QStringLiteral("INSERT INTO \"KS$PROCEDURES\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)"), {owner, name, sp->Name, id, overloadText, type});
        const QVariant objectName = package ? sp->Name : name;
        const QVariant packageName = package ? QVariant(name) : QVariant();
        int sequence = 0;
        // Writes one argument row at data level 0; the fields of a record are not listed below it.
        // SEQUENCE grows with each row of the subprogram, while POSITION comes from the caller.
        auto row = [&](const QVariant& argument, int position, const TTypeRef& t, bool defaulted, const QString& inOut) {
            const QString dataType = ArgumentType(t);
            FHost.Exec(QStringLiteral("INSERT INTO \"KS$ARGUMENTS\"(OWNER, OBJECT_NAME, PACKAGE_NAME, OVERLOAD, SUBPROGRAM_ID, ARGUMENT_NAME, POSITION,"
                                      " SEQUENCE, DATA_LEVEL, DATA_TYPE, DEFAULTED, IN_OUT, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, PLS_TYPE,"
                                      " CHAR_LENGTH, CHAR_USED) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"),
                       {owner, objectName, packageName, overloadText, id, argument, position, sequence++, dataType.isEmpty() ? QVariant() : dataType,
                        defaulted ? QStringLiteral("Y") : QStringLiteral("N"), inOut, QVariant(), QVariant(), QVariant(),
                        t && !t->Name.isEmpty() ? QVariant(t->Name) : QVariant(), QVariant(), QVariant()});
        };
        // The result of a function is its nameless argument at position 0, so for F(A, B) the
        // positions and the sequence both run 0, 1, 2. A procedure's first parameter has position
        // 1 but sequence 0.
        if (sp->IsFunction) row(QVariant(), 0, sp->Return, false, QStringLiteral("OUT"));
        // A procedure without parameters still gets one row, without name or type, so that it
        // appears in the argument list.
        if (sp->Params.empty() && !sp->IsFunction) row(QVariant(), 1, nullptr, false, QStringLiteral("IN"));
        int position = 0;
        for (const TParam& p : sp->Params)
            row(p.Name, ++position, p.Type, p.Default != nullptr,
                p.Mode == TParam::TMode::In ? QStringLiteral("IN") : p.Mode == TParam::TMode::Out ? QStringLiteral("OUT") : QStringLiteral("IN/OUT"));
    }
}

// Load writes no dictionary rows for built-in packages, so those whose arguments are to be listed
// are compiled through Unit and recorded here. One that gives no valid unit is passed over.
void TEngine::RecordBuiltinArguments()
{
    for (const char* name : {"DBMS_OUTPUT", "DBMS_UTILITY", "DBMS_TRANSACTION"})
        if (TUnit* u = Unit(QStringLiteral("SYS"), QString::fromLatin1(name), QStringLiteral("PACKAGE"))) RecordUnit(*u);
}

bool TEngine::IsInvalid(const QString& owner, const QString& name, const QString& type)
{
    // Called for its effect: it loads the unit into FUnits. Its result is no use here, being null
    // both for a missing unit and for an invalid one.
    Unit(owner, name, type);
    const auto it = FUnits.find(owner + u'\n' + name + u'\n' + type);
    // A null entry means that there is no such object, which does not count as invalid; an entry
    // with Valid unset is one that failed to compile.
    return it != FUnits.end() && it->second && !it->second->Valid;
}

bool TEngine::MayExecute(const QString& owner, const QString& name)
{
    const QString user = FHost.Functions().User ? FHost.Functions().User() : QString();
    // The owner needs no grant. Others need EXECUTE granted to themselves or to PUBLIC; roles are
    // not looked at.
    if (user == owner) return true;
    return !FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND PRIVILEGE = 'EXECUTE'"
                                      " AND GRANTEE IN (?3, 'PUBLIC')"),
                        {owner, name, user})
                .isEmpty();
}

} // namespace dac::standin::plsql
