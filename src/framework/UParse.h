#pragma once
// Text analysis shared by the editors, the code assistant, the object routing and
// the explain-plan window: the identifier under the caret, aliases and the tables
// of the statement at the caret, the procedures and declarations of a PL/SQL text
// (read from the editor's analyzer), the object a CREATE script creates, the table
// of a CREATE TRIGGER, the SQL inside host-language code and a package constant's
// value. Nothing here keeps state. Positions are 1-based character positions of a
// string unless a token or range index is named; an editor position is its
// 0-based character offset.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/UObjectTypes.h"

namespace editor {
class TSyntaxMemo;
class TSyntResults;
}

namespace UParse {

// The CREATE prefixes, in the order they are tried backwards.
extern const QStringList const_c;
// The words a statement starts with, for the search in host code.
extern const QStringList pA;

struct TTablesItem {
    QString TableOwner;
    QString TableName;
};
using TTablesList = QList<TTablesItem>;

// Declarations: four lists filled together (name, kind word, text, position).
struct TDeclarations {
    QStringList Names;
    QStringList Kinds;
    QStringList Texts;
    QStringList Positions;
    int Count() const { return int(Names.size()); }
    // The first entry of that name (without regard to case); -1 when none.
    int IndexOf(const QString& name) const;
};

// ---- plain text (UParse_Text.cpp)
// The identifier around pPos of S (Len its length); Start and Stop its 1-based ends.
QString GetTextAtPos(const QString& S, int pPos, int Len, int& Start, int& Stop);
// The whole dotted name at pPos (owner.table.column, name@link, "a"."b", and with
// ACanLikeCollection an element or argument list: arr(1).fld), trimmed.
QString GetFullWordFromText(const QString& pLine, int pPos, bool ACanLikeCollection);
// The object a CREATE script creates; igUnknown and empty fields for anything else.
// With ADopCheck a package or type without its body after a "/" line is the specification.
TOraObjectIg GetOraObjectIgFromScript(const QString& Script, bool ADopCheck);
// The table of a CREATE TRIGGER text (owner.table), upper-cased; empty when none.
QString GetTriggerObjectName(const QString& Script);
// The SQL statement held in host-language code, without its quotes and joins.
QString GetOnlySQLText(const QString& Text);

// ---- the editor (UParse_Code.cpp)
// GetFullWordFromText of the caret's line at the caret, without argument lists.
QString GetSyntaxMemoText(editor::TSyntaxMemo* SynMemo);
// Whether pWord is an alias in the statement at ASelStart; rQuery its table (or query).
bool IsAlias(editor::TSyntaxMemo* SynMemo, int ASelStart, const QString& pWord, QString& rQuery, int& pWithWith);
// alias.member: the alias' table in rQuery.
bool CheckInputWordForAlias(editor::TSyntaxMemo* SynMemo, const QString& pWord, int ASelStart, QString& rQuery);
// The tables of the statement at ASelStart; true when there are any.
bool GetTablesListFromCurrPos(editor::TSyntaxMemo* SynMemo, int ASelStart, TTablesList& TablesList);
// The procedures and functions of the text, in range order.
void GetLocalProcedures(editor::TSyntaxMemo* SynMemo, QStringList& Procedures, QStringList& TypesList, QStringList& PosList);
bool IsLocalProcedure(editor::TSyntaxMemo* SynMemo, const QString& Name, const QString& Kind, QString& FoundKind, int& Position);
// The declaration text of tokens currInd..LastInd (up to the first "is").
QString GetRangeTextForVar(const editor::TSyntResults* Results, int currInd, int LastInd, bool bLowerResult);
// The declarations visible at the caret: nearer ones first.
void GetAllUpVariables(editor::TSyntaxMemo* SynMemo, TDeclarations& Declarations);
void GetAllUpVariables(editor::TSyntResults* Results, int CaretPos, TDeclarations& Declarations);
// The kind of a name declared in the edited code; igUnknown when it is none.
TObjectTypeIg CheckInCodeVariables(editor::TSyntaxMemo* SynMemo, const QString& pWord, QString& AObjOwner,
                                   QString& AObjName, QString& AObjDopInfo, bool bTrimRight);
// Owner, name and extra part of a type name written in the edited unit.
void SeparateOwnNameDop(const QString& TypeName, QString& Owner, QString& Name, QString& Extra, const QString& UnitText);

// ---- the database (UParse_Tables.cpp)
// The value of package.constant or owner.package.constant from the package source.
bool IsStrConstant(const QString& FromPackageOwner, const QString& Word, QString& ConstValue);

} // namespace UParse
