// Preparing statements for SQLite, binding the client's values, and
// describing the columns a query returns.

#include "platform/dac/standin/StandinSessionParts.h"

#include "platform/dac/standin/StandinValues.h"

#include <QStringEncoder>

namespace dac::standin {

// ---------------------------------------------------------------------------
// Statements

sqlite3_stmt* TStandinSession::Prepare(const QString& sql, TStmtKind kind)
{
    // The caller owns the statement and has to finalize it. SQL that holds only blanks or comments
    // prepares without error and gives a null statement.
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(FDb, u.constData(), u.size(), &st, nullptr);
    if (rc != SQLITE_OK) {
        if (st) sqlite3_finalize(st);
        RaiseSqlite(rc, sql, kind);
    }
    return st;
}

// Case is ignored and the bind's name may carry a colon, so ID finds both "id" and ":Id". The
// first match wins, and the pointer leads into the caller's list, so it lives only as long as that
// list.
const TOraBind* TStandinSession::FindBind(const QString& name, const TOraBinds& binds)
{
    for (const TOraBind& x : binds)
        if (x.Name.compare(name, Qt::CaseInsensitive) == 0 || (x.Name.startsWith(u':') && x.Name.mid(1).compare(name, Qt::CaseInsensitive) == 0))
            return &x;
    return nullptr;
}

// Either the declared type or the value itself is enough, since a client may hand over a date
// value under another type code.
bool TStandinSession::BindsDate(const TOraBind& b)
{
    const int type = b.Value.typeId();
    return b.TypeCode == OraType::DATE || b.TypeCode == OraType::TIMESTAMP || type == QMetaType::QDateTime || type == QMetaType::QDate
           || db::IsCalendarValue(b.Value);
}

// The names stand in parameter order: names[i] goes to SQLite parameter i + 1, so the list must
// match the numbering in the prepared SQL. A name without a bind is an error, and a bind that no
// name asks for is ignored.
void TStandinSession::BindAll(sqlite3_stmt* st, const QStringList& names, const TOraBinds& binds, const QStringList& textBinds)
{
    for (int i = 0; i < names.size(); ++i) {
        const TOraBind* b = FindBind(names[i], binds);
        if (!b) Ora(QStringLiteral("ORA-01008: not all variables bound"));
        // IsNull beats whatever Value still holds. Only dates named in textBinds go in as session
        // text, and without a buffer SQLite copies the texts.
        BindValue(st, i + 1, *b, b->IsNull ? QVariant() : b->Value, nullptr, !textBinds.isEmpty() && BindsDate(*b) && textBinds.contains(names[i]));
    }
}

// The value's own type picks the branch and the bind's type code settles how it is stored. Nulls,
// strings, LOBs and calendar values come first, then the plain Qt types; what is left, numeric
// text included, ends in the conversion at the bottom.
void TStandinSession::BindValue(sqlite3_stmt* st, int idx, const TOraBind& b, const QVariant& v, QByteArray* text, bool dateAsText)
{
    if (!v.isValid() || v.isNull()) { sqlite3_bind_null(st, idx); return; }
    const int type = v.typeId();
    // A text put in the caller's buffer stays there until the statement is bound again: SQLite
    // reads it in place.
    const auto bindText = [&](const QString& s) {
        if (!text) {
            // The bytes die with this block, so SQLITE_TRANSIENT makes SQLite take its own copy.
            const QByteArray t = s.toUtf8();
            sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
            return;
        }
        // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its
        // two units, so 10 units get 30 bytes and the encoder cannot run past the end. The length
        // bound is what was really written.
        text->resize(s.size() * 3);
        QStringEncoder utf8(QStringEncoder::Utf8);
        char* end = utf8.appendToBuffer(text->data(), s);
        sqlite3_bind_text(st, idx, text->constData(), int(end - text->constData()), SQLITE_STATIC);
    };
    if (type == QMetaType::QString) {
        // Reads the string inside the variant without copying it; the cast holds because the type
        // was checked just above.
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isEmpty()) { sqlite3_bind_null(st, idx); return; }   // Oracle's empty string is NULL
        // A DATE or TIMESTAMP bound as its stored text (a PL/SQL variable's).
        if (dateAsText && (b.TypeCode == OraType::DATE || b.TypeCode == OraType::TIMESTAMP)) { bindText(SessionText(s, FFn)); return; }
        // Text under a numeric type code is not bound here: it matches none of the branches below
        // and reaches the number parsing at the end.
        if (b.TypeCode != OraType::NUMBER && b.TypeCode != OraType::INTEGER) { bindText(s); return; }
    }
    if (type == qMetaTypeId<TOraLobRef>()) {
        auto lob = v.value<TOraLobRef>();
        if (!lob) { sqlite3_bind_null(st, idx); return; }
        if (lob->TypeCode() == OraType::CLOB) {
            const QByteArray t = lob->ReadText(0, lob->Length()).toUtf8();
            // An empty CLOB is a value in Oracle, unlike an empty string, so it goes in as a text
            // of length zero and not as NULL.
            if (t.isEmpty()) sqlite3_bind_text(st, idx, "", 0, SQLITE_STATIC);
            else sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
        } else {
            // The array's data pointer is not null even when it holds no bytes, so an empty LOB
            // goes in as a blob of length zero and not as NULL.
            const QByteArray d = lob->ReadBytes(0, lob->Length());
            sqlite3_bind_blob(st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
        }
        return;
    }
    if (db::IsCalendarValue(v)) {
        db::TCalendarValue c = v.value<db::TCalendarValue>();
        // The declared type wins over the value's own kind, so a timestamp handed to a DATE bind
        // is written as a date.
        if (b.TypeCode == OraType::DATE) c = c.WithKind(db::TCalendarValue::ckDate);
        const QByteArray t = (dateAsText ? SessionText(c, FFn) : CalendarStorageText(c)).toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
        return;
    }
    switch (type) {
    case QMetaType::Bool: sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0); return;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short:
        sqlite3_bind_int64(st, idx, v.toLongLong()); return;
    case QMetaType::Double: case QMetaType::Float: sqlite3_bind_double(st, idx, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray d = v.toByteArray();
        // Bytes under a character type are bound as text, so they must already be UTF-8, and empty
        // ones become NULL as an empty string does. Under other type codes they stay a blob, empty
        // or not.
        if (b.TypeCode == OraType::CLOB || b.TypeCode == OraType::VARCHAR2) {
            if (d.isEmpty()) sqlite3_bind_null(st, idx);
            else sqlite3_bind_text(st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_blob(st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
        }
        return;
    }
    case QMetaType::QDateTime: case QMetaType::QDate: {
        // Only the three timestamp codes ask for the timestamp kind; with other codes the value is
        // taken as a date.
        const bool ts = b.TypeCode == OraType::TIMESTAMP || b.TypeCode == OraType::TIMESTAMP_TZ || b.TypeCode == OraType::TIMESTAMP_LTZ;
        const db::TCalendarValue c = db::TCalendarValue::FromVariant(v, ts ? db::TCalendarValue::ckTimestamp : db::TCalendarValue::ckDate);
        const QByteArray t = (dateAsText ? SessionText(c, FFn) : CalendarStorageText(c)).toUtf8();
        sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
        return;
    }
    default: break;
    }
    const QString s = v.toString();
    if (s.isEmpty()) { sqlite3_bind_null(st, idx); return; }   // Oracle's empty string is NULL
    if (b.TypeCode == OraType::NUMBER || b.TypeCode == OraType::INTEGER) {
        double d = 0;
        bool isInt = false;
        qint64 n = 0;
        if (!ParseNumber(s, d, &isInt, &n)) Ora(QStringLiteral("ORA-01722: invalid number"));
        // Tested before the integer and double cases, because a double would round the digits.
        // They go in as a blob since NUMERIC affinity converts numeric text to a number but leaves
        // a blob as it is.
        if (const QString exact = ExactNumberText(s); NeedsExactDigits(exact)) {
            const QByteArray digits = exact.toLatin1();
            sqlite3_bind_blob(st, idx, digits.constData(), digits.size(), SQLITE_TRANSIENT);
        } else if (isInt) sqlite3_bind_int64(st, idx, n);
        else sqlite3_bind_double(st, idx, d);
        return;
    }
    bindText(s);
}

const TOraColumn* TStandinSession::MetaColumn(const QString& physicalTable, const QString& column)
{
    // The five caches depend on the schema and are dropped together when its generation moves on.
    // A pointer returned earlier leads into one of them, so callers should copy or use it before
    // the next call.
    if (FMetaGeneration != FServer->SchemaGeneration()) {
        FMetaGeneration = FServer->SchemaGeneration();
        FMetaColumns.clear();
        FMetaTables.clear();
        FMetaOrder.clear();
        FSortColumns.clear();
    }
    if (!FMetaTables.contains(physicalTable)) {
        // Marked as loaded before the query runs, so a table without dictionary rows is not asked
        // for again until the schema changes.
        FMetaTables.insert(physicalTable);
        const int dot = physicalTable.indexOf(u'.');
        // User tables are called OWNER.TABLE: SCOTT.EMP is looked up as owner SCOTT and table EMP.
        // A name without a dot gets no rows here, and the lookup at the end returns null for it.
        if (dot > 0) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(FDb, "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, CHAR_LENGTH, CHAR_USED"
                                     " FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_ID", -1, &st, nullptr);
            const QByteArray o = physicalTable.left(dot).toUtf8(), t = physicalTable.mid(dot + 1).toUtf8();
            sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString name = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
                const QString type = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
                TOraColumn c = ColumnOfType(name, type);
                if (sqlite3_column_type(st, 2) != SQLITE_NULL) c.Size = sqlite3_column_int(st, 2);
                if (c.TypeCode == OraType::NUMBER) {
                    c.Precision = sqlite3_column_type(st, 3) == SQLITE_NULL ? 0 : sqlite3_column_int(st, 3);
                    // A NULL scale means -127 for a bare NUMBER, the mark for "no scale given"
                    // that DictType also tests, and 0 for the other numeric declarations. A NULL
                    // precision is kept as 0.
                    c.Scale = sqlite3_column_type(st, 4) == SQLITE_NULL ? (c.Precision == 0 && c.TypeName == QLatin1String("NUMBER") ? -127 : 0)
                                                                        : sqlite3_column_int(st, 4);
                }
                // Anything but "N" counts as nullable.
                c.Nullable = Utf8(sqlite3_column_text(st, 5), sqlite3_column_bytes(st, 5)) != QLatin1String("N");
                if (c.TypeCode == OraType::VARCHAR2 || c.TypeCode == OraType::CHAR) {
                    c.CharLength = sqlite3_column_int(st, 6);
                    c.CharUsed = Utf8(sqlite3_column_text(st, 7), sqlite3_column_bytes(st, 7)) == QLatin1String("C");
                }
                // A line break joins table and column in the key, since the table name holds a dot
                // already. The names are also kept in COLUMN_ID order.
                FMetaColumns.insert(physicalTable + u'\n' + name, c);
                FMetaOrder[physicalTable] << name;
            }
            sqlite3_finalize(st);
        }
    }
    auto it = FMetaColumns.constFind(physicalTable + u'\n' + column);
    return it == FMetaColumns.constEnd() ? nullptr : &it.value();
}

