#include "core/UFunc_SqlText.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "core/UDM.h"
#include "core/UDebugExpression.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "core/UMyDictionary.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "core/UPreferences.h"

namespace UFunc {

namespace {

using dac::TOraScriptParser;

bool IsBlankChar(QChar c)
{
    return c.unicode() <= u' ';
}

// 1-based position of Sub in S; 0 when absent.
int Pos1(const QString& Sub, const QString& S)
{
    return int(S.indexOf(Sub)) + 1;
}

// The text's lines (CR LF, LF or CR ending each) joined with CR LF, the last
// one ending with CR LF too; nothing for an empty text.
QString JoinLinesCrLf(const QStringList& lines)
{
    QString r;
    for (const QString& l : lines) {
        r += l;
        r += QStringLiteral("\r\n");
    }
    return r;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    if (text.isEmpty()) return lines;
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// Characters that may follow a statement's first word.
bool IsFirstWordDelimiter(QChar c)
{
    static const QString delimiters = QStringLiteral("\t\n\r \"&'(*+,-./:");
    return delimiters.contains(c);
}

bool FirstWordIsOneOf(const QString& Text, std::initializer_list<const char*> words)
{
    const QString cmd = GetClearCmd(Text);
    for (const char* w : words)
        if (IsFirstWord(cmd, QString::fromLatin1(w))) return true;
    return false;
}

// Letters of any script start a name of an index expression; letters, digits,
// "#" and "_" continue it; any other character ends it.
bool IsExprNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'#' || c == u'_';
}

// The names of an index expression with their 0-based start and length.
struct TExprName {
    int Start;
    int Length;
};

QList<TExprName> ScanExprNames(const QString& expr)
{
    QList<TExprName> names;
    const int n = int(expr.size());
    bool atStart = true;   // at the text's start or right after an ending character
    int i = 0;
    while (i < n) {
        const QChar c = expr[i];
        // A string literal ('' inside it a quote) names nothing: a VARCHAR2 key such as 'y'.
        if (c == u'\'') {
            for (++i; i < n; ++i)
                if (expr[i] == u'\'') {
                    if (i + 1 < n && expr[i + 1] == u'\'') ++i;
                    else break;
                }
            ++i;
            atStart = true;
            continue;
        }
        if (!IsExprNameChar(c)) {
            atStart = true;
            ++i;
            continue;
        }
        if (atStart && c.isLetter()) {
            const int start = i;
            while (i < n && IsExprNameChar(expr[i])) ++i;
            names.append({start, i - start});
        } else {
            ++i;
        }
        atStart = false;
    }
    return names;
}


} // namespace

// ---- comments and first words

int CommentsLeftEnd(const QString& Text)
{
    const int n = int(Text.size());
    int pos = 0;
    for (;;) {
        while (pos < n && IsBlankChar(Text[pos])) ++pos;
        const int end = TOraScriptParser::CommentEnd(Text, pos);
        if (end < 0) break;
        pos = end;
    }
    return pos;
}

QString DeleteCommentsLeft(const QString& Text)
{
    return JoinLinesCrLf(SplitLines(Text.mid(CommentsLeftEnd(Text))));
}

QString Delete__Comments(const QString& Text)
{
    QStringList lines = SplitLines(Text);
    for (QString& line : lines) {
        // Quotes are followed within the line only: an unclosed one hides the rest of it.
        const int n = int(line.size());
        int i = 0;
        while (i < n) {
            const int quoted = TOraScriptParser::QuotedEnd(line, i);
            if (quoted >= 0) {
                i = quoted;
                continue;
            }
            if (line[i] == u'-' && i + 1 < n && line[i + 1] == u'-') {
                line.truncate(i);
                break;
            }
            ++i;
        }
    }
    return JoinLinesCrLf(lines);
}

QString GetClearCmd(const QString& Text)
{
    // Right-trimmed too: the line break DeleteCommentsLeft ends its text with
    // would otherwise make a word standing alone look like a statement's start.
    QString s = DeleteCommentsLeft(Text);
    while (!s.isEmpty() && IsBlankChar(s.back())) s.chop(1);
    int i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n' || s[i] == u'('))
        ++i;
    return s.mid(i, 10).toLower();
}

bool IsFirstWord(const QString& Text, const QString& Word)
{
    return Text.size() > Word.size() && Text.startsWith(Word) && IsFirstWordDelimiter(Text[Word.size()]);
}

bool cmdIsSelect(const QString& Text)
{
    return FirstWordIsOneOf(Text, {"select", "with"});
}

bool cmdForInitTransaction(const QString& Text)
{
    return FirstWordIsOneOf(Text, {"begin", "declare", "exec", "execute", "call"});
}

bool cmdIsCreateOrDrop(const QString& Text)
{
    return FirstWordIsOneOf(Text, {"create", "drop"});
}

QString GetFirstWordWithDots(const QString& Text)
{
    static const QString delimiters = QStringLiteral("\t\n\r %'(*+,-/:");
    int i = 0;
    while (i < Text.size() && Text[i] == u' ') ++i;
    int j = i;
    while (j < Text.size() && !delimiters.contains(Text[j])) ++j;
    return Text.mid(i, j - i);
}

bool CaretInCommentOrString(editor::TSyntaxMemo* Editor)
{
    editor::TSyntResults* r = Editor && Editor->SyntAnalyzer() ? Editor->SyntResults() : nullptr;
    if (!r) return false;
    const int caret = Editor->CaretCharPos();
    r->LexTo(caret + 1);
    for (int at : {caret, caret - 1}) {
        const int t = at >= 0 ? r->TokenAt(at) : -1;
        if (t < 0) continue;
        const uint8_t type = r->Token(t).Type;
        return type == editor::ttComment || type == editor::ttString;
    }
    return false;
}

bool IsCodeLine(int Line, editor::TSyntaxMemo* Memo)
{
    if (!Memo || Line < 0 || Line >= Memo->LinesCount()) return false;
    QString s = Memo->LineText(Line).trimmed();
    if (s.isEmpty() || s.startsWith(QStringLiteral("--"))) return false;
    const int open = int(s.indexOf(QStringLiteral("/*")));
    if (open < 0) return true;
    const int close = int(s.indexOf(QStringLiteral("*/"), open + 2));
    s = (s.left(open) + (close < 0 ? QString() : s.mid(close + 2))).trimmed();
    return !s.isEmpty() && !s.startsWith(QStringLiteral("--"));
}

// ---- statement ends, clauses and patterns

QString EndCommand(const QString& S)
{
    if (S.isEmpty() || S.endsWith(u';') || S.endsWith(u'/')) return S;
    return S + u';';
}

QString FixSelectEnd(const QString& S)
{
    int n = int(S.size());
    while (n > 0 && IsBlankChar(S[n - 1])) --n;
    if (n > 0 && (S[n - 1] == u';' || S[n - 1] == u'/')) return S.left(n - 1);
    return S;
}

QString CommentInto(const QString& SQL)
{
    // A lower-case copy with the same positions, line breaks and tabs as blanks.
    QString low = SQL.toLower();
    if (low.size() != SQL.size()) return SQL;   // a case change that moved characters
    for (QChar& c : low)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';

    // Positions are 1-based below, 0 meaning absent.
    const auto firstOf = [&low](const char* plain, const char* bracket, const char* comment) {
        int p = Pos1(QString::fromLatin1(plain), low);
        if (p > 0) return p;
        p = Pos1(QString::fromLatin1(bracket), low);
        if (p > 0) return p + 1;
        p = Pos1(QString::fromLatin1(comment), low);
        return p > 0 ? p + 2 : 0;
    };
    const int S = Pos1(QStringLiteral("select"), low);
    int I = firstOf(" into ", ")into ", "*/into ");
    const int B = firstOf(" bulk ", ")bulk ", "*/bulk ");
    if (B > 0) I = B;
    int F = Min1(Pos1(QStringLiteral(" from "), low), Pos1(QStringLiteral(" from("), low),
                 Pos1(QStringLiteral(" from/*"), low), Pos1(QStringLiteral(" from--"), low));
    while (F > 1 && low[F - 2] == u' ') --F;
    if (S <= 0 || I <= 0 || F <= 0 || S >= I || I >= F) return SQL;

    QString part = SQL.mid(I - 1, F - I);
    part.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    QString result = SQL;
    result.remove(I - 1, F - I);
    result.insert(I - 1, QStringLiteral(" /* ") + part + QStringLiteral(" */ "));
    return result;
}

QString GetHintsStr(const QString& Text)
{
    QString s = Text.trimmed();
    if (s.isEmpty()) return s;
    if (s.startsWith(QStringLiteral("--"))) s = s.mid(2).trimmed();
    if (s.startsWith(QStringLiteral("/*"))) s = s.mid(2).trimmed();
    if (s.endsWith(QStringLiteral("*/"))) s = s.chopped(2).trimmed();
    if (s.startsWith(u'+')) s = s.mid(1).trimmed();
    return s.isEmpty() ? QString() : QStringLiteral("/*+ ") + s + QStringLiteral(" */ ");
}

QString PrepareFindTextForEscape(const QString& Statement, const QString& Pattern)
{
    if (!Pattern.contains(u'_')) return Statement;
    // Under the escape clause a backslash of the text is itself escaped.
    QString escaped = Pattern;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    QString result = Statement;
    result.replace(Pattern, escaped);
    return result + QStringLiteral(" escape '\\'");
}

QString StrictReplaceForQuery(const QString& Text, const QString& Find, const QString& Replace)
{
    static const QString before = QStringLiteral("\t\n\r ()*+,-/<=>|");
    static const QString after = QStringLiteral("\t\n\r ()*+,-/<=>|!");
    if (Find.isEmpty()) return Text;
    QString result = Text;
    qsizetype pos = result.indexOf(Find, 0, Qt::CaseInsensitive);
    while (pos >= 0) {
        if (pos >= result.size() - 1) break;   // an occurrence at the last character ends the search
        const qsizetype end = pos + Find.size();
        const bool beforeOk = pos > 0 && before.contains(result[pos - 1]);
        const bool afterOk = end >= result.size() || after.contains(result[end]);
        qsizetype next;
        if (beforeOk && afterOk) {
            result.replace(pos, Find.size(), Replace);
            next = pos + Replace.size();
        } else {
            // A skipped occurrence must move the search on, also for an empty Replace.
            next = pos + std::max<qsizetype>(1, Replace.size());
        }
        pos = result.indexOf(Find, next, Qt::CaseInsensitive);
    }
    return result;
}

QString NewExpPlnStatementID(const QString& S)
{
    static const QString removed = QStringLiteral(" \t.'\"-[]");
    QString clean;
    for (QChar c : S)
        if (!removed.contains(c)) clean += c;
    const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
    return (QStringLiteral("kestrin_") + clean.left(9) + u'_' + QString::number(random)).left(30);
}

// ---- types and messages

QString GetFieldTypeLabel(const QString& DataType, const QString& Precision, const QString& Scale,
                          const QString& CharColDeclLength, const QString& DataLength,
                          const QString& CharUsed, const QString& CharLength)
{
    QString result = DataType.toUpper();
    if (DataType == QLatin1String("NUMBER") && DataLength == QLatin1String("22")
        && ((Precision.isEmpty() && Scale == QLatin1String("0"))
            || (Precision == QLatin1String("38") && Scale.isEmpty())))
        return QStringLiteral("INTEGER");
    if (DataType == QLatin1String("FLOAT") && Precision == QLatin1String("126"))
        return QStringLiteral("FLOAT");
    if (result == QLatin1String("LONG") || result == QLatin1String("CLOB") || result == QLatin1String("NCLOB")
        || result.startsWith(QLatin1String("INTERVAL")))
        return result;

    const bool hasCharLength = !CharLength.isEmpty() && CharLength != QLatin1String("0");
    if (DataType != QLatin1String("NUMBER") && (!CharColDeclLength.isEmpty() || hasCharLength)) {
        static const QStringList charTypes = {QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"),
                                              QStringLiteral("CHAR"), QStringLiteral("NCHAR"),
                                              QStringLiteral("NVARCHAR2")};
        const QString type = result;
        result += u'(';
        result += hasCharLength && charTypes.contains(type) ? CharLength : CharColDeclLength;
        if (type == QLatin1String("VARCHAR2") || type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR")) {
            const bool always = Prefs().Get(Pref::RBByteCharPrecisionAlways);
            if (CharUsed == QLatin1String("C") && (always || Prefs().Get(Pref::RBByteCharPrecisionOnlyChar)))
                result += QStringLiteral(" char");
            else if (CharUsed == QLatin1String("B") && always)
                result += QStringLiteral(" byte");
        }
        result += u')';
    }
    if (result == QLatin1String("RAW")) {
        result += u'(' + DataLength + u')';
    } else if (!Precision.isEmpty()) {
        result += u'(' + Precision;
        if (!Scale.isEmpty() && Scale != QLatin1String("0")) result += u',' + Scale;
        result += u')';
    }
    return result;
}

QString GetFieldTypeAsString(db::TFieldType FieldType)
{
    switch (FieldType) {
    case db::ftString: case db::ftMemo: case db::ftWideString: case db::ftWideMemo:
        return QStringLiteral("String");
    case db::ftSmallint: case db::ftInteger: case db::ftWord: case db::ftAutoInc: case db::ftLargeint:
    case db::ftLongWord: case db::ftShortint: case db::ftByte:
        return QStringLiteral("Integer");
    case db::ftFloat: case db::ftCurrency: case db::ftExtended:
        return QStringLiteral("Float");
    case db::ftDate: case db::ftTime: case db::ftDateTime:
        return QStringLiteral("Date");
    default:
        return {};
    }
}

QString GetBlobDisplayText(db::TFieldType FieldType)
{
    switch (FieldType) {
    // LONG RAW is a blob and LONG a memo to the grids, as their values are read apart.
    case db::ftBlob: case db::ftOraBlob: case db::ftOraLongRaw: return QStringLiteral("(BLOB)");
    case db::ftMemo: case db::ftOraLong: return QStringLiteral("(Long)");
    case db::ftCursor: return QStringLiteral("(Cursor)");
    case db::ftDataSet: return QStringLiteral("(Collection)");
    case db::ftOraClob: return QStringLiteral("(CLOB)");
    case db::ftOraBFile: return QStringLiteral("(BFile)");
    case db::ftOraXML: return QStringLiteral("(XML)");
    default: return {};
    }
}

QString GetStrRowsSelected(qint64 N)
{
    if (N == 0) return QStringLiteral("no rows selected");
    if (N == 1) return QStringLiteral("1 row selected");
    return QString::number(N) + QStringLiteral(" rows selected");
}

QString GetMsgRowProcessed(qint64 N, int Code)
{
    QString verb;
    switch (Code) {
    case 3: verb = QStringLiteral(" inserted"); break;
    case 5: verb = QStringLiteral(" updated"); break;
    case 9: verb = QStringLiteral(" deleted"); break;
    case 189: verb = QStringLiteral(" merged"); break;
    default: return {};
    }
    return QString::number(N) + QStringLiteral(" row") + (N == 1 ? QString() : QStringLiteral("s")) + verb;
}

QString GetSqlTypeExecTextSuccessful(int Code, bool& ObjChanged, TObjectTypeIg& ObjType)
{
    ObjChanged = false;
    ObjType = igUnknown;
    static const struct { int Code; const char* Text; } fixed[] = {
        {23, "Index validated"}, {28, "Grant succeeded"}, {29, "Revoke succeeded"},
        {32, "System altered"}, {33, "Transaction set"}, {34, "PL/SQL procedure successfully completed"},
        {37, "Successfully renamed"}, {38, "Comment added"}, {52, "Session altered"},
        {54, "Commit complete"}, {55, "Rollback complete"}, {57, "Control file created"},
        {58, "Tracing altered"}, {70, "Resource cost altered"}, {85, "Table truncated"},
        {86, "Cluster truncated"}, {87, "Bitmap file created"}, {89, "Bitmap file dropped"},
    };
    for (const auto& f : fixed)
        if (f.Code == Code) return QString::fromLatin1(f.Text);

    const auto kindText = [](TObjectTypeIg kind) { return UObjectTypes::GetObjectTypeAsTextInitCapsCase(kind); };
    const auto changed = [&](TObjectTypeIg kind, const char* verb) {
        ObjChanged = true;
        ObjType = kind;
        UDM::ClearCasheUserObjects();
        return kindText(kind) + QString::fromLatin1(verb);
    };
    if (const TObjectTypeIg k = UObjectTypes::GetIgObjectTypeFromSQLTypeForCreate(Code); k != igUnknown)
        return changed(k, " created");
    if (const TObjectTypeIg k = UObjectTypes::GetIgObjectTypeFromSQLTypeForAlter(Code); k != igUnknown)
        return kindText(k) + QStringLiteral(" altered");
    if (const TObjectTypeIg k = UObjectTypes::GetIgObjectTypeFromSQLTypeForDrop(Code); k != igUnknown)
        return changed(k, " dropped");
    if (const TObjectTypeIg k = UObjectTypes::GetIgObjectTypeFromSQLTypeForAnalyze(Code); k != igUnknown)
        return kindText(k) + QStringLiteral(" analyzed");
    return QStringLiteral("Done");
}

QString GetReCompileObjectScript(const QString& ObjType, const QString& Owner, const QString& Name,
                                 bool Debug)
{
    QString type = ObjType;
    type.replace(QStringLiteral(" BODY"), QString());
    QString result = QStringLiteral("ALTER ") + type + u' ' + AnsiUpperCaseForObjOwnName(Owner, Name)
        + QStringLiteral(" COMPILE");
    static const QStringList debugTypes = {QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE "),
                                           QStringLiteral("PACKAGE BODY"), QStringLiteral("PROCEDURE"),
                                           QStringLiteral("FUNCTION")};
    if (Debug && debugTypes.contains(ObjType)) result += QStringLiteral(" DEBUG");
    if (ObjType == QLatin1String("PACKAGE")) result += QStringLiteral(" SPECIFICATION");
    if (ObjType.contains(QLatin1String("BODY"))) result += QStringLiteral(" BODY");
    return result;
}

QString GetOracleDateFormat(const QString& Format)
{
    QString r = Format.toUpper();
    r.replace(QStringLiteral("MMMM"), QStringLiteral("MONTH"));
    r.replace(QStringLiteral("MMM"), QStringLiteral("MON"));
    return r;
}

QString GetOracleTimeFormat(const QString& Format)
{
    QString r = Format.toUpper();
    r.replace(QStringLiteral("NN"), QStringLiteral("MI"));
    r.replace(QStringLiteral("HH"), QStringLiteral("HH24"));
    r.replace(u'N', u'M');
    if (!r.contains(QLatin1String("HH24")) && r.contains(u'H')) r.replace(QStringLiteral("H"), QStringLiteral("HH24"));
    return r;
}

QString QuotedStrTableDefault(const QString& Value, const QString& DataType)
{
    const QString v = Value.trimmed();
    if (v.isEmpty()) return Value;
    if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\'')) return Value;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (number.match(v).hasMatch()) return Value;
    const QString lower = v.toLower();
    if (lower == QLatin1String("sysdate") || lower == QLatin1String("systimestamp")) return Value;

