/*
 * Writes the grid's rows as an Oracle script. WritePrefix settles the exported and the key columns
 * and opens the statement or writes the deletes, WriteRecord adds one row in the form of its
 * class, and WriteSuffix closes what the prefix opened. Every cell becomes text through
 * AppendValueFromFieldIg, which picks the literal by the field's type. A missing value is spelled
 * exactly "Null" there, and the key conditions compare with that spelling.
 */
#include "core/DBGridEhExportAsSQL.h"

#include <QSet>

#include <algorithm>

#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/data/CalendarValue.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"

using db::TFieldType;

// The kinds not listed are the SQL ones, which share one extension; a new file kind needs a case
// of its own.
QString GetIgExportTypeExtension(TigExportType kind)
{
    switch (kind) {
    case etUnknownIg: return QString();
    case etCSVIg: return QStringLiteral("csv");
    case etXLSIg: return QStringLiteral("xls");
    case etXLSxIg: return QStringLiteral("xlsx");
    case etXMLIg: return QStringLiteral("xml");
    case etHTMLIg: return QStringLiteral("html");
    case etTXTIg: return QStringLiteral("txt");
    case etRTFIg: return QStringLiteral("rtf");
    case etDBFIg: return QStringLiteral("dbf");
    default: return QStringLiteral("sql");
    }
}

// Both tests are ranges over the enum, so they depend on the order in which TigExportType declares
// its kinds.
bool igExportTypeSQL(TigExportType kind) { return kind >= etSQL_InsertIg && kind <= etSQL_MergeInsertIg; }
bool igExportTypeWhereNeedKey(TigExportType kind) { return kind >= etSQL_InsertDeleteIg && kind <= etSQL_MergeInsertIg; }

// Keeps each display format next to the Oracle mask made from it: the value is printed with the
// first and read back by the server with the second, so the two have to stay a pair.
TExportDateFormats TExportDateFormats::FromPreferences()
{
    TExportDateFormats f;
    const TPreferences& p = Prefs();
    f.Fixed = p.Get(Pref::RGUseExportNLSFormat) != 0;
    f.DateDisplayFormat = p.GlobalDateDisplayFormat;
    f.TimeDisplayFormat = p.GlobalTimeDisplayFormat;
    f.DateMask = UFunc::GetOracleDateFormat(f.DateDisplayFormat);
    f.TimeMask = UFunc::GetOracleTimeFormat(f.TimeDisplayFormat);
    return f;
}

namespace {

enum class TLit { None, Text, Integer, Boolean, Float, Decimal, Date, Time, DateTime, IntervalYM, IntervalDS };

TLit LiteralKind(TFieldType t)
{
    using namespace db;
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: case ftFixedWideChar: case ftWideMemo:
        return TLit::Text;
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftLongWord: case ftShortint: case ftByte:
    case ftAutoInc:
        return TLit::Integer;
    case ftBoolean: return TLit::Boolean;
    case ftFloat: case ftCurrency: case ftExtended: case ftSingle: return TLit::Float;
    case ftBCD: case ftFMTBcd: case ftOraNumber: return TLit::Decimal;
    case ftDate: return TLit::Date;
    case ftTime: return TLit::Time;
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftOraTimeStampTZ: case ftTimeStampOffset:
        return TLit::DateTime;
    case ftOraIntervalYM: return TLit::IntervalYM;
    case ftOraIntervalDS: case ftOraInterval: return TLit::IntervalDS;
    // A type not listed has no literal, and IsExportableFieldIg therefore keeps its column out of
    // the script.
    default: return TLit::None;
    }
}

// Doubles apostrophes and moves control characters other than the tab out of the quotes, so the
// literal stays on one line. The text a'b, a CR LF pair and c become
// 'a''b'||chr(13)||chr(10)||'c'.
void AppendQuoted(QString& out, QStringView s)
{
    out += u'\'';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'') {
            out += QStringLiteral("''");
        } else if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            out += QStringLiteral("'||chr(13)||chr(10)||'");
            // The line feed was written together with the carriage return.
            ++i;
        } else if (c.unicode() < 0x20 && c != u'\t') {
            out += QStringLiteral("'||chr(");
            out += QString::number(c.unicode());
            out += QStringLiteral(")||'");
        } else {
            out += c;
        }
    }
    out += u'\'';
}

QString Two(int v) { return QString::number(v).rightJustified(2, u'0'); }

