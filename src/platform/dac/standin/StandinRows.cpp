// The stand-in's rows: values read from SQLite, a handler's rows, and
// the Oracle types a column is described with and its values travel in.

#include "platform/dac/OraCollection.h"
#include "platform/dac/standin/StandinSessionParts.h"

#include "platform/dac/standin/StandinValues.h"

#include <QRegularExpression>
#include <string>
#include <QScopeGuard>

namespace dac::standin {

// ---------------------------------------------------------------------------
// Values read from SQLite

QString LostMessage(int code)
{
    // Codes without a text of their own are padded with zeros to five digits, the way Oracle
    // writes them: 28 gives "ORA-00028: connection lost".
    switch (code) {
    case 3113: return QStringLiteral("ORA-03113: end-of-file on communication channel");
    case 3135: return QStringLiteral("ORA-03135: connection lost contact");
    case 3114: return QStringLiteral("ORA-03114: not connected to ORACLE");
    default: return QStringLiteral("ORA-%1: connection lost").arg(code, 5, 10, QLatin1Char('0'));
    }
}

// The value's own storage class decides the result, not the declared type of its column, so a
// NUMBER column may yield a qint64, a double or a text. NULL gives an invalid QVariant. Blob bytes
// are copied and outlive the row.
QVariant NaturalValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    case SQLITE_TEXT: return Utf8(sqlite3_value_text(v), sqlite3_value_bytes(v));
    default: return {};
    }
}

// The same mapping for column i (from 0) of the statement's current row. The sqlite3_column calls
// take the connection's lock themselves; that lock is recursive, so HandCell may call this while
// its batch holds it.
QVariant NaturalValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    case SQLITE_TEXT: return Utf8(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i));
    default: return {};
    }
}

// The general path: Fetch builds the rows as variants first, then HandRows passes them to the
// sink. Sources that can hand over cells without building rows override this.
int TRowSource::FetchInto(int maxRows, IOraRowSink& sink)
{
    std::vector<TOraRow> rows;
    const int n = Fetch(maxRows, rows);
    HandRows(rows, sink);
    return n;
}

// Streams the batch from the statement into the sink, without a TOraRow between.
int TSqliteRowSource::FetchInto(int maxRows, IOraRowSink& sink)
{
    // The direct path below reads only the row the statement stands on, so it would pass over rows
    // waiting in Buffer. Those, and a drained source, go through Fetch.
    if (!Buffer.empty() || Drained) return TRowSource::FetchInto(maxRows, sink);
    // The forms are worked out once and kept for later batches. Only the counts are compared, so
    // code that changes a column's type but not the number of columns must clear Forms too.
    if (Forms.size() != Columns.size()) {
        Forms.clear();
        for (const TOraColumn& c : Columns) {
            // Each typed form is a shortcut HandCell can take for the cells of that column. A type
            // not named here gets Value and goes through the full conversion.
            switch (c.TypeCode) {
            case OraType::NUMBER: case OraType::INTEGER: Forms.push_back(TCellForm::Number); break;
            case OraType::VARCHAR2: case OraType::CHAR: Forms.push_back(TCellForm::Text); break;
            case OraType::DATE: Forms.push_back(TCellForm::Date); break;
            default: Forms.push_back(TCellForm::Value); break;
            }
        }
    }
    // The connection's lock is held for the batch rather than taken by every call: the cells are
    // read as values of the row (sqlite3_column_value), which are protected while it is held.
    sqlite3_mutex* lock = St ? sqlite3_db_mutex(sqlite3_db_handle(St)) : nullptr;   // none after a failed step
    // With no statement the lock is null, and SQLite makes entering and leaving a null mutex do
    // nothing, so the guard needs no test of its own.
    sqlite3_mutex_enter(lock);
    const auto unlock = qScopeGuard([lock] { sqlite3_mutex_leave(lock); });
    // The session is held for the batch; each step still sees it die.
    const std::shared_ptr<TStandinSession> session = Session.lock();
    const int columns = int(Columns.size());
    int n = 0;
    // The statement already stands on an unread row when HaveRow is set. Its cells must be handed
    // over before StepIn, because stepping invalidates the text and blob pointers SQLite gave for
    // the row.
    while (n < maxRows && HaveRow) {
        for (int i = 0; i < columns; ++i) HandCell(i, sink);
        sink.EndRow();
        ++n;
        StepIn(session.get());
    }
    Fetched += n;
    return n;
}

