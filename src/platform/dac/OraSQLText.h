#pragma once
// Reading a statement text on the client: its ":name" bind parameters and its "&name" macros.
// Quoted strings ('..', n'..', q'[..]'), quoted names ("..") and comments ("--", "/* */") hide
// both; ":=" is PL/SQL assignment, not a parameter.

#include <QString>
#include <QStringList>

#include <functional>

namespace dac {

// A ":name" or "&name" found in a text.
struct TSqlToken {
    QString Name;      // without the ":" or "&"; quoted names without their quotes
    int Pos = 0;       // offset of the ":" or "&"
    int Length = 0;    // characters from Pos to the end of the name (quotes included)
};

// The parameters of a text in the order of first appearance, each name once (compared without
// regard to case). ":1" style numbered names count too. A DDL text has none: the server takes no
// binds in DDL, and ":new" / ":old" in a trigger body are no parameters.
QList<TSqlToken> FindSqlParams(const QString& sql);
QStringList SqlParamNames(const QString& sql);

// Every "&name" of a text, in order (repeats included). A macro may stand inside a name
// ("sys.&view_objects", "all_objects&DBLink").
QList<TSqlToken> FindSqlMacros(const QString& sql);

// The text with every "&name" replaced by valueOf(name); valueOf gives the empty text for a
// macro that is unset.
QString ExpandSqlMacros(const QString& sql, const std::function<QString(const QString& name)>& valueOf);

// A text as an SQL string literal: in apostrophes, inner apostrophes doubled.
QString SqlStringLiteral(const QString& text);

// Whether a SQL function code is that of a CREATE, ALTER, DROP, TRUNCATE, GRANT, ... statement.
bool IsDdlSqlCode(int code);

} // namespace dac
