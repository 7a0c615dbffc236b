#pragma once
// Reading the parts of DDL statements for the stand-in session: a cursor over
// the tokens, Oracle type names, column definitions and constraint clauses,
// and how each lands in SQLite and in the dictionary.

#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinSql.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dac::standin::ddl {

[[noreturn]] void Ora(const QString& message);

// A reading position in the tokens of one statement.
struct TCur {
    const TToks& T;
    int I = 0;

    bool End() const { return I >= static_cast<int>(T.size()); }
    const TTok& Cur() const { static const TTok none; return End() ? none : T[I]; }
    bool At(const char* w, int ahead = 0) const
    {
        const int k = I + ahead;
        return k < static_cast<int>(T.size()) && T[k].Kind == TTokKind::Word && T[k].Upper == QLatin1String(w);
    }
    bool Sym(const char* s, int ahead = 0) const
    {
        const int k = I + ahead;
        return k < static_cast<int>(T.size()) && T[k].Kind == TTokKind::Symbol && T[k].Text == QLatin1String(s);
    }
    bool Eat(const char* w) { if (At(w)) { ++I; return true; } return false; }
    bool EatSym(const char* s) { if (Sym(s)) { ++I; return true; } return false; }
    void Expect(const char* w, const QString& error) { if (!Eat(w)) Ora(error); }
    void ExpectSym(const char* s, const QString& error) { if (!EatSym(s)) Ora(error); }
    QString Name(const QString& error = QStringLiteral("ORA-00903: invalid table name"))
    {
        if (End() || !T[I].IsName()) Ora(error);
        return T[I++].Name();
    }
    // [owner.]name
    void Qualified(QString& owner, QString& name, const QString& defaultOwner, const QString& error = QStringLiteral("ORA-00903: invalid table name"))
    {
        name = Name(error);
        owner = defaultOwner;
        if (Sym(".") && I + 1 < static_cast<int>(T.size()) && T[I + 1].IsName()) {
            owner = name;
            ++I;
            name = Name(error);
        }
    }
    // Index of the parenthesis closing the one at I.
    int Close() const { return MatchParen(T, I); }
    // Adds the names between the parenthesis at I and the one at close, and moves past close.
    void NamesUpTo(int close, QStringList& names)
    {
        for (int j = I + 1; j < close; ++j) if (T[j].IsName()) names << T[j].Name();
        I = close + 1;
    }
};

// INSERT INTO, DELETE [FROM] or UPDATE at the cursor: eaten, and the event named; empty (the
// cursor wherever it stopped) for any other statement.
inline QString EatDmlVerb(TCur& c)
{
    if (c.Eat("INSERT")) return c.Eat("INTO") ? QStringLiteral("INSERT") : QString();
    if (c.Eat("DELETE")) {
        c.Eat("FROM");
        return QStringLiteral("DELETE");
    }
    if (c.Eat("UPDATE")) return QStringLiteral("UPDATE");
    return QString();
}

// The tablespaces of the stand-in's database, TEMP its one temporary tablespace.
const QStringList& Tablespaces();
// A whole number, or a size with K, M, G or T after it, in bytes (ORA-02017 otherwise).
qint64 ReadSize(TCur& c, bool withUnit);

// CR LF and CR as LF.
QString NormalisedLineBreaks(QString text);
// A unit's text as the dictionary keeps it: no trailing blanks, no SQL*Plus "/" line, LF line breaks.
QString StoredUnitText(QString text);

// The SQLite type that keeps values of an Oracle type as the stand-in holds them.
QString PhysicalType(const TOraColumn& c);
// A name in double quotes for SQLite.
QString Quote(const QString& name);
// The statement's own text of tokens [from, to).
QString Original(const QString& text, const TToks& t, int from, int to);
// Where a view's query ends: at its top-level WITH CHECK OPTION or WITH READ ONLY, else at the end.
int ViewRestrictionAt(const TToks& toks, int from);

// Words that start a constraint clause of a column.
const QSet<QString>& ConstraintStarts();

