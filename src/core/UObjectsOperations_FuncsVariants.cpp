// The overloads of a stored subprogram as signature texts, read from the argument rows of
// DM->QProcParams (the rows of all overloads; its filter picks one); the parameter list of the
// test window's call and the check of the units' debug information.

#include <QMainWindow>
#include <QScopeGuard>
#include <algorithm>
#include <map>
#include <vector>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmSelectOverloadingFunctions.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectTypes.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace UObjectsOperations {

namespace {

// One argument row of the query, read once: the overloads are told apart here rather than by a
// filter a signature, which would read every row again for each overload.
struct TArgRow {
    // Null is kept apart from an empty text because it carries meaning: a first row with a null
    // name and direction OUT is a function's result, and a null overload marks a subprogram that
    // is not overloaded.
    bool NameNull = false, OverloadNull = false;
    int Overload = 0;
    QString Name, InOut, DataType, Precision, Scale, Length, CharUsed, CharLength, TypeOwner, TypeName, TypeSubname;
};

// The query must be open. The fields are looked up once, before the loop, and give the values of
// whichever row is current. Afterwards the query stands behind its last row, so a later reader has
// to call First() again.
std::vector<TArgRow> ReadArgRows(dac::TOraQuery* q)
{
    auto field = [q](const char* name) { return q->FieldByName(QLatin1String(name)); };
    db::TField *name = field("argument_name"), *inOut = field("in_out"), *dataType = field("data_type"),
               *precision = field("data_precision"), *scale = field("data_scale"), *length = field("data_length"),
               *charUsed = field("char_used"), *charLength = field("char_length"), *overload = field("overload"),
               *typeOwner = field("type_owner"), *typeName = field("type_name"), *typeSubname = field("type_subname");
    std::vector<TArgRow> rows;
    for (q->First(); !q->Eof(); q->Next()) {
        TArgRow r;
        r.NameNull = name->IsNull();
        r.OverloadNull = overload->IsNull();
        r.Overload = r.OverloadNull ? 0 : overload->AsInteger();
        r.Name = name->AsString();
        r.InOut = inOut->AsString();
        r.DataType = dataType->AsString();
        r.Precision = precision->AsString();
        r.Scale = scale->AsString();
        r.Length = length->AsString();
        r.CharUsed = charUsed->AsString();
        r.CharLength = charLength->AsString();
        r.TypeOwner = typeOwner->AsString();
        r.TypeName = typeName->AsString();
        r.TypeSubname = typeSubname->AsString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// The signature of one overload's rows: "function name(arg in type, ...)".
QString GetFuncString(const std::vector<const TArgRow*>& rows, const QString& pProcName)
{
    auto it = rows.cbegin();
    QString s;
    // The result row is recognised in first place alone and is skipped, as the signature names
    // arguments. Anything else there makes the text a procedure.
    if (it != rows.cend() && (*it)->NameNull && (*it)->InOut == QLatin1String("OUT")) {
        s = QStringLiteral("function ");
        ++it;
    } else {
        s = QStringLiteral("procedure ");
    }
    s += pProcName;
    // Opened just when an argument follows, so a subprogram without arguments is written without
    // parentheses.
    if (it != rows.cend()) s += u'(';
    for (; it != rows.cend(); ++it) {
        const TArgRow& r = **it;
        s += r.Name.toLower() + u' ';
        // The dictionary writes IN/OUT; the signature shows "in out".
        if (!r.InOut.isEmpty()) s += r.InOut.toLower().replace(u'/', u' ') + u' ';
        QString type;
        // These data types say nothing by themselves, so the declared type's qualified name is
        // written instead.
        if (r.DataType == QLatin1String("OBJECT") || r.DataType == QLatin1String("TABLE") || r.DataType == QLatin1String("PL/SQL RECORD"))
            type = UFunc::AnsiLowerCaseForObjNameCharByChar(GetFullVariantObjName(r.TypeOwner, r.TypeName, r.TypeSubname));
        else
            type = UFunc::GetFieldTypeLabel(r.DataType, r.Precision, r.Scale, r.Length, r.Length, r.CharUsed, r.CharLength).toLower();
        // A comma inside a type becomes a dot, number(10,2) turning into number(10.2), so commas
        // in the list separate arguments.
        s += type.replace(u',', u'.') + QStringLiteral(", ");
    }
    // Each argument leaves ", " behind it. The last one is cut and replaced by the parenthesis:
    // "procedure p(a in number, " becomes "procedure p(a in number)".
    if (s.contains(QLatin1String(", "))) {
        s.chop(2);
        s += u')';
    }
    return s;
}

} // namespace

// Appends to sl without clearing it, and leaves the query open for GetFuncParams, which reads the
// chosen overload from the same rows. With no connection, a failed query or no rows, sl stays as
// it was.
void GetFuncsVariants(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                      const QString& AObjectProcFunc, const QString& pProcName, QStringList& sl)
{
    dac::TOraQuery* q = DM ? DM->QProcParams : nullptr;
    if (!q || !q->Session() || !q->Session()->Connected()) return;
    q->Close();
    // A filter left by an earlier call would hide rows of the new subprogram.
    q->SetFilter(QString());
    q->SetFiltered(false);
    q->ParamByName(QStringLiteral("o"))->SetAsString(AObjectOwner);
    // For a package's routine, n is the routine and y the package, and the macro compares with y.
    // For a standalone one, n is the object itself and the macro asks for null. Routine RUN in
    // package PKG gives n = RUN and y = PKG.
    const bool member = AObjectType == igPackageProcFunc || AObjectType == igPackageProcFuncResultTable;
    q->MacroByName(QStringLiteral("p"))->SetValue(member ? QStringLiteral("=:y") : QStringLiteral("is null"));
    q->ParamByName(QStringLiteral("n"))->SetAsString(member ? AObjectProcFunc : AObjectName);
    if (member) {
        // The parameter y occurs in the text just while the macro holds "=:y", so it may have to
        // be created here.
        dac::TOraParam* y = q->Params().FindParam(QStringLiteral("y"));
        if (!y) y = q->Params().CreateParam(db::ftString, QStringLiteral("y"), db::ptInput);
        y->SetAsString(AObjectName);
    }
    try {
        q->Open();
    } catch (const rtl::EAbort&) {
        // A silent abort passes on to the caller; other errors are shown, and the test of Active()
        // below then ends the call.
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    if (!q->Active() || q->IsEmpty()) return;
    const std::vector<TArgRow> rows = ReadArgRows(q);
    if (rows.front().OverloadNull) {
        // Pointers into rows, which is const and outlives them, so no row is copied for a
        // signature.
        std::vector<const TArgRow*> all;
        for (const TArgRow& r : rows) all.push_back(&r);
        sl << GetFuncString(all, pProcName);
        return;
    }
    // Overloads 1, 2, ... up to the first number (past 1) without rows, where the filter stays.
    std::map<int, std::vector<const TArgRow*>> overloads;
    for (const TArgRow& r : rows)
        if (!r.OverloadNull) overloads[r.Overload].push_back(&r);
    // A missing number 1 is passed over, but the first gap after it ends the list. With overloads
    // 1, 2 and 3 there are three signatures and n stops at 4.
    int n = 1;
    for (;; ++n) {
        const auto found = overloads.find(n);
        if (found != overloads.end()) sl << GetFuncString(found->second, pProcName);
        else if (n > 1) break;
    }
    // The number n has no rows, so the query now looks empty. Whoever reads it next must set a
    // filter first, as GetFuncParams does in both of its branches.
    q->SetFilter(QStringLiteral("overload=%1").arg(n));
    q->SetFiltered(true);
}

} // namespace UObjectsOperations

// ---- the parameter list of a test call and the units' debug information

namespace UObjectsOperations {

// Gets the signatures, lets the user choose if there are several, then reads the chosen rows for
// the result and the named parameters. An empty return can mean no parameters, no rows or a
// cancelled choice; Cancelled tells the last one apart.
QString GetFuncParams(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                      const QString& AObjectProcFunc, int ALen, QString& pProcName, QString& ResultType,
                      bool& IsFunction, bool* Cancelled)
{
    ResultType.clear();
    IsFunction = false;
    if (Cancelled) *Cancelled = false;
    // The column where the first parameter will stand in the call line. It starts from the
    // caller's indent and grows with what is written before the parameter.
    int len = ALen;
    pProcName = UFunc::AnsiLowerCaseForObjNameCharByChar(GetFullVariantObjName(AObjectOwner, AObjectName, AObjectProcFunc));
    QStringList variants;
    GetFuncsVariants(AObjectType, AObjectOwner, AObjectName, AObjectProcFunc, pProcName, variants);
    dac::TOraQuery* q = DM ? DM->QProcParams : nullptr;
    if (!q) return QString();
    if (variants.size() > 1) {
        TFrmSelectOverloadingFunctions dialog(UMainWindow::Form());
        db::TMemTableEh* t = dialog.MT_SelectOverloading;
        t->EmptyTable();
        for (int i = 0; i < variants.size(); ++i) {
            t->Append();
            // The position plus one equals the overload number while the overloads run from 1
            // without a gap; it becomes the filter below.
            t->FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
            t->FieldByName(QStringLiteral("Func"))->SetAsString(variants[i]);
            t->Post();
        }
        t->First();
        if (vcl::UI().ExecDialog(&dialog) != vcl::mrOk) {
            if (Cancelled) *Cancelled = true;
            return QString();
        }
        q->SetFilter(QStringLiteral("overload=%1").arg(t->FieldByName(QStringLiteral("ID"))->AsInteger()));
        q->SetFiltered(true);
    } else {
        // Also needed with a single overload: GetFuncsVariants then leaves the filter on number 2,
        // which has no rows.
        q->SetFilter(QString());
        q->SetFiltered(false);
    }
    if (!q->Active() || q->IsEmpty()) return QString();
    q->First();
    const auto text = [q](const char* name) { return q->FieldByName(QLatin1String(name))->AsString(); };
    if (q->FieldByName(QStringLiteral("argument_name"))->IsNull() && text("in_out") == QLatin1String("OUT")) {
        IsFunction = true;
        const QString type = text("data_type");
        if (type == QLatin1String("PL/SQL BOOLEAN")) {
            // ResultType is filled for booleans and named types. For another type it stays empty
            // although IsFunction is true, and the caller has to handle that pair.
            ResultType = QStringLiteral("boolean");
            len += 10;
        } else if (type == QLatin1String("OBJECT") || type == QLatin1String("TABLE") || type == QLatin1String("PL/SQL RECORD")) {
            ResultType = UFunc::AnsiLowerCaseForObjNameCharByChar(
                GetFullVariantObjName(text("type_owner"), text("type_name"), text("type_subname")));
            len += 10;
        } else if (AObjectType != igPackageProcFuncResultTable) {
            len += 11;
        }
        // Moves past the result, so the loop below begins at the first argument.
        q->Next();
    } else if (q->FieldByName(QStringLiteral("argument_name"))->IsNull()) {
        q->Next();
    }
    // The extra one is the opening parenthesis. For a procedure scott.run with ALen 0 this gives 9
    // + 1 = 10, and the second parameter starts at column 10, under the first.
    len += int(pProcName.size()) + 1;
    const auto param = [&](const QString& name) {
        // A name in quotes is case-sensitive and stays as it is. P_ID is written as "p_id =>
        // :p_id,".
        const QString written = name.startsWith(u'"') ? name : name.toLower();
        return written + QStringLiteral(" => :") + written + u',';
    };
    QString list;
    for (; !q->Eof(); q->Next()) {
        const QString name = text("argument_name");
        if (name.isEmpty()) continue;
        // Continuation lines stand under the first parameter of the call line.
        if (!list.isEmpty()) list += u'\n' + QString(len, u' ');
        list += param(name);
    }
    if (list.isEmpty()) return QString();
    // Drops the comma behind the last parameter.
    list.chop(1);
    return u'(' + list + u')';
}

// Lists the units the query returns, asks once for all of them, and recompiles them on consent. No
// connection, no rows or a refusal ends it without a change.
void CheckDebugInformationInProc(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName)
{
    if (!DM || !DM->OraSessionMain->Connected() || !DM_SPR) return;
    // A routine and either half of a package lead to the package as a whole, as a routine cannot
    // be compiled alone.
    TObjectTypeIg kind = AObjectType;
    if (kind == igPackageProcFunc || kind == igPackageProcFuncResultTable || kind == igPackage_Header
        || kind == igPackage_Body)
        kind = igPackage;
    const QString t = UObjectTypes::GetObjectTypeAsTextUpper(kind);
    // The counterpart of the unit, so specification and body are found together. A kind without
    // one repeats its own name, which keeps the second parameter filled.
    const QString t2 = t == QLatin1String("PACKAGE")        ? QStringLiteral("PACKAGE BODY")
                       : t == QLatin1String("PACKAGE BODY") ? QStringLiteral("PACKAGE")
                       : t == QLatin1String("TYPE")         ? QStringLiteral("TYPE BODY")
                       : t == QLatin1String("TYPE BODY")    ? QStringLiteral("TYPE")
                                                            : t;
    dac::TOraQuery* q = DM_SPR->QTestDependency;
    const auto close = qScopeGuard([q] { q->Close(); });
    q->ParamByName(QStringLiteral("t"))->SetAsString(t);
    q->ParamByName(QStringLiteral("t2"))->SetAsString(t2);
    q->ParamByName(QStringLiteral("o"))->SetAsString(AObjectOwner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(AObjectName);
    TOraDataSetHelper::OpenRefresh(q);
    if (q->IsEmpty()) return;
    // The rows are copied first, so the question and the statements work from the same list.
    struct TUnit { QString Owner, Name, Type; };
    QList<TUnit> units;
    QString question = QStringLiteral("The following program units doesn't contain debug information.\r\n"
                                      "Recompile with debug information?\r\n");
    for (q->First(); !q->Eof(); q->Next()) {
        TUnit u{q->FieldByName(QStringLiteral("owner"))->AsString(), q->FieldByName(QStringLiteral("object_name"))->AsString(),
                q->FieldByName(QStringLiteral("object_type"))->AsString()};
        units << u;
        question += QStringLiteral("\r\n") + u.Type.toLower() + u' ' + UFunc::AnsiUpperCaseForObjOwnName(u.Owner, u.Name);
    }
    if (!UFunc::UserQ(question)) return;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    // The guard restores the former cursor even if a statement throws.
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    for (const TUnit& u : units) {
        QString type = u.Type;
        if (type == QLatin1String("PACKAGE BODY")) {
            // The package compiles its body too: one statement for both.
            const bool both = std::any_of(units.cbegin(), units.cend(), [&u](const TUnit& o) {
                return o.Type == QLatin1String("PACKAGE") && o.Owner == u.Owner && o.Name == u.Name;
            });
            if (both) continue;
            // Oracle has no "alter package body" statement, so a body listed alone is compiled
            // through its package. If PACKAGE and PACKAGE BODY of PKG are both listed, the body is
            // skipped and one statement remains.
            type = QStringLiteral("PACKAGE");
        } else if (type == QLatin1String("TYPE BODY")) {
            type = QStringLiteral("TYPE");
        }
        // Owner and name are converted separately, so each gets quotes on its own need; the result
        // reads like "alter package SCOTT.PKG compile debug".
        UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("alter ") + type.toLower() + u' '
                                      + UFunc::AnsiUpperCaseForObjName(u.Owner) + u'.'
                                      + UFunc::AnsiUpperCaseForObjName(u.Name) + QStringLiteral(" compile debug"));
    }
}

} // namespace UObjectsOperations
