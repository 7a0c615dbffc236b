// A view's declared constraints (ALTER VIEW ... ADD | MODIFY CONSTRAINT | DROP): unique, primary
// and foreign keys that Oracle records and never enforces, so only DISABLE NOVALIDATE is taken.
// WITH CHECK OPTION and WITH READ ONLY come with the view's text (CreateView) as V and O.
// They stand in ALL_CONSTRAINTS with VIEW_RELATED 'DEPEND ON VIEW' and in ALL_CONS_COLUMNS; the
// other forms Oracle refuses on a view are refused here too, naming them.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

using namespace ddl;

// Edits the dictionary rows of a view's keys in KS$CONSTRAINTS and KS$CONS_COLUMNS, and no index
// or trigger is made for them. The cursor stands after the view's name, and its next word picks
// the branch: DROP and MODIFY return early, and what remains has to be ADD. The lambdas at the top
// share the owner and the view and hold the lookups and refusals the branches have in common. Each
// branch parses to the end of the statement and checks before it writes, so a refused statement
// leaves both tables as they were. This relies on Ora and NotSupported not returning: the lines
// after them index into results they have just found non-empty.
void TStandinSession::AlterViewConstraint(const QString& owner, const QString& view, TCur& c)
{
    const QVariantList p = {owner, view};
    // The P or U constraint over exactly these columns, whatever its state (a view's are disabled).
    auto keyOver = [this](const QString& o, const QString& table, const QStringList& columns, QString* rely) {
        // Sorted on both sides, because a key is matched by its set of columns: UNIQUE (B, A)
        // finds a key declared over (A, B), and GROUP_CONCAT promises no order here. The copy
        // keeps the caller's list in its declared order, which the column positions are taken from
        // later.
        QStringList want = columns;
        want.sort();
        // char(1) separates the names, since a quoted identifier may contain a comma or a blank.
        const auto keys = QueryP(QStringLiteral("SELECT K.CONSTRAINT_NAME, K.RELY, GROUP_CONCAT(C.COLUMN_NAME, char(1)) FROM \"KS$CONSTRAINTS\" K"
                                                " JOIN \"KS$CONS_COLUMNS\" C ON C.OWNER = K.OWNER AND C.CONSTRAINT_NAME = K.CONSTRAINT_NAME"
                                                " WHERE K.OWNER = ?1 AND K.TABLE_NAME = ?2 AND K.CONSTRAINT_TYPE IN ('P', 'U')"
                                                " GROUP BY K.CONSTRAINT_NAME, K.RELY"),
                                 {o, table});
        for (const auto& k : keys) {
            QStringList have = k[2].toString().split(QChar(1));
            have.sort();
            if (have != want) continue;
            // A key without RELY has NULL here and hands back an empty text, so callers compare
            // with "RELY" and not with "NORELY".
            if (rely) *rely = k[1].toString();
            return k[0].toString();
        }
        return QString();
    };
    auto columnOf = [&](const QString& col) {
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, view, col}).isEmpty())
            Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
    };
    // A key another constraint refers to stays (ORA-02273), as a table's.
    auto notReferenced = [&](const QString& name) {
        // Searched by the referenced owner and name alone, so foreign keys of other schemas, and
        // of this same view, block the drop too.
        if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME = ?2"),
                    {owner, name}).isEmpty())
            Ora(QStringLiteral("ORA-02273: this unique/primary key is referenced by some foreign keys"));
    };
    auto drop = [&](const QString& name) {
        // Owner and name are enough to find the rows: ADD refuses a name the owner already uses on
        // any table or view.
        ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, name});
    };
    auto named = [&](const QString& name) {
        // The view is part of the condition, so a constraint of the same owner on another table
        // counts as nonexistent here. The deletes and the update go by name alone and depend on
        // this check having run first.
        const auto k = QueryP(QStringLiteral("SELECT CONSTRAINT_TYPE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_NAME = ?3"),
                              {owner, view, name});
        if (k.isEmpty()) Ora(QStringLiteral("ORA-02443: Cannot drop constraint  - nonexistent constraint"));
        // The view's text holds its restriction: the constraint goes only with a new text.
        const QString type = k[0][0].toString();
        if (type == QLatin1String("V") || type == QLatin1String("O"))
            NotSupported(QStringLiteral("ALTER VIEW ... of the WITH CHECK OPTION or READ ONLY constraint %1 (the view is re-created without it)").arg(name));
        return type;
    };
    if (c.Eat("DROP")) {
        QString name;
        if (c.Eat("CONSTRAINT")) {
            name = c.Name(QStringLiteral("ORA-02250: missing or invalid constraint name"));
            // Nothing can refer to a foreign key, so it needs no search for references.
            if (named(name) != QLatin1String("R")) notReferenced(name);
        } else if (c.At("PRIMARY") && c.At("KEY", 1)) {
            c.I += 2;
            const auto k = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"), p);
            if (k.isEmpty()) Ora(QStringLiteral("ORA-02441: Cannot drop nonexistent primary key"));
            name = k[0][0].toString();
            notReferenced(name);
        } else if (c.Eat("UNIQUE")) {
            if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
            const int e = c.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            QStringList cols;
            c.NamesUpTo(e, cols);
            name = keyOver(owner, view, cols, nullptr);
            if (name.isEmpty()) Ora(QStringLiteral("ORA-02442: Cannot drop nonexistent unique key"));
            notReferenced(name);
        } else {
            NotSupported(QStringLiteral("ALTER VIEW ... DROP of this form"));
        }
        // Checked before the delete, so that trailing words refuse the statement with the
        // constraint still in place.
        if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
        drop(name);
        return;
    }
    if (c.Eat("MODIFY")) {
        c.Expect("CONSTRAINT", QStringLiteral("ORA-00905: missing keyword"));
        const QString name = c.Name(QStringLiteral("ORA-02250: missing or invalid constraint name"));
        // Called for its refusals; the type it returns is not needed, as RELY may be set on P, U
        // and R alike.
        named(name);
        const bool rely = c.Eat("RELY");
        if (!rely && !c.Eat("NORELY")) NotSupported(QStringLiteral("ALTER VIEW ... MODIFY CONSTRAINT other than RELY or NORELY"));
        if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
        // NORELY is stored as NULL, the same as a constraint added without RELY.
        ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET RELY = ?3 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"),
              {owner, name, rely ? QVariant(QStringLiteral("RELY")) : QVariant()});
        return;
    }
    c.Expect("ADD", QStringLiteral("ORA-00922: missing or invalid option"));
    {
        // Looks ahead on a copy, so ReadConstraint still starts at the optional CONSTRAINT. For
        // "CONSTRAINT C1 CHECK (...)" Eat moves to C1 and the increment to CHECK; for "CHECK
        // (...)" the copy stays where it is.
        TCur peek = c;
        if (peek.Eat("CONSTRAINT") && !peek.End()) ++peek.I;
        if (peek.At("CHECK")) NotSupported(QStringLiteral("a CHECK constraint on a view (Oracle takes unique, primary and foreign keys only)"));
    }
    TConstraintDef def;
    if (!ReadConstraint(c, QString(), QString(), def)) Ora(QStringLiteral("ORA-00902: invalid datatype"));
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    // Oracle keeps view constraints only as DISABLE NOVALIDATE, without index, deferral or ON DELETE.
    if (def.Enabled || def.Validate) NotSupported(QStringLiteral("a view constraint other than DISABLE NOVALIDATE"));
    if (def.Deferrable || def.Deferred) NotSupported(QStringLiteral("a DEFERRABLE view constraint"));
    if (!def.UsingIndex.isEmpty() || !def.NewIndex.isEmpty()) NotSupported(QStringLiteral("USING INDEX on a view constraint"));
    if (def.Type == QLatin1String("R") && def.DeleteRule != QLatin1String("NO ACTION"))
        NotSupported(QStringLiteral("ON DELETE on a view constraint"));
    for (const QString& col : def.Columns) columnOf(col);
    const bool generated = def.Name.isEmpty();
    // Padded with zeros to seven digits: 42 gives SYS_C0000042, and a longer number is not cut.
    // The name still passes the check below, as a user may have taken one of this form.
    if (generated) def.Name = QStringLiteral("SYS_C%1").arg(FServer->NextGeneratedNumber(), 7, 10, QLatin1Char('0'));
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, def.Name}).isEmpty())
        Ora(QStringLiteral("ORA-02264: name already used by an existing constraint"));
    // Needed beside the check of equal columns below: a second primary key over other columns
    // would pass that one.
    if (def.Type == QLatin1String("P")
        && !QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"), p).isEmpty())
        Ora(QStringLiteral("ORA-02260: table can have only one primary key"));
    // Foreign keys are exempt, as several may stand over the same columns.
    if (def.Type != QLatin1String("R") && !keyOver(owner, view, def.Columns, nullptr).isEmpty())
        Ora(QStringLiteral("ORA-02261: such unique or primary key already exists in the table"));
    QString rOwner, rName;
    if (def.Type == QLatin1String("R")) {
        // The referenced key: a table's or another view's primary or unique key.
        const QString o = def.RefOwner.isEmpty() ? FSchema : def.RefOwner;
        // One name may have several object types, given one to a line, hence the search in a list.
        // A reference without a schema was resolved in the session's current schema, not the
        // view's owner.
        const QStringList types = ObjectType(o, def.RefTable).split(u'\n', Qt::SkipEmptyParts);
        if (!types.contains(QStringLiteral("TABLE")) && !types.contains(QStringLiteral("VIEW"))) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
        if (def.RefColumns.isEmpty()) {
            const auto pk = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"),
                                   {o, def.RefTable});
            if (pk.isEmpty()) Ora(QStringLiteral("ORA-02268: referenced table does not have a primary key"));
            // Filling in the primary key's columns lets both forms share the checks below: one
            // column referring to a key of two ends in ORA-02256.
            def.RefColumns = ConstraintColumns(o, pk[0][0].toString());
        }
        if (def.RefColumns.size() != def.Columns.size()) Ora(QStringLiteral("ORA-02256: number of referencing columns must match referenced columns"));
        QString refRely;
        rName = keyOver(o, def.RefTable, def.RefColumns, &refRely);
        if (rName.isEmpty()) Ora(QStringLiteral("ORA-02270: no matching unique or primary key for this column-list"));
        if (def.Rely == QLatin1String("RELY") && refRely != QLatin1String("RELY"))
            Ora(QStringLiteral("ORA-25158: Cannot specify RELY for foreign key if the associated primary key is NORELY"));
        rOwner = o;
    }
    // Runs after the last check. For P and U the referenced owner, referenced name and delete rule
    // are NULL.
    ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\"(OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE,"
                         " STATUS, GENERATED, DEFERRABLE_STATE, DEFERRED_STATE, VALIDATED, RELY, VIEW_RELATED)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'DISABLED', ?8, 'NOT DEFERRABLE', 'IMMEDIATE', 'NOT VALIDATED', ?9, 'DEPEND ON VIEW')"),
          {owner, def.Name, def.Type, view, rName.isEmpty() ? QVariant() : QVariant(rOwner), rName.isEmpty() ? QVariant() : QVariant(rName),
           def.Type == QLatin1String("R") ? QVariant(def.DeleteRule) : QVariant(),
           generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME"),
           def.Rely == QLatin1String("RELY") ? QVariant(def.Rely) : QVariant()});
    // Positions count from 1 in declared order: (B, A) stores B as 1 and A as 2. The insert names
    // no columns, so its values must follow the table's own column order.
    for (int i = 0; i < def.Columns.size(); ++i)
        ExecP(QStringLiteral("INSERT INTO \"KS$CONS_COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5)"), {owner, def.Name, view, def.Columns[i], i + 1});
}

} // namespace dac::standin
