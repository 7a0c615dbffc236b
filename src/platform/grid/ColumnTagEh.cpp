#include "platform/grid/ColumnTagEh.h"

namespace grid {

bool IsPlaceholderFieldType(int fieldType)
{
    switch (fieldType) {
    case db::ftBlob: case db::ftMemo: case db::ftCursor: case db::ftADT: case db::ftDataSet: case db::ftOraBlob:
    case db::ftOraClob: case db::ftOraBFile: case db::ftOraXML: case db::ftOraLong: case db::ftOraLongRaw:
        return true;
    default:
        return false;
    }
}

int PlaceholderTypeOfTag(const QVariant& tag)
{
    bool ok = false;
    const int type = tag.toInt(&ok);
    return ok && IsPlaceholderFieldType(type) ? type : ColumnTagNone;
}

TColumnValueKind ColumnValueKindOfTag(const QVariant& tag)
{
    switch (PlaceholderTypeOfTag(tag)) {
    case db::ftBlob: case db::ftOraBlob: case db::ftOraClob: case db::ftOraBFile: return TColumnValueKind::Lob;
    case db::ftMemo: case db::ftOraLong: case db::ftOraLongRaw: return TColumnValueKind::Long;
    case db::ftOraXML: return TColumnValueKind::Xml;
    case db::ftCursor: return TColumnValueKind::Cursor;
    case db::ftDataSet: return TColumnValueKind::Collection;
    case db::ftADT: return TColumnValueKind::Object;
    default: return TColumnValueKind::Plain;
    }
}

bool IsLongStringType(int fieldType, int size)
{
    switch (fieldType) {
    case db::ftString: case db::ftFixedChar: case db::ftWideString: case db::ftGuid: case db::ftFixedWideChar:
        return size > 19;
    default:
        return false;
    }
}

bool FieldWantsEditButton(const db::TField* field)
{
    if (!field || field->ReadOnly()) return false;
    switch (field->DataType()) {
    case db::ftVarBytes: case db::ftBlob: case db::ftMemo: case db::ftGraphic: case db::ftOraBlob:
    case db::ftOraClob: case db::ftWideMemo:
        return true;
    default:
        return IsLongStringType(field->DataType(), field->Size());
    }
}

bool ColumnCanSort(int fieldType)
{
    switch (fieldType) {
    case db::ftUnknown: case db::ftBytes: case db::ftVarBytes: case db::ftBlob: case db::ftGraphic:
    case db::ftParadoxOle: case db::ftDBaseOle: case db::ftTypedBinary: case db::ftCursor: case db::ftADT:
    case db::ftArray: case db::ftReference: case db::ftDataSet: case db::ftOraBlob: case db::ftOraClob:
    case db::ftVariant: case db::ftInterface: case db::ftIDispatch: case db::ftOraTimeStamp:
    case db::ftOraInterval: case db::ftConnection: case db::ftParams: case db::ftStream: case db::ftObject:
    case db::ftOraBFile: case db::ftOraIntervalYM: case db::ftOraIntervalDS: case db::ftOraTimeStampTZ:
    case db::ftOraXML: case db::ftOraLongRaw: case db::ftOraRaw:
        return false;
    default:
        return true;
    }
}

} // namespace grid
