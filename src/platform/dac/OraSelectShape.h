#pragma once
// What a SELECT text tells on the client about where its result columns come from, so that
// edited rows are written only into columns that really are plain columns of the updated table.
//
// The select list is split into items; an item is a column reference ("name", "t.name",
// "owner.t.name", optionally followed by "[AS] alias"), a star ("*", "t.*") or anything else
// (an expression, a literal, a function call, a subquery). The FROM clause is read as a list of
// tables with their aliases (joins included); subqueries count as items without a name.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dac {

struct TSelectItem {
    enum TKind { ColumnRef, Star, Other };
    TKind Kind = Other;
    QStringList Qualifier;  // the parts before the column or star, as the server names them
    QString Column;         // Column: the column as the server names it (unquoted: upper case)
};

struct TFromItem {
    QStringList Name;       // owner and table as the server names them; empty for a subquery
    QString Written;        // the name as the text writes it ("scott.emp", "\"Emp\""); empty for a subquery
    QString Alias;          // empty when none
};

struct TSelectShape {
    std::vector<TSelectItem> Items;
    std::vector<TFromItem> From;
    bool Compound = false;  // UNION, INTERSECT, MINUS or EXCEPT at the top level: rows of several queries
};

// Reads the outermost SELECT of a text; false when the text has no FROM at its top level.
bool ParseSelectShape(const QString& sql, TSelectShape& shape);

// The table a SELECT text reads first ("owner.table", quoted names kept); empty when the text
// reads from a subquery or has no FROM.
QString FirstTableOfSelect(const QString& sql);

// The text of a query whose rows come in the order `orderBy` (an ORDER BY list without the words,
// "2 DESC, 1"): the query's own top-level ORDER BY (not one of a subquery, a literal or a
// comment) is replaced, else the clause is added at the end (before a FOR UPDATE). A query that
// limits its rows at top level (OFFSET, FETCH FIRST) keeps its own order for picking them and is
// ordered around:  select * from (\n<sql>\n)\norder by <orderBy>.  Comments and a terminator
// after the query stay where they were. An empty orderBy gives the text as it is.
QString SelectOrderedBy(const QString& sql, const QString& orderBy);

// For each result column (their names as described, in order) the column of `table` it is a
// plain reference to; empty for expressions, columns of other tables, pseudo-columns and
// columns whose origin cannot be told. A table column is given to one result column only.
// tableColumns is asked (at most once) only when the text alone cannot tell; it may raise, and
// then the columns that needed it stay unmapped. A compound query maps nothing. rowIdColumn,
// when given, receives the result column that is the ROWID of `table` ("rowid", "t.rowid"), or -1.
std::vector<QString> WriteColumnsOfSelect(const TSelectShape& shape, const QString& table,
                                          const std::vector<QString>& resultNames,
                                          const std::function<QStringList()>& tableColumns,
                                          int* rowIdColumn = nullptr);

} // namespace dac
