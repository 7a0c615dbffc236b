#include "tools/UImportText.h"

#include <QLibrary>

#include <string>
#include <vector>

#include <csv.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UImportText {

namespace {

struct TCsvLib {
    decltype(&csv_init) Init = nullptr;
    decltype(&csv_parse) Parse = nullptr;
    decltype(&csv_fini) Fini = nullptr;
    decltype(&csv_free) Free = nullptr;
    decltype(&csv_set_delim) SetDelim = nullptr;
    decltype(&csv_set_quote) SetQuote = nullptr;
    decltype(&csv_set_space_func) SetSpaceFunc = nullptr;
    QString Error;
};

const TCsvLib& Csv()
{
    static const TCsvLib lib = [] {
        TCsvLib l;
        static QLibrary so(QStringLiteral("csv"), 3);
        if (!so.load()) {
            l.Error = QStringLiteral("Reading text files needs the library libcsv: %1").arg(so.errorString());
            return l;
        }
        bool all = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(so.resolve(name));
            if (!fn) all = false;
        };
        get(l.Init, "csv_init");
        get(l.Parse, "csv_parse");
        get(l.Fini, "csv_fini");
        get(l.Free, "csv_free");
        get(l.SetDelim, "csv_set_delim");
        get(l.SetQuote, "csv_set_quote");
        get(l.SetSpaceFunc, "csv_set_space_func");
        if (!all) l.Error = QStringLiteral("The library libcsv (%1) lacks the parser functions.").arg(so.fileName());
        return l;
    }();
    return lib;
}

// No blank is the library's: values keep their spaces until "Trim spaces" says otherwise.
int NoSpace(unsigned char) { return 0; }

QString Trimmed(const QString& s, TTrimSpaces how)
{
    if (s.isNull()) return s;
    qsizetype b = 0, e = s.size();
    if (how == tsLeft || how == tsBoth)
        while (b < e && s[b].isSpace()) ++b;
    if (how == tsRight || how == tsBoth)
        while (e > b && s[e - 1].isSpace()) --e;
    return b == 0 && e == s.size() ? s : s.mid(b, e - b);
}

// The blanks QChar::isSpace knows, read from UTF-8 in place: the character starting at p (of
// n bytes at most) when it is one, its length in bytes; else 0.
int SpaceAt(const unsigned char* p, qsizetype n)
{
    if (n <= 0) return 0;
    if (p[0] < 0x80) return p[0] == ' ' || (p[0] >= '\t' && p[0] <= '\r') ? 1 : 0;
    const int len = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 1;
    if (len == 1 || len > n) return 0;
    char32_t c = p[0] & (0x7F >> len);
    for (int i = 1; i < len; ++i) c = (c << 6) | (p[i] & 0x3F);
    return QChar::isSpace(c) ? len : 0;
}

// The same for the character ending at end (the value begins at begin).
int SpaceBefore(const unsigned char* begin, const unsigned char* end)
{
    const unsigned char* p = end - 1;
    while (p > begin && end - p < 4 && (*p & 0xC0) == 0x80) --p;
    return p >= begin && SpaceAt(p, end - p) == end - p ? int(end - p) : 0;
}

QByteArrayView TrimmedBytes(QByteArrayView v, TTrimSpaces how)
{
    const auto* b = reinterpret_cast<const unsigned char*>(v.data());
    const unsigned char* e = b + v.size();
    if (how == tsLeft || how == tsBoth)
        while (const int n = SpaceAt(b, e - b)) b += n;
    if (how == tsRight || how == tsBoth)
        while (const int n = SpaceBefore(b, e)) e -= n;
    return QByteArrayView(reinterpret_cast<const char*>(b), e - b);
}

bool IsNullWord(QByteArrayView v)
{
    if (v.size() != 4) return false;
    const char* w = "null";
    for (int i = 0; i < 4; ++i)
        if ((v[i] | 0x20) != w[i]) return false;
    return true;
}

