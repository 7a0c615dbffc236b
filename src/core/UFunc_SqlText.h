#pragma once
// SQL text routines: looking at and rewriting SQL and PL/SQL texts without a
// parser. Comments and quotes are recognised by the one SQL scanner of the
// data-access layer (dac::TOraScriptParser). Positions are 1-based where a
// routine speaks of them, as in the program's other text routines.

#include <QString>
#include <QStringList>

#include "core/UObjectTypes.h"
#include "platform/data/DB.h"

class TMyDictionary;
namespace editor { class TSyntaxMemo; }

namespace UFunc {

// ---- comments and first words

// The text without leading blank lines and leading "--" and "/* */" comments,
// left-trimmed; its lines joined with CR LF, the last one ending with CR LF.
QString DeleteCommentsLeft(const QString& Text);
// Where the text begins after its leading blanks and comments (0-based).
int CommentsLeftEnd(const QString& Text);
// Every line cut before its first "--" outside quotes; lines joined with CR LF,
// the last one ending with CR LF.
QString Delete__Comments(const QString& Text);
// The first ten characters, lower-cased, of DeleteCommentsLeft(Text) without
// leading blanks, tabs, line breaks and "(".
QString GetClearCmd(const QString& Text);
// Text is longer than Word, begins with exactly Word and a word delimiter follows.
bool IsFirstWord(const QString& Text, const QString& Word);
// The statement's first word is "select" or "with".
bool cmdIsSelect(const QString& Text);
// ... "begin", "declare", "exec", "execute" or "call".
bool cmdForInitTransaction(const QString& Text);
// ... "create" or "drop".
bool cmdIsCreateOrDrop(const QString& Text);
// After leading blanks, the characters up to the first delimiter; dots belong to the word.
QString GetFirstWordWithDots(const QString& Text);
// Whether the 0-based line of the editor holds code rather than blanks or comments.
bool IsCodeLine(int Line, editor::TSyntaxMemo* Memo);
// Whether the caret stands in a comment or a string literal (no word there names an object).
bool CaretInCommentOrString(editor::TSyntaxMemo* Editor);

// ---- statement ends, clauses and patterns

// S with ";" appended unless it is empty or ends with ";" or "/".
QString EndCommand(const QString& S);
// The right-trimmed S without a final ";" or "/"; S unchanged when it has neither.
QString FixSelectEnd(const QString& S);
// The INTO (or BULK COLLECT INTO) clause of a SELECT ... INTO turned into a
// block comment, so the query part can run on its own; unchanged when the text
// lacks SELECT, INTO or FROM in that order.
QString CommentInto(const QString& SQL);
// An optimizer hint "/*+ text */ " from a hint text with or without its comment
// marks; empty when nothing is left.
QString GetHintsStr(const QString& Text);
// Statement with every "_" (and "\") of Pattern escaped and " escape '\'" appended; unchanged
// when Pattern has no "_".
QString PrepareFindTextForEscape(const QString& Statement, const QString& Pattern);
// Replaces Find by Replace as a whole token, without regard to case.
QString StrictReplaceForQuery(const QString& Text, const QString& Find, const QString& Replace);
// A plan-table statement id made of the user name; at most 30 characters.
QString NewExpPlnStatementID(const QString& S);

// ---- types and messages

// The column type as written in DDL, from the dictionary columns of the same names.
QString GetFieldTypeLabel(const QString& DataType, const QString& Precision, const QString& Scale,
                          const QString& CharColDeclLength, const QString& DataLength,
                          const QString& CharUsed, const QString& CharLength);
// "String", "Integer", "Float" or "Date" for the field type's family; empty otherwise.
QString GetFieldTypeAsString(db::TFieldType FieldType);
// The placeholder a grid shows for a large value; empty for other types.
QString GetBlobDisplayText(db::TFieldType FieldType);
// "no rows selected", "1 row selected" or N followed by " rows selected".
QString GetStrRowsSelected(qint64 N);
// "N row(s) inserted/updated/deleted/merged" for the codes 3, 5, 9 and 189; empty otherwise.
QString GetMsgRowProcessed(qint64 N, int Code);
// The success message of a statement that is not a query. ObjChanged and
// ObjType tell a CREATE or DROP of a known object kind (whose cached user
// objects are then cleared).
QString GetSqlTypeExecTextSuccessful(int Code, bool& ObjChanged, TObjectTypeIg& ObjType);
// The ALTER ... COMPILE statement of a stored unit.
QString GetReCompileObjectScript(const QString& ObjType, const QString& Owner, const QString& Name,
                                 bool Debug);
// Display date and time formats as Oracle masks.
QString GetOracleDateFormat(const QString& Format);
QString GetOracleTimeFormat(const QString& Format);
// A column default for table DDL: a literal of a character or binary column is
// quoted; empty, quoted, numeric, sysdate and systimestamp values stay as given.
QString QuotedStrTableDefault(const QString& Value, const QString& DataType);

// ---- scheduler calendar strings

// "Freq=...;Interval=...;..." from the non-empty calendar fields of the dataset.
QString GetRepeatIntervalString(db::TDataSet* DataSet);
// Fills the calendar fields from the dataset's REPEAT_INTERVAL field and posts.
void ParseRepeatIntervalString(db::TDataSet* DataSet);

// ---- debugger index expressions

// Appends every name of Expr that List does not hold yet (compared without regard to case).
void GetVarsFromExpr(const QString& Expr, QStringList& List);
// Expr with the names between its first "(" and first ")" replaced by their
// values, and that text computed when it makes a whole number; Expr as written when
// computing it fails with an error.
QString UnWrapVariablesToExpr(const QString& Expr, const TMyDictionary& Values);

} // namespace UFunc
