#include "browser/UObjectsOperations_Query.h"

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
    return Kind == igTable || Kind == igView || Kind == igMaterialized_View;
}
} // namespace

QString QueryObjectText(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& DBLink)
{
    if (!Queried(Kind)) return QString();
    const QString objName = GetFullVariantObjName(Owner, Name, QString());
    QStringList items;
    if (Prefs().Get(Pref::CBQueryDataGenScrWithColNames) && DM && DM->OraSessionMain->Connected()) {
        dac::TOraQuery* q = DM->OraQuery1;
        q->Close();
        q->SetSQL(QStringLiteral("select column_name from sys.all_tab_columns") + DBLink + QStringLiteral(" where owner='") + Owner
                  + QStringLiteral("' and table_name='") + Name + QStringLiteral("' order by column_id"));
        try {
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
    const bool alias = Prefs().Get(Pref::CBQueryDataAddAliasForObject);
    if (alias)
        for (QString& item : items) item.prepend(QStringLiteral("t."));
    return QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral("\r\n  from ") + objName + DBLink
           + (alias ? QStringLiteral(" t") : QString());
}

void RegisterQueryObjectRoutes()
{
    Routes().QueriesKind = Queried;
    Routes().QueryObject = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString&,
                              const QString& DBLink) {
        const QString text = QueryObjectText(Kind, Owner, Name, ReadOnly, DBLink);
        if (text.isEmpty()) return;
        NewSQLWindowWithTextAndExecute(text, QString());
        AddIntoRecentObjects(Kind, Owner, Name);
    };
}

} // namespace UObjectsOperations