// A value straight from SQLite's buffer where the typed form says the same as ValueForColumn.
void TSqliteRowSource::HandCell(int i, IOraRowSink& sink)
{
    // This value is unprotected in SQLite's terms: it may be read only while the connection's lock
    // is held, and it lasts only until the next step. The caller sees to both.
    sqlite3_value* v = sqlite3_column_value(St, i);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sink.Null();
        return;
    }
    // The column's form and the cell's storage class must agree for a shortcut. SQLite lets a
    // column hold values of any class, so each case tests the class and breaks out to the
    // conversion at the end on a mismatch.
    switch (Forms[size_t(i)]) {
    case TCellForm::Number:
        if (type == SQLITE_INTEGER) {
            sink.Number(sqlite3_value_int64(v), 0);
            return;
        }
        if (type == SQLITE_FLOAT) {
            qint64 mantissa = 0;
            int scale = 0;
            // A real that does not split into a mantissa and a scale is left to the conversion
            // below, which writes it as number text.
            if (NumberParts(sqlite3_value_double(v), mantissa, scale)) {
                sink.Number(mantissa, scale);
                return;
            }
        }
        break;
    case TCellForm::Text:
        if (type == SQLITE_TEXT) {
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            // The size is asked after the text, since fetching the text may convert the value and
            // change its length. It counts UTF-8 bytes, not letters.
            const int size = sqlite3_value_bytes(v);
            // Oracle has no empty string apart from NULL, so '' is handed over as NULL, as
            // ValueForColumn does for character columns.
            if (size == 0) sink.Null();
            else sink.Text(text, size);
            return;
        }
        break;
    case TCellForm::Date:
        if (type == SQLITE_TEXT) {
            qint32 day = 0;
            int second = 0;
            // The day and the second of the day go to the sink as numbers. A text DateParts does
            // not take falls through to the calendar conversion.
            if (DateParts(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), day, second)) {
                sink.Date(day, second);
                return;
            }
        }
        break;
    case TCellForm::Value:
        break;
    }
    // All the cells no shortcut took end here. The value is read again as a variant, and Session
    // goes along because a LOB made from the cell needs it.
    sink.Value(ValueForColumn(NaturalValue(St, i), Columns[size_t(i)], Session));
}

// The counterpart of HandCell for callers that want a variant. Its shortcuts must give what
// ValueForColumn would give for the same cell; NULL matches neither and comes back from there as
// an invalid variant.
QVariant TSqliteRowSource::CellValue(int i, sqlite3_value* v) const
{
    // The row's value, read under the connection's lock Current holds.
    const TOraColumn& column = Columns[size_t(i)];
    const int type = sqlite3_value_type(v);
    switch (column.TypeCode) {
    case OraType::NUMBER: case OraType::INTEGER:
        // Whole numbers leave as text, the form ValueForColumn gives the values of NUMBER columns.
        if (type == SQLITE_INTEGER) return QString::number(sqlite3_value_int64(v));
        break;
    case OraType::DATE:
        if (type == SQLITE_TEXT) {
            // No text between: a cursor loop reads every row's dates.
            qint32 day = 0;
            int second = 0;
            // The day is a Julian day number and the second counts from midnight: 45296 gives
            // 45296 / 3600 = 12 hours, 45296 / 60 % 60 = 34 minutes and 45296 % 60 = 56 seconds.
            if (DateParts(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), day, second))
                return QVariant::fromValue(db::TCalendarValue::FromDate(QDate::fromJulianDay(day), second / 3600, second / 60 % 60, second % 60));
        }
        break;
    default: break;
    }
    return ValueForColumn(NaturalValue(v), column, Session);
}

