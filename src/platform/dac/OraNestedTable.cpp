// The rows of a collection value: one record per element, read from the value the row came with.

#include "platform/dac/OraNestedTable.h"

namespace dac {

void TOraNestedTable::SetDataSetField(const db::TField* field)
{
    if (!field) throw db::EDatabaseError(QStringLiteral("Field is not defined"));
    if (field->DataType() != db::ftDataSet)
        throw db::EDatabaseError(QStringLiteral("Field '%1' holds no collection").arg(field->FieldName()));
    const QVariant v = field->Value();
    SetCollection(v.metaType() == QMetaType::fromType<TOraCollectionRef>() ? v.value<TOraCollectionRef>()
                                                                         : TOraCollectionRef());
}

void TOraNestedTable::SetCollection(const TOraCollectionRef& collection)
{
    if (Active()) Close();
    FCollection = collection;
    // A null collection still has its element column, so the table shows the column heading.
    if (collection) {
        FElement = collection->Element;
        FHasElement = true;
    }
}

void TOraNestedTable::InternalOpen()
{
    FieldDefs().Clear();
    TOraColumn element = FHasElement ? FElement : TOraColumn();
    if (!FHasElement) {
        element.TypeCode = OraType::VARCHAR2;
        element.Size = element.CharLength = 4000;
    }
    element.Name = QStringLiteral("COLUMN_VALUE");
    TOraDataSetOptions options;
    options.RequiredFields = false;
    AddColumnFieldDef(FieldDefs(), element.Name, element, options);
    FNext = 0;
    SetCursorExhausted(!FCollection || FCollection->Items.empty());
}

void TOraNestedTable::InternalClose()
{
    FNext = 0;
}

int TOraNestedTable::FetchRecords(int maxCount)
{
    if (!FCollection) {
        SetCursorExhausted(true);
        return 0;
    }
    const std::vector<QVariant>& items = FCollection->Items;
    int added = 0;
    QVariantList row(1);
    while (FNext < items.size() && added < maxCount) {
        row[0] = items[FNext++];
        AppendFetchedRow(row);
        ++added;
    }
    if (FNext >= items.size()) SetCursorExhausted(true);
    return added;
}

} // namespace dac
