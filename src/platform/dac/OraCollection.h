#pragma once
// Cursor and collection values of result columns. Collection values of the driver interface (OraDriver.h): a column of a nested table or VARRAY
// type of scalars is described with the type code OraType::NAMED_COLLECTION (OCI's typecode of a
// named collection; TypeName and SchemaName name the type) and its values travel as
// TOraCollectionRef, read with their row: the elements in order, each in the form its element
// type travels in (the value table of OraDriver.h); a null element is an invalid QVariant.

#include "platform/dac/OraDriver.h"

namespace dac {

namespace OraType {
constexpr int NAMED_COLLECTION = 122;   // nested table or VARRAY of scalars
}

struct TOraCollection {
    TOraColumn Element;         // the element type, named COLUMN_VALUE as Oracle names it
    std::vector<QVariant> Items;
};
using TOraCollectionRef = std::shared_ptr<const TOraCollection>;

// Whether a cursor value (a cursor column's, a cursor parameter's) can still give rows: it has
// not been read to its end. A cursor that gave no rows at all counts as not read, as a driver
// may know its end before the first fetch.
inline bool CursorCanFetch(const TOraCursorRef& cursor)
{
    return cursor && (!cursor->Eof() || cursor->RowsProcessed() == 0);
}

} // namespace dac

Q_DECLARE_METATYPE(dac::TOraCollectionRef)