namespace {

// Columns of the server's own tables that hold only the integers it writes there.
bool IntegerColumn(const QString& table, const QString& column)
{
    return table == QLatin1String("KS$SOURCE") && column == QLatin1String("LINE");
}

// Whether a view's column is its table's column as it is: one query reading that table, no
// outer join or compound (which would bring NULLs or other values in).
bool DirectView(const QString& sql, const QString& table)
{
    TToks toks;
    try {
        // SQL that cannot be tokenized counts as not direct. That is the cautious answer, for
        // SortColumn then leaves its result at the defaults.
        toks = Tokenize(sql);
    } catch (const rtl::EOraError&) {
        return false;
    }
    int selects = 0;
    bool reads = false;
    for (const TTok& t : toks) {
        if (t.IsWord() && t.Upper == QLatin1String("SELECT")) ++selects;
        else if (t.IsWord()
                 && (t.Upper == QLatin1String("LEFT") || t.Upper == QLatin1String("RIGHT") || t.Upper == QLatin1String("FULL")
                     || t.Upper == QLatin1String("OUTER") || t.Upper == QLatin1String("UNION") || t.Upper == QLatin1String("INTERSECT")
                     || t.Upper == QLatin1String("EXCEPT")))
            return false;
        else if (t.IsName() && t.Name() == table) reads = true;
    }
    // A second SELECT, in a subquery or a common table expression, rules the view out as well, and
    // so does one that never names the table.
    return selects == 1 && reads;
}

// Doubles inner quotes and returns UTF-8 bytes, ready to be joined into SQL that goes straight to
// SQLite.
QByteArray QuotedName(const QString& name) { return (u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"').toUtf8(); }

} // namespace

// Lets SQLite resolve the name, through a view if need be, and then takes collation, NOT NULL and
// whether the values are plain from the column found. Where that column is not certain the result
// keeps its defaults, and that answer is cached too.
TSortColumn TStandinSession::SortColumn(const QString& physical, const QString& column)
{
    MetaColumn(physical, column);   // drops what is cached when the schema changed
    const QString key = physical + u'\n' + column;
    if (const auto it = FSortColumns.constFind(key); it != FSortColumns.constEnd()) return it.value();
    TSortColumn sort;
    // The table column the name reads (through a view).
    QString table, origin;
    sqlite3_stmt* st = nullptr;
    // The statement is only prepared, never stepped: its metadata already names the table and
    // column behind the result, and an expression gives null for both.
    const QByteArray sql = "SELECT " + QuotedName(column) + " FROM " + QuotedName(physical);
    if (sqlite3_prepare_v2(FDb, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK && st) {
        if (const char* t = sqlite3_column_table_name(st, 0)) table = QString::fromUtf8(t);
        if (const char* o = sqlite3_column_origin_name(st, 0)) origin = QString::fromUtf8(o);
    }
    // The names were copied above because they belong to the statement. If preparing failed, st is
    // null and finalizing it does nothing.
    sqlite3_finalize(st);
    bool direct = !table.isEmpty() && !origin.isEmpty();
    // A table other than the one asked for means that the name is a view, whose own SQL then has
    // to show that it passes the column through unchanged.
    if (direct && table != physical) {
        const auto view = QueryP(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?1 AND type = 'view' ORDER BY rowid DESC LIMIT 1"), {physical});
        direct = !view.isEmpty() && DirectView(view[0][0].toString(), table);
    }
    const char* decl = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoInc = 0;
    // With a null database name SQLite searches the attached databases for the table.
    if (direct
        && sqlite3_table_column_metadata(FDb, nullptr, table.toUtf8().constData(), origin.toUtf8().constData(), &decl, &collation,
                                         &notNull, &primaryKey, &autoInc)
               == SQLITE_OK) {
        sort.Collation = QString::fromUtf8(collation ? collation : "BINARY");
        if (const TOraColumn* c = MetaColumn(table, origin)) {
            // A user's table: texts and dates never hold numbers (a NUMBER column may hold digits).
            switch (c->TypeCode) {
            // Other types, NUMBER among them, leave Plain false.
            case OraType::VARCHAR2: case OraType::CHAR: case OraType::DATE: case OraType::TIMESTAMP:
            case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ:
                sort.Plain = true;
                break;
            default: break;
            }
            sort.NotNull = !c->Nullable;
        } else if (!table.contains(u'.')) {
            // The server's own: its texts, and the integers it writes.
            const QString d = QString::fromUtf8(decl ? decl : "").toUpper();
            // These tables have no entry in the dictionary, so the declared type and NOT NULL come
            // from SQLite itself.
            sort.Plain = d.startsWith(QLatin1String("VARCHAR2")) || d.startsWith(QLatin1String("CHAR")) || IntegerColumn(table, origin);
            sort.NotNull = notNull != 0;
        }
    }
    // Stored under the name asked for, view or table; MetaColumn empties this cache along with its
    // own.
    FSortColumns.insert(key, sort);
    return sort;
}

// Works on the prepared statement alone and needs no row. The sources are tried from best to
// weakest: the row id, the dictionary, then the declared type. A column with none of them keeps
// type code 0 for RefineColumns.
std::vector<TOraColumn> TStandinSession::DescribeStatement(sqlite3_stmt* st)
{
    std::vector<TOraColumn> cols;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* decl = sqlite3_column_decltype(st, i);
        TOraColumn c;
        bool known = false;
        // Requires a missing or INTEGER declaration, so that a column which is merely named ROWID
        // but declared otherwise is described by its own type.
        if (name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0 && (!decl || QString::fromUtf8(decl).toUpper() == QLatin1String("INTEGER"))) {
            c = ColumnOfType(name, QStringLiteral("ROWID"));
            known = true;
        } else if (table && origin) {
            if (const TOraColumn* meta = MetaColumn(QString::fromUtf8(table), QString::fromUtf8(origin))) {
                c = *meta;
                known = true;
            }
        }
        if (!known && decl) {
            // Declarations such as VARCHAR2(30) are parsed as they stand, while NUMERIC and ANY
            // both become NUMBER.
            const QString d = QString::fromUtf8(decl);
            // The physical types of user tables say little; the metadata above knows more.
            if (d != QLatin1String("NUMERIC") && d != QLatin1String("ANY")) {
                c = ColumnOfType(name, d);
                known = true;
            } else {
                c = ColumnOfType(name, QStringLiteral("NUMBER"));
                known = true;
            }
        }
        if (!known) c.TypeCode = 0;   // refined from the first row
        // The result's own name replaces the table's: SELECT ENAME AS N takes its type from ENAME
        // but is called N.
        c.Name = name;
        cols.push_back(c);
    }
    return cols;
}

std::vector<TOraColumn> TStandinSession::DescribeQuery(const TTranslated& tr)
{
    sqlite3_stmt* st = Prepare(tr.Sql, TStmtKind::Select);
    // One step is taken so that RefineColumns can look at the values of the first row.
    const int rc = sqlite3_step(st);
    // Other failures surface when the query runs; a break ends the describe.
    if ((rc & 0xff) == SQLITE_INTERRUPT) {
        sqlite3_finalize(st);
        RaiseSqlite(rc, tr.Sql, TStmtKind::Select);
    }
    std::vector<TOraColumn> cols = DescribeStatement(st);
    // Has to run before the statement is finalized, as it reads values from the current row. Null
    // says that there is no row to read.
    RefineColumns(rc == SQLITE_ROW ? st : nullptr, cols, tr);
    sqlite3_finalize(st);
    return cols;
}

void TStandinSession::RefineColumns(sqlite3_stmt* st, std::vector<TOraColumn>& columns, const TTranslated& tr)
{
    // The item each column stands for: items before a "*" from the front, items after it from the back.
    const int n = static_cast<int>(columns.size());
    const int star = static_cast<int>(tr.ItemTypes.indexOf(QStringLiteral("*")));
    const bool oneStar = star >= 0 && tr.ItemTypes.lastIndexOf(QStringLiteral("*")) == star;
    // For the items A, *, B and five columns, the star is item 1: column 0 is A, column 4 counts
    // one from the end and is item 2, B, and columns 1 to 3 belong to the star and give nothing.
    // With two stars the split cannot be known, and without one the counts must agree.
    auto itemType = [&](int i) -> QString {
        if (star < 0) return tr.ItemTypes.size() == n ? tr.ItemTypes[i] : QString();
        if (!oneStar) return {};
        if (i < star) return tr.ItemTypes[i];
        const int fromEnd = n - i;
        const int item = static_cast<int>(tr.ItemTypes.size()) - fromEnd;
        return item > star ? tr.ItemTypes[item] : QString();
    };
    for (int i = 0; i < n; ++i) {
        // A type found by DescribeStatement stands; only columns with code 0 are worked out here,
        // first from the translated item, then from the tables read, last from the row.
        if (columns[i].TypeCode != 0) continue;
        const QString name = columns[i].Name;
        if (const QString type = itemType(i); !type.isEmpty() && type != QLatin1String("*")) {
            columns[i] = ColumnOfType(name, type);
            columns[i].Name = name;
            continue;
        }
        const TOraColumn* recorded = nullptr;
        // The match is by name alone, and the first table of the list that has such a column wins.
        for (const QString& table : tr.FromTables)
            if ((recorded = MetaColumn(table, name))) break;
        if (recorded) {
            columns[i] = *recorded;
            columns[i].Name = name;
            continue;
        }
        // VARCHAR2 remains for text, for a NULL in the first row and for a query without rows.
        QString type = QStringLiteral("VARCHAR2");
        if (st) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: case SQLITE_FLOAT: type = QStringLiteral("NUMBER"); break;
            case SQLITE_BLOB: type = QStringLiteral("RAW"); break;
            default: break;
            }
        }
        columns[i] = ColumnOfType(name, type);
    }
    // Comes last because it tests type codes, which are complete only after the loop.
    CheckOrderKeys(columns, tr.OrderKeys);
}

// A key is either a place such as "#2", which means columns[1], or a column name matched with its
// exact case. Keys that match no column are passed over, an empty one included.
void TStandinSession::CheckOrderKeys(const std::vector<TOraColumn>& columns, const QStringList& keys)
{
    // SQLite orders any value; Oracle refuses to order large and object values.
    for (const QString& key : keys) {
        const TOraColumn* c = nullptr;
        if (key.startsWith(u'#')) {
            // Places count from 1, and text that is not a number gives 0, so the range test turns
            // it away.
            const int place = key.mid(1).toInt();
            if (place >= 1 && place <= static_cast<int>(columns.size())) c = &columns[static_cast<size_t>(place - 1)];
        } else if (!key.isEmpty()) {
            for (const TOraColumn& x : columns)
                if (x.Name == key) { c = &x; break; }
        }
        if (!c) continue;
        // Ora does not return, so no case runs on into the next.
        switch (c->TypeCode) {
        case OraType::CLOB: Ora(QStringLiteral("ORA-00932: inconsistent datatypes: expected - got %1").arg(c->National ? QStringLiteral("NCLOB") : QStringLiteral("CLOB")));
        case OraType::BLOB: Ora(QStringLiteral("ORA-00932: inconsistent datatypes: expected - got BLOB"));
        case OraType::BFILE: Ora(QStringLiteral("ORA-00932: inconsistent datatypes: expected - got FILE"));
        case OraType::LONG: case OraType::LONG_RAW: Ora(QStringLiteral("ORA-00997: illegal use of LONG datatype"));
        case OraType::NAMED_TYPE: Ora(QStringLiteral("ORA-22950: cannot ORDER objects without MAP or ORDER method"));
        default: break;
        }
    }
}

} // namespace dac::standin
