// DBMS_METADATA and DBMS_ERRLOG of the stand-in. GET_DDL writes tables (columns and their
// constraints), views, indexes, sequences, synonyms and stored units from the dictionary in the
// server's layout (quoted names, no segment attributes); GET_DEPENDENT_DDL the COMMENT, INDEX,
// CONSTRAINT and OBJECT_GRANT statements of a table. SET_TRANSFORM_PARAM keeps the session's
// SQLTERMINATOR (and PRETTY, which is always on here). Other object types, transforms and
// GET_XML are refused with ORA-03001. DBMS_ERRLOG.CREATE_ERROR_LOG makes the ERR$_ table.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSql.h"

#include <QHash>
#include <QRegularExpression>

namespace dac::standin::plsql {

namespace {

[[noreturn]] void Fail(int code, const QString& message)
{
    TPlError e;
    e.Code = code;
    e.Message = message;
    throw e;
}

// Quotes an identifier and doubles the quotes inside it, so a"b becomes "a""b". It works on a copy
// because replace changes the string in place.
QString Q(const QString& name) { return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"'; }
QString Q2(const QString& owner, const QString& name) { return Q(owner) + u'.' + Q(name); }
// Writes a string literal with its apostrophes doubled: it's becomes 'it''s'.
QString Lit(QString text) { return u'\'' + text.replace(u'\'', QLatin1String("''")) + u'\''; }

// A name argument as the package reads it: exactly as given (the dictionary's spelling).
QString Arg(const TValue& v) { return v.IsNull() ? QString() : ValueText(v.V); }

} // namespace

// The rows of a dictionary query on this session.
static QList<QVariantList> Rows(IHost& host, const QString& sql, const QStringList& values)
{
    // The values are bound as b1, b2 and so on in list order, so the SQL must name them :b1, :b2
    // to match. A null QString is bound as NULL.
    TOraBinds binds;
    for (int i = 0; i < values.size(); ++i) {
        TOraBind b;
        b.Name = QStringLiteral("b%1").arg(i + 1);
        b.Value = values[i];
        b.IsNull = values[i].isNull();
        binds.push_back(b);
    }
    std::shared_ptr<TRowSource> rows;
    host.RunStatement(sql, binds, &rows);
    QList<QVariantList> out;
    // A statement that hands back no row source counts as having no rows.
    if (!rows) return out;
    std::vector<TOraRow> got;
    // Reads in batches of 500 until one comes back empty. The rows are appended before the end
    // test, so a batch is kept even when Fetch reports the end along with it.
    while (true) {
        got.clear();
        const int n = rows->Fetch(500, got);
        for (const TOraRow& r : got) out.append(QVariantList(r.begin(), r.end()));
        if (n <= 0 || got.empty()) break;
    }
    return out;
}

namespace {

// NULL becomes an empty string, so the isEmpty tests below treat a NULL and an empty dictionary
// value alike.
QString S(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Writes a column's type as DDL from a row of the column query in the TABLE branch of
// DbmsMetadata. It reads the row by position, 1 to 6, so that query's select list and these
// indexes must change together.
QString ColumnType(const QVariantList& c)
{
    // data_type, data_length, data_precision, data_scale, char_used, char_length
    const QString type = S(c[1]);
    const QString length = S(c[2]), precision = S(c[3]), scale = S(c[4]), charUsed = S(c[5]), charLength = S(c[6]);
    if (type == QLatin1String("NUMBER")) {
        // Precision and scale may each be missing: neither gives NUMBER, scale 0 alone gives
        // NUMBER(*,0), precision 10 alone gives NUMBER(10,0), and 10 with 2 gives NUMBER(10,2).
        if (precision.isEmpty() && scale.isEmpty()) return type;
        if (precision.isEmpty()) return QStringLiteral("NUMBER(*,%1)").arg(scale);
        return QStringLiteral("NUMBER(%1,%2)").arg(precision, scale.isEmpty() ? QStringLiteral("0") : scale);
    }
    if (type == QLatin1String("VARCHAR2") || type == QLatin1String("CHAR") || type == QLatin1String("NVARCHAR2")
        || type == QLatin1String("NCHAR")) {
        // National types are sized in characters. The others use the character length and the word
        // CHAR when declared so, as in VARCHAR2(30 CHAR), and otherwise the length in bytes.
        if (type.startsWith(u'N')) return QStringLiteral("%1(%2)").arg(type, charLength);
        return charUsed == QLatin1String("C") ? QStringLiteral("%1(%2 CHAR)").arg(type, charLength) : QStringLiteral("%1(%2)").arg(type, length);
    }
    if (type == QLatin1String("RAW")) return QStringLiteral("RAW(%1)").arg(length);
    if (type == QLatin1String("FLOAT")) return precision.isEmpty() ? type : QStringLiteral("FLOAT(%1)").arg(precision);
    // Other types are written with the dictionary's own name and no length added.
    return type;
}

} // namespace

// SET_TRANSFORM_PARAM changes session state and returns; the DDL functions then share the reading
// of arguments, the type check and the lambdas below. GET_DEPENDENT_DDL leaves through its own
// block, where the object is the base table; GET_DDL goes on to one branch for the object's type.
// Both return the text as the value of a TValue.
TValue TEngine::DbmsMetadata(const QString& name, std::vector<TValue>& args)
{
    if (name == QLatin1String("SET_TRANSFORM_PARAM")) {
        const QString param = Arg(args[1]).toUpper();
        // SESSION_TRANSFORM is the handle -1; a NULL or another handle is refused.
        if (args[0].IsNull() || args[0].V.toLongLong() != -1)
            NotSupported(QStringLiteral("DBMS_METADATA.SET_TRANSFORM_PARAM of a handle other than SESSION_TRANSFORM"));
        // A NULL value counts as TRUE.
        const bool on = args[2].IsNull() ? true : args[2].V.toBool();
        // The flag lives in the engine, so later DDL calls see it. PRETTY is accepted when TRUE
        // and changes nothing; DEFAULT when TRUE switches the terminator off again. FALSE for
        // either of these two ends in the refusal below.
        if (param == QLatin1String("SQLTERMINATOR")) FMetaTerminator = on;
        else if (param == QLatin1String("PRETTY") && on) return {};
        else if (param == QLatin1String("DEFAULT") && on) FMetaTerminator = false;
        else NotSupported(QStringLiteral("DBMS_METADATA.SET_TRANSFORM_PARAM '%1'").arg(param));
        return {};
    }
    if (name == QLatin1String("GET_XML")) NotSupported(QStringLiteral("DBMS_METADATA.GET_XML"));
    const bool dependent = name == QLatin1String("GET_DEPENDENT_DDL");
    // The type is upper-cased but the names are not: asking for emp does not find a table stored
    // as EMP.
    const QString type = Arg(args[0]).toUpper();
    const QString object = Arg(args[1]);
    const QString owner = args[2].IsNull() ? FHost.Schema() : Arg(args[2]);
    const QString term = FMetaTerminator ? QStringLiteral(";") : QString();
    const QString function = dependent ? QStringLiteral("GET_DEPENDENT_DDL") : QStringLiteral("GET_DDL");
    // Separates two refusals. A type outside this list is an invalid value, ORA-31600; one that is
    // listed but has no branch below, such as ROLE, passes here and ends in NotSupported.
    static const QStringList known = {
        QStringLiteral("TABLE"),        QStringLiteral("VIEW"),         QStringLiteral("INDEX"),        QStringLiteral("SEQUENCE"),
        QStringLiteral("SYNONYM"),      QStringLiteral("PROCEDURE"),    QStringLiteral("FUNCTION"),     QStringLiteral("PACKAGE"),
        QStringLiteral("PACKAGE_SPEC"), QStringLiteral("PACKAGE_BODY"), QStringLiteral("TYPE"),         QStringLiteral("TYPE_SPEC"),
        QStringLiteral("TYPE_BODY"),    QStringLiteral("TRIGGER"),      QStringLiteral("COMMENT"),      QStringLiteral("CONSTRAINT"),
        QStringLiteral("OBJECT_GRANT"), QStringLiteral("REF_CONSTRAINT"), QStringLiteral("DB_LINK"),  QStringLiteral("PROCOBJ"),
        QStringLiteral("JOB"),          QStringLiteral("AQ_QUEUE"),     QStringLiteral("AQ_QUEUE_TABLE"), QStringLiteral("MATERIALIZED_VIEW"),
        QStringLiteral("MATERIALIZED_VIEW_LOG"), QStringLiteral("PROFILE"), QStringLiteral("ROLE"), QStringLiteral("USER"),
        QStringLiteral("DIRECTORY"),    QStringLiteral("LIBRARY"),      QStringLiteral("JAVA_SOURCE"),  QStringLiteral("TABLESPACE"),
    };
    if (!known.contains(type))
        Fail(31600, QStringLiteral("ORA-31600: invalid input value %1 for parameter OBJECT_TYPE in function %2").arg(type, function));
    const auto notFound = [&] {
        Fail(31603, QStringLiteral("ORA-31603: object \"%1\" of type %2 not found in schema \"%3\"").arg(object, type, owner));
    };
    const auto noneOfType = [&] { Fail(31608, QStringLiteral("ORA-31608: specified object of type %1 not found").arg(type)); };

    // The index statement (without terminator) of owner.index.
    const auto indexDdl = [&](const QString& o, const QString& i) -> QString {
        // The index's owner and its table's owner are read separately, since an index may stand in
        // another schema than its table. An index that is not found gives an empty string, and the
        // caller decides whether that is an error.
        const auto info = Rows(FHost, QStringLiteral("select table_owner, table_name, index_type, uniqueness from all_indexes"
                                                     " where owner = :b1 and index_name = :b2"),
                               {o, i});
        if (info.isEmpty()) return QString();
        // The outer join keeps key columns that have no expression row. For those the expression
        // is NULL and the quoted column name is written; a function-based key is written as its
        // expression, unquoted.
        const auto cols = Rows(FHost, QStringLiteral("select c.column_name, e.column_expression, c.descend from all_ind_columns c,"
                                                     " all_ind_expressions e where c.index_owner = :b1 and c.index_name = :b2"
                                                     " and e.index_owner(+) = c.index_owner and e.index_name(+) = c.index_name"
                                                     " and e.column_position(+) = c.column_position order by c.column_position"),
                               {o, i});
        QStringList list;
        for (const QVariantList& c : cols) {
            const QString expr = S(c[1]);
            // A descending key gets its word after the name or expression, as in "HIREDATE" DESC.
            list << (expr.isEmpty() ? Q(S(c[0])) : expr) + (S(c[2]) == QLatin1String("DESC") ? QStringLiteral(" DESC") : QString());
        }
        // BITMAP is looked at first, so the uniqueness matters for the other index types only.
        const QString kind = S(info[0][2]) == QLatin1String("BITMAP")   ? QStringLiteral("BITMAP ")
                             : S(info[0][3]) == QLatin1String("UNIQUE") ? QStringLiteral("UNIQUE ")
                                                                        : QString();
        return QStringLiteral("\n  CREATE %1INDEX %2 ON %3 (%4) ").arg(kind, Q2(o, i), Q2(S(info[0][0]), S(info[0][1])), list.join(QStringLiteral(", ")));
    };
    // The table's constraints other than its columns' NOT NULL: type, name, text after the name.
    struct TCons { QString Type, Name, Text; };
    // Gives each constraint's text without its name, so that CREATE TABLE and ALTER TABLE ADD
    // CONSTRAINT can put their own words before it. The order is primary key, unique, check, then
    // foreign keys, by name within each kind.
    const auto constraints = [&](const QString& o, const QString& t) {
        QList<TCons> out;
        const auto cons = Rows(FHost, QStringLiteral("select constraint_name, constraint_type, search_condition, r_owner, r_constraint_name,"
                                                     " delete_rule, status, deferrable, deferred from all_constraints"
                                                     " where owner = :b1 and table_name = :b2 order by decode(constraint_type, 'P', 1, 'U', 2,"
                                                     " 'C', 3, 4), constraint_name"),
                               {o, t});
        // The order by position matters for foreign keys: it pairs each referencing column with
        // its referenced one, because both lists are built here.
        const auto columnsOf = [&](const QString& co, const QString& cn) {
            QStringList l;
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select column_name from all_cons_columns where owner = :b1"
                                                                    " and constraint_name = :b2 order by position"),
                                              {co, cn}))
                l << Q(S(r[0]));
            return l.join(QStringLiteral(", "));
        };
        // Matches just the exact form with a quoted column and nothing else. "ENAME" IS NOT NULL
        // is left out here and written at its column; "A" IS NOT NULL OR "B" > 0 does not match
        // and stays a CHECK.
        static const QRegularExpression notNull(QStringLiteral("^\"[^\"]+\" IS NOT NULL$"));
        for (const QVariantList& c : cons) {
            const QString ctype = S(c[1]), cname = S(c[0]);
            QString text;
            if (ctype == QLatin1String("C")) {
                if (notNull.match(S(c[2])).hasMatch()) continue;
                text = QStringLiteral("CHECK (%1)").arg(S(c[2]));
            } else if (ctype == QLatin1String("P") || ctype == QLatin1String("U")) {
                text = (ctype == QLatin1String("P") ? QStringLiteral("PRIMARY KEY (") : QStringLiteral("UNIQUE (")) + columnsOf(o, cname)
                       + QStringLiteral(")\n  USING INDEX ");
            } else if (ctype == QLatin1String("R")) {
                // A foreign key records the constraint it refers to, not the table, so the table
                // is looked up through that constraint. If the lookup finds no row, the foreign
                // key is left out of the list.
                const auto ref = Rows(FHost, QStringLiteral("select owner, table_name from all_constraints where owner = :b1 and constraint_name = :b2"),
                                      {S(c[3]), S(c[4])});
                if (ref.isEmpty()) continue;
                text = QStringLiteral("FOREIGN KEY (") + columnsOf(o, cname) + QStringLiteral(")\n\t  REFERENCES ")
                       + Q2(S(ref[0][0]), S(ref[0][1])) + QStringLiteral(" (") + columnsOf(S(c[3]), S(c[4])) + u')';
                if (S(c[5]) == QLatin1String("CASCADE")) text += QStringLiteral(" ON DELETE CASCADE");
                else if (S(c[5]) == QLatin1String("SET NULL")) text += QStringLiteral(" ON DELETE SET NULL");
            } else {
                // Constraint types other than C, P, U and R are left out.
                continue;
            }
            // The deferrable words go before the state, giving for example DEFERRABLE INITIALLY
            // DEFERRED ENABLE. A status other than DISABLED is written as ENABLE.
            if (S(c[7]) == QLatin1String("DEFERRABLE"))
                text += S(c[8]) == QLatin1String("DEFERRED") ? QStringLiteral(" DEFERRABLE INITIALLY DEFERRED") : QStringLiteral(" DEFERRABLE");
            text += S(c[6]) == QLatin1String("DISABLED") ? QStringLiteral(" DISABLE") : QStringLiteral(" ENABLE");
            out.append({ctype, cname, text});
        }
        return out;
    };
    const auto tableExists = [&](const QString& o, const QString& t) {
        return !Rows(FHost, QStringLiteral("select 1 from all_tables where owner = :b1 and table_name = :b2"), {o, t}).isEmpty();
    };

