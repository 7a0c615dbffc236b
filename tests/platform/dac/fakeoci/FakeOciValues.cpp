// Values, errors and statement kinds of the fake client library.

#include "FakeOciHandles.h"

#include "platform/dac/oci/OciNumber.h"

#include <QRegularExpression>

#include <cstring>

namespace fakeoci::impl {

// Holds the fake's one shared state and the helpers that move values between scripted QVariants
// and raw OCI buffers. Put writes an answer into a define or output bind, Take reads an input bind
// back, and PutPieces feeds a dynamic define through its callback; dates travel as text between
// them. Other helpers classify SQL by its first word, find its bind names, build cursors from
// scripted answers and fill error handles. Nothing here takes the lock, so callers that reach
// shared state through these helpers must already hold it.
TFakeOci& F()
{
    // Never destroyed: the program's driver registry frees its environment at exit, after
    // this library's statics would have gone.
    static TFakeOci* instance = new TFakeOci;
    return *instance;
}

// Codes missing from the table get a generic text padded to five digits: 54 becomes "ORA-00054:
// error".
QString ErrorTextOf(int code)
{
    static const std::map<int, const char*> texts = {
        {1, "ORA-00001: unique constraint (SCOTT.PK) violated"},
        {900, "ORA-00900: invalid SQL statement"},
        {942, "ORA-00942: table or view does not exist"},
        {1008, "ORA-01008: not all variables bound"},
        {1013, "ORA-01013: user requested cancel of current operation"},
        {1017, "ORA-01017: invalid username/password; logon denied"},
        {1031, "ORA-01031: insufficient privileges"},
        {3113, "ORA-03113: end-of-file on communication channel"},
        {3114, "ORA-03114: not connected to ORACLE"},
        {12154, "ORA-12154: TNS:could not resolve the connect identifier specified"},
        {22289, "ORA-22289: cannot perform operation on an unopened file or LOB"},
        {24338, "ORA-24338: statement handle not executed"},
        {24381, "ORA-24381: error(s) in array DML"},
        {28000, "ORA-28000: the account is locked"},
        {28001, "ORA-28001: the password has expired"},
        {28002, "ORA-28002: the password will expire within 7 days"},
    };
    const auto it = texts.find(code);
    return it != texts.end() ? QString::fromLatin1(it->second)
                             : QStringLiteral("ORA-%1: error").arg(code, 5, 10, QChar(u'0'));
}

// Returns OCI_ERROR so that a caller can fail in one return statement. An empty text selects the
// standard one for the code, and a null error handle is tolerated.
sword Fail(OCIError* err, int code, const QString& text)
{
    auto* e = reinterpret_cast<FErr*>(err);
    if (e) {
        e->Code = code;
        e->Text = text.isEmpty() ? ErrorTextOf(code) : text;
    }
    return OCI_ERROR;
}

// Fills the handle just as Fail does, but the call counts as done: the caller must treat its
// results as valid.
sword Info(OCIError* err, int code, const QString& text)
{
    Fail(err, code, text);
    return OCI_SUCCESS_WITH_INFO;
}

QString Upper(const QByteArray& b) { return QString::fromUtf8(b).toUpper(); }

// Scans the text once and returns each name in upper case, without colon, in order of first use.
// "begin :a := :b + :A; end;" gives A and B; the := is passed over because no name character
// follows its colon.
QStringList BindNamesOf(const QString& sql)
{
    QStringList names;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') {
            // Skips the whole literal so that '12:30' yields no bind. A doubled quote inside works
            // too, as it reads as two literals side by side. An unclosed literal ends the scan.
            const int end = sql.indexOf(u'\'', i + 1);
            i = end < 0 ? sql.size() : end;
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$' || sql[j] == u'#')) ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            if (!names.contains(name)) names << name;
            // Steps back one because the loop's own increment moves on to the character after the
            // name.
            i = j - 1;
        }
    }
    return names;
}