// Fetches one row and writes it over the variables cell(i) refers to. The result is the number of
// cells written, or -1 when there is no further row, which keeps the end apart from a row without
// cells.
int TRowSource::FetchOver(const std::function<QVariant&(size_t)>& cell)
{
    std::vector<TOraRow> rows;
    if (Fetch(1, rows) == 0) return -1;
    // The row is local, so its values are moved out. A cell beyond the described columns has no
    // type to convert by and is passed on as it is.
    for (size_t i = 0; i < rows[0].size(); ++i)
        cell(i) = i < Columns.size() ? PlsqlValueForColumn(std::move(rows[0][i]), Columns[i]) : std::move(rows[0][i]);
    return int(rows[0].size());
}

int TSqliteRowSource::FetchOver(const std::function<QVariant&(size_t)>& cell)
{
    // Without a current row the statement may be gone after a failed step, and the lock below is
    // taken from it without a test. The general path handles that case, buffered rows and the end.
    if (!Buffer.empty() || Drained || !HaveRow) return TRowSource::FetchOver(cell);
    const int columns = int(Columns.size());
    {
        // The connection's lock held for the row, as Current() holds it.
        sqlite3_mutex* lock = sqlite3_db_mutex(sqlite3_db_handle(St));
        // The lock covers only the reading of the cells. The inner block ends before Step, unlike
        // FetchInto, which keeps the lock across its whole batch.
        sqlite3_mutex_enter(lock);
        const auto unlock = qScopeGuard([lock] { sqlite3_mutex_leave(lock); });
        for (int i = 0; i < columns; ++i) CellOver(i, cell(size_t(i)));
    }
    // The cells are already in the caller's variables, so the row counts as fetched before the
    // step to the next one.
    ++Fetched;
    Step();
    return columns;
}

namespace {
// target made a text of n letters, in the text it holds where that is its own and has the room
// (no allocation), else in a new one; its letters to be written.
char16_t* TextOver(QVariant& target, qsizetype n)
{
    if (target.typeId() == QMetaType::QString) {
        QString& s = *static_cast<QString*>(target.data());
        // A text shared with another QString is not reused, since writing to it would first force
        // a copy. With enough capacity the resize keeps the buffer, so a loop over many rows can
        // refill the same memory.
        if (s.isDetached() && s.capacity() >= n) {
            s.resize(n);
            return reinterpret_cast<char16_t*>(s.data());
        }
    }
    // The new letters are uninitialised: the caller must write all n of them before anything reads
    // the text.
    target = QString(n, Qt::Uninitialized);
    return reinterpret_cast<char16_t*>(static_cast<QString*>(target.data())->data());
}
} // namespace

void TSqliteRowSource::CellOver(int i, QVariant& target) const
{
    // Converts straight into the caller's variable, with the result PL/SQL works with. Like
    // HandCell, it must run under the connection's lock and before the next step.
    const TOraColumn& column = Columns[size_t(i)];
    sqlite3_value* v = sqlite3_column_value(St, i);
    const int type = sqlite3_value_type(v);
    switch (column.TypeCode) {
    case OraType::NUMBER: case OraType::INTEGER:
        if (type == SQLITE_INTEGER) {
            // Here a whole number stays a qint64, where CellValue makes a text of it.
            target.setValue(qint64(sqlite3_value_int64(v)));
            return;
        }
        if (type == SQLITE_FLOAT) {
            // A real that is the double nearest a short decimal is the very double its text reads
            // back as; its text is whole when it is an integer.
            const double d = sqlite3_value_double(v);
            qint64 mantissa = 0;
            int scale = 0;
            if (NumberParts(d, mantissa, scale)) {
                // A real split with scale 0 is whole and becomes a qint64, so 3.0 arrives as the
                // integer 3; one with a fraction, such as 2.5, stays a double.
                if (scale == 0) target.setValue(mantissa);
                else target.setValue(d);
                return;
            }
        }
        break;
    case OraType::VARCHAR2: case OraType::CHAR:
        if (type == SQLITE_TEXT) {
            // ASCII letters widened where they lie; any other text, and '' (NULL), as CellValue.
            const unsigned char* text = sqlite3_value_text(v);
            const int size = sqlite3_value_bytes(v);
            // Starting from size > 0 makes an empty text fail the test, so it reaches the last
            // line and becomes NULL there.
            bool ascii = size > 0;
            for (int k = 0; ascii && k < size; ++k) ascii = text[k] < 0x80;
            if (ascii) {
                // In ASCII one byte is one letter, so the byte count is also the length of the
                // UTF-16 text, and each byte widens to its letter unchanged.
                std::copy_n(text, size, TextOver(target, size));
                return;
            }
        }
        break;
    default: break;
    }
    // Whatever was not written above takes the full way: first the column's conversion, then the
    // PL/SQL form of a number text.
    target = PlsqlValueForColumn(CellValue(i, v), column);
}

