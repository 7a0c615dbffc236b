#pragma once
// The word lists of the SQL and PL/SQL analyzer.

#include <QStringList>

namespace UDM {

// The 46 data types and the 1353 reserved words (SQL and PL/SQL keywords,
// SQL*Plus commands, optimizer hints, predefined exceptions, built-in
// functions and conditional-compilation words), in upper case.
const QStringList& SyntDataTypes();
const QStringList& SyntReservedWords();

} // namespace UDM
