#pragma once
// What DBMS_DEBUG's two files share: the package's codes for a unit, and its records built and read.

#include "platform/dac/standin/plsql/PlsqlEngine.h"
#include "platform/data/RowValues.h"

#include <functional>

namespace dac::standin::plsql {

// A value's text as GET_VALUE shows it: a whole number's letters written here (a refresh shows
// thousands, each without a text made), any other value's text.
struct TDebugShown {
    QString Text;
    char16_t Letters[db::kDecimalChars];
    qsizetype Count = -1;   // the letters' count; -1: Text
    QStringView View() const { return Count >= 0 ? QStringView(Letters, Count) : QStringView(Text); }
    QString ToText() && { return Count >= 0 ? View().toString() : std::move(Text); }
};

// A unit's namespace (0 anonymous block, 1 specification or top-level unit, 2 body, 3 trigger),
// its LIBUNITTYPE, and a line as the package shows it (a trigger's counted from its block).
int DebugNamespace(const TUnit& u);
int DebugLibunitType(const QString& type);
int DebugShownLine(const TUnit& u, int line);

// A record of a type, its fields by name; a field of a record.
TValue DebugRecord(const TTypeRef& type, const std::function<QVariant(const QString& field)>& value);
QVariant DebugField(const TValue& record, const TTypeRef& type, const char* field);
// RUNTIME_INFO of a stop (INTERPRETERDEPTH -1: one continue always reaches the next stop).
TValue DebugRuntimeInfo(const TDebugStop& stop, const TTypeRef& type);

} // namespace dac::standin::plsql