// The date as dd-mm-yyyy and, unless dateOnly, hh:mm:ss.
QString FixedText(const db::TCalendarValue& v, bool dateOnly)
{
    QString s = Two(v.Date().day()) + u'-' + Two(v.Date().month()) + u'-'
                + QString::number(v.Date().year()).rightJustified(4, u'0');
    if (!dateOnly) s += u' ' + Two(v.Hour()) + u':' + Two(v.Minute()) + u':' + Two(v.Second());
    return s;
}

// Whether a display format keeps the parts of a value: the whole year, month and day,
// and for a time of day the hours (24), minutes and seconds.
bool KeepsDate(const QString& fmt)
{
    const QString f = fmt.toLower();
    return f.contains(QLatin1String("yyyy")) && f.contains(u'm') && f.contains(u'd');
}
// Minutes are n in these Delphi formats, where m is the month. A format with "am" is turned down
// because its mask would need the half of the day.
bool KeepsTime(const QString& fmt)
{
    const QString f = fmt.toLower();
    return f.contains(u'h') && f.contains(u'n') && f.contains(u's') && !f.contains(QLatin1String("am"));
}

// Uses to_date for values of whole seconds without a zone, to_timestamp when there is a fraction
// and to_timestamp_tz when there is a zone. The user's formats serve only the to_date forms, and
// only if they keep the whole value.
void AppendDateTime(QString& out, const db::TCalendarValue& v, TLit kind, const TExportDateFormats& f)
{
    const bool midnight = v.Hour() == 0 && v.Minute() == 0 && v.Second() == 0;
    if (v.Nanosecond() == 0 && !v.HasZone()) {
        if (kind == TLit::Time) {
            const QString t = Two(v.Hour()) + u':' + Two(v.Minute()) + u':' + Two(v.Second());
            if (!f.Fixed && KeepsTime(f.TimeDisplayFormat))
                out += QStringLiteral("to_date('") + v.ToDateTime().toString(rtl::DelphiToQtDateFormat(f.TimeDisplayFormat))
                       + QStringLiteral("', '") + f.TimeMask + QStringLiteral("')");
            else
                out += QStringLiteral("to_date('") + t + QStringLiteral("', 'hh24:mi:ss')");
            return;
        }
        // At midnight the time can be left out, as Oracle's to_date sets it to 00:00:00: 5 March
        // 2024 gives to_date('05-03-2024', 'dd-mm-yyyy'). A Date column leaves the time out in any
        // case.
        const bool dateOnly = midnight || kind == TLit::Date;
        // The time format matters only when a time is written; if either needed format loses a
        // part, both are given up for the fixed one.
        if (!f.Fixed && KeepsDate(f.DateDisplayFormat) && (dateOnly || KeepsTime(f.TimeDisplayFormat))) {
            const QString pattern = dateOnly ? f.DateDisplayFormat : f.DateDisplayFormat + u' ' + f.TimeDisplayFormat;
            out += QStringLiteral("to_date('") + v.ToDateTime().toString(rtl::DelphiToQtDateFormat(pattern)) + QStringLiteral("', '")
                   + (dateOnly ? f.DateMask : f.DateMask + u' ' + f.TimeMask) + QStringLiteral("')");
            return;
        }
        if (dateOnly) out += QStringLiteral("to_date('") + FixedText(v, true) + QStringLiteral("', 'dd-mm-yyyy')");
        else out += QStringLiteral("to_date('") + FixedText(v, false) + QStringLiteral("', 'dd-mm-yyyy hh24:mi:ss')");
        return;
    }
    // A fraction or a zone: every digit and the zone kept.
    QString text = FixedText(v, false) + u'.' + QString::number(v.Nanosecond()).rightJustified(9, u'0');
    QString mask = QStringLiteral("dd-mm-yyyy hh24:mi:ss.ff9");
    if (!v.HasZone()) {
        out += QStringLiteral("to_timestamp('") + text + QStringLiteral("', '") + mask + QStringLiteral("')");
        return;
    }
    // A named region is preferred to the bare offset, since the name also carries the zone's
    // daylight saving rules.
    if (!v.Region().isEmpty()) {
        text += u' ' + v.Region();
        mask += QLatin1String(" tzr");
    } else {
        const int off = v.OffsetMinutes();
        // The sign is written apart from the digits, so that offsets below one hour keep it: -210
        // minutes give " -03:30" and -30 give " -00:30".
        text += (off < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) + Two(std::abs(off) / 60) + u':' + Two(std::abs(off) % 60);
        mask += QLatin1String(" tzh:tzm");
    }
    out += QStringLiteral("to_timestamp_tz('") + text + QStringLiteral("', '") + mask + QStringLiteral("')");
}

} // namespace

