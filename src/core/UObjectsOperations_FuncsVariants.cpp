// The overloads of a stored subprogram as signature texts, read from the argument rows of
// DM->QProcParams (the rows of all overloads; its filter picks one).

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UObjectsOperations.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"

namespace UObjectsOperations {

namespace {

// The signature from the current row on: "function name(arg in type, ...)".
QString GetFuncString(dac::TOraQuery* q, const QString& pProcName)
{
    auto field = [q](const char* name) { return q->FieldByName(QLatin1String(name)); };
    auto text = [&](const char* name) { return field(name)->AsString(); };
    QString s;
    if (field("argument_name")->IsNull()) {
        if (text("in_out") == QLatin1String("OUT")) {
            s = QStringLiteral("function ");
            q->Next();
        } else {
            s = QStringLiteral("procedure ");
        }
    } else {
        s = QStringLiteral("procedure ");
    }
    s += pProcName;
    if (!q->Eof()) s += u'(';
    for (; !q->Eof(); q->Next()) {
        s += text("argument_name").toLower() + u' ';
        const QString inOut = text("in_out");
        if (!inOut.isEmpty()) s += inOut.toLower().replace(u'/', u' ') + u' ';
        const QString dataType = text("data_type");
        QString type;
        if (dataType == QLatin1String("OBJECT") || dataType == QLatin1String("TABLE")
            || dataType == QLatin1String("PL/SQL RECORD"))
            type = UFunc::AnsiLowerCaseForObjNameCharByChar(
                GetFullVariantObjName(text("type_owner"), text("type_name"), text("type_subname")));
        else
            type = UFunc::GetFieldTypeLabel(dataType, text("data_precision"), text("data_scale"), text("data_length"),
                                            text("data_length"), text("char_used"), text("char_length"))
                       .toLower();
        s += type.replace(u',', u'.') + QStringLiteral(", ");
    }
    if (s.contains(QLatin1String(", "))) {
        s.chop(2);
        s += u')';
    }
    return s;
}

} // namespace

void GetFuncsVariants(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                      const QString& AObjectProcFunc, const QString& pProcName, QStringList& sl)
{
    dac::TOraQuery* q = DM ? DM->QProcParams : nullptr;
    if (!q || !q->Session() || !q->Session()->Connected()) return;
    q->Close();
    q->SetFilter(QString());
    q->SetFiltered(false);
    q->ParamByName(QStringLiteral("o"))->SetAsString(AObjectOwner);
    const bool member = AObjectType == igPackageProcFunc || AObjectType == igPackageProcFuncResultTable;
    q->MacroByName(QStringLiteral("p"))->SetValue(member ? QStringLiteral("=:y") : QStringLiteral("is null"));
    q->ParamByName(QStringLiteral("n"))->SetAsString(member ? AObjectProcFunc : AObjectName);
    if (member) {
        dac::TOraParam* y = q->Params().FindParam(QStringLiteral("y"));
        if (!y) y = q->Params().CreateParam(db::ftString, QStringLiteral("y"), db::ptInput);
        y->SetAsString(AObjectName);
    }
    try {
        q->Open();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    if (!q->IsEmpty() && !q->FieldByName(QStringLiteral("overload"))->IsNull()) {
        q->SetFilter(QStringLiteral("overload=1"));
        q->SetFiltered(true);
        for (int n = 1; n == 1 || !q->IsEmpty();) {
            q->First();
            if (!q->IsEmpty()) sl << GetFuncString(q, pProcName);
            ++n;
            q->SetFilter(QStringLiteral("overload=%1").arg(n));
        }
    }
    if (sl.isEmpty() && !q->IsEmpty()) {
        q->First();
        sl << GetFuncString(q, pProcName);
    }
}

} // namespace UObjectsOperations
