#include "browser/UObjectsOperations_Query.h"

#include <QRegularExpression>

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"

namespace UObjectsOperations {

namespace {
bool Queried(TObjectTypeIg Kind)
{
    switch (Kind) {
    case igTable: case igView: case igMaterialized_View: case igRecycle_Bin_Table: case igFunction:
    case igPackageProcFuncResultTable:
        return true;
    default:
        return false;
    }
}

bool TableFunction(TObjectTypeIg Kind)
{
    return Kind == igFunction || Kind == igPackageProcFuncResultTable;
}
} // namespace

QString QueryObjectText(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& DBLink,
                        const QString& ProcFunc)
{
    if (!Queried(Kind)) return QString();
    const bool alias = Prefs().Get(Pref::CBQueryDataAddAliasForObject);
    QString objName = GetFullVariantObjName(Owner, Name, QString());
    if (TableFunction(Kind)) {
        QString procName, resultType;
        bool isFunction = false, cancelled = false;
        // A standalone function may come with its own name as the member: only a package's is used.
        const QString member = Kind == igPackageProcFuncResultTable ? ProcFunc : QString();
        QString params = GetFuncParams(Kind, Owner, Name, member, 22, procName, resultType, isFunction, &cancelled);
        if (cancelled) return QString();
        // Continuation lines of the parameter list stand under its first parameter.
        const QString head = QStringLiteral("  from table(") + procName + u'(';
        params.replace(QRegularExpression(QStringLiteral("\n +")), u'\n' + QString(head.size(), u' '));
        objName = QStringLiteral("table(") + procName + params + u')';
    }
    QStringList items;
    if (!TableFunction(Kind) && Prefs().Get(Pref::CBQueryDataGenScrWithColNames) && DM && DM->OraSessionMain->Connected()) {
        dac::TOraQuery* q = DM->OraQuery1;
        q->Close();
        q->SetSQL(QStringLiteral("select column_name from sys.all_tab_columns") + DBLink
                  + QStringLiteral(" where owner = :o and table_name = :n order by column_id"));
        try {
            q->ParamByName(QStringLiteral("o"))->SetAsString(Owner);
            q->ParamByName(QStringLiteral("n"))->SetAsString(Name);
            q->Open();
            for (q->First(); !q->Eof(); q->Next()) items << UFunc::AnsiLowerCaseForObjName(q->Fields().Fields(0)->AsString());
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // Without the column list the query selects everything.
            items.clear();
        }
        q->Close();
    }
    if (items.isEmpty()) items << QStringLiteral("*");
    if (Kind == igTable && !ReadOnly) items << QStringLiteral("rowid");
    if (alias)
        for (QString& item : items) item.prepend(QStringLiteral("t."));
    return QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral("\r\n  from ") + objName + DBLink
           + (alias ? QStringLiteral(" t") : QString());
}

bool QueryObjectWindow(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& ProcFunc,
                 const QString& DBLink)
{
    const QString text = QueryObjectText(Kind, Owner, Name, ReadOnly, DBLink, ProcFunc);
    if (text.isEmpty()) return false;
    NewSQLWindowWithTextAndExecute(text, QString());
    AddIntoRecentObjects(Kind, Owner, Name);
    return true;
}

void RegisterQueryObjectRoutes()
{
    Routes().QueriesKind = Queried;
    Routes().QueryObject = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                              const QString& ProcFunc, const QString& DBLink) {
        QueryObjectWindow(Kind, Owner, Name, ReadOnly, ProcFunc, DBLink);
    };
}

} // namespace UObjectsOperations
