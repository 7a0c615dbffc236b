#pragma once
// What a data column's Tag says (a TColumnEh of the grid, a TRowEh of the one-record grid):
// the result page sets it when it lays out its columns and the cell painters and cell
// editors read it back.
//
// 0 (ColumnTagNone): the column shows and edits its value.
// Otherwise the tag is the provider field's type code (db::TFieldType) of a placeholder type:
// the memory table holds the type's placeholder text and the value stays in the provider
// query (LOB, BFILE, LONG, LONG RAW, XML, cursor, collection, object). Such a column always
// shows its edit button, read-only or not.
//
// Long strings are no tag: a column whose field wants an edit button by its type and size
// (FieldWantsEditButton) keeps tag 0.

#include <QVariant>

#include "platform/data/DB.h"

namespace grid {

constexpr int ColumnTagNone = 0;

// The placeholder types: their values stay in the provider query.
bool IsPlaceholderFieldType(int fieldType);
// The tag of a column over a provider field of this type: the type, or ColumnTagNone.
inline int PlaceholderTagOf(int providerFieldType)
{
    return IsPlaceholderFieldType(providerFieldType) ? providerFieldType : ColumnTagNone;
}
// The placeholder type a tag holds; ColumnTagNone for a column shown as its value.
int PlaceholderTypeOfTag(const QVariant& tag);

// What a tagged column holds, for choosing its editor or exporter.
enum class TColumnValueKind {
    Plain,        // tag 0
    Lob,          // BLOB, CLOB, BFILE (ftBlob, ftOraBlob, ftOraClob, ftOraBFile)
    Long,         // LONG, LONG RAW (ftMemo, ftOraLong, ftOraLongRaw)
    Xml,          // XMLTYPE (ftOraXML)
    Cursor,       // REF CURSOR, CURSOR(...) (ftCursor)
    Collection,   // nested table, varray (ftDataSet)
    Object,       // object type (ftADT)
};
TColumnValueKind ColumnValueKindOfTag(const QVariant& tag);

// Long strings: text types (ftString, ftFixedChar, ftWideString, ftGuid, ftFixedWideChar) of
// more than 19 characters.
bool IsLongStringType(int fieldType, int size);
// The edit-button rule by field alone: a field that is not read-only and is a long string or
// of type ftVarBytes, ftBlob, ftMemo, ftGraphic, ftOraBlob, ftOraClob or ftWideMemo.
bool FieldWantsEditButton(const db::TField* field);

// Whether a grid title may sort by a field of this type.
bool ColumnCanSort(int fieldType);

} // namespace grid