// Besides types without a literal this leaves out a column without a field and one named rowid in
// any case, as Oracle assigns row ids itself.
bool IsExportableFieldIg(const db::TField* field)
{
    return field && LiteralKind(field->DataType()) != TLit::None
           && field->FieldName().compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0;
}

// Appends one literal to out. A valid value wins over text, which is used only when value is
// invalid; without a field the value is treated as text.
void AppendValueFromFieldIg(QString& out, const QString& text, const QVariant& value, const TExportDateFormats& formats,
                            const db::TField* field, TFieldType dataType)
{
    const TLit kind = field ? LiteralKind(field->DataType()) : TLit::Text;
    // An invalid value counts as missing only if the text is empty too. The empty string of a text
    // field also becomes Null, as Oracle does not tell the two apart.
    const bool missing = value.isValid() ? value.isNull() : text.isEmpty();
    if (missing || (kind == TLit::Text && text.isEmpty() && value.toString().isEmpty())) {
        out += QStringLiteral("Null");
        return;
    }
    switch (kind) {
    case TLit::None: return;
    case TLit::Text:
        // For a text field dataType serves as a switch only: ftInteger wraps the quoted text in
        // hextoraw. The literal's kind comes from the field itself.
        if (dataType == db::ftInteger) {
            out += QStringLiteral("hextoraw(");
            AppendQuoted(out, value.isValid() ? value.toString() : text);
            out += u')';
        } else {
            AppendQuoted(out, value.isValid() ? value.toString() : text);
        }
        return;
    case TLit::Integer: out += value.isValid() ? value.toString() : text; return;
    case TLit::Boolean: out += (value.isValid() ? value.toBool() : text == QLatin1String("True")) ? u'1' : u'0'; return;
    case TLit::Float:
        if (value.isValid()) {
            out += db::Decimal::FromDouble(value.toDouble());
        } else {
            QString t = text;
            // A number given as text may carry a decimal comma, which would separate two values in
            // SQL: 3,14 becomes 3.14.
            if (const qsizetype comma = t.indexOf(u','); comma >= 0) t[comma] = u'.';
            out += t;
        }
        return;
    case TLit::Decimal: {
        QString canonical;
        const QString raw = value.isValid() ? value.toString() : text;
        // Text that Normalize does not accept is written as it came, without quotes.
        out += db::Decimal::Normalize(raw, canonical) ? canonical : raw;
        return;
    }
    case TLit::Date: case TLit::Time: case TLit::DateTime: {
        const db::TCalendarValue v = db::TCalendarValue::FromVariant(value.isValid() ? value : QVariant(text));
        // A value that cannot be read as a date is written as Null and does not stop the export.
        if (!v.IsValid()) {
            out += QStringLiteral("Null");
            return;
        }
        AppendDateTime(out, v, kind, formats);
        return;
    }
    case TLit::IntervalYM:
        out += QStringLiteral("to_yminterval(");
        AppendQuoted(out, value.isValid() ? value.toString().trimmed() : text.trimmed());
        out += u')';
        return;
    case TLit::IntervalDS:
        out += QStringLiteral("to_dsinterval(");
        AppendQuoted(out, value.isValid() ? value.toString().trimmed() : text.trimmed());
        out += u')';
        return;
    }
}

QString GetValueFromFieldIg(const QString& text, const QVariant& value, const TExportDateFormats& formats,
                            const db::TField* field, TFieldType dataType)
{
    QString out;
    AppendValueFromFieldIg(out, text, value, formats, field, dataType);
    return out;
}

// ---- the exporter

TDBGridEhExportAsSQL::TDBGridEhExportAsSQL(grid::TDBGridEh* grid)
    : grid::TDBGridEhExport(grid), Terminator(UPreferences::EndDMLChar()),
      AddFinalCommit(Prefs().Get(Pref::CBExportAddCommitIntoScriptAfterDMLStatements)),
      Formats(TExportDateFormats::FromPreferences())
{
}

// Keeps the order of the exported columns, so the list of names and the list of literals in a
// statement match by position.
std::vector<grid::TColumnEh*> TDBGridEhExportAsSQL::UsedColumns() const
{
    std::vector<grid::TColumnEh*> used;
    for (grid::TColumnEh* c : FExpCols)
        if (IsExportableFieldIg(c->Field())) used.push_back(c);
    return used;
}