// Reads an Oracle type at the cursor: "VARCHAR2(30 CHAR)", "NUMBER(7,2)", "TIMESTAMP(6) WITH TIME ZONE", ...
QString ReadType(TCur& c);

// The DATA_TYPE, DATA_LENGTH ... of a declared type, as the dictionary shows them.
struct TDictType {
    QString DataType;
    QVariant Length, Precision, Scale, CharLength, CharUsed;
};

TDictType DictType(const QString& declared, const TOraColumn& t);

// A constraint clause as written (of a column or of the table).
struct TConstraintDef {
    QString Name;
    QString Type;         // P U R C
    QStringList Columns;
    QString RefOwner, RefTable;   // as written; resolved when recorded
    QStringList RefColumns;
    QString DeleteRule;   // CASCADE, SET NULL, NO ACTION
    QString Condition;    // CHECK, as written
    bool NotNull = false; // the NOT NULL of a column (a check in the dictionary)
    bool Generated = false;
    bool Enabled = true;
    bool Validate = true;
    bool Deferrable = false;
    bool Deferred = false;
    QString Rely;         // "RELY", "NORELY" as written, or empty
    QString UsingIndex;   // USING INDEX name: the index that enforces a key
    QString NewIndex;     // USING INDEX (CREATE INDEX name ...): the name of the key's own index
};

// One column of CREATE TABLE or ALTER TABLE ADD.
struct TColumnDef {
    QString Name;
    QString TypeText;     // Oracle type as declared
    TOraColumn Type;
    QString DefaultText;  // as written
    bool DefaultOnNull = false;
    QString Identity;     // "ALWAYS", "BY DEFAULT" or empty
    QString IdentityOptions;   // sequence options written in parentheses
    bool NotNull = false;
};

// Reads a constraint clause at the cursor; false (cursor unmoved) when none starts there.
// A column's clause applies to that column.
bool ReadConstraint(TCur& k, const QString& text, const QString& column, TConstraintDef& def);
// Reads a column definition up to the end of the cursor's tokens; its constraint clauses go to constraints.
TColumnDef ReadColumn(TCur& k, const QString& text, std::vector<TConstraintDef>& constraints);
// Reads the column definitions and out-of-line constraints of a list [from, to) (CREATE TABLE, ALTER TABLE ADD).
void ReadColumnsAndConstraints(const TToks& toks, int from, int to, const QString& text, std::vector<TColumnDef>& columns,
                               std::vector<TConstraintDef>& constraints);
// The elements of a list in parentheses [from, to), split at commas of depth 0.
std::vector<std::pair<int, int>> ListElements(const TToks& toks, int from, int to);
// Whether the tokens at the cursor start an out-of-line constraint.
bool AtTableConstraint(const TCur& k);

} // namespace dac::standin::ddl

namespace dac::standin::ddl {

// A partition or subpartition as CREATE TABLE or ALTER TABLE writes it.
struct TPartDef {
    QString Name;          // empty: the server names it
    QString HighValue;     // its bound as the dictionary shows it; empty for a hash partition
    QVariantMap Physical;  // KS$PARTITIONS columns given
    std::vector<TPartDef> Subs;
    int SubCount = -1;     // SUBPARTITIONS n; -1: not written
};

// A PARTITION BY clause.
struct TPartitioning {
    QString Text;          // the statement's text, which bounds are taken from
    QString Type, SubType; // RANGE, LIST, HASH
    QStringList Keys, SubKeys;
    QString Interval;
    std::vector<TPartDef> Parts;
    std::vector<TPartDef> Template;
    int Count = -1, SubCount = -1;   // PARTITIONS n, SUBPARTITIONS n
};

// A partitioned table as the dictionary holds it: its methods and keys, its partitions' names and
// bounds in order, and each one's subpartitions.
struct TPartLayout {
    QString Type, SubType, Interval;
    QStringList Keys, SubKeys;
    QStringList Names, Highs;
    QList<QStringList> SubNames, SubHighs;
};

} // namespace dac::standin::ddl