// ---------------------------------------------------------------------------
// A handler's rows

namespace {
// A text of ASCII letters as its UTF-8 bytes into out; false (out undefined) for any other text.
bool AsciiUtf8(const QString& text, std::string& out)
{
    const qsizetype n = text.size();
    // One byte for each letter is enough because a letter outside ASCII ends the attempt. A caller
    // that passes the same string again reuses its memory.
    out.resize(size_t(n));
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype k = 0; k < n; ++k) {
        if (p[k] >= 0x80) return false;
        out[size_t(k)] = char(p[k]);
    }
    return true;
}
} // namespace

int TAnswerRowSource::Fetch(int maxRows, std::vector<TOraRow>& rows)
{
    int n = 0;
    // Next keeps the position between calls, so each fetch goes on where the last one stopped.
    // Rows are appended; what the vector already holds stays.
    while (n < maxRows && Next < Source.size()) {
        rows.push_back(Convert(Source[Next++]));
        ++n;
    }
    Fetched += n;
    return n;
}

int TAnswerRowSource::FetchInto(int maxRows, IOraRowSink& sink)
{
    // The forms a table's rows are handed in (see TSqliteRowSource::HandCell) where they say the
    // same as the value's conversion: a text of a character column, a whole number of a NUMBER
    // column; any other value is converted. A handler's list of thousands of rows then costs
    // what the same rows read from a table do.
    const size_t columns = Columns.size();
    // One buffer serves all text cells of the batch, so the bytes given to sink.Text are
    // overwritten by the next text cell.
    std::string utf8;
    int n = 0;
    while (n < maxRows && Next < Source.size()) {
        const QVariantList& src = Source[Next];
        for (size_t i = 0; i < columns; ++i) {
            // A handler's row may be shorter than the column list: missing cells read as an
            // invalid variant and go to ConvertCell. Cells beyond the described columns are not
            // looked at.
            const QVariant& v = qsizetype(i) < src.size() ? src[qsizetype(i)] : QVariant();
            const int type = v.typeId();
            const int code = Columns[i].TypeCode;
            if ((code == OraType::VARCHAR2 || code == OraType::CHAR) && type == QMetaType::QString) {
                const QString& text = *static_cast<const QString*>(v.constData());
                if (text.isEmpty()) {
                    sink.Null();
                    continue;
                }
                if (AsciiUtf8(text, utf8)) {
                    sink.Text(utf8.data(), qsizetype(utf8.size()));
                    continue;
                }
            } else if ((code == OraType::NUMBER || code == OraType::INTEGER) && (type == QMetaType::Int || type == QMetaType::LongLong)) {
                // Only signed whole numbers take this way. Doubles, unsigned numbers and digits
                // held as text need the conversion.
                sink.Number(v.toLongLong(), 0);
                continue;
            }
            sink.Value(ConvertCell(v, i));
        }
        sink.EndRow();
        // The position moves on only after the whole row and its end have been handed over.
        ++Next;
        ++n;
    }
    Fetched += n;
    return n;
}

// ---------------------------------------------------------------------------
// Types and values