// The text is passed empty, so an invalid cell value comes out as Null and not as some display
// text.
QString TDBGridEhExportAsSQL::Literal(const grid::TColumnEh* column) const
{
    const QVariant v = CellValue(column);
    return GetValueFromFieldIg(QString(), v, Formats, column->Field());
}

// Key names are trimmed and passed through DeleteKavichki just as in WritePrefix, so both places
// recognise the same columns. The comparison is case-sensitive.
bool TDBGridEhExportAsSQL::IsKeyName(const QString& fieldName) const
{
    for (const QString& k : KeyColumns)
        if (UFunc::DeleteKavichki(k.trimmed()) == fieldName) return true;
    return false;
}

namespace {
// The one writer of a column's name in every statement: quoted unless a plain upper-case identifier.
QString NameOf(const grid::TColumnEh* c) { return UFunc::GetEngName(c->FieldName()); }

// "name = literal", or "name is null" for a missing value.
QString Condition(const QString& name, const QString& literal)
{
    return literal == QLatin1String("Null") ? name + QStringLiteral(" is null") : name + QStringLiteral(" = ") + literal;
}

QString JoinNames(const std::vector<grid::TColumnEh*>& cols)
{
    QString s;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) s += QStringLiteral(", ");
        s += NameOf(cols[i]);
    }
    return s;
}
} // namespace

// Sets up the state that the WriteRecord methods share: FUsed, FKeyCols, bFirstRow and iRow. It
// has to run before the first record of every export.
void TDBGridEhExportAsSQL::WritePrefix()
{
    FUsed = UsedColumns();
    FKeyCols.clear();
    // Keys are looked up in the grid and not in FUsed, so a key can identify the row without being
    // one of the columns written.
    for (const QString& k : KeyColumns)
        if (grid::TColumnEh* c = FDBGridEh->FindFieldColumn(UFunc::DeleteKavichki(k.trimmed()))) FKeyCols.push_back(c);
    // The statements built on keys need at least one: WriteDeletes takes FKeyCols.front(), and the
    // others would end in an empty condition.
    if (igExportTypeWhereNeedKey(ExportType) && FKeyCols.empty())
        UFunc::ShowError(QStringLiteral("Key or unique columns not found"));
    bFirstRow = true;
    iRow = 0;
    // Keeps SQL*Plus from taking an ampersand inside a text literal for a substitution variable.
    if (SetDefineOff) Write(QStringLiteral("set define off\r\n\r\n"));
    // All deletes come before the first insert, so no delete can remove a row that the script has
    // just inserted.
    if (ExportType == etSQL_InsertDeleteIg) WriteDeletes();
    if (ExportType == etSQL_InsertAllIg) Write(QStringLiteral("insert ") + HintsStr + QStringLiteral("all\r\n"));
    if (ExportType == etSQL_InsertAsSelectIg)
        Write(QStringLiteral("insert ") + HintsStr + QStringLiteral("into ") + TableName + QStringLiteral(" (") + JoinNames(FUsed) + QStringLiteral(")\r\n"));
}

// One key column gives "where ID in (1, 2)", several give "where (A, B) in ((1, 2), (3, 4))".
// Needs a non-empty FKeyCols and walks all exported rows by itself.
void TDBGridEhExportAsSQL::WriteDeletes()
{
    const int current = Row();
    const bool several = FKeyCols.size() > 1;
    const QString from = QStringLiteral("delete from ") + TableName + QStringLiteral("\r\nwhere ");
    QString head = from;
    if (several) {
        head += u'(';
        for (size_t i = 0; i < FKeyCols.size(); ++i) head += (i ? QStringLiteral(", ") : QStringLiteral("")) + NameOf(FKeyCols[i]);
        head += u')';
    } else {
        head += NameOf(FKeyCols.front());
    }
    head += QStringLiteral(" in (");
    // A null key matches nothing in an IN list: such a row gets a DELETE of its own by
    // "is null", after the lists (each different condition once).
    QStringList nullKeyed;
    QSet<QString> seen;
    QStringList literals;
    QString values;
    int inStatement = 0;
    for (int row : Rows()) {
        SetRow(row);
        literals.clear();
        bool hasNull = false;
        for (grid::TColumnEh* c : FKeyCols) {
            literals << Literal(c);
            hasNull = hasNull || literals.back() == QLatin1String("Null");
        }
        // With A = 1 and B missing the row's condition is "A = 1 and B is null". Equal conditions
        // are kept once and stay in the order of the rows.
        if (hasNull) {
            QString where;
            for (size_t i = 0; i < FKeyCols.size(); ++i)
                where += (i ? QStringLiteral(" and ") : QString()) + Condition(NameOf(FKeyCols[i]), literals[qsizetype(i)]);
            if (!seen.contains(where)) {
                seen.insert(where);
                nullKeyed << where;
            }
            continue;
        }
        // The head is written only when a key follows, so rows that all have null keys leave no
        // empty IN list behind.
        if (inStatement == 0) Write(head);
        else Write(QStringLiteral(", "));
        values = literals.join(QStringLiteral(", "));
        if (several) values = u'(' + values + u')';
        Write(values);
        // Oracle limits the length of an IN list, so a full one is closed here and the next key
        // opens a new statement.
        if (++inStatement == DeleteKeysPerStatement) {
            Write(QStringLiteral(")") + Terminator + QStringLiteral("\r\n\r\n"));
            inStatement = 0;
        }
    }
    // Closes a list that is only partly filled; after an exactly full one the counter is 0 and
    // nothing is left to close.
    if (inStatement) Write(QStringLiteral(")") + Terminator + QStringLiteral("\r\n\r\n"));
    for (const QString& where : nullKeyed) Write(from + where + Terminator + QStringLiteral("\r\n\r\n"));
    // The rows were walked while still in the prefix, so the current row is put back for the
    // export that goes on from here.
    SetRow(current);
}

