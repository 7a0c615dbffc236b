#pragma once
// Reading Oracle statement texts for the stand-in server: a tokenizer, the
// statement's kind, and the rewriting of Oracle SQL into SQL that SQLite runs
// (names of schema objects, Oracle-only literals and pseudo columns, the
// operators whose NULL and date rules differ, ROWNUM limits, NULL ordering).
//
// parentheses and CASE nested past `kMaxNesting` (255) are ORA-03095 as the text is tokenized,
// before any rewrite recurses; the rewrites are linear (the operator rewrite pairs "(" and CASE
// once and opens a chain's calls in front of it, a run of "||" is one variadic KS_CONCAT; headings
// are written in one pass); what SQLite's parser cannot nest is ORA-03001. Columns are limited to
// Oracle's 1000 (`SQLITE_LIMIT_COLUMN`, ORA-01792), values to `kMaxValueBytes`. Functions check
// lengths and counts before making anything: integer arguments convert with range checks
// (ORA-01426), a VARCHAR2 result is cut at 4000 bytes (32767 in PL/SQL expressions, where longer
// is ORA-06502), concatenation past it is ORA-01489; a text longer than a VARCHAR2 counts as a
// CLOB's, and a concatenation with one is a CLOB (a CLOB within 4000 bytes cannot be told from a
// VARCHAR2, so two such operands past the limit stay ORA-01489). An IN list of more than 1000
// expressions is ORA-01795 (`CheckInLists`). Describe, execute and fetch are calls a break ends: a
// progress handler returns the break to SQLite between statements too, and holds a statement that
// SQLite runs at a test latch (`BlockNextCallWhileRunning`).

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace dac::standin {

enum class TTokKind { Word, QuotedIdent, String, Number, Bind, Symbol };

// Whether a text is the Latin-1 text s, read without measuring s first: the rewrites ask this of
// every token many times, and most answers are a first character that differs.
inline bool SameLatin1(const QString& a, const char* s)
{
    const QChar* d = a.constData();
    const qsizetype n = a.size();
    for (qsizetype k = 0; k < n; ++k)
        if (s[k] == 0 || d[k].unicode() != static_cast<unsigned char>(s[k])) return false;
    return s[n] == 0;
}

struct TTok {
    TTokKind Kind = TTokKind::Symbol;
    QString Text;    // as written (strings: the value without quotes; quoted names: without quotes)
    QString Upper;   // words: upper case; other kinds: Text
    int Pos = -1;    // offset in the statement text; -1 for tokens a rewrite made
    int End = -1;    // offset after the token
    bool ReadRef = false;   // a table the statement reads (not the one it writes), as the rewrite named it
    int Lift = 0;           // > 0: a literal held apart from its statement's shape, written as ?Lift (LiteralInsertShape)

    bool Is(const char* upperWord) const { return (Kind == TTokKind::Word || Kind == TTokKind::Symbol) && SameLatin1(Upper, upperWord); }
    bool IsWord() const { return Kind == TTokKind::Word; }
    bool IsName() const { return Kind == TTokKind::Word || Kind == TTokKind::QuotedIdent; }
    // The name an identifier stands for: unquoted names in upper case.
    QString Name() const { return Kind == TTokKind::QuotedIdent ? Text : Upper; }
};

using TToks = std::vector<TTok>;

// Splits a text into tokens; white space and comments are dropped. Raises
// EOraError ORA-01756 for an unclosed quote and ORA-03095 past kMaxNesting.
TToks Tokenize(const QString& sql);
// The same tokens, those of the start sql shares with a text read before taken from that text's
// tokens (a script's statements of one shape share a long start).
TToks Tokenize(const QString& sql, const QString& before, const TToks& beforeToks);
// How many characters the two texts share from their starts.
qsizetype SharedStart(QStringView a, QStringView b);

// How deep parentheses and CASE expressions may nest in one statement: the rewrites read
// nested parts recursively, and SQLite's parser takes less than this anyway.
constexpr int kMaxNesting = 255;
// Raises ORA-03095 when tokens nest deeper than kMaxNesting.
void CheckNesting(const TToks& toks);
// Raises ORA-01795 for an IN list of more than 1000 expressions (a subquery has no such limit).
void CheckInLists(const TToks& toks);

// Whether a token reads as a word next to another (words, numbers, binds).
bool IsWordish(const TTok& t);

// Words that never stand for a value (so an operator after them is not binary).
const QSet<QString>& Keywords();
// The token at i (when there is one) is the symbol s / the word w. Inline: the rewrites and the
// shape of an INSERT ask this of every token.
inline bool IsSym(const TToks& t, int i, const char* s)
{
    return i >= 0 && i < static_cast<int>(t.size()) && t[size_t(i)].Kind == TTokKind::Symbol && SameLatin1(t[size_t(i)].Text, s);
}
inline bool IsWordAt(const TToks& t, int i, const char* w)
{
    return i >= 0 && i < static_cast<int>(t.size()) && t[size_t(i)].Kind == TTokKind::Word && SameLatin1(t[size_t(i)].Upper, w);
}
// Whether a token can end a value (a literal, a name, ")", END).
bool IsValueEnd(const TTok& t);

// The text of tokens, spaced so that SQLite reads them back as the same tokens.
QString JoinTokens(const TToks& toks, int from = 0, int to = -1);

// Token constructors for rewriting.
TTok WordTok(const QString& word);
TTok SymTok(const QString& sym);
TTok StrTok(const QString& value);
TTok NameTok(const QString& name);   // a quoted identifier
TTok NumTok(const QString& number);

// Index of the parenthesis closing the one at open; -1 when unbalanced.
int MatchParen(const TToks& toks, int open);
// Index of the CASE's END (open is the CASE token); -1 when none.
int MatchCase(const TToks& toks, int open);

// The statement's kind, from its leading words.
enum class TStmtKind {
    Unknown, Select, Insert, Update, Delete, Merge,
    CreateTable, CreateView, CreateIndex, CreateSequence, CreateSynonym, CreateUnit, CreateUser,
    CreateRole, CreateDbLink, CreateDirectory, CreateLibrary, CreateMView, CreateDimension,
    AlterTable, AlterSession, AlterOther, Drop, Truncate, Comment, Rename, Grant, Revoke,
    Commit, Rollback, Savepoint, SetTransaction, LockTable,
    PlSqlBlock, Call, Explain, Analyze, Other
};

struct TStmtInfo {
    TStmtKind Kind = TStmtKind::Unknown;
    int SqlFunctionCode = 0;   // 3 INSERT, 4 SELECT, 5 UPDATE, 9 DELETE, 189 MERGE, ...
    int StatementType = 0;     // 1 SELECT, 2 UPDATE, 3 DELETE, 4 INSERT, 5 CREATE, 6 DROP, 7 ALTER, 8 BEGIN, 9 DECLARE, 10 CALL, 16 MERGE
    bool IsDdl() const;
    bool IsDml() const { return Kind == TStmtKind::Insert || Kind == TStmtKind::Update || Kind == TStmtKind::Delete || Kind == TStmtKind::Merge; }
};

TStmtInfo ClassifyStatement(const TToks& toks);
TStmtInfo ClassifyStatement(const QString& sql);

// Raises ORA-00911 when the tokens of one SQL statement hold a character SQL
// has no use for: a ";" (and whatever follows it), a NUL, "?", "[" and the like.
void CheckOneStatement(const TToks& toks, const TStmtInfo& info);

// How a column of a table or view sorts as SQLite keeps it. Plain: its values are never numbers
// SQLite holds as digits (texts, dates, or the integers the server writes into its own tables),
// so the column itself, under Collation, is Oracle's order and can follow an index. NotNull: the
// table holds no NULL there.
struct TSortColumn {
    bool Plain = false;
    bool NotNull = false;
    QString Collation;
};

// What a rewrite needs from the server: where a name of a schema object leads.
struct TNameResolver {
    // The physical table or view for a name the statement reads or writes
    // (owner empty: resolve by the session's schema, then synonyms and public objects).
    std::function<QString(const QString& owner, const QString& name)> Table;
    // Whether a name is a sequence (owner empty: the session's schema); gives its owner.
    std::function<bool(const QString& owner, const QString& name, QString& seqOwner)> Sequence;
    // The Oracle type of a column of a physical table or view ("DATE", "VARCHAR2(30)"); empty when unknown.
    std::function<QString(const QString& physical, const QString& column)> ColumnType;
    // The columns of a physical table or view in their order; empty when the dictionary has none.
    std::function<QStringList(const QString& physical)> Columns;
    // How a column of a physical table or view sorts (see TSortColumn); not Plain when unknown.
    std::function<TSortColumn(const QString& physical, const QString& column)> SortColumn;
    // The data object number of a physical table (its ROWIDs carry it); -1 for a view, -2 for no such object.
    std::function<qint64(const QString& physical)> DataObjectId;
    // A stored PL/SQL function that SQL calls ([owner.][package.]name with argc arguments): the
    // number of its call site for KS_PLCALL; -1 when the name is no such function.
    std::function<int(const QStringList& name, int argc)> Function;
    // What a statement reads of a physical table in which other transactions have rows: a
    // subquery of its committed rows (with "_ROWID_" when rowid); empty to read the table itself.
    std::function<QString(const QString& physical, bool rowid)> Visible;
    // The Oracle type of a bind as a PL/SQL expression declares it (its variable's: "NUMBER",
    // "VARCHAR2", "DATE"); unset, or empty, where a bind's type is the value's.
    std::function<QString(const QString& bind)> BindType;
};

// The result of rewriting a statement for SQLite.
struct TTranslated {
    QString Sql;
    QStringList BindNames;   // upper-case names, in the order of the "?N" parameters (1-based index = position + 1)
    bool ForUpdate = false;  // a query that locks ("for update"): the session takes its write lock
    bool NoWait = false;     // ... without waiting for it
    QStringList ReturningInto;   // "returning ... into :a, :b": the output binds, upper case
    // The binds that are the whole value stored into a text column: a date bound there is stored
    // as its text by the session's format, as Oracle converts it.
    QStringList TextBinds;
    // A query's select items: the Oracle type each one's text says ("DATE", "NUMBER", ...), empty where it says none
    // (plain columns, binds), "*" for all the columns of a table; and the tables and views its outer FROM list reads.
    QStringList ItemTypes;
    QStringList FromTables;
    // A query's top-level ORDER BY items: "#n" for a place in the select list, the name for a
    // plain name (unquoted: upper case), empty for anything else.
    QStringList OrderKeys;
};

// Rewrites a query or a DML statement (the tokens of one statement, without a
// trailing ";"). Raises EOraError for constructs the stand-in does not run.
TTranslated TranslateDml(const TToks& toks, const TNameResolver& resolver);

// An INSERT of one row whose values are plain literals, "insert into t [(a, b)] values (1, -2.5,
// 'x', null, default)", or bind variables beside or instead of the literals (an array DML's
// statement, a PL/SQL block's with its variables), held as its shape: the statement whose
// literals are held apart (Lift), so that its translation is one for every such statement and
// the literals travel as positional values after the binds'. Only literals SQLite reads as the
// statement's text means them are held apart: numbers of no more digits than a double keeps
// (longer ones are written as their digits) and texts that are not empty ('' is NULL) and hold
// no NUL; any other statement has no shape.
struct TLiteralShape {
    QString Key;               // the tokens, each held-apart literal as its kind only
    TToks Toks;                // the statement, the held-apart literals marked (when asked for: `marked`)
    std::vector<int> Lifted;   // the token index of each, in the order of their positions
    std::string Kinds;         // of each: 'i' an integer, 'r' another number, 's' a text, 'd' a date's stored text
    TToks Literals;            // the held-apart literals themselves, in that order (what a statement binds)
    std::vector<qint64> Integers;   // of each 'i' literal its value, read once (0 for the others)
    int Binds = 0;             // the bind variables' distinct names: SQLite's parameters before the literals'
};
// `marked` false leaves Toks empty: a shape met before needs only its key and its literals. The
// key ends with `keyEnd` (what else tells two shapes apart: the schema the names resolve in).
// `sameAs`, a key met before: the statement's key is that one (shared) when it would be written
// alike, else written.
bool LiteralInsertShape(const TToks& toks, TLiteralShape& shape, bool marked = true, QStringView keyEnd = {},
                        const QString* sameAs = nullptr);
// The shape's statement with other literals of the same kinds: a translation that differs from
// that of the shape's tokens has copied a literal's value, and is no shape's.
TToks LiteralShapeProbe(const TLiteralShape& shape);
// How a held-apart number travels: an integer of 64 bits, or a text SQLite reads as a double
// exactly as it reads the literal.
bool IsIntegerLiteral(const TTok& t);
// The same, with the integer's value.
bool IntegerLiteralValue(const TTok& t, qint64& value);
// A plain decimal literal ("15.73", ".5", "15.") of at most 15 significant digits read to the
// double SQLite's parser makes of it; false for any other token (SQLite's CAST reads those).
bool DecimalLiteralValue(const TTok& t, double& value);

// The Oracle types the select items of a query's outer block say (see TTranslated::ItemTypes).
QStringList QueryItemTypes(const TToks& toks, const TNameResolver& resolver, QStringList* fromTables);

// The table references of the FROM list whose FROM is at `from` (its query block ends at `end`):
// the alias (or the name) and the physical table, empty for a subquery.
QList<QPair<QString, QString>> FromListTables(const TToks& toks, int from, int end, const TNameResolver& resolver);

// Rewrites the ROWID pseudo column: its value is Oracle's extended text of the row's table
// and SQLite rowid (see StandinRowids.h); "ROWID = operand" finds the row by its SQLite rowid.
void RewriteRowids(TToks& toks, const TNameResolver& resolver);

// The top-level ORDER BY items of a query (see TTranslated::OrderKeys).
QStringList QueryOrderKeys(const TToks& toks);

// Rewrites the operators of tokens [from, to) whose rules differ in SQLite: "||", "+", "-" and "/"
// become functions.
TToks RewriteOperators(const TToks& s, int from, int to);

// Rewrites "expr IS [NOT] JSON [modifiers]" into a call of KS_IS_JSON (after the operators, so that
// the operand is one value); raises ORA-03001 for the forms it does not run.
TToks RewriteIsJson(const TToks& s);

// Rewrites JSON_TABLE(doc, 'row path' COLUMNS (name type PATH 'path', name FOR ORDINALITY, ...)) alias
// into json_each over KS_JSON_ROWS and each alias.name into KS_JSON_VALUE (StandinJson.cpp): simple
// paths, VARCHAR2 and NUMBER columns, NULL ON ERROR; other forms are ORA-03001.
void RewriteJsonTables(TToks& toks);
// Rewrites TABLE([SYS.]DBMS_XPLAN.DISPLAY[(table_name, statement_id, format)]) in a FROM list into a
// subquery of its lines (KS_XPLAN, StandinExplain.cpp); the table is resolved as the statement
// names tables, and other DBMS_XPLAN functions, filter_preds and a table named by an expression are
// ORA-03001.
void RewriteXplanDisplay(TToks& toks, const TNameResolver& resolver);
// Rewrites TABLE([SYS.]DBMS_WORKLOAD_REPOSITORY.AWR_REPORT_TEXT | AWR_REPORT_HTML(l_dbid, l_inst_num,
// l_bid, l_eid[, l_options])) in a FROM list into a subquery of its OUTPUT lines (KS_AWR_REPORT,
// StandinWorkload.cpp); other functions of the package are ORA-03001.
void RewriteAwrReport(TToks& toks);
// Rewrites "CAST(expr AS type)" into a call of KS_CAST (StandinCasts); raises ORA-03001 naming a
// target it does not convert.
TToks RewriteCasts(const TToks& s);

// Rewrites calls of stored PL/SQL functions into KS_PLCALL (StandinStoredCalls.cpp).
void RewriteStoredCalls(TToks& toks, const TNameResolver& resolver);

// Rewrites one expression (a column default, a PL/SQL argument) alone.
QString TranslateExpression(const TToks& toks, const TNameResolver& resolver, QStringList* bindNames = nullptr);

// ORA-00904 for a name of an expression or column list over one physical table that matches one
// of its columns only in another case (a CHECK condition, an index's columns).
void CheckColumnNameCase(const TToks& toks, const QString& physical, const TNameResolver& resolver);

// Oracle's heading for the unaliased select item of tokens [from, to).
QString Heading(const TToks& toks, int from, int to);
// The attribute functions of system events written without parentheses (ORA_SYSEVENT,
// ORA_DICT_OBJ_TYPE / _OWNER / _NAME, ORA_LOGIN_USER), as SQL and PL/SQL take them.
bool IsOraEventName(const QString& upper);
// The events a trigger on the database or a schema names (CREATE, ALTER, DROP, TRUNCATE, COMMENT,
// GRANT, REVOKE, RENAME, ANALYZE, LOGON, LOGOFF, STARTUP, SHUTDOWN, SERVERERROR).
bool IsSystemEventWord(const QString& upper);

// Rewrites each hierarchical query block (START WITH / CONNECT BY) into a recursive WITH that
// SQLite runs in Oracle's depth-first order (StandinHierarchy.cpp); raises ORA-03001 naming a
// form it cannot give Oracle's meaning. Whether it rewrote any; `original` gets the tokens as
// they were.
bool RewriteHierarchical(TToks& toks, const TNameResolver& resolver, TToks* original = nullptr);

// Rewrites LISTAGG ... WITHIN GROUP into the aggregate KS_LISTAGG and each query block grouped by
// ROLLUP, CUBE or GROUPING SETS (or reading GROUPING / GROUPING_ID) into a UNION ALL of one block
// per grouping set (StandinGrouping.cpp); raises ORA-03001 naming a form it does not run. Whether
// it rewrote any; `original` gets the tokens as they were.
bool RewriteGroupingForms(TToks& toks, TToks* original = nullptr);
// The physical SQLite name of a schema object.
QString PhysicalName(const QString& owner, const QString& name);

// Raises the stand-in's error for statements it does not run.
[[noreturn]] void NotSupported(const QString& what);
// ORA-03001 for a statement that names an object through a database link (name@link).
void CheckNoDbLinks(const TToks& toks);

// The first words of a statement, for messages.
QString StatementHead(const QString& sql, int words = 4);

} // namespace dac::standin