    QString ddl;
    if (dependent) {
        // The named object is the base table, so its absence is reported as a missing TABLE
        // whatever dependent type was asked for.
        if (!tableExists(owner, object))
            Fail(31603, QStringLiteral("ORA-31603: object \"%1\" of type TABLE not found in schema \"%2\"").arg(object, owner));
        if (type == QLatin1String("COMMENT")) {
            // The table's own comment comes first, then those of its columns.
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select comments from all_tab_comments where owner = :b1 and table_name = :b2"
                                                                    " and comments is not null"),
                                              {owner, object}))
                ddl += QStringLiteral("\n   COMMENT ON TABLE %1  IS %2").arg(Q2(owner, object), Lit(S(r[0]))) + term + u'\n';
            // Joined to the columns for the sake of column_id, so that the comments come in the
            // table's column order.
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select c.column_name, m.comments from all_tab_columns c, all_col_comments m"
                                                                    " where c.owner = :b1 and c.table_name = :b2 and m.owner = c.owner"
                                                                    " and m.table_name = c.table_name and m.column_name = c.column_name"
                                                                    " and m.comments is not null order by c.column_id"),
                                              {owner, object}))
                ddl += QStringLiteral("\n   COMMENT ON COLUMN %1.%2 IS %3").arg(Q2(owner, object), Q(S(r[0])), Lit(S(r[1]))) + term + u'\n';
        } else if (type == QLatin1String("INDEX")) {
            // Found by the table's owner, and the index's own owner is passed on, so an index in
            // another schema is included and named with that schema.
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select owner, index_name from all_indexes where table_owner = :b1"
                                                                    " and table_name = :b2 order by index_name"),
                                              {owner, object}))
                ddl += indexDdl(S(r[0]), S(r[1])) + term + u'\n';
        } else if (type == QLatin1String("CONSTRAINT")) {
            // Foreign keys are not part of CONSTRAINT; they are given for REF_CONSTRAINT below,
            // from the same list.
            for (const TCons& c : constraints(owner, object))
                if (c.Type != QLatin1String("R"))
                    ddl += QStringLiteral("\n  ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(Q2(owner, object), Q(c.Name), c.Text) + term + u'\n';
        } else if (type == QLatin1String("REF_CONSTRAINT")) {
            for (const TCons& c : constraints(owner, object))
                if (c.Type == QLatin1String("R"))
                    ddl += QStringLiteral("\n  ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(Q2(owner, object), Q(c.Name), c.Text) + term + u'\n';
        } else if (type == QLatin1String("OBJECT_GRANT")) {
            // The grantee is quoted as a name, while the privilege is a keyword and is written
            // bare.
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select privilege, grantee, grantable from all_tab_privs where table_schema = :b1"
                                                                    " and table_name = :b2 order by grantee, privilege"),
                                              {owner, object}))
                ddl += QStringLiteral("\n  GRANT %1 ON %2 TO %3").arg(S(r[0]), Q2(owner, object), Q(S(r[1])))
                       + (S(r[2]) == QLatin1String("YES") ? QStringLiteral(" WITH GRANT OPTION") : QString()) + term + u'\n';
        } else {
            NotSupported(QStringLiteral("DBMS_METADATA.GET_DEPENDENT_DDL of object type %1").arg(type));
        }
        // A table without dependents of the type is an error, ORA-31608, not an empty text.
        if (ddl.isEmpty()) noneOfType();
        TValue r;
        r.V = ddl;
        return r;
    }

    if (type == QLatin1String("TABLE")) {
        if (!tableExists(owner, object)) notFound();
        // NOT NULL is written for a column's own NOT NULL constraint, not for a key's column.
        QStringList notNull, keyColumns;
        // The same pattern as in the constraint list, but with the column name captured. The two
        // must agree: a check skipped there and not recognised here would drop out of the DDL.
        static const QRegularExpression notNullCheck(QStringLiteral("^\"([^\"]+)\" IS NOT NULL$"));
        for (const QVariantList& r : Rows(FHost, QStringLiteral("select search_condition from all_constraints where owner = :b1"
                                                                " and table_name = :b2 and constraint_type = 'C'"),
                                          {owner, object}))
            if (const QRegularExpressionMatch m = notNullCheck.match(S(r[0])); m.hasMatch()) notNull << m.captured(1);
        // Primary key columns are not nullable because of the key, so they are gathered to tell
        // them from columns declared NOT NULL.
        for (const QVariantList& r : Rows(FHost, QStringLiteral("select c.column_name from all_cons_columns c, all_constraints k where k.owner = :b1"
                                                                " and k.table_name = :b2 and k.constraint_type = 'P' and c.owner = k.owner"
                                                                " and c.constraint_name = k.constraint_name"),
                                          {owner, object}))
            keyColumns << S(r[0]);
        QStringList items;
        // ColumnType reads positions 1 to 6 of this row; nullable is 7 and the default 8.
        for (const QVariantList& c : Rows(FHost, QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale, char_used,"
                                                                " char_length, nullable, data_default from all_tab_columns where owner = :b1"
                                                                " and table_name = :b2 order by column_id"),
                                          {owner, object})) {
            QString item = u'\t' + Q(S(c[0])) + u' ' + ColumnType(c);
            // Trimmed, so that blanks or line ends around the stored default do not land between
            // it and NOT NULL; a default of blanks counts as none.
            const QString def = S(c[8]).trimmed();
            if (!def.isEmpty()) item += QStringLiteral(" DEFAULT ") + def;
            // A column with its own NOT NULL check gets the words even when it is in the primary
            // key. Without such a check, a column marked N gets them unless the key explains it:
            // ID in the key has nothing written, a non-key column marked N has NOT NULL ENABLE.
            if (notNull.contains(S(c[0])) || (S(c[7]) == QLatin1String("N") && !keyColumns.contains(S(c[0]))))
                item += QStringLiteral(" NOT NULL ENABLE");
            items << item;
        }
        // Constraints go into the same list as the columns, so the join below puts commas between
        // them all inside the parentheses.
        for (const TCons& c : constraints(owner, object)) items << QStringLiteral("\t CONSTRAINT ") + Q(c.Name) + u' ' + c.Text;
        // A global temporary table says so, and how long its rows last.
        const auto kind = Rows(FHost, QStringLiteral("select temporary, duration from all_tables where owner = :b1 and table_name = :b2"),
                               {owner, object});
        // The duration is looked at for temporary tables only: SYS$SESSION keeps the rows until
        // the session ends, another value drops them at commit.
        const bool temporary = !kind.isEmpty() && S(kind[0][0]) == QLatin1String("Y");
        QString onCommit;
        if (temporary)
            onCommit = S(kind[0][1]) == QLatin1String("SYS$SESSION") ? QStringLiteral("ON COMMIT PRESERVE ROWS ") : QStringLiteral("ON COMMIT DELETE ROWS ");
        // A partitioned table's partitions, each with its bound, tablespace and subpartitions.
        QString partitions;
        const auto part = Rows(FHost, QStringLiteral("select partitioning_type, subpartitioning_type, interval from all_part_tables"
                                                     " where owner = :b1 and table_name = :b2"), {owner, object});
        // A table that is not partitioned has no row here, and partitions stays empty.
        if (!part.isEmpty()) {
            // A view's name cannot be a bind variable, so it is put into the SQL text. The callers
            // pass fixed names from this function, not user input.
            const auto keys = [&](const char* view) {
                QStringList names;
                for (const QVariantList& r : Rows(FHost, QStringLiteral("select column_name from %1 where owner = :b1 and name = :b2"
                                                                        " order by column_position").arg(QLatin1String(view)), {owner, object}))
                    names << Q(S(r[0]));
                return names.join(QStringLiteral(", "));
            };
            // RANGE and LIST have a bound to write; another method, such as HASH, gives an empty
            // string. For a range with the high value 100 the result is VALUES LESS THAN (100).
            const auto bound = [](const QString& type, const QVariant& high) {
                if (type == QLatin1String("RANGE")) return QStringLiteral(" VALUES LESS THAN (%1)").arg(S(high));
                if (type == QLatin1String("LIST")) return QStringLiteral(" VALUES (%1)").arg(S(high));
                return QString();
            };
            // Within this block type is the partitioning method and hides the object type of the
            // same name outside; the bound calls below depend on that.
            const QString type = S(part[0][0]), subType = S(part[0][1]);
            partitions = QStringLiteral("\n  PARTITION BY %1 (%2) ").arg(type, keys("all_part_key_columns"));
            // The interval is filled for interval partitioning and empty otherwise, so the clause
            // depends on it alone.
            if (!S(part[0][2]).isEmpty()) partitions += QStringLiteral("INTERVAL (%1) ").arg(S(part[0][2]));
            if (subType != QLatin1String("NONE")) partitions += QStringLiteral("\n  SUBPARTITION BY %1 (%2) ").arg(subType, keys("all_subpart_key_columns"));
            // Subpartitions are read once for the whole table and grouped by partition name; the
            // query's order keeps them in position order within each group. They must be gathered
            // before the loop over partitions, which picks them up.
            QHash<QString, QStringList> subs;
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select partition_name, subpartition_name, high_value, tablespace_name"
                                                                    " from all_tab_subpartitions where table_owner = :b1 and table_name = :b2"
                                                                    " order by partition_position, subpartition_position"), {owner, object}))
                subs[S(r[0])] << QStringLiteral(" SUBPARTITION %1 %2 TABLESPACE %3").arg(Q(S(r[1])), bound(subType, r[2]), Q(S(r[3])));
            QStringList list;
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select partition_name, high_value, tablespace_name, pct_free, ini_trans,"
                                                                    " max_trans, initial_extent, next_extent from all_tab_partitions"
                                                                    " where table_owner = :b1 and table_name = :b2 order by partition_position"),
                                              {owner, object})) {
                // The placeholders do not follow the select list: the tablespace is column 2 of
                // the row but is written last, as %8, after the storage numbers.
                QString p = QStringLiteral("PARTITION %1 %2 \n PCTFREE %3 INITRANS %4 MAXTRANS %5 \n STORAGE(INITIAL %6 NEXT %7)\n TABLESPACE %8")
                                .arg(Q(S(r[0])), bound(type, r[1]), S(r[3]), S(r[4]), S(r[5]), S(r[6]), S(r[7]), Q(S(r[2])));
                // A partition without subpartitions has no entry in the hash and gets no inner
                // list.
                if (subs.contains(S(r[0]))) p += QStringLiteral(" \n ( ") + subs.value(S(r[0])).join(QStringLiteral(", \n  ")) + QStringLiteral(") ");
                list << p;
            }
            partitions += QStringLiteral("\n (") + list.join(QStringLiteral(" , \n ")) + QStringLiteral(") ");
        }
        // After the closing parenthesis come the ON COMMIT words, then the partitions, then the
        // terminator. The two clauses are empty for an ordinary table and leave no trace.
        ddl = QStringLiteral("\n  CREATE %1TABLE %2 \n   (").arg(temporary ? QStringLiteral("GLOBAL TEMPORARY ") : QString(), Q2(owner, object))
              + items.join(QStringLiteral(", \n")) + QStringLiteral("\n   ) ") + onCommit + partitions + term;
    } else if (type == QLatin1String("VIEW")) {
        // The column list comes from all_tab_columns, which lists the columns of views too, so the
        // view's names are written out even where its query names them otherwise.
        const auto v = Rows(FHost, QStringLiteral("select text from all_views where owner = :b1 and view_name = :b2"), {owner, object});
        if (v.isEmpty()) notFound();
        QStringList cols;
        for (const QVariantList& c : Rows(FHost, QStringLiteral("select column_name from all_tab_columns where owner = :b1 and table_name = :b2"
                                                                " order by column_id"),
                                          {owner, object}))
            cols << Q(S(c[0]));
        // Passing the three texts in one arg call matters: they are filled in together, so a %1
        // inside the view's own text, say in a LIKE pattern, is not taken for a placeholder. The
        // text is trimmed so that the terminator follows it directly.
        ddl = QStringLiteral("\n  CREATE OR REPLACE FORCE VIEW %1 (%2) AS \n  %3").arg(Q2(owner, object), cols.join(QStringLiteral(", ")), S(v[0][0]).trimmed())
              + term;
    } else if (type == QLatin1String("INDEX")) {
        ddl = indexDdl(owner, object);
        // Tested before the terminator is added, since a lone semicolon would hide that nothing
        // was found.
        if (ddl.isEmpty()) notFound();
        ddl += term;
    } else if (type == QLatin1String("SEQUENCE")) {
        const auto s = Rows(FHost, QStringLiteral("select min_value, max_value, increment_by, last_number, cache_size, order_flag, cycle_flag"
                                                  " from all_sequences where sequence_owner = :b1 and sequence_name = :b2"),
                            {owner, object});
        if (s.isEmpty()) notFound();
        const QVariantList& r = s[0];
        // START WITH is the dictionary's last_number, not the number the sequence was first
        // created with. A cache size of 0 is written NOCACHE, 20 as CACHE 20.
        ddl = QStringLiteral("\n   CREATE SEQUENCE  %1  MINVALUE %2 MAXVALUE %3 INCREMENT BY %4 START WITH %5 %6 %7  %8 ")
                  .arg(Q2(owner, object), S(r[0]), S(r[1]), S(r[2]), S(r[3]),
                       S(r[4]) == QLatin1String("0") ? QStringLiteral("NOCACHE") : QStringLiteral("CACHE ") + S(r[4]),
                       S(r[5]) == QLatin1String("Y") ? QStringLiteral("ORDER") : QStringLiteral("NOORDER"),
                       S(r[6]) == QLatin1String("Y") ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"))
              + term;
    } else if (type == QLatin1String("SYNONYM")) {
        const auto s = Rows(FHost, QStringLiteral("select table_owner, table_name, db_link from all_synonyms where owner = :b1 and synonym_name = :b2"),
                            {owner, object});
        if (s.isEmpty()) notFound();
        const QString link = S(s[0][2]);
        // The target has a schema only where the dictionary records one, and a database link
        // follows after @, unquoted.
        const QString target = (S(s[0][0]).isEmpty() ? Q(S(s[0][1])) : Q2(S(s[0][0]), S(s[0][1]))) + (link.isEmpty() ? QString() : u'@' + link);
        // A public synonym is written without a schema; its owner shows as the word PUBLIC.
        ddl = owner == QLatin1String("PUBLIC") ? QStringLiteral("\n  CREATE OR REPLACE PUBLIC SYNONYM %1 FOR %2").arg(Q(object), target)
                                               : QStringLiteral("\n  CREATE OR REPLACE SYNONYM %1 FOR %2").arg(Q2(owner, object), target);
        ddl += term;
    } else if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION") || type == QLatin1String("TRIGGER")
               || type.startsWith(QLatin1String("PACKAGE")) || type.startsWith(QLatin1String("TYPE"))) {
        // The stored source with its head written as the server writes it.
        const auto unit = [&](const QString& sourceType) {
            QString text;
            // The lines are joined with nothing between them, so the line breaks are those held in
            // the rows themselves.
            for (const QVariantList& r : Rows(FHost, QStringLiteral("select text from all_source where owner = :b1 and name = :b2 and type = :b3"
                                                                    " order by line"),
                                              {owner, object, sourceType}))
                text += S(r[0]);
            if (text.isEmpty()) return QString();
            // The two-word kinds must stand before package and type in the pattern; otherwise
            // package body emp_api would be read as a package named body. The name may be quoted
            // and may have a schema before it.
            static const QRegularExpression head(QStringLiteral("^\\s*(package\\s+body|type\\s+body|package|type|procedure|function|trigger)\\s+"
                                                                "(\"[^\"]+\"|[\\w$#]+)(\\s*\\.\\s*(\"[^\"]+\"|[\\w$#]+))?"),
                                                 QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = head.match(text);
            // The kind and name are replaced by the quoted full name and the rest is kept:
            // procedure raise_pay(p number) of SCOTT becomes PROCEDURE "SCOTT"."RAISE_PAY"(p
            // number). Source whose head does not match is left as stored.
            if (m.hasMatch()) text = sourceType + u' ' + Q2(owner, object) + text.mid(m.capturedEnd());
            while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
            // Stored units end with a slash on its own line in place of the semicolon, since the
            // semicolon is part of PL/SQL itself.
            return QStringLiteral("\n  CREATE OR REPLACE ") + text + (FMetaTerminator ? QStringLiteral("\n/") : QString()) + u'\n';
        };
        // PACKAGE and TYPE give the specification and then the body; the _SPEC and _BODY types
        // give one of the two.
        const bool whole = type == QLatin1String("PACKAGE") || type == QLatin1String("TYPE");
        const QString base = type.startsWith(QLatin1String("PACKAGE")) ? QStringLiteral("PACKAGE")
                             : type.startsWith(QLatin1String("TYPE"))  ? QStringLiteral("TYPE")
                                                                       : type;
        if (type.endsWith(QLatin1String("_BODY"))) ddl = unit(base + QStringLiteral(" BODY"));
        else ddl = unit(base);
        // The test stands before the body is added, so a missing specification is an error, while
        // a missing body adds nothing: unit returns an empty string for it.
        if (ddl.isEmpty()) notFound();
        if (whole) ddl += unit(base + QStringLiteral(" BODY"));
    } else {
        NotSupported(QStringLiteral("DBMS_METADATA.GET_DDL of object type %1").arg(type));
    }
    TValue r;
    r.V = ddl;
    return r;
}

