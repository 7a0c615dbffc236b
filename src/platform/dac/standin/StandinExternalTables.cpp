// External tables of the stand-in session: CREATE TABLE ... ORGANIZATION EXTERNAL keeps its
// type, default directory, access parameters (as written), locations and reject limit for
// ALL_EXTERNAL_TABLES and ALL_EXTERNAL_LOCATIONS, which ALTER TABLE's external forms change. The
// stand-in does not read the files: a statement naming an external table's rows is refused with
// ORA-03001.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"

#include <optional>

namespace dac::standin {

using namespace ddl;

namespace {

// What an external table's clauses give; a clause not written leaves its part unset.
struct TExternalDef {
    // Only RecordExternal fills Type. An empty Directory means the clause was not written, so it
    // needs no optional.
    QString Type, Directory;
    // Set but empty differs from unset: ACCESS PARAMETERS () clears the stored text to NULL, while
    // leaving the clause out of an ALTER keeps it.
    std::optional<QString> Parameters;
    std::optional<QList<std::pair<QString, QString>>> Locations;   // directory (empty: the default), file
    std::optional<QString> Limit;
    // Set only by ALTER's PROJECT COLUMN; a CREATE stores ALL directly.
    std::optional<QString> Property;
};

// One of DEFAULT DIRECTORY, ACCESS PARAMETERS and LOCATION at c, read up to `close` (false when c
// is at none of them). known: refuses a directory the server does not have.
bool ReadExternalClause(TCur& c, const QString& text, const TToks& toks, int close, TExternalDef& d,
                        const std::function<void(const QString&)>& known)
{
    // Both keywords are tested before either is consumed, so a false return leaves c where it was
    // and the caller can try another clause from the same token.
    if (c.At("DEFAULT") && c.At("DIRECTORY", 1)) {
        c.I += 2;
        d.Directory = c.Name(QStringLiteral("ORA-00922: missing or invalid option"));
        known(d.Directory);
        return true;
    }
    if (c.At("ACCESS") && c.At("PARAMETERS", 1)) {
        c.I += 2;
        if (c.At("USING")) NotSupported(QStringLiteral("ACCESS PARAMETERS USING CLOB"));
        if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = c.Close();
        // A closing parenthesis beyond `close` belongs outside the enclosing clause. ALTER has no
        // enclosing parentheses and passes the token count instead.
        if (e < 0 || e > close) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        // Oracle keeps the text between the parentheses as written.
        const int start = toks[c.I].End, end = toks[e].Pos;
        // The slice runs from the end of the opening parenthesis to the start of the closing one:
        // with offsets 40 and 65 it takes 25 characters from 40, keeping spacing and line breaks.
        // Without a usable pair of offsets the text comes from the tokens between them.
        d.Parameters = start >= 0 && end >= start ? text.mid(start, end - start) : Original(text, toks, c.I + 1, e);
        c.I = e + 1;
        return true;
    }
    if (c.Eat("LOCATION")) {
        if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = c.Close();
        if (e < 0 || e > close) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        QList<std::pair<QString, QString>> locations;
        for (const auto& [a, b] : ListElements(toks, c.I + 1, e)) {
            // The copy is cut at the element's end but keeps everything before it, so index a
            // still fits and k.End() stops at this element. For D1:'b.dat' at tokens 10 to 12, b
            // is 13: the name moves k to 11, skipping the colon gives 12, and 12 + 1 == b accepts
            // the string.
            TToks item(toks.begin(), toks.begin() + b);
            TCur k{item, a};
            QString dir;
            // Without a prefix dir stays empty. It cannot be resolved here because DEFAULT
            // DIRECTORY may be written after LOCATION; WriteLocations fills it in.
            if (!k.End() && k.Cur().IsName() && k.Sym(":", 1)) {
                dir = k.Name();
                ++k.I;
                known(dir);
            }
            // The file name must be a string literal and the element's last token, so trailing
            // words are refused.
            if (k.End() || k.Cur().Kind != TTokKind::String || k.I + 1 != b) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
            locations << std::pair{dir, k.Cur().Text};
        }
        d.Locations = locations;
        c.I = e + 1;
        return true;
    }
    return false;
}

// REJECT LIMIT n | UNLIMITED at c (false when c is not at it).
bool ReadRejectLimit(TCur& c, TExternalDef& d)
{
    if (!c.At("REJECT") || !c.At("LIMIT", 1)) return false;
    c.I += 2;
    d.Limit = c.Eat("UNLIMITED") ? QStringLiteral("UNLIMITED") : QString::number(ReadSize(c, false));
    return true;
}

} // namespace

// Reads the clause starting at token `from` and returns the index of the first token after it,
// REJECT LIMIT included, so that the caller can go on from there. Both inserts come after all
// parsing and checks.
int TStandinSession::RecordExternal(const QString& owner, const QString& table, const QString& text, const TToks& toks, int from)
{
    TCur c{toks};
    c.I = from;
    c.Expect("ORGANIZATION", QStringLiteral("ORA-00922: missing or invalid option"));
    c.Expect("EXTERNAL", QStringLiteral("ORA-00922: missing or invalid option"));
    if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    const int close = c.Close();
    if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    ++c.I;
    TExternalDef d;
    // The type used when no TYPE is written.
    d.Type = QStringLiteral("ORACLE_LOADER");
    while (c.I < close) {
        if (c.Eat("TYPE")) {
            d.Type = c.Name(QStringLiteral("ORA-00922: missing or invalid option"));
            if (d.Type != QLatin1String("ORACLE_LOADER") && d.Type != QLatin1String("ORACLE_DATAPUMP"))
                NotSupported(QStringLiteral("ORGANIZATION EXTERNAL (TYPE %1)").arg(d.Type));
        } else if (!ReadExternalClause(c, text, toks, close, d, [this](const QString& name) { KnownDirectory(name); })) {
            NotSupported(QStringLiteral("ORGANIZATION EXTERNAL (%1)").arg(c.Cur().Upper));
        }
    }
    // Checked only after the loop, since the clauses may come in any order.
    if (d.Directory.isEmpty()) Ora(QStringLiteral("ORA-30648: missing DEFAULT DIRECTORY keyword"));
    c.I = close + 1;
    // REJECT LIMIT stands outside the parentheses and is optional, so the result is ignored; an
    // unset limit is stored as 0 below.
    ReadRejectLimit(c, d);
    ExecP(QStringLiteral("INSERT INTO \"KS$EXTERNAL_TABLES\"(OWNER, TABLE_NAME, TYPE_NAME, DEFAULT_DIRECTORY_NAME, REJECT_LIMIT, ACCESS_PARAMETERS,"
                         " PROPERTY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'ALL')"),
          {owner, table, d.Type, d.Directory, d.Limit.value_or(QStringLiteral("0")),
           d.Parameters.value_or(QString()).isEmpty() ? QVariant() : QVariant(*d.Parameters)});
    WriteLocations(owner, table, d.Locations.value_or(QList<std::pair<QString, QString>>()), d.Directory);
    return c.I;
}

// Returns false, with nothing changed, when the tokens at `from` start no external form or the
// table has no external definition, leaving the statement to the caller. Several clauses may
// follow one another in one statement.
bool TStandinSession::AlterExternal(const QString& owner, const QString& table, const QString& text, const TToks& toks, int from)
{
    // The two-word forms need a token after `from`; LOCATION is recognised alone and may be the
    // last token.
    const bool form = (from + 1 < int(toks.size()) && ((toks[from].Is("DEFAULT") && toks[from + 1].Is("DIRECTORY"))
                                                        || (toks[from].Is("ACCESS") && toks[from + 1].Is("PARAMETERS"))
                                                        || (toks[from].Is("REJECT") && toks[from + 1].Is("LIMIT"))
                                                        || (toks[from].Is("PROJECT") && toks[from + 1].Is("COLUMN"))))
                      || (from < int(toks.size()) && toks[from].Is("LOCATION"));
    if (!form) return false;
    // This row serves twice: its absence shows the table is not external, and its directory is the
    // fallback for new locations.
    const auto kept = QueryP(QStringLiteral("SELECT DEFAULT_DIRECTORY_NAME FROM \"KS$EXTERNAL_TABLES\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"),
                             {owner, table});
    if (kept.isEmpty()) return false;
    // Every clause is read and checked before the definition changes: a bad one changes nothing.
    TCur c{toks};
    c.I = from;
    const int end = int(toks.size());
    TExternalDef d;
    while (!c.End()) {
        if (ReadExternalClause(c, text, toks, end, d, [this](const QString& name) { KnownDirectory(name); }) || ReadRejectLimit(c, d)) continue;
        if (c.At("PROJECT") && c.At("COLUMN", 1)) {
            c.I += 2;
            if (c.Eat("ALL")) d.Property = QStringLiteral("ALL");
            else if (c.Eat("REFERENCED")) d.Property = QStringLiteral("REFERENCED");
            else Ora(QStringLiteral("ORA-00922: missing or invalid option"));
            continue;
        }
        Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
    }
    const QVariantList key{owner, table};
    // Each part has its own update, so a clause that was not written leaves its column alone.
    if (!d.Directory.isEmpty())
        ExecP(QStringLiteral("UPDATE \"KS$EXTERNAL_TABLES\" SET DEFAULT_DIRECTORY_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table, d.Directory});
    if (d.Parameters)
        ExecP(QStringLiteral("UPDATE \"KS$EXTERNAL_TABLES\" SET ACCESS_PARAMETERS = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"),
              {owner, table, d.Parameters->isEmpty() ? QVariant() : QVariant(*d.Parameters)});
    if (d.Limit) ExecP(QStringLiteral("UPDATE \"KS$EXTERNAL_TABLES\" SET REJECT_LIMIT = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table, *d.Limit});
    if (d.Property) ExecP(QStringLiteral("UPDATE \"KS$EXTERNAL_TABLES\" SET PROPERTY = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table, *d.Property});
    // LOCATION replaces the whole list rather than adding to it. Files without a prefix take the
    // default directory set in this same statement, or else the kept one.
    if (d.Locations) {
        ExecP(QStringLiteral("DELETE FROM \"KS$EXTERNAL_LOCATIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
        WriteLocations(owner, table, *d.Locations, d.Directory.isEmpty() ? kept[0][0].toString() : d.Directory);
    }
    return true;
}

void TStandinSession::KnownDirectory(const QString& name)
{
    if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$DIRECTORIES\" WHERE DIRECTORY_NAME = ?1"), {name}).isEmpty())
        Ora(QStringLiteral("ORA-06564: object %1 does not exist").arg(name));
}

// Stores the files in list order, numbered from 1, each with its directory already resolved. It
// does not remove existing rows; AlterExternal deletes them first.
void TStandinSession::WriteLocations(const QString& owner, const QString& table, const QList<std::pair<QString, QString>>& locations,
                                     const QString& directory)
{
    int position = 0;
    for (const auto& [dir, file] : locations)
        ExecP(QStringLiteral("INSERT INTO \"KS$EXTERNAL_LOCATIONS\"(OWNER, TABLE_NAME, LOCATION, DIRECTORY_NAME, POSITION) VALUES (?1, ?2, ?3, ?4, ?5)"),
              {owner, table, file, dir.isEmpty() ? directory : dir, ++position});
}

// Answers from a set of physical names that is rebuilt only when the server's schema generation
// differs from the one it was built for. A change to the external tables is therefore seen here
// only once that number moves. `physical` must be in the form PhysicalName gives.
bool TStandinSession::IsExternalTable(const QString& physical)
{
    const int generation = FServer->SchemaGeneration();
    if (generation != FExternalGeneration) {
        FExternalTables.clear();
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, TABLE_NAME FROM \"KS$EXTERNAL_TABLES\"")))
            FExternalTables.insert(PhysicalName(r[0].toString(), r[1].toString()));
        // Recorded after the set is filled, so a query that throws leaves the old number and the
        // next call rebuilds.
        FExternalGeneration = generation;
    }
    return FExternalTables.contains(physical);
}

// Clears both tables, since a location row left behind would be listed for a later table of the
// same name. For a table without external rows the deletes match nothing.
void TStandinSession::DropExternalMeta(const QString& owner, const QString& table)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$EXTERNAL_TABLES\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table});
    ExecP(QStringLiteral("DELETE FROM \"KS$EXTERNAL_LOCATIONS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table});
}

} // namespace dac::standin