TOraColumn ColumnOfType(const QString& name, const QString& oracleType)
{
    // Turns an Oracle type as written into a column description. Nothing is refused: a type no
    // branch knows is described as VARCHAR2 of 4000.
    TOraColumn c;
    c.Name = name;
    // A collection of scalars: "[owner.]NAME TABLE OF <type>" or "... VARRAY(n) OF <type>" (the
    // type's name optional; the collection's own words name it then).
    static const QRegularExpression coll(
        QStringLiteral("^\\s*(?:([A-Za-z_$#][A-Za-z_0-9$#.]*)\\s+)?(TABLE|VARRAY\\s*\\(\\s*[0-9]+\\s*\\))\\s+OF\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Collections are tried first, because the general pattern below would take "TABLE OF NUMBER"
    // for one type name of three words.
    if (const auto m = coll.match(oracleType); m.hasMatch()) {
        c.TypeCode = OraType::NAMED_COLLECTION;
        const QString named = m.captured(1).toUpper();
        // "app.num_list TABLE OF NUMBER" gives the type NUM_LIST in schema APP; a bare "table of
        // number" gives the type name TABLE OF NUMBER and no schema.
        c.TypeName = named.isEmpty() ? oracleType.simplified().toUpper() : named.section(u'.', -1);
        c.SchemaName = named.contains(u'.') ? named.section(u'.', 0, -2) : QString();
        c.Size = 2000;
        return c;
    }
    // The groups are the name, the length or "*", the scale, the length unit and the remaining
    // words. "VARCHAR2(20 CHAR)" gives VARCHAR2, 20 and CHAR; "TIMESTAMP(3) WITH TIME ZONE" gives
    // TIMESTAMP, 3 and the words after the bracket.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_$#][A-Za-z_0-9$#.]*(?:\\s+[A-Za-z_][A-Za-z_0-9]*)*)\\s*(?:\\(\\s*([0-9*]+)\\s*(?:,\\s*(-?[0-9]+))?\\s*(CHAR|BYTE)?\\s*\\))?\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(oracleType);
    QString base = m.captured(1).simplified().toUpper();
    const QString a1 = m.captured(2), a2 = m.captured(3), sem = m.captured(4).toUpper();
    QString rest = m.captured(5).simplified().toUpper();
    // "TIMESTAMP WITH TIME ZONE", "INTERVAL DAY TO SECOND": the words after the type's name.
    for (const char* head : {"TIMESTAMP", "INTERVAL YEAR", "INTERVAL DAY"}) {
        // Without a bracket the name group swallows these words too, so "TIMESTAMP WITH TIME ZONE"
        // arrives as a single base. Splitting it here brings it to the shape the form with a
        // precision already has.
        const QString h = QString::fromLatin1(head);
        if (base.startsWith(h + u' ')) {
            rest = base.mid(h.size() + 1) + u' ' + rest;
            base = h;
        }
    }
    // "*" counts as no length, yet a1 is not empty then: NUMBER(*,2) gets precision 0 and scale 2.
    const bool hasLen = !a1.isEmpty() && a1 != QLatin1String("*");
    const int len = hasLen ? a1.toInt() : 0;
    // Shared by the character types. The size is the number as written, in bytes or characters;
    // CharUsed is set only when CHAR was spelled out.
    auto text = [&](int code, int defLen) {
        c.TypeCode = code;
        c.Size = hasLen ? len : defLen;
        c.CharLength = c.Size;
        c.CharUsed = sem == QLatin1String("CHAR");
    };
    if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR") || base == QLatin1String("TEXT")
        || base == QLatin1String("CHARACTER VARYING") || base == QLatin1String("CHAR VARYING")) {
        text(OraType::VARCHAR2, 4000);
        c.TypeName = QStringLiteral("VARCHAR2");
    } else if (base == QLatin1String("NVARCHAR2") || base == QLatin1String("NATIONAL CHARACTER VARYING")) {
        text(OraType::VARCHAR2, 2000);
        c.TypeName = QStringLiteral("NVARCHAR2");
        c.National = true;
    } else if (base == QLatin1String("CHAR") || base == QLatin1String("CHARACTER")) {
        text(OraType::CHAR, 1);
        c.TypeName = QStringLiteral("CHAR");
    } else if (base == QLatin1String("NCHAR")) {
        text(OraType::CHAR, 1);
        c.TypeName = QStringLiteral("NCHAR");
        c.National = true;
    } else if (base == QLatin1String("NUMBER") || base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("DEC")) {
        c.TypeCode = OraType::NUMBER;
        c.TypeName = QStringLiteral("NUMBER");
        c.Size = 22;
        c.Precision = hasLen ? len : 0;
        // A plain NUMBER gets scale -127, Oracle's mark for a number without a fixed scale.
        // NUMBER(10) gets 0 and NUMBER(10,-2) gets -2.
        c.Scale = !a2.isEmpty() ? a2.toInt() : (a1.isEmpty() ? -127 : 0);
        // DECIMAL, DEC and NUMERIC without a precision are whole numbers in Oracle, so they get 38
        // and 0 in place of the floating form.
        if (base != QLatin1String("NUMBER") && a1.isEmpty()) { c.Precision = 38; c.Scale = 0; }
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("SMALLINT")) {
        c.TypeCode = OraType::NUMBER;
        c.TypeName = QStringLiteral("NUMBER");
        c.Size = 22;
        c.Precision = 38;
        c.Scale = 0;
    } else if (base == QLatin1String("FLOAT") || base == QLatin1String("DOUBLE PRECISION")) {
        c.TypeCode = OraType::NUMBER;
        c.TypeName = QStringLiteral("FLOAT");
        c.Size = 22;
        // FLOAT counts its precision in binary digits, 126 when none is given; scale -127 marks it
        // as floating.
        c.Precision = hasLen ? len : 126;
        c.Scale = -127;
    } else if (base == QLatin1String("BINARY_DOUBLE") || base == QLatin1String("REAL") || base == QLatin1String("DOUBLE")) {
        c.TypeCode = OraType::BINARY_DOUBLE;
        c.TypeName = QStringLiteral("BINARY_DOUBLE");
        c.Size = 8;
    } else if (base == QLatin1String("BINARY_FLOAT")) {
        c.TypeCode = OraType::BINARY_FLOAT;
        c.TypeName = QStringLiteral("BINARY_FLOAT");
        c.Size = 4;
    } else if (base == QLatin1String("DATE")) {
        c.TypeCode = OraType::DATE;
        c.TypeName = QStringLiteral("DATE");
        c.Size = 7;
    } else if (base == QLatin1String("TIMESTAMP")) {
        c.Scale = hasLen ? len : 6;
        c.Size = 11;
        // LOCAL must be tested first, since "WITH LOCAL TIME ZONE" contains "TIME ZONE" as well.
        if (rest.contains(QLatin1String("LOCAL"))) { c.TypeCode = OraType::TIMESTAMP_LTZ; c.TypeName = QStringLiteral("TIMESTAMP WITH LOCAL TIME ZONE"); }
        else if (rest.contains(QLatin1String("TIME ZONE"))) { c.TypeCode = OraType::TIMESTAMP_TZ; c.TypeName = QStringLiteral("TIMESTAMP WITH TIME ZONE"); c.Size = 13; }
        else { c.TypeCode = OraType::TIMESTAMP; c.TypeName = QStringLiteral("TIMESTAMP"); }
    } else if (base == QLatin1String("INTERVAL YEAR")) {
        c.TypeCode = OraType::INTERVAL_YM;
        c.TypeName = QStringLiteral("INTERVAL YEAR TO MONTH");
        c.Precision = hasLen ? len : 2;
        c.Size = 5;
    } else if (base == QLatin1String("INTERVAL DAY")) {
        c.TypeCode = OraType::INTERVAL_DS;
        c.TypeName = QStringLiteral("INTERVAL DAY TO SECOND");
        c.Precision = hasLen ? len : 2;
        c.Scale = 6;
        c.Size = 11;
    } else if (base == QLatin1String("CLOB") || base == QLatin1String("NCLOB")) {
        c.TypeCode = OraType::CLOB;
        c.TypeName = base;
        // CLOB and NCLOB share one type code; National tells them apart when ValueForColumn makes
        // the LOB.
        c.National = base == QLatin1String("NCLOB");
        c.Size = 4000;
    } else if (base == QLatin1String("BLOB")) {
        c.TypeCode = OraType::BLOB;
        c.TypeName = QStringLiteral("BLOB");
        c.Size = 4000;
    } else if (base == QLatin1String("BFILE")) {
        c.TypeCode = OraType::BFILE;
        c.TypeName = QStringLiteral("BFILE");
        c.Size = 530;
    } else if (base == QLatin1String("RAW")) {
        c.TypeCode = OraType::RAW;
        c.TypeName = QStringLiteral("RAW");
        c.Size = hasLen ? len : 2000;
    } else if (base == QLatin1String("LONG RAW")) {
        c.TypeCode = OraType::LONG_RAW;
        c.TypeName = QStringLiteral("LONG RAW");
    } else if (base == QLatin1String("LONG") || base == QLatin1String("LONG VARCHAR")) {
        c.TypeCode = OraType::LONG;
        c.TypeName = QStringLiteral("LONG");
    } else if (base == QLatin1String("ROWID")) {
        c.TypeCode = OraType::ROWID;
        c.TypeName = QStringLiteral("ROWID");
        c.Size = 10;
    } else if (base == QLatin1String("UROWID")) {
        c.TypeCode = OraType::UROWID;
        c.TypeName = QStringLiteral("UROWID");
        c.Size = hasLen ? len : 4000;
    } else if (base == QLatin1String("XMLTYPE") || base == QLatin1String("SYS.XMLTYPE")) {
        c.TypeCode = OraType::NAMED_TYPE;
        c.TypeName = QStringLiteral("XMLTYPE");
        c.SchemaName = QStringLiteral("SYS");
        c.Size = 4000;
    } else if (base == QLatin1String("CURSOR") || base == QLatin1String("SYS_REFCURSOR") || base == QLatin1String("REF CURSOR")) {
        c.TypeCode = OraType::CURSOR;
        c.TypeName = QStringLiteral("REF CURSOR");
    } else if (base == QLatin1String("BOOLEAN")) {
        c.TypeCode = OraType::BOOLEAN;
        c.TypeName = QStringLiteral("BOOLEAN");
    } else if (base == QLatin1String("PLS_INTEGER") || base == QLatin1String("BINARY_INTEGER")) {
        // Only the PL/SQL integers get the code INTEGER; the SQL type INTEGER is described above
        // as NUMBER with precision 38.
        c.TypeCode = OraType::INTEGER;
        c.TypeName = base;
    } else {
        c.TypeCode = OraType::VARCHAR2;
        c.TypeName = QStringLiteral("VARCHAR2");
        c.Size = c.CharLength = 4000;
    }
    return c;
}

// Brings a value of any origin into the form its column's type travels in: number text, calendar
// value, bytes, LOB or text. Both SQLite's values and the shortcuts that bypass this function
// depend on these forms.
QVariant ValueForColumn(const QVariant& value, const TOraColumn& column, const std::weak_ptr<TStandinSession>& session)
{
    // NULL leaves before the types are looked at, so that it does not turn into an empty LOB, a
    // zero or false.
    if (!value.isValid() || value.isNull()) return {};
    const int type = value.typeId();
    const bool isNumber = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double
                          || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
    switch (column.TypeCode) {
    case OraType::NUMBER: case OraType::INTEGER: {
        if (type == QMetaType::Double || type == QMetaType::Float) return NumberText(value.toDouble());
        if (isNumber) return QString::number(value.toLongLong());
        if (type == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        const QString s = value.toString().trimmed();
        double d = 0;
        bool isInt = false;
        qint64 i = 0;
        if (ParseNumber(s, d, &isInt, &i)) {
            if (isInt) return QString::number(i);
            // Keep the digits as written; only the form is normalised.
            QString t = s;
            // A decimal is tidied as text so that digits beyond a double's precision survive:
            // "+.500" becomes ".500", "0.500" and then "0.5". Only a number with an exponent is
            // written anew from the double.
            if (t.startsWith(u'+')) t = t.mid(1);
            if (t.contains(u'e') || t.contains(u'E')) return NumberText(d);
            if (t.startsWith(u'.')) t.prepend(u'0');
            if (t.startsWith(QLatin1String("-."))) t.insert(1, u'0');
            // Zeros are dropped only behind a decimal point; without this test 100 would shrink to
            // 1. A point left at the end goes too.
            if (t.contains(u'.')) {
                while (t.endsWith(u'0')) t.chop(1);
                if (t.endsWith(u'.')) t.chop(1);
            }
            return t;
        }
        // A text that is no number is passed on trimmed rather than refused.
        return s;
    }
    case OraType::BINARY_DOUBLE: case OraType::BINARY_FLOAT:
        return value.toDouble();
    case OraType::DATE: case OraType::TIMESTAMP: case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ: {
        using db::TCalendarValue;
        const TCalendarValue::TKind kind = column.TypeCode == OraType::DATE ? TCalendarValue::ckDate
                                           : column.TypeCode == OraType::TIMESTAMP ? TCalendarValue::ckTimestamp
                                           : column.TypeCode == OraType::TIMESTAMP_TZ ? TCalendarValue::ckTimestampTz
                                                                                     : TCalendarValue::ckTimestampLtz;
        TCalendarValue v = TCalendarValue::FromVariant(value, kind);
        if (!v.IsValid()) return {};
        // Asked before WithKind changes the value, because the answer decides below whether the
        // UTC offset has to be supplied.
        const bool zoned = v.HasZone();
        v = v.WithKind(kind, kind == TCalendarValue::ckDate ? 0 : column.Scale);
        // The stand-in's session time zone is UTC: a value stored without a zone reads in it.
        if (kind == TCalendarValue::ckTimestampTz && !zoned) v = v.WithOffset(0);
        return QVariant::fromValue(v);
    }
    case OraType::RAW: case OraType::LONG_RAW: {
        if (type == QMetaType::QByteArray) return value.toByteArray();
        const QString s = value.toString();
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        // Text made of whole hex pairs is decoded: "0AFF" gives two bytes. Any other text, such as
        // "ABC" with its odd length, is stored as its UTF-8 bytes.
        if (hex.match(s).hasMatch()) return QByteArray::fromHex(s.toLatin1());
        return s.toUtf8();
    }
    case OraType::CLOB: case OraType::NAMED_TYPE: {
        // A value that is already a LOB keeps its identity; anything else is wrapped in a new one
        // holding the text.
        if (value.canConvert<TOraLobRef>() && type == qMetaTypeId<TOraLobRef>()) return value;
        auto lob = std::make_shared<TStandinLob>(column.National ? TOraLobKind::NClob : TOraLobKind::Clob, session, false);
        lob->Text = type == QMetaType::QByteArray ? rtl::Utf8Value(value.toByteArray())
                    : isNumber ? DisplayValue(value, QString()) : value.toString();
        return QVariant::fromValue<TOraLobRef>(lob);
    }
    case OraType::BLOB: case OraType::BFILE: {
        if (type == qMetaTypeId<TOraLobRef>()) return value;
        auto lob = std::make_shared<TStandinLob>(column.TypeCode == OraType::BFILE ? TOraLobKind::BFile : TOraLobKind::Blob, session, false);
        // Text in a binary column becomes its UTF-8 bytes; unlike RAW, no hex is decoded here.
        lob->Bytes = type == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        return QVariant::fromValue<TOraLobRef>(lob);
    }
    case OraType::CURSOR: case OraType::NAMED_COLLECTION:
        return value;
    case OraType::BOOLEAN:
        return value.toBool();
    default: {
        // Character kinds: a number converts as Oracle writes it.
        QString s;
        // The order matters for what toString would write differently: bytes become upper-case
        // hex, so 0A FF reads "0AFF", and dates and numbers get their Oracle text. A ROWID column
        // comes this way too.
        if (type == QMetaType::Double || type == QMetaType::Float) s = OracleNumberText(value.toDouble());
        else if (isNumber) s = QString::number(value.toLongLong());
        else if (type == QMetaType::QByteArray) s = QString::fromLatin1(value.toByteArray().toHex().toUpper());
        else if (type == QMetaType::QDateTime) s = db::TCalendarValue::FromVariant(value, db::TCalendarValue::ckDate).ToText();
        else if (db::IsCalendarValue(value)) s = CalendarStorageText(value.value<db::TCalendarValue>());
        else s = value.toString();
        if (s.isEmpty()) return {};
        return s;
    }
    }
}

QVariant PlsqlValueForColumn(QVariant value, const TOraColumn& column)
{
    // Only a number held as text changes; numbers already typed pass through. The type test also
    // guards the cast to QString below.
    if ((column.TypeCode != OraType::NUMBER && column.TypeCode != OraType::INTEGER) || value.typeId() != QMetaType::QString) return value;
    const QString canonical = ExactNumberText(*static_cast<const QString*>(value.constData()));
    // An empty canonical form means the text could not be read as an exact number, and the value
    // then stays the text it was.
    return canonical.isEmpty() ? value : ExactNumberValue(canonical);
}

} // namespace dac::standin