// DBMS_ERRLOG.CREATE_ERROR_LOG(dml_table_name, err_log_table_name, err_log_table_owner,
// err_log_table_space, skip_unsupported): the error-log table of the DML table, ERR$_ and the
// first 25 characters of its name unless named, in the table's schema unless given: the five
// ORA_ERR_ columns, then each column of the table as VARCHAR2(4000) (RAW as RAW(2000)). LOB,
// LONG and other columns it cannot hold are ORA-20069 unless skipped.
TValue TEngine::DbmsErrlog(std::vector<TValue>& args)
{
    const QString given = Arg(args[0]).trimmed();
    // [owner.]table, each part upper-cased unless quoted.
    QStringList parts;
    // A quoted part lands in group 2 with its case kept, a plain one in group 3 to be upper-cased;
    // each must be followed by a dot or the end. scott."My Emp" gives SCOTT and My Emp.
    static const QRegularExpression part(QStringLiteral("\\s*(\"([^\"]+)\"|([^.\"\\s]+))\\s*(\\.|$)"));
    qsizetype at = 0;
    while (at < given.size()) {
        // Anchored at the offset, so that characters which fit no part fail the match and are not
        // skipped: emp x is ORA-00942.
        const QRegularExpressionMatch m = part.match(given, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || m.capturedLength() == 0) Fail(942, QStringLiteral("ORA-00942: table or view does not exist"));
        parts << (m.captured(2).isEmpty() ? m.captured(3).toUpper() : m.captured(2));
        at = m.capturedEnd();
    }
    // An empty or NULL argument gives no parts and ends here, as do three parts or more.
    if (parts.isEmpty() || parts.size() > 2) Fail(942, QStringLiteral("ORA-00942: table or view does not exist"));
    const QString owner = parts.size() == 2 ? parts[0] : FHost.Schema();
    const QString table = parts.last();
    if (!args[3].IsNull()) NotSupported(QStringLiteral("DBMS_ERRLOG.CREATE_ERROR_LOG with ERR_LOG_TABLE_SPACE"));
    const bool skip = !args[4].IsNull() && args[4].V.toBool();
    const auto columns = Rows(FHost, QStringLiteral("select column_name, data_type from all_tab_columns where owner = :b1 and table_name = :b2"
                                                    " order by column_id"),
                              {owner, table});
    // This query serves as the existence test too: a table without columns in the dictionary is
    // one that is not there or not visible.
    if (columns.isEmpty()) Fail(942, QStringLiteral("ORA-00942: table or view does not exist"));
    // ERR$_ is 5 characters, so with the first 25 of the table's name the result is at most 30:
    // EMPLOYEES gives ERR$_EMPLOYEES. A name given by the caller is upper-cased, since it is
    // quoted in the CREATE TABLE.
    const QString logName = args[1].IsNull() ? QStringLiteral("ERR$_") + table.left(25) : Arg(args[1]).toUpper();
    const QString logOwner = args[2].IsNull() ? owner : Arg(args[2]).toUpper();
    QStringList cols{QStringLiteral("ORA_ERR_NUMBER$ NUMBER"), QStringLiteral("ORA_ERR_MESG$ VARCHAR2(2000)"),
                     QStringLiteral("ORA_ERR_ROWID$ UROWID(4000)"), QStringLiteral("ORA_ERR_OPTYP$ VARCHAR2(2)"),
                     QStringLiteral("ORA_ERR_TAG$ VARCHAR2(2000)")};
    static const QStringList text = {QStringLiteral("NUMBER"), QStringLiteral("FLOAT"), QStringLiteral("VARCHAR2"), QStringLiteral("CHAR"),
                                     QStringLiteral("NVARCHAR2"), QStringLiteral("NCHAR"), QStringLiteral("DATE"), QStringLiteral("BINARY_FLOAT"),
                                     QStringLiteral("BINARY_DOUBLE"), QStringLiteral("ROWID"), QStringLiteral("UROWID")};
    for (const QVariantList& c : columns) {
        const QString type = S(c[1]);
        // TIMESTAMP and INTERVAL are compared by their beginning because the type name goes on
        // with precision or time zone, as in TIMESTAMP(6) WITH TIME ZONE.
        if (text.contains(type) || type.startsWith(QLatin1String("TIMESTAMP")) || type.startsWith(QLatin1String("INTERVAL"))) {
            cols << Q(S(c[0])) + QStringLiteral(" VARCHAR2(4000)");
        } else if (type == QLatin1String("RAW")) {
            cols << Q(S(c[0])) + QStringLiteral(" RAW(2000)");
        } else if (!skip) {
            // The first column that cannot be held stops the call and is the one named; with skip
            // set, such columns are just left out of the log table.
            Fail(20069, QStringLiteral("ORA-20069: Unsupported column type(s) found: %1").arg(S(c[0])));
        }
    }
    TOraBinds none;
    // Runs after the whole column list is built, so an unsupported type is reported before a table
    // is made. No rows are expected, hence the nullptr.
    FHost.RunStatement(QStringLiteral("CREATE TABLE %1 (%2)").arg(Q2(logOwner, logName), cols.join(QStringLiteral(", "))), none, nullptr);
    return {};
}

} // namespace dac::standin::plsql