// Records as libcsv hands them, kept and packed as they end: a record's values wait in one
// buffer reused for the next.
struct TCollect {
    const TTextOptions* Options = nullptr;
    QByteArray Comment;
    TTextTable* Out = nullptr;
    TRowSink* Sink = nullptr;      // null: rows go to Out->Rows
    bool FieldsOnly = false;       // stop once the fields are known
    bool Done = false;
    std::vector<QByteArrayView> Row;
    std::string Buffer;
    std::vector<std::pair<qsizetype, qsizetype>> Cells;   // offset and size in Buffer
    qsizetype Records = 0;   // as parsed, before comments and empty records are left out
    qsizetype Kept = 0;      // records counted by the settings (the header among them)
    // The byte that ended the last record: an LF right after a CR is the rest of that line end.
    int LastEnd = -1;
    // Empty lines before the first record of a text without a header: data records whose
    // number of values is known only when that record comes.
    qsizetype EmptyBeforeFirst = 0;

    QByteArrayView Cell(size_t i) const { return QByteArrayView(Buffer.data() + Cells[i].first, Cells[i].second); }
    void EndRecord();
    // The kept record k as data (its values in Cells).
    void AddData(qsizetype k);
};

void OnField(void* data, size_t len, void* self)
{
    auto* c = static_cast<TCollect*>(self);
    c->Cells.emplace_back(qsizetype(c->Buffer.size()), qsizetype(len));
    if (data && len) c->Buffer.append(static_cast<const char*>(data), len);
}

void OnRecord(int end, void* self)
{
    auto* c = static_cast<TCollect*>(self);
    // Every line end outside quotes is reported (so an empty line is a record of no values),
    // the LF of a CR LF too.
    const bool restOfCrLf = end == '\n' && c->LastEnd == '\r' && c->Cells.empty();
    c->LastEnd = end;
    if (restOfCrLf) return;
    ++c->Records;
    c->EndRecord();
    c->Buffer.clear();
    c->Cells.clear();
}

void TCollect::EndRecord()
{
    if (Done) return;
    const TTextOptions& o = *Options;
    if (o.SkipEmptyLines) {
        bool empty = true;
        for (size_t i = 0; empty && i < Cells.size(); ++i) empty = TrimmedBytes(Cell(i), tsBoth).isEmpty();
        if (empty) return;
    }
    if (!Comment.isEmpty() && !Cells.empty() && TrimmedBytes(Cell(0), tsLeft).startsWith(Comment)) return;
    // An empty line makes a record of nulls, but neither a header nor the columns: above a
    // header it is no record, in a text without one it waits for the first record's columns.
    if (Cells.empty() && Kept == 0) {
        if (!o.NameInHeader) ++EmptyBeforeFirst;
        return;
    }
    const qsizetype k = Kept++;
    if (k == 0) {
        if (o.NameInHeader) {
            QStringList items;
            for (size_t i = 0; i < Cells.size(); ++i) {
                const QByteArrayView v = Cell(i);
                items << (v.isEmpty() ? QString() : rtl::Utf8Value(v.data(), v.size()));
            }
            Out->Fields = HeaderNames(items);
        } else {
            for (size_t i = 0; i < Cells.size(); ++i) Out->Fields << QStringLiteral("Field%1").arg(i);
        }
        Out->Rows.SetColumns(int(Out->Fields.size()));
        Row.resize(size_t(Out->Fields.size()));
        if (FieldsOnly) {
            Done = true;
            return;
        }
        if (o.NameInHeader) return;
        if (EmptyBeforeFirst > 0) {
            // The empty lines first, then this record after them.
            std::vector<std::pair<qsizetype, qsizetype>> cells;
            cells.swap(Cells);
            for (qsizetype e = 0; e < EmptyBeforeFirst; ++e) AddData(Kept++ - 1);
            cells.swap(Cells);
        }
        AddData(Kept - 1);
        return;
    }
    AddData(k);
}

void TCollect::AddData(qsizetype k)
{
    const TTextOptions& o = *Options;
    // Data records B..E, counted from 1 after the header.
    const qsizetype d = k - (o.NameInHeader ? 1 : 0);
    if (d < qMax(1, o.StartLine) - 1 || (o.EndLine > 0 && d >= o.EndLine)) return;
    const int K = Out->Rows.Columns();
    if (qsizetype(Cells.size()) > K) ++Out->LongRecords;
    for (int j = 0; j < K; ++j) {
        QByteArrayView v = size_t(j) < Cells.size() ? TrimmedBytes(Cell(size_t(j)), o.Trim) : QByteArrayView();
        if (o.NullWordIsEmpty && IsNullWord(v)) v = QByteArrayView();
        if (Sink) Row[size_t(j)] = v;
        else Out->Rows.AddValue(v);
    }
    if (Sink) Sink->Row(Row.data(), K);
}

} // namespace

