#pragma once
// Cursor and collection values in a handler's answer (TStandinAnswer): a "REF CURSOR" column's
// value is the cursor's own answer (AnswerCursor), opened when the rows are made; a collection
// column, typed "[owner.]NAME TABLE OF <type>" or "[owner.]NAME VARRAY(n) OF <type>" (the name
// optional), takes a QVariantList of its elements, each converted as the element type asks.

#include "platform/dac/standin/StandinServer.h"

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<dac::standin::TStandinAnswer>)

namespace dac::standin {

// A cursor column's value: the cursor's columns and rows.
inline QVariant AnswerCursor(std::vector<TStandinCol> columns, QList<QVariantList> rows)
{
    return QVariant::fromValue(std::make_shared<TStandinAnswer>(TStandinAnswer::Query(std::move(columns), std::move(rows))));
}

} // namespace dac::standin