// With CommitEveryRows at 100 a commit follows rows 100, 200 and so on; zero or less turns it off.
// Only the forms with one complete statement per row call this, as a commit would cut insert all
// or insert as select in two.
void TDBGridEhExportAsSQL::WriteCommit()
{
    if (CommitEveryRows <= 0) return;
    if (++iRow % CommitEveryRows == 0) Write(QStringLiteral("\r\ncommit") + Terminator + QStringLiteral("\r\n\r\n"));
}

// The plain form, one complete insert per row. After an insert-delete prefix the rows are written
// in this form too, unless a derived class overrides it.
void TDBGridEhExportAsSQL::WriteRecord()
{
    QString s = QStringLiteral("insert ") + HintsStr + QStringLiteral("into ") + TableName + QStringLiteral(" (") + JoinNames(FUsed) + QStringLiteral(")\r\nvalues (");
    for (size_t i = 0; i < FUsed.size(); ++i) {
        if (i) s += QStringLiteral(", ");
        s += Literal(FUsed[i]);
    }
    s += QStringLiteral(")") + Terminator + QStringLiteral("\r\n\r\n");
    Write(s);
    WriteCommit();
}

void TDBGridEhExportAsSQL::WriteSuffix()
{
    // Oracle's insert all needs a closing query and runs its into clauses once for each row of it;
    // dual has one row, so each record is inserted once.
    if (ExportType == etSQL_InsertAllIg) Write(QStringLiteral("select * from dual") + Terminator + QStringLiteral("\r\n\r\n"));
    // The rows end without a terminator, because only here is it known that no further "union all"
    // follows.
    if (ExportType == etSQL_InsertAsSelectIg) Write(Terminator + QStringLiteral("\r\n\r\n"));
    if (AddFinalCommit) Write(QStringLiteral("Commit") + Terminator + QStringLiteral("\r\n"));
}

// Only one into clause of the statement opened in WritePrefix, hence no terminator and no commit.
void TDBGridEhExportAsSQL_InsertAll::WriteRecord()
{
    QString s = QStringLiteral("into ") + TableName + QStringLiteral(" (") + JoinNames(FUsed) + QStringLiteral(")\r\nvalues (");
    for (size_t i = 0; i < FUsed.size(); ++i) {
        if (i) s += QStringLiteral(", ");
        s += Literal(FUsed[i]);
    }
    Write(s + QStringLiteral(")\r\n"));
}

// The first select names the columns, and the names hold for the whole union. "union all" is
// needed because a plain union would drop rows that are equal.
void TDBGridEhExportAsSQL_InsertAsSelect::WriteRecord()
{
    QString s = bFirstRow ? QStringLiteral("select ") : QStringLiteral("\r\nunion all\r\nselect ");
    for (size_t i = 0; i < FUsed.size(); ++i) {
        if (i) s += QStringLiteral(", ");
        s += Literal(FUsed[i]);
        if (bFirstRow) s += QStringLiteral(" as ") + NameOf(FUsed[i]);
    }
    Write(s + QStringLiteral(" from dual"));
    // From here on rows start with "union all" and carry no aliases; WritePrefix sets the flag
    // again for the next export.
    bFirstRow = false;
}