QStringList HeaderNames(const QStringList& items)
{
    QStringList names;
    for (int i = 0; i < items.size(); ++i) {
        QString base = items[i].trimmed();
        if (base.isEmpty()) base = QStringLiteral("Field%1").arg(i);
        QString name = base;
        for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n) name = base + QStringLiteral("_%1").arg(n);
        names << name;
    }
    return names;
}

TFormatGuess GuessFormat(QByteArrayView text)
{
    TFormatGuess g;
    const auto lineAt = [&text](qsizetype from) {
        if (from > text.size()) return QByteArrayView();
        qsizetype end = text.indexOf('\n', from);
        if (end < 0) end = text.size();
        QByteArrayView line = text.sliced(from, end - from);
        return line.endsWith('\r') ? line.chopped(1) : line;
    };
    const qsizetype firstEnd = text.indexOf('\n');
    const QByteArrayView first = lineAt(0);
    const auto n = [&first](char c) { return int(first.count(c)); };
    const int T = n('\t'), S = n(';'), C = n(','), P = n(' ');
    if (C < S && T < S) g.Delimiter = QStringLiteral("Semicolon (;)");
    else if (S < C && T < C) g.Delimiter = QStringLiteral("Comma (,)");
    else if (S < T && C < T) g.Delimiter = QStringLiteral("Tab");
    else if (P > 0 && C < P && T < P && S < P) g.Delimiter = QStringLiteral("Space");
    else if (S > 0) g.Delimiter = QStringLiteral("Semicolon (;)");
    else if (C == 0) g.Delimiter = QStringLiteral("Tab");
    else g.Delimiter = QStringLiteral("Comma (,)");
    const int D = n('"'), Q = n('\'');
    g.Quote = D > 0 && Q < D ? QStringLiteral("\"") : Q > 0 && D < Q ? QStringLiteral("'") : QStringLiteral("None");
    // A writer quotes only the values that need it, so a header without quotes says nothing of
    // the rows: a double quote that opens a value anywhere (at a line's start or after a
    // delimiter) keeps quoting on (a quote inside an unquoted value stays a character of it).
    if (D == 0 && Q == 0)
        for (qsizetype at = text.indexOf('"'); at >= 0; at = text.indexOf('"', at + 1))
            if (at == 0 || QByteArrayView("\n\t;, ").contains(text[at - 1])) {
                g.Quote = QStringLiteral("\"");
                break;
            }
    const QByteArrayView second = firstEnd < 0 ? QByteArrayView() : lineAt(firstEnd + 1);
    // The first characters compared whole (a UTF-8 lead byte is shared by many).
    const auto head = [](QByteArrayView line) {
        const auto b = static_cast<unsigned char>(line[0]);
        return line.first(qMin(line.size(), qsizetype(b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1)));
    };
    g.NameInHeader = firstEnd >= 0 && !first.contains(' ') && !first.contains('\t') && !first.isEmpty()
                     && !second.isEmpty() && head(first) != head(second);
    return g;
}

bool DelimiterOfItem(const QString& item, QChar& delimiter)
{
    if (item == QLatin1String("Tab")) delimiter = u'\t';
    else if (item == QLatin1String("Semicolon (;)")) delimiter = u';';
    else if (item == QLatin1String("Comma (,)")) delimiter = u',';
    else if (item == QLatin1String("Space")) delimiter = u' ';
    else if (item.size() == 1 && item[0].unicode() < 0x80 && item[0] != u'\r' && item[0] != u'\n') delimiter = item[0];
    else return false;
    return true;
}

bool QuoteOfItem(const QString& item, QChar& quote)
{
    if (item == QLatin1String("None")) quote = QChar();
    else if (item.size() == 1 && item[0].unicode() < 0x80 && item[0] != u'\r' && item[0] != u'\n') quote = item[0];
    else return false;
    return true;
}

