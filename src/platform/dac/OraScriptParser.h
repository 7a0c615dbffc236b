#pragma once
// Client-side splitting of an SQL script into the statements that are sent to
// the server one by one, the way command-line Oracle tools read a script:
//
// - ";" ends a plain SQL statement;
// - a line that holds nothing but "/" (blanks around it allowed) ends a PL/SQL
//   block, and also ends a plain SQL statement that has no ";";
// - a PL/SQL block is a statement that begins with DECLARE or BEGIN, or with
//   CREATE [OR REPLACE] [EDITIONABLE | NONEDITIONABLE] followed by FUNCTION,
//   PROCEDURE, PACKAGE [BODY], TRIGGER, TYPE [BODY], LIBRARY or JAVA (also
//   CREATE [OR REPLACE] [AND RESOLVE | AND COMPILE] [NOFORCE] JAVA ...);
//   inside it ";" ends nothing;
// - "--" comments (to the end of the line), "/* */" comments, string literals
//   ('..' with '' inside, n'..', q'[..]' with any delimiter), and double-quoted
//   identifiers hide both terminators;
// - a statement whose first word is a SQL*Plus command (SET, SHOW, PROMPT,
//   REM[ARK], SPOOL, DEFINE, COLUMN, WHENEVER, EXEC[UTE], CONNECT, START, DESC,
//   "@", "@@" and the rest of SQL*Plus's commands, abbreviated as SQL*Plus
//   takes them; SET TRANSACTION, SET ROLE and SET CONSTRAINT[S] are SQL) is
//   that one line, a ";" on it included: such commands carry no terminator;
// - such a line also ends a plain SQL statement that is still open, when its
//   word cannot go on SQL (PROMPT, REM[ARK], SPOOL, WHENEVER, UNDEFINE,
//   ACCEPT, the titles, "@", "@@", SET before one of its variables and no "="),
//   outside parentheses and not after a comma or an operator; inside a PL/SQL
//   block no line is a command;
// - text after the last terminator is a statement of its own;
// - statements that hold only blanks and comments are dropped (a "/" line right
//   after a statement that was already ended by ";" therefore adds nothing).
//
// Positions are 0-based offsets into the script (QString indexes) and lines are
// 0-based; CR LF, a lone LF and a lone CR each end a line.

#include <QList>
#include <QString>

namespace dac {

// What ended a statement.
enum class TScriptTerminator {
    stEndOfText,   // the script ended without a terminator
    stSemicolon,   // ";" (plain SQL statement)
    stSlashLine,   // a line holding only "/"
    stEndOfLine,   // the line break after a SQL*Plus command line
    stSqlPlusLine, // a SQL*Plus command line after it
};

struct TScriptStatement {
    // The statement as sent to the server: without its terminator, without the
    // blanks around it; comments in front of it and inside it are kept. A PL/SQL
    // block keeps its final "end;". Always equals
    // script.mid(StartPos, EndPos - StartPos), but shares the script's buffer
    // (so it keeps the script in memory while it lives, and its letters are
    // not followed by a '\0').
    QString Text;
    int StartPos = 0;    // offset of the first character of Text
    int EndPos = 0;      // offset just past the last character of Text
    int StartLine = 0;   // line of the first character of Text
    int EndLine = 0;     // line of the last character of Text
    bool IsPLSQL = false;
    bool IsSqlPlus = false;   // a SQL*Plus command line, not a statement for the server
    TScriptTerminator Terminator = TScriptTerminator::stEndOfText;
};

using TScriptStatements = QList<TScriptStatement>;

} // namespace dac

Q_DECLARE_TYPEINFO(dac::TScriptStatement, Q_RELOCATABLE_TYPE);

namespace dac {

class TOraScriptParser {
public:
    // Splits a script into its statements, in script order. Never fails: an
    // unclosed quote or comment runs to the end of the script.
    static TScriptStatements Parse(const QString& script);

    // Reads a script file (by its byte-order mark, else UTF-8, else
    // Windows-1252) and splits it. Raises rtl::EFOpenError when the file cannot
    // be read.
    static TScriptStatements ParseFile(const QString& fileName);

    // Reads a script file the same way, returning its text.
    static QString LoadScriptFile(const QString& fileName);

    // True when a statement text (leading blanks and comments allowed) begins
    // like a PL/SQL block by the rule above.
    static bool IsPLSQLBlock(const QString& statementText);

    // The SQL*Plus command a statement text begins with (leading blanks and
    // comments allowed), by its full name ("REMARK" for "rem"), or "@" / "@@";
    // empty when its first word names no command.
    static QString SqlPlusCommand(const QString& statementText);

    // When a quoted item begins at pos ('..', "..", n'..', q'<..>', nq'..'),
    // returns the index just past its closing quote (the text length when it is
    // unclosed); otherwise -1. A "q" or "n" only counts when no identifier
    // character stands before it.
    static int QuotedEnd(const QString& text, int pos);

    // When a comment begins at pos ("--" up to the line break, which stays
    // outside it, or "/* */"), returns the index just past it (the text length
    // when a "/*" is unclosed); otherwise -1.
    static int CommentEnd(const QString& text, int pos);
};

} // namespace dac