    // The type's name without its length or precision in brackets.
    QString type = DataType;
    if (const qsizetype bracket = type.indexOf(u'('); bracket >= 0) type.truncate(bracket);
    type = type.simplified().toUpper();
    static const QStringList literalTypes = {
        QStringLiteral("VARCHAR"), QStringLiteral("VARCHAR2"), QStringLiteral("CHAR"), QStringLiteral("NCHAR"),
        QStringLiteral("NVARCHAR2"), QStringLiteral("CLOB"), QStringLiteral("BLOB"), QStringLiteral("XML"),
        QStringLiteral("XMLTYPE"), QStringLiteral("LONG"), QStringLiteral("RAW"), QStringLiteral("LONG RAW")};
    if (!literalTypes.contains(type)) return Value;
    QString inner = Value;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// ---- scheduler calendar strings

namespace {

// The calendar keys and their fields (their lengths known when compiled).
constexpr struct { QLatin1String Key; QLatin1String Field; } kCalendarFields[] = {
    {QLatin1String("Freq"), QLatin1String("Frequency")},       {QLatin1String("Interval"), QLatin1String("Interval")},
    {QLatin1String("ByMonth"), QLatin1String("ByMonth")},      {QLatin1String("ByWeekNo"), QLatin1String("ByWeekNumber")},
    {QLatin1String("ByYearDay"), QLatin1String("ByYearDay")},  {QLatin1String("ByMonthDay"), QLatin1String("ByMonthDay")},
    {QLatin1String("ByDay"), QLatin1String("ByWeekDay")},      {QLatin1String("ByHour"), QLatin1String("ByHour")},
    {QLatin1String("ByMinute"), QLatin1String("ByMinute")},    {QLatin1String("BySecond"), QLatin1String("BySecond")},
};
constexpr size_t kCalendarCount = std::size(kCalendarFields);

// The dataset's calendar fields in that order, found in one pass over its fields by their names
// as written here (ten FieldByName calls would each compare every field's name ignoring case);
// a name written otherwise is found by FieldByName, whose error a missing field raises.
std::array<db::TField*, kCalendarCount> CalendarFieldsOf(db::TDataSet* DataSet)
{
    std::array<db::TField*, kCalendarCount> found{};
    for (db::TField* f : DataSet->Fields()) {
        const QString& name = f->FieldName();
        for (size_t k = 0; k < kCalendarCount; ++k) {
            // The lengths first: most names differ in theirs.
            if (!found[k] && name.size() == kCalendarFields[k].Field.size() && name == kCalendarFields[k].Field) {
                found[k] = f;
                break;
            }
        }
    }
    for (size_t k = 0; k < kCalendarCount; ++k)
        if (!found[k]) found[k] = DataSet->FieldByName(kCalendarFields[k].Field);
    return found;
}

// The stored cells of the current record up to the highest of the fields, read in one walk over
// its packed values (a field's AsString walks to its cell and makes a text each); false when
// there is no current record to read this way.
bool CurrentCells(db::TDataSet* DataSet, const std::array<db::TField*, kCalendarCount>& fields,
                  QVarLengthArray<db::TCellView, 32>& cells)
{
    const db::TDataSetState state = DataSet->State();
    if (!DataSet->Active() || DataSet->CurrentRow() < 0
        || (state != db::dsBrowse && state != db::dsEdit && state != db::dsInsert))
        return false;
    int count = 0;
    for (const db::TField* f : fields) count = std::max(count, f->Index() + 1);
    cells.resize(count);
    DataSet->RowCells(DataSet->CurrentRow(), cells.data(), count);
    return true;
}

// Appends a cell as the field's AsString reads it (a text, or a whole number of a number field;
// a text of digits lies packed as a number); false for a cell read otherwise.
bool AppendCell(QString& out, const db::TCellView& c, db::TValueKind kind)
{
    const bool number = kind == db::TValueKind::Integer || kind == db::TValueKind::LargeInt;
    if (kind != db::TValueKind::Text && !number) return false;
    switch (c.Form) {
    case db::TCellView::Null: return true;
    case db::TCellView::NullText: return !number;
    case db::TCellView::Decimal: {
        if (number && c.Scale != 0) return false;
        char16_t letters[db::kDecimalChars];
        out.append(reinterpret_cast<const QChar*>(letters), db::DecimalLetters(c.Int, c.Scale, letters));
        return true;
    }
    case db::TCellView::Integer:
        if (!number) return false;
        out += QString::number(c.Int);
        return true;
    case db::TCellView::Latin1:
        if (number) return false;
        out += QLatin1StringView(reinterpret_cast<const char*>(c.Data), c.Size);
        return true;
    case db::TCellView::Utf16: {
        if (number) return false;
        // The letters lie unaligned in the block.
        const qsizetype at = out.size();
        out.resize(at + c.Size);
        std::memcpy(out.data() + at, c.Data, size_t(c.Size) * 2);
        return true;
    }
    default: return false;
    }
}

// Whether a text field's cell holds exactly what an item's text gives (a list with a blank after
// each comma), compared letter by letter without making the value; an empty value is left to
// the field.
bool CellHolds(const db::TCellView& c, QStringView raw)
{
    if (raw.isEmpty()) return false;
    char16_t letters[db::kDecimalChars];
    qsizetype size = c.Size;
    switch (c.Form) {
    case db::TCellView::Latin1:
    case db::TCellView::Utf16: break;
    case db::TCellView::Decimal: size = db::DecimalLetters(c.Int, c.Scale, letters); break;
    default: return false;
    }
    const auto at = [&](qsizetype i) -> char16_t {
        if (c.Form == db::TCellView::Latin1) return c.Data[i];
        if (c.Form == db::TCellView::Decimal) return letters[i];
        char16_t ch;   // the letters lie unaligned in the block
        std::memcpy(&ch, c.Data + i * 2, 2);
        return ch;
    };
    qsizetype j = 0;
    for (const QChar ch : raw) {
        if (j == size || at(j++) != ch.unicode()) return false;
        if (ch == u',' && (j == size || at(j++) != u' ')) return false;
    }
    return j == size;
}

} // namespace

QString GetRepeatIntervalString(db::TDataSet* DataSet)
{
    const auto fields = CalendarFieldsOf(DataSet);
    QVarLengthArray<db::TCellView, 32> cells;
    const bool stored = CurrentCells(DataSet, fields, cells);
    QString r;
    r.reserve(160);
    for (size_t k = 0; k < kCalendarCount; ++k) {
        db::TField* f = fields[k];
        const qsizetype at = r.size();
        r += kCalendarFields[k].Key;
        r += u'=';
        const qsizetype valueAt = r.size();
        const db::TCellView* c = stored && f->Index() >= 0 ? &cells[f->Index()] : nullptr;
        if (!c || !AppendCell(r, *c, db::ValueKindOf(f->DataType()))) r += f->AsString();
        if (r.size() == valueAt) {
            r.truncate(at);
            continue;
        }
        r += u';';
    }
    r.chop(1);
    return r;
}

namespace {

// The calendar key an item's key names (ignoring case), or -1.
int CalendarKeyOf(QStringView key)
{
    if (key.isEmpty()) return -1;
    for (size_t k = 0; k < kCalendarCount; ++k) {
        // Only a key of the same length and last letter is compared (no two keys share both).
        const QLatin1String want = kCalendarFields[k].Key;
        if (key.size() != want.size() || (key.back().unicode() | 0x20) != (uchar(want.back().toLatin1()) | 0x20)) continue;
        // The keys are ASCII letters: an ASCII key matches when its letters do with the case bit
        // ignored; any other letter is left to the Unicode comparison (a letter that folds to one
        // of them).
        bool ascii = true, same = true;
        for (qsizetype i = 0; i < key.size(); ++i) {
            const char16_t ch = key[i].unicode();
            if (ch >= 0x80) {
                ascii = false;
                break;
            }
            if ((ch | 0x20) != (uchar(want[i].toLatin1()) | 0x20)) same = false;
        }
        if (ascii ? same : key.compare(want, Qt::CaseInsensitive) == 0) return int(k);
    }
    return -1;
}

// An item's value as the field gets it: a list gets a blank after each comma.
void ListValue(QStringView raw, QString& out)
{
    qsizetype commas = 0;
    for (const QChar ch : raw) commas += ch == u',';
    out.resize(raw.size() + commas);
    QChar* o = out.data();
    for (const QChar ch : raw) {
        *o++ = ch;
        if (ch == u',') *o++ = u' ';
    }
}

} // namespace

void ParseRepeatIntervalString(db::TDataSet* DataSet)
{
    QString text = DataSet->FieldByName(QStringLiteral("REPEAT_INTERVAL"))->AsString();
    if (text.isEmpty()) return;
    if (text.contains(u' ')) text.remove(u' ');
    const auto fields = CalendarFieldsOf(DataSet);
    // The known items in the text's order: the field and the text after the first "=" (none
    // without one).
    struct TItem {
        int Key;
        QStringView Raw;
        bool Keep = false;   // the field holds the value already
    };
    QVarLengthArray<TItem, 16> items;
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    for (const QChar* p = begin;;) {
        const QChar* eq = nullptr;
        const QChar* stop = p;
        for (; stop != end && *stop != u';'; ++stop)
            if (!eq && *stop == u'=') eq = stop;
        const QStringView key(p, eq ? eq : stop);
        if (const int k = CalendarKeyOf(key); k >= 0)
            items.append(TItem{k, eq ? QStringView(eq + 1, stop) : QStringView()});
        if (stop == end) break;
        p = stop + 1;
    }
    DataSet->Edit();
    QString value;
    // A text field that holds its value already is left alone: nothing would change and no
    // handler of the field would run. Only a key's first item is compared so (a later one
    // follows an earlier set); every other item is set, as typed.
    QVarLengthArray<db::TCellView, 32> cells;
    if (!items.isEmpty() && CurrentCells(DataSet, fields, cells)) {
        bool seen[kCalendarCount] = {};
        for (TItem& item : items) {
            const db::TField* f = fields[size_t(item.Key)];
            if (!seen[item.Key] && f->Index() >= 0 && db::ValueKindOf(f->DataType()) == db::TValueKind::Text && f->CanModify()
                && !f->OnSetText && !f->OnValidate && !f->OnChange) {
                item.Keep = CellHolds(cells[f->Index()], item.Raw);
            }
            seen[item.Key] = true;
        }
    }
    for (const TItem& item : items) {
        if (item.Keep) continue;
        if (item.Raw.isNull()) {
            fields[size_t(item.Key)]->SetAsString(QString());
            continue;
        }
        ListValue(item.Raw, value);
        fields[size_t(item.Key)]->SetAsString(value);
    }
    DataSet->Post();
}

// ---- debugger index expressions

void GetVarsFromExpr(const QString& Expr, QStringList& List)
{
    for (const TExprName& name : ScanExprNames(Expr)) {
        const QString s = Expr.mid(name.Start, name.Length);
        if (!List.contains(s, Qt::CaseInsensitive)) List.append(s);
    }
}

QString UnWrapVariablesToExpr(const QString& Expr, const TMyDictionary& Values)
{
    const qsizetype open = Expr.indexOf(u'(');
    const qsizetype close = Expr.indexOf(u')');
    if (open < 0 || close < 0 || close <= open + 1) return Expr;
    const QString inner = Expr.mid(open + 1, close - open - 1);

    // One pass from left to right: an inserted value is never scanned again, so a
    // value that holds a name cannot make the replacement run without end.
    QString result;
    int copied = 0;
    for (const TExprName& name : ScanExprNames(inner)) {
        QString value;
        if (!Values.TryGetValue(inner.mid(name.Start, name.Length), value)) continue;
        result += inner.mid(copied, name.Start - copied) + value;
        copied = name.Start + name.Length;
    }
    result += inner.mid(copied);

    try {
        qint64 computed = 0;
        if (UDebugExpression::CalculateExpr(result, computed)) {
            // Only a whole-number outcome sets the value; a second seed tells whether it did.
            qint64 check = 1;
            UDebugExpression::CalculateExpr(result, check);
            if (check == computed) result = QString::number(computed);
        }
    } catch (const rtl::Exception&) {
        // An index that cannot be computed (a bad character, a division by zero) names no element.
        return Expr;
    }
    return Expr.left(open + 1) + result + Expr.mid(close);
}

} // namespace UFunc
