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
//   so is a line of a client command of another command-line tool that scripts
//   of its kind carry (SQLcl's LOAD), which no server runs either;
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
//
// One scan (OraScriptScan.h) serves a text and a file's UTF-8 bytes: plain runs
// 8 units or 16 bytes at a time, quotes by memchr, stopping at quote, dash,
// slash, semicolon, line breaks, controls and non-ASCII. Parse slices the text;
// ParseFile reads the file once (rtl::TFileBytes, mapped from 8 MB), splits the
// bytes in place while other threads check they are UTF-8 (else it splits the
// decoded text) and gives views whose text is made when asked, as TOraScript
// runs it. The SQL*Plus commands and SET variables are the tables kCommands and
// kSetVariables; a command line is stEndOfLine, one that also ends an open
// statement stSqlPlusLine. The parenthesis count is read only for such lines,
// resuming where the last one stopped. Every scan reproduces
// SampleSchemaScript.split.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

namespace rtl { class TFileBytes; }

namespace dac {

// What ended a statement.
enum class TScriptTerminator : std::uint8_t {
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
    bool IsSqlPlus = false;   // a client command line (SQL*Plus, or LOAD), not a statement for the server
    TScriptTerminator Terminator = TScriptTerminator::stEndOfText;
};

using TScriptStatements = QList<TScriptStatement>;

// A statement of a split script file without its text, which the file holds
// (TScriptFile::Text makes it): offsets and lines as in TScriptStatement.
struct TScriptSpan {
    int StartPos = 0;
    int EndPos = 0;
    int StartLine = 0;
    int EndLine = 0;
    bool IsPLSQL = false;
    bool IsSqlPlus = false;
    TScriptTerminator Terminator = TScriptTerminator::stEndOfText;
};

// A script file split into statements where its text lies: the file is read
// once (a big one mapped, not copied), and its bytes, UTF-8 in nearly every
// script, are scanned as they are, never decoded as a whole. Its statements
// are views into them; each one's text is made only when asked for (the
// script runner asks as it sends the statement). A file in another coding is
// decoded and split as a text. Copies share the file's bytes, which live as
// long as any copy does.
class TScriptFile {
public:
    qsizetype size() const { return FSpans.size(); }
    bool isEmpty() const { return FSpans.isEmpty(); }
    const TScriptSpan& operator[](qsizetype k) const { return FSpans[k]; }
    QList<TScriptSpan>::const_iterator begin() const { return FSpans.cbegin(); }
    QList<TScriptSpan>::const_iterator end() const { return FSpans.cend(); }

    // The text of statement k, as TScriptStatement::Text.
    QString Text(qsizetype k) const;
    // Statement k with its text.
    TScriptStatement Statement(qsizetype k) const;
    // Every statement with its text: what Parse gives for ScriptText().
    TScriptStatements Statements() const;
    // The file's text, as TOraScriptParser::LoadScriptFile reads it.
    QString ScriptText() const;

private:
    friend class TOraScriptParser;
    std::shared_ptr<const rtl::TFileBytes> FBytes;   // the file's bytes, when they are the text
    const char* FUtf8 = nullptr;                     // its UTF-8 text (after a byte-order mark)
    int FUtf8Size = 0;
    QString FText;                                   // or its decoded text
    QList<TScriptSpan> FSpans;
    QList<std::pair<int, int>> FByteRanges;          // byte offsets of the statements of a text with
                                                     // characters of several bytes (else their positions)
};

} // namespace dac

Q_DECLARE_TYPEINFO(dac::TScriptStatement, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(dac::TScriptSpan, Q_PRIMITIVE_TYPE);

namespace dac {

class TOraScriptParser {
public:
    // Splits a script into its statements, in script order. Never fails: an
    // unclosed quote or comment runs to the end of the script.
    static TScriptStatements Parse(const QString& script);

    // Reads a script file (by its byte-order mark, else UTF-8, else
    // Windows-1252) and splits it, giving the statements Parse gives for its
    // text. Raises rtl::EFOpenError when the file cannot be read.
    static TScriptFile ParseFile(const QString& fileName);
    // The same for the bytes of a script file.
    static TScriptFile ParseFileBytes(const QByteArray& bytes);

    // Reads a script file the same way, returning its text.
    static QString LoadScriptFile(const QString& fileName);

    // True when a statement text (leading blanks and comments allowed) begins
    // like a PL/SQL block by the rule above.
    static bool IsPLSQLBlock(const QString& statementText);

    // The SQL*Plus command a statement text begins with (leading blanks and
    // comments allowed), by its full name ("REMARK" for "rem"), or "@" / "@@";
    // empty when its first word names no command.
    static QString SqlPlusCommand(const QString& statementText);
    // The client tool whose command a statement text begins with ("SQL*Plus",
    // or "SQLcl" for LOAD); empty when it begins with no client command.
    static QString ClientTool(const QString& statementText);

    // When a quoted item begins at pos ('..', "..", n'..', q'<..>', nq'..'),
    // returns the index just past its closing quote (the text length when it is
    // unclosed); otherwise -1. A "q" or "n" only counts when no identifier
    // character stands before it.
    static int QuotedEnd(const QString& text, int pos);

    // When a comment begins at pos ("--" up to the line break, which stays
    // outside it, or "/* */"), returns the index just past it (the text length
    // when a "/*" is unclosed); otherwise -1.
    static int CommentEnd(const QString& text, int pos);

private:
    static TScriptFile SplitFile(std::shared_ptr<const rtl::TFileBytes> file);
};

} // namespace dac
