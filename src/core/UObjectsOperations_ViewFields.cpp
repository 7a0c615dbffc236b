#include "core/UObjectsOperations_ViewFields.h"

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"

namespace UObjectsOperations {

QString GetViewFields(const QString& FObjectOwner, const QString& FObjectName, const QString& FObjectDBLink)
{
    if (!Prefs().Get(Pref::CBAddFieldsListIntoViewScript) || !DM || !DM->OraSessionMain->Connected()) return QString();
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QStringLiteral("select column_name from sys.all_tab_columns") + FObjectDBLink
             + QStringLiteral(" where owner=:o and table_name=:n order by column_id"));
    UDM::SetQueryParams(&q, {QStringLiteral("o"), QStringLiteral("n")}, {FObjectOwner, FObjectName});
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next()) names << UFunc::AnsiUpperCaseForObjName(q.Fields().Fields(0)->AsString());
    q.Close();
    return names.isEmpty() ? QString() : QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace UObjectsOperations
