#pragma once
// The command window's small routines: whether a line is a command of the command language,
// a command's words, a result column's default width, and a continuation line's prefix.

#include <QString>
#include <QStringList>

namespace db { class TField; }

namespace UCmdUtil {

// The console's prompt and its width; the prompt inside a DOCUMENT block.
inline const QString SQLLineConst = QStringLiteral("SQL> ");
constexpr int SQLLineConstLength = 5;
inline const QString DocLineConst = QStringLiteral("DOC> ");
// Stands for a line break inside one entry of the command history.
inline const QString c_Kestrin_NewLine_CmdWnd = QStringLiteral("<Kestrin_NewLine_CmdWnd>");

// The command words, lower case; each is matched as a whole word.
extern const QStringList sqlPlusCmds;

// Whether ALine is a command; ACommand receives its command word (lower case; "@" for "@name"
// and "@@name", "#" for a lone "#"), empty when it is none.
bool IsSQLPLusCommand(const QString& ALine, QString& ACommand);
inline bool IsSQLPLusCommand(const QString& ALine)
{
    QString word;
    return IsSQLPLusCommand(ALine, word);
}

// The words of a command: blanks outside quotes split them, quotes stay in their word, a final
// ";" is dropped; unquoted words are lower-cased.
void ParseCmdToParams(const QString& ALine, QStringList& AList);

// The width a result column is printed in before its name widens it; 0 for kinds that have
// none (the name's length then). Kinds whose width is that of their value read the field's
// current row.
int GetDefCmdFieldSize(const db::TField* AField);

// The text with a CONNECT command's password written as "***" (user/***@database); any other
// text as it is. Echoes and spool lines never show a password.
QString HidePassword(const QString& AText);

// The prefix of continuation line N: N right-aligned in 3 characters and two blanks.
QString GetLineNumberAsString(int N);

} // namespace UCmdUtil
