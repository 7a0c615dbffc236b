#pragma once
// The table references of the SQL statement at a text position, read from the
// editor analyzer's tokens and ranges (never from the text itself): every table,
// view or aliased subquery after FROM, a comma of a FROM list, JOIN or UPDATE, and
// each named subquery of a WITH clause (FromWith; its TableName a query yielding the
// subquery's columns: the clause up to it, then "select * from name where 1=0").

#include <QList>
#include <QString>
#include <QStringList>

namespace editor { class TSyntResults; }

namespace UGetAliases {

struct TTablesAliases {
    QString TableName;     // as written: owner.name, "quoted" names, or the parenthesised subquery
    QString Alias;         // empty when none
    int StartPosition = 0; // of the alias token, or of the subquery's range
    bool FromWith = false;
    QString OriginalQuery;
};

// The words that end a FROM-list item instead of being its alias.
extern const QStringList s_ex;

// Appends the references of the statement at Position (an editor's 0-based character
// offset); FoundWith becomes true when a WITH entry was added.
void GetAliases(editor::TSyntResults* Results, int Position, QList<TTablesAliases>& List, bool& FoundWith);

} // namespace UGetAliases