// The used columns that are not keys, since the keys find the row and are not changed. width
// returns the longest written name, quotes included, or 0 when no column is left, and aligns the
// equals signs.
std::vector<grid::TColumnEh*> TDBGridEhExportAsSQL::AssignedColumns(int& width) const
{
    std::vector<grid::TColumnEh*> assigns;
    width = 0;
    for (grid::TColumnEh* c : FUsed)
        if (!IsKeyName(c->FieldName())) {
            assigns.push_back(c);
            width = std::max(width, int(NameOf(c).size()));
        }
    return assigns;
}

void TDBGridEhExportAsSQL_Update::WriteRecord()
{
    int width = 0;
    const std::vector<grid::TColumnEh*> assigns = AssignedColumns(width);
    // With nothing but key columns there is nothing to set, so the row gives no statement and does
    // not count towards the next commit.
    if (assigns.empty()) return;
    QString s = QStringLiteral("update ") + HintsStr;
    // Hints stay on the update line and the table moves to the next; the blanks that end the hints
    // are dropped before the line break.
    if (!HintsStr.isEmpty()) {
        while (s.endsWith(u' ')) s.chop(1);
        s += QStringLiteral("\r\n  ");
    }
    s += TableName + QStringLiteral("\r\nset");
    for (grid::TColumnEh* c : assigns) s += QStringLiteral("\r\n  ") + UFunc::N_format_spaces(NameOf(c), width, false) + QStringLiteral(" = ") + Literal(c) + u',';
    // Each assignment ends in a comma, and the last one has to go before "where".
    s.chop(1);
    s += QStringLiteral("\r\nwhere");
    for (size_t i = 0; i < FKeyCols.size(); ++i)
        s += QStringLiteral("\r\n  ") + QString(i ? QStringLiteral("and ") : QString()) + Condition(NameOf(FKeyCols[i]), Literal(FKeyCols[i]));
    Write(s + Terminator + QStringLiteral("\r\n\r\n"));
    WriteCommit();
}

// One merge per row with dual as its source, so the single source row either finds the key in the
// table or is inserted. The values stand as literals in every clause, not in the source.
void TDBGridEhExportAsSQL_Merge::WriteRecord()
{
    int width = 0;
    const std::vector<grid::TColumnEh*> assigns = AssignedColumns(width);
    QString on, names, values;
    for (size_t i = 0; i < FKeyCols.size(); ++i) {
        const QString lit = Literal(FKeyCols[i]);
        if (i) {
            on += QStringLiteral(" and ");
            names += QStringLiteral(", ");
            values += QStringLiteral(", ");
        }
        // The condition needs the table's alias, while the insert list takes the bare name. A
        // missing key is matched by "is null", as in the updates.
        on += Condition(QStringLiteral("t.") + NameOf(FKeyCols[i]), lit);
        names += NameOf(FKeyCols[i]);
        values += lit;
    }
    QString set;
    // Key columns already stand first in names and values, and assigns leaves them out, so none is
    // listed twice. Oracle also does not allow updating a column used in the on condition.
    for (grid::TColumnEh* c : assigns) {
        const QString lit = Literal(c);
        names += QStringLiteral(", ") + NameOf(c);
        values += QStringLiteral(", ") + lit;
        set += QStringLiteral("      ") + UFunc::N_format_spaces(NameOf(c), width, false) + QStringLiteral(" = ") + lit + QStringLiteral(",\r\n");
    }
    QString s = QStringLiteral("merge ") + HintsStr + QStringLiteral("into ") + TableName + QStringLiteral(" t using dual on (") + on + QStringLiteral(")\r\n")
                + QStringLiteral("  when not matched then\r\n    insert (") + names + QStringLiteral(")\r\n    values (") + values + QStringLiteral(")\r\n");
    // The merge-insert kind leaves this branch out, so rows already in the table stay as they are.
    // So does a merge that has only key columns, where the set list would be empty.
    if (ExportType == etSQL_MergeIg && !assigns.empty()) {
        // Cuts the comma and the line break, three characters, after the last assignment.
        set.chop(3);
        s += QStringLiteral("  when matched then\r\n    update set\r\n") + set;
    }
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    // The line break at the end was stripped above, so the terminator follows the statement's last
    // character directly.
    Write(s + Terminator + QStringLiteral("\r\n\r\n"));
    WriteCommit();
}
