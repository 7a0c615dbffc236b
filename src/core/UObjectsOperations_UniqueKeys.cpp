// The unique keys of a table, for exports that need key columns.

#include "core/UObjectsOperations.h"

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "platform/dac/OraAccess.h"

namespace UObjectsOperations {

QString GetUniqueIndexesColumns(const QString& Owner, const QString& Table)
{
    if (!DM || !DM->OraQuery2 || !DM->OraQuery2->Session() || !DM->OraQuery2->Session()->Connected()) return QString();
    dac::TOraQuery* q = DM->OraQuery2;
    q->Close();
    q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("GetUniqueIndexes")));
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Table});
    q->Open();
    QStringList lines;
    QString index, columns;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString name = q->FieldByName(QStringLiteral("INDEX_NAME"))->AsString();
        const QString column = q->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        if (name != index && !index.isNull()) {
            lines << columns;
            columns.clear();
        }
        index = name;
        columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + column;
    }
    if (!index.isNull()) lines << columns;
    q->Close();
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace UObjectsOperations