namespace {

TTextTable Parse(QByteArrayView utf8, const TTextOptions& o, TRowSink* sink, bool fieldsOnly)
{
    const TCsvLib& lib = Csv();
    if (!lib.Error.isEmpty()) throw rtl::Exception(lib.Error);
    TTextTable out;
    csv_parser p;
    if (lib.Init(&p, CSV_REPALL_NL) != 0) throw rtl::Exception(QStringLiteral("The text parser could not start."));
    lib.SetSpaceFunc(&p, &NoSpace);
    lib.SetDelim(&p, static_cast<unsigned char>(o.Delimiter.unicode()));
    // No byte of UTF-8 text is 0xFF: with it as the quote, nothing is quoted.
    lib.SetQuote(&p, o.Quote.isNull() ? 0xFF : static_cast<unsigned char>(o.Quote.unicode()));
    TCollect c;
    c.Options = &o;
    c.Comment = o.Comment.toUtf8();
    c.Out = &out;
    c.Sink = sink;
    c.FieldsOnly = fieldsOnly;
    try {
        // In pieces, so that reading the fields stops soon after the first record.
        constexpr qsizetype Piece = 1 << 16;
        for (qsizetype at = 0; at < utf8.size() && !c.Done; at += Piece)
            lib.Parse(&p, utf8.data() + at, size_t(qMin(Piece, utf8.size() - at)), &OnField, &OnRecord, &c);
        // Inside a quoted value at the end (the parser's state "field begun", quoted): the record
        // is cut; the ones before it stand.
        constexpr int FieldBegun = 2;
        if (!c.Done && p.pstate == FieldBegun && p.quoted)
            out.Error = QStringLiteral("Unclosed quote in record %1").arg(c.Records + 1);
        else if (!c.Done)
            lib.Fini(&p, &OnField, &OnRecord, &c);
    } catch (...) {
        lib.Free(&p);
        throw;
    }
    lib.Free(&p);
    return out;
}

} // namespace

TTextTable ParseText(QByteArrayView utf8, const TTextOptions& o) { return Parse(utf8, o, nullptr, false); }

TTextTable ParseText(QByteArrayView utf8, const TTextOptions& o, TRowSink& Sink) { return Parse(utf8, o, &Sink, false); }

QStringList TextFields(QByteArrayView utf8, const TTextOptions& o) { return Parse(utf8, o, nullptr, true).Fields; }

namespace {

QString Piece(const QString& line, int& pos, int width, TTrimSpaces trim)
{
    QString p = Trimmed(line.mid(pos, width), trim);
    pos += width;
    if (p.startsWith(u'"')) p.remove(0, 1);
    if (p.endsWith(u'"')) p.chop(1);
    return Trimmed(p, trim);
}

} // namespace

TTextTable ParseFixed(const QString& text, const QVector<int>& Widths, const QStringList& Names, const TTextOptions& o)
{
    TTextTable out;
    QStringList lines;
    // The line end closing the last line makes no line; an empty line before it is one, as in
    // delimited text.
    QStringView whole(text);
    if (whole.endsWith(u'\n')) whole.chop(1);
    for (QString line : whole.toString().split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (o.SkipEmptyLines && line.trimmed().isEmpty()) continue;
        if (!o.Comment.isEmpty() && Trimmed(line, tsLeft).startsWith(o.Comment)) continue;
        lines << line;
    }
    if (lines.isEmpty() || Widths.isEmpty() || (lines.size() == 1 && lines[0].isEmpty())) return out;
    QStringList names;
    int pos = 0;
    for (int i = 0; i < Widths.size(); ++i) {
        const QString head = Widths[i] > 0 ? Piece(lines[0], pos, Widths[i], tsBoth) : QString();
        QString n = Names.value(i).trimmed();
        if (n.isEmpty()) n = o.NameInHeader ? head : QString();
        names << n;
    }
    out.Fields = HeaderNames(names);
    out.Rows.SetColumns(int(out.Fields.size()));
    const int first = o.NameInHeader ? 1 : 0;
    const int start = first + qMax(1, o.StartLine) - 1;
    const int end = o.EndLine > 0 ? qMin(int(lines.size()), first + o.EndLine) : int(lines.size());
    for (int l = start; l < end; ++l) {
        QStringList row;
        int at = 0;
        for (int w : Widths) {
            const QString v = w > 0 ? Piece(lines[l], at, w, o.Trim) : QString();
            row << v;
        }
        out.Rows.AddRow(row);
    }
    return out;
}

} // namespace UImportText