// Leading blanks and opening parentheses are skipped, so "(select ..." still counts as a SELECT.
// Text starting with anything else gives an empty word, and hence statement type 0.
QString FirstWord(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^[\\s(]*([A-Za-z]+)"));
    return re.match(sql).captured(1).toUpper();
}

// The numbers are OCI's statement types. OCIStmtExecute depends on them: 1 takes the query path,
// and 2 to 4 and 16 open a transaction.
ub2 StatementTypeOf(const QString& sql)
{
    const QString w = FirstWord(sql);
    if (w == QLatin1String("SELECT") || w == QLatin1String("WITH")) return 1;
    if (w == QLatin1String("UPDATE")) return 2;
    if (w == QLatin1String("DELETE")) return 3;
    if (w == QLatin1String("INSERT")) return 4;
    if (w == QLatin1String("CREATE")) return 5;
    if (w == QLatin1String("DROP")) return 6;
    if (w == QLatin1String("ALTER")) return 7;
    if (w == QLatin1String("BEGIN")) return 8;
    if (w == QLatin1String("DECLARE")) return 9;
    if (w == QLatin1String("CALL")) return 10;
    if (w == QLatin1String("MERGE")) return 16;
    return 0;
}

// Supplies the function code when the scripted answer sets none. Types without an entry give 0.
ub2 FunctionCodeOf(ub2 type)
{
    switch (type) {
    case 1: return 4;
    case 2: return 5;
    case 3: return 9;
    case 4: return 3;
    case 8: case 9: return 34;
    case 10: return 170;
    case 16: return 189;
    default: return 0;
    }
}

// The date is required; time, fraction and zone may be left out, and a missing time means
// midnight. Only the shape is checked, not the ranges. On a mismatch dt keeps its old values.
bool ParseDateTime(const QString& text, FDateTime& dt)
{
    static const QRegularExpression re(QStringLiteral(
        "^(-?\\d{1,4})-(\\d\\d)-(\\d\\d)(?: (\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,9}))?)?(?: (\\S+))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    dt.Year = m.captured(1).toInt();
    dt.Month = m.captured(2).toInt();
    dt.Day = m.captured(3).toInt();
    dt.Hour = m.captured(4).toInt();
    dt.Minute = m.captured(5).toInt();
    dt.Second = m.captured(6).toInt();
    // The digits are a decimal fraction, so they are padded on the right to nanoseconds: ".25"
    // becomes 250000000, not 25.
    dt.Fraction = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(9, u'0').toUInt();
    dt.Zone = m.captured(8);
    return true;
}

// Writes a form that ParseDateTime reads back. The fraction is padded on the left to nine digits,
// since 5 nanoseconds must show as .000000005.
QString DateTimeText(const FDateTime& dt, bool fraction)
{
    QString s = QStringLiteral("%1-%2-%3 %4:%5:%6")
                    .arg(dt.Year, 4, 10, QChar(u'0')).arg(dt.Month, 2, 10, QChar(u'0'))
                    .arg(dt.Day, 2, 10, QChar(u'0')).arg(dt.Hour, 2, 10, QChar(u'0'))
                    .arg(dt.Minute, 2, 10, QChar(u'0')).arg(dt.Second, 2, 10, QChar(u'0'));
    if (fraction) s += QStringLiteral(".%1").arg(dt.Fraction, 9, 10, QChar(u'0'));
    if (!dt.Zone.isEmpty()) s += u' ' + dt.Zone;
    return s;
}


// Writes value into item i of a bind or define buffer of type dty; false when the value does
// not fit (truncated, as OCI reports it with return code 1406).
void Put(const QVariant& value, ub2 dty, void* buffer, sb8 size, sb2* ind, ub4* len, ub2* rcode, ub4 i,
         FSvc* svc)
{
    // Reset for every item, so a 1406 left by an earlier row or fetch is not taken for a new
    // truncation.
    if (rcode) rcode[i] = 0;
    // For null only the indicator is set; the buffer and length keep what they held, so callers
    // must test the indicator first.
    if (!value.isValid() || value.isNull()) {
        if (ind) ind[i] = -1;
        return;
    }
    if (ind) ind[i] = 0;
    char* item = static_cast<char*>(buffer) + sb8(i) * size;
    // For descriptor types the buffer is an array of pointers, and pointer[0] is the one for item
    // i. For the others the bytes sit in the buffer itself, at item.
    void** pointer = static_cast<void**>(buffer) + i;
    // Copies what fits and reports the rest: 6 bytes into a size of 4 store 4, set the length to
    // 4, the indicator to the full 6 and the return code to 1406. The indicator is capped at
    // 32767, the largest sb2.
    auto putBytes = [&](const QByteArray& bytes) {
        const sb8 n = std::min<sb8>(bytes.size(), size);
        std::memcpy(item, bytes.constData(), size_t(n));
        if (len) len[i] = ub4(n);
        if (n < bytes.size()) {
            if (ind) ind[i] = sb2(std::min<qsizetype>(bytes.size(), 32767));
            if (rcode) rcode[i] = 1406;
        }
    };
    switch (dty) {
    case SQLT_VNU: {
        QByteArray bytes;
        TextToOraNumber(value.toString(), bytes);
        // The first byte holds the number of bytes that follow; Take relies on it to know where
        // the number ends.
        item[0] = char(bytes.size());
        std::memcpy(item + 1, bytes.constData(), size_t(bytes.size()));
        break;
    }
    // Always writes eight bytes, so an integer buffer needs that much room per item.
    case SQLT_INT: { const qint64 v = value.toLongLong(); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_BOL: { const boolean v = value.toBool(); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_BFLOAT: { const float v = float(value.toDouble()); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_BDOUBLE: { const double v = value.toDouble(); std::memcpy(item, &v, sizeof v); break; }
    case SQLT_DAT: {
        FDateTime dt(0);
        ParseDateTime(value.toString(), dt);
        // Oracle's seven-byte date stores century and year plus 100 and the time parts plus one:
        // 1995 at 13:05:00 becomes 119, 195 and, after month and day, 14, 6, 1.
        const ub1 b[7] = {ub1(dt.Year / 100 + 100), ub1(dt.Year % 100 + 100), ub1(dt.Month), ub1(dt.Day),
                          ub1(dt.Hour + 1), ub1(dt.Minute + 1), ub1(dt.Second + 1)};
        std::memcpy(item, b, 7);
        break;
    }
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: case SQLT_TIMESTAMP_LTZ:
        // Fills the descriptor the caller allocated, so each pointer in the array must be set
        // before the fetch.
        ParseDateTime(value.toString(), *static_cast<FDateTime*>(pointer[0]));
        break;
    case SQLT_INTERVAL_YM: case SQLT_INTERVAL_DS:
        static_cast<FInterval*>(pointer[0])->Text = value.toString();
        break;
    case SQLT_CLOB: case SQLT_BLOB: case SQLT_BFILEE: {
        auto* lob = static_cast<FLob*>(pointer[0]);
        // Binary must agree with the member filled below, because the LOB calls use it to choose
        // between Bytes and Text.
        lob->Binary = dty != SQLT_CLOB;
        lob->Temporary = false;
        if (lob->Binary) lob->Bytes = value.toByteArray();
        else lob->Text = value.toString();
        break;
    }
    case SQLT_RSET: {
        // Turns the caller's own statement handle into an open cursor. The value is the key of
        // another scripted answer; the temporary statement serves only to look it up and is
        // deleted once its answer is copied.
        auto* target = static_cast<FStmt*>(pointer[0]);
        FStmt* source = CursorFor(value.toString(), svc);
        target->Answer = source->Answer;
        target->Executed = true;
        target->Svc = svc;
        target->NextRow = 0;
        delete source;
        break;
    }
    case SQLT_BIN: case SQLT_LBI: putBytes(value.toByteArray()); break;
    default: putBytes(value.toString().toUtf8()); break;
    }
}

// Reverses Put for one item of an input bind. An indicator of -1 gives an invalid QVariant, and
// the buffer is not read.
QVariant Take(ub2 dty, void* buffer, sb8 size, const sb2* ind, const ub4* len, ub4 i)
{
    if (ind && ind[i] == -1) return QVariant();
    const char* item = static_cast<const char*>(buffer) + sb8(i) * size;
    void* const* pointer = static_cast<void* const*>(buffer) + i;
    // Without a length array the full item size counts as data.
    const ub4 n = len ? len[i] : ub4(size);
    switch (dty) {
    case SQLT_VNU: return OraNumberToText(reinterpret_cast<const unsigned char*>(item) + 1, ub1(item[0]));
    case SQLT_INT: { qint64 v = 0; std::memcpy(&v, item, std::min<size_t>(sizeof v, size_t(size))); return v; }
    case SQLT_BOL: { boolean v = 0; std::memcpy(&v, item, sizeof v); return v != 0; }
    case SQLT_BFLOAT: { float v; std::memcpy(&v, item, sizeof v); return double(v); }
    case SQLT_BDOUBLE: { double v; std::memcpy(&v, item, sizeof v); return v; }
    case SQLT_DAT: {
        const auto* b = reinterpret_cast<const ub1*>(item);
        FDateTime dt(0);
        // Undoes the offsets that Put applies: (119 - 100) * 100 + 195 - 100 gives 1995.
        dt.Year = (b[0] - 100) * 100 + b[1] - 100;
        dt.Month = b[2]; dt.Day = b[3]; dt.Hour = b[4] - 1; dt.Minute = b[5] - 1; dt.Second = b[6] - 1;
        return DateTimeText(dt, false);
    }
    case SQLT_TIMESTAMP: case SQLT_TIMESTAMP_TZ: case SQLT_TIMESTAMP_LTZ:
        return DateTimeText(*static_cast<const FDateTime*>(pointer[0]), true);
    case SQLT_INTERVAL_YM: case SQLT_INTERVAL_DS:
        return static_cast<const FInterval*>(pointer[0])->Text;
    case SQLT_CLOB: case SQLT_BLOB: case SQLT_BFILEE: {
        const auto* lob = static_cast<const FLob*>(pointer[0]);
        // The content is put into the result, so the recorded value stays as it was even if the
        // LOB is written later.
        return lob->Binary ? QVariant(lob->Bytes) : QVariant(lob->Text);
    }
    // A cursor bind has no input value; the fixed word only marks it in the record.
    case SQLT_RSET: return QStringLiteral("cursor");
    case SQLT_BIN: case SQLT_LBI: return QByteArray(item, int(n));
    default: return QString::fromUtf8(item, int(n));
    }
}

// Looks the key up as OCIStmtExecute does its SQL, and leaves the default answer when there is
// none. The cursor starts as executed because it can be fetched without an execute of its own. The
// caller owns the result.
FStmt* CursorFor(const QString& key, FSvc* svc)
{
    auto* s = new FStmt;
    s->Svc = svc;
    s->Sql = key;
    const auto it = F().Answers.find(key);
    if (it != F().Answers.end()) s->Answer = it->second;
    s->Executed = true;
    return s;
}

// Guards calls that need a live connection: a missing service or server, a detached one or a lost
// one all give 3114. rc is set only when the result is true, so callers may return it only then.
bool Gone(FSvc* svc, OCIError* err, sword& rc)
{
    if (!svc || !svc->Server || !svc->Server->Attached || svc->Server->Lost) {
        rc = Fail(err, 3114);
        return true;
    }
    return false;
}


// Delivers one value through the define's callback. With 10 bytes and room for 4 each time, the
// callback is asked three times and gets 4, 4 and 2 bytes.
void PutPieces(const QVariant& value, FDefine& d, ub4 row)
{
    const bool null = !value.isValid() || value.isNull();
    const QByteArray bytes = null ? QByteArray()
                             : d.Dty == SQLT_LBI ? value.toByteArray() : value.toString().toUtf8();
    qsizetype at = 0;
    ub1 piece = OCI_FIRST_PIECE;
    // The body runs at least once, so a null or empty value still reaches the callback and gets
    // its length of 0 and its indicator.
    do {
        void* buffer = nullptr;
        ub4* length = nullptr;
        void* indicator = nullptr;
        ub2* returnCode = nullptr;
        // The callback receives a copy it may change without disturbing the sequence of first and
        // next pieces.
        ub1 asked = piece;
        if (d.Callback(d.Context, reinterpret_cast<OCIDefine*>(&d), row, &buffer, &length, &asked, &indicator,
                       &returnCode) != OCI_CONTINUE)
            return;
        // On return from the callback, length holds the room in its buffer. It must be above zero
        // while bytes remain, or the loop would not advance. Buffer, length and indicator must all
        // be set; only the return code is optional.
        const qsizetype n = std::min<qsizetype>(bytes.size() - at, qsizetype(*length));
        std::memcpy(buffer, bytes.constData() + at, size_t(n));
        *length = ub4(n);
        at += n;
        *static_cast<sb2*>(indicator) = null ? -1 : 0;
        if (returnCode) *returnCode = 0;
        piece = OCI_NEXT_PIECE;
    } while (at < bytes.size());
}

} // namespace fakeoci::impl
